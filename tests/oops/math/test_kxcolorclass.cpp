// The colour class: its attribute on creation, set and get, copies and
// assignment, the stored form behind the object header, and registration
// that is tried again after a failure and made anew in each object system.
#include "file_fixture.h"

#include <string>
#include <vector>

using kxtest::be32;
using kxtest::hex;
using kxtest::pair;
using kxtest::read_file;
using kxtest::write_file;

namespace {

bool same(const KxCOLOR &a, const KxCOLOR &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

KxCOLOR colour_of(KxOBJ obj) {
    KxCOLOR c{-9, -9, -9, -9};
    EXPECT_EQ(KxGetAttrs(obj, KxCOLA_Color, &c, KxTAG_END), 0u);
    return c;
}

struct ColorClassTest : FileTest {
    void SetUp() override {
        FileTest::SetUp();
        ASSERT_EQ(KxRegisterColorClass(&app), 1);
    }

    static KxTAGDATA save(KxOBJ obj, const char *path) {
        KxOBJ f = open(path, "wb");
        if (!f) return 0;
        KxTAGDATA ok = KxObjectSave(obj, KxRA_FileObject, f, KxTAG_END);
        KxObjectDelete(f);
        return ok;
    }

    // The loaded object, and the file's error number after the load.
    static KxOBJ load(const char *path, KxOBJ into = nullptr, KxULONG *error = nullptr) {
        KxOBJ f = open(path, "rb");
        if (!f) return nullptr;
        KxOBJ obj = KxObjectLoad(into, KxRA_FileObject, f, KxTAG_END);
        if (error) *error = error_of(f);
        KxObjectDelete(f);
        return obj;
    }
};

const KxCOLOR kRed{1, 0, 0, 0.5};

} // namespace

TEST_F(ColorClassTest, ClassRecord) {
    KxCLASS *cl = KxClassFind(KxCOLOR_CLID);
    ASSERT_NE(cl, nullptr);
    EXPECT_STREQ(cl->object.name, "kxcolor");
    ASSERT_NE(cl->super, nullptr);
    EXPECT_EQ(cl->super->object.clid, KxROOT_CLID);
    EXPECT_EQ(cl->instancesize, sizeof(KxCOLOR));
    EXPECT_EQ(KxRegisterColorClass(&app), 1);
    EXPECT_EQ(KxClassFind(KxCOLOR_CLID), cl);
}

TEST_F(ColorClassTest, AttributeOnCreationSetAndGet) {
    KxOBJ blank = KxObjectCreate(KxCOLOR_CLID, KxTAG_END);
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(same(colour_of(blank), KxCOLOR{0, 0, 0, 0}));

    KxOBJ red = KxObjectCreate(KxCOLOR_CLID, KxRA_Name, "red", KxCOLA_Color, &kRed, KxTAG_END);
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(same(colour_of(red), kRed));
    EXPECT_STREQ(red->name, "red");

    const KxCOLOR grey{0.5, 0.5, 0.5, 1};
    EXPECT_EQ(KxSetAttrs(blank, KxCOLA_Color, &grey, KxTAG_END), 0u);
    EXPECT_TRUE(same(colour_of(blank), grey));

    // Null addresses pass nothing either way.
    EXPECT_EQ(KxSetAttrs(blank, KxCOLA_Color, nullptr, KxTAG_END), 0u);
    EXPECT_EQ(KxGetAttrs(blank, KxCOLA_Color, nullptr, KxTAG_END), 0u);
    KxOBJ from_null = KxObjectCreate(KxCOLOR_CLID, KxCOLA_Color, nullptr, KxTAG_END);
    ASSERT_NE(from_null, nullptr);
    EXPECT_TRUE(same(colour_of(blank), grey));
    EXPECT_TRUE(same(colour_of(from_null), KxCOLOR{0, 0, 0, 0}));
    EXPECT_TRUE(reports().empty());

    // The root's attributes in the same list still reach it.
    KxTAGDATA name = 0;
    KxCOLOR out{};
    EXPECT_EQ(KxGetAttrs(red, KxRA_Name, &name, KxCOLA_Color, &out, KxTAG_END), 0u);
    EXPECT_STREQ(reinterpret_cast<const char *>(name), "red");
    EXPECT_TRUE(same(out, kRed));

    KxObjectDelete(blank);
    KxObjectDelete(red);
    KxObjectDelete(from_null);
}

// A tag nobody answers is the result, reported by the root with the colour
// class's id; the colour in the same list is still taken.
TEST_F(ColorClassTest, UnansweredTagIsTheResultAndTheColourIsStillSet) {
    KxOBJ obj = KxObjectCreate(KxCOLOR_CLID, KxTAG_END);
    ASSERT_NE(obj, nullptr);
    const KxULONG stray = KxATTRNUM(KxCOLOR_CLID, 7);
    KxTAG list[] = {{KxCOLA_Color, kx::word(&kRed)}, {stray, 1}, {KxTAG_END, 0}};
    EXPECT_EQ(KxSendMsgA(obj, KxRM_SET, 0, 0, list), kx::word(&list[1]));
    EXPECT_TRUE(same(colour_of(obj), kRed));
    EXPECT_EQ(texts(), std::vector<std::string>{"Undefined Attribute: 646:646507"});
    KxObjectDelete(obj);
}

TEST_F(ColorClassTest, CopyAndAssignCarryTheColour) {
    KxOBJ red = KxObjectCreate(KxCOLOR_CLID, KxRA_Name, "red", KxCOLA_Color, &kRed, KxTAG_END);
    ASSERT_NE(red, nullptr);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(red, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(same(colour_of(copy), kRed));
    const KxCOLOR blue{0, 0, 1, 1};
    KxSetAttrs(red, KxCOLA_Color, &blue, KxTAG_END);
    EXPECT_TRUE(same(colour_of(copy), kRed)); // its own colour

    KxOBJ other = KxObjectCreate(KxCOLOR_CLID, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(other, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(red)), 1u);
    EXPECT_TRUE(same(colour_of(other), blue));

    // From an object of another class: refused, nothing copied.
    ASSERT_NE(level(KxROOT_CLID, 700), nullptr);
    KxOBJ stranger = KxObjectCreate(700, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(other, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(stranger)), 0u);
    EXPECT_EQ(KxSendMsgA(other, KxRM_ASSIGN, 0, 0, nullptr), 0u);
    KxCLASS *record = KxClassFind(KxCOLOR_CLID);
    EXPECT_EQ(KxSendMsgA(other, KxRM_ASSIGN, 0, 0, reinterpret_cast<KxTAG *>(record)), 0u);
    EXPECT_TRUE(same(colour_of(other), blue));
    EXPECT_TRUE(reports().empty());
    for (KxOBJ o : {red, copy, other, stranger}) KxObjectDelete(o);
}

// The stored object: the header, then the four doubles and nothing else.
TEST_F(ColorClassTest, SavedAndLoadedBehindTheObjectHeader) {
    KxOBJ red = KxObjectCreate(KxCOLOR_CLID, KxRA_Name, "Red", KxCOLA_Color, &kRed, KxTAG_END);
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(save(red, "red.obj"), 1u);
    EXPECT_EQ(hex(read_file("red.obj")),
              hex(be32(646) + pair(646, 0) + pair(0, 0) + std::string("Red", 4) +
                  kxtest::be_doubles({1, 0, 0, 0.5})));

    KxOBJ back = load("red.obj");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->clid, KxCOLOR_CLID);
    EXPECT_STREQ(back->name, "Red");
    EXPECT_TRUE(same(colour_of(back), kRed));

    // Into a given object.
    KxOBJ given = KxObjectCreate(KxCOLOR_CLID, KxTAG_END);
    EXPECT_EQ(load("red.obj", given), given);
    EXPECT_TRUE(same(colour_of(given), kRed));
    EXPECT_TRUE(reports().empty());
    for (KxOBJ o : {red, back, given}) KxObjectDelete(o);
}

// A stored colour cut short: the load fails with the file's end-of-file
// number, and an object given to read into keeps its colour whole.
TEST_F(ColorClassTest, TruncatedColourFailsTheLoad) {
    const std::string header = be32(646) + pair(646, 0) + pair(0, 0) + std::string("", 1);
    write_file("cut.obj", header + kxtest::be_doubles({0.25, 0.5, 0.75}));
    KxULONG error = 0;
    EXPECT_EQ(load("cut.obj", nullptr, &error), nullptr);
    EXPECT_EQ(error, KxFERR_TRUNCATED);

    const KxCOLOR grey{0.5, 0.5, 0.5, 1};
    KxOBJ given = KxObjectCreate(KxCOLOR_CLID, KxCOLA_Color, &grey, KxTAG_END);
    EXPECT_EQ(load("cut.obj", given, &error), nullptr);
    EXPECT_EQ(error, KxFERR_TRUNCATED);
    EXPECT_TRUE(same(colour_of(given), grey));
    KxObjectDelete(given);
}

// The load compares the stored version of the object's own class only; the
// colour level refuses a newer colour form stored below a subclass.
TEST_F(ColorClassTest, NewerColourFormBelowASubclassIsRefused) {
    ASSERT_NE(level(KxCOLOR_CLID, 700), nullptr);
    KxOBJ obj = KxObjectCreate(700, KxCOLA_Color, &kRed, KxTAG_END);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(save(obj, "sub.obj"), 1u);
    std::string bytes = read_file("sub.obj");
    const std::string stored = be32(700) + pair(700, 0) + pair(646, 0) + pair(0, 0);
    ASSERT_EQ(bytes.substr(0, stored.size()), stored);
    KxOBJ back = load("sub.obj");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(same(colour_of(back), kRed));
    KxObjectDelete(back);

    bytes.replace(0, stored.size(), be32(700) + pair(700, 0) + pair(646, 1) + pair(0, 0));
    write_file("newer.obj", bytes);
    EXPECT_EQ(load("newer.obj"), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Need Newer Version:646"});
    KxObjectDelete(obj);
}

// The file class's buffer messages are not the colour's: they reach the root
// as undefined methods and move nothing.
TEST_F(ColorClassTest, BufferMessagesAreUndefined) {
    KxOBJ obj = KxObjectCreate(KxCOLOR_CLID, KxTAG_END);
    KxOBJ f = open("none.bin", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(KxSendMsgA(obj, KxFM_WRITE, 0, 0, reinterpret_cast<KxTAG *>(f)), 0u);
    EXPECT_EQ(KxSendMsgA(obj, KxFM_READ, 0, 0, reinterpret_cast<KxTAG *>(f)), 0u);
    KxObjectDelete(f);
    EXPECT_EQ(read_file("none.bin"), "");
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Undefined Method 646:5005", "Undefined Method 646:5000"}));
    KxObjectDelete(obj);
}

// ---------------------------------------------------------------------------
// Registration

using ColorRegistrationTest = OopsTest;

// A failed registration leaves nothing set: the next call tries again.
TEST_F(ColorRegistrationTest, FailureIsTriedAgain) {
    // An object system without the root class: no superclass to build on.
    KxOopsFree(&app);
    ASSERT_TRUE(KxOopsInit(&app));
    EXPECT_EQ(KxRegisterColorClass(&app), 0);
    EXPECT_EQ(KxClassFind(KxCOLOR_CLID), nullptr);
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    EXPECT_EQ(KxRegisterColorClass(&app), 1);
    EXPECT_NE(KxClassFind(KxCOLOR_CLID), nullptr);
}

// Freeing the object system forgets the class: the next system gets it anew.
TEST_F(ColorRegistrationTest, EachObjectSystemRegistersItAnew) {
    ASSERT_EQ(KxRegisterColorClass(&app), 1);
    ASSERT_NE(KxClassFind(KxCOLOR_CLID), nullptr);
    KxOopsFree(&app);
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    EXPECT_EQ(KxClassFind(KxCOLOR_CLID), nullptr);
    EXPECT_EQ(KxRegisterColorClass(&app), 1);
    KxCLASS *cl = KxClassFind(KxCOLOR_CLID);
    ASSERT_NE(cl, nullptr);
    KxOBJ obj = KxObjectCreate(KxCOLOR_CLID, KxCOLA_Color, &kRed, KxTAG_END);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(same(colour_of(obj), kRed));
    KxObjectDelete(obj);
}
