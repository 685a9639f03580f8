// The camera-track formats: MatchMover files read and written, RZ3 files
// read, each with its "Scale" options model and editor.  Imports run
// through the scene host, as scenetool runs them; the options classes, the
// export and the short-memory loops in an object system of the test's own.
#include "alloc_failure.h"
#include "file_fixture.h"
#include "kxcode.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxlayer.h"
#include "kxmatchmover.h"
#include "kxmatrix.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxpacker.h"
#include "kxraytr.h"
#include "kxrz3.h"
#include "kxsystem.h"
#include "kxwidget.h"
#include "scene_trace.h"
#include "scenehost.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using kxtest::read_file;
using kxtest::write_file;

namespace {

// A folder holding only the two camera-track plug-ins, so that each import
// loads what it needs and nothing else.
std::string plugin_folder(const std::string &under) {
    // The folder lies in the test's scratch directory. The result of mkdir is ignored and a link
    // that already resolves is kept, so a second call with the same folder changes nothing.
    const std::string folder = under + "/plugins";
    ::mkdir(folder.c_str(), 0755);
    // The libraries are linked, not copied, out of the build's plug-in folder. EXPECT is used
    // because an ASSERT cannot stand in a function that returns a value.
    for (const char *lib : {"libkxmatchmover.so", "libkxrz3.so"}) {
        const std::string to = folder + "/" + lib;
        if (::access(to.c_str(), F_OK) != 0) {
            EXPECT_EQ(::symlink((std::string(KX_PLUGIN_DIR) + "/" + lib).c_str(), to.c_str()), 0);
        }
    }
    return folder;
}

// Splits at newlines. A final newline adds no empty entry, so "a\n" and "a" both give one line,
// and empty text gives none.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The whole line must be equal. A search with find would also accept the text inside a longer
// line, which suits the table tests but not the checks on complete messages.
bool has_line(const std::string &text, const std::string &line) {
    for (const std::string &l : lines_of(text))
        if (l == line) return true;
    return false;
}

// Counts lines, not occurrences: a line holding the part twice counts once. An empty part is found
// in every line, which BadInputEndsCleanly uses to count the lines of a file.
int count_containing(const std::string &text, const std::string &part) {
    int n = 0;
    for (const std::string &l : lines_of(text))
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

// Messages of the readers: their error reports and warnings.
int messages(const std::string &text) {
    // rfind from position 0 tests only the start of the line. None of the four starts is a prefix
    // of another, so a line adds at most one. Info lines begin "604000 2" and are not counted.
    int n = 0;
    for (const std::string &l : lines_of(text))
        for (const char *start : {"error realviz", "error kxrz3", "error kxcamtrack", "604000 1 "})
            n += l.rfind(start, 0) == 0;
    return n;
}

// Imports through the scene host with a folder of its own for each test. The member order matters:
// plugins is initialised from dir.path(), so dir must be declared first.
class ImportTest : public ::testing::Test {
  protected:
    kxtest::ScratchDir dir;
    std::string plugins = plugin_folder(dir.path());

    // The request is a copy whose file and plugins are overwritten here, so a test fills in only
    // the rest, such as scale, fps or progress.
    scenehost::Import run(const std::string &file, scenehost::Request r = {}) {
        r.file = file;
        r.plugins = plugins;
        return scenehost::import(r);
    }
    // Writes the file even when bytes is empty, so an empty string gives a file of no bytes. The
    // case tables differ: there an empty string means that nothing is written.
    scenehost::Import run_text(const std::string &name, const std::string &bytes,
                               scenehost::Request r = {}) {
        write_file(name, bytes);
        return run(name, r);
    }
};

// The defaults give a range of 30 frames (40 - 10) at 25 fps. The rate argument carries its own
// newline, so passing "" drops that line whole and leaves only the blank one after the header.
std::string ms_header(const std::string &revision = "1.3", const std::string &range = "10f 40f",
                      const std::string &rate = "frameRate = 25\n") {
    return "-- REALViZ MatchMover exported file\n-- a test track\n"
           "-- Export tag: $Revision: " + revision + " $\n\n"
           "animationRange = interval " + range + "\n" + rate + "\n";
}

// All three keys lie at frame 12, which at 25 fps is 12 / 25 = 0.48. There is no point line, so an
// import of this block makes a camera only.
const char kCameraBlock[] =
    "animate on (\n"
    "c = freecamera name:\"shot\"\n"
    "at time 12f c.rotation = quat 0.000000 0.000000 1.000000 0.000000\n"
    "at time 12f c.position = [1.000000,2.000000,3.000000]\n"
    "at time 12f c.fov = 45.000000\n"
    ")\n";

TEST_F(ImportTest, MatchMoverFileWithScale) {
    // The scale of 2 must reach camera keys and points alike, as both show (2, 4, 6). The warning
    // about "animate on (" does not stop the import, whose result is still 1.
    scenehost::Request r;
    r.has_scale = true;
    r.scale = 2;
    r.progress = true;
    const auto out = run(KX_CAMTRACK_FIXTURES "/range.ms", r);
    ASSERT_EQ(out.result, 1) << out.text;
    const std::string &t = out.text;
    EXPECT_TRUE(has_line(t, "604000 2 Info: Frame range: 10 - 40")) << t;
    EXPECT_TRUE(has_line(t, "604000 2 Info: Frame rate: 25 fps")) << t;
    EXPECT_TRUE(has_line(t, "604000 1 Warning: Cannot parse animate on (")) << t;
    // One time step, 0 to 0.48: the keys of frame 12.
    EXPECT_NE(t.find("140787=(2, 4, 6) keys{0.47999999999999998: (2, 4, 6)}"), std::string::npos)
        << t;
    // Angles arrive in radians: 0.785398... is pi / 4, or 45 degrees. The dump prints 17 digits,
    // so 12 / 25 appears as 0.47999999999999998 and the text compares the stored double itself.
    EXPECT_NE(t.find("332507=0.78539816339744828 keys{0.47999999999999998: 0.78539816339744828}"),
              std::string::npos)
        << t;
    // Three key lines of frame 12: one time step, one progress.
    int steps = 0;
    // Adds one for each line that is exactly the progress step. Other progress lines differ in
    // number or text and add nothing.
    for (const std::string &l : lines_of(t)) steps += l == "247000 2";
    EXPECT_EQ(steps, 1) << t;
    EXPECT_NE(t.find("131 \"P1\" {131501=(2, 4, 6), 131505=0.10000000000000001}"),
              std::string::npos)
        << t;
    // The length in frames is the end of the range less its start: 40 - 10 = 30.
    EXPECT_TRUE(has_line(t, "87 \"time\" {87523=25, 87504=30}")) << t;
}

TEST_F(ImportTest, RZ3Track) {
    // The rate comes from the request here. At 25 fps frame 1 lies at 1 / 25, printed as
    // 0.040000000000000001, and frame 100 at 4.
    scenehost::Request r;
    r.fps = 25;
    r.progress = true;
    const auto out = run(KX_CAMTRACK_FIXTURES "/shot.rz3", r);
    ASSERT_EQ(out.result, 1) << out.text;
    const std::string &t = out.text;
    EXPECT_NE(t.find("131 \"P1\" {131501=(4, 5, 6)"), std::string::npos) << t;
    EXPECT_NE(t.find("332507=1.5707963267948966 keys{0.040000000000000001: 1.5707963267948966}"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("332503=0.80000000000000004 keys{0.040000000000000001: "), std::string::npos)
        << t;
    // The image shows frame 1 at the camera's first key and frame 100 at
    // 100 / 25.
    EXPECT_NE(t.find("538503=1 keys{0.040000000000000001: 1, 4: 100}"), std::string::npos) << t;
    EXPECT_TRUE(has_line(t, "247500 \"Reading 100 frames from .RZ3 file...\"")) << t;
    EXPECT_TRUE(has_line(t, "87 \"time\" {87523=25, 87504=100, 87544=1}")) << t;
    EXPECT_NE(t.find("538 \"REALViZ Image\" {538501=\"shot.%04d.tif\""), std::string::npos) << t;
    // The identity rows, turned half round the third: hor -x, vert -y.
    const size_t at = t.find("332504=(");
    // Must stop the test when the text is missing: the next step adds the position to a pointer,
    // and npos would take it out of the string.
    ASSERT_NE(at, std::string::npos);
    double v[12];
    // The offset 8 is the length of "332504=(", so the scan starts at the first number. It must
    // read all twelve, or v would hold unset values in the comparison below.
    ASSERT_EQ(std::sscanf(t.c_str() + at + 8,
                          "%lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf", &v[0],
                          &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                          &v[11]),
              12);
    // Four vectors of three numbers: the position 1, 2, 3, then the three axes. A half turn about
    // the third axis negates the first two and keeps the third, (0, 0, 1). The tolerance allows
    // for the rounding of a turn by pi.
    const double want[12] = {1, 2, 3, -1, 0, 0, 0, -1, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(v[i], want[i], 1e-12) << i;
    EXPECT_NE(t.find("140503=(1, 2, 3, -1,"), std::string::npos) << t;
}

// The edge cases of the MatchMover reader, one table: each file, what the
// import must show and what it must not.
TEST_F(ImportTest, MatchMoverCases) {
    // One row is one import. Empty bytes mean that the file is there already and must not be
    // written. A row without fps passes -1, and the time then shows the file's rate, or 25 when
    // the file names none.
    struct Case {
        const char *what;
        std::string file;
        std::string bytes;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
        double fps = -1;
    };
    // Shared by the rows that need a file without defects, so that what they show comes from the
    // name, the folder or the frame rate under test.
    const std::string good = ms_header() + kCameraBlock;
    ::mkdir("dir.d", 0755);
    // The revision rows sit on both sides of the limit: 1.11 must pass without a warning, while
    // 1.12 and 2.0 must warn. In the 30-fps row only the rate changes; the length stays 40 - 10 =
    // 30 frames. A row with bad lines lists a message for each of them, as the reader goes on
    // after a line it cannot use.
    const Case cases[] = {
        {"a name without '.' gets .ms", "track", "", {"73015 73 \"objects\" 332 \"REALViZ imported camera\""}, {}},
        {"a '.' only in a folder keeps the name", "dir.d/track", good,
         {"73015 73 \"objects\" 332 \"REALViZ imported camera\""}, {}},
        {"revision 1.11", "r111.ms", ms_header("1.11") + kCameraBlock, {},
         {"604000 1 Warning: Can only handle versions 1.11 or older",
          "604000 1 Warning: Cannot find version tag, file may be corrupted"}},
        {"revision 1.12", "r112.ms", ms_header("1.12"),
         {"604000 1 Warning: Can only handle versions 1.11 or older"}, {}},
        {"revision 2.0", "r20.ms", ms_header("2.0"),
         {"604000 1 Warning: Can only handle versions 1.11 or older"}, {}},
        {"no blank after the colon", "r13.ms",
         "-- REALViZ\n-- Export tag: $Revision:1.3 $\nanimationRange = interval 0f 5f\n",
         {"604000 1 Warning: Cannot find version tag, file may be corrupted"},
         {"604000 1 Warning: Can only handle versions 1.11 or older"}},
        {"a 30-fps scene beats the file's 25", "fps.ms", good, {"87 \"time\" {87523=30, 87504=30}"}, {}, 30},
        {"rotation keys change nothing", "rot.ms", good, {}, {"140789="}},
        {"a file without frame rate still imports", "norate.ms",
         ms_header("1.3", "0f 10f", "") + kCameraBlock,
         {"73015 73 \"objects\" 332 \"REALViZ imported camera\"", "87 \"time\" {87523=25, 87504=10}"}, {}},
        {"a key line that does not parse", "bad.ms",
         ms_header() + "animate on (\nat time 3f c.focus = 2\n)\n",
         {"604000 1 Warning: Cannot parse at time 3f c.focus = 2"}, {}},
        {"unreadable values", "values.ms",
         ms_header() + "animate on (\nat time 3f c.rotation = quat0\nat time 3f c.position = "
                       "[1,2]\nat time 3f c.fov 45\n)\n",
         {"Cannot read rotation", "Cannot read position", "Cannot read field of vision"}, {}},
        {"a point line with one quote", "quote.ms",
         ms_header() + "point pos:[1,2,3] name:\"half name\n",
         {"131 \"half name\" {131501=(1, 2, 3)"}, {}},
    };
    // The first row asks for "track" and has no bytes of its own, so the file it should find under
    // the added extension must exist before the loop.
    write_file("track.ms", good);
    for (const Case &c : cases) {
        if (!c.bytes.empty()) write_file(c.file, c.bytes);
        scenehost::Request r;
        r.fps = c.fps;
        const auto out = run(c.file, r);
        // The strings are searched in the whole output, so a row may give just the start of a
        // message or a part of an object's attributes.
        for (const std::string &s : c.shown)
            EXPECT_NE(out.text.find(s), std::string::npos) << c.what << "\n" << out.text;
        for (const std::string &s : c.absent)
            EXPECT_EQ(out.text.find(s), std::string::npos) << c.what << "\n" << out.text;
    }
}

TEST_F(ImportTest, EmptyMatchMoverFileGivesTwoMessages) {
    // No reader takes the file, yet both messages must come, and the exact count shows that no
    // further one follows them.
    const auto out = run_text("empty.ms", "");
    EXPECT_FALSE(out.reader_found);
    EXPECT_TRUE(has_line(out.text, "604000 1 Warning: Cannot find version tag, file may be corrupted"))
        << out.text;
    EXPECT_TRUE(has_line(out.text, "error realviz:99: Cannot find key frames")) << out.text;
    EXPECT_EQ(messages(out.text), 2) << out.text;
}

// The edge cases of the RZ3 reader, one table.
TEST_F(ImportTest, RZ3Cases) {
    // As in MatchMoverCases, but without a frame rate: empty bytes again mean that the file is
    // written beforehand.
    struct Case {
        const char *what;
        std::string file;
        std::string bytes;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    // The fixture's text serves two rows, written once as shot.rz3 for the name without extension
    // and once as upper.RZ3.
    const std::string track = read_file(KX_CAMTRACK_FIXTURES "/shot.rz3");
    // Several rows turn on the reader's mode. After the "-" line a PointTrack is read as a point
    // again, while one with "{" inside camera mode opens a camera and makes no point. In the brace
    // row b(3 7) must give 4 frames, 7 - 3, and the name a.tif must lose its trailing blanks. In
    // the last row neither focal attribute may appear, as no earlier line gave a value.
    const Case cases[] = {
        {"a name without '.' gets .rz3", "shot", "", {"332 \"REALViZ imported camera\""}, {}},
        {"an upper-case extension", "upper.RZ3", track, {"332 \"REALViZ imported camera\""}, {}},
        {"a key line without digit ends camera mode", "nodigit.rz3",
         "Camera\n{\n-\nPointTrack \"late\" (1 2 3)\n",
         {"131 \"late\" {131501=(1, 2, 3)"}, {}},
        {"PointTrack with { in camera mode opens a camera", "ptcam.rz3",
         "Camera\nPointTrack \"x\" {\n", {"73015 73 \"objects\" 332"}, {"131 \"x\""}},
        {"no image block: fov 0, no image", "noimage.rz3",
         "Camera\n{\n5\nF (360) Pr (1)\nP (1 2 3)\nR (1 0 0 0 1 0 0 0 1)\n-\n}\n",
         {"332507=0 keys"}, {"75006", "538 "}},
        {"a point without quotes or numbers", "bare.rz3", "PointTrack bare\n",
         {"131 \"\" {131501=(0, 0, 0)", "error kxrz3:317: Error in reading PointTrack bare",
          "error kxrz3:319: Cannot read track position"},
         {}},
        {"an imageSequence line holding {", "brace.rz3",
         "imageSequence {\n10 20 f(a.tif  ) b(3 7)\n}\n",
         {"247500 \"Reading 4 frames from .RZ3 file...\"", "538501=\"a.tif\""}, {}},
        {"an image line without its parts", "noparts.rz3",
         "imageSequence\n{\n10\n}\nCamera\n{\n1\nF (1) Pr (1)\n",
         {"error kxrz3:196: Cannot read image 10"}, {}},
        {"a focal line before any readable one sets nothing", "nofocal.rz3",
         "imageSequence\n{\n10 20 f(a.tif  ) b(1 3)\n}\nCamera\n{\n1\nF x\nP (1 2 3)\n",
         {"error kxrz3:264: Cannot read F x"}, {"332507", "332503"}},
    };
    write_file("shot.rz3", track);
    for (const Case &c : cases) {
        if (!c.bytes.empty()) write_file(c.file, c.bytes);
        scenehost::Request r;
        // The brace row looks for the 247500 line that announces the frame count, so progress is
        // asked for in every import of the table.
        r.progress = true;
        const auto out = run(c.file, r);
        // Holds for the rows with errors too: a line that cannot be read is reported, but it does
        // not make the import fail.
        EXPECT_EQ(out.result, 1) << c.what << "\n" << out.text;
        for (const std::string &s : c.shown)
            EXPECT_NE(out.text.find(s), std::string::npos) << c.what << "\n" << out.text;
        for (const std::string &s : c.absent)
            EXPECT_EQ(out.text.find(s), std::string::npos) << c.what << "\n" << out.text;
    }
}

// Hostile and odd files: every import ends, with at most one message a
// line, and nothing the sanitizer build objects to.
TEST_F(ImportTest, BadInputEndsCleanly) {
    const std::string long_line(600, 'x');
    // The text before the blanks has 25 characters, so with 484 blanks and a colon the piece is 25
    // + 484 + 1 = 510 characters long. The resize and the last assignment pin that length and the
    // colon at its end; the file puts "1.3" straight after it.
    std::string colon_piece = "-- Export tag: $Revision:" + std::string(484, ' ') + ":";
    colon_piece.resize(510, ' ');
    colon_piece.back() = ':';
    const std::string long_name(400, 'n');
    std::string braces;
    // A hundred thousand opening lines with no closing one, so a reader that went one call deeper
    // for each brace would run out of stack.
    for (int i = 0; i < 100000; ++i) braces += "{\n";
    std::string binary;
    // 37 is odd, so i * 37 modulo 256 passes through every byte value once in 256 steps, and twice
    // here. The data therefore holds zero bytes and newlines as well as bytes above 127.
    for (int i = 0; i < 512; ++i) binary += static_cast<char>((i * 37) & 0xff);
    const std::string ms = ms_header();
    // Ends inside an open camera block, so a file built on it can go straight on with a frame
    // number and its key lines.
    const std::string rz = "imageSequence\n{\n720 576 f(a.%04d.tif  ) b(1 3)\n}\nCamera\n{\n";
    // Each entry strains one thing: lines and names longer than usual, frame numbers beyond 32
    // bits, zero or negative rates, an image of size 0 x 0, NaN and infinity, a range that runs
    // backwards, brackets without a partner, and files cut off in the middle of a value.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"long.ms", ms + "animate on (\nat time 1f c.position = [" + long_line + "\n)\n"},
        {"colon.ms", "-- REALViZ\n" + colon_piece + "1.3\nanimationRange = interval 0f 2f\n"},
        {"name.ms", ms + "point pos:[1,2,3] name:\"" + long_name + "\"\n"},
        {"frames.ms", "-- REALViZ\nanimationRange = interval -99999999999f 99999999999f\n"
                      "animate on (\nat time 99999999999f c.fov = 1\n"
                      "at time -99999999999f c.fov = 2\n)\n"},
        {"rate0.ms", ms_header("1.3", "0f 2f", "frameRate = 0\n") + kCameraBlock},
        {"rate-5.ms", ms_header("1.3", "0f 2f", "frameRate = -5\n") + kCameraBlock},
        {"nan.ms", ms + "animate on (\nat time 1f c.position = [nan,1,2]\nat time 1f c.fov = "
                        "inf\n)\npoint pos:[inf,0,0] name:\"p\"\n"},
        {"paren.ms", ms + ")\n)\npoint pos:[1,2,3] name:\"p\"\n"},
        {"braces.rz3", rz + braces},
        {"zeros.rz3", "imageSequence\n{\n0 0 f(a  ) b(1 2)\n}\nCamera\n{\n1\nF (0) Pr (0)\n"
                      "P (1 2 3)\nR (0 0 0 0 0 0 0 0 0)\n-\n}\n"},
        {"nan.rz3", rz + "1\nF (nan) Pr (inf)\nP (nan 1 2)\nR (inf 1 2)\n-\n}\n"},
        {"backwards.rz3", "imageSequence\n{\n720 576 f(a  ) b(101 1)\n}\n"},
        {"open.rz3", "imageSequence\n{\n720 576 f(a b(1 2)\n}\n"},
        {"long.rz3", rz + "1\nF (" + long_line + "\n" + "PointTrack \"" + long_name + "\" (1 2 3)\n"},
        {"binary.ms", "-- REALViZ\nanimationRange = interval 0f 1f\n" + binary},
        {"binary.rz3", binary},
        {"cut.ms", ms + "animate on (\nat time 1f c.position = [1,2"},
        {"cut.rz3", rz + "1\nF (36"},
    };
    for (const auto &[name, bytes] : files) {
        const auto out = run_text(name, bytes);
        // The empty part matches every line, so this is a line count. The added newline gives text
        // that ends in one an extra empty line: "a\nb" counts 2 and "a\n" also 2. One more leaves
        // room for a message about the file as a whole.
        const int lines = count_containing(bytes + "\n", "") + 1;
        EXPECT_LE(messages(out.text), lines) << name;
        // Content that no reader accepts has no import result to check; only the bound on the
        // messages applies to it. Once a reader has taken the file, the import must end with 1.
        if (out.reader_found) {
            EXPECT_EQ(out.result, 1) << name << "\n" << out.text;
        }
    }
}

TEST_F(ImportTest, LongNamesAreRefused) {
    // 300 characters exceed the 255 that Linux file systems commonly allow for one name. The file
    // therefore cannot be created, and the test calls run rather than run_text.
    const std::string name(300, 'a');
    const auto out = run(name);
    EXPECT_FALSE(out.reader_found);
    EXPECT_NE(out.text.find("File name too long"), std::string::npos) << out.text;
}

// An object system with the scene host's stand-ins and the two plug-ins.
class TrackHost : public FileTest {
  protected:
    // Both start as null because TearDown runs even when an ASSERT ends SetUp early, and it
    // deletes only what was made.
    KxOBJ scene = nullptr, info = nullptr;

    // The order counts. setup() prepares the built-in classes before the plug-ins register, so a
    // derived host can change what they find. The trace is cleared before that and not after, so
    // the lines of the registration are still there when a test begins.
    void SetUp() override {
        FileTest::SetUp();
        KxRegisterClient(&app);
        KxObjTraceClear();
        ASSERT_TRUE(setup());
        info = KxObjectCreate(KxINFO_CLID, KxTAG_END);
        KxAppSetInfo(&app, info);
        KxRegisterExternalClasses(&app, plugin_folder(dir.path()).c_str());
        scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        ASSERT_NE(scene, nullptr);
    }
    // The info object is taken out of the application before it is deleted, so the application
    // never points to a deleted object.
    void TearDown() override {
        KxAppSetInfo(&app, nullptr);
        if (info) KxObjectDelete(info);
        if (scene) KxObjectDelete(scene);
        FileTest::TearDown();
    }
    // Virtual so that a derived host can leave out or alter classes. A false result ends SetUp
    // before a plug-in is loaded.
    virtual bool setup() {
        return KxObjSetup(&app) && KxCodeSetup(&app) && KxLayerSetup(&app) &&
               KxRaytrSetup(&app) && KxGadSetup(&app);
    }

    // Objects travel as a word in the attribute call. The scene keeps the object it hands out, and
    // the tests never delete it; the result is null if the scene does not answer.
    KxOBJ part(KxULONG tag) const {
        KxTAGDATA v = 0;
        KxGetAttrs(scene, tag, &v, KxTAG_END);
        return reinterpret_cast<KxOBJ>(v);
    }
    // A direction of 0 writes and KxIE_READ reads. The result is null when the class refuses the
    // file or the direction, and otherwise belongs to the caller. Options may be null.
    KxOBJ make(KxCLID clid, const char *name, KxULONG direction, KxOBJ options = nullptr) {
        return KxObjectCreate(clid, KxIEA_Name, name, KxIEA_Objects, part(KxSCA_Objects),
                              KxIEA_Direction, direction, KxIEA_Options, options, KxIEA_Scene,
                              scene, KxTAG_END);
    }
    void set_time(KxLONG frames, KxLONG fps, double length) {
        KxSetAttrs(part(KxSCA_Time), KxTMA_Frames, frames, KxTMA_Fps, fps, KxTMA_Length, &length,
                   KxTAG_END);
    }
    // The caller deletes the model, after the exporter or importer that was given it has gone.
    KxOBJ options(double scale) {
        return KxObjectCreate(KxREALVIZMODEL_CLID, KxRVMA_Scale, &scale, KxTAG_END);
    }
    // Writes the objects target through a new exporter; the end's answer.
    int export_to(const char *file, KxOBJ opts) {
        // Answers -1 when no exporter could be made, 1 when both the begin and the end succeed,
        // and 0 otherwise. The objects are sent even after a failed begin, and their own answers
        // are not counted. The exporter is deleted before the return, so the caller reads a
        // finished file.
        KxOBJ w = make(KxREALVIZ_CLID, file, 0, opts);
        if (!w) return -1;
        int ok = KxSendMsgA(w, KxIEM_BEGINWRITE, 0, 0, nullptr) != 0;
        KxOBJ objects = part(KxSCA_Objects);
        for (int i = 0; KxOBJ o = KxObjChildAt(objects, i); ++i)
            KxSendMsgA(w, KxIEM_WRITEOBJECT, 0, 0, reinterpret_cast<KxTAG *>(o));
        ok &= KxSendMsgA(w, KxIEM_ENDWRITE, 0, 0, nullptr) != 0;
        KxObjectDelete(w);
        return ok;
    }
    // The object is passed in the place of the tag list. The tests do not delete what they add
    // here.
    void add(KxOBJ o) {
        KxSendMsgA(part(KxSCA_Objects), KxLYM_ADDOBJECT, 0, 0, reinterpret_cast<KxTAG *>(o));
    }
};

// Worked from the scene of ExportIsByteExact: the position (2, 4, 6) divided by the scale 2 gives
// (1, 2, 3), and 0.5 radians are 28.647890 degrees. One frame gives the range 0f to 1f but a key
// at 0f only. The signs of the zeros in the rotation count, since "%f" prints a negative zero as
// -0.000000.
const char kExport[] =
    "-- REALViZ MatchMover exported file\n"
    "-- Camera track written by Tarnwell 3D\n"
    "-- Export tag: $Revision: 1.3 $\n"
    "-- Tarnwell 3D : scale: 2\n"
    "\n"
    "-- Creation date : ....\n"
    "\n"
    "animationRange = interval 0f 1f\n"
    "frameRate = 25\n"
    "\n"
    "-- The camera and its keyframes\n"
    "animate on (\n"
    "c = freecamera name:\"cam\"\n"
    "at time 0f c.rotation = quat 0.000000 0.000000 -0.000000 -0.000000\n"
    "at time 0f c.position = [1.000000,2.000000,3.000000]\n"
    "at time 0f c.fov = 28.647890\n"
    ")\n"
    "\n"
    "point pos:[1.000000,2.000000,3.000000] name:\"P\"\n";

// The camera and the point share one position, so the file shows that both are divided by the
// scale. A change to any character the exporter writes must be made in kExport too.
TEST_F(TrackHost, ExportIsByteExact) {
    set_time(1, 25, 1.0);
    KxVECTOR at = {2, 4, 6}, hpb = {0, 0, 0};
    double fov = 0.5;
    add(KxObjectCreate(KxCAMERA_CLID, KxRA_Name, "cam", KxPRA_Position, &at, KxPRA_Angles, &hpb,
                       KxCMA_Fov, &fov, KxTAG_END));
    add(KxObjectCreate(KxPOINT_CLID, KxRA_Name, "P", KxPTA_Position, &at, KxTAG_END));
    KxOBJ opts = options(2);
    EXPECT_EQ(export_to("out.ms", opts), 1);
    EXPECT_EQ(read_file("out.ms"), kExport);
    KxObjectDelete(opts);
}

// A camera keyed at every frame with turning heading, pitch and bank, and
// three points, written and read again: the keys come back at i / fps, the
// positions and fields of view within what the text keeps, and every
// rotation line is a unit axis and angle of the key's heading, pitch and
// bank.
TEST_F(TrackHost, RoundTrip) {
    // Frame i lies at i / 25, so the ten keys run from 0 to 0.36 and the scene lasts 0.4.
    constexpr int kFrames = 10;
    set_time(kFrames, 25, kFrames / 25.0);
    KxOBJ cam = KxObjectCreate(KxCAMERA_CLID, KxRA_Name, "cam", KxTAG_END);
    add(cam);
    // While keying is on, setting an attribute records a key at the object's current time. Each
    // pass of the loop must therefore first send the time and then the values.
    KxSetAttrs(cam, KxOBA_Keying, 1, KxTAG_END);
    // No frame is without rotation: at frame 0 the pitch is -0.2, and from frame 1 on the heading
    // is not 0. So each line has a unit axis, unlike the zero rotation in kExport. The angles stay
    // below 1 radian, where turning the axis and angle back gives the same three angles and not an
    // equivalent set.
    auto hpb_of = [](int i) { return KxVECTOR{0.1 * i, 0.05 * i - 0.2, -0.03 * i + 0.1}; };
    auto at_of = [](int i) { return KxVECTOR{1.0 * i, 2.0 * i - 3, 0.25 * i}; };
    for (int i = 0; i < kFrames; ++i) {
        KxFLOAT previous = 0, t = i / 25.0;
        KxSendMsgA(cam, KxOBM_TIME, kx::word(&previous), 0, reinterpret_cast<KxTAG *>(&t));
        KxVECTOR at = at_of(i), hpb = hpb_of(i);
        double fov = 0.5 + 0.01 * i;
        KxSetAttrs(cam, KxPRA_Position, &at, KxPRA_Angles, &hpb, KxCMA_Fov, &fov, KxTAG_END);
    }
    KxSetAttrs(cam, KxOBA_Keying, 0, KxTAG_END);
    // A blank and a dot inside a name must come through the quoted form unchanged.
    const char *names[] = {"a", "b c", "d.e"};
    for (int p = 0; p < 3; ++p) {
        KxVECTOR at = {p * 1.5, -p * 2.0, 4.0};
        add(KxObjectCreate(KxPOINT_CLID, KxRA_Name, names[p], KxPTA_Position, &at, KxTAG_END));
    }
    KxOBJ opts = options(2);
    ASSERT_EQ(export_to("round.ms", opts), 1);
    // Every rotation line: a unit axis and angle of the key's angles.
    std::istringstream text(read_file("round.ms"));
    int rotations = 0;
    for (std::string line; std::getline(text, line);) {
        int frame;
        double ax, ay, az, angle;
        // All five values are read only from a rotation line. Position and field-of-view lines
        // stop at the text after the frame number and are passed over.
        if (std::sscanf(line.c_str(), "at time %df c.rotation = quat %lf %lf %lf %lf", &frame,
                        &ax, &ay, &az, &angle) != 5)
            continue;
        KxVECTOR axis = {ax, ay, az}, hpb, want = hpb_of(frame);
        // The text keeps six decimals, so each part is off by up to 5e-7, well within the
        // tolerance of 1e-5.
        EXPECT_NEAR(std::sqrt(ax * ax + ay * ay + az * az), 1.0, 1e-5) << line;
        KxAxAngleToHPB(&hpb, &axis, angle);
        EXPECT_NEAR(hpb.x, want.x, 1e-5) << line;
        EXPECT_NEAR(hpb.y, want.y, 1e-5) << line;
        EXPECT_NEAR(hpb.z, want.z, 1e-5) << line;
        ++rotations;
    }
    // Without this count the loop would also pass on a file that has no rotation lines at all.
    EXPECT_EQ(rotations, kFrames);
    // Read again into an empty scene.
    KxOBJ objects = part(KxSCA_Objects);
    // Empties the layer, so the four objects counted below come from the file alone. cam is not
    // used after this.
    KxSendMsgA(objects, KxCNM_CLEAR, 0, 0, nullptr);
    // The same options serve both ways: the export divided by 2 and the import multiplies by 2, so
    // the positions can be compared with the originals directly.
    KxOBJ r = make(KxREALVIZ_CLID, "round.ms", KxIE_READ, opts);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(KxSendMsgA(r, KxIEM_READOBJECTS, 0, 0, nullptr), 1u);
    KxObjectDelete(r);
    // The camera and three points, in the order in which they were written: the camera is child 0
    // and the points are children 1 to 3.
    ASSERT_EQ(KxObjChildCount(objects), 4);
    KxOBJ back = KxObjChildAt(objects, 0);
    for (int i = 0; i < kFrames; ++i) {
        KxFLOAT previous = 0, t = i / 25.0;
        KxSendMsgA(back, KxOBM_TIME, kx::word(&previous), 0, reinterpret_cast<KxTAG *>(&t));
        // These attributes answer with the address of the value, while the scale read in scale_of
        // arrives as the number itself. Hence the check for null before the pointers are used.
        KxTAGDATA pos = 0, fov = 0;
        KxGetAttrs(back, KxPRA_Position, &pos, KxCMA_Fov, &fov, KxTAG_END);
        ASSERT_TRUE(pos && fov);
        const auto *p = reinterpret_cast<const KxFLOAT *>(pos);
        const KxVECTOR want = at_of(i);
        // Half a unit in the sixth decimal, 5e-7, doubled by the scale of 2, gives the 1e-6
        // allowed.
        EXPECT_NEAR(p[0], want.x, 1e-6);
        EXPECT_NEAR(p[1], want.y, 1e-6);
        EXPECT_NEAR(p[2], want.z, 1e-6);
        // The file holds degrees with six decimals. An error of 5e-7 degrees is about 9e-9
        // radians, just inside the 1e-8.
        EXPECT_NEAR(*reinterpret_cast<const KxFLOAT *>(fov), 0.5 + 0.01 * i, 1e-8);
    }
    KxTAGDATA frames = 0;
    KxGetAttrs(part(KxSCA_Time), KxTMA_Frames, &frames, KxTAG_END);
    EXPECT_EQ(frames, static_cast<KxTAGDATA>(kFrames));
    for (int p = 0; p < 3; ++p) EXPECT_STREQ(KxObjChildAt(objects, p + 1)->name, names[p]);
    // The keys lie at i / 25 exactly.
    std::string dump;
    // The dump hands its text over piece by piece together with the pointer given last, here the
    // string that gathers it. The lambda captures nothing, so it can pass as a plain function
    // pointer.
    KxObjDump(back, 0, [](const char *l, void *d) { *static_cast<std::string *>(d) += l; }, &dump);
    for (int i = 0; i < kFrames; ++i) {
        char key[48];
        // Seventeen digits tell any two doubles apart, so the text is found only if the reader
        // computed the very same number, such as 0.040000000000000001 for frame 1.
        std::snprintf(key, sizeof key, "%.17g: ", i / 25.0);
        EXPECT_NE(dump.find(key), std::string::npos) << key << "\n" << dump;
    }
    KxObjectDelete(opts);
}

TEST_F(TrackHost, ExportWithoutScaleWarnsOnceAndTakesOne) {
    set_time(2, 25, 1.0);
    KxVECTOR at = {2, 4, 6};
    for (const char *name : {"p\x01q", "r"})
        add(KxObjectCreate(KxPOINT_CLID, KxRA_Name, name, KxPTA_Position, &at, KxTAG_END));
    // Clears what the setup left, so the warnings counted below are those of this export.
    KxObjTraceClear();
    EXPECT_EQ(export_to("noscale.ms", nullptr), 1);
    // Without options the positions are written as they are, (2, 4, 6), which is a scale of 1. The
    // control character in the first name becomes an underscore.
    const std::string text = read_file("noscale.ms");
    EXPECT_NE(text.find("point pos:[2.000000,4.000000,6.000000] name:\"p_q\"\n"), std::string::npos)
        << text;
    // Two points are written but one warning is expected: it belongs to the export and not to each
    // object.
    int warnings = 0;
    for (const std::string &l : kxtest::trace_lines()) warnings += l.rfind("604000 1 ", 0) == 0;
    EXPECT_EQ(warnings, 1);
    // Dividing by 0 or NaN would put inf or nan into the file, so the exporter must fall back to 1
    // for these as well, and still end with success.
    for (double bad : {0.0, std::nan("")}) {
        KxOBJ opts = options(bad);
        EXPECT_EQ(export_to("zero.ms", opts), 1);
        EXPECT_NE(read_file("zero.ms").find("point pos:[2.000000,4.000000,6.000000]"),
                  std::string::npos);
        KxObjectDelete(opts);
    }
}

TEST_F(TrackHost, WriteErrorsAreReported) {
    set_time(1, 25, 1.0);
    KxVECTOR at = {2, 4, 6};
    add(KxObjectCreate(KxPOINT_CLID, KxRA_Name, "P", KxPTA_Position, &at, KxTAG_END));
    KxOBJ opts = options(1);
    // On Linux /dev/full can be opened, but every write to it fails for want of space. So the
    // exporter is made and the answer must be 0, not the -1 of a failed creation. The error may
    // show only when buffered text is flushed, so the end of the export has to check for it.
    ASSERT_EQ(::symlink("/dev/full", "full.ms"), 0);
    reports().clear();
    EXPECT_EQ(export_to("full.ms", opts), 0);
    EXPECT_FALSE(reports().empty());
    KxObjectDelete(opts);
}

TEST_F(TrackHost, RZ3RefusesWritingAndOtherNames) {
    // The file exists beforehand, since opening it for writing would empty it: the refusal must
    // come before the file is touched.
    write_file("keep.rz3", "imageSequence\n");
    reports().clear();
    EXPECT_EQ(make(KxRZ3_CLID, "keep.rz3", 0), nullptr);
    EXPECT_EQ(read_file("keep.rz3"), "imageSequence\n");
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].text, "RZ3 doesn't support export");
    // The content would suit the format and only the name does not. This refusal is silent, unlike
    // the one for writing.
    write_file("other.ms", "imageSequence\n");
    reports().clear();
    EXPECT_EQ(make(KxRZ3_CLID, "other.ms", KxIE_READ), nullptr);
    EXPECT_TRUE(reports().empty());
}

TEST_F(TrackHost, CreationNeedsAFile) {
    reports().clear();
    // Each creation must answer null, with nothing left for the caller to delete: a missing file
    // in either format, and no name at all.
    EXPECT_EQ(make(KxREALVIZ_CLID, "missing.ms", KxIE_READ), nullptr);
    EXPECT_EQ(make(KxRZ3_CLID, "missing.rz3", KxIE_READ), nullptr);
    EXPECT_EQ(KxObjectCreate(KxREALVIZ_CLID, KxIEA_Direction, KxIE_READ, KxTAG_END), nullptr);
}

TEST_F(TrackHost, CreationImportExportSurviveShortMemory) {
    write_file("a.ms", read_file(KX_CAMTRACK_FIXTURES "/range.ms"));
    write_file("a.rz3", read_file(KX_CAMTRACK_FIXTURES "/shot.rz3"));
    KxOBJ objects = part(KxSCA_Objects), images = part(KxSCA_Images);
    // The time keeps what an import sets on it: set before, its record
    // holds as many blocks after every run.
    set_time(30, 25, 1.0);
    KxSetAttrs(part(KxSCA_Time), KxTMA_Flag, 1, KxTAG_END);
    for (KxCLID clid : {KxREALVIZ_CLID, KxRZ3_CLID}) {
        const char *file = clid == KxREALVIZ_CLID ? "a.ms" : "a.rz3";
        // The callback answers true only for a complete import of two objects. It deletes the
        // reader and empties both layers before it returns, whether the import succeeded or not,
        // so every run starts from the same scene and leftovers of one are not counted in the
        // next.
        const int runs = kxtest::each_allocation_failing([&] {
            KxOBJ r = make(clid, file, KxIE_READ);
            if (!r) return false;
            KxSendMsgA(r, KxIEM_BEGINREAD, 0, 0, nullptr);
            const bool ok = KxSendMsgA(r, KxIEM_READOBJECTS, 0, 0, nullptr) == 1;
            KxSendMsgA(r, KxIEM_ENDREAD, 0, 0, nullptr);
            KxObjectDelete(r);
            const bool made = KxObjChildCount(objects) == 2;
            KxSendMsgA(objects, KxCNM_CLEAR, 0, 0, nullptr);
            KxSendMsgA(images, KxCNM_CLEAR, 0, 0, nullptr);
            return ok && made;
        });
        // Shows that the loop really met failing allocations; a run that succeeded at once would
        // prove nothing.
        EXPECT_GT(runs, 5) << clid;
    }
    // The camera and the options are made outside the loop, so only the allocations of the export
    // itself can fail. The comparison with 1 treats both -1 and 0 as failed runs.
    set_time(3, 25, 1.0);
    KxVECTOR at = {2, 4, 6};
    add(KxObjectCreate(KxCAMERA_CLID, KxRA_Name, "cam", KxPRA_Position, &at, KxTAG_END));
    KxOBJ opts = options(2);
    const int runs = kxtest::each_allocation_failing([&] { return export_to("b.ms", opts) == 1; });
    EXPECT_GT(runs, 2);
    KxObjectDelete(opts);
}

// A host whose import/export base is too old: neither format registers.
class OldHost : public TrackHost {
  protected:
    // The base setup goes first because the import/export class must exist before its version can
    // be changed. SetUp loads the plug-ins only after this returns, so they already meet version
    // 0.
    bool setup() override {
        if (!TrackHost::setup()) return false;
        KxTAG version[] = {{KxRCA_Version, 0}, {KxTAG_END, 0}};
        KxSendClassMsgA(KxIMPORTEXPORT_CLID, KxRM_SETCLATTR, 0, 0, version);
        return true;
    }
};

TEST_F(OldHost, RefusesToRegister) {
    EXPECT_EQ(KxClassFind(KxREALVIZ_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxRZ3_CLID), nullptr);
    // The reports come from SetUp, where the plug-ins were loaded, so they must not be cleared
    // first. Other reports may stand among them; only these two texts are required.
    std::vector<std::string> texts;
    for (const Report &r : reports()) texts.push_back(r.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "REALViZ plug-in requires newer version of Tarnwell 3D\nPlug-in not installed"),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "KxRZ3 plug-in requires newer version of Tarnwell 3D\n"
                        "Installing KxRZ3 Plug-in Failed"),
              texts.end());
}

