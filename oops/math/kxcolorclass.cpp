// The colour class kxcolor: an object that holds one RGBA colour, set and
// read through KxCOLA_Color, copied and assigned with its object, and stored
// behind the stored-object header as four doubles.
#include "kxcolor.h"
#include "kxfile.h"
#include "kxregister.h"
#include "kxmemory.h"
#include "kxobjio.h"
#include "kxroot.h"

namespace {

constexpr const char *kModule = "kxcolor";

kx::ClassRegistration registration;

KxCOLOR *colour_of(KxCLASS *cl, KxOBJ obj) { return static_cast<KxCOLOR *>(KxInstData(cl, obj)); }

// The caller's KxCOLOR behind a tag value; null passes nothing.
KxCOLOR *caller_colour(const KxTAG *t) { return reinterpret_cast<KxCOLOR *>(t->value); }

KxOBJ file_of(KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxRA_FileObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

// Only the colour is looked at: the other creation tags were the
// superclass's to handle.
KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    if (const KxTAG *t = KxTagFind(KxCOLA_Color, tags))
        if (const KxCOLOR *c = caller_colour(t)) *colour_of(cl, o) = *c;
    return kx::word(o);
}

KX_HANDLER KxTAGDATA Kx_set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    KxCOLOR *own = colour_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [own](KxTAG *t) {
        if (t->ident != KxCOLA_Color) return false;
        if (const KxCOLOR *c = caller_colour(t)) *own = *c;
        return true;
    });
}

KX_HANDLER KxTAGDATA Kxget(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const KxCOLOR *own = colour_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [own](KxTAG *t) {
        if (t->ident != KxCOLA_Color) return false;
        if (KxCOLOR *c = caller_colour(t)) *c = *own;
        return true;
    });
}

KX_HANDLER KxTAGDATA KxColorObjWrite(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                     KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    return KxColorWrite(colour_of(cl, obj), file_of(tags));
}

// Stored version 0 is the only form so far.  A newer one can reach this
// level when the object is of a subclass (the load compares only the
// object's own class).  The colour is kept unchanged unless it was read
// whole.
KX_HANDLER KxTAGDATA KxColorObjRead(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    KxULONG stored = KxVersionForClid(cl->object.clid, tags);
    if (stored > (cl->version & 0xFFFFu)) {
        auto text = reinterpret_cast<const char *>(
            KxSendClassMsgA(KxROOT_CLID, KxRCM_GETSTR, 0, 0,
                            reinterpret_cast<KxTAG *>(KxTAGDATA{KxRSTR_NEED_NEWER_VERSION})));
        KX_ERROR(kModule, "%s:%u", text ? text : "", static_cast<unsigned>(cl->object.clid));
        return 0;
    }
    KxCOLOR c;
    if (!KxColorRead(&c, file_of(tags))) return 0;
    *colour_of(cl, obj) = c;
    return 1;
}

// The root answers whether the source is of the same class.  The class's
// record carries the same id but no colour: it is no source.
KX_HANDLER KxTAGDATA KxColorAssign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                   KxTAG *tags) {
    auto source = reinterpret_cast<KxOBJ>(tags);
    if (source && source->kxclass == reinterpret_cast<KxCLASS *>(source)) return 0;
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same == 1) *colour_of(cl, obj) = *colour_of(cl, source);
    return same;
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return KxCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    // The rest work on an object's own part, which a class record has not.
    if (obj->kxclass == reinterpret_cast<KxCLASS *>(obj))
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET: return Kx_set(cl, obj, tags);
    case KxRM_GET: return Kxget(cl, obj, tags);
    case KxRM_WRITE: return KxColorObjWrite(cl, obj, p1, p2, tags);
    case KxRM_READ: return KxColorObjRead(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return KxColorAssign(cl, obj, p1, p2, tags);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterColorClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxCOLOR_CLID, KxDispatch,
                                                        sizeof(KxCOLOR), KxRCA_Name, "kxcolor",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
