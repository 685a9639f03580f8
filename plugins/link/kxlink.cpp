// The link (1284): a primitive that stands for its target, the object the
// object base finds by the link's (typed tag, value).  It passes the
// geometric messages on to the target, takes the target's name into its
// own, and can be moved to another target.
#include "kxlink.h"
#include "kxfile.h"
#include "kxobj.h"
#include "kxplugin.h"
#include "kxtoolbutton.h"
#include "kxtypids.h"

#include <string>
#include <vector>

namespace {

constexpr const char *kModule = "kxlink";

// The link's picture: three colours.
const char *const kIcon[] = {
    "16 16 3 1",        "  c None",         ". c #202020",      "x c #4080c0",
    "                ", "   ....         ", "  .xxxx.        ", " .x.  .x.       ",
    " .x.  .x.       ", " .x.  .x.       ", "  .xx.x.....    ", "   ..x.xxxxx.   ",
    "    .x.x.  .x.  ", "    .x.x.  .x.  ", "     .xx.  .x.  ", "      ...xxx.   ",
    "         ...    ", "                ", "                ", "                ",
    "                ", nullptr};

KxLOCALESTR texts[] = {{"DefaultName", "link", 0}, {"ClassName", "Link", 0}};

KxULONG created = 0;    // links made in this object system
KxOBJ icon = nullptr;   // the class icon, once asked for
kx::ClassRegistration registration("kxlink", "kxlink", texts, 2,
                                   [](KxCLASS *) { created = 0; });

// The class publishes no attributes of its own.
const KxTAGNAME kNoAttrs[] = {{}};

struct Link {
    KxULONG tag;   // the typed tag the target is found by; 0 until set
    KxULONG value; // the value it is found by
    KxLONG depth;  // forwarded messages (or a renaming) in progress
};

Link *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Link *>(KxInstData(cl, obj)); }

// A tag the link can be found by: none yet, or an integer typed tag.
bool usable_tag(KxULONG tag) { return tag == 0 || (tag >> 24) == 'I'; }

KxOBJ find_target(KxOBJ obj, const Link *l) {
    return reinterpret_cast<KxOBJ>(KxSendMsgA(obj, KxOBM_FIND, l->tag, l->value, nullptr));
}
// The same, from the link's own level on (the link answers no 70020 of its
// own): the way of the messages it passes on.
KxOBJ find_target_above(KxCLASS *cl, KxOBJ obj, const Link *l) {
    return reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxOBM_FIND, l->tag, l->value, nullptr));
}

std::string name_of(KxOBJ obj) {
    KxTAGDATA name = 0;
    KxGetAttrs(obj, KxRA_Name, &name, KxTAG_END);
    return name ? reinterpret_cast<const char *>(name) : "";
}

bool take_pair(Link *l, const KxLINKPAIR *pair) {
    if (!pair) return false;
    if (!usable_tag(pair->tag)) {
        KX_ERROR(kModule, "Link tag %08x is not an integer tag", static_cast<unsigned>(pair->tag));
        return false;
    }
    l->tag = pair->tag;
    l->value = pair->value;
    return true;
}

// The target's name goes into the last parenthesised part of the link's
// name.  A link renames only while nothing else runs through it, so that
// links that are each other's targets stop after one round.
void rename(KxOBJ obj, Link *l, KxTAGDATA changed) {
    if (l->depth != 0) return;
    KxOBJ target = find_target(obj, l);
    if (!target || (changed && changed != kx::word(target))) return;
    const std::string name = name_of(obj), target_name = name_of(target);
    if (name.find("(" + target_name + ")") != std::string::npos) return;
    const size_t open = name.rfind('('), close = name.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return;
    const std::string renamed = name.substr(0, open + 1) + target_name + name.substr(close);
    l->depth = 1;
    KxSetAttrs(obj, KxRA_Name, renamed.c_str(), KxTAG_END);
    l->depth = 0;
}

