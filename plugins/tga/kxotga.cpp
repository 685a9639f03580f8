// The Targa output settings class kxotga (553).
#include "kxotga.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxsettings.h"
#include "kxtga.h"

namespace {

namespace settings = kx::plugin::settings;
using settings::put;

// Keeps the alpha choice of a Targa output and connects the output messages to the file object
// that holds the picture. KxDispatch offers a message to the registration, then to the shared
// settings code, and then to the handlers here. KxBeginOutput has the file object created and kept
// in file, select passes channel choices on to it while it exists, and KxOM_END hands the same
// pointer to end_output. The naming and the channel names are shared by all objects of the class.
struct TgaSettings {
    KxLONG alpha;    // 0 or 1
    KxOBJ file;      // the Targa file object of the running output, or null
    KxULONG error;   // the file object's errors
    KxLONG selected; // KxCOLORCHANNEL_CLID or KxALPHACHANNEL_CLID
};

kx::ClassRegistration registration;
settings::Naming naming{"Targa", ".tga", true, 0};
settings::ChannelNames names;

TgaSettings *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<TgaSettings *>(KxInstData(cl, obj)); }

// Stores alpha as 0 or 1, so a value of 5 is kept as 1. False tells the caller that the tag is not
// one of this class.
bool set_own(TgaSettings *s, const KxTAG *t) {
    if (t->ident != KxOTGAA_Alpha) return false;
    s->alpha = t->value != 0;
    return true;
}

// One notice for a whole set list, through the base.
void tell_settings(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    // KxTAG_MORE chains to the caller's list, so no tags are copied; the notice lives on the stack
    // and holds only during this call.
    KxTAG notice[] = {{KxON_Settings, 0}, {KxTAG_MORE, kx::word(tags)}};
    KxInheritA(cl, obj, KxMM_CHANGED, 0, 0, notice);
}

// ---------------------------------------------------------------------------
// Channels

KxTAGDATA select(KxOBJ obj, TgaSettings *s, KxCLID channel) {
    // Alpha is refused while the setting is off, as is an unknown id such as 0, and selected then
    // keeps its former value.
    if (channel != KxCOLORCHANNEL_CLID && (channel != KxALPHACHANNEL_CLID || !s->alpha)) return 0;
    s->selected = static_cast<KxLONG>(channel);
    if (!s->file) return kx::word(obj);
    // The file object selects by group number, not by class id. The number travels in the tag
    // pointer argument as a plain value, not as an address.
    const KxTAGDATA group = channel == KxCOLORCHANNEL_CLID ? 1 : 0;
    return KxSendMsgA(s->file, KxTGAM_SELECTCHANNEL, 0, 0, reinterpret_cast<KxTAG *>(group));
}

// Gives 0 for a name that is neither channel, which select refuses. The alpha name counts only
// while alpha is on.
KxCLID channel_named(const TgaSettings *s, const char *name) {
    if (settings::same_text(name, names.colour)) return KxCOLORCHANNEL_CLID;
    if (s->alpha && settings::same_text(name, names.alpha)) return KxALPHACHANNEL_CLID;
    return 0;
}

// Calls the target with the message id the sender chose, once per channel. The alpha call is made
// even when the colour call answered 0, but the result is 1 only if both succeeded.
KX_HANDLER KxTAGDATA KxEnumerate(const TgaSettings *s, KxOBJ target, KxULONG m) {
    if (!target) return 0;
    const bool colour = KxSendMsg3(target, m, KxSAMPLE_BYTE, names.colour, KxOA_Components, 3,
                                   KxOA_SubChannelNames, names.sub_names, KxTAG_END) != 0;
    if (!s->alpha) return colour ? 1 : 0;
    const bool alpha = KxSendMsg3(target, m, KxSAMPLE_BYTE, names.alpha, KxOA_Components, 1,
                                  KxOA_SubChannelNames, 0, KxTAG_END) != 0;
    return colour && alpha ? 1 : 0;
}

// A loaded Targa picture as a raw image of a colour layer and, with alpha,
// an alpha layer, both of bytes.  A row that cannot be read fails the copy.
KX_HANDLER KxTAGDATA KxCopyToRaw(KxOBJ image) {
    settings::RawCopy copy;
    // The null test comes before the kind test, and this early way out goes through finish just as
    // the normal one does.
    if (!image || !KxObjectIsOfKind(image, KxTGA_CLID) || !copy.start(image, 3))
        return kx::word(copy.finish(KxCOLORCHANNEL_CLID));
    KxTAGDATA alpha = 0, keys = 0;
    KxGetAttrs(image, KxTGAA_Alpha, &alpha, KxTAG_END);
    KxGetClassAttrs(KxCOLORCHANNEL_CLID, KxCHA_SubChannelKeys, &keys, KxTAG_END);
    copy.add_layer(0, KxCOLORCHANNEL_CLID, KxSAMPLE_BYTE, 3, keys, names.colour);
    if (alpha) copy.add_layer(0, KxALPHACHANNEL_CLID, KxSAMPLE_BYTE, 1, 0, names.alpha);
    copy.begin();
    // Moves one row of one channel through copy.buffer. The order matters: the group must be
    // chosen before the row is fetched, and the raw layer before the row is stored. The first step
    // that fails ends the chain.
    auto move = [&](KxTAGDATA row, KxCLID channel, KxTAGDATA group, KxTAGDATA components) {
        return KxSendMsgA(image, KxTGAM_SELECTCHANNEL, 0, 0, reinterpret_cast<KxTAG *>(group)) &&
               KxSendMsgA(image, KxIDM_GETROW, row, components, static_cast<KxTAG *>(copy.buffer)) &&
               copy.select(0, channel) &&
               KxSendMsgA(copy.raw, KxIDM_SETROW, row, components, static_cast<KxTAG *>(copy.buffer));
    };
    for (KxLONG y = 0; copy.ok && y < copy.height; ++y) {
        const auto row = static_cast<KxTAGDATA>(y);
        // Colour and alpha of a row are taken one after the other, so the Targa object serves the
        // second from the row it still holds instead of fetching it again.
        copy.ok = move(row, KxCOLORCHANNEL_CLID, 1, 3) && (!alpha || move(row, KxALPHACHANNEL_CLID, 0, 1));
    }
    return kx::word(copy.finish(KxCOLORCHANNEL_CLID));
}

