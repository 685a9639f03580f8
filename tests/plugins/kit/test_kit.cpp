// The plug-in kit: the kinds of step a library's initialisation is made
// of, its catalogue, and the shape of a register function.
#include "oops_fixture.h"
#include "kxplugin.h"
#include "kxsystem.h"

#include <string>
#include <vector>

using namespace kx::plugin;

namespace {

// Log shared by the register functions, the registry class and the tests, in the order things ran.
// Free functions have no fixture to write to, so it is a static behind a function; SetUp empties
// it for each test.
std::vector<std::string> &calls() {
    static std::vector<std::string> c;
    return c;
}

// Zero stands for a failed registration. Tests change these to steer the steps, and SetUp puts
// both back to 1.
int answer_a = 1, answer_b = 1;
int reg_a(KxAPP *) {
    calls().push_back("a");
    return answer_a;
}
int reg_b(KxAPP *) {
    calls().push_back("b");
    return answer_b;
}

// A registry class that records each class message and answers p1.
KxTAGDATA registry_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    // The message number is built from the class's own id, so one dispatcher can serve a registry
    // of whatever id.
    if (msg == KxMSGNUM(cl->object.clid, 0)) {
        std::string text = "msg " + std::to_string(cl->object.clid) + " " + std::to_string(p1) +
                           " " + std::to_string(p2) + " ";
        // The tag argument carries a C string here, not a tag list, so a step that sends message 0
        // to this class must give a text or a pointer to characters.
        text += reinterpret_cast<const char *>(tags);
        calls().push_back(text);
        return p1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxLOCALESTR kit_texts[] = {{"Fmt", "Format", 0}, {"Other", "Other text", 0}};
const char kPointerText[] = "pointer";

class FrameTest : public OopsTest {
  protected:
    // The 2 is the row count of kit_texts and must change with it.
    Library library{"kxtestfmt", "plugin", kit_texts, 2};

    void SetUp() override {
        OopsTest::SetUp();
        calls().clear();
        answer_a = answer_b = 1;
    }
    void TearDown() override {
        // Closes a catalogue the test left open, before the base fixture is taken down.
        library.free(&app, 0);
        OopsTest::TearDown();
    }
    static void registry(KxCLID id) {
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_NE(KxClassCreate(KxROOT_CLID, id, registry_dispatch, 0, KxTAG_END), nullptr);
    }
};

} // namespace

TEST_F(FrameTest, StepsOfMissingClassesAreLeftOut) {
    level(KxROOT_CLID, 7001);
    // Only 7001 exists. A skipped step does not count as failed: the row for 7002 carries 0, yet
    // init still answers 1.
    const Step steps[] = {
        probe_register(7001, reg_a, 0),
        probe_register(7002, reg_b, 0),
        open_catalogue(7003),
        announce(7004, KxMSGNUM(7004, 0), value(1), value(2), text(0)),
    };
    EXPECT_EQ(library.init(&app, steps), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"a"});
    EXPECT_FALSE(library.catalogue_open());
}

TEST_F(FrameTest, AFailedRegistrationEndsWithTheRowsValue) {
    level(KxROOT_CLID, 7001);
    answer_a = 0;
    // reg_a answers 0, so init ends with that row's 0 and reg_b is not reached.
    const Step first_essential[] = {probe_register(7001, reg_a, 0), probe_register(7001, reg_b)};
    EXPECT_EQ(library.init(&app, first_essential), 0);
    // reg_b answers 1 and the steps go on; reg_a then fails and its row's 1 becomes the result, so
    // the last row is not run.
    const Step later[] = {probe_register(7001, reg_b, 1), probe_register(7001, reg_a, 1),
                          probe_register(7001, reg_b)};
    EXPECT_EQ(library.init(&app, later), 1);
    // Without a value in the row a failure is passed over, and reg_b still runs.
    const Step ignored[] = {probe_register(7001, reg_a), probe_register(7001, reg_b)};
    EXPECT_EQ(library.init(&app, ignored), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"a", "b", "a", "a", "b"}));
}

TEST_F(FrameTest, RequireEndsWhenTheClassIsMissing) {
    const Step steps[] = {require(7005), open_catalogue()};
    EXPECT_EQ(library.init(&app, steps), 1);
    EXPECT_FALSE(library.catalogue_open());
    // The second argument replaces the result of 1 that a missing class gives otherwise.
    const Step flc[] = {require(7005, 0)};
    EXPECT_EQ(library.init(&app, flc), 0);
}

TEST_F(FrameTest, AnnouncementsCarryWordsPointersAndCatalogueTexts) {
    registry(7004);
    // The registry answers p1, so value(0) in the fourth step counts as a failure and ends init
    // with that row's 1. The fifth step is never sent, which leaves three entries in the log.
    const Step steps[] = {
        open_catalogue(),
        announce(7004, KxMSGNUM(7004, 0), value(553), value(0), text(0)),
        announce(7004, KxMSGNUM(7004, 0), value(2), value(3), pointer(kPointerText)),
        announce(7004, KxMSGNUM(7004, 0), value(0), value(0), text(1), 1),
        announce(7004, KxMSGNUM(7004, 0), value(9), value(0), text(1)),
    };
    EXPECT_EQ(library.init(&app, steps), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"msg 7004 553 0 Format", "msg 7004 2 3 pointer",
                                                 "msg 7004 0 0 Other text"}))
        << "a zero answer ended the steps with the row's value";
    EXPECT_EQ(KxLocaleOpenCount("kxtestfmt", "plugin"), 1);
}

