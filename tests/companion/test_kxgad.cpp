// The gadget-library stand-in: the value gadgets keep what is set and report
// only what a user changes; the settings window bases hold a packer and
// follow the settings object they show.
#include "alloc_failure.h"
#include "oops_fixture.h"
#include "test_support.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxmodel.h"
#include "kxmx.h"
#include "kxobj.h"
#include "kxpacker.h"
#include "kxsystem.h"

#include <string>
#include <vector>

namespace {

// A target of change records: the (p1, p2, value) of each message heard.
constexpr KxCLID kTarget = 9410;
// The message number is built from the class id, as the attribute numbers below are, with offsets
// far enough apart not to meet.
constexpr KxULONG kHeard = KxMSGNUM(kTarget, 0);
// The value is the raw word of the report: a number for some gadgets, an address for others.
// Equality compares the words, not what they point to.
struct Heard {
    KxTAGDATA p1, p2, value;
    bool operator==(const Heard &) const = default;
};
// SetUp empties this, and tests that check several reports in turn clear it between steps.
std::vector<Heard> heard;
// What a channel chooser reported: the name in the first item of its list,
// read while the list is handed on.
std::string chosen;

// The target's own attributes, as a plug-in object answers them: a vector
// copied to the address given, a class id and a name.
constexpr KxULONG kVector = KxMSGNUM(kTarget, 500), kClass = kVector + 1, kName = kVector + 2;
KxVECTOR target_vector = {1, 2, 3};
// The target answers with the address of this string's characters, so the string must not change
// while a caller still uses that address.
std::string target_name;

KxTAGDATA target_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == kHeard && !KxIsClassRecord(obj)) {
        // The argument is stored without being followed, since for most gadgets here it is the
        // value itself, such as 5 for a slider.
        heard.push_back({p1, p2, kx::word(tags)});
        // The order of the conditions matters: p2 is the reporting gadget, and only a chooser
        // sends a real tag list. Following the argument of another gadget would read memory at an
        // address like 5. The text is copied now because the list need not outlive the call.
        if (KxObjectIsOfKind(reinterpret_cast<KxOBJ>(p2), KxCHANNELGADGET_CLID) && tags &&
            tags->ident == KxCHGA_Name)
            chosen = reinterpret_cast<const char *>(tags->value);
        return 1;
    }
    if (msg == KxRM_GET && !KxIsClassRecord(obj))
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
            switch (t->ident) {
            case kVector:
                // A vector does not fit in one word, so it is copied to the asker's address, which
                // may be null. The class id and the name are single words and go through the
                // helper.
                if (t->value) *reinterpret_cast<KxVECTOR *>(t->value) = target_vector;
                return true;
            case kClass: kx::put(t, 431); return true;
            case kName: kx::put(t, kx::word(target_name.c_str())); return true;
            default: return false;
            }
        });
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// An attribute that nothing answers reads as 0, the same as one holding 0.
KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

// Both parameters are 0 and the argument fills the tag slot, as a number or as an address, which
// is how the user messages of most gadgets here take their value.
KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA arg) {
    return KxSendMsgA(obj, msg, 0, 0, reinterpret_cast<KxTAG *>(arg));
}

// The null ends the list, so three labels give the ordinals 0 to 2. The nodes of the cycle's list
// borrow these same texts.
const char *const kLabels[] = {"one", "two", "three", nullptr};

// A list of three named nodes, as a cycle offers them.
struct Names {
    // The list links to the nodes inside this object, so it must not be copied or moved, and it
    // has to outlive each gadget that is given the list.
    KxLIST list;
    KxNODE nodes[3];
    Names() {
        // The list must be made empty before the first node is added, because adding at the tail
        // relies on its links.
        KxNewList(&list);
        for (int i = 0; i < 3; ++i) {
            // The node is cleared before it is named and linked; clearing it later would wipe
            // both.
            nodes[i] = KxNODE{};
            nodes[i].name = const_cast<char *>(kLabels[i]);
            KxAddTail(&list, &nodes[i]);
        }
    }
};

class GadTest : public OopsTest {
  protected:
    KxOBJ target = nullptr;

    void SetUp() override {
        OopsTest::SetUp();
        heard.clear();
        ASSERT_EQ(KxRegisterModelClass(&app), 1);
        // The registration functions share one signature, so they can be run from a list, and the
        // first failure stops the setup.
        for (auto reg : {KxRegisterCheckBoxClass, KxRegisterIntSliderGadgetClass,
                         KxRegisterChoiceGadgetClass, KxRegisterIntFieldGadgetClass,
                         KxRegisterDataTypeGadgetClass, KxRegisterAnimSettingsGadgetClass,
                         KxRegisterOutputGadgetClass, KxRegisterFloatGadgetClass,
                         KxRegisterPropertyWindowClass, KxRegisterImageEffectGadgetClass,
                         KxRegisterChannelGadgetClass, KxRegisterColorGadgetClass,
                         KxRegisterCycleGadgetClass})
            ASSERT_EQ(reg(&app), 1);
        ASSERT_NE(KxClassCreate(KxROOT_CLID, kTarget, target_dispatch, 0, KxTAG_END), nullptr);
        target = KxObjectCreate(kTarget, KxTAG_END);
    }
    void TearDown() override {
        // The target goes before the base fixture's own teardown, while its class still exists.
        KxObjectDelete(target);
        OopsTest::TearDown();
    }

