// The helix tool and gadget on a real X server, with input through the
// XTEST extension: a click on the tool starts a helix, a drag makes a macro
// button that starts one of the running helix's type and count, a click on
// a Type member sets the type.
#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxmx.h"
#include "kxpacker.h"
#include "kxpacker_int.h"
#include "kxlayer.h"
#include "kxnurbs.h"
#include "kxobj.h"
#include "kxwid.h"
#include "kxwin.h"
#include "kxwindow.h"
#include "macro_spy.h"
#include "oops_fixture.h"
#include "test_support.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern "C" void XMutexLock(void);
extern "C" void XMutexUnlock(void);

namespace {

// The lines the macro object performed and recorded.
std::vector<std::string> &performed = kxtest::macro_lines().performed;
std::vector<std::string> &recorded = kxtest::macro_lines().recorded;

int ignore_errors(Display *, XErrorEvent *) { return 0; }

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    if (obj) KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

class NurbsX11 : public ::testing::Test {
  protected:
    kxtest::ScratchDir dir;
    KxAPP *app = nullptr;
    Display *display = nullptr;
    KxOBJ scene = nullptr, macros = nullptr, top = nullptr;

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        performed.clear();
        static char name[] = "nurbs";
        static char *argv_storage[] = {name, nullptr};
        int argc = 1;
        char **argv = argv_storage;
        app = KxAppCreate(&argc, &argv, KxAPPA_Identifier, "Tarnwell3D", KxTAG_END);
        ASSERT_NE(app, nullptr);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XSetErrorHandler(ignore_errors);
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
        ASSERT_TRUE(KxObjSetup(app) && KxLayerSetup(app) && KxGadSetup(app) && KxIaSetup(app) &&
                    KxIaGadSetup(app) && KxRegisterOSGadgetClass(app) && KxWinSetup(app) &&
                    KxRegisterPackerClass(app) && KxRegisterEasyMxClass(app) &&
                    KxRegisterWindowClass(app));
        ASSERT_TRUE(kxtest::register_macro_spy());
        scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        macros = KxObjectCreate(kxtest::kMacroSpy, KxMCA_Scene, scene, KxTAG_END);
        ASSERT_TRUE(scene && macros);
        KxAppSetMacros(app, macros);
        ASSERT_EQ(KxLibraryInit(app), 1);
        top = KxObjectCreate(KxWINDOW_CLID, KxRA_Name, "top", KxWGA_X, 0, KxWGA_Y, 0,
                             KxWGA_Width, 400, KxWGA_Height, 200, KxTAG_END);
        ASSERT_NE(top, nullptr);
        KxSendMsgA(top, KxRM_REF, 0, 0, nullptr);
    }
    void TearDown() override {
        KxAppSetMacros(app, nullptr);
        KxObjectDelete(top);
        KxObjectDelete(macros);
        KxObjectDelete(scene);
        if (display) XCloseDisplay(display);
        KxAppDelete(app);
    }

    bool until(const std::function<bool()> &done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            KxSleepMs(10);
            KxAppFlushIdle(app);
            XMutexLock();
            XSync(XtDisplay(static_cast<Widget>(KxAppTopLevel(app))), False);
            XMutexUnlock();
            if (done()) return true;
        }
        return false;
    }
    bool viewable(::Window w) {
        XWindowAttributes a;
        return w && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
    }
    // A gadget placed in the top window and shown; its X window.
    ::Window show(KxOBJ gadget, KxLONG x, KxLONG y) {
        KxSetAttrs(gadget, KxWGA_X, x, KxWGA_Y, y, KxWGA_Width, 60, KxWGA_Height, 30, KxTAG_END);
        KxSendMsgA(top, KxRealize, 0, 0, nullptr);
        const auto w = static_cast<::Window>(get(gadget, KxOGA_Window));
        EXPECT_TRUE(until([&] { return viewable(w); }));
        return w;
    }
    void press_at(::Window w, int dx, int dy) {
        int rx, ry;
        ::Window child;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), 5, 5, &rx, &ry, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeMotionEvent(display, DefaultScreen(display), rx + dx, ry + dy, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
    KxOBJ running() { return reinterpret_cast<KxOBJ>(get(scene, KxSCA_Interactor)); }
};

} // namespace

