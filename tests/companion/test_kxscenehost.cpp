// The scene-host stand-ins: the recorder's attributes and children, the
// containers and the scene, the format list and the import/export base, the
// progress and information objects, and the trace they all write.
#include "alloc_failure.h"
#include "file_fixture.h"
#include "kxcode.h"
#include "kxfrio.h"
#include "kxlayer.h"
#include "kxmatrix.h"
#include "kxobj.h"
#include "kxraytr.h"
#include "kxsystem.h"
#include "scene_trace.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using kxtest::be32;
using kxtest::write_file;

namespace {

using kxtest::trace_lines;

bool near(const KxVECTOR *a, KxVECTOR b) { return a && VAEq(a, &b, 1e-12); }

std::string dump(KxOBJ obj) {
    std::string text;
    KxObjDump(obj, 0, [](const char *line, void *d) {
        *static_cast<std::string *>(d) += std::string(line) + "\n";
    }, &text);
    return text;
}

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

class SceneHost : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        KxRegisterClient(&app);
        KxObjTraceClear();
        ASSERT_TRUE(KxObjSetup(&app) && KxFrioSetup(&app) && KxRegisterPolyhedronClass(&app) && KxCodeSetup(&app) &&
                    KxLayerSetup(&app) &&
                    KxRaytrSetup(&app));
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The recorder

// Attributes keep the order in which they were first set; a value set again
// keeps its place; what an address points to is copied; typed tags take their
// kind from their letter; an attribute of no row is the root's to refuse.
TEST_F(SceneHost, RecorderKeepsCopiesInFirstSetOrder) {
    KxVECTOR v = {1, 2, 3};
    KxCOLOR c = {0.5, 0.25, 0, 1};
    double d = 0.1;
    char text[] = "abc";
    KxOBJ level = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "lev", KxTYPEDTAG('V', 7), &v,
                                 KxLVA_Kind, 1, KxTAG_END);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(KxSetAttrs(level, KxPRA_Flags, 8, KxTYPEDTAG('S', 1), text, KxTYPEDTAG('F', 2), &d,
                         KxTYPEDTAG('C', KxPRA_Color), &c, KxTYPEDTAG('I', 3), -5,
                         KxTYPEDTAG(']', 4), &v, KxTAG_END),
              0u);
    v.x = 9;
    text[0] = 'X';
    EXPECT_EQ(KxSetAttrs(level, KxLVA_Kind, 0, KxTAG_END), 0u);
    EXPECT_EQ(dump(level), "143 \"lev\" {0x56000007=(1, 2, 3), 143501=0, 140509=8, "
                           "0x53000001=\"abc\", 0x46000002=0.10000000000000001, "
                           "0x4302250b=(0.5, 0.25, 0, 1), 0x49000003=-5, 0x5d000004=(1, 2, 3)}\n");
    auto *stored = reinterpret_cast<const KxVECTOR *>(get(level, KxTYPEDTAG('V', 7)));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->x, 1.0);
    EXPECT_EQ(static_cast<KxLONG>(get(level, KxTYPEDTAG('I', 3))), -5);
    // A typed tag never set is not handled, nothing is stored, nothing said.
    KxTAGDATA untouched = 77;
    EXPECT_NE(KxGetAttrs(level, KxTYPEDTAG('I', 99), &untouched, KxTAG_END), 0u);
    EXPECT_EQ(untouched, 77u);
    EXPECT_TRUE(reports().empty());

    // Neither a row's nor typed: refused by the root, reported.
    EXPECT_NE(KxSetAttrs(level, KxMPA_MaterialText, "m", KxTAG_END), 0u);
    EXPECT_NE(KxSetAttrs(level, 0x7F000001u, 1, KxTAG_END), 0u);
    EXPECT_EQ(reports().size(), 2u);
    KxObjectDelete(level);
}

// A copy has its own copies of the attributes and of the children, however
// deep; assigning replaces the record and the children with copies.
TEST_F(SceneHost, RecorderCopyAndAssign) {
    KxOBJ a = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "a", KxTYPEDTAG('S', 1), "one", KxTAG_END);
    KxOBJ child = KxObjectCreate(KxPRIMITIVE_CLID, KxRA_Name, "c", KxTAG_END);
    ASSERT_EQ(KxSendMsgA(a, KxLVM_ADDCHILD, 0, 0, reinterpret_cast<KxTAG *>(child)), 1u);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(a, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(child->ref_count, 1u);
    KxOBJ copied_child = KxObjChildAt(copy, 0);
    ASSERT_NE(copied_child, nullptr);
    EXPECT_NE(copied_child, child);
    EXPECT_EQ(get(copied_child, KxPRA_Parent), kx::word(copy));
    KxSetAttrs(a, KxTYPEDTAG('S', 1), "changed", KxTAG_END);
    KxSetAttrs(child, KxPRA_Flags, 4, KxTAG_END);
    EXPECT_EQ(dump(copy), "143 \"a\" {0x53000001=\"one\"}\n  140 \"c\" {}\n");
    KxOBJ b = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "a", KxLVA_Kind, 2, KxTAG_END);
    KxOBJ old = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "old", KxTAG_END);
    KxObjAddChild(b, old);
    KxSendMsgA(old, KxRM_REF, 0, 0, nullptr);
    EXPECT_EQ(KxSendMsgA(b, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(copy)), 1u);
    EXPECT_EQ(dump(b), dump(copy));
    EXPECT_NE(KxObjChildAt(b, 0), copied_child);
    EXPECT_EQ(get(old, KxPRA_Parent), 0u);
    KxSendMsgA(old, KxRM_UNREF, 0, 0, nullptr);
    // Assigned from its own child: the copies are made before the old go.
    KxOBJ inner = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "inner", KxTAG_END);
    KxObjAddChild(b, inner);
    KxObjAddChild(inner, KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "leaf", KxTAG_END));
    EXPECT_EQ(KxSendMsgA(b, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(inner)), 1u);
    ASSERT_EQ(KxObjChildCount(b), 1);
    EXPECT_STREQ(KxObjChildAt(b, 0)->name, "leaf");
    KxObjectDelete(copy);
    KxObjectDelete(b);
    KxObjectDelete(a);

    // A chain far deeper than any stack is copied without a recursion.
    KxOBJ root = KxObjectCreate(KxLEVEL_CLID, KxTAG_END), parent = root;
    for (int i = 0; i < 100000; ++i) {
        KxOBJ c = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
        ASSERT_EQ(KxObjAddChild(parent, c), 1);
        parent = c;
    }
    auto deep = reinterpret_cast<KxOBJ>(KxSendMsgA(root, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(deep, nullptr);
    int levels = 0;
    for (KxOBJ o = deep; (o = KxObjChildAt(o, 0));) ++levels;
    EXPECT_EQ(levels, 100000);
    KxObjectDelete(deep);
    KxObjectDelete(root);
    EXPECT_TRUE(reports().empty());
}

// A material is the tree of its nodes below its root: nodes are made only
// of node classes, on registered channels, under a node of the same
// material; a constant takes as many doubles as its channel has
// components; a copy has the whole tree.
TEST_F(SceneHost, MaterialNodes) {
    KxOBJ m = KxObjectCreate(KxMATERIAL_CLID, KxRA_Name, "m", KxTAG_END);
    KxOBJ other = KxObjectCreate(KxMATERIAL_CLID, KxRA_Name, "o", KxTAG_END);
    ASSERT_TRUE(m && other);
    const auto root = reinterpret_cast<KxOBJ>(get(m, KxMTA_RootNode));
    ASSERT_EQ(root, KxObjChildAt(m, 0));
    const auto foreign = reinterpret_cast<KxOBJ>(get(other, KxMTA_RootNode));
    auto node = [&](KxTAGDATA channel, KxTAGDATA cls, KxOBJ parent, const char *name) {
        return reinterpret_cast<KxOBJ>(KxSendMsg3(m, KxMTM_NEWNODE, 0, channel, KxMTA_NodeClass,
                                                  cls, KxMTA_NodeKind, 1, KxMTA_NodeParent,
                                                  parent, KxMTA_NodeName, name, KxTAG_END));
    };
    const struct {
        const char *what;
        KxTAGDATA channel, cls;
        KxOBJ parent;
    } refused[] = {
        {"no node class", KxCOLORCHANNEL_CLID, KxPRIMITIVE_CLID, root},
        {"no class", KxCOLORCHANNEL_CLID, 9999, root},
        {"no channel", 0, KxCONSTNODE_CLID, root},
        {"unknown channel", 9999, KxCONSTNODE_CLID, root},
        {"no parent", KxCOLORCHANNEL_CLID, KxCONSTNODE_CLID, nullptr},
        {"another material's node", KxCOLORCHANNEL_CLID, KxCONSTNODE_CLID, foreign},
        {"no node", KxCOLORCHANNEL_CLID, KxCONSTNODE_CLID, m},
    };
    for (const auto &r : refused) EXPECT_EQ(node(r.channel, r.cls, r.parent, "x"), nullptr) << r.what;

    auto phase_node = [m](KxTAGDATA phase) {
        return reinterpret_cast<KxOBJ>(
            KxSendMsgA(m, KxMTM_PHASENODE, 0, 0, reinterpret_cast<KxTAG *>(phase)));
    };
    KxOBJ phase = phase_node(KxPHASESURFACE_CLID);
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase_node(KxPHASESURFACE_CLID), phase);
    EXPECT_EQ(phase_node(0), nullptr);
    KxOBJ colour = node(KxCOLORCHANNEL_CLID, KxCONSTNODE_CLID, phase, "Color");
    KxOBJ thick = node(KxOPTHICKCHANNEL_CLID, KxCONSTNODE_CLID, phase, "Optical thickness");
    ASSERT_TRUE(colour && thick);
    const double three[] = {.25, .5, .75}, one = .125;
    EXPECT_EQ(KxSetAttrs(colour, KxCNA_Value, three, KxTAG_END), 0u);
    EXPECT_EQ(KxSetAttrs(thick, KxCNA_Value, &one, KxTAG_END), 0u);
    // A constant made on no channel takes no value.
    KxOBJ bare = KxObjectCreate(KxCONSTNODE_CLID, KxTAG_END);
    EXPECT_NE(KxSetAttrs(bare, KxCNA_Value, &one, KxTAG_END), 0u);
    EXPECT_EQ(KxObjHasAttr(bare, KxCNA_Value), 0);
    KxObjectDelete(bare);
    const std::string tree = "53 \"m\" {}\n"
                             "  45 \"Root\" {}\n"
                             "    45 \"Phase 489\" {45509=489}\n"
                             "      365 \"Color\" {45500=431, 45501=1, 365500=(0.25, 0.5, 0.75)}\n"
                             "      365 \"Optical thickness\" {45500=462, 45501=1, 365500=0.125}\n";
    EXPECT_EQ(dump(m), tree);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(m, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dump(copy), tree);
    EXPECT_EQ(get(copy, KxMTA_RootNode), kx::word(KxObjChildAt(copy, 0)));
    for (KxOBJ o : {copy, m, other}) KxObjectDelete(o);
    EXPECT_TRUE(reports().empty());
}

