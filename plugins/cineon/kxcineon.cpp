// The Cineon image file class kxcineon (856).  The header is kept in the
// object in its written layout (most significant byte first, whatever the
// file's order); a row of the file moves with one read or write and is
// unpacked into, or packed from, a row of 32-bit samples, every channel of
// a pixel side by side, from which each group takes its components.
#include "kxcineon.h"
#include "kxcineon_int.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxplugin.h"
#include "kxiff.h"
#include "kximagefile.h"
#include "kxpixels.h"
#include "kxreader.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

constexpr const char *kModule = "kxcineon";

constexpr KxULONG kMagic = 0x802A5FD7u;
constexpr KxULONG kMagicSwapped = 0xD75F2A80u;
// An undefined float field: positive infinity.
constexpr KxULONG kUndefined = 0x7F800000u;
constexpr size_t kHeaderSize = KxCINEON_HEADERSIZE;
constexpr size_t kGenericSize = KxCINEON_GENERICSIZE;
constexpr int kMaxChannels = KxCINEON_MAXCHANNELS;
// The file image attribute that the image system gives its file classes,
// 0 here.
constexpr KxULONG kImageKind = 207500;

// Header fields and the channel record's.
enum : size_t {
    kOffsetField = 4, kGenericField = 8, kIndustryField = 12, kUserField = 16, kSizeField = 20,
    kVersionField = 24, kChannelCount = 193, kChannelRecords = 196, kRecordSize = 28,
    kWhitePoint = 420, kInterleave = 680, kPacking = 681, kLinePadding = 684, kXOffset = 712,
    kYOffset = 716, kDevicePitch = 972, kGamma = 980, kFilmCodes = 1024, kPrefix = 1028,
    kCount = 1032, kFramePosition = 1068, kFrameRate = 1072,
};
enum : size_t { kDesignator = 1, kBits = 2, kPixels = 4, kLines = 8, kMinData = 12, kMaxData = 20, kMaxQuantity = 24 };

// The 32-bit integer and float fields, whose bytes a file of the other
// order holds reversed.
const std::uint16_t kWideFields[] = {
    0, 4, 8, 12, 16, 20, 420, 424, 428, 432, 436, 440, 444, 448, 684, 688, 712, 716, 972, 976,
    980, 1028, 1032, 1068, 1072};

const KxERRORTEXT error_texts[] = {KxCINEON_ERRORS(KX_ERROR_ENTRY)};

kx::ClassRegistration registration;

struct Group {
    KxLONG components; // 1 or 3
    KxLONG type;       // sample type
    KxLONG slot[3];    // channel of red (or grey), green, blue; -1 when absent
};

struct Cineon {
    KxLONG channels;
    KxLONG colour;          // colour groups
    KxLONG bw;              // black-and-white channels
    KxLONG bits;            // written
    KxLONG width, height;
    KxLONG interleave;
    KxLONG word_bits;       // 8, 16, 32, or 0: the data is not decoded
    KxLONG right_justified;
    KxLONG continuous;      // samples run on across pixels
    KxULONG mask[kMaxChannels];
    KxLONG channel_bits[kMaxChannels];
    double channel_max[kMaxChannels];
    KxLONG groups;
    KxLONG selected;
    KxLONG current_row;     // reading: the row unpacked; writing: the row being gathered
    KxLONG groups_received;
    KxULONG *row;           // width x channels samples, from begin to end
    size_t row_size;        // bytes
    Group group[kMaxChannels];
    KxUBYTE header[kHeaderSize];

    KxLONG writing;
    KxLONG begun;
    KxLONG swapped;         // reading: the file's words are least significant byte first
    KxLONG one_word;        // every pixel is one word (not continuous)
    KxLONG shift[kMaxChannels]; // one word a pixel: each channel's place in it
    std::uint64_t data_offset;
    std::uint64_t padding;  // bytes after each row
    size_t row_bytes;       // a row as stored, without padding
    std::int64_t stream_row; // the row the stream stands at, -1 when not known
    KxUBYTE *packed;        // writing: one row as stored, from begin to end
    size_t packed_size;
    KxOBJ file;
    kx::plugin::Reader in;  // reading: rows as stored are read in place
};

Cineon *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Cineon *>(KxInstData(cl, obj)); }

KxULONG be32(const KxUBYTE *b) {
    return KxULONG{b[0]} << 24 | KxULONG{b[1]} << 16 | KxULONG{b[2]} << 8 | b[3];
}
void put_be32(KxUBYTE *b, KxULONG v) {
    b[0] = static_cast<KxUBYTE>(v >> 24);
    b[1] = static_cast<KxUBYTE>(v >> 16);
    b[2] = static_cast<KxUBYTE>(v >> 8);
    b[3] = static_cast<KxUBYTE>(v);
}
void put_float(KxUBYTE *b, float f) {
    KxULONG v;
    std::memcpy(&v, &f, 4);
    put_be32(b, v);
}

KxULONG field(const Cineon *c, size_t at) { return be32(c->header + at); }
const KxUBYTE *record(const Cineon *c, int k) { return c->header + kChannelRecords + kRecordSize * k; }

