// The font gadget (590) of the window-library stand-in, a gadget: the empty
// base of the gadgets that choose a font file.  Its subclasses answer the
// font file's name.
#include "kxoops.h"
#include "kxregister.h"
#include "kxwindow.h"

namespace {

kx::ClassRegistration registration;

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterFontGadgetClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterGadgetClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxGADGET_CLID, KxFONTGADGET_CLID, dispatch,
                                                        0, KxRCA_Name, "kxfontgadget",
                                                        KxRCA_Organization, "Tarnwell", KxTAG_END);
                               })
               ? 1
               : 0;
}
