// The gadgets on a real X server: an application with a display and its X
// thread, windows realized on it, input through the XTEST extension, and
// what the server shows read back with XGetImage on a connection of the
// test's own.
#include "gadgets_fixture.h"
#include "x11_app.h"
#include "x11_input.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <functional>
#include <string>


using namespace wtest;

namespace {

const char *const kLabels[] = {"one", "two", "three", nullptr};

// A window asked about before the server has it, or after it went, is no
// reason to end the program: the question just fails.
int ignore_errors(Display *, XErrorEvent *) {
    return 0;
}

class X11Test : public ::testing::Test {
  protected:
    kxtest::ScratchDir dir;
    KxAPP *app = nullptr;
    Display *display = nullptr; // the test's own connection
    KxOBJ target = nullptr;

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        target_log() = TargetLog{};
        static char name[] = "gadgets";
        static char *argv_storage[] = {name, nullptr};
        int argc = 1;
        char **argv = argv_storage;
        app = KxAppCreate(&argc, &argv, KxAPPA_Identifier, "Tarnwell3D", KxTAG_END);
        ASSERT_NE(app, nullptr);
        ASSERT_NE(KxAppTopLevel(app), nullptr);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XSetErrorHandler(ignore_errors);
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
        ASSERT_EQ(KxRegisterPackerClass(app), 1);
        ASSERT_EQ(KxRegisterOSGadgetClass(app), 1);
        ASSERT_EQ(KxRegisterEasyMxClass(app), 1);
        ASSERT_EQ(KxRegisterSeparatorGadgetClass(app), 1);
        ASSERT_EQ(KxRegisterCompassClass(app), 1);
        ASSERT_NE(KxClassCreate(KxROOT_CLID, kTarget, target_dispatch, 0, KxRCA_Name, "target",
                                KxTAG_END),
                  nullptr);
        target = KxObjectCreate(kTarget, KxTAG_END);
    }
    void TearDown() override {
        KxObjectDelete(target);
        if (display) XCloseDisplay(display);
        KxAppDelete(app);
    }

    // Lets the X thread dispatch and runs the work it queued, until done()
    // or five seconds have passed.
    bool until(const std::function<bool()> &done) { return kxtest::x11_until(app, done); }
    // Everything the application's connection sent has reached the server.
    void sync_app() { kxtest::x11_sync_app(app); }
    // A few rounds for the events of what was just done.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            KxSleepMs(10);
            KxAppFlushIdle(app);
        }
        sync_app();
        XSync(display, False);
    }

    bool viewable(::Window w) { return kxtest::x11_viewable(display, w); }
    static ::Window xwindow(KxOBJ obj, KxULONG tag = KxWNA_XWindow) {
        KxTAGDATA v = 0;
        KxGetAttrs(obj, tag, &v, KxTAG_END);
        return static_cast<::Window>(v);
    }
    static KxTAGDATA get(KxOBJ obj, KxULONG tag) {
        KxTAGDATA v = 0;
        KxGetAttrs(obj, tag, &v, KxTAG_END);
        return v;
    }

    unsigned long pixel(::Window w, int x, int y) {
        XImage *image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return p;
    }
    std::vector<unsigned long> row(::Window w, int y, int width) {
        std::vector<unsigned long> out;
        XImage *image = XGetImage(display, w, 0, y, static_cast<unsigned>(width), 1, AllPlanes,
                                  ZPixmap);
        if (!image) return out;
        for (int x = 0; x < width; ++x)
            out.push_back(XGetPixel(image, x, 0));
        XDestroyImage(image);
        return out;
    }
    std::vector<unsigned long> area(::Window w, int width, int height) {
        std::vector<unsigned long> out;
        for (int y = 0; y < height; ++y) {
            std::vector<unsigned long> r = row(w, y, width);
            out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    }
    unsigned long rgb(double r, double g, double b) {
        XColor c{};
        c.red = static_cast<unsigned short>(r * 65535.0 + 0.5);
        c.green = static_cast<unsigned short>(g * 65535.0 + 0.5);
        c.blue = static_cast<unsigned short>(b * 65535.0 + 0.5);
        c.flags = DoRed | DoGreen | DoBlue;
        XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &c);
        return c.pixel;
    }

    void click_at(::Window w, int x, int y) { kxtest::x11_click(display, w, x, y); }

    // A top-level window, held by the test: the messages its events queue
    // hold it only while they wait.
    KxOBJ top_window(KxLONG width, KxLONG height) {
        KxOBJ top = KxObjectCreate(KxWINDOW_CLID, KxRA_Name, "top", KxWGA_X, 0, KxWGA_Y, 0,
                                   KxWGA_Width, width, KxWGA_Height, height, KxTAG_END);
        if (top) KxSendMsgA(top, KxRM_REF, 0, 0, nullptr);
        return top;
    }
};

} // namespace

