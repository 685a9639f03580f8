// The render class ppeporen (1509): in the post-processing phase the
// renderer hands it every particle, one sample at a time, and it draws the
// particle into the finished image through a rasteriser, as a disc whose
// size shrinks with the distance (or not, in a parallel view) or, without a
// size, as a single point, with the particle's colour, alpha and depth.
#include "kxfrio.h"
#include "kxmatrix.h"
#include "kxppepoint.h"
#include "kxraytr.h"
#include "kxregister.h"

#include <cmath>

namespace {

constexpr const char *kModule = "ppeporen";

struct PPEPoint {
    KxOBJ rasteriser; // owned between begin and end
    KxMATRIX matrix;
    KxLONG parallel;
    KxLONG mode;
    void *depth; // the rasteriser's depth accessor, released at end
    double size;
    double factor; // the size in pixels at unit distance
    KxOBJ visibility;
    KxULONG visibility_msg;
};

// What the register function finds once, for every object of the class.
struct Shared {
    KxLONG phase = -1; // of the post-processing phase
    KxTAGDATA a_offset = 0, rgb_offset = 0, asc_offset = 0, fade_offset = 0;
    const char *colorname = nullptr, *zname = nullptr, *alphaname = nullptr;
    const char *needschannels[3] = {};
} shared;

kx::ClassRegistration registration;

PPEPoint *own(KxCLASS *cl, KxOBJ obj) { return static_cast<PPEPoint *>(KxInstData(cl, obj)); }

KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA argument) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(argument));
}
// 404001: one value of a vertex.
void value(KxOBJ r, const char *name, KxTAGDATA component, const double *v) {
    send(r, KxRXM_VALUE, kx::word(name), component, kx::word(v));
}

bool set_attribute(PPEPoint *p, const KxTAG *t) {
    switch (t->ident) {
    case KxPPA_Size:
        if (t->value) p->size = *reinterpret_cast<const double *>(t->value);
        return true;
    case KxPPA_Mode: p->mode = static_cast<KxLONG>(t->value); return true;
    default: return false;
    }
}

// Lets go of the accessor and the rasteriser; harmless when there are none.
void KxCleanUp(PPEPoint *p) {
    if (p->depth && p->rasteriser) send(p->rasteriser, KxRXM_DEPTHRELEASE, 0, 0, kx::word(p->depth));
    p->depth = nullptr;
    if (p->rasteriser) KxObjectDelete(p->rasteriser);
    p->rasteriser = nullptr;
}

// A double that a render tag points at.
const double *tag_double(const KxTAG *tags, KxULONG ident) {
    const KxTAG *t = tags ? KxTagFind(ident, tags) : nullptr;
    return t ? reinterpret_cast<const double *>(t->value) : nullptr;
}

// 703000 (KxBegin): the rasteriser and its start values for one image.
KxTAGDATA begin(PPEPoint *p, KxOBJ context, const KxMATRIX *matrix, const KxTAG *tags) {
    // What an earlier begin left is let go first.
    KxCleanUp(p);
    KxTAGDATA raster = 0;
    double aspect = 0;
    if (context) KxGetAttrs(context, KxRXA_Rasteriser, &raster, KxRXA_Aspect, &aspect, KxTAG_END);
    if (!raster) {
        KX_ERROR(kModule, "%s", "The render context gives no rasteriser");
        return 0;
    }
    if (!matrix) {
        KX_ERROR(kModule, "%s", "No view matrix");
        return 0;
    }
    const double *measure = tag_double(tags, KxPPT_Measure);
    if (!measure) {
        KX_ERROR(kModule, "%s", "No pixel measure");
        return 0;
    }
    const double factor = p->size / *measure;
    if (!(*measure > 0) || !std::isfinite(*measure) || !(p->size >= 0) || !std::isfinite(p->size) ||
        !std::isfinite(factor)) {
        KX_ERROR(kModule, "Particle size %g over pixel measure %g gives no radius", p->size,
                 *measure);
        return 0;
    }

    p->rasteriser = KxObjectCreate(KxRENDERCONTEXT_CLID, KxRXA_Rasteriser, raster, KxRXA_Aspect,
                                   &aspect, KxTAG_END);
    if (!p->rasteriser) {
        KX_ERROR(kModule, "%s", "The rasteriser cannot be made");
        return 0;
    }
    KxOBJ r = p->rasteriser;
    send(r, KxRXM_RESET, 0, 0, 0);
    for (KxTAGDATA component = 0; component < 3; ++component)
        send(r, KxRXM_MODE, kx::word(shared.colorname), component, static_cast<KxTAGDATA>(p->mode));
    send(r, KxRXM_MODE, kx::word(shared.zname), 0, 4);     // Min: the nearest stays
    send(r, KxRXM_MODE, kx::word(shared.alphaname), 0, 3); // Max
    static const double one = 1.0, zero = 0.0;
    const double *coverage[] = {&one, &one, &zero};
    for (KxTAGDATA v = 0; v < 3; ++v) {
        send(r, KxRXM_VERTEX, 0, 0, v);
        value(r, nullptr, 0, coverage[v]);
    }
    p->matrix = *matrix;

    KxTAGDATA parallel = 0, extent = 0, visibility = 0, visibility_msg = 0;
    if (tags)
        KxTagGet(tags, KxPPT_Parallel, &parallel, KxPPT_Extent, &extent, KxPPT_Visibility, &visibility,
                 KxPPT_VisibilityMsg, &visibility_msg, KxTAG_END);
    p->parallel = static_cast<KxLONG>(parallel);
    p->visibility = reinterpret_cast<KxOBJ>(visibility);
    p->visibility_msg = static_cast<KxULONG>(visibility_msg);
    p->factor = factor;

    p->depth = reinterpret_cast<void *>(send(r, KxRXM_DEPTHACCESS, kx::word(shared.zname), 0, 0));
    if (!p->depth) {
        KX_ERROR(kModule, "%s", "The rasteriser gives no depth accessor");
        KxCleanUp(p);
        return 0;
    }
    return 1;
}