// Moves the link to target n.  The old target, when there is one, loses
// the link's tag.  A link without a tag, or one found by its target's own
// id (which would find the old target again), gets a tag and value of its
// own, which n then carries.
KxTAGDATA reconnect(KxOBJ obj, Link *l, KxOBJ n) {
    KxOBJ current = find_target(obj, l);
    if (current) KxSendMsgA(current, KxOBM_REMOVEID, 0, 0, reinterpret_cast<KxTAG *>(kx::word(l->tag)));
    if (l->tag == 0 ||
        (current && l->value == KxSendMsgA(current, KxOBM_OWNID, 0, 0, nullptr))) {
        l->tag = KxLinkTag;
        l->value = KxUniqueId();
    }
    if (current) KxSendMsgA(current, KxOBM_RECONNECTED, l->tag, 0, nullptr);
    if (!n) return kx::word(obj);
    KxSetAttrs(n, l->tag, l->value, KxTAG_END);
    KxTAGDATA own_value = 0;
    if (KxGetAttrs(obj, l->tag, &own_value, KxTAG_END) == 0)
        KxSendMsgA(n, KxOBM_SETID, l->tag, 0, reinterpret_cast<KxTAG *>(own_value));
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    const std::string name = registration.text(0) + std::to_string(created++);
    KxTAG head[] = {{KxRA_Name, kx::word(name.c_str())}, {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, head));
    if (!obj) return 0;
    Link *l = own(cl, obj);
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxLKA_Pair) take_pair(l, reinterpret_cast<const KxLINKPAIR *>(t->value));
        if (t->ident == KxLKA_Target) reconnect(obj, l, reinterpret_cast<KxOBJ>(t->value));
    }
    return kx::word(obj);
}

// The link's own items are taken; every other goes up in one list, whole,
// and the answer names the caller's item.
KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Link *l = own(cl, obj);
    std::vector<KxTAG> rest;
    std::vector<KxTAG *> given;
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxLKA_Pair) {
            if (take_pair(l, reinterpret_cast<const KxLINKPAIR *>(t->value)))
                KxSendMsg(obj, KxMM_CHANGED, KxLKA_Pair, t->value, KxTAG_END);
        } else if (t->ident == KxLKA_Target) {
            KxSendMsgA(obj, KxLKM_RECONNECT, 0, 0, reinterpret_cast<KxTAG *>(t->value));
        } else {
            rest.push_back(*t);
            given.push_back(t);
        }
    }
    if (rest.empty()) return 0;
    rest.push_back(KxTAG{KxTAG_END, 0});
    const auto *last = reinterpret_cast<const KxTAG *>(KxInheritA(cl, obj, KxRM_SET, 0, 0, rest.data()));
    if (last >= rest.data() && last < rest.data() + given.size())
        return kx::word(given[static_cast<size_t>(last - rest.data())]);
    return 0;
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Link *l = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [obj, l](KxTAG *t) {
        switch (t->ident) {
        case KxRA_Icon: kx::put(t, kx::word(kx::tool::class_icon(&icon, kIcon))); return true;
        case KxLKA_Target: kx::put(t, kx::word(find_target(obj, l))); return true;
        case KxLKA_Pair:
            if (auto *pair = reinterpret_cast<KxLINKPAIR *>(t->value)) *pair = {l->tag, l->value};
            return true;
        default: return false;
        }
    });
}

