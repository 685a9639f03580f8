// The colour field (607) of the gadget-library stand-in: a colour, which it
// keeps a copy of, and a word its callers give it.
#include "kxvaluegadget.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

const kxgad::ValueClass kField{KxCOLORGADGET_CLID,
                               "KxColorGadget",
                               {KxCOGA_Flags},
                               0,
                               KxCOGM_USER,
                               nullptr,
                               &registration,
                               &fail,
                               KxCOGA_Value,
                               false,
                               3,
                               false};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kField, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterColorGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kField, app, dispatch);
}
