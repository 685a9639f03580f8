// The system stand-in's task, semaphore and message-port classes on the
// thread runtime.
#include "alloc_failure.h"
#include "kxsystem.h"
#include "oops_fixture.h"
#include "uxthr.h"

#include <memory>

#include <csignal>
#include <unistd.h>

namespace {

// Each test starts with one task object that stands for the test's own thread: it is made without
// an entry, and KxFindTask(nullptr) called on this thread answers it. Tests that count task
// instances therefore start from 1, not 0.
class TaskTest : public OopsTest {
  protected:
    // The base fixture is set up first, then the thread runtime, then the classes, and last the
    // task object, which needs its class registered.
    void SetUp() override {
        OopsTest::SetUp();
        ux_thread_init();
        ASSERT_EQ(KxRegisterTaskClass(&app), 1);
        ASSERT_EQ(KxRegisterMsgPortClass(&app), 1);
        main_task = KxObjectCreate(KxTASK_CLID, KxTKA_Kind, 3, KxTAG_END);
        ASSERT_NE(main_task, nullptr);
    }
    // Reverse of the set-up: the task object goes while the object system of the base fixture is
    // still up.
    void TearDown() override {
        KxObjectDelete(main_task);
        OopsTest::TearDown();
    }
    KxOBJ main_task = nullptr;
};

// Tag values and message parameters are words, so object, data and function pointers pass through
// here before they go into a tag list.
template <class T> KxTAGDATA w(T *p) { return reinterpret_cast<KxTAGDATA>(p); }

// The block a test and its task's thread both use, handed over as the entry's argument. It lives
// on the test's stack, so the task must be deleted before the test returns.
struct Shared {
    KxOBJ seen_task = nullptr;
    int runs = 0;
    KxOBJ signal = nullptr;
};

// Never returns, so the thread can end only from outside, by the deletion of its task object.
void count_forever(KxTAGDATA arg) {
    auto *s = reinterpret_cast<Shared *>(arg);
    s->seen_task = KxFindTask(nullptr);
    for (;;) {
        ++s->runs;
        KxSleepMs(1);
    }
}

// The 30 ms delay gives the test's thread time to enter its wait before the signal is set.
void set_after_a_while(KxTAGDATA arg) {
    auto *s = reinterpret_cast<Shared *>(arg);
    KxSleepMs(30);
    // Counted before the signal is set: the woken thread checks runs at once and must find 1.
    ++s->runs;
    KxSendMsg(s->signal, KxSMM_SET, KxTAG_END);
}

} // namespace

TEST_F(TaskTest, ATaskRunsItsEntryOnAThreadOfItsOwnUntilDeleted) {
    EXPECT_EQ(KxFindTask(nullptr), main_task);
    Shared s;
    KxOBJ task = KxObjectCreate(KxTASK_CLID, KxTKA_Entry, w(&count_forever), KxTKA_StackSize,
                                100000, KxTKA_Kind, 3, KxTKA_Argument, w(&s), KxTAG_END);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(KxClassFind(KxTASK_CLID)->instances, 2u);
    // Time for the new thread to start and count. With 1 ms per round it may reach about 50, but
    // the test asks for more than 0, as scheduling varies.
    KxSleepMs(50);
    EXPECT_EQ(s.seen_task, task) << "KxFindTask on the task's own thread";
    EXPECT_GT(s.runs, 0);
    EXPECT_EQ(KxFindTask(nullptr), main_task);
    KxObjectDelete(task);
    // Read after the deletion. A thread still alive would add up to about 30 in the next 30 ms, so
    // an unchanged count shows that it has ended.
    int runs = s.runs;
    KxSleepMs(30);
    EXPECT_EQ(s.runs, runs) << "deleting the object ends the thread";
    EXPECT_EQ(KxClassFind(KxTASK_CLID)->instances, 1u);
}

TEST_F(TaskTest, WaitBlocksUntilOneOfItsSignalsIsSet) {
    KxOBJ idle = KxObjectCreate(KxSEMAPHORE_CLID, KxTAG_END);
    KxOBJ other = KxObjectCreate(KxSEMAPHORE_CLID, KxTAG_END);
    ASSERT_TRUE(idle && other);
    Shared s;
    s.signal = other;
    KxOBJ task = KxObjectCreate(KxTASK_CLID, KxTKA_Entry, w(&set_after_a_while), KxTKA_Argument,
                                w(&s), KxTAG_END);
    ASSERT_NE(task, nullptr);
    // The signal tag stands twice in one list, once per semaphore. Nothing sets idle, so the wait
    // can end only through other; which bits the mask holds is left open.
    KxTAGDATA mask = KxSendMsg(main_task, KxTKM_WAIT, KxTKA_Signal, idle, KxTKA_Signal, other,
                               KxTAG_END);
    EXPECT_EQ(s.runs, 1) << "woke only once the other thread had set the signal";
    EXPECT_NE(mask, 0u);
    KxObjectDelete(task);
    KxObjectDelete(idle);
    KxObjectDelete(other);
}

