// The attribute class kxattrib: one public attribute descriptor, whose name
// the object owns, and one value word.
#include "kxattrib.h"
#include "kxmemory.h"
#include "kxownedtext.h"
#include "kxregister.h"
#include "kxroot.h"

namespace {

// Shared by KxRegisterAttributeClass, which creates the class through it, and the dispatcher,
// which releases it on KxRCM_FREECLASS.
kx::ClassRegistration registration;

KxATTRIBUTE *part_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<KxATTRIBUTE *>(KxInstData(cl, obj));
}

// Gives the address of the name field itself, so that the helpers for owned text can replace the
// pointer in place.
char **owned_name(KxATTRIBUTE *a) { return const_cast<char **>(&a->descriptor.name); }

// Takes a copy of source (null clears the descriptor) with a name of the
// object's own.  False, with the descriptor kept, on short memory.
bool set_descriptor(KxATTRIBUTE *a, const KxTAGNAME *source) {
    // The name is prepared in a local because the structure assignment below overwrites the field
    // with the caller's pointer. Putting the own name back afterwards keeps the object from later
    // freeing text that belongs to the caller.
    char *name = *owned_name(a);
    if (!kx::replace_owned_text(&name, source ? source->name : nullptr)) return false;
    a->descriptor = source ? *source : KxTAGNAME{};
    *owned_name(a) = name;
    return true;
}

// Answers an own attribute of a set (or creation) list.  False: not ours.
bool set_own(KxATTRIBUTE *a, KxTAG *t, bool *ok) {
    switch (t->ident) {
    case KxATA_Descriptor:
        // A failed copy is reported only through ok. The tag still counts as answered, since it
        // belongs to this class.
        if (!set_descriptor(a, reinterpret_cast<const KxTAGNAME *>(t->value))) *ok = false;
        return true;
    case KxATA_Value: a->value = t->value; return true;
    default: return false;
    }
}

bool get_own(const KxATTRIBUTE *a, KxTAG *t) {
    switch (t->ident) {
    case KxATA_Descriptor:
        // The caller receives a copy of the structure, but its name still points to the object's
        // text and holds only until the descriptor is replaced or the object deleted. A null
        // destination is skipped and the tag still counts as answered.
        if (auto *out = reinterpret_cast<KxTAGNAME *>(t->value)) *out = a->descriptor;
        return true;
    case KxATA_Value:
        kx::put(t, a->value);
        return true;
    default: return false;
    }
}

KX_HANDLER KxTAGDATA KxAttribDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    // The name is released while the instance part can still be reached; nothing here touches the
    // part after the inherited delete.
    kx::replace_owned_text(owned_name(part_of(cl, obj)), nullptr);
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// A new object whose descriptor could not be taken, or a copy that cannot
// have a name of its own, is not made.
KX_HANDLER KxTAGDATA KxAttribMake(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                  KxTAG *tags) {
    return kx::make_then_fix(
        cl, obj, msg, p1, p2, tags,
        [&](KxOBJ o) {
            KxATTRIBUTE *a = part_of(cl, o);
            // A copy needs its own name, or two objects would release the same text. It returns
            // before the tag loop, so tags set nothing on a copy.
            if (msg == KxRM_COPY) return kx::own_copied_text(owned_name(a));
            bool ok = true;
            // Tags of other classes are passed over by ignoring the result. The loop goes on after
            // a failure, and ok stays false once it is cleared.
            for (KxTAG *t : kx::Tags(tags)) set_own(a, t, &ok);
            return ok;
        },
        [&](KxOBJ o) { KxAttribDelete(cl, o, p1, 0, nullptr); });
}

KX_HANDLER KxTAGDATA KxAttribSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    KxATTRIBUTE *a = part_of(cl, obj);
    bool ok = true;
    // The lambda's result tells the walk whether this class has answered the tag.
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [a, &ok](KxTAG *t) { return set_own(a, t, &ok); });
}

KX_HANDLER KxTAGDATA KxAttribGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const KxATTRIBUTE *a = part_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [a](KxTAG *t) { return get_own(a, t); });
}

KxTAGDATA KxAttribDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return KxAttribMake(cl, obj, msg, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    // A class record has no instance part for part_of to reach, so the handlers below must not see
    // one. Creation and class freeing are settled above for that reason.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE: return KxAttribDelete(cl, obj, p1, p2, tags);
    case KxRM_COPY: return KxAttribMake(cl, obj, msg, p1, p2, tags);
    case KxRM_SET: return KxAttribSet(cl, obj, tags);
    case KxRM_GET: return KxAttribGet(cl, obj, tags);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterAttributeClass(KxAPP *app) {
    // Repeated registration is harmless: it returns 1 without creating a second class.
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   // The instance size must stay that of the type part_of casts
                                   // to.
                                   return KxClassCreate(KxROOT_CLID, KxATTRIB_CLID,
                                                        KxAttribDispatch, sizeof(KxATTRIBUTE),
                                                        KxRCA_Name, "kxattrib", KxRCA_Organization,
                                                        "Tarnwell", KxRCA_Library, "kxkernel",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
