// The window class (20) of the window-library stand-in: a widget that keeps
// its creation tags, owns a recording draw context and a twin that records
// what the widget base tells it, answers its pens, its extent and (at the
// top of a tree) the font and message port, tells itself its new size and
// records the pointer grabs it is asked for.
#include "kxwidlog.h"
#include "kxregister.h"

#include <cstring>

namespace {

// Dispatch asks this whether a class record being freed is the one registered here, and the
// registration function uses it to answer a repeated call without creating the class twice.
kx::ClassRegistration registration;

// The values index Window::pens and follow the order of the defaults in window_create; PENS is the
// count, so a new pen goes before it and needs a default and a case in pen_of.
enum Pen { BACKGROUND, FOREGROUND, TOPSHADOW, BOTTOMSHADOW, HIGHLIGHT, HIGHLIGHTTEXT, PENS };

// The instance part. It owns tags, dc, twin and log, which make_part builds and release_part gives
// back. The font and port are kept as plain pointers: storing them takes no reference here and
// release_part leaves them alone.
struct Window {
    KxTAG *tags;      // the creation items and an END
    // Also gives the byte size when the tags are freed, so it must stay the count they were
    // allocated with.
    KxULONG tagcount; // items, END included
    KxOBJ dc;
    KxOBJ twin;
    KxTAGDATA pens[PENS];
    KxLONG extent_width, extent_height; // 0: the window's own size
    KxOBJ font, port;                   // answered by a window at the top of a tree
    kxwid::Log *log;
};

// The colour scheme of the class: one value for the process.
struct Scheme {
    // A row is found by an attribute's distance from KxWNCA_BackgroundColor and holds red, green
    // and blue from 0 to 1. Surfaces read the rows when they are made, so a later change leaves
    // existing surfaces as they are.
    double colors[4][3] = {{0.75, 0.75, 0.75}, {0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}};
};
Scheme scheme;

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

using kx::put;

// Only for an object: a class record has no instance part, which is why dispatch sorts records out
// before calling this.
Window *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Window *>(KxInstData(cl, obj));
}

// Answers the index into Window::pens, or -1 for an attribute that is no pen; index 0 is a real
// pen, so callers test for >= 0.
int pen_of(KxULONG ident) {
    switch (ident) {
    case KxWNA_BackgroundPen:
        return BACKGROUND;
    case KxWNA_ForegroundPen:
        return FOREGROUND;
    case KxWNA_TopShadowPen:
        return TOPSHADOW;
    case KxWNA_BottomShadowPen:
        return BOTTOMSHADOW;
    case KxWNA_HighlightPen:
        return HIGHLIGHT;
    case KxWNA_HighlightTextPen:
        return HIGHLIGHTTEXT;
    default:
        return -1;
    }
}

// The window's own attributes in a set or in the creation tags.
bool set_own(Window *win, KxTAG *t) {
    if (int pen = pen_of(t->ident); pen >= 0) {
        win->pens[pen] = t->value;
        return true;
    }
    switch (t->ident) {
    // Storing 0 makes window_get answer the window's current width again; the height works alike.
    case KxWNA_ExtentWidth:
        win->extent_width = static_cast<KxLONG>(t->value);
        return true;
    case KxWNA_ExtentHeight:
        win->extent_height = static_cast<KxLONG>(t->value);
        return true;
    case KxWGA_Font:
        win->font = reinterpret_cast<KxOBJ>(t->value);
        return true;
    case KxWGA_MessagePort:
        win->port = reinterpret_cast<KxOBJ>(t->value);
        return true;
    default:
        return false;
    }
}

// Asks the base class directly, past window_get, which itself calls this for the extent, font and
// port. The item carries the address of v, so an attribute nobody answers reads as 0.
KxTAGDATA widget_word(KxCLASS *cl, KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxTAG item[2] = {{tag, w(&v)}, {KxTAG_END, 0}};
    KxInheritA(cl, obj, KxRM_GET, 0, 0, item);
    return v;
}

struct Size {
    KxLONG width, height;
    bool operator!=(const Size &o) const { return width != o.width || height != o.height; }
};

