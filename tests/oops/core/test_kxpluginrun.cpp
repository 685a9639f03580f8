// Plug-in classes end to end: loaded from a folder, their settings kept
// between runs, and the shut-down order with a loaded plug-in.
#include "oops_fixture.h"
#include "settings_class.h"
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A static inside the function is built on first use, so a line can be recorded whatever order the
// program and its libraries start in.
std::vector<std::string> &trace_lines() {
    static std::vector<std::string> lines;
    return lines;
}
} // namespace

// C linkage and default visibility let a library loaded at run time bind to this function in the
// test program by its plain name.
extern "C" __attribute__((visibility("default"))) void kxtest_trace(const char *line) {
    trace_lines().push_back(line);
}

namespace {

class PluginRunTest : public testing::Test {
  protected:
    kxtest::ScratchDir dir;
    KxAPP app{};

    void SetUp() override {
        // Keeps the stored settings inside the scratch directory, so that a test neither reads nor
        // changes settings from elsewhere.
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        fs::create_directory("plugins");
        // Named so that the base loads before the class that extends it.
        fs::copy_file(fs::path(KX_TEST_PLUGIN_DIR) / "libkxtest_base.so", "plugins/a_base.so");
        fs::copy_file(fs::path(KX_TEST_PLUGIN_DIR) / "libkxtest_leaf.so", "plugins/b_leaf.so");
        // Both records last for the whole process, so what an earlier test left is dropped here.
        reports().clear();
        trace_lines().clear();
    }

    // One run of the object system up to its classes.
    void start() {
        // Starts from an empty application each time. The hook is set before initialising so that
        // reports from the start-up itself are collected too.
        app = KxAPP{};
        app.kxerror = collect_report;
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        ASSERT_EQ(KxRegisterExternalClasses(&app, "plugins"), 1);
        ASSERT_NE(KxClassFind(9001), nullptr);
        ASSERT_NE(KxClassFind(9002), nullptr);
    }
};

template <class T> KxTAGDATA w(T *p) { return reinterpret_cast<KxTAGDATA>(p); }

} // namespace

TEST_F(PluginRunTest, ShutDownOrderWithALoadedPlugin) {
    start();
    // The third level is a class of the program itself.
    settings::Values own;
    // Declared in the test itself so that they outlive KxOopsFree: the class was given their
    // addresses and is still in use during the shut-down.
    settings::Table own_table{9003};
    ASSERT_NE(settings::create(9002, 9003, "kxtestown", &own, &own_table), nullptr);
    // Stored as the main thread so that KxOopsFree has an object to delete; the trace shows it as
    // "delete 9003".
    app.main_thread = KxObjectCreate(9003, KxTAG_END);
    ASSERT_NE(app.main_thread, nullptr);

    EXPECT_EQ(KxOopsFree(&app), 1);
    // Settings are saved first, from the most derived class down to the base, while object and
    // classes still exist. Then the object goes, then the classes with subclasses first. The
    // libraries come last because they hold the code of their classes.
    EXPECT_EQ(trace_lines(),
              (std::vector<std::string>{"cache 9003", "get 9003", "cache 9002", "get 9002",
                                        "cache 9001", "get 9001", "delete 9003", "class 9003",
                                        "class 9002", "class 9001", "library base",
                                        "library leaf"}));
    EXPECT_EQ(app.main_thread, nullptr);
    EXPECT_EQ(app.lookup, nullptr);
    EXPECT_TRUE(KxIsListEmpty(&app.extclasses));
    // Each class's write reports its unsupported entry, and nothing else.
    ASSERT_EQ(reports().size(), 3u);
    for (const Report &r : reports()) {
        EXPECT_EQ(r.text, "Type not supported");
        EXPECT_EQ(r.source, "kxoops2");
    }
    KxRegisterClient(nullptr);
}

// Set in one process, shut down, read back in a fresh one.
TEST_F(PluginRunTest, SettingsSurviveAFullRun) {
    // The first run gets a process of its own, so nothing kept in memory can reach the second run;
    // only the stored settings connect the two.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        start();
        // Values such as 0.1 and 1/3 have no exact binary form and are compared for equality
        // later, so storing them must bring back the very same double.
        KxCOLOR tint{0.1, 0.2, 0.3, 0.4};
        KxVECTOR pos{1.0 / 3.0, -2.5, 1e-9};
        double scale = 0.7;
        // Numbers of integer type travel in the tag itself, while doubles, colours and vectors are
        // passed by address.
        KxSetClassAttrs(9002, KxATTRNUM(9002, settings::COUNT), -42,
                        KxATTRNUM(9002, settings::SCALE), w(&scale),
                        KxATTRNUM(9002, settings::RGBA), w(&tint),
                        KxATTRNUM(9002, settings::POSITION), w(&pos),
                        KxATTRNUM(9002, settings::LABEL), "from the first run", KxTAG_END);
        KxOopsFree(&app);
        // Leaves without returning to the test runner or destroying the fixture, whose directory
        // the parent still needs. The exit code carries failed checks over to the parent.
        _exit(HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    start();
    // The starting values differ from the expected ones, so a setting that was not restored is
    // noticed.
    KxLONG count = 0;
    double scale = 0;
    KxCOLOR tint{};
    KxVECTOR pos{};
    const char *label = nullptr;
    KxGetClassAttrs(9002, KxATTRNUM(9002, settings::COUNT), w(&count),
                    KxATTRNUM(9002, settings::SCALE), w(&scale), KxATTRNUM(9002, settings::RGBA),
                    w(&tint), KxATTRNUM(9002, settings::POSITION), w(&pos),
                    KxATTRNUM(9002, settings::LABEL), w(&label), KxTAG_END);
    EXPECT_EQ(count, -42);
    EXPECT_EQ(scale, 0.7);
    EXPECT_EQ(tint.r, 0.1);
    EXPECT_EQ(tint.g, 0.2);
    EXPECT_EQ(tint.b, 0.3);
    EXPECT_EQ(tint.a, 0.4);
    EXPECT_EQ(pos.x, 1.0 / 3.0);
    EXPECT_EQ(pos.y, -2.5);
    EXPECT_EQ(pos.z, 1e-9);
    EXPECT_STREQ(label, "from the first run");
    // The base class kept its defaults: nothing was set on it.
    KxLONG base_count = 0;
    KxGetClassAttrs(9001, KxATTRNUM(9001, settings::COUNT), w(&base_count), KxTAG_END);
    EXPECT_EQ(base_count, 7);
    KxOopsFree(&app);
    KxRegisterClient(nullptr);
}

TEST_F(PluginRunTest, LeafWithoutItsBaseRegistersNothing) {
    fs::remove("plugins/a_base.so");
    app.kxerror = collect_report;
    // The start-up is spelled out because start() insists on finding both classes, and here the
    // leaf must be missing.
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    ASSERT_EQ(KxRegisterExternalClasses(&app, "plugins"), 1);
    EXPECT_EQ(KxClassFind(9002), nullptr);
    EXPECT_EQ(KxNodeCount(&app.extclasses), 1) << "loaded all the same";
    KxOopsFree(&app);
    // The library was loaded and is unloaded again, but with no class registered there are no
    // settings to save and no class to remove.
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"library leaf"}));
    KxRegisterClient(nullptr);
}
