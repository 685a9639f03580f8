// The channel classes: the base KxChannel (209) and, in one table, the
// channels under it.  A channel class is known by its name and its
// sub-channels, read as class attributes; its instances hold nothing.  A
// class that other libraries make under a channel of the table answers
// what that nearest table ancestor answers, but for what it answers itself.
#include "kxfrio.h"
#include "kxregister.h"

namespace {

const char *const rgb_keys[] = {"R", "G", "B", nullptr};
const char *const rgb_names[] = {"Red", "Green", "Blue", nullptr};
// Channels that carry a direction rather than a colour.
const char *const xyz_keys[] = {"X", "Y", "Z", nullptr};

struct Channel {
    KxCLID id;
    const char *name;
    KxLONG components;                  // KxCHA_Components
    const char *const *keys;            // KxCHA_SubChannelKeys
    const char *const *names;           // KxCHA_SubChannelNames
    kx::ClassRegistration registration; // the table's channels have no KxCHA_ClassWord
};

Channel channels[] = {
    {KxCOLORCHANNEL_CLID, "Color", 3, rgb_keys, rgb_names, {}},
    {KxALPHACHANNEL_CLID, "Alpha", 1, nullptr, nullptr, {}},
    {KxZCHANNEL_CLID, "Depth", 1, nullptr, nullptr, {}},
    {KxFLOATCHANNEL_CLID, "Float", 1, nullptr, nullptr, {}},
    // What a ray carries through the render material.
    {KxILMCHANNEL_CLID, "Illumination", 3, rgb_keys, rgb_names, {}},
    {KxTRANSPARENCYCHANNEL_CLID, "Transparency", 3, rgb_keys, rgb_names, {}},
    {KxREFLECTIONCHANNEL_CLID, "Reflection", 3, rgb_keys, rgb_names, {}},
    {KxOPTHICKCHANNEL_CLID, "Optical thickness", 1, nullptr, nullptr, {}},
    {KxNORMALCHANNEL_CLID, "Normal", 3, xyz_keys, xyz_keys, {}},
    {KxRAYCHANNEL_CLID, "Ray", 3, xyz_keys, xyz_keys, {}},
    {KxRNCHANNEL_CLID, "RN", 1, nullptr, nullptr, {}},
    {KxREFLRAYCHANNEL_CLID, "Reflected ray", 3, xyz_keys, xyz_keys, {}},
    {KxTURBIDITYCHANNEL_CLID, "Turbidity", 1, nullptr, nullptr, {}},
    {KxBUMPCHANNEL_CLID, "Bump", 1, nullptr, nullptr, {}},
    // What a particle carries to the particle effects.
    {KxASCCHANNEL_CLID, "Position", 3, xyz_keys, xyz_keys, {}},
    {KxFADECHANNEL_CLID, "Fade", 1, nullptr, nullptr, {}},
};

kx::ClassRegistration base_registration;

Channel *entry(KxCLID id) {
    for (Channel &c : channels)
        if (c.id == id) return &c;
    return nullptr;
}

// The row of the class of record rec, or of its nearest ancestor with one;
// null for the base.
const Channel *nearest(KxOBJ rec) {
    for (const KxCLASS *c = rec->kxclass; c; c = c->super)
        if (const Channel *e = entry(c->object.clid)) return e;
    return nullptr;
}

using kx::put;

// The base answers the class attributes of whichever channel class the
// record is of, from its row or its nearest ancestor's (the base itself
// has none: its lists read as null, its count as 0).
KxTAGDATA KxChannelDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    switch (msg) {
    case KxRCM_FREECLASS: base_registration.free_class(obj); break;
    case KxCHM_RENAME: if (KxIsClassRecord(obj)) return 0; break;
    case KxRM_GETCLATTR:
        if (!KxIsClassRecord(obj)) break;
        return kx::walk_attrs(cl, obj, msg, tags, [obj](KxTAG *t) {
            const Channel *c = nearest(obj);
            switch (t->ident) {
            case KxCHA_SubChannelKeys: put(t, kx::word(c ? c->keys : nullptr)); return true;
            case KxCHA_SubChannelNames: put(t, kx::word(c ? c->names : nullptr)); return true;
            case KxCHA_ClassWord: put(t, 0); return true;
            case KxCHA_Components: put(t, kx::word(c ? c->components : 0)); return true;
            default: return false;
            }
        });
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// Each channel class of the table: only its registration is its own.
KxTAGDATA KxChannelClassDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                 KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS)
        if (Channel *c = entry(cl->object.clid)) c->registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int register_channel(KxAPP *app, KxCLID id) {
    Channel *c = entry(id);
    return c->registration.define(app, {KxRegisterChannelClass}, {}, [c](KxLOCALESTR *) {
        return KxClassCreate(KxCHANNEL_CLID, c->id, KxChannelClassDispatch, 0, KxRCA_Name, c->name,
                             KxTAG_END);
    });
}

} // namespace

