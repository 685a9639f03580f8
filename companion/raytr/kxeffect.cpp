// The effect base (709), the post-processor (251) and the particle effect
// base (703) under it, and the render context (404) with its rasteriser:
// what a render effect is created as and what it is handed at rendering.
#include "kxraytr.h"
#include "kxobj.h"
#include "kxregister.h"

#include <cmath>
#include <cstdio>

namespace {

// Registers the render effect classes and the render context, and answers their messages through
// one dispatch function per class. Each dispatcher handles its own messages and attributes and
// passes the rest to its superclass. A context created with a nonzero rasteriser word also takes
// drawing messages, which it traces or counts instead of drawing. The counters and preset answers
// for that lie in one struct shared by all contexts, which tests reach through
// KxRasteriserStandIn. A superclass has to be registered before the classes under it.
kx::ClassRegistration effect_reg, postproc_reg, particle_reg, context_reg;
// live counts the rasteriser contexts in existence and accessors the depth accessors given out.
// counting, stop, depth and depth_set are only read here, so they are for the caller to set.
KxRASTERSTANDIN raster_standin{};

using kx::put;

// A double travels by address: the tag's value is where to write it, and a null address is
// skipped.
void put_double(KxTAG *t, double value) {
    if (t->value) *reinterpret_cast<double *>(t->value) = value;
}

// ---------------------------------------------------------------------------
// The effect base (709)

struct Effect {
    // The address of the caller's flag. It is stored and handed back but not read here, so the
    // flag has to outlive whoever asks for it.
    KxLONG *abort;
};

Effect *effect_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Effect *>(KxInstData(cl, obj)); }

// True means the tag belongs to this class, whether it was set or read.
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
    // Creation has to be handled before the test for a class record below, which returns for any
    // record.
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        // The superclass makes the object first. The tags are then applied to the instance data of
        // the new object o, not to obj, which received the message.
        for (KxTAG *t : kx::Tags(tags)) effect_attribute(effect_of(cl, o), t, true);
        return kx::word(o);
    }
    // Only the registration is released here; the message then goes on to the general handling
    // below.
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
        // The source is read as an Effect only after the superclass has answered 1. The copy then
        // shares the same abort address.
        if (same == 1) *effect_of(cl, obj) = *effect_of(cl, reinterpret_cast<KxOBJ>(tags));
        return same;
    }
    // The effect answers with itself, not with a copy.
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
        // Only reading is answered here; a set goes to the superclass. The factors need put_double
        // because their tags carry the address of a double, while the channels and borders are
        // plain words.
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
    // Rendering leaves just its message number in the trace and reports success.
    case KxPOM_RENDER: KxObjTrace("%u", static_cast<unsigned>(msg)); return 1;
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

// ---------------------------------------------------------------------------
// The particle effect base (703): nothing to draw, no channels.

KxTAGDATA KxParticleDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) particle_reg.free_class(obj);
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
            if (t->ident != KxPPA_Channels) return false;
            put(t, 0);
            return true;
        });
    // These answer 1 without a trace line, unlike the post-processor's render message.
    case KxPPM_BEGIN:
    case KxPPM_END:
    case KxEvaluate:
    case KxEnumOC: return 1;
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

// ---------------------------------------------------------------------------
// The render context (404)

struct Context {
    KxOBJ image; // not referenced: the renderer holds it
    // 1.0 unless a creation tag says otherwise; set and read through the address of a double.
    double aspect;
    KxTAGDATA raster;  // 404500
    // Decided once at creation. Setting 404500 later changes raster but not this, so a plain
    // context can't become a rasteriser.
    bool rasteriser;   // made with a nonzero 404500
    bool accessor_out; // its depth accessor is given and not released
    // Gives each context its own nonnull address without an allocation; the value is never used.
    char accessor;     // whose address is the accessor
};

// The rasteriser's messages, recorded in the trace with the values they
// point at (or counted only).
const char *name_or_null(KxTAGDATA name) {
    // Passing a null pointer to %s is undefined, so the word null is printed in its place.
    return name ? reinterpret_cast<const char *>(name) : "null";
}

// A double at an address as the trace writes it.
struct Number {
    // The longest double at 17 digits, such as -1.2345678901234567e-308, takes 24 characters and
    // the terminator.
    char text[32];
    explicit Number(KxTAGDATA at) {
        if (at)
            std::snprintf(text, sizeof text, "%.17g", *reinterpret_cast<const double *>(at));
        else
            std::snprintf(text, sizeof text, "null");
    }
};