TEST_F(TaskTest, PortHandsOutMessagesInOrderAndSignals) {
    KxOBJ port = KxObjectCreate(KxMSGPORT_CLID, KxTAG_END);
    ASSERT_NE(port, nullptr);
    KxOBJ signal = nullptr;
    // The attribute's value is written through the address given, here straight into the object
    // pointer.
    KxGetAttrs(port, KxMPA_Signal, w(&signal), KxTAG_END);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->clid, static_cast<KxCLID>(KxSEMAPHORE_CLID));

    KxOBJ receiver_a = KxObjectCreate(0, KxTAG_END), receiver_b = KxObjectCreate(0, KxTAG_END);
    int m1 = 1, m2 = 2;
    // For a put, the receiver is the first parameter and the message's address takes the place of
    // the tag list. The port hands back that same address, so m1 and m2 must outlive their stay in
    // the queue.
    KxSendMsgA(port, KxMPM_PUT, w(receiver_a), 0, reinterpret_cast<KxTAG *>(&m1));
    KxSendMsgA(port, KxMPM_PUT, w(receiver_b), 0, reinterpret_cast<KxTAG *>(&m2));
    // The put set the port's signal: a wait on it returns at once.
    KxSendMsg(main_task, KxTKM_WAIT, KxTKA_Signal, signal, KxTAG_END);

    // A get answers the message as its result and writes the receiver through the pointer in the
    // tag list's place. With the queue empty it answers 0 instead of blocking, as the third get
    // shows.
    KxOBJ receiver = nullptr;
    EXPECT_EQ(KxSendMsgA(port, KxMPM_GET, 0, 0, reinterpret_cast<KxTAG *>(&receiver)), w(&m1));
    EXPECT_EQ(receiver, receiver_a);
    KxSendMsgA(port, KxMPM_REPLY, 0, 0, reinterpret_cast<KxTAG *>(&m1));
    EXPECT_EQ(KxSendMsgA(port, KxMPM_GET, 0, 0, reinterpret_cast<KxTAG *>(&receiver)), w(&m2));
    EXPECT_EQ(receiver, receiver_b);
    EXPECT_EQ(KxSendMsgA(port, KxMPM_GET, 0, 0, reinterpret_cast<KxTAG *>(&receiver)), 0u);
    // Two messages were taken but only m1 was replied to, so the count is 1.
    KxTAGDATA replies = 0;
    KxGetAttrs(port, KxMPA_Replies, w(&replies), KxTAG_END);
    EXPECT_EQ(replies, 1u);
    KxObjectDelete(port);
    KxObjectDelete(receiver_a);
    KxObjectDelete(receiver_b);
    EXPECT_EQ(KxClassFind(KxSEMAPHORE_CLID)->instances, 0u) << "the port's signal went with it";
}

TEST_F(TaskTest, BrokenPipeIsRecordedForTheTask) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With the read end closed, the write raises SIGPIPE. Its default action would end the
    // process, so a write that returns -1 shows the signal is handled.
    close(fds[0]);
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    close(fds[1]);
    EXPECT_EQ(KxSendMsg(main_task, KxTKM_LASTSIGNAL, KxTAG_END), static_cast<KxTAGDATA>(SIGPIPE));
}

TEST_F(TaskTest, RegistrationIsRepeatable) {
    KxCLASS *cl = KxClassFind(KxTASK_CLID);
    EXPECT_EQ(KxRegisterTaskClass(&app), 1);
    EXPECT_EQ(KxClassFind(KxTASK_CLID), cl);
    // Two calls in a row, so the second meets a class that is already registered and must still
    // answer 1.
    for (auto reg : {KxRegisterIconClass, KxRegisterCursorClass, KxRegisterTimerClass}) {
        EXPECT_EQ(reg(&app), 1);
        EXPECT_EQ(reg(&app), 1);
    }
    EXPECT_NE(KxClassFind(KxICON_CLID), nullptr);
    EXPECT_TRUE(reports().empty());
}

