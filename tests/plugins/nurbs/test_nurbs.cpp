// The helix plug-in on a host of stand-ins: the interactor winding its
// curve from three points, accepting it into the scene, undoing and
// cancelling; its two gadgets; the tool that starts it and makes macro
// buttons; the library's registrations.
#include "alloc_failure.h"
#include "change_watcher.h"
#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxlayer.h"
#include "kxnurbs.h"
#include "kxobj.h"
#include "kxsystem.h"
#include "kxwid.h"
#include "kxwin.h"
#include "kxwindow.h"
#include "kxpacker.h"
#include "macro_spy.h"
#include "oops_fixture.h"
#include "scene_trace.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using kxtest::trace_lines;

// The lines the macro object performed and recorded.
std::vector<std::string> &performed = kxtest::macro_lines().performed;
std::vector<std::string> &recorded = kxtest::macro_lines().recorded;

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}
KxOBJ obj_of(KxOBJ obj, KxULONG tag) { return reinterpret_cast<KxOBJ>(get(obj, tag)); }
double dbl(KxOBJ obj, KxULONG tag) { return *reinterpret_cast<const double *>(get(obj, tag)); }
const char *text(KxOBJ obj, KxULONG tag) { return reinterpret_cast<const char *>(get(obj, tag)); }
KxTAG *arg(const void *p) { return reinterpret_cast<KxTAG *>(const_cast<void *>(p)); }
KxTAG *arg(KxTAGDATA w) { return reinterpret_cast<KxTAG *>(w); }

KxOBJ child(KxOBJ container, int i) {
    return reinterpret_cast<KxOBJ>(KxSendMsgA(container, KxLVM_CHILDAT, 0, 0, arg(KxTAGDATA(i))));
}

class Nurbs : public OopsTest {
  protected:
    kxtest::ScratchDir dir;
    KxOBJ scene = nullptr, macros = nullptr;

    void SetUp() override {
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        OopsTest::SetUp();
        host(true);
    }
    void TearDown() override {
        KxAppSetMacros(&app, nullptr);
        KxObjectDelete(macros);
        KxObjectDelete(scene);
        OopsTest::TearDown();
        unsetenv("KXREGISTRY_DIR");
    }
    // The companion libraries, with or without the tool base, then the
    // plug-in.
    void host(bool tools) {
        KxRegisterClient(&app);
        ASSERT_TRUE(KxObjSetup(&app) && KxLayerSetup(&app) && KxGadSetup(&app) &&
                    KxIaSetup(&app) && KxIaGadSetup(&app));
        ASSERT_EQ(KxRegisterIconClass(&app), 1);
        ASSERT_EQ(KxRegisterOSGadgetClass(&app), 1);
        ASSERT_EQ(KxRegisterMacroClass(&app), 1);
        if (tools) {
            ASSERT_EQ(KxWinSetup(&app), 1);
        }
        ASSERT_TRUE(kxtest::spy_on_scene(&app, scene, macros));
        KxObjTraceClear();
        ASSERT_EQ(KxLibraryInit(&app), 1);
    }
    KxOBJ objects() { return obj_of(scene, KxSCA_Objects); }
    KxOBJ feedback() { return obj_of(scene, KxSCA_Feedback); }
    KxOBJ running() { return obj_of(scene, KxSCA_Interactor); }
    // A helix started in the scene, as a tool starts it.
    KxOBJ helix() {
        return reinterpret_cast<KxOBJ>(
            KxSendMsgA(scene, KxSCM_STARTINTERACTOR, KxIASPIRAL_CLID, 0, nullptr));
    }
    static void move(KxOBJ ia, double x, double y, double z = 0) {
        const KxVECTOR at{x, y, z};
        KxSendMsgA(ia, KxIAM_MOVE, 0, 0, arg(&at));
    }
    static KxTAGDATA enter(KxOBJ ia) { return KxSendMsgA(ia, KxIAM_ENTER, 0, 0, nullptr); }
    // Centre at the origin, start direction along x.
    static void two_points(KxOBJ ia) {
        move(ia, 0, 0);
        enter(ia);
        move(ia, 1, 0);
        enter(ia);
    }
    static std::vector<double> point(KxOBJ curve, long i) {
        const auto *p = reinterpret_cast<const double *>(get(curve, KxCVA_Points)) + 4 * i;
        return {p[0], p[1], p[2], p[3]};
    }
    static KxULONG instances(KxCLID id) { return KxClassFind(id)->instances; }
};

void expect_near(const std::vector<double> &p, std::vector<double> q, double eps = 1e-12) {
    ASSERT_EQ(p.size(), q.size());
    for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], q[i], eps) << i;
}

} // namespace

// ---------------------------------------------------------------------------
// The interactor

