// The compass: pop-up sizes and places, sectors, rings and speed, notices a
// move late, the labels it draws, the needle taken away exactly, settings
// that are refused, and a compass deleted while open.
#include "gadgets_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace wtest;

namespace {

// What the pop-up's draw context was sent, from entry first on.
struct Drawn {
    std::vector<KxWIDLOGENTRY> entries;
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const KxWIDLOGENTRY &e : entries)
            if (e.msg == KxDCM_TEXT) out.push_back(e.text);
        return out;
    }
    // The polylines drawn in exclusive-or mode, as point lists.
    std::vector<std::vector<KxLONG>> xor_lines() const {
        std::vector<std::vector<KxLONG>> out;
        bool xor_mode = false;
        for (const KxWIDLOGENTRY &e : entries) {
            if (e.msg == KxDCM_SETMODE) xor_mode = e.arg == KxDCMODE_XOR;
            if (e.msg == KxDCM_POLYLINE && xor_mode)
                out.emplace_back(e.data, e.data + e.ndata);
        }
        return out;
    }
};

struct CompassTest : GadgetsTest {
    KxOBJ parent = nullptr, t = nullptr;
    void SetUp() override {
        GadgetsTest::SetUp();
        parent = KxObjectCreate(KxWINDOW_CLID, KxWGA_Width, 500, KxWGA_Height, 400, KxTAG_END);
        t = target();
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        KxObjectDelete(parent);
        KxObjectDelete(t);
        GadgetsTest::TearDown();
    }
    KxOBJ compass(KxLONG rings = 1, const char *const *labels = nullptr) {
        return KxObjectCreate(KxCOMPASS_CLID, KxCPA_Parent, parent, KxCPA_Target, t,
                              KxCPA_Message, kTargetNotice, KxCPA_Rings, rings, KxCPA_Labels,
                              labels, KxTAG_END);
    }
    static KxPOINTEREVENT event(KxLONG x, KxLONG y) {
        KxPOINTEREVENT e{};
        e.x = static_cast<KxWORD>(x);
        e.y = static_cast<KxWORD>(y);
        return e;
    }
    static void at(KxOBJ c, KxULONG msg, KxLONG x, KxLONG y) {
        KxPOINTEREVENT e = event(x, y);
        KxSendMsgA(c, msg, 0, 0, reinterpret_cast<KxTAG *>(&e));
    }
    // The open pop-up: the parent's only child.
    KxOBJ popup() {
        std::vector<KxOBJ> c = children(parent);
        return c.empty() ? nullptr : c[0];
    }
    static const KxWIDLOG *log_of(KxOBJ obj) {
        return reinterpret_cast<const KxWIDLOG *>(get(obj, KxWIDA_Log));
    }
    static Drawn drawn(KxOBJ popup) {
    auto dc = reinterpret_cast<KxOBJ>(get(popup, KxWNA_DrawContext));
    const KxWIDLOG *log = log_of(dc);
    Drawn d;
    d.entries.assign(log->entries, log->entries + log->count);
    send(dc, KxWIDM_CLEARLOG);
    return d;
}
    // The notices as (accepted, ring, sector).
    static std::vector<Notice> notices() {
        std::vector<Notice> out = target_log().notices;
        target_log().notices.clear();
        return out;
    }
};

Notice move_notice(intptr_t ring, intptr_t sector) {
    return {0, static_cast<KxTAGDATA>(ring), static_cast<KxTAGDATA>(sector)};
}

} // namespace

TEST_F(CompassTest, PopupSizesAndPlaces) {
    struct Case {
        KxLONG rings, x, y;
        Rect popup;
    } cases[] = {
        {1, 250, 200, {165, 115, 170, 170}},
        {1, 10, 10, {0, 0, 170, 170}},
        {1, 490, 390, {330, 230, 170, 170}},
        {3, 250, 200, {45, 0, 410, 410}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rings);
        KxOBJ k = compass(c.rings);
        at(k, KxCPM_BEGIN, c.x, c.y);
        KxOBJ p = popup();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(rect(p), c.popup);
        EXPECT_EQ(get(p, KxWGA_Realized), 1u);
        EXPECT_EQ(refs(p), 2u); // the parent's and the compass's
        // The parent was asked for the pointer, and is asked to let it go.
        const KxWIDLOG *log = log_of(parent);
        ASSERT_GE(log->count, 1u);
        EXPECT_EQ(log->entries[log->count - 1].msg, static_cast<KxULONG>(KxWNM_GRAB));
        EXPECT_EQ(log->entries[log->count - 1].data[0], c.x);
        send(k, KxCPM_CANCEL);
        EXPECT_EQ(popup(), nullptr);
        EXPECT_EQ(log_of(parent)->entries[log_of(parent)->count - 1].msg,
                  static_cast<KxULONG>(KxWNM_RELEASE));
        KxObjectDelete(k);
        send(parent, KxWIDM_CLEARLOG);
    }
    EXPECT_EQ(instances(KxWINDOW_CLID), 1u);
}

