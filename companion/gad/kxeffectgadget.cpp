// The effect gadget base (845) of the gadget-library stand-in: the base of
// the settings gadgets of the image effects.  It keeps the word its
// subclasses may pass it as 845501.
#include "kxvaluegadget.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

const kxgad::ValueClass kBase{KxEFFECTGADGET_CLID, "KxImageEffectGadget", {KxEGA_Object}, 0,
                              KxEGM_USER, nullptr, &registration, &fail};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kBase, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterImageEffectGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kBase, app, dispatch);
}