    // The same tags serve both directions: by default they ask the gadget to report to the target,
    // and with the unmap message they take that request back.
    void map(KxOBJ gadget, KxULONG msg = KxWidgetMapChanges) {
        KxSendMsg(gadget, msg, KxWGA_MapTarget, target, KxWGA_MapTargetMethod, kHeard, KxTAG_END);
    }
};

// Per class: the value attribute, the user's message, a value a user gives
// and what the gadget keeps of it.
struct ValueCase {
    KxCLID id;
    KxULONG value;
    KxULONG user;
    KxTAGDATA given, kept;
};

TEST_F(GadTest, APlainSetIsKeptAndAUsersChangeIsReported) {
    // The check box turns any nonzero value into 1, so 7 is kept as 1. The number -40 crosses as
    // an unsigned word and must return unchanged, and the effect gadget stores 7 without treating
    // it as an object's address.
    const ValueCase cases[] = {
        {KxCHECKBOX_CLID, KxCBA_Value, KxCBM_USER, 7, 1},
        {KxINTSLIDER_CLID, KxISA_Value, KxISM_USER, 5, 5},
        {KxCHOICE_CLID, KxCHA_Ordinal, KxCGM_USER, 2, 2},
        {KxINTFIELD_CLID, KxIFA_Value, KxIFM_USER, kx::word(-40), kx::word(-40)},
        {KxCYCLE_CLID, KxCHA_Ordinal, KxCYM_USER, 2, 2},
        {KxEFFECTGADGET_CLID, KxEGA_Object, KxEGM_USER, 7, 7},
    };
    // Declared outside the loop, so the list outlives each gadget that refers to it.
    Names names;
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.id);
        heard.clear();
        // One tag list serves every class in the table. A class passes over the attributes that
        // are not its own, such as slider limits given to a check box.
        KxOBJ g = KxObjectCreate(c.id, KxGDA_Label, "Label", KxGDA_Help, "Help", KxISA_Minimum, 0,
                                 KxISA_Maximum, 10, KxCHA_Labels, kLabels, KxCYA_List,
                                 &names.list, KxTAG_END);
        ASSERT_NE(g, nullptr);
        // The gadget is mapped before the plain set. Otherwise the silence checked below would
        // prove nothing, as no target would be there to hear it.
        map(g);
        EXPECT_STREQ(reinterpret_cast<const char *>(attr(g, KxGDA_Label)), "Label");
        EXPECT_STREQ(reinterpret_cast<const char *>(attr(g, KxGDA_Help)), "Help");
        KxSetAttrs(g, c.value, 1, KxTAG_END);
        EXPECT_EQ(attr(g, c.value), 1u);
        EXPECT_TRUE(heard.empty()) << "a plain set is not reported";

        // For the check box this user value ends as 1, which the plain set had already stored, and
        // it must be reported all the same.
        EXPECT_EQ(send(g, c.user, c.given), kx::word(g));
        EXPECT_EQ(attr(g, c.value), c.kept);
        EXPECT_EQ(heard, (std::vector<Heard>{{0, kx::word(g), c.kept}}));
        EXPECT_EQ(attr(g, KxVGA_MAPPED(c.id)), 1u);
        map(g, KxWidgetUnmapChanges);
        EXPECT_EQ(attr(g, KxVGA_UNMAPPED(c.id)), 1u);
        // The message still reaches the gadget, but with the mapping gone the count of records
        // stays at the one from before.
        send(g, c.user, c.given);
        EXPECT_EQ(heard.size(), 1u) << "unmapped, the record is gone";
        KxObjectDelete(g);
    }
}

