// The label-array group kxeasymx (304): an exclusive group that makes its
// members itself, one operating-system gadget per label text or image name,
// with an optional title label, in the caller's manager or in a packer of
// its own.  Whatever it made goes when it goes, and a creation that fails
// takes back all it made.
#include "kxmx.h"
#include "kxpacker.h"
#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxsysapi.h"
#include "kxwidget_int.h"
#include "kxwindow.h"

namespace {

using kxw::as_tags;
using kxw::count_entries;

kx::ClassRegistration registration;

// The packer that a group without manager makes for its members.
constexpr KxCLID kPacker = KxPACKER_CLID;
constexpr KxULONG kPackerOrientation = KxPKA_Orientation;

struct EasyMx {
    KxOBJ *members;     // one per member, count of them; null without members
    KxULONG count;
    KxLONG own_manager; // 1: the group made its manager
    KxOBJ manager;
    KxOBJ title;        // the title label, or null
    KxOBJ parent;
    KxLONG orientation; // 41546
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

EasyMx *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<EasyMx *>(KxInstData(cl, obj));
}

void insert(KxOBJ manager, KxOBJ slave) {
    KxSendMsg(manager, KxGMM_INSERT, KxGMA_Slave, slave, KxTAG_END);
}

// Takes a member or the title out of its parent and, when remove is set, out
// of the manager: the one that lays it out, which in a row-column is one of
// its rows.  It is held across, so that it goes only with its last holder,
// after both.
void let_go(KxOBJ manager, KxOBJ gadget, bool remove) {
    if (!gadget) return;
    KxSendMsgA(gadget, KxRM_REF, 0, 0, nullptr);
    KxSetAttrs(gadget, KxWGA_Parent, 0, KxTAG_END);
    if (remove) {
        KxOBJ holder = nullptr;
        KxGetAttrs(gadget, KxWGA_GManager, &holder, KxTAG_END);
        KxSendMsg(holder ? holder : manager, KxGMM_REMOVE, KxGMA_Slave, gadget, KxTAG_END);
    }
    KxSendMsgA(gadget, KxRM_UNREF, 0, 0, nullptr);
}

// What a creation has made so far, taken back whole when it fails.
struct Made {
    KxOBJ manager = nullptr;
    bool own_manager = false;
    KxOBJ title = nullptr;
    KxOBJ *members = nullptr;
    KxULONG count = 0;

    void undo() {
        for (KxULONG i = 0; members && i < count; ++i)
            let_go(manager, members[i], true);
        let_go(manager, title, true);
        if (members) KxFreeMem(members, static_cast<long>(count * sizeof(KxOBJ)));
        if (own_manager) KxObjectDelete(manager);
    }
};

struct Params {
    KxTAGDATA parent = 0, title = 0, title_help = 0, manager = 0, ordinal = 0, images = 0,
              labels = 0, helps = 0, width = 0, height = 0, depth = 0, orientation = 1, model = 0;
};

KxOBJ make_member(const Params &p, KxULONG i, KxULONG image_count, KxULONG help_count) {
    const auto *images = reinterpret_cast<const char *const *>(p.images);
    const auto *labels = reinterpret_cast<const char *const *>(p.labels);
    const auto *helps = reinterpret_cast<const char *const *>(p.helps);
    const char *help = i < help_count ? helps[i] : nullptr;
    const KxTAGDATA chosen = static_cast<KxLONG>(i) == static_cast<KxLONG>(p.ordinal) ? 1 : 0;
    if (i >= image_count) {
        // Without an image name of its own a member shows its label.
        const char *label = i < count_entries(labels, i + 1) ? labels[i] : nullptr;
        return KxObjectCreate(KxOSGADGET_CLID, KxWGA_Parent, p.parent, KxGDA_Label, label,
                              KxGDA_Selectable, 1, KxGDA_Selected, chosen, KxGDA_Help, help,
                              KxGDA_Model, p.model, KxTAG_END);
    }
    KxOBJ image = KxObjectCreate(KxICON_CLID, KxIMA_Name, images[i], KxIMA_Width, p.width,
                                 KxIMA_Height, p.height, KxIMA_Depth, p.depth, KxTAG_END);
    if (!image) return nullptr;
    // Held across the member's creation: the member takes its own
    // reference, and an image that no member took goes.
    KxSendMsgA(image, KxRM_REF, 0, 0, nullptr);
    KxOBJ member = KxObjectCreate(KxOSGADGET_CLID, KxWGA_Parent, p.parent, KxGDA_Image, image,
                                  KxGDA_Selectable, 1, KxGDA_Selected, chosen, KxGDA_Help, help,
                                  KxGDA_Model, p.model, KxTAG_END);
    KxSendMsgA(image, KxRM_UNREF, 0, 0, nullptr);
    return member;
}

KX_HANDLER KxTAGDATA KxEasyMxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    Params p;
    KxTagGet(tags, KxWGA_Parent, &p.parent, KxGDA_Label, &p.title, KxGDA_Help, &p.title_help,
             KxMXA_Manager, &p.manager, KxCHA_Ordinal, &p.ordinal, KxCHA_ImageNames, &p.images,
             KxCHA_Labels, &p.labels, KxCHA_Helps, &p.helps, KxCHA_ImageWidth, &p.width,
             KxCHA_ImageHeight, &p.height, KxCHA_ImageDepth, &p.depth, KxWGA_Orientation,
             &p.orientation, KxGDA_Model, &p.model, KxTAG_END);
    Made made;
    made.manager = reinterpret_cast<KxOBJ>(p.manager);
    if (!made.manager) {
        made.manager = KxObjectCreate(kPacker, kPackerOrientation, p.orientation == 1 ? 1 : 0,
                                      KxTAG_END);
        if (!made.manager) return 0;
        made.own_manager = true;
    }
    const auto *title = reinterpret_cast<const char *>(p.title);
    if (title && *title) {
        made.title = KxObjectCreate(KxLABEL_CLID, KxWGA_Parent, p.parent, KxGDA_Label, title,
                                    KxGDA_Help, p.title_help, KxLBA_Style, 0, KxGDA_Model, p.model,
                                    KxTAG_END);
        if (made.title) insert(made.manager, made.title);
    }
    const KxULONG image_count = count_entries(reinterpret_cast<const char *const *>(p.images));
    const KxULONG label_count = count_entries(reinterpret_cast<const char *const *>(p.labels));
    const KxULONG count = image_count > label_count ? image_count : label_count;
    const KxULONG help_count = count_entries(reinterpret_cast<const char *const *>(p.helps), count);
    if (count) {
        made.members = static_cast<KxOBJ *>(
            KxAllocMem(static_cast<long>(count * sizeof(KxOBJ)), KxMEMF_CLEAR));
        if (!made.members) {
            made.undo();
            return 0;
        }
        made.count = count;
    }
    for (KxULONG i = 0; i < count; ++i) {
        made.members[i] = make_member(p, i, image_count, help_count);
        if (!made.members[i]) {
            made.undo();
            return 0;
        }
        insert(made.manager, made.members[i]);
    }
    // The group references the manager and maps the members just made.
    KxTAG front[2] = {{KxMXA_Manager, w(made.manager)}, {KxTAG_MORE, w(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, front));
    if (!obj) {
        made.undo();
        return 0;
    }
    EasyMx *e = own(cl, obj);
    e->members = made.members;
    e->count = made.count;
    e->own_manager = made.own_manager ? 1 : 0;
    e->manager = made.manager;
    e->title = made.title;
    e->parent = reinterpret_cast<KxOBJ>(p.parent);
    e->orientation = static_cast<KxLONG>(p.orientation);
    return w(obj);
}

// Members and title leave the parent, are unmapped and taken out of a
// manager that is the caller's; the group's own packer releases them when
// the group lets it go.
KX_HANDLER KxTAGDATA KxEasyMxDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    EasyMx *e = own(cl, obj);
    KxOBJ *members = e->members;
    const KxULONG count = e->count;
    KxOBJ title = e->title;
    const bool remove = !e->own_manager;
    e->members = nullptr;
    e->count = 0;
    e->title = nullptr;
    for (KxULONG i = 0; i < count; ++i) {
        if (!members[i]) continue;
        KxSendMsgA(members[i], KxRM_REF, 0, 0, nullptr);
        KxSendMsgA(obj, KxMXM_TOGGLEGADGET, w(members[i]), 0, nullptr);
    }
    let_go(e->manager, title, remove);
    for (KxULONG i = 0; i < count; ++i)
        let_go(e->manager, members[i], remove);
    KxTAGDATA r = KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
    for (KxULONG i = 0; i < count; ++i)
        if (members[i]) KxSendMsgA(members[i], KxRM_UNREF, 0, 0, nullptr);
    if (members) KxFreeMem(members, static_cast<long>(count * sizeof(KxOBJ)));
    return r;
}