Size size_of(KxCLASS *cl, KxOBJ obj) {
    return {static_cast<KxLONG>(widget_word(cl, obj, KxWGA_Width)),
            static_cast<KxLONG>(widget_word(cl, obj, KxWGA_Height))};
}

// Compares the size before and after the whole walk, so a set of both width and height tells the
// window once, and a set to the size it already has tells it nothing.
KxTAGDATA window_set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Window *win = own(cl, obj);
    const Size before = size_of(cl, obj);
    KxTAGDATA r = kx::walk_attrs(cl, obj, KxRM_SET, tags, [win](KxTAG *t) {
        // Made visible again, also when it is visible already: a pop-up
        // held unmapped shows now.
        if (t->ident == KxWGA_Visible && t->value) kxwid::twin_shown(win->twin);
        return set_own(win, t);
    });
    const Size after = size_of(cl, obj);
    if (after != before) {
        // Goes through the object's own dispatch, where it is recorded. A change from 100 by 50 to
        // 120 by 50 sends {0, 120, 50}: both sides are given, not the difference.
        KxWNSIZE record{0, after.width, after.height};
        KxSendMsgA(obj, KxWNM_NEWSIZE, 0, 0, reinterpret_cast<KxTAG *>(&record));
    }
    return r;
}

KxTAGDATA window_get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Window *win = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [&](KxTAG *t) {
        if (int pen = pen_of(t->ident); pen >= 0) {
            put(t, win->pens[pen]);
            return true;
        }
        switch (t->ident) {
        case KxWNA_DrawContext:
            put(t, w(win->dc));
            return true;
        case KxWNA_ExtentWidth:
            // An extent of 0 means none was set: with a width of 200 the answer is 200 until an
            // extent of, say, 500 is stored.
            put(t, w(win->extent_width ? win->extent_width
                                       : static_cast<KxLONG>(widget_word(cl, obj, KxWGA_Width))));
            return true;
        case KxWNA_ExtentHeight:
            put(t, w(win->extent_height ? win->extent_height
                                        : static_cast<KxLONG>(widget_word(cl, obj, KxWGA_Height))));
            return true;
        case KxWNA_CreationTags:
            put(t, w(win->tags));
            return true;
        case KxWNA_XWindow:
            put(t, static_cast<KxTAGDATA>(kxwid::twin_xwindow(win->twin)));
            return true;
        case KxWGA_Font:
        case KxWGA_MessagePort:
            // Below the top the widget base asks the parent.
            if (widget_word(cl, obj, KxWGA_Parent)) return false;
            put(t, w(t->ident == KxWGA_Font ? win->font : win->port));
            return true;
        default:
            // What is no window attribute may still ask for the log; otherwise the result of
            // get_log decides whether the item goes on to the base.
            return kxwid::get_log(win->log, t);
        }
    });
}

// Serves both directions: the item's value points to three doubles, read on a set and written on a
// get. A null pointer copies nothing, yet the item still counts as handled.
KxTAGDATA class_attrs(KxCLASS *cl, KxOBJ rec, KxULONG msg, KxTAG *tags) {
    const bool set = msg == KxRM_SETCLATTR;
    return kx::walk_attrs(cl, rec, msg, tags, [set](KxTAG *t) {
        if (t->ident < KxWNCA_BackgroundColor || t->ident > KxWNCA_BottomShadowColor) return false;
        double *colour = scheme.colors[t->ident - KxWNCA_BackgroundColor];
        if (t->value) {
            if (set)
                std::memcpy(colour, reinterpret_cast<const void *>(t->value), 3 * sizeof(double));
            else
                std::memcpy(reinterpret_cast<void *>(t->value), colour, 3 * sizeof(double));
        }
        return true;
    });
}

