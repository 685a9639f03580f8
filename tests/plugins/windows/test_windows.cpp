// The output settings windows of the Cineon, Targa, PPM and FLC plug-ins:
// the libraries' rows that register and announce them, the gadgets each
// window makes, edits written into the settings object, the settings
// object's changes shown, and a save with the options given in a window.
#include "../image_host.h"
#include "kxcinegd.h"
#include "kxcineon.h"
#include "kxflcgd.h"
#include "kxfrio.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxmodel.h"
#include "kxmx.h"
#include "kxocine.h"
#include "kxoflc.h"
#include "kxoppm.h"
#include "kxotga.h"
#include "kxppm.h"
#include "kxppmgd.h"
#include "kxsystem.h"
#include "kxtga.h"
#include "kxtgagd.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using imagetest::attr;
using imagetest::send;

namespace {

// Lets a plain number travel in the pointer parameter that send uses for a message's argument. The
// result is a value in disguise and must not be dereferenced.
const void *arg(KxTAGDATA v) { return reinterpret_cast<const void *>(v); }

// ---------------------------------------------------------------------------
// The libraries' rows, with the host classes 201, 548, 547 and 62 present.

struct Row {
    const char *library;
    const char *first_register; // the essential class's register function
    KxCLID file, settings, window;
    const char *name;
    // The answer expected from the library's free function: 1 for Targa, Cineon and PPM, 0 for
    // FLC.
    int free_answer;
    bool paired; // the settings class pairs itself with its file class
    bool loader; // the file class is an image loader
};

// PPM does not pair its classes, and FLC neither pairs nor is an image loader, so for these rows
// the test checks that the matching messages are absent.
const Row kRows[] = {
    {"libkxtga.so", "KxRegisterTGAClass", KxTGA_CLID, KxOTGA_CLID, KxTGAGD_CLID, "Targa", 1, true,
     true},
    {"libkxcineon.so", "KxRegisterCineonClass", KxCINEON_CLID, KxOCINE_CLID, KxCINEGD_CLID,
     "Cineon", 1, true, true},
    {"libkxppm.so", "KxRegisterPPMClass", KxPPM_CLID, KxOPPM_CLID, KxPPMGD_CLID, "PPM", 1, false,
     true},
    {"libkxflc.so", "KxRegisterDtFlcClass", KxDTFLC_CLID, KxOFLC_CLID, KxFLCGD_CLID, "FLC", 0,
     false, false},
};

class RowTest : public imagetest::LibraryTest, public ::testing::WithParamInterface<Row> {};

// Runs the register, init and free functions of one library and then reads back the messages that
// the host's classes recorded. Each kind of announcement is looked up by the class that received
// it, so the order among the kinds is not tested.
TEST_P(RowTest, RegistersTheWindowAndAnnouncesIt) {
    const Row &r = GetParam();
    open_library(r.library, r.first_register);
    ASSERT_EQ(KxDtSetup(&app), 1);
    ASSERT_EQ(KxRegisterOutputClass(&app), 1);
    EXPECT_EQ(init(&app), 1);
    for (KxCLID id : {r.file, r.settings, r.window}) EXPECT_NE(KxClassFind(id), nullptr) << id;

    // Checked for every row, so a library whose file class is no loader fails here if it announces
    // one anyway.
    EXPECT_EQ(records(KxIMAGELOADER_CLID).size(), r.loader ? 1u : 0u);
    if (r.loader) {
        const auto loaders = records(KxIMAGELOADER_CLID);
        ASSERT_EQ(loaders.size(), 1u);
        EXPECT_EQ(loaders[0].msg, KxILM_ADDLOADER);
        EXPECT_EQ(loaders[0].p1, 0u);
        EXPECT_EQ(loaders[0].p2, 0u);
        EXPECT_EQ(loaders[0].argument, KxTAGDATA{r.file});
    }
    const auto pairs = records(KxOUTPUT_CLID);
    ASSERT_EQ(pairs.size(), r.paired ? 1u : 0u);
    // A pair names the settings class in the first parameter and the file class in the argument.
    // The window's announcement further down puts the window first and the settings class second,
    // so the two layouts must not be mixed up.
    if (r.paired) {
        EXPECT_EQ(pairs[0].msg, KxOM_PAIR);
        EXPECT_EQ(pairs[0].p1, KxTAGDATA{r.settings});
        EXPECT_EQ(pairs[0].p2, 0u);
        EXPECT_EQ(pairs[0].argument, KxTAGDATA{r.file});
    }
    const auto windows = records(KxSETTINGSWINDOWS_CLID);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].msg, KxSWM_ADDWINDOW);
    EXPECT_EQ(windows[0].p1, KxTAGDATA{r.window});
    EXPECT_EQ(windows[0].p2, KxTAGDATA{r.settings});
    EXPECT_STREQ(windows[0].text, r.name);
    const auto formats = records(KxCLASSCATALOGUE_CLID);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].msg, KxCCM_ADDOUTPUTFORMAT);
    EXPECT_EQ(formats[0].p1, KxTAGDATA{r.settings});
    EXPECT_EQ(formats[0].p2, 0u);
    EXPECT_STREQ(formats[0].text, r.name);
    EXPECT_EQ(free(&app), r.free_answer);
}

