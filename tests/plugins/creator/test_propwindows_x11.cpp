// The four property windows of the modelling plug-ins on a real X server:
// the creator's, the field evaluator's, the scripting constraint's and the
// text outline's, realized together in one top window, with the creator's
// Active box clicked through the XTEST extension.
#include "file_fixture.h"
#include "kxconstr.h"
#include "kxcreator.h"
#include "kxfieldev.h"
#include "kxfretyp.h"
#include "kxgad.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxsystem.h"
#include "kxwid.h"
#include "kxwindow.h"
#include "x11_app.h"
#include "x11_input.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>


namespace {

int x_errors = 0;
int count_errors(Display *, XErrorEvent *) {
    ++x_errors;
    return 0;
}

KxTAGDATA word(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

class PropertyWindowsX11 : public ::testing::Test {
  protected:
    kxtest::ScratchDir dir;
    KxAPP *app = nullptr;
    Display *display = nullptr; // the test's own connection
    std::vector<KxOBJ> made;    // deleted at the end, last made first

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        static char name[] = "propwindows";
        static char *argv_storage[] = {name, nullptr};
        int argc = 1;
        char **argv = argv_storage;
        app = KxAppCreate(&argc, &argv, KxAPPA_Identifier, "Tarnwell3D", KxTAG_END);
        ASSERT_NE(app, nullptr);
        ASSERT_NE(KxAppTopLevel(app), nullptr);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        x_errors = 0;
        XSetErrorHandler(count_errors);
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
        // What the host has before it loads the plug-ins: the window
        // library first, so that the check box is an operating-system
        // gadget with an X window of its own.
        ASSERT_EQ(KxRegisterOSGadgetClass(app), 1);
        ASSERT_EQ(KxRegisterFrameClass(app), 1);
        ASSERT_EQ(KxObjSetup(app), 1);
        ASSERT_EQ(KxLayerSetup(app), 1);
        ASSERT_EQ(KxGadSetup(app), 1);
        for (const char *lib : {"libkxcreator.so", "libkxfieldev.so", "libkxconstr.so",
                                "libkxfretyp.so"}) {
            const std::string path = std::string(KX_PLUGIN_DIR) + "/" + lib;
            ASSERT_NE(KxLibraryOpen(app, path.c_str(), 0, nullptr), nullptr) << path;
        }
    }
    void TearDown() override {
        for (auto it = made.rbegin(); it != made.rend(); ++it) KxObjectDelete(*it);
        if (display) XCloseDisplay(display);
        KxAppDelete(app);
    }
    KxOBJ keep(KxOBJ o) {
        if (o) made.push_back(o);
        return o;
    }

    bool until(const std::function<bool()> &done) { return kxtest::x11_until(app, done); }
    void sync_app() { kxtest::x11_sync_app(app); }
    bool viewable(::Window w) { return kxtest::x11_viewable(display, w); }
    void click_at(::Window w, int x, int y) { kxtest::x11_click(display, w, x, y); }
    // The first widget of class clid below root, depth first.
    static KxOBJ find(KxOBJ root, KxCLID clid) {
        std::vector<KxOBJ> todo{root};
        while (!todo.empty()) {
            KxOBJ o = todo.back();
            todo.pop_back();
            if (o != root && o->clid == clid) return o;
            auto *list = reinterpret_cast<KxLIST *>(word(o, KxWGA_Children));
            for (KxNODE *n = list ? list->pred : nullptr; n && n->prev; n = n->prev)
                todo.push_back(reinterpret_cast<KxOBJ>(n));
        }
        return nullptr;
    }
};

} // namespace

// All four realized in one top window without an X error; the Active box
// has its X window where its widget's geometry puts it; a click on it
// switches the creator off, and the next step makes no copy.
TEST_F(PropertyWindowsX11, FourWindowsAndAClickOnActive) {
    KxOBJ top = keep(KxObjectCreate(KxWINDOW_CLID, KxRA_Name, "top", KxWGA_X, 0, KxWGA_Y, 0,
                                    KxWGA_Width, 420, KxWGA_Height, 900, KxTAG_END));
    ASSERT_NE(top, nullptr);
    KxSendMsgA(top, KxRM_REF, 0, 0, nullptr);
    KxOBJ scene = keep(KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "scene", KxTAG_END));
    KxOBJ creator = KxObjectCreate(KxCREATOR_CLID, KxTAG_END);
    ASSERT_EQ(KxObjAddChild(scene, creator), 1);
    KxOBJ prototype = KxObjectCreate(KxLEVEL_CLID, KxRA_Name, "proto", KxTAG_END);
    ASSERT_EQ(KxObjAddChild(creator, prototype), 1);
    KxOBJ ev = KxObjectCreate(KxFIELDEV_CLID, KxTAG_END);
    ASSERT_EQ(KxObjAddChild(scene, ev), 1);
    // The scripting constraint's window shows the base's panel for any object.
    KxOBJ constraint = keep(KxObjectCreate(KxPRIMITIVE_CLID, KxRA_Name, "constraint", KxTAG_END));
    KxOBJ outline = keep(KxObjectCreate(KxFTOUTLINE_CLID, KxTAG_END));
    ASSERT_NE(constraint, nullptr);
    ASSERT_NE(outline, nullptr);

    const std::pair<KxCLID, KxOBJ> windows[] = {{KxCREATORGADGET_CLID, creator},
                                                {KxFIELDEVGADGET_CLID, ev},
                                                {KxCNSLNGWINDOW_CLID, constraint},
                                                {KxFTPROPWINDOW_CLID, outline}};
    for (const auto &[clid, model] : windows)
        ASSERT_NE(keep(KxObjectCreate(clid, KxWGA_Parent, top, KxWGA_Target, model, KxTAG_END)),
                  nullptr)
            << clid;
    KxSendMsgA(top, KxWGM_REFRESH, 0, 0, nullptr);
    KxSendMsgA(top, KxRealize, 0, 0, nullptr);
    KxOBJ box = find(top, KxCHECKBOX_CLID);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(KxObjectIsOfKind(box, KxOSGADGET_CLID)) << "the box is an OS gadget";
    const auto boxwin = static_cast<::Window>(word(box, KxOGA_Window));
    ASSERT_TRUE(until([&] { return viewable(boxwin); }));
    EXPECT_EQ(word(box, KxCBA_Value), 1u) << "the creator is active";

    ::Window root;
    int x, y;
    unsigned width, height, border, depth;
    ASSERT_TRUE(XGetGeometry(display, boxwin, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(static_cast<KxTAGDATA>(x), word(box, KxWGA_X));
    EXPECT_EQ(static_cast<KxTAGDATA>(y), word(box, KxWGA_Y));
    EXPECT_EQ(static_cast<KxTAGDATA>(width), word(box, KxWGA_Width));
    EXPECT_EQ(static_cast<KxTAGDATA>(height), word(box, KxWGA_Height));

    click_at(boxwin, 3, 3);
    ASSERT_TRUE(until([&] { return word(creator, KxCRA_Active) == 0; }));
    EXPECT_EQ(word(box, KxCBA_Value), 0u);
    const int copies = KxObjChildCount(scene);
    KxSendMsgA(creator, KxOBM_BEGIN, 0, 0, nullptr);
    for (double t : {0.0, 0.5, 1.0}) KxSendMsgA(creator, KxOBM_TIME, 0, 0, reinterpret_cast<KxTAG *>(&t));
    EXPECT_EQ(KxObjChildCount(scene), copies) << "no copy";
    sync_app();
    XSync(display, False);
    EXPECT_EQ(x_errors, 0);
}
