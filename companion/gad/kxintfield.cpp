// The integer field (35) of the gadget-library stand-in: any integer.
#include "kxvaluegadget.h"

namespace {

// Describes the integer field in one constant table, which both the dispatcher and the
// registration pass to the shared value-gadget code.
kx::ClassRegistration registration;
kxstandin::FailCreation fail;

// Null stands where the cycle gives its index check, so no test of the user's value is supplied.
const kxgad::ValueClass kField{KxINTFIELD_CLID, "KxIntFieldGadget", {KxIFA_Value}, 0,
                               KxIFM_USER, nullptr, &registration, &fail};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kField, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterIntFieldGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kField, app, dispatch);
}