// A host without the options registry 17: no options classes, and no
// announcement to 16 of classes that are not there.
class NoOptionsHost : public TrackHost {
  protected:
    // Does not call the base setup: in place of KxCodeSetup it registers the filer, import/export
    // and format editor classes one by one, which leaves registry 17 out.
    bool setup() override {
        return KxObjSetup(&app) && KxRegisterFilerClass(&app) &&
               KxRegisterImportExportClass(&app) && KxRegisterFormatEditorsClass(&app) &&
               KxLayerSetup(&app) && KxRaytrSetup(&app) && KxGadSetup(&app);
    }
};

TEST_F(TrackHost, AnnouncesOptionsToBothRegistries) {
    // Reads the lines that SetUp left in the trace. For each format the same three ids must go to
    // both 17 and 16.
    const auto lines = kxtest::trace_lines();
    for (const char *line : {"17007 1008 1010 1009", "16007 1008 1010 1009",
                             "17007 1744 1745 1746", "16007 1744 1745 1746"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(NoOptionsHost, AnnouncesNothingTo16) {
    // The format itself still registers, so the absence of a 16007 line is not due to a plug-in
    // that failed to load.
    EXPECT_NE(KxClassFind(KxREALVIZ_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxREALVIZMODEL_CLID), nullptr);
    for (const std::string &l : kxtest::trace_lines()) EXPECT_NE(l.rfind("16007", 0), 0u) << l;
}

// The options model and editor, over both formats' ids.
struct Ids {
    // Lets one test body run for both formats. scale is an attribute of the model and value a
    // message to the editor; both have the same type, so swapping them in the table would still
    // compile.
    KxCLID model, gadget;
    KxULONG scale, value;
};
const Ids kIds[] = {{KxREALVIZMODEL_CLID, KxREALVIZGADGET_CLID, KxRVMA_Scale, KxRVGM_VALUE},
                    {KxRZ3MODEL_CLID, KxRZ3GADGET_CLID, KxRZMA_Scale, KxRZGM_VALUE}};

double scale_of(KxOBJ model, KxULONG tag) {
    // Starts at -1, a scale no test sets, so an attribute that is not answered cannot pass for a
    // real value.
    double s = -1;
    KxGetAttrs(model, tag, &s, KxTAG_END);
    return s;
}

// Counts the change notices a model sends its dependents.
int notices = 0;
KxULONG noticed = 0;
// Catches updates sent to an object, not to the class record, and keeps the changed attribute's
// ident, which comes in the place of the tag list. Everything else goes on to the base class,
// without which the dependent could be neither created nor deleted.
KxTAGDATA counter(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRM_UPDATE && !KxIsClassRecord(obj)) {
        ++notices;
        noticed = static_cast<KxULONG>(kx::word(tags));
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

TEST_F(TrackHost, OptionsModel) {
    // Registered once before the loop, as both formats use the same class for their dependent.
    KxClassCreate(KxROOT_CLID, 9700, counter, 0, KxTAG_END);
    for (const Ids &ids : kIds) {
        KxOBJ fresh = KxObjectCreate(ids.model, KxTAG_END);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(scale_of(fresh, ids.scale), 1.0);
        double given = 2.5;
        KxOBJ set = KxObjectCreate(ids.model, ids.scale, &given, KxTAG_END);
        EXPECT_EQ(scale_of(set, ids.scale), 2.5);
        KxOBJ dependent = KxObjectCreate(9700, KxTAG_END);
        KxSendMsgA(set, KxMM_ADDDEPENDENT, KxMDF_SYNC | KxMDF_NOREF, 0,
                   reinterpret_cast<KxTAG *>(dependent));
        // The count is read right after the attribute is set, so the notice must arrive within
        // that call, and just once.
        notices = 0;
        double three = 3;
        KxSetAttrs(set, ids.scale, &three, KxTAG_END);
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(noticed, ids.scale);
        // Stored after the base's word and read back bit for bit.
        double tenth = 0.1;
        KxSetAttrs(set, ids.scale, &tenth, KxTAG_END);
        KxOBJ f = open("model.bin", "wb");
        ASSERT_EQ(KxSendMsg(set, KxRM_WRITE, KxRA_FileObject, f, KxTAG_END), 1u);
        // The file object is deleted before the file is read, so that all its bytes have been
        // written.
        KxObjectDelete(f);
        const std::string bytes = read_file("model.bin");
        ASSERT_GE(bytes.size(), 12u);
        // The last 12 bytes are a 4-byte zero and the 8 bytes of the double.
        EXPECT_EQ(bytes.substr(bytes.size() - 12), kxtest::be32(0) + kxtest::be_doubles({0.1}));
        f = open("model.bin", "rb");
        // The dependent is taken off the model before it is deleted, so the model keeps no pointer
        // to it.
        KxSendMsgA(set, KxMM_REMOVEDEPENDENT, 0, 0, reinterpret_cast<KxTAG *>(dependent));
        KxObjectDelete(dependent);
        KxObjectDelete(set);
        KxOBJ loaded = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
        KxObjectDelete(f);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(scale_of(loaded, ids.scale)),
                  std::bit_cast<std::uint64_t>(0.1));
        KxObjectDelete(loaded);
        KxObjectDelete(fresh);
    }
}

TEST_F(TrackHost, OptionsEditor) {
    KxOBJ window = KxObjectCreate(KxWIDGET_CLID, KxTAG_END);
    ASSERT_NE(window, nullptr);
    for (const Ids &ids : kIds) {
        reports().clear();
        // Without a parent the editor must answer null and report exactly once, before it makes
        // any field.
        EXPECT_EQ(KxObjectCreate(ids.gadget, KxTAG_END), nullptr);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].text, "No window for gadget");

        double given = 2.5;
        KxOBJ model = KxObjectCreate(ids.model, ids.scale, &given, KxTAG_END);
        // Cleared after the model is made, so the trace holds only what creating the editor does.
        KxObjTraceClear();
        KxOBJ editor = KxObjectCreate(ids.gadget, KxWGA_Parent, window, KxGDA_Label, "ignored",
                                      KxWGA_Target, model, KxTAG_END);
        ASSERT_NE(editor, nullptr);
        // Made with its model, it shows the model's scale.
        EXPECT_EQ(kxtest::trace_lines(), std::vector<std::string>{"68 68500 2.5"});
        // The field: the one slave of the editor's packer.
        KxTAGDATA x = 0;
        KxSetAttrs(editor, KxWGA_X, 7, KxTAG_END);
        KxGetAttrs(editor, KxWGA_X, &x, KxTAG_END);
        EXPECT_EQ(x, 7u);
        // Typing 3 sets the model's scale.
        double typed = 3;
        // The message carries the address of the typed number in the place of the tag list.
        KxSendMsgA(editor, ids.value, 0, 0, reinterpret_cast<KxTAG *>(&typed));
        EXPECT_EQ(scale_of(model, ids.scale), 3.0);
        // Setting the model shows in the field (the model's notice, then a
        // plain update); another ident leaves the field as it is.
        double half = 0.5;
        // Three updates are sent but two lines must appear: one for the model's own notice, one
        // for the direct update with the scale's ident, and none for 12345.
        KxObjTraceClear();
        KxSetAttrs(model, ids.scale, &half, KxTAG_END);
        KxSendMsgA(editor, KxRM_UPDATE, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{ids.scale}));
        KxSendMsgA(editor, KxRM_UPDATE, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{12345}));
        EXPECT_EQ(kxtest::trace_lines(), (std::vector<std::string>{"68 68500 0.5", "68 68500 0.5"}));
        // An editor deleted before its model.
        KxObjectDelete(editor);
        // A field that cannot be made: the half-made editor is undone.
        KxSetClassAttrs(KxFLOATGADGET_CLID, KxSTANDINCA_FailCreation, 1, KxTAG_END);
        EXPECT_EQ(KxObjectCreate(ids.gadget, KxWGA_Parent, window, KxWGA_Target, model, KxTAG_END),
                  nullptr);
        KxObjectDelete(model);
    }
    // Deleted last, since the editors of both formats have it as their parent.
    KxObjectDelete(window);
}

} // namespace