// Children: referenced when added, released when removed or when their
// parent goes; each has one parent, which adding changes; no object is
// added below itself.  Every recorded object answers the child messages.
TEST_F(SceneHost, ChildrenAndDeepTrees) {
    KxOBJ root = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    KxOBJ a = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "a", KxTAG_END);
    KxOBJ b = KxObjectCreate(KxCURVE_CLID, KxRA_Name, "b", KxTAG_END);
    ASSERT_EQ(KxObjAddChild(root, a), 1);
    EXPECT_EQ(KxObjAddChild(a, root), 0);
    EXPECT_EQ(KxObjAddChild(a, a), 0);
    EXPECT_EQ(KxObjAddChild(root, nullptr), 0);
    KxOBJ progress = KxObjectCreate(KxPROGRESS_CLID, KxTAG_END);
    EXPECT_EQ(KxObjAddChild(root, progress), 0); // no scene object
    KxObjectDelete(progress);
    EXPECT_EQ(KxSendMsgA(root, KxPRM_ADDCHILD, 0, 0, reinterpret_cast<KxTAG *>(b)), 1u);
    EXPECT_EQ(KxSendMsgA(root, KxLVM_CHILDAT, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{1})),
              kx::word(b));
    EXPECT_EQ(KxSendMsgA(root, KxLVM_CHILDAT, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{2})), 0u);
    auto *list = reinterpret_cast<KxLIST *>(get(root, KxLVA_Children));
    ASSERT_NE(list, nullptr);
    std::vector<KxOBJ> nodes;
    for (KxNODE *n = list->head; n->next; n = n->next) nodes.push_back(reinterpret_cast<KxOBJ>(n));
    EXPECT_EQ(nodes, (std::vector<KxOBJ>{a, b}));

    // Moving b below a takes it from root; the curve holds children too.
    EXPECT_EQ(KxSendMsgA(a, KxPRM_ADDCHILD, 0, 0, reinterpret_cast<KxTAG *>(b)), 1u);
    EXPECT_EQ(b->ref_count, 1u);
    EXPECT_EQ(get(b, KxPRA_Parent), kx::word(a));
    EXPECT_EQ(KxObjChildCount(root), 1);
    EXPECT_EQ(KxObjAddChild(b, KxObjectCreate(KxLEVEL_CLID, KxTAG_END)), 1);
    EXPECT_EQ(KxSendMsgA(root, KxPRM_REMOVECHILD, 0, 0, reinterpret_cast<KxTAG *>(b)), 0u);
    EXPECT_EQ(KxSendMsgA(root, KxPRM_REMOVECHILD, 0, 0, reinterpret_cast<KxTAG *>(a)), 1u);
    EXPECT_EQ(KxObjChildCount(root), 0);

    KxOBJ parent = root;
    const long blocks = KxTestLiveBlocks();
    for (int i = 0; i < 200000; ++i) {
        KxOBJ c = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
        ASSERT_EQ(KxObjAddChild(parent, c), 1);
        parent = c;
    }
    KxObjectDelete(root);
    EXPECT_LT(KxTestLiveBlocks(), blocks);
}

// Keys: while keying is on a set records a key at the object's time; a time
// move gives every keyed attribute its value there.
TEST_F(SceneHost, KeysFollowTheTime) {
    KxOBJ o = KxObjectCreate(KxPRIMITIVE_CLID, KxRA_Name, "o", KxTAG_END);
    const KxULONG F = KxTYPEDTAG('F', 1), V = KxTYPEDTAG('V', 2), I = KxTYPEDTAG('I', 3),
                  S = KxTYPEDTAG('S', 4), C = KxTYPEDTAG('C', 5);
    auto at = [&](double t) {
        double previous = 0;
        EXPECT_EQ(KxSendMsgA(o, KxOBM_TIME, kx::word(&previous), 0, reinterpret_cast<KxTAG *>(&t)),
                  1u);
    };
    KxSetAttrs(o, KxOBA_Keying, 1, KxOBA_KeyMode, 0, KxTAG_END);
    struct Key {
        double t, f;
        KxVECTOR v;
        int i;
        const char *s;
        KxCOLOR c;
    };
    const Key keys[] = {{1, 10, {0, 0, 0}, 1, "one", {1, 0, 0, 1}},
                        {3, 30, {2, 4, 6}, 3, "three", {0, 1, 0, 1}}};
    for (const Key &k : keys) {
        at(k.t);
        EXPECT_EQ(KxSetAttrs(o, F, &k.f, V, &k.v, I, k.i, S, k.s, C, &k.c, KxTAG_END), 0u);
    }
    KxSetAttrs(o, KxOBA_Keying, 0, KxTAG_END);
    struct Case {
        double t, f;
        KxVECTOR v;
        int i;
        const char *s;
        double red;
    };
    const Case cases[] = {
        {0, 10, {0, 0, 0}, 1, "one", 1},   {1, 10, {0, 0, 0}, 1, "one", 1},
        {2, 20, {1, 2, 3}, 1, "one", 1},   {2.5, 25, {1.5, 3, 4.5}, 1, "one", 1},
        {3, 30, {2, 4, 6}, 3, "three", 0}, {9, 30, {2, 4, 6}, 3, "three", 0},
    };
    for (const Case &c : cases) {
        at(c.t);
        KxTAGDATA f = 0, v = 0, i = 0, s = 0, col = 0;
        ASSERT_EQ(KxGetAttrs(o, F, &f, V, &v, I, &i, S, &s, C, &col, KxTAG_END), 0u) << c.t;
        EXPECT_DOUBLE_EQ(*reinterpret_cast<double *>(f), c.f) << c.t;
        auto *vv = reinterpret_cast<KxVECTOR *>(v);
        EXPECT_DOUBLE_EQ(vv->x, c.v.x) << c.t;
        EXPECT_DOUBLE_EQ(vv->z, c.v.z) << c.t;
        EXPECT_EQ(static_cast<int>(i), c.i) << c.t;
        EXPECT_STREQ(reinterpret_cast<const char *>(s), c.s) << c.t;
        EXPECT_EQ(reinterpret_cast<KxCOLOR *>(col)->r, c.red) << c.t;
    }
    EXPECT_EQ(get(o, KxOBA_KeyMode), 0u);
    EXPECT_EQ(KxSendMsgA(o, KxOBM_TIME, 0, 0, nullptr), 0u); // no time given
    // The dump shows the keys; a set with keying off leaves them.
    const double again = 5;
    KxSetAttrs(o, F, &again, KxTAG_END);
    const std::string text = dump(o);
    EXPECT_NE(text.find("0x46000001=5 keys{1: 10, 3: 30}"), std::string::npos) << text;
    EXPECT_NE(text.find("0x49000003=3 keys{1: 1, 3: 3}"), std::string::npos) << text;
    KxObjectDelete(o);
}

