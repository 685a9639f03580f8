// The output settings base KxOutput (548), the animation output settings
// KxAnimOutputSettings (569) under it, and the raw-image output settings.
// The base keeps the file name, the picture's size and the default
// extension, gives the subclass's file object the size at begin output and
// answers the channel questions for a format of one colour channel.
#include "kxfrio.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxobjio.h"
#include "kxregister.h"

#include <cstring>

namespace {

constexpr const char *kModule = "kxoutput";

// The instance part KxClassCreate is given room for. Both texts belong to the object: they go in
// through replace_text and are freed by release.
struct Output {
    char *file_name; // own copies, or null
    char *extension;
    KxLONG width;
    KxLONG height;
    KxLONG channels; // KxOA_Channels
};

// When the class goes, the callback drops the records filed under KxOUTPUT_CLID, which is where
// KxOM_PAIR puts its pairings.
kx::ClassRegistration output_registration{[](KxCLASS *) { KxDtForgetRecords(KxOUTPUT_CLID); }};
kx::ClassRegistration anim_registration;
kx::ClassRegistration raw_registration;

// The colour channel, which a format of the base's kind has alone: read from
// its class at registration.
const char *colour_name = "Color";
// Borrowed from the colour channel class, so nothing here frees it; 0 until KxRegisterOutputClass
// has run.
KxTAGDATA colour_sub_names = 0;

// cl must be the KxOutput class its dispatcher was called with, not the object's own class, which
// may be a subclass with a different part.
Output *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Output *>(KxInstData(cl, obj)); }

using kx::put;

// Replaces a held copy of a text; false (the old one kept) when memory is
// short.
bool replace_text(char **field, const char *text) {
    // The copy is made before the old text is freed, so a failure leaves the field as it was and a
    // text may even replace itself. A null text clears the field and counts as success.
    char *copy = nullptr;
    if (text && !(copy = KxStrDup(text))) return false;
    KxStrFree(*field);
    *field = copy;
    return true;
}

// Clears the pointers as well, so that a second release cannot free the same texts again.
void release(Output *o) {
    KxStrFree(o->file_name);
    KxStrFree(o->extension);
    o->file_name = o->extension = nullptr;
}

