// The abstract draw context (its base answers, its owner task through copies
// and assignments, deletion in a caller's memory) and the canvas class with
// its class-wide list.
#include "widget_fixture.h"
#include "uxthr.h"

#include <cstdlib>

using namespace wtest;

namespace {

// Each test's own thread counts as a task here, because a draw context answers KxDCM_OWNER with
// the task it was created under.
struct DcTest : WidgetTest {
    KxOBJ main_task = nullptr;
    void SetUp() override {
        WidgetTest::SetUp();
        ux_thread_init();
        ASSERT_EQ(KxRegisterTaskClass(&app), 1);
        // Made without an entry function, this task stands for the calling thread; the task in
        // TheOwnerIsTheTaskThatMadeIt has one and runs elsewhere.
        main_task = KxObjectCreate(KxTASK_CLID, KxTKA_Kind, 3, KxTAG_END);
        ASSERT_NE(main_task, nullptr);
        ASSERT_EQ(KxRegisterDrawContextClass(&app), 1);
        ASSERT_EQ(KxRegisterCanvasClass(&app), 1);
    }
    void TearDown() override {
        KxObjectDelete(main_task);
        WidgetTest::TearDown();
    }
};

// Handed to the second task by address: dc goes in, and the copy and the task found there come
// back.
struct OnAnotherTask {
    KxOBJ dc;
    KxOBJ copy = nullptr;
    KxOBJ task = nullptr;
    bool done = false;
};

// Runs as the second task's entry. Copying here, and not on the test's thread, is what separates
// the maker of the copy from the maker of its source.
void copy_there(KxTAGDATA a) {
    auto *s = reinterpret_cast<OnAnotherTask *>(a);
    s->task = KxFindTask(nullptr);
    s->copy = reinterpret_cast<KxOBJ>(KxSendMsgA(s->dc, KxRM_COPY, 0, 0, nullptr));
    s->done = true;
}

// Its address travels as the key of a KxMEMPARAM, so both callbacks can find the counters without
// a global.
struct Arena {
    int allocs = 0, frees = 0;
};

void *arena_alloc(KxTAGDATA key, long size, KxULONG, KxMEMPARAM *) {
    ++reinterpret_cast<Arena *>(key)->allocs;
    // The block is handed out zero-filled.
    return std::calloc(1, static_cast<size_t>(size));
}
void arena_free(KxTAGDATA key, void *block, long) {
    ++reinterpret_cast<Arena *>(key)->frees;
    std::free(block);
}

} // namespace

TEST_F(DcTest, BaseAnswers) {
    KxOBJ dc = KxObjectCreate(KxDC_CLID, 267502, 1, 267524, 2, KxDCA_Scale, 3, KxTAG_END);
    ASSERT_NE(dc, nullptr);
    struct {
        KxULONG msg;
        // Only 267079, 267096 and KxDCM_CLIP answer 1; a subclass that does not override them
        // inherits that.
        KxTAGDATA answer;
    } const answers[] = {{267004, 0}, {267024, 0}, {267040, 0}, {267052, 0},    {267055, 0},
                         {267059, 0}, {267060, 0}, {267064, 0}, {267065, 0},    {267069, 0},
                         {267076, 0}, {267079, 1}, {267080, 0}, {267084, 0},    {267088, 0},
                         {267094, 0}, {267095, 0}, {267096, 1}, {KxDCM_CLIP, 1}};
    for (const auto &a : answers)
        EXPECT_EQ(send(dc, a.msg), a.answer) << a.msg;
    // Starts at 0 so that 1.0 can only come from the call. The scale of 3 given at creation is not
    // kept: the base answers 1.0 whatever was set.
    double scale = 0;
    EXPECT_EQ(KxGetAttrs(dc, KxDCA_Scale, &scale, KxTAG_END), 0u);
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(KxSetAttrs(dc, 267503, 1, 267520, 2, KxDCA_Scale, 0, KxTAG_END), 0u);
    // Unknown and ignored attributes leave no report, so the texts checked below come from the
    // drawing messages alone.
    EXPECT_TRUE(reports().empty());

    // The drawing itself belongs to a concrete draw context.
    for (KxULONG msg : {KxDCM_SETPEN, KxDCM_FILL, KxDCM_POLYLINE, 267005})
        EXPECT_EQ(send(dc, msg), 0u);
    // Each text gives the class number and the message number, in the order of the loop.
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Undefined Method 267:267006", "Undefined Method 267:267003",
                           "Undefined Method 267:267014", "Undefined Method 267:267005"}));
    KxObjectDelete(dc);
}

TEST_F(DcTest, TheOwnerIsTheTaskThatMadeIt) {
    KxOBJ dc = KxObjectCreate(KxDC_CLID, KxTAG_END);
    EXPECT_EQ(send(dc, KxDCM_OWNER), w(main_task));

    OnAnotherTask s;
    s.dc = dc;
    KxOBJ task = KxObjectCreate(KxTASK_CLID, KxTKA_Entry, &copy_there, KxTKA_Argument, &s,
                                KxTKA_Kind, 3, KxTAG_END);
    ASSERT_NE(task, nullptr);
    for (int i = 0; !s.done && i < 5000; ++i)
        KxSleepMs(1);
    ASSERT_TRUE(s.done);
    ASSERT_NE(s.copy, nullptr);
    EXPECT_EQ(s.task, task);
    EXPECT_EQ(send(s.copy, KxDCM_OWNER), w(task));

    // Assignment never changes the owner.
    EXPECT_EQ(send(dc, KxRM_ASSIGN, 0, 0, s.copy), 1u);
    EXPECT_EQ(send(dc, KxDCM_OWNER), w(main_task));
    EXPECT_EQ(send(s.copy, KxRM_ASSIGN, 0, 0, dc), 1u);
    EXPECT_EQ(send(s.copy, KxDCM_OWNER), w(task));
    KxObjectDelete(task);
    // The copy outlives its owner task, so deleting it must not depend on that task.
    KxObjectDelete(s.copy);
    KxObjectDelete(dc);
}