// A mask of bits one bits, and 2^bits - 1, for 1 to 32 bits.
KxULONG mask_of(KxLONG bits) { return static_cast<KxULONG>((std::uint64_t{1} << bits) - 1); }

void release_buffers(Cineon *c) {
    if (c->row) KxFreeMem(c->row, static_cast<long>(c->row_size));
    if (c->packed) KxFreeMem(c->packed, static_cast<long>(c->packed_size));
    c->row = nullptr;
    c->packed = nullptr;
    c->row_size = c->packed_size = 0;
    c->begun = 0;
    c->in.release();
}

// ---------------------------------------------------------------------------
// Layout: the words of a row and each group's components

// Words a row of width pixels takes: a pixel starts a new word unless the
// samples run on; a sample starts one when it does not fit the word.  A
// running row repeats its state within at most word bits + 1 pixels, which
// is counted once and multiplied.
std::uint64_t row_words(const Cineon *c, std::uint64_t width) {
    const int wb = c->word_bits;
    std::uint64_t words = 0;
    int pos = wb;
    auto pixel = [&] {
        if (!c->continuous) pos = wb;
        for (int k = 0; k < c->channels; ++k) {
            if (pos + c->channel_bits[k] > wb) {
                ++words;
                pos = 0;
            }
            pos += c->channel_bits[k];
        }
    };
    if (!c->continuous) {
        pixel();
        return words * width;
    }
    std::int64_t seen_at[33];
    std::uint64_t seen_words[33] = {};
    for (std::int64_t &s : seen_at) s = -1;
    for (std::uint64_t x = 0; x < width;) {
        if (seen_at[pos] >= 0) {
            const std::uint64_t period = x - static_cast<std::uint64_t>(seen_at[pos]);
            const std::uint64_t cycles = (width - x) / period;
            words += cycles * (words - seen_words[pos]);
            x += cycles * period;
            for (; x < width; ++x) pixel();
            break;
        }
        seen_at[pos] = static_cast<std::int64_t>(x);
        seen_words[pos] = words;
        pixel();
        ++x;
    }
    return words;
}

// The channels' masks and maxima, each group's sample type, the row's size
// and the places of a pixel that fits one word.
void finish_layout(Cineon *c) {
    int total = 0;
    for (int k = 0; k < c->channels; ++k) {
        c->mask[k] = mask_of(c->channel_bits[k]);
        c->channel_max[k] = static_cast<double>(c->mask[k]);
        total += c->channel_bits[k];
    }
    for (int g = 0; g < c->groups; ++g) {
        KxLONG most = 0;
        for (KxLONG s : c->group[g].slot)
            if (s >= 0 && c->channel_bits[s] > most) most = c->channel_bits[s];
        c->group[g].type = kx::cineon::sample_type(most);
    }
    c->one_word = !c->continuous && c->word_bits > 0 && total <= c->word_bits;
    for (int k = 0, used = 0; c->one_word && k < c->channels; ++k) {
        used += c->channel_bits[k];
        c->shift[k] = c->word_bits - used;
    }
    c->row_bytes = c->word_bits
                       ? static_cast<size_t>(row_words(c, static_cast<std::uint64_t>(c->width)) *
                                             static_cast<std::uint64_t>(c->word_bits / 8))
                       : 0;
}

// Writing: colour groups of channels 3i to 3i + 2, then one group per
// black-and-white channel, every channel of the bits given.  False for
// counts and bits no file can hold.
bool write_layout(Cineon *c) {
    if (c->colour < 0 || c->bw < 0 || c->colour > kMaxChannels || c->bw > kMaxChannels ||
        c->bits < 1 || c->bits > 32)
        return false;
    const KxLONG channels = c->bw + 3 * c->colour;
    if (channels < 1 || channels > kMaxChannels) return false;
    c->channels = channels;
    c->groups = c->colour + c->bw;
    const KxLONG per_pixel = channels * c->bits;
    c->word_bits = per_pixel <= 8 ? 8 : per_pixel <= 16 ? 16 : 32;
    c->continuous = 0;
    c->interleave = 0;
    c->padding = 0;
    for (int k = 0; k < channels; ++k) c->channel_bits[k] = c->bits;
    for (int g = 0; g < c->groups; ++g) {
        Group &grp = c->group[g];
        if (g < c->colour) {
            grp.components = 3;
            for (int i = 0; i < 3; ++i) grp.slot[i] = 3 * g + i;
        } else {
            grp.components = 1;
            grp.slot[0] = 3 * c->colour + (g - c->colour);
            grp.slot[1] = grp.slot[2] = -1;
        }
    }
    if (c->selected >= c->groups) c->selected = 0;
    finish_layout(c);
    return true;
}

// ---------------------------------------------------------------------------
// The header

enum class Verdict { Accepted, NotCineon, Corrupt };

