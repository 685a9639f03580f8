// The launcher end to end, against a real X server: it starts, shows its
// window, runs until the window is closed (or a signal, or "-render"), and
// shuts down in order.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One run of the launcher. OrvoTest::start() fills in the process id and the two output file
// names, and wait() fills in status, so exited_with() means something only after wait(). The
// struct holds plain values and no handle to the process, so copying or dropping it does nothing
// to the running program.
struct Child {
    pid_t pid = -1;
    std::string out_file, err_file;
    int status = -1;

    // The file is read again on each call. While the program runs this gives only what it has
    // written so far; the full text is there once wait() has returned. A file that can't be opened
    // reads as an empty string.
    std::string out() const { return slurp(out_file); }
    std::string err() const { return slurp(err_file); }
    static std::string slurp(const std::string &f) {
        std::ifstream in(f);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A process ended by a signal matches no code at all, not even 0, because WIFEXITED is false
    // for it.
    bool exited_with(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

    // Waits at most seconds; kills the program when it does not end.
    bool wait(int seconds) {
        // Twenty polls a second, so wait(30) polls up to 600 times, 50 ms apart. With WNOHANG,
        // waitpid gives 0 while the child runs and its pid once it has ended. That successful call
        // also reaps the child, so call wait() once per Child.
        for (int i = 0; i < seconds * 20; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // SIGKILL can't be caught or ignored, so the blocking waitpid that follows comes back and
        // leaves no zombie behind.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
};

// Gives each test a folder of its own under /tmp, holding a plug-in folder and the path for the
// registry, and starts the launcher inside it. Tests can therefore name the plug-in folder by the
// relative path "plugins".
class OrvoTest : public testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/orvotest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        add_plugin_folder(dir + "/plugins");
        // Set in the test process and inherited through fork and execv, so each launcher started
        // by this test sees this test's registry folder.
        setenv("KXREGISTRY_DIR", (dir + "/registry").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A plug-in folder with the tracing plug-in, writable by its owner only.
    static void add_plugin_folder(const std::string &folder) {
        // Creates missing parents too, which the numbered case folders rely on. copy_file throws
        // if trace.so is already there, so call this once per folder.
        fs::create_directories(folder);
        fs::copy_file(fs::path(KX_TEST_PLUGIN_DIR) / "libkxtest_trace.so", folder + "/trace.so");
        // Modes are set explicitly because the umask shapes those of a new folder. The launcher is
        // expected to refuse plug-ins or folders that others can write to, so a looser mode here
        // would make the ordinary tests load nothing.
        fs::permissions(folder, fs::perms(0755));
        fs::permissions(folder + "/trace.so", fs::perms(0755));
    }

    // Runs the launcher in the folder cwd (the test's own by default), its
    // standard output going to out (a file of the folder by default).
    Child start(std::vector<std::string> args, bool with_display = true, std::string cwd = "",
                std::string out = "") {
        Child r;
        if (cwd.empty()) cwd = dir;
        // The child changes its folder before it opens these files, while the parent reads them
        // from its own folder. Both find the same file only because cwd is an absolute path, as
        // dir is.
        r.out_file = out.empty() ? cwd + "/out.txt" : out;
        r.err_file = cwd + "/err.txt";
        r.pid = fork();
        if (r.pid == 0) {
            // The child leaves with _exit, not exit, so that it neither runs the test program's
            // exit handlers nor flushes its copied output buffers. The codes 99 and 98 tell a
            // failed chdir or execv apart from the statuses 0 and 1 that the tests expect of the
            // launcher.
            if (chdir(cwd.c_str()) != 0) _exit(99);
            int o = open(r.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = open(r.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Descriptors 1 and 2 stay open across execv, so the launcher's output lands in the
            // files from its first byte.
            dup2(o, 1);
            dup2(e, 2);
            // Runs in the child only; the test program keeps its DISPLAY for later tests.
            if (!with_display) unsetenv("DISPLAY");
            // execv wants an array of pointers to mutable characters, ended by a null pointer. The
            // strings belong to args, which was passed by value and so lives until the program is
            // replaced.
            std::vector<char *> argv{const_cast<char *>(KX_ORVO)};
            for (auto &a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(KX_ORVO, argv.data());
            _exit(98);
        }
        return r;
    }
};

// The top-level window of one program (other tests may run theirs on the
// same server), found by its title and process id.
Window find_window(Display *d, Window w, const char *title, pid_t pid) {
    // Looks at w itself first, then searches its children depth first. Title and process id must
    // both match; 0 means not found.
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = std::strcmp(name, title) == 0;
        XFree(name);
        Atom type;
        int format;
        unsigned long items = 0, left;
        unsigned char *data = nullptr;
        if (match && XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False,
                                        XA_CARDINAL, &type, &format, &items, &left,
                                        &data) == Success) {
            // Xlib hands back 32-bit properties as an array of long, whatever the size of long,
            // hence the cast. A window without the property still gives Success, but with items at
            // 0, so the count is tested before the data is read.
            match = items == 1 && *reinterpret_cast<long *>(data) == pid;
            if (data) XFree(data);
            if (match) return w;
        }
    }
    // The search goes down the whole tree because a window manager may put a top-level window
    // inside a frame of its own, so it need not be a direct child of the root.
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = find_window(d, children[i], title, pid);
        if (children) XFree(children);
    }
    return found;
}

// Keeps, in order, the text after "trace: " (7 characters) of the lines that begin with it:
// "trace: free cache" becomes "free cache". Other output of the launcher is dropped.
std::vector<std::string> trace_lines(const std::string &out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("trace: ", 0) == 0) lines.push_back(line.substr(7));
    return lines;
}

// Compared as a whole, so a missing, repeated or misplaced step fails. The plug-in prints "ticks
// counted" only if its thread has counted at least once before the cache is freed; a test using
// this list must let the program run for a while first.
const std::vector<std::string> kShutDownTrace{"init", "ticks counted", "free cache", "free class",
                                              "library free"};

} // namespace

TEST_F(OrvoTest, RenderReportsWhatItLoadedAndEnds) {
    Child r = start({"-render", "-plugins", "plugins", "-firstframe", "10", "-lastframe", "20"});
    ASSERT_TRUE(r.wait(30)) << r.err();
    EXPECT_TRUE(r.exited_with(0)) << r.err();
    std::string out = r.out();
    EXPECT_NE(out.find("orvo 04.25.36: 1 plug-in library loaded from \"plugins\""), std::string::npos)
        << out;
    EXPECT_NE(out.find("plugins/trace.so"), std::string::npos) << out;
    EXPECT_NE(out.find("options: tpaths=textures file=startup.kxd ccol=1.0,0,0 waitcursor=watch "
                       "plugins=plugins lang=None service=tarnwell3d btree=0 noguiload=0 render=1 "
                       "play=0 firstframe=10 lastframe=20 forcetoscreen=0"),
              std::string::npos)
        << out;
    // Only the two ends are checked: a render run may finish before the plug-in's thread has
    // counted, and the trace would then say "ticks none".
    EXPECT_EQ(trace_lines(out).front(), "init");
    EXPECT_EQ(trace_lines(out).back(), "library free");
}

// The image plug-ins find the image and output libraries' classes, which
// the main class set up before it loaded them, and announce their formats.
TEST_F(OrvoTest, RenderListsTheImagePlugins) {
    for (const char *lib : {"libkxcineon.so", "libkxppm.so", "libkxtga.so"})
        fs::copy_file(fs::path(KX_PLUGIN_DIR) / lib, dir + "/plugins/" + lib);
    Child r = start({"-render", "-plugins", "plugins"});
    ASSERT_TRUE(r.wait(30)) << r.err();
    EXPECT_TRUE(r.exited_with(0)) << r.err();
    const std::string out = r.out();
    // Three libraries copied here plus the trace.so that SetUp put in the folder.
    EXPECT_NE(out.find("4 plug-in libraries loaded"), std::string::npos) << out;
    EXPECT_NE(out.find("plugins/libkxtga.so"), std::string::npos) << out;
    // The newlines at both ends make this a match of the whole line, so an additional format would
    // fail the test as well as a missing one.
    EXPECT_NE(out.find("\nimage formats: Cineon (read, write), PPM (read, write), Targa (read, "
                       "write)\n"),
              std::string::npos)
        << out;
}

// With the whole plug-in folder, the report names what each plug-in put in
// the host's registries: formats read and written, effects, text outlines,
// scene formats.
TEST_F(OrvoTest, RenderReportsWhatThePlugInsRegistered) {
    Child r = start({"-render", "-plugins", KX_PLUGIN_DIR});
    ASSERT_TRUE(r.wait(30)) << r.err();
    EXPECT_TRUE(r.exited_with(0)) << r.err();
    const std::string out = r.out();
    // Returns the report line that starts with the title, without its newlines, or an empty string
    // if there is none. In "x\neffects: a\n" the match is at 1 and the next newline at 12, so 12 -
    // 1 - 1 = 10 characters are taken from position 2: "effects: a".
    auto line = [&out](const std::string &title) {
        const size_t at = out.find("\n" + title + ":");
        return at == std::string::npos ? std::string()
                                       : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    };
    // The items must appear in their line, in whatever order and with others beside them, so a new
    // plug-in doesn't break this test.
    const struct {
        const char *title;
        std::vector<const char *> items;
    } cases[] = {
        {"image formats",
         {"Cineon (read, write)", "PPM (read, write)", "Targa (read, write)", "FLC (write)",
          "kxiff (read)"}},
        {"effects", {"kxblur", "kxdither", "kxdetedg"}},
        {"text outlines", {"kxfretyp"}},
        {"scene formats", {"V3 (read)"}},
    };
    for (const auto &c : cases) {
        const std::string l = line(c.title);
        ASSERT_FALSE(l.empty()) << c.title << " missing in\n" << out;
        for (const char *item : c.items) EXPECT_NE(l.find(item), std::string::npos) << l;
    }
    // The line must be present, but what it lists is left open.
    EXPECT_FALSE(line("tools").empty()) << out;
}

// The version-3 scene reader finds the scene host's classes and announces
// its format.
TEST_F(OrvoTest, RenderListsTheSceneReader) {
    // With the glow library, whose channels the reader's materials use.
    for (const char *file : {"libkxv3io.so", "libkxglow.so"})
        fs::copy_file(fs::path(KX_PLUGIN_DIR) / file, dir + "/plugins/" + file);
    Child r = start({"-render", "-plugins", "plugins"});
    ASSERT_TRUE(r.wait(30)) << r.err();
    EXPECT_TRUE(r.exited_with(0)) << r.err();
    EXPECT_NE(r.out().find("\nscene formats: V3 (read)\n"), std::string::npos) << r.out();
}

TEST_F(OrvoTest, OptionDefaultsAndTheSameValuesFromAResourceFile) {
    Child r = start({"-render"});
    ASSERT_TRUE(r.wait(30)) << r.err();
    // The default plug-in folder is the one beside the launcher.
    const std::string beside = fs::canonical(KX_ORVO).parent_path().string() + "/Plugins";
    EXPECT_NE(r.out().find("options: tpaths=textures file=startup.kxd ccol=1.0,0,0 "
                           "waitcursor=watch plugins=" + beside + " lang=None service=tarnwell3d "
                           "btree=0 noguiload=0 render=1 play=0 firstframe=-1 lastframe=-1 "
                           "forcetoscreen=0"),
              std::string::npos)
        << r.out();

    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the launcher starts.
    std::ofstream(dir + "/app.res") << "Tarnwell3D.firstFrame: 10\nTarnwell3D.lastFrame: 20\n"
                                       "Tarnwell3D.autoRender: 1\nTarnwell3D.Paths: tex\n";
    setenv("XENVIRONMENT", (dir + "/app.res").c_str(), 1);
    // No -render here: the run ends by itself only if autoRender was read from the resource file.
    // Otherwise wait() runs out of time and kills it.
    Child f = start({});
    // The result is kept so that XENVIRONMENT is removed before an assertion can leave the test;
    // otherwise later tests would inherit these resources.
    bool ended = f.wait(30);
    unsetenv("XENVIRONMENT");
    ASSERT_TRUE(ended) << f.err();
    EXPECT_TRUE(f.exited_with(0)) << f.err();
    // The space after "tex" matters, since the default "textures" would match without it.
    EXPECT_NE(f.out().find("tpaths=tex "), std::string::npos) << f.out();
    EXPECT_NE(f.out().find(" render=1 play=0 firstframe=10 lastframe=20 "), std::string::npos)
        << f.out();
}

TEST_F(OrvoTest, ClosingTheWindowEndsWithStatusZeroInOrder) {
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr) << "these tests need an X server in DISPLAY";
    // Windows of programs that other tests run on the same server may go
    // away while the tree is searched: such errors are no failure here.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    Child r = start({"-plugins", "plugins"});
    Window w = 0;
    // Up to 200 tries 50 ms apart, about ten seconds plus the time of the searches. The loop stops
    // at the first match.
    for (int i = 0; i < 200 && !w; ++i) {
        w = find_window(d, DefaultRootWindow(d), "Tarnwell 3D", r.pid);
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(w, 0u) << "the window never appeared; " << r.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the ticker count

    // Builds the close request a window manager sends: a WM_PROTOCOLS message with the
    // WM_DELETE_WINDOW atom first and a time second. The program gets to shut down by itself,
    // which destroying its window from here would not test.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d, w, False, NoEventMask, &ev);
    // XSendEvent only queues the request. Without the flush it could stay in this process's buffer
    // while wait() sleeps, and the launcher would never see it.
    XFlush(d);
    ASSERT_TRUE(r.wait(30)) << r.err();
    XCloseDisplay(d);
    EXPECT_TRUE(r.exited_with(0)) << r.err();
    EXPECT_EQ(trace_lines(r.out()), kShutDownTrace) << r.out() << r.err();
    EXPECT_EQ(r.err().find("did not end"), std::string::npos) << r.err();
}

TEST_F(OrvoTest, TerminationSignalShutsDownInOrder) {
    Child r = start({"-plugins", "plugins"});
    // Nothing is polled here, so this pause has to cover the start-up, the loading of the plug-in
    // and its first tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(r.pid, SIGTERM);
    ASSERT_TRUE(r.wait(30)) << r.err();
    // Also shows that the signal was handled: SIGTERM's default action would end the process by
    // signal, and exited_with() would then be false.
    EXPECT_TRUE(r.exited_with(0)) << r.err();
    EXPECT_EQ(trace_lines(r.out()), kShutDownTrace) << r.out() << r.err();
    // One name in every message of the program.
    EXPECT_NE(r.err().find("Tarnwell3D: interrupted, shutting down\n"), std::string::npos)
        << r.err();
}

TEST_F(OrvoTest, NoDisplayIsAFailureOnStandardError) {
    Child r = start({"-render"}, false);
    ASSERT_TRUE(r.wait(30));
    EXPECT_FALSE(r.exited_with(0));
    EXPECT_NE(r.err().find("Tarnwell3D: can't open display, exiting..."), std::string::npos)
        << r.err();
    // Not even the start of the report may be printed when the display can't be opened.
    EXPECT_EQ(r.out(), "");
}

TEST_F(OrvoTest, LanguageReachesRecordAndApplication) {
    Child r = start({"-render", "-lang", "Deutsch"});
    ASSERT_TRUE(r.wait(30)) << r.err();
    EXPECT_TRUE(r.exited_with(0)) << r.err();
    // The language must show up twice: in the options record, and in a line of its own for the
    // value the application uses.
    EXPECT_NE(r.out().find(" lang=Deutsch "), std::string::npos) << r.out();
    EXPECT_NE(r.out().find("language: Deutsch\n"), std::string::npos) << r.out();
}

TEST_F(OrvoTest, BadOptionsGiveClearMessages) {
    std::string lang(300, 'L');
    Child r = start({"-render", "-lang", lang, "-bogus", "-firstframe", "ten"});
    ASSERT_TRUE(r.wait(30)) << r.err();
    // Bad options are reported but are no failure: the run still ends with 0.
    EXPECT_TRUE(r.exited_with(0)) << r.err();
    std::string err = r.err(), out = r.out();
    EXPECT_NE(err.find("unknown option \"-bogus\""), std::string::npos) << err;
    EXPECT_NE(err.find("language \"LLLL"), std::string::npos) << err;
    // The application's value is cut to 127 characters, and the newline right after them proves
    // the cut. The options record checked next still holds all 300.
    EXPECT_NE(out.find("language: " + std::string(127, 'L') + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" lang=" + lang + " "), std::string::npos) << "the record keeps it whole";
}

// What a new user may get wrong, each with a clear message: an option
// without its value, numbers that do not fit, plug-in folders that are
// missing, not folders, or that others could have written; a program run in
// a folder that holds a "Plugins" folder of its own; a report that is lost.
TEST_F(OrvoTest, MistakesAndHostileSurroundingsGetClearMessages) {
    // The default plug-in folder is expected beside the launcher. One case puts a working plug-in
    // into a "Plugins" folder where the program runs, and its "trace: init" must not appear.
    const std::string beside = fs::canonical(KX_ORVO).parent_path().string() + "/Plugins";
    const bool root = geteuid() == 0;
    // One run per row: the arguments, an optional change to the case's folder before the start,
    // texts that must be on standard output and standard error, and texts that may be on neither.
    const struct Case {
        // More than a label: the loop looks for "group" and "another user" in it to leave out the
        // cases that need root. Keep those words when rewording such a row, and out of rows that
        // can run without root.
        const char *what;
        std::vector<std::string> args;
        std::function<void(const std::string &)> setup;
        std::vector<std::string> out, err, absent;
        bool lost_report;
    } cases[] = {
        {"value missing at the end", {"-render", "-lang"}, nullptr, {" lang=None "},
         {"Tarnwell3D: option \"-lang\" needs a value; ignored"}, {"unknown option"}, false},
        {"value missing before an option", {"-lang", "-render", "-plugins", "plugins"}, nullptr,
         {" lang=None ", " render=1 ", "trace: init"}, {"option \"-lang\" needs a value"}, {}, false},
        {"number too large", {"-render", "-firstframe", "99999999999999999999"}, nullptr,
         {" firstframe=-1 "},
         {"value \"99999999999999999999\" of -firstframe is out of range"}, {}, false},
        {"not a number", {"-render", "-lastframe", "ten"}, nullptr, {" lastframe=-1 "},
         {"value \"ten\" of -lastframe is not a number; the default kept"}, {}, false},
        {"missing plug-in folder", {"-render", "-plugins", "nowhere"}, nullptr,
         {"0 plug-in libraries loaded from \"nowhere\""},
         {"Cannot read plug-in folder nowhere: No such file or directory"}, {}, false},
        {"plug-in folder that is a file", {"-render", "-plugins", "plain.txt"},
         [](const std::string &cwd) { std::ofstream(cwd + "/plain.txt") << "x"; }, {},
         {"Plug-in folder plain.txt is not a folder"}, {}, false},
        {"a Plugins folder where it runs", {"-render"},
         [](const std::string &cwd) { add_plugin_folder(cwd + "/Plugins"); },
         {"loaded from \"" + beside + "\""}, {}, {"trace: init"}, false},
        {"plug-in folder writable by all", {"-render", "-plugins", "plugins"},
         [](const std::string &cwd) { fs::permissions(cwd + "/plugins", fs::perms(0777)); },
         {"0 plug-in libraries"},
         {"Plug-in folder plugins is writable by every user: nothing loaded from it"},
         {"trace: init"}, false},
        {"plug-in writable by its group", {"-render", "-plugins", "plugins"},
         [](const std::string &cwd) {
             fs::permissions(cwd + "/plugins/trace.so", fs::perms(0775));
             // An owner of -1 leaves the owner as it is, so only the group changes and the
             // launcher's complaint is about the group. An assertion in a setup function leaves
             // only that function; the case itself goes on.
             ASSERT_EQ(chown((cwd + "/plugins/trace.so").c_str(), static_cast<uid_t>(-1), 65534),
                       0);
         },
         {"0 plug-in libraries"}, {"Plug-in plugins/trace.so is writable by its group: not loaded"},
         {"trace: init"}, false},
        {"plug-in of another user", {"-render", "-plugins", "plugins"},
         [](const std::string &cwd) {
             ASSERT_EQ(chown((cwd + "/plugins/trace.so").c_str(), 65534, 65534), 0);
         },
         {"0 plug-in libraries"}, {"Plug-in plugins/trace.so is owned by another user: not loaded"},
         {"trace: init"}, false},
        {"report lost", {"-render"}, nullptr, {},
         {"Tarnwell3D: the report on standard output was lost"}, {}, true},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Changing a file's owner needs root: elsewhere those cases are left out.
        if (!root && (std::string(c.what).find("group") != std::string::npos ||
                      std::string(c.what).find("another user") != std::string::npos))
            continue;
        // A fresh folder for each case keeps changed modes and owners from reaching the next one.
        // Skipped cases use up no number.
        const std::string cwd = dir + "/case" + std::to_string(number++);
        add_plugin_folder(cwd + "/plugins");
        if (c.setup) c.setup(cwd);
        // Writes to /dev/full fail as on a full disk, which is how the report gets lost.
        Child r = start(c.args, true, cwd, c.lost_report ? "/dev/full" : "");
        ASSERT_TRUE(r.wait(30)) << r.err();
        EXPECT_TRUE(r.exited_with(c.lost_report ? 1 : 0)) << r.status << r.err();
        // /dev/full must not be read back: it yields zero bytes without end, so r.out() would
        // never return.
        const std::string out = c.lost_report ? "" : r.out(), err = r.err();
        for (const auto &text : c.out) EXPECT_NE(out.find(text), std::string::npos) << text << out;
        for (const auto &text : c.err) EXPECT_NE(err.find(text), std::string::npos) << text << err;
        // Searched in both outputs. For the refused plug-ins, the absence of "trace: init" shows
        // that their start-up function never ran, beyond the report's count of 0.
        for (const auto &text : c.absent) {
            EXPECT_EQ(out.find(text), std::string::npos) << text << out;
            EXPECT_EQ(err.find(text), std::string::npos) << text << err;
        }
    }
}
