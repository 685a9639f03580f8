// The check box (28) of the gadget-library stand-in: its value is 0 or 1,
// and a click turns it over.  It is an operating-system gadget (26) when
// the window library is there to make one, else a plain gadget.
#include "kxvaluegadget.h"
#include "kxwindow.h"

// The window library binds at load time: without it the check box is a
// plain gadget.
#pragma weak KxRegisterOSGadgetClass

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

bool take(const kxgad::ValueGadget &, KxTAGDATA *v) {
    *v = *v ? 1 : 0;
    return true;
}

const kxgad::ValueClass kCheckBox{KxCHECKBOX_CLID, "KxCheckBoxGadget", {KxCBA_Value}, 0,
                                  KxCBM_USER, take, &registration, &fail};

// A click turns the value over and reports it as a user's change.
KxTAGDATA click(KxCLASS *cl, KxOBJ obj) {
    const auto *g = static_cast<const kxgad::ValueGadget *>(KxInstData(cl, obj));
    return KxSendMsgA(obj, KxCBM_USER, 0, 0, reinterpret_cast<KxTAG *>(g->values[0] ? 0 : 1));
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxCBM_CLICK && !KxIsClassRecord(obj)) return click(cl, obj);
    return kxgad::value_dispatch(kCheckBox, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterCheckBoxClass(KxAPP *app) {
    if (!registration.registered() && KxRegisterOSGadgetClass && KxRegisterOSGadgetClass(app))
        return kxgad::register_value_class(kCheckBox, app, dispatch, KxOSGADGET_CLID,
                                           KxRegisterOSGadgetClass);
    return kxgad::register_value_class(kCheckBox, app, dispatch);
}
