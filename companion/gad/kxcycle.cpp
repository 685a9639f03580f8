// The cycle (34) of the gadget-library stand-in: a list of named nodes (the
// caller's, not copied) and the chosen index; a user chooses one of the
// nodes.
#include "kxvaluegadget.h"
#include "kxmx.h"

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

bool take(const kxgad::ValueGadget &g, KxTAGDATA *v) {
    const auto *list = reinterpret_cast<const KxLIST *>(g.values[0]);
    KxTAGDATA count = 0;
    if (list)
        for (const KxNODE *n = list->head; n && n->next; n = n->next) ++count;
    return *v < count;
}

const kxgad::ValueClass kCycle{KxCYCLE_CLID, "KxCycleGadget", {KxCYA_List, KxCHA_Ordinal}, 1,
                               KxCYM_USER, take, &registration, &fail};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kCycle, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterCycleGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kCycle, app, dispatch);
}