// Each tip is reached from the dead zone and left for it twice: the move
// away reports the tip's sector and ring (the notices lag one move), the
// next one the dead zone's (-1, -1).  A tip in the dead zone is not heard.
TEST_F(CompassTest, SectorsRingsAndSpeed) {
    struct Case {
        KxLONG dx, dy;         // pointer offset from the press point
        intptr_t ring, sector; // of the tip it leads to (speed 0.1)
    } cases[] = {
        {0, -200, 0, 0},   {200, 0, 0, 2},    {140, 140, 0, 3}, {0, 200, 0, 4},
        {-200, 0, 0, 6},   {35, 0, -1, -1},   {-35, 0, -1, -1}, {100, 0, 0, 2},
        {0, -640, 0, 0},   {0, -650, 1, 0},   {0, -1250, 2, 0}, {0, -5000, 2, 0},
    };
    KxOBJ k = compass(3);
    at(k, KxCPM_BEGIN, 250, 200);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dy);
        at(k, KxCPM_MOVE, 250 + c.dx, 200 + c.dy);
        at(k, KxCPM_MOVE, 250, 200 + 20);      // tip (0, 2)
        at(k, KxCPM_MOVE, 250 + 10, 200 + 10); // tip (1, 1)
        std::vector<Notice> want;
        if (c.ring != -1) want = {move_notice(c.ring, c.sector), move_notice(-1, -1)};
        EXPECT_EQ(notices(), want);
    }
    // Accept reports the final tip with p1 = 1: in the dead zone -1, -1.
    at(k, KxCPM_MOVE, 250 + 20, 200);
    notices();
    at(k, KxCPM_ACCEPT, 250 + 20, 200);
    EXPECT_EQ(notices(), (std::vector<Notice>{{1, static_cast<KxTAGDATA>(-1),
                                               static_cast<KxTAGDATA>(-1)}}));
    EXPECT_EQ(popup(), nullptr);
    // With one ring every distance from the dead radius on is ring 0.
    KxSetAttrs(k, KxCPA_Rings, 1, KxTAG_END);
    at(k, KxCPM_BEGIN, 250, 200);
    at(k, KxCPM_MOVE, 250, 200 - 5000);
    at(k, KxCPM_ACCEPT, 250, 200 - 5000);
    EXPECT_EQ(notices().back(), (Notice{1, 0, 0}));
    KxObjectDelete(k);
    EXPECT_TRUE(reports().empty());
}

TEST_F(CompassTest, LabelsAndTheNeedle) {
    const char *labels[8] = {"N:North", "NE", "E:East", nullptr, "S", nullptr, "W", nullptr};
    KxOBJ k = compass(1, labels);
    at(k, KxCPM_BEGIN, 250, 200);
    KxOBJ p = popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(get(p, KxWGA_Visible), 1u);
    drawn(p);
    // Into sector 2: only the needle, the notice is of the centre.  Away:
    // the highlighted label of sector 2, "East" without its prefix.
    at(k, KxCPM_MOVE, 250 + 200, 200);
    Drawn first = drawn(p);
    EXPECT_TRUE(first.texts().empty());
    ASSERT_EQ(first.xor_lines().size(), 1u);
    at(k, KxCPM_MOVE, 250 + 300, 200);
    Drawn second = drawn(p);
    EXPECT_EQ(second.texts(), std::vector<std::string>{"East"});
    // The needle drawn before is taken away exactly, then the new one drawn.
    ASSERT_EQ(second.xor_lines().size(), 2u);
    EXPECT_EQ(second.xor_lines()[0], first.xor_lines()[0]);
    EXPECT_EQ(second.xor_lines()[1], (std::vector<KxLONG>{85, 85, 115, 85}))
        << "centre (85, 85), tip 30 to the right";
    // Into the dead zone and out again: the needle in the dead zone goes too.
    at(k, KxCPM_MOVE, 250 + 20, 200);
    Drawn dead = drawn(p);
    at(k, KxCPM_MOVE, 250 + 40, 200);
    Drawn out = drawn(p);
    ASSERT_FALSE(dead.xor_lines().empty());
    ASSERT_FALSE(out.xor_lines().empty());
    EXPECT_EQ(out.xor_lines()[0], dead.xor_lines().back());
    // Show labels: every label, the dial, the highlighted one last.
    send(k, KxCPM_SHOWLABELS);
    Drawn all = drawn(p);
    EXPECT_EQ(all.texts().size(), 5u);
    // Accept takes the needle away.
    at(k, KxCPM_ACCEPT, 250 + 40, 200);
    KxObjectDelete(k);
    EXPECT_EQ(instances(KxWINDOW_CLID), 1u);
}