// The row's name becomes part of the test's name, so it has to be unique in the table and made of
// letters and digits only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Libraries, RowTest, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

class CineonLibraryTest : public imagetest::LibraryTest {};

// Starts from the window class's own register function instead of the library's init, so the
// settings and file classes can only be there if registering the window brings them in.
TEST_F(CineonLibraryTest, TheWindowRegistersItsSettingsAndFileClassesOnce) {
    open_library("libkxcineon.so", "KxRegisterCineonSettingsGadgetClass");
    ASSERT_EQ(KxDtSetup(&app), 1);
    ASSERT_EQ(register_class(&app), 1);
    for (KxCLID id : {KxCINEON_CLID, KxOCINE_CLID, KxCINEGD_CLID})
        EXPECT_NE(KxClassFind(id), nullptr) << id;
    EXPECT_EQ(KxClassFind(KxCINEGD_CLID)->super, KxClassFind(KxDATATYPEGADGET_CLID));
    // Kept for the comparison after the second registration, which must still answer 1 but may add
    // no record and open no further catalogue.
    const size_t loaders = records(KxIMAGELOADER_CLID).size(),
                 windows = records(KxSETTINGSWINDOWS_CLID).size();
    EXPECT_EQ(loaders, 1u);
    EXPECT_EQ(windows, 1u);
    EXPECT_EQ(KxLocaleOpenCount("kxcineon", "kxcinegd"), 1);
    EXPECT_EQ(register_class(&app), 1);
    EXPECT_EQ(records(KxIMAGELOADER_CLID).size(), loaders) << "registered nothing";
    EXPECT_EQ(records(KxSETTINGSWINDOWS_CLID).size(), windows);
    EXPECT_EQ(KxLocaleOpenCount("kxcineon", "kxcinegd"), 1);
}

// ---------------------------------------------------------------------------
// The windows, in a host with the four libraries loaded.

// A settings object whose attributes are what the test sets, any number:
// the values no settings class would keep.
constexpr KxCLID kLooseModel = 9420;
// Shared by all objects of the loose class rather than kept per object. Reading an attribute that
// was not set yields 0, because the map creates the entry on access.
std::map<KxULONG, KxTAGDATA> loose;

// Handles only reading and setting attributes on real objects. Messages to the class record and
// all other messages go to the superclass, which keeps creation, references and dependents working
// as usual.
KxTAGDATA loose_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    if (KxIsClassRecord(obj) || (msg != KxRM_GET && msg != KxRM_SET))
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    return kx::walk_attrs(cl, obj, msg, tags, [msg](KxTAG *t) {
        // Attribute numbers carry their class number in the thousands, so this declines attributes
        // of classes below 500: 499999 gives 499 and is left alone, 500000 gives 500 and is
        // stored.
        if (t->ident / 1000 < 500) return false;
        if (msg == KxRM_SET)
            loose[t->ident] = t->value;
        else if (t->value)
            *reinterpret_cast<KxTAGDATA *>(t->value) = loose[t->ident];
        return true;
    });
}

// A subclass of a window class, for the free-class message passed up.
constexpr KxCLID kSubWindow = 9421;

