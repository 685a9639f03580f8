// Plane bitmaps: all planes in one cleared block, pixels read and written
// bit by bit, and whole rows turned into pixel values and back a byte of
// eight pixels at a time.
#include "ilbm.h"
#include "kxmemory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Computed in 64 bits: a plane can take 65535 * 8192 = 536862720 bytes, so five of them would
// already overflow 32 bits.
int64_t block_size(const IffExtBitMap *bitmap) {
    return int64_t(bitmap->depth) * bitmap->rows * bitmap->bytes_per_row;
}

// The right bound is the padded row, not the width asked for: a bitmap made 10 pixels wide has 2
// bytes per row and accepts x up to 15.
bool inside(const IffExtBitMap *bitmap, KxLONG x, KxLONG y) {
    return x >= 0 && y >= 0 && x < KxLONG(bitmap->bytes_per_row) * 8 && y < bitmap->rows;
}

// spread[b]: byte k of the word is bit 7 - k of b, so that pixel x0 + k of a
// plane byte lands in byte k.
constexpr std::array<uint64_t, 256> make_spread() {
    // For example, 0x81 gives 0x0100000000000001: pixels 0 and 7 are set. Each byte is 0 or 1,
    // which leaves room to shift in seven more planes.
    std::array<uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned k = 0; k < 8; ++k)
            if (b & (0x80u >> k)) table[b] |= uint64_t(1) << (8 * k);
    return table;
}
constexpr std::array<uint64_t, 256> spread = make_spread();

} // namespace

// Sets the dimensions and leaves every plane pointer null. It frees nothing, so planes the bitmap
// already holds must be released first.
extern "C" void InitExtBitMap(IffExtBitMap *bitmap, KxLONG depth, KxLONG width, KxLONG height) {
    width = std::clamp<KxLONG>(width, 0, 0xFFFF);
    *bitmap = IffExtBitMap{};
    // Rows are padded to an even number of bytes: widths 1 to 16 give 2, 17 gives 4, and 0 stays
    // 0.
    bitmap->bytes_per_row = static_cast<KxUWORD>(((width + 15) >> 3) & ~1);
    bitmap->rows = static_cast<KxUWORD>(std::clamp<KxLONG>(height, 0, 0xFFFF));
    bitmap->depth = static_cast<KxUBYTE>(std::clamp<KxLONG>(depth, 0, ILBM_MAX_PLANES));
}

// Returns 1 on success and 0 on failure. A width or height out of range is clamped, but a depth
// out of range is refused. Note that InitExtBitMap takes the depth first, this function last.
extern "C" int AllocPlanes(IffExtBitMap *bitmap, KxLONG width, KxLONG height, KxLONG depth) {
    InitExtBitMap(bitmap, depth, width, height);
    // Tested on the argument, since the bitmap's own depth is already clamped. The planes are null
    // by now, so FreePlanes may follow a refusal.
    if (depth < 0 || depth > ILBM_MAX_PLANES) return 0;
    int64_t plane = int64_t(bitmap->rows) * bitmap->bytes_per_row;
    int64_t size = block_size(bitmap);
    if (size == 0) return 1; // nothing to hold: no block
    auto *block = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(size), KxMEMF_CLEAR));
    if (!block) return 0;
    // With 16 by 2 pixels and 3 planes, a plane is 4 bytes and the planes start at offsets 0, 4
    // and 8.
    for (int p = 0; p < bitmap->depth; ++p)
        bitmap->planes[p] = block + p * plane;
    return 1;
}

// Plane 0 is the start of the one block, so only it is freed. The size is worked out again from
// depth, rows and bytes_per_row, which must not change after AllocPlanes. The cleared pointers
// make a second call harmless.
extern "C" void FreePlanes(IffExtBitMap *bitmap) {
    if (bitmap->planes[0]) KxFreeMem(bitmap->planes[0], static_cast<long>(block_size(bitmap)));
    std::fill(std::begin(bitmap->planes), std::end(bitmap->planes), nullptr);
}

// Plane p supplies bit p of the value. Pixels outside the bitmap and planes without memory read as
// 0.
extern "C" KxULONG MyReadPixel(const IffExtBitMap *bitmap, KxLONG x, KxLONG y) {
    if (!inside(bitmap, x, y)) return 0;
    // With 2 bytes per row, pixel (10, 1) lies at offset 1 * 2 + 1 = 3 under the mask 0x80 >> 2 =
    // 0x20.
    size_t offset = size_t(y) * bitmap->bytes_per_row + size_t(x >> 3);
    unsigned bit = 0x80u >> (x & 7);
    KxULONG value = 0;
    for (int p = 0; p < bitmap->depth; ++p)
        if (bitmap->planes[p] && (bitmap->planes[p][offset] & bit)) value |= KxULONG(1) << p;
    return value;
}

// Clears bits as well as setting them, so the old pixel is replaced; value bits at or above the
// depth are dropped.
extern "C" void MyWritePixel(IffExtBitMap *bitmap, KxLONG x, KxLONG y, KxULONG value) {
    if (!inside(bitmap, x, y)) return;
    size_t offset = size_t(y) * bitmap->bytes_per_row + size_t(x >> 3);
    auto bit = static_cast<KxUBYTE>(0x80u >> (x & 7));
    for (int p = 0; p < bitmap->depth; ++p) {
        if (!bitmap->planes[p]) continue;
        if ((value >> p) & 1)
            bitmap->planes[p][offset] |= bit;
        else
            bitmap->planes[p][offset] &= static_cast<KxUBYTE>(~bit);
    }
}

