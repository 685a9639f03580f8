// The attribute class kxattrib: one public attribute descriptor, whose name
// the object owns, and one value word.
#include "kxattrib.h"
#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"

namespace {

kx::ClassRegistration registration;

KxATTRIBUTE *part_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<KxATTRIBUTE *>(KxInstData(cl, obj));
}

char *owned_name(KxATTRIBUTE *a) { return const_cast<char *>(a->descriptor.name); }

// Takes a copy of source (null clears the descriptor).  The name is copied
// before the old one is freed, so that the object's own descriptor, or one
// that shares its name, is a valid source.  False, with the descriptor kept,
// when the name cannot be copied.
bool set_descriptor(KxATTRIBUTE *a, const KxTAGNAME *source) {
    char *copy = nullptr;
    if (source && source->name && !(copy = KxStrDup(source->name))) return false;
    char *old = owned_name(a);
    if (source)
        a->descriptor = *source;
    else
        a->descriptor = KxTAGNAME{};
    a->descriptor.name = copy;
    KxStrFree(old);
    return true;
}

// Answers an own attribute of a set (or creation) list.  False: not ours.
bool set_own(KxATTRIBUTE *a, KxTAG *t, bool *ok) {
    switch (t->ident) {
    case KxATA_Descriptor:
        if (!set_descriptor(a, reinterpret_cast<const KxTAGNAME *>(t->value))) *ok = false;
        return true;
    case KxATA_Value: a->value = t->value; return true;
    default: return false;
    }
}

bool get_own(const KxATTRIBUTE *a, KxTAG *t) {
    switch (t->ident) {
    case KxATA_Descriptor:
        if (auto *out = reinterpret_cast<KxTAGNAME *>(t->value)) *out = a->descriptor;
        return true;
    case KxATA_Value:
        if (auto *out = reinterpret_cast<KxTAGDATA *>(t->value)) *out = a->value;
        return true;
    default: return false;
    }
}

KX_HANDLER KxTAGDATA KxAttribDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    KxATTRIBUTE *a = part_of(cl, obj);
    KxStrFree(owned_name(a));
    a->descriptor.name = nullptr;
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// An object whose descriptor could not be taken is not made (this level
// takes back what it made; no subclass has set up its part yet).
KX_HANDLER KxTAGDATA KxAttribCreate(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    KxATTRIBUTE *a = part_of(cl, o);
    bool ok = true;
    for (KxTAG *t : kx::Tags(tags)) set_own(a, t, &ok);
    if (ok) return kx::word(o);
    KxAttribDelete(cl, o, p1, 0, nullptr);
    return 0;
}

// The copy owns a name of its own; a copy that cannot have one is not made.
KX_HANDLER KxTAGDATA KxAttribCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                  KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    KxATTRIBUTE *a = part_of(cl, copy);
    const char *name = a->descriptor.name;
    a->descriptor.name = nullptr;
    if (!name || (a->descriptor.name = KxStrDup(name))) return kx::word(copy);
    KxAttribDelete(cl, copy, p1, 0, nullptr);
    return 0;
}

KX_HANDLER KxTAGDATA KxAttribSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    KxATTRIBUTE *a = part_of(cl, obj);
    bool ok = true;
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [a, &ok](KxTAG *t) { return set_own(a, t, &ok); });
}

KX_HANDLER KxTAGDATA KxAttribGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const KxATTRIBUTE *a = part_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [a](KxTAG *t) { return get_own(a, t); });
}

KxTAGDATA KxAttribDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return KxAttribCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE: return KxAttribDelete(cl, obj, p1, p2, tags);
    case KxRM_COPY: return KxAttribCopy(cl, obj, p1, p2, tags);
    case KxRM_SET: return KxAttribSet(cl, obj, tags);
    case KxRM_GET: return KxAttribGet(cl, obj, tags);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterAttributeClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxATTRIB_CLID,
                                                        KxAttribDispatch, sizeof(KxATTRIBUTE),
                                                        KxRCA_Name, "kxattrib", KxRCA_Organization,
                                                        "Tarnwell", KxRCA_Library, "kxkernel",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
