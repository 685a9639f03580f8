// The operating-system gadget's own part and its window-system side, shared
// by its class and its X drawing.  Private to the window-library stand-in.
#ifndef KXOSGADGET_H
#define KXOSGADGET_H

#include "kxwidlog.h"

#include <X11/Xlib.h>

namespace kxwid {

struct OSGadgetX; // the X side of a realized gadget

struct OSGadget {
    Text label;               // 21500, a copy
    KxOBJ image;              // 21507, one reference held
    KxTAGDATA help;           // 21513, the caller's text
    KxTAGDATA selectable;     // 21508
    KxTAGDATA selected;       // 21509
    KxTAGDATA selected2;      // 21510
    KxTAGDATA disabled;       // 21502
    KxTAGDATA always_notify;  // 21506
    KxTAGDATA frame;          // 42503
    KxTAGDATA image_only;     // 42512
    KxTAGDATA menu;           // 42535, no reference
    KxTAGDATA window;         // its X window once realized
    OSGadgetX *x;
    KxOBJ dragged;            // KxOGA_Dragged: the last drag's answer, one reference held
};

// The X side: made at realize, drawn again after every change of what the
// gadget shows, gone with the gadget.  Without a display they do nothing.
void osgadget_realize(KxOBJ obj, OSGadget *g);
void osgadget_changed(KxOBJ obj, OSGadget *g);
void osgadget_unrealize(KxOBJ obj, OSGadget *g);
// What a click does (the X side queues it for a press released unmoved).
KxTAGDATA osgadget_click(KxOBJ obj);
// The gadget's own part, or null when obj is none.
OSGadget *osgadget_part(KxOBJ obj);
// The pointer's events on a realized gadget (X thread, X lock held): a
// press released without moving clicks, a press moved past the widgets'
// drag threshold drags instead (KxOGM_TESTDRAG queued for the model).
void osgadget_pointer(KxAPP *app, KxOBJ obj, XEvent *event);

// The metrics of the font (kxfont.cpp): the X server's "fixed".
KxLONG text_width(const char *text);
KxLONG text_height();
KxLONG text_ascent();

// Room around what a gadget shows.
constexpr KxLONG kGadgetPad = 4;

int register_label_class(KxAPP *app);
int register_menu_class(KxAPP *app);
int register_font_class(KxAPP *app);

} // namespace kxwid

#endif
