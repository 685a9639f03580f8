// The FLC output settings class "FLC" (575).
#include "kxoflc.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxsettings.h"

namespace {

namespace settings = kx::plugin::settings;

struct FlcSettings {
    KxLONG speed;  // frames per second
    KxOBJ file;    // the FLC file object of the running output, or null
    KxULONG error; // the file object's errors
};

kx::ClassRegistration registration;
settings::Naming naming{"FLC", ".flc", false, 0};

FlcSettings *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<FlcSettings *>(KxInstData(cl, obj)); }

void put(KxTAG *t, KxTAGDATA value) {
    if (t->value) *reinterpret_cast<KxTAGDATA *>(t->value) = value;
}

// Applies the speed of a list; when it held one, the list is told to the
// dependents through the base.
void set_speed(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxOFLCA_Speed, tags);
    if (!t) return;
    for (KxTAG *s : kx::Tags(tags))
        if (s->ident == KxOFLCA_Speed) data_of(cl, obj)->speed = static_cast<KxLONG>(s->value);
    KxInheritA(cl, obj, KxMM_CHANGED, 0, 0, tags);
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ obj = settings::create(cl, rec, p1, p2, tags, naming);
    if (!obj) return 0;
    data_of(cl, obj)->speed = 2;
    set_speed(cl, obj, tags);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    FlcSettings *s = data_of(cl, obj);
    if (msg == KxRM_SET) {
        const KxTAGDATA last =
            kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) { return t->ident == KxOFLCA_Speed; });
        set_speed(cl, obj, tags);
        return last;
    }
    return kx::walk_attrs(cl, obj, msg, tags, [s](KxTAG *t) {
        switch (t->ident) {
        case KxOFLCA_Speed: put(t, kx::word(s->speed)); return true;
        case KxRA_Error: put(t, s->error); return true;
        case KxOA_FileObject: put(t, kx::word(s->file)); return true;
        default: return false;
        }
    });
}

KX_HANDLER KxTAGDATA KxWrite(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!settings::base_part(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    return KxFileCall(settings::stored_file(tags), KxFM_WRITELONG, data_of(cl, obj)->speed) ? 1 : 0;
}

KX_HANDLER KxTAGDATA KxRead(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!settings::base_part(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    KxLONG speed = 0;
    if (!KxFileCall(settings::stored_file(tags), KxFM_READLONG, &speed)) return 0;
    data_of(cl, obj)->speed = speed;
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
    if (same == 1) data_of(cl, obj)->speed = data_of(cl, reinterpret_cast<KxOBJ>(tags))->speed;
    return same;
}

KX_HANDLER KxTAGDATA KxBeginOutput(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    FlcSettings *s = data_of(cl, obj);
    return settings::begin_output(cl, obj, KxAOM_BEGIN, p1, p2, tags, &s->file, [s](const char *name) {
        s->error = 0;
        return KxObjectCreate(KxDTFLC_CLID, KxDFA_Mode, 1, KxDFA_Name, name, KxDTFLCA_Speed, s->speed,
                              KxRA_Error, &s->error, KxTAG_END);
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    KxTAGDATA answer;
    if (kx::plugin::class_messages(registration, KxCreate, cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    FlcSettings *s = data_of(cl, obj);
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
    case KxAOM_BEGIN: return KxBeginOutput(cl, obj, p1, p2, tags);
    case KxAOM_END: return settings::end_output(cl, obj, msg, p1, p2, tags, &s->file);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFlcSettingsClass(KxAPP *app) {
    return kx::plugin::register_class(
        registration, app, {KxRegisterAnimOutputSettingsClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxANIMOUTPUT_CLID, KxOFLC_CLID, KxDispatch, sizeof(FlcSettings),
                                 KxRCA_Name, "FLC", KxTAG_END);
        },
        [](KxCLASS *) { naming.counter = 0; });
}
