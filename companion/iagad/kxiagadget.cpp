// The interactor gadget base (1320) of the interactor-gadget stand-in and
// the interactor gadget (1342) on it.  The base holds the packer its
// subclasses put their controls in, follows the interactor and the
// container it shows, and turns their changes into updates its subclasses
// accept or not.
#include "kxiagad.h"
#include "kxgadget.h"
#include "kxmodel.h"
#include "kxpacker.h"
#include "kxregister.h"
#include "kxwidget.h"

namespace {

// Gives an interactor's controls a gadget to live in and keeps it linked to what it shows. create
// makes the packer first and only then applies the remaining tags. Later a KxRM_UPDATE becomes a
// question and, if accepted, an update; both are sent to the object, not called, so a subclass's
// dispatcher sees them first. The two subclasses add one word or nothing and pass the rest up.
kx::ClassRegistration base_registration, gadget_registration, numeric_registration;

struct IaGadget {
    KxOBJ manager;    // packer, one reference held
    KxOBJ interactor; // followed, no reference held on it
    KxOBJ container;  // followed, no reference held on it
    KxTAGDATA field_target, model, orientation;
    KxTAGDATA updates, last_change;
    kx::Dependency dependency;
};

IaGadget *own(KxCLASS *cl, KxOBJ obj) { return static_cast<IaGadget *>(KxInstData(cl, obj)); }

// Narrows to the packer's two values: 1 stays 1, while 0, 2 or anything else becomes 0. The gadget
// itself keeps and answers the value as given, so 2 reads back as 2.
KxTAGDATA packer_orientation(KxTAGDATA orientation) { return orientation == 1 ? 1 : 0; }

// A new model is followed before the old one is left; one that cannot be
// followed leaves the old one in place.
void follow(KxOBJ obj, IaGadget *g, KxOBJ *slot, KxOBJ model) {
    if (g->dependency.replace(obj, *slot, model, KxMDF_SYNC)) *slot = model;
}

bool set_item(KxOBJ obj, IaGadget *g, const KxTAG *t) {
    switch (t->ident) {
    case KxIGA_Interactor: follow(obj, g, &g->interactor, reinterpret_cast<KxOBJ>(t->value)); return true;
    case KxIGA_Container: follow(obj, g, &g->container, reinterpret_cast<KxOBJ>(t->value)); return true;
    case KxIGA_FieldTarget: g->field_target = t->value; return true;
    case KxWGA_Target: g->model = t->value; return true;
    case KxWGA_Orientation:
        g->orientation = t->value;
        if (g->manager)
            KxSetAttrs(g->manager, KxPKA_Orientation, packer_orientation(t->value), KxTAG_END);
        return true;
    default: return false;
    }
}

bool get_item(IaGadget *g, KxTAG *t) {
    KxTAGDATA v;
    switch (t->ident) {
    case KxIGA_Interactor: v = kx::word(g->interactor); break;
    case KxIGA_Container: v = kx::word(g->container); break;
    case KxIGA_Manager: v = kx::word(g->manager); break;
    case KxIGA_FieldTarget: v = g->field_target; break;
    case KxWGA_Target: v = g->model; break;
    case KxWGA_Orientation: v = g->orientation; break;
    case KxIGA_Updates: v = g->updates; break;
    case KxIGA_LastChange: v = g->last_change; break;
    default: return false;
    }
    kx::put(t, v);
    return true;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    IaGadget *g = own(cl, obj);
    g->orientation = 1;
    // Looked up ahead of the other tags because the packer is created with it; the loop below
    // skips the tag for that reason.
    if (const KxTAG *t = KxTagFind(KxWGA_Orientation, tags)) g->orientation = t->value;
    g->manager = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation,
                                packer_orientation(g->orientation), KxTAG_END);
    if (!g->manager) {
        // Sent to the superclass only: no model is followed and no packer held yet, so this
        // class's own delete work has nothing to undo.
        KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    // This is the reference that KxRM_DELETE gives back with KxRM_UNREF.
    KxSendMsgA(g->manager, KxRM_REF, 0, 0, nullptr);
    // Models are followed last, when the packer exists and no later step can fail and leave a
    // half-made gadget linked to them.
    for (KxTAG *t : kx::Tags(tags))
        if (t->ident != KxWGA_Orientation) set_item(obj, g, t);
    return kx::word(obj);
}

KxTAGDATA base_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: base_registration.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    IaGadget *g = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        // The links are dealt with before the slots are cleared and the packer is let go. Nulling
        // the manager matters too: the orientation case tests it before passing a value on.
        g->dependency.begin_delete(obj);
        g->interactor = g->container = nullptr;
        if (g->manager) KxSendMsgA(g->manager, KxRM_UNREF, 0, 0, nullptr);
        g->manager = nullptr;
        break;
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [obj, g](KxTAG *t) { return set_item(obj, g, t); });
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [g](KxTAG *t) { return get_item(g, t); });
    case KxRM_UPDATE:
        // With a subclass that answers 1 and passes the update up, updates goes from 0 to 1; with
        // the base's own answer of 0 nothing is counted. The message is answered with 1 either
        // way.
        if (KxSendMsgA(obj, KxIGM_NEEDSUPDATE, 0, 0, tags))
            KxSendMsgA(obj, KxIGM_UPDATE, 0, 0, tags);
        return 1;
    case KxIGM_NEEDSUPDATE: return 0;
    case KxIGM_UPDATE:
        ++g->updates;
        // Kept as a number to compare or report; the tag it points to belongs to the sender and
        // may be gone by the time it is read.
        g->last_change = kx::word(tags);
        return 1;
    // A followed model's unreference names it: the gadget forgets it (the
    // argument is only compared) and the unreference goes up as any other.
    case KxRM_UNREF:
        // A false answer ends the message here, before the slots are touched and without reaching
        // the superclass.
        if (!g->dependency.unref(tags)) return kx::word(obj);
        // Two separate tests, since one object may be both interactor and container, and then both
        // slots must be cleared.
        if (reinterpret_cast<KxOBJ>(tags) == g->interactor) g->interactor = nullptr;
        if (reinterpret_cast<KxOBJ>(tags) == g->container) g->container = nullptr;
        break;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

