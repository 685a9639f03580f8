// Drag and drop: the record's attributes, drags and their notifications,
// drops and can-drop questions with their routing up the tree, the can-drop
// table with its vetoes and its limit, and handlers placed where a naive
// routing would ask for ever or twice.
#include "widget_fixture.h"

using namespace wtest;

namespace {

constexpr KxULONG kDrag = KxMSGNUM(kProbe, 10);
constexpr KxULONG kDrag2 = KxMSGNUM(kProbe, 11);
constexpr KxULONG kDrag3 = KxMSGNUM(kProbe, 12);
// The drop methods are numbered in the probe widget's class, since a drop handler may need a
// parent to route to; drag and veto handlers are plain probes.
constexpr KxULONG kCanDrop = KxMSGNUM(kProbeWidget, 20);
constexpr KxULONG kDrop = KxMSGNUM(kProbeWidget, 21);
constexpr KxULONG kRecord = KxMSGNUM(kProbeWidget, 22);
constexpr KxULONG kVeto = KxMSGNUM(kProbe, 30);
constexpr KxULONG kNotice = KxMSGNUM(kProbe, 40);

struct DropTest : WidgetTest {
    KxOBJ dragged = nullptr;
    void SetUp() override {
        WidgetTest::SetUp();
        ASSERT_EQ(KxRegisterGadgetClass(&app), 1);
        dragged = probe("dragged");
        // In these messages p2 points to a KxPOINT. Listing them makes the probe record the
        // coordinates during the call, so a test can check them after the drop has returned.
        for (KxULONG m : {kCanDrop, kDrop, kVeto, KxULONG{KxWGM_DROP}, KxULONG{KxWGM_CANDROP}})
            probes().point_in_p2.insert(m);
    }
    void TearDown() override {
        KxObjectDelete(dragged);
        WidgetTest::TearDown();
    }

    // Makes h the drop handler of target.
    static void handle_drops(KxOBJ target, KxOBJ h, KxTAGDATA data = 0) {
        // Calling this again replaces the earlier handler, which
        // HandlersInsideTheTreeAreNotAskedRoundInCircles relies on between its cases.
        KxSetAttrs(target, KxWGA_DropHandler, h, KxWGA_CanDropMethod, kCanDrop, KxWGA_DropMethod,
                   kDrop, KxWGA_RecordMethod, kRecord, KxWGA_DropData, data, KxTAG_END);
    }
    // A null what stands for the fixture's dragged probe, so a test that needs a drop without an
    // object must call send itself.
    KxTAGDATA drop(KxOBJ target, KxPOINT *at, KxULONG msg = KxWGM_DROP, KxOBJ what = nullptr) {
        return send(target, msg, w(what ? what : dragged), w(at));
    }
};

// (receiver, message) of every recorded call of the drop protocol.
std::vector<std::pair<KxOBJ, KxULONG>> route() {
    // Keeps the order of the calls and leaves out the rest, such as kRecord and kNotice, so whole
    // routes can be compared at once.
    std::vector<std::pair<KxOBJ, KxULONG>> out;
    for (const Call &c : probes().calls)
        if (c.msg == KxWGM_DROP || c.msg == KxWGM_CANDROP || c.msg == kDrop || c.msg == kCanDrop ||
            c.msg == kVeto)
            out.emplace_back(c.to, c.msg);
    return out;
}

using Route = std::vector<std::pair<KxOBJ, KxULONG>>;

} // namespace

TEST_F(DropTest, RecordAttributes) {
    KxOBJ wdg = widget();
    const KxULONG fields[] = {KxWGA_DragHandler,   KxWGA_DragMethod, KxWGA_DragMethod2,
                              KxWGA_DragMethod3,   KxWGA_DragData,   KxWGA_DropHandler,
                              KxWGA_CanDropMethod, KxWGA_DropMethod, KxWGA_RecordMethod,
                              KxWGA_DropData};
    for (KxULONG f : fields)
        EXPECT_EQ(get(wdg, f), 0u) << f;
    // The fields get 101 to 110, all different, so two attributes sharing one place would show.
    // 101 and 106 land in the handler fields without being objects: storing, reading and deleting
    // must not send to them.
    KxTAGDATA v = 100;
    for (KxULONG f : fields)
        KxSetAttrs(wdg, f, ++v, KxTAG_END);
    v = 100;
    for (KxULONG f : fields)
        EXPECT_EQ(get(wdg, f), ++v) << f;
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(wdg);
}

