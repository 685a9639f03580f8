// Configuration paths with the registry stand-in in a scratch folder:
// names under the home folders, complete and relative names, shell commands
// with the home "bin" folder first, and the default scene extension.
#include "alloc_failure.h"
#include "test_support.h"
#include "kxconfig.h"
#include "kxoops.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ConfigTest : public ::testing::Test {
  protected:
    kxtest::ScratchDir dir;
    kxtest::TestApp app;

    void SetUp() override {
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
    }
    void TearDown() override { unsetenv("KXREGISTRY_DIR"); }

    // Records the two folders; null leaves a value out.
    void set_paths(const char *home, const char *network = nullptr) {
        void *key = KxAppCreateRegistry(app.get(), KxREGISTRY_APP, "App Paths");
        ASSERT_NE(key, nullptr);
        if (home) KxAppWriteRegistryString(app.get(), key, "Home", home);
        if (network) KxAppWriteRegistryString(app.get(), key, "NetworkHome", network);
        ASSERT_EQ(KxAppCloseRegistry(app.get(), key), 1);
    }

    std::string config(const char *subdir, const char *name) {
        char buffer[KxCONFIG_PATHSIZE];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(KxAppConfigFileName(app.get(), buffer, subdir, name), buffer);
        return buffer;
    }
    std::string external(const char *subdir, const char *name) {
        char buffer[KxCONFIG_PATHSIZE];
        EXPECT_EQ(KxAppConfigExternalFileName(app.get(), buffer, subdir, name), buffer);
        return buffer;
    }
    std::string relative(const std::string &path, const char *searchpath = nullptr) {
        char buffer[KxCONFIG_PATHSIZE + 64] = {};
        std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
        EXPECT_EQ(KxAppMakeRelativeFileName(app.get(), buffer, searchpath), buffer);
        return buffer;
    }
    std::string complete(const char *name) {
        char buffer[KxCONFIG_PATHSIZE];
        EXPECT_EQ(KxAppCompleteFileName(app.get(), buffer, name), buffer);
        return buffer;
    }
};

void write_text(const std::string &path, const std::string &text) {
    std::ofstream(path) << text;
}

} // namespace

TEST_F(ConfigTest, NamesUnderTheHomeFolders) {
    EXPECT_EQ(config("fonts", "a.ttf"), "./fonts/a.ttf"); // no key at all
    EXPECT_EQ(external(nullptr, nullptr), "./");
    set_paths(nullptr, "/net/app");
    EXPECT_EQ(config("fonts", "a.ttf"), "./fonts/a.ttf"); // no "Home" value
    EXPECT_EQ(external("fonts", "a.ttf"), "/net/app/fonts/a.ttf");

    set_paths("/opt/app/", "/net/app");
    struct Case {
        const char *subdir, *name, *expected;
    } cases[] = {
        {"fonts", "a.ttf", "/opt/app/fonts/a.ttf"},
        {"fonts/", "a.ttf", "/opt/app/fonts/a.ttf"}, // no second '/'
        {nullptr, "a.ttf", "/opt/app/a.ttf"},
        {"", "a.ttf", "/opt/app/a.ttf"},
        {"bin", nullptr, "/opt/app/bin/"},
        {"bin", "", "/opt/app/bin/"},
        {nullptr, nullptr, "/opt/app/"},
    };
    for (const Case &c : cases) EXPECT_EQ(config(c.subdir, c.name), c.expected);
    EXPECT_EQ(external("fonts/", "a.ttf"), "/net/app/fonts/a.ttf");
}

