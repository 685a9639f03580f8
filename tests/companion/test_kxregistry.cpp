// The registry of the system stand-in: one atomically replaced file per key.
#include "kxsystem.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kxtest::hook_calls;
using kxtest::read_file;
using kxtest::ScratchDir;
using kxtest::TestApp;
namespace fs = std::filesystem;

namespace {

// Runs the registry through its create, write, close, open and read calls and compares what comes
// back with what went in. Each test gets an empty scratch folder and points KXREGISTRY_DIR at a
// "reg" folder below it, so keys of one test are unseen by the next. Values are written through
// one handle and mostly read through a later one, which makes the file the only link between them.
// Failures show up twice: in the return value, and as a text in hook_calls(), which several tests
// clear before a step so that they can count its reports.
struct RegistryTest : testing::Test {
    ScratchDir dir;
    TestApp app;
    void SetUp() override { setenv("KXREGISTRY_DIR", (dir.path() + "/reg").c_str(), 1); }
    KxAPP *a() { return app.get(); }

    // The single key file of a scope.
    fs::path key_file(int scope) {
        // Temporaries are passed over because only the last suffix counts: "%2Fc.key.tmp.99999"
        // has the extension ".99999". The iterator throws if the scope's folder does not exist, so
        // a key must have been stored first; with several keys the one returned would be
        // arbitrary.
        for (const auto &e : fs::directory_iterator(dir.path() + "/reg/" + std::to_string(scope)))
            if (e.path().extension() == ".key") return e.path();
        return {};
    }
};

} // namespace

