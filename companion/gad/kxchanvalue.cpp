// The channel-value gadget (633) of the gadget-library stand-in: a value of
// one or three doubles and the channel that may scale it, shown from an
// object's attributes and reported when a user changes either.
#include "kxvaluegadget.h"
#include "kxtypids.h"

#include <cstdio>
#include <cstring>

namespace {

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

struct ChannelGadget {
    kxgad::ValueGadget base;
    KxVECTOR value;
    KxCHANNELCHOICE choice; // its name is the gadget's own buffer, set when reported
    char name[KxCHANNELVALUE_NAMESIZE];
    KxTAGDATA shown;
};

ChannelGadget *gadget(kxgad::ValueGadget *g) { return reinterpret_cast<ChannelGadget *>(g); }

// The doubles of the value: three for a vector, else one.
size_t value_size(const kxgad::ValueGadget *g) {
    return g->values[0] == KxTID_VECTOR ? sizeof(KxVECTOR) : sizeof(KxFLOAT);
}

void take_name(ChannelGadget *c, const char *name) {
    std::snprintf(c->name, sizeof c->name, "%s", name ? name : "");
}

// Room for a value in its own form, whatever its type.
union Value {
    KxTAGDATA word;
    KxVECTOR vector;
    unsigned char bytes[128];
};

KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    if (tag) KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

KxTAGDATA show(kxgad::ValueGadget *g, KxTAGDATA value_attr, KxTAGDATA class_attr, KxTAG *tags) {
    KxTAGDATA object = 0, name_attr = 0;
    KxTagGet(tags, KxCVGA_Object, &object, KxCVGA_NameAttr, &name_attr, KxTAG_END);
    auto o = reinterpret_cast<KxOBJ>(object);
    if (!o) return 0;
    ChannelGadget *c = gadget(g);
    // The object copies the value, in its own form, to the address given.
    if (value_attr) {
        Value v{};
        KxGetAttrs(o, static_cast<KxULONG>(value_attr), &v, KxTAG_END);
        std::memcpy(&c->value, &v, value_size(g));
    }
    c->choice.clid = static_cast<KxULONG>(attr(o, static_cast<KxULONG>(class_attr)));
    take_name(c, reinterpret_cast<const char *>(attr(o, static_cast<KxULONG>(name_attr))));
    ++c->shown;
    return 1;
}

KxTAGDATA user(KxOBJ obj, kxgad::ValueGadget *g, KxTAGDATA reason, KxTAG *arg) {
    ChannelGadget *c = gadget(g);
    if (!arg) return 0;
    if (reason == KxCVGR_VALUE) {
        std::memcpy(&c->value, arg, value_size(g));
        return KxSendMsgA(obj, KxWidgetDoMap, reason, 0, reinterpret_cast<KxTAG *>(&c->value));
    }
    if (reason != KxCVGR_CHANNEL) return 0;
    const auto *choice = reinterpret_cast<const KxCHANNELCHOICE *>(arg);
    take_name(c, choice->name);
    c->choice = KxCHANNELCHOICE{choice->clid, c->name};
    return KxSendMsgA(obj, KxWidgetDoMap, reason, 0, reinterpret_cast<KxTAG *>(&c->choice));
}

bool own_message(KxOBJ obj, kxgad::ValueGadget *g, KxULONG msg, KxTAGDATA p1, KxTAG *tags,
                 KxTAGDATA *answer) {
    if (msg != KxCVGM_USER) return false;
    *answer = user(obj, g, p1, tags);
    return true;
}

bool own_get(kxgad::ValueGadget *g, KxTAG *t) {
    ChannelGadget *c = gadget(g);
    switch (t->ident) {
    case KxCVGA_Value: kx::put(t, kx::word(&c->value)); return true;
    case KxCVGA_ChannelClass: kx::put(t, c->choice.clid); return true;
    case KxCVGA_ChannelName: kx::put(t, kx::word(c->name)); return true;
    case KxCVGA_Shown: kx::put(t, c->shown); return true;
    default: return false;
    }
}

const kxgad::ValueClass kChannel{
    .id = KxCHANNELVALUEGADGET_CLID,
    .name = "KxChannelValueGadget",
    .attrs = {KxCVGA_Type, KxCVGA_Target, KxCVGA_Kind, KxCVGA_Layout, KxCVGA_Digits, KxCVGA_Tip,
              KxCVGA_Channels},
    .reported = 0,
    .user = KxCVGM_USER,
    .take = nullptr,
    .registration = &registration,
    .fail = &fail,
    .size = sizeof(ChannelGadget),
    .own_get = own_get,
    .own_message = own_message,
};

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxCVGM_SHOW && !KxIsClassRecord(obj))
        return show(static_cast<kxgad::ValueGadget *>(KxInstData(cl, obj)), p1, p2, tags);
    return kxgad::value_dispatch(kChannel, cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterChannelValueGadgetClass(KxAPP *app) {
    return kxgad::register_value_class(kChannel, app, dispatch);
}
