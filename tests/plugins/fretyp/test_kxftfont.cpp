// The FreeType font class: outline runs held against FreeType itself, the
// run's pen, the characters and fonts it cannot use, font file names and
// their resolution, the stored form, copies and short memory.
#include "fretyp_host.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace fretyp;

namespace {

class FontTest : public FretypTest {};

struct FontCase {
    const char *name;
    const char *path;
};
void PrintTo(const FontCase &c, std::ostream *os) { *os << c.name; }

class FontAgainstFreeType : public FretypTest, public ::testing::WithParamInterface<FontCase> {};

// Every printable ASCII character, as one run: a curve per contour with the
// order of its segments, FreeType's points exactly where the pen had got
// to, the midpoints and thirds the order needs, every curve closed.
TEST_P(FontAgainstFreeType, PrintableAsciiIsFreeTypesOutline) {
    Reference ref(GetParam().path);
    ASSERT_TRUE(ref.ok());
    KxOBJ f = font(GetParam().path);
    ASSERT_NE(f, nullptr);
    const auto chars = codes(printable_ascii());
    const auto ours = run(f, chars);
    const auto theirs = ref.run(chars);
    ASSERT_EQ(ours.size(), chars.size());
    size_t curves = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        SCOPED_TRACE(std::string("character '") + static_cast<char>(chars[i]) + "'");
        EXPECT_EQ(ours[i], theirs[i].curves);
        for (const Curve &c : ours[i]) {
            EXPECT_TRUE(c.closed);
            EXPECT_EQ(c.kind, 3u);
        }
        curves += ours[i].size();
    }
    EXPECT_GT(curves, chars.size());
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(f);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontAgainstFreeType,
                         ::testing::Values(FontCase{"DejaVuSans", kDejaVu},
                                           FontCase{"NimbusSans", kNimbus}));

// The shapes that tell the orders apart: "o" is two closed curves of conics
// in a TrueType font, of cubics in a CFF font; DejaVu Sans "u" has a
// contour of fewer than two points besides its outline, which is no curve.
TEST_F(FontTest, ContoursOfWellKnownLetters) {
    struct Case {
        const char *font;
        char letter;
        std::vector<KxTAGDATA> orders;
    } cases[] = {
        {kDejaVu, 'o', {3, 3}},
        {kNimbus, 'o', {4, 4}},
        {kDejaVu, 'u', {3}},
        {kDejaVu, 'l', {2}},
        {kNimbus, 'l', {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.letter);
        KxOBJ f = font(c.font);
        const auto out = run(f, {static_cast<KxULONG>(c.letter)});
        ASSERT_EQ(out.size(), 1u);
        std::vector<KxTAGDATA> orders;
        for (const Curve &curve : out[0]) orders.push_back(curve.order);
        EXPECT_EQ(orders, c.orders);
        KxObjectDelete(f);
    }
    EXPECT_TRUE(reports().empty());
}

// Curves moved right by dx pixels.
std::vector<Curve> shifted(std::vector<Curve> curves, double dx) {
    for (Curve &c : curves)
        for (Point &p : c.points) p.x += dx;
    return curves;
}

// The pen runs on by each advance and the kerning of each pair; the first
// character of a run is never kerned, and a space moves the pen without a
// curve.
TEST_F(FontTest, ThePenRunsOnByAdvancesAndKerning) {
    Reference ref(kDejaVu);
    ASSERT_TRUE(ref.ok());
    FT_Face face = ref.face();
    const FT_UInt a = FT_Get_Char_Index(face, 'A'), v = FT_Get_Char_Index(face, 'V');
    FT_Vector kern;
    ASSERT_EQ(FT_Get_Kerning(face, a, v, FT_KERNING_UNFITTED, &kern), 0);
    ASSERT_LT(kern.x, 0) << "DejaVu Sans kerns A and V";
    ASSERT_EQ(FT_Load_Glyph(face, a, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    const FT_Pos advance_a = face->glyph->advance.x;
    ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, ' '), FT_LOAD_NO_HINTING), 0);
    const FT_Pos advance_space = face->glyph->advance.x;

    KxOBJ f = font(kDejaVu);
    const auto alone = run(f, codes("V"));
    const auto av = run(f, codes("AV"));
    const auto va = run(f, codes("VA"));
    const auto space = run(f, codes(" V"));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(av[1], shifted(alone[0], static_cast<double>(advance_a + kern.x) / 64.0));
    EXPECT_EQ(va[0], alone[0]);
    EXPECT_TRUE(space[0].empty());
    EXPECT_EQ(space[1], shifted(alone[0], static_cast<double>(advance_space) / 64.0));
    KxObjectDelete(f);
}

