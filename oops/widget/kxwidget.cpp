// The widget class kxwidget (41): position, size and minimum size, the tree
// of parents and children, visibility, the binding of the widget's value to
// another object and the change-forwarding records, the toolkit-side twin
// (extension), path names, coordinate conversion and the messages passed
// down the tree.  It draws nothing and calls no window-system function.
#include "kxwidget_int.h"
#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxtypids.h"

#include <cstring>

namespace {

using kxw::as_tags;
using kxw::class_attr;
using kxw::Watching;
using kxw::Widget;

constexpr const char *kModule = "kxwidget";
// Where the reports of this module are placed for their readers.
constexpr int kExtensionLeftLine = 636;
constexpr int kNoNameLine = 781;

kx::ClassRegistration registration;

// The class attributes: one value for the whole class, kept in the registry.
struct Settings {
    KxLONG draw_drop_frame = 0;
    KxLONG drag_threshold = 20;
    KxLONG drag_time_threshold = 0;
};
Settings settings;

const KxTAGNAME class_tags[] = {
    class_attr("DrawDropFrame", KxWGA_DrawDropFrame, KxTID_BOOLEAN),
    class_attr("DragThreshold", KxWGA_DragThreshold, KxTID_INTEGER),
    class_attr("DragTimeThreshold", KxWGA_DragTimeThreshold, KxTID_INTEGER),
    KxTAGNAME{},
};

// A change-forwarding record.  One unmapped while a walk is on its way is
// marked and freed once the walk ends.
struct Change {
    KxNODE node;
    KxOBJ target;        // 41514
    KxULONG source_attr; // 41515
    KxULONG target_attr; // 41516
    KxULONG target_msg;  // 41517
    bool unmapped;
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

KxOBJ obj_of(KxTAGDATA v) {
    return reinterpret_cast<KxOBJ>(v);
}
KxOBJ obj_of(KxNODE *n) {
    return reinterpret_cast<KxOBJ>(n);
}

KxTAGDATA send(KxOBJ to, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA arg) {
    return KxSendMsgA(to, msg, p1, p2, as_tags(arg));
}

// The parent that the widget part of o names; null for a top widget and for
// an object that is no widget.
KxOBJ parent_of(KxOBJ o) {
    Widget *p = kxw::part(o);
    return p ? p->parent : nullptr;
}

KxOBJ topmost(KxOBJ o) {
    while (KxOBJ p = parent_of(o))
        o = p;
    return o;
}

// True when o is a or lies below a (through parents or through the children
// list that holds it).
bool within(KxOBJ o, KxOBJ a) {
    for (KxOBJ x = o; x; x = parent_of(x))
        if (x == a) return true;
    for (KxOBJ x = o; x;) {
        if (x == a) return true;
        Widget *p = kxw::part(x);
        x = p ? p->listed_by : nullptr;
    }
    return false;
}

bool lists(const Widget *w, KxOBJ child) {
    for (KxNODE *n = w->children.head; n->next; n = n->next)
        if (obj_of(n) == child) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Setting and reading

void tell_extension(const Widget *wp, KxULONG tag, KxTAGDATA value) {
    if (wp->extension) KxSetAttrs(wp->extension, tag, value, KxTAG_END);
}

// x or y for the twin: less the offset that the widget's class answers.
void tell_extension_position(KxOBJ obj, const Widget *wp, KxULONG tag, KxLONG value,
                             KxULONG offset_tag) {
    if (!wp->extension) return;
    KxTAGDATA offset = 0;
    KxGetAttrs(obj, offset_tag, &offset, KxTAG_END);
    tell_extension(wp, tag, w(static_cast<KxLONG>(value - static_cast<KxLONG>(offset))));
}

void set_parent(KxOBJ obj, Widget *wp, KxOBJ np) {
    if (np == wp->parent) return;
    // A widget above itself would make every walk up the tree endless.
    if (np && within(np, obj)) {
        KX_ERROR(kModule, "Widget cannot be its own ancestor");
        return;
    }
    KxOBJ old = wp->parent;
    wp->parent = np;
    tell_extension(wp, KxWGA_Parent, w(np));
    if (old) send(old, KxRemChildren, 0, 0, w(obj));
}

KxULONG flag_of(KxULONG ident) {
    switch (ident) {
    case KxWGA_ExpandWidth:
        return KxWGF_EXPANDWIDTH;
    case KxWGA_ExpandHeight:
        return KxWGF_EXPANDHEIGHT;
    case KxWGA_Flag04:
        return KxWGF_FLAG04;
    case KxWGA_StretchV:
        return KxWGF_STRETCHV;
    case KxWGA_StretchH:
        return KxWGF_STRETCHH;
    default:
        return 0;
    }
}

KxLONG as_long(KxTAGDATA v) {
    return static_cast<KxLONG>(v);
}

// What a set stores and a get answers as it is: true when t is one of them.
bool plain_item(Widget *wp, KxTAG *t, bool set) {
    using kxw::field;
    switch (t->ident) {
    case KxWGA_Object:
        return field(wp->object2, t, set);
    case KxWGA_Target:
        return field(wp->target, t, set);
    case KxWGA_TargetAttr:
        return field(wp->target_attr, t, set);
    case KxWGA_TargetMethod:
        return field(wp->target_method, t, set);
    case KxWGA_Extension:
        return field(wp->extension, t, set);
    case KxWGA_GManager:
        return field(wp->gmanager, t, set);
    case KxWGA_Orientation:
        return field(wp->orientation, t, set);
    case KxWGA_TargetIndex:
        return field(wp->target_index, t, set);
    case KxWGA_Word:
        return field(wp->word, t, set);
    default:
        break;
    }
    if (KxULONG bit = flag_of(t->ident)) {
        bool on = set ? t->value != 0 : (wp->flags & bit) != 0;
        if (set)
            wp->flags = on ? wp->flags | bit : wp->flags & ~bit;
        else
            kxw::put(t, on ? 1 : 0);
        return true;
    }
    return kxw::dnd_attribute(wp, t, set);
}

// x, y, width, height and the minimum size.
KxLONG *geometry(Widget *wp, KxULONG ident) {
    switch (ident) {
    case KxWGA_X:
        return &wp->x;
    case KxWGA_Y:
        return &wp->y;
    case KxWGA_Width:
        return &wp->width;
    case KxWGA_Height:
        return &wp->height;
    case KxWGA_MinWidth:
        return &wp->min_width;
    case KxWGA_MinHeight:
        return &wp->min_height;
    default:
        return nullptr;
    }
}

// One item of a set: true when the widget handled it.
bool set_item(KxOBJ obj, Widget *wp, KxTAG *t) {
    const KxTAGDATA v = t->value;
    switch (t->ident) {
    case KxWGA_Parent:
        set_parent(obj, wp, obj_of(v));
        return true;
    case KxWGA_X:
        wp->x = as_long(v);
        tell_extension_position(obj, wp, KxWGA_X, wp->x, KxWGA_ExtOffsetX);
        return true;
    case KxWGA_Y:
        wp->y = as_long(v);
        tell_extension_position(obj, wp, KxWGA_Y, wp->y, KxWGA_ExtOffsetY);
        return true;
    case KxWGA_Width:
        wp->width = as_long(v);
        if (!wp->min_width) wp->min_width = wp->width;
        tell_extension(wp, KxWGA_Width, v);
        return true;
    case KxWGA_Height:
        wp->height = as_long(v);
        if (!wp->min_height) wp->min_height = wp->height;
        tell_extension(wp, KxWGA_Height, v);
        return true;
    case KxWGA_MinWidth:
        wp->min_width = as_long(v);
        if (wp->width < wp->min_width) wp->width = wp->min_width;
        return true;
    case KxWGA_MinHeight:
        wp->min_height = as_long(v);
        if (wp->height < wp->min_height) wp->height = wp->min_height;
        return true;
    case KxWGA_AvailWidth:
    case KxWGA_AvailHeight:
    case KxWGA_ExtOffsetX:
    case KxWGA_ExtOffsetY:
        return true;
    case KxWGA_Visible: {
        const KxULONG visible = v ? KxWGF_VISIBLE : 0;
        if (visible == (wp->flags & KxWGF_VISIBLE)) return true;
        wp->flags ^= KxWGF_VISIBLE;
        tell_extension(wp, KxWGA_Visible, v);
        return true;
    }
    default:
        return plain_item(wp, t, true);
    }
}

// Font and message port come from the nearest ancestor whose class answers
// them; a top widget without such a class answers 0.
void get_inherited(const Widget *wp, KxTAG *t) {
    if (wp->parent)
        KxGetAttrs(wp->parent, t->ident, t->value, KxTAG_END);
    else
        kxw::put(t, 0);
}

bool get_item(Widget *wp, KxTAG *t) {
    if (const KxLONG *g = geometry(wp, t->ident)) {
        kxw::put(t, w(*g));
        return true;
    }
    switch (t->ident) {
    case KxWGA_Parent:
        kxw::put(t, w(wp->parent));
        return true;
    case KxWGA_AlignX:
    case KxWGA_AlignY:
    case KxWGA_ExtOffsetX:
    case KxWGA_ExtOffsetY:
        kxw::put(t, 0);
        return true;
    case KxWGA_Visible:
        kxw::put(t, (wp->flags & KxWGF_VISIBLE) ? 1 : 0);
        return true;
    case KxWGA_Realized:
        kxw::put(t, (wp->flags & KxWGF_REALIZED) ? 1 : 0);
        return true;
    case KxWGA_Font:
    case KxWGA_MessagePort:
        get_inherited(wp, t);
        return true;
    case KxWGA_Children:
        kxw::put(t, w(&wp->children));
        return true;
    default:
        return plain_item(wp, t, false);
    }
}

Widget *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Widget *>(KxInstData(cl, obj));
}

// In creation the root class has seen the tags already: what the widget
// does not take is dropped, not passed on.
KX_HANDLER KxTAGDATA KxWidgetSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Widget *wp = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [&](KxTAG *t) { return set_item(obj, wp, t) || creating; });
}

