// The property window (167) of the gadget-library stand-in and the table
// that pairs a window class with the class of object it edits.
#include "kxgad.h"
#include "kxmodel.h"
#include "kxpacker.h"
#include "kxregister.h"

#include <utility>
#include <vector>

namespace {

kx::ClassRegistration registration;

// Window class for each edited class, in the order announced.
std::vector<std::pair<KxCLID, KxCLID>> windows;

struct PropWindow {
    KxOBJ content; // vertical packer, one reference held
    KxOBJ model;   // the edited object, followed; no reference held on it
    KxTAGDATA value, channels;
    KxTAGDATA refreshes;
    kx::Dependency dependency;
};

PropWindow *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<PropWindow *>(KxInstData(cl, obj));
}

// The window follows the edited object at once and referenced: the
// object's changes refresh it as they are made, and the unreference that
// names the object is how the window hears that it goes.  A new object is
// followed before the old one is left; one that cannot be followed leaves
// the old one shown.
bool show(KxOBJ obj, PropWindow *w, KxOBJ model) {
    if (!w->dependency.replace(obj, w->model, model, KxMDF_SYNC)) return false;
    w->model = model;
    return true;
}

bool set_item(KxOBJ obj, PropWindow *w, KxTAG *t) {
    switch (t->ident) {
    case KxWGA_Target: show(obj, w, reinterpret_cast<KxOBJ>(t->value)); return true;
    case KxPWA_Value: w->value = t->value; return true;
    case KxPWA_Channels: w->channels = t->value; return true;
    default: return false;
    }
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    PropWindow *w = own(cl, obj);
    w->content = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 0, KxTAG_END);
    if (!w->content) {
        KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    KxSendMsgA(w->content, KxRM_REF, 0, 0, nullptr);
    // A window that cannot follow the object it was made for is not made.
    bool followed = true;
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxWGA_Target)
            followed = show(obj, w, reinterpret_cast<KxOBJ>(t->value));
        else
            set_item(obj, w, t);
    }
    if (!followed) {
        w->dependency.begin_delete(obj);
        KxSendMsgA(w->content, KxRM_UNREF, 0, 0, nullptr);
        KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    PropWindow *w = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [w](KxTAG *t) {
        KxTAGDATA v;
        switch (t->ident) {
        case KxWGA_Target: v = kx::word(w->model); break;
        case KxPWA_Value: v = w->value; break;
        case KxPWA_ContentManager: v = kx::word(w->content); break;
        case KxPWA_ValueLayout: v = 0; break;
        case KxPWA_Channels: v = w->channels; break;
        case KxPWA_Refreshes: v = w->refreshes; break;
        default: return false;
        }
        kx::put(t, v);
        return true;
    });
}

// A change of the edited object: refreshed when the window says so.
KxTAGDATA update(KxOBJ obj, PropWindow *w, KxTAG *changed) {
    if (w->model && KxSendMsgA(obj, KxPWM_NEEDSREFRESH, 0, 0, changed))
        KxSendMsgA(obj, KxPWM_REFRESH, 0, 0, reinterpret_cast<KxTAG *>(w->model));
    return 1;
}

KxTAGDATA class_message(KxULONG msg, KxTAGDATA p1, KxTAGDATA p2) {
    const auto edited = static_cast<KxCLID>(msg == KxPWM_ADDWINDOWCLASS ? p2 : p1);
    for (auto &pair : windows) {
        if (pair.second != edited) continue;
        if (msg == KxPWM_WINDOWCLASSFOR) return pair.first;
        pair.first = static_cast<KxCLID>(p1);
        return 1;
    }
    if (msg == KxPWM_WINDOWCLASSFOR) return 0;
    windows.emplace_back(static_cast<KxCLID>(p1), edited);
    return 1;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        if (registration.owns(obj)) windows.clear();
        registration.free_class(obj);
        break;
    case KxPWM_ADDWINDOWCLASS:
    case KxPWM_WINDOWCLASSFOR:
        return KxIsClassRecord(obj) ? class_message(msg, p1, p2) : 0;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    PropWindow *w = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        w->dependency.begin_delete(obj);
        w->model = nullptr;
        if (w->content) KxSendMsgA(w->content, KxRM_UNREF, 0, 0, nullptr);
        w->content = nullptr;
        break;
    case KxRM_COPY: return 0;
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [obj, w](KxTAG *t) { return set_item(obj, w, t); });
    case KxRM_GET: return get(cl, obj, tags);
    case KxRM_UPDATE: return update(obj, w, tags);
    // The edited object's unreference names it: the window forgets it (the
    // argument is only compared) and the unreference goes up as any other.
    case KxRM_UNREF:
        if (!w->dependency.unref(tags)) return kx::word(obj);
        if (reinterpret_cast<KxOBJ>(tags) == w->model) w->model = nullptr;
        break;
    case KxPWM_NEEDSREFRESH: return 0;
    case KxPWM_REFRESH: ++w->refreshes; return 1;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterPropertyWindowClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterWidgetClass(app) || !KxRegisterPackerClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxWIDGET_CLID, KxPROPWINDOW_CLID, dispatch,
                                                        sizeof(PropWindow), KxRCA_Name,
                                                        "KxPropertyWindow", KxRCA_Organization,
                                                        "Tarnwell", KxTAG_END);
                               })
               ? 1
               : 0;
}
