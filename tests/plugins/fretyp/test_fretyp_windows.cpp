// The font gadget and the text outline's property window, and the
// plug-in's initialisation as the host runs it.
#include "fretyp_host.h"

#include "kxpacker.h"

using namespace fretyp;

namespace {

class WindowsTest : public FretypTest {
  protected:
    void SetUp() override {
        FretypTest::SetUp();
        parent = KxObjectCreate(KxWIDGET_CLID, KxRA_Name, "top", KxTAG_END);
        ASSERT_NE(parent, nullptr);
        outline = KxObjectCreate(KxFTOUTLINE_CLID, KxTAG_END);
        ASSERT_NE(outline, nullptr);
        KxSetAttrs(outline, KxOLA_FontFile, kDejaVu, KxTAG_END);
    }
    void TearDown() override {
        if (outline) KxObjectDelete(outline);
        if (parent) KxObjectDelete(parent);
        FretypTest::TearDown();
    }

    KxOBJ parent = nullptr;
    KxOBJ outline = nullptr;

    // The file-name fields among the parent's children, in order.
    std::vector<KxOBJ> fields() const {
        std::vector<KxOBJ> out;
        KxTAGDATA children = 0;
        KxGetAttrs(parent, KxWGA_Children, &children, KxTAG_END);
        auto *list = reinterpret_cast<KxLIST *>(children);
        for (KxNODE *n = list->head; n->next; n = n->next)
            if (reinterpret_cast<KxOBJ>(n)->clid == KxFILEFIELD_CLID)
                out.push_back(reinterpret_cast<KxOBJ>(n));
        return out;
    }
    static std::string text(KxOBJ obj, KxULONG tag) {
        KxTAGDATA t = 0;
        KxGetAttrs(obj, tag, &t, KxTAG_END);
        return t ? reinterpret_cast<const char *>(t) : "(null)";
    }
    std::string font_file() const { return text(outline, KxOLA_FontFile); }
};

// Without a parent there is no gadget and nothing is left behind.
TEST_F(WindowsTest, NoParentNoGadget) {
    const KxULONG gadgets = KxClassFind(KxGADGET_CLID)->total_instances;
    EXPECT_EQ(KxObjectCreate(KxFTFONTGADGET_CLID, KxFGA_FileName, kDejaVu, KxTAG_END), nullptr);
    EXPECT_EQ(KxObjectCreate(KxFTPROPWINDOW_CLID, KxWGA_Target, outline, KxTAG_END), nullptr);
    EXPECT_EQ(KxClassFind(KxGADGET_CLID)->total_instances, gadgets);
    EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 1u) << "the parent alone";
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].source, "kxftfgad");
    EXPECT_EQ(reports()[1].source, "qxftoutl");
    EXPECT_EQ(reports()[1].text, "No window for gadget");
}

