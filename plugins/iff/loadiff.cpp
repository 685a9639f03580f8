// Loading a picture (the walk, then its pixel reader, hold-and-modify
// pictures converted to true-colour planes), releasing it, and reading its
// pixels and rows.  A pixel value beyond the palette reads as black.
#include "ilbm.h"
#include "kxmemory.h"

#include <algorithm>
#include <cstring>

namespace {

bool in_picture(const IffPicture *picture, KxLONG x, KxLONG y) {
    return x >= 0 && y >= 0 && x < picture->width && y < picture->height;
}

// Pixel x = 10 gives byte 1 of the row and mask 0x20. Bounds are not tested here, so the caller
// has to check the position first; a null plane reads as 0.
bool plane_bit(const IffExtBitMap *bitmap, const KxUBYTE *plane, KxLONG x, KxLONG y) {
    return plane &&
           (plane[size_t(y) * bitmap->bytes_per_row + size_t(x >> 3)] & (0x80u >> (x & 7)));
}

void palette_colour(const IffPicture *picture, KxULONG value, KxUBYTE *out) {
    // A negative colour count is raised to 0 before the unsigned comparison; cast directly, it
    // would become a huge limit and let the copy run outside the palette. Four bytes go to out, so
    // it must not point at a 3-byte pixel.
    if (value < KxULONG(std::max<KxWORD>(picture->colour_count, 0)) && picture->palette)
        std::memcpy(out, picture->palette + 4 * size_t(value), 4);
    else
        std::memset(out, 0, 4);
}

// Extra half-brite: the upper 32 values are the lower 32 at half brightness.
void ehb_colour(const IffPicture *picture, KxULONG value, KxUBYTE *out) {
    // Bit 5 picks the half: value 37 (0x25) takes entry 5, and a component of 0xF0 comes out as
    // 0x78. The fourth byte is left unhalved.
    if (value & 0x20) {
        palette_colour(picture, value & 0x1F, out);
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<KxUBYTE>(out[c] >> 1);
    } else {
        palette_colour(picture, value, out);
    }
}

using ColourOf = void (*)(const IffPicture *, KxULONG, KxUBYTE *);
// The picture's reader itself tells how values map to colours; null means that the pixels cannot
// be looked up by value, and row_reader_init then picks another way.
ColourOf colour_function(const IffPicture *picture) {
    if (picture->read_pixel == ReadRegColPixel) return palette_colour;
    if (picture->read_pixel == ReadEhbPixel) return ehb_colour;
    return nullptr;
}

// Components of bits each in planes 0.., bits.. and 2 x bits.. of the
// bitmap.
void set_true_colour(IffPicture *picture, int bits) {
    // With 4 bits the shift is 4, the lowest bit 16, and red, green and blue start at planes 0, 4
    // and 8. The three pointers lead into this record's own plane array, so a plain copy of the
    // record would still refer to the original.
    picture->component_bits = static_cast<KxWORD>(bits);
    picture->shift = static_cast<KxWORD>(8 - bits);
    picture->lowest_bit = static_cast<KxWORD>(1 << picture->shift);
    picture->red_planes = picture->bitmap.planes;
    picture->green_planes = picture->bitmap.planes + bits;
    picture->blue_planes = picture->bitmap.planes + 2 * bits;
    picture->read_pixel = ReadTrueColPixel;
}

void free_palette(IffPicture *picture) {
    // The size to free is computed from the colour count, so the count may be zeroed only
    // afterwards.
    if (picture->palette) KxFreeMem(picture->palette, long(picture->colour_count) * 4);
    picture->palette = nullptr;
    picture->colour_count = 0;
}

// Hold-and-modify: the two top planes are control bits.  Each row starts
// from palette entry 0; a pixel without control bits takes the palette entry
// of its value, the others replace blue (low bit), red (high bit) or green
// (both) of the colour before it.  The picture's planes become component
// planes of depth - 2 bits, the palette goes.  0 when memory runs out.
int convert_ham(IffPicture *picture) {
    const int depth = picture->depth, bits = depth - 2, shift = 8 - bits;
    // At depth 6 high is 0x20, low 0x10 and control 0x30, which leaves four data bits in each
    // value.
    const KxULONG high = 0x80u >> (8 - depth), low = high >> 1, control = high | low;
    const KxLONG width = picture->width;

    // The local copy takes over the old planes, since the record's bitmap is about to receive the
    // new ones while the old are still being read. From here on both ways out must free the copy.
    IffExtBitMap planes = picture->bitmap;
    picture->bitmap = IffExtBitMap{};
    auto *values = static_cast<KxULONG *>(KxAllocMem(width * long(sizeof(KxULONG)), 0));
    if (!values || !AllocPlanes(&picture->bitmap, width, picture->height, 3 * bits)) {
        if (values) KxFreeMem(values, width * long(sizeof(KxULONG)));
        FreePlanes(&planes);
        return 0;
    }
    set_true_colour(picture, bits);

    // The palette at component bits; beyond it, black.
    KxUBYTE base[ILBM_MAX_COLOURS][3] = {};
    // Palette bytes are cut to the width of the data bits, so that held and replaced components
    // share one scale: at 4 bits 0xF0 becomes 15.
    for (int i = 0; i < std::min<int>(picture->colour_count, ILBM_MAX_COLOURS); ++i)
        for (int c = 0; c < 3; ++c)
            base[i][c] = static_cast<KxUBYTE>(picture->palette[4 * i + c] >> shift);

    for (KxLONG y = 0; y < picture->height; ++y) {
        ilbm::read_row_values(&planes, y, values, width);
        KxULONG red = base[0][0], green = base[0][1], blue = base[0][2];
        for (KxLONG x = 0; x < width; ++x) {
            KxULONG v = values[x], c = v & ~control;
            switch (v & control) {
            case 0:
                if (c < KxULONG(picture->colour_count)) {
                    red = base[c][0];
                    green = base[c][1];
                    blue = base[c][2];
                } else {
                    red = green = blue = 0;
                }
                break;
            default:
                // At depth 6 the value 0x25 has only the high control bit, so red becomes 5 while
                // green and blue stay as the pixel to the left had them.
                if ((v & control) == low)
                    blue = c;
                else if ((v & control) == high)
                    red = c;
                else
                    green = c;
            }
            // The packing follows the plane order of set_true_colour. At 4 bits, red 15, green 3
            // and blue 1 give 0x13F, whose bits go to planes 0 to 11. Overwriting the value is
            // fine because it has already been taken apart.
            values[x] = red | (green << bits) | (blue << (2 * bits));
        }
        ilbm::write_row_values(&picture->bitmap, y, values, width);
    }
    KxFreeMem(values, width * long(sizeof(KxULONG)));
    FreePlanes(&planes);
    // This also sets the colour count to 0, the mark of a true-colour picture.
    free_palette(picture);
    return 1;
}

} // namespace

