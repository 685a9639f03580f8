// The check box (28) of the gadget-library stand-in: its value is 0 or 1.
#include "kxvaluegadget.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

bool take(const kxgad::ValueGadget &, KxTAGDATA *v) {
    *v = *v ? 1 : 0;
    return true;
}

const kxgad::ValueClass kCheckBox{KxCHECKBOX_CLID, "KxCheckBoxGadget", {KxCBA_Value}, 0,
                                  KxCBM_USER, take, &registration, &fail};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kCheckBox, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterCheckBoxClass(KxAPP *app) {
    return kxgad::register_value_class(kCheckBox, app, dispatch);
}