// Handles nothing itself, so the window class's dispatcher is called with the subclass's record as
// the object. That is the case the window class has to tell apart from its own record.
KxTAGDATA pass_up(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The frame is kept beside the window so that a test can still inspect it when making the window
// failed and window is null.
struct Made {
    KxOBJ frame = nullptr;
    KxOBJ window = nullptr;
};

class WindowTest : public imagetest::ImageHost {
  protected:
    // Deleted from front to back. Frames are inserted at the front and settings objects appended,
    // so the frames go before the settings objects that their windows show.
    std::vector<KxOBJ> held;

    void SetUp() override {
        ImageHost::SetUp();
        // The loose attributes and the reports are not members of the fixture, so values from an
        // earlier test would otherwise still be there.
        loose.clear();
        reports().clear();
        ASSERT_EQ(KxFrioSetup(&app), 1);
        for (const char *lib : {"libkxcineon.so", "libkxtga.so", "libkxppm.so", "libkxflc.so"})
            open_plugin(lib);
        ASSERT_NE(KxClassCreate(KxMODEL_CLID, kLooseModel, loose_dispatch, 0, KxTAG_END), nullptr);
    }
    void TearDown() override {
        // The objects have to go while the host and its classes still exist, hence before the base
        // class's TearDown.
        for (KxOBJ o : held) KxObjectDelete(o);
        ImageHost::TearDown();
    }

    // A settings object that the test holds, as the output dialog does.
    KxOBJ settings(KxCLID id) {
        KxOBJ s = KxObjectCreate(id, KxTAG_END);
        // This reference belongs to the test. It keeps the object alive when a window that showed
        // it is deleted, and it is the 1 that remains in the deletion test's count.
        if (s) send(s, KxRM_REF, 0, 0, nullptr);
        if (s) held.push_back(s);
        return s;
    }

    // The window of class id in a frame of the dialog, showing model.
    Made window(KxCLID id, KxOBJ model) {
        // Making the window and giving it a model are separate steps. With a null model the second
        // is skipped, so a test can set the target later or look only at creation. If creation
        // fails, window stays null and the frame is still returned.
        Made m;
        m.frame = KxObjectCreate(KxOUTPUTGADGET_CLID, KxTAG_END);
        if (m.frame) held.insert(held.begin(), m.frame);
        m.window = KxObjectCreate(id, KxWGA_Parent, m.frame, KxTAG_END);
        if (m.window && model) KxSetAttrs(m.window, KxWGA_Target, model, KxTAG_END);
        return m;
    }

    // The frame's children but the window: the window's gadgets, in order.
    static std::vector<KxOBJ> gadgets(const Made &m) {
        std::vector<KxOBJ> g;
        auto *children = reinterpret_cast<KxLIST *>(attr(m.frame, KxWGA_Children));
        // The list ends in a node whose next is null, and that node is no child, so the loop tests
        // n->next and not n. The window pointer is only compared, which makes the call valid after
        // the window was deleted. With a null window all children are returned.
        for (KxNODE *n = children->head; n->next; n = n->next)
            if (reinterpret_cast<KxOBJ>(n) != m.window) g.push_back(reinterpret_cast<KxOBJ>(n));
        return g;
    }

    static std::string text(KxOBJ g, KxULONG tag) {
        const auto *t = reinterpret_cast<const char *>(attr(g, tag));
        // A std::string must not be built from a null pointer, so a missing text becomes a visible
        // word that fails the comparison.
        return t ? t : "(null)";
    }

    // A user's change on a gadget: the gadget reports it.
    static void user(KxOBJ gadget, KxTAGDATA value) {
        // The new value is the argument itself. The tests read the settings object directly
        // afterwards, so they rely on the whole round trip being finished when send returns.
        send(gadget, KxWidgetDoMap, 0, 0, arg(value));
    }

    // Tells the window which attribute changed. With 0 no single attribute is named and the window
    // refreshes all its gadgets.
    static void update(KxOBJ window, KxULONG changed) {
        send(window, KxRM_UPDATE, 0, 0, arg(changed));
    }
};

struct Range {
    KxTAGDATA minimum, maximum, value;
    bool operator==(const Range &) const = default;
};
// Used by GoogleTest when a comparison fails; a slider from 0 to 2 at 1 is printed as [0..2] 1.
[[maybe_unused]] std::ostream &operator<<(std::ostream &os, const Range &r) {
    return os << "[" << r.minimum << ".." << r.maximum << "] " << r.value;
}
Range range(KxOBJ slider) {
    return {attr(slider, KxISA_Minimum), attr(slider, KxISA_Maximum), attr(slider, KxISA_Value)};
}

// A colour group takes three channels and a black-and-white channel takes one, with eight in
// total. Each slider's maximum is what the other's current value leaves free, so moving one can
// change the limit of the other.
TEST_F(WindowTest, CineonSlidersNeverOfferMoreThanEightChannels) {
    KxOBJ s = settings(KxOCINE_CLID);
    Made m = window(KxCINEGD_CLID, s);
    ASSERT_NE(m.window, nullptr);
    const auto g = gadgets(m);
    ASSERT_EQ(g.size(), 3u);
    const std::vector<std::string> labels = {"Bits per pixel", "Color Channels", "B&W Channels"};
    const std::vector<std::string> helps = {"Define depth of the image", "Number of color channels",
                                            "Number of black & white channels"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(KxObjectIsOfKind(g[i], KxINTSLIDER_CLID));
        EXPECT_EQ(text(g[i], KxGDA_Label), labels[i]);
        EXPECT_EQ(text(g[i], KxGDA_Help), helps[i]);
        EXPECT_EQ(attr(g[i], KxISA_Flag), 1u);
    }
    // One colour group, no black-and-white channel: 0..2 and 0..5.
    EXPECT_EQ(range(g[0]), (Range{1, 32, 10}));
    // With no black-and-white channel, 8 / 3 gives 2 groups; with one group, 8 - 3 leaves 5 single
    // channels. The limits do not hold jointly: both at their maximum would be 2 * 3 + 5 = 11,
    // which is why they are worked out again after a change.
    EXPECT_EQ(range(g[1]), (Range{0, 2, 1}));
    EXPECT_EQ(range(g[2]), (Range{0, 5, 0}));
    // The change is made on the settings object and no update is sent by hand, so the sliders can
    // only follow through the object's own notice. Two channels leave 6 / 3 = 2 groups, three
    // leave 5 / 3, rounded down to 1.
    KxSetAttrs(s, KxOCINEA_BWChannels, 2, KxTAG_END);
    EXPECT_EQ(range(g[1]), (Range{0, 2, 1}));
    EXPECT_EQ(range(g[2]), (Range{0, 5, 2}));
    KxSetAttrs(s, KxOCINEA_BWChannels, 3, KxTAG_END);
    EXPECT_EQ(range(g[1]), (Range{0, 1, 1}));

    // The user's changes reach the settings object and come back.
    user(g[0], 16);
    user(g[2], 1);
    EXPECT_EQ(attr(s, KxOCINEA_Bits), 16u);
    EXPECT_EQ(attr(s, KxOCINEA_BWChannels), 1u);
    EXPECT_EQ(range(g[0]), (Range{1, 32, 16}));
    // Going back from three black-and-white channels to one leaves 7, so the group limit rises
    // from 1 to 2 again.
    EXPECT_EQ(range(g[1]), (Range{0, 2, 1}));
}

TEST_F(WindowTest, CineonMaximaStayAtZeroForCountsBeyondEight) {
    KxOBJ model = KxObjectCreate(kLooseModel, KxTAG_END);
    ASSERT_NE(model, nullptr);
    send(model, KxRM_REF, 0, 0, nullptr);
    held.push_back(model);
    // The expected maxima stop at zero when the other count uses more than eight: three groups
    // take 9, so 8 - 9 becomes 0, and eleven single channels leave no room for a group. With 2 and
    // 2, 8 - 2 gives two groups and 8 - 6 gives two channels.
    const struct {
        KxTAGDATA colour, bw, colour_max, bw_max;
    } cases[] = {{3, 0, 2, 0}, {0, 11, 0, 8}, {1, 9, 0, 5}, {2, 2, 2, 2}};
    Made m = window(KxCINEGD_CLID, nullptr);
    ASSERT_NE(m.window, nullptr);
    const auto g = gadgets(m);
    KxSetAttrs(m.window, KxWGA_Target, model, KxTAG_END);
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.colour << " " << c.bw);
        loose[KxOCINEA_ColourGroups] = c.colour;
        loose[KxOCINEA_BWChannels] = c.bw;
        // Writing to the map bypasses the model, so no notice is sent and the window has to be
        // told to read again.
        update(m.window, 0);
        EXPECT_EQ(attr(g[1], KxISA_Maximum), c.colour_max);
        EXPECT_EQ(attr(g[2], KxISA_Maximum), c.bw_max);
    }
}

