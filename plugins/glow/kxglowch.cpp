// The glow channels: "Glow color" (714) under the colour channel and
// "Glow size" (715) under the float channel.  Each answers one class word
// of its own and renames the name an older scene gave it.
#include "kxfrio.h"
#include "kxglow.h"

#include <cstring>

namespace {

// The sub-attributes of the glow colour, as 32-bit ids.
const KxULONG glow_ids[] = {KxGLC_Red, KxGLC_Green, KxGLC_Blue, 0};

struct GlowChannel {
    KxCLID id;
    KxCLID super;
    const char *name;
    const char *old_name; // what older scenes called it
    kx::ClassRegistration registration;
};

GlowChannel colour{KxGLOWCHANNEL_CLID, KxCOLORCHANNEL_CLID, "Glow color", "Glow Color", {}};
GlowChannel size{KxGLOWSIZECHANNEL_CLID, KxFLOATCHANNEL_CLID, "Glow size", "Glow Size", {}};

GlowChannel &channel_of(KxCLID id) { return id == KxGLOWCHANNEL_CLID ? colour : size; }

// 209002: a buffer holding the old name gets the new one -> the buffer;
// anything else (a null buffer too) -> null, the buffer unchanged.
KxTAGDATA KxRenameChannel(const GlowChannel &c, char *buffer) {
    if (!buffer || std::strcmp(buffer, c.old_name) != 0) return 0;
    std::memcpy(buffer, c.name, std::strlen(c.name) + 1);
    return kx::word(buffer);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    GlowChannel &c = channel_of(cl->object.clid);
    switch (msg) {
    case KxRCM_FREECLASS: c.registration.free_class(obj); break;
    case KxRM_GETCLATTR:
        if (!KxIsClassRecord(obj)) break;
        return kx::walk_attrs(cl, obj, msg, tags, [&c](KxTAG *t) {
            if (c.id == KxGLOWCHANNEL_CLID && t->ident == KxCHA_SubChannelKeys) {
                kx::put(t, kx::word(glow_ids));
                return true;
            }
            if (c.id == KxGLOWSIZECHANNEL_CLID && t->ident == KxCHA_ClassWord) {
                kx::put(t, 4);
                return true;
            }
            return false;
        });
    case KxCHM_RENAME: return KxRenameChannel(c, reinterpret_cast<char *>(tags));
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int register_channel(GlowChannel &c, KxAPP *app, kx::RegisterFn base) {
    return c.registration.define(app, {base}, {}, [&c](KxLOCALESTR *) {
        return KxClassCreate(c.super, c.id, dispatch, 0, KxRCA_Name, c.name, KxTAG_END);
    });
}

} // namespace

extern "C" int KxRegisterGlowChannelClass(KxAPP *app) {
    return register_channel(colour, app, KxRegisterColorChannelClass);
}

extern "C" int KxRegisterGlowSizeChannelClass(KxAPP *app) {
    return register_channel(size, app, KxRegisterFloatChannelClass);
}
