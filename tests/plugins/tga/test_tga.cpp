// The Targa plug-in: its library's initialisation, loading every layout a
// Targa file can have, saving, and refusing bad files.
#include "../image_host.h"
#include "kxtga.h"
#include "tga_files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <sstream>

using imagetest::attr;
using imagetest::error_string;
using imagetest::every_byte;
using imagetest::Picture;
using imagetest::send;
using tgafiles::header;
using tgafiles::run_length;

namespace {

// ---------------------------------------------------------------------------
// Building Targa files

// The picture's pixels in the order the file keeps them.
std::string file_pixels(const Picture &p, int bytes, bool top_down, bool right_to_left) {
    std::string s;
    for (int fy = 0; fy < p.height; ++fy) {
        const int y = top_down ? fy : p.height - 1 - fy;
        for (int fx = 0; fx < p.width; ++fx) {
            const size_t i = static_cast<size_t>(y) * p.width + (right_to_left ? p.width - 1 - fx : fx);
            s += static_cast<char>(p.rgb[3 * i + 2]);
            s += static_cast<char>(p.rgb[3 * i + 1]);
            s += static_cast<char>(p.rgb[3 * i]);
            if (bytes == 4) s += static_cast<char>(p.alpha[i]);
        }
    }
    return s;
}

// A picture with literal stretches and runs, some across the ends of rows:
// rows 1 and 2 are one colour.
Picture sample(bool with_alpha) {
    Picture p = every_byte(19, 5, with_alpha);
    for (int i = 19; i < 57; ++i) {
        p.rgb[3 * i] = 9;
        p.rgb[3 * i + 1] = 99;
        p.rgb[3 * i + 2] = 199;
        if (with_alpha) p.alpha[i] = 42;
    }
    return p;
}

struct Layout {
    bool rle;
    int depth;
    bool top_down;
    bool right_to_left;
};

std::string targa(const Picture &p, const Layout &l) {
    const int bytes = l.depth / 8;
    const std::string pixels = file_pixels(p, bytes, l.top_down, l.right_to_left);
    const int descriptor = (l.top_down ? 0x20 : 0) | (l.right_to_left ? 0x10 : 0) | (bytes == 4 ? 8 : 0);
    return header(l.rle ? 10 : 2, p.width, p.height, l.depth, descriptor) +
           (l.rle ? run_length(pixels, bytes) : pixels);
}

void select_group(KxOBJ obj, int group) {
    send(obj, KxTGAM_SELECTCHANNEL, 0, 0, reinterpret_cast<void *>(static_cast<KxTAGDATA>(group)));
}

std::string read_bytes(const std::string &path) { return kxtest::read_file(path); }

class TgaTest : public imagetest::ImageHost {
  protected:
    void SetUp() override {
        ImageHost::SetUp();
        open_plugin("libkxtga.so");
    }

    // Loads the file through the loader list and reads both groups.
    Picture load_picture(const std::string &bytes) {
        kxtest::write_file("in.tga", bytes);
        KxOBJ obj = load("in.tga");
        EXPECT_NE(obj, nullptr);
        Picture p;
        if (!obj) return p;
        EXPECT_TRUE(read_all(obj, &p, true, select_group));
        KxObjectDelete(obj);
        return p;
    }

    KxOBJ create_for_writing(const char *name, int w, int h, bool alpha, KxULONG *error = nullptr) {
        KxOBJ obj = KxObjectCreate(KxTGA_CLID, KxDFA_Mode, 1, KxDFA_Name, name, KxTGAA_Alpha,
                                   alpha ? 1 : 0, KxRA_Error, error, KxTAG_END);
        if (obj) KxSetAttrs(obj, KxIDA_Width, w, KxIDA_Height, h, KxTAG_END);
        return obj;
    }

