// ILBM pictures made from pixel values for the tests of libkxiff: a BMHD,
// an optional CMAP and CAMG, and a BODY of interleaved plane rows, stored or
// ByteRun1-packed.
#ifndef ILBM_BYTES_H
#define ILBM_BYTES_H

#include "iff_bytes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ifftest {

// ByteRun1: runs of three or more equal bytes repeat, the rest is literal.
inline std::string byterun1(const std::string &row) {
    std::string out;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out += static_cast<char>(1 - static_cast<int>(run));
            out += row[i];
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < row.size() && n < 128) {
            if (i + 2 < row.size() && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
            ++i;
            ++n;
        }
        out += static_cast<char>(n - 1);
        out += row.substr(start, n);
    }
    return out;
}

struct Ilbm {
    int width = 1, height = 1, planes = 1;
    int masking = 0, compression = 1;
    std::vector<std::array<std::uint8_t, 3>> cmap;
    bool camg = false;
    std::uint32_t camg_value = 0;
    std::vector<std::uint32_t> pixels; // width x height values, row by row

    std::uint32_t &at(int x, int y) { return pixels[size_t(y) * width + x]; }

    int row_bytes() const { return 2 * ((width + 15) / 16); }

    std::string bmhd() const {
        return chunk("BMHD", be16(width) + be16(height) + be16(0) + be16(0) +
                                 static_cast<char>(planes) + static_cast<char>(masking) +
                                 static_cast<char>(compression) + '\0' + be16(0) + '\x0a' + '\x0b' +
                                 be16(width) + be16(height));
    }
    std::string cmap_chunk() const {
        std::string data;
        for (const auto &c : cmap)
            data += std::string{char(c[0]), char(c[1]), char(c[2])};
        return chunk("CMAP", data);
    }
    std::string camg_chunk() const { return chunk("CAMG", be32(camg_value)); }

    // One plane row: bit p of the values of row y; the mask row sets every
    // pixel.
    std::string plane_row(int y, int p) const {
        std::string row(row_bytes(), '\0');
        for (int x = 0; x < width; ++x) {
            std::uint32_t v = pixels.empty() ? 0 : pixels[size_t(y) * width + x];
            if (p < 0 || (p < 32 && ((v >> p) & 1)))
                row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
        return row;
    }
    std::string body_data() const {
        std::string data;
        for (int y = 0; y < height; ++y)
            for (int p = 0; p < planes + (masking == 1 ? 1 : 0); ++p) {
                std::string row = plane_row(y, p < planes ? p : -1);
                data += compression == 1 ? byterun1(row) : row;
            }
        return data;
    }
    std::string properties() const {
        return bmhd() + (cmap.empty() ? "" : cmap_chunk()) + (camg ? camg_chunk() : "");
    }
    std::string form() const {
        return group("FORM", "ILBM", properties() + chunk("BODY", body_data()));
    }
};

// A picture of the given values, row by row.
inline Ilbm picture_of(int width, int height, int planes, std::vector<std::uint32_t> pixels) {
    Ilbm p;
    p.width = width;
    p.height = height;
    p.planes = planes;
    p.pixels = std::move(pixels);
    return p;
}

// A picture whose pixels count through the values 0..2^planes - 1 (wrapping),
// mixed by position so that rows differ.
inline Ilbm counting(int width, int height, int planes) {
    Ilbm p = picture_of(width, height, planes, std::vector<std::uint32_t>(size_t(width) * height));
    std::uint64_t limit = planes >= 32 ? 0x100000000ull : (1ull << planes);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.at(x, y) = static_cast<std::uint32_t>(
                (std::uint64_t(x) * 7 + y * 13 + std::uint64_t(x ^ y) * 0x9E3779B1u) % limit);
    return p;
}

} // namespace ifftest

#endif