KxOBJ stored_file(KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxRA_FileObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

// The link's part after its bases': tag and value, two 32-bit words.  A
// stored tag that is not an integer typed tag is refused: it would be
// taken for an attribute of the target.
KX_HANDLER KxTAGDATA store(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    KxOBJ file = stored_file(tags);
    if (!file || !KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
    Link *l = own(cl, obj);
    if (msg == KxRM_WRITE)
        return KxFileCall(file, KxFM_WRITELONG, l->tag) && KxFileCall(file, KxFM_WRITELONG, l->value)
                   ? 1
                   : 0;
    KxLONG tag = 0, value = 0;
    if (!KxFileCall(file, KxFM_READLONG, &tag) || !KxFileCall(file, KxFM_READLONG, &value)) {
        KX_ERROR(kModule, "Link %s cut short", obj->name ? obj->name : "");
        return 0;
    }
    const KxLINKPAIR pair{static_cast<KxULONG>(tag), static_cast<KxULONG>(value)};
    return take_pair(l, &pair) ? 1 : 0;
}

// A geometric message is the target's: passed on through the target's own
// dispatcher, unless one is already on its way through this link.
KX_HANDLER KxTAGDATA forward(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    Link *l = own(cl, obj);
    if (l->depth != 0) return 0;
    KxOBJ target = find_target_above(cl, obj, l);
    if (!target) return KxInheritA(cl, obj, msg, p1, p2, tags);
    ++l->depth;
    const KxTAGDATA answer = KxSendMsgA(target, msg, p1, p2, tags);
    --l->depth;
    return answer;
}

KX_HANDLER KxTAGDATA enum_targets(KxOBJ obj, Link *l, KxTAG *tags) {
    const KxTAG *hook = KxTagFind(KxRA_Hook, tags);
    if (!hook || !hook->value) return 0;
    const KxTAG *data = KxTagFind(KxRA_HookData, tags);
    if (KxOBJ target = find_target(obj, l))
        reinterpret_cast<KxCONTROLLEDHOOK>(hook->value)(target, data ? data->value : 0);
    return kx::word(obj);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        KxInheritA(cl, obj, msg, p1, p2, tags);
        return 0;
    case KxRCM_FREECACHE:
        if (registration.owns(obj)) kx::tool::release_icon(&icon);
        KxInheritA(cl, obj, msg, p1, p2, tags);
        return 1;
    default: break;
    }
    if (KxIsClassRecord(obj)) {
        if (msg == KxRM_GET && registration.owns(obj))
            return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
                if (t->ident != KxRA_Icon) return false;
                kx::put(t, kx::word(kx::tool::class_icon(&icon, kIcon)));
                return true;
            });
        return kx::record_message(cl, obj, msg, p1, p2, tags);
    }
    switch (msg) {
    case KxRM_SET: return set(cl, obj, tags);
    case KxRM_GET: return get(cl, obj, tags);
    case KxRM_READ:
    case KxRM_WRITE: return store(cl, obj, msg, p1, p2, tags);
    case KxRM_UPDATE:
        rename(obj, own(cl, obj), p1);
        break;
    case KxRM_MAKETAGLIST:
    case KxRM_FREETAGLIST:
    case KxRM_NAMEFORTAG:
    case KxRM_FINDTAGDESCRBYNAME: return KxPublishedAttrs(cl, obj, msg, p1, p2, tags, kNoAttrs);
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (copy) own(cl, copy)->depth = 0;
        return kx::word(copy);
    }
    case 140009:
    case 140016:
    case 140017:
    case 140042:
    case 140050:
    case 140051:
    case 140052:
    case 140053:
    case 140135:
    case 140150: return forward(cl, obj, msg, p1, p2, tags);
    case KxPRM_ENUMCONTROLLED: return enum_targets(obj, own(cl, obj), tags);
    case KxLKM_RECONNECT: return reconnect(obj, own(cl, obj), reinterpret_cast<KxOBJ>(tags));
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterLinkClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterLevelClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxPRIMITIVE_CLID, KxLINK_CLID, dispatch, sizeof(Link), KxRCA_Name,
                                 "kxlink", KxRCA_Organization, "Tarnwell", KxRCA_Library, "kxlink",
                                 KxRCA_Description, registration.text(1), KxTAG_END);
        },
        [](KxCLASS *) {
            kx::plugin::class_message(KxOBJECT_CLID, KxOBM_LINKTAG, 0, 0, KxLinkTag);
        });
}