TEST_F(GadTest, AUserStaysWithinTheSliderAndTheChoices) {
    KxOBJ slider = KxObjectCreate(KxINTSLIDER_CLID, KxISA_Minimum, 2, KxISA_Maximum, 6,
                                  KxISA_Flag, 1, KxTAG_END);
    KxOBJ choice = KxObjectCreate(KxCHOICE_CLID, KxCHA_Labels, kLabels, KxTAG_END);
    KxOBJ bare = KxObjectCreate(KxCHOICE_CLID, KxTAG_END);
    ASSERT_TRUE(slider && choice && bare);
    map(slider);
    map(choice);
    EXPECT_EQ(attr(slider, KxISA_Flag), 1u);
    // With limits 2 and 6, 9 is cut to 6. The following -3 becomes 2 and not 6, so the word must
    // be compared as a signed number. Each report carries the value after the cut.
    send(slider, KxISM_USER, 9);
    send(slider, KxISM_USER, kx::word(-3));
    EXPECT_EQ(attr(slider, KxISA_Value), 2u);
    // The choice is mapped too, so a refused ordinal that was reported anyway would show up in the
    // records compared below, which hold just the slider's two.
    EXPECT_EQ(send(choice, KxCGM_USER, 3), 0u) << "three labels: ordinals 0 to 2";
    EXPECT_EQ(send(bare, KxCGM_USER, 0), 0u) << "no labels, no choice";
    EXPECT_EQ(heard, (std::vector<Heard>{{0, kx::word(slider), 6}, {0, kx::word(slider), 2}}));
    Names names;
    KxOBJ cycle = KxObjectCreate(KxCYCLE_CLID, KxCYA_List, &names.list, KxTAG_END);
    KxOBJ empty = KxObjectCreate(KxCYCLE_CLID, KxTAG_END);
    ASSERT_TRUE(cycle && empty);
    EXPECT_EQ(send(cycle, KxCYM_USER, 3), 0u) << "three nodes: indices 0 to 2";
    // As an unsigned word -1 is huge and as a signed one it is below 0; either way it must not
    // pass as an index.
    EXPECT_EQ(send(cycle, KxCYM_USER, kx::word(-1)), 0u);
    EXPECT_EQ(send(empty, KxCYM_USER, 0), 0u) << "no list, no choice";
    EXPECT_EQ(attr(cycle, KxCYA_List), kx::word(&names.list)) << "the caller's list, not a copy";
    for (KxOBJ g : {slider, choice, bare, cycle, empty}) KxObjectDelete(g);
}

