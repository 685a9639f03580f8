// The toolkit-side twin of a stand-in window (its extension, 41539): it
// records every item the widget base sets on it, in order, and, once its
// window is realized in an application with a display, keeps an X window
// with the window's geometry and visibility: made inside the X window of
// the nearest ancestor window (a top-level one without), moved, resized,
// mapped and unmapped as the widget base tells it.  X has no window of width
// or height 0: a size below 1 unmaps it.  Every X call is made under the X
// lock, since the X thread runs the toolkit's loop meanwhile.
#include "kxosgadget.h"
#include "kxwidx.h"
#include "kxwindow.h"
#include "kxidle.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace {

using kxwid::XLocked;

kx::ClassRegistration registration;

struct Twin {
    kxwid::Logged logged; // first: the log helpers take the part as a Logged
    KxOBJ window;         // the window it stands for; no reference
    Display *display;
    ::Window xwin;        // 0 until realized
    ::Window xparent;     // the X window it was made in
    KxLONG x, y, width, height;
    bool visible;
    bool mapped;
    KxOBJ dc;             // draws on the X window once there is one
    bool hold;            // stays unmapped until it is made visible again
    KxLONG configured_width, configured_height; // as the server last told
};

// The twins that have an X window: a window destroyed takes its X children
// with it, and their twins must not destroy them again.
std::vector<Twin *> &realized() {
    static std::vector<Twin *> twins;
    return twins;
}

Twin *part_of(KxOBJ twin) {
    return static_cast<Twin *>(kx::part_of(registration.record(), twin));
}

bool shows(const Twin *t) {
    return t->visible && !t->hold && t->width >= 1 && t->height >= 1;
}

// Brings the X window to the geometry and visibility last told.
void sync(Twin *t) {
    if (!t->xwin) return;
    XLocked lock;
    if (t->width >= 1 && t->height >= 1)
        XMoveResizeWindow(t->display, t->xwin, t->x, t->y, static_cast<unsigned>(t->width),
                          static_cast<unsigned>(t->height));
    else
        XMoveWindow(t->display, t->xwin, t->x, t->y);
    kxwid::surface_resize(kxwid::dc_surface(t->dc), static_cast<int>(t->width),
                          static_cast<int>(t->height));
    if (shows(t) && !t->mapped)
        XMapWindow(t->display, t->xwin);
    else if (!shows(t) && t->mapped)
        XUnmapWindow(t->display, t->xwin);
    t->mapped = shows(t);
    XFlush(t->display);
}

// The twin and those made inside its X window, at any depth, forget theirs,
// with their surfaces and event handlers.  Called with the X lock held.
// Only the deleted window's own queued messages are withdrawn: the windows
// inside it live on, and each of their queued messages holds a reference
// that is given back when it runs; withdrawn, the window would never go.
void forget(Twin *t, bool own = true) {
    const ::Window gone = t->xwin;
    auto &all = realized();
    all.erase(std::remove(all.begin(), all.end(), t), all.end());
    if (KxAPP *app = registration.app()) {
        KxAppRemoveEventHandler(app, gone);
        // What its events queued for the window must not outlive it.
        if (own && t->window) KxAppStripIdleMsgs(app, t->window);
    }
    kxwid::surface_free(kxwid::dc_surface(t->dc));
    t->xwin = 0;
    t->mapped = false;
    for (bool found = true; found;) {
        found = false;
        for (Twin *c : all)
            if (c->xparent == gone) {
                forget(c, false);
                found = true;
                break;
            }
    }
}

void destroy(Twin *t) {
    if (!t->xwin) return;
    const ::Window xwin = t->xwin;
    Display *d = t->display;
    XLocked lock;
    forget(t);
    XDestroyWindow(d, xwin);
    XFlush(d);
}

// Every item is recorded: the twin stands for whatever the toolkit makes of
// it.  The geometry and visibility also go to the X window.
bool record_set(kxwid::Log *log, KxULONG msg, KxTAG *tags, KxTAGDATA *answer) {
    if (msg != KxRM_SET) return false;
    for (KxTAG *t : kx::Tags(tags))
        if (log) log->add(KxRM_SET, 0, 0, t->value).tag = t->ident;
    *answer = 0;
    return true;
}