KX_HANDLER KxTAGDATA KxWidgetGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Widget *wp = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [&](KxTAG *t) { return get_item(wp, t); });
}

KX_HANDLER KxTAGDATA KxWidgetClassAttrs(KxCLASS *cl, KxOBJ rec, KxULONG msg, KxTAG *tags) {
    const bool set = msg == KxRM_SETCLATTR;
    return kx::walk_attrs(cl, rec, msg, tags, [set](KxTAG *t) {
        KxLONG *field;
        switch (t->ident) {
        case KxWGA_DrawDropFrame:
            field = &settings.draw_drop_frame;
            break;
        case KxWGA_DragThreshold:
            field = &settings.drag_threshold;
            break;
        case KxWGA_DragTimeThreshold:
            field = &settings.drag_time_threshold;
            break;
        default:
            return false;
        }
        if (set)
            *field = as_long(t->value);
        else
            kxw::put(t, w(*field));
        return true;
    });
}

// ---------------------------------------------------------------------------
// Creation, copies and deletion

void init_part(Widget *wp) {
    KxNewList(&wp->changes);
    KxNewList(&wp->children);
    wp->target_index = -1;
    wp->word = 1;
    wp->flags |= KxWGF_VISIBLE | KxWGF_STRETCHV | KxWGF_STRETCHH;
}