struct InteractorGadget {
    KxTAGDATA controls; // 1342502
};

KxTAGDATA gadget_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    switch (msg) {
    case KxRCM_FREECLASS: gadget_registration.free_class(obj); break;
    case KxRM_CREATE: {
        // The superclass makes the object first; the result, not obj, holds the instance data, as
        // obj is the class record here.
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (o)
            if (const KxTAG *t = KxTagFind(KxIGA_Controls, tags))
                static_cast<InteractorGadget *>(KxInstData(cl, o))->controls = t->value;
        return kx::word(o);
    }
    case KxRM_SET:
    case KxRM_GET:
        // A class record has no InteractorGadget data, so its attributes are left to the classes
        // above.
        if (KxIsClassRecord(obj)) break;
        return kx::walk_attrs(cl, obj, msg, tags, [cl, obj, msg](KxTAG *t) {
            if (t->ident != KxIGA_Controls) return false;
            auto *g = static_cast<InteractorGadget *>(KxInstData(cl, obj));
            if (msg == KxRM_SET)
                g->controls = t->value;
            else
                kx::put(t, g->controls);
            return true;
        });
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterIaGadgetClass(KxAPP *app) {
    // The packer class is listed beside the superclass because create makes a packer for each
    // gadget.
    return base_registration.define(
        app, {KxRegisterGadgetClass, KxRegisterPackerClass}, {}, [](KxLOCALESTR *) {
            return KxClassCreate(KxGADGET_CLID, KxIAGADGET_CLID, base_dispatch, sizeof(IaGadget),
                                 KxRCA_Name, "KxIaGadget", KxRCA_Organization, "Tarnwell",
                                 KxRCA_Library, "kxiagad", KxTAG_END);
        });
}

extern "C" int KxRegisterInteractorGadgetClass(KxAPP *app) {
    return gadget_registration.define(app, {KxRegisterIaGadgetClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxIAGADGET_CLID, KxINTERACTORGADGET_CLID, gadget_dispatch,
                             sizeof(InteractorGadget), KxRCA_Name, "KxInteractorGadget",
                             KxRCA_Organization, "Tarnwell", KxRCA_Library, "kxiagad",
                             KxTAG_END);
    });
}

namespace {

// The numeric interactor gadget (1323): the base's, nothing of its own.
KxTAGDATA numeric_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) numeric_registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterNumInteractorGadgetClass(KxAPP *app) {
    return numeric_registration.define(app, {KxRegisterIaGadgetClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxIAGADGET_CLID, KxNUMIAGADGET_CLID, numeric_dispatch, 0, KxRCA_Name,
                             "KxNumInteractorGadget", KxRCA_Organization, "Tarnwell",
                             KxRCA_Library, "kxiagad", KxTAG_END);
    });
}

extern "C" int KxIaGadSetup(KxAPP *app) {
    // The base 1320 is not named, since both gadget classes list its registration. Every step runs
    // even after a failure, and the bitwise and needs answers of 0 or 1.
    int ok = KxRegisterInteractorGadgetClass(app);
    ok &= KxRegisterNumInteractorGadgetClass(app);
    ok &= KxRegisterIaGadgetRegistryClass(app);
    ok &= KxRegisterNumGadgetRegistryClass(app);
    return ok;
}