// Also cleans up after a make_part that stopped halfway, hence the null tests. The twin goes
// before the draw context: deleting it destroys the X window and frees the surface, which is
// reached through that context.
void release_part(KxCLASS *cl, KxOBJ obj) {
    Window *win = own(cl, obj);
    if (win->twin) {
        // The widget base must not find its twin set when it is deleted.
        KxSetAttrs(obj, KxWGA_Extension, 0, KxTAG_END);
        KxObjectDelete(win->twin);
        win->twin = nullptr;
    }
    if (win->dc) KxObjectDelete(win->dc);
    win->dc = nullptr;
    if (win->tags) KxFreeMem(win->tags, static_cast<long>(win->tagcount * sizeof(KxTAG)));
    win->tags = nullptr;
    kxwid::Log::free(win->log);
}

// What a new window and a copy have of their own: the creation items (count
// of them, END included, written by fill), a draw context, a twin and a log.
template <class Fill> bool make_part(KxCLASS *cl, KxOBJ obj, KxULONG count, Fill fill) {
    Window *win = own(cl, obj);
    // Cleared before anything can fail, so that release_part finds either an object made here or
    // null.
    win->dc = win->twin = nullptr;
    win->log = kxwid::Log::make();
    win->tags = static_cast<KxTAG *>(KxAllocMem(static_cast<long>(count * sizeof(KxTAG)), 0));
    win->tagcount = count;
    if (!win->log || !win->tags) return false;
    fill(win->tags);
    win->dc = KxObjectCreate(KxWIDDC_CLID, KxTAG_END);
    win->twin = KxObjectCreate(KxWIDTWIN_CLID, KxTAG_END);
    if (!win->dc || !win->twin) return false;
    // The twin needs both links before it is realized: without a window twin_realize returns at
    // once, and without a draw context it makes no surface.
    kxwid::twin_attach(win->twin, obj);
    kxwid::twin_set_dc(win->twin, win->dc);
    KxSetAttrs(obj, KxWGA_Extension, win->twin, KxTAG_END);
    return true;
}

// Starts at 1 for the END, so three items give 4 and the END lands at index 3.
KxULONG count_items(KxTAG *tags) {
    KxULONG n = 1;
    for (KxTAG *t : kx::Tags(tags)) {
        (void)t;
        ++n;
    }
    return n;
}

// The base makes the object first, then this class adds its part. On failure the part is released
// and the delete goes straight to the base, since going through dispatch would release the part
// again.
KxTAGDATA window_create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Window *win = own(cl, obj);
    const KxTAGDATA defaults[PENS] = {KxWID_BACKGROUND_PEN, KxWID_FOREGROUND_PEN,
                                      KxWID_TOPSHADOW_PEN,  KxWID_BOTTOMSHADOW_PEN,
                                      KxWID_HIGHLIGHT_PEN,  KxWID_HIGHLIGHTTEXT_PEN};
    // Before the creation tags are read, so that a pen given there replaces its default.
    std::memcpy(win->pens, defaults, sizeof defaults);
    const KxULONG count = count_items(tags);
    if (!make_part(cl, obj, count, [&](KxTAG *to) {
            KxTagCopyA(to, tags); // a flat list, MORE lists followed
            to[count - 1].value = 0;
        })) {
        release_part(cl, obj);
        KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    for (KxTAG *t : kx::Tags(tags)) {
        set_own(win, t);
        // Must be known before the window is realized, because twin_realize decides then whether
        // window managers are to leave it alone. The hold lasts until a set makes the window
        // visible.
        if (t->ident == KxWNA_Override && t->value) kxwid::twin_hold_unmapped(win->twin);
    }
    // Comes last, so the parent is handed a window whose tags, twin and draw context are already
    // in place.
    if (KxTAGDATA parent = widget_word(cl, obj, KxWGA_Parent))
        KxSendMsgA(reinterpret_cast<KxOBJ>(parent), KxAddChildren, 0, 0,
                   reinterpret_cast<KxTAG *>(obj));
    return w(obj);
}

// The copy gets its own twin, draw context and log, and a duplicate of the source's creation
// items, so either window can be deleted without the other. It is not added to a parent here.
KxTAGDATA window_copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    const Window *source = own(cl, obj);
    if (!make_part(cl, copy, source->tagcount, [source](KxTAG *to) {
            std::memcpy(to, source->tags, source->tagcount * sizeof(KxTAG));
        })) {
        release_part(cl, copy);
        KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return w(copy);
}