// A copy makes nothing of its own: it shares the manager (the exclusive
// group's copy references it) and has neither members nor title.
KX_HANDLER KxTAGDATA KxEasyMxCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                  KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    EasyMx *e = own(cl, copy);
    e->members = nullptr;
    e->count = 0;
    e->own_manager = 0;
    e->title = nullptr;
    e->parent = nullptr;
    return w(copy);
}

bool set_item(EasyMx *e, KxTAG *t) {
    auto each = [e](KxULONG ident, KxTAGDATA value) {
        if (e->title) KxSetAttrs(e->title, ident, value, KxTAG_END);
        for (KxULONG i = 0; i < e->count; ++i)
            if (e->members[i]) KxSetAttrs(e->members[i], ident, value, KxTAG_END);
    };
    switch (t->ident) {
    case KxGDA_Disabled:
    case KxGDA_AlwaysNotify:
        each(t->ident, t->value);
        return true;
    case KxWGA_Parent:
        if (reinterpret_cast<KxOBJ>(t->value) == e->parent) return true;
        e->parent = reinterpret_cast<KxOBJ>(t->value);
        each(t->ident, t->value);
        return false;
    case KxWGA_Orientation:
        e->orientation = static_cast<KxLONG>(t->value);
        if (e->manager)
            KxSetAttrs(e->manager, kPackerOrientation, e->orientation == 1 ? 1 : 0, KxTAG_END);
        return false;
    default:
        return false;
    }
}

KxTAGDATA KxEasyMxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxEasyMxCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE:
        return KxEasyMxDelete(cl, obj, p1, p2, tags);
    case KxRM_COPY:
        return KxEasyMxCopy(cl, obj, p1, p2, tags);
    case KxRM_SET: {
        EasyMx *e = own(cl, obj);
        return kx::walk_attrs(cl, obj, msg, tags, [e](KxTAG *t) { return set_item(e, t); });
    }
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterEasyMxClass(KxAPP *app) {
    if (registration.registered()) return 1;
    // The group makes a packer when its caller gives no manager.
    if (!KxRegisterMxClass(app) || !KxRegisterPackerClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxMX_CLID, KxEASYMX_CLID, KxEasyMxDispatch,
                                                        sizeof(EasyMx), KxRCA_Name, "kxeasymx",
                                                        KxRCA_Organization, "Tarnwell",
                                                        KxRCA_Library, "kxkernel", KxTAG_END);
                               })
               ? 1
               : 0;
}