// Made in a caller's memory, it is freed there too.
TEST_F(DcTest, DeletionInTheCallersMemory) {
    Arena arena;
    KxMEMPARAM memparam{arena_alloc, arena_free, w(&arena)};
    KxOBJ dc = KxAltObjectCreate(KxDC_CLID, &memparam, KxTAG_END);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(arena.allocs, 1);
    // An object in a caller's memory is not counted among the class's instances.
    EXPECT_EQ(KxClassFind(KxDC_CLID)->instances, 0u);
    // The same memparam has to be given again, as it names the function that takes the block back.
    KxAltObjectDelete(dc, &memparam);
    EXPECT_EQ(arena.frees, 1);
}

TEST_F(DcTest, TheCanvasList) {
    KxOBJ hook = probe("hook");
    constexpr KxULONG kHook = KxMSGNUM(kProbe, 5);
    int word = 0;
    // An empty list answers 1 without calling.
    EXPECT_EQ(KxSendClassMsgA(KxCANVAS_CLID, KxEnumCanvasList, w(hook), kHook, arg(&word)), 1u);
    EXPECT_TRUE(probes().calls.empty());

    // Two arrays with equal text but different addresses: both stay in the list, so entries are
    // not merged by their text.
    static const char first[] = "view", second[] = "view", third[] = "render";
    KxOBJ canvas = KxObjectCreate(KxCANVAS_CLID, 264510, 4, KxTAG_END);
    ASSERT_NE(canvas, nullptr);
    // One entry is registered through the class and two through an object, and all land in the
    // same list.
    EXPECT_EQ(KxSendClassMsgA(KxCANVAS_CLID, KxRegisterCanvas, w(first), 1, nullptr), 1u);
    EXPECT_EQ(send(canvas, KxRegisterCanvas, w(second), 2), 1u);
    EXPECT_EQ(send(canvas, KxRegisterCanvas, w(third), ~KxTAGDATA{0}), 1u);

    // An answer of 1 lets the walk go on to the next entry.
    probes().answers[{hook, kHook}] = 1;
    EXPECT_EQ(send(canvas, KxEnumCanvasList, w(hook), kHook, &word), 1u);
    std::vector<std::pair<KxTAGDATA, KxTAGDATA>> got;
    for (const Call &c : probes().calls) {
        got.emplace_back(c.p1, c.p2);
        EXPECT_EQ(c.arg, w(&word));
    }
    // Entries come in the order of registration, and the all-ones value arrives unshortened.
    EXPECT_EQ(got, (std::vector<std::pair<KxTAGDATA, KxTAGDATA>>{
                       {w(first), 1}, {w(second), 2}, {w(third), ~KxTAGDATA{0}}}));

    // A hook that answers 0 for the second entry ends the walk there.
    probes().calls.clear();
    // The turns answer 1, then 0, so "render" is never offered and the walk itself returns 0.
    probes().answer_turns[{hook, kHook}] = {1, 0};
    EXPECT_EQ(send(canvas, KxEnumCanvasList, w(hook), kHook, &word), 0u);
    EXPECT_EQ(probes().calls.size(), 2u);

    for (KxTAGDATA msg : {264006, 264007, 264008, 264009})
        EXPECT_EQ(send(canvas, msg), 1u);
    EXPECT_EQ(get(canvas, 264510), 0u);
    EXPECT_EQ(get(canvas, 264506), 0u);
    EXPECT_EQ(KxSetAttrs(canvas, 264511, 1, 264513, 2, KxWGA_Width, 30, KxTAG_END), 0u);
    EXPECT_EQ(get(canvas, KxWGA_Width), 30u);
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(canvas);
    KxObjectDelete(hook);
}

// The list goes with the class: a new object system starts with none.
TEST_F(DcTest, TheCanvasListGoesWithTheClass) {
    KxSendClassMsgA(KxCANVAS_CLID, KxRegisterCanvas, w("gone"), 1, nullptr);
    // Freeing the class's data alone already empties the list; the class still answers the walk
    // below.
    EXPECT_EQ(KxSendClassMsgA(KxCANVAS_CLID, KxRCM_FREECLASS, 0, 0, nullptr), 1u);
    KxOBJ hook = probe("hook");
    EXPECT_EQ(KxSendClassMsgA(KxCANVAS_CLID, KxEnumCanvasList, w(hook), 9500005, nullptr), 1u);
    EXPECT_TRUE(probes().calls.empty());
    KxObjectDelete(hook);
    // The task belongs to the object system about to be freed, so it goes first; the null keeps
    // TearDown from deleting it a second time.
    KxObjectDelete(main_task);
    main_task = nullptr;
    KxOopsFree(&app);
    app = KxAPP{};
    app.kxerror = collect_report;
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    ASSERT_EQ(KxRegisterCanvasClass(&app), 1);
    // The probe class went with the old system and must be made again before a hook can be
    // created.
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kProbe, probe_dispatch, 0, KxTAG_END), nullptr);
    hook = probe("hook");
    EXPECT_EQ(KxSendClassMsgA(KxCANVAS_CLID, KxEnumCanvasList, w(hook), 9500005, nullptr), 1u);
    EXPECT_TRUE(probes().calls.empty());
    KxObjectDelete(hook);
}
