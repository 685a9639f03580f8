// The choice button: sized for its widest label, showing the current one,
// its menu of entries, choosing from the menu and by ordinal, images, helps,
// short arrays, failed creations and what it lets go.
#include "gadgets_fixture.h"

#include <cstring>

using namespace wtest;

namespace {

// The tests build a choice button from null-terminated arrays of labels, image names and helps,
// then read back what it shows through attribute gets. They drive it from two sides: test messages
// sent to its menu, which report to a target, and direct sets of the ordinal, which do not. The
// fixture makes a font before each test and deletes it before the base teardown runs. The items
// helper copies the menu's entry array so that a test can index it, and label_width gives the
// expected text width. Instance counts and a census of live objects, taken around creations and
// deletions, show that menus, icons and half-built buttons are released.
struct MxButtonTest : GadgetsTest {
    KxOBJ font = nullptr;
    void SetUp() override {
        GadgetsTest::SetUp();
        font = KxObjectCreate(KxFONT_CLID, KxTAG_END);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        KxObjectDelete(font);
        GadgetsTest::TearDown();
    }
    // Gives an empty vector when the button has no menu, so callers assert the size before they
    // index. The entries are copied, but the label and image pointers in them still refer to what
    // the menu uses and are good only while that lives.
    static std::vector<KxMENUITEM> items(KxOBJ button) {
        auto menu = reinterpret_cast<KxOBJ>(get(button, KxOGA_Menu));
        std::vector<KxMENUITEM> out;
        if (!menu) return out;
        auto *it = reinterpret_cast<const KxMENUITEM *>(get(menu, KxMNA_Items));
        for (KxTAGDATA i = 0; i < get(menu, KxMNA_Count); ++i)
            out.push_back(it[i]);
        return out;
    }
    // Assumes one fixed width per character: "abc" gives 3 * KxFONT_FALLBACK_WIDTH. The gadget's
    // own margins are not in it.
    static KxLONG label_width(const char *label) {
        return static_cast<KxLONG>(std::strlen(label)) * KxFONT_FALLBACK_WIDTH;
    }
};

} // namespace

TEST_F(MxButtonTest, SizedForTheWidestLabelShowingTheCurrentOne) {
    const char *const labels[] = {"Red", "Blue", "Magenta", nullptr};
    KxOBJ t = target();
    KxTAG tags[] = {{KxCHA_Labels, w(labels)}, {KxWGA_Font, w(font)},
                    {KxGDA_Label, w("caller's")}, {KxWGA_Target, w(t)},
                    {KxWGA_TargetAttr, kTargetValue}, {KxTAG_END, 0}};
    // The array form of the call is used so that the tags can be examined afterwards. The label
    // passed in tags[2] loses against the choices: the button shows "Red", not "caller's".
    KxOBJ b = KxObjectCreateA(KxMXBUTTON_CLID, tags);
    ASSERT_NE(b, nullptr);
    // The caller's list is not written.
    EXPECT_STREQ(reinterpret_cast<const char *>(tags[2].value), "caller's");
    // The gadget took the size of "Magenta" and shows "Red".
    const KxLONG width = sget(b, KxWGA_MinWidth);
    EXPECT_STREQ(text(b, KxGDA_Label), "Red");
    // A plain gadget with the longest label gives the reference width, so the test need not know
    // the margins. It gets no font, so the comparison relies on its text measuring the same as in
    // the fixture's font.
    KxOBJ magenta = KxObjectCreate(KxOSGADGET_CLID, KxGDA_Label, "Magenta", KxTAG_END);
    EXPECT_EQ(width, sget(magenta, KxWGA_MinWidth));
    KxObjectDelete(magenta);
    // One menu entry per label.
    std::vector<KxMENUITEM> menu = items(b);
    ASSERT_EQ(menu.size(), 3u);
    for (KxTAGDATA n = 0; n < 3; ++n) {
        EXPECT_EQ(menu[n].kind, KxMENUITEM_ENTRY);
        // Both sides are char pointers, so this compares addresses: the menu carries the caller's
        // strings, not copies, and they must outlive it.
        EXPECT_EQ(menu[n].label, labels[n]);
        EXPECT_EQ(menu[n].message, static_cast<KxTAGDATA>(KxMBM_MENUSELECT));
        EXPECT_EQ(menu[n].argument, n);
        EXPECT_EQ(menu[n].image, nullptr);
    }
    auto m = reinterpret_cast<KxOBJ>(get(b, KxOGA_Menu));
    EXPECT_EQ(get(m, KxMNA_Owner), w(b));
    EXPECT_EQ(get(m, KxMNA_Popup), 1u);
    // One reference means the button alone keeps the menu, which is why deleting the button is
    // enough to bring the menu count to 0 below.
    EXPECT_EQ(refs(m), 1u);

    // Choosing from the menu shows and reports the entry; choosing it again
    // reports nothing until the button notifies always.
    send(m, KxMNM_TESTCHOOSE, 2);
    EXPECT_STREQ(text(b, KxGDA_Label), "Magenta");
    EXPECT_EQ(sget(b, KxCHA_Ordinal), 2);
    EXPECT_EQ(target_log().values, std::vector<intptr_t>{2});
    send(m, KxMNM_TESTCHOOSE, 2);
    EXPECT_EQ(target_log().values.size(), 1u);
    // Entry 2 is already current, so the next choice changes nothing. It is reported because of
    // this attribute, and the log grows from {2} to {2, 2}.
    KxSetAttrs(b, KxGDA_AlwaysNotify, 1, KxTAG_END);
    EXPECT_EQ(get(b, KxGDA_AlwaysNotify), 1u);
    send(m, KxMNM_TESTCHOOSE, 2);
    EXPECT_EQ(target_log().values, (std::vector<intptr_t>{2, 2}));

    // By ordinal: no report; -1 and beyond the choices change no display.
    struct Case {
        KxLONG ordinal;
        const char *shown;
    } cases[] = {{0, "Red"}, {-1, "Red"}, {3, "Red"}, {1, "Blue"}, {0, "Red"}};
    // The cases share one button, so their order matters: -1 and 3 are set while "Red" shows and
    // must leave it there. The ordinal itself is stored even when it names no choice, so it reads
    // back as -1 or 3.
    for (const Case &c : cases) {
        KxSetAttrs(b, KxCHA_Ordinal, c.ordinal, KxTAG_END);
        EXPECT_EQ(sget(b, KxCHA_Ordinal), c.ordinal);
        EXPECT_STREQ(text(b, KxGDA_Label), c.shown);
    }
    // The two reports are those of the menu choices; five sets of the ordinal added none.
    EXPECT_EQ(target_log().values.size(), 2u);
    KxObjectDelete(b);
    EXPECT_EQ(instances(KxMENU_CLID), 0u);
    KxObjectDelete(t);
    EXPECT_TRUE(reports().empty());
}