// A click on the second of three members reports 1 to the group's value
// target, and the members show exactly one chosen: its pressed box in the
// highlight pen, the others raised in the background pen.
TEST_F(X11Test, AClickOnTheSecondMemberChoosesIt) {
    KxOBJ top = top_window(300, 60);
    ASSERT_NE(top, nullptr);
    KxOBJ group = KxObjectCreate(KxEASYMX_CLID, KxWGA_Parent, top, KxCHA_Labels, kLabels,
                                 KxMXA_SetSelection, 1, KxCHA_Ordinal, 0, KxWGA_Target, target,
                                 KxWGA_TargetAttr, kTargetValue, KxTAG_END);
    ASSERT_NE(group, nullptr);
    KxSetAttrs(group, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 300, KxWGA_Height, 40, KxTAG_END);
    KxSendMsgA(group, KxWGM_REFRESH, 0, 0, nullptr);
    KxSendMsgA(top, KxRealize, 0, 0, nullptr);
    std::vector<::Window> members;
    auto manager = reinterpret_cast<KxOBJ>(get(group, KxMXA_Manager));
    auto *slaves = reinterpret_cast<KxLIST *>(get(manager, KxPKA_SlaveList));
    for (KxNODE *n = slaves->head; n->next; n = n->next)
        members.push_back(xwindow(reinterpret_cast<kxw::PackSlave *>(n)->slave, KxOGA_Window));
    ASSERT_EQ(members.size(), 3u);
    ASSERT_TRUE(until([&] { return viewable(members[0]) && viewable(members[2]); }));
    settle();
    const unsigned long chosen = rgb(0, 0, 0), plain = rgb(0.75, 0.75, 0.75);
    EXPECT_EQ(pixel(members[0], 1, 1), chosen) << "created chosen";
    EXPECT_EQ(pixel(members[1], 1, 1), plain);

    click_at(members[1], 5, 5);
    ASSERT_TRUE(until([] { return !target_log().values.empty(); }));
    settle();
    EXPECT_EQ(target_log().values, std::vector<intptr_t>{1});
    std::vector<unsigned long> seen;
    for (::Window m : members)
        seen.push_back(pixel(m, 1, 1));
    EXPECT_EQ(seen, (std::vector<unsigned long>{plain, chosen, plain}));
    KxObjectDelete(group);
    KxObjectDelete(top);
}

