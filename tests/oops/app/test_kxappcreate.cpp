// The application object: creation from its tags, the options from the
// command line and X resources, the error hooks and deletion.
#include <gtest/gtest.h>

#include "kxidle.h"
#include "kxapp_private.h"
#include "kxoops.h"
#include "test_support.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// The option table below refers to these fields by offset, so values are written here without the
// creation code knowing this type. A new field stays untouched until a row names it.
struct Options {
    const char *file;
    const char *language;
    intptr_t frame;
    intptr_t render;
};

// Builds one row of the table. The resource name fills two neighbouring members, and the cast to
// KxTAGDATA lets a string or a number serve as the default. The flag text is the value that an
// option without an argument stands for: "-render" alone gives 1.
#define ROW(opt, res, kind, type, def, flag, field)                                               \
    {opt, res, res, kind, type, (KxTAGDATA)(def), flag, offsetof(Options, field)}
// The order of the first two rows matters to TearDown, which compares options.file with row 0 and
// options.language with row 1.
const KxOPTIONDESC table[] = {
    ROW("-file", "startupFile", KxOPT_SEPARG, KxOPT_STRING, "startup.kxd", nullptr, file),
    ROW("-lang", "language", KxOPT_SEPARG, KxOPT_STRING, "None", nullptr, language),
    ROW("-frame", "firstFrame", KxOPT_SEPARG, KxOPT_INT, -1, nullptr, frame),
    ROW("-render", "autoRender", KxOPT_NOARG, KxOPT_INT, 0, "1", render),
};
// Must equal the number of rows in the table, because creation gets a bare pointer and learns the
// length only from KxAPPA_OptionCount.
constexpr int kRows = 4;

// The arguments of one run, with writable strings as a program gets them.
struct Args {
    std::vector<std::string> text;
    // Points into the strings of text, so text must not grow or be reassigned once the constructor
    // has run.
    std::vector<char *> argv;
    // A member and not a computed value, because creation takes its address and may lower it: the
    // test with a display starts with 4 and ends with 1.
    int argc;
    explicit Args(std::vector<std::string> a) : text(std::move(a)) {
        // The program name goes in before the pointers are collected, since inserting it later
        // would move the strings. The closing null is not counted: three arguments give argc 4 and
        // five entries in argv.
        text.insert(text.begin(), "testapp");
        for (auto &t : text) argv.push_back(t.data());
        argv.push_back(nullptr);
        argc = static_cast<int>(text.size());
    }
    char **v() { return argv.data(); }
};

// Used only for its address, to see which hook the application ended up with.
int my_hook(const char *, int, const char *, ...) { return 0; }

class AppTest : public testing::Test {
  protected:
    kxtest::ScratchDir dir;
    // 77 is neither the default of "-render" (0) nor its flag value (1), so finding it afterwards
    // proves that nothing wrote to the field.
    Options options{nullptr, nullptr, 0, 77};
    // TearDown deletes whatever is left here. A test that deletes the application itself and makes
    // no other must set this to null, or it would be deleted twice.
    KxAPP *app = nullptr;

    // Creation without a display.
    KxAPP *create(Args &args) {
        // Creation wants the address of an argv pointer, which the temporary returned by v()
        // cannot give.
        char **argv = args.v();
        // The zero after KxAPPA_GUI asks for no display. The resource files of these tests say
        // "Tarnwell3D.", without the "tools/" of the identifier. The language is passed as the
        // address of its field, because the field gets its value only during this same call.
        return KxAppCreate(&args.argc, &argv, KxAPPA_GUI, 0, KxAPPA_Identifier, "tools/Tarnwell3D",
                           KxAPPA_Options, table, KxAPPA_OptionCount, kRows,
                           KxAPPA_OptionValues, &options, KxAPPA_Language, &options.language,
                           KxTAG_END);
    }
    // Without a display the values found are the record's own copies.
    bool copies = true;
    void TearDown() override {
        KxAppDelete(app);
        if (!copies) return;
        // A default is the table's own literal and must not be freed, so the loop compares
        // addresses, not texts: "startup.kxd" from the table stays, "cmd.kxd" from the command
        // line is freed. Fields that were never filled are null and skipped.
        const char *fields[] = {options.file, options.language};
        for (int i = 0; i < 2; ++i)
            if (fields[i] && fields[i] != reinterpret_cast<const char *>(table[i].default_value))
                std::free(const_cast<char *>(fields[i]));
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // creation reads it.
    void write(const char *file, const std::string &text) { std::ofstream(file) << text; }
};

} // namespace

