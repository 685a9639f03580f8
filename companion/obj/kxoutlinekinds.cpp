// The outline registry (1388) of the object-library stand-in: it records
// each kind of text outline it is told of in the trace.
#include "kxobj.h"
#include "kxregister.h"

namespace {

kx::ClassRegistration registration;

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    if (msg == KxORM_ADDKIND && KxIsClassRecord(obj)) {
        const char *name = reinterpret_cast<const char *>(tags);
        KxObjTrace("%u %u %u \"%s\"", static_cast<unsigned>(msg), static_cast<unsigned>(p1),
                   static_cast<unsigned>(p2), name ? name : "");
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterOutlineKindsClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxOUTLINEKINDS_CLID, dispatch,
                                                        0, KxRCA_Name, "kxoutlinekinds",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
