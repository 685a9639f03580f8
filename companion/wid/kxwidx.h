// The X side of the window-library stand-in's drawing and input: the
// surface a draw context draws on once its window is realized (the window
// and a backing pixmap of its size, copied back on expose), the pens made
// from the colour scheme of the window's class, and the events of a
// realized window.  Every X call is made under the X lock.  Private to the
// stand-in.
#ifndef KXWIDX_H
#define KXWIDX_H

#include "kxwidlog.h"

#include <X11/Xlib.h>

namespace kxwid {

class XLocked {
  public:
    XLocked();
    ~XLocked();
    XLocked(const XLocked &) = delete;
    XLocked &operator=(const XLocked &) = delete;
};

// What a draw context draws on.  Made when its window is realized.
struct Surface {
    Display *display;
    ::Window window;
    Pixmap backing;
    GC gc;
    XFontStruct *font;
    unsigned long pens[6];   // the window's pens 1 to 6 as pixels
    unsigned long pen;       // the current one
    bool xor_mode;
    int width, height;
};

// The draw context of a window (kxwiddc.cpp): its surface, null while the
// window has no X window.
Surface *&dc_surface(KxOBJ dc);

// The surface of owner's X window: pens from the colour scheme of owner's
// class (the window class's for an object that is no window).  Called with
// the X lock held.
Surface *surface_make(Display *display, ::Window window, int width, int height, KxOBJ owner);
void surface_free(Surface *&s);
// A new size: the backing pixmap follows, keeping what it shows.
void surface_resize(Surface *s, int width, int height);
// Draws a drawing message on the surface (the window and its backing).
void surface_draw(Surface *s, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags);
// An expose: the backing's area goes back to the window.
void surface_expose(Surface *s, int x, int y, int width, int height);

// The events a realized window (or gadget) listens to, and what it does
// with them: exposes and size changes reach its object as messages, a
// press and release on a gadget clicks it, a press moved far enough drags it.
constexpr long kEventMask =
    ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;
void handle_event(KxAPP *app, KxOBJ twin, XEvent *event);

} // namespace kxwid

#endif
