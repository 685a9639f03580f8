// The window-library stand-in's window class: its creation record, its draw
// context that records drawing, its twin, pens, extent, colour scheme, the
// size and redraw messages it sends itself and the grabs it records.
#include "oops_fixture.h"
#include "test_support.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxmx.h"
#include "kxwid.h"

#include <cstdlib>
#include <cstring>

namespace {

// Short form of kx::word for the expected values below, which are compared as words.
template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}
// Many window and draw-context messages take their argument in the place of the tag list, so its
// address has to pass as a KxTAG pointer. The const is cast away for the call alone; the tests
// pass constant arrays and literals here.
KxTAG *arg(const void *p) {
    return reinterpret_cast<KxTAG *>(const_cast<void *>(p));
}
// Here the number itself becomes the pointer's value, not the address of a number:
// arg(KxTAGDATA{4}) is logged as the argument 4. Such a pointer must not be read through.
KxTAG *arg(KxTAGDATA v) {
    return reinterpret_cast<KxTAG *>(v);
}

// Gives each test a registered window class and helpers that read an object's attributes and its
// log. Windows, their twins and their draw contexts all answer KxWIDA_Log, so log_of works on each
// of them.
class WindowTest : public OopsTest {
  protected:
    kxtest::ScratchDir dir;
    void SetUp() override {
        // Set before the base fixture starts the object system, so that the variable already
        // points into the scratch directory by then. The last argument, 1, replaces a value that
        // is already there.
        setenv("KXREGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        OopsTest::SetUp();
        ASSERT_EQ(KxRegisterWindowClass(&app), 1);
    }

    static KxTAGDATA get(KxOBJ obj, KxULONG tag) {
        // Starts at 0, so an attribute that nobody answers reads as 0.
        KxTAGDATA v = 0;
        KxGetAttrs(obj, tag, &v, KxTAG_END);
        return v;
    }
    static const KxWIDLOG *log_of(KxOBJ obj) {
        return reinterpret_cast<const KxWIDLOG *>(get(obj, KxWIDA_Log));
    }
    // Reduces a log to its message numbers in the order of arrival, for tests that check which
    // messages came before looking at what they carried.
    static std::vector<KxULONG> messages(KxOBJ obj) {
        std::vector<KxULONG> out;
        const KxWIDLOG *log = log_of(obj);
        for (KxULONG i = 0; i < log->count; ++i)
            out.push_back(log->entries[i].msg);
        return out;
    }
};

} // namespace

TEST_F(WindowTest, CreationRecordJoiningAndTheTopsFontAndPort) {
    // Plain root objects can stand for font and port, because the test asks only that the window
    // answers the same words again.
    KxOBJ font = KxObjectCreate(KxROOT_CLID, KxTAG_END);
    KxOBJ port = KxObjectCreate(KxROOT_CLID, KxTAG_END);
    KxOBJ top = KxObjectCreate(KxWINDOW_CLID, KxWGA_Font, font, KxWGA_MessagePort, port,
                               KxWGA_Width, 300, KxTAG_END);
    ASSERT_NE(top, nullptr);
    KxOBJ child = KxObjectCreate(KxWINDOW_CLID, KxWNA_Style, 2, KxWNA_Plain, 1, KxWNA_Kind, 15,
                                 KxWGA_Parent, top, KxWGA_X, 5, KxTAG_END);
    ASSERT_NE(child, nullptr);
    // The record is a tag list closed by KxTAG_END. It keeps the caller's order and includes the
    // tags of the widget base, such as the parent and the position.
    auto *created = reinterpret_cast<const KxTAG *>(get(child, KxWNA_CreationTags));
    std::vector<std::pair<KxULONG, KxTAGDATA>> items;
    for (const KxTAG *t = created; t->ident != KxTAG_END; ++t)
        items.emplace_back(t->ident, t->value);
    EXPECT_EQ(items, (std::vector<std::pair<KxULONG, KxTAGDATA>>{{KxWNA_Style, 2},
                                                                 {KxWNA_Plain, 1},
                                                                 {KxWNA_Kind, 15},
                                                                 {KxWGA_Parent, w(top)},
                                                                 {KxWGA_X, 5}}));
    // Created with a parent, it is among the parent's children.
    auto *list = reinterpret_cast<KxLIST *>(get(top, KxWGA_Children));
    EXPECT_EQ(reinterpret_cast<KxOBJ>(list->head), child);
    // The parent's hold on its child is the one reference counted.
    EXPECT_EQ(child->ref_count, 1u);
    // The top answers font and port; below it they are inherited.
    EXPECT_EQ(get(child, KxWGA_Font), w(font));
    EXPECT_EQ(get(child, KxWGA_MessagePort), w(port));
    // The extent is the window's size unless set.
    EXPECT_EQ(get(top, KxWNA_ExtentWidth), 300u);
    KxSetAttrs(top, KxWNA_ExtentWidth, 500, KxWNA_ExtentHeight, 400, KxTAG_END);
    EXPECT_EQ(get(top, KxWNA_ExtentWidth), 500u);
    EXPECT_EQ(get(top, KxWNA_ExtentHeight), 400u);
    EXPECT_TRUE(reports().empty());
    // Only the top is deleted, yet no window, draw context or twin remains: the child goes with
    // its parent, and each window takes its own parts along.
    KxObjectDelete(top);
    EXPECT_EQ(KxClassFind(KxWINDOW_CLID)->instances, 0u);
    EXPECT_EQ(KxClassFind(KxWIDDC_CLID)->instances, 0u);
    EXPECT_EQ(KxClassFind(KxWIDTWIN_CLID)->instances, 0u);
    // The twin was cleared before the widget base saw the deletion.
    EXPECT_TRUE(reports().empty());
    // Font and port still belong to the test, which deletes them after the windows that refer to
    // them.
    KxObjectDelete(font);
    KxObjectDelete(port);
}