bool seek(KxOBJ f, std::uint64_t at) {
    return KxSendMsg(f, KxFM_SEEK, KxFA_Offset, at, KxFA_Whence, 0, KxTAG_END) == 0;
}
bool read_bytes(KxOBJ f, void *b, size_t n) {
    return KxSendMsg(f, KxFM_READ, KxFA_Buffer, b, KxFA_Length, n, KxTAG_END) != 0;
}
bool write_bytes(KxOBJ f, const void *b, size_t n) {
    return KxSendMsg(f, KxFM_WRITE, KxFA_Buffer, b, KxFA_Length, n, KxTAG_END) != 0;
}

// Reads the header, as far as the image data's offset (the first 1024
// bytes must be there), into the written layout.
Verdict read_header(Cineon *c, std::uint64_t size) {
    KxUBYTE magic[4];
    if (size < 4 || !seek(c->file, 0) || !read_bytes(c->file, magic, 4)) return Verdict::NotCineon;
    const KxULONG m = be32(magic);
    if (m != kMagic && m != kMagicSwapped) return Verdict::NotCineon;
    c->swapped = m == kMagicSwapped;
    if (size < kGenericSize) return Verdict::Corrupt;
    std::memcpy(c->header, magic, 4);
    if (!read_bytes(c->file, c->header + 4, kGenericSize - 4)) return Verdict::Corrupt;
    auto swap_at = [c](size_t at) {
        KxUBYTE *b = c->header + at;
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    };
    if (c->swapped) swap_at(kOffsetField);
    const std::uint64_t offset = field(c, kOffsetField);
    if (offset < kGenericSize || offset > size) return Verdict::Corrupt;
    const size_t held = offset < kHeaderSize ? static_cast<size_t>(offset) : kHeaderSize;
    if (!read_bytes(c->file, c->header + kGenericSize, held - kGenericSize)) return Verdict::Corrupt;
    if (c->swapped) {
        for (std::uint16_t at : kWideFields)
            if (at != kOffsetField && at + 4u <= held) swap_at(at);
        for (int k = 0; k < kMaxChannels; ++k)
            for (size_t at = kPixels; at < kRecordSize; at += 4)
                swap_at(kChannelRecords + kRecordSize * k + at);
    }
    c->data_offset = offset;
    return Verdict::Accepted;
}

// Groups the channels by their designators, as the file lists them.
void group_channels(Cineon *c) {
    c->groups = c->colour = c->bw = 0;
    for (int k = 0; k < c->channels;) {
        const int d = record(c, k)[kDesignator];
        Group &g = c->group[c->groups];
        g.slot[0] = g.slot[1] = g.slot[2] = -1;
        if (d == 0) {
            g.components = 1;
            g.slot[0] = k++;
            ++c->bw;
            ++c->groups;
        } else if (d >= 1 && d <= 3) {
            g.components = 3;
            g.slot[d - 1] = k++;
            for (int more = 0; more < 2 && k < c->channels; ++more) {
                const int e = record(c, k)[kDesignator];
                if (e < 1 || e > 3) break;
                g.slot[e - 1] = k++;
            }
            ++c->colour;
            ++c->groups;
        } else {
            ++k;
        }
    }
}

// The picture the header describes, checked against the file's size.
Verdict describe(Cineon *c, std::uint64_t size) {
    c->channels = c->header[kChannelCount];
    if (c->channels < 1 || c->channels > kMaxChannels) return Verdict::Corrupt;
    const auto width = static_cast<std::int32_t>(be32(record(c, 0) + kPixels));
    const auto height = static_cast<std::int32_t>(be32(record(c, 0) + kLines));
    if (width <= 0 || height <= 0) return Verdict::Corrupt;
    c->width = width;
    c->height = height;
    c->interleave = c->header[kInterleave];
    const int packing = c->header[kPacking];
    c->continuous = (packing & 0x80) != 0;
    switch (packing & 0x7F) {
    case 0: c->word_bits = 0; break;
    case 1: case 2: c->word_bits = 8; break;
    case 3: case 4: c->word_bits = 16; break;
    default: c->word_bits = 32; break;
    }
    c->right_justified = (packing & 0x7F) != 0 && (packing & 1) == 0;
    c->padding = field(c, kLinePadding);
    for (int k = 0; k < c->channels; ++k) {
        const KxLONG bits = record(c, k)[kBits];
        if (bits < 1 || bits > 32 || (c->word_bits && bits > c->word_bits)) return Verdict::Corrupt;
        c->channel_bits[k] = bits;
    }
    group_channels(c);
    finish_layout(c);
    // Every sample takes its bits in any layout, also in those whose rows
    // are not decoded: a picture larger than the data cannot be there.
    const std::uint64_t room = size - c->data_offset;
    std::uint64_t row_bits = 0;
    for (int k = 0; k < c->channels; ++k) row_bits += static_cast<std::uint64_t>(c->channel_bits[k]);
    row_bits *= static_cast<std::uint64_t>(c->width);
    const std::uint64_t room_bits = room > UINT64_MAX / 8 ? UINT64_MAX : room * 8;
    if (static_cast<std::uint64_t>(c->height) > room_bits / row_bits) return Verdict::Corrupt;
    // Rows that are decoded must all be in the file (the last one's padding
    // may be missing).
    if (c->interleave == 0 && c->word_bits) {
        const std::uint64_t stride = c->row_bytes + c->padding;
        if (c->row_bytes > room || (room - c->row_bytes) / stride < static_cast<std::uint64_t>(c->height - 1))
            return Verdict::Corrupt;
    }
    return Verdict::Accepted;
}