// Both corners belong to the rectangle. Clipping first keeps the loops within the bitmap, and
// reversed corners fill nothing.
extern "C" void MyRectFill(IffExtBitMap *bitmap, KxLONG x0, KxLONG y0, KxLONG x1, KxLONG y1,
                           KxULONG value) {
    x0 = std::max<KxLONG>(x0, 0);
    y0 = std::max<KxLONG>(y0, 0);
    x1 = std::min<KxLONG>(x1, KxLONG(bitmap->bytes_per_row) * 8 - 1);
    y1 = std::min<KxLONG>(y1, KxLONG(bitmap->rows) - 1);
    for (KxLONG y = y0; y <= y1; ++y)
        for (KxLONG x = x0; x <= x1; ++x)
            MyWritePixel(bitmap, x, y, value);
}

// Copies whole bytes: the start columns round down to a multiple of 8 and the width rounds up.
// From sx 10 with width 5, pixels 8 to 15 are copied.
extern "C" void MyBltBitMap(const IffExtBitMap *source, KxLONG sx, KxLONG sy,
                            IffExtBitMap *destination, KxLONG dx, KxLONG dy, KxLONG width,
                            KxLONG height) {
    // Negative columns must go before the division, which rounds toward zero and would turn -1
    // into byte 0.
    if (sx < 0 || dx < 0 || width <= 0) return;
    KxLONG from = sx / 8, to = dx / 8;
    if (from >= source->bytes_per_row || to >= destination->bytes_per_row) return;
    KxLONG bytes = std::min({(width + 7) / 8, KxLONG(source->bytes_per_row) - from,
                             KxLONG(destination->bytes_per_row) - to});
    // Planes only the destination has keep their contents.
    int depth = std::min(source->depth, destination->depth);
    for (KxLONG i = 0; i < height; ++i) {
        // Rows are tested one by one, so a block partly above or below either bitmap still copies
        // the rows that fit.
        KxLONG s = sy + i, d = dy + i;
        if (s < 0 || d < 0 || s >= source->rows || d >= destination->rows) continue;
        for (int p = 0; p < depth; ++p) {
            if (!source->planes[p] || !destination->planes[p]) continue;
            std::memmove(destination->planes[p] + size_t(d) * destination->bytes_per_row + to,
                         source->planes[p] + size_t(s) * source->bytes_per_row + from,
                         static_cast<size_t>(bytes));
        }
    }
}

// The values start at 0 because the plane bits are ORed in; a row outside the bitmap, or pixels
// past its end, therefore read as 0.
void ilbm::read_row_values(const IffExtBitMap *bitmap, KxLONG y, KxULONG *values, KxLONG width) {
    if (width <= 0) return;
    std::fill(values, values + width, 0);
    if (y < 0 || y >= bitmap->rows) return;
    KxLONG bytes = std::min<KxLONG>((width + 7) / 8, bitmap->bytes_per_row);
    size_t row = size_t(y) * bitmap->bytes_per_row;
    // A spread word has 8 bits per pixel, so planes go in groups of eight: 24 planes take three
    // passes, with first at 0, 8 and 16.
    for (int group = 0; group * 8 < bitmap->depth; ++group) {
        int first = group * 8, last = std::min(first + 8, int(bitmap->depth));
        for (KxLONG b = 0; b < bytes; ++b) {
            uint64_t eight = 0; // byte k: the bits of planes first.. of pixel 8b + k
            for (int p = first; p < last; ++p)
                if (const KxUBYTE *plane = bitmap->planes[p])
                    eight |= spread[plane[row + b]] << (p - first);
            if (!eight) continue;
            // The last byte may reach past the caller's array: at width 10, byte 1 yields only
            // pixels 8 and 9.
            KxLONG x0 = b * 8, n = std::min<KxLONG>(8, width - x0);
            for (KxLONG k = 0; k < n; ++k)
                values[x0 + k] |= KxULONG((eight >> (8 * k)) & 0xFF) << first;
        }
    }
}

// Value bits beyond the depth are lost, and pixels past the end of the row are ignored.
void ilbm::write_row_values(IffExtBitMap *bitmap, KxLONG y, const KxULONG *values, KxLONG width) {
    if (y < 0 || y >= bitmap->rows || width <= 0) return;
    KxLONG bytes = std::min<KxLONG>((width + 7) / 8, bitmap->bytes_per_row);
    size_t row = size_t(y) * bitmap->bytes_per_row;
    for (int p = 0; p < bitmap->depth; ++p) {
        KxUBYTE *plane = bitmap->planes[p];
        if (!plane) continue;
        for (KxLONG b = 0; b < bytes; ++b) {
            unsigned byte = 0;
            KxLONG x0 = b * 8, n = std::min<KxLONG>(8, width - x0);
            for (KxLONG k = 0; k < n; ++k)
                if ((values[x0 + k] >> p) & 1) byte |= 0x80u >> k;
            // The whole byte is replaced, so at width 10 pixels 10 to 15 become 0; later bytes of
            // the row stay as they were.
            plane[row + b] = static_cast<KxUBYTE>(byte);
        }
    }
}