TEST_F(DropTest, WithoutAHandlerTheDropGoesToTheParentWithTheCallersPoint) {
    KxOBJ top = probe_widget("top");
    KxOBJ wdg = child_of(top, "w");
    KxSetAttrs(wdg, KxWGA_X, 10, KxWGA_DragHandler, top, KxTAG_END); // a record, no drop handler
    probes().answers[{top, KxWGM_DROP}] = 5;
    KxPOINT at{40, 50};
    EXPECT_EQ(drop(wdg, &at), 5u);
    ASSERT_EQ(route(), (Route{{top, KxWGM_DROP}}));
    // Still 40, not 30: the widget's own offset of 10 is not taken off when the drop is passed to
    // the parent.
    EXPECT_EQ(probes().calls.back().point.x, 40);
    // A null point or a null object answers 0 at once; the route stays at one entry, so the parent
    // is not asked either.
    EXPECT_EQ(drop(wdg, nullptr), 0u);
    EXPECT_EQ(send(wdg, KxWGM_DROP, 0, w(&at)), 0u);
    EXPECT_EQ(route().size(), 1u);
    KxObjectDelete(top);
}

// The handler sees the point in the target's coordinates and its drop data;
// when it refuses, its own parent and then the target's parent are asked,
// with the point as the target received it.
TEST_F(DropTest, ARefusedDropGoesToTheHandlersParentThenTheTargetsParent) {
    KxOBJ top = probe_widget("top");
    KxOBJ side = child_of(top, "side", kProbeWidget);
    KxOBJ h = child_of(side, "h", kProbeWidget);
    KxOBJ parent = child_of(top, "parent", kProbeWidget);
    KxOBJ target = child_of(parent, "target");
    KxSetAttrs(parent, KxWGA_X, 100, KxWGA_Y, 200, KxTAG_END);
    KxSetAttrs(target, KxWGA_X, 10, KxWGA_Y, 20, KxTAG_END);
    handle_drops(target, h, 99);
    // Only parent accepts. The other probes have no answer set and return 0, which counts as a
    // refusal.
    probes().answers[{parent, KxWGM_DROP}] = 3;
    // Setting up the tree also reaches the probe widgets, so their recorded calls are dropped
    // before the drop is sent.
    probes().calls.clear();

    KxPOINT at{150, 250};
    EXPECT_EQ(drop(target, &at), 3u);
    // The refusal climbs from h to side and on to top, then starts again at the target's parent.
    // Its answer 3 ends the walk, so top is not asked twice.
    EXPECT_EQ(route(),
              (Route{{h, kDrop}, {side, KxWGM_DROP}, {top, KxWGM_DROP}, {parent, KxWGM_DROP}}));
    const Call handled = calls_of(kDrop)[0];
    EXPECT_EQ(handled.p1, w(dragged));
    EXPECT_EQ(handled.arg, 99u);
    EXPECT_EQ(handled.point.x, 40); // 150 - 100 - 10
    // 250 - 200 - 20: both the parent's and the target's offsets are taken off.
    EXPECT_EQ(handled.point.y, 30);
    for (const Call &c : calls_of(KxWGM_DROP)) {
        // The parents get the caller's own pointer with its values unchanged; only the handler
        // sees a translated point.
        EXPECT_EQ(c.p2, w(&at));
        EXPECT_EQ(c.point.x, 150);
    }
    EXPECT_EQ(at.x, 150);

    // A handler that accepts ends the question.
    probes().answers[{h, kDrop}] = 8;
    probes().calls.clear();
    EXPECT_EQ(drop(target, &at), 8u);
    EXPECT_EQ(route(), (Route{{h, kDrop}}));
    KxObjectDelete(top);
}

