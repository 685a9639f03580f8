// The output gadget class of the gadget-library stand-in: a gadget with
// nothing of its own, registered with the settings windows.
#include "kxgad.h"
#include "kxgadget.h"
#include "kxregister.h"

namespace {

// Registers a gadget subclass that keeps no instance data and leaves every message to the gadget
// class, stepping in only to tell the registration when the class is freed.
kx::ClassRegistration registration;

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterOutputGadgetClass(KxAPP *app) {
    if (registration.registered()) return 1;
    // The gadget class is named as superclass below, so it must exist first; if it cannot be
    // registered the answer is 0 and no class is created.
    if (!KxRegisterGadgetClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxGADGET_CLID, KxOUTPUTGADGET_CLID,
                                                        dispatch, 0, KxRCA_Name,
                                                        "KxOutputGadget", KxRCA_Organization,
                                                        "Tarnwell", KxRCA_Library, "kxgad",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