KX_HANDLER KxTAGDATA KxWidgetCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    KxOBJ obj = obj_of(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    init_part(own(cl, obj));
    KxWidgetSet(cl, obj, tags, true);
    return w(obj);
}

void free_change(Change *c) {
    KxFreeMem(c, sizeof *c);
}

void free_changes(Widget *wp) {
    while (KxNODE *n = KxRemHead(&wp->changes))
        free_change(reinterpret_cast<Change *>(n));
    wp->unmapped = 0;
}

// A copy stands alone: no parent, no children, no records, no twin, and a
// drag-and-drop record of its own.
KX_HANDLER KxTAGDATA KxWidgetCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ copy = obj_of(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    Widget *cp = own(cl, copy);
    const kxw::DragDrop *dnd = cp->dnd;
    KxNewList(&cp->changes);
    KxNewList(&cp->children);
    cp->parent = cp->extension = cp->gmanager = cp->listed_by = nullptr;
    cp->watches = nullptr;
    cp->mapping = cp->unmapped = cp->busy = 0;
    cp->flags &= ~KxWGF_REALIZED;
    cp->dnd = dnd ? kxw::dnd_copy(dnd) : nullptr;
    return w(copy);
}

KX_HANDLER KxTAGDATA KxWidgetDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    Widget *wp = own(cl, obj);
    kxw::mark_gone(wp);
    while (!KxIsListEmpty(&wp->children)) {
        KxNODE *first = wp->children.head;
        send(obj, KxRemChildren, 0, 0, w(first));
        // A class that does not let the child go must not keep the deletion
        // here for ever: the child leaves unreleased.
        if (wp->children.head == first) KxRemove(first);
    }
    free_changes(wp);
    if (wp->extension) {
        KxErrPos(kModule, kExtensionLeftLine);
        Kx_Error("Deleted widget has extension object");
    }
    kxw::dnd_free(wp);
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// ---------------------------------------------------------------------------
// Children

