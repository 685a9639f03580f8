// The Targa image file class kxtga (536): uncompressed (type 2) and
// run-length coded (type 10) true-colour files of 24 or 32 bits per pixel.
// Raw rows are red, green, blue bytes for the colour group and one alpha
// byte per pixel for the alpha group, left to right, row 0 at the top.
#include "kxtga.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxplugin.h"
#include "kximagefile.h"
#include "kxpixels.h"
#include "kxreader.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr KxLONG kColour = 1;
constexpr KxLONG kAlpha = 0;
constexpr std::uint64_t kHeaderSize = 18;
constexpr int kTypeRaw = 2;
constexpr int kTypeRle = 10;

const KxERRORTEXT error_texts[] = {KxTGA_ERRORS(KX_ERROR_ENTRY)};

kx::ClassRegistration registration;

// Where a file row of run-length data begins: the file position of the
// packet it begins in times kPacketPixels, plus the pixels of that packet
// that the rows before took.
constexpr std::uint64_t kPacketPixels = 128;

struct Tga {
    kx::plugin::FileImage image; // file, mode and size, as the base has them
    KxLONG group;       // kColour or kAlpha
    KxLONG alpha;       // nonzero: 4 bytes per pixel
    KxLONG rle;         // the file is run-length coded
    KxLONG pixel_bytes; // 4 with alpha, else 3
    size_t row_bytes;
    KxLONG colour_row;  // reading: the row held; writing: last colour row stored
    KxLONG alpha_row;   // writing: last alpha row stored
    KxLONG x_step;      // -1: pixels run right to left in the file
    KxLONG y_step;      // +1: rows run top to bottom in the file
    KxLONG begun;       // between begin and end
    const KxUBYTE *row; // the row held: in the buffer, or in the reader's
    KxUBYTE *buffer;    // writing and run-length: one row
    size_t buffer_size;
    std::uint64_t *starts; // run-length: where each file row begins
    size_t starts_size;
    KxLONG complete;       // run-length: file rows whose data is all there
    kx::plugin::Reader in;
};

Tga *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Tga *>(KxInstData(cl, obj)); }

KxUWORD le16(const KxUBYTE *b) { return static_cast<KxUWORD>(b[0] | b[1] << 8); }

void release_buffers(Tga *t) {
    if (t->buffer) KxFreeMem(t->buffer, static_cast<long>(t->buffer_size));
    if (t->starts) KxFreeMem(t->starts, static_cast<long>(t->starts_size));
    t->starts = nullptr;
    t->starts_size = 0;
    t->buffer = nullptr;
    t->row = nullptr;
    t->buffer_size = 0;
    t->begun = 0;
    t->in.release();
}

// ---------------------------------------------------------------------------
// Creation: in read mode the header must be one this class reads, and the
// file must be able to hold the pixels it announces.

enum class Verdict { Accepted, NotTarga, Truncated };

