// The six settings gadgets realised on a real X server: each, made in a
// window of the application's display with its model, realises with the
// window, its frame (where it has one) on the screen.
#include <gtest/gtest.h>

#include "kxblurgd.h"
#include "kxcode.h"
#include "kxdetedg.h"
#include "kxdithgd.h"
#include "kxdtype.h"
#include "kxfoggad.h"
#include "kxfrio.h"
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxglowgd.h"
#include "kxidle.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxpacker.h"
#include "kxraytr.h"
#include "kxsaturg.h"
#include "kxsystem.h"
#include "kxwid.h"
#include "kxwindow.h"
#include "test_support.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <functional>
#include <string>

extern "C" void XMutexLock(void);
extern "C" void XMutexUnlock(void);

namespace {

int ignore_errors(Display *, XErrorEvent *) { return 0; }

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

struct Member {
    const char *plugin;
    KxCLID gadget, model;
    int frame; // the child that is a frame, -1 for none
};

const Member kMembers[] = {
    {"libkxblur.so", KxBLURGADGET_CLID, KxBLURMODEL_CLID, -1},
    {"libkxglow.so", KxGLOWGADGET_CLID, KxGLOWMODEL_CLID, -1},
    {"libkxdither.so", KxDITHERGADGET_CLID, KxDITHERMODEL_CLID, 1},
    {"libkxdetedg.so", KxEDGEGADGET_CLID, KxEDGEMODEL_CLID, -1},
    {"libkxfog.so", KxFOGGADGET_CLID, KxFOGMODEL_CLID, 0},
    {"libkxsatura.so", KxSATURATIONGADGET_CLID, KxSATURATIONMODEL_CLID, -1},
};

class EffectGadgetsX11 : public ::testing::Test {
  protected:
    kxtest::ScratchDir dir;
    KxAPP *app = nullptr;
    Display *display = nullptr;

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        static char name[] = "gadgets";
        static char *argv_storage[] = {name, nullptr};
        int argc = 1;
        char **argv = argv_storage;
        app = KxAppCreate(&argc, &argv, KxAPPA_Identifier, "Tarnwell3D", KxTAG_END);
        ASSERT_NE(app, nullptr);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XSetErrorHandler(ignore_errors);
        ASSERT_TRUE(KxDtSetup(app) && KxFrioSetup(app) && KxObjSetup(app) && KxCodeSetup(app) &&
                    KxLayerSetup(app) && KxRaytrSetup(app) && KxGadSetup(app) &&
                    KxRegisterPackerClass(app) && KxRegisterFrameClass(app) &&
                    KxRegisterOSGadgetClass(app));
        for (const Member &m : kMembers) {
            const std::string path = std::string(KX_PLUGIN_DIR) + "/" + m.plugin;
            ASSERT_NE(KxLibraryOpen(app, path.c_str(), 0, nullptr), nullptr) << path;
        }
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
        KxAppDelete(app);
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            KxSleepMs(10);
            KxAppFlushIdle(app);
        }
        XMutexLock();
        XSync(XtDisplay(static_cast<Widget>(KxAppTopLevel(app))), False);
        XMutexUnlock();
        XSync(display, False);
    }
    // Lets the X thread dispatch and runs the work it queued, until done()
    // or five seconds have passed.
    bool until(const std::function<bool()> &done) {
        for (int i = 0; i < 500; ++i) {
            settle();
            if (done()) return true;
        }
        return false;
    }
    bool viewable(::Window w) {
        XWindowAttributes a;
        return w && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
    }
};

} // namespace

TEST_F(EffectGadgetsX11, EachGadgetIsRealisedWithItsWindow) {
    for (const Member &m : kMembers) {
        SCOPED_TRACE(m.plugin);
        KxOBJ top = KxObjectCreate(KxWINDOW_CLID, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 320,
                                   KxWGA_Height, 240, KxTAG_END);
        ASSERT_NE(top, nullptr);
        // Held by the test: the messages its events queue hold it only while
        // they wait.
        KxSendMsgA(top, KxRM_REF, 0, 0, nullptr);
        KxOBJ model = KxObjectCreate(m.model, KxTAG_END);
        KxOBJ g = KxObjectCreate(m.gadget, KxWGA_Parent, top, KxWGA_Target, model, KxTAG_END);
        ASSERT_NE(g, nullptr);
        // The stand-ins' fields have no size of their own: each is given
        // one, and the gadget is placed and laid out through its packer,
        // then realised.
        auto *part = static_cast<kx::fx::Gadget *>(KxInstData(KxClassFind(m.gadget), g));
        for (KxOBJ c : part->children)
            if (c && KxObjectIsOfKind(c, KxGADGET_CLID) && !KxObjectIsOfKind(c, KxFRAME_CLID))
                KxSetAttrs(c, KxWGA_MinWidth, 60, KxWGA_MinHeight, 20, KxTAG_END);
        KxSetAttrs(g, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 320, KxWGA_Height, 240, KxTAG_END);
        KxSendMsgA(g, KxWGM_REFRESH, 0, 0, nullptr);
        EXPECT_EQ(KxSendMsgA(top, KxRealize, 0, 0, nullptr), kx::word(top));
        settle();
        for (KxOBJ c : part->children) {
            if (c && KxObjectIsOfKind(c, KxGADGET_CLID)) {
                EXPECT_EQ(get(c, KxWGA_Realized), 1u);
            }
        }
        EXPECT_EQ(get(g, KxWGA_Realized), 1u);
        if (m.frame >= 0) {
            KxOBJ frame = part->children[m.frame];
            EXPECT_EQ(get(frame, KxWGA_Width), 320u) << "laid out by the packer it frames";
            const auto w = static_cast<::Window>(get(frame, KxWNA_XWindow));
            EXPECT_TRUE(until([&] { return viewable(w); }));
        }
        KxObjectDelete(g);
        KxObjectDelete(top);
        KxObjectDelete(model);
        settle();
    }
}
