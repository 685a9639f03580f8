// The geometry manager kxgmanag (24): the abstract base of the packer, the
// row-column and the placer.  It tells each inserted or removed slave who
// manages it, keeps the manager that holds it as a slave, and turns refresh
// into one layout: a refresh that arrives while the layout runs is dropped.
#include "kxgmanag_int.h"
#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"

namespace {

kx::ClassRegistration registration;

struct Manager {
    KxULONG dirty; // 1 while a refresh-triggered layout runs
    KxOBJ owner;   // 24506: the manager holding this one; no reference
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

Manager *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Manager *>(KxInstData(cl, obj));
}

KX_HANDLER KxTAGDATA KxGmanagerSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Manager *m = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [m](KxTAG *t) {
        if (t->ident != KxGMA_Owner) return false;
        m->owner = reinterpret_cast<KxOBJ>(t->value);
        return true;
    });
}

KX_HANDLER KxTAGDATA KxGmanagerGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Manager *m = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [m](KxTAG *t) {
        if (t->ident != KxGMA_Owner) return false;
        kx::put(t, w(m->owner));
        return true;
    });
}

// Insert and remove: the slave named by 24500 learns its manager.
KxTAGDATA tell_slave(KxOBJ obj, KxTAG *tags, KxOBJ manager) {
    if (KxOBJ slave = kxw::slave_of(tags)) KxSetAttrs(slave, KxWGA_GManager, manager, KxTAG_END);
    return w(obj);
}

KX_HANDLER KxTAGDATA KxGmanagerInsert(KxOBJ obj, KxTAG *tags) {
    return tell_slave(obj, tags, obj);
}

KX_HANDLER KxTAGDATA KxGmanagerRemove(KxOBJ obj, KxTAG *tags) {
    return tell_slave(obj, tags, nullptr);
}

KX_HANDLER KxTAGDATA KxGmanagerRefreshDirty(KxOBJ obj, Manager *m) {
    if (m->dirty) {
        KxSendMsgA(obj, KxGMM_LAYOUT, 0, 0, nullptr);
        m->dirty = 0;
    }
    return w(obj);
}

KX_HANDLER KxTAGDATA KxGmanagerRefresh(KxOBJ obj, Manager *m) {
    if (!m->dirty) {
        m->dirty = 1;
        KxSendMsgA(obj, KxGMM_LAYOUTIFDIRTY, 0, 0, nullptr);
    }
    return w(obj);
}

KX_HANDLER KxTAGDATA KxIsVisible(KxOBJ obj) {
    KxTAGDATA visible = 0;
    KxGetAttrs(obj, KxWGA_Visible, &visible, KxTAG_END);
    return visible;
}

KxTAGDATA KxGmanagerDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) {
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_COPY: {
        // A copy is held by no manager and lays nothing out yet.
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (copy) *own(cl, copy) = Manager{};
        return w(copy);
    }
    case KxRM_SET:
        return KxGmanagerSet(cl, obj, tags);
    case KxRM_GET:
        return KxGmanagerGet(cl, obj, tags);
    case KxGMM_INSERT:
        return KxGmanagerInsert(obj, tags);
    case KxGMM_REMOVE:
        return KxGmanagerRemove(obj, tags);
    case KxGMM_LAYOUTIFDIRTY:
        return KxGmanagerRefreshDirty(obj, own(cl, obj));
    case KxGMM_ISVISIBLE:
        return KxIsVisible(obj);
    case KxSetInsertParams:
    case KxGetInsertParams:
        return w(obj);
    case KxEnumGadgets:
        // A manager without gadgets of its own (the placer) is walked past:
        // the enumeration of the manager holding it goes on.
        return 1;
    case KxWGM_REFRESH:
        return KxGmanagerRefresh(obj, own(cl, obj));
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

namespace kxw {

KxOBJ manager_owner(KxOBJ manager) {
    if (!registration.registered() || !manager || KxIsClassRecord(manager)) return nullptr;
    return own(registration.record(), manager)->owner;
}

void hold(KxOBJ &field, KxOBJ obj) {
    KxOBJ old = field;
    if (obj) KxSendMsgA(obj, KxRM_REF, 0, 0, nullptr);
    field = obj;
    if (old) KxSendMsgA(old, KxRM_UNREF, 0, 0, nullptr);
}

void release_slave(KxOBJ manager, KxOBJ slave) {
    if (!slave) return;
    if (attr(slave, KxWGA_GManager) == w(manager))
        KxSetAttrs(slave, KxWGA_GManager, 0, KxTAG_END);
    if (is_manager(slave) && manager_owner(slave) == manager)
        KxSetAttrs(slave, KxGMA_Owner, 0, KxTAG_END);
    KxSendMsgA(slave, KxRM_UNREF, 0, 0, nullptr);
}

bool manages_itself(KxOBJ manager, KxOBJ slave) {
    if (!slave) return false;
    // The chain of managers above manager, each named by the one below it.
    KxOBJ m = manager;
    for (int depth = 0; m && depth < 100000; ++depth) {
        if (m == slave) {
            KX_ERROR("kxgmanag", "A geometry manager cannot lay out itself");
            return true;
        }
        m = obj_of(attr(m, KxWGA_GManager));
    }
    return false;
}

Insets read_insets(KxOBJ frame) {
    KxTAGDATA l = 0, t = 0, r = 0, b = 0;
    KxGetAttrs(frame, KxWGA_InsetLeft, &l, KxWGA_InsetTop, &t, KxWGA_InsetRight, &r,
               KxWGA_InsetBottom, &b, KxTAG_END);
    return {long_of(l), long_of(t), long_of(r), long_of(b)};
}

KxTAGDATA shown(KxOBJ manager, bool frozen, KxTAGDATA v) {
    if (!v) return 0;
    if (frozen) return 0;
    if (KxOBJ owner = manager_owner(manager))
        return KxSendMsgA(owner, KxGMM_ISVISIBLE, 0, 0, nullptr);
    return v;
}

} // namespace kxw

extern "C" int KxRegisterGmanagerClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterWidgetClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(
                                       KxWIDGET_CLID, KxGMANAGER_CLID, KxGmanagerDispatch,
                                       sizeof(Manager), KxRCA_Description, "Geometry Manager",
                                       KxRCA_Name, "kxgmanag", KxRCA_Organization, "Tarnwell",
                                       KxRCA_Library, "kxkernel", KxTAG_END);
                               })
               ? 1
               : 0;
}
