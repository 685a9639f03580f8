// ILBM pictures written by netpbm's ppmtoilbm load to the pixels that
// netpbm's ilbmtoppm reads from them: palette pictures packed and stored,
// hold-and-modify with 6 and 8 planes, 24 deep planes, and a mask plane.
#include "ilbm.h"
#include "oops_fixture.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Holds a picture in the form both readers are compared in. parse_ppm and convert fill rgb with
// exactly width * height * 3 bytes, so pixel (x, y) starts at byte (y * width + x) * 3.
struct Rgb24 {
    int width = 0, height = 0;
    std::string rgb; // 3 bytes a pixel, rows from the top
};

// A P6 file with maxval 255.
std::string ppm(const Rgb24 &p) {
    return "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n" + p.rgb;
}

// Accepts only a P6 header with maxval 255 followed by exactly the samples its size calls for; a
// short or overlong body gives false. The fields of p are written before that check, so they mean
// something only when the result is true.
bool parse_ppm(const std::string &bytes, Rgb24 *p) {
    size_t i = 0;
    // Advances the shared index i, so successive calls yield width, height and maxval in header
    // order. White space and # comments before a number are skipped; where no digit follows, the
    // result is 0.
    auto number = [&]() {
        while (i < bytes.size() &&
               (std::isspace(static_cast<unsigned char>(bytes[i])) || bytes[i] == '#')) {
            if (bytes[i] == '#')
                while (i < bytes.size() && bytes[i] != '\n')
                    ++i;
            else
                ++i;
        }
        int n = 0;
        while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])))
            n = n * 10 + (bytes[i++] - '0');
        return n;
    };
    if (bytes.compare(0, 2, "P6") != 0) return false;
    i = 2;
    p->width = number();
    p->height = number();
    int maxval = number();
    // Skips one byte only, since a sample may itself have the value of a space or newline.
    ++i; // the one white-space byte before the samples
    p->rgb = bytes.substr(i);
    return maxval == 255 && p->rgb.size() == size_t(p->width) * p->height * 3;
}

// Deterministic pixels: n distinct colours, or any colour when n is 0.
Rgb24 picture(int width, int height, int colours) {
    Rgb24 p{width, height, ""};
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each run. Bits 16 to
    // 23 are handed out: the first step from 12345 gives 3554416254, whose byte there is 220.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
    std::vector<std::string> palette;
    for (int i = 0; i < colours; ++i)
        palette.push_back({char(next()), char(next()), char(next())});
    // Each pixel takes one draw to pick a palette entry, or three draws for its red, green and
    // blue when there is no palette.
    for (int i = 0; i < width * height; ++i)
        p.rgb += colours ? palette[next() % colours]
                         : std::string{char(next()), char(next()), char(next())};
    return p;
}

class IlbmInterop : public OopsTest {
  protected:
    kxtest::ScratchDir dir;

    // Writes the picture with ppmtoilbm options, reads it back with
    // ilbmtoppm (the reference) and with our loader.
    void convert(const Rgb24 &source, const std::string &options, Rgb24 *reference, Rgb24 *ours) {
        {
            // The block ends with the file closed, because the buffered bytes must reach the disk
            // before ppmtoilbm opens it.
            FILE *f = std::fopen("in.ppm", "wb");
            ASSERT_NE(f, nullptr);
            std::string bytes = ppm(source);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        // The options go into the shell command unquoted, so the shell splits them into separate
        // arguments and an empty string adds none.
        std::string make = "ppmtoilbm -quiet " + options + " in.ppm > pic.ilbm";
        ASSERT_EQ(std::system(make.c_str()), 0) << make << " (netpbm installed?)";
        ASSERT_EQ(std::system("ilbmtoppm -quiet pic.ilbm > ref.ppm"), 0);
        ASSERT_TRUE(parse_ppm(kxtest::read_file("ref.ppm"), reference));

        FILE *f = std::fopen("pic.ilbm", "rb");
        ASSERT_NE(f, nullptr);
        IffPicture pic{};
        int loaded = LoadIffFile(f, &pic, 0);
        // Closed before the result is checked, so a failed load does not leave the file open. The
        // pixels read below therefore come from pic alone.
        std::fclose(f);
        ASSERT_EQ(loaded, 1) << options;
        ours->width = pic.width;
        ours->height = pic.height;
        ours->rgb.clear();
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                KxUBYTE out[4];
                // The picture carries its own reader function. Four bytes are provided for its
                // result, of which the first three are kept as red, green and blue.
                pic.read_pixel(out, &pic, x, y);
                ours->rgb.append(reinterpret_cast<char *>(out), 3);
            }
        IffFree(&pic);
    }

