// The options model of a camera-track format (one number, "Scale") and its
// editor, a labelled number field in the window the host gives it.
#include "kxcamtrack.h"
#include "kxcode.h"
#include "kxfile.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxmodel.h"
#include "kxpacker.h"
#include "kxwidget.h"

namespace kx::camtrack {

namespace {

// This is the whole saved state of the model. It starts at 1.0 when the model is created, and the
// read and write messages move exactly this one number.
struct Model {
    KxFLOAT scale;
};

// The model is not kept here, since it is asked for through the target attribute when needed. Both
// packer and field may be null while creation is under way and after release, so users of either
// test it first.
struct Editor {
    KxOBJ parent;
    KxOBJ packer; // one reference held
    KxOBJ field;
};

// The model's "Scale" item: copied in on a set (an item without an address
// sets nothing), copied out on a get.
bool scale_item(const OptionClasses &c, Model *m, KxULONG msg, const KxTAG *t) {
    // False hands the tag on to the base class, while true means it is dealt with, even when its
    // address is null.
    if (t->ident != c.ids.scale_tag) return false;
    auto *p = reinterpret_cast<KxFLOAT *>(t->value);
    if (!p) return true;
    if (msg == KxRM_GET)
        *p = m->scale;
    else
        m->scale = *p;
    return true;
}

// While creating, the base class has already seen the tags through its own create message, so only
// the scale is picked out here and the rest are not sent up a second time.
KxTAGDATA model_set(const OptionClasses &c, KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Model *m = static_cast<Model *>(KxInstData(cl, obj));
    KxTAG *last = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        // The change message goes out after the value is stored, so a listener that asks the model
        // back gets the new scale. It is sent for each scale item with an address, even when the
        // number is the same as before.
        if (scale_item(c, m, KxRM_SET, t)) {
            if (!creating && t->value)
                KxSendMsgA(obj, KxMM_CHANGED, 0, 0,
                           kx::TagArgs<KxULONG, KxTAGDATA, int>(c.ids.scale_tag, t->value, KxTAG_END)
                               .items);
            continue;
        }
        if (!creating && KxInheritTag(cl, obj, KxRM_SET, t)) last = t;
    }
    return kx::word(last);
}

// The variable keeps its 0 when the list has no file object, so the callers get null and must test
// for it.
KxOBJ file_of(KxTAG *tags) {
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    return reinterpret_cast<KxOBJ>(file);
}

Editor *editor_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Editor *>(KxInstData(cl, obj)); }

KxOBJ model_of(KxOBJ editor) {
    KxTAGDATA model = 0;
    KxGetAttrs(editor, KxWGA_Target, &model, KxTAG_END);
    return reinterpret_cast<KxOBJ>(model);
}

// Shows the model's scale when ident is 0 or the scale's.
KxTAGDATA update(const OptionClasses &c, KxOBJ obj, Editor *e, KxULONG ident) {
    KxOBJ model = model_of(obj);
    if (!model) return 1;
    // Ident 0 means everything may have changed. Creation sends the update message without an
    // argument, which arrives here as 0 and fills the field for the first time.
    if ((ident == 0 || ident == c.ids.scale_tag) && e->field) {
        KxFLOAT scale = 0.0;
        KxGetAttrs(model, c.ids.scale_tag, &scale, KxTAG_END);
        KxSetAttrs(e->field, KxNFA_Value, &scale, KxTAG_END);
    }
    return kx::word(obj);
}

// The range test relies on the ids from KxWGA_X to KxWGA_Height being consecutive numbers.
bool packer_attr(KxULONG ident) {
    return (ident >= KxWGA_X && ident <= KxWGA_Height) || ident == KxWGA_Visible;
}