// Records a message the window answers, with what its argument holds.
KxTAGDATA record(Window *win, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!win->log) return 1;
    // The argument is logged as a bare address, which may be stale by the time the log is read;
    // the values worth keeping are therefore added to the entry below.
    KxWIDLOGENTRY &e = win->log->add(msg, p1, p2, w(tags));
    if (!tags) return 1;
    if (msg == KxWNM_GRAB) {
        // The event is read by byte offset, and memcpy avoids assuming that the two coordinates
        // are aligned.
        const auto *bytes = reinterpret_cast<const unsigned char *>(tags);
        KxWORD x, y;
        std::memcpy(&x, bytes + KxWN_EVENT_X_OFFSET, sizeof x);
        std::memcpy(&y, bytes + KxWN_EVENT_Y_OFFSET, sizeof y);
        kxwid::put_data(e, x);
        kxwid::put_data(e, y);
    } else if (msg == KxWNM_NEWSIZE) {
        const auto *size = reinterpret_cast<const KxWNSIZE *>(tags);
        kxwid::put_data(e, size->reason);
        kxwid::put_data(e, size->width);
        kxwid::put_data(e, size->height);
    }
    return 1;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return window_create(cl, obj, p1, p2, tags);
    case KxRM_SETCLATTR:
    case KxRM_GETCLATTR:
        return class_attrs(cl, obj, msg, tags);
    case KxRCM_FREECLASS:
        // Asked before free_class, while the registration still knows its record. The default
        // colours return, so a class registered later does not start with the old scheme.
        if (registration.owns(obj)) scheme = Scheme{};
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    // A record has no instance part: its own messages answer 0.
    if (KxIsClassRecord(obj))
        return ((msg >= KxMSGNUM(KxWINDOW_CLID, 0) && msg < KxATTRNUM(KxWINDOW_CLID, 0)) ||
                msg == KxWIDM_CLEARLOG)
                   ? 0
                   : KxInheritA(cl, obj, msg, p1, p2, tags);
    Window *win = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        release_part(cl, obj);
        break;
    case KxRM_COPY:
        return window_copy(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return window_set(cl, obj, tags);
    case KxRM_GET:
        return window_get(cl, obj, tags);
    case KxWNM_GRAB:
    case KxWNM_RELEASE:
        // Without an X window the twin does nothing, but the request is recorded all the same.
        kxwid::twin_grab(win->twin, msg == KxWNM_GRAB);
        return record(win, msg, p1, p2, tags);
    case KxWNM_NEWSIZE:
    case KxWNM_REDRAW:
        return record(win, msg, p1, p2, tags);
    // Queued by the twin when the X server reports a new size, width in p1 and height in p2. It
    // becomes the same message window_set sends, so after a set on a realized window it can come
    // in addition to that one.
    case KxWNM_XCONFIGURED: {
        KxWNSIZE record{0, static_cast<KxLONG>(p1), static_cast<KxLONG>(p2)};
        KxSendMsgA(obj, KxWNM_NEWSIZE, 0, 0, reinterpret_cast<KxTAG *>(&record));
        return 1;
    }
    case KxWNM_TESTEXPOSE:
        KxSendMsgA(obj, KxWNM_REDRAW, 0, 0, nullptr);
        return 1;
    // Empties the log but keeps it, so recording goes on with the next message.
    case KxWIDM_CLEARLOG:
        if (win->log) win->log->clear();
        return 1;
    case KxRealize:
        // The window's own X window first: its children's go inside it.
        kxwid::twin_realize(win->twin);
        break;
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

// Answers 1 on success or when already registered, 0 on failure. The widget class must exist first
// because this one derives from it, and the draw context and twin classes because make_part
// creates an object of each for every window.
extern "C" int KxRegisterWindowClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterWidgetClass(app) || !kxwid::register_dc_class(app) ||
        !kxwid::register_twin_class(app))
        return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxWIDGET_CLID, KxWINDOW_CLID, dispatch,
                                                        sizeof(Window), KxRCA_Name, "kxwindow",
                                                        KxRCA_Organization, "Tarnwell", KxTAG_END);
                               })
               ? 1
               : 0;
}