    // The same pixels; with bits below 8, compared at the top bits only.
    static void expect_same(const Rgb24 &reference, const Rgb24 &ours, int bits,
                            const std::string &what) {
        // Equal sizes also keep the loop below within both strings, as each holds three bytes a
        // pixel.
        ASSERT_EQ(ours.width, reference.width) << what;
        ASSERT_EQ(ours.height, reference.height) << what;
        int mismatches = 0;
        for (size_t i = 0; i < ours.rgb.size(); ++i) {
            int a = static_cast<unsigned char>(ours.rgb[i]);
            // Clears the low bits of the reference only, so ours must already have zeros there:
            // with 4 bits, 183 becomes 176. With 8 bits the shifts are by 0 and change nothing.
            int b = static_cast<unsigned char>(reference.rgb[i]) >> (8 - bits) << (8 - bits);
            // The count rises for each differing byte, but only the first five are described,
            // which keeps a wholly wrong picture from flooding the log.
            if (a != b && mismatches++ < 5)
                ADD_FAILURE() << what << ": byte " << i << " (pixel " << i / 3 << ") is " << a
                              << ", the reference " << b;
        }
        EXPECT_EQ(mismatches, 0) << what;
    }
};

} // namespace

TEST_F(IlbmInterop, PalettePicturesStoredAndPacked) {
    Rgb24 source = picture(37, 11, 12), reference, ours;
    for (const char *options : {"", "-cmethod none", "-fixplanes 8"}) {
        convert(source, options, &reference, &ours);
        expect_same(reference, ours, 8, options);
        // Twelve colours fit a palette without loss, so the source itself must come back, not just
        // what the reference made of it.
        EXPECT_EQ(ours.rgb, source.rgb) << options;
    }
}

// Hold-and-modify cannot store arbitrary neighbouring colours exactly, so the source is no
// yardstick here, only the reference. HAM6 carries 4 bits a component and HAM8 carries 6, hence
// the bits compared.
TEST_F(IlbmInterop, HoldAndModifyAtItsComponentBits) {
    Rgb24 source = picture(45, 9, 0), reference, ours;
    convert(source, "-ham6 -hamforce", &reference, &ours);
    expect_same(reference, ours, 4, "HAM6");
    convert(source, "-ham8 -hamforce", &reference, &ours);
    expect_same(reference, ours, 6, "HAM8");
}

TEST_F(IlbmInterop, TwentyFourPlanes) {
    Rgb24 source = picture(33, 7, 0), reference, ours;
    convert(source, "-24force", &reference, &ours);
    expect_same(reference, ours, 8, "24 planes");
    EXPECT_EQ(ours.rgb, source.rgb);
}

TEST_F(IlbmInterop, MaskPlane) {
    Rgb24 source = picture(21, 6, 5), reference, ours;
    {
        // A raw PBM row is padded to whole bytes: 21 pixels take 3 bytes, so 6 rows need 18.
        std::string mask = "P4\n21 6\n";
        for (int i = 0; i < 3 * 6; ++i)
            mask += static_cast<char>(0x5A + 17 * i);
        FILE *f = std::fopen("mask.pbm", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(mask.data(), 1, mask.size(), f);
        std::fclose(f);
    }
    // The mask is stored as one more plane in each row, after the colour planes. A reader that did
    // not step over it would take mask bits for the picture data of the next row.
    convert(source, "-maskfile mask.pbm -mmethod maskplane", &reference, &ours);
    expect_same(reference, ours, 8, "mask plane");
}