// The start direction's move makes the curve (the straight line) in the
// feedback layer between its brackets; circling the centre twice winds 4 pi,
// twelve steps back leave 2 pi; the third point accepts it into the objects
// layer in the order below, told of the working plane; then the angle is 0
// and the status says so.
TEST_F(Nurbs, ThreePointsWindAndAcceptAHelix) {
    KxOBJ ia = helix();
    ASSERT_NE(ia, nullptr);
    KxSetAttrs(ia, KxSPA_Type, 2, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(ia, KxIAM_RECORDMOVES, 0, 0, nullptr), 0u);
    move(ia, 0, 0);
    enter(ia);
    KxObjTraceClear();
    move(ia, 2, 0);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                                 "75018 73 \"feedback\"", "73015 73 \"feedback\" 130 \"\"",
                                 "140015 130 \"\"", "75020 73 \"feedback\""}));
    KxOBJ curve = child(feedback(), 0);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(get(curve, KxCVA_Order), 4u);
    EXPECT_EQ(get(curve, KxCVA_Count), 40u);
    EXPECT_EQ(get(curve, KxCVA_Kind), 0u);
    EXPECT_EQ(get(curve, KxCVA_Closed), 0u);
    expect_near(point(curve, 0), {0, 0, 0, 1});
    expect_near(point(curve, 39), {2, 0, 0, 1});
    move(ia, 1, 0);
    enter(ia);
    EXPECT_EQ(KxSendMsgA(ia, KxIAM_RECORDMOVES, 0, 0, nullptr), 1u);

    for (int k = 1; k <= 24; ++k) move(ia, std::cos(k * M_PI / 6), std::sin(k * M_PI / 6));
    EXPECT_NEAR(dbl(ia, KxSPA_Angle), 4 * M_PI, 1e-9);
    for (int k = 23; k >= 12; --k) move(ia, std::cos(k * M_PI / 6), std::sin(k * M_PI / 6));
    EXPECT_NEAR(dbl(ia, KxSPA_Angle), 2 * M_PI, 1e-9);
    // One turn of radius 1 rising by the default depth.
    expect_near(point(curve, 39), {1, 0, 0.1, 1}, 1e-9);
    expect_near(point(curve, 0), {1, 0, 0, 1}, 1e-9);

    KxObjTraceClear();
    move(ia, 1, 0);
    enter(ia);
    // The last move, then the accept.
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                                 "75018 73 \"feedback\"", "140015 130 \"\"",
                                 "75020 73 \"feedback\"", "75028 73 \"objects\"",
                                 "75018 73 \"feedback\"", "75005 73 \"feedback\" 130 \"\"",
                                 "75020 73 \"feedback\"", "75018 73 \"objects\"",
                                 "75004 73 \"objects\" 130 \"\"", "140055 130 \"\"",
                                 "75020 73 \"objects\"", "75029 73 \"objects\""}));
    EXPECT_EQ(KxObjChildCount(feedback()), 0);
    ASSERT_EQ(KxObjChildCount(objects()), 1);
    EXPECT_EQ(child(objects(), 0), curve);
    EXPECT_EQ(dbl(ia, KxSPA_Angle), 0.0);
    EXPECT_STREQ(text(ia, KxIAA_Status), "Helix curve created");
    EXPECT_EQ(get(ia, KxIAA_Accepts), 1u);
    EXPECT_EQ(get(ia, KxNPA_Count), 0u);
}

// The shapes: a disk lies flat from the centre out, a cone rises from it.
TEST_F(Nurbs, TypesAndCounts) {
    struct Case {
        KxTAGDATA type, count;
        KxTAGDATA kept_count;
        std::vector<double> middle; // point (count - 1) / 2 after half a turn
    } const cases[] = {
        {0, 5, 5, {0, 0.5, 0, 1}},
        {1, 5, 5, {0, 0.5, 0.05, 1}},
        {7, 5, 5, {0, 1, 0.05, 1}},
        {2, static_cast<KxTAGDATA>(-5), 2, {}},
        {2, 1, 2, {}},
        {2, 200000, 100000, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<long>(c.type) * 1000000 + static_cast<long>(c.count));
        KxOBJ ia = helix();
        KxSetAttrs(ia, KxSPA_Type, c.type, KxSPA_Count, c.count, KxTAG_END);
        EXPECT_EQ(get(ia, KxSPA_Type), c.type);
        EXPECT_EQ(get(ia, KxSPA_Count), c.kept_count);
        if (c.middle.empty()) continue;
        two_points(ia);
        move(ia, 0, 1);
        move(ia, -1, 0); // half a turn: the middle point is a quarter round
        KxOBJ curve = child(feedback(), 0);
        ASSERT_NE(curve, nullptr);
        expect_near(point(curve, 2), c.middle);
    }
}

