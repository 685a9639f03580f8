// What the output settings classes share.
#include "kxsettings.h"
#include "kxdtype.h"
#include "kxmodel.h"
#include "kxobjio.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kx::plugin::settings {

void indexed_name(char *buffer, std::size_t size, const char *base, int index) {
    if (!size) return;
    // Index 0 leaves the name bare: base "Layer" gives "Layer" for 0 and "Layer2" for 2. A null
    // base counts as empty text.
    if (index == 0)
        std::snprintf(buffer, size, "%s", base ? base : "");
    else
        std::snprintf(buffer, size, "%s%d", base ? base : "", index);
}

KxOBJ create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags, Naming &naming) {
    char name[kNameSize];
    std::snprintf(name, sizeof name, "%s%lu", naming.prefix, static_cast<unsigned long>(naming.counter));
    // The counter moves on before the superclass is asked, so a failed creation still uses up its
    // number and no later object gets the same name.
    ++naming.counter;
    // Without channels the second entry turns into KxTAG_IGNORE, which keeps the list's shape. The
    // last entry chains to the caller's tags. The list and the name both lie on the stack and last
    // only for this call.
    KxTAG first[] = {{KxOA_Extension, kx::word(naming.extension)},
                     {naming.channels ? KxOA_Channels : static_cast<KxULONG>(KxTAG_IGNORE), 1},
                     {KxRA_Name, kx::word(name)},
                     {KxTAG_MORE, kx::word(tags)}};
    return reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, first));
}

const char *file_name_of(KxOBJ obj) {
    KxTAGDATA name = 0;
    KxGetAttrs(obj, KxOA_FileName, &name, KxTAG_END);
    return reinterpret_cast<const char *>(name);
}

// Two null names do not count as the same, so begin_output replaces a held file object when the
// base has no file name.
bool same_text(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

bool made_for(KxOBJ file, const char *name) {
    KxTAGDATA made = 0;
    KxGetAttrs(file, KxDFA_Name, &made, KxTAG_END);
    return same_text(reinterpret_cast<const char *>(made), name);
}

void drop_file(KxOBJ *file) {
    if (*file) KxObjectDelete(*file);
    *file = nullptr;
}

KxTAGDATA end_output(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags, KxOBJ *file) {
    // The base may still need the file object while it ends the output, so the answer is kept and
    // the deletion comes after.
    const KxTAGDATA answer = KxInheritA(cl, obj, msg, p1, p2, tags);
    drop_file(file);
    return answer;
}

KxOBJ stored_file(KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxRA_FileObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

bool base_part(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!stored_file(tags) || !KxInheritA(cl, obj, msg, p1, p2, tags)) return false;
    // Only the low 16 bits of the class version count: with 0x00020003, stored version 3 passes
    // and 4 is refused. By then the base has already read its part.
    return msg != KxRM_READ || KxVersionForClid(cl->object.clid, tags) <= (cl->version & 0xFFFFu);
}

bool move_long(KxOBJ file, bool reading, KxLONG *v) {
    return (reading ? KxFileCall(file, KxFM_READLONG, v) : KxFileCall(file, KxFM_WRITELONG, *v)) != 0;
}

bool move_word(KxOBJ file, bool reading, KxUWORD *v) {
    if (!reading) return KxFileCall(file, KxFM_WRITEWORD, *v) != 0;
    // The word arrives signed and is cast back: 65534 is read as -2 and becomes 65534 again. A
    // failed read leaves *v untouched.
    KxWORD w = 0;
    if (!KxFileCall(file, KxFM_READWORD, &w)) return false;
    *v = static_cast<KxUWORD>(w);
    return true;
}

void notify(KxOBJ obj, KxULONG tag, KxTAGDATA value) {
    KxTAG notice[] = {{tag, value}, {KxTAG_END, 0}};
    KxSendMsgA(obj, KxMM_CHANGED, 0, 0, notice);
}

void ChannelNames::read() {
    KxTAGDATA c = 0, a = 0, s = 0;
    KxGetClassAttrs(KxCOLORCHANNEL_CLID, KxRCA_Name, &c, KxCHA_SubChannelNames, &s, KxTAG_END);
    KxGetClassAttrs(KxALPHACHANNEL_CLID, KxRCA_Name, &a, KxTAG_END);
    colour = reinterpret_cast<const char *>(c);
    alpha = reinterpret_cast<const char *>(a);
    sub_names = s;
}

bool RawCopy::start(KxOBJ picture, size_t bytes_per_pixel) {
    image = picture;
    if (!image) return false;
    KxTAGDATA w = 0, h = 0;
    KxGetAttrs(image, KxIDA_Width, &w, KxIDA_Height, &h, KxTAG_END);
    width = static_cast<KxLONG>(w);
    height = static_cast<KxLONG>(h);
    if (width <= 0 || height <= 0) return false;
    // The product is taken in 64 bits because KxAllocMem takes a long: where long has 32 bits,
    // 600000000 pixels of 4 bytes make 2400000000, above 2147483647, and are refused.
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * bytes_per_pixel;
    if (bytes > static_cast<std::uint64_t>(LONG_MAX)) return false;
    raw = KxObjectCreate(KxRAWIMAGE_CLID, KxIDA_Width, width, KxIDA_Height, height, KxRIA_Layers, 1,
                         KxTAG_END);
    if (!raw) return false;
    size = static_cast<size_t>(bytes);
    buffer = KxAllocMem(static_cast<long>(size), KxMEMF_CLEAR);
    // When the buffer fails, raw already exists and is left for finish to delete, so finish must
    // follow a failed start too.
    ok = buffer != nullptr;
    return ok;
}

bool RawCopy::add_layer(KxLONG index, KxCLID channel, KxLONG type, KxLONG components,
                        KxTAGDATA sub_channels, const char *name) {
    // A failure sticks in ok: later steps then send nothing, and the caller can leave the test to
    // finish.
    ok = ok && KxSendMsg3(raw, KxLYM_ADD, index, channel, KxIDA_SampleType, type,
                          KxIDA_Components, components, KxLYA_SubChannels, sub_channels,
                          KxLYA_Name, name, KxTAG_END) != 0;
    return ok;
}

bool RawCopy::begin() {
    // Set before the messages go out, so finish sends the end to both images even when one of them
    // refused to begin.
    begun = ok;
    ok = ok && KxSendMsgA(image, KxIDM_BEGIN, 0, 0, nullptr) && KxSendMsgA(raw, KxIDM_BEGIN, 0, 0, nullptr);
    return ok;
}

bool RawCopy::select(KxLONG index, KxCLID channel) {
    // The channel class id travels in the tags argument as a plain number, not as a tag list.
    ok = ok && KxSendMsgA(raw, KxLYM_SELECT, static_cast<KxTAGDATA>(index), 0,
                          reinterpret_cast<KxTAG *>(static_cast<KxTAGDATA>(channel))) != 0;
    return ok;
}

KxOBJ RawCopy::finish(KxCLID first) {
    // Selecting comes first because its failure clears ok, and the raw image is then deleted below
    // instead of answered.
    if (ok) select(0, first);
    if (begun) {
        KxSendMsgA(image, KxIDM_END, 0, 0, nullptr);
        KxSendMsgA(raw, KxIDM_END, 0, 0, nullptr);
    }
    if (buffer) KxFreeMem(buffer, static_cast<long>(size));
    buffer = nullptr;
    KxOBJ answer = raw;
    if (!ok && raw) {
        KxObjectDelete(raw);
        answer = nullptr;
    }
    // The caller owns the answered image from here on.
    raw = nullptr;
    return answer;
}

} // namespace kx::plugin::settings
