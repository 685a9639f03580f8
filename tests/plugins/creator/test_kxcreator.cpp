// The creator: copies made and expired as time runs, their tags and
// placement, its attributes and their notices, and its stored form.
#include "anim_host.h"
#include "kxcreator.h"
#include "kxmatrix.h"
#include "kxtypids.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>


using namespace anim;

namespace {

class CreatorTest : public AnimHost {
  protected:
    void SetUp() override {
        AnimHost::SetUp();
        top = level("top");
        creator = KxObjectCreate(KxCREATOR_CLID, KxTAG_END);
        ASSERT_NE(creator, nullptr);
        ASSERT_EQ(KxObjAddChild(top, creator), 1);
        // Held by the test too: it is moved between levels.
        send(creator, KxRM_REF);
        held = creator;
        prototype = level("proto", creator);
        const double interval = 0.25, life = 1;
        KxSetAttrs(creator, KxCRA_Speed, &interval, KxCRA_LifeTime, &life, KxTAG_END);
    }
    void TearDown() override {
        if (top) KxObjectDelete(top);
        if (held) send(held, KxRM_UNREF);
        AnimHost::TearDown();
    }

    KxOBJ top = nullptr, creator = nullptr, prototype = nullptr, held = nullptr;

    // The creator's copies in target taken out.
    void clear_copies(KxOBJ target) {
        const KxTAGDATA id = word(creator, KxCreatorIdTag);
        for (int i = 0; KxOBJ c = KxObjChildAt(target, i);)
            if (c != creator && id && word(c, KxCreatorIdTag) == id)
                KxObjRemoveChild(target, c);
            else
                ++i;
    }

    KxTAGDATA step(double t, KxOBJ who = nullptr) {
        return send(who ? who : creator, KxOBM_TIME, kx::word(&t));
    }
    void begin() { send(creator, KxOBM_BEGIN); }

    // The copies of the creator in target: their birth times, in order.
    std::vector<double> births(KxOBJ target = nullptr) const {
        std::vector<double> out;
        const KxTAGDATA id = word(creator, KxCreatorIdTag);
        for (int i = 0; KxOBJ c = KxObjChildAt(target ? target : top, i); ++i) {
            if (c == creator || word(c, KxCreatorIdTag) != id) continue;
            out.push_back(*reinterpret_cast<const double *>(word(c, KxBirthTimeTag)));
        }
        return out;
    }
    KxOBJ first_copy(KxOBJ target = nullptr) const {
        for (int i = 0; KxOBJ c = KxObjChildAt(target ? target : top, i); ++i)
            if (c != creator) return c;
        return nullptr;
    }

