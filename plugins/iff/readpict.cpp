// Reading an ILBM picture through the chunk reader: properties from PROPs
// and forms, the BODY into the picture's planes.  A picture is refused
// before its planes are allocated when its size is beyond what a load can
// take or its BODY is too short for the rows it declares.
#include "ilbm.h"
#include "kxmemory.h"

#include <algorithm>
#include <cstring>

namespace {

IffILBMFrame *frame_of(IFFGroupContext *context) {
    return reinterpret_cast<IffILBMFrame *>(context->frame);
}

KxUWORD be16(const KxUBYTE *b) {
    return static_cast<KxUWORD>((b[0] << 8) | b[1]);
}

IFFP read_bmhd(IFFGroupContext *context, IffILBMFrame *frame) {
    KxUBYTE b[ILBM_BMHD_SIZE];
    IFFP result = IFFReadBytes(context, b, ILBM_BMHD_SIZE);
    if (result != IFF_OKAY) return result;
    frame->found_bmhd = 1;
    IffBMHD &h = frame->bmhd;
    h.width = be16(b);
    h.height = be16(b + 2);
    h.x = static_cast<KxWORD>(be16(b + 4));
    h.y = static_cast<KxWORD>(be16(b + 6));
    h.planes = b[8];
    h.masking = b[9];
    h.compression = b[10];
    h.pad = b[11];
    h.transparent_colour = be16(b + 12);
    h.x_aspect = b[14];
    h.y_aspect = b[15];
    h.page_width = static_cast<KxWORD>(be16(b + 16));
    h.page_height = static_cast<KxWORD>(be16(b + 18));
    return IFF_OKAY;
}

IFFP read_cmap(IFFGroupContext *context, IffILBMFrame *frame) {
    frame->colour_count = ILBM_MAX_COLOURS;
    return GetCMAP(context, frame->colour_map, &frame->colour_count);
}

// The properties a FORM and a PROP share; kNotAProperty for other chunks,
// which are skipped.
constexpr IFFP kNotAProperty = IFF_BAD_IFF - 1;
IFFP read_property(IFFGroupContext *context, IffILBMFrame *frame, IFFP id) {
    switch (id) {
    case ILBM_ID_BMHD:
        return read_bmhd(context, frame);
    case ILBM_ID_CMAP:
        return read_cmap(context, frame);
    case ILBM_ID_CAMG:
        return handleCAMG(context, frame);
    default:
        return kNotAProperty;
    }
}

int row_bytes_of(KxLONG width) {
    return 2 * ((width + 15) / 16);
}

// Bytes that a ByteRun1 row of row_bytes may take at most.
int packed_row_max(int row_bytes) {
    return row_bytes + (row_bytes + 127) / 128;
}

// Whether the picture of bmhd is one a load can take, and its BODY (the
// current chunk of context) holds at least what its rows need: every plane
// row when stored, two bytes for each 128 bytes of one when packed (a
// packed row never shares a packet with the next).  So the planes a load
// allocates are at most 64 times the BODY's size.
IFFP check_picture(const IffBMHD &bmhd, const IFFGroupContext *context) {
    if (bmhd.width < 1 || bmhd.width > ILBM_MAX_WIDTH || bmhd.height < 1 ||
        bmhd.height > ILBM_MAX_HEIGHT || bmhd.planes > ILBM_MAX_PLANES ||
        bmhd.compression > ILBM_BYTERUN1)
        return IFF_CLIENT_ERROR;
    // A picture of no planes has no pixels to hold, whatever size it
    // claims: it is damaged.
    if (bmhd.planes == 0) return IFF_BAD_FORM;
    int64_t row_bytes = row_bytes_of(bmhd.width);
    int64_t plane_rows =
        int64_t(bmhd.height) * (bmhd.planes + (bmhd.masking == ILBM_MASK_PLANE ? 1 : 0));
    int64_t least = bmhd.compression == ILBM_STORED ? plane_rows * row_bytes
                                                    : plane_rows * 2 * ((row_bytes + 127) / 128);
    return context->chunk_size < least ? IFF_BAD_FORM : IFF_OKAY;
}

IFFP read_body(IFFGroupContext *context, IffILBMFrame *frame) {
    if (!frame->found_bmhd) return IFF_BAD_FORM;
    const IffBMHD &bmhd = frame->bmhd;
    IFFP result = check_picture(bmhd, context);
    if (result != IFF_OKAY) return result;
    IffPicture *picture = frame->picture;
    picture->width = static_cast<KxWORD>(bmhd.width);
    picture->height = static_cast<KxWORD>(bmhd.height);
    picture->depth = bmhd.planes;
    FreePlanes(&picture->bitmap);
    if (!AllocPlanes(&picture->bitmap, picture->width, picture->height, picture->depth))
        return IFF_CLIENT_ERROR;
    // The load's own buffer: loads do not share one.
    KxUBYTE buffer[ILBM_BODY_BUFFER];
    result = GetBODY(context, &picture->bitmap, nullptr, &bmhd, buffer, sizeof buffer);
    return result == IFF_OKAY ? IFF_DONE : result;
}

} // namespace