// The six values of one vertex: colour, alpha, depth and coverage.
struct Values {
    const double *rgb, *alpha, *depth, *coverage;
};
void vertex(KxOBJ r, KxTAGDATA index, const Values &v) {
    send(r, KxRXM_VERTEX, 0, 0, index);
    for (KxTAGDATA c = 0; c < 3; ++c) value(r, shared.colorname, c, v.rgb + c);
    value(r, shared.alphaname, 0, v.alpha);
    value(r, shared.zname, 0, v.depth);
    value(r, nullptr, 0, v.coverage);
}

// 705000 (KxEvaluate): one particle.  The sample is looked at only once the rasteriser
// and the phase say it is to be drawn, and each of its values only once
// its address is known.
KxTAGDATA evaluate(PPEPoint *p, KxTAGDATA phase, const KxTAG *argument) {
    KxOBJ r = p->rasteriser;
    if (!r) return 0;
    if (static_cast<KxLONG>(phase) != shared.phase) return 1;
    const void *sample = nullptr;
    if (argument) __builtin_memcpy(&sample, argument, sizeof sample);
    if (!sample) return 1;
    const auto *alpha = static_cast<const double *>(KxRaySampleValue(sample, shared.a_offset));
    const auto *fade = static_cast<const double *>(KxRaySampleValue(sample, shared.fade_offset));
    const auto *rgb = static_cast<const double *>(KxRaySampleValue(sample, shared.rgb_offset));
    const auto *position = static_cast<const KxVECTOR *>(KxRaySampleValue(sample, shared.asc_offset));
    if (!alpha || !fade || !rgb || !position) return 1;

    KxVECTOR T;
    KxMxTransform(&T, &p->matrix, position);
    if (T.z <= 0) return 1; // at or behind the eye
    const double d = p->parallel ? position->z : VLen(position);
    // A particle at no place is drawn nowhere.
    if (!std::isfinite(T.x) || !std::isfinite(T.y) || !std::isfinite(T.z) || !std::isfinite(d))
        return 1;

    bool seen;
    if (p->visibility && p->visibility_msg && p->factor != 0.0) {
        KxCOLOR3 white{1.0, 1.0, 1.0};
        if (!send(p->visibility, p->visibility_msg, kx::word(position), kx::word(VIdentityO()),
                  kx::word(&white)))
            return 1;
        seen = true;
    } else {
        seen = send(r, KxRXM_DEPTHTEST, kx::word(p->depth), 0, kx::word(&T)) && !(T.z < d);
    }
    const double c = 1.0 - *fade;
    if (seen && c > 0) {
        const Values v{rgb, alpha, &d, &c};
        if (p->factor == 0.0) {
            vertex(r, 0, v);
            send(r, KxRXM_POINT, kx::word(&T.x), 0, kx::word(&T.y));
        } else {
            double radius = p->factor;
            if (!p->parallel) radius = std::fmin(p->factor / d, 1.0);
            for (KxTAGDATA i = 0; i < 3; ++i) vertex(r, i, v);
            const double disc[3] = {0.0, 0.0, radius};
            send(r, KxRXM_DISC, kx::word(&T.x), kx::word(&T.y), kx::word(disc));
        }
    }
    KxTAGDATA stop = 0;
    KxGetAttrs(r, KxRXA_Stop, &stop, KxTAG_END);
    return stop ? 0 : 1;
}