// One membership, one reference: a child that this widget lists already is
// left as it is; one that another widget lists moves here, and the other
// widget's reference goes with its membership.
KxTAGDATA add_child(KxOBJ obj, Widget *wp, KxOBJ child) {
    const KxTAGDATA realized = (wp->flags & KxWGF_REALIZED) ? 1 : 0;
    if (!child || lists(wp, child)) return realized;
    if (within(obj, child)) {
        KX_ERROR(kModule, "Widget cannot contain itself");
        return realized;
    }
    Widget *cp = kxw::part(child);
    KxOBJ former = cp ? cp->listed_by : nullptr;
    Widget *fp = former ? kxw::part(former) : nullptr;
    const bool moved = fp && lists(fp, child);
    send(child, KxRM_ADDTAIL, 0, 0, w(&wp->children));
    send(child, KxRM_REF, 0, 0, 0);
    if (cp) cp->listed_by = obj;
    if (moved) {
        if (cp->parent == former) KxSetAttrs(child, KxWGA_Parent, obj, KxTAG_END);
        send(child, KxRM_UNREF, 0, 0, 0);
    }
    return realized;
}

KxTAGDATA remove_child(Widget *wp, KxOBJ child) {
    if (!child || !lists(wp, child)) return 0;
    send(child, KxRM_REMOVE, 0, 0, 0);
    if (Widget *cp = kxw::part(child)) cp->listed_by = nullptr;
    KxSetAttrs(child, KxWGA_Parent, 0, KxTAG_END);
    send(child, KxRM_UNREF, 0, 0, 0);
    return 0;
}

KxTAGDATA detach(KxOBJ obj, Widget *wp) {
    KxOBJ old = wp->parent;
    wp->parent = nullptr;
    if (old) send(old, KxRemChildren, 0, 0, w(obj));
    return w(obj);
}

// Sends msg to every child in list order; the next child is taken before
// the send, so that a child may leave the list.
void to_children(Widget *wp, KxULONG msg, KxTAG *tags) {
    KxNODE *next;
    for (KxNODE *n = wp->children.head; (next = n->next); n = next)
        KxSendMsgA(obj_of(n), msg, 0, 0, tags);
}

KX_HANDLER KxTAGDATA KxRefresh(KxOBJ obj, Widget *wp) {
    to_children(wp, KxWGM_REFRESH, nullptr);
    return w(obj);
}

KxTAGDATA realize(KxOBJ obj, Widget *wp) {
    to_children(wp, KxRealize, nullptr);
    wp->flags |= KxWGF_REALIZED;
    return w(obj);
}

// ---------------------------------------------------------------------------
// Change forwarding

struct ChangeFields {
    KxTAGDATA target = 0, source = 0, target_attr = 0, target_msg = 0;
};

ChangeFields read_change(const KxTAG *tags) {
    ChangeFields f;
    KxTagGet(tags, KxWGA_MapTarget, &f.target, KxWGA_MapSourceAttr, &f.source, KxWGA_MapTargetAttr,
             &f.target_attr, KxWGA_MapTargetMethod, &f.target_msg, KxTAG_END);
    return f;
}

