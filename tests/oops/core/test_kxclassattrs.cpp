// Class settings in the registry: read when a class is created, written back
// at shut-down, and the class path that names their key.
#include "oops_fixture.h"
#include "settings_class.h"
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

// Tests the round trip between stored texts and class settings. A test stores texts under a class
// path or changes Values in memory, creates classes that fill those Values from the registry, and
// then checks the Values, the reported messages or the texts left on disk. Writing is triggered by
// KxOopsFree or, for a single class, by KxWriteRegistry. The trace list is one static vector for
// the whole process: kxtest_trace appends to it, the fixture empties it before each test, and the
// shut-down test compares it to prove the order of calls.
std::vector<std::string> &trace_lines() {
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

// C linkage keeps the symbol name unmangled, so callers must declare it the same way. The text is
// copied into a std::string, so the caller's buffer need not outlive the call.
extern "C" void kxtest_trace(const char *line) { trace_lines().push_back(line); }

namespace {

// Each test has a registry of its own.
class ClassSettingsTest : public OopsTest {
  protected:
    kxtest::ScratchDir dir;
    settings::Values values;
    // The id has to match the one passed to settings::create for this table; the derived classes
    // below get tables with their own ids.
    settings::Table table{9001};

    // The variable is set before the base SetUp runs, so whatever that opens already sees this
    // test's directory. Clearing the trace drops lines left by an earlier test in the same
    // process.
    void SetUp() override {
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        trace_lines().clear();
        OopsTest::SetUp();
    }

    // Stores the values of key (a class path) as the registry service keeps them.
    void store(const char *path, const std::vector<std::pair<const char *, const char *>> &v) {
        void *key = KxAppCreateRegistry(&app, KxREGISTRY_CLASSES, path);
        // A failed ASSERT here leaves only this helper, not the calling test, which goes on with
        // the failure recorded.
        ASSERT_NE(key, nullptr);
        for (auto &[name, text] : v) KxAppWriteRegistryString(&app, key, name, text);
        ASSERT_EQ(KxAppCloseRegistry(&app, key), 1);
    }

    std::string stored(const char *path, const char *name) {
        void *key = KxAppOpenRegistry(&app, KxREGISTRY_CLASSES, path);
        if (!key) return "<no key>";
        char text[KxREGISTRY_TEXTSIZE];
        // The buffer is uninitialised, so it is turned into a string only when the read succeeded.
        std::string out = KxAppReadRegistry(&app, key, name, text) ? text : "<none>";
        KxAppCloseRegistry(&app, key);
        return out;
    }
};

} // namespace

TEST_F(ClassSettingsTest, ClassPaths) {
    ASSERT_NE(KxClassCreate(0, 5, level_dispatch, 8, KxRCA_Name, "kxfile", KxTAG_END), nullptr);
    ASSERT_NE(KxClassCreate(5, 127, level_dispatch, 8, KxRCA_Name, "kxiff", KxTAG_END), nullptr);
    // Filled beforehand so that the first check proves the old content is replaced, not appended
    // to.
    char path[KxCLASSPATH_SIZE] = "junk";
    // The path is built from the root down through the parents: 127 has parent 5, and 5 has parent
    // 0, giving /kxroot/kxfile/kxiff.
    EXPECT_EQ(KxMakeClassName(path, 127), 1);
    EXPECT_STREQ(path, "/kxroot/kxfile/kxiff");
    EXPECT_EQ(KxMakeClassName(path, 0), 1);
    EXPECT_STREQ(path, "/kxroot");
    // An id with no class returns 0 and also empties the buffer, so the previous "/kxroot" cannot
    // be mistaken for the answer.
    EXPECT_EQ(KxMakeClassName(path, 4711), 0);
    EXPECT_STREQ(path, "");

    // A path that would not fit the buffer is refused, not cut.
    std::string longname(300, 'n');
    // Creating the class succeeds even with a 300-character name; only building its path fails.
    ASSERT_NE(KxClassCreate(127, 128, level_dispatch, 8, KxRCA_Name, longname.c_str(), KxTAG_END),
              nullptr);
    EXPECT_EQ(KxMakeClassName(path, 128), 0);
    EXPECT_STREQ(path, "");
}

TEST_F(ClassSettingsTest, StoredValuesReachTheClassAtCreation) {
    // The key must exist before the class is created, because creation is when these texts are
    // read. Colours and vectors are one text with space-separated components, in the order r g b a
    // or x y z.
    store("/kxroot/kxtestbase", {{"Count", "5"},
                                 {"Flag", "1"},
                                 {"Scale", "0.1"},
                                 {"Tint", "1 0.5 0 0.25"},
                                 {"Shade", "0.5 1 0"},
                                 {"Position", "-1.5 2e3 0"},
                                 {"Plane", "1 2 3 4"},
                                 {"Label", "stored label"}});
    ASSERT_NE(settings::create(0, 9001, "kxtestbase", &values, &table), nullptr);
    EXPECT_EQ(values.count, 5);
    EXPECT_EQ(values.flag, 1);
    EXPECT_EQ(values.scale, 0.1);
    EXPECT_EQ(values.rgba.r, 1);
    EXPECT_EQ(values.rgba.g, 0.5);
    EXPECT_EQ(values.rgba.b, 0);
    EXPECT_EQ(values.rgba.a, 0.25);
    EXPECT_EQ(values.rgb.r, 0.5);
    EXPECT_EQ(values.rgb.g, 1);
    EXPECT_EQ(values.rgb.b, 0);
    EXPECT_EQ(values.position.x, -1.5);
    // Exponent notation is accepted: "2e3" becomes 2000.
    EXPECT_EQ(values.position.y, 2000);
    EXPECT_STREQ(values.label, "stored label");
    // The vector4 entry is reported and skipped; the string after it is read.
    EXPECT_EQ(values.unsupported.x, 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Type not supported"}));
    EXPECT_EQ(reports()[0].source, "kxoops");
}

// Damaged or partial values leave the class's defaults and are reported;
// nothing half-parsed reaches the class.
TEST_F(ClassSettingsTest, BadStoredValuesAreNotApplied) {
    // Each text fails in its own way: digits followed by letters, no text at all, a word, too few
    // components, and three good components followed by junk. Label is valid and comes last,
    // showing that earlier failures do not stop the reading.
    store("/kxroot/kxtestbase", {{"Count", "12abc"},
                                 {"Flag", ""},
                                 {"Scale", "fast"},
                                 {"Tint", "1 0.5"},
                                 {"Shade", "0.5 1 0 junk"},
                                 {"Position", ""},
                                 {"Label", "kept"}});
    // Bad texts do not make creation fail; the class still comes up.
    ASSERT_NE(settings::create(0, 9001, "kxtestbase", &values, &table), nullptr);
    settings::Values defaults;
    EXPECT_EQ(values.count, defaults.count);
    EXPECT_EQ(values.flag, defaults.flag);
    EXPECT_EQ(values.scale, defaults.scale);
    EXPECT_EQ(values.rgba.a, defaults.rgba.a);
    // The stored Tint did supply a first component, so r is checked as well as the absent a: a
    // colour is taken whole or not at all.
    EXPECT_EQ(values.rgba.r, defaults.rgba.r);
    EXPECT_EQ(values.rgb.r, defaults.rgb.r);
    EXPECT_EQ(values.position.x, defaults.position.x);
    EXPECT_STREQ(values.label, "kept");
    std::vector<std::string> t = texts();
    // Looks for a part of the message in any report, so neither the order of the reports nor text
    // around the part matters.
    auto reported = [&](const std::string &part) {
        for (const std::string &s : t)
            if (s.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(reported("Count of /kxroot/kxtestbase is not a number"));
    EXPECT_TRUE(reported("Flag of /kxroot/kxtestbase is not a number"));
    EXPECT_TRUE(reported("Scale of /kxroot/kxtestbase is not 1 number"));
    EXPECT_TRUE(reported("Tint of /kxroot/kxtestbase is not 4 numbers"));
    EXPECT_TRUE(reported("Shade of /kxroot/kxtestbase is not 3 numbers"));
    EXPECT_FALSE(reported("Position")) << "an empty colour or vector text is simply not applied";
}

TEST_F(ClassSettingsTest, NothingStoredKeepsDefaults) {
    ASSERT_NE(settings::create(0, 9001, "kxtestbase", &values, &table), nullptr);
    EXPECT_EQ(values.count, 7);
    EXPECT_STREQ(values.label, "default");
    // Even the unsupported Plane entry is silent here, since it is reported only when a text is
    // stored for it.
    EXPECT_TRUE(reports().empty());
}

TEST_F(ClassSettingsTest, ShutDownWritesEachClassRightAfterItsCache) {
    settings::Values mid_values, leaf_values;
    settings::Table mid_table{9002}, leaf_table{9003};
    ASSERT_NE(settings::create(0, 9001, "kxtestbase", &values, &table), nullptr);
    ASSERT_NE(settings::create(9001, 9002, "kxtestmid", &mid_values, &mid_table), nullptr);
    ASSERT_NE(settings::create(9002, 9003, "kxtestleaf", &leaf_values, &leaf_table), nullptr);

    leaf_values.scale = 0.25;
    leaf_values.rgba = {1, 0.5, 0, 1};
    leaf_values.position = {1, 2, 3};
    leaf_values.count = -3;
    std::snprintf(leaf_values.label, sizeof leaf_values.label, "%s", "leaf");
    mid_values.scale = 0.1;

    // Settings are fetched from the live Values during this call, so every change has to be made
    // before it.
    KxOopsFree(&app);
    // Classes are handled from the leaf up, each one's cache just before its settings are fetched.
    // The class lines follow only after all three have been through that, again leaf first.
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"cache 9003", "get 9003", "cache 9002",
                                                       "get 9002", "cache 9001", "get 9001",
                                                       "class 9003", "class 9002", "class 9001"}));
    // These lookups go through the application's registry, which still works once the object
    // system is freed, so they show what shut-down left behind.
    EXPECT_EQ(stored("/kxroot/kxtestbase/kxtestmid/kxtestleaf", "Scale"), "0.25");
    EXPECT_EQ(stored("/kxroot/kxtestbase/kxtestmid/kxtestleaf", "Tint"), "1 0.5 0 1");
    EXPECT_EQ(stored("/kxroot/kxtestbase/kxtestmid/kxtestleaf", "Position"), "1 2 3");
    EXPECT_EQ(stored("/kxroot/kxtestbase/kxtestmid/kxtestleaf", "Count"), "-3");
    EXPECT_EQ(stored("/kxroot/kxtestbase/kxtestmid/kxtestleaf", "Label"), "leaf");
    EXPECT_EQ(stored("/kxroot/kxtestbase/kxtestmid/kxtestleaf", "Plane"), "<none>");
    EXPECT_EQ(stored("/kxroot/kxtestbase/kxtestmid", "Scale"), "0.1")
        << "written with the digits it needs to read back exactly";
    EXPECT_EQ(stored("/kxroot", "Scale"), "<no key>") << "the root class writes nothing";
    // Re-opening the object system for the fixture's tear-down.
    ASSERT_TRUE(KxOopsInit(&app));
}

// Doubles come back bit for bit, whatever they are.
TEST_F(ClassSettingsTest, DoublesSurviveExactly) {
    ASSERT_NE(settings::create(0, 9001, "kxtestbase", &values, &table), nullptr);
    // Picked to strain the text form: fractions with no finite binary form, a subnormal (1e-310),
    // a very large negative number, and 0.30000000000000004, which needs 17 significant digits to
    // stay distinct from 0.3.
    const double cases[] = {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-310, -123456.789e100, 0.30000000000000004};
    for (double d : cases) {
        values.scale = d;
        values.rgba = {d, -d, d / 7, 1 - d};
        ASSERT_EQ(KxWriteRegistry(KxClassFind(9001)), 0);
        // Wiped between writing and reading, so a match below can only come from the stored text.
        values.scale = 0;
        values.rgba = {};
        KxReadRegistry(KxClassFind(9001));
        EXPECT_EQ(values.scale, d);
        EXPECT_EQ(values.rgba.g, -d);
        EXPECT_EQ(values.rgba.b, d / 7);
        EXPECT_EQ(values.rgba.a, 1 - d);
    }
}

// Shut-down writes a class's settings only when one differs from what is
// stored or was never stored: a run that changes nothing leaves every key
// file as it was (bytes, modification time, the file itself); a changed
// value is written and read back by the next run.
TEST_F(ClassSettingsTest, OnlyChangedSettingsAreWritten) {
    namespace fs = std::filesystem;
    const fs::path folder = dir.path() + "/registry";
    struct Seen {
        std::string bytes;
        struct timespec mtime;
        ino_t inode;
    };
    // Takes a snapshot of every regular file under the registry folder, keyed by path.
    auto look = [&] {
        std::map<std::string, Seen> files;
        for (const auto &f : fs::recursive_directory_iterator(folder)) {
            struct stat st;
            if (!f.is_regular_file() || stat(f.path().c_str(), &st) != 0) continue;
            files[f.path()] = {kxtest::read_file(f.path()), st.st_mtim, st.st_ino};
        }
        return files;
    };
    auto same = [](const std::map<std::string, Seen> &a, const std::map<std::string, Seen> &b) {
        // With equal counts, finding each file of a in b is enough to show that both hold the same
        // set.
        if (a.size() != b.size()) return false;
        for (const auto &[name, s] : a) {
            auto it = b.find(name);
            // Equal bytes alone would miss a rewrite with the same content: the inode reveals a
            // file that was replaced, the modification time one that was written in place.
            if (it == b.end() || it->second.bytes != s.bytes || it->second.inode != s.inode ||
                it->second.mtime.tv_sec != s.mtime.tv_sec ||
                it->second.mtime.tv_nsec != s.mtime.tv_nsec)
                return false;
        }
        return true;
    };
    settings::Values leaf_values;
    settings::Table leaf_table{9002};
    // One run of the object system: the two classes, what it does to them,
    // and shut-down.
    auto run = [&](auto change) {
        // Back to defaults before each run, so values from an earlier run can only return through
        // the registry.
        values = {};
        leaf_values = {};
        ASSERT_NE(settings::create(0, 9001, "kxtestbase", &values, &table), nullptr);
        ASSERT_NE(settings::create(9001, 9002, "kxtestleaf", &leaf_values, &leaf_table), nullptr);
        change();
        KxOopsFree(&app);
        ASSERT_TRUE(KxOopsInit(&app));
        // The next run creates its base class under parent 0, so the root has to be registered
        // again after the restart.
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
    };
    // The first run stores what was never stored.
    run([&] { leaf_values.scale = 0.5; });
    const auto first = look();
    // One key file per class; the root adds none.
    ASSERT_EQ(first.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        run([&] { EXPECT_EQ(leaf_values.scale, 0.5); });
        EXPECT_TRUE(same(first, look())) << "run " << i << " changed nothing";
    }
    // Setting a value to what it already is changes nothing either.
    run([&] { leaf_values.count = leaf_values.count; });
    EXPECT_TRUE(same(first, look()));
    run([&] {
        leaf_values.count = 12;
        std::snprintf(leaf_values.label, sizeof leaf_values.label, "%s", "new");
    });
    const auto second = look();
    // The key's file name is the class path with each slash written as %2F, so the whole path
    // stays a single file name.
    const std::string leaf = folder.string() + "/1/%2Fkxroot%2Fkxtestbase%2Fkxtestleaf.key";
    const std::string base = folder.string() + "/1/%2Fkxroot%2Fkxtestbase.key";
    // Checked first because at() throws for a missing key.
    ASSERT_TRUE(second.count(leaf) && second.count(base));
    EXPECT_NE(second.at(leaf).bytes, first.at(leaf).bytes);
    EXPECT_EQ(second.at(base).inode, first.at(base).inode) << "the unchanged class is not written";
    run([&] {
        EXPECT_EQ(leaf_values.count, 12);
        EXPECT_STREQ(leaf_values.label, "new");
        // Scale was last changed in the first run, so this shows that writing the new count and
        // label did not lose it.
        EXPECT_EQ(leaf_values.scale, 0.5);
    });
    EXPECT_TRUE(same(second, look()));
}
