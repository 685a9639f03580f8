// The link gadget (1298): the link interactor's gadget, with no controls of
// its own.  It keeps what it shows and hands it to the gadget base.
#include "kxgadget.h"
#include "kxiagad.h"
#include "kxlink.h"
#include "kxregister.h"
#include "kxwidget.h"

namespace {

// Registers a gadget class that adds four remembered values to the interactor gadget base.
// Creation and later sets both pass their items through keep, which copies the ones it knows into
// the instance data, while the base still receives the full list. The dispatcher settles
// class-wide messages before it touches instance data.
kx::ClassRegistration registration;

struct LinkGadget {
    KxTAGDATA parent, interactor, model, container;
};

LinkGadget *own(KxCLASS *cl, KxOBJ obj) { return static_cast<LinkGadget *>(KxInstData(cl, obj)); }

// One item: kept when it is the gadget's; it goes on up all the same.
void keep(LinkGadget *g, const KxTAG *t) {
    switch (t->ident) {
    case KxWGA_Parent:
        if (g->parent != t->value) g->parent = t->value;
        break;
    case KxIGA_Interactor: g->interactor = t->value; break;
    case KxWGA_Target: g->model = t->value; break;
    case KxIGA_Container: g->container = t->value; break;
    default: break;
    }
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // The empty controls item is placed ahead of the caller's list, which is chained on unchanged
    // through KxTAG_MORE.
    KxTAG head[] = {{KxIGA_Controls, 0}, {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, head));
    if (!obj) return 0;
    // Instance data exists only once the superclass has made the object, so the caller's items are
    // read a second time here.
    LinkGadget *g = own(cl, obj);
    for (KxTAG *t : kx::Tags(tags)) keep(g, t);
    return kx::word(obj);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    default: break;
    }
    // Class records leave here because own below expects an instance. A free-class message also
    // arrives here after its catalogue is closed.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET:
        for (KxTAG *t : kx::Tags(tags)) keep(own(cl, obj), t);
        break;
    case KxIGM_NEEDSUPDATE:
        // A zero argument is answered with 1 at once; any other value is left to the base.
        if (kx::word(tags) == 0) return 1;
        break;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterIaLinkGadgetClass(KxAPP *app) {
    // The base gadget class is listed as a prerequisite because KxClassCreate derives from it.
    return registration.define(app, {KxRegisterInteractorGadgetClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxINTERACTORGADGET_CLID, KxLINKGADGET_CLID, dispatch,
                             sizeof(LinkGadget), KxRCA_Name, "jxlink", KxRCA_Organization,
                             "Tarnwell", KxRCA_Library, "kxlink", KxTAG_END);
    });
}