// A run long enough to take the pen beyond what 32 bits of 26.6 hold (a
// font of very wide advances): the last character still stands where the
// advances put it, to the right of all others.
TEST_F(FontTest, ThePenGoesBeyond32Bits) {
    const std::string wide = std::string(KX_FRETYP_FONTS) + "/wide.ttf";
    Reference ref(wide.c_str());
    ASSERT_TRUE(ref.ok());
    const auto first = ref.run({'W'});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].curves.size(), 1u);
    FT_Face face = ref.face();
    ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 'W'), FT_LOAD_NO_HINTING), 0);
    const std::int64_t advance = face->glyph->advance.x;
    const size_t count = 8000;
    ASSERT_GT(static_cast<std::int64_t>(count - 1) * advance, std::int64_t{INT32_MAX});

    KxOBJ f = font(wide.c_str());
    const auto out = run(f, std::vector<KxULONG>(count, 'W'));
    ASSERT_EQ(out.size(), count);
    ASSERT_EQ(out.back().size(), 1u);
    const double dx = static_cast<double>(static_cast<std::int64_t>(count - 1) * advance) / 64.0;
    EXPECT_EQ(out.back(), shifted(first[0].curves, dx));
    KxObjectDelete(f);
}

// A character that the font lacks is skipped, the pen left where it was,
// and reported once per run.
TEST_F(FontTest, MissingCharactersAreSkippedAndReportedOncePerRun) {
    KxOBJ f = font(kDejaVu);
    const auto plain = run(f, codes("abc"));
    ASSERT_TRUE(reports().empty());
    const auto with = run(f, {'a', 0x4E00, 'b', 0x4E01, 'c'});
    ASSERT_EQ(with.size(), 5u);
    EXPECT_TRUE(with[1].empty());
    EXPECT_TRUE(with[3].empty());
    EXPECT_EQ(with[0], plain[0]);
    EXPECT_EQ(with[2], plain[1]);
    EXPECT_EQ(with[4], plain[2]);
    EXPECT_EQ(report_count("19968"), 1u);
    EXPECT_EQ(reports().size(), 1u);
    run(f, {0x4E00});
    EXPECT_EQ(reports().size(), 2u) << "a new run reports again";
    KxObjectDelete(f);
}

