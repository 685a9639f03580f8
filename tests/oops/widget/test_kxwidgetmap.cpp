// Change forwarding: the value target (attribute, indexed attribute or
// method), the change records with and without a source attribute, exact
// unmapping, the drag path, and targets that unmap records or delete the
// widget while the value is on its way.
#include "widget_fixture.h"

using namespace wtest;

namespace {

constexpr KxULONG kAttr = KxATTRNUM(kProbe, 0);
constexpr KxULONG kMethod = KxMSGNUM(kProbe, 1);
constexpr KxULONG kMethod2 = KxMSGNUM(kProbe, 2);
constexpr KxTAGDATA kReason = 77;

struct MapTest : WidgetTest {
    KxOBJ wdg = nullptr;
    KxOBJ target = nullptr;
    KxOBJ other = nullptr;

    void SetUp() override {
        WidgetTest::SetUp();
        wdg = widget("w");
        target = probe("target");
        other = probe("other");
    }
    void TearDown() override {
        KxObjectDelete(wdg);
        KxObjectDelete(target);
        KxObjectDelete(other);
        WidgetTest::TearDown();
    }

    static KxTAGDATA map(KxOBJ wd, KxOBJ to, KxULONG source, KxULONG attr, KxULONG msg,
                         KxULONG which = KxWidgetMapChanges) {
        return KxSendMsg(wd, which, KxWGA_MapTarget, to, KxWGA_MapSourceAttr, source,
                         KxWGA_MapTargetAttr, attr, KxWGA_MapTargetMethod, msg, KxTAG_END);
    }
    KxTAGDATA do_map(KxTAGDATA value, KxTAGDATA mode = 0) {
        return send(wdg, KxWidgetDoMap, kReason, mode, reinterpret_cast<void *>(value));
    }
};

// What arrived, as (receiver, message, p1, p2, value).
struct Seen {
    KxOBJ to;
    KxULONG msg;
    KxTAGDATA p1, p2, value;
    bool operator==(const Seen &o) const {
        return to == o.to && msg == o.msg && p1 == o.p1 && p2 == o.p2 && value == o.value;
    }
};

std::vector<Seen> seen() {
    std::vector<Seen> out;
    for (const Call &c : probes().calls)
        out.push_back({c.to, c.msg, c.p1, c.p2, c.arg});
    return out;
}

std::ostream &operator<<(std::ostream &os, const Seen &s) {
    return os << "{" << s.msg << " " << s.p1 << " " << s.p2 << " " << s.value << "}";
}

} // namespace

TEST_F(MapTest, TheValueTarget) {
    struct Case {
        const char *what;
        KxULONG attr, method;
        KxLONG index;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"attribute", kAttr, kMethod, -1, {{target, KxRM_SET, kAttr, 0, 5}}},
        {"indexed attribute", kAttr, 0, 2, {{target, KxRM_SETINDEXED, kAttr, 2, 5}}},
        {"method", 0, kMethod, -1, {{target, kMethod, kReason, 0, 5}}},
        {"neither", 0, 0, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        probes().calls.clear();
        KxSetAttrs(wdg, KxWGA_Target, target, KxWGA_TargetAttr, c.attr, KxWGA_TargetMethod,
                   c.method, KxWGA_TargetIndex, c.index, KxTAG_END);
        EXPECT_EQ(do_map(5), w(wdg));
        EXPECT_EQ(seen(), c.expected);
    }
}

TEST_F(MapTest, RecordsForwardTheValueOrTheirSourceAttribute) {
    KxSetAttrs(wdg, KxWGA_X, -3, KxTAG_END);
    EXPECT_EQ(map(wdg, target, 0, kAttr, kMethod), w(wdg));
    EXPECT_EQ(map(wdg, other, KxWGA_X, 0, kMethod2), w(wdg));
    EXPECT_EQ(map(wdg, other, KxWGA_Y, kAttr, 0), w(wdg));
    do_map(5);
    const KxTAGDATA minus3 = w(-3);
    EXPECT_EQ(seen(), (std::vector<Seen>{{target, KxRM_SET, kAttr, 0, 5},
                                         {target, kMethod, kReason, w(wdg), 5},
                                         {other, kMethod2, kReason, w(wdg), minus3},
                                         {other, KxRM_SET, kAttr, 0, 0}}));

    // The drag path: only the messages, with the value as it came.
    probes().calls.clear();
    KxSetAttrs(wdg, KxWGA_Target, target, KxWGA_TargetAttr, kAttr, KxTAG_END);
    do_map(9, 1);
    EXPECT_EQ(seen(), (std::vector<Seen>{{target, kMethod, kReason, w(wdg), 9},
                                         {other, kMethod2, kReason, w(wdg), 9}}));
}