// The font gadget shows its name in its field at once; a name typed there
// reaches the object the gadget is mapped to; a name too long for it is
// refused; the folder browsed is where every font gadget's browser starts.
TEST_F(WindowsTest, FontGadgetShowsAndHandsOnTheName) {
    KxOBJ g = KxObjectCreate(KxFTFONTGADGET_CLID, KxWGA_Parent, parent, KxFGA_FileName, "a.ttf",
                             KxWGA_Target, outline, KxWGA_TargetAttr, KxOLA_FontFile, KxTAG_END);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(fields().size(), 1u);
    KxOBJ field = fields()[0];
    EXPECT_EQ(text(field, KxFFA_Value), "a.ttf");
    EXPECT_EQ(text(field, KxGDA_Label), "Font file");
    EXPECT_EQ(text(field, KxFFA_ButtonLabel), "Browse...");
    KxSetAttrs(g, KxFGA_FileName, "b.ttf", KxTAG_END);
    EXPECT_EQ(text(field, KxFFA_Value), "b.ttf");
    EXPECT_EQ(font_file(), kDejaVu) << "showing a name is no edit";

    EXPECT_EQ(send(field, KxFFM_TESTTYPE, 0, 0, kx::word(kNimbus)), 1u);
    EXPECT_EQ(text(g, KxFGA_FileName), kNimbus);
    EXPECT_EQ(font_file(), kNimbus);

    const std::string too_long(300, 'f');
    KxSetAttrs(g, KxFGA_FileName, too_long.c_str(), KxTAG_END);
    EXPECT_EQ(text(g, KxFGA_FileName), kNimbus);
    EXPECT_EQ(text(field, KxFFA_Value), kNimbus);
    EXPECT_EQ(send(g, KxFTGM_NAMECHANGED, 0, 0, kx::word(too_long.c_str())), 0u);
    EXPECT_EQ(font_file(), kNimbus);
    EXPECT_EQ(reports().size(), 2u);

    EXPECT_EQ(send(field, KxFFM_TESTBROWSE, 0, 0, kx::word("/fonts/sans/c.ttf")), 1u);
    EXPECT_EQ(font_file(), "/fonts/sans/c.ttf");
    KxOBJ second = KxObjectCreate(KxFTFONTGADGET_CLID, KxWGA_Parent, parent, KxTAG_END);
    ASSERT_EQ(fields().size(), 2u);
    EXPECT_EQ(text(fields()[1], KxFFA_Directory), "/fonts/sans");
    KxObjectDelete(second);
    KxObjectDelete(g);
    EXPECT_TRUE(fields().size() == 2u) << "the fields stay with the parent";
}

// The gadget's geometry is its packer's; its refresh is the packer's; it
// is not copied; a gadget without a model takes a typed name all the same.
TEST_F(WindowsTest, FontGadgetLaysOutThroughItsPacker) {
    const KxULONG packers = KxClassFind(KxPACKER_CLID)->instances;
    KxOBJ g = KxObjectCreate(KxFTFONTGADGET_CLID, KxWGA_Parent, parent, KxWGA_X, 5, KxWGA_Width,
                             120, KxTAG_END);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(KxClassFind(KxPACKER_CLID)->instances, packers + 1);
    KxTAGDATA x = 0, width = 0;
    KxGetAttrs(g, KxWGA_X, &x, KxWGA_Width, &width, KxTAG_END);
    EXPECT_EQ(x, 5u);
    EXPECT_EQ(width, 120u);
    EXPECT_NE(send(g, KxWGM_REFRESH), 0u);
    EXPECT_EQ(send(g, KxRM_COPY), 0u);
    EXPECT_EQ(send(fields()[0], KxFFM_TESTTYPE, 0, 0, kx::word("z.ttf")), 1u);
    EXPECT_EQ(text(g, KxFGA_FileName), "z.ttf");
    KxObjectDelete(g);
    EXPECT_EQ(KxClassFind(KxPACKER_CLID)->instances, packers);
}

KxOBJ property_window(KxOBJ parent, KxOBJ model) {
    return KxObjectCreate(KxFTPROPWINDOW_CLID, KxWGA_Parent, parent, KxWGA_Target, model,
                          KxTAG_END);
}

// The window answers for the changes it shows (the outline's text and font
// file, its placement, any change) and leaves the others to its base.
TEST_F(WindowsTest, PropertyWindowRefreshTable) {
    KxOBJ w = property_window(parent, outline);
    ASSERT_NE(w, nullptr);
    const std::pair<KxULONG, KxTAGDATA> cases[] = {
        {0, 1}, {KxPRM_PLACEMENT, 1}, {KxOLA_Text, 1}, {KxOLA_FontFile, 1},
        {KxOLA_Font, 0}, {KxWGA_X, 0}, {KxPRA_Flags, 0}};
    for (const auto &[tag, answer] : cases)
        EXPECT_EQ(send(w, KxPWM_NEEDSREFRESH, 0, 0, tag), answer) << tag;
    KxObjectDelete(w);
}