// The etched line: the bottom shadow along the left and top edges, the top
// shadow along the bottom and right edges, the background between; in the
// window class's scheme and in the separator's own.
TEST_F(X11Test, SeparatorPixels) {
    const double own[4][3] = {{0, 0, 1}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    for (bool own_scheme : {false, true}) {
        SCOPED_TRACE(own_scheme);
        if (own_scheme) {
            KxSetClassAttrs(KxSEPARATOR_CLID, KxWNCA_BackgroundColor, own[0],
                            KxWNCA_ForegroundColor, own[1], KxWNCA_TopShadowColor, own[2],
                            KxWNCA_BottomShadowColor, own[3], KxSPCA_DefineColorScheme, 1,
                            KxTAG_END);
        }
        const unsigned long bg = own_scheme ? rgb(0, 0, 1) : rgb(0.75, 0.75, 0.75);
        const unsigned long light = own_scheme ? rgb(0, 1, 0) : rgb(1, 1, 1);
        const unsigned long shadow = own_scheme ? rgb(1, 0, 0) : rgb(0.5, 0.5, 0.5);
        KxOBJ top = top_window(200, 200);
        KxOBJ across = KxObjectCreate(KxSEPARATOR_CLID, KxWGA_Parent, top, KxWGA_X, 10,
                                      KxWGA_Y, 20, KxWGA_Width, 100, KxWGA_Height, 4, KxTAG_END);
        KxOBJ down = KxObjectCreate(KxSEPARATOR_CLID, KxWGA_Parent, top, KxWGA_Orientation, 0,
                                    KxWGA_X, 150, KxWGA_Y, 10, KxWGA_Width, 4, KxWGA_Height, 100,
                                    KxTAG_END);
        KxSendMsgA(top, KxRealize, 0, 0, nullptr);
        const ::Window a = xwindow(across), d = xwindow(down);
        ASSERT_TRUE(until([&] { return viewable(a) && viewable(d); }));
        settle();
        std::vector<unsigned long> want(100, shadow);
        want[99] = light;
        EXPECT_EQ(row(a, 0, 100), want);
        want.assign(100, bg);
        want[0] = shadow;
        want[99] = light;
        EXPECT_EQ(row(a, 1, 100), want);
        EXPECT_EQ(row(a, 2, 100), want);
        EXPECT_EQ(row(a, 3, 100), std::vector<unsigned long>(100, light));
        // Down: the same figure, four pixels wide.
        EXPECT_EQ(row(d, 0, 4), (std::vector<unsigned long>{shadow, shadow, shadow, light}));
        EXPECT_EQ(row(d, 50, 4), (std::vector<unsigned long>{shadow, bg, bg, light}));
        EXPECT_EQ(row(d, 99, 4), (std::vector<unsigned long>{light, light, light, light}));
        KxObjectDelete(top);
    }
}

// The pop-up: where the server has it, hidden until the first notice, and
// its pixels after the tip moves away and back within one sector equal those
// before, and differ between.
TEST_F(X11Test, CompassPopup) {
    KxOBJ top = top_window(500, 400);
    KxSendMsgA(top, KxRealize, 0, 0, nullptr);
    ASSERT_TRUE(until([&] { return viewable(xwindow(top)); }));
    KxOBJ k = KxObjectCreate(KxCOMPASS_CLID, KxCPA_Parent, top, KxCPA_Target, target,
                             KxCPA_Message, kTargetNotice, KxTAG_END);
    auto at = [&](KxULONG msg, int x, int y) {
        KxPOINTEREVENT e{};
        e.x = static_cast<KxWORD>(x);
        e.y = static_cast<KxWORD>(y);
        KxSendMsgA(k, msg, 0, 0, reinterpret_cast<KxTAG *>(&e));
    };
    at(KxCPM_BEGIN, 250, 200);
    auto *children = reinterpret_cast<KxLIST *>(get(top, KxWGA_Children));
    ASSERT_FALSE(KxIsListEmpty(children));
    const ::Window popup = xwindow(reinterpret_cast<KxOBJ>(children->head));
    ASSERT_NE(popup, 0u);
    ::Window root;
    int x, y;
    unsigned width, height, border, depth;
    ASSERT_TRUE(XGetGeometry(display, popup, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(x, 165);
    EXPECT_EQ(y, 115);
    EXPECT_EQ(width, 170u);
    EXPECT_EQ(height, 170u);
    settle();
    EXPECT_FALSE(viewable(popup));
    at(KxCPM_MOVE, 250 + 200, 200); // the tip 20 to the right: the needle only
    settle();
    EXPECT_FALSE(viewable(popup));
    at(KxCPM_MOVE, 250 + 250, 200); // the notice of the tip before: shown
    ASSERT_TRUE(until([&] { return viewable(popup); }));
    settle();
    const std::vector<unsigned long> before = area(popup, 170, 170);
    at(KxCPM_MOVE, 250 + 300, 200 + 50); // still sector 2, ring 0
    settle();
    const std::vector<unsigned long> between = area(popup, 170, 170);
    at(KxCPM_MOVE, 250 + 250, 200);
    settle();
    const std::vector<unsigned long> after = area(popup, 170, 170);
    EXPECT_NE(between, before);
    EXPECT_EQ(after, before);
    EXPECT_EQ(target_log().notices.size(), 1u);
    at(KxCPM_ACCEPT, 250 + 250, 200);
    settle();
    KxObjectDelete(k);
    KxObjectDelete(top);
}

namespace {

// A drag handler that answers each drag with a new object.
constexpr KxCLID kMaker = 9542;
constexpr KxULONG kMake = KxMSGNUM(kMaker, 0);
std::vector<KxOBJ> made;

KxTAGDATA maker_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    if (msg != kMake || KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    KxOBJ o = KxObjectCreate(kTarget, KxTAG_END);
    made.push_back(o);
    return kx::word(o);
}

} // namespace

// A press moved past the drag threshold drags the gadget in place of a
// click: its drag handler's answer is kept with one reference, the next
// drag's in its place; a press that moves less is a click.  The answers go
// with the gadget.
TEST_F(X11Test, APressMovedPastTheThresholdDrags) {
    made.clear();
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kMaker, maker_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ maker = KxObjectCreate(kMaker, KxTAG_END);
    KxOBJ top = top_window(200, 60);
    ASSERT_TRUE(maker && top);
    KxOBJ g = KxObjectCreate(KxOSGADGET_CLID, KxWGA_Parent, top, KxGDA_Label, "drag me",
                             KxWGA_DragHandler, maker, KxWGA_DragMethod, kMake, KxTAG_END);
    ASSERT_NE(g, nullptr);
    KxSetAttrs(g, KxWGA_X, 0, KxWGA_Y, 0, KxWGA_Width, 100, KxWGA_Height, 40, KxTAG_END);
    KxSendMsg(g, KxWidgetMapChanges, KxWGA_MapTarget, target, KxWGA_MapTargetMethod,
              kTargetNotice, KxTAG_END);
    KxSendMsgA(top, KxRealize, 0, 0, nullptr);
    const ::Window w = xwindow(g, KxOGA_Window);
    ASSERT_TRUE(until([&] { return viewable(w); }));
    settle();
    const KxULONG before = KxClassFind(kTarget)->instances;

    auto drag = [&](int dx, int dy) {
        int rx, ry;
        ::Window child;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), 10, 10, &rx, &ry, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeMotionEvent(display, DefaultScreen(display), rx + dx, ry + dy, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    };
    drag(30, 25);
    ASSERT_TRUE(until([&] { return made.size() == 1 && get(g, KxOGA_Dragged); }));
    EXPECT_EQ(get(g, KxOGA_Dragged), kx::word(made[0]));
    EXPECT_EQ(made[0]->ref_count, 1u);
    drag(0, 40);
    ASSERT_TRUE(until([&] { return made.size() == 2 && get(g, KxOGA_Dragged) == kx::word(made[1]); }));
    EXPECT_EQ(KxClassFind(kTarget)->instances, before + 1) << "the first answer let go";
    drag(5, 5);
    ASSERT_TRUE(until([&] { return target_log().notices.size() == 3; }));
    settle();
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(target_log().notices,
              (std::vector<Notice>{{KxWGM_DRAG, kx::word(g), 0}, {KxWGM_DRAG, kx::word(g), 0},
                                   {0, kx::word(g), 1}}));
    KxObjectDelete(g);
    EXPECT_EQ(KxClassFind(kTarget)->instances, before);
    KxObjectDelete(top);
    KxObjectDelete(maker);
}