TEST_F(RegistryTest, ValuesSurviveCloseAndReopen) {
    // Opening does not create: a key that was not stored gives null, where the create call below
    // gives a handle.
    EXPECT_EQ(KxAppOpenRegistry(a(), KxREGISTRY_CLASSES, "/kxroot/kxfile"), nullptr)
        << "nothing stored yet";
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/kxroot/kxfile");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(KxAppWriteRegistryInt(a(), h, "Count", -17), 1);
    // Space, '=', newline and '%' would all upset a plain name=value line, so this text comes back
    // only if they are escaped on writing and decoded on reading.
    EXPECT_EQ(KxAppWriteRegistryString(a(), h, "Name", "two words = one\nline%"), 1);
    EXPECT_EQ(KxAppWriteRegistryString(a(), h, "Scale", "0.1"), 1);
    // A null text is stored as an empty value, which differs from a missing one: reading "Empty"
    // answers 1, reading "Missing" answers 0.
    EXPECT_EQ(KxAppWriteRegistryString(a(), h, "Empty", nullptr), 1);
    EXPECT_EQ(KxAppCloseRegistry(a(), h), 1);

    h = KxAppOpenRegistry(a(), KxREGISTRY_CLASSES, "/kxroot/kxfile");
    ASSERT_NE(h, nullptr);
    int n = 0;
    double d = 0;
    // The read call is given no size, so the caller must provide KxREGISTRY_TEXTSIZE bytes.
    char text[KxREGISTRY_TEXTSIZE];
    EXPECT_EQ(KxAppReadRegistryInt(a(), h, "Count", &n), 1);
    EXPECT_EQ(n, -17);
    EXPECT_EQ(KxAppReadRegistry(a(), h, "Name", text), 1);
    EXPECT_STREQ(text, "two words = one\nline%");
    EXPECT_EQ(KxAppReadRegistryFloat(a(), h, "Scale", &d), 1);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(KxAppReadRegistry(a(), h, "Empty", text), 1);
    EXPECT_STREQ(text, "");
    // A value other than the -17 read before, to show that a failed read leaves the caller's
    // variable alone.
    n = 5;
    EXPECT_EQ(KxAppReadRegistryInt(a(), h, "Missing", &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(KxAppCloseRegistry(a(), h), 1);

    // Scopes are separate.
    EXPECT_EQ(KxAppOpenRegistry(a(), KxREGISTRY_APP, "/kxroot/kxfile"), nullptr);
    // Absent keys and absent values are ordinary answers and are not reported as errors.
    EXPECT_TRUE(hook_calls().empty());
}

TEST_F(RegistryTest, CreateMakesAnEmptyKey) {
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_APP, "App Paths");
    ASSERT_NE(h, nullptr);
    // Closing without a single write must still leave a key that can be opened.
    KxAppCloseRegistry(a(), h);
    h = KxAppOpenRegistry(a(), KxREGISTRY_APP, "App Paths");
    EXPECT_NE(h, nullptr);
    KxAppCloseRegistry(a(), h);
}

TEST_F(RegistryTest, LongTextsAreCutToTheBuffer) {
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/k");
    std::string big(1000, 'z');
    KxAppWriteRegistryString(a(), h, "Big", big.c_str());
    // The eight extra bytes are a guard area, filled with 'G' to reveal a write past the permitted
    // size.
    char text[KxREGISTRY_TEXTSIZE + 8];
    std::memset(text, 'G', sizeof text);
    EXPECT_EQ(KxAppReadRegistry(a(), h, "Big", text), 1);
    // The cut text has KxREGISTRY_TEXTSIZE - 1 characters and its terminator takes the last
    // permitted byte, so index KxREGISTRY_TEXTSIZE is the first guard byte.
    EXPECT_EQ(std::string(text), std::string(KxREGISTRY_TEXTSIZE - 1, 'z'));
    EXPECT_EQ(text[KxREGISTRY_TEXTSIZE], 'G') << "nothing written past the buffer";
    KxAppCloseRegistry(a(), h);
}

TEST_F(RegistryTest, NumbersReadBackExactly) {
    const double values[] = {0.1, 1.0 / 3.0, -2.5e-300, 4.9e-324,
                             std::numeric_limits<double>::max(), 123456789.123456789};
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/n");
    for (double v : values) {
        char text[64];
        // Seventeen significant digits are enough to identify any IEEE double, which is why the
        // comparison below can be exact, even for the subnormal 4.9e-324.
        std::snprintf(text, sizeof text, "%.17g", v);
        // The same name is used for each number, so a read also proves that the new text replaced
        // the previous one, before the key is closed.
        KxAppWriteRegistryString(a(), h, "v", text);
        double back = 0;
        EXPECT_EQ(KxAppReadRegistryFloat(a(), h, "v", &back), 1) << text;
        EXPECT_EQ(back, v) << text;
    }
    KxAppCloseRegistry(a(), h);
}

TEST_F(RegistryTest, NonNumericValuesAreReportedAndNotRead) {
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/kxroot/x");
    // Each text is stored under itself as the name, except the empty one, which goes under
    // "empty"; the next loop can then use one string for both look-up and message.
    for (const char *bad : {"", "abc", "12abc", "1.5", "99999999999", " "})
        KxAppWriteRegistryString(a(), h, bad[0] ? bad : "empty", bad);
    // The whole text must be an integer that fits an int: "12abc" is not read as 12, "1.5" is not
    // truncated to 1, and 99999999999 is above 2147483647.
    for (const char *bad : {"empty", "abc", "12abc", "1.5", "99999999999", " "}) {
        hook_calls().clear();
        int n = 7;
        EXPECT_EQ(KxAppReadRegistryInt(a(), h, bad, &n), 0) << bad;
        EXPECT_EQ(n, 7) << bad;
        ASSERT_EQ(hook_calls().size(), 1u) << bad;
        EXPECT_NE(hook_calls()[0].text.find("is not a number"), std::string::npos);
    }
    double d = 3;
    EXPECT_EQ(KxAppReadRegistryFloat(a(), h, "abc", &d), 0);
    EXPECT_EQ(d, 3);
    // The text refused as an integer above is a valid float: the check belongs to the read, not to
    // the stored value.
    EXPECT_EQ(KxAppReadRegistryFloat(a(), h, "1.5", &d), 1);
    EXPECT_EQ(d, 1.5);
    KxAppCloseRegistry(a(), h);
}

TEST_F(RegistryTest, DamagedLinesAreDroppedAndReported) {
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/d");
    KxAppWriteRegistryInt(a(), h, "good", 1);
    KxAppWriteRegistryInt(a(), h, "last", 2);
    KxAppCloseRegistry(a(), h);
    fs::path f = key_file(KxREGISTRY_CLASSES);
    std::string text = read_file(f);
    // A line without '=', a bad escape, and a last line cut short.
    std::ofstream(f, std::ios::trunc) << "junk\nbad=%4\n" << text.substr(0, text.size() - 1);
    h = KxAppOpenRegistry(a(), KxREGISTRY_CLASSES, "/d");
    ASSERT_NE(h, nullptr);
    // Three lines are damaged but one report is expected, so damage is reported per opening, not
    // per line.
    ASSERT_EQ(hook_calls().size(), 1u);
    EXPECT_NE(hook_calls()[0].text.find("Damaged registry key /d"), std::string::npos);
    int n = 0;
    EXPECT_EQ(KxAppReadRegistryInt(a(), h, "good", &n), 1);
    EXPECT_EQ(n, 1);
    // Only the final byte was removed, yet the whole line is dropped: a shortened value could
    // otherwise pass for a valid one, as 12 cut to 1 would.
    EXPECT_EQ(KxAppReadRegistryInt(a(), h, "last", &n), 0) << "cut short";
    EXPECT_EQ(KxAppReadRegistryInt(a(), h, "bad", &n), 0);
    KxAppCloseRegistry(a(), h);

    std::ofstream(f, std::ios::trunc) << "";
    h = KxAppOpenRegistry(a(), KxREGISTRY_CLASSES, "/d");
    ASSERT_NE(h, nullptr) << "an empty key is a key with no values";
    EXPECT_EQ(KxAppReadRegistryInt(a(), h, "good", &n), 0);
    KxAppCloseRegistry(a(), h);
}

TEST_F(RegistryTest, KeyPathsStayInsideTheFolder) {
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "../../escape/..");
    ASSERT_NE(h, nullptr);
    KxAppWriteRegistryInt(a(), h, "x", 1);
    EXPECT_EQ(KxAppCloseRegistry(a(), h), 1);
    size_t files = 0;
    for (const auto &e : fs::recursive_directory_iterator(dir.path())) {
        if (!e.is_regular_file()) continue;
        ++files;
        // The separators are escaped in the file name ("/b" is stored as "%2Fb.key"), so the dots
        // cannot climb and the file lies directly in the scope's folder.
        EXPECT_EQ(e.path().parent_path(), fs::path(dir.path() + "/reg/1")) << e.path();
    }
    // Exactly one file also means that the close left no temporary behind.
    EXPECT_EQ(files, 1u);
}