TEST_F(AppTest, DefaultsWithoutDisplay) {
    Args args({});
    testing::internal::CaptureStderr();
    app = create(args);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(KxApplicationContext, app);
    // No KxAPPA_Name was given, and the identifier does not step in for it.
    EXPECT_STREQ(app->appname, "NamelessApp");
    EXPECT_STREQ(options.file, "startup.kxd");
    EXPECT_STREQ(options.language, "None");
    EXPECT_EQ(options.frame, -1);
    EXPECT_EQ(options.render, 77) << "a flag that is not given leaves its word alone";
    EXPECT_STREQ(app->language, "None");
    EXPECT_EQ(app->kxerror, KxAppConsoleError);
    EXPECT_EQ(app->lookupsize, 5000u);
    EXPECT_NE(app->main_thread, nullptr);
    EXPECT_NE(app->idleport, nullptr);
    EXPECT_NE(KxAppXDataBase(app), nullptr);
    EXPECT_EQ(KxAppTopLevel(app), nullptr);
    EXPECT_EQ(app->stay, 1u);
}

TEST_F(AppTest, CommandLineAndResourceFiles) {
    // Both files set firstFrame, 5 here and 10 in the next, so the result shows that the later
    // "-db" wins. startupFile is set only here and yields to "-file".
    write("one.res", "Tarnwell3D.firstFrame: 5\nTarnwell3D.startupFile: one.kxd\n");
    write("two.res", "! the second file decides\nTarnwell3D.firstFrame: 10\n"
                     "Tarnwell3D.autoRender: 1\nTarnwell3D.language: Deutsch\n");
    // The last "-db" has no file name after it; creation must still succeed.
    Args args({"-db", "one.res", "-db", "two.res", "-file", "cmd.kxd", "-db"});
    app = create(args);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(options.frame, 10);
    EXPECT_EQ(options.render, 1);
    EXPECT_STREQ(options.file, "cmd.kxd") << "the command line wins over the file";
    EXPECT_STREQ(options.language, "Deutsch");
    EXPECT_STREQ(app->language, "Deutsch");
}

TEST_F(AppTest, BadInputGivesClearMessages) {
    // The first line is well formed but its value is no number, the second has no colon. They fail
    // at different stages: the second is reported by file and line, the first by the option it
    // belongs to.
    write("bad.res", "Tarnwell3D.firstFrame: ten\nthis line has no colon\n");
    // Longer than the 127 characters the application keeps: app->language is cut, while
    // options.language still holds all 300.
    std::string lang(300, 'x');
    Args args({"-db", "bad.res", "-db", "missing.res", "-lang", lang, "-bogus"});
    testing::internal::CaptureStderr();
    app = create(args);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(app, nullptr);
    EXPECT_NE(err.find("bad.res:2: not a resource line"), std::string::npos) << err;
    EXPECT_NE(err.find("Could not load resource database: missing.res\n"), std::string::npos);
    EXPECT_NE(err.find("value \"ten\" of -frame is not a number"), std::string::npos) << err;
    EXPECT_NE(err.find("unknown option \"-bogus\""), std::string::npos) << err;
    EXPECT_NE(err.find("is longer than 127 characters"), std::string::npos) << err;
    // A value that is not a number leaves the row's default in place.
    EXPECT_EQ(options.frame, -1);
    EXPECT_EQ(std::string(app->language), std::string(127, 'x'));
    EXPECT_EQ(std::string(options.language), lang);
}

