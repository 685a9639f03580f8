// Loading ILBM pictures with libkxiff's loader functions: palette, extra
// half-brite, hold-and-modify and deep pictures, their properties from forms
// and PROPs, and the pictures a load refuses.
#include "ilbm.h"
#include "ilbm_bytes.h"
#include "oops_fixture.h"

#include <array>
#include <string>

using ifftest::chunk;
using ifftest::group;
using ifftest::Ilbm;
using ifftest::Stream;

namespace {

using Rgb = std::array<int, 3>;

class IlbmTest : public OopsTest {
  protected:
    IffPicture picture{};

    // Runs even when an ASSERT ends the test early, so the loaded picture is released; the base
    // class's TearDown comes after that.
    void TearDown() override {
        IffFree(&picture);
        OopsTest::TearDown();
    }

    int load(const std::string &bytes, int mode = 0) {
        Stream stream(bytes);
        // The stream closes when load returns, so read_pixel has to work from memory alone.
        return LoadIffFile(stream, &picture, mode);
    }

    Rgb pixel(int x, int y) {
        // Starts at 9 so that a component the reader leaves unwritten shows up as 9 and not as
        // black. The picture must have been loaded first, since the load picks read_pixel.
        KxUBYTE out[4] = {9, 9, 9, 9};
        picture.read_pixel(out, &picture, x, y);
        return {out[0], out[1], out[2]};
    }

    static bool parse_error_reported() {
        for (const Report &r : reports())
            if (r.text == "Error parsing IFF" && r.source == "readpict") return true;
        return false;
    }
};

// A palette of n entries: entry i is (i, 2i, 255 - i).
std::vector<std::array<std::uint8_t, 3>> ramp(int n) {
    std::vector<std::array<std::uint8_t, 3>> cmap;
    // Green wraps from entry 128 on: entry 255 gets 510 mod 256 = 254.
    for (int i = 0; i < n; ++i)
        cmap.push_back({std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(255 - i)});
    return cmap;
}

} // namespace