Verdict read_header(Tga *t) {
    KxUBYTE h[kHeaderSize];
    if (!KxSendMsg(t->image.file, KxFM_READ, KxFA_Buffer, h, KxFA_Length, sizeof h, KxTAG_END))
        return Verdict::NotTarga;
    const int depth = h[16];
    if (h[0] != 0 || h[1] != 0 || (h[2] != kTypeRaw && h[2] != kTypeRle) ||
        (depth != 24 && depth != 32))
        return Verdict::NotTarga;
    t->image.width = le16(h + 12);
    t->image.height = le16(h + 14);
    t->alpha = depth == 32;
    t->rle = h[2] == kTypeRle;
    t->x_step = h[17] & 0x10 ? -1 : 1;
    t->y_step = h[17] & 0x20 ? 1 : -1;
    if (t->image.width == 0 || t->image.height == 0) return Verdict::NotTarga;

    // The sizes against the file: every pixel stored, or for run-length data
    // at least one packet per 128 pixels.
    std::uint64_t file_size = 0;
    if (!kx::plugin::file_size(t->image.file, &file_size)) return Verdict::Truncated;
    const std::uint64_t pixels = static_cast<std::uint64_t>(t->image.width) * t->image.height;
    const std::uint64_t bytes = t->alpha ? 4 : 3;
    const std::uint64_t least = t->rle ? (pixels + 127) / 128 * (1 + bytes) : pixels * bytes;
    if (file_size < kHeaderSize + least) return Verdict::Truncated;
    return Verdict::Accepted;
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Tga *t = data_of(cl, obj);
    KxULONG *error = nullptr;
    for (KxTAG *tag : kx::Tags(tags)) {
        if (tag->ident == KxTGAA_Alpha) t->alpha = tag->value != 0;
        if (tag->ident == KxRA_Error) error = reinterpret_cast<KxULONG *>(tag->value);
    }
    t->group = kColour;
    t->colour_row = t->alpha_row = -1;
    t->image = kx::plugin::file_image(cl, obj);
    if (t->image.writing) return kx::word(obj);

    Verdict v = read_header(t);
    if (v == Verdict::Accepted &&
        KxSendMsg(t->image.file, KxFM_SEEK, KxFA_Offset, 0, KxFA_Whence, 0, KxTAG_END) != 0)
        v = Verdict::Truncated;
    if (v != Verdict::Accepted) {
        if (error) *error = v == Verdict::NotTarga ? KxTGAERR_NOTTARGA : KxFERR_TRUNCATED;
        // The own part holds nothing yet: the levels below release theirs.
        KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    KxInherit(cl, obj, KxRM_SET, KxIDA_Width, t->image.width, KxIDA_Height, t->image.height, KxTAG_END);
    return kx::word(obj);
}

// ---------------------------------------------------------------------------
// Run-length decoding

void fill_pixels(KxUBYTE *out, const KxUBYTE *pixel, KxLONG n, KxLONG bytes) {
    if (bytes == 4) {
        std::uint32_t v;
        std::memcpy(&v, pixel, 4);
        for (KxLONG i = 0; i < n; ++i) std::memcpy(out + 4 * i, &v, 4);
    } else {
        for (KxLONG i = 0; i < n; ++i, out += 3) {
            out[0] = pixel[0];
            out[1] = pixel[1];
            out[2] = pixel[2];
        }
    }
}

// One pass over the packets at begin: where each file row begins, and how
// many rows the data holds whole.  False when the data is damaged: a packet
// runs on past the last row.  Data that ends early leaves the rows after
// it without a start; a bottom-up file, whose first row asked for is the
// last one stored, is then refused at once.
bool find_row_starts(Tga *t) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(t->pixel_bytes);
    const KxLONG width = t->image.width, height = t->image.height;
    std::uint64_t at = kHeaderSize;
    KxLONG row = 0, x = 0;
    t->complete = 0;
    while (row < height) {
        const KxUBYTE *h = t->in.view_at(at, 1);
        if (!h) break;
        const KxLONG n = (*h & 0x7f) + 1;
        const std::uint64_t length = 1 + (*h & 0x80 ? bytes : static_cast<std::uint64_t>(n) * bytes);
        if (length > t->in.size - at) break;
        for (KxLONG used = 0; used < n;) {
            if (row == height) return false; // past the last row
            if (x == 0) t->starts[row] = at * kPacketPixels + static_cast<std::uint64_t>(used);
            const KxLONG take = n - used < width - x ? n - used : width - x;
            used += take;
            x += take;
            if (x == width) {
                x = 0;
                ++row;
            }
        }
        at += length;
    }
    t->complete = row;
    return t->in.intact() && (t->y_step > 0 || row == height);
}