TEST_F(WindowTest, AnUpdateForTheBitsTouchesOnlyTheBitsSlider) {
    KxOBJ s = settings(KxOCINE_CLID);
    Made m = window(KxCINEGD_CLID, s);
    ASSERT_NE(m.window, nullptr);
    const auto g = gadgets(m);
    // 99 is a marker that the window would not set itself, so a slider still showing it was not
    // touched.
    for (KxOBJ slider : g) KxSetAttrs(slider, KxISA_Maximum, 99, KxISA_Value, 99, KxTAG_END);
    update(m.window, KxOCINEA_Bits);
    // Only the value returns to 10. The maximum stays at 99, so an update for the bits does not
    // set the slider's range again.
    EXPECT_EQ(range(g[0]), (Range{1, 99, 10}));
    EXPECT_EQ(range(g[1]), (Range{0, 99, 99}));
    EXPECT_EQ(range(g[2]), (Range{0, 99, 99}));
}

TEST_F(WindowTest, PpmChoiceShowsWhatTheSettingsWrite) {
    KxOBJ s = settings(KxOPPM_CLID);
    Made m = window(KxPPMGD_CLID, s);
    ASSERT_NE(m.window, nullptr);
    const auto g = gadgets(m);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_TRUE(KxObjectIsOfKind(g[0], KxCHOICE_CLID));
    EXPECT_TRUE(KxObjectIsOfKind(g[1], KxINTFIELD_CLID));
    EXPECT_EQ(text(g[0], KxGDA_Label), "Type");
    EXPECT_EQ(text(g[1], KxGDA_Label), "Maximum Channel Value");

    // The class-wide labels: pointer-wide words that became texts.
    const auto *labels = reinterpret_cast<const KxTAGDATA *>(attr(g[0], KxCHA_Labels));
    // The entries are words as wide as a pointer, each holding the address of a text, and a zero
    // word ends the array.
    ASSERT_NE(labels, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(labels[0]), "P3");
    EXPECT_STREQ(reinterpret_cast<const char *>(labels[1]), "P6");
    EXPECT_EQ(labels[2], 0u);

    EXPECT_EQ(attr(g[0], KxCHA_Ordinal), 0u);
    EXPECT_EQ(attr(g[1], KxIFA_Value), 255u);
    // Sends the choice gadget's own user message instead of going through the helper, so the
    // gadget's answer, its own address as a word, can be checked too.
    EXPECT_EQ(send(g[0], KxCGM_USER, 0, 0, arg(1)), kx::word(g[0]));
    EXPECT_EQ(attr(s, KxOPPMA_Type), 1u);
    EXPECT_EQ(attr(g[0], KxCHA_Ordinal), 1u) << "the notice that came back shows P6";
    user(g[1], 4095);
    EXPECT_EQ(attr(s, KxOPPMA_Maximum), 4095u);
    EXPECT_EQ(attr(g[1], KxIFA_Value), 4095u);
    // The choice has only the entries 0 and 1. The settings object has to keep its 1 when it is
    // offered 5.
    user(g[0], 5);
    EXPECT_EQ(attr(s, KxOPPMA_Type), 1u) << "no such form";
    user(g[0], 0);
    EXPECT_EQ(attr(s, KxOPPMA_Type), 0u);
    EXPECT_EQ(attr(g[0], KxCHA_Ordinal), 0u);

    // Any form but the text form shows "P6"; without a model P3 and 255.
    KxOBJ model = KxObjectCreate(kLooseModel, KxTAG_END);
    send(model, KxRM_REF, 0, 0, nullptr);
    held.push_back(model);
    loose[KxOPPMA_Type] = 2;
    KxSetAttrs(m.window, KxWGA_Target, model, KxTAG_END);
    EXPECT_EQ(attr(g[0], KxCHA_Ordinal), 1u);
    // With the target taken away, the update makes the window show its defaults in place of the
    // values it last read.
    KxSetAttrs(m.window, KxWGA_Target, 0, KxTAG_END);
    update(m.window, 0);
    EXPECT_EQ(attr(g[0], KxCHA_Ordinal), 0u);
    EXPECT_EQ(attr(g[1], KxIFA_Value), 255u);
}