// A value of a few doubles lives in its attribute's own block: set again
// from the address a get answered (the very bytes held), set to null and
// back, it reads whole every time.
TEST_F(SceneHost, SmallValuesSetAgainStayWhole) {
    const KxULONG V = KxTYPEDTAG('V', 2), F = KxTYPEDTAG('F', 1);
    const KxVECTOR v = {1, 2, 3}, w = {4, 5, 6};
    const double d = 0.5;
    KxOBJ o = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "o", V, &v, F, &d, KxTAG_END);
    KxSetAttrs(o, V, get(o, V), KxTAG_END);
    EXPECT_TRUE(near(reinterpret_cast<const KxVECTOR *>(get(o, V)), v));
    KxSetAttrs(o, V, nullptr, KxTAG_END);
    EXPECT_EQ(get(o, V), 0u);
    KxSetAttrs(o, V, &w, F, &d, KxTAG_END);
    EXPECT_TRUE(near(reinterpret_cast<const KxVECTOR *>(get(o, V)), w));
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(o, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    KxSetAttrs(o, V, &v, KxTAG_END);
    EXPECT_EQ(dump(copy), "143 \"o\" {0x56000002=(4, 5, 6), 0x46000001=0.5}\n");
    KxObjectDelete(copy);
    KxObjectDelete(o);
}

// More words and values than the record holds itself, in either order, some
// removed and others set after them: each keeps its value and its place.
TEST_F(SceneHost, WordsAndValuesBeyondTheRecordStayWhole) {
    const KxULONG I1 = KxTYPEDTAG('I', 1), I2 = KxTYPEDTAG('I', 2), I3 = KxTYPEDTAG('I', 3),
                  F4 = KxTYPEDTAG('F', 4), V5 = KxTYPEDTAG('V', 5), C6 = KxTYPEDTAG('C', 6),
                  V7 = KxTYPEDTAG('V', 7), F8 = KxTYPEDTAG('F', 8);
    const double d = 0.5, e = 2.5;
    const KxVECTOR v = {1, 2, 3}, w = {4, 5, 6};
    const KxCOLOR c = {0.25, 0.5, 0.75, 1};
    for (bool words_first : {true, false}) {
        KxOBJ o = words_first ? KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "o", I1, 10, I2, 20,
                                               F4, &d, V5, &v, C6, &c, V7, &w, KxTAG_END)
                              : KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "o", F4, &d, V5, &v, C6,
                                               &c, V7, &w, I1, 10, I2, 20, KxTAG_END);
        ASSERT_NE(o, nullptr);
        KxSendMsgA(o, KxOBM_REMOVEID, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{I1}));
        KxSetAttrs(o, V5, nullptr, KxTAG_END);
        KxSendMsgA(o, KxOBM_REMOVEID, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{V5}));
        KxSetAttrs(o, F8, &e, I3, 30, KxTAG_END);
        KxSetAttrs(o, V7, &v, KxTAG_END);
        EXPECT_EQ(get(o, I2), 20u);
        EXPECT_EQ(get(o, I3), 30u);
        EXPECT_EQ(*reinterpret_cast<const double *>(get(o, F4)), d);
        EXPECT_EQ(*reinterpret_cast<const double *>(get(o, F8)), e);
        EXPECT_TRUE(near(reinterpret_cast<const KxVECTOR *>(get(o, V7)), v));
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void *>(get(o, C6)), &c, sizeof c), 0);
        auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(o, KxRM_COPY, 0, 0, nullptr));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(dump(copy), dump(o));
        KxObjectDelete(copy);
        KxObjectDelete(o);
    }
}

// The local matrix: its own 16 doubles, or null; position and angles are
// copies answered, and setting them (or moving the time over their keys)
// builds the matrix again.
TEST_F(SceneHost, PlacementBuildsTheMatrix) {
    KxOBJ o = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    EXPECT_EQ(get(o, KxPRA_Matrix), 0u);
    auto *p = reinterpret_cast<KxVECTOR *>(get(o, KxPRA_Position));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 0.0);

    KxVECTOR pos = {1, 2, 3}, hpb = {0.5, 0.25, 0.125};
    KxSetAttrs(o, KxPRA_Position, &pos, KxPRA_Angles, &hpb, KxTAG_END);
    auto *m = reinterpret_cast<const KxMATRIX *>(get(o, KxPRA_Matrix));
    ASSERT_NE(m, nullptr);
    KxMXINTUI form{};
    form.pos = {1, 2, 3, 0};
    form.scale = {1, 1, 1, 0};
    form.hpb = {0.5, 0.25, 0.125, 0};
    KxMATRIX expected;
    KxMxFromIntui(&expected, &form);
    EXPECT_TRUE(KxMxAlmostEqual(m, &expected));
    p = reinterpret_cast<KxVECTOR *>(get(o, KxPRA_Position));
    p->x = 99; // a copy
    EXPECT_EQ(reinterpret_cast<KxVECTOR *>(get(o, KxPRA_Position))->x, 1.0);

    // A matrix given whole is copied; its position is answered.
    KxMATRIX given;
    KxMxIdentity(&given);
    KxMxTranslate(&given, 4, 5, 6);
    KxSetAttrs(o, KxPRA_Matrix, &given, KxTAG_END);
    given.m[0][3] = 0;
    EXPECT_DOUBLE_EQ(reinterpret_cast<const KxMATRIX *>(get(o, KxPRA_Matrix))->m[0][3], 4.0);
    EXPECT_DOUBLE_EQ(reinterpret_cast<KxVECTOR *>(get(o, KxPRA_Position))->y, 5.0);
    KxSetAttrs(o, KxPRA_Matrix, nullptr, KxTAG_END);
    EXPECT_EQ(get(o, KxPRA_Matrix), 0u);

    // Keyed positions move the matrix with the time.
    KxSetAttrs(o, KxOBA_Keying, 1, KxTAG_END);
    for (double t : {0.0, 2.0}) {
        double previous = 0;
        KxSendMsgA(o, KxOBM_TIME, kx::word(&previous), 0, reinterpret_cast<KxTAG *>(&t));
        KxVECTOR at = {t, 0, 0};
        KxSetAttrs(o, KxPRA_Position, &at, KxTAG_END);
    }
    double t = 1;
    KxSendMsgA(o, KxOBM_TIME, 0, 0, reinterpret_cast<KxTAG *>(&t));
    EXPECT_DOUBLE_EQ(reinterpret_cast<const KxMATRIX *>(get(o, KxPRA_Matrix))->m[0][3], 1.0);
    KxObjectDelete(o);
}

// The notices answer 1 and are traced; the time answers its length as
// frames over frames per second until one is set.
TEST_F(SceneHost, NoticesAndTime) {
    KxOBJ o = KxObjectCreate(KxPRIMITIVE_CLID, KxRA_Name, "p", KxTAG_END);
    EXPECT_EQ(KxSendMsg(o, KxOBM_BEFORECHANGE, KxOBA_ChangeAttr, 140505, KxOBA_ChangeType, 2,
                        KxTAG_END),
              1u);
    EXPECT_EQ(KxSendMsgA(o, KxOBM_CHANGED, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{140505})), 1u);
    for (KxULONG msg : {KxOBM_BEFORECOPY, KxOBM_BEGIN, KxOBM_END, KxPRM_CREATED})
        EXPECT_EQ(KxSendMsgA(o, msg, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxSendClassMsgA(KxOBJECT_CLID, KxOBM_LINKTAG, 0, 0,
                              reinterpret_cast<KxTAG *>(KxTAGDATA{KxTYPEDTAG('I', 7)})),
              1u);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                                 "70032 140 \"p\" 140505 2", "70006 140 \"p\" 140505",
                                 "70045 140 \"p\"", "70046 140 \"p\"", "70047 140 \"p\"",
                                 "140055 140 \"p\"", "70053 0x49000007"}));
    const KxULONG attrs[] = {140501, 143000, 0};
    EXPECT_EQ(KxSendClassMsgA(KxUPDATEREGISTRY_CLID, KxURM_ADDATTRS, 0, 0,
                              reinterpret_cast<KxTAG *>(kx::word(attrs))),
              1u);
    EXPECT_EQ(trace_lines().back(), "83011 140501 143000");
    KxObjectDelete(o);

    KxOBJ time = KxObjectCreate(KxTIME_CLID, KxTMA_Frames, 50, KxTMA_Fps, 25, KxTAG_END);
    ASSERT_NE(time, nullptr);
    KxTAGDATA frames = 0, fps = 0, length = 0;
    ASSERT_EQ(KxGetAttrs(time, KxTMA_Frames, &frames, KxTMA_Fps, &fps, KxTMA_Length, &length,
                         KxTAG_END),
              0u);
    EXPECT_EQ(frames, 50u);
    EXPECT_EQ(fps, 25u);
    EXPECT_EQ(*reinterpret_cast<double *>(length), 2.0);
    const double set = 7.5;
    KxSetAttrs(time, KxTMA_Length, &set, KxTMA_Flag, 1, KxTAG_END);
    EXPECT_EQ(*reinterpret_cast<double *>(get(time, KxTMA_Length)), 7.5);
    EXPECT_EQ(get(time, KxTMA_Flag), 1u);
    KxObjectDelete(time);
    EXPECT_TRUE(reports().empty());
}

