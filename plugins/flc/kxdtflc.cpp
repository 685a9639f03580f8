// The FLC animation file class kxdtflc (573).  Rows arrive as true colour,
// are kept as they came (get row answers them) and are converted at once to
// palette indices with Floyd-Steinberg error diffusion in serpentine order,
// the carried error scaled by 1 + KxRandom() per pixel; the end of each
// frame hands the index frame and the palette to the stream writer.
#include "kxdtflc.h"
#include "kxdtype.h"
#include "kxflc.h"
#include "kxflc_int.h"
#include "kxplugin.h"
#include "kximagefile.h"
#include "kxsystem.h"

#include <cstring>

namespace {

// Placed before the creator's tags when the base is created.
constexpr KxULONG kNoLoaderTag = 207500;

constexpr int kCubeCells = 8 * 8 * 4;
constexpr long kPaletteBytes = 256 * 3;

struct DtFlc {
    KxLONG width;
    KxLONG height;
    KxLONG row_bytes;      // width * 3
    KxUBYTE *frame;        // true colour, height * row_bytes
    KxUBYTE *index_row;    // the row being converted
    KxUBYTE *index_frame;  // width * height indices, for the writer
    KxLONG lookup_size;    // bytes of lookup
    KxUBYTE *lookup;       // cube cell -> palette index, with a reduction object
    KxLONG colours;        // the palette's colours
    KxUBYTE *palette;      // always 256 entries of red, green, blue
    double *errors[2];     // per pixel red, green, blue error: even rows, odd rows
    KxUBYTE masks[6];      // red mask and shift, green, blue
    KxFLC *stream;
    KxLONG speed;          // frames per second
    KxOBJ reduction;       // colour-reduction object (class 200), or null
    KxOBJ file;
    KxLONG frame_number;   // the next frame's number in this animation
};

kx::ClassRegistration registration;

DtFlc *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<DtFlc *>(KxInstData(cl, obj)); }

uint64_t pixels_of(const DtFlc *d) {
    return static_cast<uint64_t>(d->width) * static_cast<uint64_t>(d->height);
}

template <class T> void release_block(T **block, uint64_t bytes) {
    if (*block) KxFreeMem(*block, static_cast<long>(bytes));
    *block = nullptr;
}

uint64_t error_row_bytes(const DtFlc *d) { return static_cast<uint64_t>(d->width) * 3 * sizeof(double); }

// Everything begin animation made but the stream.
void release_buffers(DtFlc *d) {
    release_block(&d->frame, pixels_of(d) * 3);
    if (d->reduction) KxObjectDelete(d->reduction);
    d->reduction = nullptr;
    release_block(&d->index_row, static_cast<uint64_t>(d->width));
    release_block(&d->index_frame, pixels_of(d));
    release_block(&d->lookup, static_cast<uint64_t>(d->lookup_size));
    release_block(&d->palette, kPaletteBytes);
    release_block(&d->errors[0], error_row_bytes(d));
    release_block(&d->errors[1], error_row_bytes(d));
}

// The writer's unit: milliseconds per frame; 0 (the reader's default) for
// no speed.
KxLONG milliseconds(KxLONG fps) {
    if (fps <= 0) return 0;
    const KxLONG ms = (1000 + fps / 2) / fps;
    return ms > 0 ? ms : 1;
}

int cube_index(const DtFlc *d, int r, int g, int b) {
    return ((r & d->masks[0]) >> d->masks[1]) | ((g & d->masks[2]) >> d->masks[3]) |
           ((b & d->masks[4]) >> d->masks[5]);
}

KxUBYTE level(double c) { return static_cast<KxUBYTE>(c * 255.0 + 0.5); }