    // Saves through the class and answers the file's bytes.
    std::string save(const Picture &p) {
        KxOBJ obj = create_for_writing("out.tga", p.width, p.height, !p.alpha.empty());
        EXPECT_NE(obj, nullptr);
        if (!obj) return {};
        EXPECT_TRUE(write_all(obj, p, select_group));
        KxObjectDelete(obj);
        return read_bytes("out.tga");
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Loading

TEST_F(TgaTest, LoadsEveryLayout) {
    for (bool rle : {false, true})
        for (int depth : {24, 32})
            for (bool top_down : {false, true})
                for (bool rtl : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "rle " << rle << " depth " << depth
                                                    << " top-down " << top_down << " rtl " << rtl);
                    Picture want = sample(depth == 32);
                    Picture got = load_picture(targa(want, {rle, depth, top_down, rtl}));
                    // Without alpha in the file the alpha group reads opaque.
                    if (depth == 24) want.alpha.assign(want.rgb.size() / 3, 255);
                    EXPECT_EQ(got, want);
                }
}

TEST_F(TgaTest, RowsComeInAnyOrder) {
    const Picture want = sample(true);
    for (bool rle : {false, true})
        for (bool top_down : {false, true}) {
            SCOPED_TRACE(testing::Message() << "rle " << rle << " top-down " << top_down);
            kxtest::write_file("in.tga", targa(want, {rle, 32, top_down, false}));
            KxOBJ obj = load("in.tga");
            ASSERT_NE(obj, nullptr);
            ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
            for (int y : {3, 1, 4, 4, 0, 2}) {
                std::vector<std::uint8_t> rgb(57), alpha(19);
                select_group(obj, 0);
                ASSERT_TRUE(send(obj, KxIDM_GETROW, y, 1, alpha.data()));
                select_group(obj, 1);
                ASSERT_TRUE(send(obj, KxIDM_GETROW, y, 3, rgb.data()));
                EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), want.rgb.begin() + y * 57)) << y;
                EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), want.alpha.begin() + y * 19)) << y;
            }
            // Rows beyond the picture are refused.
            std::vector<std::uint8_t> row(57);
            EXPECT_EQ(send(obj, KxIDM_GETROWRAW, 5, 0, row.data()), 0u);
            EXPECT_EQ(send(obj, KxIDM_GETROWRAW, static_cast<KxTAGDATA>(-1), 0, row.data()), 0u);
            send(obj, KxIDM_END, 0, 0, nullptr);
            KxObjectDelete(obj);
        }
}

TEST_F(TgaTest, AnswersItsLayoutPerGroup) {
    kxtest::write_file("in.tga", targa(sample(false), {false, 24, true, false}));
    KxOBJ obj = load("in.tga");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(attr(obj, KxIDA_Width), 19u);
    EXPECT_EQ(attr(obj, KxIDA_Height), 5u);
    EXPECT_EQ(attr(obj, KxTGAA_Alpha), 0u);
    EXPECT_EQ(attr(obj, KxIDA_Components), 3u);
    EXPECT_EQ(attr(obj, KxIDA_SampleType), static_cast<KxTAGDATA>(KxSAMPLE_BYTE));
    select_group(obj, 0);
    EXPECT_EQ(attr(obj, KxIDA_Components), 1u);
    // The alpha group of a file without alpha writes nothing and succeeds.
    ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
    std::vector<std::uint8_t> raw(19, 77);
    EXPECT_NE(send(obj, KxIDM_GETROWRAW, 0, 0, raw.data()), 0u);
    EXPECT_EQ(raw, std::vector<std::uint8_t>(19, 77));
    KxObjectDelete(obj);
}

// Rows longer than the reader's buffer, in both orders.
TEST_F(TgaTest, LoadsRowsLongerThanTheReadersBuffer) {
    const Picture want = every_byte(20000, 3, true);
    for (bool top_down : {false, true})
        EXPECT_EQ(load_picture(targa(want, {false, 32, top_down, false})), want) << top_down;
}

