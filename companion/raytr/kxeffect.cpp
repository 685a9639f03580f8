// The effect base (709), the post-processor (251) under it and the render
// context (404): what a render effect is created as and what it is handed
// at rendering.
#include "kxraytr.h"
#include "kxobj.h"
#include "kxregister.h"

namespace {

kx::ClassRegistration effect_reg, postproc_reg, context_reg;

using kx::put;

void put_double(KxTAG *t, double value) {
    if (t->value) *reinterpret_cast<double *>(t->value) = value;
}

// ---------------------------------------------------------------------------
// The effect base (709)

struct Effect {
    KxLONG *abort;
};

Effect *effect_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Effect *>(KxInstData(cl, obj)); }

bool effect_attribute(Effect *e, KxTAG *t, bool set) {
    if (t->ident != KxEFA_Abort) return false;
    if (set)
        e->abort = reinterpret_cast<KxLONG *>(t->value);
    else
        put(t, kx::word(e->abort));
    return true;
}

KxTAGDATA KxEffectDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        for (KxTAG *t : kx::Tags(tags)) effect_attribute(effect_of(cl, o), t, true);
        return kx::word(o);
    }
    case KxRCM_FREECLASS: effect_reg.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET: {
        Effect *e = effect_of(cl, obj);
        const bool set = msg == KxRM_SET;
        return kx::walk_attrs(cl, obj, msg, tags, [e, set](KxTAG *t) { return effect_attribute(e, t, set); });
    }
    case KxRM_ASSIGN: {
        KxTAGDATA same = KxInheritA(cl, obj, msg, p1, p2, tags);
        if (same == 1) *effect_of(cl, obj) = *effect_of(cl, reinterpret_cast<KxOBJ>(tags));
        return same;
    }
    case KxEFM_CHECKAUTOSTATE: return kx::word(obj);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

// ---------------------------------------------------------------------------
// The post-processor (251): nothing to do, no channels, no border.

KxTAGDATA KxPostProcDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) postproc_reg.free_class(obj);
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
            switch (t->ident) {
            case KxPOA_Channels:
            case KxPOA_BorderX:
            case KxPOA_BorderY: put(t, 0); return true;
            case KxPOA_FactorX:
            case KxPOA_FactorY: put_double(t, 0.0); return true;
            default: return false;
            }
        });
    case KxPOM_RENDER: KxObjTrace("%u", static_cast<unsigned>(msg)); return 1;
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

// ---------------------------------------------------------------------------
// The render context (404)

struct Context {
    KxOBJ image; // not referenced: the renderer holds it
    double aspect;
};

Context *context_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Context *>(KxInstData(cl, obj)); }

bool context_attribute(Context *c, KxTAG *t, bool set) {
    switch (t->ident) {
    case KxRXA_Image:
        if (set)
            c->image = reinterpret_cast<KxOBJ>(t->value);
        else
            put(t, kx::word(c->image));
        return true;
    case KxRXA_Aspect:
        if (auto *v = reinterpret_cast<double *>(t->value)) {
            if (set)
                c->aspect = *v;
            else
                *v = c->aspect;
        }
        return true;
    default: return false;
    }
}

KxTAGDATA KxContextDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        Context *c = context_of(cl, o);
        c->aspect = 1.0;
        for (KxTAG *t : kx::Tags(tags)) context_attribute(c, t, true);
        return kx::word(o);
    }
    case KxRCM_FREECLASS: context_reg.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET: {
        Context *c = context_of(cl, obj);
        const bool set = msg == KxRM_SET;
        return kx::walk_attrs(cl, obj, msg, tags, [c, set](KxTAG *t) { return context_attribute(c, t, set); });
    }
    case KxRM_ASSIGN: {
        KxTAGDATA same = KxInheritA(cl, obj, msg, p1, p2, tags);
        if (same == 1) *context_of(cl, obj) = *context_of(cl, reinterpret_cast<KxOBJ>(tags));
        return same;
    }
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterEffectClass(KxAPP *app) {
    return effect_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxEFFECT_CLID, KxEffectDispatch, sizeof(Effect),
                             KxRCA_Name, "KxEffect", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterPostProcessorClass(KxAPP *app) {
    if (postproc_reg.registered()) return 1;
    if (!KxRegisterEffectClass(app)) return 0;
    return postproc_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxEFFECT_CLID, KxPOSTPROC_CLID, KxPostProcDispatch, 0, KxRCA_Name,
                             "KxPostProcessor", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterRenderContextClass(KxAPP *app) {
    return context_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxRENDERCONTEXT_CLID, KxContextDispatch, sizeof(Context),
                             KxRCA_Name, "KxRenderContext", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRaytrSetup(KxAPP *app) {
    return KxRegisterProgressClass(app) && KxRegisterPostProcessorClass(app) &&
                   KxRegisterRenderContextClass(app) && KxRegisterPhaseSystemClass(app) &&
                   KxRegisterPhaseImageProcessingClass(app) && KxRegisterRaySampleClass(app) &&
                   KxRegisterAttrTransferClass(app) && KxRegisterEffectListClass(app) &&
                   KxRegisterRaytrProbeClass(app)
               ? 1
               : 0;
}