// Made with its outline, the window follows it: it shows its font file at
// once; a name typed in the field goes to the outline; a change of the
// outline shows in the field as it is made, when it is one the window
// shows.  Once the outline lets go of the window (removing it, or going
// itself) nothing more is written to it, and the window, which its host
// holds, stays.
TEST_F(WindowsTest, PropertyWindowEditsAndRefreshes) {
    KxOBJ w = property_window(parent, outline);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(fields().size(), 1u);
    KxOBJ field = fields()[0];
    EXPECT_EQ(text(field, KxFFA_Value), kDejaVu);
    KxTAGDATA refreshes = 0, model = 0, content = 0;
    KxGetAttrs(w, KxPWA_Refreshes, &refreshes, KxWGA_Target, &model, KxPWA_ContentManager,
               &content, KxTAG_END);
    EXPECT_EQ(refreshes, 1u);
    EXPECT_EQ(model, kx::word(outline));
    EXPECT_EQ(send(reinterpret_cast<KxOBJ>(content), KxGetFirstSlave), kx::word(field));

    EXPECT_EQ(send(field, KxFFM_TESTTYPE, 0, 0, kx::word(kNimbus)), 1u);
    EXPECT_EQ(font_file(), kNimbus);

    KxSetAttrs(outline, KxOLA_FontFile, "other.ttf", KxTAG_END);
    EXPECT_EQ(text(field, KxFFA_Value), "other.ttf");
    KxOBJ font = KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, "again.ttf", KxTAG_END);
    KxSetAttrs(outline, KxOLA_Font, font, KxTAG_END);
    EXPECT_EQ(font_file(), "again.ttf");
    EXPECT_EQ(text(field, KxFFA_Value), "other.ttf") << "a change the window does not show";

    // The host holds the window.  Its own unreference, carrying another
    // object, lets go of nothing; the outline's removal of the window is
    // an unreference that names it.
    send(w, KxRM_REF);
    send(w, KxRM_REF);
    const KxULONG refs = w->ref_count;
    EXPECT_EQ(send(w, KxRM_UNREF, 0, 0, kx::word(parent)), kx::word(w));
    KxGetAttrs(w, KxWGA_Target, &model, KxTAG_END);
    EXPECT_EQ(model, kx::word(outline)) << "another object is let go of by nobody";
    EXPECT_EQ(w->ref_count, refs - 1);
    KxSendMsgA(outline, KxMM_REMOVEDEPENDENT, 0, 0, reinterpret_cast<KxTAG *>(w));
    KxGetAttrs(w, KxWGA_Target, &model, KxTAG_END);
    EXPECT_EQ(model, 0u);
    EXPECT_EQ(w->ref_count, refs - 2) << "the outline's reference went with it";
    EXPECT_EQ(send(field, KxFFM_TESTTYPE, 0, 0, kx::word("late.ttf")), 1u);
    EXPECT_EQ(font_file(), "again.ttf");
    KxSetAttrs(outline, KxOLA_FontFile, "later.ttf", KxTAG_END);
    EXPECT_EQ(text(field, KxFFA_Value), "late.ttf");

    // Shown again, then the outline goes.
    KxSetAttrs(w, KxWGA_Target, outline, KxTAG_END);
    EXPECT_EQ(w->ref_count, refs - 1);
    KxSetAttrs(outline, KxOLA_FontFile, "last.ttf", KxTAG_END);
    EXPECT_EQ(text(field, KxFFA_Value), "last.ttf");
    KxObjectDelete(outline);
    outline = nullptr;
    KxGetAttrs(w, KxWGA_Target, &model, KxTAG_END);
    EXPECT_EQ(model, 0u);
    EXPECT_EQ(w->ref_count, refs - 2);
    EXPECT_EQ(send(field, KxFFM_TESTTYPE, 0, 0, kx::word("gone.ttf")), 1u);
    EXPECT_TRUE(reports().empty());
    KxObjectDelete(w);
}