// Only a regular file of bounded size is a resource file: an endless device,
// a pipe (whose text would be read up once) and a FIFO without a writer are
// refused at once, with a message; the other files still count.
TEST_F(AppTest, ResourceFilesThatAreNoFilesAreRefused) {
    write("good.res", "Tarnwell3D.firstFrame: 7\n");
    // One byte more than 1 MiB (1048576), the smallest size that is refused.
    std::ofstream("big.res") << std::string((1 << 20) + 1, '!');
    // Opening a FIFO for reading normally blocks until a writer comes, so a check made only after
    // such an open would hang this test.
    ASSERT_EQ(mkfifo("fifo.res", 0600), 0);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // The global write, since the fixture has a member of that name. The text is 25 bytes long,
    // and its 9 would show up in options.frame if the pipe were read.
    ASSERT_EQ(::write(p[1], "Tarnwell3D.firstFrame: 9\n", 25), 25);
    // With the writing end closed, a reader would get the text and then the end of file, so a
    // wrong read shows as a wrong value and not as a hang.
    close(p[1]);
    // Names the reading end of the pipe, which therefore has to stay open until creation has
    // returned.
    const std::string piped = "/dev/fd/" + std::to_string(p[0]);
    Args args({"-db", "good.res", "-db", "/dev/zero", "-db", "fifo.res", "-db", piped, "-db",
               "big.res"});
    testing::internal::CaptureStderr();
    app = create(args);
    std::string err = testing::internal::GetCapturedStderr();
    close(p[0]);
    ASSERT_NE(app, nullptr);
    for (const std::string &line :
         {std::string("/dev/zero: not a plain file\n"), std::string("fifo.res: not a plain file\n"),
          piped + ": not a plain file\n", std::string("big.res: larger than 1 MiB\n"),
          std::string("Could not load resource database: /dev/zero\n"),
          std::string("Could not load resource database: big.res\n")})
        EXPECT_NE(err.find(line), std::string::npos) << line << err;
    EXPECT_EQ(options.frame, 7) << "the good file still decides";
}

TEST_F(AppTest, NamesVersionAndHookOrder) {
    std::string version(400, 'v');
    Args a1({});
    char **argv = a1.v();
    testing::internal::CaptureStderr();
    app = KxAppCreate(&a1.argc, &argv, KxAPPA_GUI, 0, KxAPPA_ErrorHandler, my_hook, KxAPPA_Name,
                      "Tarnwell 3D", KxAPPA_Version, version.c_str(), KxAPPA_Company, "Tarnwell",
                      KxTAG_END);
    // Ends the capture; the text itself does not matter here.
    testing::internal::GetCapturedStderr();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->kxerror, my_hook) << "a hook given after the GUI tag wins";
    EXPECT_STREQ(app->appname, "Tarnwell 3D");
    // The name does not serve as the identifier either: each has its own fallback.
    EXPECT_STREQ(app->appidentifier, "NamelessApp");
    EXPECT_STREQ(app->company, "Tarnwell");
    // The version is cut to 255 of its 400 characters.
    EXPECT_EQ(std::string(app->version_string), std::string(255, 'v'));
    // KxApplicationContext holds one application, so the first goes before the second is made.
    // TearDown deletes the second.
    KxAppDelete(app);

    Args a2({});
    argv = a2.v();
    app = KxAppCreate(&a2.argc, &argv, KxAPPA_ErrorHandler, my_hook, KxAPPA_GUI, 0, KxTAG_END);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->kxerror, my_hook) << "a hook given before the GUI tag stays";
}