TEST_F(MapTest, UnmappingTakesOnlyAnExactRecord) {
    map(wdg, target, 0, 0, kMethod);
    map(wdg, target, 0, 0, kMethod);
    map(wdg, target, 0, kAttr, kMethod2);
    // Not equal in all four fields: nothing goes.
    EXPECT_EQ(map(wdg, target, 0, 0, kMethod2, KxWidgetUnmapChanges), w(wdg));
    EXPECT_EQ(map(wdg, other, 0, 0, kMethod, KxWidgetUnmapChanges), w(wdg));
    do_map(1);
    EXPECT_EQ(calls_of(kMethod).size(), 2u);
    EXPECT_EQ(calls_of(kMethod2).size(), 1u);
    // One of two equal records goes; absent tags count as 0.
    map(wdg, target, 0, 0, kMethod, KxWidgetUnmapChanges);
    KxSendMsg(wdg, KxWidgetUnmapChanges, KxWGA_MapTarget, target, KxWGA_MapTargetAttr, kAttr,
              KxWGA_MapTargetMethod, kMethod2, KxTAG_END);
    probes().calls.clear();
    do_map(1);
    EXPECT_EQ(calls_of(kMethod).size(), 1u);
    EXPECT_EQ(calls_of(kMethod2).size(), 0u);
}

namespace {

KxOBJ victim;

void unmap_itself_and_the_next(KxOBJ self, KxTAGDATA, KxTAGDATA widget) {
    auto wd = reinterpret_cast<KxOBJ>(widget);
    KxSendMsg(wd, KxWidgetUnmapChanges, KxWGA_MapTarget, self, KxWGA_MapTargetMethod, kMethod,
              KxTAG_END);
    KxSendMsg(wd, KxWidgetUnmapChanges, KxWGA_MapTarget, victim, KxWGA_MapTargetMethod, kMethod2,
              KxTAG_END);
}

void delete_the_widget(KxOBJ, KxTAGDATA, KxTAGDATA widget) {
    KxObjectDelete(reinterpret_cast<KxOBJ>(widget));
}

void delete_the_sender(KxOBJ, KxTAGDATA, KxTAGDATA) {
    KxObjectDelete(victim);
}

} // namespace

// A target that unmaps its own record and the next one while the value is
// on its way: the walk goes on past both, and later values skip them.
TEST_F(MapTest, TargetsMayUnmapRecordsOnTheWay) {
    victim = other;
    map(wdg, target, 0, 0, kMethod);
    map(wdg, other, 0, 0, kMethod2);
    map(wdg, other, 0, 0, kMethod);
    probes().actions[{target, kMethod}] = unmap_itself_and_the_next;
    do_map(1);
    EXPECT_EQ(seen(), (std::vector<Seen>{{target, kMethod, kReason, w(wdg), 1},
                                         {other, kMethod, kReason, w(wdg), 1}}));
    probes().calls.clear();
    do_map(2);
    EXPECT_EQ(seen(), (std::vector<Seen>{{other, kMethod, kReason, w(wdg), 2}}));
}

// A target that deletes the widget ends the walk; so does a value target
// that does.
TEST_F(MapTest, ATargetMayDeleteTheWidget) {
    map(wdg, target, 0, 0, kMethod);
    map(wdg, other, 0, 0, kMethod);
    probes().actions[{target, kMethod}] = delete_the_widget;
    EXPECT_EQ(do_map(1), 0u);
    EXPECT_EQ(calls_of(kMethod).size(), 1u);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->instances, 0u);

    victim = wdg = widget("again");
    KxSetAttrs(wdg, KxWGA_Target, target, KxWGA_TargetMethod, kMethod2, KxTAG_END);
    map(wdg, other, 0, 0, kMethod);
    probes().actions[{target, kMethod2}] = delete_the_sender;
    EXPECT_EQ(do_map(1), 0u);
    EXPECT_EQ(calls_to(other).size(), 0u);
    wdg = nullptr;
}
