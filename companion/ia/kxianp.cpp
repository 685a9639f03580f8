// The N-point interactor (121) of the interactor-library stand-in: the
// points the user places, one after the other.  A move puts the current
// point (the one after those entered) where the stand-in's argument says;
// entering it counts it; undo drops the last; accept and cancel start over.
#include "kxia.h"
#include "kxregister.h"

namespace {

kx::ClassRegistration registration;

struct Np {
    KxVECTOR points[KxNP_MAXPOINTS];
    KxTAGDATA n; // points entered
};

Np *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Np *>(KxInstData(cl, obj)); }

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Np *np = own(cl, obj);
    switch (msg) {
    case KxIAM_MOVE:
        if (const auto *at = reinterpret_cast<const KxVECTOR *>(tags); at && np->n < KxNP_MAXPOINTS)
            np->points[np->n] = *at;
        return 1;
    case KxIAM_ENTER:
        if (np->n < KxNP_MAXPOINTS) ++np->n;
        return 1;
    case KxIAM_UNDO:
        if (np->n > 0) --np->n;
        return 1;
    case KxIAM_ACCEPT:
    case KxIAM_CANCEL: np->n = 0; break;
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [np](KxTAG *t) {
            if (t->ident == KxNPA_Points)
                kx::put(t, kx::word(np->points));
            else if (t->ident == KxNPA_Count)
                kx::put(t, np->n);
            else
                return false;
            return true;
        });
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterIaNpClass(KxAPP *app) {
    return registration.define(app, {KxRegisterInteractorClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxINTERACTOR_CLID, KxIANP_CLID, dispatch, sizeof(Np), KxRCA_Name,
                             "KxIaNp", KxRCA_Organization, "Tarnwell", KxRCA_Library, "kxia",
                             KxTAG_END);
    });
}
