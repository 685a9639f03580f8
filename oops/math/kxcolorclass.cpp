// The colour class kxcolor: an object that holds one RGBA colour, set and
// read through KxCOLA_Color, copied and assigned with its object, and stored
// behind the stored-object header as four doubles.
//
// This is the class to copy when writing a new one: one registration (see
// kxregister.h), one dispatcher that is a plain switch, one handler per
// message it adds to, and the class contract of kxroot.h kept: messages for
// the class record first, then the test for a record, then the messages that
// use the own part of an instance.
#include "kxcolor.h"
#include "kxfile.h"
#include "kxregister.h"
#include "kxmemory.h"
#include "kxobjio.h"
#include "kxroot.h"

namespace {

constexpr const char *kModule = "kxcolor";

// Registered once per object system; the class has no texts of its own.
kx::ClassRegistration registration;

// The own part of an object: cl is the level that runs (the colour class),
// whatever subclass the object is of.
KxCOLOR *colour_of(KxCLASS *cl, KxOBJ obj) { return static_cast<KxCOLOR *>(KxInstData(cl, obj)); }

// The caller's KxCOLOR behind a tag value; null passes nothing.
KxCOLOR *caller_colour(const KxTAG *t) { return reinterpret_cast<KxCOLOR *>(t->value); }

KxOBJ file_of(KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxRA_FileObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

// CREATE: the superclass makes the object (zeroed), then the own part is set
// up from the tags.  Only the colour is looked at: the other creation tags
// were the superclass's to handle.  Nothing here can fail; a class whose set
// up can fail deletes the object through its superclass and answers null.
KX_HANDLER KxTAGDATA KxColorCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                   KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    if (const KxTAG *t = KxTagFind(KxCOLA_Color, tags))
        if (const KxCOLOR *c = caller_colour(t)) *colour_of(cl, obj) = *c;
    return kx::word(obj);
}

// SET and GET: kx::walk_attrs answers the own attributes and passes every
// other item up alone; the answer is the last item nobody handled.
KX_HANDLER KxTAGDATA KxColorSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    KxCOLOR *own = colour_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [own](KxTAG *t) {
        if (t->ident != KxCOLA_Color) return false;
        if (const KxCOLOR *c = caller_colour(t)) *own = *c;
        return true;
    });
}

KX_HANDLER KxTAGDATA KxColorGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const KxCOLOR *own = colour_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [own](KxTAG *t) {
        if (t->ident != KxCOLA_Color) return false;
        if (KxCOLOR *c = caller_colour(t)) *c = *own;
        return true;
    });
}

// WRITE: the superclass writes first (the root, the stored-object header),
// then the own fields.
KX_HANDLER KxTAGDATA KxColorObjWrite(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                     KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    return KxColorWrite(colour_of(cl, obj), file_of(tags));
}

// READ: the superclass reads first.  Stored version 0 is the only form so
// far; a newer one can reach this level when the object is of a subclass
// (the load compares only the object's own class), and is refused.  The
// colour is kept unchanged unless it was read whole.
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

// ASSIGN: the root answers 1 only for an instance of the same class (never
// for a class record on either side); only then are the own fields copied.
KX_HANDLER KxTAGDATA KxColorAssign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                   KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same == 1) *colour_of(cl, obj) = *colour_of(cl, reinterpret_cast<KxOBJ>(tags));
    return same;
}

// COPY needs nothing here: the root's byte copy carries the colour, and the
// part owns nothing that the copy would share.  DELETE needs nothing either.
KxTAGDATA KxColorDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    // Messages for the class record.
    switch (msg) {
    case KxRM_CREATE: return KxColorCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    // The rest work on an object's own part, which a class record has not.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET: return KxColorSet(cl, obj, tags);
    case KxRM_GET: return KxColorGet(cl, obj, tags);
    case KxRM_WRITE: return KxColorObjWrite(cl, obj, p1, p2, tags);
    case KxRM_READ: return KxColorObjRead(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return KxColorAssign(cl, obj, p1, p2, tags);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

// Registered once per object system: the record is the guard, so that a
// failed creation is tried again by the next call and the free-class message
// lets the next object system register the class anew.
extern "C" int KxRegisterColorClass(KxAPP *app) {
    return registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxCOLOR_CLID, KxColorDispatch, sizeof(KxCOLOR),
                             KxRCA_Name, "kxcolor", KxTAG_END);
    }) ? 1 : 0;
}
