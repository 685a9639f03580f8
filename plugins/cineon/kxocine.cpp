// The Cineon output settings class kxocine (857).
#include "kxocine.h"
#include "kxcineon.h"
#include "kxcineon_int.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxsettings.h"

#include <cstdint>

namespace {

namespace settings = kx::plugin::settings;
using settings::put;

// Keeps the options of a Cineon output and answers questions about its channels. While no output
// runs, the answers come from the fields here; once KxBeginOutput has made a file object from
// them, counts_of, data_type and select turn to that object. KxCreate, KxSetGet and KxStored all
// change the fields through the clamping setters, so bits and counts stay within range. One signed
// selector stands for both kinds of group throughout. KxCopyToRaw stands apart: it works on the
// image it is given and shares only the channel names and select_group with the rest.
struct CineonSettings {
    KxOBJ file;      // the Cineon file object of the running output, or null
    KxULONG error;   // the file object's errors
    KxLONG bits;
    KxLONG colour;   // colour groups
    KxLONG bw;       // black-and-white channels
    KxLONG selector; // k > 0 colour group k, k < 0 black-and-white channel ~k, 0 none
};

// Names the channels may have: three colour groups, six black-and-white
// channels (the counts are not consulted).
constexpr int kColourNames = 3;
constexpr int kAlphaNames = 6;

kx::ClassRegistration registration;
settings::Naming naming{"Cineon", ".cin", true, 0};
// Filled by read() when the class is set up; the colour, alpha and sub-channel names used below
// come from here.
settings::ChannelNames names;

CineonSettings *data_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<CineonSettings *>(KxInstData(cl, obj));
}

// The comparison is made at full pointer width before narrowing, so a value too large for KxLONG
// ends at hi instead of wrapping into the range.
KxLONG clamp(std::intptr_t v, KxLONG lo, KxLONG hi) {
    return v < lo ? lo : v > hi ? hi : static_cast<KxLONG>(v);
}

// The counts never ask for more than eight channels, whichever changes.
void set_bits(CineonSettings *s, std::intptr_t v) { s->bits = clamp(v, 1, 32); }
// The limit depends on the colour groups already stored: 8 with none, 5 with one, 2 with two.
void set_bw(CineonSettings *s, std::intptr_t v) { s->bw = clamp(v, 0, 8 - 3 * s->colour); }
// The black-and-white count is clamped again because its limit has moved: going from one colour
// group to two turns 5 channels into 2. Going back does not bring the lost channels back.
void set_colour(CineonSettings *s, std::intptr_t v) {
    s->colour = clamp(v, 0, 2);
    set_bw(s, s->bw);
}

// Read as signed, so that a negative value is clamped to the lower bound and not taken for a huge
// one.
std::intptr_t value_of(const KxTAG *t) { return static_cast<std::intptr_t>(t->value); }

// Applies one own attribute and tells the dependents; false for any other.
// At creation the notice of the value is not sent.
bool set_own(KxOBJ obj, CineonSettings *s, const KxTAG *t, bool creating) {
    switch (t->ident) {
    case KxOCINEA_Bits: set_bits(s, value_of(t)); break;
    case KxOCINEA_ColourGroups: set_colour(s, value_of(t)); break;
    case KxOCINEA_BWChannels: set_bw(s, value_of(t)); break;
    default: return false;
    }
    // Sent after the field is stored, so a dependent that asks back at once gets the new counts.
    // Bits leave the list of channels as it was.
    if (t->ident != KxOCINEA_Bits) settings::notify(obj, KxON_Channels, 0);
    if (!creating) settings::notify(obj, t->ident, t->value);
    return true;
}

// ---------------------------------------------------------------------------
// Channels

struct Counts {
    KxLONG colour;
    KxLONG bw;
};

// Of the file object when there is one, else of the settings.
Counts counts_of(const CineonSettings *s) {
    if (!s->file) return {s->colour, s->bw};
    KxTAGDATA c = 0, b = 0;
    KxGetAttrs(s->file, KxCINA_ColourGroups, &c, KxCINA_BWChannels, &b, KxTAG_END);
    // A count above the file limit is taken as 0, so the loops over channels never run on a
    // nonsensical number.
    auto bounded = [](KxTAGDATA v) { return static_cast<KxLONG>(v > KxCINEON_MAXCHANNELS ? 0 : v); };
    return {bounded(c), bounded(b)};
}