TEST_F(DropTest, TheTableVetoesDropsOfTheClassesItNames) {
    KxOBJ top = probe_widget("top");
    KxOBJ target = child_of(top, "target");
    KxOBJ h = probe_widget("h");
    KxOBJ vetoer = probe("vetoer");
    handle_drops(target, h);
    probes().answers[{h, kDrop}] = 1;
    // The entry names a class, the object to ask and the message to ask it with. With no answer
    // set, vetoer returns 0, which is a veto.
    EXPECT_EQ(send(target, KxRegisterCanDropToHandler, KxGADGET_CLID, w(vetoer), kVeto), 1u);
    KxOBJ gadget = KxObjectCreate(KxGADGET_CLID, KxTAG_END);
    probes().calls.clear();

    KxPOINT at{1, 2};
    EXPECT_EQ(drop(target, &at, KxWGM_DROP, gadget), 0u);
    // A veto skips the handler altogether, but the drop still goes on to the target's parent.
    EXPECT_EQ(route(), (Route{{vetoer, kVeto}, {top, KxWGM_DROP}}));
    const Call veto = calls_of(kVeto)[0];
    EXPECT_EQ(veto.p1, w(gadget));
    // The table's method gets the drop handler as its argument, not the drop data.
    EXPECT_EQ(veto.arg, w(h));
    // Objects of other classes are not the table's: the handler takes them.
    probes().calls.clear();
    EXPECT_EQ(drop(target, &at), 1u);
    EXPECT_EQ(route(), (Route{{h, kDrop}}));
    // An entry that agrees lets the handler answer.
    probes().answers[{vetoer, kVeto}] = 1;
    probes().calls.clear();
    EXPECT_EQ(drop(target, &at, KxWGM_DROP, gadget), 1u);
    EXPECT_EQ(route(), (Route{{vetoer, kVeto}, {h, kDrop}}));
    KxObjectDelete(gadget);
    KxObjectDelete(top);
    KxObjectDelete(h);
    KxObjectDelete(vetoer);
}

// The question asks the handler first and the table only when it said yes.
TEST_F(DropTest, TheCanDropQuestion) {
    KxOBJ top = probe_widget("top");
    KxOBJ target = child_of(top, "target");
    KxOBJ h = probe_widget("h");
    KxOBJ vetoer = probe("vetoer");
    handle_drops(target, h);
    send(target, KxRegisterCanDropToHandler, KxGADGET_CLID, w(vetoer), kVeto);
    KxOBJ gadget = KxObjectCreate(KxGADGET_CLID, KxTAG_END);
    KxPOINT at{1, 2};

    // In a drop the table comes before the handler; here it comes after. With handler 6 and table
    // 0 the answer falls to the parent and ends as 0; with 6 and 1 the handler's 6 is returned,
    // not the table's 1.
    struct Case {
        KxTAGDATA handler, table;
        KxTAGDATA answer;
        Route route;
    } const cases[] = {
        {0, 1, 0, {{h, kCanDrop}, {top, KxWGM_CANDROP}}},
        {6, 0, 0, {{h, kCanDrop}, {vetoer, kVeto}, {top, KxWGM_CANDROP}}},
        {6, 1, 6, {{h, kCanDrop}, {vetoer, kVeto}}},
    };
    for (const Case &c : cases) {
        probes().answers[{h, kCanDrop}] = c.handler;
        probes().answers[{vetoer, kVeto}] = c.table;
        probes().calls.clear();
        EXPECT_EQ(drop(target, &at, KxWGM_CANDROP, gadget), c.answer);
        EXPECT_EQ(route(), c.route);
    }
    // No object: no question.
    probes().calls.clear();
    EXPECT_EQ(send(target, KxWGM_CANDROP, 0, w(&at)), 0u);
    EXPECT_TRUE(route().empty());
    KxObjectDelete(gadget);
    KxObjectDelete(top);
    KxObjectDelete(h);
    KxObjectDelete(vetoer);
}