// Settings that would break the dial are refused and reported, also from
// the registry; the others are taken.
TEST_F(CompassTest, RefusedSettings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double slow = 0.05;
    KxSetClassAttrs(KxCOMPASS_CLID, KxCPCA_Radius, 0, KxCPCA_Radius, -1, KxCPCA_DeadRadius, -1,
                    KxCPCA_MouseSpeed, &nan, KxCPCA_MouseSpeed, &inf, KxTAG_END);
    EXPECT_EQ(reports().size(), 5u);
    KxTAGDATA radius = 0, dead = 0;
    double speed = 0;
    KxGetClassAttrs(KxCOMPASS_CLID, KxCPCA_Radius, &radius, KxCPCA_DeadRadius, &dead,
                    KxCPCA_MouseSpeed, &speed, KxTAG_END);
    EXPECT_EQ(radius, 60u);
    EXPECT_EQ(dead, 5u);
    EXPECT_EQ(speed, 0.1);
    KxSetClassAttrs(KxCOMPASS_CLID, KxCPCA_Radius, 1, KxCPCA_DeadRadius, 0, KxCPCA_MouseSpeed,
                    &slow, KxTAG_END);
    KxGetClassAttrs(KxCOMPASS_CLID, KxCPCA_Radius, &radius, KxCPCA_DeadRadius, &dead,
                    KxCPCA_MouseSpeed, &speed, KxTAG_END);
    EXPECT_EQ(radius, 1u);
    EXPECT_EQ(dead, 0u);
    EXPECT_EQ(speed, 0.05);
    EXPECT_EQ(reports().size(), 5u);
    // Rings below 1 are refused; a pop-up beyond 16-bit coordinates too.
    KxOBJ k = compass(1);
    reports().clear();
    KxSetAttrs(k, KxCPA_Rings, 0, KxTAG_END);
    EXPECT_EQ(reports().size(), 1u);
    KxSetAttrs(k, KxCPA_Rings, 20000, KxTAG_END); // (20000 + 0) * 2 + 40 pixels
    at(k, KxCPM_BEGIN, 250, 200);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(reports().size(), 2u);
    KxSetAttrs(k, KxCPA_Rings, 16363, KxTAG_END); // 32766 pixels
    at(k, KxCPM_BEGIN, 250, 200);
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(get(popup(), KxWGA_Width), 32766u);
    // A second begin while open: "Internal", the pop-up stays.
    KxOBJ first = popup();
    at(k, KxCPM_BEGIN, 100, 100);
    EXPECT_EQ(popup(), first);
    EXPECT_EQ(reports().back().text, "Internal");
    // Deleted while open: closed as by cancel.
    KxObjectDelete(k);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(instances(KxWINDOW_CLID), 1u);
    const KxWIDLOG *log = log_of(parent);
    EXPECT_EQ(log->entries[log->count - 1].msg, static_cast<KxULONG>(KxWNM_RELEASE));
}

TEST_F(CompassTest, ShowLabelsWithoutLabelsThenMovesDrawTheDial) {
    KxOBJ k = compass(1);
    at(k, KxCPM_BEGIN, 250, 200);
    KxOBJ p = popup();
    drawn(p);
    send(k, KxCPM_SHOWLABELS);
    EXPECT_TRUE(drawn(p).entries.empty());
    at(k, KxCPM_MOVE, 250 + 200, 200);
    at(k, KxCPM_MOVE, 250 + 300, 200);
    Drawn d = drawn(p);
    EXPECT_TRUE(d.texts().empty());
    size_t lines = 0;
    for (const KxWIDLOGENTRY &e : d.entries)
        lines += e.msg == KxDCM_POLYLINE && e.ndata == 4;
    // Two roses of 12 lines; the first needle, its removal and the new one.
    EXPECT_EQ(lines, 2u * (8 + 4) + 3);
    send(k, KxCPM_CANCEL);
    KxObjectDelete(k);
}