extern "C" int KxRegisterChannelClass(KxAPP *app) {
    return base_registration.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxCHANNEL_CLID, KxChannelDispatch, 0, KxRCA_Name,
                             "KxChannel", KxTAG_END);
    });
}

extern "C" int KxRegisterColorChannelClass(KxAPP *app) { return register_channel(app, KxCOLORCHANNEL_CLID); }

extern "C" int KxRegisterAlphaChannelClass(KxAPP *app) { return register_channel(app, KxALPHACHANNEL_CLID); }

extern "C" int KxRegisterZChannelClass(KxAPP *app) { return register_channel(app, KxZCHANNEL_CLID); }

extern "C" int KxRegisterFloatChannelClass(KxAPP *app) { return register_channel(app, KxFLOATCHANNEL_CLID); }

extern "C" int KxRegisterIlmChannelClass(KxAPP *app) { return register_channel(app, KxILMCHANNEL_CLID); }

extern "C" int KxRegisterTransparencyChannelClass(KxAPP *app) {
    return register_channel(app, KxTRANSPARENCYCHANNEL_CLID);
}

extern "C" int KxRegisterReflectionChannelClass(KxAPP *app) {
    return register_channel(app, KxREFLECTIONCHANNEL_CLID);
}

extern "C" int KxRegisterOpThickChannelClass(KxAPP *app) { return register_channel(app, KxOPTHICKCHANNEL_CLID); }

extern "C" int KxRegisterNormalChannelClass(KxAPP *app) { return register_channel(app, KxNORMALCHANNEL_CLID); }

extern "C" int KxRegisterRayChannelClass(KxAPP *app) { return register_channel(app, KxRAYCHANNEL_CLID); }

extern "C" int KxRegisterRNChannelClass(KxAPP *app) { return register_channel(app, KxRNCHANNEL_CLID); }

extern "C" int KxRegisterReflRayChannelClass(KxAPP *app) { return register_channel(app, KxREFLRAYCHANNEL_CLID); }

extern "C" int KxRegisterTurbidityChannelClass(KxAPP *app) {
    return register_channel(app, KxTURBIDITYCHANNEL_CLID);
}

extern "C" int KxRegisterBumpChannelClass(KxAPP *app) { return register_channel(app, KxBUMPCHANNEL_CLID); }

extern "C" int KxRegisterASCChannelClass(KxAPP *app) { return register_channel(app, KxASCCHANNEL_CLID); }

extern "C" int KxRegisterFadeChannelClass(KxAPP *app) { return register_channel(app, KxFADECHANNEL_CLID); }

extern "C" int KxRegisterRayChannelClasses(KxAPP *app) {
    int ok = KxRegisterIlmChannelClass(app);
    ok &= KxRegisterTransparencyChannelClass(app);
    ok &= KxRegisterReflectionChannelClass(app);
    ok &= KxRegisterOpThickChannelClass(app);
    ok &= KxRegisterNormalChannelClass(app);
    ok &= KxRegisterRayChannelClass(app);
    ok &= KxRegisterRNChannelClass(app);
    ok &= KxRegisterReflRayChannelClass(app);
    ok &= KxRegisterTurbidityChannelClass(app);
    ok &= KxRegisterBumpChannelClass(app);
    return ok;
}
