// The geometry manager kxgmanag (24): the abstract base of the packer, the
// row-column and the placer.  It tells each inserted or removed slave who
// manages it, keeps the manager that holds it as a slave, and turns refresh
// into one layout: a refresh that arrives while the layout runs is dropped.
#include "kxwidget.h"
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
        if (t->value) *reinterpret_cast<KxTAGDATA *>(t->value) = w(m->owner);
        return true;
    });
}

// Insert and remove: the slave named by 24500 learns its manager.
KxTAGDATA tell_slave(KxOBJ obj, KxTAG *tags, KxOBJ manager) {
    KxTAGDATA slave = 0;
    if (KxTagGet(tags, KxGMA_Slave, &slave, KxTAG_END) && slave)
        KxSetAttrs(reinterpret_cast<KxOBJ>(slave), KxWGA_GManager, manager, KxTAG_END);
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
    // A record has no instance part: its own messages answer 0.
    if (KxIsClassRecord(obj))
        return (msg >= KxMSGNUM(KxGMANAGER_CLID, 0) && msg < KxATTRNUM(KxGMANAGER_CLID, 0))
                   ? 0
                   : KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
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
    case KxWGM_REFRESH:
        return KxGmanagerRefresh(obj, own(cl, obj));
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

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