// The meaning of p1, p2 and arg depends on the message: a plain value, a name or the address of
// doubles. Counting replaces only the trace line, so the accessor state and the depth answer
// behave the same in both modes.
KxTAGDATA raster_message(Context *c, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA arg) {
    KxRASTERSTANDIN &st = raster_standin;
    const bool record = !st.counting;
    if (!record) ++st.messages;
    const auto m = static_cast<unsigned>(msg);
    switch (msg) {
    case KxRXM_VERTEX:
        // The cast to KxLONG reads the word as signed, and the one to long matches %ld.
        if (record) KxObjTrace("%u %ld", m, static_cast<long>(static_cast<KxLONG>(arg)));
        return 1;
    case KxRXM_VALUE:
        // The name is cut at 100 characters to leave room for the values. The Number temporary
        // lives until the end of the call, so its text stays valid while the line is formatted.
        if (record)
            KxObjTrace("%u %.100s %ld %s", m, name_or_null(p1), static_cast<long>(static_cast<KxLONG>(p2)),
                       Number(arg).text);
        return 1;
    case KxRXM_MODE:
        if (record)
            KxObjTrace("%u %.100s %ld %ld", m, name_or_null(p1), static_cast<long>(static_cast<KxLONG>(p2)),
                       static_cast<long>(static_cast<KxLONG>(arg)));
        return 1;
    case KxRXM_RESET:
        if (record) KxObjTrace("%u", m);
        return 1;
    case KxRXM_POINT:
        if (record) KxObjTrace("%u %s %s", m, Number(p1).text, Number(arg).text);
        return 1;
    case KxRXM_DISC:
        if (record) {
            // arg points at three doubles in a row. When it is null, v + 1 must not be formed, so
            // the zeros passed instead print as null.
            const auto *v = reinterpret_cast<const double *>(arg);
            KxObjTrace("%u %s %s (%s %s %s)", m, Number(p1).text, Number(p2).text,
                       Number(kx::word(v)).text, Number(v ? kx::word(v + 1) : 0).text,
                       Number(v ? kx::word(v + 2) : 0).text);
        }
        return 1;
    case KxRXM_DEPTHACCESS:
        if (record) KxObjTrace("%u %.100s", m, name_or_null(p1));
        // Asking again while the accessor is out gives the same address and isn't counted twice:
        // two requests leave accessors at 1, and one release brings it back to 0.
        if (c->accessor_out) return kx::word(&c->accessor);
        c->accessor_out = true;
        ++st.accessors;
        return kx::word(&c->accessor);
    case KxRXM_DEPTHRELEASE: {
        // Releasing counts only for this context's own accessor while it is out. A second release
        // or a foreign address is traced as stray, answers 0 and leaves the count alone.
        const bool held = c->accessor_out && arg == kx::word(&c->accessor);
        if (record) KxObjTrace("%u %s", m, held ? "held" : "stray");
        if (!held) return 0;
        c->accessor_out = false;
        --st.accessors;
        return 1;
    }
    case KxRXM_DEPTHTEST: {
        auto *point = reinterpret_cast<KxVECTOR *>(arg);
        if (record)
            KxObjTrace("%u %s %s %s", m, p1 == kx::word(&c->accessor) ? "held" : "stray",
                       Number(point ? kx::word(&point->x) : 0).text,
                       Number(point ? kx::word(&point->y) : 0).text);
        // The answer goes into z, overwriting what was there, while x and y are only read. With no
        // preset depth it is HUGE_VAL, which is infinity on IEEE systems.
        if (point) point->z = st.depth_set ? st.depth : HUGE_VAL;
        return 1;
    }
    default: return 0;
    }
}

bool raster_attribute(Context *c, KxTAG *t, bool set) {
    switch (t->ident) {
    case KxRXA_Rasteriser:
        if (set)
            c->raster = t->value;
        else
            put(t, c->raster);
        return true;
    case KxRXA_Stop:
        // Reading the stop flag counts as rasteriser traffic, so it is traced or counted like a
        // message. A set is accepted without effect, and a plain context doesn't know the
        // attribute at all.
        if (!set && c->rasteriser) {
            if (!raster_standin.counting)
                KxObjTrace("%u", static_cast<unsigned>(t->ident));
            else
                ++raster_standin.messages;
            put(t, kx::word(raster_standin.stop));
        }
        return c->rasteriser;
    default: return false;
    }
}

Context *context_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Context *>(KxInstData(cl, obj)); }

