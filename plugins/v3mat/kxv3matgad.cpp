// The editor of a "V3 material" (794): six labelled number fields in a
// vertical packer, in the window the host gives it.  It follows its model,
// showing what changes there, writes what the user types into the model,
// and brackets its refreshes with messages to the target the host names.
#include "kxv3mat.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxlayer.h"
#include "kxmodel.h"
#include "kxpacker.h"
#include "kxplugin.h"
#include "kxwidget.h"

namespace {

constexpr const char *kModule = "v3matgad";
// The position this report has always carried in the error log.
constexpr int kLineNoWindow = 217;

// The index of a row is also the index of its field in Editor::fields, and its message must be
// KxV3MGM_BRILLIANCY plus that index, because the dispatcher subtracts to find the row again.
struct Row {
    const char *label, *help;
    KxULONG message, attr;
};
// Top to bottom.
constexpr Row rows[] = {
    {"Brilliancy", "Defines the amount of reflection", KxV3MGM_BRILLIANCY, KxV3MMA_Brilliancy},
    {"Transparency", "Defines how transparent material is", KxV3MGM_BRILLIANCY + 1,
     KxV3MMA_Transparency},
    {"Refraction index", "Use values greater than or equal to 1.0", KxV3MGM_BRILLIANCY + 2,
     KxV3MMA_Refraction},
    {"Specular sharpness", "Defines sharpness of highlights", KxV3MGM_BRILLIANCY + 3,
     KxV3MMA_Sharpness},
    {"Specular brightness", "Defines brightness of highlights", KxV3MGM_BRILLIANCY + 4,
     KxV3MMA_Brightness},
    {"Turbidity", "Defines amount of fog", KxV3MGM_BRILLIANCY + 5, KxV3MMA_Turbidity},
};
// The order the fields are refreshed in.
constexpr int refresh_order[] = {1, 0, 2, 3, 4, 5};

struct Editor {
    KxOBJ target;   // 848501: followed, its refreshes bracketed
    KxLONG visible; // 41511 as last set
    KxOBJ parent;
    KxOBJ packer;   // one reference held; it holds the fields
    KxOBJ model;    // 41518 or 41512: followed
    KxOBJ fields[6];
    kx::Dependency dependency;
};

kx::ClassRegistration registration;

Editor *editor_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Editor *>(KxInstData(cl, obj)); }

KxTAGDATA send(KxOBJ to, KxULONG msg, KxTAGDATA p1 = 0, KxTAGDATA argument = 0) {
    return KxSendMsgA(to, msg, p1, 0, reinterpret_cast<KxTAG *>(argument));
}

// The fields show the model's parameter of ident (0: all of them), between
// the target's change brackets.
KxTAGDATA update(KxOBJ obj, Editor *e, KxULONG ident) {
    // A hidden editor skips the refresh and loses nothing: being shown again sends an update with
    // ident 0, which reads every parameter. With a null model the fields keep the values they last
    // showed.
    if (!e->model || !e->visible) return 1;
    if (e->target) send(e->target, KxCNM_BEGINEDIT);
    for (int i : refresh_order) {
        // An ident equal to KxV3MMA_Refraction, for example, lets only i = 2 through, while 0 lets
        // all six through.
        if ((ident && ident != rows[i].attr) || !e->fields[i]) continue;
        KxFLOAT value = 0;
        KxGetAttrs(e->model, rows[i].attr, &value, KxTAG_END);
        KxSetAttrs(e->fields[i], KxNFA_Value, &value, KxTAG_END);
    }
    if (e->target) send(e->target, KxCNM_ENDCHANGE);
    return kx::word(obj);
}

// Follows model (or target) in place of *slot, updated at once.
void follow(KxOBJ obj, Editor *e, KxOBJ *slot, KxOBJ model) {
    if (model == *slot) return;
    // A failed replace leaves *slot on the old object, so the slot keeps matching what is really
    // followed.
    if (!e->dependency.replace(obj, *slot, model, KxMDF_SYNC)) return;
    *slot = model;
}

bool packer_attr(KxULONG ident) { return ident >= KxWGA_X && ident <= KxWGA_Height; }