// The chooser copies the name it is given or the user chooses and reports
// a choice as a tag list whose first item is the name; the colour field
// copies its colour.  A copy of a chooser owns its own name.
TEST_F(GadTest, TheChooserAndTheColourFieldKeepCopies) {
    // The class list ends with 0 and is kept by address, as checked below, so it must outlive the
    // chooser.
    const KxCLID phases[] = {745, 0};
    // A writable array, so that the test can spoil the caller's text after the creation and see
    // that the chooser's text is unaffected.
    char given[] = "Color";
    KxOBJ chooser = KxObjectCreate(KxCHANNELGADGET_CLID, KxCHGA_Phases, phases, KxCHGA_Optional, 1,
                                   KxCHGA_Name, given, KxTAG_END);
    ASSERT_NE(chooser, nullptr);
    auto name = [&](KxOBJ g) { return reinterpret_cast<const char *>(attr(g, KxCHGA_Name)); };
    EXPECT_NE(name(chooser), given);
    given[0] = 'X';
    EXPECT_STREQ(name(chooser), "Color");
    EXPECT_EQ(attr(chooser, KxCHGA_Phases), kx::word(phases));
    EXPECT_EQ(attr(chooser, KxCHGA_Optional), 1u);

    map(chooser);
    // The target stores the reported name during this call, so both that and the chooser's own
    // text can be checked afterwards.
    EXPECT_EQ(send(chooser, KxCHGM_USER, kx::word("Depth")), kx::word(chooser));
    EXPECT_EQ(chosen, "Depth");
    EXPECT_STREQ(name(chooser), "Depth");
    KxOBJ copy = reinterpret_cast<KxOBJ>(KxSendMsgA(chooser, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(name(copy), name(chooser));
    // The original is deleted first. If the copy had merely taken over the pointer, its name would
    // now be released memory, and deleting the copy would release it a second time.
    KxObjectDelete(chooser);
    EXPECT_STREQ(name(copy), "Depth");
    // Null clears the chooser's name, whereas the number and vector fields below treat a null
    // value as no change.
    KxSetAttrs(copy, KxCHGA_Name, nullptr, KxTAG_END);
    EXPECT_EQ(name(copy), nullptr);
    KxObjectDelete(copy);

    KxCOLOR3 colour{0.25, 0.5, 0.75};
    KxOBJ field = KxObjectCreate(KxCOLORGADGET_CLID, KxCOGA_Flags, 0, KxCOGA_Value, &colour,
                                 KxTAG_END);
    ASSERT_NE(field, nullptr);
    map(field);
    // This is the address of the field's own colour, valid until the field is deleted. It is read
    // again after the user's change.
    auto *kept = reinterpret_cast<const KxCOLOR3 *>(attr(field, KxCOGA_Value));
    ASSERT_NE(kept, &colour);
    EXPECT_EQ(kept->r, 0.25);
    EXPECT_EQ(kept->b, 0.75);
    KxCOLOR3 chosen{1, 0, 0.5};
    // The chooser's report is still recorded and would spoil the comparison below.
    heard.clear();
    EXPECT_EQ(send(field, KxCOGM_USER, kx::word(&chosen)), kx::word(field));
    // The report carries the field's address and not that of the colour passed in. The green read
    // next has gone from 0.5 to 0 at the same address, so the field overwrites its colour in
    // place.
    EXPECT_EQ(heard, (std::vector<Heard>{{0, kx::word(field), kx::word(kept)}}));
    EXPECT_EQ(kept->g, 0.0);
    EXPECT_EQ(send(field, KxCOGM_USER, 0), 0u) << "no colour";
    KxObjectDelete(field);
}

// A click takes the next label, the first after the last or when none is
// chosen, and reports it; without the window library the choice is a plain
// gadget.
TEST_F(GadTest, AClickTakesTheNextChoice) {
    EXPECT_EQ(KxClassFind(KxCHOICE_CLID)->super->object.clid, KxGADGET_CLID);
    KxOBJ choice = KxObjectCreate(KxCHOICE_CLID, KxCHA_Labels, kLabels, KxCHA_Ordinal, 1,
                                  KxTAG_END);
    // An ordinal of -1 stands for no choice, and one step on from it is 0, the first label.
    KxOBJ none = KxObjectCreate(KxCHOICE_CLID, KxCHA_Labels, kLabels, KxCHA_Ordinal, -1,
                                KxTAG_END);
    KxOBJ bare = KxObjectCreate(KxCHOICE_CLID, KxTAG_END);
    ASSERT_TRUE(choice && none && bare);
    map(choice);
    // Starting at 1 with three labels, the clicks give 2, then wrap to 0, then 1, each with a
    // record of its own.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(send(choice, KxCGM_CLICK, 0), kx::word(choice));
    EXPECT_EQ(heard, (std::vector<Heard>{{0, kx::word(choice), 2},
                                         {0, kx::word(choice), 0},
                                         {0, kx::word(choice), 1}}));
    send(none, KxCGM_CLICK, 0);
    EXPECT_EQ(attr(none, KxCHA_Ordinal), 0u);
    // With no labels there is no next one, so the click is refused and answers 0.
    EXPECT_EQ(send(bare, KxCGM_CLICK, 0), 0u);
    for (KxOBJ g : {choice, none, bare}) KxObjectDelete(g);
}

TEST_F(GadTest, ACreationFailsWhenTheTestAidSaysSo) {
    // The number counts creations from here: the first succeeds and the second fails. The third
    // succeeds again, so the setting is used up by that one failure and needs no reset.
    KxSetClassAttrs(KxINTFIELD_CLID, KxSTANDINCA_FailCreation, 2, KxTAG_END);
    KxOBJ first = KxObjectCreate(KxINTFIELD_CLID, KxTAG_END);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(KxObjectCreate(KxINTFIELD_CLID, KxTAG_END), nullptr);
    KxOBJ third = KxObjectCreate(KxINTFIELD_CLID, KxTAG_END);
    EXPECT_NE(third, nullptr);
    KxObjectDelete(first);
    KxObjectDelete(third);
}

// The lines are copied into strings so that a test can compare the whole trace at once, whatever
// happens to the library's texts later.
std::vector<std::string> trace() {
    std::vector<std::string> out;
    for (int i = 0; i < KxObjTraceCount(); ++i) out.emplace_back(KxObjTraceLine(i));
    return out;
}

// The number field keeps a copy of the double it is given and answers the
// copy's address; its words are kept as given; sets after the creation and
// the focus messages are traced.
TEST_F(GadTest, TheNumberFieldKeepsACopyOfItsDouble) {
    // A double is handed over by address, because a tag carries a single word.
    double given = 2.5, low = 0.0, step = 0.01;
    KxOBJ g = KxObjectCreate(KxFLOATGADGET_CLID, KxGDA_Label, "Angle", KxGDA_Help, "Total angle",
                             KxNFA_Value, &given, KxNFA_Target, kx::word(target), KxNFA_Units, 1,
                             KxNFA_Minimum, &low, KxNFA_Increment, &step, KxNFA_Flag, 1,
                             KxGDA_Flag0, 1, KxGDA_Flag1, 1, KxTAG_END);
    ASSERT_NE(g, nullptr);
    auto *kept = reinterpret_cast<double *>(attr(g, KxNFA_Value));
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &given);
    // The caller's variable is changed after the creation; a field that had kept its address would
    // now show 9.
    given = 9;
    EXPECT_EQ(*kept, 2.5) << "the field's own copy";
    // Unlike the value, the minimum and the increment are kept as the caller's addresses, so those
    // two variables must live as long as the field.
    const std::pair<KxULONG, KxTAGDATA> words[] = {
        {KxGDA_Label, kx::word("Angle")}, {KxNFA_Target, kx::word(target)}, {KxNFA_Units, 1},
        {KxNFA_Minimum, kx::word(&low)},  {KxNFA_Increment, kx::word(&step)}, {KxNFA_Flag, 1},
        {KxGDA_Disabled, 0},              {KxGDA_Flag0, 1},                  {KxGDA_Flag1, 1},
    };
    for (const auto &[ident, value] : words) {
        // The label is compared as text since the field may hold it at another address.
        if (ident == KxGDA_Label)
            EXPECT_STREQ(reinterpret_cast<const char *>(attr(g, ident)), "Angle");
        else
            EXPECT_EQ(attr(g, ident), value) << ident;
    }

    KxObjTraceClear();
    const double quarter = 0.25;
    // The value appears twice in one list, so the order counts: first 0.25 is stored, then null
    // leaves it. Both sets are traced, and the second line shows the 0.25 that still holds.
    KxSetAttrs(g, KxNFA_Value, &quarter, KxNFA_Target, 0, KxNFA_Value, nullptr, KxTAG_END);
    EXPECT_EQ(*kept, 0.25) << "null leaves the double";
    EXPECT_EQ(KxSendMsgA(g, KxNFM_FOCUS, 0, 0, nullptr), 1u);
    EXPECT_EQ(KxSendMsgA(g, KxNFM_DONE, 0, 0, nullptr), 1u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"68 68500 0.25", "68 68503 0",
                                                  "68 68500 0.25", "68 41011", "68 41012"}));
    EXPECT_TRUE(heard.empty()) << "a plain set is not reported";
    KxObjectDelete(g);
}