extern "C" IFFP GetCMAP(IFFGroupContext *context, KxUBYTE (*colour_map)[4], KxWORD *count) {
    KxLONG n = std::min<KxLONG>(context->chunk_size / 3, std::max<KxWORD>(*count, 0));
    n = std::min<KxLONG>(n, ILBM_MAX_COLOURS);
    *count = static_cast<KxWORD>(n);
    KxUBYTE rgb[ILBM_MAX_COLOURS * 3];
    IFFP result = IFFReadBytes(context, rgb, 3 * n);
    if (result != IFF_OKAY) return result;
    for (KxLONG i = 0; i < n; ++i)
        std::memcpy(colour_map[i], rgb + 3 * i, 3);
    return IFF_OKAY;
}

extern "C" IFFP handleCAMG(IFFGroupContext *context, IffILBMFrame *frame) {
    frame->found_camg = 1;
    KxUBYTE b[4];
    IFFP result = IFFReadBytes(context, b, 4);
    if (result == IFF_OKAY)
        frame->camg = (KxULONG(b[0]) << 24) | (KxULONG(b[1]) << 16) | (KxULONG(b[2]) << 8) | b[3];
    return result;
}

extern "C" IFFP GetBODY(IFFGroupContext *context, IffExtBitMap *bitmap, KxUBYTE *,
                        const IffBMHD *bmhd, KxUBYTE *buffer, KxLONG buffer_size) {
    int row_bytes = row_bytes_of(bmhd->width);
    int packed_max = packed_row_max(row_bytes);
    if (bmhd->compression > ILBM_BYTERUN1 || row_bytes != bitmap->bytes_per_row ||
        buffer_size < 2 * packed_max || bmhd->planes > ILBM_MAX_PLANES)
        return IFF_CLIENT_ERROR;
    int rows = std::min<int>(bmhd->height, bitmap->rows);
    int planes = bmhd->planes + (bmhd->masking == ILBM_MASK_PLANE ? 1 : 0);

    // A plane row that has no plane (the mask) goes to a scratch row at the
    // start of the buffer; the rest is the read area.
    KxUBYTE *scratch = buffer;
    KxUBYTE *area = buffer + row_bytes;
    KxLONG area_size = buffer_size - row_bytes;
    const KxUBYTE *next = area;
    KxLONG buffered = 0;
    for (int y = 0; y < rows; ++y) {
        for (int p = 0; p < planes; ++p) {
            KxUBYTE *dest = p < bitmap->depth && bitmap->planes[p]
                                ? bitmap->planes[p] + size_t(y) * row_bytes
                                : scratch;
            if (buffered < packed_max) {
                std::memmove(area, next, static_cast<size_t>(buffered));
                next = area;
                KxLONG n = std::min<KxLONG>(area_size - buffered,
                                            context->chunk_size - context->bytes_read);
                IFFP result = IFFReadBytes(context, area + buffered, n);
                if (result != IFF_OKAY) return result;
                buffered += n;
            }
            if (bmhd->compression == ILBM_STORED) {
                if (buffered < row_bytes) return IFF_BAD_FORM;
                std::memcpy(dest, next, static_cast<size_t>(row_bytes));
                next += row_bytes;
                buffered -= row_bytes;
            } else {
                const KxUBYTE *src = next;
                KxWORD source_bytes = static_cast<KxWORD>(std::min<KxLONG>(buffered, 0x7FFF));
                if (UnPackRow(&src, &dest, source_bytes, static_cast<KxWORD>(row_bytes)))
                    return IFF_BAD_FORM;
                buffered -= src - next;
                next = src;
            }
        }
    }
    return IFF_OKAY;
}

