// Cineon files built by hand for the tests: a header of the fields the
// format defines and pixel-interleaved data packed from the samples given,
// in either byte order.
#ifndef CINEON_FILES_H
#define CINEON_FILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace cinfiles {

struct Channel {
    int designator; // 0 black and white, 1 red, 2 green, 3 blue
    int bits;
};

struct FileShape {
    std::vector<Channel> channels{{1, 10}, {2, 10}, {3, 10}};
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    int packing = 5;
    int interleave = 0;
    std::uint32_t padding = 0;     // end-of-line bytes
    std::uint32_t offset = 3848;   // of the image data; the header is cut there
    bool little_endian = false;
    int count = -1;                // the header's channel count (-1: as many as channels)
};

inline void put32(std::string &s, std::size_t at, std::uint32_t v, bool little) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(little ? v >> (8 * i) : v >> (24 - 8 * i));
}

// The sample of channel k of pixel x in row y: the test's picture.
inline std::uint32_t sample(const FileShape &s, std::uint32_t x, std::uint32_t y, std::size_t k) {
    const std::uint64_t top = (std::uint64_t{1} << s.channels[k].bits) - 1;
    return static_cast<std::uint32_t>((x * 2654435761u + y * 40503u + k * 977u + 12345u) % (top + 1));
}

// The words of one row, most significant bit first: a pixel starts a new
// word unless packing has bit 7; a sample starts one when it does not fit.
inline std::string row_data(const FileShape &s, std::uint32_t y) {
    const int code = s.packing & 0x7f;
    const int wb = code <= 2 ? 8 : code <= 4 ? 16 : 32;
    const bool running = (s.packing & 0x80) != 0;
    std::string out;
    std::uint64_t word = 0;
    int used = 0;
    auto flush = [&] {
        for (int i = 0; i < wb / 8; ++i) {
            const int byte = s.little_endian ? i : wb / 8 - 1 - i;
            out += static_cast<char>(word >> (8 * byte));
        }
        word = 0;
        used = 0;
    };
    for (std::uint32_t x = 0; x < s.width; ++x) {
        for (std::size_t k = 0; k < s.channels.size(); ++k) {
            const int b = s.channels[k].bits;
            if (used + b > wb) flush();
            word |= std::uint64_t{sample(s, x, y, k)} << (wb - used - b);
            used += b;
        }
        if (!running && used) flush();
    }
    if (used) flush();
    return out + std::string(s.padding, '\xee');
}

inline std::string header(const FileShape &s, std::uint64_t file_size) {
    std::string h(3848, '\0');
    const bool le = s.little_endian;
    put32(h, 0, 0x802A5FD7u, le);
    put32(h, 4, s.offset, le);
    put32(h, 8, 1024, le);
    put32(h, 12, 2824, le);
    put32(h, 20, static_cast<std::uint32_t>(file_size), le);
    h.replace(24, 4, "V4.5");
    h[193] = static_cast<char>(s.count >= 0 ? s.count : static_cast<int>(s.channels.size()));
    for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t r = 196 + 28 * k;
        if (k < s.channels.size()) {
            h[r + 1] = static_cast<char>(s.channels[k].designator);
            h[r + 2] = static_cast<char>(s.channels[k].bits);
            put32(h, r + 4, s.width, le);
            put32(h, r + 8, s.height, le);
            put32(h, r + 20, 0x447FC000u, le); // 1023.0
        } else {
            h[r] = h[r + 1] = h[r + 2] = '\xff';
        }
    }
    h[680] = static_cast<char>(s.interleave);
    h[681] = static_cast<char>(s.packing);
    put32(h, 684, s.padding, le);
    put32(h, 712, 0xFFFFFFFFu, le);
    put32(h, 980, 0x7F800000u, le);
    h.resize(s.offset < 3848 ? s.offset : 3848);
    if (s.offset > 3848) h += std::string(s.offset - 3848, '\0');
    return h;
}

// The whole file, with rows rows of data (all of them by default).
inline std::string file(const FileShape &s, int rows = -1) {
    std::string data;
    for (std::uint32_t y = 0; y < (rows < 0 ? s.height : static_cast<std::uint32_t>(rows)); ++y)
        data += row_data(s, y);
    return header(s, s.offset + data.size()) + data;
}

} // namespace cinfiles

#endif