// Sorts each tag to one of three places: state tags to the field, position and visibility to the
// packer, the rest up to the base class. The label is swallowed, because the field keeps the
// "Scale" it was made with.
KxTAGDATA editor_set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Editor *e = editor_of(cl, obj);
    KxTAG *last = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxGDA_Label: continue;
        case KxGDA_Disabled:
        case KxGDA_AlwaysNotify:
            if (e->field) KxSetAttrs(e->field, t->ident, t->value, KxTAG_END);
            continue;
        // A new parent goes to the field and then, by the break, to the base class as well. An
        // unchanged one stops here, and during creation recording it is enough, because the field
        // was made with that parent.
        case KxWGA_Parent: {
            auto parent = reinterpret_cast<KxOBJ>(t->value);
            if (parent == e->parent) continue;
            e->parent = parent;
            if (creating) continue;
            if (e->field) KxSetAttrs(e->field, KxWGA_Parent, t->value, KxTAG_END);
            break;
        }
        default:
            if (packer_attr(t->ident)) {
                if (e->packer) KxSetAttrs(e->packer, t->ident, t->value, KxTAG_END);
                continue;
            }
            if (creating) continue;
            break;
        }
        if (KxInheritTag(cl, obj, KxRM_SET, t)) last = t;
    }
    return kx::word(last);
}

// Position and size questions are answered by the packer, which does the real layout. Without a
// packer the lambda returns false and the question goes to the base class.
KxTAGDATA editor_get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Editor *e = editor_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [e](KxTAG *t) {
        const KxULONG i = t->ident;
        if (!((i >= KxWGA_X && i <= KxWGA_MinHeight) || i == KxWGA_AlignX || i == KxWGA_AlignY))
            return false;
        if (!e->packer) return false;
        KxGetAttrs(e->packer, i, t->value, KxTAG_END);
        return true;
    });
}

// Leaves what creation made: the field's change record, the packer (and
// with it the field it holds), a field that never reached the packer.
void release(const OptionClasses &c, KxOBJ obj, Editor *e) {
    // The mapping has to go first: dropping the packer reference below may destroy the field, and
    // the field could then no longer be sent anything.
    if (e->field)
        KxSendMsg(e->field, KxWidgetUnmapChanges, KxWGA_MapTarget, obj, KxWGA_MapTargetMethod,
                  c.ids.value_msg, KxTAG_END);
    if (e->packer)
        KxSendMsgA(e->packer, KxRM_UNREF, 0, 0, nullptr);
    else if (e->field)
        KxObjectDelete(e->field);
    // The delete message still travels to the base class after this, and the null pointers keep
    // anything that comes back from reaching the released objects.
    e->packer = e->field = nullptr;
}

KX_HANDLER KxTAGDATA editor_create(const OptionClasses &c, KxCLASS *cl, KxOBJ rec, KxTAGDATA p1,
                                   KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA parent = 0;
    KxTagGet(tags, KxWGA_Parent, &parent, KxTAG_END);
    // Tested before the base object is made, so that this failure has nothing to undo.
    if (!parent) {
        const char *text = reinterpret_cast<const char *>(
            KxSendClassMsgA(KxGADGET_CLID, KxRCM_GETSTR, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{0})));
        report("kxcamtrack", __LINE__, "%s", text ? text : "No window for gadget");
        return 0;
    }
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Editor *e = editor_of(cl, obj);
    e->parent = reinterpret_cast<KxOBJ>(parent);
    e->field = KxObjectCreate(KxFLOATGADGET_CLID, KxWGA_Parent, parent, KxGDA_Label, "Scale",
                              KxGDA_Help, "Scale the camera coordinates", KxTAG_END);
    // From here on a change in the field arrives at this editor as the format's value message,
    // which gadget_dispatch turns into a set on the model.
    bool made = e->field && KxSendMsg(e->field, KxWidgetMapChanges, KxWGA_MapTarget, obj,
                                      KxWGA_MapTargetMethod, c.ids.value_msg, KxTAG_END);
    if (made) {
        KxOBJ packer = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, 1, KxTAG_END);
        made = packer && KxSendMsg(packer, KxGMM_INSERT, KxGMA_Slave, e->field, KxPKA_Flags,
                                   KxPKF_EXPAND | KxPKF_FILLWIDTH, KxTAG_END);
        if (packer) {
            // The reference is taken even when the insert failed, so that release can drop the
            // packer in the same way in both cases.
            KxSendMsgA(packer, KxRM_REF, 0, 0, nullptr);
            e->packer = packer;
        }
    }
    // Deleting the object sends it through this class's own delete handling, where release undoes
    // as much as was made.
    if (!made) {
        KxObjectDelete(obj);
        return 0;
    }
    // The tags are walked only now, because the field and the packer they are meant for did not
    // exist earlier.
    editor_set(cl, obj, tags, true);
    KxSendMsgA(obj, KxRM_UPDATE, 0, 0, nullptr);
    return kx::word(obj);
}

} // namespace