TEST_F(DropTest, AtMost99CanDropHandlers) {
    KxOBJ wdg = widget();
    // Each entry names a different class number, so every one of them takes a new place in the
    // table.
    for (int i = 0; i < KxWG_MAXCANDROP; ++i)
        ASSERT_EQ(send(wdg, KxRegisterCanDropToHandler, 5000 + i, w(wdg), 1), 1u);
    EXPECT_TRUE(reports().empty());
    // Sent to the class instead of wdg and refused all the same: the table and its limit are
    // shared by the whole class, not kept per widget.
    EXPECT_EQ(KxSendClassMsgA(KxWIDGET_CLID, KxRegisterCanDropToHandler, 1, w(wdg), arg(1)), 0u);
    EXPECT_EQ(texts(), std::vector<std::string>{"too many handlers"});
    // The refusal reaches the log file as well as the error hook.
    EXPECT_NE(kxtest::read_file("kxerror.log").find("kxwidget/ 900: too many handlers"),
              std::string::npos);
    KxObjectDelete(wdg);
}

// A handler below the target, the target itself, or one whose parent is the
// target's parent: every widget is asked once and the question ends.
TEST_F(DropTest, HandlersInsideTheTreeAreNotAskedRoundInCircles) {
    // The routes that could repeat: below's parent chain leads through inner back to target, which
    // would ask below again; target as its own handler would ask itself; sibling and target share
    // top, which could be asked twice. Each expected route names top once and never inner.
    KxOBJ top = probe_widget("top");
    KxOBJ target = child_of(top, "target", kProbeWidget);
    KxOBJ inner = child_of(target, "inner", kProbeWidget);
    KxOBJ below = child_of(inner, "below", kProbeWidget);
    KxOBJ sibling = child_of(top, "sibling", kProbeWidget);
    KxPOINT at{0, 0};
    for (KxULONG msg : {KxWGM_DROP, KxWGM_CANDROP}) {
        // Both messages must follow the same route; only the method sent to the handler differs.
        const KxULONG method = msg == KxWGM_DROP ? kDrop : kCanDrop;
        struct Case {
            KxOBJ handler;
            Route route;
        } const cases[] = {
            {below, {{target, msg}, {below, method}, {top, msg}}},
            {target, {{target, msg}, {target, method}, {top, msg}}},
            {sibling, {{target, msg}, {sibling, method}, {top, msg}}},
        };
        for (const Case &c : cases) {
            handle_drops(target, c.handler);
            probes().calls.clear();
            EXPECT_EQ(drop(target, &at, msg), 0u);
            EXPECT_EQ(route(), c.route) << msg;
        }
    }
    KxObjectDelete(top);
}

