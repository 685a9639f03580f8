// The primitive's channel sampling and the geometric messages it only
// records: a test names the channels that answer and what they answer.
#include "kxrecorder_p.h"

#include <cinttypes>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kxrec {
namespace {

// Answers a primitive's mapping and sampling messages, with the sampled values coming from
// callbacks that a test stores under channel names. A sampling run goes begin, select, sample,
// end: begin clears the selection, so select has to follow it, and sample hands the selected
// object to each callback it finds. The callbacks, the selection and the refusal sit in one static
// instance, so all primitives share them.
struct Sampling {
    std::vector<std::pair<std::string, KxCHANNELFN>> channels;
    KxTAGDATA next = 0;
    KxOBJ selected = nullptr;
    bool refused = false;
};

Sampling &sampling() {
    static Sampling s;
    return s;
}

KxCHANNELFN channel(const char *name) {
    if (!name) return nullptr;
    for (auto &[n, fn] : sampling().channels)
        if (n == name) return fn;
    return nullptr;
}

void trace(KxULONG msg, KxOBJ obj) {
    if (!KxObjTracing()) return;
    char self[KxOBJTRACE_LINESIZE / 2];
    KxObjTrace("%u %s", static_cast<unsigned>(msg), KxObjDescribe(obj, self, sizeof self));
}

} // namespace

bool primitive_message(KxOBJ obj, KxULONG msg, KxTAGDATA p2, KxTAG *tags, KxTAGDATA *answer) {
    // Takes only numbers from the class's message 0 up to, but not including, its attribute 0;
    // false leaves the answer unwritten.
    if (msg < KxMSGNUM(KxPRIMITIVE_CLID, 0) || msg >= KxATTRNUM(KxPRIMITIVE_CLID, 0)) return false;
    Sampling &s = sampling();
    switch (msg) {
    case KxPRM_MAPPOINT:
    case KxPRM_MAPVECTOR: {
        trace(msg, obj);
        // The vector is changed in place. A point takes the whole world matrix, a direction goes
        // through the L variant, and null still answers 1.
        if (auto *v = reinterpret_cast<KxVECTOR *>(tags)) {
            const KxMATRIX m = world_matrix(obj);
            if (msg == KxPRM_MAPPOINT)
                KxMxFTransform(v, &m);
            else
                KxMxFTransformL(v, &m);
        }
        *answer = 1;
        return true;
    }
    case KxPRM_TESTFLAGS: {
        const Attr *a = find_attr(store_of(obj), KxPRA_Flags);
        *answer = a && (a->value & kx::word(tags)) ? 1 : 0;
        return true;
    }
    case KxPRM_TIMENOTICE: *answer = 1; return true;
    case 140009:
    case 140016:
    case 140017:
    case 140042:
    case 140051:
    case 140053:
    case 140135:
    case 140150:
    case KxPRM_ENUMCONTROLLED:
        trace(msg, obj);
        *answer = 1;
        return true;
    // Zero means refused, so the counter steps over it: when ++next wraps to 0, the second
    // increment answers 1.
    case KxPRM_BEGINSAMPLE:
        s.selected = nullptr;
        *answer = s.refused ? 0 : ++s.next ? s.next : ++s.next;
        return true;
    case KxPRM_SELECTSAMPLE:
        s.selected = reinterpret_cast<KxOBJ>(tags);
        *answer = 1;
        return true;
    case KxPRM_SAMPLE: {
        const auto *point = reinterpret_cast<const KxVECTOR *>(p2);
        for (KxTAG *t : kx::Tags(tags)) {
            auto *sample = reinterpret_cast<KxCHANNELSAMPLE *>(t->value);
            // Tags with another ident, no sample or no result address are passed over. An unknown
            // channel name leaves its result untouched, and the message still answers 1.
            if (t->ident != KxPRA_ChannelSample || !sample || !sample->result) continue;
            if (KxCHANNELFN fn = channel(sample->name))
                fn(sample->name, point, s.selected, sample->result);
        }
        *answer = 1;
        return true;
    }
    case KxPRM_ENDSAMPLE:
        s.selected = nullptr;
        *answer = 1;
        return true;
    default: return false;
    }
}

} // namespace kxrec

extern "C" void KxStandInSetChannel(const char *name, KxCHANNELFN fn) {
    if (!name) return;
    auto &channels = kxrec::sampling().channels;
    // Names stay unique: a known name is replaced, or erased when fn is null. The return right
    // after erase matters, because the iterator is no longer valid then.
    for (auto it = channels.begin(); it != channels.end(); ++it)
        if (it->first == name) {
            if (fn)
                it->second = fn;
            else
                channels.erase(it);
            return;
        }
    if (fn) channels.emplace_back(name, fn);
}

extern "C" int KxStandInRefuseChannels(int on) {
    // The former setting is returned so that a caller can restore it.
    const int was = kxrec::sampling().refused ? 1 : 0;
    kxrec::sampling().refused = on != 0;
    return was;
}