    // Begin, then steps of 0.125 from 0 up to last; every birth seen on the
    // way (new copies at each step).
    std::vector<double> run(double last) {
        begin();
        std::set<double> seen;
        for (double t = 0; t <= last + 1e-9; t += 0.125) {
            step(t);
            for (double b : births()) seen.insert(b);
        }
        return {seen.begin(), seen.end()};
    }
};

// A channel that answers (2, 3, 4) everywhere.
void two_three_four(const char *, const KxVECTOR *, KxOBJ, KxVECTOR *r) { *r = KxVECTOR{2, 3, 4}; }

// Interval 0.25 and life 1: copies are born one interval after the last
// (the test is strict), and leave once older than their life; time running
// back removes the later births and pulls the last creation back.
TEST_F(CreatorTest, CopiesAreMadeAndExpiredOnTime) {
    begin();
    std::vector<std::vector<double>> present;
    for (double t = 0; t <= 1.5; t += 0.125) {
        EXPECT_EQ(step(t), 1u);
        present.push_back(births());
    }
    EXPECT_EQ(present[2], std::vector<double>{}) << "at 0.25 = 0 + 0.25 nothing yet";
    EXPECT_EQ(present[3], std::vector<double>{0.375});
    EXPECT_EQ(present[11], (std::vector<double>{0.375, 0.75, 1.125})) << "at 1.375";
    EXPECT_EQ(present[12], (std::vector<double>{0.75, 1.125, 1.5})) << "at 1.5";

    step(0.5);
    EXPECT_EQ(births(), std::vector<double>{}) << "every copy there was born later";
    // Run again: births 0.375 and 0.75, then back to 0.5.
    begin();
    for (double t : {0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75}) step(t);
    EXPECT_EQ(births(), (std::vector<double>{0.375, 0.75}));
    step(0.5);
    EXPECT_EQ(births(), std::vector<double>{0.375}) << "later births removed";
    for (double t : {0.625, 0.75, 0.875}) step(t);
    EXPECT_EQ(births(), (std::vector<double>{0.375, 0.875})) << "the last creation was 0.5";
}

// With a channel name set the pass runs at every step: a prototype whose
// interval no channel scales is copied already at last + interval.
TEST_F(CreatorTest, AChannelNameRunsThePassAtEveryStep) {
    KxSetAttrs(creator, KxCRA_SpinChannel, "spin", KxTAG_END);
    EXPECT_EQ(run(0.875), (std::vector<double>{0.25, 0.5, 0.75}));
}

// Without prototypes the channel evaluation never begins, whatever names
// are set: the stand-in's contexts count the beginnings.
TEST_F(CreatorTest, NoChildrenNoChannelEvaluation) {
    KxObjRemoveChild(creator, prototype);
    KxSetAttrs(creator, KxCRA_SpeedChannel, "speed", KxTAG_END);
    const KxTAGDATA before = send(top, KxPRM_BEGINSAMPLE, kx::word(top));
    begin();
    step(0);
    step(0.5);
    EXPECT_EQ(send(top, KxPRM_BEGINSAMPLE, kx::word(top)), before + 1);
}

// Active off: copies still expire and the last creation is still pulled
// back, but nothing is made and no change is announced.
TEST_F(CreatorTest, InactiveOnlyExpires) {
    run(1.0);
    ASSERT_EQ(births(), (std::vector<double>{0.375, 0.75}));
    KxSetAttrs(creator, KxCRA_Active, 0, KxTAG_END);
    EXPECT_EQ(word(creator, KxCRA_Active), 0u);
    watch(creator);
    for (double t : {1.125, 1.25, 1.5, 1.875}) step(t);
    EXPECT_EQ(births(), std::vector<double>{}) << "both expired, none made";
    EXPECT_TRUE(changes().empty());
    KxSetAttrs(creator, KxCRA_Active, 7, KxTAG_END);
    EXPECT_EQ(word(creator, KxCRA_Active), 1u);
}

// A velocity scaled by its channel, component by component.
TEST_F(CreatorTest, VelocityScaledByItsChannel) {
    KxStandInSetChannel("vel", two_three_four);
    const KxVECTOR half = {0.5, 0.5, 0.5};
    KxSetAttrs(creator, KxCRA_Velocity, &half, KxCRA_VelocityClid, 431, KxCRA_VelocityChannel,
               "vel", KxTAG_END);
    run(0.25);
    ASSERT_NE(first_copy(), nullptr);
    const KxVECTOR *v = recorded_vector(first_copy(), KxVelocityTag);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(near(*v, {1, 1.5, 2}));
}

// The tags of a copy: the creator's identity (drawn once), birth, life and
// the motion present; the velocity mapped out of the creator's space, with
// the creator's move added only when spin is present too.
TEST_F(CreatorTest, CopiesCarryTheirTags) {
    run(0.375);
    KxOBJ c = first_copy();
    ASSERT_NE(c, nullptr);
    const KxTAGDATA id = word(creator, KxCreatorIdTag);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(word(c, KxCreatorIdTag), id);
    EXPECT_EQ(*reinterpret_cast<const double *>(word(c, KxBirthTimeTag)), 0.375);
    EXPECT_EQ(*reinterpret_cast<const double *>(word(c, KxLifeTimeTag)), 1.0);
    ASSERT_NE(recorded_vector(c, KxVelocityTag), nullptr);
    EXPECT_TRUE(near(*recorded_vector(c, KxVelocityTag), {0.5, 0, 0}));
    EXPECT_EQ(KxObjHasAttr(c, KxSpinTag), 0);
    run(0.375);
    EXPECT_EQ(word(creator, KxCreatorIdTag), id) << "drawn once";

    struct Case {
        KxVECTOR velocity, spin, angles, move;
        bool has_velocity, has_spin;
        KxVECTOR expected; // the copy's velocity
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, false, true, {}},
        {{0.5, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, true, true, {0.5, 0, 1}},
        {{0.5, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, true, false, {0.5, 0, 0}},
        {{0.5, 0, 0}, {0, 0, 0}, {0, 0, -M_PI / 2}, {0, 0, 0}, true, false, {0, 0.5, 0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.velocity.x << " " << k.spin.y << " " << k.move.z);
        clear_copies(top);
        const KxVECTOR origin = {0, 0, 0};
        KxSetAttrs(creator, KxCRA_Velocity, &k.velocity, KxCRA_Spin, &k.spin, KxPRA_Position,
                   &origin, KxPRA_Angles, &k.angles, KxTAG_END);
        begin();
        for (double t : {0.0, 0.125, 0.25}) step(t);
        // The creator moves between the last two steps.
        KxSetAttrs(creator, KxPRA_Position, &k.move, KxTAG_END);
        step(0.375);
        KxOBJ copy = first_copy();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(KxObjHasAttr(copy, KxVelocityTag), k.has_velocity ? 1 : 0);
        EXPECT_EQ(KxObjHasAttr(copy, KxSpinTag), k.has_spin ? 1 : 0);
        if (k.has_velocity) {
            EXPECT_TRUE(near(*recorded_vector(copy, KxVelocityTag), k.expected));
        }
    }
}

// Placement: the copy is put through the creator's chain below the target;
// the level climbs to the top at most; without a parent nothing happens.
TEST_F(CreatorTest, CopiesArePlacedInTheLevelAbove) {
    const KxVECTOR up = {0, 2, 0}, right = {1, 0, 0}, three = {0, 0, 3};
    KxObjRemoveChild(top, creator);
    KxOBJ middle = level("middle", top, &up);
    ASSERT_EQ(KxObjAddChild(middle, creator), 1);
    KxSetAttrs(creator, KxPRA_Position, &right, KxCRA_Level, 1, KxTAG_END);
    KxSetAttrs(prototype, KxPRA_Position, &three, KxTAG_END);
    run(0.375);
    ASSERT_EQ(births(top), std::vector<double>{0.375});
    KxOBJ copy = nullptr;
    for (int i = 0; KxOBJ c = KxObjChildAt(top, i); ++i)
        if (c != middle) copy = c;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(near(*recorded_vector(copy, KxPRA_Position), {1, 2, 3}));
    EXPECT_EQ(births(middle), std::vector<double>{});

    KxSetAttrs(creator, KxCRA_Level, 5, KxTAG_END);
    clear_copies(top);
    run(0.375);
    EXPECT_EQ(births(top), std::vector<double>{0.375}) << "the top, no higher";

    KxOBJ alone = KxObjectCreate(KxCREATOR_CLID, KxTAG_END);
    level("p", alone);
    double t = 1;
    EXPECT_EQ(send(alone, KxOBM_TIME, kx::word(&t)), 0u);
    EXPECT_EQ(KxObjHasAttr(alone, KxCreatorIdTag), 0);
    KxObjectDelete(alone);
}

// SET: the recorded attributes are announced before and after the change
// and to the dependents; class ids only to the dependents; names not at
// all; creation announces nothing and drops what it does not know.
TEST_F(CreatorTest, SettingsAreAnnouncedAsTheirKindSays) {
    watch(creator);
    KxObjTraceClear();
    const double speed = 0.5;
    EXPECT_EQ(KxSetAttrs(creator, KxCRA_Speed, &speed, KxTAG_END), 0u);
    const std::string self = "1347 \"creator0\"";
    EXPECT_EQ(kxtest::trace_lines(),
              (std::vector<std::string>{"70032 " + self + " 1347500 2", "70006 " + self + " 1347500"}));
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_EQ(changes()[0], (Change{KxCRA_Speed, kx::word(&speed)}));
    EXPECT_EQ(number(creator, KxCRA_Speed), 0.5);

    changes().clear();
    KxObjTraceClear();
    KxSetAttrs(creator, KxCRA_VelocityClid, 431, KxCRA_VelocityChannel, "vel", KxTAG_END);
    EXPECT_TRUE(kxtest::trace_lines().empty());
    EXPECT_EQ(changes(), (std::vector<Change>{{KxCRA_VelocityClid, 431}}));
    EXPECT_STREQ(reinterpret_cast<const char *>(word(creator, KxCRA_VelocityChannel)), "vel");

    KxSetAttrs(creator, KxCRA_Level, -3, KxTAG_END);
    EXPECT_EQ(word(creator, KxCRA_Level), 0u);

    KxObjTraceClear();
    KxOBJ made = KxObjectCreate(KxCREATOR_CLID, KxCRA_Level, 2, 9999777, 1, KxTAG_END);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(word(made, KxCRA_Level), 2u);
    EXPECT_EQ(number(made, KxCRA_Speed), 0.1);
    EXPECT_EQ(number(made, KxCRA_LifeTime), 1.0);
    EXPECT_TRUE(near(vector(made, KxCRA_Velocity), {0.5, 0, 0}));
    EXPECT_EQ(word(made, KxCRA_Active), 1u);
    EXPECT_EQ(lines_with("70006").size(), 1u) << "recorded, though made";
    KxObjectDelete(made);
}

// The public table: the ten rows in order, the misspelt name kept; a copy
// owns its names.
TEST_F(CreatorTest, PublicAttributesAndCopies) {
    KxLIST list;
    KxNewList(&list);
    ASSERT_NE(send(creator, KxRM_MAKETAGLIST, kx::word(&list)), 0u);
    auto *node = reinterpret_cast<KxTAGLISTNODE *>(list.head);
    ASSERT_NE(node->n.next, nullptr);
    std::vector<std::string> names;
    for (const KxTAGNAME *e = node->tagsarray; e && e->name; ++e) names.emplace_back(e->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Active", "Speed", "SpeedClid", "LifeTime",
                                               "LiefTimeClid", "Velocity", "VelocityClid", "Spin",
                                               "SpinClid", "Creation Level"}));
    EXPECT_EQ(node->tagsarray[0].flags, 2u);
    EXPECT_EQ(node->tagsarray[2].flags, 0u);
    while (!KxIsListEmpty(&list)) send(creator, KxRM_FREETAGLIST, kx::word(&list));
    char buffer[64] = "";
    EXPECT_EQ(KxSendMsgA(creator, KxRM_NAMEFORTAG, KxCRA_LifeTimeClid, 0,
                         reinterpret_cast<KxTAG *>(buffer)),
              kx::word(buffer));
    EXPECT_STREQ(buffer, "LiefTimeClid");

    KxSetAttrs(creator, KxCRA_SpinChannel, "spin", KxTAG_END);
    auto copy = reinterpret_cast<KxOBJ>(send(creator, KxRM_COPY));
    ASSERT_NE(copy, nullptr);
    const auto *mine = reinterpret_cast<const char *>(word(creator, KxCRA_SpinChannel));
    const auto *its = reinterpret_cast<const char *>(word(copy, KxCRA_SpinChannel));
    EXPECT_STREQ(its, "spin");
    EXPECT_NE(its, mine);
    EXPECT_EQ(KxObjChildCount(copy), 1) << "the prototype copied too";
    KxObjectDelete(copy);
    EXPECT_NE(word(creator, KxRA_Icon), 0u);
}

// ---------------------------------------------------------------------------
// The stored form

std::string own_part(const std::string &bytes, size_t size) { return bytes.substr(bytes.size() - size); }

// The creator's own part: flags, interval, life, velocity, spin, level,
// four classes, four names.
std::string stored(KxULONG flags, double interval, double life, int version,
                   std::vector<KxULONG> clids = {0, 0, 0, 0},
                   std::vector<std::string> names = {"", "", "", ""}, KxLONG level = 0) {
    std::string b = kxtest::be32(flags) + kxtest::be_doubles({interval, life, 0.5, 0, 0, 0, 0, 0});
    if (version >= 3) b += kxtest::be32(static_cast<KxULONG>(level));
    if (version >= 4)
        for (KxULONG c : clids) b += kxtest::be32(c);
    if (version >= 5)
        for (const std::string &n : names) b += n + '\0';
    return b;
}

class CreatorStoreTest : public CreatorTest {
  protected:
    // A fresh creator's stored form cut to its header and base part, and
    // the version of its own part to put there.
    std::string head(int version) {
        KxOBJ fresh = KxObjectCreate(KxCREATOR_CLID, KxTAG_END);
        std::string bytes = saved(fresh);
        KxObjectDelete(fresh);
        const std::string pair = kxtest::pair(KxCREATOR_CLID, 5);
        const size_t at = bytes.find(pair);
        EXPECT_NE(at, std::string::npos);
        bytes.replace(at, pair.size(), kxtest::pair(KxCREATOR_CLID, static_cast<KxUWORD>(version)));
        return bytes.substr(0, bytes.size() - 92);
    }
};

TEST_F(CreatorStoreTest, WrittenAsVersionFive) {
    KxOBJ fresh = KxObjectCreate(KxCREATOR_CLID, KxTAG_END);
    EXPECT_EQ(kxtest::hex(own_part(saved(fresh), 92)), kxtest::hex(stored(2, 0.1, 1.0, 5)));
    KxSetAttrs(fresh, KxCRA_SpeedChannel, "speed", KxCRA_SpeedClid, 431, KxCRA_Level, 3,
               KxTAG_END);
    KxOBJ back = load(saved(fresh));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(word(back, KxCRA_SpeedChannel)), "speed");
    EXPECT_EQ(word(back, KxCRA_SpeedClid), 431u);
    EXPECT_EQ(word(back, KxCRA_Level), 3u);
    EXPECT_EQ(word(back, KxCRA_LifeTimeChannel), 0u) << "an empty name reads as none";
    KxObjectDelete(back);
    KxObjectDelete(fresh);
}