// Runs out of order: an empty run, a character outside a run, a run
// ended twice, begun twice, and copied or assigned in the middle.
TEST_F(FontTest, RunsOutOfOrderAreSafe) {
    KxOBJ f = font(kDejaVu);
    EXPECT_EQ(send(f, KxFNM_BEGINOUTLINE), 1u);
    EXPECT_EQ(send(f, KxFNM_ENDOUTLINE), kx::word(f));
    EXPECT_TRUE(take_curves().empty());
    EXPECT_TRUE(reports().empty()) << "an empty run is no fault";

    EXPECT_EQ(send(f, KxFNM_OUTLINECHAR, kx::word(receiver), kTakeCurve, 'o'), 0u);
    EXPECT_TRUE(take_curves().empty());
    EXPECT_EQ(report_count("outside an outline run"), 1u);
    EXPECT_EQ(send(f, KxFNM_ENDOUTLINE), kx::word(f));

    // Begun twice: the first face is closed (the sanitizer build sees a
    // face left open as a leak).
    EXPECT_EQ(send(f, KxFNM_BEGINOUTLINE), 1u);
    EXPECT_EQ(send(f, KxFNM_BEGINOUTLINE), 1u);
    auto copy = reinterpret_cast<KxOBJ>(send(f, KxRM_COPY));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(send(copy, KxFNM_OUTLINECHAR, kx::word(receiver), kTakeCurve, 'o'), 0u);
    EXPECT_TRUE(take_curves().empty()) << "a copy starts outside any run";
    EXPECT_EQ(send(copy, KxFNM_ENDOUTLINE), kx::word(copy));
    KxOBJ other = font(kNimbus);
    EXPECT_EQ(send(other, KxFNM_BEGINOUTLINE), 1u);
    EXPECT_EQ(send(other, KxRM_ASSIGN, 0, 0, kx::word(f)), 1u);
    EXPECT_EQ(send(other, KxFNM_OUTLINECHAR, kx::word(receiver), kTakeCurve, 'o'), 0u);
    EXPECT_TRUE(take_curves().empty()) << "an assigned font starts outside any run";
    KxTAGDATA name = 0;
    KxGetAttrs(other, KxFNA_FileName, &name, KxTAG_END);
    EXPECT_STREQ(reinterpret_cast<const char *>(name), kDejaVu);
    send(f, KxFNM_OUTLINECHAR, kx::word(receiver), kTakeCurve, 'o');
    EXPECT_EQ(take_curves().size(), 2u) << "the original's run goes on";
    EXPECT_EQ(send(f, KxFNM_ENDOUTLINE), kx::word(f));
    EXPECT_EQ(send(f, KxFNM_ENDOUTLINE), kx::word(f));
    KxObjectDelete(copy);
    KxObjectDelete(other);
    KxObjectDelete(f);
}

// Files that are no font, or no file: the run does not begin, FreeType's
// failure is told on standard error with the path, nothing waits on a
// FIFO.  A font cut short begins, and what it cannot outline is skipped and
// reported.
TEST_F(FontTest, FilesThatAreNoFont) {
    const std::string dejavu = kxtest::read_file(kDejaVu);
    const std::string nimbus = kxtest::read_file(kNimbus);
    ASSERT_GT(dejavu.size(), 1000u);
    kxtest::write_file("text.ttf", "This is not a font at all.\n");
    kxtest::write_file("short.ttf", dejavu.substr(0, 100));
    kxtest::write_file("half.ttf", dejavu.substr(0, dejavu.size() / 2));
    kxtest::write_file("half.otf", nimbus.substr(0, nimbus.size() / 2));
    ASSERT_EQ(mkfifo("pipe.ttf", 0600), 0);
    ASSERT_EQ(mkdir("folder.ttf", 0700), 0);
    const std::string here = dir.path() + "/";
    // What is there but is no plain file is also reported by what it is.
    const std::pair<const char *, const char *> cases[] = {
        {"missing.ttf", nullptr},        {"folder.ttf", "Can not open a directory"},
        {"pipe.ttf", "pipe.ttf is a FIFO"}, {"text.ttf", nullptr},
        {"short.ttf", nullptr},          {"/dev/zero", "/dev/zero is a device"}};
    for (const auto &[name, kind] : cases) {
        SCOPED_TRACE(name);
        const std::string path = name[0] == '/' ? name : here + name;
        reports().clear();
        KxOBJ f = font(path.c_str());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(send(f, KxFNM_BEGINOUTLINE), 0u);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "FT_New_Face: Font " + path + " could not be loaded\n");
        EXPECT_EQ(reports().size(), kind ? 1u : 0u);
        if (kind) {
            EXPECT_EQ(report_count(kind), 1u);
        }
        EXPECT_EQ(send(f, KxFNM_ENDOUTLINE), kx::word(f));
        KxObjectDelete(f);
    }
    for (const char *name : {"half.ttf", "half.otf"}) {
        SCOPED_TRACE(name);
        reports().clear();
        KxOBJ f = font((here + name).c_str());
        ::testing::internal::CaptureStderr();
        const auto out = run(f, codes(printable_ascii()));
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (out.empty()) {
            EXPECT_NE(said.find("could not be loaded"), std::string::npos);
        } else {
            const bool skipped = std::any_of(out.begin() + 1, out.end(),
                                             [](const auto &c) { return c.empty(); });
            EXPECT_EQ(reports().size(), skipped ? 1u : 0u);
        }
        KxObjectDelete(f);
    }
}