KxTAGDATA model_dispatch(OptionClasses &c, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                         KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        // Set before the tags are applied, so that a scale given at creation replaces the default.
        static_cast<Model *>(KxInstData(cl, o))->scale = 1.0;
        model_set(c, cl, o, tags, true);
        return kx::word(o);
    }
    case KxRCM_FREECLASS: c.model_reg.free_class(obj); break;
    default: break;
    }
    // A class record has no instance data, so it must be turned away before KxInstData is used
    // below.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Model *m = static_cast<Model *>(KxInstData(cl, obj));
    switch (msg) {
    case KxRM_SET: return model_set(c, cl, obj, tags, false);
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [&c, m](KxTAG *t) { return scale_item(c, m, KxRM_GET, t); });
    case KxRM_READ: {
        // The base class's part comes first in the file, then the scale. The write case keeps the
        // same order, and the two must change together.
        if (!KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
        KxOBJ file = file_of(tags);
        KxFLOAT scale = 0.0;
        // Read into a local, so that a failed read leaves the model's scale as it was.
        if (!file || !KxFileCall(file, KxFM_READFLOAT, &scale)) return 0;
        m->scale = scale;
        return 1;
    }
    case KxRM_WRITE: {
        if (!KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
        KxOBJ file = file_of(tags);
        return file && KxFileCall(file, KxFM_WRITEFLOAT, &m->scale) ? 1 : 0;
    }
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA gadget_dispatch(OptionClasses &c, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                          KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return editor_create(c, cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: c.gadget_reg.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Editor *e = editor_of(cl, obj);
    switch (msg) {
    // Runs before the base class handles the delete, while the instance data is still there.
    case KxRM_DELETE: release(c, obj, e); break;
    case KxRM_SET: return editor_set(cl, obj, tags, false);
    case KxRM_GET: return editor_get(cl, obj, tags);
    // The argument is not a tag list here but the ident of the changed attribute, carried in the
    // pointer.
    case KxRM_UPDATE: return update(c, obj, e, static_cast<KxULONG>(kx::word(tags)));
    case KxWGM_REFRESH:
        return e->packer ? KxSendMsgA(e->packer, msg, p1, p2, tags) : 0;
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    default:
        // The message number differs per format and is known only at run time, so it cannot be a
        // case label. The argument is the address of the new number, which scale_item reads
        // through, hence the null test.
        if (msg == c.ids.value_msg) {
            KxOBJ model = model_of(obj);
            if (model && tags) KxSetAttrs(model, c.ids.scale_tag, kx::word(tags), KxTAG_END);
            return kx::word(obj);
        }
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int register_model(OptionClasses &c, KxAPP *app, KxDISPATCHER dispatch) {
    return c.model_reg.define(app, {KxRegisterFileFormatModelClass}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(KxFILEFORMATMODEL_CLID, c.ids.model, dispatch, sizeof(Model),
                             KxRCA_Version, 0, KxTAG_END);
    });
}

// The editor's base is the host's: it must be registered before.
int register_gadget(OptionClasses &c, KxAPP *app, KxDISPATCHER dispatch) {
    return c.gadget_reg.define(app, {KxRegisterGadgetClass}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(KxFMTGADGET_CLID, c.ids.gadget, dispatch, sizeof(Editor), KxTAG_END);
    });
}

} // namespace kx::camtrack
