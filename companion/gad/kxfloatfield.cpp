// The number field (68) of the gadget-library stand-in: one double, which
// it keeps a copy of, and the words its callers give it.
#include "kxvaluegadget.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

const kxgad::ValueClass kField{KxFLOATGADGET_CLID,
                               "KxFloatGadget",
                               {KxNFA_Target, KxNFA_Units, KxNFA_Minimum, KxNFA_Increment,
                                KxNFA_Flag, KxGDA_Disabled, KxGDA_Flag0, KxGDA_Flag1},
                               0,
                               KxNFM_USER,
                               nullptr,
                               &registration,
                               &fail,
                               KxNFA_Value,
                               true};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kField, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterFloatGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kField, app, dispatch);
}
