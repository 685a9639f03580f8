// The ray-sample layout (325): the channels that the renderer carries per
// ray, each with its slot, given the first time a channel class asks.  A
// slot is answered as its byte offset in the sample record, the first word
// of which belongs to no channel.
#include "kxobj.h"
#include "kxraytr.h"
#include "kxregister.h"

#include <vector>

// Whether the lookups go to the trace (kxphase.cpp).
namespace kx::raytr {
extern bool tracing_lookups;
}

namespace {

kx::ClassRegistration registration;
KxCLID refused = 0; // none

// The channel classes with a slot; slot i + 1 is entry i.
std::vector<KxCLID> &slots() {
    static std::vector<KxCLID> s;
    return s;
}

KxTAGDATA offset_of(std::size_t slot) { return slot * sizeof(KxTAGDATA); }

KxTAGDATA channel_slot(KxCLID channel) {
    if ((refused && channel == refused) || !KxClassFind(channel)) return 0;
    std::vector<KxCLID> &s = slots();
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == channel) return offset_of(i + 1);
    try {
        s.push_back(channel);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return offset_of(s.size());
}

KxTAGDATA enum_channels(KxOBJ target, KxULONG msg) {
    if (!target) return 0;
    KxTAGDATA n = 0;
    for (KxCLID channel : slots()) {
        if (!KxClassFind(channel)) continue;
        const char *name = nullptr;
        KxGetClassAttrs(channel, KxRCA_Name, &name, KxTAG_END);
        KxSendMsg(target, msg, KxRCA_Name, name, KxTAG_END);
        ++n;
    }
    return n;
}

// Class messages: the same answers for the record and for an instance.
KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    switch (msg) {
    case KxRCM_FREECLASS:
        if (registration.owns(obj)) slots().clear();
        registration.free_class(obj);
        break;
    case KxRSM_CHANNELSLOT:
        if (kx::raytr::tracing_lookups)
            KxObjTrace("%u %lu", static_cast<unsigned>(msg),
                       static_cast<unsigned long>(kx::word(tags)));
        return channel_slot(static_cast<KxCLID>(kx::word(tags)));
    case KxRSM_ENUMCHANNELS:
        return enum_channels(reinterpret_cast<KxOBJ>(p1), static_cast<KxULONG>(kx::word(tags)));
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterRaySampleClass(KxAPP *app) {
    return registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxRAYSAMPLE_CLID, KxDispatch, 0, KxRCA_Name, "KxRaySample",
                             KxTAG_END);
    }) ? 1 : 0;
}

extern "C" void KxRaySampleRefuse(KxCLID channel) { refused = channel; }
