// The vector gadget (69) of the gadget-library stand-in: three doubles,
// copied, and a user's change reported with the address of the copy.
#include "kxvaluegadget.h"

#include <cstring>

namespace {

// Plugs a value passed by address into the shared value-gadget class: kVector names three hooks,
// and dispatch and the registration both hand that table to kxgad. Set and get work on the copy
// inside VectorGadget; a user message stores the new vector there first, then sends the map
// message.
kx::ClassRegistration registration;
kxstandin::FailCreation fail;

struct VectorGadget {
    kxgad::ValueGadget base;
    KxVECTOR value;
};

// Valid only because base is the first member, so both share one address; kVector.size must cover
// the whole struct for value to exist.
VectorGadget *gadget(kxgad::ValueGadget *g) { return reinterpret_cast<VectorGadget *>(g); }

bool own_set(kxgad::ValueGadget *g, const KxTAG *t) {
    if (t->ident != KxVEA_Value) return false;
    // A null address keeps the held vector, yet the tag counts as taken.
    if (t->value) std::memcpy(&gadget(g)->value, reinterpret_cast<const void *>(t->value),
                              sizeof(KxVECTOR));
    return true;
}

bool own_get(kxgad::ValueGadget *g, KxTAG *t) {
    if (t->ident != KxVEA_Value) return false;
    kx::put(t, kx::word(&gadget(g)->value));
    return true;
}

bool own_message(KxOBJ obj, kxgad::ValueGadget *g, KxULONG msg, KxTAGDATA, KxTAG *tags,
                 KxTAGDATA *answer) {
    if (msg != KxVEM_USER) return false;
    *answer = 0;
    if (!tags) return true;
    VectorGadget *v = gadget(g);
    std::memcpy(&v->value, tags, sizeof(KxVECTOR));
    *answer = KxSendMsgA(obj, KxWidgetDoMap, 0, 0, reinterpret_cast<KxTAG *>(&v->value));
    return true;
}

const kxgad::ValueClass kVector{
    .id = KxVECTORGADGET_CLID,
    .name = "KxVectorGadget",
    .attrs = {KxVEA_Units, KxVEA_Angles},
    .reported = 0,
    .user = KxVEM_USER,
    .take = nullptr,
    .registration = &registration,
    .fail = &fail,
    .size = sizeof(VectorGadget),
    .own_set = own_set,
    .own_get = own_get,
    .own_message = own_message,
};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return kxgad::value_dispatch(kVector, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterVectorGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kVector, app, dispatch);
}
