// The import/export base KxImportExport (109): keeps what a reader or writer
// is created with, opens the file for it when asked to, and answers the
// begin and end messages that bracket an import or an export.
#include "kxcode.h"
#include "kxfile.h"
#include "kxobj.h"
#include "kxregister.h"

namespace {

// Creation lets the root class make the object, then fills its ImpExp part from the tags and may
// open a file. After that, set and get work on the same part through kx::walk_attrs, and deletion
// closes the file before the root class takes the object away. The begin and end messages change
// nothing in the part: they are traced and answered 1.
kx::ClassRegistration registration;

// Of these pointers just file is owned; the others are borrowed and are not deleted here. The name
// is not copied either, and is read only while the object is being created.
struct ImpExp {
    const char *name; // the caller's text
    KxOBJ objects;
    KxOBJ materials;
    KxOBJ options;
    KxOBJ scene;
    KxOBJ file; // opened here, deleted with the object
    KxULONG direction;
};

ImpExp *part(KxCLASS *cl, KxOBJ obj) { return static_cast<ImpExp *>(KxInstData(cl, obj)); }

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    ImpExp *d = part(cl, o);
    bool open = false, named = false;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxIEA_Name:
            // The first name tag wins, even a null one: "a" followed by "b" keeps "a". For the
            // other tags the last one wins.
            if (!named) d->name = reinterpret_cast<const char *>(t->value);
            named = true;
            break;
        case KxIEA_Objects: d->objects = reinterpret_cast<KxOBJ>(t->value); break;
        case KxIEA_Materials: d->materials = reinterpret_cast<KxOBJ>(t->value); break;
        case KxIEA_Options: d->options = reinterpret_cast<KxOBJ>(t->value); break;
        case KxIEA_Scene: d->scene = reinterpret_cast<KxOBJ>(t->value); break;
        case KxIEA_Direction: d->direction = static_cast<KxULONG>(t->value); break;
        case KxIEA_OpenFile: open = t->value == 1; break;
        default: break;
        }
    }
    // Opening waits until the whole list is read, because name and direction may follow the open
    // tag. Direction 1 gives "rb"; 0 or 2 gives "wb".
    if (open) {
        d->file = KxObjectCreate(KxFILE_CLID, KxFA_Name, d->name, KxFA_Mode,
                                 d->direction == KxIE_READ ? "rb" : "wb", KxTAG_END);
        if (!d->file) {
            // The delete goes straight to the class below, which releases the half-made object;
            // this level holds no file yet.
            KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
    }
    return kx::word(o);
}

// A set after creation replaces the targets, the options and the scene.
KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    ImpExp *d = part(cl, obj);
    return kx::walk_attrs(cl, obj, msg, tags, [d](KxTAG *t) {
        switch (t->ident) {
        case KxIEA_Objects: d->objects = reinterpret_cast<KxOBJ>(t->value); return true;
        case KxIEA_Materials: d->materials = reinterpret_cast<KxOBJ>(t->value); return true;
        case KxIEA_Options: d->options = reinterpret_cast<KxOBJ>(t->value); return true;
        case KxIEA_Scene: d->scene = reinterpret_cast<KxOBJ>(t->value); return true;
        // Name, direction and open flag are refused here, so a later set cannot make the direction
        // disagree with the mode the file was opened in.
        default: return false;
        }
    });
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    ImpExp *d = part(cl, obj);
    return kx::walk_attrs(cl, obj, msg, tags, [d](KxTAG *t) {
        KxTAGDATA v;
        switch (t->ident) {
        case KxIEA_Direction: v = d->direction; break;
        case KxIEA_File: v = kx::word(d->file); break;
        case KxIEA_Scene: v = kx::word(d->scene); break;
        // Leaving here for an unknown tag keeps the unset v from being stored.
        default: return false;
        }
        kx::put(t, v);
        return true;
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    switch (msg) {
    // Creation is sent to the class record, so it has to be picked out before the record test
    // below passes such messages on.
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE:
        // The file goes first, while the part that points to it still exists; the break then lets
        // the root class delete the object.
        KxObjectDelete(part(cl, obj)->file);
        part(cl, obj)->file = nullptr;
        break;
    // One import or export's: neither copied nor assigned.
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    case KxRM_GET: return get(cl, obj, msg, tags);
    case KxRM_SET: return set(cl, obj, msg, tags);
    case KxIEM_BEGINREAD:
    case KxIEM_ENDREAD:
    case KxIEM_BEGINWRITE:
    case KxIEM_ENDWRITE:
        KxObjTrace("%u %u", static_cast<unsigned>(msg), static_cast<unsigned>(obj->clid));
        return 1;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterImportExportClass(KxAPP *app) {
    if (registration.registered()) return 1;
    // The file class must exist before an object of this class can open a file, so its failure
    // ends the registration with 0.
    if (!KxRegisterFileClass(app)) return 0;
    return registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxIMPORTEXPORT_CLID, KxDispatch, sizeof(ImpExp),
                             KxRCA_Name, "KxImportExport", KxRCA_Version, 1, KxTAG_END);
    }) ? 1 : 0;
}
