// The output settings windows of the image plug-ins: creation from a table
// of gadgets, the gadgets' changes written into the settings object, the
// settings object's changes shown in the gadgets.
#include "kxsetwin.h"
#include "kxdtype.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxpacker.h"

namespace kx::plugin::windows {

namespace {

Window *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Window *>(KxInstData(cl, obj)); }

KxOBJ obj_of(KxTAGDATA v) { return reinterpret_cast<KxOBJ>(v); }

KxTAGDATA map(KxOBJ gadget, KxULONG msg, KxOBJ window, KxULONG window_msg) {
    return KxSendMsg(gadget, msg, KxWGA_MapTarget, window, KxWGA_MapTargetMethod, window_msg,
                     KxTAG_END);
}

// A gadget made, held, inserted into the container and mapped to the
// window; false when any of it fails (the window is then deleted, which
// lets go of what was made).
bool add_gadget(const Gadget &g, KxOBJ window, Window *w, int index, KxOBJ container,
                const kx::ClassRegistration &r) {
    KxTAG tags[3 + kMaxRangeTags + 1] = {
        {KxWGA_Parent, kx::word(w->parent)},
        {KxGDA_Label, kx::word(r.text(g.label))},
        {KxGDA_Help, kx::word(r.text(g.help))},
    };
    int n = 3;
    for (const KxTAG &t : g.range)
        if (t.ident) tags[n++] = t;
    tags[n] = {KxTAG_END, 0};
    KxOBJ gadget = KxObjectCreateA(g.clid, tags);
    if (!gadget) return false;
    KxSendMsgA(gadget, KxRM_REF, 0, 0, nullptr);
    w->gadgets[index] = gadget;
    return KxSendMsg(container, KxGMM_INSERT, KxGMA_Slave, gadget, KxPKA_Anchor, g.anchor,
                     KxTAG_END) &&
           map(gadget, KxWidgetMapChanges, window, g.message);
}

KX_HANDLER KxTAGDATA create(const WindowClass &wc, KxCLASS *cl, KxOBJ rec, KxTAGDATA p1,
                            KxTAGDATA p2, KxTAG *tags) {
    const KxTAG *p = KxTagFind(KxWGA_Parent, tags);
    KxOBJ parent = p ? obj_of(p->value) : nullptr;
    if (wc.needs_parent && !parent) {
        const auto *text = reinterpret_cast<const char *>(
            KxSendClassMsgA(KxGADGET_CLID, KxRCM_GETSTR, 0, 0, nullptr));
        KX_ERROR(wc.module, "%s", text ? text : "");
        return 0;
    }
    KxOBJ obj = obj_of(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Window *w = own(cl, obj);
    w->parent = parent;
    KxOBJ container = obj_of(attr(obj, KxSWA_Container));
    for (size_t i = 0; i < wc.gadgets.size() && i < kMaxGadgets; ++i) {
        if (!add_gadget(wc.gadgets[i], obj, w, static_cast<int>(i), container, *wc.registration)) {
            KxObjectDelete(obj);
            return 0;
        }
    }
    // The creation tags have reached the base; of the window's own, the
    // parent is taken above and the visible flag starts set.
    w->visible = 1;
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA destroy(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, KxTAGDATA p1,
                             KxTAGDATA p2, KxTAG *tags) {
    Window *w = own(cl, obj);
    for (size_t i = 0; i < wc.gadgets.size() && i < kMaxGadgets; ++i) {
        KxOBJ gadget = w->gadgets[i];
        if (!gadget) continue;
        map(gadget, KxWidgetUnmapChanges, obj, wc.gadgets[i].message);
        // The gadget leaves the parent it joined with the window, which
        // would otherwise keep it after the window is gone.
        KxSendMsgA(gadget, KxDetach, 0, 0, nullptr);
        w->gadgets[i] = nullptr;
        KxSendMsgA(gadget, KxRM_UNREF, 0, 0, nullptr);
    }
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// A new parent goes to every gadget and to the base; the visible flag is
// kept by the windows that keep one, and goes on.
KX_HANDLER KxTAGDATA set(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Window *w = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) {
        if (t->ident == KxWGA_Parent) {
            KxOBJ parent = obj_of(t->value);
            if (parent == w->parent) return true;
            w->parent = parent;
            for (KxOBJ gadget : w->gadgets)
                if (gadget) KxSetAttrs(gadget, KxWGA_Parent, parent, KxTAG_END);
            return false;
        }
        if (t->ident == KxWGA_Visible && wc.own_visible) w->visible = t->value != 0;
        return false;
    });
}

KX_HANDLER KxTAGDATA update(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const auto changed = static_cast<KxULONG>(kx::word(tags));
    const bool through = wc.refresh(obj, *own(cl, obj), obj_of(attr(obj, KxWGA_Target)), changed);
    if (wc.refresh_gates_update && !through) return 0;
    return KxInheritA(cl, obj, KxRM_UPDATE, 0, 0, tags);
}

// A gadget's new value, written into the settings object.
KX_HANDLER KxTAGDATA changed(const Gadget &g, KxOBJ obj, KxTAGDATA value) {
    KxOBJ model = obj_of(attr(obj, KxWGA_Target));
    KxTAGDATA setting = value;
    if (model && (!g.to_setting || g.to_setting(value, &setting)))
        KxSetAttrs(model, g.setting, setting, KxTAG_END);
    return kx::word(obj);
}

} // namespace

KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    if (obj) KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

void show(KxOBJ gadget, KxULONG tag, KxTAGDATA value) {
    if (gadget) KxSetAttrs(gadget, tag, value, KxTAG_END);
}

void add_window(KxCLID window, KxCLID settings, const kx::ClassRegistration &registration) {
    kx::plugin::class_message(KxSETTINGSWINDOWS_CLID, KxSWM_ADDWINDOW, window, settings,
                              kx::word(registration.text(0)));
}

KxTAGDATA dispatch(const WindowClass &wc, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                   KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(wc, cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        // The catalogue is the class's: closed only for its own record.
        wc.registration->free_class(obj);
        return 0;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE: return destroy(wc, cl, obj, p1, p2, tags);
    case KxRM_COPY: return 0;
    case KxRM_SET: return set(wc, cl, obj, tags);
    case KxRM_UPDATE: return update(wc, cl, obj, tags);
    default: break;
    }
    for (const Gadget &g : wc.gadgets)
        if (msg == g.message) return changed(g, obj, kx::word(tags));
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace kx::plugin::windows
