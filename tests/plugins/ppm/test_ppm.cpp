// The PPM plug-in: its library's initialisation, reading headers and
// samples of both forms, saving, and refusing bad files.
#include "../image_host.h"
#include "kxppm.h"

#include <algorithm>

using imagetest::attr;
using imagetest::bytes_of;
using imagetest::error_string;
using imagetest::every_byte;
using imagetest::Picture;
using imagetest::send;

namespace {

class PpmTest : public imagetest::ImageHost {
  protected:
    void SetUp() override {
        ImageHost::SetUp();
        open_plugin("libkxppm.so");
    }

    Picture load_picture(const std::string &bytes, KxULONG *error = nullptr) {
        kxtest::write_file("in.ppm", bytes);
        KxOBJ obj = load("in.ppm", error);
        Picture p;
        if (!obj) return p;
        EXPECT_TRUE(read_all(obj, &p));
        KxObjectDelete(obj);
        return p;
    }

    static KxOBJ create_for_writing(const char *type, int max, int w, int h) {
        return KxObjectCreate(KxPPM_CLID, KxPPMA_Type, type, KxPPMA_Maximum, max, KxDFA_Mode, 1,
                              KxIDA_Width, w, KxIDA_Height, h, KxDFA_Name, "out.ppm", KxTAG_END);
    }

    std::string save(const Picture &p, const char *type, int max) {
        KxOBJ obj = create_for_writing(type, max, p.width, p.height);
        EXPECT_NE(obj, nullptr);
        if (!obj) return {};
        EXPECT_TRUE(write_all(obj, p, [](KxOBJ, int) {}));
        KxObjectDelete(obj);
        return kxtest::read_file("out.ppm");
    }
};

// Four pixels of one row, as bytes.
const std::string kPixels = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c";

} // namespace

// Headers of every form that the readers of the format write.
TEST_F(PpmTest, ReadsHeadersWithCommentsAnywhereBeforeTheMaximum) {
    const std::string long_comment = "#" + std::string(200, 'c') + "\n";
    const std::string headers[] = {
        "P6\n# made by hand\n4 1\n255\n",
        "P6 4 1 255\n",
        "P6 4 1#after the values\n255\n",
        "P6\n4 #between\n1\n255\n",
        "P6#right after the magic\n4 1 255\n",
        "P6\n" + long_comment + "4\t1\r\n255\n",
        "P6\n#" + std::string(65000, 'c') + "\n4 1 255\n",
        // Written with a blank before the line break: the samples follow the
        // line break.
        "P6 4 1 255 \n",
    };
    for (const std::string &h : headers) {
        SCOPED_TRACE(h);
        Picture p = load_picture(h + kPixels);
        EXPECT_EQ(p.width, 4);
        EXPECT_EQ(p.height, 1);
        EXPECT_EQ(bytes_of(p.rgb), kPixels);
    }
    // After the one white-space character the samples begin, whatever they
    // are: a blank and a line break here are the first samples.
    Picture p = load_picture(std::string("P6 2 1 255 ") + "\n\x01\x02\x03\x04\x05");
    EXPECT_EQ(bytes_of(p.rgb), "\n\x01\x02\x03\x04\x05");
}