TEST_F(WindowTest, TheTwinRecordsWhatTheWidgetBaseTellsIt) {
    KxOBJ parent = KxObjectCreate(KxWINDOW_CLID, KxTAG_END);
    KxOBJ win = KxObjectCreate(KxWINDOW_CLID, KxTAG_END);
    auto twin = reinterpret_cast<KxOBJ>(get(win, KxWGA_Extension));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(KxObjectIsOfKind(twin, KxWIDTWIN_CLID), 1u);
    // Visible is given as 1 and then 0 in a single call. The twin hears of it once, with the last
    // value, so five tags leave four entries.
    KxSetAttrs(win, KxWGA_X, 3, KxWGA_Visible, 1, KxWGA_Visible, 0, KxWGA_Height, 9, KxWGA_Parent,
               parent, KxTAG_END);
    const KxWIDLOG *log = log_of(twin);
    std::vector<std::pair<KxULONG, KxTAGDATA>> told;
    for (KxULONG i = 0; i < log->count; ++i) {
        EXPECT_EQ(log->entries[i].msg, static_cast<KxULONG>(KxRM_SET));
        told.emplace_back(log->entries[i].tag, log->entries[i].arg);
    }
    EXPECT_EQ(told,
              (std::vector<std::pair<KxULONG, KxTAGDATA>>{
                  {KxWGA_X, 3}, {KxWGA_Visible, 0}, {KxWGA_Height, 9}, {KxWGA_Parent, w(parent)}}));
    EXPECT_EQ(KxSendMsgA(twin, KxWIDM_CLEARLOG, 0, 0, nullptr), 1u);
    EXPECT_EQ(log_of(twin)->count, 0u);
    // The window became a child of parent above, so it goes first; deleting the parent would take
    // it along.
    KxObjectDelete(win);
    KxObjectDelete(parent);
    EXPECT_TRUE(reports().empty());
}