// What the user does is reported with the address of the field's double;
// a value entered is copied first.  Other reasons, and anything while the
// field is disabled, are refused.
TEST_F(GadTest, TheNumberFieldReportsWhatTheUserDoes) {
    KxOBJ g = KxObjectCreate(KxFLOATGADGET_CLID, KxTAG_END);
    ASSERT_NE(g, nullptr);
    map(g);
    // The address is taken once, and each expected report below uses it, so the field must keep
    // its double in one place for its whole life.
    const KxTAGDATA kept = attr(g, KxNFA_Value);
    double entered = 1.5, other = 7;
    // The rows build on each other, since one field runs through them. The first stores 1.5, and
    // no later row may change it: 7 given as an edit is reported but not stored, and a null entry
    // reports the old value.
    const struct {
        KxTAGDATA reason;
        double *arg;
        KxULONG disabled;
        bool reported;
        double after;
    } cases[] = {
        {KxNFR_ENTERED, &entered, 0, true, 1.5}, {KxNFR_EDITING, &other, 0, true, 1.5},
        {KxNFR_FOCUS, nullptr, 0, true, 1.5},    {KxNFR_UNFOCUS, nullptr, 0, true, 1.5},
        {KxNFR_ENTERED, nullptr, 0, true, 1.5},  {42005, &other, 0, false, 1.5},
        {KxNFR_ENTERED, &other, 1, false, 1.5},  {KxNFR_FOCUS, nullptr, 1, false, 1.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        heard.clear();
        // Set on each row, so a row that disables the field does not affect the next one.
        KxSetAttrs(g, KxGDA_Disabled, c.disabled, KxTAG_END);
        const KxTAGDATA answer =
            KxSendMsgA(g, KxNFM_USER, c.reason, 0, reinterpret_cast<KxTAG *>(c.arg));
        EXPECT_EQ(answer, c.reported ? kx::word(g) : 0u);
        std::vector<Heard> expected;
        // The reason of the user's action arrives as p1, where the simpler gadgets send 0.
        if (c.reported) expected.push_back({c.reason, kx::word(g), kept});
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(*reinterpret_cast<double *>(kept), c.after);
    }
    EXPECT_EQ(attr(g, KxVGA_MAPPED(KxFLOATGADGET_CLID)), 1u);
    KxObjectDelete(g);
}

// The property window follows the object it edits, a model: its changes
// refresh it as they are made; a new object is followed before the old one
// is left; the object's unreference names it and goes up, so that a window
// that the object alone held goes with it; deleted first, the window leaves
// the object.
TEST_F(GadTest, ThePropertyWindowFollowsItsObject) {
    enum class End { window_deleted, model_deleted, model_removes, last_reference };
    for (End end : {End::window_deleted, End::model_deleted, End::model_removes,
                    End::last_reference}) {
        SCOPED_TRACE(static_cast<int>(end));
        // The count of living windows is taken before the creation and compared after each ending,
        // so a window that is left over is noticed however it should have gone.
        const KxULONG windows = KxClassFind(KxPROPWINDOW_CLID)->instances;
        KxOBJ a = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
        KxOBJ b = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
        KxOBJ w = KxObjectCreate(KxPROPWINDOW_CLID, KxWGA_Target, a, KxTAG_END);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->ref_count, 1u) << "referenced by its object";
        KxSendMsg(a, KxMM_CHANGED, 1, 0, KxTAG_END);
        EXPECT_EQ(attr(w, KxPWA_Refreshes), 0u) << "the base refreshes for nothing";
        // Following b first takes the count from 1 to 2, and leaving a brings it back to 1. In the
        // other order it would touch 0, and the window would go in the middle of its own set.
        KxSetAttrs(w, KxWGA_Target, b, KxTAG_END);
        EXPECT_EQ(attr(w, KxWGA_Target), kx::word(b));
        EXPECT_EQ(w->ref_count, 1u) << "a's reference went, b's came";
        // This second reference lets the window outlive its object's unreference. In the
        // last_reference case it is left out, so the count falls from 1 to 0 when b is deleted,
        // and the window goes along.
        if (end != End::last_reference) KxSendMsgA(w, KxRM_REF, 0, 0, nullptr); // the host's
        switch (end) {
        case End::window_deleted: KxObjectDelete(w); break;
        // Both endings make the same call; what differs is whether the host still holds a
        // reference.
        case End::model_deleted:
        case End::last_reference: KxObjectDelete(b); break;
        case End::model_removes:
            KxSendMsgA(b, KxMM_REMOVEDEPENDENT, 0, 0, reinterpret_cast<KxTAG *>(w));
            break;
        }
        // In these two endings the window survives with no target, and the test has to delete it.
        // In the others it is already gone and must not be touched.
        if (end == End::model_deleted || end == End::model_removes) {
            EXPECT_EQ(attr(w, KxWGA_Target), 0u);
            EXPECT_EQ(w->ref_count, 1u) << "the host's";
            KxObjectDelete(w);
        }
        EXPECT_EQ(KxClassFind(KxPROPWINDOW_CLID)->instances, windows);
        // The models announce a change once more with the window gone, so a dependent entry that
        // was still used would call a deleted object. b is asked only in the endings that left it
        // alive.
        KxSendMsg(a, KxMM_CHANGED, 1, 0, KxTAG_END);
        if (end != End::model_deleted && end != End::last_reference) {
            KxSendMsg(b, KxMM_CHANGED, 1, 0, KxTAG_END);
            KxObjectDelete(b);
        }
        KxObjectDelete(a);
    }
    EXPECT_TRUE(reports().empty());
}

