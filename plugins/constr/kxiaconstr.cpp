// The constraint interactor kxiaconstr (1421), a select-and-accept
// interactor: when the user accepts, it makes a scripting constraint of the
// chosen language for the objects selected in its target container.  It
// does so through macro lines that call the container's extension method
// KxCreateConstraint, so that the creation is recorded with the user's
// macros and can be played again.
#include "kxconstr_int.h"
#include "kxia.h"
#include "kxlayer.h"
#include "kxmodel.h"
#include "kxregister.h"

namespace {

using namespace kxconstr;

constexpr const char *kModule = "kxiaconstr";
constexpr const char *kMethod = "KxCreateConstraint";

KxLOCALESTR texts[] = {
    {"Select", "Select one or more objects to be constrained", 0},
    {"Edit", "Enter the 'Edit' state and select one or more points for the group to be created",
     0},
    {"Accept", "Select the desried points and select Accept to create the group object", 0},
    {"Ready",
     "Group created. You can now modify, animate, morph etc. the created group as any other "
     "geometric object",
     0},
};
kx::ClassRegistration registration(kLibrary, "kxiaconstr", texts, 4);

struct Interactor {
    KxULONG language;
};

Interactor *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Interactor *>(KxInstData(cl, obj)); }

KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

KxTAGDATA status(KxOBJ obj, int entry) {
    return send(obj, KxIAM_STATUS, 0, 0, kx::word(registration.text(entry)));
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAG named[] = {{KxRA_Name, kx::word("Scripting Constraint tool")},
                     {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, named));
    if (!obj) return 0;
    Interactor *ia = own(cl, obj);
    ia->language = KxLANGUAGE_B_CLID;
    for (KxTAG *t : kx::Tags(tags))
        if (t->ident == KxICA_Language) ia->language = static_cast<KxULONG>(t->value);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Interactor *ia = own(cl, obj);
    bool changed = false;
    const KxTAGDATA last = kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) {
        if (t->ident != KxICA_Language) return false;
        ia->language = static_cast<KxULONG>(t->value);
        changed = true;
        return true;
    });
    if (changed) KxSendMsg(obj, KxMM_CHANGED, KxICA_Language, ia->language, KxTAG_END);
    return last;
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Interactor *ia = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [ia](KxTAG *t) {
        if (t->ident != KxICA_Language) return false;
        kx::put(t, ia->language);
        return true;
    });
}

KX_HANDLER KxTAGDATA accept(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (const KxTAGDATA target = attr(obj, KxIAA_Target)) {
        KxAPP *app = registration.app();
        perform(app, KxMCA_Symbol, "KxCurrentPrims", KxMCA_Object, target, KxMCA_Message,
                KxCNM_BEGINCHANGE, KxMCA_Value, 0, KxMCA_Double, 0);
        perform(app, KxMCA_Symbol, "KxCurrentPrims", KxMCA_Object, target, KxMCA_Method,
                kMethod, KxMCA_Tag, KxICA_Language, KxMCA_Value, own(cl, obj)->language,
                KxMCA_Double, 0);
        perform(app, KxMCA_Symbol, "KxCurrentPrims", KxMCA_Object, target, KxMCA_Message,
                KxCNM_ENDCHANGE, KxMCA_Value, 0, KxMCA_Double, 0);
    }
    const KxTAGDATA accepted = KxInheritA(cl, obj, KxIAM_ACCEPT, p1, p2, tags);
    status(obj, 3);
    return accepted;
}

KxTAGDATA update_status(KxOBJ obj) {
    const auto points = static_cast<KxLONG>(attr(obj, KxIAA_Points));
    status(obj, points <= 0 ? 0 : attr(obj, KxIAA_Editing) ? 2 : 1);
    return 1;
}

// The objects of the container's selection, in its order, under one new
// scripting constraint of the language given (1421500), added to the
// container.  0 when nothing is selected, the language is not given or the
// list of targets cannot be made; a constraint that cannot be made whole
// is reported, and the answer stays 1 as the callers expect.
KxTAGDATA create_constraint(KxOBJ container, KxTAGDATA, KxTAGDATA, KxTAG *tags) {
    const KxTAG *language = KxTagFind(KxICA_Language, tags);
    if (!language) {
        KX_ERROR(kModule, "%s without a language: nothing made", kMethod);
        return 0;
    }
    auto selection = reinterpret_cast<KxOBJ>(attr(container, KxCNA_Selection));
    if (!selection) return 0;
    send(selection, KxSLM_BEGIN);
    KxTAGDATA result = 0;
    auto *entries = reinterpret_cast<KxLIST *>(attr(selection, KxSLA_Entries));
    long count = 0;
    for (KxNODE *n = entries ? entries->head : nullptr; n && n->next; n = n->next)
        if (reinterpret_cast<KxSELENTRY *>(n)->object) ++count;
    const long size = (count + 1) * static_cast<long>(sizeof(KxOBJ));
    auto *targets = count ? static_cast<KxOBJ *>(KxAllocMem(size, KxMEMF_CLEAR)) : nullptr;
    if (targets) {
        long i = 0;
        for (KxNODE *n = entries->head; n->next; n = n->next)
            if (KxOBJ o = reinterpret_cast<KxSELENTRY *>(n)->object) targets[i++] = o;
        // A constraint whose targets could not all be set is not kept: a
        // part of the selection under it would pass for the whole.
        KxOBJ c = KxObjectCreate(KxCNSLNG_CLID, KxCreateConstraintTag, language->value, KxTAG_END);
        if (c && send(c, KxCSM_SETTARGETS, 0, 0, kx::word(targets)) &&
            send(container, KxLYM_ADDOBJECT, 0, 0, kx::word(c))) {
            send(c, KxRM_UPDATE);
        } else {
            if (c) KxObjectDelete(c);
            KX_ERROR(kModule, "Cannot make the scripting constraint");
        }
        result = 1;
        KxFreeMem(targets, size);
    }
    send(selection, KxSLM_END);
    return result;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    switch (msg) {
    case KxRM_SET: return set(cl, obj, tags);
    case KxRM_GET: return get(cl, obj, tags);
    case KxIAM_ACCEPT: return accept(cl, obj, p1, p2, tags);
    case KxIAM_UPDATESTATUS: return update_status(obj);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterIaConstraintClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterIaConstructorClass, KxRegisterConstraintLanguageClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxIACONSTRUCTOR_CLID, KxIACONSTR_CLID, dispatch,
                                 sizeof(Interactor), KxTAG_END);
        },
        [](KxCLASS *) {
            // A host without layers has nothing the method could act on.
            if (KxClassFind(KxLAYER_CLID))
                KxClassAddExtensionMethod(KxLAYER_CLID, kMethod, create_constraint);
        });
}