// Undo of the start direction drops the curve and tells the feedback layer
// so ({75005: 0}); undo of the end point forgets the angle; a new count
// drops the curve and the moves that follow show none, so an accept adds
// nothing; a new depth shows at the next move; a typed angle accepts at
// once; cancel empties the feedback layer.
TEST_F(Nurbs, UndoCancelAndChanges) {
    KxOBJ ia = helix();
    move(ia, 0, 0);
    enter(ia);
    move(ia, 1, 0);
    ASSERT_EQ(KxObjChildCount(feedback()), 1);
    ASSERT_NE(kxtest::watch(feedback()), nullptr);
    kxtest::changes().clear();
    KxSendMsgA(ia, KxIAM_UNDO, 0, 0, nullptr);
    EXPECT_EQ(KxObjChildCount(feedback()), 0);
    EXPECT_EQ(kxtest::changes(), (std::vector<kxtest::Change>{{KxCNM_REMOVE, 0}}));
    EXPECT_EQ(get(ia, KxNPA_Count), 0u);
    EXPECT_STREQ(text(ia, KxIAA_Status), "Define the center point");

    KxSetAttrs(ia, KxSPA_Type, 2, KxTAG_END);
    two_points(ia);
    move(ia, 0, 1);
    EXPECT_NEAR(dbl(ia, KxSPA_Angle), M_PI / 2, 1e-12);
    kxtest::changes().clear();
    KxSendMsgA(ia, KxIAM_UNDO, 0, 0, nullptr);
    EXPECT_EQ(dbl(ia, KxSPA_Angle), 0.0);
    EXPECT_TRUE(kxtest::changes().empty()) << "the curve stays";
    EXPECT_EQ(get(ia, KxNPA_Count), 1u);
    move(ia, 1, 0);
    enter(ia);

    const double depth = 0.5;
    move(ia, 0, 1);
    KxOBJ curve = child(feedback(), 0);
    ASSERT_NE(curve, nullptr);
    const std::vector<double> before = point(curve, 39);
    KxSetAttrs(ia, KxSPA_Depth, &depth, KxTAG_END);
    EXPECT_EQ(point(curve, 39), before);
    move(ia, -1, 0);
    expect_near(point(curve, 39), {-1, 0, 0.5, 1});

    KxSetAttrs(ia, KxSPA_Count, 12, KxTAG_END);
    EXPECT_EQ(KxObjChildCount(feedback()), 0);
    move(ia, 0, -1);
    EXPECT_EQ(KxObjChildCount(feedback()), 0);
    enter(ia);
    EXPECT_EQ(KxObjChildCount(objects()), 0);
    EXPECT_EQ(get(ia, KxIAA_Accepts), 1u);

    two_points(ia);
    move(ia, 0, 1);
    ASSERT_EQ(KxObjChildCount(feedback()), 1);
    const double half = M_PI;
    KxSetAttrs(ia, KxSPA_Angle, &half, KxTAG_END);
    ASSERT_EQ(KxObjChildCount(objects()), 1);
    expect_near(point(child(objects(), 0), 11), {-1, 0, 0.5, 1});
    EXPECT_EQ(get(ia, KxIAA_Accepts), 2u);

    two_points(ia);
    move(ia, 0, 1);
    ASSERT_EQ(KxObjChildCount(feedback()), 1);
    KxSendMsgA(ia, KxIAM_CANCEL, 0, 0, nullptr);
    EXPECT_EQ(KxObjChildCount(feedback()), 0);
    EXPECT_EQ(KxObjChildCount(objects()), 1);
    EXPECT_EQ(get(ia, KxNPA_Count), 0u);
}

// Angles and depths that are no numbers are refused, typed or played,
// without a change and without an accept.
TEST_F(Nurbs, NonFiniteValuesAreRefused) {
    KxOBJ ia = helix();
    two_points(ia);
    move(ia, 0, 1);
    const double angle = dbl(ia, KxSPA_Angle), depth = dbl(ia, KxSPA_Depth);
    const double bad[] = {std::nan(""), INFINITY, -INFINITY};
    int refused = 0;
    for (double v : bad) {
        for (KxULONG tag : {KxSPA_Angle, KxSPA_Depth}) {
            KxSetAttrs(ia, tag, &v, KxTAG_END);
            KxSendMsgA(macros, KxMCM_PERFORM, 0, 0,
                       kx::TagArgs(KxMCA_Symbol, "KxCurrentInteractor", KxMCA_Message, KxRM_SET,
                                   KxMCA_Tag, tag, KxMCA_Value, &v, KxMCA_Double, 1, KxTAG_END)
                           .items);
            refused += 2;
        }
    }
    EXPECT_EQ(dbl(ia, KxSPA_Angle), angle);
    EXPECT_EQ(dbl(ia, KxSPA_Depth), depth);
    EXPECT_EQ(get(ia, KxIAA_Accepts), 0u);
    EXPECT_EQ(KxObjChildCount(objects()), 0);
    EXPECT_EQ(static_cast<int>(reports().size()), refused);
}

// Without a target container an accept moves nothing (the curve stays in
// the feedback layer, nothing freed early); without a feedback container
// a move makes no curve.
TEST_F(Nurbs, MissingContainers) {
    KxOBJ b = KxObjectCreate(KxLAYER_CLID, KxRA_Name, "b", KxTAG_END);
    KxOBJ ia = KxObjectCreate(KxIASPIRAL_CLID, KxIAA_Feedback, b, KxTAG_END);
    ASSERT_TRUE(b && ia);
    two_points(ia);
    move(ia, 0, 1);
    enter(ia);
    EXPECT_EQ(get(ia, KxIAA_Accepts), 1u);
    ASSERT_EQ(KxObjChildCount(b), 1);
    EXPECT_EQ(get(child(b, 0), KxCVA_Count), 40u);
    KxObjectDelete(ia);
    KxObjectDelete(b);

    const KxULONG curves = instances(KxCURVE_CLID);
    KxOBJ alone = KxObjectCreate(KxIASPIRAL_CLID, KxIAA_Target, objects(), KxTAG_END);
    two_points(alone);
    move(alone, 0, 1);
    enter(alone);
    EXPECT_EQ(instances(KxCURVE_CLID), curves);
    EXPECT_EQ(KxObjChildCount(objects()), 0);
    KxObjectDelete(alone);
}

