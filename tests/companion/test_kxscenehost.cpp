// The scene-host stand-ins: the recorder's attributes and children, the
// containers and the scene, the format list and the import/export base, the
// progress and information objects, and the trace they all write.
#include "alloc_failure.h"
#include "file_fixture.h"
#include "kxcode.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxraytr.h"
#include "scene_trace.h"

#include <string>
#include <vector>

using kxtest::write_file;

namespace {

using kxtest::trace_lines;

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
        ASSERT_TRUE(KxObjSetup(&app) && KxCodeSetup(&app) && KxLayerSetup(&app) &&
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
    EXPECT_EQ(get(level, KxTYPEDTAG('I', 99)), 0u); // kept by the base, never set

    // Neither a row's nor typed: refused by the root, reported.
    EXPECT_NE(KxSetAttrs(level, KxMPA_MaterialText, "m", KxTAG_END), 0u);
    EXPECT_NE(KxSetAttrs(level, 0x7F000001u, 1, KxTAG_END), 0u);
    EXPECT_EQ(reports().size(), 2u);
    KxObjectDelete(level);
}

// A copy has its own copies of the attributes and references the same
// children; assigning replaces the record.
TEST_F(SceneHost, RecorderCopyAndAssign) {
    KxOBJ a = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "a", KxTYPEDTAG('S', 1), "one", KxTAG_END);
    KxOBJ child = KxObjectCreate(KxPRIMITIVE_CLID, KxRA_Name, "c", KxTAG_END);
    ASSERT_EQ(KxSendMsgA(a, KxLVM_ADDCHILD, 0, 0, reinterpret_cast<KxTAG *>(child)), 1u);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(a, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(child->ref_count, 2u);
    KxSetAttrs(a, KxTYPEDTAG('S', 1), "changed", KxTAG_END);
    EXPECT_EQ(dump(copy), "143 \"a\" {0x53000001=\"one\"}\n  140 \"c\" {}\n");
    KxOBJ b = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "a", KxLVA_Kind, 2, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(b, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(copy)), 1u);
    EXPECT_EQ(dump(b), dump(copy));
    EXPECT_EQ(child->ref_count, 3u);
    KxObjectDelete(copy);
    KxObjectDelete(b);
    EXPECT_EQ(child->ref_count, 1u);
    KxObjectDelete(a); // releases the child too
}

// Children: referenced when added, released when removed or when their
// parent goes; no object is added below itself.  A tree far deeper than any
// stack is released without a recursion.
TEST_F(SceneHost, ChildrenAndDeepTrees) {
    KxOBJ root = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    KxOBJ a = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "a", KxTAG_END);
    ASSERT_EQ(KxObjAddChild(root, a), 1);
    EXPECT_EQ(KxObjAddChild(a, root), 0);
    EXPECT_EQ(KxObjAddChild(a, a), 0);
    EXPECT_EQ(KxObjAddChild(root, nullptr), 0);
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