TEST_F(WindowTest, SizeChangesExposesAndGrabs) {
    KxOBJ win = KxObjectCreate(KxWINDOW_CLID, KxWGA_Width, 10, KxWGA_Height, 20, KxTAG_END);
    EXPECT_TRUE(messages(win).empty()); // creation is no change
    // Width and height change in one call and give one size message, with 30 and 40. The next call
    // repeats the width and only moves the window, so it gives none; the minimum of 50 then lifts
    // the height from 40 and gives the second, with 30 and 50.
    KxSetAttrs(win, KxWGA_Width, 30, KxWGA_Height, 40, KxTAG_END);
    KxSetAttrs(win, KxWGA_Width, 30, KxWGA_X, 2, KxTAG_END); // no change of size
    KxSetAttrs(win, KxWGA_MinHeight, 50, KxTAG_END);         // raises the height
    // The test message itself is not logged; what appears in the log is the redraw that the window
    // sends itself.
    EXPECT_EQ(KxSendMsgA(win, KxWNM_TESTEXPOSE, 0, 0, nullptr), 1u);
    // An event is raw bytes to the window, and only the two coordinates at their fixed offsets are
    // filled in. They are copied with memcpy because a byte array promises no alignment for
    // KxWORD. The negative x checks that its sign survives into the log's KxLONG data.
    unsigned char event[16] = {};
    const KxWORD x = -4, y = 300;
    std::memcpy(event + KxWN_EVENT_X_OFFSET, &x, sizeof x);
    std::memcpy(event + KxWN_EVENT_Y_OFFSET, &y, sizeof y);
    EXPECT_EQ(KxSendMsgA(win, KxWNM_GRAB, 0, 0, arg(event)), 1u);
    EXPECT_EQ(KxSendMsgA(win, KxWNM_RELEASE, 1, 0, nullptr), 1u);

    EXPECT_EQ(messages(win), (std::vector<KxULONG>{KxWNM_NEWSIZE, KxWNM_NEWSIZE, KxWNM_REDRAW,
                                                   KxWNM_GRAB, KxWNM_RELEASE}));
    // Entries 0 and 1 are the size messages, 2 the redraw, 3 the grab and 4 the release. Of each
    // data array only the first ndata elements count.
    const KxWIDLOGENTRY *e = log_of(win)->entries;
    EXPECT_EQ(std::vector<KxLONG>(e[0].data, e[0].data + e[0].ndata),
              (std::vector<KxLONG>{0, 30, 40}));
    EXPECT_EQ(std::vector<KxLONG>(e[1].data, e[1].data + e[1].ndata),
              (std::vector<KxLONG>{0, 30, 50}));
    EXPECT_EQ(std::vector<KxLONG>(e[3].data, e[3].data + e[3].ndata),
              (std::vector<KxLONG>{-4, 300}));
    EXPECT_EQ(e[4].p1, 1u);
    KxObjectDelete(win);
}

TEST_F(WindowTest, PensAndColourScheme) {
    // One pen is given at creation and the others are left out, so the table below checks five
    // defaults beside one override.
    KxOBJ win = KxObjectCreate(KxWINDOW_CLID, KxWNA_HighlightPen, 77, KxTAG_END);
    const struct {
        KxULONG tag;
        KxTAGDATA pen;
    } pens[] = {{KxWNA_BackgroundPen, KxWID_BACKGROUND_PEN},
                {KxWNA_ForegroundPen, KxWID_FOREGROUND_PEN},
                {KxWNA_TopShadowPen, KxWID_TOPSHADOW_PEN},
                {KxWNA_BottomShadowPen, KxWID_BOTTOMSHADOW_PEN},
                {KxWNA_HighlightPen, 77},
                {KxWNA_HighlightTextPen, KxWID_HIGHLIGHTTEXT_PEN}};
    for (const auto &p : pens)
        EXPECT_EQ(get(win, p.tag), p.pen) << p.tag;
    KxSetAttrs(win, KxWNA_BackgroundPen, 9, KxTAG_END);
    EXPECT_EQ(get(win, KxWNA_BackgroundPen), 9u);

    // Starts at -1, so the 1.0 expected next must have been written by the call.
    double c[3] = {-1, -1, -1};
    KxGetClassAttrs(KxWINDOW_CLID, KxWNCA_TopShadowColor, c, KxTAG_END);
    EXPECT_EQ(c[0], 1.0);
    // Quarters and halves are exact in binary, so the values can be compared for equality after
    // the round trip.
    const double mine[3] = {0.25, 0.5, 0.75};
    // The colours belong to the class, not to a window: they are set and read by class number,
    // with no object involved.
    KxSetClassAttrs(KxWINDOW_CLID, KxWNCA_BottomShadowColor, mine, KxTAG_END);
    KxGetClassAttrs(KxWINDOW_CLID, KxWNCA_BottomShadowColor, c, KxTAG_END);
    EXPECT_EQ(std::vector<double>(c, c + 3), std::vector<double>(mine, mine + 3));
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(win);
}