// A window made with an object it cannot follow is not made.
TEST_F(GadTest, APropertyWindowThatCannotFollowIsNotMade) {
    kxtest::ScratchDir dir;
    // The model is made once, outside the repeated part, so anything that a failed attempt leaves
    // behind in it meets the next attempt.
    KxOBJ m = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
    kxtest::each_allocation_failing([&] {
        KxOBJ w = KxObjectCreate(KxPROPWINDOW_CLID, KxWGA_Target, m, KxTAG_END);
        KxSendMsg(m, KxMM_CHANGED, KxTAG_END); // sweeps the node of a window gone
        // False means that the creation failed under this allocation failure and another round is
        // needed; true ends the rounds once a window could be made.
        if (!w) return false;
        EXPECT_EQ(attr(w, KxWGA_Target), kx::word(m));
        KxObjectDelete(w);
        // The same sweep after a deletion, so the model is left without a node of this window.
        KxSendMsg(m, KxMM_CHANGED, KxTAG_END);
        return true;
    });
    KxObjectDelete(m);
}

// A settings object: a plain model, which the host holds.
class WindowBaseTest : public GadTest {
  protected:
    KxOBJ model() {
        KxOBJ m = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
        // The reference stands for the host's hold, so the count is 1 without a window and 2 while
        // one shows the object. It is skipped if the creation failed.
        if (m) KxSendMsgA(m, KxRM_REF, 0, 0, nullptr);
        return m;
    }
    static void change(KxOBJ m, KxULONG ident) {
        // The list names one changed attribute and lives just for this call, so a dependent must
        // read it at once.
        KxTAG t[] = {{ident, 1}, {KxTAG_END, 0}};
        KxSendMsgA(m, KxMM_CHANGED, 0, 0, t);
    }
};

