// The version-3 material model "V3 material" (790): the six parameters of a
// version-3 material, stored with their owner, published to the host's
// attribute editors, and handed to a new render object (793) when the
// renderer asks for one.
#include "kxv3mat.h"
#include "kxcode.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxplugin.h"
#include "kxtypids.h"
#include "kxwindow.h"

#include <cstring>

namespace {

struct Model {
    KxFLOAT v[6]; // brilliancy, transparency, refraction index, sharpness, brightness, turbidity
};

constexpr KxFLOAT kDefaults[6] = {0.0, 0.0, 1.5, 10.0, 0.0, 0.0};

#define KX_PARAM(name, tag, flags, defined, min, max)                                             \
    KxTAGNAME { name, tag, KxTID_FLOAT, flags, defined, min, max, 0, nullptr, nullptr, 0, 0, 0, 0 }
const KxTAGNAME matprp_tags[] = {
    KX_PARAM("Brilliancy", KxV3MMA_Brilliancy, 0, 1, 0.0, 1.0),
    KX_PARAM("Transparency", KxV3MMA_Transparency, 0, 1, 0.0, 1.0),
    KX_PARAM("Refraction index", KxV3MMA_Refraction, 0, 1, 1.0, 1000000.0),
    KX_PARAM("Specular sharpness", KxV3MMA_Sharpness, 0, 0, 0.0, 0.0),
    KX_PARAM("Specular brightness", KxV3MMA_Brightness, 0, 0, 0.0, 0.0),
    KX_PARAM("Turbidity", KxV3MMA_Turbidity, 1, 0, 1000000.0, 0.0),
    KX_PARAM(nullptr, 0, 0, 0, 0.0, 0.0),
};
#undef KX_PARAM

// The class icon, 16 x 16 in six colours: a shaded ball on a pedestal.
const char *const v3mat_bits[] = {
    "16 16 6 1",
    "  c None",
    ". c #000000",
    "+ c #C0C0C0",
    "@ c #808080",
    "# c #000080",
    "$ c #FFFF00",
    "     ......     ",
    "   ..$$$$##..   ",
    "  .$$$$$$###@.  ",
    " .$$$++$$####@. ",
    " .$$++++$####@. ",
    ".$$$++++$#####@.",
    ".$$$$++$$#####@.",
    ".$$$$$$$######@.",
    ".#$$$$$#######@.",
    ".##$$$########@.",
    " .###########@. ",
    " .@#########@@. ",
    "  .@@#####@@@.  ",
    "   ..@@@@@@..   ",
    "  ++..........++",
    " ++++++++++++++ ",
};

KxOBJ class_icon = nullptr;
kx::ClassRegistration registration;

Model *model_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Model *>(KxInstData(cl, obj)); }

int param_of(KxULONG tag) {
    return tag >= KxV3MMA_Brilliancy && tag <= KxV3MMA_Turbidity
               ? static_cast<int>(tag - KxV3MMA_Brilliancy)
               : -1;
}

// The icon, made on the first ask and kept for the class; null when it
// cannot be had (the next ask tries again).
KxOBJ icon() {
    if (class_icon) return class_icon;
    class_icon = KxObjectCreate(KxICON_CLID, KxIMA_Name, v3mat_bits, KxIMA_Width, 16,
                                KxIMA_Height, 16, KxIMA_Depth, 8, KxTAG_END);
    if (class_icon) KxSendMsgA(class_icon, KxRM_REF, 0, 0, nullptr);
    return class_icon;
}

void drop_icon() {
    if (class_icon) KxSendMsgA(class_icon, KxRM_UNREF, 0, 0, nullptr);
    class_icon = nullptr;
}