// Decodes file row `row` into the row buffer from where it begins.  The
// packets were measured at begin; false when the data ends first.
bool decode_row(Tga *t, KxLONG row) {
    if (row >= t->complete) return false;
    const KxLONG bytes = t->pixel_bytes;
    std::uint64_t at = t->starts[row] / kPacketPixels;
    auto used = static_cast<KxLONG>(t->starts[row] % kPacketPixels);
    for (KxLONG x = 0; x < t->image.width; used = 0) {
        const KxUBYTE *h = t->in.view_at(at, 1);
        if (!h) return false;
        const bool repeat = *h & 0x80;
        const KxLONG left = (*h & 0x7f) + 1 - used;
        const KxLONG n = left < t->image.width - x ? left : t->image.width - x;
        KxUBYTE *out = t->buffer + static_cast<size_t>(x) * static_cast<size_t>(bytes);
        if (repeat) {
            const KxUBYTE *pixel = t->in.view_at(at + 1, static_cast<size_t>(bytes));
            if (!pixel) return false;
            fill_pixels(out, pixel, n, bytes);
            at += 1 + static_cast<std::uint64_t>(bytes);
        } else {
            const size_t skip = static_cast<size_t>(used) * static_cast<size_t>(bytes);
            const size_t take = static_cast<size_t>(n) * static_cast<size_t>(bytes);
            const KxUBYTE *pixels = t->in.view_at(at + 1 + skip, take);
            if (!pixels) return false;
            std::memcpy(out, pixels, take);
            at += 1 + static_cast<std::uint64_t>(left + used) * static_cast<std::uint64_t>(bytes);
        }
        x += n;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Begin and end

KX_HANDLER KxTAGDATA KxBegin(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxIDM_BEGIN, p1, p2, tags)) return 0;
    Tga *t = data_of(cl, obj);
    t->image = kx::plugin::file_image(cl, obj);
    if (!t->image.file || t->image.width <= 0 || t->image.height <= 0) return 0;
    // A header holds 16-bit sizes: larger pictures cannot be written.
    if (t->image.writing && (t->image.width > KxTGA_MAXSIZE || t->image.height > KxTGA_MAXSIZE)) return 0;
    t->pixel_bytes = t->alpha ? 4 : 3;
    t->row_bytes = static_cast<size_t>(t->image.width) * static_cast<size_t>(t->pixel_bytes);

    release_buffers(t);
    // Uncompressed rows are read in place in the reader; others need a row
    // of their own, and run-length rows where each of them begins.
    if (t->image.writing || t->rle) {
        t->buffer = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(t->row_bytes), KxMEMF_CLEAR));
        if (!t->buffer) return 0;
        t->buffer_size = t->row_bytes;
        t->row = t->buffer;
    }
    if (!t->image.writing && t->rle) {
        const size_t size = sizeof *t->starts * static_cast<size_t>(t->image.height);
        t->starts = static_cast<std::uint64_t *>(KxAllocMem(static_cast<long>(size), 0));
        if (!t->starts) return 0;
        t->starts_size = size;
    }
    t->colour_row = t->alpha_row = -1;

    if (t->image.writing) {
        KxUBYTE h[kHeaderSize] = {};
        h[2] = kTypeRaw;
        h[12] = static_cast<KxUBYTE>(t->image.width);
        h[13] = static_cast<KxUBYTE>(t->image.width >> 8);
        h[14] = static_cast<KxUBYTE>(t->image.height);
        h[15] = static_cast<KxUBYTE>(t->image.height >> 8);
        h[16] = t->alpha ? 32 : 24;
        h[17] = 0x20;
        if (!KxSendMsg(t->image.file, KxFM_WRITE, KxFA_Buffer, h, KxFA_Length, sizeof h, KxTAG_END))
            return 0;
        t->begun = 1;
        return kx::word(obj);
    }
    // The buffer holds a whole row, so that rows are read in place.
    const size_t capacity = t->row_bytes > kx::plugin::kRowsBuffer ? t->row_bytes : kx::plugin::kRowsBuffer;
    if (!t->in.attach(t->image.file, capacity) || (t->rle && !find_row_starts(t))) return 0;
    t->begun = 1;
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxEnd(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer = KxInheritA(cl, obj, KxIDM_END, p1, p2, tags);
    release_buffers(data_of(cl, obj));
    return answer;
}

// ---------------------------------------------------------------------------
// Rows

// Makes file row `row` (numbered from the top) the row held.
bool fetch_row(Tga *t, KxLONG row) {
    const KxLONG file_row = t->y_step < 0 ? t->image.height - 1 - row : row;
    if (t->rle) {
        t->row = t->buffer;
        return decode_row(t, file_row);
    }
    t->row = t->in.view_at(kHeaderSize + static_cast<std::uint64_t>(file_row) * t->row_bytes,
                           t->row_bytes);
    return t->row != nullptr;
}

// Rows stored left to right go through the shared vector loops; the rare
// right-to-left rows pixel by pixel.
void colour_from_file(const Tga *t, KxUBYTE *out) {
    const KxLONG bytes = t->pixel_bytes;
    const KxUBYTE *s = t->row;
    const auto pixels = static_cast<size_t>(t->image.width);
    if (t->x_step > 0) {
        if (bytes == 4) return kx::plugin::bgra_to_rgb(s, out, pixels);
        return kx::plugin::bgr_to_rgb(s, out, pixels);
    }
    s += (pixels - 1) * static_cast<size_t>(bytes);
    for (KxLONG x = 0; x < t->image.width; ++x, s -= bytes, out += 3) {
        out[0] = s[2];
        out[1] = s[1];
        out[2] = s[0];
    }
}

void alpha_from_file(const Tga *t, KxUBYTE *out) {
    const auto pixels = static_cast<size_t>(t->image.width);
    if (t->x_step > 0) return kx::plugin::fourth_bytes(t->row, out, pixels);
    const KxUBYTE *s = t->row + (pixels - 1) * 4 + 3;
    for (KxLONG x = 0; x < t->image.width; ++x, s -= 4) out[x] = *s;
}