// The caller's buffer holds 256 bytes: a longer name leaves it empty, and
// nothing is written past it.
TEST_F(ConfigTest, ANameTooLongLeavesTheBufferEmpty) {
    const std::string home = "/" + std::string(240, 'h');
    set_paths(home.c_str());
    char buffer[KxCONFIG_PATHSIZE + 16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(KxAppConfigFileName(app.get(), buffer, nullptr, "0123456789abc"), buffer);
    EXPECT_EQ(std::strlen(buffer), 255u); // just fits
    EXPECT_EQ(KxAppConfigFileName(app.get(), buffer, nullptr, "0123456789abcd"), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(KxAppConfigFileName(app.get(), buffer, "sub", "0123456789abc"), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(std::string(buffer + KxCONFIG_PATHSIZE, 16), std::string(16, 'x'));
    EXPECT_STREQ(KxAppCompleteFileName(app.get(), buffer, std::string(300, 'n').c_str()), "");
}

TEST_F(ConfigTest, RelativeNames) {
    set_paths("/opt/app/");
    EXPECT_EQ(relative("/opt/app/scenes/x.kxd"), "scenes/x.kxd");
    EXPECT_EQ(relative("\\opt\\app\\scenes\\x.kxd"), "scenes/x.kxd");
    EXPECT_EQ(relative("/opt/application/x.kxd"), "/opt/application/x.kxd");
    const char *search = "/data/tex;/data/maps";
    EXPECT_EQ(relative("/data/maps/wood.tga", search), "wood.tga");
    EXPECT_EQ(relative("/data/textures/wood.tga", search), "/data/textures/wood.tga");
    EXPECT_EQ(relative("/data/maps/sub/wood.tga", ";;/data/maps/;"), "sub/wood.tga");
    EXPECT_EQ(relative("/data/maps/wood.tga", "\\data\\maps"), "wood.tga");
    EXPECT_EQ(relative("C:\\data\\wood.tga", search), "C:/data/wood.tga");
    EXPECT_EQ(relative("/data/maps/wood.tga", ""), "/data/maps/wood.tga");
    // An entry longer than a path buffer holds nothing.
    const std::string long_entry = "/data/maps" + std::string(300, 'm');
    EXPECT_EQ(relative("/data/maps/wood.tga", long_entry.c_str()), "/data/maps/wood.tga");
    // A path of 256 characters or more stays as it is.
    const std::string longest = "\\opt\\app\\" + std::string(250, 'p');
    EXPECT_EQ(relative(longest), longest);
}

// The current folder and the home folder are compared as written: the
// home folder ends with '/', a current folder only when it is the root.
TEST_F(ConfigTest, RelativeNamesAndTheCurrentFolder) {
    const std::string home = dir.path() + "/";
    set_paths(home.c_str());
    EXPECT_EQ(relative(home + "x.kxd"), "x.kxd");
    set_paths("/");
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(relative("/scenes/x.kxd"), "/scenes/x.kxd"); // working there: names stay
    ASSERT_EQ(chdir(home.c_str()), 0);
    EXPECT_EQ(relative("/scenes/x.kxd"), "scenes/x.kxd");

    // A current folder that cannot be read counts as empty.
    set_paths(home.c_str());
    fs::create_directory("gone");
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((home + "gone").c_str()), 0);
    char cwd[KxCONFIG_PATHSIZE];
    EXPECT_EQ(KxAppGetCurrentDir(app.get(), cwd), nullptr);
    EXPECT_EQ(relative(home + "x.kxd"), "x.kxd");
    ASSERT_EQ(chdir(home.c_str()), 0);
    EXPECT_STREQ(KxAppGetCurrentDir(app.get(), cwd), dir.path().c_str());
}

TEST_F(ConfigTest, CompleteNamesTakeTheFirstRegularFile) {
    fs::create_directories("home");
    fs::create_directories("net");
    set_paths((dir.path() + "/home").c_str(), (dir.path() + "/net").c_str());
    const std::string home = dir.path() + "/home/", net = dir.path() + "/net/";
    for (const char *name : {"both.cfg", "net.cfg", "fifo.cfg", "folder.cfg"})
        write_text(net + name, "n");
    write_text(home + "both.cfg", "h");
    ASSERT_EQ(mkfifo((home + "fifo.cfg").c_str(), 0644), 0);
    fs::create_directory(home + "folder.cfg");

    EXPECT_EQ(complete("both.cfg"), home + "both.cfg");
    EXPECT_EQ(complete("net.cfg"), net + "net.cfg");
    EXPECT_EQ(complete("fifo.cfg"), net + "fifo.cfg"); // not opened: no wait for a writer
    EXPECT_EQ(complete("folder.cfg"), net + "folder.cfg");
    EXPECT_EQ(complete("none.cfg"), "none.cfg");
    // The name may be the buffer itself.
    char buffer[KxCONFIG_PATHSIZE] = "net.cfg";
    EXPECT_STREQ(KxAppCompleteFileName(app.get(), buffer, buffer), (net + "net.cfg").c_str());
    std::strcpy(buffer, "none.cfg");
    EXPECT_STREQ(KxAppCompleteFileName(app.get(), buffer, buffer), "none.cfg");
}

// The home "bin" folder comes first in the search path, whatever its name
// holds: a space, a ';' and a quote stay part of it.
TEST_F(ConfigTest, SystemCommandRunsTheHomeToolsFirst) {
    for (const char *name : {"plain", "my home;x'q"}) {
        SCOPED_TRACE(name);
        const std::string home = dir.path() + "/" + name;
        fs::create_directories(home + "/bin");
        fs::create_directories(dir.path() + "/other");
        auto tool = [](const std::string &path, const char *says) {
            write_text(path, std::string("#!/bin/sh\necho ") + says + " > said.txt\n");
            chmod(path.c_str(), 0755);
        };
        tool(home + "/bin/kxtool", "home");
        tool(dir.path() + "/other/kxtool", "other");
        const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (dir.path() + "/other:" + saved).c_str(), 1);
        set_paths(home.c_str());
        EXPECT_EQ(KxSystemCommand("kxtool"), 0);
        EXPECT_EQ(kxtest::read_file("said.txt"), "home\n");
        EXPECT_EQ(KxSystemCommand("rm said.txt; kxtool; exit 3"), 3 << 8);
        EXPECT_EQ(kxtest::read_file("said.txt"), "home\n");
        setenv("PATH", saved.c_str(), 1);
        std::remove("said.txt");
    }
    EXPECT_EQ(KxSystemCommand(nullptr), -1);
}

TEST_F(ConfigTest, DefaultExtensionIsCopiedBeforeTheOldOneGoes) {
    KxAPP *a = app.get();
    EXPECT_STREQ(KxAppDefaultExtension(a), ".kxd");
    EXPECT_STREQ(KxAppSetDefaultExtension(a, ".scene"), ".scene");
    // The current copy given back to the setter.
    EXPECT_STREQ(KxAppSetDefaultExtension(a, KxAppDefaultExtension(a)), ".scene");
    EXPECT_STREQ(KxAppDefaultExtension(a), ".scene");
    EXPECT_EQ(KxAppSetDefaultExtension(a, nullptr), nullptr);
    EXPECT_STREQ(KxAppDefaultExtension(a), ".kxd");
}

// Short memory: the setter keeps the old extension, and a command that
// cannot be put together is not run.
TEST_F(ConfigTest, ShortMemoryKeepsTheOldExtensionAndRunsNothing) {
    KxAPP *a = app.get();
    ASSERT_STREQ(KxAppSetDefaultExtension(a, ".scene"), ".scene");
    {
        kxtest::AllocFailureOff off;
        if (!KxTestFailAlloc(1)) GTEST_SKIP() << "the kernel was built without KX_TEST_HOOKS";
        EXPECT_EQ(KxAppSetDefaultExtension(a, ".other"), nullptr);
        EXPECT_STREQ(KxAppDefaultExtension(a), ".scene");
        KxTestFailAlloc(1);
        EXPECT_EQ(KxSystemCommand("echo ran > ran.txt"), -1);
    }
    EXPECT_FALSE(fs::exists("ran.txt"));
    KxAppSetDefaultExtension(a, nullptr);
}
