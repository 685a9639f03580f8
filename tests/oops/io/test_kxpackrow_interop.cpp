// The row coding against netpbm's ILBM tools: the BODY that ppmtoilbm
// packs unpacks, row by row, into the BODY it writes plain; and the plain
// BODY packed here reads back through ilbmtoppm as the same picture.
#include "kxpackrow.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<KxUBYTE>;

Bytes read_bytes(const std::string &path) {
    std::string s = kxtest::read_file(path);
    return Bytes(s.begin(), s.end());
}

void write_bytes(const std::string &path, const Bytes &b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

// The four bytes from at on must exist, because nothing here checks them. parse guarantees that
// through its loop condition. Widening to an unsigned 32-bit value before the shift keeps a top
// byte of 0x80 or more out of a sign bit.
std::uint32_t be32_at(const Bytes &b, size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void put_be32(Bytes &b, std::uint32_t v) {
    // Highest byte first, so 258 appends 0, 0, 1, 2.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<KxUBYTE>(v >> s));
}

struct Ilbm {
    Bytes bmhd, body;
    // compression starts at -1 because 0 already means a plain BODY, so an unparsed header cannot
    // pass for one.
    int width = 0, height = 0, planes = 0, compression = -1;
};

// The BMHD and BODY chunks of a FORM ILBM; every length is checked against
// what the file holds.
bool parse(const Bytes &file, Ilbm *out) {
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "FORM" ||
        std::string(file.begin() + 8, file.begin() + 12) != "ILBM")
        return false;
    // A chunk header takes 8 bytes, an id and a length. The loop ends once fewer than that remain.
    for (size_t at = 12; at + 8 <= file.size();) {
        std::string id(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4);
        std::uint32_t n = be32_at(file, at + 4);
        // The loop condition keeps at + 8 within the file, so this subtraction cannot wrap,
        // whatever length the chunk claims.
        if (n > file.size() - at - 8) return false;
        Bytes data(file.begin() + static_cast<long>(at) + 8,
                   file.begin() + static_cast<long>(at + 8 + n));
        if (id == "BMHD") out->bmhd = data;
        if (id == "BODY") out->body = data;
        // Chunks start on even offsets, and the pad byte after an odd one is not in its length: n
        // = 5 advances by 14.
        at += 8 + n + (n & 1);
    }
    if (out->bmhd.size() < 20) return false;
    out->width = out->bmhd[0] << 8 | out->bmhd[1];
    out->height = out->bmhd[2] << 8 | out->bmhd[3];
    out->planes = out->bmhd[8];
    out->compression = out->bmhd[10];
    return out->bmhd[9] == 0; // no mask plane
}

// Each length counts only what follows it. With a 20-byte BMHD and a 100-byte BODY the FORM length
// is 4 + 8 + 20 + 8 + 100 = 140, and the file has 148 bytes.
Bytes ilbm_file(const Bytes &bmhd, const Bytes &body) {
    Bytes form = {'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D'};
    put_be32(form, static_cast<std::uint32_t>(bmhd.size()));
    form.insert(form.end(), bmhd.begin(), bmhd.end());
    for (char c : std::string("BODY")) form.push_back(static_cast<KxUBYTE>(c));
    put_be32(form, static_cast<std::uint32_t>(body.size()));
    form.insert(form.end(), body.begin(), body.end());
    // The pad byte counts in the FORM length but not in the BODY length written above.
    if (body.size() & 1) form.push_back(0);
    Bytes file = {'F', 'O', 'R', 'M'};
    put_be32(file, static_cast<std::uint32_t>(form.size()));
    file.insert(file.end(), form.begin(), form.end());
    return file;
}

// The pixels of a P6 file with a plain header ("P6\nW H\n255\n").
Bytes ppm_pixels(const Bytes &file, int *w, int *h) {
    std::string text(file.begin(), file.end());
    int maxval = 0, used = 0;
    // %n is not counted in the result, so three conversions mean success. For "P6\n75 23\n255\n"
    // used becomes 12, just behind the maxval.
    if (std::sscanf(text.c_str(), "P6 %d %d %d%n", w, h, &maxval, &used) != 3 || maxval != 255)
        return {};
    // The one byte skipped is the newline that ends the header. Skipping more whitespace could eat
    // pixels that happen to have such values.
    return Bytes(file.begin() + used + 1, file.end());
}

int run(const std::string &command) { return std::system(command.c_str()); }

} // namespace