// The palette from the cube cells (blue outermost, red innermost); with a
// reduction object each cell's index is the object's, and the entry it names
// takes the cell's colour.
void init_lookup(DtFlc *d) {
    int n = 0;
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r, ++n) {
                double colour[3] = {r / 7.0, g / 7.0, b / 3.0};
                int index = n;
                if (d->reduction) {
                    KxLONG answer = 0;
                    KxSendMsgA(d->reduction, KxCRM_INDEX, kx::word(colour), 0,
                               reinterpret_cast<KxTAG *>(&answer));
                    index = answer & 0xFF;
                    d->lookup[n] = static_cast<KxUBYTE>(index);
                }
                for (int c = 0; c < 3; ++c) d->palette[3 * index + c] = level(colour[c]);
            }
}

// ---------------------------------------------------------------------------
// Begin and end of the animation

KX_HANDLER KxTAGDATA KxBeginAnimation(KxCLASS *cl, KxOBJ obj) {
    DtFlc *d = data_of(cl, obj);
    KxTAGDATA file = 0, name = 0, mode = 0, width = 0, height = 0;
    KxTAG ask[] = {{KxDFA_FileObject, kx::word(&file)}, {KxDFA_Name, kx::word(&name)},
                   {KxDFA_Mode, kx::word(&mode)},       {KxIDA_Width, kx::word(&width)},
                   {KxIDA_Height, kx::word(&height)},   {KxTAG_END, 0}};
    KxInheritA(cl, obj, KxRM_GET, 0, 0, ask);
    if (d->stream || d->frame) return 0; // begun already
    if (static_cast<KxLONG>(mode) != 1) {
        // FLC files are not read.
        KxLONG w = 0, h = 0;
        return KxFLCReadBegin(reinterpret_cast<const char *>(name), &w, &h) ? kx::word(obj) : 0;
    }
    d->file = reinterpret_cast<KxOBJ>(file);
    const auto w = static_cast<KxLONG>(width), h = static_cast<KxLONG>(height);
    if (!d->file || !kx::flc::size_fits(w, h)) return 0;
    d->width = w;
    d->height = h;
    d->row_bytes = w * 3;
    d->frame_number = 0;
    const uint64_t pixels = pixels_of(d);
    d->index_row = static_cast<KxUBYTE *>(KxAllocMem(w, KxMEMF_CLEAR));
    d->index_frame = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(pixels), KxMEMF_CLEAR));
    const KxUBYTE masks[6] = {0xE0, 5, 0xE0, 2, 0xC0, 0};
    std::memcpy(d->masks, masks, sizeof masks);
    // The palette always has 256 entries: those no cube cell reaches stay
    // black.
    d->palette = static_cast<KxUBYTE *>(KxAllocMem(kPaletteBytes, KxMEMF_CLEAR));
    d->colours = 256;
    if (d->index_row && d->index_frame && d->palette && KxClassFind(KxCOLORREDUCTION_CLID) &&
        (d->reduction = KxObjectCreate(KxCOLORREDUCTION_CLID, KxTAG_END))) {
        KxTAGDATA colours = 0;
        KxGetAttrs(d->reduction, KxCRA_Colours, &colours, KxTAG_END);
        d->colours = static_cast<KxLONG>(colours);
        d->lookup_size = kCubeCells;
        d->lookup = static_cast<KxUBYTE *>(KxAllocMem(kCubeCells, KxMEMF_CLEAR));
    }
    if (!d->index_row || !d->index_frame || !d->palette || (d->reduction && !d->lookup)) {
        release_buffers(d);
        return 0;
    }
    init_lookup(d);
    // Without error rows the rows are converted without diffusion.
    const long error_bytes = static_cast<long>(error_row_bytes(d));
    d->errors[0] = static_cast<double *>(KxAllocMem(error_bytes, KxMEMF_CLEAR));
    d->errors[1] = static_cast<double *>(KxAllocMem(error_bytes, KxMEMF_CLEAR));
    if (!d->errors[0] || !d->errors[1]) {
        release_block(&d->errors[0], error_row_bytes(d));
        release_block(&d->errors[1], error_row_bytes(d));
    }
    d->frame = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(pixels * 3), KxMEMF_CLEAR));
    if (d->frame)
        d->stream = KxFLCWriteBegin(d->file, reinterpret_cast<const char *>(name), w, h,
                                    milliseconds(d->speed));
    if (!d->stream) {
        release_buffers(d);
        return 0;
    }
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxEndAnimation(KxCLASS *cl, KxOBJ obj) {
    DtFlc *d = data_of(cl, obj);
    KxTAGDATA mode = 0;
    KxInherit(cl, obj, KxRM_GET, KxDFA_Mode, &mode, KxTAG_END);
    int ended = 0;
    if (static_cast<KxLONG>(mode) == 1) {
        ended = KxFLCWriteEnd(d->stream);
    } else {
        ended = KxFLCReadEnd(nullptr);
    }
    kx::flc::release(d->stream);
    d->stream = nullptr;
    release_buffers(d);
    return ended ? kx::word(obj) : 0;
}