// A curve shows its points in the dump.
TEST_F(SceneHost, DumpShowsCurves) {
    const double points[] = {0, 0, 0, 1, 1, 2, 3, 0.5};
    KxOBJ c = KxObjectCreate(KxCURVE_CLID, KxRA_Name, "c", KxCVA_Count, 2, KxCVA_Order, 2,
                             KxCVA_Closed, 1, KxCVA_Points, points, KxTAG_END);
    EXPECT_EQ(dump(c), "130 \"c\" {} curve{count=2, order=2, closed=1, (0, 0, 0, 1), "
                       "(1, 2, 3, 0.5)}\n");
    KxObjectDelete(c);
}

// ---------------------------------------------------------------------------
// Stored scene objects

namespace {

// A tree with an attribute of every kind, keys and children.
KxOBJ every_kind() {
    KxVECTOR v = {1, 2, 3};
    KxCOLOR c = {0.5, 0.25, 0, 1};
    double d = 0.1;
    KxMATRIX m;
    KxMxIdentity(&m);
    KxMxTranslate(&m, 1, 2, 3);
    KxOBJ top = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "top", KxTYPEDTAG('V', 7), &v, KxLVA_Kind,
                               -3, KxTYPEDTAG('S', 1), "text", KxTYPEDTAG('S', 2), "",
                               KxTYPEDTAG('F', 2), &d, KxTYPEDTAG('C', 3), &c,
                               KxTYPEDTAG('I', 4), 0xFFFFFFFFu, KxTYPEDTAG('F', 9), nullptr,
                               KxPRA_Matrix, &m, KxTAG_END);
    KxOBJ keyed = KxObjectCreate(KxATTRPRIM_CLID, KxRA_Name, "keyed", KxMPA_MaterialText, "mat",
                                 KxOBA_Keying, 1, KxTAG_END);
    for (double t : {0.0, 1.5}) {
        KxSendMsgA(keyed, KxOBM_TIME, 0, 0, reinterpret_cast<KxTAG *>(&t));
        KxVECTOR at = {t, -t, 2 * t};
        KxSetAttrs(keyed, KxPRA_Position, &at, KxAPA_Value, static_cast<int>(t * 2),
                   KxTYPEDTAG('S', 5), t ? "later" : "first", KxTAG_END);
    }
    KxOBJ leaf = KxObjectCreate(KxPOLYHEDRON_CLID, KxRA_Name, "leaf", KxPHA_Apex, &v, KxTAG_END);
    KxObjAddChild(top, keyed);
    KxObjAddChild(keyed, leaf);
    KxObjAddChild(top, KxObjectCreate(KxTIME_CLID, KxTMA_Frames, 10, KxTAG_END));
    return top;
}

bool save(KxOBJ obj, const char *name, const char *mode = "wb") {
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, mode, KxTAG_END);
    if (!f) return false;
    const bool ok = KxObjectSave(obj, KxRA_FileObject, f, KxTAG_END) != 0;
    KxObjectDelete(f);
    return ok;
}

// The objects stored in the file, loaded one after the other until one
// fails: their dumps.
std::vector<std::string> load_all(const char *name, bool *failed = nullptr) {
    std::vector<std::string> dumps;
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, "rb", KxTAG_END);
    if (failed) *failed = false;
    while (f) {
        KxOBJ o = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
        if (!o) {
            KxTAGDATA at = KxFileCall(f, KxFM_TELL, 0);
            if (failed) *failed = KxFileCall(f, KxFM_GETC, 0) != static_cast<KxTAGDATA>(-1) ||
                                  at != 0;
            break;
        }
        dumps.push_back(dump(o));
        KxObjectDelete(o);
    }
    if (f) KxObjectDelete(f);
    return dumps;
}

std::string stored(KxOBJ obj) {
    if (!save(obj, "one.obj")) return "";
    return kxtest::read_file("one.obj");
}

} // namespace

// Saved and loaded, a tree keeps its attributes, keys, times and children.
TEST_F(SceneHost, StoredTreesLoadAsSaved) {
    KxOBJ top = every_kind();
    const std::string expected = dump(top);
    ASSERT_TRUE(save(top, "tree.obj"));
    EXPECT_EQ(load_all("tree.obj"), std::vector<std::string>{expected});
    // Into a given object: its record and children are replaced.
    KxOBJ given = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "top", KxLVA_Kind, 9, KxTAG_END);
    KxObjAddChild(given, KxObjectCreate(KxLEVEL_CLID, KxTAG_END));
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, "tree.obj", KxFA_Mode, "rb", KxTAG_END);
    EXPECT_EQ(KxObjectLoad(given, KxRA_FileObject, f, KxTAG_END), given);
    KxObjectDelete(f);
    EXPECT_EQ(dump(given), expected);
    // The keyed object answers its time's value after loading.
    KxOBJ keyed = KxObjChildAt(given, 0);
    double t = 0.75;
    KxSendMsgA(keyed, KxOBM_TIME, 0, 0, reinterpret_cast<KxTAG *>(&t));
    EXPECT_DOUBLE_EQ(reinterpret_cast<KxVECTOR *>(get(keyed, KxPRA_Position))->z, 1.5);
    KxObjectDelete(given);

    // 1000 levels are stored and read; a word wider than 32 bits is not.
    KxOBJ parent = top;
    for (int i = 1; i < 1000; ++i) {
        KxOBJ c = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
        KxObjAddChild(parent, c);
        parent = c;
    }
    ASSERT_TRUE(save(top, "deep.obj"));
    EXPECT_EQ(load_all("deep.obj").size(), 1u);
    KxObjAddChild(parent, KxObjectCreate(KxLEVEL_CLID, KxTAG_END));
    EXPECT_FALSE(save(top, "deeper.obj"));
    KxObjectDelete(top);
    KxOBJ wide = KxObjectCreate(KxLEVEL_CLID, KxLVA_Kind, KxTAGDATA{1} << 40, KxTAG_END);
    EXPECT_FALSE(save(wide, "wide.obj"));
    KxObjectDelete(wide);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Objects nested deeper than 1000 levels",
                                                 "Value of attribute 143501 wider than 32 bits, "
                                                 "not stored"}));
}

// However an object came by its attributes (made with them, copied, given
// them by assignment, loaded), a set finds each of them again: it keeps its
// one place, and the keying switch that came along still records a key.
TEST_F(SceneHost, AttributesSetAgainAreFoundWhicheverWayTheyCame) {
    const KxULONG F = KxTYPEDTAG('F', 1), I = KxTYPEDTAG('I', 2);
    const double d = 0.5, e = 2;
    KxOBJ made = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "o", F, &d, KxOBA_Keying, 1, I, 7,
                                KxTAG_END);
    auto copied = reinterpret_cast<KxOBJ>(KxSendMsgA(made, KxRM_COPY, 0, 0, nullptr));
    KxOBJ assigned = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "o", KxLVA_Kind, 3, KxTAG_END);
    ASSERT_EQ(KxSendMsgA(assigned, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(made)), 1u);
    ASSERT_TRUE(save(made, "made.obj"));
    KxOBJ loaded = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "o", KxTAG_END);
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, "made.obj", KxFA_Mode, "rb", KxTAG_END);
    ASSERT_EQ(KxObjectLoad(loaded, KxRA_FileObject, f, KxTAG_END), loaded);
    KxObjectDelete(f);
    for (KxOBJ o : {made, copied, assigned, loaded}) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(KxSetAttrs(o, F, &e, I, 8, KxTAG_END), 0u);
        EXPECT_EQ(dump(o), "143 \"o\" {0x46000001=2 keys{0: 2}, 70007=1, 0x49000002=8 keys{0: 8}}\n");
        KxObjectDelete(o);
    }
}

// A curve stores its points: alone, and inside a tree with children of its
// own, it loads as it was.  A cut or hostile point part is reported and
// refused, leaking nothing, and a count past the stream's end fails there
// instead of reserving room for it first.
TEST_F(SceneHost, CurvesStoreTheirPoints) {
    const double points[] = {0, 0, 0, 1, 1, 2, 3, 0.5, -1, 0.25, 1e300, 1};
    auto curve = [&](const char *name) {
        return KxObjectCreate(KxCURVE_CLID, KxRA_Name, name, KxCVA_Count, 3, KxCVA_Order, 3,
                              KxCVA_Closed, 1, KxCVA_Kind, 7, KxCVA_Points, points, KxTAG_END);
    };
    KxOBJ alone = curve("alone");
    KxOBJ top = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "top", KxTAG_END);
    KxOBJ inner = curve("inner");
    KxObjAddChild(top, inner);
    KxObjAddChild(inner, curve("leaf"));
    KxObjAddChild(top, KxObjectCreate(KxCURVE_CLID, KxRA_Name, "empty", KxTAG_END));
    for (KxOBJ o : {alone, top}) {
        const std::string shown = dump(o);
        ASSERT_TRUE(save(o, "curve.obj"));
        EXPECT_EQ(load_all("curve.obj"), std::vector<std::string>{shown});
    }
    const std::string bytes = stored(alone);
    KxObjectDelete(alone);
    KxObjectDelete(top);
    EXPECT_TRUE(texts().empty());

    const size_t part = bytes.size() - 16 - 3 * 32; // where the curve's own part begins
    const std::string huge = bytes.substr(0, part) + be32(0x10000000) + bytes.substr(part + 4);
    const std::string past = bytes.substr(0, part) + be32(1 << 20) + bytes.substr(part + 4);
    struct Case {
        std::string bytes;
        const char *report;
    };
    std::vector<Case> cases = {{huge, "Curve of 268435456 points refused"},
                               {past, "Curve cut after 3 of 1048576 points"}};
    for (size_t cut = part; cut < bytes.size(); ++cut)
        cases.push_back({bytes.substr(0, cut), cut < part + 16 ? "Curve cut in its header" : ""});
    for (const Case &c : cases) {
        reports().clear();
        write_file("bad.obj", c.bytes);
        const long blocks = KxTestLiveBlocks();
        bool failed = false;
        EXPECT_TRUE(load_all("bad.obj", &failed).empty());
        EXPECT_TRUE(failed);
        ASSERT_FALSE(texts().empty()) << c.bytes.size();
        if (*c.report) {
            EXPECT_EQ(texts().front(), c.report) << c.bytes.size();
        }
        EXPECT_EQ(KxTestLiveBlocks(), blocks) << c.bytes.size();
    }
}