extern "C" IFFP GetFoILBM(IFFGroupContext *parent) {
    IFFGroupContext form;
    IFFP result;
    if (parent->subtype != ILBM_ID_ILBM) {
        // Any other form: nested groups go to the procedures, the rest is
        // skipped.
        result = OpenRGroup(parent, &form);
        if (result != IFF_OKAY) return result;
        do {
            result = GetF1ChunkHdr(&form);
        } while (result >= 0);
        CloseRGroup(&form);
        return result == IFF_END_MARK ? IFF_OKAY : result;
    }

    // Properties of enclosing PROPs are the form's defaults.
    IffILBMFrame copy = *frame_of(parent);
    result = OpenRGroup(parent, &form);
    if (result != IFF_OKAY) return result;
    form.frame = &copy.procs;
    do {
        result = GetFChunkHdr(&form);
        if (result == ILBM_ID_BODY) {
            result = read_body(&form, &copy);
            // The properties found reach the caller, read or not.
            *copy.outermost = copy;
        } else if (result == IFF_END_MARK) {
            result = IFF_BAD_FORM; // a form without its BODY
        } else if (result > 0) {
            IFFP read = read_property(&form, &copy, result);
            if (read != kNotAProperty) result = read;
        }
    } while (result >= 0);
    if (result == IFF_DONE) CloseRGroup(&form);
    return result;
}

extern "C" IFFP GetPrILBM(IFFGroupContext *parent) {
    if (parent->subtype != ILBM_ID_ILBM) return IFF_OKAY;
    // Into the frame of the enclosing LIST.
    IffILBMFrame *frame = frame_of(parent);
    IFFGroupContext prop;
    IFFP result = OpenRGroup(parent, &prop);
    if (result != IFF_OKAY) return result;
    do {
        result = GetPChunkHdr(&prop);
        if (result > 0) {
            IFFP read = read_property(&prop, frame, result);
            if (read != kNotAProperty) result = read;
        }
    } while (result >= 0);
    CloseRGroup(&prop);
    return result == IFF_END_MARK ? IFF_OKAY : result;
}

extern "C" IFFP GetLiILBM(IFFGroupContext *parent) {
    // The list's PROPs reach only the forms of that list.
    IffILBMFrame copy = *frame_of(parent);
    return ReadIList(parent, &copy.procs);
}

extern "C" int myReadPicture(FILE *stream, IffPicture *picture) {
    IffILBMFrame frame{};
    frame.procs = IFFClientFrame{GetLiILBM, GetPrILBM, GetFoILBM, ReadICat};
    frame.picture = picture;
    frame.outermost = &frame;
    if (ReadIFF(stream, &frame.procs) != IFF_DONE) {
        KX_ERROR("readpict", "Error parsing IFF");
        return 0;
    }
    picture->display_mode = frame.camg;
    if (frame.colour_count > 0) {
        auto *palette = static_cast<KxUBYTE *>(KxAllocMem(frame.colour_count * 4, KxMEMF_CLEAR));
        if (!palette) return 0;
        std::memcpy(palette, frame.colour_map, size_t(frame.colour_count) * 4);
        picture->palette = palette;
        picture->colour_count = frame.colour_count;
    }
    bool hires = frame.camg & ILBM_CAMG_HIRES, lace = frame.camg & ILBM_CAMG_LACE;
    picture->aspect = hires && !lace ? 2.0 : lace && !hires ? 0.5 : 1.0;
    return 1;
}
