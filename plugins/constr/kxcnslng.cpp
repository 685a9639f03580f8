// The scripting constraint kxcnslng (1427), a constraint whose behaviour is
// a script of one of the language subclasses.  It keeps its targets by
// name, each with the own id the target answered when it was added (the
// target is found again by that id), stores that list with itself, routes
// "<target>.<attribute>" public attributes to the first target whose name
// begins with <target>, and tells its dependents (KxConstraintUpdateTag)
// whenever an object it found changes, so that the script runs again.
#include "kxconstr_int.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxobjio.h"
#include "kxregister.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace kxconstr;

constexpr const char *kModule = "kxcnslng";
constexpr KxULONG kUpdating = 1; // the update notice is being passed on

struct Target {
    KxNODE node;      // its name: an owned copy, or null
    KxULONG identity; // the target's own id when it was added
    KxULONG extra;    // 0 here; a stored value is written back unchanged
};

struct Constraint {
    KxULONG flags;
    KxLIST targets;
};

int counter = 0;
kx::ClassRegistration registration([](KxCLASS *) { counter = 0; });

Constraint *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Constraint *>(KxInstData(cl, obj)); }
Target *target_of(KxNODE *n) { return reinterpret_cast<Target *>(n); }

void free_target(Target *t) {
    if (t->node.name) KxStrFree(t->node.name);
    KxFreeMem(t, sizeof(Target));
}

void free_targets(Constraint *c) {
    while (KxNODE *n = KxRemHead(&c->targets)) free_target(target_of(n));
}

// A node for a target of that identity and name (copied; null: none).
Target *new_target(KxULONG identity, KxULONG extra, const char *name) {
    auto *t = static_cast<Target *>(KxAllocMem(sizeof(Target), KxMEMF_CLEAR));
    if (!t) return nullptr;
    t->identity = identity;
    t->extra = extra;
    if (name && !(t->node.name = KxStrDup(name))) {
        KxFreeMem(t, sizeof(Target));
        return nullptr;
    }
    return t;
}

// The target of a node, found again by its identity; null when it is gone.
KxOBJ find(KxOBJ obj, const Target *t) {
    return reinterpret_cast<KxOBJ>(send(obj, KxOBM_FIND, KxIdentityTag, t->identity));
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", "Constraint", counter);
    KxTAG named[] = {{KxRA_Name, kx::word(name)}, {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, named));
    if (!obj) return 0;
    ++counter;
    KxNewList(&own(cl, obj)->targets);
    return kx::word(obj);
}

// Each object of the null-ended array is appended with its own id and a
// copy of its name.  All or none: the nodes are made before the identity is
// given, and when a node or the identity cannot be had, the list stays as
// it was and the answer is 0.
KX_HANDLER KxTAGDATA set_targets(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                 KxTAG *argument) {
    KxLIST added;
    KxNewList(&added);
    bool made = true;
    for (auto *o = reinterpret_cast<KxOBJ *>(argument); made && o && *o; ++o) {
        const auto identity = static_cast<KxULONG>(send(*o, KxOBM_OWNID));
        KxTAGDATA name = 0;
        KxGetAttrs(*o, KxRA_Name, &name, KxTAG_END);
        Target *t = new_target(identity, 0, reinterpret_cast<const char *>(name));
        if (t) KxAddTail(&added, &t->node);
        made = t != nullptr;
    }
    if (!made || !KxInheritA(cl, obj, KxCSM_SETTARGETS, p1, p2, argument)) {
        while (KxNODE *n = KxRemHead(&added)) free_target(target_of(n));
        return 0;
    }
    Constraint *c = own(cl, obj);
    while (KxNODE *n = KxRemHead(&added)) KxAddTail(&c->targets, n);
    return 1;
}

// "<target>.<attribute>": the attribute of the first target, in list
// order, whose name begins with <target>.  False when not routed.
bool route(KxOBJ obj, Constraint *c, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    const auto *path = reinterpret_cast<const char *>(p1);
    const char *dot = path ? std::strchr(path, '.') : nullptr;
    if (!dot) return false;
    const auto prefix = static_cast<size_t>(dot - path);
    for (KxNODE *n = c->targets.head; n->next; n = n->next) {
        if (!n->name || std::strncmp(n->name, path, prefix) != 0) continue;
        KxOBJ target = find(obj, target_of(n));
        if (!target) return false;
        KxSendMsgA(target, msg, kx::word(dot + 1), p2, tags);
        return true;
    }
    return false;
}

KX_HANDLER KxTAGDATA enum_controlled(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                     KxTAG *tags) {
    KxTAGDATA hook = 0, data = 0;
    KxTagGet(tags, KxRA_Hook, &hook, KxRA_HookData, &data, KxTAG_END);
    if (hook) {
        auto *call = reinterpret_cast<KxCONTROLLEDHOOK>(hook);
        for (KxNODE *n = own(cl, obj)->targets.head; n->next; n = n->next)
            if (KxOBJ target = find(obj, target_of(n))) call(target, data);
    }
    return KxInheritA(cl, obj, KxPRM_ENUMCONTROLLED, p1, p2, tags);
}

// An object this constraint found has changed: its dependents hear it, once.
// A notice that comes back while it is passed on goes no further.
KX_HANDLER KxTAGDATA update(KxCLASS *cl, KxOBJ obj) {
    Constraint *c = own(cl, obj);
    if (c->flags & kUpdating) return 0;
    c->flags |= kUpdating;
    KxInherit(cl, obj, KxMM_CHANGED, KxConstraintUpdateTag, 0, KxTAG_END);
    c->flags &= ~kUpdating;
    return 0;
}