TEST_F(WindowTest, TheDrawContextRecordsDrawingInOrder) {
    KxOBJ win = KxObjectCreate(KxWINDOW_CLID, KxTAG_END);
    auto dc = reinterpret_cast<KxOBJ>(get(win, KxWNA_DrawContext));
    ASSERT_NE(dc, nullptr);
    // The answer is not a plain 0 or 1: the twin gets 1 for its class, while the draw context gets
    // 2 for this one. Test it for nonzero rather than for 1.
    EXPECT_EQ(KxObjectIsOfKind(dc, KxDC_CLID), 2u);

    const KxWORD rect[4] = {1, 2, 30, 40};
    // Three points as x and y pairs. The message's first parameter gives the number of points, so
    // 3 makes the log hold six numbers.
    const KxWORD points[6] = {0, 9, 0, 0, 9, 0};
    EXPECT_EQ(KxSendMsgA(dc, KxDCM_FILL, 0, 0, arg(KxTAGDATA{4})), 1u);
    EXPECT_EQ(KxSendMsgA(dc, KxDCM_SETPEN, 0, 0, arg(KxTAGDATA{3})), 1u);
    EXPECT_EQ(KxSendMsgA(dc, KxDCM_SETMODE, 0, 0, arg(KxTAGDATA{KxDCMODE_XOR})), 1u);
    EXPECT_EQ(KxSendMsgA(dc, KxDCM_RECTFILL, 0, 0, arg(rect)), 1u);
    EXPECT_EQ(KxSendMsgA(dc, KxDCM_POLYLINE, 3, 0, arg(points)), 1u);
    EXPECT_EQ(KxSendMsgA(dc, KxDCM_TEXT, 5, 12, arg("North")), 1u);
    // Unlike the messages above, the clip takes a real tag list. Its right and bottom lie before
    // its left and top, and the log keeps them as 1, 1, 0, 0 without putting them in order.
    EXPECT_EQ(KxSendMsg(dc, KxDCM_CLIP, KxDCA_ClipLeft, 1, KxDCA_ClipTop, 1, KxDCA_ClipRight, 0,
                        KxDCA_ClipBottom, 0, KxTAG_END),
              1u);
    // A message that gets only the base's 0 is logged all the same, which makes the eighth entry.
    EXPECT_EQ(KxSendMsgA(dc, 267004, 0, 0, nullptr), 0u); // the base's answer

    const KxWIDLOG *log = log_of(dc);
    // Fatal on failure, because the checks below index the entries directly.
    ASSERT_EQ(log->count, 8u);
    const KxWIDLOGENTRY *e = log->entries;
    std::vector<KxULONG> order;
    for (KxULONG i = 0; i < log->count; ++i)
        order.push_back(e[i].msg);
    EXPECT_EQ(order, (std::vector<KxULONG>{KxDCM_FILL, KxDCM_SETPEN, KxDCM_SETMODE, KxDCM_RECTFILL,
                                           KxDCM_POLYLINE, KxDCM_TEXT, KxDCM_CLIP, 267004}));
    EXPECT_EQ(e[0].arg, 4u);
    EXPECT_EQ(e[2].arg, static_cast<KxTAGDATA>(KxDCMODE_XOR));
    EXPECT_EQ(std::vector<KxLONG>(e[3].data, e[3].data + e[3].ndata),
              (std::vector<KxLONG>{1, 2, 30, 40}));
    EXPECT_EQ(std::vector<KxLONG>(e[4].data, e[4].data + e[4].ndata),
              (std::vector<KxLONG>{0, 9, 0, 0, 9, 0}));
    EXPECT_STREQ(e[5].text, "North");
    EXPECT_EQ(e[5].p1, 5u);
    EXPECT_EQ(e[5].p2, 12u);
    EXPECT_EQ(std::vector<KxLONG>(e[6].data, e[6].data + e[6].ndata),
              (std::vector<KxLONG>{1, 1, 0, 0}));
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(win);
}