// Older forms: the level from version 3, classes from 4, names from 5 and
// before that from the classes (a class not registered, or 0, gives none).
TEST_F(CreatorStoreTest, OlderVersionsReadWhatTheyHold) {
    const KxCLASS *level_class = KxClassFind(KxLEVEL_CLID);
    ASSERT_NE(level_class, nullptr);
    for (int version : {0, 2, 3, 4}) {
        SCOPED_TRACE(version);
        KxOBJ o = load(head(version) + stored(2, 0.5, 2, version, {KxLEVEL_CLID, 0, 9999, 0}, {},
                                              -4));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(number(o, KxCRA_Speed), 0.5);
        EXPECT_EQ(word(o, KxCRA_Level), 0u) << "negative, or not stored";
        EXPECT_EQ(word(o, KxCRA_SpeedClid), version >= 4 ? KxLEVEL_CLID : 0u);
        const auto *name = reinterpret_cast<const char *>(word(o, KxCRA_SpeedChannel));
        if (version >= 4)
            EXPECT_STREQ(name, level_class->object.name);
        else
            EXPECT_EQ(name, nullptr);
        EXPECT_EQ(word(o, KxCRA_VelocityChannel), 0u) << "class 9999 is not registered";
        KxObjectDelete(o);
    }
}

// Bad stored forms fail with a report: cut after any field, a name with no
// zero in 256 bytes, a newer version.  Nothing half read is kept.
TEST_F(CreatorStoreTest, BadFormsAreRefused) {
    const std::string good = stored(2, 0.5, 2, 5, {0, 0, 0, 0}, {"a", "b", "c", "d"});
    KxOBJ whole = load(head(5) + good);
    ASSERT_NE(whole, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(word(whole, KxCRA_SpinChannel)), "d");
    KxObjectDelete(whole);
    for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{20}, size_t{68}, size_t{72},
                       size_t{80}, size_t{88}, good.size() - 1}) {
        SCOPED_TRACE(cut);
        reports().clear();
        EXPECT_EQ(load(head(5) + good.substr(0, cut)), nullptr);
        EXPECT_FALSE(reports().empty());
    }
    const std::string endless = stored(2, 0.5, 2, 4) + std::string(300, 'x') + '\0' + "\0\0\0";
    EXPECT_EQ(load(head(5) + endless), nullptr);
    EXPECT_EQ(load(head(6) + good), nullptr);
    // No file object: nothing to read or write.
    EXPECT_EQ(send(creator, KxRM_WRITE), 0u);
    EXPECT_EQ(send(creator, KxRM_READ), 0u);
}

