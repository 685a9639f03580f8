// The error database and the register functions of the file, IFF and
// error-database classes.
#include "file_fixture.h"

#include <string>

namespace {

KxTAGDATA enter(KxULONG number, const char *text) {
    return KxSendClassMsgA(KxERRDB_CLID, KxEDM_REGISTERERROR, number, 0,
                           reinterpret_cast<KxTAG *>(const_cast<char *>(text)));
}

const char *look_up(KxULONG number) {
    return reinterpret_cast<const char *>(KxSendClassMsgA(
        KxERRDB_CLID, KxEDM_GETERRORSTRING, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{number})));
}

struct ErrDbTest : OopsTest {
    void SetUp() override {
        OopsTest::SetUp();
        ASSERT_EQ(KxRegisterErrorDatabaseClass(&app), 1);
    }
};

} // namespace

TEST_F(ErrDbTest, LaterTextReplacesEarlierAndUnknownNumbersHaveNone) {
    EXPECT_EQ(enter(5500, "first"), 1u);
    EXPECT_EQ(enter(5500, "second"), 1u);
    EXPECT_STREQ(look_up(5500), "second");
    EXPECT_EQ(look_up(5501), nullptr);
    EXPECT_EQ(look_up(0), nullptr);
}

// 45 numbers take the table through two growth steps of 20; every text
// survives each move, and the texts are the callers' pointers.
TEST_F(ErrDbTest, GrowsInStepsKeepingEveryEntry) {
    static std::string texts[45];
    for (int i = 0; i < 45; ++i) {
        texts[i] = "text " + std::to_string(i);
        ASSERT_EQ(enter(1000 + i, texts[i].c_str()), 1u) << i;
    }
    for (int i = 0; i < 45; ++i) EXPECT_EQ(look_up(1000 + i), texts[i].c_str()) << i;
}

TEST_F(ErrDbTest, SecondRegistrationKeepsClassAndTable) {
    KxCLASS *first = KxClassFind(KxERRDB_CLID);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->object.name, "kxerrdb");
    EXPECT_STREQ(first->organization, "Tarnwell");
    EXPECT_STREQ(first->libraryname, "kxkernel");
    enter(7, "kept");
    EXPECT_EQ(KxRegisterErrorDatabaseClass(&app), 1);
    EXPECT_EQ(KxClassFind(KxERRDB_CLID), first);
    EXPECT_STREQ(look_up(7), "kept");
}

// The end of the object system frees the table; a new object system
// registers the class again and starts with an empty table.
TEST_F(ErrDbTest, FreedWithItsClassAndRegisteredAgainAfterwards) {
    enter(7, "old");
    KxOopsFree(&app);
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    EXPECT_EQ(KxClassFind(KxERRDB_CLID), nullptr);
    ASSERT_EQ(KxRegisterErrorDatabaseClass(&app), 1);
    EXPECT_NE(KxClassFind(KxERRDB_CLID), nullptr);
    EXPECT_EQ(look_up(7), nullptr);
}

// A registration that fails leaves nothing behind that would make a later
// call answer 1 without the class: the next call tries again.
TEST(Registration, FailureIsTriedAgain) {
    using Register = int (*)(KxAPP *);
    const struct {
        Register reg;
        KxCLID id;
    } cases[] = {{KxRegisterErrorDatabaseClass, KxERRDB_CLID},
                 {KxRegisterFileClass, KxFILE_CLID},
                 {KxRegisterIFFClass, KxIFF_CLID}};
    for (const auto &c : cases) {
        KxAPP app{};
        KxApplicationContext = nullptr; // no class table: every class creation fails
        EXPECT_EQ(c.reg(&app), 0) << c.id;
        EXPECT_EQ(c.reg(&app), 0) << c.id;
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        EXPECT_EQ(c.reg(&app), 1) << c.id;
        EXPECT_NE(KxClassFind(c.id), nullptr) << c.id;
        KxOopsFree(&app);
        KxRegisterClient(nullptr);
    }
}

// The IFF class needs the file class: when class 5 is taken by another
// class, the IFF class is not registered, and says so on every call.
TEST_F(OopsTest, IffClassNeedsTheFileClass) {
    ASSERT_NE(level(0, KxFILE_CLID), nullptr);
    EXPECT_EQ(KxRegisterIFFClass(&app), 0);
    EXPECT_EQ(KxRegisterIFFClass(&app), 0);
    EXPECT_EQ(KxClassFind(KxIFF_CLID), nullptr);
}

// Each class's texts reach the database when the class is registered.
TEST_F(FileTest, FileAndIffTextsAreRegistered) {
    EXPECT_STREQ(look_up(KxFERR_NONE), "No error");
    EXPECT_STREQ(look_up(KxFERR_UNKNOWN), "Unknown system error");
    EXPECT_STREQ(look_up(KxIFFERR_NOTIFF), "%s is not Tarnwell4D IFF File");
    EXPECT_STREQ(look_up(KxIFFERR_NOTV4), "%s is not Tarnwell4D File");
    EXPECT_EQ(error_text(KxIFFERR_NOTV4, "scene.kxd"), "scene.kxd is not Tarnwell4D File");
    EXPECT_STREQ(look_up(KxIFFERR_CORRUPTED), "%s file is corrupted");
}

// A keyed error takes the text that the opened locale table holds under its
// key, wherever the entry stands; without an entry (or a text) the built-in
// text serves.  Entries without a key are registered as they are.
TEST_F(ErrDbTest, KeyedErrorsTakeTheirTranslationByKey) {
    const KxERRORTEXT errors[] = {
        {800, "built-in one", "One"}, {801, "built-in two", "Two"}, {802, "plain", nullptr}};
    KxLOCALESTR opened[] = {{"Two", "zwei", 0}, {"Plain", "not me", 0}, {"One", nullptr, 0}};
    EXPECT_EQ(KxRegisterLocaleErrorTexts(errors, 3, opened, 3), 1);
    EXPECT_STREQ(look_up(800), "built-in one");
    EXPECT_STREQ(look_up(801), "zwei");
    EXPECT_STREQ(look_up(802), "plain");
}

// Which texts may be used as formats for which arguments.
TEST(FormatFits, OnlyTheCallersConversionsInTheirOrder) {
    const struct {
        const char *text, *signature;
        int fits;
    } cases[] = {
        {"No error", "%s", 1},           {"%s is gone", "%s", 1},
        {"100%% of %s", "%s", 1},        {"", "", 1},
        {"%s and %s", "%s", 0},          {"%d items", "%s", 0},
        {"%n", "%s", 0},                 {"%*s", "%s", 0},
        {"%.*s", "%s", 0},               {"%ls", "%s", 0},
        {"%s %d", "%s%d", 1},            {"%d %s", "%s%d", 0},
        {"%-20.5s|", "%s", 1},           {"%ld", "%d", 0},
        {"%ld", "%ld", 1},               {"%x", "%u", 1},
        {"%q", "%s", 0},                 {"cut %", "%s", 0},
        {"%s", nullptr, 0},              {"plain", nullptr, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KxFormatFits(c.text, c.signature), c.fits) << c.text << " / "
                                                              << (c.signature ? c.signature : "null");
    EXPECT_EQ(KxFormatFits(nullptr, "%s"), 0);
}
