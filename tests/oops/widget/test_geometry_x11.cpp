// Window slaves of the geometry managers, realized on an X server: the X
// window of every window has its widget's geometry and sits inside the X
// window of its parent window, for the slaves of a packer, of a framed
// packer and of a placer before and after a splitter drag.  Any X error
// fails the test.
#include "oops_fixture.h"
#include "test_support.h"
#include "kxwid.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

extern "C" void XMutexLock(void);
extern "C" void XMutexUnlock(void);

namespace {

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

int x_errors = 0;
int count_x_error(Display *, XErrorEvent *) {
    ++x_errors;
    return 0;
}

struct Rect {
    long x, y, width, height;
    bool operator==(const Rect &o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
std::ostream &operator<<(std::ostream &os, const Rect &r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

class XGeometry : public ::testing::Test {
  protected:
    kxtest::ScratchDir dir;
    KxAPP *app = nullptr;
    XErrorHandler previous = nullptr;

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server";
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        static char name[] = "xgeometry";
        static char *args[] = {name, nullptr};
        int argc = 1;
        char **argv = args;
        app = KxAppCreate(&argc, &argv, w(KxAPPA_Identifier), w("XGeometry"), w(KxTAG_END));
        ASSERT_NE(app, nullptr);
        ASSERT_NE(KxAppTopLevel(app), nullptr);
        reports().clear();
        KxAppSetErrorHandler(app, collect_report);
        ASSERT_TRUE(KxRegisterPackerClass(app) && KxRegisterPlacerClass(app) &&
                    KxRegisterFrameClass(app) && KxRegisterSplitterClass(app));
        XMutexLock();
        previous = XSetErrorHandler(count_x_error);
        XMutexUnlock();
        x_errors = 0;
    }
    void TearDown() override {
        if (app) {
            sync();
            EXPECT_EQ(x_errors, 0);
            XMutexLock();
            XSetErrorHandler(previous);
            XMutexUnlock();
            KxAppDelete(app);
        }
    }

    Display *display() const { return XtDisplay(static_cast<Widget>(KxAppTopLevel(app))); }
    void sync() const {
        XMutexLock();
        XSync(display(), False);
        XMutexUnlock();
    }

    static KxTAGDATA get(KxOBJ o, KxULONG tag) {
        KxTAGDATA v = 0;
        KxGetAttrs(o, tag, &v, KxTAG_END);
        return v;
    }
    static Rect rect(KxOBJ o) {
        auto l = [&](KxULONG tag) { return static_cast<long>(static_cast<intptr_t>(get(o, tag))); };
        return {l(KxWGA_X), l(KxWGA_Y), l(KxWGA_Width), l(KxWGA_Height)};
    }
    static ::Window xwindow(KxOBJ o) { return static_cast<::Window>(get(o, KxWNA_XWindow)); }

    static KxOBJ window(KxOBJ parent, long width, long height, KxCLID clid = KxWINDOW_CLID) {
        return KxObjectCreate(clid, KxWGA_Parent, parent, KxWGA_MinWidth, width, KxWGA_MinHeight,
                              height, KxTAG_END);
    }
    static void lay_out(KxOBJ m, Rect r) {
        KxSetAttrs(m, KxWGA_X, r.x, KxWGA_Y, r.y, KxWGA_Width, r.width, KxWGA_Height, r.height,
                   KxTAG_END);
        KxSendMsgA(m, KxWGM_REFRESH, 0, 0, nullptr);
    }

    // Each window's X window: its geometry is the widget's, its parent the
    // X window of the widget's parent, and it is mapped exactly when the
    // window is visible with a size of its own (its parents are shown).
    void expect_x_matches(const std::vector<KxOBJ> &windows) {
        sync();
        XMutexLock();
        Display *d = display();
        for (size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            KxOBJ win = windows[i];
            const ::Window xw = xwindow(win);
            ASSERT_NE(xw, 0u);
            ::Window root, parent, *children = nullptr;
            int x, y;
            unsigned width, height, border, depth, count;
            ASSERT_TRUE(XGetGeometry(d, xw, &root, &x, &y, &width, &height, &border, &depth));
            const Rect r = rect(win);
            EXPECT_EQ(x, r.x);
            EXPECT_EQ(y, r.y);
            EXPECT_EQ(border, 0u);
            XWindowAttributes attrs;
            ASSERT_TRUE(XGetWindowAttributes(d, xw, &attrs));
            const bool sized = r.width >= 1 && r.height >= 1;
            if (sized) {
                EXPECT_EQ(static_cast<long>(width), r.width);
                EXPECT_EQ(static_cast<long>(height), r.height);
            }
            EXPECT_EQ(attrs.map_state, sized && get(win, KxWGA_Visible) ? IsViewable : IsUnmapped);
            ASSERT_TRUE(XQueryTree(d, xw, &root, &parent, &children, &count));
            if (children) XFree(children);
            auto up = reinterpret_cast<KxOBJ>(get(win, KxWGA_Parent));
            EXPECT_EQ(parent, up ? xwindow(up) : root);
        }
        XMutexUnlock();
        EXPECT_EQ(x_errors, 0);
    }
};

} // namespace

TEST_F(XGeometry, WindowSlavesOfPackersAndAPlacer) {
    KxOBJ top = KxObjectCreate(KxWINDOW_CLID, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 420,
                               KxWGA_Height, 300, KxTAG_END);
    ASSERT_NE(top, nullptr);

    // A packer and its slaves.
    KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 1, KxTAG_END);
    KxOBJ w1 = window(top, 40, 20), w2 = window(top, 60, 30);
    for (KxOBJ s : {w1, w2})
        KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, s, KxPKA_Flags, KxPKF_EXPAND, KxTAG_END);
    // A slave squeezed to no height: its X window is unmapped.
    KxOBJ squeezed = window(top, 20, 10);
    KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, squeezed, KxPKA_Flags, KxPKF_FILLHEIGHT,
              KxPKA_PadY, 40, KxTAG_END);

    // A framed packer: its slaves are children of the frame.
    KxOBJ frame = KxObjectCreate(KxFRAME_CLID, KxWGA_Parent, top, KxWGA_InsetLeft, 2,
                                 KxWGA_InsetTop, 3, KxWGA_InsetRight, 4, KxWGA_InsetBottom, 5,
                                 KxTAG_END);
    KxOBJ framed = KxObjectCreate(KxPACKER_CLID, KxGMA_Frame, frame, KxTAG_END);
    KxOBJ w3 = window(frame, 50, 20), w4 = window(frame, 70, 25);
    for (KxOBJ s : {w3, w4})
        KxSendMsg(framed, KxGMM_INSERT, KxGMA_Slave, s, KxPKA_Flags,
                  KxPKF_EXPAND | KxPKF_FILLWIDTH, KxPKA_Anchor, KxPK_TOP, KxTAG_END);

    // A placer with a splitter between two halves.
    KxOBJ placer = KxObjectCreate(KxPLACER_CLID, KxTAG_END);
    KxOBJ a = window(top, 10, 10), b = window(top, 80, 10);
    KxOBJ split = window(top, 0, 0, KxSPLITTER_CLID);
    KxSendMsg(placer, KxGMM_INSERT, KxGMA_Slave, a, KxPLA_RelWidthPercent, 50,
              KxPLA_RelHeightPercent, 100, KxTAG_END);
    KxSendMsg(placer, KxGMM_INSERT, KxGMA_Slave, b, KxPLA_RelXPercent, 50, KxPLA_RelWidthPercent,
              50, KxPLA_RelHeightPercent, 100, KxTAG_END);
    KxSendMsg(placer, KxGMM_INSERT, KxGMA_Slave, split, KxPLA_Splitter, 1, KxPLA_Left, a,
              KxPLA_Right, b, KxTAG_END);

    // Laid out before and after the windows are realized.
    for (KxOBJ m : {packer, framed, placer})
        get(m, KxWGA_MinWidth);
    lay_out(packer, {10, 10, 300, 50});
    EXPECT_EQ(KxSendMsgA(top, KxRealize, 0, 0, nullptr), w(top));
    lay_out(framed, {10, 70, 200, 100});
    lay_out(placer, {10, 180, 206, 60});
    EXPECT_EQ(rect(frame), (Rect{10, 70, 200, 100}));
    EXPECT_EQ(rect(squeezed).height, 0);
    EXPECT_EQ(rect(b), (Rect{116, 180, 100, 60}));
    const std::vector<KxOBJ> all = {top, w1, w2, squeezed, frame, w3, w4, a, b, split};
    expect_x_matches(all);

    // The drag moves the border by the 20 pixels that B can give.
    KxSendMsgA(split, KxSPM_TESTDRAG, 0, 0, reinterpret_cast<KxTAG *>(w(40)));
    EXPECT_EQ(rect(b), (Rect{136, 180, 80, 60}));
    expect_x_matches(all);
    // The packer grows and the squeezed slave shows again.
    lay_out(packer, {10, 10, 300, 90});
    EXPECT_EQ(rect(squeezed).height, 10);
    KxSetAttrs(w1, KxWGA_Visible, 0, KxTAG_END);
    expect_x_matches(all);

    KxObjectDelete(packer);
    KxObjectDelete(framed);
    KxObjectDelete(placer);
    KxObjectDelete(top);
    // Redraws and configure notices the X thread queued for these windows
    // hold them until they run: a slow run sees them before the deletes.
    while (KxAppDoIdle(app)) {
    }
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
    EXPECT_TRUE(reports().empty()) << reports().front().text;
}
