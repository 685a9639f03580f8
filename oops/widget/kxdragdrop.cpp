// Drag and drop of widgets: the per-widget record that names a drag handler
// and a drop handler with the messages to send them, the class-wide table of
// can-drop handlers that may veto drops of objects by class, and the routing
// of drops and can-drop questions up the widget tree.
#include "kxwidget_int.h"
#include "kxmemory.h"
#include "kxroot.h"

namespace {

using kxw::DragDrop;
using kxw::Watching;
using kxw::Widget;

constexpr const char *kModule = "kxwidget";
constexpr int kTooManyHandlersLine = 900;

// The can-drop table: entries are added in order and kept until the widget
// class is freed.
constexpr int kSlots = 100;
KxCLID candropto_clid[kSlots];
KxOBJ candropto_handler[kSlots];
KxULONG candropto_method[kSlots];
int candropto_handlercount;

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

KxTAGDATA send(KxOBJ to, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA arg) {
    return KxSendMsgA(to, msg, p1, p2, kxw::as_tags(arg));
}

// Drop (first) and can-drop question (second) of a widget in progress:
// either arriving again at the same widget before it answered means the
// handlers send it round in a circle.
constexpr KxULONG kDropping = 1;
constexpr KxULONG kAsking = 2;

class Busy {
  public:
    Busy(Widget *wp, const Watching &watch, KxULONG bit) : wp_(wp), watch_(watch), bit_(bit) {
        wp_->busy |= bit_;
    }
    ~Busy() {
        if (!watch_.gone()) wp_->busy &= ~bit_;
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

  private:
    Widget *wp_;
    const Watching &watch_;
    KxULONG bit_;
};

// The table's verdict on dropping o with handler h at point p: false at the
// first entry for one of o's classes that answers 0.
bool table_allows(KxOBJ o, KxPOINT *p, KxOBJ h) {
    for (int i = 0; i < candropto_handlercount; ++i) {
        if (!KxObjectIsOfKind(o, candropto_clid[i])) continue;
        if (!send(candropto_handler[i], candropto_method[i], w(o), w(p), w(h))) return false;
    }
    return true;
}

// Whether the question goes on to the handler's parent hp after the handler
// refused: not when hp is the widget itself or lies below it (the question
// would come back round for ever), nor when it is the widget's own parent,
// which is asked next anyway.
bool ask_handler_parent(KxOBJ obj, const Widget *wp, KxOBJ hp) {
    if (!hp || hp == wp->parent) return false;
    for (KxOBJ x = hp; x;) {
        if (x == obj) return false;
        Widget *xp = kxw::part(x);
        x = xp ? xp->parent : nullptr;
    }
    return true;
}

// Drop (41015) and can-drop question (41016) share their routing: the
// handler (and the table) at this level, then the handler's parent, then the
// widget's parent, each with the point and tags the widget received.
KxTAGDATA drop_or_ask(KxOBJ obj, Widget *wp, KxULONG msg, KxOBJ o, KxPOINT *q, KxTAG *tags) {
    if (!o || !q) return 0;
    const KxULONG bit = msg == KxWGM_DROP ? kDropping : kAsking;
    if (wp->busy & bit) return 0;
    Watching watch(wp);
    Busy busy(wp, watch, bit);
    KxTAGDATA r = 0;
    if (DragDrop *d = wp->dnd; d && d->drop_handler) {
        KxOBJ h = d->drop_handler;
        // A handler that is a widget may go with its own answer.
        Widget *hw = kxw::part(h);
        Watching handler_watch(hw);
        KxPOINT p = *q;
        send(obj, KxScreenToWindow, 0, 0, w(&p));
        if (watch.gone()) return 0;
        if (msg == KxWGM_DROP) {
            bool allowed = table_allows(o, &p, h);
            if (watch.gone()) return 0;
            if (allowed) r = send(h, d->drop_method, w(o), w(&p), d->drop_data);
        } else {
            r = send(h, d->candrop_method, w(o), w(&p), d->drop_data);
            if (watch.gone()) return r;
            if (r && !table_allows(o, &p, h)) r = 0;
        }
        if (watch.gone()) return r;
        if (!r && hw && !handler_watch.gone() && ask_handler_parent(obj, wp, hw->parent)) {
            r = KxSendMsgA(hw->parent, msg, w(o), w(q), tags);
            if (watch.gone()) return r;
        }
    }
    if (!r && wp->parent) r = KxSendMsgA(wp->parent, msg, w(o), w(q), tags);
    return r;
}

KxTAGDATA drag(KxOBJ obj, Widget *wp, KxTAGDATA arg) {
    DragDrop *d = wp->dnd;
    if (!d || !d->drag_handler) return 0;
    Watching watch(wp);
    KxTAGDATA r = send(d->drag_handler, d->drag_method, w(obj), arg, d->drag_data);
    if (!watch.gone()) send(obj, KxWidgetDoMap, KxWGM_DRAG, 1, arg);
    return r;
}

KxTAGDATA drag_notify(KxOBJ obj, Widget *wp, KxULONG msg, KxTAGDATA p, KxTAGDATA arg) {
    Watching watch(wp);
    if (DragDrop *d = wp->dnd; d && d->drag_handler) {
        KxULONG m = msg == KxWGM_DRAGNOTIFY3 ? d->drag_method3 : d->drag_method2;
        if (m) send(d->drag_handler, m, p, arg, d->drag_data);
        if (watch.gone()) return 0;
    }
    if (DragDrop *d = wp->dnd; d && d->drag_handler) send(obj, KxWidgetDoMap, msg, 1, arg);
    return 0;
}

KxTAGDATA record(const Widget *wp, KxTAGDATA p, KxTAGDATA arg) {
    const DragDrop *d = wp->dnd;
    if (!d || !d->drop_handler) return 0;
    return send(d->drop_handler, d->record_method, p, arg, d->drop_data);
}

} // namespace

namespace kxw {

bool dnd_attribute(Widget *wp, KxTAG *t, bool set) {
    const KxULONG id = t->ident;
    if (!(id >= KxWGA_DragHandler && id <= KxWGA_DropData) && id != KxWGA_DragMethod2 &&
        id != KxWGA_DragMethod3 && id != KxWGA_RecordMethod)
        return false;
    DragDrop none{}; // what a widget without record answers
    DragDrop *d = wp->dnd;
    if (!d && set) {
        // Without memory the item is dropped.
        d = static_cast<DragDrop *>(KxAllocMem(sizeof(DragDrop), KxMEMF_CLEAR));
        if (!d) return true;
        wp->dnd = d;
    }
    if (!d) d = &none;
    switch (t->ident) {
    case KxWGA_DragHandler:
        return field(d->drag_handler, t, set);
    case KxWGA_DragMethod:
        return field(d->drag_method, t, set);
    case KxWGA_DragMethod2:
        return field(d->drag_method2, t, set);
    case KxWGA_DragMethod3:
        return field(d->drag_method3, t, set);
    case KxWGA_DragData:
        return field(d->drag_data, t, set);
    case KxWGA_DropHandler:
        return field(d->drop_handler, t, set);
    case KxWGA_CanDropMethod:
        return field(d->candrop_method, t, set);
    case KxWGA_DropMethod:
        return field(d->drop_method, t, set);
    case KxWGA_RecordMethod:
        return field(d->record_method, t, set);
    default:
        return field(d->drop_data, t, set);
    }
}

void dnd_free(Widget *wp) {
    if (wp->dnd) KxFreeMem(wp->dnd, sizeof(DragDrop));
    wp->dnd = nullptr;
}

DragDrop *dnd_copy(const DragDrop *d) {
    auto *c = static_cast<DragDrop *>(KxAllocMem(sizeof(DragDrop), 0));
    if (c) *c = *d;
    return c;
}

KxTAGDATA dnd_message(KxOBJ obj, Widget *wp, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    const KxTAGDATA arg = w(tags);
    switch (msg) {
    case KxWGM_DRAG:
        return drag(obj, wp, arg);
    case KxWGM_DROP:
    case KxWGM_CANDROP:
        return drop_or_ask(obj, wp, msg, reinterpret_cast<KxOBJ>(p1),
                           reinterpret_cast<KxPOINT *>(p2), tags);
    case KxWGM_DRAGNOTIFY3:
    case KxWGM_DRAGNOTIFY2:
        return drag_notify(obj, wp, msg, p1, arg);
    default:
        return record(wp, p1, arg);
    }
}

KxTAGDATA register_candrop(KxTAGDATA clid, KxTAGDATA handler, KxTAGDATA method) {
    if (candropto_handlercount >= KxWG_MAXCANDROP) {
        KxErrPos(kModule, kTooManyHandlersLine);
        Kx_Error("too many handlers");
        return 0;
    }
    const int i = candropto_handlercount++;
    candropto_clid[i] = static_cast<KxCLID>(clid);
    candropto_handler[i] = reinterpret_cast<KxOBJ>(handler);
    candropto_method[i] = static_cast<KxULONG>(method);
    return 1;
}

void forget_candrop() {
    candropto_handlercount = 0;
}

} // namespace kxw