// A scene saved mid-run and loaded into a fresh object system expires its
// copies on time.
TEST_F(CreatorStoreTest, ASavedRunGoesOnAfterLoading) {
    run(1.0);
    ASSERT_EQ(births(), (std::vector<double>{0.375, 0.75}));
    const std::string bytes = saved(top);
    KxObjectDelete(top);
    send(held, KxRM_UNREF);
    top = held = nullptr;
    ASSERT_NO_FATAL_FAILURE(restart());
    top = load(bytes);
    ASSERT_NE(top, nullptr);
    creator = nullptr;
    for (int i = 0; KxOBJ c = KxObjChildAt(top, i); ++i)
        if (c->clid == KxCREATOR_CLID) creator = c;
    ASSERT_NE(creator, nullptr);
    ASSERT_EQ(births(), (std::vector<double>{0.375, 0.75}));
    step(1.5);
    EXPECT_EQ(births(), (std::vector<double>{0.75, 1.5})) << "0.375 expired";
}

// Creation, copies, saving and loading with each allocation failing in turn.
TEST_F(CreatorStoreTest, ShortOfMemory) {
    kxtest::each_allocation_failing([&] {
        KxOBJ o = KxObjectCreate(KxCREATOR_CLID, KxCRA_SpinChannel, "spin", KxTAG_END);
        if (!o) return false;
        auto copy = reinterpret_cast<KxOBJ>(send(o, KxRM_COPY));
        const bool ok = copy && word(copy, KxCRA_SpinChannel);
        if (copy) KxObjectDelete(copy);
        KxObjectDelete(o);
        return ok;
    });
    KxSetAttrs(creator, KxCRA_SpinChannel, "spin", KxTAG_END);
    kxtest::each_allocation_failing([&] {
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, "mem.obj", KxFA_Mode, "wb", KxTAG_END);
        if (!file) return false;
        const bool ok = KxObjectSave(creator, KxRA_FileObject, file, KxTAG_END) != 0;
        KxObjectDelete(file);
        return ok;
    });
    const std::string bytes = saved(creator);
    kxtest::each_allocation_failing([&] {
        KxOBJ o = load(bytes);
        if (!o) return false;
        const bool ok = word(o, KxCRA_SpinChannel) != 0;
        KxObjectDelete(o);
        return ok;
    });
}

// The library: the class announced to the plug-in registry and an empty
// list to the update registry.
TEST_F(CreatorTest, LibraryAnnouncesTheClass) {
    KxObjTraceClear();
    EXPECT_EQ(plugin_call("libkxcreator.so", "KxLibraryInit", &app), 1);
    EXPECT_EQ(kxtest::trace_lines(),
              (std::vector<std::string>{"19023 1347 \"Creator\" 0", "83011"}));
}

} // namespace