// A plug-in folder that cannot be read, or that others could have written,
// fails the creation with a message.
TEST_F(AppTest, UnreadableOrUntrustedPluginFolderFailsCreation) {
    ASSERT_EQ(mkdir("open", 0755), 0);
    // The mode given to mkdir is reduced by the umask, so the write permission for others has to
    // be set separately.
    ASSERT_EQ(chmod("open", 0777), 0);
    const struct {
        const char *folder, *message;
    } cases[] = {
        {"/nonexistent/plugins", "Cannot read plug-in folder /nonexistent/plugins: No such file"},
        {"open", "Plug-in folder open is writable by every user: nothing loaded from it"},
    };
    for (const auto &c : cases) {
        Args args({});
        char **argv = args.v();
        testing::internal::CaptureStderr();
        // Kept in a local variable, so that app stays null for TearDown.
        KxAPP *failed = KxAppCreate(&args.argc, &argv, KxAPPA_GUI, 0, KxAPPA_PlugInDir, c.folder,
                                    KxTAG_END);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(failed, nullptr) << c.folder;
        EXPECT_EQ(KxApplicationContext, nullptr) << "the partial application was deleted";
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST_F(AppTest, ErrorHookTexts) {
    testing::internal::CaptureStderr();
    // Both hooks are called directly and with no application present. The "%d%%" shows that the
    // text is formatted once: 100 becomes "100%".
    KxAppConsoleError("kxfile", 12, "%s %d%%", "disk", 100);
    KxAppError("kxoops", 7, "%s", "boom");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("disk 100%\nFile kxfile, Line 12\n"), std::string::npos) << err;
    EXPECT_NE(err.find("boom\nError Code:kxoops/7"), std::string::npos) << err;
}

namespace {
void never_ends(KxTAGDATA) {
    for (;;) KxSleepMs(20);
}
} // namespace

// A task that never ends holds the shut-down only for a bounded time.
// The wait is KxAPP_TASK_WAIT_MS; KX_TASK_WAIT_MS shortens it here.
TEST_F(AppTest, ShutDownDoesNotWaitForEverForTasks) {
    // Has to be set before the deletion below, which is where the wait happens.
    setenv("KX_TASK_WAIT_MS", "300", 1);
    Args args({});
    app = create(args);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(KxObjectCreate(KxTASK_CLID, KxTKA_Entry, never_ends, KxTAG_END), nullptr);
    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    KxAppDelete(app);
    app = nullptr;
    std::string err = testing::internal::GetCapturedStderr();
    auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound proves that the deletion did wait for the task; the upper one leaves ten
    // seconds of slack for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::milliseconds(300 + 10000));
    EXPECT_NE(err.find("1 task(s) did not end"), std::string::npos) << err;
    EXPECT_EQ(KxApplicationContext, nullptr);
}

TEST_F(AppTest, DefaultExtensionAndRunMode) {
    Args args({});
    app = create(args);
    ASSERT_NE(app, nullptr);
    EXPECT_STREQ(KxAppDefaultExtension(app), ".kxd");
    KxAppSetDefaultExtension(app, ".scene");
    EXPECT_STREQ(KxAppDefaultExtension(app), ".scene");
    EXPECT_EQ(WxDRunMode(1, 2, 3, 4), 0u);
    KxAppSetRunModeCallback(app, [](KxTAGDATA a, KxTAGDATA b, KxTAGDATA c, KxTAGDATA d) {
        // Each argument gets its own decimal place, so 1, 2, 3, 4 give 1 + 20 + 300 + 4000 = 4321
        // and a swapped pair would change the number.
        return a + 10 * b + 100 * c + 1000 * d;
    });
    EXPECT_EQ(WxDRunMode(1, 2, 3, 4), 4321u);
    KxAppSetRunModeCallback(app, nullptr);
}

// With a display: the toolkit reads the options, an X thread runs the
// toolkit's loop, and deletion ends it.
TEST_F(AppTest, WithDisplay) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server";
    // Set before creation, so that TearDown leaves the strings alone even when an assertion below
    // ends the test early.
    copies = false; // the toolkit's strings
    write("env.res", "Tarnwell3D.startupFile: fromenv.kxd\n");
    // The X toolkit reads the resource file that this variable names.
    setenv("XENVIRONMENT", (dir.path() + "/env.res").c_str(), 1);
    Args args({"-frame", "10", "-render"});
    char **argv = args.v();
    app = KxAppCreate(&args.argc, &argv, KxAPPA_Identifier, "Tarnwell3D", KxAPPA_Options, table,
                      KxAPPA_OptionCount, kRows, KxAPPA_OptionValues, &options, KxTAG_END);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(args.argc, 1) << "the toolkit took its options off the command line";
    EXPECT_EQ(app->kxerror, KxAppError);
    EXPECT_NE(KxAppTopLevel(app), nullptr);
    EXPECT_NE(static_cast<kxapp_private *>(app->app_private)->x_task, nullptr);
    EXPECT_EQ(options.frame, 10);
    EXPECT_EQ(options.render, 1);
    EXPECT_STREQ(options.file, "fromenv.kxd");
    EXPECT_STREQ(options.language, "None");
    // Gives the X thread time to block in its wait, so that the deletion has to end a waiting loop
    // and not one that is just starting.
    KxSleepMs(50); // the X thread waits for events meanwhile
    KxAppDelete(app);
    app = nullptr;
    EXPECT_EQ(KxApplicationContext, nullptr);
}
