// The version-3 render material (793): six parameters folded into four
// factors when they are set, applied per ray sample and phase with a few
// multiplications.  Everything evaluation needs that is not the object's
// own (where each channel sits in a sample, the phase numbers, the channel
// names) is fetched once at registration, so that evaluation sends nothing
// and allocates nothing.
#include "kxv3mat.h"
#include "kxfrio.h"
#include "kxplugin.h"
#include "kxraytr.h"

#include <cmath>

namespace {

// The first six fields hold the parameters as set, except that refraction is already converted.
// The last four are computed from brilliancy and transparency by derive, and evaluate reads those
// two parameters only through them, so a change to either has no effect until derive runs again.
struct Material {
    double brilliancy, transparency, refraction, sharpness, brightness, turbidity;
    double colour_factor, transparency_factor, reflection_factor, back_light_factor;
};

// Where each channel's value address sits in a ray-sample record.
KxTAGDATA color_offset, ray_offset, normal_offset, ilm_offset, rn_offset, reflray_offset,
    tran_offset, reflcol_offset, othi_offset, turbid_offset;
// The phase numbers, used as bit numbers of phase masks.
KxLONG phasesurface, phasefilter, phaseilluminate, phasevolume;

// Ties a channel class to the variable that receives its offset and to its name; fetch_layout
// fills both, and enumerate looks the name up through name_of.
struct Channel {
    KxCLID id;
    KxTAGDATA *offset;
    const char *name;
};
// In the order the offsets are asked.
Channel channels[] = {
    {KxCOLORCHANNEL_CLID, &color_offset, nullptr},
    {KxRAYCHANNEL_CLID, &ray_offset, nullptr},
    {KxNORMALCHANNEL_CLID, &normal_offset, nullptr},
    {KxILMCHANNEL_CLID, &ilm_offset, nullptr},
    {KxRNCHANNEL_CLID, &rn_offset, nullptr},
    {KxREFLRAYCHANNEL_CLID, &reflray_offset, nullptr},
    {KxTRANSPARENCYCHANNEL_CLID, &tran_offset, nullptr},
    {KxREFLECTIONCHANNEL_CLID, &reflcol_offset, nullptr},
    {KxOPTHICKCHANNEL_CLID, &othi_offset, nullptr},
    {KxTURBIDITYCHANNEL_CLID, &turbid_offset, nullptr},
};

struct Phase {
    KxCLID id;
    KxLONG *number;
};
Phase phases[] = {
    {KxPHASESURFACE_CLID, &phasesurface},
    {KxPHASEFILTER_CLID, &phasefilter},
    {KxPHASEILLUMINATE_CLID, &phaseilluminate},
    {KxPHASEVOLUME_CLID, &phasevolume},
};

const char *name_of(KxCLID id) {
    for (const Channel &c : channels)
        if (c.id == id) return c.name;
    return nullptr;
}

// The mask keeps the shift count below 32, where the shift is defined: phase 3 gives 8.
KxULONG bit(KxLONG phase) { return 1u << (static_cast<KxULONG>(phase) & 31u); }

kx::ClassRegistration registration;

Material *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Material *>(KxInstData(cl, obj)); }

// Splits the incoming colour between the channels. Brilliancy 0.8 with transparency 0.25 gives
// colour 0.2, transparency 0.2, reflection 0.6 and back light 0.05. A parameter above 1 makes its
// complement 0, not negative.
void derive(Material *m) {
    const double below = m->brilliancy < 1.0 ? 1.0 - m->brilliancy : 0.0;
    m->colour_factor = below;
    m->transparency_factor = m->brilliancy * m->transparency;
    m->reflection_factor = (m->transparency < 1.0 ? 1.0 - m->transparency : 0.0) * m->brilliancy;
    m->back_light_factor = below * m->transparency;
}

// One of the six parameters; false for any other tag.
bool set_parameter(Material *m, const KxTAG *t) {
    // The tag carries the address of a double. A null address leaves the parameter as it was, but
    // the tag still counts as recognised.
    const auto *v = reinterpret_cast<const double *>(t->value);
    double *field;
    switch (t->ident) {
    case KxV3MA_Brilliancy: field = &m->brilliancy; break;
    case KxV3MA_Transparency: field = &m->transparency; break;
    // Converted instead of copied, so it returns here without reaching the common store below:
    // index 1.5 is kept as 1/3, index 1 as 0.
    case KxV3MA_Refraction:
        // Index 0 is kept as minus infinity: stored scenes rely on the
        // value as it stands.
        if (v) m->refraction = 1.0 - 1.0 / *v;
        return true;
    case KxV3MA_Sharpness: field = &m->sharpness; break;
    case KxV3MA_Brightness: field = &m->brightness; break;
    case KxV3MA_Turbidity: field = &m->turbidity; break;
    default: return false;
    }
    if (v) *field = *v;
    return true;
}