TEST_F(MxButtonTest, OrdinalsHelpsAndTheFirstOfEqualWidths) {
    const char *const labels[] = {"abc", "xyz", "de", nullptr};
    // One help for three labels: ordinal 1 meets the terminator and gets no help, and ordinal 2
    // must not be looked up beyond it.
    const char *const helps[] = {"first", nullptr};
    // Ordinals -1 and 5 name no choice, so a new button shows the first label and its help while
    // still reading back the ordinal it was given. A help passed by the caller goes before the
    // array, as "mine" does for ordinal 2.
    struct Case {
        KxLONG ordinal;
        const char *help; // 21513 given
        const char *shown, *shown_help;
    } cases[] = {
        {-1, nullptr, "abc", "first"},
        {5, nullptr, "abc", "first"},
        {1, nullptr, "xyz", nullptr},
        {2, "mine", "de", "mine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ordinal);
        KxOBJ window = KxObjectCreate(KxWINDOW_CLID, KxWGA_Font, font, KxTAG_END);
        // The ignored tag leaves the help out of the list altogether when a case has none, which
        // differs from giving a null help. The button gets no font of its own.
        KxOBJ b = KxObjectCreate(KxMXBUTTON_CLID, KxWGA_Parent, window, KxCHA_Labels, labels,
                                 KxCHA_Helps, helps, KxCHA_Ordinal, c.ordinal,
                                 c.help ? KxGDA_Help : KxTAG_IGNORE, c.help,
                                 KxTAG_END);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(sget(b, KxCHA_Ordinal), c.ordinal);
        EXPECT_STREQ(text(b, KxGDA_Label), c.shown);
        EXPECT_STREQ(text(b, KxGDA_Help), c.shown_help);
        // "abc" and "xyz" are equally wide: the first sized the button (the
        // parent's font measured them).
        EXPECT_EQ(sget(b, KxWGA_MinWidth), label_width("abc") + 2 * 4);
        // Deleting the parent takes the button with it, as the instance count after the loop
        // confirms.
        KxObjectDelete(window);
    }
    EXPECT_EQ(instances(KxMXBUTTON_CLID), 0u);
}

TEST_F(MxButtonTest, ImagesAndFewerImageNamesThanLabels) {
    const char *const images[] = {"a.xpm", "b.xpm", nullptr};
    const char *const labels[] = {"A", "B", "C", nullptr};
    KxOBJ b = KxObjectCreate(KxMXBUTTON_CLID, KxCHA_ImageNames, images, KxCHA_Labels, labels,
                             KxCHA_ImageWidth, 20, KxCHA_ImageHeight, 10, KxTAG_END);
    ASSERT_NE(b, nullptr);
    auto image = reinterpret_cast<KxOBJ>(get(b, KxGDA_Image));
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(text(image, KxIMA_Name), "a.xpm");
    EXPECT_EQ(get(image, KxIMA_Width), 20u);
    // A button made with images drops its frame and is marked as image only, even though labels
    // were given too.
    EXPECT_EQ(get(b, KxOGA_Frame), 0u);
    EXPECT_EQ(get(b, KxOGA_ImageOnly), 1u);
    std::vector<KxMENUITEM> menu = items(b);
    ASSERT_EQ(menu.size(), 3u);
    // The same object, not merely an equal one: the menu and the button share one icon per choice.
    EXPECT_EQ(menu[0].image, image);
    EXPECT_NE(menu[1].image, nullptr);
    EXPECT_EQ(menu[2].image, nullptr); // past the image names
    EXPECT_STREQ(menu[2].label, "C");
    EXPECT_EQ(refs(image), 3u); // the button's, the gadget's and the menu's
    KxSetAttrs(b, KxCHA_Ordinal, 1, KxTAG_END);
    EXPECT_EQ(get(b, KxGDA_Image), w(menu[1].image));
    KxSetAttrs(b, KxCHA_Ordinal, 2, KxTAG_END);
    // Choice 2 has no image, so the label is what tells that the display moved on.
    EXPECT_STREQ(text(b, KxGDA_Label), "C");
    KxObjectDelete(b);
    // The icons are shared by several holders, so a count of 0 needs each of them to have let go.
    EXPECT_EQ(instances(KxICON_CLID), 0u);
    EXPECT_EQ(instances(KxMENU_CLID), 0u);
}

// A creation that fails leaves nothing alive; a menu that cannot be made
// leaves a button without one.
TEST_F(MxButtonTest, FailedCreations) {
    const char *const images[] = {"a.xpm", "b.xpm", "c.xpm", nullptr};
    const char *const labels[] = {"A", "B", nullptr};
    // A snapshot of the live objects; each failed creation below must bring the count back to it.
    const auto before = census();
    EXPECT_EQ(KxObjectCreate(KxMXBUTTON_CLID, KxTAG_END), nullptr);
    // A list with nothing but its terminator is refused just like a missing one, since there is no
    // choice to show.
    const char *const none[] = {nullptr};
    EXPECT_EQ(KxObjectCreate(KxMXBUTTON_CLID, KxCHA_Labels, none, KxTAG_END), nullptr);
    // The failure strikes at the third of three icons, when two have already been made and must be
    // released.
    fail_creation(KxICON_CLID, 3);
    EXPECT_EQ(KxObjectCreate(KxMXBUTTON_CLID, KxCHA_ImageNames, images, KxTAG_END), nullptr);
    EXPECT_EQ(census(), before);
    // The same failure is tried with images and with labels alone. The cast gives both list
    // elements one type; a bare nullptr would keep the loop's list from being deduced.
    for (const char *const *names : {images, static_cast<const char *const *>(nullptr)}) {
        fail_creation(KxOSGADGET_CLID, 1);
        EXPECT_EQ(KxObjectCreate(KxMXBUTTON_CLID, KxCHA_ImageNames, names, KxCHA_Labels, labels,
                                 KxTAG_END),
                  nullptr);
        EXPECT_EQ(census(), before);
    }
    fail_creation(KxMENU_CLID, 1);
    KxOBJ b = KxObjectCreate(KxMXBUTTON_CLID, KxCHA_ImageNames, images, KxTAG_END);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(get(b, KxOGA_Menu), 0u);
    // Choosing by ordinal does not go through the menu, so it still works on a button without one.
    KxSetAttrs(b, KxCHA_Ordinal, 2, KxTAG_END);
    EXPECT_STREQ(text(reinterpret_cast<KxOBJ>(get(b, KxGDA_Image)), KxIMA_Name), "c.xpm");
    KxObjectDelete(b);
    EXPECT_EQ(census(), before);
}

// Geometry goes up in one set; the answer is the last item nobody took.
TEST_F(MxButtonTest, SetPassesGeometryTogether) {
    const char *const labels[] = {"A", nullptr};
    KxOBJ b = KxObjectCreate(KxMXBUTTON_CLID, KxCHA_Labels, labels, KxTAG_END);
    KxTAG tags[] = {{KxWGA_X, 3},  {KxWGA_Width, 50}, {999999, 1},
                    {KxWGA_Y, 4},  {KxWGA_Height, 20}, {KxTAG_END, 0}};
    // The unknown tag sits between the geometry tags. The answer is its address, and Y and Height
    // behind it are still applied, as the rectangle shows.
    EXPECT_EQ(KxSendMsgA(b, KxRM_SET, 0, 0, tags), w(&tags[2]));
    EXPECT_EQ(rect(b), (Rect{3, 4, 50, 20}));
    KxObjectDelete(b);
}
