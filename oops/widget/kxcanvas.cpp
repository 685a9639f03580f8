// The rendering canvas kxcanvas (264): an abstract widget that stands for a
// renderer's drawing surface, with one class-wide list of named canvas
// entries that other components register and enumerate.
#include "kxdc.h"
#include "kxwidget.h"
#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"

namespace {

kx::ClassRegistration registration;

struct Canvas {
    KxTAGDATA word; // neither read nor written here
};

// An entry: the name is the registering caller's pointer.
struct CanvasEntry {
    KxNODE node;
    KxTAGDATA value;
};

KxLIST canvaslist;

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

bool own_attribute(KxULONG ident) {
    return ident == 264506 || (ident >= 264510 && ident <= 264513);
}

KxTAGDATA register_canvas(KxTAGDATA name, KxTAGDATA value) {
    auto *e = static_cast<CanvasEntry *>(KxAllocMem(sizeof(CanvasEntry), KxMEMF_CLEAR));
    if (!e) return 0;
    e->node.name = reinterpret_cast<char *>(name);
    e->value = value;
    KxAddTail(&canvaslist, &e->node);
    return 1;
}

// The hook sees the entries that were there when the walk began.
KxTAGDATA enum_canvases(KxTAGDATA hook, KxTAGDATA message, KxTAGDATA word) {
    if (KxIsListEmpty(&canvaslist)) return 1;
    KxNODE *last = canvaslist.pred;
    for (KxNODE *n = canvaslist.head;; n = n->next) {
        auto *e = reinterpret_cast<CanvasEntry *>(n);
        if (!KxSendMsgA(reinterpret_cast<KxOBJ>(hook), static_cast<KxULONG>(message),
                        w(e->node.name), e->value, reinterpret_cast<KxTAG *>(word)))
            return 0;
        if (n == last) return 1;
    }
}

void free_canvases() {
    while (KxNODE *n = KxRemHead(&canvaslist))
        KxFreeMem(n, sizeof(CanvasEntry));
}

KX_HANDLER KxTAGDATA KxCanvasCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    // The widget took the tags it knows; the canvas's own are all ignored.
    return KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags);
}

KX_HANDLER KxTAGDATA KxCanvasAttrs(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    const bool get = msg == KxRM_GET;
    return kx::walk_attrs(cl, obj, msg, tags, [get](KxTAG *t) {
        if (!own_attribute(t->ident)) return false;
        if (get && t->value) *reinterpret_cast<KxTAGDATA *>(t->value) = 0;
        return true;
    });
}

// Every entry goes with the class, whichever class of the family is freed.
KX_HANDLER KxTAGDATA KxFreeClassResources(KxOBJ rec) {
    free_canvases();
    registration.free_class(rec);
    return 1;
}

KxTAGDATA KxCanvasDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxCanvasCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        return KxFreeClassResources(obj);
    case KxRegisterCanvas:
        return register_canvas(p1, p2);
    case KxEnumCanvasList:
        return enum_canvases(p1, p2, w(tags));
    case 264006:
    case 264007:
    case 264008:
    case 264009:
        return 1;
    case KxRM_SET:
    case KxRM_GET:
        if (KxIsClassRecord(obj)) break;
        return KxCanvasAttrs(cl, obj, msg, tags);
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterCanvasClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterWidgetClass(app)) return 0;
    KxNewList(&canvaslist);
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(
                                       KxWIDGET_CLID, KxCANVAS_CLID, KxCanvasDispatch,
                                       sizeof(Canvas), KxRCA_Name, "kxcanvas", KxRCA_Organization,
                                       "Tarnwell", KxRCA_Library, "kxkernel", KxRCA_Description,
                                       "Rendering Canvas", KxTAG_END);
                               })
               ? 1
               : 0;
}