TEST_F(DropTest, DragsAndTheirNotices) {
    KxOBJ wdg = widget("w");
    KxOBJ d = probe("drag handler");
    KxOBJ listener = probe("listener");
    // A change record on wdg. Its source attribute is KxWGA_X, yet it also hears of drags, as the
    // notices below show.
    KxSendMsg(wdg, KxWidgetMapChanges, KxWGA_MapTarget, listener, KxWGA_MapTargetMethod, kNotice,
              KxWGA_MapSourceAttr, KxWGA_X, KxTAG_END);

    // Without a drag handler: nothing.
    EXPECT_EQ(send(wdg, KxWGM_DRAG, 0, 0, reinterpret_cast<void *>(7)), 0u);
    // Without a drag handler even the listener's record stays silent.
    EXPECT_EQ(send(wdg, KxWGM_DRAGNOTIFY3, 1, 0, reinterpret_cast<void *>(7)), 0u);
    EXPECT_TRUE(probes().calls.empty());

    // KxWGA_DragMethod3 is left unset on purpose, for the third notice below.
    KxSetAttrs(wdg, KxWGA_DragHandler, d, KxWGA_DragMethod, kDrag, KxWGA_DragMethod2, kDrag2,
               KxWGA_DragData, 55, KxTAG_END);
    probes().answers[{d, kDrag}] = 4;
    EXPECT_EQ(send(wdg, KxWGM_DRAG, 0, 0, reinterpret_cast<void *>(7)), 4u);
    EXPECT_EQ(send(wdg, KxWGM_DRAGNOTIFY2, 8, 0, reinterpret_cast<void *>(9)), 0u);
    // No third method: only the records hear of it.
    EXPECT_EQ(send(wdg, KxWGM_DRAGNOTIFY3, 1, 0, reinterpret_cast<void *>(2)), 0u);
    std::vector<std::tuple<KxOBJ, KxULONG, KxTAGDATA, KxTAGDATA, KxTAGDATA>> got;
    for (const Call &c : probes().calls)
        got.emplace_back(c.to, c.msg, c.p1, c.p2, c.arg);
    // For the drag itself the handler gets the widget as p1; for a notice it gets the sender's p1,
    // here 8. The sender's argument moves to p2 and the drag data 55 takes its place. The listener
    // is told after the handler, with the message number, the widget and the argument.
    EXPECT_EQ(got, (std::vector<std::tuple<KxOBJ, KxULONG, KxTAGDATA, KxTAGDATA, KxTAGDATA>>{
                       {d, kDrag, w(wdg), 7, 55},
                       {listener, kNotice, KxWGM_DRAG, w(wdg), 7},
                       {d, kDrag2, 8, 9, 55},
                       {listener, kNotice, KxWGM_DRAGNOTIFY2, w(wdg), 9},
                       {listener, kNotice, KxWGM_DRAGNOTIFY3, w(wdg), 2}}));

    // The record method goes to the drop handler with the drop data.
    EXPECT_EQ(send(wdg, KxWGM_RECORD, 3, 0, reinterpret_cast<void *>(4)), 0u);
    KxOBJ h = probe_widget("h");
    handle_drops(wdg, h, 66);
    probes().answers[{h, kRecord}] = 12;
    EXPECT_EQ(send(wdg, KxWGM_RECORD, 3, 0, reinterpret_cast<void *>(4)), 12u);
    const Call rec = calls_of(kRecord).back();
    EXPECT_EQ(rec.p1, 3u);
    EXPECT_EQ(rec.p2, 4u);
    EXPECT_EQ(rec.arg, 66u);
    KxObjectDelete(wdg);
    KxObjectDelete(d);
    KxObjectDelete(listener);
    KxObjectDelete(h);
}

namespace {
// Fits the drag method, whose p1 is the widget being dragged.
void delete_widget(KxOBJ, KxTAGDATA p1, KxTAGDATA) {
    KxObjectDelete(reinterpret_cast<KxOBJ>(p1));
}
// The drop method's p1 is the dropped object, not the target, so the target to delete is passed
// through this variable.
KxOBJ doomed;
void delete_doomed(KxOBJ, KxTAGDATA, KxTAGDATA) {
    KxObjectDelete(doomed);
}
} // namespace

// A handler may delete the widget it handles: nothing touches it afterwards.
TEST_F(DropTest, AHandlerMayDeleteTheWidget) {
    KxOBJ d = probe("drag handler");
    doomed = widget("w");
    KxSetAttrs(doomed, KxWGA_DragHandler, d, KxWGA_DragMethod, kDrag, KxTAG_END);
    probes().actions[{d, kDrag}] = delete_widget;
    send(doomed, KxWGM_DRAG);
    // The widget is gone by the time send returns, so the drag ended on an object that no longer
    // exists.
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->instances, 0u);

    KxOBJ top = probe_widget("top");
    doomed = child_of(top, "target");
    KxOBJ h = probe_widget("h");
    handle_drops(doomed, h);
    probes().actions[{h, kDrop}] = delete_doomed;
    KxPOINT at{0, 0};
    probes().calls.clear();
    // The handler's 0 would normally send the drop on to top. With the target deleted the walk
    // stops instead, and the route holds the handler alone.
    EXPECT_EQ(drop(doomed, &at), 0u);
    EXPECT_EQ(route(), (Route{{h, kDrop}}));
    // The target has already left top's children, so deleting top does not reach it a second time.
    KxObjectDelete(top);
    KxObjectDelete(h);
    KxObjectDelete(d);
}
