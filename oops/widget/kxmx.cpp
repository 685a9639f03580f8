// The exclusive group kxmx (181): one of the selectable gadgets of a
// geometry manager is the chosen one.  The members are not stored: at every
// use they are the gadgets that the manager's enumeration (24004) reports,
// which sends each back to the group as a per-member step.  A click on a
// member reaches the group through the change record the group mapped on
// it, and the group reports the member's ordinal to its value target and
// change records.
#include "kxmx.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxwidget_int.h"

namespace {

using kxw::as_tags;
using kxw::put;

kx::ClassRegistration registration;

struct Mx {
    KxLONG set_selection; // 181501
    KxOBJ manager;        // 181503, one reference held
    KxOBJ current;        // 181500, no reference
    KxLONG ordinal;       // 395500, -1 for none
    KxTAGDATA reserved;   // 181502, never written
    KxOBJ parent;         // 41500, the copy that tells a change
};

// The per-member steps' records.
struct Activation {
    KxOBJ gadget;
    const Mx *mx;
    KxLONG count;
    KxLONG ordinal;
    bool found;
};
struct Search {
    KxOBJ found;
    KxLONG count;
    KxLONG n;
};
struct SetRecord {
    KxLONG n;
    KxLONG count;
    KxTAG *tags;
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

Mx *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Mx *>(KxInstData(cl, obj));
}

bool selectable(KxOBJ gadget) {
    KxTAGDATA v = 0;
    KxGetAttrs(gadget, KxGDA_Selectable, &v, KxTAG_END);
    return v != 0;
}

// Every gadget of the manager is sent msg with record as argument, until
// one answers 0.  Nothing without a manager.
void each_gadget(KxOBJ obj, const Mx *mx, KxULONG msg, KxTAGDATA record) {
    if (mx->manager) KxSendMsgA(mx->manager, KxEnumGadgets, w(obj), msg, as_tags(record));
}

// The group's change record on a member: a change of the member sends the
// group KxMXM_ACTIVATE with the member itself.
void toggle_member(KxOBJ obj, KxOBJ member, bool on) {
    KxTAG map[] = {{KxWGA_MapTarget, w(obj)},
                   {KxWGA_MapTargetMethod, KxMXM_ACTIVATE},
                   {KxWGA_MapSourceAttr, KxRA_Self},
                   {KxTAG_END, 0}};
    // Unmapping takes every member, selectable now or not: a record left
    // behind would send clicks to a group that is gone.
    if (!on)
        KxSendMsgA(member, KxWidgetUnmapChanges, 0, 0, map);
    else if (selectable(member))
        KxSendMsgA(member, KxWidgetMapChanges, 0, 0, map);
}

KxTAGDATA step_activate(KxOBJ member, Activation *a) {
    if (!member || !selectable(member)) return 1;
    const bool chosen = member == a->gadget;
    if (a->mx->set_selection)
        KxSetAttrs(member, KxGDA_Selected, chosen ? 1 : 0, KxGDA_Selected2, chosen ? 1 : 0,
                   KxTAG_END);
    else if (!chosen)
        KxSetAttrs(member, KxGDA_Selected, 0, KxTAG_END);
    if (chosen) {
        a->found = true;
        a->ordinal = a->count;
    }
    ++a->count;
    return 1;
}

KxTAGDATA step_search(KxOBJ member, Search *s) {
    if (!member || !selectable(member)) return 1;
    if (s->count == s->n) {
        s->found = member;
        return 0;
    }
    ++s->count;
    return 1;
}

KxTAGDATA step_set(KxOBJ gadget, SetRecord *r) {
    if (r->count == r->n) {
        KxSendMsgA(gadget, KxRM_SET, 0, 0, r->tags);
        return 0;
    }
    ++r->count;
    return 1;
}

// A group without manager has no members: its choices change nothing.
void activate(KxOBJ obj, Mx *mx, KxOBJ gadget, bool notify) {
    if (!mx->manager) return;
    Activation a{gadget, mx, 0, 0, false};
    each_gadget(obj, mx, KxMXM_ACTIVATEGADGET, w(&a));
    mx->current = a.found ? gadget : nullptr;
    mx->ordinal = a.found ? a.ordinal : -1;
    if (notify) KxSendMsgA(obj, KxWidgetDoMap, 0, 0, as_tags(w(mx->ordinal)));
}

void activate_by_ordinal(KxOBJ obj, Mx *mx, KxLONG n) {
    if (!mx->manager) return;
    Search s{nullptr, 0, n};
    if (n != -1) each_gadget(obj, mx, KxMXM_ACTIVATEBYORDNUM, w(&s));
    activate(obj, mx, s.found, false);
}

void map_members(KxOBJ obj, const Mx *mx, bool on) {
    each_gadget(obj, mx, KxMXM_TOGGLEGADGET, on ? 1 : 0);
}

// The records on the current manager's members go first, so that a member
// never has two and the old manager's members none.
void set_manager(KxOBJ obj, Mx *mx, KxOBJ manager) {
    map_members(obj, mx, false);
    if (manager != mx->manager) {
        if (manager) KxSendMsgA(manager, KxRM_REF, 0, 0, nullptr);
        KxOBJ old = mx->manager;
        mx->manager = manager;
        if (old) KxSendMsgA(old, KxRM_UNREF, 0, 0, nullptr);
    }
    map_members(obj, mx, true);
}

bool manager_geometry(KxULONG ident, bool set) {
    switch (ident) {
    case KxWGA_X:
    case KxWGA_Y:
    case KxWGA_Width:
    case KxWGA_Height:
        return true;
    case KxWGA_Visible:
        return set;
    case KxWGA_MinWidth:
    case KxWGA_MinHeight:
    case KxWGA_AlignX:
    case KxWGA_AlignY:
        return !set;
    default:
        return false;
    }
}

bool set_item(KxOBJ obj, Mx *mx, KxTAG *t) {
    if (manager_geometry(t->ident, true)) {
        if (mx->manager) KxSetAttrs(mx->manager, t->ident, t->value, KxTAG_END);
        return true;
    }
    switch (t->ident) {
    case KxMXA_Current:
        activate(obj, mx, reinterpret_cast<KxOBJ>(t->value), false);
        return true;
    case KxMXA_SetSelection:
        mx->set_selection = t->value ? 1 : 0;
        return true;
    case KxMXA_Manager:
        set_manager(obj, mx, reinterpret_cast<KxOBJ>(t->value));
        return true;
    case KxCHA_Ordinal:
        activate_by_ordinal(obj, mx, static_cast<KxLONG>(t->value));
        return true;
    case KxWGA_Parent:
        if (reinterpret_cast<KxOBJ>(t->value) == mx->parent) return true;
        mx->parent = reinterpret_cast<KxOBJ>(t->value);
        each_gadget(obj, mx, KxMXM_SETTOCHILD, w(t));
        return false;
    case KxGDA_Disabled: {
        KxTAG one[2] = {*t, {KxTAG_END, 0}};
        each_gadget(obj, mx, KxMXM_SETGADGETATTRS, w(one));
        return true;
    }
    default:
        return false;
    }
}

bool get_item(const Mx *mx, KxTAG *t) {
    if (manager_geometry(t->ident, false)) {
        KxTAGDATA v = 0;
        if (mx->manager) KxGetAttrs(mx->manager, t->ident, &v, KxTAG_END);
        put(t, v);
        return true;
    }
    switch (t->ident) {
    case KxMXA_Current:
        put(t, w(mx->current));
        return true;
    case KxMXA_SetSelection:
        put(t, w(mx->set_selection));
        return true;
    case KxMXA_Reserved:
        put(t, 0);
        return true;
    case KxMXA_Manager:
        put(t, w(mx->manager));
        return true;
    case KxCHA_Ordinal:
        put(t, w(mx->ordinal));
        return true;
    default:
        return false;
    }
}

KX_HANDLER KxTAGDATA KxMxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Mx *mx = own(cl, obj);
    KxTAGDATA set_selection = 0, manager = 0, ordinal = 0, parent = 0;
    KxTagGet(tags, KxMXA_SetSelection, &set_selection, KxMXA_Manager, &manager, KxCHA_Ordinal,
             &ordinal, KxWGA_Parent, &parent, KxTAG_END);
    mx->set_selection = set_selection ? 1 : 0;
    mx->ordinal = static_cast<KxLONG>(ordinal);
    mx->parent = reinterpret_cast<KxOBJ>(parent);
    mx->current = nullptr;
    if (manager) set_manager(obj, mx, reinterpret_cast<KxOBJ>(manager));
    return w(obj);
}

