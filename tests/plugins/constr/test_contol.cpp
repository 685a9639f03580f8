// The constraint tool: a press starts the constraint interactor with two
// values, a drag makes a macro button named after the running interactor's
// language, and the library registers the tool only where the tool base is.
#include "kxconstr.h"
#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxplugin.h"
#include "kxwid.h"
#include "kxwin.h"
#include "kxwindow.h"
#include "macro_spy.h"
#include "oops_fixture.h"
#include "scene_trace.h"
#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kxtest::macro_lines;

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}
const char *text(KxOBJ obj, KxULONG tag) { return reinterpret_cast<const char *>(get(obj, tag)); }

class ConstraintTool : public OopsTest {
  protected:
    kxtest::ScratchDir dir;
    KxOBJ scene = nullptr, macros = nullptr, tool = nullptr;

    void SetUp() override {
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        OopsTest::SetUp();
        KxRegisterClient(&app);
        ASSERT_EQ(KxRegisterIconClass(&app), 1);
        ASSERT_TRUE(KxObjSetup(&app) && KxLayerSetup(&app) && KxGadSetup(&app) &&
                    KxIaSetup(&app) && KxIaGadSetup(&app));
        ASSERT_EQ(KxRegisterOSGadgetClass(&app), 1);
        ASSERT_EQ(KxWinSetup(&app), 1);
        ASSERT_TRUE(kxtest::spy_on_scene(&app, scene, macros));
        KxObjTraceClear();
        ASSERT_EQ(KxLibraryInit(&app), 1);
        tool = KxObjectCreate(KxCONSTRAINTTOOL_CLID, KxTLA_Layer, scene, KxTAG_END);
        ASSERT_NE(tool, nullptr);
    }
    void TearDown() override {
        KxObjectDelete(tool);
        KxAppSetMacros(&app, nullptr);
        KxObjectDelete(macros);
        KxObjectDelete(scene);
        KxLibraryFree(&app);
        OopsTest::TearDown();
        unsetenv("KXREGISTRY_DIR");
    }
    KxOBJ running() { return reinterpret_cast<KxOBJ>(get(scene, KxSCA_Interactor)); }
    KxOBJ drag() { return reinterpret_cast<KxOBJ>(KxSendMsgA(tool, KxTLM_DRAG, 0, 0, nullptr)); }
};

} // namespace

// Added to the tool list; its texts, its interactor class and its icon.
TEST_F(ConstraintTool, TheToolJoinsTheList) {
    const std::vector<std::string> lines = kxtest::trace_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "187002 258 0 1426"), lines.end());
    EXPECT_EQ(get(tool, KxTLA_Interactor), KxIACONSTR_CLID);
    EXPECT_STREQ(text(tool, KxGDA_Label), "Constraint");
    EXPECT_STREQ(reinterpret_cast<const char *>(KxSendMsgA(tool, KxTLM_LONGHELP, 0, 0, nullptr)),
                 "Create constraint object for the selected objects");
    EXPECT_STREQ(reinterpret_cast<const char *>(KxSendMsgA(tool, KxTLM_HELP, 0, 0, nullptr)),
                 "Create Constraint");
    auto icon = reinterpret_cast<KxOBJ>(get(&KxClassFind(KxCONSTRAINTTOOL_CLID)->object,
                                            KxRA_Icon));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(reinterpret_cast<KxOBJ>(get(tool, KxGDA_Image)), icon);
}

// An activation starts the interactor with the tool's start value and the
// class; any other event does nothing.
TEST_F(ConstraintTool, APressStartsTheInteractor) {
    KxSendMsgA(tool, KxTLM_PRESS, 42017, 0, nullptr);
    EXPECT_TRUE(macro_lines().performed.empty());
    KxSendMsgA(tool, KxOGM_TESTCLICK, 0, 0, nullptr);
    EXPECT_EQ(macro_lines().performed,
              std::vector<std::string>{"101509 KxCurrentLayer 101503 obj 101504 63000 101507 0 "
                                       "101508 0 101507 1421 101508 0"});
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(running()->clid, KxIACONSTR_CLID);
}

// With none running the macro is "Constraint" with the start line alone,
// made once; with one of language 1429 running it is "Constraint_1429"
// with its language; the button's help is the tool's.
TEST_F(ConstraintTool, DragsMakeMacroButtons) {
    KxOBJ plain = drag();
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(text(plain, KxRA_Name), "Constraint");
    EXPECT_STREQ(text(plain, KxMBA_Tool), "Constraint");
    EXPECT_STREQ(text(plain, KxMBA_Help), "Create constraint object for the selected objects");
    const std::string start = "101509 KxCurrentLayer 101504 63000 101507 1421 101508 0";
    EXPECT_EQ(macro_lines().recorded, std::vector<std::string>{start});
    KxOBJ again = drag();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(macro_lines().recorded.size(), 1u);

    KxSendMsgA(scene, KxSCM_STARTINTERACTOR, KxIACONSTR_CLID, 0, nullptr);
    ASSERT_NE(running(), nullptr);
    KxLONG word = 0;
    EXPECT_EQ(KxSendMsgA(tool, KxTLM_FETCH, 0, 0, reinterpret_cast<KxTAG *>(&word)), 1u);
    EXPECT_EQ(word, 1429);
    EXPECT_EQ(KxSendMsgA(tool, KxTLM_FETCH, 0, 0, nullptr), 1u) << "a word of its own";
    macro_lines().recorded.clear();
    KxOBJ named = drag();
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(text(named, KxRA_Name), "Constraint_1429");
    EXPECT_EQ(macro_lines().recorded,
              (std::vector<std::string>{
                  start, "101509 KxCurrentInteractor 101504 4 101506 1421500 101507 1429 "
                         "101508 0"}));
    for (KxOBJ o : {plain, again, named}) KxObjectDelete(o);

    KxAppSetMacros(&app, nullptr);
    EXPECT_EQ(drag(), nullptr);
    KxAppSetMacros(&app, macros);
}

// Without the tool base the library registers no tool, its other classes
// still.
TEST(ConstraintToolRow, NoToolWithoutTheToolBase) {
    KxAPP app{};
    app.kxerror = collect_report;
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    KxRegisterClient(&app);
    ASSERT_TRUE(KxObjSetup(&app) && KxLayerSetup(&app) && KxIaSetup(&app));
    KxObjTraceClear();
    EXPECT_EQ(KxLibraryInit(&app), 1);
    EXPECT_EQ(KxClassFind(KxCONSTRAINTTOOL_CLID), nullptr);
    EXPECT_NE(KxClassFind(KxIACONSTR_CLID), nullptr);
    EXPECT_TRUE(kxtest::trace_lines().empty());
    EXPECT_EQ(KxLibraryFree(&app), 1);
    KxOopsFree(&app);
    KxRegisterClient(nullptr);
}
