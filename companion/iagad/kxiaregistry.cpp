// The interactor gadget registries of the interactor-gadget stand-in, for
// the interactive gadgets (1314) and the numeric ones (1303): each records
// which gadget class serves which interactor class in the trace, for tests
// to read.
#include "kxiagad.h"
#include "kxobj.h"
#include "kxregister.h"

namespace {

kx::ClassRegistration registration, numeric_registration;

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) {
        registration.free_class(obj);
        numeric_registration.free_class(obj);
    }
    if (msg == KxIGRM_ADDGADGET && KxIsClassRecord(obj)) {
        KxObjTrace("%u %u %u", static_cast<unsigned>(msg), static_cast<unsigned>(p1),
                   static_cast<unsigned>(kx::word(tags)));
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterIaGadgetRegistryClass(KxAPP *app) {
    return registration.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxIAGADGETREGISTRY_CLID, dispatch, 0, KxRCA_Name,
                             "kxiagadregistry", KxTAG_END);
    });
}

extern "C" int KxRegisterNumGadgetRegistryClass(KxAPP *app) {
    return numeric_registration.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxNUMGADGETREGISTRY_CLID, dispatch, 0, KxRCA_Name,
                             "kxnumgadregistry", KxTAG_END);
    });
}
