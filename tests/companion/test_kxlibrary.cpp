// Directory scans and plug-in loading of the system stand-in.
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using kxtest::hook_calls;
using kxtest::ScratchDir;
using kxtest::TestApp;
namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch directory and application. TearDown runs before the members are
// destroyed, so whatever a test leaves linked in extclasses is closed while the application and
// the copied files still exist.
struct LibraryTest : testing::Test {
    ScratchDir dir;
    TestApp app;
    void SetUp() override { KxNewList(&app.get()->extclasses); }
    void TearDown() override {
        // The cast from KxNODE to KxLIBNODE relies on the list node being the first member.
        while (KxNODE *n = KxRemHead(&app.get()->extclasses))
            KxLibraryClose(app.get(), reinterpret_cast<KxLIBNODE *>(n), 1);
    }
    // Copies a built plug-in into the scratch directory under the name the test needs. The loader
    // treats a copy as a library of its own, so its counters start fresh. The name may include a
    // subdirectory, which must already exist.
    std::string plugin(const char *name, const char *as) {
        std::string to = dir.path() + "/" + as;
        fs::copy_file(fs::path(KX_TEST_PLUGIN_DIR) / name, to);
        return to;
    }
};

// Keeps only the last path component, so the expected lists don't depend on the scratch path. The
// scan goes on after a 0, which is how one call collects several entries.
int record(int isdir, const char *name, void *data) {
    auto *seen = static_cast<std::vector<std::string> *>(data);
    seen->push_back(std::string(isdir ? "d:" : "f:") + fs::path(name).filename().string());
    return 0;
}

} // namespace

TEST_F(LibraryTest, ExamineDirOffersEveryEntryInNameOrder) {
    // Entries are made in the order c, b, a, so the sorted result can't come from creation order.
    // The relative names need the scratch directory to be the working directory.
    fs::create_directory("c.so");
    std::ofstream("b.txt") << "text";
    std::ofstream("a.so") << "";
    std::vector<std::string> seen;
    EXPECT_EQ(KxExamineDir(dir.path().c_str(), record, &seen, nullptr), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"f:a.so", "f:b.txt", "d:c.so"}));
    EXPECT_EQ(KxExamineDir("/nonexistent/dir", record, &seen, nullptr), 0);
}

TEST_F(LibraryTest, OpenCallsInitLinksAndCloseCallsFree) {
    std::string path = plugin("libkxtest_counting.so", "counting.so");
    KxLIBNODE *node = KxLibraryOpen(app.get(), path.c_str(), 0, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(KxNodeCount(&app.get()->extclasses), 1);
    EXPECT_STREQ(node->node.name, path.c_str());
    int *inits = static_cast<int *>(dlsym(node->handle, "plugin_init_calls"));
    ASSERT_NE(inits, nullptr);
    EXPECT_EQ(*inits, 1);

    // Keep the library mapped past the close to read its free counter.
    void *keep = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only for a library already in memory, so this also shows that the
    // open left it mapped.
    ASSERT_NE(keep, nullptr);
    int *frees = static_cast<int *>(dlsym(keep, "plugin_free_calls"));
    KxLibraryClose(app.get(), node, 1);
    EXPECT_EQ(*frees, 1);
    EXPECT_TRUE(KxIsListEmpty(&app.get()->extclasses));
    dlclose(keep);
}

TEST_F(LibraryTest, NonLibrariesAreReportedNotLoaded) {
    fs::create_directory("sub.so");
    std::ofstream("notes.so") << "not a library at all";
    std::string noinit = plugin("libkxtest_noinit.so", "noinit.so");
    for (const char *bad : {"sub.so", "notes.so", "missing.so"})
        EXPECT_EQ(KxLibraryOpen(app.get(), (dir.path() + "/" + bad).c_str(), 0, nullptr), nullptr)
            << bad;
    EXPECT_EQ(KxLibraryOpen(app.get(), noinit.c_str(), 0, nullptr), nullptr);
    EXPECT_TRUE(KxIsListEmpty(&app.get()->extclasses));
    // One report for each failed open, in call order: indexes 0 to 2 are the three bad names,
    // index 3 is the library without the entry point.
    ASSERT_EQ(hook_calls().size(), 4u);
    EXPECT_NE(hook_calls()[0].text.find("Not a library"), std::string::npos);
    EXPECT_NE(hook_calls()[3].text.find("No KxLibraryInit"), std::string::npos);
    EXPECT_EQ(hook_calls()[3].source, "kxlibrary");
}

// A library whose init fails may already have registered classes that point
// into it: it stays loaded, linked for the shut-down to close.
TEST_F(LibraryTest, FailedInitIsReportedAndTheLibraryStaysLoaded) {
    std::string path = plugin("libkxtest_counting.so", "failing.so");
    // Loading the same file first lets the test set the answer its init will give: the open below
    // shares this mapping and so sees the 0.
    void *pre = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pre, nullptr);
    *static_cast<int *>(dlsym(pre, "plugin_init_answer")) = 0;
    EXPECT_EQ(KxLibraryOpen(app.get(), path.c_str(), 0, nullptr), nullptr);
    EXPECT_EQ(KxNodeCount(&app.get()->extclasses), 1);
    ASSERT_EQ(hook_calls().size(), 1u);
    EXPECT_NE(hook_calls()[0].text.find("KxLibraryInit of"), std::string::npos);
    // Drops only the test's own reference; the linked node is left for TearDown.
    dlclose(pre);
}

