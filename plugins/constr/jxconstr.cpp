// The gadget of the constraint interactor, jxconstr (1438), an interactor
// gadget: the choice of the scripting language of the next constraint,
// filled from the kernel's language table when the gadget is made.  A
// choice is performed on the running interactor as a macro line, so that it
// is recorded; the interactor's language, changed from anywhere, is shown.
#include "kxconstr_int.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxiagad.h"
#include "kxmx.h"
#include "kxpacker.h"
#include "kxprglng.h"
#include "kxregister.h"
#include "kxwidget.h"

namespace {

using namespace kxconstr;

constexpr int kMax = KxIACONSTRGAD_MAXLANGUAGES;
// A change of the whole container (75000).
constexpr KxULONG kContainerChanged = 75000;

KxLOCALESTR texts[] = {{"Language", "Language", 0},
                       {"LanguageTip", "Programming language to be used", 0}};
kx::ClassRegistration registration(kLibrary, "jxconstr", texts, 2);

struct Gadget {
    KxOBJ parent;
    KxOBJ manager;
    KxOBJ choice;
    KxOBJ interactor;
    KxOBJ model;
    KxOBJ container;
    KxULONG orientation;
    KxULONG count;
    // The names handed to the choice: always ended by a null entry.
    const char *names[kMax + 1];
    KxULONG ids[kMax];
};

Gadget *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Gadget *>(KxInstData(cl, obj)); }

KxULONG anchor(KxULONG orientation) { return orientation == 1 ? 5 : 9; }

void map_choice(KxOBJ obj, Gadget *g, KxULONG how) {
    if (g->choice)
        KxSendMsg(g->choice, how, KxWGA_MapTarget, obj, KxWGA_MapTargetMethod, KxICGM_SETCLID,
                  KxTAG_END);
}

// One item of a set: true when the gadget took it whole.  Creating, nothing
// goes on to the base (it had the tags at its creation).
bool set_item(KxCLASS *cl, KxOBJ obj, Gadget *g, KxTAG *t, bool creating) {
    switch (t->ident) {
    case KxWGA_Parent: {
        auto parent = reinterpret_cast<KxOBJ>(t->value);
        if (parent == g->parent) return creating;
        g->parent = parent;
        if (creating) return true;
        if (g->choice) KxSetAttrs(g->choice, KxWGA_Parent, parent, KxTAG_END);
        return false;
    }
    case KxWGA_Target: g->model = reinterpret_cast<KxOBJ>(t->value); return creating;
    case KxIGA_Interactor: g->interactor = reinterpret_cast<KxOBJ>(t->value); return creating;
    case KxIGA_Container: g->container = reinterpret_cast<KxOBJ>(t->value); return creating;
    case KxWGA_Orientation: {
        if (!creating) KxInheritTag(cl, obj, KxRM_SET, t);
        const auto orientation = static_cast<KxULONG>(t->value);
        if (orientation != g->orientation) {
            g->orientation = orientation;
            if (g->choice && g->manager)
                KxSendMsg(g->manager, KxSetInsertParams, KxGMA_Slave, g->choice, KxPKA_Anchor,
                          anchor(orientation), KxTAG_END);
        }
        return true;
    }
    default: return creating;
    }
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Gadget *g = own(cl, obj);
    if (creating) {
        for (KxTAG *t : kx::Tags(tags)) set_item(cl, obj, g, t, true);
        return 0;
    }
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [&](KxTAG *t) { return set_item(cl, obj, g, t, false); });
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA parent = 0, orientation = 1;
    KxTagGet(tags, KxWGA_Parent, &parent, KxWGA_Orientation, &orientation, KxTAG_END);
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Gadget *g = own(cl, obj);
    g->orientation = static_cast<KxULONG>(orientation);
    KxSendClassMsgA(KxPRGLNG_CLID, KxPLM_ENUMLANGUAGES, kx::word(obj), KxICGM_ADDLANGUAGE, nullptr);
    KxTAGDATA manager = 0;
    KxInherit(cl, obj, KxRM_GET, KxIGA_Manager, &manager, KxTAG_END);
    g->manager = reinterpret_cast<KxOBJ>(manager);
    g->choice = KxObjectCreate(KxCHOICE_CLID, KxWGA_Parent, parent, KxCHA_Labels, g->names,
                               KxGDA_Label, registration.text(0), KxGDA_Help,
                               registration.text(1), KxTAG_END);
    if (!g->choice) {
        KxObjectDelete(obj);
        return 0;
    }
    map_choice(obj, g, KxWidgetMapChanges);
    KxSendMsg(g->manager, KxGMM_INSERT, KxGMA_Slave, g->choice, KxPKA_Anchor,
              anchor(g->orientation), KxTAG_END);
    set(cl, obj, tags, true);
    return kx::word(obj);
}

// A language of the kernel's table: kept while there is room.
KxTAGDATA add_language(Gadget *g, KxTAGDATA name, KxTAGDATA id) {
    if (g->count >= kMax) return 0;
    g->names[g->count] = reinterpret_cast<const char *>(name);
    g->ids[g->count] = static_cast<KxULONG>(id);
    g->names[++g->count] = nullptr;
    return 1;
}

// The user chose entry i: the interactor's language, as a recorded line.
KxTAGDATA choose(Gadget *g, KxTAGDATA i) {
    if (g->interactor && i < g->count)
        perform(registration.app(), KxMCA_Symbol, "KxCurrentInteractor", KxMCA_Object,
                g->interactor, KxMCA_Message, KxRM_SET, KxMCA_Tag, KxICA_Language, KxMCA_Value,
                g->ids[i], KxMCA_Double, 0);
    return 1;
}

// The interactor's language shown: its entry, or none (the count) with the
// choice marked when the language is not in the list.
void show(Gadget *g, KxTAGDATA change) {
    if (!g->interactor || !g->container || (change != 0 && change != KxICA_Language)) return;
    KxTAGDATA language = 0;
    KxGetAttrs(g->interactor, KxICA_Language, &language, KxTAG_END);
    KxULONG n = 0;
    while (n < g->count && g->ids[n] != language) ++n;
    KxSetAttrs(g->choice, KxCHA_Ordinal, n, KxGDA_AlwaysNotify, n == g->count ? 1 : 0, KxTAG_END);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    Gadget *g = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE: map_choice(obj, g, KxWidgetUnmapChanges); break;
    case KxRM_SET: return set(cl, obj, tags, false);
    case KxIGM_UPDATE: show(g, kx::word(tags)); break;
    case KxIGM_NEEDSUPDATE: {
        const KxTAGDATA change = kx::word(tags);
        if (change == 0 || change == kContainerChanged || change == KxICA_Language) return 1;
        break;
    }
    case KxICGM_SETCLID: return choose(g, kx::word(tags));
    case KxICGM_ADDLANGUAGE: return add_language(g, p1, p2);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterIaConstraintGadgetClass(KxAPP *app) {
    return registration.define(app, {KxRegisterInteractorGadgetClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxINTERACTORGADGET_CLID, KxIACONSTRGAD_CLID, dispatch, sizeof(Gadget),
                             KxRCA_Name, "jxconstr", KxRCA_Organization, "Tarnwell",
                             KxRCA_Library, "kxconstr", KxTAG_END);
    });
}