bool row_in_picture(const Tga *t, KxTAGDATA row) {
    return t->begun && row < static_cast<KxTAGDATA>(t->image.height);
}

KX_HANDLER KxTAGDATA KxGetRowRaw(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA, KxTAG *tags) {
    void *out = tags;
    Tga *t = data_of(cl, obj);
    if (t->image.writing || !out || !row_in_picture(t, p1)) return 0;
    const auto row = static_cast<KxLONG>(p1);
    if (row != t->colour_row) {
        if (!fetch_row(t, row)) {
            t->colour_row = -1;
            return 0;
        }
        t->colour_row = row;
    }
    if (t->group == kColour)
        colour_from_file(t, static_cast<KxUBYTE *>(out));
    else if (t->group == kAlpha && t->alpha)
        alpha_from_file(t, static_cast<KxUBYTE *>(out));
    // A file cut while it is read gives no row from then on.
    if (!t->in.intact()) {
        t->colour_row = -1;
        return 0;
    }
    return kx::word(obj);
}

// A row goes to the file once all its groups are in: colour, and alpha when
// pixels carry it.  Rows are appended in the order they complete.
KX_HANDLER KxTAGDATA KxSetRowRaw(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA, KxTAG *tags) {
    const void *in = tags;
    Tga *t = data_of(cl, obj);
    if (!t->image.writing || !in || !row_in_picture(t, p1)) return 0;
    const auto row = static_cast<KxLONG>(p1);
    const auto *s = static_cast<const KxUBYTE *>(in);
    const KxLONG bytes = t->pixel_bytes;
    KxUBYTE *d = t->buffer;
    if (t->group == kColour) {
        for (KxLONG x = 0; x < t->image.width; ++x, s += 3, d += bytes) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
        t->colour_row = row;
    } else if (t->group == kAlpha && t->alpha) {
        for (KxLONG x = 0; x < t->image.width; ++x) d[4 * x + 3] = s[x];
        t->alpha_row = row;
    } else {
        return kx::word(obj);
    }
    if (t->colour_row != row || (t->alpha && t->alpha_row != row)) return kx::word(obj);
    return KxSendMsg(t->image.file, KxFM_WRITE, KxFA_Buffer, t->buffer, KxFA_Length, t->row_bytes,
                     KxTAG_END)
               ? kx::word(obj)
               : 0;
}

// ---------------------------------------------------------------------------
// Attributes and the dispatcher

using kx::put;

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    Tga *t = data_of(cl, obj);
    if (msg == KxRM_SET)
        return kx::walk_attrs(cl, obj, msg, tags, [t](KxTAG *tag) {
            if (tag->ident != KxTGAA_Alpha) return false;
            t->alpha = tag->value != 0;
            return true;
        });
    return kx::walk_attrs(cl, obj, msg, tags, [t](KxTAG *tag) {
        switch (tag->ident) {
        case KxIDA_Components: put(tag, t->group == kColour ? 3 : 1); return true;
        case KxIDA_SampleType: put(tag, KxSAMPLE_BYTE); return true;
        // The alpha group of pixels without alpha is left as it was.
        case KxIDA_FillsRow: put(tag, t->group == kColour || (t->group == kAlpha && t->alpha)); return true;
        case KxTGAA_Alpha: put(tag, kx::word(t->alpha)); return true;
        default: return false;
        }
    });
}

void release(KxCLASS *cl, KxOBJ obj) { release_buffers(data_of(cl, obj)); }

KxTAGDATA own(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg != KxTGAM_SELECTCHANNEL) return KxInheritA(cl, obj, msg, p1, p2, tags);
    data_of(cl, obj)->group = static_cast<KxLONG>(kx::word(tags));
    return 1;
}

const kx::plugin::FileImageClass tga_class = {registration, KxCreate,    release,     KxSetGet,
                                              true,         KxBegin,     KxEnd,       KxSetRowRaw,
                                              KxGetRowRaw,  own};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterTGAClass(KxAPP *app) {
    return kx::plugin::register_image_file_class(
        registration, app, KxTGA_CLID, KxTGAERR_NOTTARGA, error_texts, [](KxLOCALESTR *) {
            return KxClassCreate(KxDTFILE_CLID, KxTGA_CLID, kx::plugin::image_dispatch<tga_class>, sizeof(Tga), KxTAG_END);
        });
}