// The classes' records hold no thread, signal or queue: deleting one is
// refused and leaves every record (the root's first) intact for the end of
// the object system.
TEST_F(TaskTest, DeletingAClassRecordFreesNothing) {
    for (KxCLID id : {KxTASK_CLID, KxSEMAPHORE_CLID, KxMSGPORT_CLID}) {
        KxCLASS *rec = KxClassFind(id);
        ASSERT_NE(rec, nullptr);
        KxObjectDelete(&rec->object);
        EXPECT_EQ(KxClassFind(id), rec);
        EXPECT_EQ(rec->super, KxClassFind(KxROOT_CLID));
    }
    EXPECT_STREQ(KxClassFind(KxROOT_CLID)->object.name, "kxroot");
    // A semaphore made afterwards still has a signal of its own.
    KxOBJ s = KxObjectCreate(KxSEMAPHORE_CLID, KxTAG_END);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(KxSendMsg(s, KxSMM_SET, KxTAG_END), 1u);
    KxObjectDelete(s);
}

// A thread, a signal or a queue belongs to one object: no copies are made.
TEST_F(TaskTest, ObjectsHoldingRuntimeResourcesAreNotCopied) {
    KxOBJ s = KxObjectCreate(KxSEMAPHORE_CLID, KxTAG_END);
    KxOBJ port = KxObjectCreate(KxMSGPORT_CLID, KxTAG_END);
    ASSERT_TRUE(s && port);
    for (KxOBJ obj : {main_task, s, port}) EXPECT_EQ(KxSendMsg(obj, KxRM_COPY, KxTAG_END), 0u);
    // One semaphore is s, the other the port's own signal; a refused copy that left an object
    // behind would raise the count.
    EXPECT_EQ(KxClassFind(KxSEMAPHORE_CLID)->instances, 2u);
    KxObjectDelete(port);
    KxObjectDelete(s);
}

// The icon keeps its picture word as the caller gave it, whatever it is (a
// picture's XPM lines, an image name, a byte that is no text at all): it
// answers that very word, never reads or copies it, and a copy shares it.
// Without a picture there is no icon.
TEST_F(TaskTest, IconKeepsTheCallersPictureWord) {
    ASSERT_EQ(KxRegisterIconClass(&app), 1);
    static const char *const xpm[] = {"2 1 2 1", "a c #000000", "b c None", "ab"};
    // Reading this as text would run past the end of the allocation.
    auto lone = std::make_unique<char[]>(1); // one byte, unterminated
    lone[0] = 'x';
    const struct {
        const char *what;
        KxTAGDATA picture;
        bool made;
    } cases[] = {
        {"lines", w(xpm), true},
        {"name", w("icon.xpm"), true},
        {"unread byte", w(lone.get()), true},
        {"none", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KxOBJ icon = KxObjectCreate(KxICON_CLID, KxIMA_Name, c.picture, KxIMA_Width, 16,
                                    KxIMA_Height, 16, KxIMA_Depth, 8, KxTAG_END);
        ASSERT_EQ(icon != nullptr, c.made);
        if (!icon) continue;
        KxTAGDATA picture = 0, width = 0, depth = 0;
        KxGetAttrs(icon, KxIMA_Name, &picture, KxIMA_Width, &width, KxIMA_Depth, &depth, KxTAG_END);
        EXPECT_EQ(picture, c.picture);
        EXPECT_EQ(width, 16u);
        EXPECT_EQ(depth, 8u);
        auto copy = reinterpret_cast<KxOBJ>(KxSendMsg(icon, KxRM_COPY, KxTAG_END));
        ASSERT_NE(copy, nullptr);
        // The original goes first and picture is zeroed, so the word read next must come from the
        // copy itself.
        KxObjectDelete(icon);
        picture = 0;
        KxGetAttrs(copy, KxIMA_Name, &picture, KxTAG_END);
        EXPECT_EQ(picture, c.picture) << "the copy shares it";
        KxObjectDelete(copy);
    }
    // Leaving the picture tag out is refused just like a null picture.
    EXPECT_EQ(KxObjectCreate(KxICON_CLID, KxIMA_Width, 16, KxTAG_END), nullptr);
    EXPECT_EQ(KxClassFind(KxICON_CLID)->instances, 0u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(TaskTest, IconSurvivesShortMemory) {
    static const char *const xpm[] = {"1 1 1 1", "a c None", "a"};
    ASSERT_EQ(KxRegisterIconClass(&app), 1);
    // Answers true only when both icon and copy were made, and deletes what exists on each way
    // out, so a failed round leaves no object behind.
    kxtest::each_allocation_failing([] {
        KxOBJ icon = KxObjectCreate(KxICON_CLID, KxIMA_Name, xpm, KxTAG_END);
        if (!icon) return false;
        auto copy = reinterpret_cast<KxOBJ>(KxSendMsg(icon, KxRM_COPY, KxTAG_END));
        KxObjectDelete(icon);
        if (!copy) return false;
        KxObjectDelete(copy);
        return true;
    });
}
