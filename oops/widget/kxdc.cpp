// The abstract draw context kxdc (267): the numbering of the drawing
// protocol, the answers every draw context gives where its concrete class
// does not override them, and the task that made it.
#include "kxapp.h"
#include "kxdc.h"
#include "kxregister.h"
#include "kxroot.h"

namespace {

kx::ClassRegistration registration;

struct DrawContext {
    KxOBJ owner; // the task that made it; no reference
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

DrawContext *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<DrawContext *>(KxInstData(cl, obj));
}

// The calling thread's task.  Without the task class there is no task to
// name (and nothing to report).
KxOBJ current_task() {
    return KxClassFind(KxTASK_CLID) ? KxFindTask(nullptr) : nullptr;
}

bool accepted_attribute(KxULONG ident) {
    return (ident >= 267502 && ident <= 267506) || (ident >= 267520 && ident <= 267524) ||
           ident == KxDCA_Scale;
}

KX_HANDLER KxTAGDATA KxDcCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    own(cl, obj)->owner = current_task();
    return w(obj);
}

KX_HANDLER KxTAGDATA KxDcSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [](KxTAG *t) { return accepted_attribute(t->ident); });
}

KX_HANDLER KxTAGDATA KxDcGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [](KxTAG *t) {
        if (t->ident != KxDCA_Scale) return false;
        if (t->value) *reinterpret_cast<double *>(t->value) = 1.0;
        return true;
    });
}

KX_HANDLER KxTAGDATA KxCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (copy) own(cl, copy)->owner = current_task();
    return w(copy);
}

// Assignment never changes the owner.
KX_HANDLER KxTAGDATA KxDcAssign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    DrawContext *dc = own(cl, obj);
    KxOBJ owner = dc->owner;
    KxTAGDATA r = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    dc->owner = owner;
    return r;
}

// The base answers of the drawing protocol; 2 stands for "passed on".
constexpr KxTAGDATA kPass = 2;
KxTAGDATA base_answer(KxULONG msg) {
    if ((msg >= 267024 && msg <= 267040) || (msg >= 267052 && msg <= 267055) ||
        (msg >= 267069 && msg <= 267076) || (msg >= 267084 && msg <= 267088))
        return 0;
    switch (msg) {
    case 267004:
    case 267059:
    case 267060:
    case 267064:
    case 267065:
    case 267080:
    case 267094:
    case 267095:
        return 0;
    case 267079:
    case 267096:
    case KxDCM_CLIP:
        return 1;
    default:
        return kPass;
    }
}

KxTAGDATA KxDcDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxDcCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    // The caller's memory parameter goes on with the deletion.
    case KxRM_DELETE:
        return KxInheritA(cl, obj, msg, p1, 0, nullptr);
    case KxRM_SET:
        return KxDcSet(cl, obj, tags);
    case KxRM_GET:
        return KxDcGet(cl, obj, tags);
    case KxRM_COPY:
        return KxCopy(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN:
        return KxDcAssign(cl, obj, p1, p2, tags);
    case KxDCM_OWNER:
        return w(own(cl, obj)->owner);
    default:
        break;
    }
    KxTAGDATA answer = base_answer(msg);
    return answer == kPass ? KxInheritA(cl, obj, msg, p1, p2, tags) : answer;
}

} // namespace

extern "C" int KxRegisterDrawContextClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxDC_CLID, KxDcDispatch,
                                                        sizeof(DrawContext), KxRCA_Name, "kxdc",
                                                        KxRCA_Organization, "Tarnwell",
                                                        KxRCA_Library, "kxkernel", KxTAG_END);
                               })
               ? 1
               : 0;
}