void take_geometry(Twin *t, KxTAG *tags) {
    bool changed = false;
    for (KxTAG *item : kx::Tags(tags)) {
        const auto v = static_cast<KxLONG>(item->value);
        switch (item->ident) {
        case KxWGA_X:
            t->x = v;
            break;
        case KxWGA_Y:
            t->y = v;
            break;
        case KxWGA_Width:
            t->width = v;
            break;
        case KxWGA_Height:
            t->height = v;
            break;
        case KxWGA_Visible:
            t->visible = item->value != 0;
            if (t->visible) t->hold = false;
            break;
        default:
            continue;
        }
        changed = true;
    }
    if (changed) sync(t);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    const bool instance = !KxIsClassRecord(obj);
    if (instance && msg == KxRM_SET) take_geometry(static_cast<Twin *>(KxInstData(cl, obj)), tags);
    if (instance && msg == KxRM_DELETE) destroy(static_cast<Twin *>(KxInstData(cl, obj)));
    KxTAGDATA r = kxwid::logged_dispatch(registration, cl, obj, msg, p1, p2, tags,
                                         [](kxwid::Log *log, KxULONG m, KxTAGDATA, KxTAGDATA,
                                            KxTAG *t, KxTAGDATA *answer) {
                                             return record_set(log, m, t, answer);
                                         });
    if (instance && msg == KxRM_COPY && r) {
        // A copy stands for no window until one takes it as its twin.
        auto *c = static_cast<Twin *>(KxInstData(cl, reinterpret_cast<KxOBJ>(r)));
        c->window = nullptr;
        c->display = nullptr;
        c->xwin = c->xparent = 0;
        c->mapped = false;
        c->dc = nullptr;
    }
    return r;
}

KxTAGDATA word_of(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

// The X window of the nearest ancestor window that has one, or 0.
::Window parent_xwindow(KxOBJ window) {
    for (auto a = reinterpret_cast<KxOBJ>(word_of(window, KxWGA_Parent)); a;
         a = reinterpret_cast<KxOBJ>(word_of(a, KxWGA_Parent))) {
        if (!KxObjectIsOfKind(a, KxWINDOW_CLID)) continue;
        if (Twin *t = part_of(reinterpret_cast<KxOBJ>(word_of(a, KxWGA_Extension))))
            if (t->xwin) return t->xwin;
    }
    return 0;
}

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

// Runs on the X thread with the X lock held: what the model must do is
// queued for it.  An expose is repaired from the backing at once; a window
// hears of it (20013) and of a new size (20011); a gadget is clicked by a
// press released where it was (or dragged past the threshold, kxosgadgetx.cpp).
void on_event(unsigned long, KxTAGDATA data, XEvent *event, char *) {
    Twin *t = part_of(reinterpret_cast<KxOBJ>(data));
    KxAPP *app = registration.app();
    if (!t || !t->xwin || !t->window || !app) return;
    const bool window = KxObjectIsOfKind(t->window, KxWINDOW_CLID) != 0;
    switch (event->type) {
    case Expose: {
        const XExposeEvent &e = event->xexpose;
        kxwid::surface_expose(kxwid::dc_surface(t->dc), e.x, e.y, e.width, e.height);
        if (e.count == 0 && window) KxAppDoMsgAWhenIdle(app, t->window, KxWNM_REDRAW, nullptr);
        break;
    }
    case ConfigureNotify: {
        const XConfigureEvent &e = event->xconfigure;
        if (e.width == t->configured_width && e.height == t->configured_height) break;
        t->configured_width = e.width;
        t->configured_height = e.height;
        if (window)
            KxAppDoMsgA3WhenIdle(app, t->window, KxWNM_XCONFIGURED, static_cast<KxTAGDATA>(e.width),
                                 static_cast<KxTAGDATA>(e.height), nullptr);
        break;
    }
    case ButtonPress:
    case MotionNotify:
    case ButtonRelease:
        if (KxObjectIsOfKind(t->window, KxOSGADGET_CLID))
            kxwid::osgadget_pointer(app, t->window, event);
        break;
    default:
        break;
    }
}

} // namespace