TEST_F(Nurbs, StatusFollowsThePoints) {
    KxOBJ ia = helix();
    const char *expected[] = {"Define the center point",
                              "Enter starting direction of the helix curve",
                              "Enter the end point for helix curve"};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(KxSendMsgA(ia, KxIAM_UPDATESTATUS, 0, 0, nullptr), 1u);
        EXPECT_STREQ(text(ia, KxIAA_Status), expected[n]);
        EXPECT_EQ(KxSendMsgA(ia, KxIAM_RECORDMOVES, 0, 0, nullptr), n == 2 ? 1u : 0u);
        move(ia, n, 0);
        if (n < 2) enter(ia);
    }
}

// DefaultDepth starts at 0.1, gives new helices their depth, refuses what
// is no number and comes back from the registry in the next object system.
TEST_F(Nurbs, DefaultDepthIsKeptInTheRegistry) {
    double d = 0;
    KxGetClassAttrs(KxIASPIRAL_CLID, KxSPCA_DefaultDepth, &d, KxTAG_END);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(dbl(helix(), KxSPA_Depth), 0.1);
    const double half = 0.5, nan = std::nan("");
    KxSetClassAttrs(KxIASPIRAL_CLID, KxSPCA_DefaultDepth, &half, KxTAG_END);
    KxSetClassAttrs(KxIASPIRAL_CLID, KxSPCA_DefaultDepth, &nan, KxTAG_END);
    EXPECT_EQ(dbl(helix(), KxSPA_Depth), 0.5);
    EXPECT_EQ(reports().size(), 1u);

    KxAppSetMacros(&app, nullptr);
    KxObjectDelete(macros);
    KxObjectDelete(scene);
    KxOopsFree(&app);
    app = KxAPP{};
    app.kxerror = collect_report;
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    host(true);
    d = 0;
    KxGetClassAttrs(KxIASPIRAL_CLID, KxSPCA_DefaultDepth, &d, KxTAG_END);
    EXPECT_EQ(d, 0.5);
}

// ---------------------------------------------------------------------------
// The gadgets

namespace {

// A parent for the gadgets' controls.
KxOBJ parent_window() { return KxObjectCreate(KxWIDGET_CLID, KxTAG_END); }

KxTAGDATA user_float(KxOBJ field, KxTAGDATA reason, const double *value = nullptr) {
    return KxSendMsgA(field, KxNFM_USER, reason, 0, arg(value));
}

// The fields a numeric gadget made, in its parent's children.
std::vector<KxOBJ> children_of(KxOBJ parent, KxCLID id) {
    std::vector<KxOBJ> found;
    auto *list = reinterpret_cast<KxLIST *>(get(parent, KxWGA_Children));
    for (KxNODE *n = list->head; n->next; n = n->next) {
        auto o = reinterpret_cast<KxOBJ>(n);
        if (o->clid == id) found.push_back(o);
    }
    return found;
}

} // namespace