KX_HANDLER KxTAGDATA KxMxDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    Mx *mx = own(cl, obj);
    if (KxOBJ manager = mx->manager) {
        map_members(obj, mx, false);
        mx->manager = nullptr;
        KxSendMsgA(manager, KxRM_UNREF, 0, 0, nullptr);
    }
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// A copy holds a reference of its own on the manager; its members are not
// mapped to it and it has chosen nothing.
KX_HANDLER KxTAGDATA KxMxCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    Mx *mx = own(cl, copy);
    mx->current = nullptr;
    mx->ordinal = -1;
    mx->parent = nullptr;
    if (mx->manager) KxSendMsgA(mx->manager, KxRM_REF, 0, 0, nullptr);
    return w(copy);
}

KxTAGDATA KxMxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxMxCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Mx *mx = own(cl, obj);
    const auto member = reinterpret_cast<KxOBJ>(p1);
    const auto arg = reinterpret_cast<KxTAGDATA>(tags);
    switch (msg) {
    case KxRM_DELETE:
        return KxMxDelete(cl, obj, p1, p2, tags);
    case KxRM_COPY:
        return KxMxCopy(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) { return set_item(obj, mx, t); });
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [mx](KxTAG *t) { return get_item(mx, t); });
    case KxMXM_ACTIVATE:
        activate(obj, mx, reinterpret_cast<KxOBJ>(arg), true);
        return 1;
    case KxMXM_TOGGLEGADGET:
        if (member) toggle_member(obj, member, arg != 0);
        return 1;
    case KxMXM_ACTIVATEGADGET:
        return arg ? step_activate(member, reinterpret_cast<Activation *>(arg)) : 0;
    case KxMXM_ACTIVATEBYORDNUM:
        return arg ? step_search(member, reinterpret_cast<Search *>(arg)) : 0;
    case KxMXM_SETGADGET:
        return arg ? step_set(member, reinterpret_cast<SetRecord *>(arg)) : 0;
    case KxMXM_SETBYORDNUM: {
        SetRecord r{static_cast<KxLONG>(p1), 0, tags};
        each_gadget(obj, mx, KxMXM_SETGADGET, w(&r));
        return 1;
    }
    case KxMXM_SETGADGETATTRS:
        if (member) KxSendMsgA(member, KxRM_SET, 0, 0, tags);
        return 1;
    case KxMXM_SETTOCHILD:
        if (member && tags) KxSetAttrs(member, tags->ident, tags->value, KxTAG_END);
        return 1;
    case KxWGM_REFRESH:
        return mx->manager ? KxSendMsgA(mx->manager, KxWGM_REFRESH, 0, 0, tags) : 0;
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterMxClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterGadgetClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxGADGET_CLID, KxMX_CLID, KxMxDispatch,
                                                        sizeof(Mx), KxRCA_Name, "kxmx", KxTAG_END);
                               })
               ? 1
               : 0;
}