// Names: none, one that is too long for the buffers (refused, the name
// before kept), the longest that fits.
TEST_F(FontTest, NamesThatCannotBeUsed) {
    KxOBJ f = font(nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(send(f, KxFNM_BEGINOUTLINE), 0u);
    EXPECT_EQ(report_count("No font file name"), 1u);
    EXPECT_EQ(send(&KxClassFind(KxFTFONT_CLID)->object, KxFTFM_CHECKFONTFILE, 0, 0, 0), 0u);

    const std::string longest(KxFT_NAMESIZE - 1, 'a'), too_long(300, 'a');
    KxSetAttrs(f, KxFNA_FileName, kDejaVu, KxTAG_END);
    reports().clear();
    KxSetAttrs(f, KxFNA_FileName, too_long.c_str(), KxTAG_END);
    EXPECT_EQ(report_count("Font file name of 300 bytes refused"), 1u);
    KxTAGDATA name = 0;
    KxGetAttrs(f, KxFNA_FileName, &name, KxTAG_END);
    EXPECT_STREQ(reinterpret_cast<const char *>(name), kDejaVu);
    KxSetAttrs(f, KxFNA_FileName, longest.c_str(), KxTAG_END);
    KxGetAttrs(f, KxFNA_FileName, &name, KxTAG_END);
    EXPECT_EQ(reinterpret_cast<const char *>(name), longest);
    KxSetAttrs(f, KxFNA_FileName, nullptr, KxTAG_END);
    KxGetAttrs(f, KxFNA_FileName, &name, KxTAG_END);
    EXPECT_EQ(name, 0u);
    KxObjectDelete(f);
    f = font(too_long.c_str());
    ASSERT_NE(f, nullptr) << "made without the name";
    KxGetAttrs(f, KxFNA_FileName, &name, KxTAG_END);
    EXPECT_EQ(name, 0u);
    KxObjectDelete(f);
}

// Where a name is looked for: as it is when it opens from the current
// folder, else under the application's home folder; an absolute name is
// never rewritten.
TEST_F(FontTest, NamesResolveInTheCurrentThenTheHomeFolder) {
    setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
    ASSERT_EQ(mkdir("home", 0700), 0);
    void *key = KxAppCreateRegistry(&app, KxREGISTRY_APP, "App Paths");
    ASSERT_NE(key, nullptr);
    KxAppWriteRegistryString(&app, key, "Home", (dir.path() + "/home").c_str());
    KxAppCloseRegistry(&app, key);
    const std::string dejavu = kxtest::read_file(kDejaVu);
    kxtest::write_file("here.ttf", dejavu);
    kxtest::write_file("home/there.ttf", dejavu);

    struct Case {
        std::string name;
        std::string said; // what standard error is told
    } cases[] = {
        {"here.ttf", ""},
        {"there.ttf", ""},
        {"nowhere.ttf", "FT_New_Face: Font " + dir.path() + "/home/nowhere.ttf could not be loaded\n"},
        {dir.path() + "/there.ttf",
         "FT_New_Face: Font " + dir.path() + "/there.ttf could not be loaded\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KxOBJ f = font(c.name.c_str());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(send(f, KxFNM_BEGINOUTLINE), c.said.empty() ? 1u : 0u);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
        KxObjectDelete(f);
        EXPECT_EQ(send(&KxClassFind(KxFTFONT_CLID)->object, KxFTFM_CHECKFONTFILE, 0, 0,
                       kx::word(c.name.c_str())),
                  c.said.empty() ? 1u : 0u);
    }
    unsetenv("KXREGISTRY_DIR");
}

// The class message that checks a font file: 1 only for a file FreeType
// opens; a FIFO is not waited on.
TEST_F(FontTest, CheckFontFile) {
    kxtest::write_file("text.ttf", "no font");
    ASSERT_EQ(mkfifo("pipe.ttf", 0600), 0);
    KxOBJ rec = &KxClassFind(KxFTFONT_CLID)->object;
    const std::pair<const char *, KxTAGDATA> cases[] = {
        {kDejaVu, 1}, {kNimbus, 1}, {"text.ttf", 0}, {"pipe.ttf", 0}, {"missing.ttf", 0}, {".", 0}};
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(send(rec, KxFTFM_CHECKFONTFILE, 0, 0, kx::word(name)), expected) << name;
}

// The stored form: the font base's part, then the name and its zero.
class StoredFontTest : public FontTest {
  protected:
    static std::string stored(const char *name) {
        KxOBJ f = KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, name, KxTAG_END);
        std::string bytes = saved(f);
        KxObjectDelete(f);
        return bytes;
    }
    static std::string name_of(KxOBJ f) {
        KxTAGDATA name = 0;
        KxGetAttrs(f, KxFNA_FileName, &name, KxTAG_END);
        return name ? reinterpret_cast<const char *>(name) : "(unset)";
    }
};

TEST_F(StoredFontTest, NameIsStoredWithItsZero) {
    const std::string bytes = stored(kDejaVu);
    const std::string tail = std::string(kDejaVu) + '\0';
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    KxOBJ f = load(bytes);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->clid, KxFTFONT_CLID);
    EXPECT_EQ(name_of(f), kDejaVu);
    KxObjectDelete(f);

    const std::string unset = stored(nullptr);
    EXPECT_EQ(unset.back(), '\0');
    f = load(unset);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(name_of(f), "(unset)");
    KxObjectDelete(f);
}