TEST(PackRowInterop, NetpbmIlbmBodies) {
    kxtest::ScratchDir dir;
    // A picture with long runs (flat areas, stripes) and noise.
    const int w = 75, h = 23;
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    Bytes ppm;
    std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ppm.assign(header.begin(), header.end());
    const size_t pixels_at = ppm.size();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            KxUBYTE rgb[3] = {200, 40, static_cast<KxUBYTE>(y * 10)};
            // Stripes four pixels wide: x = 32 to 35 gives 8, even, so 0, and x = 36 to 39 gives
            // 9, odd, so 255.
            if (x >= 30 && x < 50) rgb[0] = rgb[1] = (x / 4) % 2 ? 255 : 0;
            if (x >= 50) rgb[0] = rgb[1] = rgb[2] = static_cast<KxUBYTE>(rng());
            ppm.insert(ppm.end(), rgb, rgb + 3);
        }
    }
    write_bytes("picture.ppm", ppm);
    ASSERT_EQ(run("ppmtoilbm -24force -compress picture.ppm > packed.ilbm 2>/dev/null"), 0);
    ASSERT_EQ(run("ppmtoilbm -24force -nocompress picture.ppm > plain.ilbm 2>/dev/null"), 0);
    Ilbm packed, plain;
    ASSERT_TRUE(parse(read_bytes("packed.ilbm"), &packed));
    ASSERT_TRUE(parse(read_bytes("plain.ilbm"), &plain));
    ASSERT_EQ(packed.compression, 1);
    ASSERT_EQ(plain.compression, 0);
    ASSERT_EQ(plain.width, w);
    ASSERT_EQ(plain.height, h);
    ASSERT_EQ(plain.planes, 24);
    // Each plane row is padded to whole 16-bit words: (75 + 15) / 16 * 2 = 10 bytes.
    const long rowbytes = (w + 15) / 16 * 2;
    // Every picture line holds one row per plane, so 23 * 24 = 552 rows and 5520 bytes in the
    // plain BODY.
    const long rows = long{h} * plain.planes;
    ASSERT_EQ(plain.body.size(), static_cast<size_t>(rowbytes * rows));

    // Their packed BODY, one plane row at a time.
    Bytes unpacked(plain.body.size());
    KxUBYTE *source = packed.body.data(), *dest = unpacked.data();
    const KxUBYTE *source_end = packed.body.data() + packed.body.size();
    for (long r = 0; r < rows; ++r) {
        // Both pointers move on with each call, so the next row starts where this one ended. The
        // size passed for the source is all that remains of the BODY, since the packed length of a
        // single row is not stored.
        ASSERT_EQ(KxUnPackRow(&source, &dest, static_cast<KxLONG>(source_end - source),
                              static_cast<KxLONG>(rowbytes)),
                  rowbytes)
            << "row " << r;
    }
    EXPECT_EQ(source, source_end);
    EXPECT_TRUE(unpacked == plain.body);

    // Their plain BODY packed here, read back by ilbmtoppm.
    Bytes body(static_cast<size_t>(rows * KxPACKROW_BOUND(rowbytes)));
    KxUBYTE *from = plain.body.data(), *to = body.data();
    for (long r = 0; r < rows; ++r) KxPackRow(&from, &to, static_cast<KxLONG>(rowbytes));
    // The buffer was sized for the worst case. Cutting it to the bytes written makes the BODY
    // length in the file right.
    body.resize(static_cast<size_t>(to - body.data()));
    Bytes bmhd = plain.bmhd;
    bmhd[10] = 1; // ByteRun1
    write_bytes("ours.ilbm", ilbm_file(bmhd, body));
    ASSERT_EQ(run("ilbmtoppm ours.ilbm > back.ppm 2>/dev/null"), 0);
    int bw = 0, bh = 0;
    Bytes back = ppm_pixels(read_bytes("back.ppm"), &bw, &bh);
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, h);
    EXPECT_TRUE(back == Bytes(ppm.begin() + static_cast<long>(pixels_at), ppm.end()));
}