// The header of the file being written, in the layout of the reader.
void init_header(Cineon *c) {
    KxUBYTE *h = c->header;
    std::memset(h, 0, kHeaderSize);
    put_be32(h, kMagic);
    put_be32(h + kOffsetField, kHeaderSize);
    put_be32(h + kGenericField, kGenericSize);
    put_be32(h + kIndustryField, kHeaderSize - kGenericSize);
    put_be32(h + kUserField, 0);
    std::memcpy(h + kVersionField, "V4.5", 4);
    h[kChannelCount] = static_cast<KxUBYTE>(c->channels);
    for (int k = 0; k < kMaxChannels; ++k) {
        KxUBYTE *r = h + kChannelRecords + kRecordSize * k;
        r[0] = r[kDesignator] = r[kBits] = 0xFF;
        put_be32(r + kPixels, 0xFFFFFFFFu);
        put_be32(r + kLines, 0xFFFFFFFFu);
        for (size_t at = kMinData; at < kRecordSize; at += 4) put_be32(r + at, kUndefined);
    }
    for (int g = 0; g < c->groups; ++g) {
        const Group &grp = c->group[g];
        for (int i = 0; i < 3; ++i) {
            if (grp.slot[i] < 0) continue;
            const KxLONG k = grp.slot[i];
            KxUBYTE *r = h + kChannelRecords + kRecordSize * k;
            r[0] = 0;
            r[kDesignator] = static_cast<KxUBYTE>(grp.components == 1 ? 0 : i + 1);
            r[kBits] = static_cast<KxUBYTE>(c->channel_bits[k]);
            put_be32(r + kPixels, static_cast<KxULONG>(c->width));
            put_be32(r + kLines, static_cast<KxULONG>(c->height));
            put_float(r + kMinData, 0.0f);
            put_float(r + kMinData + 4, 0.0f);
            put_float(r + kMaxData, static_cast<float>(c->channel_max[k]));
        }
    }
    for (size_t at = kWhitePoint; at < kWhitePoint + 32; at += 4) put_be32(h + at, kUndefined);
    h[kPacking] = static_cast<KxUBYTE>(c->word_bits == 8 ? 1 : c->word_bits == 16 ? 3 : 5);
    put_be32(h + kXOffset, 0xFFFFFFFFu);
    put_be32(h + kYOffset, 0xFFFFFFFFu);
    for (size_t at = kDevicePitch; at <= kGamma; at += 4) put_be32(h + at, kUndefined);
    std::memset(h + kFilmCodes, 0xFF, 4);
    put_be32(h + kPrefix, 0xFFFFFFFFu);
    put_be32(h + kCount, 0xFFFFFFFFu);
    put_be32(h + kFramePosition, 0xFFFFFFFFu);
    put_be32(h + kFrameRate, kUndefined);
}

// ---------------------------------------------------------------------------
// Creation

KxTAGDATA fail_creation(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxULONG *error, KxULONG number) {
    if (error) *error = number;
    KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
    return 0;
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ stream = nullptr;
    const char *name = nullptr;
    KxTAGDATA mode = 0;
    KxULONG *error = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxDFA_FileObject: stream = reinterpret_cast<KxOBJ>(t->value); break;
        case KxDFA_Name: name = reinterpret_cast<const char *>(t->value); break;
        case KxDFA_Mode: mode = t->value; break;
        case KxRA_Error: error = reinterpret_cast<KxULONG *>(t->value); break;
        default: break;
        }
    }
    const bool own_stream = !stream;
    if (own_stream) {
        stream = KxObjectCreate(KxIFF_CLID, KxFA_Name, name, KxFA_Mode, mode == 1 ? "wb" : "rb",
                                KxRA_Error, error, KxTAG_END);
        if (!stream) return 0;
    }
    KxTAG first[] = {{kImageKind, 0}, {KxDFA_FileObject, kx::word(stream)}, {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, first));
    if (!obj) {
        if (own_stream) KxObjectDelete(stream);
        return 0;
    }
    Cineon *c = data_of(cl, obj);
    c->bits = 10;
    c->word_bits = 32;
    c->colour = 1;
    c->bw = 0;
    c->current_row = -1;
    c->stream_row = -1;
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxCINA_Bits) c->bits = static_cast<KxLONG>(t->value);
        if (t->ident == KxCINA_ColourGroups) c->colour = static_cast<KxLONG>(t->value);
        if (t->ident == KxCINA_BWChannels) c->bw = static_cast<KxLONG>(t->value);
    }
    const kx::plugin::FileImage image = kx::plugin::file_image(cl, obj);
    c->file = image.file;
    c->writing = image.writing;
    if (c->writing) {
        // The groups are known before begin, for the questions about them;
        // counts no file can hold are refused at begin.
        write_layout(c);
        return kx::word(obj);
    }

    std::uint64_t size = 0;
    if (!kx::plugin::file_size(c->file, &size)) return fail_creation(cl, obj, p1, error, KxCINERR_NOTCINEON);
    Verdict v = read_header(c, size);
    if (v == Verdict::Accepted) v = describe(c, size);
    if (v != Verdict::Accepted)
        return fail_creation(cl, obj, p1, error, v == Verdict::NotCineon ? KxCINERR_NOTCINEON : KxCINERR_CORRUPT);
    KxInherit(cl, obj, KxRM_SET, KxIDA_Width, c->width, KxIDA_Height, c->height, KxTAG_END);
    return kx::word(obj);
}