TEST_F(WindowBaseTest, TheWindowFollowsTheSettingsObjectItShows) {
    for (KxCLID id : {KxDATATYPEGADGET_CLID, KxANIMSETTINGSGADGET_CLID}) {
        SCOPED_TRACE(id);
        KxOBJ first = model(), second = model();
        KxOBJ w = KxObjectCreate(id, KxWGA_Target, first, KxTAG_END);
        ASSERT_NE(w, nullptr);
        auto container = reinterpret_cast<KxOBJ>(attr(w, KxSWA_Container));
        ASSERT_NE(container, nullptr);
        // The container is asked for its kind, so a subclass of the packer would do as well.
        EXPECT_EQ(KxSendMsgA(container, KxRM_ISOFKIND, 0, 0,
                             reinterpret_cast<KxTAG *>(KxTAGDATA{KxPACKER_CLID})),
                  1u);
        EXPECT_EQ(attr(w, KxWGA_Target), kx::word(first));
        EXPECT_EQ(first->ref_count, 2u) << "the window holds the settings object";

        change(first, 77);
        // The window was made with a target, yet the count stands at 1 after one change, so the
        // creation itself added nothing.
        EXPECT_EQ(attr(w, KxSWA_Updates), 1u) << "at creation no update of its own";
        KxSetAttrs(w, KxWGA_Target, second, KxTAG_END);
        EXPECT_EQ(attr(w, KxSWA_Updates), 2u) << "a new settings object is shown at once";
        EXPECT_EQ(first->ref_count, 1u);
        // Two changes are sent but the count rises only from 2 to 3: the one from the first object
        // no longer reaches the window.
        change(first, 77);
        change(second, 78);
        EXPECT_EQ(attr(w, KxSWA_Updates), 3u) << "the old one is left";
        KxSetAttrs(w, KxWGA_Target, second, KxTAG_END);
        EXPECT_EQ(attr(w, KxSWA_Updates), 3u) << "the same one again changes nothing";
        // Copying a window is refused with 0.
        EXPECT_EQ(KxSendMsgA(w, KxRM_COPY, 0, 0, nullptr), 0u);

        KxObjectDelete(w);
        // Deleting the window gives back its hold, which leaves the host's one reference.
        EXPECT_EQ(second->ref_count, 1u);
        change(second, 78); // no dependent left: the window is gone
        KxObjectDelete(first);
        KxObjectDelete(second);
    }
}

TEST_F(WindowBaseTest, TheWindowJoinsItsParent) {
    KxOBJ parent = KxObjectCreate(KxOUTPUTGADGET_CLID, KxTAG_END);
    KxOBJ w = KxObjectCreate(KxDATATYPEGADGET_CLID, KxWGA_Parent, parent, KxTAG_END);
    ASSERT_TRUE(parent && w);
    EXPECT_EQ(attr(w, KxWGA_Parent), kx::word(parent));
    auto children = reinterpret_cast<KxLIST *>(attr(parent, KxWGA_Children));
    ASSERT_NE(children, nullptr);
    // The child list runs through the objects themselves: its head, read as an object, is the
    // window.
    EXPECT_EQ(reinterpret_cast<KxOBJ>(children->head), w);
    // Only the parent is deleted here; deleting the window as well would release it twice.
    KxObjectDelete(parent); // takes its child with it
}

} // namespace

// The channel-value gadget shows an object's value, channel class and name
// (a long name cut, a value of one or three doubles) and reports the user's
// value or channel with its reason; the vector gadget copies its three
// doubles and reports them with reason 0.
TEST_F(GadTest, ChannelAndVectorGadgetsShowAndReport) {
    // These two classes are not among those registered in SetUp, so the tests that need them
    // register them.
    ASSERT_EQ(KxRegisterChannelValueGadgetClass(&app), 1);
    ASSERT_EQ(KxRegisterVectorGadgetClass(&app), 1);
    // The name must be longer than the gadget's buffer, or the cut checked below would not happen.
    target_name.assign(300, 'n');
    KxVECTOR v = {1, 2, 3};
    KxOBJ g = KxObjectCreate(KxCHANNELVALUEGADGET_CLID, KxCVGA_Type, KxTID_VECTOR, KxCVGA_Kind, 4,
                             KxCVGA_Target, 7, KxTAG_END);
    ASSERT_NE(g, nullptr);
    map(g);
    // The gadget is told which attributes to ask for the vector, the class and the name, then
    // fetches them from the object itself. With a null object it has nothing to ask and answers 0.
    auto show = [&](KxOBJ from) {
        return KxSendMsg3(g, KxCVGM_SHOW, kVector, kClass, KxCVGA_NameAttr, kName, KxCVGA_Object,
                          from, KxTAG_END);
    };
    EXPECT_EQ(show(nullptr), 0u);
    EXPECT_EQ(show(target), 1u);
    EXPECT_EQ(reinterpret_cast<const KxVECTOR *>(attr(g, KxCVGA_Value))->z, 3.0);
    EXPECT_EQ(attr(g, KxCVGA_ChannelClass), 431u);
    // One place of the buffer is left for the terminator, so the text keeps one character fewer
    // than the size.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(attr(g, KxCVGA_ChannelName))),
              target_name.substr(0, KxCHANNELVALUE_NAMESIZE - 1));
    EXPECT_EQ(attr(g, KxCVGA_Shown), 1u);
    EXPECT_EQ(attr(g, KxCVGA_Target), 7u);

    KxVECTOR typed = {4, 5, 6};
    EXPECT_NE(KxSendMsgA(g, KxCVGM_USER, KxCVGR_VALUE, 0, reinterpret_cast<KxTAG *>(&typed)), 0u);
    KxCHANNELCHOICE choice = {423, "Alpha"};
    EXPECT_NE(KxSendMsgA(g, KxCVGM_USER, KxCVGR_CHANNEL, 0, reinterpret_cast<KxTAG *>(&choice)),
              0u);
    // An unknown reason is refused and must leave no record, so the count of two below covers just
    // the value and the channel.
    EXPECT_EQ(KxSendMsgA(g, KxCVGM_USER, 42, 0, reinterpret_cast<KxTAG *>(&typed)), 0u);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].p1, KxCVGR_VALUE);
    // The reported address is read after the call, and after the channel report too, so the
    // gadget's copy must last. This is why the gadget is deleted only after these reads.
    auto *value = reinterpret_cast<const KxVECTOR *>(heard[0].value);
    EXPECT_EQ(value->z, 6.0) << "the gadget's own copy";
    EXPECT_NE(heard[0].value, kx::word(&typed));
    EXPECT_EQ(heard[1].p1, KxCVGR_CHANNEL);
    auto *chosen = reinterpret_cast<const KxCHANNELCHOICE *>(heard[1].value);
    EXPECT_EQ(chosen->clid, 423u);
    EXPECT_STREQ(chosen->name, "Alpha");
    KxObjectDelete(g);

    heard.clear();
    KxOBJ vg = KxObjectCreate(KxVECTORGADGET_CLID, KxVEA_Value, &v, KxVEA_Units, 3, KxTAG_END);
    ASSERT_NE(vg, nullptr);
    map(vg);
    // The caller's vector is changed after the creation, and the 1 read next shows that the gadget
    // does not look at it any more.
    v.x = 100;
    EXPECT_EQ(reinterpret_cast<const KxVECTOR *>(attr(vg, KxVEA_Value))->x, 1.0);
    KxSetAttrs(vg, KxVEA_Value, nullptr, KxTAG_END);
    EXPECT_EQ(reinterpret_cast<const KxVECTOR *>(attr(vg, KxVEA_Value))->y, 2.0) << "null leaves it";
    EXPECT_EQ(attr(vg, KxVEA_Units), 3u);
    EXPECT_NE(send(vg, KxVEM_USER, kx::word(&typed)), 0u);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].p1, 0u);
    EXPECT_EQ(heard[0].value, attr(vg, KxVEA_Value));
    KxObjectDelete(vg);
}