KxTAGDATA map_changes(KxOBJ obj, Widget *wp, KxTAG *tags) {
    auto *c = static_cast<Change *>(KxAllocMem(sizeof(Change), KxMEMF_CLEAR));
    if (!c) return 0;
    ChangeFields f = read_change(tags);
    c->target = obj_of(f.target);
    c->source_attr = static_cast<KxULONG>(f.source);
    c->target_attr = static_cast<KxULONG>(f.target_attr);
    c->target_msg = static_cast<KxULONG>(f.target_msg);
    KxAddTail(&wp->changes, &c->node);
    return w(obj);
}

KxTAGDATA unmap_changes(KxOBJ obj, Widget *wp, KxTAG *tags) {
    ChangeFields f = read_change(tags);
    for (KxNODE *n = wp->changes.head; n->next; n = n->next) {
        auto *c = reinterpret_cast<Change *>(n);
        if (c->unmapped || c->target != obj_of(f.target) || c->source_attr != f.source ||
            c->target_attr != f.target_attr || c->target_msg != f.target_msg)
            continue;
        if (wp->mapping) {
            // A walk may stand on it: it is freed when the walk has ended.
            c->unmapped = true;
            ++wp->unmapped;
        } else {
            KxRemove(n);
            free_change(c);
        }
        break;
    }
    return w(obj);
}

void sweep_unmapped(Widget *wp) {
    KxNODE *next;
    for (KxNODE *n = wp->changes.head; (next = n->next); n = next) {
        auto *c = reinterpret_cast<Change *>(n);
        if (!c->unmapped) continue;
        KxRemove(n);
        free_change(c);
    }
    wp->unmapped = 0;
}

// The value goes to the value target and through every record.  Any target
// may unmap records or delete the widget: unmapped records are skipped and
// freed afterwards, a deleted widget ends the walk.  Records mapped during
// the walk take part from the next value on.
KxTAGDATA do_map(KxOBJ obj, Widget *wp, KxTAGDATA reason, KxTAGDATA mode, KxTAGDATA value) {
    Watching watch(wp);
    if (mode == 0 && wp->target) {
        if (wp->target_attr) {
            if (wp->target_index >= 0)
                KxSetIndexedAttr(wp->target, wp->target_attr,
                                 static_cast<KxULONG>(wp->target_index), value);
            else
                KxSetAttrs(wp->target, wp->target_attr, value, KxTAG_END);
        } else if (wp->target_method) {
            send(wp->target, wp->target_method, reason, 0, value);
        }
        if (watch.gone()) return 0;
    }
    if (KxIsListEmpty(&wp->changes)) return w(obj);
    KxNODE *last = wp->changes.pred;
    ++wp->mapping;
    for (KxNODE *n = wp->changes.head;; n = n->next) {
        auto *c = reinterpret_cast<Change *>(n);
        if (!c->unmapped) {
            KxTAGDATA forwarded = value;
            if (mode == 0) {
                if (c->source_attr) {
                    forwarded = 0;
                    KxGetAttrs(obj, c->source_attr, &forwarded, KxTAG_END);
                    if (watch.gone()) return 0;
                }
                if (c->target_attr) {
                    KxSetAttrs(c->target, c->target_attr, forwarded, KxTAG_END);
                    if (watch.gone()) return 0;
                }
            }
            if (c->target_msg && !c->unmapped) {
                send(c->target, c->target_msg, reason, w(obj), forwarded);
                if (watch.gone()) return 0;
            }
        }
        if (n == last) break;
    }
    if (--wp->mapping == 0 && wp->unmapped) sweep_unmapped(wp);
    return w(obj);
}

// ---------------------------------------------------------------------------
// Coordinates

KxPOINT *point_of(KxTAG *tags) {
    return reinterpret_cast<KxPOINT *>(tags);
}

void origin_of(KxOBJ obj, KxLONG *x, KxLONG *y) {
    KxTAGDATA wx = 0, wy = 0;
    KxGetAttrs(obj, KxWGA_X, &wx, KxWGA_Y, &wy, KxTAG_END);
    *x = as_long(wx);
    *y = as_long(wy);
}

KxWORD shifted(KxWORD v, KxLONG by) {
    return static_cast<KxWORD>(static_cast<KxLONG>(v) + by);
}

