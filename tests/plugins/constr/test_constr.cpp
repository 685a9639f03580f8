// The constraint and the scripting constraint: identities shared with the
// targets, sets passed up whole and announced, the named target list, the
// routing of public attributes, the update notice, copies and the stored
// form with its refusals.
#include "constr_host.h"

#include "kxlink.h"
#include "kxprglng.h"

#include <algorithm>
#include <cstring>

using namespace constr;

namespace {

// Setting targets twice draws a new value each time and gives it to the
// new targets only; the scripting constraint lists each target once per set.
TEST_F(ConstrTest, TargetsShareTheConstraintsIdentity) {
    for (KxCLID id : {KxCONSTRAINT_CLID, KxCNSLNG_CLID}) {
        SCOPED_TRACE(id);
        KxOBJ c = constraint(id), a = object("a"), b = object("b"), d = object("d");
        ASSERT_EQ(set_targets(c, {a, b}), 1u);
        const KxULONG first = identity(c);
        EXPECT_NE(first, 0u);
        EXPECT_EQ(identity(a), first);
        EXPECT_EQ(identity(b), first);
        ASSERT_EQ(set_targets(c, {d, a}), 1u);
        EXPECT_NE(identity(c), first);
        EXPECT_EQ(identity(d), identity(c));
        EXPECT_EQ(identity(a), identity(c));
        EXPECT_EQ(identity(b), first) << "an earlier target keeps the old value";
        if (id == KxCNSLNG_CLID) {
            EXPECT_EQ(controlled(c), (std::vector<KxOBJ>{a, b, d, a}));
        }
    }
}

// A set reaches the object base whole, however long, and is announced with
// the list as given: once by the constraint, twice by the scripting
// constraint (each level announces).  An empty set does nothing.
TEST_F(ConstrTest, SetsPassUpWholeAndAreAnnounced) {
    struct Case {
        KxCLID id;
        int items;
        int notices;
    };
    for (const Case &k : {Case{KxCONSTRAINT_CLID, 64, 1}, Case{KxCONSTRAINT_CLID, 200, 1},
                          Case{KxCNSLNG_CLID, 64, 2}, Case{KxCNSLNG_CLID, 200, 2}}) {
        SCOPED_TRACE(testing::Message() << k.id << " " << k.items);
        KxOBJ c = constraint(k.id);
        listen(c);
        heard().changes.clear();
        // Split over two arrays, as a caller's MORE does.
        std::vector<KxTAG> head, tail;
        for (int i = 0; i < k.items; ++i)
            (i < k.items / 2 ? head : tail)
                .push_back({KxTYPEDTAG('I', 0x7000 + i), static_cast<KxTAGDATA>(i + 1)});
        tail.push_back({KxTAG_END, 0});
        head.push_back({KxTAG_MORE, kx::word(tail.data())});
        EXPECT_EQ(KxSendMsgA(c, KxRM_SET, 0, 0, head.data()), 0u);
        for (int i = 0; i < k.items; ++i) {
            KxTAGDATA v = 0;
            KxGetAttrs(c, KxTYPEDTAG('I', 0x7000 + i), &v, KxTAG_END);
            ASSERT_EQ(v, static_cast<KxTAGDATA>(i + 1)) << i;
            ASSERT_EQ(heard().changes[KxTYPEDTAG('I', 0x7000 + i)], k.notices) << i;
        }
        heard().changes.clear();
        KxTAG none[] = {{KxTAG_END, 0}};
        EXPECT_EQ(KxSendMsgA(c, KxRM_SET, 0, 0, none), 0u);
        EXPECT_TRUE(heard().changes.empty());
    }
}

// The constraint's own answers: an update never reaches the primitive, a
// read or write without a file object does nothing, the icon is made once,
// held once, and let go with the class's cache.
TEST_F(ConstrTest, ConstraintAnswersOfItsOwn) {
    KxOBJ c = constraint(KxCONSTRAINT_CLID);
    EXPECT_STREQ(c->name, "Constraint0");
    EXPECT_STREQ(constraint(KxCONSTRAINT_CLID)->name, "Constraint1");
    EXPECT_EQ(send(c, KxRM_UPDATE), 1u);
    EXPECT_EQ(send(c, KxRM_UPDATE, 5), kx::word(c));
    KxTAG none[] = {{KxRA_Name, kx::word("x")}, {KxTAG_END, 0}};
    EXPECT_EQ(KxSendMsgA(c, KxRM_WRITE, 0, 0, none), 0u);
    EXPECT_EQ(KxSendMsgA(c, KxRM_READ, 0, 0, none), 0u);
    EXPECT_STREQ(c->name, "Constraint0");

    KxTAGDATA icon = 0, again = 0;
    KxGetAttrs(c, KxRA_Icon, &icon, KxTAG_END);
    KxGetAttrs(constraint(KxCNSLNG_CLID), KxRA_Icon, &again, KxTAG_END);
    ASSERT_NE(icon, 0u);
    EXPECT_EQ(again, icon);
    EXPECT_EQ(reinterpret_cast<KxOBJ>(icon)->ref_count, 1u);
    const KxULONG icons = KxClassFind(KxICON_CLID)->instances;
    EXPECT_EQ(KxSendClassMsgA(KxCONSTRAINT_CLID, KxRCM_FREECACHE, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxClassFind(KxICON_CLID)->instances, icons - 1);
    KxGetAttrs(c, KxRA_Icon, &again, KxTAG_END);
    EXPECT_NE(again, 0u);
}

// "<name>.<attribute>" goes to the first target whose name begins with
// <name>; a name without a dot, or one no target begins with, stays here.
TEST_F(ConstrTest, PublicAttributesRouteToTargetsByNamePrefix) {
    KxOBJ c = constraint(), cube2 = object("Cube2"), cube = object("Cube"),
          ball = object("Ball");
    ASSERT_EQ(set_targets(c, {cube2, cube, ball}), 1u);
    const char *name = nullptr;
    EXPECT_EQ(send(c, KxRM_GETPUBATTR, kx::word("Cube.Name"), 0, kx::word(&name)), 1u);
    EXPECT_STREQ(name, "Cube2");
    for (const char *path : {"Cube", "Sphere.Name"}) {
        name = nullptr;
        EXPECT_NE(send(c, KxRM_GETPUBATTR, kx::word(path), 0, kx::word(&name)), 1u) << path;
        EXPECT_EQ(name, nullptr) << path;
    }
    const char *renamed = "Cone";
    EXPECT_EQ(send(c, KxRM_SETPUBATTR, kx::word("Cube.Name"), 0, kx::word(&renamed)), 1u);
    EXPECT_STREQ(cube2->name, "Cone");
    EXPECT_STREQ(cube->name, "Cube");

    // A language whose paths start at the constraint reaches the target.
    ASSERT_EQ(KxRegisterPrgLngClass(&app), 1);
    KxOBJ lang = keep(KxObjectCreate(KxPRGLNG_CLID, KxPLA_RootObject, c, KxTAG_END));
    ASSERT_NE(lang, nullptr);
    name = nullptr;
    EXPECT_NE(send(lang, KxPLM_GETPUBATTR, kx::word("Ball.Name"), 0, kx::word(&name)), 0u);
    EXPECT_STREQ(name, "Ball");

    // A target gone is not routed to.
    remove(ball);
    name = nullptr;
    EXPECT_NE(send(c, KxRM_GETPUBATTR, kx::word("Ball.Name"), 0, kx::word(&name)), 1u);
    EXPECT_EQ(name, nullptr);
}

// The controlled objects are the targets found, in list order; the primitive
// is asked afterwards.
TEST_F(ConstrTest, EnumeratesTheTargetsFound) {
    KxOBJ c = constraint(), a = object("a"), b = object("b"), d = object(nullptr);
    ASSERT_EQ(set_targets(c, {a, b, d}), 1u);
    remove(b);
    KxObjTraceClear();
    EXPECT_EQ(controlled(c), (std::vector<KxOBJ>{a, d}));
    const auto lines = kxtest::trace_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("140159 ", 0), 0u) << lines.back();
    EXPECT_EQ(send(c, KxPRM_ENUMCONTROLLED), 1u) << "no hook: nothing called";
}

// A target the constraint found is renamed: the constraint's dependents hear
// KxConstraintUpdateTag once, even when one of them updates the constraint
// again while it hears it.
TEST_F(ConstrTest, RenamedTargetUpdatesTheDependentsOnce) {
    KxOBJ c = constraint(), cube = object("Cube");
    ASSERT_EQ(set_targets(c, {cube}), 1u);
    ASSERT_EQ(controlled(c), std::vector<KxOBJ>{cube});
    listen(c);
    heard().echo = c;
    KxSetAttrs(cube, KxRA_Name, "Sphere", KxTAG_END);
    heard().echo = nullptr;
    EXPECT_EQ(heard().changes[KxConstraintUpdateTag], 1);
    EXPECT_EQ(send(c, KxRM_UPDATE), 0u);
    EXPECT_EQ(heard().changes[KxConstraintUpdateTag], 2);
}

// A copy has a list of its own, equal to the original's.
TEST_F(ConstrTest, CopiesHaveSeparateEqualLists) {
    KxOBJ c = constraint(), a = object("a"), b = object(nullptr);
    ASSERT_EQ(set_targets(c, {a, b}), 1u);
    KxOBJ copy = keep(reinterpret_cast<KxOBJ>(send(c, KxRM_COPY)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(controlled(copy), controlled(c));
    ASSERT_EQ(set_targets(c, {a}), 1u);
    EXPECT_EQ(controlled(copy), (std::vector<KxOBJ>{a, b}));
    EXPECT_EQ(controlled(c), (std::vector<KxOBJ>{a, b, a}));
    remove(c);
    EXPECT_EQ(controlled(copy), (std::vector<KxOBJ>{a, b}));
}

// ---------------------------------------------------------------------------
// The stored form

class StoredTest : public ConstrTest {
  protected:
    // The stored form of a scripting constraint with an empty list, less its
    // ending 0: what a stored list follows.
    std::string prefix() {
        KxOBJ c = constraint();
        const std::string bytes = saved(c);
        EXPECT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(bytes.size() - 4), words({0}));
        return bytes.substr(0, bytes.size() - 4);
    }
    static std::string named(const std::string &name, KxULONG identity, KxULONG extra) {
        return words({1, static_cast<KxULONG>(name.size())}) + name + words({identity, extra});
    }
    // The objects saved in order in one IFF file, as a scene is.
    static void save_scene(const std::vector<KxOBJ> &objects, const char *path = "scene.iff") {
        KxULONG form = KxIFF_FORM, type = KxIFF_ID('T', 'E', 'S', 'T');
        KxOBJ iff = KxObjectCreate(KxIFF_CLID, KxFA_Name, path, KxFA_Mode, "wb", KxIFFA_Id, &form,
                                   KxIFFA_Type, &type, KxTAG_END);
        ASSERT_NE(iff, nullptr);
        ASSERT_NE(KxFileCall(iff, KxIFFM_BEGINWRITE, KxIFF_ID('O', 'B', 'J', ' ')), 0u);
        for (KxOBJ o : objects) EXPECT_EQ(KxObjectSave(o, KxRA_FileObject, iff, KxTAG_END), 1u);
        ASSERT_NE(KxFileCall(iff, KxIFFM_ENDWRITE, 0), 0u);
        KxObjectDelete(iff);
    }
    // The first count objects of the IFF file, loaded in order (kept).
    std::vector<KxOBJ> load_scene(int count, const char *path = "scene.iff") {
        std::vector<KxOBJ> loaded;
        KxULONG id = 0, chunk = 0, type = KxIFF_ID('T', 'E', 'S', 'T');
        KxOBJ iff = KxObjectCreate(KxIFF_CLID, KxFA_Name, path, KxFA_Mode, "rb", KxIFFA_Id, &id,
                                   KxIFFA_Type, &type, KxTAG_END);
        EXPECT_NE(iff, nullptr);
        if (!iff) return loaded;
        EXPECT_EQ(KxFileCall(iff, KxIFFM_BEGINREAD, &chunk), 1u);
        for (int i = 0; i < count; ++i)
            loaded.push_back(keep(KxObjectLoad(nullptr, KxRA_FileObject, iff, KxTAG_END)));
        KxObjectDelete(iff);
        return loaded;
    }
};

// The list follows the base's fields: per target the marker, the name's
// length and bytes (none for a target without a name), the identity and the
// extra word; then 0.
TEST_F(StoredTest, ListFollowsTheBase) {
    KxOBJ c = constraint(), cube = object("Cube"), nameless = object(nullptr);
    ASSERT_EQ(set_targets(c, {cube, nameless}), 1u);
    const std::string bytes = saved(c);
    const std::string list = named("Cube", own_id(cube), 0) + named("", own_id(nameless), 0) +
                             words({0});
    ASSERT_GE(bytes.size(), list.size());
    EXPECT_EQ(kxtest::hex(bytes.substr(bytes.size() - list.size())), kxtest::hex(list));

    // The fixed example, read and written back unchanged.
    const std::string fixed =
        prefix() + words({1, 4, 0x43756265, 0x11, 0, 1, 0, 0x22, 7, 0});
    KxOBJ loaded = keep(load(fixed));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(kxtest::hex(saved(loaded)), kxtest::hex(fixed));
}

// Two targets and their constraint saved to an IFF file and loaded by a fresh
// object system: the constraint finds its targets again.
TEST_F(StoredTest, LoadedByAFreshObjectSystemFindsItsTargets) {
    KxOBJ c = constraint(), cube = object("Cube"), ball = object("Ball");
    ASSERT_EQ(set_targets(c, {cube, ball}), 1u);
    ASSERT_NO_FATAL_FAILURE(save_scene({cube, ball, c}));

    for (KxOBJ o : made) KxObjectDelete(o);
    ASSERT_NO_FATAL_FAILURE(restart());
    const std::vector<KxOBJ> loaded = load_scene(3);
    ASSERT_NE(loaded[2], nullptr);
    EXPECT_EQ(loaded[2]->clid, KxCNSLNG_CLID);
    EXPECT_EQ(controlled(loaded[2]), (std::vector<KxOBJ>{loaded[0], loaded[1]}));
    EXPECT_EQ(identity(loaded[0]), identity(loaded[2]));
    EXPECT_TRUE(reports().empty());
}

// Two targets, their constraint and a link to the first, saved as a scene
// and loaded by a fresh object system, then loaded again into the same
// system, as when a scene is merged with itself.  The first load finds what
// it stored.  The second keeps every object whole; each of its four, whose
// own ids the first load holds, gets a fresh one and one report.  Targets
// are found by own id, so its constraint and link find the first load's
// objects, and the shared identity stays as stored.
TEST_F(StoredTest, ASceneLoadedTwiceLosesNothing) {
    const auto with_links = [this] {
        const std::string lib = std::string(KX_PLUGIN_DIR) + "/libkxlink.so";
        ASSERT_NE(KxLibraryOpen(&app, lib.c_str(), 0, nullptr), nullptr) << lib;
        ASSERT_NE(KxClassFind(KxLINK_CLID), nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(with_links());
    KxOBJ cube = object("Cube"), ball = object("Ball"), c = constraint();
    ASSERT_EQ(set_targets(c, {cube, ball}), 1u);
    const KxLINKPAIR to_cube{KxIdentityTag, own_id(cube)};
    KxOBJ link = keep(KxObjectCreate(KxLINK_CLID, KxRA_Name, "link (Cube)", KxLKA_Pair, &to_cube,
                                     KxTAG_END));
    ASSERT_NE(link, nullptr);
    const std::vector<KxOBJ> scene{cube, ball, c, link};
    std::vector<KxULONG> ids;
    for (KxOBJ o : scene) ids.push_back(own_id(o));
    const std::string list = named("Cube", ids[0], 0) + named("Ball", ids[1], 0) + words({0});
    const KxULONG group = identity(c);
    ASSERT_NO_FATAL_FAILURE(save_scene(scene));

    for (KxOBJ o : made) KxObjectDelete(o);
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_NO_FATAL_FAILURE(with_links());
    const std::vector<KxOBJ> first = load_scene(4);
    for (KxOBJ o : first) ASSERT_NE(o, nullptr);
    EXPECT_TRUE(reports().empty());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(own_id(first[i]), ids[i]) << i;
    const auto link_target = [](KxOBJ l) {
        KxTAGDATA t = 0;
        KxGetAttrs(l, KxLKA_Target, &t, KxTAG_END);
        return reinterpret_cast<KxOBJ>(t);
    };
    const std::vector<KxOBJ> first_targets{first[0], first[1]};
    EXPECT_EQ(controlled(first[2]), first_targets);
    EXPECT_EQ(link_target(first[3]), first[0]);

    const std::vector<KxOBJ> second = load_scene(4);
    for (KxOBJ o : second) ASSERT_NE(o, nullptr);
    std::vector<std::string> names, reported;
    for (size_t i = 0; i < second.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(second[i]->clid, first[i]->clid);
        EXPECT_STREQ(second[i]->name, first[i]->name);
        names.push_back(second[i]->name);
        EXPECT_EQ(own_id(first[i]), ids[i]) << "the first load keeps its ids";
        EXPECT_NE(own_id(second[i]), 0u);
        for (KxULONG id : ids) EXPECT_NE(own_id(second[i]), id);
    }
    for (const Report &r : reports()) {
        const std::string tail = " is held by another object: replaced";
        const size_t of = r.text.find(" of "), end = r.text.find(tail);
        ASSERT_TRUE(of != r.text.npos && end != r.text.npos) << r.text;
        reported.push_back(r.text.substr(of + 4, end - of - 4));
    }
    std::sort(names.begin(), names.end());
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, names) << "one report per object";

    EXPECT_EQ(controlled(second[2]), first_targets);
    EXPECT_EQ(link_target(second[3]), first[0]);
    EXPECT_EQ(controlled(first[2]), first_targets);
    EXPECT_EQ(link_target(first[3]), first[0]);
    for (KxOBJ o : {first[0], first[1], first[2], second[0], second[1], second[2]})
        EXPECT_EQ(identity(o), group);
    const std::string stored = saved(second[2]);
    ASSERT_GE(stored.size(), list.size());
    EXPECT_EQ(kxtest::hex(stored.substr(stored.size() - list.size())), kxtest::hex(list));
}

// Names of 300 bytes and of none read back whole; a name too long to store
// is refused by the save, which loses nothing.
TEST_F(StoredTest, LongNames) {
    const std::string fixed = prefix() + named(std::string(300, 'n'), 5, 0) + named("", 6, 9) +
                              named(std::string(65535, 'm'), 7, 0) + words({0});
    KxOBJ loaded = keep(load(fixed));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(saved(loaded), fixed);

    KxOBJ c = constraint(), big = object(std::string(65536, 'b').c_str());
    ASSERT_EQ(set_targets(c, {big}), 1u);
    EXPECT_EQ(saved(c), "");
    ASSERT_FALSE(reports().empty());
    EXPECT_NE(reports().back().text.find("longer than 65535"), std::string::npos);
    EXPECT_EQ(controlled(c), std::vector<KxOBJ>{big});
}

// Stored lists that are cut, too long, past the file or of a newer version:
// the load fails with a report; loaded into a given constraint, what was
// read before the fault stays.  Version 0 has no list.
TEST_F(StoredTest, RefusesBadLists) {
    const std::string base = prefix();
    const std::string one = named("a", 5, 0);
    struct Case {
        const char *what;
        std::string list;
        size_t kept; // targets read before the fault
    };
    const Case cases[] = {
        {"cut in a node", one + words({1, 3}) + "ab", 1},
        {"cut before the end", one, 1},
        {"name past the file", words({1, 1000}) + "abc", 0},
        {"name too long", words({1, 65536}) + std::string(16, 'x'), 0},
        {"no identity", one + words({1, 0}), 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        reports().clear();
        EXPECT_EQ(load(base + k.list), nullptr);
        EXPECT_FALSE(reports().empty());
        KxOBJ into = constraint();
        reports().clear();
        EXPECT_EQ(load(base + k.list, into), nullptr);
        EXPECT_FALSE(reports().empty());
        std::string stored = saved(into);
        std::string expected = k.kept ? one : "";
        ASSERT_GE(stored.size(), expected.size() + 4);
        EXPECT_EQ(stored.substr(stored.size() - expected.size() - 4), expected + words({0}));
    }
}

// The version stored for the class decides: 0 has no list, a newer one is
// refused.
TEST_F(StoredTest, VersionsOfTheList) {
    const std::string base = prefix();
    std::string bytes = base + named("a", 5, 0) + words({0});
    const std::string version1 = kxtest::pair(KxCNSLNG_CLID, 1);
    const size_t at = bytes.find(version1);
    ASSERT_NE(at, std::string::npos);
    std::string v0 = bytes, v2 = bytes;
    v0.replace(at, version1.size(), kxtest::pair(KxCNSLNG_CLID, 0));
    v2.replace(at, version1.size(), kxtest::pair(KxCNSLNG_CLID, 2));
    // A version-0 record ends at the base: the list's bytes would be the next
    // object's, so it is stored without them.
    v0 = v0.substr(0, base.size());
    KxOBJ old = keep(load(v0));
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(controlled(old).empty());
    reports().clear();
    EXPECT_EQ(load(v2), nullptr);
    ASSERT_FALSE(reports().empty());
    EXPECT_NE(reports().front().text.find("1427"), std::string::npos);
}

// Creation, copy, save and load of both classes under short memory.
TEST_F(StoredTest, SurviveShortMemory) {
    KxOBJ a = object("a"), b = object(nullptr);
    for (KxCLID id : {KxCONSTRAINT_CLID, KxCNSLNG_CLID}) {
        SCOPED_TRACE(id);
        kxtest::each_allocation_failing([&] {
            KxOBJ c = KxObjectCreate(id, KxTAG_END);
            if (!c) return false;
            KxObjectDelete(c);
            return true;
        });
        KxOBJ c = constraint(id);
        ASSERT_EQ(set_targets(c, {a, b}), 1u);
        SCOPED_TRACE("copy");
        kxtest::each_allocation_failing([&] {
            auto copy = reinterpret_cast<KxOBJ>(send(c, KxRM_COPY));
            if (!copy) return false;
            KxObjectDelete(copy);
            return true;
        });
        const std::string bytes = saved(c);
        ASSERT_FALSE(bytes.empty());
        SCOPED_TRACE("save");
        kxtest::each_allocation_failing([&] { return saved(c, "short.obj") == bytes; });
        SCOPED_TRACE("load");
        kxtest::each_allocation_failing([&] {
            KxOBJ loaded = load(bytes);
            if (!loaded) return false;
            const bool same = loaded->clid == id;
            KxObjectDelete(loaded);
            return same;
        });
    }
}

} // namespace

namespace {

// The fuzz seeds: a scene of two targets and their scripting constraint
// loads whole and resolves; loaded twice, each object whose own id is held
// already gets a fresh one, reported once, and both constraints find the
// targets of the first load.
TEST_F(StoredTest, SeedScenesResolve) {
    const std::string seeds = KX_SCENEOBJ_SEEDS;
    for (const char *seed : {"scene", "scene_twice"}) {
        SCOPED_TRACE(seed);
        reports().clear();
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, (seeds + "/" + seed).c_str(),
                                    KxFA_Mode, "rb", KxTAG_END);
        ASSERT_NE(file, nullptr);
        std::vector<KxOBJ> loaded;
        while (KxOBJ o = KxObjectLoad(nullptr, KxRA_FileObject, file, KxTAG_END))
            loaded.push_back(keep(o));
        KxObjectDelete(file);
        const bool twice = std::string(seed) == "scene_twice";
        ASSERT_EQ(loaded.size(), twice ? 6u : 3u);
        const std::vector<KxOBJ> targets{loaded[0], loaded[1]};
        EXPECT_EQ(controlled(loaded[2]), twice ? std::vector<KxOBJ>{loaded[0]} : targets);
        if (twice) {
            EXPECT_EQ(controlled(loaded[5]), std::vector<KxOBJ>{loaded[0]});
            EXPECT_EQ(reports().size(), 3u);
            for (const Report &r : reports())
                EXPECT_NE(r.text.find("held by another"), r.text.npos);
            EXPECT_NE(own_id(loaded[3]), own_id(loaded[0]));
        } else {
            EXPECT_TRUE(reports().empty());
        }
        for (KxOBJ o : loaded) remove(o);
    }
}

} // namespace