// Copies and root messages leave every window with its own parts.
TEST_F(WindowTest, ACopyHasItsOwnParts) {
    KxOBJ win = KxObjectCreate(KxWINDOW_CLID, KxWNA_Kind, 2, KxTAG_END);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(win, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    // Different words mean that the copy has a draw context and a twin of its own, so either
    // window can be deleted without taking the other's parts. The creation record is carried over.
    EXPECT_NE(get(copy, KxWNA_DrawContext), get(win, KxWNA_DrawContext));
    EXPECT_NE(get(copy, KxWGA_Extension), get(win, KxWGA_Extension));
    EXPECT_EQ(reinterpret_cast<const KxTAG *>(get(copy, KxWNA_CreationTags))[0].ident,
              static_cast<KxULONG>(KxWNA_Kind));
    KxObjectDelete(copy);
    KxObjectDelete(win);
    EXPECT_EQ(KxClassFind(KxWIDDC_CLID)->instances, 0u);
    EXPECT_TRUE(reports().empty());
}

// The frame keeps its title and help text as its caller's words, given at
// its creation or set later, and answers them with its insets.
TEST_F(WindowTest, TheFrameKeepsItsTitleAndHelp) {
    ASSERT_EQ(KxRegisterFrameClass(&app), 1);
    // The frame keeps the pointers, not the characters, so the arrays must outlive it; the checks
    // compare addresses.
    static const char title[] = "Velocity", help[] = "Velocity of the objects";
    KxOBJ frame = KxObjectCreate(KxFRAME_CLID, KxGDA_Label, title, KxWGA_InsetTop, 12,
                                 KxTAG_END);
    ASSERT_NE(frame, nullptr);
    // In order: what is set (when set is true), then what is answered.
    struct {
        KxULONG ident;
        bool set;
        // The value is used only in rows that set something; the answer is checked in each row.
        KxTAGDATA value, answered;
    } cases[] = {
        {KxGDA_Label, false, 0, kx::word(title)},
        {KxGDA_Help, false, 0, 0},
        {KxGDA_Help, true, kx::word(help), kx::word(help)},
        {KxWGA_InsetTop, false, 0, 12},
        {KxGDA_Label, true, kx::word(help), kx::word(help)},
        {KxGDA_Help, true, 0, 0},
    };
    // The rows share one frame, so their order matters: the help text reads 0 at first, then the
    // text once set, and 0 again after the last row clears it.
    for (const auto &c : cases) {
        if (c.set) KxSetAttrs(frame, c.ident, c.value, KxTAG_END);
        // Starts at 1, so that an expected 0 must really have been written.
        KxTAGDATA v = 1;
        EXPECT_EQ(KxGetAttrs(frame, c.ident, &v, KxTAG_END), 0u) << c.ident;
        EXPECT_EQ(v, c.answered) << c.ident;
    }
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(frame);
}

// With the window library there, the choice is an operating-system gadget
// and its click takes the next label, wrapping.
TEST_F(WindowTest, TheChoiceIsAnOperatingSystemGadget) {
    ASSERT_EQ(KxRegisterChoiceGadgetClass(&app), 1);
    EXPECT_EQ(KxClassFind(KxCHOICE_CLID)->super->object.clid, KxOSGADGET_CLID);
    // The null pointer ends the list, which leaves two labels, numbered 0 and 1.
    static const char *const labels[] = {"Script", "Expression", nullptr};
    KxOBJ choice = KxObjectCreate(KxCHOICE_CLID, KxCHA_Labels, labels, KxGDA_Label, "Language",
                                  KxCHA_Ordinal, 1, KxTAG_END);
    ASSERT_NE(choice, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(choice, KxGDA_Label)), "Language");
    // The choice starts on label 1, the last one, so the first click wraps to 0 and the second
    // goes on to 1. A click answers the gadget itself as a word.
    EXPECT_EQ(KxSendMsgA(choice, KxOGM_TESTCLICK, 0, 0, nullptr), kx::word(choice));
    EXPECT_EQ(get(choice, KxCHA_Ordinal), 0u);
    KxSendMsgA(choice, KxOGM_TESTCLICK, 0, 0, nullptr);
    EXPECT_EQ(get(choice, KxCHA_Ordinal), 1u);
    KxObjectDelete(choice);
}
