// The image (icon) class 80: made from its picture and three parameters,
// which it keeps and answers.  The picture (80500) is the caller's word, an
// image name or the array of a picture's XPM text lines: it is kept as it
// is, never read nor copied, and the caller keeps it alive while the icon
// lives; a copy shares it.  There is no image data here: a creation without
// a picture fails, as one whose image cannot be had would.
#include "kxfailhook.h"
#include "kxlists.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxwindow.h"

namespace {

constexpr KxULONG kName = 80500;
constexpr KxULONG kParams = 80501; // 80501 to 80503

struct Icon {
    KxTAGDATA picture; // the caller's
    KxTAGDATA params[3];
};

kx::ClassRegistration registration;
kxstandin::FailCreation fail;

Icon *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Icon *>(KxInstData(cl, obj));
}

KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    const KxTAG *name = KxTagFind(kName, tags);
    if (!name || !name->value || fail.fails()) return 0;
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Icon *icon = own(cl, obj);
    icon->picture = name->value;
    for (KxTAG *t : kx::Tags(tags))
        if (t->ident >= kParams && t->ident < kParams + 3) icon->params[t->ident - kParams] = t->value;
    return reinterpret_cast<KxTAGDATA>(obj);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return create(cl, obj, p1, p2, tags);
    case KxRM_SETCLATTR:
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) { return fail.set(t); });
    case KxRCM_FREECLASS:
        if (registration.owns(obj)) fail.clear();
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Icon *icon = own(cl, obj);
    switch (msg) {
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [icon](KxTAG *t) {
            KxTAGDATA v;
            if (t->ident == kName)
                v = icon->picture;
            else if (t->ident >= kParams && t->ident < kParams + 3)
                v = icon->params[t->ident - kParams];
            else
                return false;
            kx::put(t, v);
            return true;
        });
    default:
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterIconClass(KxAPP *app) {
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(0, KxICON_CLID, dispatch, sizeof(Icon),
                                                        KxRCA_Name, "kxicon", KxRCA_Organization,
                                                        "Tarnwell", KxTAG_END);
                               })
               ? 1
               : 0;
}
