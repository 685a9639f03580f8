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

// A byte file holds samples up to this.
constexpr KxUWORD kByteMaximum = 255;

struct PpmSettings {
    KxUWORD type;    // 0 "P3", 1 "P6"
    KxUWORD maximum; // 1 to 65535
    KxOBJ file;      // the PPM file object of the running output, or null
    KxULONG error;   // the file object's errors
};

kx::ClassRegistration registration;
settings::Naming naming{"PPM", ".ppm", true, 0};

PpmSettings *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<PpmSettings *>(KxInstData(cl, obj)); }

void put(KxTAG *t, KxTAGDATA value) {
    if (t->value) *reinterpret_cast<KxTAGDATA *>(t->value) = value;
}

KxUWORD maximum_of(std::intptr_t v) { return static_cast<KxUWORD>(v < 1 ? 1 : v > 65535 ? 65535 : v); }

bool set_own(KxOBJ obj, PpmSettings *s, const KxTAG *t, bool creating) {
    switch (t->ident) {
    case KxOPPMA_Type: s->type = t->value != 0; break;
    case KxOPPMA_Maximum: s->maximum = maximum_of(static_cast<std::intptr_t>(t->value)); break;
    default: return false;
    }
    if (!creating) settings::notify(obj, t->ident, t->value);
    return true;
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ obj = settings::create(cl, rec, p1, p2, tags, naming);
    if (!obj) return 0;
    PpmSettings *s = data_of(cl, obj);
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
        case KxRA_Error: put(t, s->error); return true;
        case KxOA_FileObject: put(t, kx::word(s->file)); return true;
        default: return false;
        }
    });
}

// Stored behind the base's part as two 16-bit words; scenes of the first
// version have none, and keep the defaults.
KX_HANDLER KxTAGDATA KxWrite(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!settings::base_part(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    const PpmSettings *s = data_of(cl, obj);
    KxOBJ f = settings::stored_file(tags);
    return KxFileCall(f, KxFM_WRITEWORD, s->type) && KxFileCall(f, KxFM_WRITEWORD, s->maximum) ? 1 : 0;
}

KX_HANDLER KxTAGDATA KxRead(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!settings::base_part(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    if (KxVersionForClid(cl->object.clid, tags) == 0) return 1;
    KxOBJ f = settings::stored_file(tags);
    KxWORD type = 0, maximum = 0;
    if (!KxFileCall(f, KxFM_READWORD, &type) || !KxFileCall(f, KxFM_READWORD, &maximum)) return 0;
    PpmSettings *s = data_of(cl, obj);
    s->type = type != 0;
    s->maximum = maximum_of(static_cast<KxUWORD>(maximum));
    return 1;
}

KX_HANDLER KxTAGDATA KxCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (copy) {
        data_of(cl, copy)->file = nullptr;
        data_of(cl, copy)->error = 0;
    }
    return kx::word(copy);
}

KX_HANDLER KxTAGDATA KxAssign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same != 1) return same;
    PpmSettings *s = data_of(cl, obj);
    const PpmSettings *from = data_of(cl, reinterpret_cast<KxOBJ>(tags));
    s->type = from->type;
    s->maximum = from->maximum;
    return same;
}

KX_HANDLER KxTAGDATA KxBeginOutput(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    PpmSettings *s = data_of(cl, obj);
    return settings::begin_output(cl, obj, KxOM_BEGIN, p1, p2, tags, &s->file, [obj, s](const char *name) {
        KxTAGDATA width = 0, height = 0;
        KxGetAttrs(obj, KxOA_Width, &width, KxOA_Height, &height, KxTAG_END);
        const KxUWORD maximum = s->type && s->maximum > kByteMaximum ? kByteMaximum : s->maximum;
        s->error = 0;
        return KxObjectCreate(KxPPM_CLID, KxPPMA_Type, s->type ? "P6" : "P3", KxPPMA_Maximum, maximum,
                              KxDFA_Mode, 1, KxIDA_Width, width, KxIDA_Height, height, KxDFA_Name, name,
                              KxRA_Error, &s->error, KxTAG_END);
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    KxTAGDATA answer;
    if (kx::plugin::class_messages(registration, KxCreate, cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    PpmSettings *s = data_of(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        settings::drop_file(&s->file);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_SET:
    case KxRM_GET: return KxSetGet(cl, obj, msg, tags);
    case KxRM_READ: return KxRead(cl, obj, p1, p2, tags);
    case KxRM_WRITE: return KxWrite(cl, obj, p1, p2, tags);
    case KxRM_COPY: return KxCopy(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return KxAssign(cl, obj, p1, p2, tags);
    case KxOM_BEGIN: return KxBeginOutput(cl, obj, p1, p2, tags);
    case KxOM_END: return settings::end_output(cl, obj, msg, p1, p2, tags, &s->file);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterPPMSettingsClass(KxAPP *app) {
    return kx::plugin::register_class(
        registration, app, {KxRegisterOutputClass, KxRegisterPPMClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxOUTPUT_CLID, KxOPPM_CLID, KxDispatch, sizeof(PpmSettings),
                                 KxRCA_Version, 1, KxTAG_END);
        },
        [](KxCLASS *) { naming.counter = 0; });
}