// Returns the last tag for which the base class gave a nonzero answer, or null. While creating,
// nothing goes up from here, since create has already handed the base the whole list.
KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Editor *e = editor_of(cl, obj);
    KxTAG *last = nullptr;
    auto up = [&](KxTAG *t) {
        if (!creating && KxInheritTag(cl, obj, KxRM_SET, t)) last = t;
    };
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxWGA_Parent: {
            auto parent = reinterpret_cast<KxOBJ>(t->value);
            if (parent == e->parent) break;
            e->parent = parent;
            // On creation the fields were made with this parent, so only a later change has to be
            // passed on to them.
            if (creating) break;
            for (KxOBJ f : e->fields)
                if (f) KxSetAttrs(f, KxWGA_Parent, t->value, KxTAG_END);
            up(t);
            break;
        }
        case KxWGA_Visible:
            if (e->packer) KxSetAttrs(e->packer, t->ident, t->value, KxTAG_END);
            up(t);
            // Stored before the update is sent, because update tests visible and would return at
            // once on the old zero.
            e->visible = static_cast<KxLONG>(t->value);
            if (e->visible) send(obj, KxRM_UPDATE);
            break;
        case KxWGA_Object:
        case KxWGA_Target: {
            up(t);
            auto model = reinterpret_cast<KxOBJ>(t->value);
            if (model == e->model) break;
            follow(obj, e, &e->model, model);
            // Sent with no ident, so all six fields are read afresh from the new model.
            send(obj, KxRM_UPDATE);
            break;
        }
        case KxV3MGA_Target:
            follow(obj, e, &e->target, reinterpret_cast<KxOBJ>(t->value));
            break;
        case KxV3MGA_Ignored1:
        case KxV3MGA_Ignored2: break;
        default:
            if (packer_attr(t->ident)) {
                up(t);
                if (e->packer) KxSetAttrs(e->packer, t->ident, t->value, KxTAG_END);
                break;
            }
            up(t);
            break;
        }
    }
    return kx::word(last);
}

KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Editor *e = editor_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [e](KxTAG *t) {
        const KxULONG i = t->ident;
        // Answered as handled, with nothing written to the caller's address.
        if (i == KxV3MGA_Ignored1 || i == KxV3MGA_Ignored2) return true;
        // Wider than the range that set hands to the packer: the idents up to KxWGA_MinHeight and
        // the two alignments are also read from it, as the packer does the layout.
        if (!((i >= KxWGA_X && i <= KxWGA_MinHeight) || i == KxWGA_AlignX || i == KxWGA_AlignY))
            return false;
        if (!e->packer) return false;
        KxGetAttrs(e->packer, i, t->value, KxTAG_END);
        return true;
    });
}

// Leaves what creation made: the fields' change records and the packer,
// which holds the fields; a field that never reached the packer.
void release(KxOBJ obj, Editor *e) {
    // Each unmapping names the same target and message as the mapping in create, and comes before
    // the packer is given up, while the fields still exist.
    for (int i = 0; i < 6; ++i) {
        if (!e->fields[i]) continue;
        KxSendMsg(e->fields[i], KxWidgetUnmapChanges, KxWGA_MapTarget, obj, KxWGA_MapTargetMethod,
                  rows[i].message, KxTAG_END);
    }
    if (e->packer) {
        send(e->packer, KxRM_UNREF);
    } else {
        for (KxOBJ f : e->fields)
            if (f) KxObjectDelete(f);
    }
    // Cleared so that get, KxWGM_REFRESH and a second release find nothing left to use.
    e->packer = nullptr;
    for (KxOBJ &f : e->fields) f = nullptr;
}