namespace kxwid {

int register_twin_class(KxAPP *app) {
    return registration.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxWIDTWIN_CLID, dispatch, sizeof(Twin), KxRCA_Name,
                             "kxwidtwin", KxRCA_Organization, "Tarnwell", KxTAG_END);
    });
}

void twin_attach(KxOBJ twin, KxOBJ window) {
    if (Twin *t = part_of(twin)) t->window = window;
}

void twin_realize(KxOBJ twin) {
    Twin *t = part_of(twin);
    if (!t || !t->window || t->xwin) return;
    KxAPP *app = registration.app();
    auto shell = static_cast<Widget>(app ? KxAppTopLevel(app) : nullptr);
    if (!shell) return;
    // The window as the widget base would have told it.
    KxTAGDATA g[7] = {};
    KxGetAttrs(t->window, KxWGA_X, &g[0], KxWGA_Y, &g[1], KxWGA_Width, &g[2], KxWGA_Height, &g[3],
               KxWGA_Visible, &g[4], KxWGA_ExtOffsetX, &g[5], KxWGA_ExtOffsetY, &g[6],
               KxTAG_END);
    t->x = static_cast<KxLONG>(g[0]) - static_cast<KxLONG>(g[5]);
    t->y = static_cast<KxLONG>(g[1]) - static_cast<KxLONG>(g[6]);
    t->width = static_cast<KxLONG>(g[2]);
    t->height = static_cast<KxLONG>(g[3]);
    t->visible = g[4] != 0;
    const ::Window parent = parent_xwindow(t->window);
    {
        XLocked lock;
        t->display = XtDisplay(shell);
        t->xparent = parent ? parent : DefaultRootWindow(t->display);
        const int screen = DefaultScreen(t->display);
        t->xwin = XCreateSimpleWindow(t->display, t->xparent, t->x, t->y,
                                      static_cast<unsigned>(std::max<KxLONG>(t->width, 1)),
                                      static_cast<unsigned>(std::max<KxLONG>(t->height, 1)), 0,
                                      BlackPixel(t->display, screen),
                                      WhitePixel(t->display, screen));
        if (t->xwin) {
            if (t->hold) {
                // A pop-up: no window manager places or decorates it.
                XSetWindowAttributes a{};
                a.override_redirect = True;
                XChangeWindowAttributes(t->display, t->xwin, CWOverrideRedirect, &a);
            }
            KxAppAddEventHandler(app, t->display, t->xwin, kxwid::kEventMask, on_event, w(twin));
            t->configured_width = std::max<KxLONG>(t->width, 1);
            t->configured_height = std::max<KxLONG>(t->height, 1);
            if (t->dc)
                kxwid::dc_surface(t->dc) =
                    kxwid::surface_make(t->display, t->xwin, static_cast<int>(t->width),
                                        static_cast<int>(t->height), t->window);
        }
    }
    if (!t->xwin) return;
    realized().push_back(t);
    sync(t);
}

void twin_set_dc(KxOBJ twin, KxOBJ dc) {
    if (Twin *t = part_of(twin)) t->dc = dc;
}

void twin_hold_unmapped(KxOBJ twin) {
    if (Twin *t = part_of(twin)) t->hold = true;
}

void twin_shown(KxOBJ twin) {
    Twin *t = part_of(twin);
    if (!t || !t->hold) return;
    t->hold = false;
    sync(t);
}

void twin_grab(KxOBJ twin, bool on) {
    Twin *t = part_of(twin);
    if (!t || !t->xwin) return;
    XLocked lock;
    if (on)
        XGrabPointer(t->display, t->xwin, False,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
    else
        XUngrabPointer(t->display, CurrentTime);
    XFlush(t->display);
}

unsigned long twin_xwindow(KxOBJ twin) {
    Twin *t = part_of(twin);
    return t ? t->xwin : 0;
}

} // namespace kxwid
