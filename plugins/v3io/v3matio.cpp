// Material records of a version-3 scene file: a fixed block of numbers,
// names and colours, turned into a material of the host (53) built as a
// small network of nodes (constants, an illumination node, texture and bump
// nodes on an image sequence) and added to the materials target.
#include "v3read.h"
#include "kxfrio.h"
#include "kxglow.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxraytr.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using kx::v3::read_c4;
using kx::v3::read_f64;
using kx::v3::read_i16;
using kx::v3::read_i32;
using kx::v3::read_i8;

namespace {

// The node classes and attributes of the host's material.
constexpr KxCLID kColourNode = 846, kConstant = 365, kTexture = 366, kBump = 367,
                 kIllumination = 787;
constexpr KxULONG kValue = 365500;

constexpr KxUWORD kExtendedKind = 173;
// The fixed parts of a record: fields 1 to 4, 5 to 12, 13 to 15, 17.
constexpr std::uint64_t kRootBytes = 4 + 4 + 2 + 4;
constexpr std::uint64_t kNameBytes = 16, kTextureBytes = 256, kReservedBytes = 256;
constexpr std::uint64_t kBaseBytes = kNameBytes + 16 * 2 + 4 * 8 + kReservedBytes + kTextureBytes +
                                     4 + 2 + 2;
constexpr std::uint64_t kSlotBytes = 2 + 256 + 8 + 8;
constexpr std::uint64_t kStdBytes = 5 * kSlotBytes + 8 * 4 + 4;
constexpr std::uint64_t kExtBytes = 4 + 3 * 4;

struct V3Mat {
    KxUWORD kind = 0;
    char name[kNameBytes + 1] = {};
    KxUWORD w[16] = {};
    // The texture's file name, cut at its first '%', and the frame pattern
    // from the '%' on: each whole, terminated.
    char texture[kTextureBytes + 1] = {};
    char pattern[kTextureBytes + 1] = {};
    KxUWORD bump = 0, glow = 0;
    KxFLOAT first = 0, last = 0; // the fifth slot's frames
    KxLONG tag_flag = 0;
    KxULONG e[3] = {0xFFFFFF00u, 0xFFFFFF00u, 0}; // E1, E2, E3
};

bool fits(KxOBJ file, std::uint64_t bytes) { return bytes <= kx::v3::bytes_left(file); }

// Fields 1 to 4.
int read_v3mat_root(KxOBJ file, V3Mat *m) {
    KxLONG reserved[2];
    KxWORD kind;
    if (!fits(file, kRootBytes) || !read_i32(reserved, 2, file) || !read_i16(&kind, 1, file) ||
        !read_i32(reserved, 1, file))
        return 0;
    m->kind = static_cast<KxUWORD>(kind);
    return 1;
}

// Fields 5 to 12.
int read_v3mat_base(KxOBJ file, V3Mat *m) {
    KxUBYTE reserved[kReservedBytes];
    KxFLOAT doubles[4];
    KxWORD words[16], bump, glow;
    KxULONG colour;
    if (!fits(file, kBaseBytes) || !read_i8(m->name, kNameBytes, file) ||
        !read_i16(words, 16, file) || !read_f64(doubles, 4, file) ||
        !read_i8(reserved, kReservedBytes, file) || !read_i8(m->texture, kTextureBytes, file) ||
        !read_c4(&colour, 1, file) || !read_i16(&bump, 1, file) || !read_i16(&glow, 1, file))
        return 0;
    m->name[kNameBytes] = '\0';
    m->texture[kTextureBytes] = '\0';
    for (int i = 0; i < 16; ++i) m->w[i] = static_cast<KxUWORD>(words[i]);
    m->bump = static_cast<KxUWORD>(bump);
    m->glow = static_cast<KxUWORD>(glow);
    return 1;
}

// Fields 13 to 15; the texture name is cut at its first '%', the rest
// being the frame pattern.
int read_v3mat_std(KxOBJ file, V3Mat *m) {
    if (!fits(file, kStdBytes)) return 0;
    for (int slot = 0; slot < 5; ++slot) {
        KxWORD unused;
        KxUBYTE text[256];
        KxFLOAT frames[2];
        if (!read_i16(&unused, 1, file) || !read_i8(text, sizeof text, file) ||
            !read_f64(frames, 2, file))
            return 0;
        m->first = frames[0];
        m->last = frames[1];
    }
    KxLONG reserved[8];
    if (!read_i32(reserved, 8, file) || !read_i32(&m->tag_flag, 1, file)) return 0;
    if (char *cut = std::strchr(m->texture, '%')) {
        std::strcpy(m->pattern, cut);
        *cut = '\0';
    }
    return 1;
}

// Field 16: the tag list, set on the material.
int read_v3mat_tags(KxOBJ file, const V3Mat *m, KxOBJ material) {
    return m->tag_flag == 0 || V3TagRead(material, 0, file, 0);
}

bool black(KxULONG colour) { return (colour & 0xFFFFFF00u) == 0; }

// Field 17 when the kind says it follows; black E1 and E2 become white.
int read_v3mat_ext(KxOBJ file, V3Mat *m) {
    if (m->kind != kExtendedKind) return 1;
    KxLONG unused;
    if (!fits(file, kExtBytes) || !read_i32(&unused, 1, file) || !read_c4(m->e, 3, file))
        return 0;
    for (int i = 0; i < 2; ++i)
        if (black(m->e[i])) m->e[i] = 0xFFFFFF00u;
    return 1;
}

// The name of a registered class (its 502), or null.
const char *class_name(KxCLID id) {
    const char *name = nullptr;
    if (KxClassFind(id)) KxGetClassAttrs(id, KxRCA_Name, &name, KxTAG_END);
    return name;
}

// A node of class cls on channel under parent, named after the channel;
// null when the channel is not registered or the material refuses.
KxOBJ make_node(KxOBJ material, KxCLID channel, KxCLID cls, KxOBJ parent) {
    const char *name = class_name(channel);
    if (!name || !parent) return nullptr;
    return reinterpret_cast<KxOBJ>(KxSendMsg3(material, KxMTM_NEWNODE, 0, channel,
                                              KxMTA_NodeClass, cls, KxMTA_NodeKind, 1,
                                              KxMTA_NodeParent, parent, KxMTA_NodeName, name,
                                              KxTAG_END));
}

KxCOLOR3 colour_of(KxULONG word, KxFLOAT scale) {
    return {(word >> 24 & 0xFF) * scale / 255, (word >> 16 & 0xFF) * scale / 255,
            (word >> 8 & 0xFF) * scale / 255};
}

// A constant node holding value (as many doubles as its channel has).
KxOBJ constant(KxOBJ material, KxCLID channel, KxOBJ q, const KxFLOAT *value) {
    KxOBJ node = make_node(material, channel, kConstant, q);
    if (node) KxSetAttrs(node, kValue, value, KxTAG_END);
    return node;
}

// The constant, glow and illumination nodes.
int convert_constants(KxOBJ material, KxOBJ q, const V3Mat *m) {
    const KxUWORD *w = m->w;
    const KxFLOAT a = w[2] / 100.0, b = a * w[3] / 100.0, d = a - b;
    if (w[2]) {
        const KxCOLOR3 base = {1 - a, 1 - a, 1 - a};
        KxOBJ node = constant(material, KxCOLORCHANNEL_CLID, q, &base.r);
        if (!node) return 0;
        KxSetAttrs(node, KxMNA_Mode, 3, KxTAG_END);
        const KxCOLOR3 reflection = colour_of(m->e[0], d);
        if (!constant(material, KxREFLECTIONCHANNEL_CLID, q, &reflection.r)) return 0;
    }
    if (w[3]) {
        const KxCOLOR3 transparency = colour_of(m->e[1], b);
        const KxFLOAT thickness = 1 - w[5] / 100.0;
        if (!constant(material, KxTRANSPARENCYCHANNEL_CLID, q, &transparency.r) ||
            !constant(material, KxOPTHICKCHANNEL_CLID, q, &thickness))
            return 0;
    }
    if (!black(m->e[2])) {
        const KxCOLOR3 illumination = colour_of(m->e[2], 1);
        if (!constant(material, KxILMCHANNEL_CLID, q, &illumination.r)) return 0;
    }
    if (m->glow && w[9]) {
        const KxFLOAT size = 1 - w[9] / 1000.0, g = 1 - m->glow / 100.0;
        const KxCOLOR3 colour = {g, g, g};
        if (!constant(material, KxGLOWSIZECHANNEL_CLID, q, &size) ||
            !constant(material, KxGLOWCHANNEL_CLID, q, &colour.r))
            return 0;
    }
    if (w[0] && w[1]) {
        auto *light = reinterpret_cast<KxOBJ>(KxSendMsgA(
            material, KxMTM_PHASENODE, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{KxPHASEILLUMINATE_CLID})));
        KxOBJ node = make_node(material, KxILMCHANNEL_CLID, kIllumination, light);
        const char *colour_name = class_name(KxCOLORCHANNEL_CLID);
        if (!node || !colour_name) return 0;
        const KxFLOAT angle = w[0] * 0.5, spread = w[1] / 10.0;
        KxSetAttrs(node, KxINA_Angle, &angle, KxINA_Spread, &spread, KxTAG_END);
        const char *names[] = {colour_name};
        const KxULONG ids[] = {KxCOLORCHANNEL_CLID};
        const KxTAGDATA words[] = {1};
        KxSendMsg(node, KxMNM_INPUTS, KxMNA_InputCount, 1, KxMNA_InputNames, names,
                  KxMNA_InputIds, ids, KxMNA_InputWords, words, KxTAG_END);
        KxSendMsgA(node, KxMNM_CONNECT, 0, 0, nullptr);
    }
    return 1;
}

