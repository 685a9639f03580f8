// The choice button (32) of the gadget-library stand-in: labels and the
// chosen ordinal; a user chooses one of the labels, and a click takes the
// next one.  It is an operating-system gadget (26) when the window library
// is there to make one, else a plain gadget.
#include "kxvaluegadget.h"
#include "kxmx.h"
#include "kxwindow.h"

// The window library binds at load time: without it the choice is a plain
// gadget.
#pragma weak KxRegisterOSGadgetClass

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

KxTAGDATA label_count(const kxgad::ValueGadget &g) {
    const auto *labels = reinterpret_cast<const char *const *>(g.values[0]);
    KxTAGDATA count = 0;
    while (labels && labels[count]) ++count;
    return count;
}

bool take(const kxgad::ValueGadget &g, KxTAGDATA *v) { return *v < label_count(g); }

const kxgad::ValueClass kChoice{KxCHOICE_CLID, "KxChoiceGadget", {KxCHA_Labels, KxCHA_Ordinal}, 1,
                                KxCGM_USER, take, &registration, &fail};

// A click takes the label after the chosen one, the first after the last
// (or when none is chosen), and reports it as a user's choice.
KxTAGDATA click(KxCLASS *cl, KxOBJ obj) {
    const auto *g = static_cast<const kxgad::ValueGadget *>(KxInstData(cl, obj));
    const KxTAGDATA count = label_count(*g);
    if (!count) return 0;
    const KxTAGDATA chosen = g->values[1];
    const KxTAGDATA next = chosen + 1 < count ? chosen + 1 : 0;
    return KxSendMsgA(obj, KxCGM_USER, 0, 0, reinterpret_cast<KxTAG *>(next));
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxCGM_CLICK && !KxIsClassRecord(obj)) return click(cl, obj);
    return kxgad::value_dispatch(kChoice, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterChoiceGadgetClass(KxAPP *app) {
    if (!registration.registered() && KxRegisterOSGadgetClass && KxRegisterOSGadgetClass(app))
        return kxgad::register_value_class(kChoice, app, dispatch, KxOSGADGET_CLID,
                                           KxRegisterOSGadgetClass);
    return kxgad::register_value_class(kChoice, app, dispatch);
}