// The match is exact and heeds case: "color" is not "Color". A null on either side is no match,
// not even against another null.
bool same_name(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// Null when the tag is missing or holds 0; KxWrite and KxRead then answer 0 before doing anything
// else.
KxOBJ file_of(KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxRA_FileObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

// ---------------------------------------------------------------------------
// Root messages

// Own attributes for set (and creation); false for any other.
bool set_own(Output *o, const KxTAG *t) {
    // True means only that the attribute is one of these. A text that could not be copied still
    // answers true and the old one stays, which is why KxCreate copies the texts itself.
    switch (t->ident) {
    case KxOA_FileName: replace_text(&o->file_name, reinterpret_cast<const char *>(t->value)); return true;
    case KxOA_Extension: replace_text(&o->extension, reinterpret_cast<const char *>(t->value)); return true;
    case KxOA_Width: o->width = static_cast<KxLONG>(t->value); return true;
    case KxOA_Height: o->height = static_cast<KxLONG>(t->value); return true;
    case KxOA_Channels: o->channels = static_cast<KxLONG>(t->value); return true;
    default: return false;
    }
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // The superclass makes the object first, as there is no Output part before that. The text
    // fields must start out null, because replace_text frees whatever they hold.
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Output *o = data_of(cl, obj);
    for (KxTAG *t : kx::Tags(tags)) {
        char **text = t->ident == KxOA_FileName ? &o->file_name
                      : t->ident == KxOA_Extension ? &o->extension
                                                   : nullptr;
        if (!text) {
            set_own(o, t);
        } else if (!replace_text(text, reinterpret_cast<const char *>(t->value))) {
            // A text that cannot be copied fails the creation.
            release(o);
            // The deletion goes to the superclass rather than to the object, so no subclass sees a
            // delete for an object it has not finished creating. This class's own delete is passed
            // over too, hence the release just before.
            KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
    }
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    const Output *from = data_of(cl, obj);
    Output *o = data_of(cl, copy);
    // The inherited copy may have carried over the source's pointers. Without this, replace_text
    // would free texts the source still owns. Width, height and channels are not set here and rely
    // on the inherited copy.
    o->file_name = o->extension = nullptr;
    if (!replace_text(&o->file_name, from->file_name) ||
        !replace_text(&o->extension, from->extension)) {
        // Unlike in KxCreate, the whole object is deleted. If the name was copied and the
        // extension was not, KxRM_DELETE releases the name's copy.
        KxSendMsgA(copy, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(copy);
}

KX_HANDLER KxTAGDATA KxAssign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    // Only an answer of 1 lets this class's part be assigned; any other goes back unchanged.
    if (same != 1) return same;
    Output *o = data_of(cl, obj);
    // For this message the last argument is the source object, not a tag list.
    const Output *from = data_of(cl, reinterpret_cast<KxOBJ>(tags));
    if (o == from) return same;
    // The texts go first because only they can fail; the size and the channels word are then still
    // the old ones.
    if (!replace_text(&o->file_name, from->file_name) ||
        !replace_text(&o->extension, from->extension))
        return 0;
    o->width = from->width;
    o->height = from->height;
    o->channels = from->channels;
    return same;
}

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    Output *o = data_of(cl, obj);
    if (msg == KxRM_SET)
        return kx::walk_attrs(cl, obj, msg, tags, [o](KxTAG *t) { return set_own(o, t); });
    return kx::walk_attrs(cl, obj, msg, tags, [o](KxTAG *t) {
        switch (t->ident) {
        // The caller gets the object's own text, which lasts only until the name is set again or
        // the object is deleted.
        case KxOA_FileName: put(t, kx::word(o->file_name)); return true;
        case KxOA_Extension: put(t, kx::word(o->extension)); return true;
        case KxOA_Width: put(t, kx::word(o->width)); return true;
        case KxOA_Height: put(t, kx::word(o->height)); return true;
        case KxOA_Channels: put(t, kx::word(o->channels)); return true;
        // This null makes KxBeginOutput answer 0 unless a subclass answers the attribute itself.
        case KxOA_FileObject: put(t, 0); return true;
        case KxOA_SubChannelNames: put(t, colour_sub_names); return true;
        // The component count and the sample type must agree with what KxEnumChannels sends.
        case KxOA_Components: put(t, 3); return true;
        case KxOA_Selected: put(t, KxCOLORCHANNEL_CLID); return true;
        case KxOA_SampleType: put(t, KxSAMPLE_BYTE); return true;
        default: return false;
        }
    });
}

// The stored part: width, height, the file name's length and its bytes.
KX_HANDLER KxTAGDATA KxWrite(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = file_of(tags);
    // The superclass's part comes first in the file, and KxRead takes it in the same order.
    if (!file || !KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    const Output *o = data_of(cl, obj);
    // "out.png" is stored as the two sizes, 7 and seven bytes without a terminator. A null and an
    // empty name both store 0 and are read back as null. The extension and the channels word are
    // not stored.
    const size_t n = o->file_name ? std::strlen(o->file_name) : 0;
    // The longest name is 255 bytes, as KxRead needs the 256th of its buffer for the terminator.
    if (n >= KxOUTPUT_NAMESIZE) return 0;
    return KxFileCall(file, KxFM_WRITELONG, o->width) && KxFileCall(file, KxFM_WRITELONG, o->height) &&
           KxFileCall(file, KxFM_WRITELONG, n) &&
           (n == 0 || KxSendMsg(file, KxFM_WRITE, KxFA_Buffer, o->file_name, KxFA_Length, n, KxTAG_END))
               ? 1
               : 0;
}

KX_HANDLER KxTAGDATA KxRead(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = file_of(tags);
    if (!file || !KxInheritA(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    // The stored version of this class's part is held against the low 16 bits of the class
    // version. With version 1 registered, a part stored as 2 is refused before any of it is read.
    if (KxVersionForClid(cl->object.clid, tags) > (cl->version & 0xFFFFu)) {
        KX_ERROR(kModule, "Output settings stored by a newer version");
        return 0;
    }
    // Everything is read into locals, so a short or bad file leaves this class's fields untouched.
    KxLONG width = 0, height = 0, n = 0;
    char name[KxOUTPUT_NAMESIZE];
    // The length is checked before it is used: a negative one or one of 256 and more would overrun
    // the buffer.
    if (!KxFileCall(file, KxFM_READLONG, &width) || !KxFileCall(file, KxFM_READLONG, &height) ||
        !KxFileCall(file, KxFM_READLONG, &n) || n < 0 || n >= KxOUTPUT_NAMESIZE ||
        (n > 0 && !KxSendMsg(file, KxFM_READ, KxFA_Buffer, name, KxFA_Length, n, KxTAG_END)))
        return 0;
    name[n] = '\0';
    Output *o = data_of(cl, obj);
    // The one step that can still fail comes before the size is stored.
    if (!replace_text(&o->file_name, n ? name : nullptr)) return 0;
    o->width = width;
    o->height = height;
    return 1;
}

// ---------------------------------------------------------------------------
// Output and channels

KX_HANDLER KxTAGDATA KxBeginOutput(KxOBJ obj, const Output *o) {
    KxTAGDATA file = 0;
    // The question goes to the object and not to this class, so that a subclass's answer is found.
    KxGetAttrs(obj, KxOA_FileObject, &file, KxTAG_END);
    if (!file) return 0;
    KxSetAttrs(reinterpret_cast<KxOBJ>(file), KxIDA_Width, o->width, KxIDA_Height, o->height,
               KxTAG_END);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxEnumChannels(KxOBJ target, KxTAGDATA m) {
    if (!target) return 0;
    // One message is enough for one channel. Any nonzero answer of the target becomes 1.
    return KxSendMsg3(target, static_cast<KxULONG>(m), KxSAMPLE_BYTE, colour_name, KxOA_Components,
                      3, KxOA_SubChannelNames, colour_sub_names, KxTAG_END)
               ? 1
               : 0;
}

bool is_colour(KxTAGDATA name) { return same_name(reinterpret_cast<const char *>(name), colour_name); }

KxTAGDATA KxOutputDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    // Messages a class record may receive are settled first. The second switch is reached by
    // instances only, since a class record has no Output part for data_of.
    switch (msg) {
    case KxRM_CREATE: return KxCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        output_registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxOM_PAIR:
        // Sent to an instance, the pairing is not recorded and passes on to the superclass.
        if (!KxIsClassRecord(obj)) break;
        // tags carries the file class here as a plain word and must not be walked as a list.
        KxDtRecord(KxOUTPUT_CLID, msg, p1, p2, kx::word(tags), 0);
        return 1;
    default: break;
    }
    // The channel messages pass their selector, name or message number in place of the tag list.
    const KxTAGDATA arg = kx::word(tags);
    if (KxIsClassRecord(obj)) {
        // The range runs from 548000 to 548023, begin and end included; KxOM_PAIR, 548024, lies
        // just outside and was handled above.
        if (msg >= KxOM_SELECTCHANNEL && msg <= KxOM_COPYTORAWIMAGE) return 0;
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    switch (msg) {
    case KxRM_DELETE:
        // The texts must go before the superclass deletes the object that holds their pointers.
        release(data_of(cl, obj));
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_COPY: return KxCopy(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return KxAssign(cl, obj, p1, p2, tags);
    case KxRM_SET:
    case KxRM_GET: return KxSetGet(cl, obj, msg, tags);
    case KxRM_WRITE: return KxWrite(cl, obj, p1, p2, tags);
    case KxRM_READ: return KxRead(cl, obj, p1, p2, tags);
    case KxOM_BEGIN: return KxBeginOutput(obj, data_of(cl, obj));
    case KxOM_END: return 1;
    case KxOM_SELECTCHANNEL: return arg == KxCOLORCHANNEL_CLID ? kx::word(obj) : 0;
    case KxOM_SELECTCHANNELBYNAME: return is_colour(arg) ? kx::word(obj) : 0;
    case KxOM_ENUMCHANNELS: return KxEnumChannels(reinterpret_cast<KxOBJ>(p1), arg);
    case KxOM_QUERYCHANNEL: return is_colour(arg) ? 1 : 0;
    case KxOM_COPYTORAWIMAGE: return 0;
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

// Animations begin and end their output as still pictures do.
KxTAGDATA KxAnimDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    switch (msg) {
    case KxRCM_FREECLASS: anim_registration.free_class(obj); break;
    case KxAOM_BEGIN:
    case KxAOM_END:
        if (KxIsClassRecord(obj)) return 0;
        // 569000 goes up as 548003. It starts at the superclass, so a subclass's own KxOM_BEGIN is
        // not called, yet the base still asks the object for its file object.
        return KxInheritA(cl, obj, msg == KxAOM_BEGIN ? KxOM_BEGIN : KxOM_END, p1, p2, tags);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA KxRawSettingsDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags) {
    // Everything else is the base's behaviour: one colour channel of bytes, and no output begun
    // unless a subclass supplies a file object.
    if (msg == KxRCM_FREECLASS) raw_registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int register_under_output(kx::ClassRegistration &r, KxAPP *app, KxCLID id, const char *name,
                          KxDISPATCHER dispatch) {
    // Names the base's registration as a prerequisite, since the new class is created under
    // KxOUTPUT_CLID. The size 0 gives it no instance part of its own.
    return r.define(app, {KxRegisterOutputClass}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(KxOUTPUT_CLID, id, dispatch, 0, KxRCA_Name, name, KxTAG_END);
    });
}

} // namespace

extern "C" int KxRegisterOutputClass(KxAPP *app) {
    if (output_registration.registered()) return 1;
    // The model class is the superclass, and the colour channel class must exist for its
    // attributes to be read below.
    if (!KxRegisterModelClass(app) || !KxRegisterColorChannelClass(app)) return 0;
    KxCLASS *cl = output_registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxMODEL_CLID, KxOUTPUT_CLID, KxOutputDispatch, sizeof(Output),
                             KxRCA_Name, "KxOutput", KxRCA_Version, 1, KxTAG_END);
    });
    if (!cl) return 0;
    // If the class answers no name, this stays 0 and colour_name keeps "Color".
    KxTAGDATA name = 0;
    KxGetClassAttrs(KxCOLORCHANNEL_CLID, KxRCA_Name, &name, KxCHA_SubChannelNames,
                    &colour_sub_names, KxTAG_END);
    if (name) colour_name = reinterpret_cast<const char *>(name);
    return 1;
}

extern "C" int KxRegisterAnimOutputSettingsClass(KxAPP *app) {
    return register_under_output(anim_registration, app, KxANIMOUTPUT_CLID,
                                 "KxAnimOutputSettings", KxAnimDispatch);
}

extern "C" int KxRegisterRawImageSettingsClass(KxAPP *app) {
    return register_under_output(raw_registration, app, KxRAWIMAGESETTINGS_CLID,
                                 "KxRawImageSettings", KxRawSettingsDispatch);
}

extern "C" int KxFrioSetup(KxAPP *app) {
    int ok = KxRegisterOutputClass(app);
    // The results are joined with &= rather than &&, so one failure does not keep the later
    // classes from being registered. This needs answers of exactly 1 or 0.
    ok &= KxRegisterAnimOutputSettingsClass(app);
    ok &= KxRegisterRawImageSettingsClass(app);
    ok &= KxRegisterAlphaChannelClass(app);
    ok &= KxRegisterRayChannelClasses(app);
    return ok;
}