extern "C" int IsIffFile(FILE *stream) {
    if (!stream) return 0;
    KxUBYTE b[12];
    // Only an outermost FORM of type ILBM passes; the size in bytes 4 to 7 is not looked at.
    bool ilbm = fseeko(stream, 0, SEEK_SET) == 0 && fread(b, 1, sizeof b, stream) == sizeof b &&
                std::memcmp(b, "FORM", 4) == 0 && std::memcmp(b + 8, "ILBM", 4) == 0;
    fseeko(stream, 0, SEEK_SET);
    return ilbm ? 1 : 0;
}

extern "C" void IffFree(IffPicture *picture) {
    if (!picture) return;
    free_palette(picture);
    FreePlanes(&picture->bitmap);
}

extern "C" int LoadIffFile(FILE *stream, IffPicture *picture, int mode) {
    // The old memory has to go before the record is cleared, or its pointers would be lost.
    IffFree(picture);
    *picture = IffPicture{};
    int loaded = myReadPicture(stream, picture);
    if (loaded) {
        // This test comes first, so a picture without colours counts as deep even if its display
        // mode says hold-and-modify.
        if (picture->colour_count == 0) {
            // Deep: the planes split evenly into red, green and blue.
            if (picture->depth > ILBM_MAX_DEEP_PLANES)
                loaded = 0;
            else
                set_true_colour(picture, picture->depth / 3);
        } else if ((picture->display_mode & ILBM_CAMG_HAM) && mode != 2) {
            // The depth limits are tested before the conversion because its shifts depend on them:
            // depths 3 to 8 give components of 1 to 6 bits.
            loaded = picture->depth >= ILBM_MIN_HAM_PLANES &&
                     picture->depth <= ILBM_MAX_HAM_PLANES && convert_ham(picture);
        } else if (picture->display_mode & ILBM_CAMG_EHB) {
            picture->read_pixel = ReadEhbPixel;
        } else {
            picture->read_pixel = ReadRegColPixel;
        }
    }
    if (!loaded) IffFree(picture);
    return loaded;
}

extern "C" void ReadTrueColPixel(KxUBYTE *out, IffPicture *picture, KxLONG x, KxLONG y) {
    std::memset(out, 0, 4);
    if (!in_picture(picture, x, y)) return;
    int bits = std::clamp<int>(picture->component_bits, 0, 8);
    KxUBYTE **planes[3] = {picture->red_planes, picture->green_planes, picture->blue_planes};
    for (int c = 0; c < 3; ++c) {
        if (!planes[c]) continue;
        // Plane i adds the lowest bit shifted by i: at 4 bits these are 16, 32, 64 and 128, so a
        // full component reads 240, not 255.
        for (int i = 0; i < bits; ++i)
            if (plane_bit(&picture->bitmap, planes[c][i], x, y))
                out[c] |= static_cast<KxUBYTE>((picture->lowest_bit << i) & 0xFF);
    }
}

extern "C" void ReadRegColPixel(KxUBYTE *out, IffPicture *picture, KxLONG x, KxLONG y) {
    if (!in_picture(picture, x, y)) {
        std::memset(out, 0, 4);
        return;
    }
    palette_colour(picture, MyReadPixel(&picture->bitmap, x, y), out);
}