// A name cut anywhere, or without its zero within 256 bytes, is no name:
// the load fails with a report.
TEST_F(StoredFontTest, CutOrUnendedNamesAreRefused) {
    const std::string bytes = stored("font.ttf");
    const size_t name_at = bytes.size() - 9;
    for (size_t cut = name_at; cut < bytes.size(); ++cut) {
        reports().clear();
        EXPECT_EQ(load(bytes.substr(0, cut)), nullptr) << "cut at " << cut;
        EXPECT_FALSE(reports().empty());
    }
    reports().clear();
    EXPECT_EQ(load(bytes.substr(0, name_at) + std::string(300, 'a') + '\0'), nullptr);
    EXPECT_EQ(report_count("cut or not ended"), 1u);
    KxOBJ f = load(bytes.substr(0, name_at) + std::string(255, 'a') + '\0');
    ASSERT_NE(f, nullptr) << "the longest name that fits";
    EXPECT_EQ(name_of(f), std::string(255, 'a'));
    KxObjectDelete(f);
}

// Creation, copy, save and load with each kernel allocation failing in
// turn; and a run, whose characters come out whole or not at all.
TEST_F(StoredFontTest, ShortMemory) {
    kxtest::each_allocation_failing([] {
        KxOBJ f = font(kDejaVu);
        if (!f) return false;
        const bool ok = name_of(f) == kDejaVu;
        KxObjectDelete(f);
        return ok;
    });
    KxOBJ f = font(kDejaVu);
    copy_save_load_short_of_memory(f, [](KxOBJ o) { return name_of(o) == kDejaVu; });
    KxObjectDelete(f);
    // The run's buffers stay with the font from run to run: a font of its
    // own for each run.
    Reference ref(kDejaVu);
    const auto chars = codes("oB%");
    const auto expected = ref.run(chars);
    kxtest::each_allocation_failing([&] {
        KxOBJ runner = font(kDejaVu);
        if (!runner) return false;
        const auto out = run(runner, chars);
        KxObjectDelete(runner);
        bool whole = out.size() == chars.size();
        for (size_t i = 0; i < out.size(); ++i) {
            for (const Curve &c : out[i]) {
                if (c.points.empty()) continue; // a curve that could not be made
                EXPECT_NE(std::find(expected[i].curves.begin(), expected[i].curves.end(), c),
                          expected[i].curves.end())
                    << "a curve that is not one of the character's";
            }
            whole = whole && out[i] == expected[i].curves;
        }
        return whole;
    });
}

} // namespace