// The property helpers write and show doubles, integers and vectors, and do
// nothing for a null object, gadget or vector.
TEST_F(GadTest, PropertyHelpersAreNullSafe) {
    ASSERT_EQ(KxRegisterLevelClass(&app), 1);
    ASSERT_EQ(KxRegisterVectorGadgetClass(&app), 1);
    KxOBJ o = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    KxOBJ box = KxObjectCreate(KxCHECKBOX_CLID, KxTAG_END);
    KxOBJ vg = KxObjectCreate(KxVECTORGADGET_CLID, KxTAG_END);
    ASSERT_TRUE(o && box && vg);
    const KxVECTOR v = {1, 2, 3};
    EXPECT_EQ(KxOWuSetFloat(o, KxTYPEDTAG('F', 1), 0.5), 1);
    EXPECT_EQ(KxOWuSetInt(o, KxTYPEDTAG('I', 2), 1), 1);
    EXPECT_EQ(KxOWuSetVector(o, KxTYPEDTAG('V', 3), &v), 1);
    EXPECT_EQ(*reinterpret_cast<const KxFLOAT *>(attr(o, KxTYPEDTAG('F', 1))), 0.5);
    EXPECT_EQ(reinterpret_cast<const KxVECTOR *>(attr(o, KxTYPEDTAG('V', 3)))->z, 3.0);
    // The integer is read from the object's attribute and set on the gadget's, so the 1 stored
    // above shows up in the check box.
    EXPECT_EQ(KxOWuSetIntGad(o, box, KxTYPEDTAG('I', 2), KxCBA_Value), 1);
    EXPECT_EQ(attr(box, KxCBA_Value), 1u);
    // The target serves as the object here because it answers its vector by filling the address it
    // is given; the 2 read next is the middle number of its {1, 2, 3}.
    EXPECT_EQ(KxOWuSetVectorGad(target, vg, kVector), 1);
    EXPECT_EQ(reinterpret_cast<const KxVECTOR *>(attr(vg, KxVEA_Value))->y, 2.0);
    // One null is passed at a time, with the other arguments given, so that each check is reached
    // on its own. Each call answers 0, where a successful one answers 1.
    for (int r : {KxOWuSetFloat(nullptr, 1, 0.5), KxOWuSetInt(nullptr, 1, 1),
                  KxOWuSetVector(nullptr, 1, &v), KxOWuSetVector(o, KxTYPEDTAG('V', 3), nullptr),
                  KxOWuSetIntGad(nullptr, box, 1, KxCBA_Value), KxOWuSetIntGad(o, nullptr, 1, 1),
                  KxOWuSetVectorGad(nullptr, vg, 1), KxOWuSetVectorGad(o, nullptr, 1)})
        EXPECT_EQ(r, 0);
    KxObjectDelete(vg);
    KxObjectDelete(box);
    KxObjectDelete(o);
}
