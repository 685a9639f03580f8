// The helix's numeric gadget (1791): the Angle and Depth fields of the
// helix interactor's tool window.  A value entered goes to the interactor as
// a macro line on "KxCurrentInteractor", so that it is recorded; the fields
// show the interactor's values once two points are entered.
#include "kxnurbs.h"
#include "kxnurbsint.h"

#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxoops.h"
#include "kxpacker.h"
#include "kxregister.h"

namespace {

KxLOCALESTR texts[] = {
    {"Angle", "Angle", 0},
    {"AngleTip", "Total angle", 0},
    {"Depth", "Depth", 0},
    {"DepthTip", "Depth of the helix", 0},
};

kx::ClassRegistration registration("kxnurbs", "yxspiral", texts, 4);

struct Gadget {
    KxOBJ parent;       // 41500
    KxOBJ interactor;   // 1320503
    KxTAGDATA target;   // 1320500, the fields' 68503
    bool focus, edit;
    KxLONG mode;        // 1 once two points are entered
    KxOBJ angle, depth; // the fields (68), held by the manager
};

Gadget *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Gadget *>(KxInstData(cl, obj)); }

KxTAGDATA word_of(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    if (obj) KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

template <class... A> void set(KxOBJ obj, A... a) {
    if (obj) KxSetAttrs(obj, a..., KxTAG_END);
}

// A field in the manager, which holds it (and lets it go with itself); none
// when it cannot be made or put there.
KxOBJ make_field(KxOBJ gadget, const Gadget *g, KxOBJ manager, int label, int help, KxLONG units,
                 KxULONG msg) {
    if (!manager) return nullptr;
    KxOBJ field = KxObjectCreate(KxFLOATGADGET_CLID, KxWGA_Parent, g->parent, KxGDA_Label,
                                 registration.text(label), KxGDA_Help, registration.text(help),
                                 KxNFA_Target, g->target, KxNFA_Units, units, KxGDA_Flag0, 1,
                                 KxGDA_Flag1, 1, KxNFA_Flag, 1, KxTAG_END);
    if (!(field = kxnurbs::insert(manager, field, 9))) return nullptr;
    if (!KxSendMsg(field, KxWidgetMapChanges, KxWGA_MapTarget, gadget, KxWGA_MapTargetMethod, msg,
                   KxTAG_END)) {
        kxnurbs::drop(manager, field);
        return nullptr;
    }
    return field;
}

// Leaves each field: no target, no change record.  The fields stay with
// the parent window; a half-made gadget drops them (from its manager).
void leave_fields(KxOBJ obj, Gadget *g, KxOBJ drop_from = nullptr) {
    const std::pair<KxOBJ *, KxULONG> fields[] = {{&g->angle, KxNSGM_ANGLE},
                                                  {&g->depth, KxNSGM_DEPTH}};
    for (auto [field, msg] : fields) {
        if (!*field) continue;
        KxSetAttrs(*field, KxNFA_Target, 0, KxTAG_END);
        KxSendMsg(*field, KxWidgetUnmapChanges, KxWGA_MapTarget, obj, KxWGA_MapTargetMethod, msg,
                  KxTAG_END);
        if (drop_from) kxnurbs::drop(drop_from, *field);
        *field = nullptr;
    }
}

bool set_item(KxOBJ obj, Gadget *g, KxTAG *t, bool creating) {
    switch (t->ident) {
    case KxWGA_Parent: {
        const auto parent = reinterpret_cast<KxOBJ>(t->value);
        if (parent == g->parent) return true;
        g->parent = parent;
        if (creating) return true;
        set(g->angle, KxWGA_Parent, parent);
        set(g->depth, KxWGA_Parent, parent);
        return false;
    }
    case KxIGA_FieldTarget:
        g->target = t->value;
        set(g->angle, KxNFA_Target, t->value);
        set(g->depth, KxNFA_Target, t->value);
        return creating;
    case KxIGA_Interactor: {
        const auto ia = reinterpret_cast<KxOBJ>(t->value);
        if (ia != g->interactor) g->interactor = ia;
        return creating;
    }
    default: return creating;
    }
    (void)obj;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Gadget *g = own(cl, obj);
    KxTAGDATA manager = 0, target = 0, parent = 0, interactor = 0;
    KxGetAttrs(obj, KxIGA_Manager, &manager, KxIGA_FieldTarget, &target, KxWGA_Parent, &parent,
               KxIGA_Interactor, &interactor, KxTAG_END);
    g->target = target;
    g->parent = reinterpret_cast<KxOBJ>(parent);
    g->interactor = reinterpret_cast<KxOBJ>(interactor);
    const auto m = reinterpret_cast<KxOBJ>(manager);
    g->angle = make_field(obj, g, m, 0, 1, 1, KxNSGM_ANGLE);
    g->depth = g->angle ? make_field(obj, g, m, 2, 3, 0, KxNSGM_DEPTH) : nullptr;
    for (KxTAG *t : kx::Tags(tags)) set_item(obj, g, t, true);
    if (!g->angle || !g->depth) {
        // A half-made gadget leaves no control behind.
        leave_fields(obj, g, m);
        KxObjectDelete(obj);
        return 0;
    }
    return kx::word(obj);
}

// What the fields show and whether they take input follow the interactor.
void update(Gadget *g, KxTAGDATA change) {
    KxOBJ ia = g->interactor;
    if (!ia) return;
    if (change == 0 || change == KxIAM_ENTER || change == KxIAM_UNDO) {
        KxTAGDATA n = 0, type = 0;
        KxGetAttrs(ia, KxNPA_Count, &n, KxSPA_Type, &type, KxTAG_END);
        g->mode = static_cast<KxLONG>(n) >= 2 ? 1 : 0;
        set(g->angle, KxGDA_Disabled, 1 - g->mode);
        set(g->depth, KxGDA_Disabled, g->mode == 0 || static_cast<KxLONG>(type) == 0 ? 1 : 0);
        KxSetAttrs(ia, KxIAA_Mode, g->mode, KxTAG_END);
    }
    if (g->mode == 1 && word_of(ia, KxIAA_Focus) == 0) {
        if (change == 0 || change == KxSPA_Angle)
            set(g->angle, KxNFA_Value, word_of(ia, KxSPA_Angle));
        if (change == 0 || change == KxSPA_Depth)
            set(g->depth, KxNFA_Value, word_of(ia, KxSPA_Depth));
    }
    if (change == KxIAA_Focus && word_of(ia, KxIAA_Focus) && g->mode == 1 && !g->focus &&
        !g->edit) {
        KxSendMsgA(g->angle, KxNFM_FOCUS, 0, 0, nullptr);
        g->focus = true;
    }
}

bool needs_update(KxTAGDATA change) {
    switch (change) {
    case 0:
    case KxIAM_ENTER:
    case KxIAM_UNDO:
    case KxIAA_Focus:
    case KxSPA_Angle:
    case KxSPA_Depth: return true;
    default: return false;
    }
}

// KxAngle and KxDepth: the events of a field, p1 what the user did and the
// third argument the address of the field's double.
KxTAGDATA field_event(Gadget *g, KxULONG tag, KxOBJ field, KxTAGDATA event, KxTAGDATA value) {
    KxOBJ ia = g->interactor;
    switch (event) {
    case KxNFR_ENTERED:
        if (!ia) break;
        kxnurbs::set_interactor(registration.app(), ia, tag, value, true);
        KxSendMsgA(ia, KxIAM_VALUEENTERED, 0, 0, nullptr);
        if (g->focus) {
            KxSendMsgA(field, KxNFM_DONE, 0, 0, nullptr);
            g->focus = false;
        }
        break;
    case KxNFR_EDITING:
        if (ia && word_of(ia, KxIAA_Focus) == 0) KxSetAttrs(ia, KxIAA_Focus, 1, KxTAG_END);
        break;
    case KxNFR_FOCUS: g->focus = g->edit = true; break;
    case KxNFR_UNFOCUS: g->focus = g->edit = false; break;
    default: break;
    }
    return 1;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS && !registration.owns(obj))
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    KxTAGDATA answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    Gadget *g = own(cl, obj);
    const auto arg = reinterpret_cast<KxTAGDATA>(tags);
    switch (msg) {
    case KxRM_DELETE: leave_fields(obj, g); break;
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [obj, g](KxTAG *t) { return set_item(obj, g, t, false); });
    case KxIGM_UPDATE: update(g, arg); break;
    case KxIGM_NEEDSUPDATE:
        if (needs_update(arg)) return 1;
        break;
    // A gadget's fields are its own.
    case KxRM_COPY: return 0;
    case KxNSGM_ANGLE: return field_event(g, KxSPA_Angle, g->angle, p1, arg);
    case KxNSGM_DEPTH: return field_event(g, KxSPA_Depth, g->depth, p1, arg);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterNumSpiralGadgetClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterNumInteractorGadgetClass, KxRegisterFloatGadgetClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxNUMIAGADGET_CLID, KxNUMSPIRALGADGET_CLID, dispatch,
                                 sizeof(Gadget), KxTAG_END);
        });
}
