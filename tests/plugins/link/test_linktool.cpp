// The link tool: a press starts the link interactor with two values; it
// answers its texts and its interactor class; the library registers it (and
// so the link interactor) only where the tool base is.
#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxlayer.h"
#include "kxlink.h"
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

// The value starts at 0, so a tag that KxGetAttrs leaves unwritten reads as 0. Text and object
// attributes come back as a plain word that the caller casts.
KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

// SetUp stops short of the macro object, the scene spy and the library under test, because each
// test picks its own setting by calling host() first.
class LinkTool : public OopsTest {
  protected:
    kxtest::ScratchDir dir;
    KxOBJ scene = nullptr, macros = nullptr;

    void SetUp() override {
        // Set before the base SetUp, so whatever that starts already sees the scratch directory.
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        OopsTest::SetUp();
        KxRegisterClient(&app);
        ASSERT_EQ(KxRegisterIconClass(&app), 1);
        ASSERT_TRUE(KxObjSetup(&app) && KxLayerSetup(&app) && KxGadSetup(&app) &&
                    KxIaSetup(&app) && KxIaGadSetup(&app));
        ASSERT_EQ(KxRegisterOSGadgetClass(&app), 1);
    }
    void TearDown() override {
        // The app lets go of the macro object before it is deleted, so it keeps no pointer to a
        // dead object.
        KxAppSetMacros(&app, nullptr);
        KxObjectDelete(macros);
        KxObjectDelete(scene);
        KxLibraryFree(&app);
        OopsTest::TearDown();
        unsetenv("KXREGISTRY_DIR");
    }
    // Call it inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT here returns from host() alone, and
    // the test would run on with a half-made setup.
    void host(bool tools) {
        if (tools) {
            ASSERT_EQ(KxWinSetup(&app), 1);
        } else {
            ASSERT_EQ(KxRegisterMacroClass(&app), 1);
        }
        ASSERT_TRUE(kxtest::spy_on_scene(&app, scene, macros));
        // Cleared just before the library starts, so the setup's own lines are gone and the trace
        // read afterwards begins with KxLibraryInit.
        KxObjTraceClear();
        ASSERT_EQ(KxLibraryInit(&app), 1);
    }
};

} // namespace

TEST_F(LinkTool, APressStartsTheLinkInteractor) {
    ASSERT_NO_FATAL_FAILURE(host(true));
    const std::vector<std::string> lines = kxtest::trace_lines();
    // Only the presence of this line is required; other lines may stand around it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "187002 258 0 1297"), lines.end());
    KxOBJ tool = KxObjectCreate(KxLINKTOOL_CLID, KxTLA_Layer, scene, KxTAG_END);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(get(tool, KxTLA_Interactor), KxIALINK_CLID);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(tool, KxGDA_Label)), "Link");
    EXPECT_STREQ(reinterpret_cast<const char *>(KxSendMsgA(tool, KxTLM_LONGHELP, 0, 0, nullptr)),
                 "Create link object");
    EXPECT_STREQ(reinterpret_cast<const char *>(KxSendMsgA(tool, KxTLM_HELP, 0, 0, nullptr)),
                 "Create Link");
    KxSendMsgA(tool, KxTLM_PRESS, 42004, 0, nullptr);
    // An empty list here also means that the line compared below comes from the click alone.
    EXPECT_TRUE(macro_lines().performed.empty());
    KxSendMsgA(tool, KxOGM_TESTCLICK, 0, 0, nullptr);
    EXPECT_EQ(macro_lines().performed,
              std::vector<std::string>{"101509 KxCurrentLayer 101503 obj 101504 63000 101507 0 "
                                       "101508 0 101507 1296 101508 0"});
    KxTAGDATA running = 0;
    KxGetAttrs(scene, KxSCA_Interactor, &running, KxTAG_END);
    // Must stop the test on 0, since the next check reads clid through this pointer.
    ASSERT_NE(running, 0u);
    EXPECT_EQ(reinterpret_cast<KxOBJ>(running)->clid, KxIALINK_CLID);
    EXPECT_EQ(KxSendMsgA(tool, KxTLM_DRAG, 0, 0, nullptr), 0u) << "a link tool is not dragged";
    KxObjectDelete(tool);
}

TEST_F(LinkTool, NoToolAndNoInteractorWithoutTheToolBase) {
    ASSERT_NO_FATAL_FAILURE(host(false));
    EXPECT_EQ(KxClassFind(KxLINKTOOL_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxIALINK_CLID), nullptr);
    // The link class being there shows that the library did register its classes, so the two nulls
    // above are down to the tool base.
    EXPECT_NE(KxClassFind(KxLINK_CLID), nullptr);
}