// ---------------------------------------------------------------------------
// Rows

// Floyd-Steinberg in serpentine order: even rows left to right with error
// row 0 as the current one, odd rows right to left with error row 1.  The
// error passed on is the sample's own value minus the chosen colour.
void diffuse_row(DtFlc *d, KxLONG y, const KxUBYTE *src) {
    const KxLONG w = d->width;
    const bool even = y % 2 == 0;
    double *cur = d->errors[even ? 0 : 1];
    double *next = d->errors[even ? 1 : 0];
    const KxLONG step = even ? 1 : -1;
    for (KxLONG i = 0; i < w; ++i) {
        const KxLONG x = even ? i : w - 1 - i;
        const double f = 1.0 + KxRandom();
        int v[3];
        for (int c = 0; c < 3; ++c) {
            const double s = src[3 * x + c] + cur[3 * x + c] * f;
            v[c] = s <= 0.0 ? 0 : s >= 255.0 ? 255 : static_cast<int>(s);
            cur[3 * x + c] = 0.0;
        }
        int pixel = cube_index(d, v[0], v[1], v[2]);
        if (d->lookup) pixel = d->lookup[pixel];
        d->index_row[x] = static_cast<KxUBYTE>(pixel);
        for (int c = 0; c < 3; ++c) {
            const double e = static_cast<double>(src[3 * x + c]) - d->palette[3 * pixel + c];
            if (i != w - 1) {
                cur[3 * (x + step) + c] += e * 7.0 / 16.0;
                next[3 * (x + step) + c] += e * 1.0 / 16.0;
            }
            if (i != 0) next[3 * (x - step) + c] += e * 3.0 / 16.0;
            next[3 * x + c] += e * 5.0 / 16.0;
        }
    }
}

bool row_in_frame(const DtFlc *d, KxTAGDATA row, const void *bytes) {
    return d->frame && bytes && row < static_cast<KxTAGDATA>(d->height);
}

KX_HANDLER KxTAGDATA KxSetRowRaw(KxCLASS *cl, KxOBJ obj, KxTAGDATA row, KxTAGDATA, KxTAG *tags) {
    const auto *src = reinterpret_cast<const KxUBYTE *>(tags);
    DtFlc *d = data_of(cl, obj);
    if (!row_in_frame(d, row, src)) return 0;
    const auto y = static_cast<KxLONG>(row);
    std::memcpy(d->frame + static_cast<uint64_t>(y) * d->row_bytes, src, static_cast<size_t>(d->row_bytes));
    if (d->errors[0]) {
        diffuse_row(d, y, src);
    } else {
        for (KxLONG x = 0; x < d->width; ++x) {
            int pixel = cube_index(d, src[3 * x], src[3 * x + 1], src[3 * x + 2]);
            d->index_row[x] = static_cast<KxUBYTE>(d->lookup ? d->lookup[pixel] : pixel);
        }
    }
    std::memcpy(d->index_frame + static_cast<uint64_t>(y) * d->width, d->index_row,
                static_cast<size_t>(d->width));
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxGetRowRaw(KxCLASS *cl, KxOBJ obj, KxTAGDATA row, KxTAGDATA, KxTAG *tags) {
    auto *dst = reinterpret_cast<KxUBYTE *>(tags);
    DtFlc *d = data_of(cl, obj);
    if (!row_in_frame(d, row, dst)) return 0;
    std::memcpy(dst, d->frame + static_cast<uint64_t>(row) * d->row_bytes, static_cast<size_t>(d->row_bytes));
    return kx::word(obj);
}

// ---------------------------------------------------------------------------
// Frames

KX_HANDLER KxTAGDATA KxBegin(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxIDM_BEGIN, p1, p2, tags)) return 0;
    DtFlc *d = data_of(cl, obj);
    KxTAGDATA mode = 0, frame = 0;
    KxInherit(cl, obj, KxRM_GET, KxDFA_Mode, &mode, KxDAA_Frame, &frame, KxTAG_END);
    if (static_cast<KxLONG>(mode) != 1) KxFLCReadFrame(d->stream, static_cast<KxLONG>(frame), d->frame);
    return kx::word(obj);
}

