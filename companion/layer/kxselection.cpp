// The selection (66) of the layer stand-in: a list of entries, each an
// object (referenced) or none, that a test fills; the brackets around its
// reading are counted.
#include "kxlayer.h"
#include "kxregister.h"

namespace {

// Keeps a list of object references that callers fill through KxSelectionAdd and read in place
// through a get of KxSLA_Entries. Creation prepares the list, and both KxSelectionClear and
// deletion empty it through clear, which gives back the references. The begin and end messages
// only raise counters, so reading does not depend on them.
kx::ClassRegistration registration;

struct Selection {
    KxLIST entries; // of KxSELENTRY
    KxULONG begins, ends;
};

Selection *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Selection *>(KxInstData(cl, obj)); }

void clear(Selection *s) {
    // Each entry is unlinked before it is freed, so the list stays valid throughout; an empty list
    // ends the loop at once.
    while (KxNODE *n = KxRemHead(&s->entries)) {
        auto *e = reinterpret_cast<KxSELENTRY *>(n);
        if (e->object) KxSendMsgA(e->object, KxRM_UNREF, 0, 0, nullptr);
        KxFreeMem(e, sizeof *e);
    }
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    if (msg == KxRM_CREATE) {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        // The list header has to be set up before an add, a get or a clear touches it.
        if (o) KxNewList(&own(cl, o)->entries);
        return kx::word(o);
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Selection *s = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE: clear(s); break;
    // Entries are the selection's own.
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    case KxSLM_BEGIN: ++s->begins; return 1;
    case KxSLM_END: ++s->ends; return 1;
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [s](KxTAG *t) {
            switch (t->ident) {
            // Answers the address of the live list, not a copy: entries added later show up in it,
            // and clearing frees the nodes a reader may still hold.
            case KxSLA_Entries: kx::put(t, kx::word(&s->entries)); return true;
            case KxSLA_Begins: kx::put(t, s->begins); return true;
            case KxSLA_Ends: kx::put(t, s->ends); return true;
            default: return false;
            }
        });
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterSelectionClass(KxAPP *app) {
    return registration.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxSELECTION_CLID, dispatch, sizeof(Selection),
                             KxRCA_Name, "kxselection", KxTAG_END);
    });
}

extern "C" int KxSelectionAdd(KxOBJ selection, KxOBJ obj) {
    KxCLASS *cl = registration.record();
    // The class record is turned away as well as null and foreign objects, because own needs a
    // real selection's data.
    if (!cl || !selection || KxIsClassRecord(selection) ||
        !KxObjectIsOfKind(selection, KxSELECTION_CLID))
        return 0;
    auto *e = static_cast<KxSELENTRY *>(KxAllocMem(sizeof(KxSELENTRY), KxMEMF_CLEAR));
    if (!e) return 0;
    e->object = obj;
    // Taken only after the entry could be allocated, so a failed add leaves obj untouched. Adding
    // the same object twice makes two entries with a reference each.
    if (obj) KxSendMsgA(obj, KxRM_REF, 0, 0, nullptr);
    KxAddTail(&own(cl, selection)->entries, &e->node);
    return 1;
}

extern "C" void KxSelectionClear(KxOBJ selection) {
    KxCLASS *cl = registration.record();
    // Unsuitable arguments are ignored silently. The begin and end counters keep their values.
    if (cl && selection && !KxIsClassRecord(selection) &&
        KxObjectIsOfKind(selection, KxSELECTION_CLID))
        clear(own(cl, selection));
}
