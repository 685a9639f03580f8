// The animation file base KxDtAnimation (567), under the file image base: a
// file image that receives a sequence of frames.  The host numbers the
// frames through KxDAA_Frame and brackets them with begin and end of the
// animation, which the base itself has nothing to do for.
#include "kxdtype_int.h"
#include "kxregister.h"

namespace {

struct DtAnimation {
    KxLONG frame; // the number of the frame being written, from 0
};

kx::ClassRegistration registration;

DtAnimation *data_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<DtAnimation *>(KxInstData(cl, obj));
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) {
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    if (KxIsClassRecord(obj)) {
        if (msg == KxDAM_BEGINANIMATION || msg == KxDAM_ENDANIMATION) return 0;
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    switch (msg) {
    case KxDAM_BEGINANIMATION:
    case KxDAM_ENDANIMATION: return kx::word(obj);
    case KxRM_SET:
    case KxRM_GET: {
        DtAnimation *d = data_of(cl, obj);
        const bool set = msg == KxRM_SET;
        return kx::walk_attrs(cl, obj, msg, tags, [d, set](KxTAG *t) {
            if (t->ident != KxDAA_Frame) return false;
            if (set)
                d->frame = static_cast<KxLONG>(t->value);
            else if (t->value)
                *reinterpret_cast<KxTAGDATA *>(t->value) = kx::word(d->frame);
            return true;
        });
    }
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterDtAnimationClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterDtFileClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxDTFILE_CLID, KxDTANIMATION_CLID,
                                                        KxDispatch, sizeof(DtAnimation),
                                                        KxRCA_Name, "KxDtAnimation", KxTAG_END);
                               })
               ? 1
               : 0;
}