TEST_F(IlbmTest, PalettePictureStoredOrPackedReadsItsEntries) {
    for (int compression : {0, 1}) {
        // 37 pixels need 3 words, 6 bytes a plane row, so the row ends in 11 unused bits; 5 planes
        // give values 0 to 31, just the 32 entries of the ramp.
        Ilbm p = ifftest::counting(37, 5, 5);
        p.compression = compression;
        p.cmap = ramp(32);
        ASSERT_EQ(load(p.form()), 1) << compression;
        EXPECT_EQ(picture.width, 37);
        EXPECT_EQ(picture.height, 5);
        EXPECT_EQ(picture.depth, 5);
        EXPECT_EQ(picture.colour_count, 32);
        EXPECT_EQ(picture.read_pixel, ReadRegColPixel);
        EXPECT_EQ(picture.aspect, 1.0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x) {
                int v = static_cast<int>(p.at(x, y));
                ASSERT_EQ(pixel(x, y), (Rgb{v, 2 * v, 255 - v})) << x << "," << y;
            }
        EXPECT_EQ(pixel(37, 0), (Rgb{0, 0, 0})); // outside
        EXPECT_EQ(pixel(0, -1), (Rgb{0, 0, 0}));
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(IlbmTest, WidestRowTheBufferHolds) {
    // 4064 pixels are 254 words, 508 bytes a plane row; one pixel more takes another word and
    // makes it 510, which the loader refuses.
    for (int width : {4064, 4065}) {
        Ilbm p = ifftest::counting(width, 2, 1);
        p.cmap = ramp(2);
        EXPECT_EQ(load(p.form()), width == 4064 ? 1 : 0) << width;
        if (width == 4064) {
            EXPECT_EQ(pixel(4063, 1)[0], int(p.at(4063, 1)));
        }
    }
}

TEST_F(IlbmTest, MaskPlaneIsReadAndDiscarded) {
    Ilbm p = ifftest::counting(20, 3, 2);
    // body_data now writes a third row, all ones within the width, after the two planes of each
    // line. A loader that did not step over it would take it for plane 0 of the next line.
    p.masking = 1;
    p.cmap = ramp(4);
    ASSERT_EQ(load(p.form()), 1);
    EXPECT_EQ(picture.depth, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(pixel(x, y)[0], int(p.at(x, y)));
}

TEST_F(IlbmTest, ExtraHalfBriteUpperValuesAreHalved) {
    Ilbm p = ifftest::counting(8, 2, 6);
    // 37 is 32 + 5: entry 5 at half brightness. Entry 5 is (41, 200, 51), and the halves round
    // down to (20, 100, 25).
    p.at(0, 0) = 37;
    p.at(1, 0) = 5;
    p.cmap = {};
    for (int i = 0; i < 32; ++i)
        p.cmap.push_back({std::uint8_t(8 * i + 1), 200, 51});
    p.camg = true;
    p.camg_value = ILBM_CAMG_EHB;
    ASSERT_EQ(load(p.form()), 1);
    EXPECT_EQ(picture.read_pixel, ReadEhbPixel);
    EXPECT_EQ(pixel(1, 0), (Rgb{41, 200, 51}));
    EXPECT_EQ(pixel(0, 0), (Rgb{20, 100, 25}));
}

TEST_F(IlbmTest, HoldAndModifyChangesOneComponentAtATime) {
    // HAM6: control bits 01 blue, 10 red, 11 green, 00 a palette entry.
    Ilbm p = ifftest::picture_of(6, 2, 6,
                                 {0x10 | 15, 0x20 | 3, 0x30 | 9, 1, 0x10 | 0, 8, // row 0
                                  0x30 | 15, 0, 0, 0, 0, 0}); // row 1 starts at entry 0
    // Components keep 4 bits, so entry 0 starts the row as (0x10, 0x30, 0x50). The first pixel
    // sets blue to 15, giving 0xF0 = 240; the next sets red to 3 and the third green to 9, each
    // keeping the other two components.
    p.cmap = {{0x12, 0x34, 0x56}, {0xF0, 0xE0, 0xD0}};
    p.camg = true;
    p.camg_value = ILBM_CAMG_HAM;
    ASSERT_EQ(load(p.form()), 1);
    EXPECT_EQ(picture.read_pixel, ReadTrueColPixel);
    EXPECT_EQ(picture.colour_count, 0); // the palette went into the planes
    EXPECT_EQ(picture.component_bits, 4);
    EXPECT_EQ(picture.bitmap.depth, 12);
    EXPECT_EQ(pixel(0, 0), (Rgb{0x10, 0x30, 240}));
    EXPECT_EQ(pixel(1, 0), (Rgb{0x30, 0x30, 240}));
    EXPECT_EQ(pixel(2, 0), (Rgb{0x30, 0x90, 240}));
    EXPECT_EQ(pixel(3, 0), (Rgb{0xF0, 0xE0, 0xD0}));
    EXPECT_EQ(pixel(4, 0), (Rgb{0xF0, 0xE0, 0x00}));
    EXPECT_EQ(pixel(5, 0), (Rgb{0, 0, 0})); // entry 8 of two: black
    // Green changes to 15 while red and blue come from entry 0, not from the black pixel that
    // ended row 0.
    EXPECT_EQ(pixel(0, 1), (Rgb{0x10, 0xF0, 0x50}));

    // Mode 2 keeps the picture as it is: a palette picture.
    ASSERT_EQ(load(p.form(), 2), 1);
    EXPECT_EQ(picture.read_pixel, ReadRegColPixel);
    EXPECT_EQ(pixel(3, 0), (Rgb{0xF0, 0xE0, 0xD0}));
}

TEST_F(IlbmTest, DeepPlanesSplitIntoRedGreenAndBlue) {
    // The lowest planes hold red: 0x123456 has red 0x56, green 0x34 and blue 0x12. There is no
    // CMAP; the values are the colours.
    Ilbm p = ifftest::picture_of(3, 1, 24, {0x123456, 0xFF0080, 0x00FF01});
    ASSERT_EQ(load(p.form()), 1);
    EXPECT_EQ(picture.colour_count, 0);
    EXPECT_EQ(picture.component_bits, 8);
    EXPECT_EQ(pixel(0, 0), (Rgb{0x56, 0x34, 0x12}));
    EXPECT_EQ(pixel(1, 0), (Rgb{0x80, 0x00, 0xFF}));
    EXPECT_EQ(pixel(2, 0), (Rgb{0x01, 0xFF, 0x00}));

    // 12 planes: 4 bits each, shifted to the top of the byte.
    p.planes = 12;
    // 0xABC splits into red C, green B and blue A; shifted left by 4 they become 0xC0, 0xB0 and
    // 0xA0.
    p.pixels = {0xABC, 0x001, 0xF00};
    ASSERT_EQ(load(p.form()), 1);
    EXPECT_EQ(picture.shift, 4);
    EXPECT_EQ(pixel(0, 0), (Rgb{0xC0, 0xB0, 0xA0}));
    EXPECT_EQ(pixel(1, 0), (Rgb{0x10, 0, 0}));
    EXPECT_EQ(pixel(2, 0), (Rgb{0, 0, 0xF0}));
}

TEST_F(IlbmTest, ColourMapHoldsAtMost256Colours) {
    Ilbm p = ifftest::counting(4, 1, 8);
    p.pixels = {0, 255, 7, 200};
    p.cmap = ramp(256);
    for (int i = 0; i < 44; ++i)
        p.cmap.push_back({1, 2, 3});
    ASSERT_EQ(load(p.form()), 1);
    EXPECT_EQ(picture.colour_count, 256);
    EXPECT_EQ(pixel(1, 0), (Rgb{255, 254, 0}));
}

TEST_F(IlbmTest, PropertiesComeFromPropsOfTheirOwnList) {
    Ilbm p = ifftest::counting(9, 2, 3);
    p.cmap = ramp(8);
    p.camg = true;
    p.camg_value = ILBM_CAMG_HIRES;
    // This form has no BMHD of its own, so it loads only where a PROP in scope supplies one; the
    // cases below reuse it for that.
    std::string body = group("FORM", "ILBM", chunk("BODY", p.body_data()));
    // A PROP of the list gives the form its BMHD, CMAP and CAMG.
    std::string list = group("LIST", "ILBM", group("PROP", "ILBM", p.properties()) + body);
    ASSERT_EQ(load(list), 1);
    EXPECT_EQ(picture.colour_count, 8);
    EXPECT_EQ(picture.display_mode, KxULONG(ILBM_CAMG_HIRES));
    EXPECT_EQ(picture.aspect, 2.0);
    EXPECT_EQ(pixel(8, 1)[1], 2 * int(p.at(8, 1)));

    // PROPs of another list reach nothing outside it, and non-ILBM PROPs
    // are ignored.
    std::string other =
        group("LIST", "ILBM",
              group("PROP", "ILBM", p.properties()) + group("FORM", "XXXX", chunk("DATA", "a")));
    // The properties end with the inner LIST, so the form after it in the CAT has no BMHD and the
    // walk fails.
    EXPECT_EQ(load(group("CAT ", "ILBM", other + body)), 0);
    EXPECT_TRUE(parse_error_reported());
    EXPECT_EQ(load(group("LIST", "ILBM", group("PROP", "8SVX", p.properties()) + body)), 0);
    // A form of another type is walked for the forms inside it.
    EXPECT_EQ(load(group("FORM", "ANIM", p.form())), 1);
    EXPECT_EQ(picture.width, 9);
}

TEST_F(IlbmTest, PixelAspectFollowsTheDisplayMode) {
    struct {
        KxULONG camg;
        double aspect;
    } cases[] = {{0, 1.0},
                 {ILBM_CAMG_HIRES, 2.0},
                 {ILBM_CAMG_LACE, 0.5},
                 {ILBM_CAMG_HIRES | ILBM_CAMG_LACE, 1.0}};
    for (const auto &c : cases) {
        Ilbm p = ifftest::counting(2, 2, 1);
        p.cmap = ramp(2);
        p.camg = true;
        p.camg_value = c.camg;
        ASSERT_EQ(load(p.form()), 1);
        EXPECT_EQ(picture.aspect, c.aspect) << c.camg;
    }
}

TEST_F(IlbmTest, PixelsBeyondAShortPaletteReadBlack) {
    Ilbm p = ifftest::counting(4, 1, 5);
    // The palette has entries 0 to 2: value 2 is the last one it holds, 3 the first beyond it and
    // 31 the highest that five planes can give.
    p.pixels = {1, 2, 3, 31};
    p.cmap = ramp(3);
    ASSERT_EQ(load(p.form()), 1);
    EXPECT_EQ(pixel(1, 0), (Rgb{2, 4, 253}));
    EXPECT_EQ(pixel(2, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(3, 0), (Rgb{0, 0, 0}));

    p.camg = true; // the same under extra half-brite: 37 - 32 = 5 is beyond
    p.camg_value = ILBM_CAMG_EHB;
    p.planes = 6;
    // 0x21 is entry 1, (1, 2, 254), halved to (0, 1, 127). 0x25 points at entry 5, which reads
    // black since the palette has 3 entries.
    p.pixels = {0x20 | 1, 0x20 | 5, 0x21, 2};
    ASSERT_EQ(load(p.form()), 1);
    EXPECT_EQ(pixel(0, 0), (Rgb{0, 1, 127}));
    EXPECT_EQ(pixel(1, 0), (Rgb{0, 0, 0}));
}

// Each case: the file, and whether the walk itself fails (reported in words).
TEST_F(IlbmTest, HostilePicturesAreRefused) {
    auto with = [](int width, int height, int planes, auto change) {
        Ilbm p = ifftest::counting(width, height, planes);
        p.cmap = ramp(16);
        change(p);
        return p;
    };
    auto none = [](Ilbm &) {};
    Ilbm base = with(8, 2, 2, none);
    std::string bmhd = base.bmhd(), body = chunk("BODY", base.body_data());
    std::string huge_bmhd =
        chunk("BMHD", ifftest::be16(65535) + ifftest::be16(65535) + std::string(4, '\0') +
                          "\x08\x00\x01" + std::string(9, '\0'));
    // Nothing in the BODY is needed for rows of no planes.
    auto planeless = [](char masking) {
        return chunk("BMHD", ifftest::be16(4064) + ifftest::be16(32767) + std::string(4, '\0') +
                                 std::string(1, '\0') + std::string(1, masking) + "\x01" +
                                 std::string(9, '\0'));
    };
    const std::string no_planes = planeless(0), no_planes_masked = planeless(1);
    std::string cut_body = base.form();
    // The form keeps its size field, so it now claims three bytes more than the file has.
    cut_body.resize(cut_body.size() - 3);
    // Two lines of 2 planes at 2 bytes a row need 8 bytes; the BODY has 5.
    std::string stored_short = group("FORM", "ILBM",
                                     with(8, 2, 2, [](Ilbm &p) { p.compression = 0; }).bmhd() +
                                         chunk("BODY", std::string(5, '\0')));
    // Control byte 5 asks for a literal of 6 bytes, but a plane row of 8 pixels is 2 bytes long.
    std::string packed_bad = group("FORM", "ILBM",
                                   bmhd + chunk("BODY", "\x05"
                                                        "abcdefg"));
    std::string body_size_past_form =
        group("FORM", "ILBM", bmhd + "BODY" + ifftest::be32(500) + base.body_data());
    std::string negative_cmap = group("FORM", "ILBM", bmhd + "CMAP" + ifftest::be32(0xFFFFFFF0u));
    // Size 11 puts the form's end at offset 19, which is odd.
    std::string odd_form =
        "FORM" + ifftest::be32(4 + 7) + "ILBM" + "DATA" + ifftest::be32(0) + "abc";
    // A good picture sits at the centre, so the depth of nesting is the sole reason to refuse it;
    // deep_forms does the same along the path through forms of another type.
    std::string deep_nest = base.form();
    for (int i = 0; i < 1000; ++i)
        deep_nest = group("LIST", "ILBM", deep_nest);
    std::string deep_forms = base.form();
    for (int i = 0; i < 1000; ++i)
        deep_forms = group("FORM", "ANIM", deep_forms);
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"no BMHD", group("FORM", "ILBM", body)},
        {"BODY before BMHD", group("FORM", "ILBM", body + bmhd)},
        {"no BODY", group("FORM", "ILBM", bmhd)},
        {"compression 2", with(8, 2, 2, [](Ilbm &p) { p.compression = 2; }).form()},
        {"width 0", with(0, 2, 2, none).form()},
        {"hold-and-modify with 2 planes", with(8, 2, 2,
                                               [](Ilbm &p) {
                                                   // Two planes go to the control bits and leave none
                                                   // for a value.
                                                   p.camg = true;
                                                   p.camg_value = ILBM_CAMG_HAM;
                                               })
                                              .form()},
        {"hold-and-modify with 9 planes", with(8, 2, 9,
                                               [](Ilbm &p) {
                                                   p.camg = true;
                                                   p.camg_value = ILBM_CAMG_HAM;
                                               })
                                              .form()},
        {"30 deep planes", with(8, 2, 30, [](Ilbm &p) { p.cmap.clear(); }).form()},
        {"33 planes", with(8, 2, 33, none).form()},
        {"65535 x 65535 with a tiny BODY", group("FORM", "ILBM", huge_bmhd + body)},
        {"no planes, claiming 4064 x 32767", group("FORM", "ILBM", no_planes + chunk("BODY", ""))},
        {"no planes but a mask", group("FORM", "ILBM", no_planes_masked + body)},
        {"stored BODY short of its rows", stored_short},
        {"BODY that does not decode", packed_bad},
        {"cut BODY", cut_body},
        {"BODY size past its form", body_size_past_form},
        {"negative CMAP size", negative_cmap},
        {"odd form bound", odd_form},
        {"BMHD cut short", group("FORM", "ILBM", chunk("BMHD", "abc") + body)},
        {"LISTs nested 1000 deep", deep_nest},
        {"forms nested 1000 deep", deep_forms},
        {"no IFF at all", "not an ILBM file"},
    };
    for (const Case &c : cases) {
        reports().clear();
        picture.width = 77;
        EXPECT_EQ(load(c.bytes), 0) << c.name;
        // A refused load must leave nothing behind: no planes, no palette and a colour count of 0,
        // also when it failed halfway through the BODY.
        EXPECT_EQ(picture.bitmap.planes[0], nullptr) << c.name;
        EXPECT_EQ(picture.palette, nullptr) << c.name;
        EXPECT_EQ(picture.colour_count, 0) << c.name;
    }
}

TEST_F(IlbmTest, AWalkThatReachesNoBodyIsReportedInWords) {
    Ilbm p = ifftest::counting(8, 2, 2);
    // The first form ends without a BODY, the second has a BODY with no BMHD to describe it.
    for (const std::string &bytes :
         {group("FORM", "ILBM", p.bmhd()), group("FORM", "ILBM", chunk("BODY", p.body_data()))}) {
        reports().clear();
        EXPECT_EQ(load(bytes), 0);
        EXPECT_TRUE(parse_error_reported());
    }
    // A picture the walk read but the loader cannot convert is refused
    // without words.
    reports().clear();
    // The file is well formed, so the walk succeeds and the refusal comes from the conversion: 30
    // planes would make components of 10 bits.
    Ilbm deep = ifftest::counting(8, 2, 30);
    EXPECT_EQ(load(deep.form()), 0);
    EXPECT_TRUE(reports().empty());
}

TEST(IlbmStream, IsIffFileLooksAtTheFirstTwelveBytesAndRewinds) {
    struct {
        std::string bytes;
        int ilbm;
    } cases[] = {{group("FORM", "ILBM", ""), 1},
                 {group("FORM", "PBM ", ""), 0},
                 {group("LIST", "ILBM", ""), 0},
                 {std::string("FORM\0\0\0\0ILB", 11), 0},
                 {"", 0}};
    for (const auto &c : cases) {
        Stream s(c.bytes);
        // Starting at offset 5 shows that the function goes to the start itself instead of reading
        // from where the stream stands.
        std::fseek(s, 5, SEEK_SET);
        EXPECT_EQ(IsIffFile(s), c.ilbm) << c.bytes;
        EXPECT_EQ(std::ftell(s), 0);
    }
    EXPECT_EQ(IsIffFile(nullptr), 0);
}

TEST(IlbmBitmap, PixelsOutsideTheBitmapAreNeitherReadNorWritten) {
    IffExtBitMap bm;
    // 17 pixels round up to 2 words, 4 bytes a row; 3 rows make 12 bytes, and plane 1 follows
    // plane 0 directly in memory.
    ASSERT_EQ(AllocPlanes(&bm, 17, 3, 3), 1);
    EXPECT_EQ(bm.bytes_per_row, 4);
    EXPECT_EQ(bm.planes[1] - bm.planes[0], 12);
    // 5 is 101 in binary, so planes 0 and 2 get the bit and plane 1 does not. x = 16 is the top
    // bit of byte 2 in its row, and row 2 starts at byte 8, hence offset 2 * 4 + 2.
    MyWritePixel(&bm, 16, 2, 5);
    // Limits go by the stored row, not by the 17 pixels asked for: x = 31 is still readable below,
    // 32 is the first outside.
    MyWritePixel(&bm, 32, 0, 7); // beyond the row
    MyWritePixel(&bm, -1, 0, 7);
    MyWritePixel(&bm, 0, 3, 7);
    EXPECT_EQ(MyReadPixel(&bm, 16, 2), 5u);
    EXPECT_EQ(bm.planes[0][2 * 4 + 2], 0x80);
    EXPECT_EQ(bm.planes[2][2 * 4 + 2], 0x80);
    EXPECT_EQ(bm.planes[1][2 * 4 + 2], 0);
    EXPECT_EQ(MyReadPixel(&bm, 0, 3), 0u);
    EXPECT_EQ(MyReadPixel(&bm, 0, 0), 0u);
    MyRectFill(&bm, -5, -5, 100, 100, 6);
    EXPECT_EQ(MyReadPixel(&bm, 31, 2), 6u);
    IffExtBitMap small;
    ASSERT_EQ(AllocPlanes(&small, 8, 2, 2), 1);
    // The copy starts at row 1 of small, so row 0 stays clear. Colour 6 is 110 in binary, and
    // small's two planes take its low bits, 10, which is 2.
    MyBltBitMap(&bm, 8, 0, &small, 0, 1, 64, 5); // clipped to both
    EXPECT_EQ(MyReadPixel(&small, 7, 1), 2u);
    EXPECT_EQ(MyReadPixel(&small, 7, 0), 0u);
    FreePlanes(&bm);
    FreePlanes(&small);
    // FreePlanes also clears the pointer, so no stale address is left in the bitmap.
    EXPECT_EQ(bm.planes[0], nullptr);
    EXPECT_EQ(AllocPlanes(&bm, 8, 2, 33), 0);
}
