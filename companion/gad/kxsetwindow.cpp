// The settings window bases of the gadget-library stand-in: the data-type
// settings window (554) and the animation settings window (571).  Both are
// gadgets that hold a packer for the window's gadgets and the settings
// object they show, whose dependent they are.
#include "kxgad.h"
#include "kxgadget.h"
#include "kxmodel.h"
#include "kxpacker.h"
#include "kxregister.h"

namespace {

// Two gadget classes share this code and differ only in id, name and registration. A window owns
// one reference on its packer and one on the shown object, and both are given back on deletion.
// Setting a target moves the reference and the dependency together, then the window sends itself
// an update; that and any update arriving from elsewhere end in the same counter.
kx::ClassRegistration datatype_registration;
kx::ClassRegistration anim_registration;

struct SettingsWindow {
    KxOBJ container; // vertical packer, one reference held
    KxOBJ model;     // 41518, one reference held; this window is its dependent
    KxTAGDATA updates;
    kx::Dependency dependency;
};

SettingsWindow *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<SettingsWindow *>(KxInstData(cl, obj));
}

KxTAGDATA send(KxOBJ to, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, const void *arg) {
    return KxSendMsgA(to, msg, p1, p2, reinterpret_cast<KxTAG *>(const_cast<void *>(arg)));
}

// The new settings object is taken before the old one is left, so that one
// replaced with itself stays; the window follows the new one at once.
void show(KxOBJ obj, SettingsWindow *w, KxOBJ model) {
    // Setting the same object again stops here, so its reference count and the dependency stay
    // untouched.
    if (model == w->model) return;
    if (model) send(model, KxRM_REF, 0, 0, nullptr);
    KxOBJ old = w->model;
    w->dependency.replace(obj, old, model, KxMDF_SYNC | KxMDF_NOREF);
    w->model = model;
    // The old object is released last, when the window already follows and stores the new one.
    // Going from A to B: B is referenced, the dependency moves, the model becomes B, then A loses
    // its reference.
    if (old) send(old, KxRM_UNREF, 0, 0, nullptr);
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    SettingsWindow *w = own(cl, obj);
    w->container = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 0, KxTAG_END);
    if (!w->container) {
        // Deletion runs through this class's destroy, which skips the null container.
        KxObjectDelete(obj);
        return 0;
    }
    send(w->container, KxRM_REF, 0, 0, nullptr);
    if (const KxTAG *t = KxTagFind(KxWGA_Target, tags))
        show(obj, w, reinterpret_cast<KxOBJ>(t->value));
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA destroy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    SettingsWindow *w = own(cl, obj);
    // The dependency ends while the window's reference still keeps the object alive; the
    // unreference after it may be the object's last.
    w->dependency.begin_delete(obj);
    if (w->model) send(w->model, KxRM_UNREF, 0, 0, nullptr);
    w->model = nullptr;
    if (w->container) send(w->container, KxRM_UNREF, 0, 0, nullptr);
    w->container = nullptr;
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    SettingsWindow *w = own(cl, obj);
    bool shown = false;
    const KxTAGDATA answer = kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) {
        if (t->ident != KxWGA_Target) return false;
        const auto model = reinterpret_cast<KxOBJ>(t->value);
        // Remembers a change at any point of the walk. With A shown and a list that targets B and
        // then A, this turns true at B and stays so.
        shown = shown || model != w->model;
        show(obj, w, model);
        return true;
    });
    // Sent once after the walk, however many targets the list had, and not at all when the window
    // ends up empty. It goes through the object's dispatcher, so a subclass can answer it.
    if (shown && w->model) send(obj, KxRM_UPDATE, 0, 0, nullptr);
    return answer;
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    SettingsWindow *w = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [w](KxTAG *t) {
        KxTAGDATA v;
        switch (t->ident) {
        case KxSWA_Container: v = kx::word(w->container); break;
        case KxWGA_Target: v = kx::word(w->model); break;
        case KxSWA_Updates: v = w->updates; break;
        default: return false;
        }
        kx::put(t, v);
        return true;
    });
}

template <kx::ClassRegistration *Registration>
KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        // The template argument selects the registration to release, since both classes run this
        // same body.
        Registration->free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    // A class record has no SettingsWindow, so it must leave here before the cases that use the
    // instance data.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE: return destroy(cl, obj, p1, p2, tags);
    // Copying is refused: the instance data holds two references and a dependency, and nothing
    // here would take them again for a second window.
    case KxRM_COPY: return 0;
    case KxRM_SET: return set(cl, obj, tags);
    case KxRM_GET: return get(cl, obj, tags);
    case KxRM_UPDATE: ++own(cl, obj)->updates; return 1;
    case KxRM_UNREF:
        // When the dependency turns the unreference down, the object itself is answered and the
        // message does not reach the superclass.
        if (!own(cl, obj)->dependency.unref(tags)) return kx::word(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

int register_window(kx::ClassRegistration &r, KxAPP *app, KxCLID id, const char *name,
                    KxDISPATCHER d) {
    return r.define(app, {KxRegisterGadgetClass, KxRegisterPackerClass}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(KxGADGET_CLID, id, d, sizeof(SettingsWindow), KxRCA_Name, name,
                             KxRCA_Organization, "Tarnwell", KxRCA_Library, "kxgad", KxTAG_END);
    });
}

} // namespace

extern "C" int KxRegisterDataTypeGadgetClass(KxAPP *app) {
    return register_window(datatype_registration, app, KxDATATYPEGADGET_CLID, "KxDataTypeGadget",
                           dispatch<&datatype_registration>);
}

extern "C" int KxRegisterAnimSettingsGadgetClass(KxAPP *app) {
    return register_window(anim_registration, app, KxANIMSETTINGSGADGET_CLID,
                           "KxAnimSettingsGadget", dispatch<&anim_registration>);
}