// The numeric gadget answers which changes it follows; its fields take no
// input below two points (Depth none for a disk); a value entered in Angle
// goes to the interactor as one line and the interactor hears of it; the
// interactor's focus request focuses Angle, and the entry ends it;
// deletion leaves no change record on either field.
TEST_F(Nurbs, NumericGadget) {
    KxOBJ parent = parent_window();
    KxOBJ ia = helix();
    KxOBJ g = KxObjectCreate(KxNUMSPIRALGADGET_CLID, KxWGA_Parent, parent, KxIGA_Interactor, ia,
                             KxTAG_END);
    ASSERT_TRUE(parent && ia && g);
    const std::vector<KxOBJ> fields = children_of(parent, KxFLOATGADGET_CLID);
    ASSERT_EQ(fields.size(), 2u);
    KxOBJ angle = fields[0], depth = fields[1];
    EXPECT_STREQ(text(angle, KxGDA_Label), "Angle");
    EXPECT_STREQ(text(depth, KxGDA_Help), "Depth of the helix");
    EXPECT_EQ(get(angle, KxNFA_Units), 1u);
    EXPECT_EQ(get(depth, KxNFA_Units), 0u);
    const std::pair<KxTAGDATA, KxTAGDATA> needs[] = {
        {0, 1}, {KxIAM_ENTER, 1}, {KxIAM_UNDO, 1}, {KxIAA_Focus, 1}, {KxSPA_Angle, 1},
        {KxSPA_Depth, 1}, {KxSPA_Count, 0}, {KxSPA_Type, 0}};
    for (auto [change, answer] : needs)
        EXPECT_EQ(KxSendMsgA(g, KxIGM_NEEDSUPDATE, 0, 0, arg(change)), answer) << change;

    KxSendMsgA(g, KxIGM_UPDATE, 0, 0, nullptr);
    EXPECT_EQ(get(angle, KxGDA_Disabled), 1u);
    EXPECT_EQ(get(depth, KxGDA_Disabled), 1u);
    two_points(ia);
    EXPECT_EQ(get(angle, KxGDA_Disabled), 0u) << "the point entered updates the gadget";
    EXPECT_EQ(get(depth, KxGDA_Disabled), 1u) << "a disk has no depth";
    EXPECT_EQ(get(ia, KxIAA_Mode), 1u);
    KxSetAttrs(ia, KxSPA_Type, 1, KxTAG_END);
    KxSendMsgA(g, KxIGM_UPDATE, 0, 0, nullptr);
    EXPECT_EQ(get(depth, KxGDA_Disabled), 0u);
    EXPECT_EQ(dbl(depth, KxNFA_Value), 0.1);
    // The new type dropped the curve: the start direction again.
    KxSendMsgA(ia, KxIAM_UNDO, 0, 0, nullptr);
    move(ia, 1, 0);
    enter(ia);

    KxObjTraceClear();
    KxSetAttrs(ia, KxIAA_Focus, 1, KxTAG_END);
    EXPECT_EQ(trace_lines(), std::vector<std::string>{"68 41011"});
    move(ia, 0, 1);
    performed.clear();
    KxObjTraceClear();
    const double typed = 3.0;
    user_float(angle, KxNFR_ENTERED, &typed);
    ASSERT_EQ(performed.size(), 1u);
    const std::string address = std::to_string(static_cast<long>(get(angle, KxNFA_Value)));
    EXPECT_EQ(performed[0], "101509 KxCurrentInteractor 101503 obj 101504 4 101506 1790500 "
                            "101507 " + address + " 101508 1");
    const std::vector<std::string> lines = trace_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "126019"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "68 41012"), lines.end());
    ASSERT_EQ(KxObjChildCount(objects()), 1) << "the typed angle finished the helix";

    const KxTAGDATA mapped = get(angle, KxVGA_MAPPED(KxFLOATGADGET_CLID));
    KxObjectDelete(g);
    EXPECT_EQ(get(angle, KxVGA_UNMAPPED(KxFLOATGADGET_CLID)), mapped);
    EXPECT_EQ(get(depth, KxVGA_UNMAPPED(KxFLOATGADGET_CLID)), mapped);
    EXPECT_EQ(get(angle, KxNFA_Target), 0u);
    KxObjectDelete(parent);
}

// The interactor gadget shows the type and count, sends a choice or a
// count as one line each, re-anchors its controls with the orientation
// and leaves no change record when deleted.
TEST_F(Nurbs, InteractorGadget) {
    KxOBJ parent = parent_window();
    KxOBJ ia = helix();
    KxSetAttrs(ia, KxSPA_Type, 2, KxSPA_Count, 100, KxTAG_END);
    KxOBJ g = KxObjectCreate(KxIASPIRALGADGET_CLID, KxWGA_Parent, parent, KxIGA_Interactor, ia,
                             KxIGA_Container, objects(), KxTAG_END);
    ASSERT_TRUE(parent && ia && g);
    ASSERT_EQ(children_of(parent, KxINTFIELD_CLID).size(), 1u);
    ASSERT_EQ(children_of(parent, KxEASYMX_CLID).size(), 1u);
    KxOBJ count = children_of(parent, KxINTFIELD_CLID)[0];
    KxOBJ type = children_of(parent, KxEASYMX_CLID)[0];
    EXPECT_EQ(get(count, KxIFA_Value), 100u);
    EXPECT_EQ(get(type, KxCHA_Ordinal), 2u);
    EXPECT_STREQ(text(count, KxGDA_Help), "Number of points");
    const std::pair<KxTAGDATA, KxTAGDATA> needs[] = {
        {0, 1}, {75000, 1}, {KxSPA_Count, 1}, {KxSPA_Type, 1}, {KxSPA_Angle, 0}};
    for (auto [change, answer] : needs)
        EXPECT_EQ(KxSendMsgA(g, KxIGM_NEEDSUPDATE, 0, 0, arg(change)), answer) << change;

    performed.clear();
    KxSendMsgA(count, KxIFM_USER, 0, 0, arg(KxTAGDATA(12)));
    EXPECT_EQ(KxSendMsgA(g, KxISGM_TYPE, 0, 0, arg(KxTAGDATA(1))), kx::word(g));
    EXPECT_EQ(performed, (std::vector<std::string>{
                             "101509 KxCurrentInteractor 101503 obj 101504 4 101506 1790501 "
                             "101507 12 101508 0",
                             "101509 KxCurrentInteractor 101503 obj 101504 4 101506 1790502 "
                             "101507 1 101508 0"}));
    EXPECT_EQ(get(ia, KxSPA_Count), 12u);
    EXPECT_EQ(get(ia, KxSPA_Type), 1u);
    EXPECT_EQ(get(count, KxIFA_Value), 12u) << "the interactor's change shows";

    // Both controls sit at anchor 5 while horizontal, at 9 otherwise.
    KxOBJ manager = obj_of(g, KxIGA_Manager);
    auto anchors = [&] {
        std::vector<KxTAGDATA> a;
        for (KxOBJ control : {type, count}) {
            KxTAGDATA anchor = 0;
            KxSendMsg(manager, KxGetInsertParams, KxGMA_Slave, control, KxPKA_Anchor, &anchor,
                      KxTAG_END);
            a.push_back(anchor);
        }
        return a;
    };
    EXPECT_EQ(anchors(), (std::vector<KxTAGDATA>{5, 5}));
    KxSetAttrs(g, KxWGA_Orientation, 0, KxTAG_END);
    EXPECT_EQ(anchors(), (std::vector<KxTAGDATA>{9, 9}));

    const KxTAGDATA mapped = get(count, KxVGA_MAPPED(KxINTFIELD_CLID));
    KxObjectDelete(g);
    EXPECT_EQ(get(count, KxVGA_UNMAPPED(KxINTFIELD_CLID)), mapped);
    performed.clear();
    KxSendMsgA(count, KxIFM_USER, 0, 0, arg(KxTAGDATA(9)));
    EXPECT_TRUE(performed.empty());
    KxObjectDelete(parent);
}

