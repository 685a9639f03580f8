// Building Targa files, for the tests and the benchmark.
#ifndef TGA_FILES_H
#define TGA_FILES_H

#include <cstddef>
#include <string>

namespace tgafiles {

// The 18-byte header.
inline std::string header(int type, int w, int h, int depth, int descriptor, int id_length = 0,
                          int colour_map = 0) {
    std::string s(18, '\0');
    s[0] = static_cast<char>(id_length);
    s[1] = static_cast<char>(colour_map);
    s[2] = static_cast<char>(type);
    s[12] = static_cast<char>(w & 0xff);
    s[13] = static_cast<char>((w >> 8) & 0xff);
    s[14] = static_cast<char>(h & 0xff);
    s[15] = static_cast<char>((h >> 8) & 0xff);
    s[16] = static_cast<char>(depth);
    s[17] = static_cast<char>(descriptor);
    return s;
}

// Run-length packets over the whole pixel stream, as many writers make
// them: packets run on across the ends of rows.
inline std::string run_length(const std::string &pixels, int bytes) {
    const size_t n = pixels.size() / bytes;
    auto same = [&](size_t a, size_t b) {
        return pixels.compare(a * bytes, bytes, pixels, b * bytes, bytes) == 0;
    };
    std::string out;
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run)) ++run;
        if (run > 1) {
            out += static_cast<char>(0x80 | (run - 1));
            out += pixels.substr(i * bytes, bytes);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && same(i + lit, i + lit + 1))) ++lit;
        out += static_cast<char>(lit - 1);
        out += pixels.substr(i * bytes, lit * bytes);
        i += lit;
    }
    return out;
}

} // namespace tgafiles

#endif
