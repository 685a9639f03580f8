// The empty gadget class kxspgdgt (43): no data and no behaviour of its own;
// everything goes to the gadget base.
#include "kxgadget.h"
#include "kxregister.h"
#include "kxroot.h"

namespace {

kx::ClassRegistration registration;

KxTAGDATA KxSpgadgetDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    switch (msg) {
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        break;
    case KxRM_SET:
    case KxRM_GET:
        // Each tag goes up on its own; the answer is the last one not handled.
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *) { return false; });
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterSPGadgetClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterGadgetClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxGADGET_CLID, KxSPGADGET_CLID,
                                                        KxSpgadgetDispatch, 0, KxRCA_Name,
                                                        "kxspgdgt", KxRCA_Organization, "Tarnwell",
                                                        KxRCA_Library, "kxkernel", KxTAG_END);
                               })
               ? 1
               : 0;
}