bool context_attribute(Context *c, KxTAG *t, bool set) {
    if (raster_attribute(c, t, set)) return true;
    switch (t->ident) {
    case KxRXA_Image:
        if (set)
            c->image = reinterpret_cast<KxOBJ>(t->value);
        else
            put(t, kx::word(c->image));
        return true;
    case KxRXA_Aspect:
        // With a null address nothing is copied, yet the attribute still counts as known.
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
        // Defaults go in before the tags, so that a tag can override them. Without a 404500 tag,
        // reading it gives the context itself.
        c->aspect = 1.0;
        c->raster = kx::word(o);
        const KxTAG *made = KxTagFind(KxRXA_Rasteriser, tags);
        for (KxTAG *t : kx::Tags(tags)) context_attribute(c, t, true);
        // Tested on the tag and not on c->raster, which is nonzero by default. A tag value of 1
        // makes a rasteriser and raises live; a value of 0 or no tag makes a plain context.
        c->rasteriser = made && made->value;
        if (c->rasteriser) ++raster_standin.live;
        return kx::word(o);
    }
    case KxRCM_FREECLASS: context_reg.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    // The range test needs the rasteriser's message numbers to lie between these two. The last
    // argument is passed as a plain word, since it isn't a tag list here, and a plain context
    // answers 0 without asking its superclass.
    if (msg >= KxRXM_VERTEX && msg <= KxRXM_DEPTHTEST) {
        Context *c = context_of(cl, obj);
        return c->rasteriser ? raster_message(c, msg, p1, p2, kx::word(tags)) : 0;
    }
    switch (msg) {
    case KxRM_DELETE: {
        Context *c = context_of(cl, obj);
        // Read the flag before the superclass handles the deletion, since the instance data can't
        // be relied on afterwards.
        if (c->rasteriser) --raster_standin.live;
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    case KxRM_SET:
    case KxRM_GET: {
        Context *c = context_of(cl, obj);
        const bool set = msg == KxRM_SET;
        return kx::walk_attrs(cl, obj, msg, tags, [c, set](KxTAG *t) { return context_attribute(c, t, set); });
    }
    case KxRM_ASSIGN: {
        KxTAGDATA same = KxInheritA(cl, obj, msg, p1, p2, tags);
        if (same == 1) {
            // A copy draws nowhere: it is a plain context with the word.
            Context *c = context_of(cl, obj);
            const Context *from = context_of(cl, reinterpret_cast<KxOBJ>(tags));
            // The image is copied as a bare pointer. The flags rasteriser and accessor_out are
            // left out, so live and accessors stay correct without a change.
            c->image = from->image;
            c->aspect = from->aspect;
            c->raster = from->raster;
        }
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
    // A second call returns at once and doesn't go through the base again.
    if (postproc_reg.registered()) return 1;
    if (!KxRegisterEffectClass(app)) return 0;
    return postproc_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxEFFECT_CLID, KxPOSTPROC_CLID, KxPostProcDispatch, 0, KxRCA_Name,
                             "KxPostProcessor", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterPostParticleEffectClass(KxAPP *app) {
    // The base is given as a prerequisite in the list, where the post-processor calls it by hand.
    // The 0 in the class creation means no instance data of its own.
    return particle_reg.define(app, {KxRegisterEffectClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxEFFECT_CLID, KxPOSTPARTICLE_CLID, KxParticleDispatch, 0, KxRCA_Name,
                             "KxPostParticleEffect", KxTAG_END);
    });
}

// The pointer leads to the live struct, so a change made through it applies from the next message
// on.
extern "C" KxRASTERSTANDIN *KxRasteriserStandIn(void) { return &raster_standin; }

extern "C" int KxRegisterRenderContextClass(KxAPP *app) {
    return context_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxRENDERCONTEXT_CLID, KxContextDispatch, sizeof(Context),
                             KxRCA_Name, "KxRenderContext", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRaytrSetup(KxAPP *app) {
    // The && chain stops at the first failure, and the classes registered up to then stay
    // registered. Of the render phases only image processing is set up here; the others have their
    // own register functions.
    return KxRegisterProgressClass(app) && KxRegisterPostProcessorClass(app) &&
                   KxRegisterRenderContextClass(app) && KxRegisterPhaseSystemClass(app) &&
                   KxRegisterPhaseImageProcessingClass(app) && KxRegisterRaySampleClass(app) &&
                   KxRegisterAttrTransferClass(app) && KxRegisterEffectListClass(app) &&
                   KxRegisterRaytrProbeClass(app) && KxRegisterPostParticleEffectClass(app) &&
                   KxRegisterParticleEffectListClass(app)
               ? 1
               : 0;
}
