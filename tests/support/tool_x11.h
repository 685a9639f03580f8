// Tool buttons on a real X server, with input through the XTEST extension:
// an application with a display, the window, gadget and interactor
// libraries set up as the host sets them up, a macro object that writes
// down its lines (macro_spy.h), the plug-in linked into the test
// initialised, and a top-level window for the buttons.  A button is shown
// in the window; a press released where it began clicks it (the event
// code 42003, activated), one moved farther than the drag threshold drags
// it (the event code 41014).
#ifndef TOOL_X11_H
#define TOOL_X11_H

#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxlayer.h"
#include "kxmx.h"
#include "kxobj.h"
#include "kxpacker.h"
#include "kxplugin.h"
#include "kxwid.h"
#include "kxwin.h"
#include "kxwindow.h"
#include "macro_spy.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

// After the test framework: the X headers define names it uses.
#include "x11_app.h"
#include "x11_input.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kxtest {

inline int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

class ToolX11 : public ::testing::Test {
  protected:
    ScratchDir dir;
    KxAPP *app = nullptr;
    Display *display = nullptr;
    KxOBJ scene = nullptr, macros = nullptr, top = nullptr;
    // The lines the macro object performed and recorded.
    std::vector<std::string> &performed = macro_lines().performed;
    std::vector<std::string> &recorded = macro_lines().recorded;

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        static char name[] = "tools";
        static char *argv_storage[] = {name, nullptr};
        int argc = 1;
        char **argv = argv_storage;
        app = KxAppCreate(&argc, &argv, KxAPPA_Identifier, "Tarnwell3D", KxTAG_END);
        ASSERT_NE(app, nullptr);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XSetErrorHandler(ignore_x_errors);
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
        ASSERT_TRUE(KxObjSetup(app) && KxLayerSetup(app) && KxGadSetup(app) && KxIaSetup(app) &&
                    KxIaGadSetup(app) && KxRegisterOSGadgetClass(app) && KxWinSetup(app) &&
                    KxRegisterPackerClass(app) && KxRegisterEasyMxClass(app) &&
                    KxRegisterWindowClass(app));
        ASSERT_TRUE(spy_on_scene(app, scene, macros));
        ASSERT_EQ(KxLibraryInit(app), 1);
        top = KxObjectCreate(KxWINDOW_CLID, KxRA_Name, "top", KxWGA_X, 0, KxWGA_Y, 0,
                             KxWGA_Width, 400, KxWGA_Height, 200, KxTAG_END);
        ASSERT_NE(top, nullptr);
        KxSendMsgA(top, KxRM_REF, 0, 0, nullptr);
    }
    void TearDown() override {
        if (app) KxAppSetMacros(app, nullptr);
        KxObjectDelete(top);
        KxObjectDelete(macros);
        KxObjectDelete(scene);
        if (display) XCloseDisplay(display);
        if (app) KxAppDelete(app);
    }

    static KxTAGDATA get(KxOBJ obj, KxULONG tag) {
        KxTAGDATA v = 0;
        if (obj) KxGetAttrs(obj, tag, &v, KxTAG_END);
        return v;
    }
    static const char *text(KxOBJ obj, KxULONG tag) {
        return reinterpret_cast<const char *>(get(obj, tag));
    }
    // Lets the application run until done, for at most five seconds.
    bool until(const std::function<bool()> &done) { return x11_until(app, done); }
    bool viewable(::Window w) { return x11_viewable(display, w); }
    // A gadget placed in the top window and shown; its X window.
    ::Window show(KxOBJ gadget, KxLONG x, KxLONG y) {
        KxSetAttrs(gadget, KxWGA_X, x, KxWGA_Y, y, KxWGA_Width, 60, KxWGA_Height, 30, KxTAG_END);
        KxSendMsgA(top, KxRealize, 0, 0, nullptr);
        const auto w = static_cast<::Window>(get(gadget, KxOGA_Window));
        EXPECT_TRUE(until([&] { return viewable(w); }));
        return w;
    }
    void click(::Window w) { x11_click(display, w, 5, 5); }
    // Drags w and answers what the drag gave (kept by the button), once it
    // is there and is not before.
    KxOBJ drag(KxOBJ button, ::Window w, KxOBJ before = nullptr) {
        x11_drag(display, w, 5, 5, 40, 30);
        until([&] { return get(button, KxOGA_Dragged) != kx::word(before); });
        return reinterpret_cast<KxOBJ>(get(button, KxOGA_Dragged));
    }
    KxOBJ running() { return reinterpret_cast<KxOBJ>(get(scene, KxSCA_Interactor)); }

    // A tool button of class id working in the scene, shown in the window
    // (w).
    KxOBJ tool_button(KxCLID id, ::Window &w) {
        KxOBJ tool = KxObjectCreate(id, KxWGA_Parent, top, KxTLA_Layer, scene, KxTAG_END);
        w = tool ? show(tool, 0, 0) : 0;
        return tool;
    }
    // A click on w performs line alone and leaves an interactor of class
    // interactor running.
    void expect_click_starts(::Window w, const std::string &line, KxCLID interactor) {
        click(w);
        ASSERT_TRUE(until([&] { return !performed.empty(); }));
        EXPECT_EQ(performed, std::vector<std::string>{line});
        ASSERT_NE(running(), nullptr);
        EXPECT_EQ(running()->clid, interactor);
    }
};

} // namespace kxtest

#endif