// A control that cannot be made fails the gadget and leaves nothing mapped
// or made; without a macro object the events do nothing.
TEST_F(Nurbs, GadgetsWithoutTheirControls) {
    KxOBJ parent = parent_window();
    KxSetClassAttrs(KxFLOATGADGET_CLID, KxSTANDINCA_FailCreation, 2, KxTAG_END);
    EXPECT_EQ(KxObjectCreate(KxNUMSPIRALGADGET_CLID, KxWGA_Parent, parent, KxTAG_END), nullptr);
    KxSetClassAttrs(KxINTFIELD_CLID, KxSTANDINCA_FailCreation, 1, KxTAG_END);
    EXPECT_EQ(KxObjectCreate(KxIASPIRALGADGET_CLID, KxWGA_Parent, parent, KxTAG_END), nullptr);
    EXPECT_TRUE(children_of(parent, KxFLOATGADGET_CLID).empty());
    EXPECT_TRUE(children_of(parent, KxEASYMX_CLID).empty());
    EXPECT_EQ(instances(KxFLOATGADGET_CLID), 0u);
    EXPECT_EQ(instances(KxEASYMX_CLID), 0u);

    KxOBJ ia = helix();
    KxOBJ g = KxObjectCreate(KxIASPIRALGADGET_CLID, KxWGA_Parent, parent, KxIGA_Interactor, ia,
                             KxTAG_END);
    ASSERT_NE(g, nullptr);
    KxAppSetMacros(&app, nullptr);
    KxSendMsgA(g, KxISGM_COUNT, 0, 0, arg(KxTAGDATA(7)));
    EXPECT_EQ(get(ia, KxSPA_Count), 40u);
    KxAppSetMacros(&app, macros);
    KxObjectDelete(g);
    KxObjectDelete(parent);
}

// ---------------------------------------------------------------------------
// The tool and the library

namespace {

KxOBJ tool_in(KxOBJ layer) {
    return KxObjectCreate(KxSPIRALTOOL_CLID, KxTLA_Layer, layer, KxTAG_END);
}

const char *const kStartLine =
    "101509 KxCurrentLayer 101503 obj 101504 63000 101507 1790 101508 0";

} // namespace

