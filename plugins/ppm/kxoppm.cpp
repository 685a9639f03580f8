// The PPM output settings class kxoppm (576).
#include "kxoppm.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxobjio.h"
#include "kxppm.h"
#include "kxsettings.h"

#include <cstdint>

namespace {

namespace settings = kx::plugin::settings;
using settings::put;

// A byte file holds samples up to this.
constexpr KxUWORD kByteMaximum = 255;

// Type and maximum are kept independently, so a maximum above 255 survives in the byte form and is
// limited only when output begins. KxBeginOutput and KxOM_END share the file slot.
struct PpmSettings {
    KxUWORD type;    // 0 "P3", 1 "P6"
    KxUWORD maximum; // 1 to 65535
    KxOBJ file;      // the PPM file object of the running output, or null
    KxULONG error;   // the file object's errors
};

kx::ClassRegistration registration;
settings::Naming naming{"PPM", ".ppm", true, 0};

PpmSettings *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<PpmSettings *>(KxInstData(cl, obj)); }

// Takes a signed value and clamps before narrowing, so -5 gives 1 and 70000 gives 65535 instead of
// wrapping round in the smaller type.
KxUWORD maximum_of(std::intptr_t v) { return static_cast<KxUWORD>(v < 1 ? 1 : v > 65535 ? 65535 : v); }

// Answers false for a tag that is not one of the two own attributes, which lets the attribute walk
// in KxSetGet tell it from a handled one; KxCreate ignores the answer.
bool set_own(KxOBJ obj, PpmSettings *s, const KxTAG *t, bool creating) {
    switch (t->ident) {
    case KxOPPMA_Type: s->type = t->value != 0; break;
    case KxOPPMA_Maximum: s->maximum = maximum_of(static_cast<std::intptr_t>(t->value)); break;
    default: return false;
    }
    // Dependents are told after the field is stored, and also when the value is unchanged; nothing
    // is sent during creation.
    if (!creating) settings::notify(obj, t->ident, t->value);
    return true;
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ obj = settings::create(cl, rec, p1, p2, tags, naming);
    if (!obj) return 0;
    PpmSettings *s = data_of(cl, obj);
    // Defaults go in before the tag loop, so that creation tags override them.
    s->type = 0;
    s->maximum = kByteMaximum;
    for (KxTAG *t : kx::Tags(tags)) set_own(obj, s, t, true);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    PpmSettings *s = data_of(cl, obj);
    if (msg == KxRM_SET)
        return kx::walk_attrs(cl, obj, msg, tags, [obj, s](KxTAG *t) { return set_own(obj, s, t, false); });
    return kx::walk_attrs(cl, obj, msg, tags, [s](KxTAG *t) {
        switch (t->ident) {
        case KxOPPMA_Type: put(t, s->type); return true;
        case KxOPPMA_Maximum: put(t, s->maximum); return true;
        default: return settings::output_attribute(s, t);
        }
    });
}

// Stored behind the base's part as two 16-bit words; scenes of the first
// version have none, and keep the defaults.
KX_HANDLER KxTAGDATA KxStored(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    PpmSettings *s = data_of(cl, obj);
    return settings::stored_fields(cl, obj, msg, p1, p2, tags, [s](KxOBJ f, bool reading, KxULONG version) {
        if (reading && version == 0) return true;
        // The copies start from the current values, so the same two calls serve writing and
        // reading. The fields change only after both moves succeed: a read that fails at the
        // second word leaves both settings as they were.
        KxUWORD type = s->type, maximum = s->maximum;
        if (!settings::move_word(f, reading, &type) || !settings::move_word(f, reading, &maximum)) return false;
        s->type = type != 0;
        s->maximum = maximum_of(maximum);
        return true;
    });
}

KX_HANDLER KxTAGDATA KxBeginOutput(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    PpmSettings *s = data_of(cl, obj);
    return settings::begin_output(cl, obj, KxOM_BEGIN, p1, p2, tags, &s->file, [obj, s](const char *name) {
        KxTAGDATA width = 0, height = 0;
        KxGetAttrs(obj, KxOA_Width, &width, KxOA_Height, &height, KxTAG_END);
        // With a stored maximum of 1000, "P6" is written with 255 and "P3" with 1000. The setting
        // itself stays 1000, so going back to text brings it back.
        const KxUWORD maximum = s->type && s->maximum > kByteMaximum ? kByteMaximum : s->maximum;
        // Cleared first because the PPM class writes through this pointer only on failure; an
        // error from an earlier output would otherwise remain.
        s->error = 0;
        return KxObjectCreate(KxPPM_CLID, KxPPMA_Type, s->type ? "P6" : "P3", KxPPMA_Maximum, maximum,
                              KxDFA_Mode, 1, KxIDA_Width, width, KxIDA_Height, height, KxDFA_Name, name,
                              KxRA_Error, &s->error, KxTAG_END);
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    KxTAGDATA answer;
    // Creation passes a class record in place of an instance, so instance data is fetched only
    // after these two have declined the message.
    if (registration.class_messages(KxCreate, cl, obj, msg, p1, p2, tags, &answer) ||
        settings::shared_messages<PpmSettings>(cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    PpmSettings *s = data_of(cl, obj);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET: return KxSetGet(cl, obj, msg, tags);
    case KxRM_READ:
    case KxRM_WRITE: return KxStored(cl, obj, msg, p1, p2, tags);
    case KxOM_BEGIN: return KxBeginOutput(cl, obj, p1, p2, tags);
    case KxOM_END: return settings::end_output(cl, obj, msg, p1, p2, tags, &s->file);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterPPMSettingsClass(KxAPP *app) {
    // The output base must exist before a class can be made under it, and the PPM class before
    // KxBeginOutput can create its file object. The last callback restarts the numbering of object
    // names.
    return registration.define(
        app, {KxRegisterOutputClass, KxRegisterPPMClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxOUTPUT_CLID, KxOPPM_CLID, KxDispatch, sizeof(PpmSettings),
                                 KxRCA_Version, 1, KxTAG_END);
        },
        [](KxCLASS *) { naming.counter = 0; });
}