// ---------------------------------------------------------------------------
// Root messages

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ obj = settings::create(cl, rec, p1, p2, tags, naming);
    if (!obj) return 0;
    TgaSettings *s = data_of(cl, obj);
    s->selected = KxCOLORCHANNEL_CLID;
    for (KxTAG *t : kx::Tags(tags)) set_own(s, t);
    // Told after the whole list is applied, so that dependents asking back see the final values.
    tell_settings(cl, obj, tags);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    TgaSettings *s = data_of(cl, obj);
    if (msg == KxRM_SET) {
        // The answer of the walk is kept, as the notice that follows has no say in the result.
        const KxTAGDATA last = kx::walk_attrs(cl, obj, msg, tags, [s](KxTAG *t) { return set_own(s, t); });
        tell_settings(cl, obj, tags);
        return last;
    }
    return kx::walk_attrs(cl, obj, msg, tags, [s](KxTAG *t) {
        // Names and component count follow the selected channel: sub-names and 3 for colour, none
        // and 1 for alpha.
        const bool colour = s->selected == KxCOLORCHANNEL_CLID;
        switch (t->ident) {
        case KxOTGAA_Alpha: put(t, kx::word(s->alpha)); return true;
        case KxOA_SubChannelNames: put(t, colour ? names.sub_names : 0); return true;
        case KxOA_Components: put(t, colour ? 3 : 1); return true;
        case KxOA_Selected: put(t, kx::word(s->selected)); return true;
        default: return settings::output_attribute(s, t);
        }
    });
}

// Stored behind the base's part: alpha, one 32-bit value.
KX_HANDLER KxTAGDATA KxStored(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    TgaSettings *s = data_of(cl, obj);
    return settings::stored_fields(cl, obj, msg, p1, p2, tags, [s](KxOBJ f, bool reading, KxULONG) {
        // Works on a copy, so a failed transfer leaves the setting alone. A stored 7 is read back
        // as 1.
        KxLONG alpha = s->alpha;
        if (!settings::move_long(f, reading, &alpha)) return false;
        s->alpha = alpha != 0;
        return true;
    });
}

KX_HANDLER KxTAGDATA KxBeginOutput(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    TgaSettings *s = data_of(cl, obj);
    return settings::begin_output(cl, obj, KxOM_BEGIN, p1, p2, tags, &s->file, [s](const char *name) {
        // Cleared before creation because the file object is given this address and may report
        // into it from then on.
        s->error = 0;
        return KxObjectCreate(KxTGA_CLID, KxDFA_Mode, 1, KxDFA_Name, name, KxTGAA_Alpha, s->alpha,
                              KxRA_Error, &s->error, KxTAG_END);
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    KxTAGDATA answer;
    if (registration.class_messages(KxCreate, cl, obj, msg, p1, p2, tags, &answer) ||
        settings::shared_messages<TgaSettings>(cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    TgaSettings *s = data_of(cl, obj);
    // The last argument means something else for each message: a tag list, a channel id, a name, a
    // message id or an image. Here it is the same bits read as a number and as text.
    const KxTAGDATA arg = kx::word(tags);
    const auto *name = reinterpret_cast<const char *>(arg);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET: return KxSetGet(cl, obj, msg, tags);
    case KxRM_READ:
    case KxRM_WRITE: return KxStored(cl, obj, msg, p1, p2, tags);
    // A value above 32 bits becomes 0 and is refused; a bare cast would drop the high bits and
    // could match a real channel.
    case KxOM_SELECTCHANNEL: return select(obj, s, arg > 0xFFFFFFFFu ? 0 : static_cast<KxCLID>(arg));
    case KxOM_SELECTCHANNELBYNAME: return select(obj, s, channel_named(s, name));
    case KxOM_ENUMCHANNELS: return KxEnumerate(s, reinterpret_cast<KxOBJ>(p1), static_cast<KxULONG>(arg));
    case KxOM_BEGIN: return KxBeginOutput(cl, obj, p1, p2, tags);
    case KxOM_END: return settings::end_output(cl, obj, msg, p1, p2, tags, &s->file);
    case KxOM_QUERYCHANNEL: return channel_named(s, name) ? 1 : 0;
    case KxOM_COPYTORAWIMAGE: return KxCopyToRaw(reinterpret_cast<KxOBJ>(arg));
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterTgaSettingsClass(KxAPP *app) {
    return registration.define(
        app,
        {KxRegisterOutputClass, KxRegisterAlphaChannelClass, KxRegisterColorChannelClass,
         KxRegisterRawImageClass, KxRegisterTGAClass},
        {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxOUTPUT_CLID, KxOTGA_CLID, KxDispatch, sizeof(TgaSettings), KxTAG_END);
        },
        [](KxCLASS *) {
            // Runs once the class exists: numbering starts again at 0, the channel names are read,
            // and the output base is sent the ids of this class and of the Targa file class.
            naming.counter = 0;
            names.read();
            kx::plugin::class_message(KxOUTPUT_CLID, KxOM_PAIR, KxOTGA_CLID, 0, KxTGA_CLID);
        });
}