// The parent is checked before anything is allocated, so that failure needs no cleanup. Once obj
// exists, every failure goes through deleting it, and the KxRM_DELETE case then releases whatever
// had been made.
KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA parent = 0;
    KxTagGet(tags, KxWGA_Parent, &parent, KxTAG_END);
    if (!parent) {
        KxErrPos(kModule, kLineNoWindow);
        Kx_Error("%s", "No window for gadget");
        return 0;
    }
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Editor *e = editor_of(cl, obj);
    e->parent = reinterpret_cast<KxOBJ>(parent);
    KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 0, KxTAG_END);
    bool made = packer != nullptr;
    if (packer) {
        // The editor's own reference, given back by the KxRM_UNREF in release. The packer is
        // stored at once so that a later failure finds it there.
        send(packer, KxRM_REF);
        e->packer = packer;
    }
    for (int i = 0; made && i < 6; ++i) {
        KxOBJ f = KxObjectCreate(KxFLOATGADGET_CLID, KxWGA_Parent, parent, KxGDA_Label,
                                 rows[i].label, KxGDA_Help, rows[i].help, KxTAG_END);
        if (!f) {
            made = false;
            break;
        }
        // A field the packer refused is in neither the packer nor e->fields, so release would miss
        // it and it is deleted here.
        if (!KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, f, KxPKA_Anchor, 9, KxTAG_END)) {
            KxObjectDelete(f);
            made = false;
            break;
        }
        // Stored before the mapping is tried: if that fails, the field already belongs to the
        // packer and must not be deleted on its own.
        e->fields[i] = f;
        made = KxSendMsg(f, KxWidgetMapChanges, KxWGA_MapTarget, obj, KxWGA_MapTargetMethod,
                         rows[i].message, KxTAG_END) != 0;
    }
    if (!made) {
        KxObjectDelete(obj);
        return 0;
    }
    set(cl, obj, tags, true);
    // Must be nonzero before the update below, or the new editor would not show its model's
    // values.
    e->visible = 1;
    send(obj, KxRM_UPDATE);
    return kx::word(obj);
}

// An edit arrives as a field's mapped message and is written to the model; a change in the model
// arrives as KxRM_UPDATE and is written to the fields. For several messages tags is no list but
// carries a single number or address.
KxTAGDATA KxV3MatGadgetDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags) {
    KxTAGDATA answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    Editor *e = editor_of(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        // Off the dependents of model and target before anything goes.
        e->dependency.begin_delete(obj);
        e->model = e->target = nullptr;
        release(obj, e);
        break;
    case KxRM_SET: return set(cl, obj, tags, false);
    case KxRM_GET: return get(cl, obj, tags);
    // Here tags carries the attribute ident that changed, or 0 for all.
    case KxRM_UPDATE: return update(obj, e, static_cast<KxULONG>(kx::word(tags)));
    case KxRM_UNREF: {
        if (!e->dependency.unref(tags)) return kx::word(obj);
        const auto from = reinterpret_cast<KxOBJ>(tags);
        // Both slots are tested, since one object may be model and target at once.
        if (from && from == e->model) e->model = nullptr;
        if (from && from == e->target) e->target = nullptr;
        break;
    }
    case KxWGM_REFRESH: return e->packer ? KxSendMsgA(e->packer, msg, p1, p2, tags) : 0;
    case KxV3MGM_FINISH: return 0;
    // Refused without asking the base: a plain copy of Editor would name the same packer and
    // fields while only one reference is held.
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    default:
        // KxV3MGM_BRILLIANCY + 2, for example, picks rows[2] and sets the refraction index. Here
        // tags carries the address of the new value, and a null one sets nothing.
        if (msg >= KxV3MGM_BRILLIANCY && msg < KxV3MGM_BRILLIANCY + 6) {
            if (e->model && tags)
                KxSetAttrs(e->model, rows[msg - KxV3MGM_BRILLIANCY].attr, kx::word(tags),
                           KxTAG_END);
            return 1;
        }
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterV3MatGadgetClass(KxAPP *app) {
    return registration.define(app, {KxRegisterGadgetClass, KxRegisterV3MatModelClass}, {},
                               [](KxLOCALESTR *) {
                                   // sizeof(Editor) reserves the instance part that editor_of
                                   // returns.
                                   return KxClassCreate(KxGADGET_CLID, KxV3MATGADGET_CLID,
                                                        KxV3MatGadgetDispatch, sizeof(Editor),
                                                        KxTAG_END);
                               });
}