// A set: the six parameters copied from their addresses (an item without
// one sets nothing), each announced on its own outside a creation.
KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Model *m = model_of(cl, obj);
    KxTAG *last = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        const int i = param_of(t->ident);
        if (i >= 0) {
            const auto *value = reinterpret_cast<const KxFLOAT *>(t->value);
            if (!value) continue;
            m->v[i] = *value;
            if (!creating)
                KxSendMsgA(obj, KxMM_CHANGED, 0, 0,
                           kx::TagArgs<KxULONG, KxTAGDATA, int>(t->ident, t->value, KxTAG_END).items);
            continue;
        }
        if (!creating && KxInheritTag(cl, obj, KxRM_SET, t)) last = t;
    }
    return kx::word(last);
}

KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    Model *m = msg == KxRM_GET && !KxIsClassRecord(obj) ? model_of(cl, obj) : nullptr;
    return kx::walk_attrs(cl, obj, msg, tags, [m](KxTAG *t) {
        if (t->ident == KxRA_Icon) {
            if (auto *out = reinterpret_cast<KxOBJ *>(t->value)) *out = icon();
            return true;
        }
        const int i = param_of(t->ident);
        if (i < 0 || !m) return false;
        if (auto *out = reinterpret_cast<KxFLOAT *>(t->value)) *out = m->v[i];
        return true;
    });
}

KxOBJ file_of(KxTAG *tags) {
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    return reinterpret_cast<KxOBJ>(file);
}

// The six doubles after the base's part; a failure keeps what was read.
KxTAGDATA store(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = file_of(tags);
    if (!file || !KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
    Model *m = model_of(cl, obj);
    const KxULONG call = msg == KxRM_READ ? KxFM_READFLOAT : KxFM_WRITEFLOAT;
    for (KxFLOAT &v : m->v) {
        KxFLOAT value = v;
        if (!KxFileCall(file, call, &value)) return 0;
        v = value;
    }
    return 1;
}

// 792001: the base makes the render object (793 unless p2 names another)
// from the six parameters and the caller's tags.
KxTAGDATA make_render(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    Model *m = model_of(cl, obj);
    KxTAG list[8];
    for (int i = 0; i < 6; ++i)
        list[i] = {KxV3MA_Brilliancy + static_cast<KxULONG>(i), kx::word(&m->v[i])};
    list[6] = {KxTAG_MORE, kx::word(tags)};
    list[7] = {KxTAG_END, 0};
    return KxInheritA(cl, obj, KxMBM_MAKERENDER, p1, p2 ? p2 : KxV3MATERIAL_CLID, list);
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    std::memcpy(model_of(cl, obj)->v, kDefaults, sizeof kDefaults);
    set(cl, obj, tags, true);
    return kx::word(obj);
}

KxTAGDATA KxV3MatModelDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                               KxTAG *tags) {
    // The icon is the class's too: its get and the cache's release reach
    // this level on the class record.
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRM_GET:
    case KxRM_GETCLATTR: return get(cl, obj, msg, tags);
    case KxRCM_FREECACHE:
        if (registration.owns(obj)) drop_icon();
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRCM_FREECLASS:
        if (registration.owns(obj)) drop_icon();
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_MAKETAGLIST:
    case KxRM_FREETAGLIST:
    case KxRM_NAMEFORTAG:
    case KxRM_FINDTAGDESCRBYNAME:
        return KxPublishedAttrs(cl, obj, msg, p1, p2, tags, matprp_tags);
    default: break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET: return set(cl, obj, tags, false);
    case KxRM_READ:
    case KxRM_WRITE: return store(cl, obj, msg, p1, p2, tags);
    case KxMBM_MAKERENDER: return make_render(cl, obj, p1, p2, tags);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterV3MatModelClass(KxAPP *app) {
    return registration.define(app, {KxRegisterMaterialBaseClass, KxRegisterV3MaterialClass}, {},
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxMATERIALBASE_CLID, KxV3MATMODEL_CLID,
                                                        KxV3MatModelDispatch, sizeof(Model),
                                                        KxRCA_Name, "V3 material", KxTAG_END);
                               });
}
