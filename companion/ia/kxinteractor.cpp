// The interactor base (126) of the interactor-library stand-in and the
// select-and-accept interactor (665) on it.  The base keeps the attributes
// its interactors and their gadgets read and write, announces a change of
// them to its dependents, and answers the interactor messages that every
// interactor passes up.
#include "kxia.h"
#include "kxcoordsys.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxregister.h"

#include <vector>

namespace {

// Holds an interactor's state in one Interactor record per object and routes reads, writes and
// messages to it. Creation fills the record silently; a later set uses the same set_item but
// gathers the items taken and sends them to the object itself as one message. Creation and class
// records are dealt with before instance data is touched. The status text is owned by its record,
// so copy, assign and delete treat it apart from the plain words.
kx::ClassRegistration base_registration, constructor_registration;

struct Interactor {
    KxTAGDATA target, feedback, points, editing, focus, mode;
    KxCOORDSYS coordsys;
    char *status; // the last status text, a copy, or null
    KxTAGDATA accepts, cancels;
};

Interactor *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Interactor *>(KxInstData(cl, obj)); }

// Shared by set_item and get_item, so a plain word attribute added here can be both set and read.
// Status and the two counters are left out, which keeps them get only.
KxTAGDATA *word_of(Interactor *ia, KxULONG ident) {
    switch (ident) {
    case KxIAA_Target: return &ia->target;
    case KxIAA_Feedback: return &ia->feedback;
    case KxIAA_Points: return &ia->points;
    case KxIAA_Editing: return &ia->editing;
    case KxIAA_Focus: return &ia->focus;
    case KxIAA_Mode: return &ia->mode;
    default: return nullptr;
    }
}

// One item of a set or of the creation tags: true when it is the base's.
// A null coordinate system leaves the one held.
bool set_item(Interactor *ia, const KxTAG *t) {
    if (t->ident == KxIAA_CoordSys) {
        if (t->value) ia->coordsys = *reinterpret_cast<const KxCOORDSYS *>(t->value);
        return true;
    }
    KxTAGDATA *w = word_of(ia, t->ident);
    if (!w) return false;
    *w = t->value;
    return true;
}

bool get_item(Interactor *ia, KxTAG *t) {
    KxTAGDATA v;
    if (const KxTAGDATA *w = word_of(ia, t->ident))
        v = *w;
    else if (t->ident == KxIAA_CoordSys)
        v = kx::word(&ia->coordsys);
    else if (t->ident == KxIAA_Status)
        v = kx::word(ia->status);
    else if (t->ident == KxIAA_Accepts)
        v = ia->accepts;
    else if (t->ident == KxIAA_Cancels)
        v = ia->cancels;
    else
        return false;
    kx::put(t, v);
    return true;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Interactor *ia = own(cl, obj);
    // The default goes in before the tags are applied, so a KxIAA_CoordSys among them overrides
    // it. Tags that set_item declines are passed over here.
    ia->coordsys = _kxcs_abs;
    for (KxTAG *t : kx::Tags(tags)) set_item(ia, t);
    return kx::word(obj);
}

// The items the base took are announced to its dependents, with the
// coordinate system by the address of the interactor's copy.
KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Interactor *ia = own(cl, obj);
    std::vector<KxTAG> changed;
    const KxTAGDATA answer = kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) {
        if (!set_item(ia, t)) return false;
        // For example, a set of KxIAA_Mode to 2 and KxIAA_CoordSys to null yields {Mode, 2},
        // {CoordSys, address of the held copy} and the end tag: the null changes nothing but is
        // still announced.
        changed.push_back(KxTAG{t->ident, t->ident == KxIAA_CoordSys ? kx::word(&ia->coordsys)
                                                                     : t->value});
        return true;
    });
    // Sent after the walk, so a dependent that reads back finds the new values. The list lives
    // only for this call, so its tags must not be kept.
    if (!changed.empty()) {
        changed.push_back(KxTAG{KxTAG_END, 0});
        KxSendMsgA(obj, KxMM_CHANGED, 0, 0, changed.data());
    }
    return answer;
}

bool set_status(Interactor *ia, const char *text) {
    char *copy = nullptr;
    // The new text is duplicated before the old is freed, so a failed allocation keeps the old
    // status, and text may even be the status itself. Null clears it and succeeds.
    if (text && !(copy = KxStrDup(text))) return false;
    KxStrFree(ia->status);
    ia->status = copy;
    return true;
}

KxTAGDATA base_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    switch (msg) {
    // For a creation obj is the class record, so this must come before the record check below,
    // which would otherwise claim it.
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: base_registration.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Interactor *ia = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        KxStrFree(ia->status);
        ia->status = nullptr;
        break;
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!copy) return 0;
        Interactor *c = own(cl, copy);
        // Cleared first because set_status frees what the field holds, which may be the original's
        // pointer carried over by the copy.
        c->status = nullptr;
        if (!set_status(c, ia->status)) {
            KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
        return kx::word(copy);
    }
    case KxRM_ASSIGN: {
        const KxTAGDATA r = KxInheritA(cl, obj, msg, p1, p2, tags);
        if (r != 1) return r;
        const Interactor *src = own(cl, reinterpret_cast<KxOBJ>(tags));
        if (src == ia) return 1;
        char *status = ia->status;
        const char *text = src->status;
        ia->status = nullptr;
        // The field was nulled just before, so set_status frees nothing and the old text waits in
        // status. If the duplicate fails, the words and counters are still taken over, the status
        // ends null and the answer is 0. The initialiser below is positional and must follow the
        // member order of Interactor.
        const bool copied = set_status(ia, text);
        *ia = Interactor{src->target, src->feedback, src->points, src->editing, src->focus,
                         src->mode, src->coordsys, ia->status, src->accepts, src->cancels};
        KxStrFree(status);
        return copied ? 1 : 0;
    }
    case KxRM_SET: return set(cl, obj, tags);
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [ia](KxTAG *t) { return get_item(ia, t); });
    case KxIAM_ACCEPT: ++ia->accepts; return 1;
    case KxIAM_CANCEL: ++ia->cancels; return 1;
    case KxIAM_STATUS: return set_status(ia, reinterpret_cast<const char *>(tags)) ? 1 : 0;
    case KxIAM_VALUEENTERED: KxObjTrace("%u", static_cast<unsigned>(msg)); return 1;
    case KxIAM_UPDATESTATUS: return 1;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA constructor_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                               KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) constructor_registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterInteractorClass(KxAPP *app) {
    return base_registration.define(app, {KxRegisterModelClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxMODEL_CLID, KxINTERACTOR_CLID, base_dispatch, sizeof(Interactor),
                             KxRCA_Name, "KxInteractor", KxRCA_Organization, "Tarnwell",
                             KxRCA_Library, "kxia", KxTAG_END);
    });
}

extern "C" int KxRegisterIaConstructorClass(KxAPP *app) {
    return constructor_registration.define(app, {KxRegisterInteractorClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxINTERACTOR_CLID, KxIACONSTRUCTOR_CLID, constructor_dispatch, 0,
                             KxRCA_Name, "KxIaConstructor", KxRCA_Organization, "Tarnwell",
                             KxRCA_Library, "kxia", KxTAG_END);
    });
}

extern "C" int KxIaSetup(KxAPP *app) {
    int ok = KxRegisterIaConstructorClass(app);
    // The bitwise and runs every step even after one has failed, and relies on each answering
    // exactly 0 or 1.
    ok &= KxRegisterIaNpClass(app);
    ok &= KxRegisterStandInLanguages(app);
    return ok;
}
