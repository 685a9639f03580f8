// The one class definition: bases first, the guard set only once the class
// exists, the own-record test, and the freeing hook at the class's own
// free-class message.
#include "kxerrdb.h"
#include "kxregister.h"
#include "oops_fixture.h"

#include <string>
#include <vector>

namespace {

constexpr KxCLID kBase = 7020, kSub = 7021;

std::vector<std::string> &log() {
    static std::vector<std::string> l;
    return l;
}
int base_answer = 1;
int reg_a(KxAPP *) { log().push_back("a"); return 1; }
int reg_b(KxAPP *) { log().push_back("b"); return base_answer; }

kx::ClassRegistration base_registration{[](KxCLASS *record) {
    log().push_back("freeing " + std::to_string(record->object.clid));
}};
kx::ClassRegistration sub_registration;

KxTAGDATA base_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) base_registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}
KxTAGDATA sub_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) sub_registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

const KxERRORTEXT errors[] = {{7020500, "Base error", nullptr}};

int register_base(KxAPP *app, std::initializer_list<kx::RegisterFn> bases) {
    return base_registration.define(
        app, bases, errors,
        [](KxLOCALESTR *) { return KxClassCreate(KxROOT_CLID, kBase, base_dispatch, 8, KxTAG_END); },
        [](KxCLASS *cl) { log().push_back("after " + std::to_string(cl->object.clid)); });
}
int register_sub(KxAPP *app) {
    return sub_registration.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(kBase, kSub, sub_dispatch, 0, KxTAG_END);
    });
}

class RegisterTest : public OopsTest {
  protected:
    void SetUp() override {
        OopsTest::SetUp();
        log().clear();
        base_answer = 1;
    }
};

} // namespace

// Bases in order, the first 0 ends it; the error texts go in before the class
// (without the error database there is no class); a failure sets no guard,
// so the next call tries again, and once defined a call does nothing.
TEST_F(RegisterTest, DefineRegistersBasesErrorsThenTheClassOnce) {
    base_answer = 0;
    EXPECT_EQ(register_base(&app, {reg_a, reg_b, reg_a}), 0);
    EXPECT_EQ(log(), (std::vector<std::string>{"a", "b"}));
    base_answer = 1;
    log().clear();
    EXPECT_EQ(register_base(&app, {reg_a}), 0); // no error database yet
    EXPECT_FALSE(base_registration.registered());
    EXPECT_EQ(KxClassFind(kBase), nullptr);

    EXPECT_EQ(register_base(&app, {reg_a, KxRegisterErrorDatabaseClass, reg_b}), 1);
    EXPECT_EQ(log(), (std::vector<std::string>{"a", "a", "b", "after 7020"}));
    EXPECT_EQ(base_registration.record(), KxClassFind(kBase));
    EXPECT_EQ(register_base(&app, {reg_a}), 1);
    EXPECT_EQ(log().size(), 4u);
}

// A free-class message reaches the base's level of a subclass's record too:
// only the class's own record frees it.
TEST_F(RegisterTest, OnlyItsOwnRecordFreesTheClass) {
    ASSERT_EQ(register_base(&app, {KxRegisterErrorDatabaseClass}), 1);
    ASSERT_EQ(register_sub(&app), 1);
    KxOBJ sub = &sub_registration.record()->object, base = &base_registration.record()->object;
    KxOBJ instance = KxObjectCreate(kSub, KxTAG_END);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(base_registration.owns(base));
    EXPECT_FALSE(base_registration.owns(sub));
    EXPECT_FALSE(base_registration.owns(instance));
    EXPECT_FALSE(base_registration.owns(nullptr));
    KxObjectDelete(instance);

    KxSendMsgA(sub, KxRCM_FREECLASS, 0, 0, nullptr);
    EXPECT_FALSE(sub_registration.registered());
    EXPECT_TRUE(base_registration.registered());
    EXPECT_EQ(log(), (std::vector<std::string>{"after 7020"}));
    KxSendMsgA(base, KxRCM_FREECLASS, 0, 0, nullptr);
    EXPECT_FALSE(base_registration.registered());
    EXPECT_FALSE(base_registration.owns(base));
    EXPECT_EQ(log(), (std::vector<std::string>{"after 7020", "freeing 7020"}));
}