// A writer that dies at any point leaves either the old or the new key whole.
TEST_F(RegistryTest, CrashDuringWriteLeavesAReadableKey) {
    // A complete key with v = 0 is stored first, so there is an old state to fall back on if the
    // child is killed before its first commit.
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/c");
    KxAppWriteRegistryInt(a(), h, "v", 0);
    KxAppCloseRegistry(a(), h);
    // What a writer killed before its rename leaves behind.
    std::ofstream(key_file(KxREGISTRY_CLASSES).string() + ".tmp.99999") << "v=%";

    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child loops until it is killed and so does not return into the test runner. Its long
    // filler makes each write take longer, which raises the chance that the kill lands inside one.
    if (child == 0) {
        std::string filler(4000, 'f');
        for (int i = 1;; ++i) {
            void *k = KxAppCreateRegistry(nullptr, KxREGISTRY_CLASSES, "/c");
            KxAppWriteRegistryInt(nullptr, k, "v", i);
            KxAppWriteRegistryString(nullptr, k, "filler", filler.c_str());
            KxAppCloseRegistry(nullptr, k);
        }
    }
    usleep(150 * 1000);
    // SIGKILL cannot be caught, so the writer gets no chance to tidy up; waiting for it then
    // ensures that nothing is still writing when the key is opened.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    h = KxAppOpenRegistry(a(), KxREGISTRY_CLASSES, "/c");
    ASSERT_NE(h, nullptr);
    int v = -1;
    EXPECT_EQ(KxAppReadRegistryInt(a(), h, "v", &v), 1);
    // 0 means that no commit of the child was completed, a larger number is the last one that was.
    EXPECT_GE(v, 0);
    EXPECT_TRUE(hook_calls().empty()) << hook_calls()[0].text;
    KxAppCloseRegistry(a(), h);
}