// A frame number as the image sequence counts them: a double truncated
// toward zero; false when it is no number or beyond 32 bits.
bool frame_of(KxFLOAT v, KxLONG *frame) {
    if (!std::isfinite(v)) return false;
    const KxFLOAT t = std::trunc(v);
    if (t < -2147483648.0 || t > 2147483647.0) return false;
    *frame = static_cast<KxLONG>(t);
    return true;
}

// The image-sequence attributes of a texture or bump node, in one set.
int set_bitmap_attrs(KxOBJ node, const V3Mat *m) {
    KxLONG first, span;
    if (!frame_of(m->first, &first) || !frame_of(m->last - m->first, &span)) return 0;
    const bool pattern = m->pattern[0] != '\0';
    KxSetAttrs(node, 586501, 1, 586500, static_cast<KxTAGDATA>(static_cast<intptr_t>(first)),
               586505, static_cast<KxTAGDATA>(static_cast<intptr_t>(span)), 586506, 1, 586508,
               m->pattern, 586509, pattern ? 2 : 0, 586511, m->texture, 586510, 0, KxTAG_END);
    return 1;
}

// The texture and bump nodes.
int convert_texture(KxOBJ material, KxOBJ q, const V3Mat *m) {
    if (m->texture[0] == '\0') return 1;
    const KxTAGDATA f = m->w[10];
    if (m->w[12] & 0x02) {
        KxOBJ node = make_node(material, KxCOLORCHANNEL_CLID, kTexture, q);
        if (!node) return 0;
        KxSetAttrs(node, 366500, f & 0x40, 366501, f & 0x80, 366502, f & 0x10, 366503, f & 0x20,
                   366504, f & 0x04, 366505, f & 0x08, 366506, f & 0x1000, 366507, f & 0x8000,
                   KxTAG_END);
        if (!set_bitmap_attrs(node, m)) return 0;
    }
    if (m->w[12] & 0x04) {
        KxOBJ node = make_node(material, KxBUMPCHANNEL_CLID, kBump, q);
        const char *colour_name = class_name(KxCOLORCHANNEL_CLID);
        KxTAGDATA names = 0;
        if (KxClassFind(KxCOLORCHANNEL_CLID))
            KxGetClassAttrs(KxCOLORCHANNEL_CLID, KxCHA_SubChannelNames, &names, KxTAG_END);
        const auto *list = reinterpret_cast<const char *const *>(names);
        if (!node || !colour_name || !list || !set_bitmap_attrs(node, m)) return 0;
        const KxFLOAT height = m->bump / 10.0;
        KxSetAttrs(node, 367500, f & 0x10, 367501, f & 0x20, 367502, f & 0x04, 367503, f & 0x08,
                   367504, &height, 367505, 2, 367506, colour_name, 367507, list[0], KxTAG_END);
    }
    return 1;
}