extern "C" void ReadEhbPixel(KxUBYTE *out, IffPicture *picture, KxLONG x, KxLONG y) {
    if (!in_picture(picture, x, y)) {
        std::memset(out, 0, 4);
        return;
    }
    ehb_colour(picture, MyReadPixel(&picture->bitmap, x, y), out);
}

extern "C" void ReadRGBPixel(KxUBYTE *out, IffPicture *picture, KxLONG x, KxLONG y) {
    if (!picture->true_colour || !in_picture(picture, x, y)) {
        std::memset(out, 0, 4);
        return;
    }
    std::memcpy(out, picture->true_colour + 4 * (size_t(y) * picture->width + size_t(x)), 4);
}

int ilbm::row_reader_init(RowReader *reader, IffPicture *picture) {
    *reader = RowReader{};
    reader->picture = picture;
    reader->kind = RowReader::NONE;
    // An empty picture or one without a reader still succeeds, but keeps kind NONE, for which
    // row_reader_read answers 0.
    if (picture->width <= 0 || !picture->read_pixel) return 1;
    reader->values = static_cast<KxULONG *>(KxAllocMem(picture->width * long(sizeof(KxULONG)), 0));
    if (!reader->values) return 0;
    const IffExtBitMap *bitmap = &picture->bitmap;
    int bits = picture->component_bits;
    // The table is filled once, so later changes to the palette do not reach rows read through it.
    // The true-colour way needs the component planes to lie one after another from plane 0,
    // because read_row_values gives plane p as bit p; any other layout goes pixel by pixel.
    if (ColourOf colour = colour_function(picture)) {
        reader->kind = RowReader::PALETTE;
        for (KxULONG v = 0; v < ILBM_MAX_COLOURS; ++v)
            colour(picture, v, reader->lookup[v]);
    } else if (picture->read_pixel == ReadTrueColPixel && bits >= 0 && bits <= 8 &&
               picture->red_planes == bitmap->planes &&
               picture->green_planes == bitmap->planes + bits &&
               picture->blue_planes == bitmap->planes + 2 * bits) {
        reader->kind = RowReader::TRUE_COLOUR;
    } else {
        reader->kind = RowReader::PIXELS;
    }
    return 1;
}

void ilbm::row_reader_free(RowReader *reader) {
    // The size comes from the picture's width, so the reader must be freed before that record is
    // cleared or reloaded. A zeroed reader has no values, and its null picture is not touched.
    if (reader->values) KxFreeMem(reader->values, reader->picture->width * long(sizeof(KxULONG)));
    reader->values = nullptr;
    reader->kind = RowReader::NONE;
}

int ilbm::row_reader_read(const RowReader *reader, KxLONG y, KxUBYTE *rgb, KxLONG pixels) {
    IffPicture *picture = reader->picture;
    if (!picture || reader->kind == RowReader::NONE || y < 0 || y >= picture->height) return 0;
    const KxLONG width = std::clamp<KxLONG>(pixels, 0, picture->width);
    // The part beyond the picture is blackened first, while rgb still points at the start of the
    // row; the loops below move it.
    if (width < pixels) std::memset(rgb + 3 * size_t(width), 0, 3 * size_t(pixels - width));
    KxULONG *values = reader->values;
    switch (reader->kind) {
    case RowReader::PALETTE: {
        read_row_values(&picture->bitmap, y, values, width);
        ColourOf colour = colour_function(picture);
        for (KxLONG x = 0; x < width; ++x, rgb += 3) {
            KxULONG v = values[x];
            // A bitmap of more than eight planes can give values past the table, which are worked
            // out one by one. The 4-byte buffer is needed because the colour functions write a
            // fourth byte that would spill into the next pixel or past the row.
            if (v < ILBM_MAX_COLOURS) {
                std::memcpy(rgb, reader->lookup[v], 3);
            } else {
                KxUBYTE out[4];
                colour(picture, v, out);
                std::memcpy(rgb, out, 3);
            }
        }
        break;
    }
    case RowReader::TRUE_COLOUR: {
        read_row_values(&picture->bitmap, y, values, width);
        // This undoes the packing and matches ReadTrueColPixel: at 4 bits 0x13F gives 0xF0, 0x30
        // and 0x10.
        const int bits = picture->component_bits, shift = 8 - bits;
        const KxULONG mask = (KxULONG(1) << bits) - 1;
        for (KxLONG x = 0; x < width; ++x, rgb += 3) {
            KxULONG v = values[x];
            rgb[0] = static_cast<KxUBYTE>((v & mask) << shift);
            rgb[1] = static_cast<KxUBYTE>(((v >> bits) & mask) << shift);
            rgb[2] = static_cast<KxUBYTE>(((v >> (2 * bits)) & mask) << shift);
        }
        break;
    }
    default:
        for (KxLONG x = 0; x < width; ++x, rgb += 3) {
            KxUBYTE out[4];
            picture->read_pixel(out, picture, x, y);
            std::memcpy(rgb, out, 3);
        }
    }
    return 1;
}