TEST_F(PpmTest, RefusesBadFilesWithTheirErrorNumber) {
    struct Case {
        const char *what;
        std::string bytes;
        KxULONG error;
    } cases[] = {
        {"another magic", "P5 4 1 255\n" + kPixels, KxPPMERR_MAGIC},
        {"no magic", "XY 4 1 255\n" + kPixels, KxPPMERR_MAGIC},
        {"two bytes", "P6", KxPPMERR_MAGIC},
        {"an empty file", "", KxPPMERR_MAGIC},
        {"zero width", "P6 0 1 255\n", KxPPMERR_CORRUPT},
        {"zero maximum", "P6 4 1 0\n" + kPixels, KxPPMERR_CORRUPT},
        {"no maximum", "P6 4 1", KxPPMERR_CORRUPT},
        {"a comment to the end", "P6 4 1 # 255\n", KxPPMERR_CORRUPT},
        {"a value above 2^31 - 1", "P6 2147483648 1 255\n" + kPixels, KxPPMERR_CORRUPT},
        {"the largest value without samples", "P6 2147483647 2147483647 255\n", KxPPMERR_CORRUPT},
        {"a sign", "P6 -4 1 255\n" + kPixels, KxPPMERR_CORRUPT},
        {"letters in a value", "P6 4x1 255\n" + kPixels, KxPPMERR_CORRUPT},
        {"two-byte samples", "P6 4 1 65535\n" + kPixels + kPixels, KxPPMERR_CORRUPT},
        {"short samples", "P6 4 1 255\n" + kPixels.substr(1), KxPPMERR_CORRUPT},
        {"nothing after the maximum", "P6 4 1 255", KxPPMERR_CORRUPT},
        {"text above 65535", "P3 1 1 65536\n1 2 3\n", KxPPMERR_CORRUPT},
        // A header is refused where it passes 64 KiB, whatever follows.
        {"a comment past 64 KiB", "P6\n#" + std::string(65536, 'c') + "\n4 1 255\n" + kPixels,
         KxPPMERR_CORRUPT},
        {"zeros past 64 KiB", "P6 4 " + std::string(65536, '0') + "1 255\n" + kPixels, KxPPMERR_CORRUPT},
        {"too little text", "P3 2 1 255\n1 2 3 4\n", KxPPMERR_CORRUPT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kxtest::write_file("bad.ppm", c.bytes);
        KxULONG error = 0;
        EXPECT_EQ(KxObjectCreate(KxPPM_CLID, KxDFA_Name, "bad.ppm", KxRA_Error, &error, KxTAG_END),
                  nullptr);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(error_string(KxPPMERR_NOTPPM), "This is not a PPM file: \n %s");
    EXPECT_EQ(error_string(KxPPMERR_MAGIC), "This is not a PPM file: \n %s");
    EXPECT_EQ(error_string(KxPPMERR_CORRUPT), "The PPM file seems to be corrupted: \n %s");
}

// A file cut while its rows are read (in the middle of a page, or by a few
// bytes at its end) gives the rows it still holds and fails the others.
TEST_F(PpmTest, AFileCutWhileItIsReadFailsTheRowsItLost) {
    const Picture want = every_byte(1000, 40, false);
    const std::string header = "P6 1000 40 255\n";
    const std::uint64_t row = 3000;
    struct Case {
        const char *what;
        std::uint64_t keep;
        int whole; // rows still in the file
    } cases[] = {{"in the middle", header.size() + 10 * row + 1500, 10},
                 {"by a few bytes", header.size() + 40 * row - 5, 39}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kxtest::write_file("cut.ppm", header + bytes_of(want.rgb));
        KxOBJ obj = load("cut.ppm");
        ASSERT_NE(obj, nullptr);
        Picture got;
        const std::vector<bool> given = rows_after_cut(obj, "cut.ppm", c.keep, &got, [](KxOBJ, int) {});
        KxObjectDelete(obj);
        ASSERT_EQ(given.size(), 40u);
        for (int y = 0; y < 40; ++y) {
            // The row the cut passes through may read as far as a page
            // goes; those beyond that page are failed.
            if (y < c.whole) {
                EXPECT_TRUE(given[y]) << y;
                EXPECT_TRUE(std::equal(want.rgb.begin() + y * row, want.rgb.begin() + (y + 1) * row,
                                       got.rgb.begin() + y * row))
                    << y;
            } else if (y > c.whole + 1) {
                EXPECT_FALSE(given[y]) << y;
            }
        }
        if (c.whole == 39) {
            EXPECT_FALSE(given[39]);
        }
    }
}

// Samples scale to bytes rounded to the nearest; samples above the maximum
// read as the maximum.
TEST_F(PpmTest, ScalesSamplesToBytes) {
    struct Case {
        std::string file;
        std::vector<std::uint8_t> want;
    } cases[] = {
        {"P6 1 1 100\n" + std::string("\x64\x32\x00", 3), {255, 128, 0}},
        {"P3 1 1 100\n100 50 0\n", {255, 128, 0}},
        {"P6 1 1 100\n" + std::string("\xc8\x65\x01", 3), {255, 255, 3}},
        {"P3 1 1 255\n300 256 99999999999\n", {255, 255, 255}},
        {"P3 2 1 65535\n65535 32768 0 257 1 128\n", {255, 128, 0, 1, 0, 0}},
        {"P3 1 1 1\n1 0 1", {255, 0, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(load_picture(c.file).rgb, c.want);
    }
}

TEST_F(PpmTest, AnswersItsLayout) {
    kxtest::write_file("in.ppm", "P3 1 1 1000\n1 2 3\n");
    KxOBJ obj = load("in.ppm");
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(attr(obj, KxPPMA_Type)), "P3");
    EXPECT_EQ(attr(obj, KxPPMA_Maximum), 1000u);
    EXPECT_EQ(attr(obj, KxIDA_Components), 3u);
    EXPECT_EQ(attr(obj, KxIDA_SampleType), KxTAGDATA{KxSAMPLE_U16IN32});
    EXPECT_EQ(attr(obj, KxIDA_Maximum), 1000u);
    KxObjectDelete(obj);
}

// Rows of either form, short ones and ones longer than the reader's buffer.
TEST_F(PpmTest, RowsComeInAnyOrder) {
    for (int width : {5, 50000}) {
        const Picture want = every_byte(width, 4, false);
        const size_t bytes = static_cast<size_t>(width) * 3;
        for (const char *type : {"P3", "P6"}) {
            SCOPED_TRACE(testing::Message() << type << " width " << width);
            kxtest::write_file("in.ppm", save(want, type, 255));
            KxOBJ obj = load("in.ppm");
            ASSERT_NE(obj, nullptr);
            ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
            std::vector<std::uint8_t> row(bytes);
            for (int y : {2, 0, 3, 3, 1}) {
                ASSERT_TRUE(send(obj, KxIDM_GETROW, y, 3, row.data()));
                EXPECT_TRUE(std::equal(row.begin(), row.end(), want.rgb.begin() + y * bytes)) << y;
            }
            EXPECT_FALSE(send(obj, KxIDM_GETROW, 4, 3, row.data()));
            KxObjectDelete(obj);
        }
    }
}

// A subclass of the class that gives its raw rows its own way: it turns
// every byte over.
namespace {
constexpr KxCLID kTurning = 7011;

KxTAGDATA turning_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    const KxTAGDATA answer = KxInheritA(cl, obj, msg, p1, p2, tags);
    if (msg == KxIDM_GETROWRAW && answer && !KxIsClassRecord(obj)) {
        auto *row = reinterpret_cast<std::uint8_t *>(tags);
        for (KxTAGDATA i = 0; i < 3 * attr(obj, KxIDA_Width); ++i)
            row[i] = static_cast<std::uint8_t>(255 - row[i]);
    }
    return answer;
}
} // namespace

// Bytes of a maximum of 255 come as the file holds them, all three
// channels (asked as 3 or as 0) or the first alone (asked as 1); a subclass
// that gives its raw rows its own way is asked for them in every case.
TEST_F(PpmTest, ByteRowsComeThroughASubclassesOwnRawRows) {
    ASSERT_NE(KxClassCreate(KxPPM_CLID, kTurning, turning_dispatch, 0, KxTAG_END), nullptr);
    const Picture want = every_byte(7, 3, false);
    kxtest::write_file("in.ppm", "P6 7 3 255\n" + bytes_of(want.rgb));
    for (KxCLID id : {KxCLID{KxPPM_CLID}, kTurning}) {
        KxOBJ obj = KxObjectCreate(id, KxDFA_Name, "in.ppm", KxTAG_END);
        ASSERT_NE(obj, nullptr);
        ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
        for (KxTAGDATA m : {0, 3, 1}) {
            SCOPED_TRACE(testing::Message() << "class " << id << " channels " << m);
            const KxTAGDATA n = m ? m : 3;
            std::vector<std::uint8_t> row(7 * n + 1, 0xA5);
            ASSERT_TRUE(send(obj, KxIDM_GETROW, 2, m, row.data()));
            for (int x = 0; x < 7; ++x)
                for (KxTAGDATA c = 0; c < n; ++c) {
                    const std::uint8_t stored = want.rgb[(2 * 7 + x) * 3 + c];
                    EXPECT_EQ(row[x * n + c], id == kTurning ? 255 - stored : stored) << x;
                }
            EXPECT_EQ(row.back(), 0xA5);
        }
        KxObjectDelete(obj);
    }
}

// A text row that runs out of samples fails; the rows before it read.
TEST_F(PpmTest, TextRowsFailWhereTheirSamplesEnd) {
    kxtest::write_file("in.ppm", "P3 2 2 255\n1 2 3 4 5 6\n7 8 9 x 0 0\n");
    KxOBJ obj = load("in.ppm");
    ASSERT_NE(obj, nullptr);
    ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
    std::vector<std::uint8_t> row(6);
    EXPECT_FALSE(send(obj, KxIDM_GETROW, 1, 3, row.data()));
    EXPECT_TRUE(send(obj, KxIDM_GETROW, 0, 3, row.data()));
    EXPECT_EQ(row, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    KxObjectDelete(obj);
}

TEST_F(PpmTest, WritesOneHeaderLineAndTheSamples) {
    Picture p{2, 1, {255, 0, 0, 0, 255, 0}, {}};
    EXPECT_EQ(save(p, "P3", 255), "P3 2 1 255\n255 0 0 0 255 0 \n");
    EXPECT_EQ(save(p, "P6", 255), std::string("P6 2 1 255\n\xff\0\0\0\xff\0", 17));
    // Samples scaled to the maximum, rounded.
    EXPECT_EQ(save(p, "P3", 1000), "P3 2 1 1000\n1000 0 0 0 1000 0 \n");
    Picture grey{1, 1, {128, 1, 2}, {}};
    EXPECT_EQ(save(grey, "P3", 100), "P3 1 1 100\n50 0 1 \n");
}

// No line of the text form is longer than 70 characters: a row's line is
// broken before the pixel that would pass them, and a row still ends its
// line.  Five pixels of "255 255 255 " fill 60; a sixth would make 72.
TEST_F(PpmTest, TextRowsAreBrokenBeforeSeventyCharacters) {
    const std::string white = "255 255 255 ", black = "0 0 0 ";
    Picture p{7, 2, std::vector<std::uint8_t>(7 * 2 * 3, 255), {}};
    std::fill(p.rgb.begin() + 21, p.rgb.end(), 0);
    std::string row0, row1;
    for (int i = 0; i < 5; ++i) row0 += white;
    row0 += "\n" + white + white + "\n";
    for (int i = 0; i < 7; ++i) row1 += black;
    EXPECT_EQ(save(p, "P3", 255), "P3 7 2 255\n" + row0 + row1 + "\n");
    // Five-digit samples: three pixels (54 characters) a line.
    Picture wide{4, 1, std::vector<std::uint8_t>(12, 255), {}};
    const std::string big = "65535 65535 65535 ";
    EXPECT_EQ(save(wide, "P3", 65535), "P3 4 1 65535\n" + big + big + big + "\n" + big + "\n");
}

// The caller's row is not changed by the scaling.
TEST_F(PpmTest, ScalingLeavesTheCallersRowAlone) {
    const std::vector<std::uint8_t> row = {255, 128, 0};
    std::vector<std::uint8_t> given = row;
    KxOBJ obj = create_for_writing("P6", 100, 1, 1);
    ASSERT_NE(obj, nullptr);
    ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
    ASSERT_TRUE(send(obj, KxIDM_SETROW, 0, 3, given.data()));
    ASSERT_TRUE(send(obj, KxIDM_END, 0, 0, nullptr));
    KxObjectDelete(obj);
    EXPECT_EQ(given, row);
    EXPECT_EQ(kxtest::read_file("out.ppm"), std::string("P6 1 1 100\n\x64\x32\x00", 14));
}

TEST_F(PpmTest, EveryByteValueSurvivesASaveAndLoad) {
    const Picture want = every_byte(64, 4, false);
    for (auto [type, max] : {std::pair{"P6", 255}, std::pair{"P3", 255}, std::pair{"P3", 1000},
                             std::pair{"P3", 65535}}) {
        SCOPED_TRACE(testing::Message() << type << " " << max);
        EXPECT_EQ(load_picture(save(want, type, max)), want);
    }
}

TEST_F(PpmTest, BeginRefusesMaximaItCannotWrite) {
    for (auto [type, max] : {std::pair{"P6", 256}, std::pair{"P6", 0}, std::pair{"P3", 65536},
                             std::pair{"P3", -1}}) {
        KxOBJ obj = create_for_writing(type, max, 2, 2);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(send(obj, KxIDM_BEGIN, 0, 0, nullptr), 0u) << type << " " << max;
        KxObjectDelete(obj);
    }
}

// Loading and saving with each kernel allocation failing in turn.
TEST_F(PpmTest, LoadAndSaveSurviveShortMemory) {
    std::vector<int> runs;
    const Picture want = every_byte(5, 4, false);
    for (const char *type : {"P3", "P6"}) {
        kxtest::write_file("in.ppm", save(want, type, 100));
        runs.push_back(kxtest::each_allocation_failing([&] {
            KxOBJ obj = load("in.ppm");
            if (!obj) return false;
            Picture got;
            const bool ok = read_all(obj, &got);
            KxObjectDelete(obj);
            return ok && got.width == 5;
        }));
        runs.push_back(kxtest::each_allocation_failing([&] {
            KxOBJ obj = create_for_writing(type, 1000 / (type[1] == '6' ? 4 : 1), 5, 4);
            if (!obj) return false;
            const bool ok = write_all(obj, want, [](KxOBJ, int) {});
            KxObjectDelete(obj);
            return ok;
        }));
    }
    // Each operation allocates several blocks, each made to fail once.
    for (int r : runs) EXPECT_GT(r, 3);
}

// ---------------------------------------------------------------------------
// The library's initialisation

TEST_F(PpmTest, RegistersAndAnnouncesItsClass) {
    KxCLASS *cl = KxClassFind(KxPPM_CLID);
    ASSERT_NE(cl, nullptr);
    const char *name = nullptr, *description = nullptr;
    KxTAGDATA version = 0;
    KxGetClassAttrs(KxPPM_CLID, KxRCA_Name, &name, KxRCA_Description, &description, KxRCA_Version,
                    &version, KxTAG_END);
    EXPECT_STREQ(name, "kxppm");
    EXPECT_STREQ(description, "PPM file format");
    EXPECT_EQ(version, 1u);
    KxDTRECORD r;
    ASSERT_TRUE(KxDtRecordAt(KxIMAGELOADER_CLID, 0, &r));
    EXPECT_EQ(r.argument, KxTAGDATA{KxPPM_CLID});
    ASSERT_TRUE(KxDtRecordAt(KxCLASSCATALOGUE_CLID, 0, &r));
    EXPECT_EQ(r.msg, KxCCM_ADDOUTPUTFORMAT);
    EXPECT_EQ(r.p1, 576u);
    EXPECT_STREQ(r.text, "PPM");
    EXPECT_EQ(KxLocaleOpenCount("kxppm", "plugin"), 1);
}