// A plug-in folder with a good library, a library without KxLibraryInit, a
// text file named like a library, a text file and a directory.
struct PluginFolderTest : LibraryTest {
    // The base set-up must come first to initialise the list, and the folder must exist before
    // plug-ins are copied into it.
    void SetUp() override {
        LibraryTest::SetUp();
        fs::create_directory("plugins");
        fs::create_directory("plugins/c.so");
        std::ofstream("plugins/b.txt") << "text";
        std::ofstream("plugins/text.so") << "text";
        plugin("libkxtest_counting.so", "plugins/a.so");
        plugin("libkxtest_noinit.so", "plugins/noinit.so");
    }
    std::vector<std::string> loaded() {
        std::vector<std::string> out;
        // The end of the list is the node whose next is null; it carries no library and isn't
        // listed.
        for (KxNODE *n = app.get()->extclasses.head; n->next; n = n->next)
            out.push_back(fs::path(n->name).filename());
        return out;
    }
    size_t reports(const char *text) {
        size_t count = 0;
        for (const auto &c : hook_calls()) count += c.text.find(text) != std::string::npos;
        return count;
    }
};

// The result is 1 even when single files fail, and also for a null or nonexistent folder.
TEST_F(PluginFolderTest, RegisterExternalClassesOpensOnlyLibraryNamedFiles) {
    EXPECT_EQ(KxRegisterExternalClasses(app.get(), (dir.path() + "/plugins").c_str()), 1);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"a.so"}));
    EXPECT_EQ(reports("No KxLibraryInit"), 1u);
    EXPECT_EQ(reports("Not a library"), 1u) << "text.so; b.txt and the directory are not offered";
    EXPECT_EQ(KxRegisterExternalClasses(app.get(), nullptr), 1);
    EXPECT_EQ(KxRegisterExternalClasses(app.get(), "/nonexistent"), 1);
}

TEST_F(PluginFolderTest, AutoConfigOffersEveryEntry) {
    EXPECT_EQ(KxAutoConfig(app.get(), (dir.path() + "/plugins").c_str()), 1);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"a.so"}));
    // The five entries add up: one loads, three are not libraries and one lacks the init function.
    EXPECT_EQ(reports("Not a library"), 3u) << "b.txt, c.so (a directory) and text.so";
    EXPECT_EQ(reports("No KxLibraryInit"), 1u);
    // Unlike KxRegisterExternalClasses, a folder that doesn't exist gives 0 here.
    EXPECT_EQ(KxAutoConfig(app.get(), "/nonexistent"), 0);
}