// ---------------------------------------------------------------------------
// Begin and end

KX_HANDLER KxTAGDATA KxBegin(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxIDM_BEGIN, p1, p2, tags)) return 0;
    Cineon *c = data_of(cl, obj);
    release_buffers(c);
    c->current_row = -1;
    c->groups_received = 0;
    const kx::plugin::FileImage image = kx::plugin::file_image(cl, obj);
    c->file = image.file;
    if (!c->file) return 0;
    if (c->writing) {
        c->width = image.width;
        c->height = image.height;
        if (!write_layout(c)) return 0;
        init_header(c);
        if (!seek(c->file, 0) || !write_bytes(c->file, c->header, kHeaderSize)) return 0;
        c->data_offset = kHeaderSize;
        c->stream_row = 0;
    } else {
        if (!seek(c->file, c->data_offset)) return 0;
        c->stream_row = 0;
        // Rows that are never decoded need no buffers.
        if (c->interleave != 0 || !c->word_bits) {
            c->begun = 1;
            return kx::word(obj);
        }
    }
    const std::uint64_t samples = static_cast<std::uint64_t>(c->width) * static_cast<std::uint64_t>(c->channels);
    if (samples > static_cast<std::uint64_t>(LONG_MAX) / sizeof(KxULONG)) return 0;
    c->row_size = static_cast<size_t>(samples) * sizeof(KxULONG);
    c->row = static_cast<KxULONG *>(KxAllocMem(static_cast<long>(c->row_size), KxMEMF_CLEAR));
    bool ready = c->row != nullptr;
    if (c->writing) {
        c->packed_size = c->row_bytes;
        c->packed = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(c->packed_size), KxMEMF_CLEAR));
        ready = ready && c->packed;
    } else {
        // The buffer holds a whole row, so that every row is read in place.
        const size_t capacity = c->row_bytes > kx::plugin::kRowsBuffer ? c->row_bytes : kx::plugin::kRowsBuffer;
        ready = ready && c->in.attach(c->file, capacity);
    }
    if (!ready) {
        release_buffers(c);
        return 0;
    }
    c->begun = 1;
    return kx::word(obj);
}

// The file's length, at offset 20 of the header; false when it cannot be
// found, does not fit the field or cannot be written.
bool patch_size(Cineon *c) {
    if (KxSendMsg(c->file, KxFM_SEEK, KxFA_Offset, 0, KxFA_Whence, 2, KxTAG_END) != 0) return false;
    const auto length = static_cast<std::int64_t>(KxFileCall(c->file, KxFM_TELL, 0));
    if (length < 0 || length > 0xFFFFFFFFll) return false;
    put_be32(c->header + kSizeField, static_cast<KxULONG>(length));
    c->stream_row = -1;
    return seek(c->file, kSizeField) && write_bytes(c->file, c->header + kSizeField, 4);
}

KX_HANDLER KxTAGDATA KxEnd(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    Cineon *c = data_of(cl, obj);
    const bool patched = !c->writing || !c->begun || patch_size(c);
    release_buffers(c);
    const KxTAGDATA answer = KxInheritA(cl, obj, KxIDM_END, p1, p2, tags);
    return patched ? answer : 0;
}

// ---------------------------------------------------------------------------
// Words

template <int Bytes, bool Swapped> KxULONG load(const KxUBYTE *p) {
    if constexpr (Bytes == 1) return p[0];
    else if constexpr (Bytes == 2) return Swapped ? KxULONG(p[1]) << 8 | p[0] : KxULONG(p[0]) << 8 | p[1];
    else {
        KxULONG v;
        std::memcpy(&v, p, 4);
        return Swapped ? v : __builtin_bswap32(v);
    }
}

template <int Bytes> void store(KxUBYTE *p, KxULONG v) {
    if constexpr (Bytes == 1) p[0] = static_cast<KxUBYTE>(v);
    else if constexpr (Bytes == 2) {
        p[0] = static_cast<KxUBYTE>(v >> 8);
        p[1] = static_cast<KxUBYTE>(v);
    } else {
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
    }
}

