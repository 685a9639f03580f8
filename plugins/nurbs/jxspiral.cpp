// The helix's interactor gadget (1792): the Type choice (disk, cone,
// cylinder, each a picture) and the Count field of the helix interactor's
// tool window.  A choice goes to the interactor as a macro line on
// "KxCurrentInteractor", so that it is recorded.
#include "kxnurbs.h"
#include "kxnurbsint.h"

#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxmx.h"
#include "kxoops.h"
#include "kxpacker.h"
#include "kxregister.h"
#include "kxsystem.h"

#include <iterator>

namespace {

// Builds two controls inside the gadget's manager and keeps them in step with the helix interactor
// in both directions. A user's change arrives as a mapped message and is passed to the interactor;
// a change in the interactor arrives as KxIGM_UPDATE and is copied back into the controls. The
// mappings must exist before create succeeds and are taken away before the gadget is deleted. The
// Gadget record keeps its own pointers to the parent, interactor and container, which set_item
// renews when they change.
KxLOCALESTR texts[] = {
    {"Type", "Type", 0},         {"Disk", "Disk", 0},   {"Cone", "Cone", 0},
    {"Cylinder", "Cylinder", 0}, {"Count", "Count", 0}, {"CountTip", "Number of points", 0},
};

// The bare numbers used with these texts are positions in the table: 0 labels the choice, 1 to 3
// are its helps, 4 and 5 are the label and help of the count.
kx::ClassRegistration registration("kxnurbs", "jxspiral", texts, 6);

// The change a container announces when its contents change.
constexpr KxTAGDATA kContentsChanged = 75000;

// The help texts of the three types: entry numbers until the class is
// registered, then the texts (pointer-wide words).
constexpr KxTAGDATA kHelpEntries[] = {1, 2, 3, 0};
// The working copy that the choice control is given; registration overwrites it in place, so it
// must be converted before a gadget is made.
KxTAGDATA helps[] = {1, 2, 3, 0};

// The three types' pictures, two colours each.
const char *const disk_xpm[] = {
    "16 16 2 1",        "  c None",         ". c #000000",      "                ",
    "     ......     ", "   ..      ..   ", "  .   ....   .  ", " .   .    .   . ",
    " .  .  ..  .  . ", ".  .  .  .  .  .", ".  .  . ..  .  .", ".  .  .    .   .",
    ".   .  ....   . ", " .   .       .  ", " .    .......   ", "  .             ",
    "   ..      ..   ", "     ......     ", "                ",
};
const char *const cone_xpm[] = {
    "16 16 2 1",        "  c None",         ". c #000000",      "       ..       ",
    "      .  .      ", "       ..       ", "     ..  ..     ", "    .      .    ",
    "     ......     ", "   ..      ..   ", "  .          .  ", "   ..      ..   ",
    "  ............  ", " ..          .. ", ".              .", " ..          .. ",
    "   ..........   ", "                ", "                ",
};
const char *const cylinder_xpm[] = {
    "16 16 2 1",        "  c None",         ". c #000000",      "   ..........   ",
    " ..          .. ", ".              .", " ..          .. ", "   ..........   ",
    " ..          .. ", ".              .", " ..          .. ", "   ..........   ",
    " ..          .. ", ".              .", " ..          .. ", "   ..........   ",
    " ..          .. ", ".              .", " .............. ",
};
// The position in this list is the choice's ordinal, and update passes the interactor's type
// straight to it. The order must therefore match the type values and the helps: disk 0, cone 1,
// cylinder 2.
const char *const *const pictures[] = {disk_xpm, cone_xpm, cylinder_xpm, nullptr};

// The data of one gadget. The two controls are null once leave_controls has run, and the helpers
// that use them allow for that.
struct Gadget {
    KxOBJ parent;       // 41500
    KxOBJ manager;      // 1320501
    KxOBJ interactor;   // 1320503
    KxOBJ model;        // 41518
    KxOBJ container;    // 1320504
    KxOBJ count;        // the Count field (35)
    KxOBJ type;         // the Type choice (304)
    KxTAGDATA orientation; // 41546, 1 horizontal
};

Gadget *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Gadget *>(KxInstData(cl, obj)); }

KxLONG anchor(KxTAGDATA orientation) { return orientation == 1 ? 5 : 9; }