KxTAGDATA send(KxOBJ target, KxULONG msg, KxOBJ argument = nullptr) {
    return KxSendMsgA(target, msg, 0, 0, reinterpret_cast<KxTAG *>(argument));
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int V3MatRead(KxOBJ file, V3ReadContext *ctx) {
    if (!ctx || !file) return -1;
    kx::v3::LeftScope scope;
    V3Mat m;
    if (!read_v3mat_root(file, &m) || !read_v3mat_base(file, &m)) return -1;
    KxOBJ material = KxObjectCreate(KxMATERIAL_CLID, KxRA_Name, m.name, KxTAG_END);
    if (!material) {
        kx::v3::mark_reported();
        return -1;
    }
    KxTAGDATA root = 0;
    KxGetAttrs(material, KxMTA_RootNode, &root, KxTAG_END);
    KxOBJ q = make_node(material, KxCOLORCHANNEL_CLID, kColourNode, reinterpret_cast<KxOBJ>(root));
    if (q) KxSetAttrs(q, KxMNA_Phase, KxPHASESURFACE_CLID, KxTAG_END);
    if (!q || !read_v3mat_std(file, &m) || !read_v3mat_tags(file, &m, material) ||
        !read_v3mat_ext(file, &m) || !convert_constants(material, q, &m) ||
        !convert_texture(material, q, &m)) {
        KxObjectDelete(material);
        return -1;
    }
    send(ctx->materials, KxCNM_BEGINCHANGE);
    send(ctx->materials, KxCNM_ADD, material);
    send(ctx->materials, KxCNM_ENDCHANGE);
    // A material that no target took would be lost.
    if (material->ref_count == 0) KxObjectDelete(material);
    return 1;
}
