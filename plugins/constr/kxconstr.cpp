// The constraint kxconstr (1497), a primitive that ties a set of scene
// objects together: it draws one identity value, keeps it as its own
// KxIdentityTag and gives the same value to each of its targets, so that
// the host finds the objects that belong together.  It stores nothing of
// its own.
#include "kxconstr_int.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxregister.h"
#include "kxwindow.h"

#include <cstdio>

namespace kxconstr {

KxTAGDATA set_and_announce(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    bool any = false;
    for (KxTAG *t : kx::Tags(tags)) {
        any = t != nullptr;
        break;
    }
    if (!any) return 0;
    // Every item goes up, however many: a change is never announced for an
    // attribute that was not set.
    const KxTAGDATA last = KxInheritA(cl, obj, KxRM_SET, 0, 0, tags);
    KxInheritA(cl, obj, KxMM_CHANGED, 0, 0, tags);
    return last;
}

KxOBJ file_of(KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxRA_FileObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

} // namespace kxconstr

namespace {

using namespace kxconstr;

// Two links of a chain over a grey ground.
const char *const kIcon[] = {
    "16 16 4 1",
    "  c None",
    ". c #000000",
    "X c #808080",
    "o c #FFFF00",
    "                ",
    "   ....         ",
    "  .oooo.        ",
    " .oXXXXo.       ",
    " .oX..Xo.       ",
    " .oX. .Xo....   ",
    " .oX. .oooooo.  ",
    "  .oXXXo.XXXXo. ",
    "   .ooo.X..Xo.  ",
    "    ...oX. .Xo. ",
    "      .oX. .Xo. ",
    "      .oXXXXo.  ",
    "       .oooo.   ",
    "        ....    ",
    "                ",
    "                ",
};

KxOBJ icon = nullptr;
int counter = 0;

void release_icon() {
    if (icon) KxSendMsgA(icon, KxRM_UNREF, 0, 0, nullptr);
    icon = nullptr;
}

kx::ClassRegistration registration([](KxCLASS *) {
    release_icon();
    counter = 0;
});

KxOBJ class_icon() {
    if (icon) return icon;
    icon = KxObjectCreate(KxICON_CLID, KxIMA_Name, kIcon, KxIMA_Width, 16, KxIMA_Height, 16,
                          KxIMA_Depth, 8, KxTAG_END);
    if (icon) KxSendMsgA(icon, KxRM_REF, 0, 0, nullptr);
    return icon;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", "Constraint", counter++);
    KxTAG named[] = {{KxRA_Name, kx::word(name)}, {KxTAG_MORE, kx::word(tags)}};
    return KxInheritA(cl, rec, KxRM_CREATE, p1, p2, named);
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [](KxTAG *t) {
        if (t->ident != KxRA_Icon) return false;
        kx::put(t, kx::word(class_icon()));
        return true;
    });
}

KxULONG identity_of(KxOBJ obj) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, KxIdentityTag, &v, KxTAG_END);
    return static_cast<KxULONG>(v);
}

// A new identity value for the constraint and each object of the null-ended
// array.  All or none: when one of them cannot take the value (no memory
// for the tag), those that took it lose it again, the constraint gets back
// what it had, and the answer is 0, so that no earlier group loses a member
// to a constraint that failed.  Objects without the tag need room for it
// and take the value first; those that hold one only change its value,
// which needs no memory.
KX_HANDLER KxTAGDATA set_targets(KxOBJ obj, KxTAG *argument) {
    const KxULONG identity = KxUniqueId();
    const KxULONG old = identity_of(obj);
    KxSetAttrs(obj, KxIdentityTag, identity, KxTAG_END);
    if (identity_of(obj) != identity) return 0;
    auto *targets = reinterpret_cast<KxOBJ *>(argument);
    for (KxOBJ *t = targets; t && *t; ++t) {
        send(*t, KxOBM_OWNID);
        if (identity_of(*t) || send(*t, KxOBM_SETID, KxIdentityTag, 0, identity)) continue;
        for (KxOBJ *u = targets; u != t; ++u)
            if (identity_of(*u) == identity) send(*u, KxOBM_REMOVEID, 0, 0, KxIdentityTag);
        if (old)
            KxSetAttrs(obj, KxIdentityTag, old, KxTAG_END);
        else
            send(obj, KxOBM_REMOVEID, 0, 0, KxIdentityTag);
        return 0;
    }
    for (KxOBJ *t = targets; t && *t; ++t) send(*t, KxOBM_SETID, KxIdentityTag, 0, identity);
    return 1;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    case KxRCM_FREECACHE:
        if (registration.owns(obj)) release_icon();
        return 1;
    case KxRM_GET: return get(cl, obj, tags);
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET: return set_and_announce(cl, obj, tags);
    case KxRM_READ:
    case KxRM_WRITE: return file_of(tags) ? KxInheritA(cl, obj, msg, p1, p2, tags) : 0;
    case KxRM_UPDATE: return p1 ? kx::word(obj) : 1;
    case KxCSM_SETTARGETS: return set_targets(obj, tags);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterConstraintClass(KxAPP *app) {
    return registration.define(app, {KxRegisterPrimitiveClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxPRIMITIVE_CLID, KxCONSTRAINT_CLID, dispatch, 0, KxRCA_Name,
                             "kxconstr", KxRCA_Organization, "Tarnwell", KxRCA_Library,
                             "kxconstr", KxRCA_Description, "Constraint", KxTAG_END);
    });
}