// The window held by its outline alone goes with the outline's last
// reference; one deleted first leaves the outline, which then tells it
// nothing more.
TEST_F(WindowsTest, PropertyWindowPartsFromItsOutline) {
    const KxULONG windows = KxClassFind(KxFTPROPWINDOW_CLID)->instances;
    KxOBJ w = property_window(parent, outline);
    ASSERT_NE(w, nullptr);
    KxSendMsgA(w, KxDetach, 0, 0, nullptr);
    while (w->ref_count > 1) send(w, KxRM_UNREF);
    KxObjectDelete(outline);
    outline = nullptr;
    EXPECT_EQ(KxClassFind(KxFTPROPWINDOW_CLID)->instances, windows);

    outline = KxObjectCreate(KxFTOUTLINE_CLID, KxTAG_END);
    w = property_window(parent, outline);
    ASSERT_NE(w, nullptr);
    KxObjectDelete(w);
    EXPECT_EQ(KxClassFind(KxFTPROPWINDOW_CLID)->instances, windows);
    KxSetAttrs(outline, KxOLA_FontFile, kNimbus, KxTAG_END);
    EXPECT_TRUE(reports().empty());
}

// The window class is announced as the outline's, the outline as a kind of
// text outline with the font gadget.
TEST_F(WindowsTest, AnnouncedToTheHost) {
    EXPECT_EQ(KxSendClassMsg3(KxPROPWINDOW_CLID, KxPWM_WINDOWCLASSFOR, KxFTOUTLINE_CLID, 0,
                              KxTAG_END),
              KxFTPROPWINDOW_CLID);
    bool announced = false;
    for (int i = 0; i < KxObjTraceCount(); ++i)
        announced |= std::string(KxObjTraceLine(i)) == "1388000 1795 1793 \"Freetype Project\"";
    EXPECT_TRUE(announced);
    EXPECT_EQ(KxLocaleOpenCount("kxfretyp", "plugin"), 1);
}

// Both made and deleted, with the parent whose children their fields are,
// with each kernel allocation failing in turn.
TEST_F(WindowsTest, ShortMemory) {
    for (bool window : {false, true}) {
        kxtest::each_allocation_failing([this, window] {
            KxOBJ top = KxObjectCreate(KxWIDGET_CLID, KxTAG_END);
            if (!top) return false;
            KxOBJ made = window ? property_window(top, outline)
                                : KxObjectCreate(KxFTFONTGADGET_CLID, KxWGA_Parent, top,
                                                 KxFGA_FileName, "a", KxTAG_END);
            if (made) KxObjectDelete(made);
            KxObjectDelete(top);
            // The node of a window that left the outline goes at the
            // outline's next announcement.
            KxSendMsg(outline, KxMM_CHANGED, KxTAG_END);
            return made != nullptr;
        });
    }
}

// The plug-in in hosts that lack what its classes need: without scene
// objects and property windows it registers nothing and opens no
// catalogue; a class that holds the font class's id makes its
// registration fail, which is told on standard output.
class PluginFrameTest : public FileTest {
  protected:
    void open() {
        std::string path = std::string(KX_PLUGIN_DIR) + "/libkxfretyp.so";
        ASSERT_NE(KxLibraryOpen(&app, path.c_str(), 0, nullptr), nullptr);
    }
};

TEST_F(PluginFrameTest, NothingWithoutTheBases) {
    ASSERT_NO_FATAL_FAILURE(open());
    for (KxCLID id : {KxFTFONT_CLID, KxFTOUTLINE_CLID, KxFTFONTGADGET_CLID, KxFTPROPWINDOW_CLID})
        EXPECT_EQ(KxClassFind(id), nullptr) << id;
    EXPECT_EQ(KxLocaleOpenCount("kxfretyp", "plugin"), 0);
}

TEST_F(PluginFrameTest, FailedRegistrationIsToldOnStandardOutput) {
    ASSERT_EQ(KxObjSetup(&app), 1);
    ASSERT_NE(KxClassCreate(KxROOT_CLID, KxFTFONT_CLID, receiver_dispatch, 0, KxTAG_END), nullptr);
    ::testing::internal::CaptureStdout();
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Duplicate class id 1794\nKxRegisterFreetypeFontClass failed\n");
    EXPECT_EQ(KxClassFind(KxFTOUTLINE_CLID), nullptr);
    EXPECT_EQ(KxLocaleOpenCount("kxfretyp", "plugin"), 0);
}

} // namespace