// On creation the tags are walked directly, because create has already passed the same list to the
// base class. Later sets go through kx::walk_attrs, whose callback tells it which tags belong to
// this class.
KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Material *m = data_of(cl, obj);
    KxTAGDATA result = 0;
    if (creating) {
        for (KxTAG *t : kx::Tags(tags)) set_parameter(m, t);
    } else {
        result = kx::walk_attrs(cl, obj, KxRM_SET, tags,
                                [m](KxTAG *t) { return set_parameter(m, t); });
    }
    // Runs once after the whole list, since the factors combine two parameters: the order of the
    // tags then makes no difference.
    derive(m);
    return result;
}

// The base class makes the object first, and a failure there returns 0 before any instance data is
// touched. The set runs even when no parameter tag is given, so the factors are derived before the
// first evaluation.
KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    set(cl, obj, tags, true);
    return kx::word(obj);
}

double *value(const void *sample, KxTAGDATA offset) {
    return static_cast<double *>(KxRaySampleValue(sample, offset));
}

// Handles one phase for one sample. The phase numbers are known only at run time, hence
// comparisons instead of a switch. samples[1], the light's sample, is read in the illumination
// phase alone and must be present there. A phase that matches none changes nothing and still
// answers 1.
KxTAGDATA evaluate(const Material *m, KxLONG phase, const void *const *samples) {
    const void *s = samples[0];
    if (phase == phasesurface) {
        double *colour = value(s, color_offset);
        // Copied before the colour is overwritten, because transparency and reflection below scale
        // the incoming colour, not the reduced one.
        const double c[3] = {colour[0], colour[1], colour[2]};
        if (m->colour_factor != 0.0)
            for (int i = 0; i < 3; ++i) colour[i] = m->colour_factor * c[i];
        if (m->transparency_factor != 0.0) {
            double *tran = value(s, tran_offset);
            for (int i = 0; i < 3; ++i) tran[i] = m->transparency_factor * c[i];
            *value(s, othi_offset) = m->refraction;
        }
        if (m->reflection_factor != 0.0) {
            double *refl = value(s, reflcol_offset);
            for (int i = 0; i < 3; ++i) refl[i] = m->reflection_factor * c[i];
        }
    } else if (phase == phaseilluminate) {
        const void *l = samples[1];
        const double *n = value(s, normal_offset);
        const double *d = value(l, ray_offset);
        // The sign tells which side of the surface the light's ray comes from, and the magnitude
        // weights the light by its angle.
        const double e = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
        const double rn = *value(s, rn_offset);
        double *ilm = value(s, ilm_offset);
        const double *light = value(l, ilm_offset);
        const double *colour = value(s, color_offset);
        // Matching signs select the highlight, differing signs the back light. A zero counts with
        // the negatives on both sides of the comparison.
        if ((rn > 0.0) == (e > 0.0)) {
            const double *rr = value(s, reflray_offset);
            const double r = rr[0] * d[0] + rr[1] * d[1] + rr[2] * d[2];
            // Only a ray running against the reflected ray gives a highlight. The test also keeps
            // the base of pow positive, as a negative one with a fractional sharpness would yield
            // NaN. With r = -0.9, sharpness 10, brightness 1 and |e| = 0.5, k is about 0.174.
            if (r < 0.0) {
                const double k = std::pow(-r, m->sharpness) * m->brightness * std::fabs(e);
                for (int i = 0; i < 3; ++i) ilm[i] += k * light[i] * colour[i];
            }
        } else if (m->back_light_factor != 0.0) {
            const double a = std::fabs(e);
            for (int i = 0; i < 3; ++i) ilm[i] += a * light[i] * colour[i];
        }
    } else if (phase == phasefilter) {
        double *tran = value(s, tran_offset);
        const double f = 0.7 + 0.4 * std::fabs(*value(s, rn_offset));
        for (int i = 0; i < 3; ++i) tran[i] = tran[i] * f;
    } else if (phase == phasevolume) {
        *value(s, turbid_offset) = m->turbidity;
    }
    return 1;
}

// The phase is held by address because its number is fetched at registration, after these constant
// tables are initialised.
struct Announce {
    KxLONG *phase;
    KxCLID channels[5];
};
// Per phase, the channels the material writes, then those it reads (0 ends).
const Announce written[] = {
    {&phaseilluminate, {KxILMCHANNEL_CLID}},
    {&phasesurface,
     {KxREFLECTIONCHANNEL_CLID, KxTRANSPARENCYCHANNEL_CLID, KxCOLORCHANNEL_CLID,
      KxOPTHICKCHANNEL_CLID}},
    {&phasevolume, {KxTURBIDITYCHANNEL_CLID}},
};
const Announce read_channels[] = {
    {&phaseilluminate,
     {KxILMCHANNEL_CLID, KxRNCHANNEL_CLID, KxRAYCHANNEL_CLID, KxREFLRAYCHANNEL_CLID,
      KxNORMALCHANNEL_CLID}},
    {&phasesurface, {KxCOLORCHANNEL_CLID}},
};