// An announcement of a class is made only while that class is registered.
TEST_F(FrameTest, AClassIsAnnouncedOnlyWhenItIsRegistered) {
    registry(7004);
    // 7006 is the class that must exist and 7004 the one that gets the message. 7004 is there in
    // both runs, so 7006 alone decides.
    const Step steps[] = {
        announce_class(7006, 7004, KxMSGNUM(7004, 0), value(7006), value(0), pointer(kPointerText)),
    };
    EXPECT_EQ(library.init(&app, steps), 1);
    EXPECT_TRUE(calls().empty());
    level(KxROOT_CLID, 7006);
    EXPECT_EQ(library.init(&app, steps), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"msg 7004 7006 0 pointer"});
}

// The catalogue opens once, however many steps ask, and closing it forgets
// the handle: a later initialisation opens it again, a second free closes
// nothing.
TEST_F(FrameTest, TheCatalogueOpensOnceAndIsForgottenWhenClosed) {
    const Step steps[] = {open_catalogue(), open_catalogue()};
    EXPECT_STREQ(library.text(0), "Format") << "the built-in text while closed";
    EXPECT_EQ(library.init(&app, steps), 1);
    EXPECT_EQ(KxLocaleOpenCount("kxtestfmt", "plugin"), 1);
    EXPECT_STREQ(library.text(1), "Other text");
    // Index 2 is one past the last row: the answer is an empty string, not null.
    EXPECT_STREQ(library.text(2), "");
    // free hands back the value it was given.
    EXPECT_EQ(library.free(&app, 7), 7);
    EXPECT_FALSE(library.catalogue_open());
    EXPECT_EQ(KxLocaleOpenCount("kxtestfmt", "plugin"), 0);
    EXPECT_EQ(library.init(&app, steps), 1);
    EXPECT_EQ(KxLocaleOpenCount("kxtestfmt", "plugin"), 1);
}

TEST_F(FrameTest, ReturnRegisterAndOwnSteps) {
    level(KxROOT_CLID, 7001);
    answer_a = 0;
    // The row for 7002 is skipped as its class is missing. The row for 7001 ends init with
    // whatever reg_a answers, here 0, so the third step is not reached.
    const Step ret[] = {return_register(7002, reg_b), return_register(7001, reg_a),
                        probe_register(7001, reg_b)};
    EXPECT_EQ(library.init(&app, ret), 0);
    // A step of the library's own continues by answering kGoOn; another answer, here 5, ends init
    // and is its result. What earlier steps did stays done, so the catalogue remains open.
    const Step own[] = {call([](KxAPP *, Library &l) {
                            l.open_catalogue(nullptr);
                            return kGoOn;
                        }),
                        call([](KxAPP *, Library &) { return 5; }), probe_register(7001, reg_b)};
    EXPECT_EQ(library.init(&app, own), 5);
    EXPECT_TRUE(library.catalogue_open());
    EXPECT_EQ(calls(), std::vector<std::string>{"a"});
}

namespace {

kx::ClassRegistration registration;
// SetUp does not reset this count, so the test that reads it sets it to 0 first.
int after_calls;

KxTAGDATA own_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags) {
    // The registration is static and outlives the class, so it has to be told when the class is
    // freed.
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// reg_a and reg_b stand in the place of the bases: the class is created only when both answer
// nonzero, and the last function runs after a successful creation.
int register_own(KxAPP *app) {
    return registration.define(
        app, {reg_a, reg_b}, {},
        [](KxLOCALESTR *) { return KxClassCreate(KxROOT_CLID, 7010, own_dispatch, 8, KxTAG_END); },
        [](KxCLASS *) { ++after_calls; });
}

} // namespace

// Bases first, in order; any failure leaves the class unregistered, and the
// next call tries again; once registered, a call does nothing.
TEST_F(FrameTest, ARegisterFunctionTriesAgainAfterAFailure) {
    after_calls = 0;
    answer_b = 0;
    EXPECT_EQ(register_own(&app), 0);
    EXPECT_EQ(KxClassFind(7010), nullptr);
    answer_b = 1;
    EXPECT_EQ(register_own(&app), 1);
    EXPECT_NE(KxClassFind(7010), nullptr);
    EXPECT_EQ(register_own(&app), 1);
    EXPECT_EQ(after_calls, 1);
    // The first call stops at reg_b's 0, the second runs both bases again and creates the class,
    // and the third adds nothing: four entries, and one call of the last function.
    EXPECT_EQ(calls(), (std::vector<std::string>{"a", "b", "a", "b"}));
}