KxTAGDATA window_to_screen(KxOBJ obj, const Widget *wp, KxPOINT *p) {
    if (!p) return 0;
    if (!wp->parent) return 1;
    KxLONG x, y;
    origin_of(obj, &x, &y);
    p->x = shifted(p->x, x);
    p->y = shifted(p->y, y);
    send(wp->parent, KxWindowToScreen, 0, 0, w(p));
    return 1;
}

KxTAGDATA screen_to_window(KxOBJ obj, const Widget *wp, KxPOINT *p) {
    if (!p) return 0;
    if (!wp->parent) return 1;
    KxLONG x, y;
    origin_of(obj, &x, &y);
    send(wp->parent, KxScreenToWindow, 0, 0, w(p));
    p->x = shifted(p->x, -x);
    p->y = shifted(p->y, -y);
    return 1;
}

KxTAGDATA showing(const Widget *wp) {
    for (;;) {
        if (!(wp->flags & KxWGF_VISIBLE)) return 0;
        if (!wp->parent) return 1;
        wp = kxw::part(wp->parent);
        if (!wp) return 1;
    }
}

// ---------------------------------------------------------------------------
// Names and paths

// The object's name, else its class's, else "noname".
const char *path_name(KxOBJ o) {
    const char *name = o->name;
    if (!name) {
        KxCLASS *c = KxClassFind(o->clid);
        name = c ? (c->object.name ? c->object.name : "") : "noname";
    }
    if (!*name) {
        KxErrPos(kModule, kNoNameLine);
        Kx_Error("object has no name");
    }
    return name;
}

// Appends "/name" for every ancestor from the top down, then for o, while
// each fits; false once one does not.
bool append_path(KxOBJ o, char *buffer, size_t size) {
    if (KxOBJ parent = parent_of(o))
        if (!append_path(parent, buffer, size)) return false;
    const char *name = path_name(o);
    size_t used = std::strlen(buffer), n = std::strlen(name);
    if (used + 1 + n >= size) return false;
    buffer[used] = '/';
    std::memcpy(buffer + used + 1, name, n + 1);
    return true;
}

KxTAGDATA make_name(KxOBJ obj, KxTAGDATA size, char *buffer) {
    const auto s = static_cast<intptr_t>(size);
    if (!buffer || s <= 0) return 0;
    // The buffer must hold a string within its size before anything is added.
    if (!std::memchr(buffer, '\0', static_cast<size_t>(s))) return 0;
    return append_path(obj, buffer, static_cast<size_t>(s)) ? 1 : 0;
}

// The first component of path must be o's own name; the rest is looked up
// among o's children.
KxOBJ match_path(KxOBJ o, const char *path) {
    const char *name = path_name(o);
    size_t n = std::strlen(name);
    if (std::strncmp(path, name, n) != 0 || (path[n] != '/' && path[n] != '\0')) return nullptr;
    const char *slash = std::strchr(path, '/');
    if (!slash) return o;
    Widget *wp = kxw::part(o);
    if (!wp) return nullptr;
    for (KxNODE *c = wp->children.head; c->next; c = c->next)
        if (KxOBJ found = match_path(obj_of(c), slash + 1)) return found;
    return nullptr;
}

KxOBJ find_by_name(KxOBJ obj, const char *path) {
    if (!path) return nullptr;
    KxOBJ start = obj;
    if (path[0] == '/') {
        start = topmost(obj);
        path += 1;
    } else if (std::strncmp(path, "../", 3) == 0) {
        start = parent_of(obj);
        if (!start) return nullptr;
        path += 3;
    } else if (std::strncmp(path, "./", 2) == 0) {
        path += 2;
    }
    return match_path(start, path);
}

KxOBJ find_anywhere_below(KxOBJ o, const char *name) {
    if (std::strcmp(path_name(o), name) == 0) return o;
    Widget *wp = kxw::part(o);
    if (!wp) return nullptr;
    for (KxNODE *c = wp->children.head; c->next; c = c->next)
        if (KxOBJ found = find_anywhere_below(obj_of(c), name)) return found;
    return nullptr;
}

KxOBJ find_anywhere(KxOBJ obj, const char *path) {
    if (!path) return nullptr;
    const char *slash = std::strrchr(path, '/');
    return find_anywhere_below(topmost(obj), slash ? slash + 1 : path);
}