// Pixels of one word each, N channels known at compile time (0: any).
// Locals throughout: a store through out may otherwise be taken to change
// the object's fields.
template <int Bytes, bool Swapped, int N> void unpack_words(Cineon *c, const KxUBYTE *p) {
    KxULONG *out = c->row;
    const KxLONG width = c->width;
    KxLONG shift[kMaxChannels];
    KxULONG mask[kMaxChannels];
    for (int k = 0; k < c->channels; ++k) {
        shift[k] = c->shift[k];
        mask[k] = c->mask[k];
    }
    if constexpr (N > 0) {
        [&]<int... K>(std::integer_sequence<int, K...>) {
            const KxLONG sh[] = {shift[K]...};
            const KxULONG m[] = {mask[K]...};
            for (KxLONG x = 0; x < width; ++x, p += Bytes, out += N) {
                const KxULONG w = load<Bytes, Swapped>(p);
                ((out[K] = (w >> sh[K]) & m[K]), ...);
            }
        }(std::make_integer_sequence<int, N>{});
    } else {
        const int n = c->channels;
        for (KxLONG x = 0; x < width; ++x, p += Bytes) {
            const KxULONG w = load<Bytes, Swapped>(p);
            for (int k = 0; k < n; ++k) *out++ = (w >> shift[k]) & mask[k];
        }
    }
}

template <int Bytes, bool Swapped> void unpack(Cineon *c, const KxUBYTE *p) {
    KxULONG *out = c->row;
    const int n = c->channels;
    if (c->one_word) {
        switch (n) {
        case 1: return unpack_words<Bytes, Swapped, 1>(c, p);
        case 3: return unpack_words<Bytes, Swapped, 3>(c, p);
        case 4: return unpack_words<Bytes, Swapped, 4>(c, p);
        default: return unpack_words<Bytes, Swapped, 0>(c, p);
        }
    }
    const int wb = Bytes * 8;
    KxULONG word = 0;
    int pos = wb;
    for (KxLONG x = 0, width = c->width; x < width; ++x) {
        if (!c->continuous) pos = wb;
        for (int k = 0; k < n; ++k) {
            const int b = c->channel_bits[k];
            if (pos + b > wb) {
                word = load<Bytes, Swapped>(p);
                p += Bytes;
                pos = 0;
            }
            *out++ = static_cast<KxULONG>(std::uint64_t{word} >> (wb - pos - b)) & c->mask[k];
            pos += b;
        }
    }
}

template <int Bytes> void pack(Cineon *c) {
    KxUBYTE *p = c->packed;
    const KxULONG *in = c->row;
    const int n = c->channels;
    if (c->one_word) {
        KxLONG shift[kMaxChannels];
        KxULONG mask[kMaxChannels];
        for (int k = 0; k < n; ++k) {
            shift[k] = c->shift[k];
            mask[k] = c->mask[k];
        }
        for (KxLONG x = 0, width = c->width; x < width; ++x, p += Bytes) {
            KxULONG w = 0;
            for (int k = 0; k < n; ++k) w |= (*in++ & mask[k]) << shift[k];
            store<Bytes>(p, w);
        }
        return;
    }
    const int wb = Bytes * 8;
    std::uint64_t word = 0;
    int pos = 0;
    for (KxLONG x = 0, width = c->width; x < width; ++x) {
        for (int k = 0; k < n; ++k) {
            const int b = c->channel_bits[k];
            if (pos + b > wb) {
                store<Bytes>(p, static_cast<KxULONG>(word));
                p += Bytes;
                word = 0;
                pos = 0;
            }
            word |= std::uint64_t{*in++ & c->mask[k]} << (wb - pos - b);
            pos += b;
        }
        if (!c->continuous && pos) {
            store<Bytes>(p, static_cast<KxULONG>(word));
            p += Bytes;
            word = 0;
            pos = 0;
        }
    }
    if (pos) store<Bytes>(p, static_cast<KxULONG>(word));
}

void unpack_row(Cineon *c, const KxUBYTE *stored) {
    switch (c->word_bits) {
    case 8: return unpack<1, false>(c, stored);
    case 16: return c->swapped ? unpack<2, true>(c, stored) : unpack<2, false>(c, stored);
    default: return c->swapped ? unpack<4, true>(c, stored) : unpack<4, false>(c, stored);
    }
}

void pack_row(Cineon *c) {
    switch (c->word_bits) {
    case 8: return pack<1>(c);
    case 16: return pack<2>(c);
    default: return pack<4>(c);
    }
}

// ---------------------------------------------------------------------------
// Rows

// The stream at the start of a row: rows have one size, so any row is found.
bool stream_at(Cineon *c, KxLONG row) {
    if (c->stream_row == row) return true;
    c->stream_row = -1;
    const std::uint64_t at = c->data_offset + static_cast<std::uint64_t>(row) * (c->row_bytes + c->padding);
    if (!seek(c->file, at)) return false;
    c->stream_row = row;
    return true;
}

bool rows_decoded(const Cineon *c) {
    if (c->interleave == 1) {
        KX_ERROR(kModule, "Line Interleave not supported yet");
        return false;
    }
    if (c->interleave == 2) {
        KX_ERROR(kModule, "Channel Interleave not supported yet");
        return false;
    }
    return c->interleave == 0 && c->word_bits != 0;
}

