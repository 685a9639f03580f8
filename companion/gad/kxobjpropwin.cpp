// The object property window (677) of the gadget-library stand-in: a
// property window with nothing of its own.
#include "kxgad.h"
#include "kxregister.h"

namespace {

kx::ClassRegistration registration;

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterObjectPropertyWindowClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterPropertyWindowClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxPROPWINDOW_CLID, KxOBJPROPWINDOW_CLID,
                                                        dispatch, 0, KxRCA_Name,
                                                        "KxObjectPropertyWindow",
                                                        KxRCA_Organization, "Tarnwell", KxTAG_END);
                               })
               ? 1
               : 0;
}