// A counted array is the object's own copy, as many elements as its count
// says, copied again with the object; it is not stored, with a report.
TEST_F(SceneHost, CountedArraysAreCopiedButNotStored) {
    KxVECTOR points[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    KxOBJ poly = KxObjectCreate(KxPOLYGON_CLID, KxPGA_Points, points, KxPGA_Count, 2, KxTAG_END);
    ASSERT_NE(poly, nullptr);
    points[0].x = 9;
    const std::string shown = dump(poly);
    EXPECT_NE(shown.find("1648500=[(1, 0, 0), (0, 1, 0)]"), std::string::npos) << shown;
    KxOBJ copy = reinterpret_cast<KxOBJ>(KxSendMsgA(poly, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    KxObjectDelete(poly);
    EXPECT_EQ(dump(copy), shown);
    EXPECT_FALSE(save(copy, "array.obj"));
    KxObjectDelete(copy);
    EXPECT_EQ(texts(), std::vector<std::string>{"Array attribute 1648500 not stored"});
}

// Hostile stored parts: each is reported and refused, the object before it
// in the file loads, nothing is left allocated.
TEST_F(SceneHost, HostileStoredPartsAreRefused) {
    KxOBJ first = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "first", KxLVA_Kind, 1, KxTAG_END);
    const std::string before = stored(first);
    const std::vector<std::string> good{dump(first)};
    KxObjectDelete(first);

    // The bytes of a leaf: header, then identity, time, attribute count;
    // for a lone attribute the ident and kind follow.
    KxOBJ leaf = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    const std::string bare = stored(leaf);
    KxObjectDelete(leaf);
    const std::string header = bare.substr(0, bare.size() - 20);
    const std::string lead = be32(0) + kxtest::be_doubles({0}) + be32(1) + be32(KxTYPEDTAG('S', 1));
    std::string chain;
    for (int i = 0; i < 1000; ++i) chain += header + be32(0) + kxtest::be_doubles({0}) + be32(0) + be32(1);
    chain += bare;
    std::string newer = bare;
    const std::string pair70 = kxtest::pair(KxOBJECT_CLID, 1);
    newer.replace(newer.find(pair70), pair70.size(), kxtest::pair(KxOBJECT_CLID, 2));
    struct Case {
        const char *what;
        std::string bytes;
        std::string report;
    };
    const std::string cannot = "Cannot read scene object ";
    const Case cases[] = {
        {"unknown kind", header + lead + std::string(1, '\x09') + be32(0) + be32(0) + be32(0),
         "Unknown kind 9 of stored attribute 1392508929"},
        {"null word", header + lead + std::string(1, '\x81') + be32(0) + be32(0),
         "Unknown kind 129 of stored attribute 1392508929"},
        {"text over 65535", header + lead + std::string(1, '\x05') + be32(65536) +
                                std::string(65536, 'x') + be32(0) + be32(0),
         "Stored text of 65536 bytes refused"},
        {"text past the stream", header + lead + std::string(1, '\x05') + be32(100) + "short", cannot},
        {"attribute twice", header + be32(0) + kxtest::be_doubles({0}) + be32(2) +
                                 be32(KxLVA_Kind) + std::string(1, '\x01') + be32(1) + be32(0) +
                                 be32(KxLVA_Kind) + std::string(1, '\x01') + be32(1) + be32(0) +
                                 be32(0),
         "Attribute 143501 stored twice"},
        {"nesting 1001", chain, "Objects nested deeper than 1000 levels"},
        {"version 2", newer, "Scene object stored by a newer version (2)"},
        {"child missing", header + be32(0) + kxtest::be_doubles({0}) + be32(0) + be32(3) + bare,
         "Cannot read a child of "},
    };
    for (const Case &c : cases) {
        reports().clear();
        write_file("bad.obj", before + c.bytes);
        const long blocks = KxTestLiveBlocks();
        bool failed = false;
        EXPECT_EQ(load_all("bad.obj", &failed), good) << c.what;
        EXPECT_TRUE(failed) << c.what;
        EXPECT_FALSE(reports().empty()) << c.what;
        EXPECT_EQ(texts().empty() ? "" : texts().front(), c.report) << c.what;
        EXPECT_EQ(KxTestLiveBlocks(), blocks) << c.what;
    }

    // A good tree cut at every byte past its header.
    KxOBJ top = every_kind();
    const std::string tree = stored(top);
    KxObjectDelete(top);
    const size_t header_end = tree.find("top") + 4;
    for (size_t cut = header_end; cut < tree.size(); ++cut) {
        reports().clear();
        write_file("cut.obj", before + tree.substr(0, cut));
        const long blocks = KxTestLiveBlocks();
        EXPECT_EQ(load_all("cut.obj"), good) << cut;
        EXPECT_FALSE(reports().empty()) << cut;
        EXPECT_EQ(KxTestLiveBlocks(), blocks) << cut;
    }
}

// Copy, save and load with each allocation failing in turn.
TEST_F(SceneHost, StoredTreesSurviveShortMemory) {
    KxOBJ top = every_kind();
    const std::string expected = dump(top);
    ASSERT_TRUE(save(top, "tree.obj"));
    EXPECT_GT(kxtest::each_allocation_failing([&] {
                  auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(top, KxRM_COPY, 0, 0, nullptr));
                  const bool same = copy && dump(copy) == expected;
                  if (copy) KxObjectDelete(copy);
                  return same;
              }),
              10);
    EXPECT_GE(kxtest::each_allocation_failing([&] { return save(top, "short.obj"); }), 2);
    EXPECT_GT(kxtest::each_allocation_failing([&] {
                  return load_all("tree.obj") == std::vector<std::string>{expected};
              }),
              10);
    KxObjectDelete(top);
}

// ---------------------------------------------------------------------------
// Identities and channel sampling

namespace {

// A primitive that remembers the updates it is sent.
struct Heard {
    int updates = 0;
    KxTAGDATA p1 = 0;
};
Heard heard;

KxTAGDATA listener(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRM_UPDATE && !KxIsClassRecord(obj)) {
        ++heard.updates;
        heard.p1 = p1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

constexpr KxCLID kListener = 9990;
constexpr KxULONG kTag = KxTYPEDTAG('I', 0x1123c);

KxTAGDATA find(KxOBJ receiver, KxULONG tag, KxTAGDATA value) {
    return KxSendMsgA(receiver, KxOBM_FIND, tag, value, nullptr);
}
KxTAGDATA own(KxOBJ obj) { return KxSendMsgA(obj, KxOBM_OWNID, 0, 0, nullptr); }

} // namespace

// Own ids are drawn once and distinct; 70020 finds an own id first, then
// the earliest holder of the tag's value, never the receiver; whoever found
// an object hears of its renaming, once.
TEST_F(SceneHost, IdentitiesFindTheirObjects) {
    ASSERT_NE(KxClassCreate(KxPRIMITIVE_CLID, kListener, listener, 0, KxTAG_END), nullptr);
    KxOBJ a = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "a", KxTAG_END);
    KxOBJ b = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "b", KxTAG_END);
    KxOBJ c = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "c", KxTAG_END);
    KxOBJ r = KxObjectCreate(kListener, KxRA_Name, "r", KxTAG_END);
    const KxTAGDATA id = own(a);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(own(a), id);
    EXPECT_NE(own(b), id);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(a, KxRM_COPY, 0, 0, nullptr));
    EXPECT_NE(own(copy), id);
    KxObjectDelete(copy);

    // c holds a's own id under the tag, b holds it after r; the own id wins.
    EXPECT_EQ(KxSendMsgA(c, KxOBM_SETID, kTag, 0, reinterpret_cast<KxTAG *>(id)), 1u);
    EXPECT_EQ(KxSendMsgA(b, KxOBM_SETID, kTag, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{77})), 1u);
    KxSetAttrs(r, kTag, 77, KxTAG_END);
    EXPECT_EQ(get(c, kTag), id);
    struct Case {
        KxOBJ receiver;
        KxULONG tag;
        KxTAGDATA value;
        KxOBJ found;
    };
    const Case cases[] = {
        {r, kTag, id, a},           {a, kTag, id, c},       {r, kTag, 77, b},
        {b, kTag, 77, r},           {r, KxTYPEDTAG('I', 5), 77, nullptr},
        {r, kTag, 78, nullptr},
    };
    for (const Case &k : cases)
        EXPECT_EQ(find(k.receiver, k.tag, k.value), kx::word(k.found)) << k.value;
    EXPECT_EQ(find(r, kTag, id), kx::word(a)); // asked again: followed once

    heard = {};
    KxSetAttrs(a, KxRA_Name, "renamed", KxTAG_END);
    EXPECT_EQ(heard.updates, 1);
    EXPECT_EQ(heard.p1, kx::word(a));
    KxSetAttrs(c, KxRA_Name, "c2", KxTAG_END);
    EXPECT_EQ(heard.updates, 1); // r never found c

    // 70001 takes the tag away; 70023 is traced.
    EXPECT_EQ(KxSendMsgA(b, KxOBM_REMOVEID, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{kTag})), 1u);
    EXPECT_EQ(find(a, kTag, 77), kx::word(r));
    EXPECT_EQ(KxSendMsgA(b, KxOBM_RECONNECTED, kTag, 0, nullptr), 1u);
    EXPECT_EQ(trace_lines().back(), "70023 143 \"b\" 0x4901123c 0");
    EXPECT_EQ(KxSendMsgA(b, KxRM_UPDATE, 0, 0, nullptr), 1u);

    // Deleting the object followed, then its follower: nothing left behind.
    KxObjectDelete(a);
    EXPECT_EQ(find(r, kTag, id), kx::word(c));
    KxObjectDelete(r);
    KxSetAttrs(c, KxRA_Name, "c3", KxTAG_END);
    KxObjectDelete(b);
    KxObjectDelete(c);
    EXPECT_TRUE(reports().empty());
}

