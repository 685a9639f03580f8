// A user's pointer on the shared X server, made through the XTEST
// extension: a suite that includes this links X11::Xtst and runs alone
// (SERIAL), for it moves the one pointer every client sees.
#ifndef KXTEST_X11_INPUT_H
#define KXTEST_X11_INPUT_H

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kxtest {

// A click of the first button at (x, y) inside w, sent to the server
// before it returns.
inline void x11_click(Display *display, ::Window w, int x, int y) {
    int rx, ry;
    ::Window child;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

// A press of the first button at (x, y) inside w, moved by (dx, dy) and
// released there: farther than the widgets' drag threshold, a drag.
inline void x11_drag(Display *display, ::Window w, int x, int y, int dx, int dy) {
    int rx, ry;
    ::Window child;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx + dx, ry + dy, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

} // namespace kxtest

#endif
