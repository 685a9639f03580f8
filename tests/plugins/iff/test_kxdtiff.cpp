// The ILBM plug-in: its library's initialisation, pictures of every kind
// loaded through the image loader list and read by rows, and the files and
// requests it refuses.
#include "../image_host.h"
#include "ilbm.h"
#include "ilbm_bytes.h"
#include "kxdtiff.h"

using ifftest::chunk;
using ifftest::group;
using ifftest::Ilbm;
using imagetest::attr;
using imagetest::error_string;
using imagetest::Picture;
using imagetest::send;

namespace {

using Cmap = std::vector<std::array<std::uint8_t, 3>>;

// Entry i is (8i + 1, 255 - i, 3i).
Cmap palette(int n) {
    // Values wrap at 256: red repeats every 32 entries, while green still tells all 256 apart.
    // Entry 32 is (1, 223, 96).
    Cmap c;
    for (int i = 0; i < n; ++i)
        c.push_back({std::uint8_t(8 * i + 1), std::uint8_t(255 - i), std::uint8_t(3 * i)});
    return c;
}

// What the picture reads as, worked out from its values: palette entries
// (black beyond the palette), extra half-brite, hold-and-modify from entry 0
// at the start of each row, or deep components at the top of their byte.
Picture expected(const Ilbm &p) {
    // Alpha stays empty, as it does in a picture read without an alpha group; the comparison
    // covers both vectors.
    Picture out{p.width, p.height, {}, {}};
    auto entry = [&](std::uint32_t v) -> std::array<int, 3> {
        if (v >= p.cmap.size()) return {0, 0, 0};
        return {p.cmap[v][0], p.cmap[v][1], p.cmap[v][2]};
    };
    const bool ham = p.camg && (p.camg_value & ILBM_CAMG_HAM);
    const bool ehb = p.camg && (p.camg_value & ILBM_CAMG_EHB);
    // Bits of one component: a third of the planes for deep pictures (12 planes give 4), or the
    // planes less the two control planes for hold-and-modify (HAM6 gives 4, HAM3 gives 1). Plain
    // palette and half-brite pixels do not depend on it.
    const int bits = p.cmap.empty() ? p.planes / 3 : p.planes - 2;
    for (int y = 0; y < p.height; ++y) {
        // Declared inside the row loop so that no colour is held over from the row above. It is
        // kept at component precision: entry 0 of (1, 255, 0) becomes (0, 15, 0) at 4 bits.
        std::array<int, 3> ham_colour = entry(0);
        for (auto &c : ham_colour)
            c >>= 8 - bits;
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t v = p.pixels[size_t(y) * p.width + x];
            std::array<int, 3> c{};
            if (p.cmap.empty()) {
                // Red sits in the lowest planes, then green, then blue. With 12 planes the value
                // 0xABC reads as red 0xC0, green 0xB0 and blue 0xA0.
                for (int k = 0; k < 3; ++k)
                    c[k] = ((v >> (k * bits)) & ((1u << bits) - 1)) << (8 - bits);
            } else if (ham) {
                // The top two planes select the action and the rest hold its value. In HAM6, 0x2A
                // is control 2 with value 10, which sets red to 10 and shows it as 160.
                std::uint32_t control = v >> bits, value = v & ((1u << bits) - 1);
                if (control == 0) {
                    ham_colour = entry(value);
                    for (auto &k : ham_colour)
                        k >>= 8 - bits;
                } else {
                    // Control 1 replaces blue, 2 red and 3 green; the other two components are
                    // held from the pixel to the left.
                    ham_colour[control == 1 ? 2 : control == 2 ? 0 : 1] = static_cast<int>(value);
                }
                for (int k = 0; k < 3; ++k)
                    c[k] = ham_colour[k] << (8 - bits);
            } else if (ehb && (v & 0x20)) {
                // Bit 5 asks for half the brightness of the entry named by the low five bits.
                // Value 33 takes entry 1, (9, 254, 3), and gives (4, 127, 1).
                c = entry(v & 0x1F);
                for (auto &k : c)
                    k >>= 1;
            } else {
                c = entry(v);
            }
            for (int k : c)
                out.rgb.push_back(static_cast<std::uint8_t>(k));
        }
    }
    return out;
}