// Values entered before any look-up are found as if they had been hashed
// all along: the earliest holder of a value first, a value set again counts
// from then, and what was removed or deleted (most of a loaded scene, so
// that the waiting list is cut down) is not found.  Changes after the first
// look-up are hashed at once.
TEST_F(SceneHost, IdentitiesEnteredBeforeTheFirstLookUp) {
    KxOBJ x = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "x", kTag, 5, KxTAG_END);
    KxOBJ y = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "y", kTag, 5, KxTAG_END);
    KxOBJ gone = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "gone", kTag, 7, KxTAG_END);
    KxOBJ removed = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "removed", kTag, 8, KxTAG_END);
    std::vector<KxOBJ> scene;
    for (int i = 0; i < 200; ++i)
        scene.push_back(KxObjectCreate(KxLEVEL_CLID, kTag, 1000 + i, KxTAG_END));
    KxSetAttrs(x, kTag, 6, KxTAG_END);
    KxSetAttrs(x, kTag, 5, KxTAG_END); // now later than y
    KxObjectDelete(gone);
    KxSendMsgA(removed, KxOBM_REMOVEID, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{kTag}));
    for (int i = 0; i < 190; ++i) KxObjectDelete(scene[static_cast<size_t>(i)]);
    KxOBJ r = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "r", KxTAG_END);
    struct Case {
        KxTAGDATA value;
        KxOBJ found;
    };
    const Case before[] = {{5, y}, {6, nullptr}, {7, nullptr}, {8, nullptr},
                           {1000, nullptr}, {1189, nullptr}, {1190, scene[190]}, {1199, scene[199]}};
    for (const Case &k : before) EXPECT_EQ(find(r, kTag, k.value), kx::word(k.found)) << k.value;
    EXPECT_EQ(find(y, kTag, 5), kx::word(x));

    KxSetAttrs(removed, kTag, 5, KxTAG_END);
    KxObjectDelete(y);
    EXPECT_EQ(find(r, kTag, 5), kx::word(x));
    KxObjectDelete(x);
    EXPECT_EQ(find(r, kTag, 5), kx::word(removed));
    for (size_t i = 190; i < scene.size(); ++i) KxObjectDelete(scene[i]);
    EXPECT_EQ(find(r, kTag, 1190), 0u);
    KxObjectDelete(removed);
    KxObjectDelete(r);
    EXPECT_TRUE(reports().empty());
}

// A stored own id comes back; loaded again while the first lives, it is
// replaced, reported, and the object kept.
TEST_F(SceneHost, LoadedOwnIdsNeverClash) {
    KxOBJ a = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "a", KxTAG_END);
    const KxTAGDATA id = own(a);
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, "a.obj", KxFA_Mode, "wb", KxTAG_END);
    ASSERT_TRUE(KxObjectSave(a, KxRA_FileObject, f, KxTAG_END));
    KxObjectDelete(f);
    KxObjectDelete(a);
    std::vector<KxOBJ> loaded;
    for (int i = 0; i < 2; ++i) {
        f = KxObjectCreate(KxFILE_CLID, KxFA_Name, "a.obj", KxFA_Mode, "rb", KxTAG_END);
        loaded.push_back(KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END));
        KxObjectDelete(f);
        ASSERT_NE(loaded.back(), nullptr);
    }
    EXPECT_EQ(own(loaded[0]), id);
    EXPECT_NE(own(loaded[1]), id);
    EXPECT_NE(own(loaded[1]), 0u);
    EXPECT_EQ(texts(), std::vector<std::string>{"Own id " + std::to_string(id) +
                                                " of a is held by another object: replaced"});
    for (KxOBJ o : loaded) KxObjectDelete(o);
}

// Channels answer only the names given a function; a refused beginning
// answers 0.
TEST_F(SceneHost, ChannelSamplesFillKnownNames) {
    KxStandInSetChannel("speed", [](const char *, const KxVECTOR *p, KxOBJ selected,
                                    KxVECTOR *result) {
        *result = KxVECTOR{p->x * 2, selected ? 1.0 : 0.0, 0};
    });
    KxOBJ o = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    const KxTAGDATA context = KxSendMsgA(o, KxPRM_BEGINSAMPLE, 0, 0, reinterpret_cast<KxTAG *>(o));
    EXPECT_NE(context, 0u);
    EXPECT_NE(KxSendMsgA(o, KxPRM_BEGINSAMPLE, 0, 0, reinterpret_cast<KxTAG *>(o)), context);
    EXPECT_EQ(KxSendMsgA(o, KxPRM_SELECTSAMPLE, 0, 0, reinterpret_cast<KxTAG *>(o)), 1u);
    KxVECTOR point = {3, 0, 0}, scratch{}, speed = {-1, -1, -1}, other = {-1, -1, -1};
    KxCHANNELSAMPLE a = {"speed", &speed}, b = {"other", &other};
    EXPECT_EQ(KxSendMsg3(o, KxPRM_SAMPLE, &scratch, &point, KxPRA_ChannelSample, &a,
                         KxPRA_ChannelSample, &b, KxTAG_END),
              1u);
    EXPECT_EQ(speed.x, 6.0);
    EXPECT_EQ(speed.y, 1.0);
    EXPECT_EQ(other.x, -1.0);
    EXPECT_EQ(KxSendMsgA(o, KxPRM_ENDSAMPLE, 0, 0, reinterpret_cast<KxTAG *>(o)), 1u);
    EXPECT_EQ(KxStandInRefuseChannels(1), 0);
    EXPECT_EQ(KxSendMsgA(o, KxPRM_BEGINSAMPLE, 0, 0, reinterpret_cast<KxTAG *>(o)), 0u);
    KxStandInRefuseChannels(0);
    KxStandInSetChannel("speed", nullptr);
    // Geometric messages are answered and traced.
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(o, KxPRM_MAPVECTOR, 0, 0, nullptr), 1u);
    EXPECT_EQ(trace_lines(), std::vector<std::string>{"140052 143 \"\""});
    KxObjectDelete(o);
}

// Recorder objects with attributes, made and copied with each allocation
// failing in turn.
TEST_F(SceneHost, RecorderSurvivesShortMemory) {
    KxVECTOR v = {1, 2, 3};
    const int runs = kxtest::each_allocation_failing([&] {
        KxOBJ o = KxObjectCreate(KxATTRPRIM_CLID, KxRA_Name, "p", KxMPA_MaterialText, "text",
                                 KxTYPEDTAG('V', 1), &v, KxAPA_Value, 3, KxTAG_END);
        if (!o) return false;
        auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(o, KxRM_COPY, 0, 0, nullptr));
        const bool same = copy && dump(copy) == dump(o);
        if (copy) KxObjectDelete(copy);
        KxObjectDelete(o);
        return same;
    });
    EXPECT_GT(runs, 4);
}

