// The X side of the operating-system gadget: realized in an application with
// a display, it gets an X window inside its parent window's, as a window
// does (a twin as its extension), and a draw context on it.  It draws its
// label (or its image's name) in a raised box, and its chosen state as a
// pressed box in the highlight pens.  A press released without moving far
// clicks it; a press moved past the widgets' drag threshold drags it
// instead (the twin hands the pointer's events on, kxwidtwin.cpp).
#include "kxosgadget.h"
#include "kxdc.h"

#include <new>

namespace kxwid {

struct OSGadgetX {
    KxOBJ twin;
    KxOBJ dc;
    long threshold;     // the widgets' drag threshold when it was realized
    bool pressed;       // a press is going on
    bool dragging;      // and has become a drag
    int press_x, press_y; // where it began, on the screen
};

namespace {

KxTAGDATA word(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

void dc_send(KxOBJ dc, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, const void *arg) {
    KxSendMsgA(dc, msg, p1, p2, reinterpret_cast<KxTAG *>(const_cast<void *>(arg)));
}

void pen(KxOBJ dc, KxTAGDATA p) {
    dc_send(dc, KxDCM_SETPEN, 0, 0, reinterpret_cast<const void *>(p));
}

void draw(KxOBJ obj, OSGadget *g) {
    if (!g->x || !g->x->dc) return;
    KxOBJ dc = g->x->dc;
    const auto width = static_cast<KxWORD>(word(obj, KxWGA_Width));
    const auto height = static_cast<KxWORD>(word(obj, KxWGA_Height));
    const bool chosen = g->selected != 0;
    const KxWORD r = static_cast<KxWORD>(width - 1), b = static_cast<KxWORD>(height - 1);
    dc_send(dc, KxDCM_SETMODE, 0, 0, reinterpret_cast<const void *>(KxDCMODE_NORMAL));
    dc_send(dc, KxDCM_FILL, 0, 0,
            reinterpret_cast<const void *>(chosen ? KxWID_HIGHLIGHT_PEN : KxWID_BACKGROUND_PEN));
    // Raised, or pressed when chosen: the shadows change places.
    const KxWORD upper[6] = {0, b, 0, 0, r, 0};
    const KxWORD lower[6] = {0, b, r, b, r, 0};
    pen(dc, chosen ? KxWID_BOTTOMSHADOW_PEN : KxWID_TOPSHADOW_PEN);
    dc_send(dc, KxDCM_POLYLINE, 3, 0, upper);
    pen(dc, chosen ? KxWID_TOPSHADOW_PEN : KxWID_BOTTOMSHADOW_PEN);
    dc_send(dc, KxDCM_POLYLINE, 3, 0, lower);
    const char *text = g->label.get();
    if (g->image) text = reinterpret_cast<const char *>(word(g->image, KxIMA_Name));
    if (text) {
        pen(dc, chosen ? KxWID_HIGHLIGHTTEXT_PEN : KxWID_FOREGROUND_PEN);
        dc_send(dc, KxDCM_TEXT, kGadgetPad, kGadgetPad + text_ascent(), text);
    }
}

} // namespace

void osgadget_realize(KxOBJ obj, OSGadget *g) {
    if (g->x) return;
    auto *x = new (std::nothrow) OSGadgetX{};
    if (!x) return;
    x->twin = KxObjectCreate(KxWIDTWIN_CLID, KxTAG_END);
    x->dc = KxObjectCreate(KxWIDDC_CLID, KxTAG_END);
    if (!x->twin || !x->dc) {
        KxObjectDelete(x->twin);
        KxObjectDelete(x->dc);
        delete x;
        return;
    }
    KxTAGDATA threshold = 20;
    KxGetClassAttrs(KxWIDGET_CLID, KxWGA_DragThreshold, &threshold, KxTAG_END);
    x->threshold = static_cast<long>(static_cast<KxLONG>(threshold));
    twin_attach(x->twin, obj);
    twin_set_dc(x->twin, x->dc);
    KxSetAttrs(obj, KxWGA_Extension, x->twin, KxTAG_END);
    twin_realize(x->twin);
    g->x = x;
    g->window = twin_xwindow(x->twin);
    if (!g->window) {
        osgadget_unrealize(obj, g);
        return;
    }
    draw(obj, g);
}

void osgadget_pointer(KxAPP *app, KxOBJ obj, XEvent *event) {
    OSGadget *g = osgadget_part(obj);
    OSGadgetX *x = g ? g->x : nullptr;
    if (!x) return;
    switch (event->type) {
    case ButtonPress:
        x->pressed = true;
        x->dragging = false;
        x->press_x = event->xbutton.x_root;
        x->press_y = event->xbutton.y_root;
        break;
    case MotionNotify: {
        if (!x->pressed || x->dragging) break;
        const long dx = event->xmotion.x_root - x->press_x;
        const long dy = event->xmotion.y_root - x->press_y;
        if (dx * dx + dy * dy <= x->threshold * x->threshold) break;
        x->dragging = true;
        KxAppDoMsgAWhenIdle(app, obj, KxOGM_TESTDRAG, nullptr);
        break;
    }
    case ButtonRelease:
        if (x->pressed && !x->dragging) KxAppDoMsgAWhenIdle(app, obj, KxOGM_TESTCLICK, nullptr);
        x->pressed = x->dragging = false;
        break;
    default: break;
    }
}

void osgadget_changed(KxOBJ obj, OSGadget *g) {
    draw(obj, g);
}

void osgadget_unrealize(KxOBJ obj, OSGadget *g) {
    OSGadgetX *x = g->x;
    g->x = nullptr;
    g->window = 0;
    if (!x) return;
    // The widget base must not find its twin set when it is deleted.
    KxSetAttrs(obj, KxWGA_Extension, 0, KxTAG_END);
    KxObjectDelete(x->twin);
    KxObjectDelete(x->dc);
    delete x;
}

} // namespace kxwid