// The selector travels in the pointer argument itself. Widening it through intptr_t keeps the
// sign, so -1 arrives as -1.
KxTAGDATA select_group(KxOBJ file, KxLONG selector) {
    return KxSendMsgA(file, KxCINM_SELECTCHANNEL, 0, 0,
                      reinterpret_cast<KxTAG *>(static_cast<std::intptr_t>(selector)));
}

// The sample type of a channel: the file object's answer for its group
// (the file object's selection is restored), or from the bits.
KxTAGDATA data_type(const CineonSettings *s, KxLONG selector) {
    // One bit count holds for every channel written, so the selector does not matter here: the
    // default of 10 bits gives KxSAMPLE_U12IN16.
    if (!s->file) return static_cast<KxTAGDATA>(kx::cineon::sample_type(s->bits));
    select_group(s->file, selector);
    KxTAGDATA type = 0;
    KxGetAttrs(s->file, KxIDA_SampleType, &type, KxTAG_END);
    if (selector != s->selector) select_group(s->file, s->selector);
    return type;
}

// The buffer must hold settings::kNameSize bytes. Indices count from 0 here, while the selectors
// of colour groups count from 1.
void colour_name(char *b, int i) { settings::indexed_name(b, settings::kNameSize, names.colour, i); }
void alpha_name(char *b, int j) { settings::indexed_name(b, settings::kNameSize, names.alpha, j); }

// Without a file object the selector is kept unchecked and the settings object itself is the
// nonzero answer.
KxTAGDATA select(KxOBJ obj, CineonSettings *s, KxLONG selector) {
    s->selector = selector;
    return s->file ? select_group(s->file, selector) : kx::word(obj);
}

// Colour names are tried first and win if an alpha name is the same. Index 0 of the colour names
// selects 1, index 0 of the alpha names selects -1 and index 2 selects -3. An unknown name answers
// 0 and leaves the selection alone.
KX_HANDLER KxTAGDATA KxSelectByName(KxOBJ obj, CineonSettings *s, const char *name) {
    char b[settings::kNameSize];
    for (int i = 0; i < kColourNames; ++i) {
        colour_name(b, i);
        if (settings::same_text(b, name)) return select(obj, s, i + 1);
    }
    for (int j = 0; j < kAlphaNames; ++j) {
        alpha_name(b, j);
        if (settings::same_text(b, name)) return select(obj, s, ~j);
    }
    return 0;
}

// Sends message m to the target once per channel, colour groups first; a zero answer ends the walk
// and becomes the result. The name lies in a local buffer that the next channel overwrites, so a
// target that keeps it must copy it.
KX_HANDLER KxTAGDATA KxEnumerate(const CineonSettings *s, KxOBJ target, KxULONG m) {
    if (!target) return 0;
    const Counts n = counts_of(s);
    char b[settings::kNameSize];
    for (int i = 0; i < n.colour; ++i) {
        colour_name(b, i);
        if (!KxSendMsg3(target, m, data_type(s, i + 1), b, KxOA_Components, 3,
                        KxOA_SubChannelNames, names.sub_names, KxTAG_END))
            return 0;
    }
    for (int j = 0; j < n.bw; ++j) {
        alpha_name(b, j);
        if (!KxSendMsg3(target, m, data_type(s, ~j), b, KxOA_Components, 1, KxOA_SubChannelNames,
                        0, KxTAG_END))
            return 0;
    }
    return 1;
}

// Unlike KxSelectByName, this goes by the current counts and changes no selection: with the
// default settings only the first colour name is found.
KX_HANDLER KxTAGDATA KxQuery(KxOBJ obj, const CineonSettings *s, const char *name) {
    const Counts n = counts_of(s);
    char b[settings::kNameSize];
    for (int i = 0; i < n.colour; ++i) {
        colour_name(b, i);
        if (settings::same_text(b, name)) return kx::word(obj);
    }
    for (int j = 0; j < n.bw; ++j) {
        alpha_name(b, j);
        if (settings::same_text(b, name)) return kx::word(obj);
    }
    return 0;
}

