// Waiting on an application whose X thread runs beside the test: the test
// lets it dispatch, runs the work it queued and syncs its connection, and
// looks at its windows through a connection of its own.
#ifndef KXTEST_X11_APP_H
#define KXTEST_X11_APP_H

#include "kxapp.h"
#include "kxidle.h"
#include "kxsysapi.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <chrono>
#include <functional>

extern "C" void XMutexLock(void);
extern "C" void XMutexUnlock(void);

namespace kxtest {

// Everything the application's connection sent has reached the server.
inline void x11_sync_app(KxAPP *app) {
    XMutexLock();
    XSync(XtDisplay(static_cast<Widget>(KxAppTopLevel(app))), False);
    XMutexUnlock();
}

// Lets the X thread dispatch and runs the work it queued, until done() or
// five seconds have passed; whether done() was reached.
inline bool x11_until(KxAPP *app, const std::function<bool()> &done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        KxSleepMs(10);
        KxAppFlushIdle(app);
        x11_sync_app(app);
        if (done()) return true;
    }
    return false;
}

// Whether w is a window the server shows.
inline bool x11_viewable(Display *display, ::Window w) {
    XWindowAttributes a;
    return w && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
}

} // namespace kxtest

#endif