// how selects mapping or unmapping of the message msg to the gadget. A null control gives false,
// so create can treat a missing control and a failed mapping alike.
bool map(KxOBJ control, KxULONG how, KxOBJ gadget, KxULONG msg) {
    return control &&
           KxSendMsg(control, how, KxWGA_MapTarget, gadget, KxWGA_MapTargetMethod, msg, KxTAG_END);
}

// The controls stay with the parent window; a half-made gadget drops them.
void leave_controls(KxOBJ obj, Gadget *g, bool drop = false) {
    // The mappings go first, so that a control that lives on does not send its changes to a gadget
    // that is gone.
    map(g->type, KxWidgetUnmapChanges, obj, KxISGM_TYPE);
    map(g->count, KxWidgetUnmapChanges, obj, KxISGM_COUNT);
    if (drop) {
        kxnurbs::drop(g->manager, g->type);
        kxnurbs::drop(g->manager, g->count);
    }
    // Cleared so that a second call, as when a half-made gadget is deleted, finds nothing left to
    // unmap.
    g->type = g->count = nullptr;
}

// The controls at their place for the orientation.
void place(Gadget *g) {
    if (!g->manager) return;
    for (KxOBJ control : {g->type, g->count})
        KxSendMsg(g->manager, KxSetInsertParams, KxGMA_Slave, control, KxPKA_Anchor,
                  anchor(g->orientation), KxTAG_END);
}

// Used both by create, which ignores the result, and by a set, where true means the tag is
// finished here and false leaves it to the attribute walk. Several tags are stored here and still
// answer false on a set, because the superclass keeps them too.
bool set_item(KxCLASS *cl, KxOBJ obj, Gadget *g, KxTAG *t, bool creating) {
    switch (t->ident) {
    case KxWGA_Parent: {
        const auto parent = reinterpret_cast<KxOBJ>(t->value);
        if (parent == g->parent) return true;
        g->parent = parent;
        // The controls are made with this parent already, so only a later change has to move them.
        if (creating) return true;
        for (KxOBJ control : {g->type, g->count})
            if (control) KxSetAttrs(control, KxWGA_Parent, parent, KxTAG_END);
        return false;
    }
    case KxWGA_Target: g->model = reinterpret_cast<KxOBJ>(t->value); return creating;
    case KxIGA_Interactor: g->interactor = reinterpret_cast<KxOBJ>(t->value); return creating;
    case KxIGA_Container: g->container = reinterpret_cast<KxOBJ>(t->value); return creating;
    case KxWGA_Orientation: {
        // The manager turns first; then the controls take their new anchor.
        if (!creating) {
            // A list of this one tag with its own end mark, so that the superclass does not see
            // the rest of the caller's tags at this point.
            KxTAG item[2] = {*t, {KxTAG_END, 0}};
            KxInheritA(cl, obj, KxRM_SET, 0, 0, item);
        }
        // The controls are placed anew only if the value differs. The answer is true because the
        // superclass has already had the tag.
        if (t->value != g->orientation) {
            g->orientation = t->value;
            place(g);
        }
        return true;
    }
    default: return creating;
    }
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // The defaults hold when the caller gives no such tag: no parent, horizontal.
    KxTAGDATA parent = 0, orientation = 1;
    KxTagGet(tags, KxWGA_Parent, &parent, KxWGA_Orientation, &orientation, KxTAG_END);
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, 0, 0, tags));
    if (!obj) return 0;
    (void)p1, (void)p2;
    Gadget *g = own(cl, obj);
    g->parent = reinterpret_cast<KxOBJ>(parent);
    g->orientation = orientation;
    KxTAGDATA manager = 0, interactor = 0, container = 0, model = 0;
    // Asks the new object what the superclass made of the tags; the manager in particular is
    // needed before a control can be inserted.
    KxGetAttrs(obj, KxIGA_Manager, &manager, KxIGA_Interactor, &interactor, KxIGA_Container,
               &container, KxWGA_Target, &model, KxTAG_END);
    g->manager = reinterpret_cast<KxOBJ>(manager);
    g->interactor = reinterpret_cast<KxOBJ>(interactor);
    g->container = reinterpret_cast<KxOBJ>(container);
    g->model = reinterpret_cast<KxOBJ>(model);
    // Each control is made and put into the manager, which holds it.
    g->type = kxnurbs::insert(
        g->manager,
        KxObjectCreate(KxEASYMX_CLID, KxWGA_Parent, g->parent, KxMXA_SetSelection, 1, KxGDA_Label,
                       registration.text(0), KxCHA_Helps, helps, KxCHA_ImageNames, pictures,
                       KxCHA_ImageWidth, 16, KxCHA_ImageHeight, 16, KxCHA_ImageDepth, 8,
                       KxTAG_END),
        anchor(g->orientation));
    // The count field is tried only when the choice exists, so the single test of g->count below
    // covers both controls.
    if (g->type)
        g->count = kxnurbs::insert(g->manager,
                                   KxObjectCreate(KxINTFIELD_CLID, KxWGA_Parent, g->parent,
                                                  KxGDA_Label, registration.text(4), KxGDA_Help,
                                                  registration.text(5), KxTAG_END),
                                   anchor(g->orientation));
    // The type is mapped before the count; if either fails, the unmapping in leave_controls covers
    // both.
    if (!g->count || !map(g->type, KxWidgetMapChanges, obj, KxISGM_TYPE) ||
        !map(g->count, KxWidgetMapChanges, obj, KxISGM_COUNT)) {
        // A half-made gadget leaves no control behind.
        leave_controls(obj, g, true);
        // Comes after leave_controls, which still needs the gadget's manager and data.
        KxObjectDelete(obj);
        return 0;
    }
    for (KxTAG *t : kx::Tags(tags)) set_item(cl, obj, g, t, true);
    KxSendMsgA(obj, KxRM_UPDATE, 0, 0, nullptr);
    return kx::word(obj);
}