// A loaded Cineon picture as a raw image: one layer per group, in the
// group's own sample type, rows moved raw.
KX_HANDLER KxTAGDATA KxCopyToRaw(KxOBJ image) {
    settings::RawCopy copy;
    // Three doubles are the widest pixel a group can have, a colour group of more than 16 bits.
    // finish is called on this early way out as well.
    if (!image || !KxObjectIsOfKind(image, KxCINEON_CLID) || !copy.start(image, 3 * sizeof(double)))
        return kx::word(copy.finish(KxCOLORCHANNEL_CLID));
    KxTAGDATA c = 0, b = 0, keys = 0;
    KxGetAttrs(image, KxCINA_ColourGroups, &c, KxCINA_BWChannels, &b, KxTAG_END);
    KxGetClassAttrs(KxCOLORCHANNEL_CLID, KxCHA_SubChannelKeys, &keys, KxTAG_END);
    const auto colour = static_cast<KxLONG>(c), bw = static_cast<KxLONG>(b);
    char name[settings::kNameSize];
    auto type_of = [image](KxLONG selector) {
        KxTAGDATA type = 0;
        select_group(image, selector);
        KxGetAttrs(image, KxIDA_SampleType, &type, KxTAG_END);
        return static_cast<KxLONG>(type);
    };
    for (KxLONG i = 0; i < colour; ++i) {
        colour_name(name, i);
        // Colour and alpha layers are each numbered from 0, so a layer is known by its index and
        // class together.
        copy.add_layer(i, KxCOLORCHANNEL_CLID, type_of(i + 1), 3, keys, name);
    }
    for (KxLONG j = 0; j < bw; ++j) {
        alpha_name(name, j);
        copy.add_layer(j, KxALPHACHANNEL_CLID, type_of(~j), 1, 0, name);
    }
    copy.begin();
    // Both images must have the matching group selected before the row moves, as the row messages
    // name no channel. The chain stops at the first failure, so a row that could not be read is
    // not written.
    auto move = [&](KxTAGDATA row, KxLONG index, KxCLID channel, KxLONG selector) {
        return copy.select(index, channel) && select_group(image, selector) &&
               KxSendMsgA(image, KxIDM_GETROWRAW, row, 0, static_cast<KxTAG *>(copy.buffer)) &&
               KxSendMsgA(copy.raw, KxIDM_SETROWRAW, row, 0, static_cast<KxTAG *>(copy.buffer));
    };
    // Rows form the outer loop because the file interleaves the groups pixel by pixel; going group
    // by group would run through the whole file once for each.
    for (KxLONG y = 0; copy.ok && y < copy.height; ++y) {
        const auto row = static_cast<KxTAGDATA>(y);
        for (KxLONG i = 0; copy.ok && i < colour; ++i) copy.ok = move(row, i, KxCOLORCHANNEL_CLID, i + 1);
        for (KxLONG j = 0; copy.ok && j < bw; ++j) copy.ok = move(row, j, KxALPHACHANNEL_CLID, ~j);
    }
    return kx::word(copy.finish(colour > 0 ? KxCOLORCHANNEL_CLID : KxALPHACHANNEL_CLID));
}

// ---------------------------------------------------------------------------
// Root messages

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ obj = settings::create(cl, rec, p1, p2, tags, naming);
    if (!obj) return 0;
    CineonSettings *s = data_of(cl, obj);
    s->bits = 10;
    s->colour = 1;
    s->bw = 0;
    s->selector = 0;
    // Tags act in list order on top of the defaults: 8 black-and-white channels given before 0
    // colour groups become 5, given after them they stay 8.
    for (KxTAG *t : kx::Tags(tags)) set_own(obj, s, t, true);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    CineonSettings *s = data_of(cl, obj);
    if (msg == KxRM_SET)
        return kx::walk_attrs(cl, obj, msg, tags, [obj, s](KxTAG *t) { return set_own(obj, s, t, false); });
    return kx::walk_attrs(cl, obj, msg, tags, [s](KxTAG *t) {
        switch (t->ident) {
        case KxOCINEA_Bits: put(t, kx::word(s->bits)); return true;
        case KxOCINEA_ColourGroups: put(t, kx::word(s->colour)); return true;
        case KxOCINEA_BWChannels: put(t, kx::word(s->bw)); return true;
        // A selector of 0, nothing selected, is answered like a colour group, here and for the
        // components.
        case KxOA_SubChannelNames: put(t, s->selector < 0 ? 0 : names.sub_names); return true;
        case KxOA_Components: put(t, s->selector < 0 ? 1 : 3); return true;
        case KxOA_Selected: put(t, static_cast<KxTAGDATA>(static_cast<std::intptr_t>(s->selector))); return true;
        case KxOA_SampleType: put(t, data_type(s, s->selector)); return true;
        default: return settings::output_attribute(s, t);
        }
    });
}