// A key file that is no key (a folder, a pipe, a file too large to be one) is
// reported with what it is, and left as it is: it is neither read as an empty
// key nor written over.
TEST_F(RegistryTest, KeyFilesThatAreNoKeysAreReportedAndKept) {
    const struct {
        const char *what;
        std::function<void(const fs::path &)> make;
        const char *report;
    } cases[] = {
        {"folder", [](const fs::path &f) { fs::create_directory(f); }, "is a folder"},
        {"pipe", [](const fs::path &f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "is a pipe"},
        {"too large",
         [](const fs::path &f) { fs::resize_file(f, (1 << 20) + 1); },
         "is larger than 1048576 bytes"},
    };
    for (const auto &c : cases) {
        void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/k");
        KxAppWriteRegistryInt(a(), h, "v", 1);
        ASSERT_EQ(KxAppCloseRegistry(a(), h), 1);
        fs::path f = key_file(KxREGISTRY_CLASSES);
        // A folder or pipe can only be made once the name is free, while the oversized case
        // stretches the existing file to 1048577 bytes, one over the limit.
        if (std::string(c.what) != "too large") fs::remove(f);
        c.make(f);
        const auto type = fs::status(f).type();
        // Only a regular file has a size to compare; 0 makes the check below skip folders and
        // pipes.
        const auto size = fs::is_regular_file(f) ? fs::file_size(f) : 0;
        hook_calls().clear();
        EXPECT_EQ(KxAppOpenRegistry(a(), KxREGISTRY_CLASSES, "/k"), nullptr) << c.what;
        EXPECT_EQ(KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/k"), nullptr) << c.what;
        // One report from the open and one from the create.
        ASSERT_EQ(hook_calls().size(), 2u) << c.what;
        for (const auto &call : hook_calls()) {
            EXPECT_NE(call.text.find("Registry key /k " + std::string(c.report)), std::string::npos)
                << call.text;
        }
        EXPECT_EQ(fs::status(f).type(), type) << c.what;
        if (size) {
            EXPECT_EQ(fs::file_size(f), size) << c.what;
        }
        // Without this the next round would find the folder or pipe still in the key's place and
        // could not create its key.
        fs::remove_all(dir.path() + "/reg");
    }
}

// A folder where keys cannot be written says so, and why, through the error
// path (the settings are lost, but not silently).
TEST_F(RegistryTest, UnwritableKeysAreReportedWithTheReason) {
    // The registry folder's parent is a plain file: the folder cannot be made.
    std::ofstream(dir.path() + "/plain") << "x";
    setenv("KXREGISTRY_DIR", (dir.path() + "/plain/reg").c_str(), 1);
    // A folder that cannot be made is noticed at creation; the blocked temporary further down is
    // noticed only at close.
    EXPECT_EQ(KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/a"), nullptr);
    ASSERT_EQ(hook_calls().size(), 1u);
    EXPECT_NE(hook_calls()[0].text.find("Cannot write registry key /a: Not a directory"),
              std::string::npos)
        << hook_calls()[0].text;

    // The temporary file's name is taken by a folder: the commit fails.
    setenv("KXREGISTRY_DIR", (dir.path() + "/reg").c_str(), 1);
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/b");
    ASSERT_NE(h, nullptr);
    KxAppWriteRegistryInt(a(), h, "v", 1);
    // The temporary is named after the key file and the writing process, so this process's own id
    // is needed to block the name it will use.
    fs::create_directories(dir.path() + "/reg/1/%2Fb.key.tmp." + std::to_string(getpid()));
    hook_calls().clear();
    EXPECT_EQ(KxAppCloseRegistry(a(), h), 0);
    ASSERT_EQ(hook_calls().size(), 1u);
    EXPECT_NE(hook_calls()[0].text.find("Cannot write registry key /b: Is a directory"),
              std::string::npos)
        << hook_calls()[0].text;
}

// Temporaries of writers that were killed are removed at the next write;
// those of live processes stay.
TEST_F(RegistryTest, DeadWritersTemporariesAreRemoved) {
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    // _exit skips the exit handlers and buffered output inherited from the test runner.
    if (dead == 0) _exit(0);
    // Until it is waited for, an ended child keeps its process id and could still look alive.
    waitpid(dead, nullptr, 0);
    // This first round creates the scope's folder, into which the leftovers are then placed.
    void *h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/t");
    ASSERT_EQ(KxAppCloseRegistry(a(), h), 1);
    const std::string folder = key_file(KxREGISTRY_CLASSES).parent_path().string();
    const std::string dead_tmp = folder + "/%2Fother.key.tmp." + std::to_string(dead);
    // The parent process is certainly another one than this and is expected to be running during
    // the test.
    const std::string live_tmp = folder + "/%2Fother.key.tmp." + std::to_string(getppid());
    // "x1" is no process id, so the file cannot be attributed to a dead writer and must stay.
    const std::string not_tmp = folder + "/%2Fother.key.tmp.x1";
    for (const auto &f : {dead_tmp, live_tmp, not_tmp}) std::ofstream(f) << "v=1\n";
    h = KxAppCreateRegistry(a(), KxREGISTRY_CLASSES, "/t");
    KxAppWriteRegistryInt(a(), h, "v", 2);
    ASSERT_EQ(KxAppCloseRegistry(a(), h), 1);
    // The leftover belongs to another key than the one written, so the clean-up covers the scope's
    // folder and not just the key's own temporaries.
    EXPECT_FALSE(fs::exists(dead_tmp));
    EXPECT_TRUE(fs::exists(live_tmp));
    EXPECT_TRUE(fs::exists(not_tmp));
    EXPECT_TRUE(hook_calls().empty());
}