// Sends msg to the receiver once per listed channel of each phase in the mask, with the phase's
// bit and the channel's name. The first send answered with 0 ends the walk and makes the result 0.
template <std::size_t N>
KxTAGDATA enumerate(const Announce (&table)[N], KxOBJ receiver, KxULONG mask, KxULONG msg) {
    for (const Announce &a : table) {
        const KxULONG b = bit(*a.phase);
        if (!(mask & b)) continue;
        for (KxCLID id : a.channels) {
            // Shorter rows are padded with zeros; a row using all five entries ends with the
            // array.
            if (!id) break;
            if (!KxSendMsgA(receiver, msg, b, 0, reinterpret_cast<KxTAG *>(kx::word(name_of(id)))))
                return 0;
        }
    }
    return 1;
}

// A range test, which relies on the six parameter tags being numbered without gaps. A null item is
// not ours.
bool own_tag(const KxTAG *item) {
    return item && item->ident >= KxV3MA_Brilliancy && item->ident <= KxV3MA_Turbidity;
}

KxTAGDATA KxV3MaterialDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                               KxTAG *tags) {
    KxTAGDATA answer;
    // Messages that the registration helper answers, with create as its constructor, never reach
    // the switch.
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    switch (msg) {
    case KxRM_SET: return set(cl, obj, tags, false);
    // The tags argument is no tag list here: it carries the array of sample pointers. The
    // enumeration messages likewise pass a message number in it, and the phase query the address
    // of a mask.
    case KxEvaluate:
        return evaluate(data_of(cl, obj), static_cast<KxLONG>(p1),
                        reinterpret_cast<const void *const *>(tags));
    case KxEnumOC:
        return enumerate(written, reinterpret_cast<KxOBJ>(p1), static_cast<KxULONG>(p2),
                         static_cast<KxULONG>(kx::word(tags)));
    case KxEnumIC:
        return enumerate(read_channels, reinterpret_cast<KxOBJ>(p1), static_cast<KxULONG>(p2),
                         static_cast<KxULONG>(kx::word(tags)));
    case KxPhaseQuery:
        // The bits are or-ed in, so those already in the mask survive.
        if (auto *mask = reinterpret_cast<KxULONG *>(tags))
            *mask |= bit(phaseilluminate) | bit(phasesurface) | bit(phasevolume) | bit(phasefilter);
        return 1;
    case KxReadTag:
        if (own_tag(tags)) return KxSendClassMsgA(KxATTRXFER_CLID, KxAXM_READDOUBLE, p1, p2, tags);
        break;
    case KxWriteTag:
        if (own_tag(tags)) return KxSendClassMsgA(KxATTRXFER_CLID, KxAXM_WRITEDOUBLE, p1, 0, tags);
        break;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// Where the channels sit and what the phases are numbered, asked once.
bool fetch_layout() {
    // Must succeed before any object is evaluated, since evaluate uses the offsets and phase
    // numbers unchecked.
    for (Channel &c : channels) {
        *c.offset = KxSendClassMsgA(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0,
                                    reinterpret_cast<KxTAG *>(kx::word(c.id)));
        // An offset of 0 is taken as a missing channel and fails the registration.
        if (!*c.offset) return false;
        // Cleared first, so that a query that stores nothing leaves null and not a name from an
        // earlier registration.
        c.name = nullptr;
        KxGetClassAttrs(c.id, KxRCA_Name, &c.name, KxTAG_END);
    }
    for (Phase &p : phases) {
        *p.number = static_cast<KxLONG>(KxSendClassMsgA(
            KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0, reinterpret_cast<KxTAG *>(kx::word(p.id))));
        // Phase 0 is valid; only a negative number means failure.
        if (*p.number < 0) return false;
    }
    return true;
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterV3MaterialClass(KxAPP *app) {
    return registration.define(
        app,
        {KxRegisterFRMatBaseClass, KxRegisterPhaseSurfaceClass, KxRegisterPhaseFilterClass,
         KxRegisterPhaseIlluminateClass, KxRegisterPhaseVolumeClass, KxRegisterColorChannelClass,
         KxRegisterIlmChannelClass, KxRegisterNormalChannelClass, KxRegisterOpThickChannelClass,
         KxRegisterRayChannelClass, KxRegisterReflRayChannelClass, KxRegisterReflectionChannelClass,
         KxRegisterRNChannelClass, KxRegisterTransparencyChannelClass,
         KxRegisterTurbidityChannelClass, KxRegisterRaySampleClass},
        {}, [](KxLOCALESTR *) -> KxCLASS * {
            // The layout is fetched before the class is created, so a failure leaves no class
            // whose objects would evaluate with unset offsets.
            if (!fetch_layout()) return nullptr;
            return KxClassCreate(KxFRMATBASE_CLID, KxV3MATERIAL_CLID, KxV3MaterialDispatch,
                                 sizeof(Material), KxTAG_END);
        });
}