class DtIffTest : public imagetest::ImageHost {
  protected:
    void SetUp() override {
        ImageHost::SetUp();
        // Comes after the base set-up, which registers the client and the image classes the
        // plug-in is opened with.
        open_plugin("libkxiff.so");
    }

    // Every load rewrites the same in.iff, so a test holds one file at a time.
    KxOBJ load_file(const std::string &bytes, KxULONG *error = nullptr) {
        kxtest::write_file("in.iff", bytes);
        return load("in.iff", error);
    }

    // The error number a load of bytes stored, 0 when it loaded.
    KxULONG refusal(const std::string &bytes) {
        // Starts at 0 so that a failed load which stored no number shows up as 0 and not as a
        // leftover value.
        KxULONG error = 0;
        KxOBJ obj = load_file(bytes, &error);
        if (!obj) return error;
        KxObjectDelete(obj);
        return 0;
    }

    // Looks through all reports gathered so far, so a caller checking one load has to clear them
    // first.
    static bool parse_error_reported() {
        for (const Report &r : reports())
            if (r.text == "Error parsing IFF") return true;
        return false;
    }
};

// Works on its own copy of the picture, so one base can serve several variants. A camg of 0 means
// that the picture has no view mode at all, and an empty cmap makes it a deep picture.
Ilbm with(Ilbm p, int compression, int masking, Cmap cmap, KxULONG camg = 0) {
    p.compression = compression;
    p.masking = masking;
    p.cmap = std::move(cmap);
    p.camg = camg != 0;
    p.camg_value = camg;
    return p;
}

} // namespace