bool put_long(KxOBJ f, KxULONG v) { return KxFileCall(f, KxFM_WRITELONG, v) != 0; }

bool get_long(KxOBJ f, KxULONG *v) {
    KxLONG l = 0;
    if (!KxFileCall(f, KxFM_READLONG, &l)) return false;
    *v = static_cast<KxULONG>(l);
    return true;
}

KX_HANDLER KxTAGDATA write(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ f = file_of(tags);
    if (!f) return 0;
    Constraint *c = own(cl, obj);
    for (KxNODE *n = c->targets.head; n->next; n = n->next)
        if (n->name && std::strlen(n->name) > KxCNSLNG_MAXNAME) {
            KX_ERROR(kModule, "Target name of %s longer than %u bytes, not stored",
                     obj->name ? obj->name : "", static_cast<unsigned>(KxCNSLNG_MAXNAME));
            return 0;
        }
    if (!KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    for (KxNODE *n = c->targets.head; n->next; n = n->next) {
        const auto length = static_cast<KxULONG>(n->name ? std::strlen(n->name) : 0);
        if (!put_long(f, 1) || !put_long(f, length)) return 0;
        if (length &&
            !KxSendMsg(f, KxFM_WRITE, KxFA_Buffer, n->name, KxFA_Length, length, KxTAG_END))
            return 0;
        if (!put_long(f, target_of(n)->identity) || !put_long(f, target_of(n)->extra)) return 0;
    }
    return put_long(f, 0) ? 1 : 0;
}

// One stored target after its marker; null with a report when it is not
// there whole.
Target *read_target(KxOBJ f) {
    KxULONG length = 0, identity = 0, extra = 0;
    if (!get_long(f, &length)) return nullptr;
    if (length > KxCNSLNG_MAXNAME) {
        KX_ERROR(kModule, "Stored target name of %lu bytes refused",
                 static_cast<unsigned long>(length));
        return nullptr;
    }
    char *name = nullptr;
    if (length) {
        name = static_cast<char *>(KxAllocMem(static_cast<long>(length) + 1, KxMEMF_CLEAR));
        if (!name) return nullptr;
        if (!KxSendMsg(f, KxFM_READ, KxFA_Buffer, name, KxFA_Length, length, KxTAG_END)) {
            KxFreeMem(name, static_cast<long>(length) + 1);
            KX_ERROR(kModule, "Stored target name cut");
            return nullptr;
        }
    }
    Target *t = nullptr;
    if (get_long(f, &identity) && get_long(f, &extra)) t = new_target(identity, extra, name);
    if (name) KxFreeMem(name, static_cast<long>(length) + 1);
    return t;
}

KX_HANDLER KxTAGDATA read(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ f = file_of(tags);
    if (!f || !KxInheritA(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    Constraint *c = own(cl, obj);
    free_targets(c);
    const KxULONG version = KxVersionForClid(KxCNSLNG_CLID, tags);
    if (version == 0) return 1;
    if (version > KxCNSLNG_VERSION) {
        KX_ERROR(kModule, "Scripting constraint stored by a newer version (%u)",
                 static_cast<unsigned>(version));
        return 0;
    }
    for (;;) {
        KxULONG marker = 0;
        if (!get_long(f, &marker)) break;
        if (marker == 0) return 1;
        Target *t = read_target(f);
        if (!t) break;
        KxAddTail(&c->targets, &t->node);
    }
    KX_ERROR(kModule, "Cannot read the targets of %s", obj->name ? obj->name : "");
    return 0;
}

// The copy has a list of its own, equal to the original's; a copy whose
// list cannot be made whole is not made.
KX_HANDLER KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    send(obj, KxOBM_BEFORECOPY);
    auto dup = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!dup) return 0;
    Constraint *to = own(cl, dup);
    KxNewList(&to->targets);
    to->flags &= ~kUpdating;
    for (KxNODE *n = own(cl, obj)->targets.head; n->next; n = n->next) {
        Target *t = new_target(target_of(n)->identity, target_of(n)->extra, n->name);
        if (!t) {
            if (p1)
                KxAltObjectDelete(dup, reinterpret_cast<KxMEMPARAM *>(p1));
            else
                KxObjectDelete(dup);
            return 0;
        }
        KxAddTail(&to->targets, &t->node);
    }
    return kx::word(dup);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        break;
    case KxRCM_FREECACHE: return 1;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Constraint *c = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        // A part still zeroed (a creation that failed above) has no list.
        if (c->targets.head) free_targets(c);
        break;
    case KxRM_SET: return set_and_announce(cl, obj, tags);
    case KxRM_READ: return read(cl, obj, p1, p2, tags);
    case KxRM_WRITE: return write(cl, obj, p1, p2, tags);
    case KxRM_UPDATE: return update(cl, obj);
    case KxRM_COPY: return copy(cl, obj, p1, p2, tags);
    case KxRM_GETPUBATTR:
    case KxRM_SETPUBATTR:
        if (route(obj, c, msg, p1, p2, tags)) return 1;
        break;
    case KxPRM_ENUMCONTROLLED: return enum_controlled(cl, obj, p1, p2, tags);
    case KxCSM_SETTARGETS: return set_targets(cl, obj, p1, p2, tags);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterConstraintLanguageClass(KxAPP *app) {
    return registration.define(app, {KxRegisterConstraintClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxCONSTRAINT_CLID, KxCNSLNG_CLID, dispatch, sizeof(Constraint),
                             KxRCA_Name, "kxcnslng", KxRCA_Organization, "Tarnwell",
                             KxRCA_Library, "kxconstr", KxRCA_Version, KxCNSLNG_VERSION,
                             KxRCA_Description, "Scripting Constraint", KxTAG_END);
    });
}
