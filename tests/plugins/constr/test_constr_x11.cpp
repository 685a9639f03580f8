// The language choice of the constraint interactor's gadget on a real X
// server: an application with a display, the gadget's choice realized in a
// top-level window, and a click on it through the XTEST extension, which
// performs the line that sets the running interactor's language.
#include "kxconstr.h"
#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxwid.h"
#include "kxwin.h"
#include "kxwindow.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

extern "C" void XMutexLock(void);
extern "C" void XMutexUnlock(void);

namespace {

int ignore_errors(Display *, XErrorEvent *) { return 0; }

KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

class ChoiceX11 : public ::testing::Test {
  protected:
    kxtest::ScratchDir dir;
    KxAPP *app = nullptr;
    Display *display = nullptr;

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server";
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        static char name[] = "constr";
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
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
        if (app) KxAppDelete(app);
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
    void click_at(::Window w, int x, int y) {
        int rx, ry;
        ::Window child;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
};

// The choice shows the first language; a click takes the next one, and the
// running interactor's language becomes that one's class (1428).
TEST_F(ChoiceX11, AClickSetsTheInteractorsLanguage) {
    ASSERT_TRUE(KxObjSetup(app) && KxLayerSetup(app) && KxWinSetup(app) && KxGadSetup(app) &&
                KxIaSetup(app) && KxIaGadSetup(app));
    ASSERT_EQ(KxRegisterWindowClass(app), 1);
    ASSERT_EQ(KxRegisterIaConstraintClass(app), 1);
    ASSERT_EQ(KxRegisterIaConstraintGadgetClass(app), 1);
    ASSERT_EQ(KxClassFind(KxCHOICE_CLID)->super->object.clid, KxOSGADGET_CLID);
    KxOBJ scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
    KxOBJ macros = KxObjectCreate(KxMACRO_CLID, KxMCA_Scene, scene, KxTAG_END);
    ASSERT_TRUE(scene && macros);
    KxAppSetMacros(app, macros);
    auto ia = reinterpret_cast<KxOBJ>(
        KxSendMsgA(scene, KxSCM_STARTINTERACTOR, KxIACONSTR_CLID, 0, nullptr));
    ASSERT_NE(ia, nullptr);
    KxOBJ top = KxObjectCreate(KxWINDOW_CLID, KxRA_Name, "top", KxWGA_X, 0, KxWGA_Y, 0,
                               KxWGA_Width, 300, KxWGA_Height, 60, KxTAG_END);
    ASSERT_NE(top, nullptr);
    KxSendMsgA(top, KxRM_REF, 0, 0, nullptr);
    KxOBJ g = KxObjectCreate(KxIACONSTRGAD_CLID, KxWGA_Parent, top, KxIGA_Interactor, ia,
                             KxIGA_Container, attr(scene, KxSCA_Objects), KxTAG_END);
    ASSERT_NE(g, nullptr);
    KxOBJ choice = nullptr;
    auto *children = reinterpret_cast<KxLIST *>(attr(top, KxWGA_Children));
    for (KxNODE *n = children->head; n->next; n = n->next)
        if (reinterpret_cast<KxOBJ>(n)->clid == KxCHOICE_CLID) choice = reinterpret_cast<KxOBJ>(n);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(attr(choice, KxCHA_Ordinal), 0u) << "the interactor's 1429";
    KxSetAttrs(choice, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 200, KxWGA_Height, 30, KxTAG_END);
    KxSendMsgA(top, KxRealize, 0, 0, nullptr);
    const auto w = static_cast<::Window>(attr(choice, KxOGA_Window));
    ASSERT_TRUE(until([&] { return viewable(w); }));
    click_at(w, 5, 5);
    EXPECT_TRUE(until([&] { return attr(ia, KxICA_Language) == KxLANGUAGE_A_CLID; }));
    EXPECT_EQ(attr(choice, KxCHA_Ordinal), 1u);

    KxObjectDelete(g);
    KxObjectDelete(top);
    KxAppSetMacros(app, nullptr);
    KxObjectDelete(macros);
    KxObjectDelete(scene);
}

} // namespace