// A refusal armed on a level counts the creations of its subclasses too, at
// whatever depth it lies: it refuses the one it was armed for, reported
// under its own name, and none after.
TEST_F(SceneHost, RefusalsCountTheCreationsOfSubclasses) {
    struct Case {
        KxCLID armed;
        const char *report;
    };
    const Case cases[] = {{KxLEVEL_CLID, "Creation of KxLevel refused"},
                          {KxPRIMITIVE_CLID, "Creation of KxPrimitive refused"},
                          {KxOBJECT_CLID, "Creation of KxObject refused"}};
    const KxULONG alive = KxClassFind(KxOBJECT_CLID)->total_instances;
    for (const Case &c : cases) {
        reports().clear();
        KxSetClassAttrs(c.armed, KxSTANDINCA_FailCreation, 2, KxTAG_END);
        std::vector<bool> made;
        for (int i = 0; i < 3; ++i) {
            KxOBJ o = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "l", KxLVA_Kind, 1, KxTAG_END);
            made.push_back(o != nullptr);
            if (o) KxObjectDelete(o);
        }
        EXPECT_EQ(made, (std::vector<bool>{true, false, true})) << c.armed;
        EXPECT_EQ(texts(), std::vector<std::string>{c.report}) << c.armed;
    }
    EXPECT_EQ(KxClassFind(KxOBJECT_CLID)->total_instances, alive);
}

// ---------------------------------------------------------------------------
// The containers and the scene

TEST_F(SceneHost, LayerAddsUnderItsCurrentParent) {
    KxOBJ scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
    ASSERT_NE(scene, nullptr);
    auto layer = reinterpret_cast<KxOBJ>(get(scene, KxSCA_Objects));
    auto materials = reinterpret_cast<KxOBJ>(get(scene, KxSCA_Materials));
    auto time = reinterpret_cast<KxOBJ>(get(scene, KxSCA_Time));
    ASSERT_TRUE(layer && materials && time);
    EXPECT_EQ(layer->clid, KxLAYER_CLID);
    EXPECT_EQ(materials->clid, KxCONTAINER_CLID);
    EXPECT_EQ(time->clid, KxTIME_CLID);

    KxOBJ top = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "top", KxTAG_END);
    KxOBJ inner = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "inner", KxTAG_END);
    KxOBJ next = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "next", KxTAG_END);
    EXPECT_EQ(KxSendMsgA(layer, KxLYM_ADDOBJECT, 0, 0, reinterpret_cast<KxTAG *>(top)), 1u);
    KxSetAttrs(layer, KxLYA_CurrentParent, top, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(layer, KxLYM_ADDOBJECT, 0, 0, reinterpret_cast<KxTAG *>(inner)), 1u);
    KxSetAttrs(layer, KxLYA_CurrentParent, nullptr, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(layer, KxLYM_ADDOBJECT, 0, 0, reinterpret_cast<KxTAG *>(next)), 1u);
    EXPECT_EQ(dump(layer), "73 \"objects\" {}\n  143 \"top\" {}\n    143 \"inner\" {}\n"
                           "  143 \"next\" {}\n");

    // Clearing releases the contents and forgets the current parent.
    KxSetAttrs(layer, KxLYA_CurrentParent, top, KxTAG_END);
    for (KxULONG msg : {KxCNM_BEGINBATCH, KxCNM_BEGINCHANGE, KxCNM_CLEAR, KxCNM_ENDCHANGE,
                        KxCNM_ENDBATCH})
        EXPECT_EQ(KxSendMsgA(layer, msg, 0, 0, nullptr), 1u);
    EXPECT_EQ(get(layer, KxLYA_CurrentParent), 0u);
    EXPECT_EQ(KxObjChildCount(layer), 0);
    KxOBJ m = KxObjectCreate(KxCONTAINER_CLID, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(materials, KxCNM_ADD, 0, 0, reinterpret_cast<KxTAG *>(m)), 1u);
    EXPECT_EQ(KxSendMsgA(materials, KxCNM_REMOVE, 0, 0, reinterpret_cast<KxTAG *>(m)), 1u);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                                 "73015 73 \"objects\" 143 \"top\"",
                                 "73015 73 \"objects\" 143 \"inner\"",
                                 "73015 73 \"objects\" 143 \"next\"",
                                 "75028 73 \"objects\"",
                                 "75018 73 \"objects\"",
                                 "75052 73 \"objects\"",
                                 "75020 73 \"objects\"",
                                 "75029 73 \"objects\"",
                                 "75004 75 \"materials\" 75 \"\"",
                                 "75005 75 \"materials\" 75 \"\"",
                             }));
    KxObjectDelete(scene);
    EXPECT_TRUE(reports().empty());
}

// Emptying a layer releases each object (one another holder keeps stays)
// and forgets the current parent; a curve told its points changed in place
// keeps them and traces the notice.
TEST_F(SceneHost, LayerEmptiesAndCurveHearsOfItsPoints) {
    KxOBJ layer = KxObjectCreate(KxLAYER_CLID, KxRA_Name, "feedback", KxTAG_END);
    KxFLOAT points[8] = {0, 0, 0, 1, 1, 2, 3, 1};
    KxOBJ kept = KxObjectCreate(KxCURVE_CLID, KxRA_Name, "kept", KxCVA_Count, 2, KxCVA_Points,
                                points, KxTAG_END);
    KxOBJ gone = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "gone", KxTAG_END);
    ASSERT_TRUE(layer && kept && gone);
    KxSendMsgA(kept, KxRM_REF, 0, 0, nullptr);
    for (KxOBJ o : {kept, gone})
        ASSERT_EQ(KxSendMsgA(layer, KxLYM_ADDOBJECT, 0, 0, reinterpret_cast<KxTAG *>(o)), 1u);
    KxSetAttrs(layer, KxLYA_CurrentParent, gone, KxTAG_END);
    auto *own = reinterpret_cast<KxFLOAT *>(get(kept, KxCVA_Points));
    ASSERT_NE(own, nullptr);
    own[4] = 7;
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(kept, KxCVM_POINTSCHANGED, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxSendMsgA(layer, KxLYM_EMPTY, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxObjChildCount(layer), 0);
    EXPECT_EQ(get(layer, KxLYA_CurrentParent), 0u);
    EXPECT_EQ(reinterpret_cast<KxFLOAT *>(get(kept, KxCVA_Points))[4], 7.0);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"140015 130 \"kept\"",
                                                       "73003 73 \"feedback\""}));
    KxSendMsgA(kept, KxRM_UNREF, 0, 0, nullptr);
    KxObjectDelete(layer);
}

// A container's selection: made once, entries an object or none, kept
// referenced; its brackets counted.
TEST_F(SceneHost, SelectionEntries) {
    KxOBJ layer = KxObjectCreate(KxLAYER_CLID, KxTAG_END);
    auto sel = reinterpret_cast<KxOBJ>(get(layer, KxCNA_Selection));
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(get(layer, KxCNA_Selection), kx::word(sel));
    KxOBJ o1 = KxObjectCreate(KxLEVEL_CLID, KxTAG_END), o3 = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    for (KxOBJ o : {o1, o3}) KxSendMsgA(o, KxRM_REF, 0, 0, nullptr);
    for (KxOBJ o : {o1, static_cast<KxOBJ>(nullptr), o3}) EXPECT_EQ(KxSelectionAdd(sel, o), 1);
    EXPECT_EQ(o1->ref_count, 2u);
    EXPECT_EQ(KxSendMsgA(sel, KxSLM_BEGIN, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxSendMsgA(sel, KxSLM_END, 0, 0, nullptr), 1u);
    std::vector<KxOBJ> objects;
    auto *list = reinterpret_cast<KxLIST *>(get(sel, KxSLA_Entries));
    for (KxNODE *n = list->head; n->next; n = n->next)
        objects.push_back(reinterpret_cast<KxSELENTRY *>(n)->object);
    EXPECT_EQ(objects, (std::vector<KxOBJ>{o1, nullptr, o3}));
    EXPECT_EQ(get(sel, KxSLA_Begins), 1u);
    EXPECT_EQ(get(sel, KxSLA_Ends), 1u);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(layer, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(get(copy, KxCNA_Selection), kx::word(sel));
    KxObjectDelete(copy);
    KxObjectDelete(layer); // lets the entries go
    EXPECT_EQ(o1->ref_count, 1u);
    for (KxOBJ o : {o1, o3}) KxSendMsgA(o, KxRM_UNREF, 0, 0, nullptr);
}

// ---------------------------------------------------------------------------
// The format list and the import/export base

TEST_F(SceneHost, FormatListRows) {
    EXPECT_EQ(KxSendClassMsgA(KxFILER_CLID, KxFLM_ADDREADER, kx::word("V3"), 0,
                              reinterpret_cast<KxTAG *>(KxTAGDATA{328})),
              1u);
    EXPECT_EQ(KxSendClassMsgA(KxFILER_CLID, KxFLM_ADDWRITER, kx::word("MS"), 0,
                              reinterpret_cast<KxTAG *>(KxTAGDATA{900})),
              1u);
    KxFILERROW row;
    ASSERT_EQ(KxFilerRowCount(), 2);
    ASSERT_EQ(KxFilerRowAt(1, &row), 1);
    EXPECT_STREQ(row.name, "MS");
    EXPECT_EQ(row.clid, 900u);
    EXPECT_EQ(row.readable, 0u);
    EXPECT_EQ(KxFilerRowAt(2, &row), 0);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"98006 \"V3\" 328", "98005 \"MS\" 900"}));
}