// ---------------------------------------------------------------------------
// The dispatcher

KxTAGDATA free_class(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (registration.owns(rec)) {
        settings = Settings{};
        kxw::forget_candrop();
    }
    registration.free_class(rec);
    return KxInheritA(cl, rec, KxRCM_FREECLASS, p1, p2, tags);
}

KxTAGDATA KxWidgetDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxWidgetCreate(cl, obj, p1, p2, tags);
    case KxRM_SETCLATTR:
    case KxRM_GETCLATTR:
        return KxWidgetClassAttrs(cl, obj, msg, tags);
    case KxRCM_FREECLASS:
        return free_class(cl, obj, p1, p2, tags);
    case KxRegisterCanDropToHandler:
        return kxw::register_candrop(p1, p2, w(tags));
    default:
        break;
    }
    // The rest work on an instance's own part, which a class record has not.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Widget *wp = own(cl, obj);
    const KxTAGDATA arg = w(tags);
    switch (msg) {
    case KxRM_DELETE:
        return KxWidgetDelete(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return KxWidgetSet(cl, obj, tags, false);
    case KxRM_GET:
        return KxWidgetGet(cl, obj, tags);
    case KxRM_COPY:
        return KxWidgetCopy(cl, obj, p1, p2, tags);
    case KxWGM_REFRESH:
        return KxRefresh(obj, wp);
    case KxWidgetMapChanges:
        return map_changes(obj, wp, tags);
    case KxWidgetUnmapChanges:
        return unmap_changes(obj, wp, tags);
    case KxWidgetDoMap:
        return do_map(obj, wp, p1, p2, arg);
    case KxAddChildren:
        return add_child(obj, wp, obj_of(arg));
    case KxRemChildren:
        return remove_child(wp, obj_of(arg));
    case KxRealize:
        return realize(obj, wp);
    case 41007:
    case 41010:
    case 41020:
    case 41021:
    case 41027:
    case 41028:
    case 41029:
        return 0;
    case KxWindowToScreen:
        return window_to_screen(obj, wp, point_of(tags));
    case KxScreenToWindow:
        return screen_to_window(obj, wp, point_of(tags));
    case KxWGM_TOPARENT:
        if (wp->parent) KxSendMsgA(wp->parent, KxWGM_TOPARENT, 0, 0, tags);
        return 0;
    case KxWGM_DRAG:
    case KxWGM_DROP:
    case KxWGM_CANDROP:
    case KxWGM_DRAGNOTIFY3:
    case KxWGM_DRAGNOTIFY2:
    case KxWGM_RECORD:
        return kxw::dnd_message(obj, wp, msg, p1, p2, tags);
    case KxDetach:
        return detach(obj, wp);
    case KxMakeName:
        return make_name(obj, p1, reinterpret_cast<char *>(arg));
    case KxFindByName:
        return w(find_by_name(obj, reinterpret_cast<const char *>(arg)));
    case KxGetExpandFlags:
        return wp->flags & (KxWGF_EXPANDWIDTH | KxWGF_EXPANDHEIGHT);
    case KxFindByNameAnywhere:
        return w(find_anywhere(obj, reinterpret_cast<const char *>(arg)));
    case KxWGM_SHOWING:
        return showing(wp);
    case KxPaletteChanged:
        to_children(wp, KxPaletteChanged, tags);
        return w(obj);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

namespace kxw {

KxCLASS *widget_class() {
    return registration.record();
}

Widget *part(KxOBJ obj) {
    return static_cast<Widget *>(kx::part_of(registration.record(), obj));
}

} // namespace kxw

extern "C" int KxRegisterWidgetClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(
                                       KxROOT_CLID, KxWIDGET_CLID, KxWidgetDispatch, sizeof(Widget),
                                       KxRCA_Name, "kxwidget", KxRCA_Description,
                                       "Graphical User Interface", KxRCA_Organization, "Tarnwell",
                                       KxRCA_Library, "kxkernel", KxRCA_ClassAttrs, class_tags,
                                       KxTAG_END);
                               })
               ? 1
               : 0;
}