TEST_F(DtIffTest, LoadsEveryKindOfPictureThroughTheLoaderList) {
    // Most widths are not multiples of 8 or 16, so the rows end in padding bits that must not turn
    // into pixels. The short palette has 5 entries for 4 planes, whose values reach 15; those from
    // 5 up must read black.
    struct Case {
        const char *what;
        Ilbm picture;
    } cases[] = {
        {"palette, packed", with(ifftest::counting(37, 5, 5), 1, 0, palette(32))},
        {"palette, stored", with(ifftest::counting(37, 5, 5), 0, 0, palette(32))},
        {"palette with a mask plane", with(ifftest::counting(21, 4, 3), 1, 1, palette(8))},
        {"a palette shorter than the values", with(ifftest::counting(19, 3, 4), 1, 0, palette(5))},
        {"eight planes", with(ifftest::counting(40, 3, 8), 1, 0, palette(256))},
        {"extra half-brite", with(ifftest::counting(33, 4, 6), 1, 0, palette(32), ILBM_CAMG_EHB)},
        {"HAM6", with(ifftest::counting(35, 4, 6), 1, 0, palette(16), ILBM_CAMG_HAM)},
        {"HAM8", with(ifftest::counting(35, 4, 8), 0, 0, palette(64), ILBM_CAMG_HAM)},
        {"HAM3", with(ifftest::counting(17, 2, 3), 1, 0, palette(2), ILBM_CAMG_HAM)},
        {"24 deep planes", with(ifftest::counting(23, 3, 24), 1, 0, {})},
        {"12 deep planes", with(ifftest::counting(23, 3, 12), 0, 0, {})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KxOBJ obj = load_file(c.picture.form());
        ASSERT_NE(obj, nullptr);
        EXPECT_TRUE(KxObjectIsOfKind(obj, KxDTIFF_CLID));
        EXPECT_EQ(attr(obj, KxIDA_Components), 3u);
        EXPECT_EQ(attr(obj, KxDFA_FileObject), 0u) << "the file is closed once read";
        Picture p;
        EXPECT_TRUE(read_all(obj, &p));
        EXPECT_EQ(p, expected(c.picture));
        KxObjectDelete(obj);
    }
    // Checked once after the loop: none of the loads or reads may have left a report.
    EXPECT_TRUE(reports().empty());
}

TEST_F(DtIffTest, RowsComeInAnyOrderAndOnlyFromThePicture) {
    Ilbm source = with(ifftest::counting(29, 6, 5), 1, 0, palette(32));
    const Picture whole = expected(source);
    KxOBJ obj = load_file(source.form());
    ASSERT_NE(obj, nullptr);
    // Rows are asked for only between BEGIN and END.
    ASSERT_NE(send(obj, KxIDM_BEGIN, 0, 0, nullptr), 0u);
    std::vector<std::uint8_t> row(29 * 3);
    // Last row first, a jump back, the same row twice and another step back: a reader that only
    // moves forward would fail here.
    for (int y : {5, 0, 3, 3, 1}) {
        // The raw row message answers with the object itself, not merely with something other than
        // zero.
        ASSERT_EQ(send(obj, KxIDM_GETROWRAW, y, 0, row.data()), kx::word(obj)) << y;
        EXPECT_TRUE(std::equal(row.begin(), row.end(), whole.rgb.begin() + y * 29 * 3)) << y;
    }
    // Row 6 is the first past the end. The value with all bits set would be -1 if taken as signed,
    // and would then pass a check against the height alone.
    for (KxTAGDATA y : {KxTAGDATA{6}, KxTAGDATA{1000}, ~KxTAGDATA{0}})
        EXPECT_EQ(send(obj, KxIDM_GETROWRAW, y, 0, row.data()), 0u) << y;
    EXPECT_EQ(send(obj, KxIDM_GETROWRAW, 0, 0, nullptr), 0u);
    // Nothing is written: raw or as bytes.
    EXPECT_EQ(send(obj, KxIDM_SETROWRAW, 0, 0, row.data()), 0u);
    EXPECT_EQ(send(obj, KxIDM_SETROW, 0, 3, row.data()), 0u);
    // The refused requests above must leave the object able to finish normally.
    EXPECT_NE(send(obj, KxIDM_END, 0, 0, nullptr), 0u);
    KxObjectDelete(obj);
}

TEST_F(DtIffTest, WidestPictureIs4064Pixels) {
    // At 2 planes a row of 4064 pixels takes 508 bytes a plane, and one pixel more must be refused
    // as corrupt.
    Ilbm wide = with(ifftest::counting(4064, 2, 2), 1, 0, palette(4));
    KxOBJ obj = load_file(wide.form());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(attr(obj, KxIDA_Width), 4064u);
    Picture p;
    EXPECT_TRUE(read_all(obj, &p));
    EXPECT_EQ(p, expected(wide));
    KxObjectDelete(obj);
    EXPECT_EQ(refusal(with(ifftest::counting(4065, 2, 2), 1, 0, palette(4)).form()),
              KxDTIFFERR_CORRUPT);
}

TEST_F(DtIffTest, WriteModeIsRefused) {
    KxULONG error = 0;
    // Mode 1 asks for writing. The creation itself must fail, and the reason comes back through
    // the KxRA_Error pointer.
    EXPECT_EQ(KxObjectCreate(KxDTIFF_CLID, KxDFA_Mode, 1, KxDFA_Name, "out.iff", KxRA_Error, &error,
                             KxTAG_END),
              nullptr);
    EXPECT_EQ(error, KxDTIFFERR_WRITE);
    // The data base returns the text as registered, with %s still in place.
    EXPECT_EQ(error_string(KxDTIFFERR_WRITE), "IFF doesn't support write method %s");
    EXPECT_EQ(error_string(KxDTIFFERR_NOTIFF), "This is not an IFF file: \n %s");
    EXPECT_EQ(error_string(KxDTIFFERR_CORRUPT), "The IFF file seems to be corrupted: \n %s");
    // Without an error pointer it fails all the same.
    EXPECT_EQ(KxObjectCreate(KxDTIFF_CLID, KxDFA_Mode, 1, KxDFA_Name, "out.iff", KxTAG_END),
              nullptr);
}

// Each case: the file, whether its walk fails (reported in words) or the
// picture it reached is refused silently, and the error the loader list
// reports: a FORM ILBM that cannot be read is damaged; anything else is not
// this class's file, and no other loader is present to take it.
TEST_F(DtIffTest, RefusesFilesWithItsErrorNumber) {
    Ilbm base = with(ifftest::counting(8, 2, 2), 1, 0, palette(4));
    // Chunks of a valid picture, so the cases built from them are wrong by what is absent or out
    // of order and not by the chunks' contents.
    std::string bmhd = base.bmhd(), body = chunk("BODY", base.body_data());
    std::string huge =
        chunk("BMHD", ifftest::be16(65535) + ifftest::be16(65535) + std::string(4, '\0') +
                          "\x08\x00\x01" + std::string(9, '\0'));
    // The error defaults to corrupt, so only the files of another kind name theirs. Of the
    // pictures refused silently, HAM with 2 planes has no bits left beside the control planes, and
    // 30 deep planes would mean 10 bits a component.
    struct Case {
        const char *what;
        std::string bytes;
        bool walk_fails;
        KxULONG error = KxDTIFFERR_CORRUPT;
    } cases[] = {
        {"another IFF form", group("FORM", "8SVX", chunk("VHDR", "abcd")), false,
         KxILERR_NOLOADER},
        {"not IFF", "P6 1 1 255\n\x01\x02\x03", false, KxILERR_NOLOADER},
        {"no BMHD", group("FORM", "ILBM", body), true},
        {"BODY before BMHD", group("FORM", "ILBM", body + bmhd), true},
        {"no BODY", group("FORM", "ILBM", bmhd), true},
        {"compression 2", with(base, 2, 0, palette(4)).form(), true},
        {"65535 x 65535 with a tiny BODY", group("FORM", "ILBM", huge + body), true},
        {"HAM with 2 planes", with(base, 1, 0, palette(4), ILBM_CAMG_HAM).form(), false},
        {"HAM with 9 planes",
         with(ifftest::counting(8, 2, 9), 1, 0, palette(4), ILBM_CAMG_HAM).form(), false},
        {"30 deep planes", with(ifftest::counting(8, 2, 30), 1, 0, {}).form(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reports pile up across loads; without this, one failed walk would make the later silent
        // cases look reported.
        reports().clear();
        // The load happens inside refusal, so it has to come before the look at the reports.
        EXPECT_EQ(refusal(c.bytes), c.error);
        EXPECT_EQ(parse_error_reported(), c.walk_fails);
    }
}

// ---------------------------------------------------------------------------
// The library's initialisation.

namespace {

// Opens the library without the host's set-up, so each test decides whether the image classes
// exist before init runs.
class DtIffLibraryTest : public imagetest::LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        open_library("libkxiff.so", "KxRegisterDTIFFClass");
    }
};

} // namespace

TEST_F(DtIffLibraryTest, RegistersTheClassAndAnnouncesItAsALoader) {
    // Provides the file class that the plug-in's class derives from; without it init registers
    // nothing.
    ASSERT_EQ(KxDtSetup(&app), 1);
    EXPECT_EQ(init(&app), 1);
    ASSERT_NE(KxClassFind(KxDTIFF_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxDTIFF_CLID)->super, KxClassFind(KxDTFILE_CLID));
    KxDTRECORD rec;
    // The registry holds one record, the plug-in's own, so index 0 below is sure to be it.
    ASSERT_EQ(KxDtRecordCount(KxIMAGELOADER_CLID), 1);
    ASSERT_EQ(KxDtRecordAt(KxIMAGELOADER_CLID, 0, &rec), 1);
    EXPECT_EQ(rec.msg, KxILM_ADDLOADER);
    EXPECT_EQ(rec.p1, 0u);
    EXPECT_EQ(rec.p2, 0u);
    // The loader list is told the class id, not a pointer to the class.
    EXPECT_EQ(rec.argument, KxTAGDATA{KxDTIFF_CLID});
    EXPECT_EQ(KxDtRecordCount(KxCLASSCATALOGUE_CLID), 0) << "no output format";
    EXPECT_EQ(error_string(KxDTIFFERR_NOTIFF), "This is not an IFF file: \n %s");
    // A second init must succeed without announcing the loader again, or the list would try the
    // same class twice.
    EXPECT_EQ(init(&app), 1);
    EXPECT_EQ(KxDtRecordCount(KxIMAGELOADER_CLID), 1) << "registered once";
    EXPECT_EQ(free(&app), 1);
}

TEST_F(DtIffLibraryTest, WithoutTheImageBaseNothingRegisters) {
    // KxDtSetup is left out on purpose. Init must still answer 1, so a missing image base does not
    // count as a failure.
    expect_nothing_without_the_image_base(KxDTIFF_CLID);
}

TEST_F(DtIffLibraryTest, AFailedRegistrationIsTriedAgain) {
    // The number is the spare id to which the class blocking the plug-in's id is moved, so no
    // other class may hold it.
    expect_failed_registration_retried(KxDTIFF_CLID, 9585);
}
