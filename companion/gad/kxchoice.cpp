// The choice button (32) of the gadget-library stand-in: labels and the
// chosen ordinal; a user chooses one of the labels.
#include "kxvaluegadget.h"
#include "kxmx.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

bool take(const kxgad::ValueGadget &g, KxTAGDATA *v) {
    const auto *labels = reinterpret_cast<const char *const *>(g.values[0]);
    KxTAGDATA count = 0;
    while (labels && labels[count]) ++count;
    return *v < count;
}

const kxgad::ValueClass kChoice{KxCHOICE_CLID, "KxChoiceGadget", {KxCHA_Labels, KxCHA_Ordinal}, 1,
                                KxCGM_USER, take, &registration, &fail};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kChoice, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterChoiceGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kChoice, app, dispatch);
}