TEST_F(WindowTest, TargaAndFlcWindowsEditTheirSettings) {
    // Both windows are open together, each in its own frame, so an edit in one must end up in its
    // own settings object.
    KxOBJ tga = settings(KxOTGA_CLID), flc = settings(KxOFLC_CLID);
    Made t = window(KxTGAGD_CLID, tga), f = window(KxFLCGD_CLID, flc);
    ASSERT_TRUE(t.window && f.window);
    const auto box = gadgets(t), field = gadgets(f);
    ASSERT_EQ(box.size(), 1u);
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(text(box[0], KxGDA_Label), "Alpha Channel");
    EXPECT_EQ(text(field[0], KxGDA_Label), "FLC Speed:");
    EXPECT_EQ(text(field[0], KxGDA_Help), "Speed in frames per second");
    const char *description = nullptr;
    KxGetClassAttrs(KxFLCGD_CLID, KxRCA_Description, &description, KxTAG_END);
    EXPECT_STREQ(description, "FLC Gadget");

    EXPECT_EQ(attr(field[0], KxIFA_Value), 2u);
    user(box[0], 1);
    user(field[0], 25);
    EXPECT_EQ(attr(tga, KxOTGAA_Alpha), 1u);
    EXPECT_EQ(attr(box[0], KxCBA_Value), 1u);
    EXPECT_EQ(attr(flc, KxOFLCA_Speed), 25u);
    KxSetAttrs(f.window, KxWGA_Target, 0, KxTAG_END);
    // The field held 25 until here, so the 0 shows that the update really rewrote it.
    update(f.window, 0);
    EXPECT_EQ(attr(field[0], KxIFA_Value), 0u) << "no settings object: speed 0";
}