// A press (activation only) starts a helix with one value, the class; the
// first press that started one remembers its type and count, later ones do
// not; 187014 sets the remembered ones on the running helix.
TEST_F(Nurbs, ToolPressesStartHelices) {
    KxOBJ tool = tool_in(scene);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(get(tool, KxTLA_Interactor), KxIASPIRAL_CLID);
    EXPECT_STREQ(text(tool, KxGDA_Label), "Helix");
    EXPECT_STREQ(text(tool, KxGDA_Help), "Create helix curves");
    KxSendMsgA(tool, KxTLM_PRESS, 42004, 0, nullptr);
    EXPECT_TRUE(performed.empty());
    EXPECT_EQ(running(), nullptr);

    KxSendMsgA(tool, KxOGM_TESTCLICK, 0, 0, nullptr);
    EXPECT_EQ(performed, std::vector<std::string>{kStartLine});
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(running()->clid, KxIASPIRAL_CLID);

    // The drag refreshes what the tool remembers; a press does not.
    KxSetAttrs(running(), KxSPA_Type, 2, KxSPA_Count, 100, KxTAG_END);
    KxOBJ button = reinterpret_cast<KxOBJ>(KxSendMsgA(tool, KxTLM_DRAG, 0, 0, nullptr));
    ASSERT_NE(button, nullptr);
    KxObjectDelete(button);
    KxSendMsgA(tool, KxOGM_TESTCLICK, 0, 0, nullptr);
    EXPECT_EQ(get(running(), KxSPA_Count), 40u);
    EXPECT_EQ(KxSendMsgA(tool, KxTLM_APPLY, 0, 0, nullptr), 1u);
    EXPECT_EQ(get(running(), KxSPA_Type), 2u);
    EXPECT_EQ(get(running(), KxSPA_Count), 100u);

    // A fetch into the record given, or with none into the tool's own.
    struct {
        KxLONG type, count;
    } into{9, 9};
    EXPECT_EQ(KxSendMsgA(tool, KxTLM_FETCH, 0, 0, arg(&into)), 1u);
    EXPECT_EQ(into.type, 2);
    EXPECT_EQ(into.count, 100);
    EXPECT_EQ(KxSendMsgA(tool, KxTLM_FETCH, 0, 0, nullptr), 1u);

    // Without a macro object a press does nothing and a drag answers 0.
    KxAppSetMacros(&app, nullptr);
    KxOBJ before = running();
    KxSendMsgA(tool, KxOGM_TESTCLICK, 0, 0, nullptr);
    EXPECT_EQ(running(), before);
    EXPECT_EQ(KxSendMsgA(tool, KxTLM_DRAG, 0, 0, nullptr), 0u);
    KxAppSetMacros(&app, macros);
    KxObjectDelete(tool);

    // Without a layer, nothing; with another interactor running, no fetch.
    KxOBJ nowhere = tool_in(nullptr);
    performed.clear();
    KxSendMsgA(nowhere, KxOGM_TESTCLICK, 0, 0, nullptr);
    EXPECT_TRUE(performed.empty());
    EXPECT_EQ(KxSendMsgA(nowhere, KxTLM_FETCH, 0, 0, nullptr), 0u);
    EXPECT_EQ(KxSendMsgA(nowhere, KxTLM_APPLY, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxSendMsgA(nowhere, KxTLM_DRAG, 0, 0, nullptr), 0u);
    KxObjectDelete(nowhere);
}

// A drag over a running helix of type 2 and 100 points records the macro
// "Helix_2_100" (start line, then the settings) and answers a macro button
// for it, which starts such a helix; a second drag reuses the macro; with no
// helix running the macro is "Helix" with the start line alone.
TEST_F(Nurbs, ToolDragsMakeMacroButtons) {
    KxOBJ tool = tool_in(scene);
    KxOBJ ia = helix();
    KxSetAttrs(ia, KxSPA_Type, 2, KxSPA_Count, 100, KxTAG_END);
    KxOBJ button = reinterpret_cast<KxOBJ>(KxSendMsgA(tool, KxTLM_DRAG, 0, 0, nullptr));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->clid, KxMACROBUTTON_CLID);
    EXPECT_STREQ(text(button, KxRA_Name), "Helix_2_100");
    EXPECT_STREQ(text(button, KxMBA_Tool), "Helix");
    EXPECT_EQ(recorded, (std::vector<std::string>{
                            "101509 KxCurrentLayer 101504 63000 101507 1790 101508 0",
                            "101509 KxCurrentInteractor 101504 4 101506 1790502 101507 2 "
                            "101508 0 101506 1790501 101507 100 101508 0"}));
    KxOBJ again = reinterpret_cast<KxOBJ>(KxSendMsgA(tool, KxTLM_DRAG, 0, 0, nullptr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(recorded.size(), 2u);

    KxSendMsgA(scene, KxSCM_STARTINTERACTOR, 0, 0, nullptr);
    KxSendMsgA(button, KxOGM_TESTCLICK, 0, 0, nullptr);
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(running()->clid, KxIASPIRAL_CLID);
    EXPECT_EQ(get(running(), KxSPA_Type), 2u);
    EXPECT_EQ(get(running(), KxSPA_Count), 100u);

    KxSendMsgA(scene, KxSCM_STARTINTERACTOR, 0, 0, nullptr);
    recorded.clear();
    KxOBJ plain = reinterpret_cast<KxOBJ>(KxSendMsgA(tool, KxTLM_DRAG, 0, 0, nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(text(plain, KxRA_Name), "Helix");
    EXPECT_EQ(recorded, std::vector<std::string>{
                            "101509 KxCurrentLayer 101504 63000 101507 1790 101508 0"});
    for (KxOBJ o : {button, again, plain, tool}) KxObjectDelete(o);
}

// The class icon is one object with one reference, made again after the
// cache is freed; buttons show it.
TEST_F(Nurbs, ToolIcon) {
    KxOBJ record = &KxClassFind(KxSPIRALTOOL_CLID)->object;
    KxOBJ icon = obj_of(record, KxRA_Icon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->ref_count, 1u);
    EXPECT_EQ(obj_of(record, KxRA_Icon), icon);
    KxOBJ tool = tool_in(scene);
    EXPECT_EQ(obj_of(tool, KxRA_Icon), icon);
    EXPECT_EQ(obj_of(tool, KxGDA_Image), icon);
    KxObjectDelete(tool);
    const KxULONG icons = instances(KxICON_CLID);
    KxSendMsgA(record, KxRCM_FREECACHE, 0, 0, nullptr);
    EXPECT_EQ(instances(KxICON_CLID), icons - 1);
    KxOBJ fresh = obj_of(record, KxRA_Icon);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ref_count, 1u);
}

// Catalogue texts of 300 bytes, longer than any name buffer: the label, the
// help, the class's description, the macro's name and the button's texts
// are made from them whole.
class NurbsLongTexts : public Nurbs {
  protected:
    static std::string long_text(char first) {
        std::string t;
        for (int i = 0; t.size() < 300; ++i) t += static_cast<char>(first + i % 26);
        return t;
    }
    const std::string tool = long_text('A'), help = long_text('a');

    void SetUp() override {
        KxLocaleSetText("kxnurbs", "kxspiraltool", "Tool", tool.c_str());
        KxLocaleSetText("kxnurbs", "kxspiraltool", "LongDescription", help.c_str());
        Nurbs::SetUp();
    }
    void TearDown() override {
        Nurbs::TearDown();
        KxLocaleSetText(nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(NurbsLongTexts, NamesStayWhole) {
    KxOBJ t = tool_in(scene);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(text(t, KxGDA_Label), tool.c_str());
    EXPECT_STREQ(text(t, KxGDA_Help), help.c_str());
    const char *description = nullptr;
    KxGetClassAttrs(KxSPIRALTOOL_CLID, KxRCA_Description, &description, KxTAG_END);
    EXPECT_STREQ(description, tool.c_str());

    KxSetAttrs(helix(), KxSPA_Type, 2, KxSPA_Count, 100, KxTAG_END);
    KxOBJ button = reinterpret_cast<KxOBJ>(KxSendMsgA(t, KxTLM_DRAG, 0, 0, nullptr));
    ASSERT_NE(button, nullptr);
    const std::string name = tool + "_2_100";
    EXPECT_STREQ(text(button, KxRA_Name), name.c_str());
    EXPECT_STREQ(text(button, KxMBA_Tool), tool.c_str());
    EXPECT_EQ(KxSendMsgA(macros, KxMCM_EXISTS, 0, 0, arg(name.c_str())), 1u);
    KxSendMsgA(scene, KxSCM_STARTINTERACTOR, 0, 0, nullptr);
    KxOBJ plain = reinterpret_cast<KxOBJ>(KxSendMsgA(t, KxTLM_DRAG, 0, 0, nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(text(plain, KxRA_Name), tool.c_str());
    for (KxOBJ o : {button, plain, t}) KxObjectDelete(o);
}

// With every base present the library registers its four classes, adds the
// tool and announces both gadgets.
TEST_F(Nurbs, LibraryRegistersAndAnnounces) {
    for (KxCLID id : {KxSPIRALTOOL_CLID, KxIASPIRAL_CLID, KxNUMSPIRALGADGET_CLID,
                      KxIASPIRALGADGET_CLID})
        EXPECT_NE(KxClassFind(id), nullptr) << id;
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"187002 258 0 1789",
                                                       "1315000 1790 1791",
                                                       "1315000 1790 1792"}));
    EXPECT_EQ(KxLibraryInit(&app), 1);
    EXPECT_EQ(KxLibraryFree(&app), 1);
    const char *name = nullptr;
    KxGetClassAttrs(KxSPIRALTOOL_CLID, KxRCA_Description, &name, KxTAG_END);
    EXPECT_STREQ(name, "Helix");
}

class NurbsWithoutTools : public Nurbs {
  protected:
    void SetUp() override {
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        OopsTest::SetUp();
        host(false);
    }
};

TEST_F(NurbsWithoutTools, NoToolWithoutTheToolBase) {
    EXPECT_EQ(KxClassFind(KxSPIRALTOOL_CLID), nullptr);
    EXPECT_NE(KxClassFind(KxIASPIRAL_CLID), nullptr);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"1315000 1790 1791",
                                                       "1315000 1790 1792"}));
}

// ---------------------------------------------------------------------------
// Short memory

TEST_F(Nurbs, ObjectsSurviveShortMemory) {
    // The tool's icon is the class's, made once and kept.
    ASSERT_NE(obj_of(&KxClassFind(KxSPIRALTOOL_CLID)->object, KxRA_Icon), nullptr);
    for (KxCLID id : {KxIASPIRAL_CLID, KxNUMSPIRALGADGET_CLID, KxIASPIRALGADGET_CLID,
                      KxSPIRALTOOL_CLID}) {
        SCOPED_TRACE(id);
        auto make = [&] {
            // Without a parent the controls go with their gadget.
            KxOBJ o = KxObjectCreate(id, KxTLA_Layer, scene, KxTAG_END);
            if (!o) return false;
            KxObjectDelete(o);
            return true;
        };
        kxtest::each_allocation_failing(make);
    }
}

TEST_F(Nurbs, DragsSurviveShortMemory) {
    KxOBJ tool = tool_in(scene);
    KxOBJ ia = helix();
    KxSetAttrs(ia, KxSPA_Type, 1, KxSPA_Count, 9, KxTAG_END);
    int n = 0;
    kxtest::each_allocation_failing([&] {
        // A new name each run: each records a macro of its own.
        KxSetAttrs(ia, KxSPA_Count, 10 + n++, KxTAG_END);
        auto b = reinterpret_cast<KxOBJ>(KxSendMsgA(tool, KxTLM_DRAG, 0, 0, nullptr));
        if (!b) return false;
        KxObjectDelete(b);
        return true;
    });
    KxObjectDelete(tool);
}