// 761000 and 761001: the two attributes through the transfer's typed
// messages.
KxTAGDATA transfer(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *item) {
    const bool write = msg == KxAXM_WRITETAG;
    KxULONG typed = 0;
    switch (item ? item->ident : 0) {
    case KxPPA_Size: typed = write ? KxAXM_WRITEDOUBLE : KxAXM_READDOUBLE; break;
    case KxPPA_Mode: typed = write ? KxAXM_WRITEINT : KxAXM_READINT; break;
    default: return KxInheritA(cl, obj, msg, p1, p2, item);
    }
    return kx::plugin::class_message(KxATTRXFER_CLID, typed, p1, write ? 0 : p2, kx::word(item));
}

KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    PPEPoint *p = own(cl, obj);
    p->mode = 1;
    for (KxTAG *t : kx::Tags(tags)) set_attribute(p, t);
    return kx::word(obj);
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer = 0;
    if (registration.class_messages(KxCreate, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    PPEPoint *p = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE: KxCleanUp(p); break;
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags, [p](KxTAG *t) { return set_attribute(p, t); });
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
            if (t->ident != KxPPA_Channels) return false;
            kx::put(t, kx::word(shared.needschannels));
            return true;
        });
    // A copy holds no rasteriser of its own: the renderer makes one render
    // object per rendering and never copies it while it draws.
    case KxRM_ASSIGN: {
        const KxTAGDATA same = KxInheritA(cl, obj, msg, p1, p2, tags);
        if (same == 1 && reinterpret_cast<KxOBJ>(tags) != obj) {
            const PPEPoint *from = own(cl, reinterpret_cast<KxOBJ>(tags));
            KxCleanUp(p);
            *p = *from;
            p->rasteriser = nullptr;
            p->depth = nullptr;
        }
        return same;
    }
    case KxPPM_BEGIN:
        return begin(p, reinterpret_cast<KxOBJ>(p1), reinterpret_cast<const KxMATRIX *>(p2), tags);
    case KxPPM_END: KxCleanUp(p); return 1;
    case KxEvaluate: return evaluate(p, p1, tags);
    case KxEnumOC: return 1;
    case KxAXM_WRITETAG:
    case KxAXM_READTAG: return transfer(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The class-wide values the objects draw with, found before the class is
// made; false when the renderer lacks one.
bool find_shared() {
    using kx::plugin::class_message;
    const auto phase =
        static_cast<KxLONG>(class_message(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0, KxPHASEPOSTPROC_CLID));
    if (phase < 0) return false;
    KxTAGDATA *slots[] = {&shared.a_offset, &shared.rgb_offset, &shared.asc_offset, &shared.fade_offset};
    const KxCLID channels[] = {KxALPHACHANNEL_CLID, KxCOLORCHANNEL_CLID, KxASCCHANNEL_CLID,
                               KxFADECHANNEL_CLID};
    for (int i = 0; i < 4; ++i) {
        *slots[i] = class_message(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0, channels[i]);
        if (!*slots[i]) return false;
    }
    for (KxULONG msg : {KxPSM_INPUTCHANNEL, KxPSM_OUTPUTCHANNEL})
        if (!class_message(KxPHASESYSTEM_CLID, msg, KxPHASEPOSTPROC_CLID, 0, KxFADECHANNEL_CLID))
            return false;
    shared.phase = phase;
    return true;
}

const char *class_name(KxCLID id) {
    const char *name = nullptr;
    KxGetClassAttrs(id, KxRCA_Name, &name, KxTAG_END);
    return name;
}

} // namespace

extern "C" int KxRegisterSDKPPEPointRenderClass(KxAPP *app) {
    return registration.define(
        app,
        {KxRegisterPostParticleEffectClass, KxRegisterPhaseSystemClass,
         KxRegisterPhasePostProcessingClass, KxRegisterASCChannelClass, KxRegisterAlphaChannelClass,
         KxRegisterColorChannelClass, KxRegisterZChannelClass, KxRegisterFadeChannelClass},
        {},
        [](KxLOCALESTR *) -> KxCLASS * {
            if (!find_shared()) return nullptr;
            return KxClassCreate(KxPOSTPARTICLE_CLID, KxPPEPOINT_CLID, KxDispatch,
                                 static_cast<KxULONG>(sizeof(PPEPoint)), KxTAG_END);
        },
        [](KxCLASS *) {
            shared.colorname = class_name(KxCOLORCHANNEL_CLID);
            shared.zname = class_name(KxZCHANNEL_CLID);
            shared.alphaname = class_name(KxALPHACHANNEL_CLID);
            shared.needschannels[0] = shared.colorname;
            shared.needschannels[1] = shared.zname;
            shared.needschannels[2] = nullptr;
        });
}