bool row_in_picture(const Cineon *c, KxTAGDATA row) {
    return c->begun && row < static_cast<KxTAGDATA>(c->height) && c->selected < c->groups;
}

// Left shifts that give each component its place in the group's type.
struct Place {
    KxLONG slot[3];
    int shift[3];
    double max[3];
};

Place place_of(const Cineon *c, const Group &g) {
    const int top = g.type == KxSAMPLE_BYTE ? 8 : g.type == KxSAMPLE_U12IN16 ? 12 : 16;
    Place p{};
    for (int i = 0; i < g.components; ++i) {
        p.slot[i] = g.slot[i];
        const KxLONG b = g.slot[i] >= 0 ? c->channel_bits[g.slot[i]] : top;
        p.shift[i] = b < top ? static_cast<int>(top - b) : 0;
        p.max[i] = g.slot[i] >= 0 ? c->channel_max[g.slot[i]] : 1.0;
    }
    return p;
}

template <class T> void to_raw(const Cineon *c, const Group &g, void *out) {
    const Place pl = place_of(c, g);
    T *d = static_cast<T *>(out);
    const KxULONG *s = c->row;
    const int n = g.components;
    // The common picture: a colour group of three channels of one size.
    if constexpr (!std::is_same_v<T, double>) {
        if (n == 3 && pl.slot[0] >= 0 && pl.slot[1] >= 0 && pl.slot[2] >= 0 &&
            pl.shift[0] == pl.shift[1] && pl.shift[1] == pl.shift[2]) {
            const KxLONG r = pl.slot[0], gr = pl.slot[1], b = pl.slot[2], stride = c->channels;
            const int sh = pl.shift[0];
            for (KxLONG x = 0, width = c->width; x < width; ++x, s += stride, d += 3) {
                d[0] = static_cast<T>(s[r] << sh);
                d[1] = static_cast<T>(s[gr] << sh);
                d[2] = static_cast<T>(s[b] << sh);
            }
            return;
        }
    }
    const KxLONG stride = c->channels;
    for (KxLONG x = 0, width = c->width; x < width; ++x, s += stride) {
        for (int i = 0; i < n; ++i) {
            const KxLONG k = pl.slot[i];
            if constexpr (std::is_same_v<T, double>)
                *d++ = k < 0 ? 0.0 : s[k] / pl.max[i];
            else
                *d++ = k < 0 ? T(0) : static_cast<T>(s[k] << pl.shift[i]);
        }
    }
}

// The common picture, three channels in one 32-bit word a pixel, has its
// colour group of 16-bit samples made straight from the row as stored, in
// one pass; false for any other.
bool packed_to_words(const Cineon *c, const Group &g, const KxUBYTE *p, KxUWORD *d) {
    const Place pl = place_of(c, g);
    if (!c->one_word || c->word_bits != 32 || c->channels != 3 || g.components != 3 ||
        g.type != KxSAMPLE_U12IN16)
        return false;
    KxULONG shift[3], mask[3];
    for (int i = 0; i < 3; ++i) {
        const KxLONG k = pl.slot[i];
        if (k < 0 || pl.shift[i] != pl.shift[0] || (c->mask[k] << pl.shift[0]) > 0xFFFFu) return false;
        shift[i] = static_cast<KxULONG>(c->shift[k]);
        mask[i] = c->mask[k];
    }
    kx::plugin::fields_to_words(p, c->swapped != 0, shift, mask, pl.shift[0], d, static_cast<size_t>(c->width));
    return true;
}

template <class T> void from_raw(Cineon *c, const Group &g, const void *in) {
    const Place pl = place_of(c, g);
    const T *s = static_cast<const T *>(in);
    KxULONG *d = c->row;
    const int n = g.components;
    const KxLONG stride = c->channels;
    for (KxLONG x = 0, width = c->width; x < width; ++x, d += stride, s += n) {
        for (int i = 0; i < n; ++i) {
            const KxLONG k = pl.slot[i];
            if (k < 0) continue;
            if constexpr (std::is_same_v<T, double>) {
                const double v = s[i] >= 0.0 ? (s[i] <= 1.0 ? s[i] : 1.0) : 0.0; // NaN reads as 0
                d[k] = static_cast<KxULONG>(v * pl.max[i]);
            } else {
                d[k] = static_cast<KxULONG>(s[i]) >> pl.shift[i];
            }
        }
    }
}