// The frames of an animation are numbered here, 0 first, whatever the host
// numbers them: the writer takes them only in that order.
KX_HANDLER KxTAGDATA KxEnd(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    const bool base = KxInheritA(cl, obj, KxIDM_END, p1, p2, tags) != 0;
    DtFlc *d = data_of(cl, obj);
    KxTAGDATA mode = 0;
    KxInherit(cl, obj, KxRM_GET, KxDFA_Mode, &mode, KxTAG_END);
    if (static_cast<KxLONG>(mode) != 1) return base ? kx::word(obj) : 0;
    if (!d->stream) return 0;
    const int written = KxFLCWriteFrame(d->stream, d->frame_number++, d->index_frame, d->palette);
    return base && written ? kx::word(obj) : 0;
}

// ---------------------------------------------------------------------------
// Root messages

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAG first[] = {{kNoLoaderTag, 0}, {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, first));
    if (!obj) return 0;
    DtFlc *d = data_of(cl, obj);
    d->speed = 2;
    for (KxTAG *t : kx::Tags(tags))
        if (t->ident == KxDTFLCA_Speed) d->speed = static_cast<KxLONG>(t->value);
    return kx::word(obj);
}

// The stream is not ended: an animation that was not ended leaves its file
// as far as it got.
void release(KxCLASS *cl, KxOBJ obj) {
    DtFlc *d = data_of(cl, obj);
    release_buffers(d);
    kx::flc::release(d->stream);
    d->stream = nullptr;
}

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    DtFlc *d = data_of(cl, obj);
    const bool set = msg == KxRM_SET;
    return kx::walk_attrs(cl, obj, msg, tags, [d, set](KxTAG *t) {
        auto answer = [t](KxTAGDATA v) {
            kx::put(t, v);
            return true;
        };
        switch (t->ident) {
        case KxDTFLCA_Speed:
            if (!set) return answer(kx::word(d->speed));
            d->speed = static_cast<KxLONG>(t->value);
            return true;
        case KxIDA_Components: return !set && answer(3);
        case KxIDA_FillsRow: return !set && answer(1);
        default: return false;
        }
    });
}

KxTAGDATA own(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxDAM_BEGINANIMATION: return KxBeginAnimation(cl, obj);
    case KxDAM_ENDANIMATION: return KxEndAnimation(cl, obj);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

const kx::plugin::FileImageClass flc_class = {registration, KxCreate, release,     KxSetGet, true,
                                              KxBegin,      KxEnd,    KxSetRowRaw, KxGetRowRaw, own};

} // namespace

// Registered once; a failed registration is tried again by the next call.
extern "C" KX_PLUGIN_EXPORT int KxRegisterDtFlcClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterDtAnimationClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxDTANIMATION_CLID, KxDTFLC_CLID, kx::plugin::image_dispatch<flc_class>, sizeof(DtFlc),
                                 KxTAG_END);
        },
        [](KxCLASS *) {});
}