// The base opens a file only when asked to, in the mode of its direction,
// on the first name given; it answers its version, direction, file and scene
// and the four brackets.
TEST_F(SceneHost, ImportExportBase) {
    KxTAGDATA version = 0;
    KxGetClassAttrs(KxIMPORTEXPORT_CLID, KxRCA_Version, &version, KxTAG_END);
    EXPECT_EQ(version, 1u);
    write_file("in.dat", "data");
    KxOBJ scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);

    KxOBJ r = KxObjectCreate(KxIMPORTEXPORT_CLID, KxIEA_Name, "in.dat", KxIEA_Name, "other.dat",
                             KxIEA_Direction, KxIE_READ, KxIEA_OpenFile, 1, KxIEA_Scene, scene,
                             KxTAG_END);
    ASSERT_NE(r, nullptr);
    auto file = reinterpret_cast<KxOBJ>(get(r, KxIEA_File));
    ASSERT_NE(file, nullptr);
    char b[5] = {};
    EXPECT_EQ(KxSendMsg(file, KxFM_READ, KxFA_Buffer, b, KxFA_Length, 4, KxTAG_END), 1u);
    EXPECT_STREQ(b, "data");
    EXPECT_EQ(get(r, KxIEA_Direction), 1u);
    EXPECT_EQ(get(r, KxIEA_Scene), kx::word(scene));
    for (KxULONG msg : {KxIEM_BEGINREAD, KxIEM_ENDREAD, KxIEM_BEGINWRITE, KxIEM_ENDWRITE})
        EXPECT_EQ(KxSendMsgA(r, msg, 0, 0, nullptr), 1u);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"109006 109", "109007 109", "109008 109",
                                                       "109009 109"}));
    KxObjectDelete(r);

    // Without the open flag no file; a writer's file is made; a file that
    // cannot be opened fails the creation.
    r = KxObjectCreate(KxIMPORTEXPORT_CLID, KxIEA_Name, "in.dat", KxIEA_Direction, KxIE_READ,
                       KxTAG_END);
    EXPECT_EQ(get(r, KxIEA_File), 0u);
    KxObjectDelete(r);
    r = KxObjectCreate(KxIMPORTEXPORT_CLID, KxIEA_Name, "out.dat", KxIEA_OpenFile, 1, KxTAG_END);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(get(r, KxIEA_File), 0u);
    KxObjectDelete(r);
    EXPECT_EQ(kxtest::read_file("out.dat"), "");
    EXPECT_EQ(KxObjectCreate(KxIMPORTEXPORT_CLID, KxIEA_Name, "missing/none.dat", KxIEA_Direction,
                             KxIE_READ, KxIEA_OpenFile, 1, KxTAG_END),
              nullptr);
    KxObjectDelete(scene);
}

// ---------------------------------------------------------------------------
// Progress and information

TEST_F(SceneHost, ProgressAndInformationAreTraced) {
    KxOBJ progress = KxObjectCreate(KxPROGRESS_CLID, KxTAG_END);
    ASSERT_NE(progress, nullptr);
    KxSetAttrs(progress, KxPGA_Label, "Reading", KxTAG_END);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(progress, KxPGA_Label)), "Reading");
    for (auto [msg, arg] : {std::pair<KxULONG, KxTAGDATA>{KxPGM_BEGIN, 10}, {KxPGM_SET, 4},
                            {KxPGM_END, kx::word("done")}, {KxPGM_END, 0}})
        EXPECT_EQ(KxSendMsgA(progress, msg, 0, 0, reinterpret_cast<KxTAG *>(arg)), 1u);
    KxObjectDelete(progress);

    KxOBJ info = KxObjectCreate(KxINFO_CLID, KxTAG_END);
    KxAppSetInfo(&app, info);
    KxAppInfo(&app, KxAPP_WARNING, "%d objects", 3);
    KxAppSetInfo(&app, nullptr);
    KxObjectDelete(info);
    const std::vector<std::string> lines = trace_lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"247500 \"Reading\"", "247001 10", "247000 4",
                                        "247002 \"done\"", "247002"}));
    EXPECT_EQ(lines[5].rfind("604000 1 ", 0), 0u) << lines[5];
    EXPECT_NE(lines[5].find("3 objects"), std::string::npos) << lines[5];

    // Off, nothing is recorded.
    KxObjTraceClear();
    EXPECT_EQ(KxObjTraceEnable(0), 1);
    KxObjTrace("lost");
    EXPECT_EQ(KxObjTraceEnable(1), 0);
    EXPECT_EQ(KxObjTraceCount(), 0);
    EXPECT_EQ(KxObjTraceLine(0), nullptr);
}

// Placement through the parent chain: points and vectors mapped to the
// world, the world position computed when asked for and never set, a
// transformation applied before the local matrix, the chain flag, and the
// registries that plug-ins announce their classes to.
TEST_F(SceneHost, RecorderPlacesThroughTheParentChain) {
    KxVECTOR up = {0, 2, 0}, right = {1, 0, 0}, turned = {0, 0, M_PI / 2};
    KxOBJ top = KxObjectCreate(KxLEVEL_CLID, KxPRA_Position, &up, KxTAG_END);
    KxOBJ child = KxObjectCreate(KxLEVEL_CLID, KxPRA_Position, &right, KxTAG_END);
    ASSERT_TRUE(top && child);
    ASSERT_EQ(KxObjAddChild(top, child), 1);
    KxVECTOR p = {0, 0, 3}, v = {1, 0, 0};
    EXPECT_EQ(KxSendMsgA(child, KxPRM_MAPPOINT, 0, 0, reinterpret_cast<KxTAG *>(&p)), 1u);
    EXPECT_EQ(KxSendMsgA(child, KxPRM_MAPVECTOR, 0, 0, reinterpret_cast<KxTAG *>(&v)), 1u);
    EXPECT_TRUE(near(&p, {1, 2, 3}));
    EXPECT_TRUE(near(&v, {1, 0, 0})) << "no translation";
    auto *world = reinterpret_cast<const KxVECTOR *>(get(child, KxPRA_WorldPosition));
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(near(world, {1, 2, 0}));
    KxVECTOR elsewhere = {5, 5, 5};
    EXPECT_NE(KxSetAttrs(child, KxPRA_WorldPosition, &elsewhere, KxTAG_END), 0u);
    EXPECT_EQ(KxObjHasAttr(child, KxPRA_WorldPosition), 0) << "never stored";
    // The parent turned a quarter about z: the child's x axis is the world's y.
    KxSetAttrs(top, KxPRA_Angles, &turned, KxTAG_END);
    v = KxVECTOR{1, 0, 0};
    KxSendMsgA(child, KxPRM_MAPVECTOR, 0, 0, reinterpret_cast<KxTAG *>(&v));
    EXPECT_NEAR(std::fabs(v.y), 1.0, 1e-12);
    EXPECT_NEAR(v.x, 0.0, 1e-12);
    // M x local: a translation moves the object in its parent's space.
    KxMATRIX m;
    KxMxIdentity(&m);
    m.m[2][3] = 4;
    EXPECT_EQ(KxSendMsgA(child, KxPRM_TRANSFORM, 0, 0, reinterpret_cast<KxTAG *>(&m)), 1u);
    auto *local = reinterpret_cast<const KxVECTOR *>(get(child, KxPRA_Position));
    EXPECT_TRUE(near(local, {1, 0, 4}));
    // The chain flag.
    EXPECT_EQ(KxSendMsgA(child, KxPRM_TESTFLAGS, 0, 0, reinterpret_cast<KxTAG *>(KxPRF_NOTINCHAIN)), 0u);
    KxSetAttrs(child, KxPRA_Flags, KxPRF_NOTINCHAIN | 1, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(child, KxPRM_TESTFLAGS, 0, 0, reinterpret_cast<KxTAG *>(KxPRF_NOTINCHAIN)), 1u);
    EXPECT_EQ(KxSendMsgA(child, KxPRM_TIMENOTICE, 0, 0, nullptr), 1u);
    KxObjectDelete(top);

    KxObjTraceClear();
    EXPECT_EQ(KxSendClassMsgA(KxPLUGINREGISTRY_CLID, KxPRGM_ADDCLASS, 1347,
                              kx::word("Creator"), nullptr),
              1u);
    EXPECT_EQ(trace_lines(), std::vector<std::string>{"19023 1347 \"Creator\" 0"});
}

// 70044 without an idle system: the message reaches the object at once and
// takes no reference (one taken and dropped would delete it).
TEST_F(SceneHost, RecorderDeliversAtOnceBeforeTheIdleSystem) {
    KxOBJ o = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "o", KxTAG_END);
    ASSERT_NE(o, nullptr);
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(o, KxOBM_DOLATER, kx::word(o), KxOBM_BEGIN, nullptr), 1u);
    EXPECT_EQ(trace_lines(), std::vector<std::string>{"70046 143 \"o\""});
    EXPECT_EQ(o->ref_count, 0u);
    EXPECT_EQ(KxSendMsgA(o, KxOBM_DOLATER, 0, KxOBM_BEGIN, nullptr), 0u);
    KxObjectDelete(o);
}
