// The FLC output settings class "FLC" (575).
#include "kxoflc.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxsettings.h"

namespace {

namespace settings = kx::plugin::settings;
using settings::put;

// Keeps the frame speed of an FLC output and, when an output begins, creates the FLC file object
// with that speed. KxDispatch is the way in: it offers each message to the registration and shared
// helpers first, then sends set and get, stored reading and writing, and begin and end to their
// handlers, and leaves the rest to the base class. The handlers share one FlcSettings per object,
// reached through data_of; its file field links the begin of an output with its end.
struct FlcSettings {
    KxLONG speed;  // frames per second
    KxOBJ file;    // the FLC file object of the running output, or null
    KxULONG error; // the file object's errors
};

kx::ClassRegistration registration;
// Shared by every object of the class; its counter goes back to 0 in the last callback given to
// registration.define.
settings::Naming naming{"FLC", ".flc", false, 0};

FlcSettings *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<FlcSettings *>(KxInstData(cl, obj)); }

// Applies the speed of a list; when it held one, the list is told to the
// dependents through the base.
void set_speed(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxOFLCA_Speed, tags);
    if (!t) return;
    // The whole list is walked, so the last of several speeds wins: 10 followed by 25 leaves 25.
    for (KxTAG *s : kx::Tags(tags))
        if (s->ident == KxOFLCA_Speed) data_of(cl, obj)->speed = static_cast<KxLONG>(s->value);
    // Sent after the field is stored, so a dependent that asks back gets the new speed.
    KxInheritA(cl, obj, KxMM_CHANGED, 0, 0, tags);
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ obj = settings::create(cl, rec, p1, p2, tags, naming);
    if (!obj) return 0;
    // The default must come before set_speed, which leaves the field alone when the creation list
    // holds no speed.
    data_of(cl, obj)->speed = 2;
    set_speed(cl, obj, tags);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    FlcSettings *s = data_of(cl, obj);
    if (msg == KxRM_SET) {
        // The lambda only recognises the speed; set_speed stores it after the walk, so a list
        // causes one change message however many speeds it holds.
        const KxTAGDATA last =
            kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) { return t->ident == KxOFLCA_Speed; });
        set_speed(cl, obj, tags);
        return last;
    }
    return kx::walk_attrs(cl, obj, msg, tags, [s](KxTAG *t) {
        switch (t->ident) {
        case KxOFLCA_Speed: put(t, kx::word(s->speed)); return true;
        default: return settings::output_attribute(s, t);
        }
    });
}

// Stored behind the base's part: the speed, one 32-bit value.
KX_HANDLER KxTAGDATA KxStored(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    FlcSettings *s = data_of(cl, obj);
    // One lambda serves both directions, with reading choosing between them; a change of width or
    // order here would no longer match data already stored.
    return settings::stored_fields(cl, obj, msg, p1, p2, tags, [s](KxOBJ f, bool reading, KxULONG) {
        return settings::move_long(f, reading, &s->speed);
    });
}

KX_HANDLER KxTAGDATA KxBeginOutput(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    FlcSettings *s = data_of(cl, obj);
    return settings::begin_output(cl, obj, KxAOM_BEGIN, p1, p2, tags, &s->file, [s](const char *name) {
        // Cleared first because the new file object is handed this field's address and an earlier
        // output may have left an error in it.
        s->error = 0;
        return KxObjectCreate(KxDTFLC_CLID, KxDFA_Mode, 1, KxDFA_Name, name, KxDTFLCA_Speed, s->speed,
                              KxRA_Error, &s->error, KxTAG_END);
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    KxTAGDATA answer;
    // Creation is handled in here, before obj is an instance, so data_of may only be called once
    // both helpers have declined.
    if (registration.class_messages(KxCreate, cl, obj, msg, p1, p2, tags, &answer) ||
        settings::shared_messages<FlcSettings>(cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    FlcSettings *s = data_of(cl, obj);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET: return KxSetGet(cl, obj, msg, tags);
    case KxRM_READ:
    case KxRM_WRITE: return KxStored(cl, obj, msg, p1, p2, tags);
    case KxAOM_BEGIN: return KxBeginOutput(cl, obj, p1, p2, tags);
    case KxAOM_END: return settings::end_output(cl, obj, msg, p1, p2, tags, &s->file);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFlcSettingsClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterAnimOutputSettingsClass}, {},
        [](KxLOCALESTR *) {
            // The instance size must stay that of FlcSettings, since data_of casts the instance
            // data to it.
            return KxClassCreate(KxANIMOUTPUT_CLID, KxOFLC_CLID, KxDispatch, sizeof(FlcSettings),
                                 KxRCA_Name, "FLC", KxTAG_END);
        },
        [](KxCLASS *) { naming.counter = 0; });
}