// change is the attribute that changed, and 0 stands for everything: KxSPA_Count alone leaves the
// type choice untouched. Without an interactor or a container nothing is refreshed.
void update(Gadget *g, KxTAGDATA change) {
    if (!g->interactor || !g->container) return;
    KxTAGDATA type = 0, count = 0;
    KxGetAttrs(g->interactor, KxSPA_Type, &type, KxSPA_Count, &count, KxTAG_END);
    if (change == 0 || change == KxSPA_Type) KxSetAttrs(g->type, KxCHA_Ordinal, type, KxTAG_END);
    if (change == 0 || change == KxSPA_Count) KxSetAttrs(g->count, KxIFA_Value, count, KxTAG_END);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // A class record that this registration does not own goes straight to the superclass, so
    // freeing it leaves the registration alone.
    if (msg == KxRCM_FREECLASS && !registration.owns(obj))
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    KxTAGDATA answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    Gadget *g = own(cl, obj);
    // The update and control messages carry a plain value in tags: the attribute that changed, or
    // the new type or count.
    const auto arg = reinterpret_cast<KxTAGDATA>(tags);
    switch (msg) {
    // Lets go of the controls while the instance data still exists, then goes on to the superclass
    // for the deletion itself.
    case KxRM_DELETE: leave_controls(obj, g); break;
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [cl, obj, g](KxTAG *t) { return set_item(cl, obj, g, t, false); });
    case KxIGM_UPDATE: update(g, arg); break;
    case KxIGM_NEEDSUPDATE:
        if (arg == 0 || arg == kContentsChanged || arg == KxSPA_Count || arg == KxSPA_Type)
            return 1;
        break;
    // A gadget's controls are its own.
    case KxRM_COPY: return 0;
    case KxISGM_TYPE: // KxSetOperation
        // With no interactor attached the choice is accepted but has no effect. The control is not
        // changed here; it is refreshed through update.
        if (g->interactor)
            kxnurbs::set_interactor(registration.app(), g->interactor, KxSPA_Type, arg, false);
        return kx::word(obj);
    case KxISGM_COUNT: // KxSetCount
        if (g->interactor)
            kxnurbs::set_interactor(registration.app(), g->interactor, KxSPA_Count, arg, false);
        return 1;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterIaSpiralGadgetClass(KxAPP *app) {
    return registration.define(
        app,
        {KxRegisterInteractorGadgetClass, KxRegisterEasyMxClass, KxRegisterIntFieldGadgetClass},
        {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxINTERACTORGADGET_CLID, KxIASPIRALGADGET_CLID, dispatch,
                                 sizeof(Gadget), KxRCA_Name, "jxspiral", KxRCA_Organization,
                                 "Tarnwell", KxRCA_Library, "kxnurbs", KxTAG_END);
        },
        [](KxCLASS *) {
            // A second object system registers the class again: the entry
            // numbers come back before they are turned into texts.
            std::copy(std::begin(kHelpEntries), std::end(kHelpEntries), std::begin(helps));
            // Turns the three entry numbers into texts in place, which is why they must be numbers
            // again before each registration.
            KxLocaleStringArray(helps, registration.texts(), 3);
        });
}
