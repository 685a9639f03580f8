// The settings gadget ppepogad (1511) of the point-particle effect: a
// number field for the particle size, bound to the model's attribute, and a
// choice of the drawing mode, whose choices it sets in the model itself,
// laid out by a packer.  It follows the model as a dependent and shows the
// model's values again at every change.
#include "kxgad.h"
#include "kxgadget.h"
#include "kxmodel.h"
#include "kxpacker.h"
#include "kxppepoint.h"
#include "kxraytr.h"
#include "kxregister.h"
#include "kxsystem.h"
#include "kxwidget.h"

namespace {

constexpr const char *kModule = "ppepogad";

KxLOCALESTR texts[] = {
    {"ClassDescription", "Point Particle Effect Gadget", 0},
    {"ParticleSize", "Particle Size", 0},
    {"ParticleSizeTip", "Diameter of each particle. Typically values below 0.01 meters are suitable", 0},
    {"DrawMode", "Drawing Mode", 0},
    {"DrawModeTip", "Defines the way particles are drawn into the image", 0},
    {"ReplaceMode", "Replace", 0},
    {"AddMode", "Add", 0},
    {"MaxMode", "Max", 0},
    {"MinMode", "Min", 0},
    {"MulMode", "Mul", 0},
};
kx::ClassRegistration registration("ppepoint", "ppepogad", texts, 10);

// The choice's labels: the entries of the modes, made texts at
// registration (anew at each, from the entry numbers).
constexpr KxTAGDATA kModeEntries[] = {5, 6, 7, 8, 9, 0};
KxTAGDATA drawmode_labels[6];

struct Gadget {
    KxOBJ window;
    KxOBJ model; // followed, not referenced
    KxULONG shown;
    KxOBJ size_field;
    KxOBJ choice;
    KxOBJ packer; // one reference held
    KxTAGDATA list; // 298500, the size field's 68503
    kx::Dependency dependency;
};

Gadget *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Gadget *>(KxInstData(cl, obj)); }

KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA argument = 0) {
    return KxSendMsgA(obj, msg, 0, 0, reinterpret_cast<KxTAG *>(argument));
}

// The model whose 41518 names it, in place of the one before: the old one
// lets go of the gadget before the new one takes it.
void follow(KxOBJ obj, Gadget *g, KxOBJ model) {
    if (g->model == model) return;
    if (g->model) g->dependency.leave(obj, g->model);
    g->model = nullptr;
    if (model && g->dependency.follow(obj, model, 0)) g->model = model;
    if (g->size_field) KxSetAttrs(g->size_field, KxWGA_Target, g->model, KxTAG_END);
    send(obj, KxRM_UPDATE);
}

// One tag of a set; creating: the tags of the creation, which the
// superclass has seen.  false for a tag of no gadget level here.
bool set_item(KxCLASS *cl, KxOBJ obj, Gadget *g, KxTAG *t, bool creating) {
    switch (t->ident) {
    case KxGDA_Label:
    case KxGDA_Disabled:
    case KxGDA_AlwaysNotify: return true;
    case KxWGA_Parent: {
        auto window = reinterpret_cast<KxOBJ>(t->value);
        if (window == g->window) return true;
        g->window = window;
        if (creating) return true;
        if (g->size_field) KxSetAttrs(g->size_field, KxWGA_Parent, window, KxTAG_END);
        if (g->choice) KxSetAttrs(g->choice, KxWGA_Parent, window, KxTAG_END);
        return false;
    }
    case KxWGA_X:
    case KxWGA_Y:
    case KxWGA_Width:
    case KxWGA_Height:
        if (g->packer) KxSetAttrs(g->packer, t->ident, t->value, KxTAG_END);
        return true;
    case KxWGA_Visible:
        if (g->packer) KxSetAttrs(g->packer, KxWGA_Visible, t->value, KxTAG_END);
        g->shown = static_cast<KxULONG>(t->value);
        if (g->shown) send(obj, KxRM_UPDATE);
        return true;
    case KxWGA_Target:
        follow(obj, g, reinterpret_cast<KxOBJ>(t->value));
        if (!creating) KxInheritTag(cl, obj, KxRM_SET, t);
        return true;
    case KxPLA_List:
        if (t->value != g->list) {
            g->list = t->value;
            if (g->size_field) KxSetAttrs(g->size_field, KxNFA_Target, g->list, KxTAG_END);
        }
        return true;
    default: return false;
    }
}

KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Gadget *g = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [cl, obj, g](KxTAG *t) { return set_item(cl, obj, g, t, false); });
}

// Message 8: the model's values in the two fields.
KxTAGDATA update(Gadget *g, KxULONG changed) {
    if (!g->shown || !g->size_field || !g->choice) return 0;
    if (!g->model) return 1;
    if (changed == 0 || changed == KxPPMA_Size) {
        double size = 0;
        KxGetAttrs(g->model, KxPPMA_Size, &size, KxTAG_END);
        KxSetAttrs(g->size_field, KxNFA_Value, &size, KxTAG_END);
    }
    if (changed == 0 || changed == KxPPMA_Mode) {
        KxTAGDATA mode = 0;
        KxGetAttrs(g->model, KxPPMA_Mode, &mode, KxTAG_END);
        // Modes 1 to 5 are the entries 0 to 4; any other shows none.
        const auto m = static_cast<KxLONG>(mode);
        const KxLONG entry = m >= 1 && m <= 5 ? m - 1 : -1;
        KxSetAttrs(g->choice, KxCHA_Ordinal, entry, KxTAG_END);
    }
    return 1;
}

// Message 1511000: the chosen entry sets the model's mode.
KxTAGDATA choose(Gadget *g, KxTAGDATA entry) {
    if (g->model) KxSetAttrs(g->model, KxPPMA_Mode, entry <= 4 ? entry + 1 : 0, KxTAG_END);
    return 1;
}

// What the gadget made, let go of in the order of its making undone.
void let_go(KxOBJ obj, Gadget *g) {
    g->dependency.begin_delete(obj);
    g->model = nullptr;
    if (g->choice)
        KxSendMsg(g->choice, KxWidgetUnmapChanges, KxWGA_MapTarget, obj, KxWGA_MapTargetMethod,
                  KxPPGM_MODE, KxTAG_END);
    // The field stays in the window: it edits the model no more.
    if (g->size_field) KxSetAttrs(g->size_field, KxNFA_Target, 0, KxWGA_Target, 0, KxTAG_END);
    if (g->packer) send(g->packer, KxRM_UNREF);
    g->packer = g->size_field = g->choice = nullptr;
}

// A child made for the packer and inserted into it, which holds it from
// then on; null (nothing left) when either step fails.
template <class... A> KxOBJ packed(KxOBJ packer, KxCLID clid, A... tags) {
    KxOBJ child = KxObjectCreate(clid, tags...);
    if (!child) return nullptr;
    if (!KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, child, KxPKA_Anchor, 9, KxTAG_END)) {
        KxObjectDelete(child);
        return nullptr;
    }
    return child;
}

KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    const KxTAG *parent = tags ? KxTagFind(KxWGA_Parent, tags) : nullptr;
    if (!parent || !parent->value) {
        const auto *text = reinterpret_cast<const char *>(
            KxSendClassMsgA(KxGADGET_CLID, KxRCM_GETSTR, 0, 0, nullptr));
        KxErrPos(kModule, __LINE__);
        Kx_Error("%s", text ? text : "");
        return 0;
    }
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Gadget *g = own(cl, obj);
    const auto window = reinterpret_cast<KxOBJ>(parent->value);
    static const double minimum = 0.0, increment = 0.01;
    g->packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 0, KxTAG_END);
    if (g->packer) send(g->packer, KxRM_REF);
    if (g->packer)
        g->size_field = packed(g->packer, KxFLOATGADGET_CLID, KxNFA_Minimum, &minimum, KxNFA_Increment,
                               &increment, KxWGA_Parent, window, KxWGA_TargetAttr, KxPPMA_Size,
                               KxGDA_Label, registration.text(1), KxGDA_Help, registration.text(2),
                               KxTAG_END);
    if (g->size_field)
        g->choice = packed(g->packer, KxCHOICE_CLID, KxWGA_Parent, window, KxGDA_Label,
                           registration.text(3), KxGDA_Help, registration.text(4), KxCHA_Labels,
                           drawmode_labels, KxTAG_END);
    const bool mapped = g->choice && KxSendMsg(g->choice, KxWidgetMapChanges, KxWGA_MapTarget, obj,
                                               KxWGA_MapTargetMethod, KxPPGM_MODE, KxTAG_END);
    if (mapped) {
        for (KxTAG *t : kx::Tags(tags)) set_item(cl, obj, g, t, true);
        // A gadget that cannot follow the model it was made for is not made.
        const KxTAG *target = KxTagFind(KxWGA_Target, tags);
        if (!target || !target->value || g->model) {
            g->shown = 1;
            send(obj, KxRM_UPDATE);
            return kx::word(obj);
        }
    }
    // The fields are the window's children too: a half-made gadget takes
    // them out of the packer and with it.
    for (KxOBJ *field : {&g->choice, &g->size_field}) {
        if (!*field) continue;
        KxSendMsg(g->packer, KxGMM_REMOVE, KxGMA_Slave, *field, KxTAG_END);
        KxObjectDelete(*field);
        *field = nullptr;
    }
    KxObjectDelete(obj);
    return 0;
}

KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Gadget *g = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [g](KxTAG *t) {
        const bool packed = (t->ident >= KxWGA_X && t->ident <= KxWGA_MinHeight) ||
                            (t->ident >= KxWGA_AlignX && t->ident <= KxWGA_Visible);
        if (!packed || !g->packer) return false;
        KxTAG one[2] = {*t, {KxTAG_END, 0}};
        return KxSendMsgA(g->packer, KxRM_GET, 0, 0, one) == 0;
    });
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer = 0;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    Gadget *g = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE: let_go(obj, g); break;
    case KxRM_COPY: return 0;
    case KxRM_SET: return set(cl, obj, tags);
    case KxRM_GET: return get(cl, obj, tags);
    case KxRM_UPDATE: return update(g, static_cast<KxULONG>(kx::word(tags)));
    // The model that lets go names itself: the gadget forgets it (the
    // argument is only compared) and the unreference goes up.
    case KxRM_UNREF:
        if (!g->dependency.unref(tags)) return kx::word(obj);
        if (g->model && reinterpret_cast<KxOBJ>(tags) == g->model) {
            g->model = nullptr;
            // The field is bound to the model no more either.
            if (g->size_field) KxSetAttrs(g->size_field, KxWGA_Target, 0, KxTAG_END);
            KxSetAttrs(obj, KxWGA_Target, 0, KxTAG_END);
        }
        break;
    case KxWGM_REFRESH:
        return g->packer ? KxSendMsgA(g->packer, msg, p1, p2, tags) : 0;
    case KxRealize:
        KxInheritA(cl, obj, msg, 0, 0, nullptr);
        return 1;
    case KxPPGM_MODE: return choose(g, kx::word(tags));
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterSDKPPEPointGadgetClass(KxAPP *app) {
    return registration.define(app, {}, {}, [](KxLOCALESTR *t) {
        for (int i = 0; i < 6; ++i) drawmode_labels[i] = kModeEntries[i];
        KxLocaleStringArray(drawmode_labels, t, 5);
        return KxClassCreate(KxGADGET_CLID, KxPPEPOINTGADGET_CLID, dispatch,
                             static_cast<KxULONG>(sizeof(Gadget)), KxRCA_Name, "ppepogad",
                             KxRCA_Organization, "Tarnwell", KxRCA_Library, "ppepoint",
                             KxRCA_Description, registration.text(0), KxTAG_END);
    });
}
