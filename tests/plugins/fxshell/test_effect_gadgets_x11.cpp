// The six settings gadgets realised on a real X server: each, made in a
// window of the application's display with its model, realises with the
// window, its frame (where it has one) on the screen.  The point-particle
// gadget's size field and drawing-mode choice, realised so, edit its model:
// a click through the XTEST extension takes the next mode.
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
#include "kxppepoint.h"
#include "kxraytr.h"
#include "kxsaturg.h"
#include "kxsystem.h"
#include "kxwid.h"
#include "kxwindow.h"
#include "test_support.h"
#include "x11_app.h"
#include "x11_input.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <functional>
#include <string>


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
        kxtest::x11_sync_app(app);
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
    bool viewable(::Window w) { return kxtest::x11_viewable(display, w); }
    // A click of the first button inside w, as a user's.
    void click_at(::Window w, int x, int y) { kxtest::x11_click(display, w, x, y); }
    // The window's child of a class.
    static KxOBJ child(KxOBJ window, KxCLID clid) {
        const auto *l = reinterpret_cast<const KxLIST *>(get(window, KxWGA_Children));
        for (KxNODE *n = l ? l->head : nullptr; n && n->next; n = n->next)
            if (reinterpret_cast<KxOBJ>(n)->clid == clid) return reinterpret_cast<KxOBJ>(n);
        return nullptr;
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

// Realised in a window, the size field shows the model's size and a value
// entered in it sets the model's; a click on the choice takes the next
// mode, which the model follows, and the model's own changes show in both.
// Deleted while on the screen, the gadget edits the model no more, and the
// window takes its fields and their X windows with it.
TEST_F(EffectGadgetsX11, ThePointParticleGadgetEditsItsModelOnTheScreen) {
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
    const std::string path = std::string(KX_PLUGIN_DIR) + "/libkxppepoint.so";
    ASSERT_NE(KxLibraryOpen(app, path.c_str(), 0, nullptr), nullptr) << path;
    ASSERT_EQ(KxClassFind(KxCHOICE_CLID)->super->object.clid, KxOSGADGET_CLID);
    const KxULONG fields = KxClassFind(KxFLOATGADGET_CLID)->instances,
                  choices = KxClassFind(KxCHOICE_CLID)->instances,
                  packers = KxClassFind(KxPACKER_CLID)->instances;

    KxOBJ top = KxObjectCreate(KxWINDOW_CLID, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 320,
                               KxWGA_Height, 120, KxTAG_END);
    ASSERT_NE(top, nullptr);
    KxSendMsgA(top, KxRM_REF, 0, 0, nullptr);
    KxOBJ model = KxObjectCreate(KxPPEPOINTMODEL_CLID, KxTAG_END);
    ASSERT_NE(model, nullptr);
    KxOBJ g = KxObjectCreate(KxPPEPOINTGADGET_CLID, KxWGA_Parent, top, KxWGA_Target, model, KxTAG_END);
    ASSERT_NE(g, nullptr);
    KxOBJ field = child(top, KxFLOATGADGET_CLID), choice = child(top, KxCHOICE_CLID);
    ASSERT_TRUE(field && choice);
    // The stand-in's field has no size of its own.
    KxSetAttrs(field, KxWGA_MinWidth, 60, KxWGA_MinHeight, 20, KxTAG_END);
    KxSetAttrs(g, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 320, KxWGA_Height, 120, KxTAG_END);
    KxSendMsgA(g, KxWGM_REFRESH, 0, 0, nullptr);
    KxSendMsgA(top, KxRealize, 0, 0, nullptr);
    settle();
    EXPECT_EQ(get(g, KxWGA_Realized), 1u);
    EXPECT_EQ(get(field, KxWGA_Realized), 1u);
    EXPECT_EQ(get(choice, KxWGA_Realized), 1u);
    const auto w = static_cast<::Window>(get(choice, KxOGA_Window));
    ASSERT_TRUE(until([&] { return viewable(w); }));

    auto shown_size = [&] { return *reinterpret_cast<const double *>(get(field, KxNFA_Value)); };
    auto model_size = [&] {
        double size = -1;
        KxGetAttrs(model, KxPPMA_Size, &size, KxTAG_END);
        return size;
    };
    EXPECT_EQ(shown_size(), .002);
    EXPECT_EQ(model_size(), .002);
    EXPECT_EQ(get(choice, KxCHA_Ordinal), 0u) << "mode 1, Replace";

    const double entered = .0075;
    EXPECT_NE(KxSendMsgA(field, KxNFM_USER, KxNFR_ENTERED, 0,
                         reinterpret_cast<KxTAG *>(const_cast<double *>(&entered))),
              0u);
    EXPECT_EQ(model_size(), entered);

    // Each click takes the next label; past Mul, Replace again.
    const auto *labels = reinterpret_cast<const char *const *>(get(choice, KxCHA_Labels));
    ASSERT_NE(labels, nullptr);
    for (KxTAGDATA mode : {2, 3, 4, 5, 1}) {
        click_at(w, 5, 5);
        EXPECT_TRUE(until([&] { return get(model, KxPPMA_Mode) == mode; })) << mode;
        EXPECT_EQ(get(choice, KxCHA_Ordinal), mode - 1);
    }
    EXPECT_STREQ(labels[1], "Add");

    // The model's changes show.
    KxSetAttrs(model, KxPPMA_Mode, 4, KxTAG_END);
    const double size = .25;
    KxSetAttrs(model, KxPPMA_Size, &size, KxTAG_END);
    EXPECT_TRUE(until([&] { return get(choice, KxCHA_Ordinal) == 3u && shown_size() == size; }));

    // Deleted: the fields stay in the window but edit the model no more.
    KxObjectDelete(g);
    EXPECT_EQ(KxClassFind(KxPACKER_CLID)->instances, packers);
    ASSERT_EQ(child(top, KxCHOICE_CLID), choice);
    click_at(w, 5, 5);
    EXPECT_TRUE(until([&] { return get(choice, KxCHA_Ordinal) == 4u; })) << "the click was seen";
    EXPECT_EQ(get(model, KxPPMA_Mode), 4u);
    EXPECT_NE(KxSendMsgA(field, KxNFM_USER, KxNFR_ENTERED, 0,
                         reinterpret_cast<KxTAG *>(const_cast<double *>(&entered))),
              0u);
    EXPECT_EQ(model_size(), size);
    KxSetAttrs(model, KxPPMA_Size, &entered, KxTAG_END); // no dependent left to tell
    settle();

    KxObjectDelete(top);
    EXPECT_TRUE(until([&] {
        XWindowAttributes a;
        return !XGetWindowAttributes(display, w, &a);
    })) << "the choice's X window is gone";
    EXPECT_EQ(KxClassFind(KxFLOATGADGET_CLID)->instances, fields);
    EXPECT_EQ(KxClassFind(KxCHOICE_CLID)->instances, choices);
    KxObjectDelete(model);
    settle();
}