KX_HANDLER KxTAGDATA KxGetRowRaw(KxCLASS *cl, KxOBJ obj, KxTAGDATA row, KxTAGDATA, KxTAG *tags) {
    void *out = tags;
    Cineon *c = data_of(cl, obj);
    if (c->writing || !out || !row_in_picture(c, row) || !rows_decoded(c)) return 0;
    const auto r = static_cast<KxLONG>(row);
    const Group &g = c->group[c->selected];
    if (r != c->current_row) {
        c->current_row = -1;
        const KxUBYTE *stored = c->in.view_at(
            c->data_offset + static_cast<std::uint64_t>(r) * (c->row_bytes + c->padding), c->row_bytes);
        if (!stored) return 0;
        // The unpacked row is not kept then: another group of this row
        // reads it again.
        // A file cut while it is read gives no row from then on.
        if (packed_to_words(c, g, stored, static_cast<KxUWORD *>(out)))
            return c->in.intact() ? kx::word(obj) : 0;
        unpack_row(c, stored);
        if (!c->in.intact()) return 0;
        c->current_row = r;
    }
    switch (g.type) {
    case KxSAMPLE_BYTE: to_raw<KxUBYTE>(c, g, out); break;
    case KxSAMPLE_U12IN16: to_raw<KxUWORD>(c, g, out); break;
    case KxSAMPLE_U16IN32: to_raw<KxULONG>(c, g, out); break;
    default: to_raw<double>(c, g, out); break;
    }
    return kx::word(obj);
}

// A row goes to the file, at its place, once every group has delivered it.
KX_HANDLER KxTAGDATA KxSetRowRaw(KxCLASS *cl, KxOBJ obj, KxTAGDATA row, KxTAGDATA, KxTAG *tags) {
    const void *in = tags;
    Cineon *c = data_of(cl, obj);
    if (!c->writing || !in || !row_in_picture(c, row)) return 0;
    const auto r = static_cast<KxLONG>(row);
    if (r != c->current_row) {
        c->groups_received = 0;
        c->current_row = r;
    }
    const Group &g = c->group[c->selected];
    switch (g.type) {
    case KxSAMPLE_BYTE: from_raw<KxUBYTE>(c, g, in); break;
    case KxSAMPLE_U12IN16: from_raw<KxUWORD>(c, g, in); break;
    case KxSAMPLE_U16IN32: from_raw<KxULONG>(c, g, in); break;
    default: from_raw<double>(c, g, in); break;
    }
    if (++c->groups_received < c->groups) return kx::word(obj);
    c->groups_received = 0;
    c->current_row = -1;
    pack_row(c);
    if (!stream_at(c, r) || !write_bytes(c->file, c->packed, c->row_bytes)) {
        c->stream_row = -1;
        return 0;
    }
    c->stream_row = r + 1;
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxSelectChannel(Cineon *c, KxLONG selector) {
    if (selector == 0) return 0;
    const int components = selector > 0 ? 3 : 1;
    const KxLONG wanted = selector > 0 ? selector - 1 : ~selector;
    for (KxLONG g = 0, seen = 0; g < c->groups; ++g) {
        if (c->group[g].components != components) continue;
        if (seen++ == wanted) {
            c->selected = g;
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Attributes and the dispatcher

using kx::put;

KxTAGDATA maximum_of(KxLONG type) {
    switch (type) {
    case KxSAMPLE_BYTE: return 255;
    case KxSAMPLE_U12IN16: return 4095;
    case KxSAMPLE_U16IN32: return 65535;
    default: return 1;
    }
}

KX_HANDLER KxTAGDATA KxGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const Cineon *c = data_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [c](KxTAG *tag) {
        const Group *g = c->selected < c->groups ? &c->group[c->selected] : nullptr;
        switch (tag->ident) {
        case KxIDA_Components: put(tag, g ? kx::word(g->components) : 0); return true;
        case KxIDA_SampleType: put(tag, g ? kx::word(g->type) : KxSAMPLE_BYTE); return true;
        case KxIDA_Maximum: put(tag, maximum_of(g ? g->type : KxSAMPLE_BYTE)); return true;
        case KxIDA_FillsRow: put(tag, 1); return true;
        case KxCINA_Bits: put(tag, kx::word(c->bits)); return true;
        case KxCINA_ColourGroups: put(tag, kx::word(c->colour)); return true;
        case KxCINA_BWChannels: put(tag, kx::word(c->bw)); return true;
        default: return false;
        }
    });
}

void release(KxCLASS *cl, KxOBJ obj) { release_buffers(data_of(cl, obj)); }

KxTAGDATA attributes(KxCLASS *cl, KxOBJ obj, KxULONG, KxTAG *tags) { return KxGet(cl, obj, tags); }

KxTAGDATA own(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg != KxCINM_SELECTCHANNEL) return KxInheritA(cl, obj, msg, p1, p2, tags);
    return KxSelectChannel(data_of(cl, obj), static_cast<KxLONG>(reinterpret_cast<intptr_t>(tags)));
}

const kx::plugin::FileImageClass cineon_class = {
    registration, KxCreate, release, attributes, false, KxBegin, KxEnd, KxSetRowRaw, KxGetRowRaw, own};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterCineonClass(KxAPP *app) {
    return kx::plugin::register_image_file_class(
        registration, app, KxCINEON_CLID, KxCINERR_NOTCINEON, error_texts,
        [](KxLOCALESTR *) {
            return KxClassCreate(KxDTFILE_CLID, KxCINEON_CLID, kx::plugin::image_dispatch<cineon_class>, sizeof(Cineon), KxTAG_END);
        },
        KxRegisterIFFClass);
}