// Stored behind the base's part: colour groups, black-and-white channels,
// bits, three 32-bit values, kept within their ranges when read.
KX_HANDLER KxTAGDATA KxStored(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    CineonSettings *s = data_of(cl, obj);
    return settings::stored_fields(cl, obj, msg, p1, p2, tags, [s](KxOBJ f, bool reading, KxULONG) {
        // Locals take the values, so a read that breaks off leaves the settings untouched. When
        // writing, the setters below merely store the same values again.
        KxLONG colour = s->colour, bw = s->bw, bits = s->bits;
        if (!settings::move_long(f, reading, &colour) || !settings::move_long(f, reading, &bw) ||
            !settings::move_long(f, reading, &bits))
            return false;
        // Colour goes first because it sets the limit for the next line: a stored 2 and 5 become 2
        // and 2.
        set_colour(s, colour);
        set_bw(s, bw);
        set_bits(s, bits);
        return true;
    });
}

KX_HANDLER KxTAGDATA KxBeginOutput(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    CineonSettings *s = data_of(cl, obj);
    return settings::begin_output(cl, obj, KxOM_BEGIN, p1, p2, tags, &s->file, [s](const char *name) {
        // Cleared so that an error of an earlier output does not linger. The file object takes its
        // options at creation, and set_own does not pass later changes on to it.
        s->error = 0;
        return KxObjectCreate(KxCINEON_CLID, KxDFA_Mode, 1, KxDFA_Name, name, KxCINA_Bits, s->bits,
                              KxCINA_ColourGroups, s->colour, KxCINA_BWChannels, s->bw, KxRA_Error,
                              &s->error, KxTAG_END);
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    KxTAGDATA answer;
    // Class messages and creation are handled before data_of, since they can come with a class
    // record instead of an instance.
    if (registration.class_messages(KxCreate, cl, obj, msg, p1, p2, tags, &answer) ||
        settings::shared_messages<CineonSettings>(cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    CineonSettings *s = data_of(cl, obj);
    // Several messages carry a plain number or pointer in the place of the tag list; each case
    // below casts it to what it expects.
    const KxTAGDATA arg = kx::word(tags);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET: return KxSetGet(cl, obj, msg, tags);
    case KxRM_READ:
    case KxRM_WRITE: return KxStored(cl, obj, msg, p1, p2, tags);
    case KxOM_SELECTCHANNEL: return select(obj, s, static_cast<KxLONG>(static_cast<std::intptr_t>(arg)));
    case KxOM_SELECTCHANNELBYNAME: return KxSelectByName(obj, s, reinterpret_cast<const char *>(arg));
    case KxOM_ENUMCHANNELS: return KxEnumerate(s, reinterpret_cast<KxOBJ>(p1), static_cast<KxULONG>(arg));
    case KxOM_BEGIN: return KxBeginOutput(cl, obj, p1, p2, tags);
    case KxOM_END: return settings::end_output(cl, obj, msg, p1, p2, tags, &s->file);
    case KxOM_QUERYCHANNEL: return KxQuery(obj, s, reinterpret_cast<const char *>(arg));
    case KxOM_COPYTORAWIMAGE: return KxCopyToRaw(reinterpret_cast<KxOBJ>(arg));
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterCineonSettingsClass(KxAPP *app) {
    return registration.define(
        app,
        {KxRegisterColorChannelClass, KxRegisterAlphaChannelClass, KxRegisterOutputClass,
         KxRegisterCineonClass, KxRegisterRawImageClass, KxRegisterRawImageSettingsClass},
        {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxOUTPUT_CLID, KxOCINE_CLID, KxDispatch, sizeof(CineonSettings),
                                 KxTAG_END);
        },
        [](KxCLASS *) {
            // Runs at class setup: numbering starts again at 0, the channel names are read, and
            // the output base is told which file class belongs to these settings.
            naming.counter = 0;
            names.read();
            kx::plugin::class_message(KxOUTPUT_CLID, KxOM_PAIR, KxOCINE_CLID, 0, KxCINEON_CLID);
        });
}