// Files that are refused at creation, with the error number stored.
TEST_F(TgaTest, RefusesFilesItCannotRead) {
    const std::string pixels(7 * 5 * 3, 'x');
    struct Case {
        const char *what;
        std::string bytes;
        KxULONG error;
    } cases[] = {
        {"an image ID", header(2, 7, 5, 24, 0, 1) + "I" + pixels, KxTGAERR_NOTTARGA},
        {"a colour map", header(2, 7, 5, 24, 0, 0, 1) + pixels, KxTGAERR_NOTTARGA},
        {"colour-mapped", header(1, 7, 5, 24, 0) + pixels, KxTGAERR_NOTTARGA},
        {"grey", header(3, 7, 5, 24, 0) + pixels, KxTGAERR_NOTTARGA},
        {"16 bits", header(2, 7, 5, 16, 0) + pixels, KxTGAERR_NOTTARGA},
        {"15 bits", header(2, 7, 5, 15, 0) + pixels, KxTGAERR_NOTTARGA},
        {"8 bits", header(10, 7, 5, 8, 0) + pixels, KxTGAERR_NOTTARGA},
        {"no width", header(2, 0, 5, 24, 0) + pixels, KxTGAERR_NOTTARGA},
        {"a short header", header(2, 7, 5, 24, 0).substr(0, 10), KxTGAERR_NOTTARGA},
        {"an empty file", "", KxTGAERR_NOTTARGA},
        {"65535 x 65535 without data", header(2, 65535, 65535, 32, 0), KxFERR_TRUNCATED},
        {"65535 x 65535 coded without data", header(10, 65535, 65535, 32, 0) + "\x81\x01\x02\x03\x04",
         KxFERR_TRUNCATED},
        {"a cut row", header(2, 7, 5, 24, 0) + pixels.substr(1), KxFERR_TRUNCATED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kxtest::write_file("bad.tga", c.bytes);
        KxULONG error = 0;
        EXPECT_EQ(KxObjectCreate(KxTGA_CLID, KxDFA_Name, "bad.tga", KxRA_Error, &error, KxTAG_END),
                  nullptr);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(error_string(KxTGAERR_NOTTARGA), "This is not a Targa file: \n %s");
}

// Run-length data that ends inside a packet: the rows before it read, the
// cut row fails; a bottom-up file, decoded whole, fails at begin.
TEST_F(TgaTest, CutPacketsFailTheirRow) {
    Picture p = every_byte(16, 4, false);
    const std::string pixels = file_pixels(p, 3, true, false);
    std::string literal; // one literal packet per row
    for (int y = 0; y < 4; ++y) literal += static_cast<char>(15) + pixels.substr(y * 48, 48);
    const std::string cut = literal.substr(0, 2 * 49 + 20);

    kxtest::write_file("cut.tga", header(10, 16, 4, 24, 0x20) + cut);
    KxOBJ obj = load("cut.tga");
    ASSERT_NE(obj, nullptr);
    ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
    std::vector<std::uint8_t> row(48);
    EXPECT_TRUE(send(obj, KxIDM_GETROW, 1, 3, row.data()));
    EXPECT_FALSE(send(obj, KxIDM_GETROW, 2, 3, row.data()));
    EXPECT_FALSE(send(obj, KxIDM_GETROW, 3, 3, row.data()));
    // Decoding starts again from the top for an earlier row.
    EXPECT_TRUE(send(obj, KxIDM_GETROW, 0, 3, row.data()));
    EXPECT_TRUE(std::equal(row.begin(), row.end(), p.rgb.begin()));
    KxObjectDelete(obj);

    kxtest::write_file("cut.tga", header(10, 16, 4, 24, 0) + cut);
    obj = load("cut.tga");
    ASSERT_NE(obj, nullptr);
    EXPECT_FALSE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
    KxObjectDelete(obj);
}

// Run-length packets that go on past the last row: the file is damaged,
// and begin says so, whichever way its rows run.
TEST_F(TgaTest, APacketPastTheLastRowFailsBegin) {
    for (int descriptor : {0x20, 0}) {
        SCOPED_TRACE(descriptor);
        // 64 pixels, and a run of 128.
        kxtest::write_file("over.tga", header(10, 16, 4, 24, descriptor) + "\xff\x01\x02\x03");
        KxOBJ obj = load("over.tga");
        ASSERT_NE(obj, nullptr);
        EXPECT_FALSE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
        KxObjectDelete(obj);
    }
}

// A file cut while its rows are read, stored or run-length coded: the rows
// it still holds are given, those it lost fail.
TEST_F(TgaTest, AFileCutWhileItIsReadFailsTheRowsItLost) {
    const Picture want = every_byte(1000, 40, true);
    for (bool rle : {false, true}) {
        const std::string bytes = targa(want, {rle, 32, true, false});
        for (std::uint64_t keep : {static_cast<std::uint64_t>(bytes.size()) / 2,
                                   static_cast<std::uint64_t>(bytes.size()) - 5}) {
            SCOPED_TRACE(testing::Message() << "rle " << rle << " keep " << keep);
            kxtest::write_file("cut.tga", bytes);
            KxOBJ obj = load("cut.tga");
            ASSERT_NE(obj, nullptr);
            Picture got;
            const auto given = rows_after_cut(obj, "cut.tga", keep, &got, select_group);
            KxObjectDelete(obj);
            ASSERT_EQ(given.size(), 40u);
            EXPECT_TRUE(given[0]);
            EXPECT_TRUE(std::equal(want.rgb.begin(), want.rgb.begin() + 3000, got.rgb.begin()));
            EXPECT_FALSE(given[39]);
            if (keep < bytes.size() / 2 + 1) {
                for (int y = 30; y < 40; ++y) EXPECT_FALSE(given[y]) << y;
            }
        }
    }
}

// A run-length file of 8192 x 8192 pixels, 256 MiB as a picture, from a
// file of 2.6 MB: its load holds a row and a table of rows, not the
// picture (a quarter of it is the bound).
TEST_F(TgaTest, RunLengthRowsNeedNoWholePicture) {
    constexpr int kSide = 8192;
    std::string bytes = header(10, kSide, kSide, 32, 8);
    // Runs of 100 pixels, so that most rows begin inside a packet.
    std::uint64_t left = std::uint64_t{kSide} * kSide;
    for (std::uint8_t shade = 0; left > 0; ++shade) {
        const std::uint64_t n = left < 100 ? left : 100;
        bytes += static_cast<char>(0x80 | (n - 1));
        bytes += std::string{static_cast<char>(shade), 2, 3, static_cast<char>(255)};
        left -= n;
    }
    kxtest::write_file("big.tga", bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    auto peak = [] {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        return static_cast<std::uint64_t>(use.ru_maxrss) * 1024;
    };
    // The resident size now; the peak may only rise above it by the bound.
    auto resident = [] {
        long pages = 0, size = 0;
        FILE *f = std::fopen("/proc/self/statm", "r");
        if (f && std::fscanf(f, "%ld %ld", &size, &pages) != 2) pages = 0;
        if (f) std::fclose(f);
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    };
    const std::uint64_t before = std::max(peak(), resident());
    KxOBJ obj = load("big.tga");
    ASSERT_NE(obj, nullptr);
    ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
    std::vector<std::uint8_t> rgb(kSide * 3), alpha(kSide);
    bool all = true;
    for (int y = 0; y < kSide && all; ++y) {
        select_group(obj, 1);
        all = send(obj, KxIDM_GETROW, y, 3, rgb.data()) != 0;
        select_group(obj, 0);
        all = all && send(obj, KxIDM_GETROW, y, 1, alpha.data()) != 0;
        // Bottom-up: the first pixel of row y is pixel (8191 - y) * 8192 of
        // the file, in run (8191 - y) * 8192 / 100.
        const auto run = static_cast<std::uint8_t>(std::uint64_t(kSide - 1 - y) * kSide / 100);
        all = all && rgb[0] == 3 && rgb[1] == 2 && rgb[2] == run && alpha[kSide - 1] == 255;
    }
    EXPECT_TRUE(all);
    send(obj, KxIDM_END, 0, 0, nullptr);
    KxObjectDelete(obj);
    EXPECT_LT(peak(), before + std::uint64_t{kSide} * kSide * 4 / 4);
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(TgaTest, EveryByteValueSurvivesASaveAndLoad) {
    for (bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
        Picture want = every_byte(64, 4, alpha);
        const std::string file = save(want);
        ASSERT_EQ(file.size(), 18 + 64 * 4 * (alpha ? 4u : 3u));
        EXPECT_EQ(file.substr(0, 18), header(2, 64, 4, alpha ? 32 : 24, 0x20));
        if (!alpha) want.alpha.assign(64 * 4, 255);
        EXPECT_EQ(load_picture(file), want);
    }
}

// The colour and alpha parts of a row may come in either order; the row is
// written once, when both are in.
TEST_F(TgaTest, GroupsOfARowComeInEitherOrder) {
    const Picture p = sample(true);
    const std::string colour_first = save(p);
    KxOBJ obj = create_for_writing("out.tga", p.width, p.height, true);
    ASSERT_NE(obj, nullptr);
    ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
    for (int y = 0; y < p.height; ++y) {
        select_group(obj, 0);
        ASSERT_TRUE(send(obj, KxIDM_SETROW, y, 1, &p.alpha[static_cast<size_t>(y) * p.width]));
        select_group(obj, 1);
        ASSERT_TRUE(send(obj, KxIDM_SETROW, y, 3, &p.rgb[static_cast<size_t>(y) * p.width * 3]));
    }
    ASSERT_TRUE(send(obj, KxIDM_END, 0, 0, nullptr));
    KxObjectDelete(obj);
    EXPECT_EQ(read_bytes("out.tga"), colour_first);
}

TEST_F(TgaTest, RefusesWhatAHeaderCannotHold) {
    for (auto [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}, std::pair{0, 4}}) {
        KxOBJ obj = create_for_writing("big.tga", w, h, false);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(send(obj, KxIDM_BEGIN, 0, 0, nullptr), 0u) << w << " x " << h;
        KxObjectDelete(obj);
    }
    KxOBJ obj = create_for_writing("max.tga", 65535, 1, false);
    ASSERT_NE(obj, nullptr);
    EXPECT_NE(send(obj, KxIDM_BEGIN, 0, 0, nullptr), 0u);
    std::vector<std::uint8_t> row(65535 * 3);
    EXPECT_EQ(send(obj, KxIDM_SETROW, 1, 3, row.data()), 0u) << "a row beyond the picture";
    EXPECT_NE(send(obj, KxIDM_SETROW, 0, 3, row.data()), 0u);
    KxObjectDelete(obj);
}

TEST_F(TgaTest, AFullDiskFailsTheRowsOrTheEnd) {
    KxOBJ obj = create_for_writing("/dev/full", 64, 4, false);
    ASSERT_NE(obj, nullptr);
    EXPECT_FALSE(write_all(obj, every_byte(64, 4, false), select_group));
    KxObjectDelete(obj);
}

// Loading (a coded bottom-up file, held whole, and a coded top-down one) and
// saving with each kernel allocation failing in turn: each run fails or
// succeeds cleanly and leaves nothing allocated.
TEST_F(TgaTest, LoadAndSaveSurviveShortMemory) {
    std::vector<int> runs;
    const Picture p = sample(true);
    for (bool top_down : {false, true}) {
        kxtest::write_file("in.tga", targa(p, {true, 32, top_down, false}));
        runs.push_back(kxtest::each_allocation_failing([&] {
            KxOBJ obj = load("in.tga");
            if (!obj) return false;
            Picture got;
            const bool ok = read_all(obj, &got, true, select_group);
            KxObjectDelete(obj);
            return ok && got == p;
        }));
    }
    runs.push_back(kxtest::each_allocation_failing([&] {
        KxOBJ obj = create_for_writing("out.tga", p.width, p.height, true);
        if (!obj) return false;
        const bool ok = write_all(obj, p, select_group);
        KxObjectDelete(obj);
        return ok;
    }));
    // Each operation allocates several blocks, each made to fail once.
    for (int r : runs) EXPECT_GT(r, 3);
}

// ---------------------------------------------------------------------------
// The library's initialisation, with the host classes it looks for present
// or missing.

namespace {

class TgaLibraryTest : public imagetest::LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        open_library("libkxtga.so", "KxRegisterTGAClass");
    }
};

} // namespace

TEST_F(TgaLibraryTest, RegistersAndAnnouncesWithTheHostClasses) {
    ASSERT_EQ(KxDtSetup(&app), 1);
    EXPECT_EQ(init(&app), 1);
    ASSERT_NE(KxClassFind(KxTGA_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxTGA_CLID)->super, KxClassFind(KxDTFILE_CLID));

    const auto loaders = records(KxIMAGELOADER_CLID);
    ASSERT_EQ(loaders.size(), 1u);
    EXPECT_EQ(loaders[0].msg, KxILM_ADDLOADER);
    EXPECT_EQ(loaders[0].p1, 0u);
    EXPECT_EQ(loaders[0].p2, 0u);
    EXPECT_EQ(loaders[0].argument, KxTAGDATA{KxTGA_CLID});
    const auto formats = records(KxCLASSCATALOGUE_CLID);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].msg, KxCCM_ADDOUTPUTFORMAT);
    EXPECT_EQ(formats[0].p1, 553u);
    EXPECT_EQ(formats[0].p2, 0u);
    EXPECT_STREQ(formats[0].text, "Targa");
    EXPECT_EQ(imagetest::error_string(KxTGAERR_NOTTARGA), "This is not a Targa file: \n %s");

    // The catalogue is open until the library is freed; freed, it is
    // forgotten, so that a second initialisation opens it again.
    EXPECT_EQ(KxLocaleOpenCount("kxtga", "plugin"), 1);
    EXPECT_EQ(free(&app), 1);
    EXPECT_EQ(KxLocaleOpenCount("kxtga", "plugin"), 0);
    EXPECT_EQ(free(&app), 1);
    EXPECT_EQ(init(&app), 1);
    EXPECT_EQ(KxLocaleOpenCount("kxtga", "plugin"), 1);
    EXPECT_EQ(records(KxIMAGELOADER_CLID).size(), 1u) << "registered once";
    EXPECT_EQ(free(&app), 1);
}

TEST_F(TgaLibraryTest, WithoutTheCatalogueClassNoCatalogueOpens) {
    ASSERT_EQ(KxRegisterDtFileClass(&app), 1);
    ASSERT_EQ(KxRegisterImageLoaderClass(&app), 1);
    EXPECT_EQ(init(&app), 1);
    EXPECT_NE(KxClassFind(KxTGA_CLID), nullptr);
    EXPECT_EQ(KxLocaleOpenCount("kxtga", "plugin"), 0);
    EXPECT_EQ(free(&app), 1);
    EXPECT_EQ(KxLocaleOpenCount("kxtga", "plugin"), 0);
}

TEST_F(TgaLibraryTest, WithoutTheImageBaseNothingRegisters) {
    expect_nothing_without_the_image_base(KxTGA_CLID);
}

TEST_F(TgaLibraryTest, AFailedRegistrationIsTriedAgain) {
    expect_failed_registration_retried(KxTGA_CLID, 9536);
}