TEST_F(WindowTest, TargaAndFlcWindowsNeedAParent) {
    for (KxCLID id : {KxTGAGD_CLID, KxFLCGD_CLID}) {
        // Cleared for each class, so that the single report expected below comes from this
        // creation alone.
        reports().clear();
        EXPECT_EQ(KxObjectCreate(id, KxTAG_END), nullptr) << id;
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].text, "No window for gadget");
    }
    for (KxCLID id : {KxCINEGD_CLID, KxPPMGD_CLID}) {
        reports().clear();
        KxOBJ w = KxObjectCreate(id, KxTAG_END);
        EXPECT_NE(w, nullptr) << id;
        EXPECT_TRUE(reports().empty());
        // Without a frame nothing in held leads to this window, so it is deleted by hand.
        KxObjectDelete(w);
    }
}

TEST_F(WindowTest, AGadgetThatCannotBeMadeFailsTheWindow) {
    const struct {
        KxCLID window, gadget;
        // The place of the window's last gadget among its gadgets of that class: 3 for Cineon's
        // three sliders, 1 for PPM's one number field, which follows a choice. Gadgets made before
        // the failing one must be cleaned up.
        int failing;
    } cases[] = {{KxCINEGD_CLID, KxINTSLIDER_CLID, 3},
                 {KxPPMGD_CLID, KxINTFIELD_CLID, 1},
                 {KxTGAGD_CLID, KxCHECKBOX_CLID, 1},
                 {KxFLCGD_CLID, KxINTFIELD_CLID, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        KxSetClassAttrs(c.gadget, KxSTANDINCA_FailCreation, c.failing, KxTAG_END);
        Made m = window(c.window, nullptr);
        EXPECT_EQ(m.window, nullptr);
        // The window is null here, so the helper leaves out no child, and an empty result means
        // the frame has none at all.
        EXPECT_TRUE(gadgets(m).empty()) << "what was made is gone";
    }
}

TEST_F(WindowTest, DeletionUnmapsEveryGadgetAndLeavesTheSettings) {
    for (KxCLID id : {KxCINEGD_CLID, KxTGAGD_CLID, KxPPMGD_CLID, KxFLCGD_CLID}) {
        SCOPED_TRACE(id);
        KxOBJ s = settings(id == KxCINEGD_CLID   ? KxOCINE_CLID
                           : id == KxTGAGD_CLID ? KxOTGA_CLID
                           : id == KxPPMGD_CLID ? KxOPPM_CLID
                                                : KxOFLC_CLID);
        Made m = window(id, s);
        ASSERT_NE(m.window, nullptr);
        const auto g = gadgets(m);
        ASSERT_FALSE(g.empty());
        for (KxOBJ gadget : g) send(gadget, KxRM_REF, 0, 0, nullptr); // kept to be read
        // One reference is the test's and the other is the window's, taken when it was given its
        // target.
        EXPECT_EQ(s->ref_count, 2u);
        KxObjectDelete(m.window);
        EXPECT_EQ(s->ref_count, 1u);
        EXPECT_TRUE(gadgets(m).empty()) << "the gadgets left the frame with the window";
        for (KxOBJ gadget : g) {
            const KxCLID c = gadget->clid;
            EXPECT_EQ(gadget->ref_count, 1u) << "only the test's reference is left";
            // The tags are built from the gadget's class number. Both values are 1, so each gadget
            // was mapped once and unmapped once.
            EXPECT_EQ(attr(gadget, KxVGA_MAPPED(c)), 1u);
            EXPECT_EQ(attr(gadget, KxVGA_UNMAPPED(c)), 1u);
            user(gadget, 1); // reaches no window
            KxObjectDelete(gadget);
        }
        KxSetAttrs(s, KxOA_Width, 7, KxTAG_END); // and no dependent is left
    }
}

TEST_F(WindowTest, HiddenTargaAndFlcWindowsKeepUpdatesFromTheirBase) {
    const struct {
        KxCLID window, settings;
        // Whether an update that arrives while the window is hidden still reaches the base class,
        // whose counter is read through KxSWA_Updates.
        bool passed_on;
    } cases[] = {{KxCINEGD_CLID, KxOCINE_CLID, true},
                 {KxPPMGD_CLID, KxOPPM_CLID, true},
                 {KxTGAGD_CLID, KxOTGA_CLID, false},
                 {KxFLCGD_CLID, KxOFLC_CLID, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        Made m = window(c.window, settings(c.settings));
        ASSERT_NE(m.window, nullptr);
        const auto g = gadgets(m);
        // Read after the target was set, so that updates from setting up do not matter and only
        // differences are compared.
        const KxTAGDATA before = attr(m.window, KxSWA_Updates);
        update(m.window, 0);
        EXPECT_EQ(attr(m.window, KxSWA_Updates), before + 1) << "shown: passed on";
        KxSetAttrs(m.window, KxWGA_Visible, 0, KxTAG_END);
        EXPECT_EQ(attr(m.window, KxWGA_Visible), 0u);
        // One call serves all four windows: the first gadget is a slider, a check box, a choice or
        // a number field, and the tag of its own kind sets the marker 77.
        KxSetAttrs(g[0], KxISA_Value, 77, KxCBA_Value, 77, KxCHA_Ordinal, 77, KxIFA_Value, 77,
                   KxTAG_END);
        update(m.window, 0);
        // The shown update added one. The hidden one adds a second for Cineon and PPM and nothing
        // for Targa and FLC.
        EXPECT_EQ(attr(m.window, KxSWA_Updates), before + (c.passed_on ? 2 : 1));
        for (KxULONG tag : {KxISA_Value, KxCBA_Value, KxCHA_Ordinal, KxIFA_Value}) {
            // Dividing the tag by 1000 gives the class it belongs to, so only the attribute that
            // this gadget really has is read.
            if (KxObjectIsOfKind(g[0], tag / 1000)) {
                EXPECT_EQ(attr(g[0], tag), 77u) << "hidden: the gadget is left alone";
            }
        }
    }
}

TEST_F(WindowTest, ANewParentGoesToEveryGadget) {
    Made m = window(KxCINEGD_CLID, settings(KxOCINE_CLID));
    ASSERT_NE(m.window, nullptr);
    const auto g = gadgets(m);
    KxOBJ other = KxObjectCreate(KxOUTPUTGADGET_CLID, KxTAG_END);
    held.insert(held.begin(), other);
    // Told of another parent, a widget leaves its old one (and the old
    // one's reference): the window and every gadget leave the first frame.
    send(m.window, KxRM_REF, 0, 0, nullptr);
    KxSetAttrs(m.window, KxWGA_Parent, other, KxTAG_END);
    auto *children = reinterpret_cast<KxLIST *>(attr(m.frame, KxWGA_Children));
    EXPECT_TRUE(KxIsListEmpty(children));
    for (KxOBJ gadget : g) EXPECT_EQ(gadget->ref_count, 2u) << "the window's and the packer's";
    // The first frame gave up its reference, so deleting that frame in TearDown no longer ends the
    // window. The reference taken above is released here.
    KxObjectDelete(m.window);
}

TEST_F(WindowTest, AWindowClassClosesItsCatalogueForItsOwnRecordOnly) {
    EXPECT_EQ(KxLocaleOpenCount("kxtga", "kxtgagd"), 1);
    KxCLASS *sub = KxClassCreate(KxTGAGD_CLID, kSubWindow, pass_up, 0, KxTAG_END);
    ASSERT_NE(sub, nullptr);
    KxCLASS *own = KxClassFind(KxTGAGD_CLID);
    // The message arrives in the Targa window class with a record that is not its own, so the
    // catalogue, which the class itself still needs, must stay open.
    EXPECT_EQ(send(&sub->object, KxRCM_FREECLASS, 0, 0, nullptr), 0u);
    EXPECT_EQ(KxLocaleOpenCount("kxtga", "kxtgagd"), 1) << "a subclass's record passed up";
    EXPECT_EQ(send(&own->object, KxRCM_FREECLASS, 0, 0, nullptr), 0u);
    EXPECT_EQ(KxLocaleOpenCount("kxtga", "kxtgagd"), 0);
    // A repeated message must find the catalogue already closed; closing it twice would upset the
    // count.
    send(&own->object, KxRCM_FREECLASS, 0, 0, nullptr);
    EXPECT_EQ(KxLocaleOpenCount("kxtga", "kxtgagd"), 0);
}

// ---------------------------------------------------------------------------
// End to end: the options given in the window reach the saved file.

std::string run_imgtool(const std::string &args) {
    // The arguments go to the shell unquoted, so file names with spaces would be split. Error
    // output is joined to the normal output.
    const std::string command = std::string(KX_IMGTOOL) + " save --window " + args + " 2>&1";
    // An empty string means success. Otherwise the full command is returned, so that a failed
    // comparison with "" prints what was run.
    return std::system(command.c_str()) == 0 ? "" : "failed: " + command;
}

class SaveTest : public imagetest::ImageHost {};

TEST_F(SaveTest, TheWindowsChoicesAreWritten) {
    const imagetest::Picture p = imagetest::every_byte(4, 2, false);
    // The header announces 4 by 2 pixels with a maximum of 255, followed by the raw bytes. The
    // tool gets the same bare file name, so it must run in the directory that write_file uses.
    kxtest::write_file("in.ppm", "P6 4 2 255\n" + imagetest::bytes_of(p.rgb));
    ASSERT_EQ(run_imgtool("--format tga --alpha in.ppm alpha.tga"), "");
    ASSERT_EQ(run_imgtool("--format tga in.ppm plain.tga"), "");
    // Byte 16 of a Targa header is the pixel depth: three colour bytes make 24 bits and the alpha
    // byte brings it to 32.
    EXPECT_EQ(kxtest::read_file("alpha.tga").at(16), 32) << "alpha on: 32 bits per pixel";
    EXPECT_EQ(kxtest::read_file("plain.tga").at(16), 24);
    ASSERT_EQ(run_imgtool("--format ppm --p6 in.ppm bytes.ppm"), "");
    ASSERT_EQ(run_imgtool("--format ppm --p3 --max 1000 in.ppm text.ppm"), "");
    EXPECT_EQ(kxtest::read_file("bytes.ppm").substr(0, 2), "P6");
    // Fourteen characters cover the header line, which is twelve long, and the first sample with
    // its space. That sample is 0, which remains 0 whatever the maximum is.
    EXPECT_EQ(kxtest::read_file("text.ppm").substr(0, 14), "P3 4 2 1000\n0 ");
    ASSERT_EQ(run_imgtool("--format cin --bits 8 --colour 1 --bw 2 in.ppm out.cin"), "");
    const std::string cin = kxtest::read_file("out.cin");
    // The bytes below are read with an unchecked index up to 198, so a short file has to stop the
    // test here.
    ASSERT_GT(cin.size(), 200u);
    // Byte 193 of a Cineon header is the number of channels: 1 * 3 + 2 = 5.
    EXPECT_EQ(cin[193], 5) << "one colour group and two black-and-white channels";
    // The first channel's description begins at 196 with two designator bytes, and its bit depth
    // follows them.
    EXPECT_EQ(cin[196 + 2], 8) << "8 bits";
}

} // namespace
