// The attribute transfer (761) and the host's effect lists (380 for the
// image effects, 298 for the particle effects): class messages that are
// recorded in the scene-host trace.  The transfer keeps
// the last value written under each tag, so that a read gives it back.
#include "kxraytr.h"
#include "kxobj.h"
#include "kxregister.h"

#include <map>
#include <new>
#include <string>

namespace {

// Records class messages in the trace and lets a render class read back what it wrote. A write
// copies the value into a map keyed by tag and notes the write message as its type; a read answers
// only when its message pairs with that type. The map and the last-message record are shared by
// all senders, so two classes that use the same tag overwrite each other. Both effect lists run
// through one dispatcher, which tells them apart by class id and keeps nothing of what is added.
KxULONG last_msg = 0;
KxTAGDATA last_p1 = 0, last_p2 = 0;

struct Kept {
    // Also tells which of the fields below was filled; the others stay at their defaults.
    KxULONG type; // the write message
    std::string text;
    KxTAGDATA word = 0;
    double value = 0.0;
    KxCOLOR3 colour{};
};

std::map<KxULONG, Kept> &kept() {
    static std::map<KxULONG, Kept> k;
    return k;
}

kx::ClassRegistration transfer_reg{[](KxCLASS *) { kept().clear(); }};

// The effect lists: one message each, which adds an effect.
struct EffectList {
    KxCLID id;
    const char *name;
    bool refusing;
    kx::ClassRegistration registration;
};
EffectList lists[] = {
    {KxEFFECTLIST_CLID, "KxEffectList", false, {}},
    {KxPARTICLELIST_CLID, "KxParticleEffectList", false, {}},
};

EffectList *list_of(KxCLID id) {
    for (EffectList &l : lists)
        if (l.id == id) return &l;
    // Callers use the result without a check, so each id they pass must have an entry in lists.
    return nullptr;
}

// The read message that gives back what a write message kept.
KxULONG write_of(KxULONG read) {
    // Maps a read to the write it pairs with, as 761016 to 761002; 0 is not the type of any
    // completed write.
    switch (read) {
    case KxAXM_READSTRING: return KxAXM_WRITESTRING;
    case KxAXM_READINT: return KxAXM_WRITEINT;
    case KxAXM_READDOUBLE: return KxAXM_WRITEDOUBLE;
    case KxAXM_READCOLOR: return KxAXM_WRITECOLOR;
    default: return 0;
    }
}

KxTAGDATA write(KxULONG msg, const KxTAG *item) {
    if (!item) return 0;
    Kept k;
    k.type = msg;
    const KxTAGDATA v = item->value;
    const auto m = static_cast<unsigned>(msg);
    const auto tag = static_cast<unsigned>(item->ident);
    try {
        switch (msg) {
        case KxAXM_WRITESTRING:
            // A null text is kept as an empty string and still answers 1, while a null double or
            // colour address below is refused.
            if (v) k.text = reinterpret_cast<const char *>(v);
            KxObjTrace("%u %u \"%.200s\"", m, tag, k.text.c_str());
            break;
        case KxAXM_WRITEINT:
            k.word = v;
            KxObjTrace("%u %u %ld", m, tag, static_cast<long>(static_cast<KxLONG>(v)));
            break;
        case KxAXM_WRITEDOUBLE:
            if (!v) return 0;
            k.value = *reinterpret_cast<const double *>(v);
            KxObjTrace("%u %u %.17g", m, tag, k.value);
            break;
        default:
            if (!v) return 0;
            k.colour = *reinterpret_cast<const KxCOLOR3 *>(v);
            KxObjTrace("%u %u (%.17g %.17g %.17g)", m, tag, k.colour.r, k.colour.g, k.colour.b);
            break;
        }
        // Replaces the whole entry, so only the newest type counts: after an int and then a double
        // under one tag, an int read answers 0.
        kept()[item->ident] = k;
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
}

KxTAGDATA read(KxULONG msg, const KxTAG *item) {
    if (!item) return 0;
    KxObjTrace("%u %u", static_cast<unsigned>(msg), static_cast<unsigned>(item->ident));
    auto found = kept().find(item->ident);
    // The types must pair: a value kept by 761006 and read with 761022 fails, since write_of gives
    // 761008. Nothing is stored through the address then.
    if (found == kept().end() || found->second.type != write_of(msg) || !item->value) return 0;
    const Kept &k = found->second;
    switch (msg) {
    // The pointer goes into the map's own string, so it holds only until the tag is written again
    // or the map is emptied.
    case KxAXM_READSTRING: *reinterpret_cast<const char **>(item->value) = k.text.c_str(); break;
    // Stores a full KxTAGDATA word, so the receiver must be that wide, even though write traces
    // the value as a KxLONG.
    case KxAXM_READINT: *reinterpret_cast<KxTAGDATA *>(item->value) = k.word; break;
    case KxAXM_READDOUBLE: *reinterpret_cast<double *>(item->value) = k.value; break;
    default: *reinterpret_cast<KxCOLOR3 *>(item->value) = k.colour; break;
    }
    return 1;
}

KxTAGDATA KxTransferDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    // Noted before the item is looked at, so a refused call or a message with no case below is
    // remembered too.
    if (msg >= KxAXM_WRITETAG && msg < KxMSGNUM(KxATTRXFER_CLID, 500)) {
        last_msg = msg;
        last_p1 = p1;
        last_p2 = p2;
    }
    switch (msg) {
    case KxRCM_FREECLASS: transfer_reg.free_class(obj); break;
    case KxAXM_WRITESTRING:
    case KxAXM_WRITEINT:
    case KxAXM_WRITEDOUBLE:
    case KxAXM_WRITECOLOR: return write(msg, tags);
    case KxAXM_READSTRING:
    case KxAXM_READINT:
    case KxAXM_READDOUBLE:
    case KxAXM_READCOLOR: return read(msg, tags);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA KxListDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    EffectList *list = list_of(cl->object.clid);
    if (msg == KxRCM_FREECLASS) list->registration.free_class(obj);
    if (msg == KxMSGNUM(list->id, 0)) {
        const auto *name = reinterpret_cast<const char *>(p2);
        KxObjTrace("%u %lu \"%.200s\" %lu", static_cast<unsigned>(msg), static_cast<unsigned long>(p1),
                   name ? name : "", static_cast<unsigned long>(kx::word(tags)));
        // The trace line is already out, so a refused addition shows there too.
        return list->refusing ? 0 : 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int register_list(KxAPP *app, KxCLID id) {
    EffectList *l = list_of(id);
    // The entry lies in a static array, so the captured pointer stays good however long the
    // function is kept.
    return l->registration.create(app, [l](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, l->id, KxListDispatch, 0, KxRCA_Name, l->name, KxTAG_END);
    }) ? 1 : 0;
}

} // namespace

extern "C" int KxRegisterAttrTransferClass(KxAPP *app) {
    return transfer_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxATTRXFER_CLID, KxTransferDispatch, 0, KxRCA_Name,
                             "KxAttrTransfer", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterEffectListClass(KxAPP *app) { return register_list(app, KxEFFECTLIST_CLID); }

extern "C" int KxRegisterParticleEffectListClass(KxAPP *app) {
    return register_list(app, KxPARTICLELIST_CLID);
}

extern "C" void KxEffectListRefuse(int refuse) { list_of(KxEFFECTLIST_CLID)->refusing = refuse != 0; }

extern "C" void KxParticleEffectListRefuse(int refuse) {
    list_of(KxPARTICLELIST_CLID)->refusing = refuse != 0;
}

extern "C" void KxAttrTransferLast(KxULONG *msg, KxTAGDATA *p1, KxTAGDATA *p2) {
    if (msg) *msg = last_msg;
    if (p1) *p1 = last_p1;
    if (p2) *p2 = last_p2;
}