// A click starts a helix with the one-value line; a drag over a running
// helix of type 2 and 100 points answers the macro button "Helix_2_100",
// whose click starts such a helix.
TEST_F(NurbsX11, ToolClickAndDrag) {
    KxOBJ tool = KxObjectCreate(KxSPIRALTOOL_CLID, KxWGA_Parent, top, KxTLA_Layer, scene,
                                KxTAG_END);
    ASSERT_NE(tool, nullptr);
    const ::Window w = show(tool, 0, 0);
    press_at(w, 0, 0);
    ASSERT_TRUE(until([] { return !performed.empty(); }));
    EXPECT_EQ(performed, std::vector<std::string>{
                             "101509 KxCurrentLayer 101503 obj 101504 63000 101507 1790 101508 0"});
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(running()->clid, KxIASPIRAL_CLID);

    KxSetAttrs(running(), KxSPA_Type, 2, KxSPA_Count, 100, KxTAG_END);
    press_at(w, 40, 30);
    ASSERT_TRUE(until([&] { return get(tool, KxOGA_Dragged) != 0; }));
    auto button = reinterpret_cast<KxOBJ>(get(tool, KxOGA_Dragged));
    EXPECT_EQ(button->clid, KxMACROBUTTON_CLID);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(button, KxRA_Name)), "Helix_2_100");
    EXPECT_STREQ(reinterpret_cast<const char *>(get(button, KxMBA_Tool)), "Helix");
    EXPECT_EQ(performed.size(), 1u) << "a drag starts nothing";

    // The same button placed in the window (the dragged one has none).
    KxSendMsgA(scene, KxSCM_STARTINTERACTOR, 0, 0, nullptr);
    KxOBJ placed = KxObjectCreate(KxMACROBUTTON_CLID, KxWGA_Parent, top, KxRA_Name,
                                  get(button, KxRA_Name), KxMBA_Tool, "Helix", KxTAG_END);
    ASSERT_NE(placed, nullptr);
    const ::Window b = show(placed, 100, 0);
    press_at(b, 0, 0);
    ASSERT_TRUE(until([&] { return running() != nullptr; }));
    EXPECT_EQ(get(running(), KxSPA_Type), 2u);
    EXPECT_EQ(get(running(), KxSPA_Count), 100u);
    KxObjectDelete(tool);
}

// A click on the Cone member of the Type choice sets the type through one
// line.
TEST_F(NurbsX11, AClickOnConeSetsTheType) {
    KxOBJ ia = reinterpret_cast<KxOBJ>(
        KxSendMsgA(scene, KxSCM_STARTINTERACTOR, KxIASPIRAL_CLID, 0, nullptr));
    KxOBJ g = KxObjectCreate(KxIASPIRALGADGET_CLID, KxWGA_Parent, top, KxIGA_Interactor, ia,
                             KxTAG_END);
    ASSERT_TRUE(ia && g);
    KxOBJ type = nullptr;
    auto *children = reinterpret_cast<KxLIST *>(get(top, KxWGA_Children));
    for (KxNODE *n = children->head; n->next; n = n->next)
        if (reinterpret_cast<KxOBJ>(n)->clid == KxEASYMX_CLID) type = reinterpret_cast<KxOBJ>(n);
    ASSERT_NE(type, nullptr);
    KxSetAttrs(type, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 300, KxWGA_Height, 40, KxTAG_END);
    KxSendMsgA(type, KxWGM_REFRESH, 0, 0, nullptr);
    KxSendMsgA(top, KxRealize, 0, 0, nullptr);
    std::vector<::Window> members;
    auto manager = reinterpret_cast<KxOBJ>(get(type, KxMXA_Manager));
    auto *slaves = reinterpret_cast<KxLIST *>(get(manager, KxPKA_SlaveList));
    // The members, after the title.
    for (KxNODE *n = slaves->head; n->next; n = n->next)
        if (KxOBJ m = reinterpret_cast<kxw::PackSlave *>(n)->slave; m->clid == KxOSGADGET_CLID)
            members.push_back(static_cast<::Window>(get(m, KxOGA_Window)));
    ASSERT_EQ(members.size(), 3u);
    ASSERT_TRUE(until([&] { return viewable(members[1]); }));
    performed.clear();
    press_at(members[1], 0, 0);
    ASSERT_TRUE(until([] { return !performed.empty(); }));
    EXPECT_EQ(performed, std::vector<std::string>{
                             "101509 KxCurrentInteractor 101503 obj 101504 4 101506 1790502 "
                             "101507 1 101508 0"});
    EXPECT_EQ(get(ia, KxSPA_Type), 1u);
}
