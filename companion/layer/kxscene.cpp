// The scene of the layer stand-in (63) with its two targets and its time
// (87), and the application's information object (604).
#include "kxlayer.h"
#include "kxobj.h"
#include "kxregister.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

kx::ClassRegistration scene_reg, time_reg, info_reg;

struct Scene {
    KxOBJ objects;
    KxOBJ materials;
    KxOBJ images;
    KxOBJ time;
};

struct Time {
    KxTAGDATA frames, rate, flag;
    KxFLOAT length;
    bool length_set;
};

Scene *scene_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Scene *>(KxInstData(cl, obj)); }

// Holds its parts with one reference each; a part that cannot be made fails
// the creation.
KX_HANDLER KxTAGDATA create_scene(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                  KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    Scene *s = scene_of(cl, o);
    KxOBJ *parts[] = {&s->objects, &s->materials, &s->images, &s->time};
    const KxCLID ids[] = {KxLAYER_CLID, KxCONTAINER_CLID, KxCONTAINER_CLID, KxTIME_CLID};
    const char *names[] = {"objects", "materials", "images", "time"};
    for (int i = 0; i < 4; ++i) {
        *parts[i] = KxObjectCreate(ids[i], KxRA_Name, names[i], KxTAG_END);
        if (!*parts[i]) {
            for (int j = 0; j < i; ++j) KxSendMsgA(*parts[j], KxRM_UNREF, 0, 0, nullptr);
            KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
        KxSendMsgA(*parts[i], KxRM_REF, 0, 0, nullptr);
    }
    return kx::word(o);
}

KxTAGDATA KxSceneDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create_scene(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: scene_reg.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Scene *s = scene_of(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        for (KxOBJ part : {s->objects, s->materials, s->images, s->time})
            KxSendMsgA(part, KxRM_UNREF, 0, 0, nullptr);
        *s = Scene{};
        break;
    // A scene's parts are its own.
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [s](KxTAG *t) {
            KxOBJ v;
            switch (t->ident) {
            case KxSCA_Time: v = s->time; break;
            case KxSCA_Images: v = s->images; break;
            case KxSCA_Objects: v = s->objects; break;
            case KxSCA_Materials: v = s->materials; break;
            default: return false;
            }
            kx::put(t, kx::word(v));
            return true;
        });
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

bool time_item(Time *tm, KxULONG msg, KxTAG *t, std::string &line) {
    KxTAGDATA *word = t->ident == KxTMA_Frames ? &tm->frames
                      : t->ident == KxTMA_Fps ? &tm->rate
                      : t->ident == KxTMA_Flag ? &tm->flag
                                               : nullptr;
    char b[64];
    if (word) {
        if (msg == KxRM_GET) {
            kx::put(t, *word);
            return true;
        }
        *word = t->value;
        std::snprintf(b, sizeof b, " %u=%" PRIdPTR, static_cast<unsigned>(t->ident),
                      static_cast<intptr_t>(static_cast<KxLONG>(t->value)));
        line += b;
        return true;
    }
    if (t->ident != KxTMA_Length) return false;
    auto *d = reinterpret_cast<KxFLOAT *>(t->value);
    if (msg == KxRM_GET) {
        const auto rate = static_cast<KxLONG>(tm->rate);
        if (d)
            *d = tm->length_set ? tm->length
                 : rate > 0     ? static_cast<KxFLOAT>(static_cast<KxLONG>(tm->frames)) / rate
                                : 0.0;
        return true;
    }
    if (d) {
        tm->length = *d;
        tm->length_set = true;
        std::snprintf(b, sizeof b, " %u=%.17g", static_cast<unsigned>(t->ident), *d);
        line += b;
    }
    return true;
}

KxTAGDATA KxTimeDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) time_reg.free_class(obj);
    if (KxIsClassRecord(obj) || (msg != KxRM_SET && msg != KxRM_GET))
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    Time *tm = static_cast<Time *>(KxInstData(cl, obj));
    std::string line = "87";
    const KxTAGDATA answer = kx::walk_attrs(
        cl, obj, msg, tags, [&](KxTAG *t) { return time_item(tm, msg, t, line); });
    if (msg == KxRM_SET && line.size() > 2) KxObjTrace("%s", line.c_str());
    return answer;
}

KxTAGDATA KxInfoDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) info_reg.free_class(obj);
    if (msg == KxINM_LINE && !KxIsClassRecord(obj)) {
        const char *line = reinterpret_cast<const char *>(tags);
        KxObjTrace("%u %u %s", static_cast<unsigned>(msg), static_cast<unsigned>(p1),
                   line ? line : "");
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterTimeClass(KxAPP *app) {
    if (time_reg.registered()) return 1;
    if (!KxRegisterObjectClass(app)) return 0;
    return time_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxOBJECT_CLID, KxTIME_CLID, KxTimeDispatch, sizeof(Time), KxRCA_Name,
                             "kxtime", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterSceneClass(KxAPP *app) {
    if (scene_reg.registered()) return 1;
    if (!KxRegisterLayerClass(app) || !KxRegisterTimeClass(app)) return 0;
    return scene_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxOBJECT_CLID, KxSCENE_CLID, KxSceneDispatch, sizeof(Scene),
                             KxRCA_Name, "kxscene", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterInfoClass(KxAPP *app) {
    if (info_reg.registered()) return 1;
    return info_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxINFO_CLID, KxInfoDispatch, 0, KxRCA_Name, "kxinfo",
                             KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxLayerSetup(KxAPP *app) {
    int ok = KxRegisterSceneClass(app);
    ok &= KxRegisterInfoClass(app);
    return ok;
}
