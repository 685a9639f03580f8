// The property windows of the creator (1348) and the field evaluator (1725)
// on the kit's window template: their gadget rows made, written, refreshed
// and taken apart, the base words handed on, the edited object followed.
#include "anim_host.h"
#include "kxcreator.h"
#include "kxfieldev.h"
#include "kxgadget.h"
#include "kxpacker.h"
#include "kxtypids.h"
#include "kxwidget.h"

#include <algorithm>

using namespace anim;

namespace {

// A model that records the attributes set on it, in order.
constexpr KxCLID kRecordingModel = 9731;
// The list lives in a function static, so every recording model writes to the same one. SetUp
// empties it for each test, and a test empties it again just before the edit it wants to look at.
std::vector<KxULONG> &sets() {
    static std::vector<KxULONG> s;
    return s;
}
// Attribute sets on an instance stop here: their tags are noted and 0 is returned without calling
// the base, so nothing is stored. Every other message goes on to the model class, which lets the
// object still be created, targeted and deleted as a model.
KxTAGDATA recording_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    // A set addressed to the class record itself is class setup, not an edit of a model, and has
    // to reach the base class.
    if (msg == KxRM_SET && !KxIsClassRecord(obj)) {
        for (KxTAG *t : kx::Tags(tags)) sets().push_back(t->ident);
        return 0;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// Holds one parent widget for the windows and one scene with a creator and a field evaluator in
// it. Tests make their windows with window(), find the gadgets by class with gadgets(), then act
// as the user by sending messages to those gadgets and read the edited object back.
class WindowTest : public AnimHost {
  protected:
    void SetUp() override {
        AnimHost::SetUp();
        sets().clear();
        // Both gadget classes come from their plug-ins and must be registered before window() can
        // make an object of them.
        ASSERT_EQ(plugin_call("libkxcreator.so", "KxRegisterCreatorGadgetClass", &app), 1);
        ASSERT_EQ(plugin_call("libkxfieldev.so", "KxRegisterFieldEvaluatorGadgetClass", &app), 1);
        ASSERT_NE(KxClassCreate(KxMODEL_CLID, kRecordingModel, recording_dispatch, 0, KxTAG_END),
                  nullptr);
        parent = KxObjectCreate(KxWIDGET_CLID, KxRA_Name, "top", KxTAG_END);
        top = level("scene");
        creator = KxObjectCreate(KxCREATOR_CLID, KxTAG_END);
        ev = KxObjectCreate(KxFIELDEV_CLID, KxTAG_END);
        ASSERT_TRUE(parent && top && creator && ev);
        // From here the scene owns both objects, so TearDown deletes only the scene and the
        // parent.
        KxObjAddChild(top, creator);
        KxObjAddChild(top, ev);
    }
    // Either pointer may still be null when an assertion ended SetUp early.
    void TearDown() override {
        if (top) KxObjectDelete(top);
        if (parent) KxObjectDelete(parent);
        AnimHost::TearDown();
    }

    KxOBJ parent = nullptr, top = nullptr, creator = nullptr, ev = nullptr;

    // Parent and target are given at creation, so the gadgets are built and filled before this
    // returns. The result is null when the window is refused; otherwise the caller deletes it.
    KxOBJ window(KxCLID clid, KxOBJ model) {
        return KxObjectCreate(clid, KxWGA_Parent, parent, KxWGA_Target, model, KxTAG_END);
    }
    // The gadgets of class clid among the parent's children and in frames
    // below them, in the order made.
    std::vector<KxOBJ> gadgets(KxCLID clid) const {
        std::vector<KxOBJ> out;
        // The search goes level by level: the parent's direct children come first, then what their
        // frames hold. Gadgets at the same depth therefore keep their list order, and the tests
        // rely on that when they take an index as a row number.
        std::vector<KxOBJ> todo{parent};
        while (!todo.empty()) {
            KxOBJ o = todo.front();
            todo.erase(todo.begin());
            KxTAGDATA children = 0;
            KxGetAttrs(o, KxWGA_Children, &children, KxTAG_END);
            auto *list = reinterpret_cast<KxLIST *>(children);
            // The list ends in a node whose next is null. It is not an object, so the loop has to
            // stop before casting it.
            for (KxNODE *n = list ? list->head : nullptr; n && n->next; n = n->next) {
                auto c = reinterpret_cast<KxOBJ>(n);
                if (c->clid == clid) out.push_back(c);
                todo.push_back(c);
            }
        }
        return out;
    }
    // Counts direct children only; gadgets inside a frame are not included.
    size_t children() const {
        KxTAGDATA list = 0;
        KxGetAttrs(parent, KxWGA_Children, &list, KxTAG_END);
        return static_cast<size_t>(KxNodeCount(reinterpret_cast<KxLIST *>(list)));
    }
    // A null name becomes visible text, because building a std::string from a null pointer is
    // undefined.
    static std::string text(KxOBJ o, KxULONG tag) {
        const auto *t = reinterpret_cast<const char *>(word(o, tag));
        return t ? t : "(null)";
    }
};

// What each window answers to 167002: its own table, the base the rest.
TEST_F(WindowTest, RefreshTables) {
    KxOBJ cw = window(KxCREATORGADGET_CLID, creator), fw = window(KxFIELDEVGADGET_CLID, ev);
    ASSERT_TRUE(cw && fw);
    const std::pair<KxULONG, KxTAGDATA> creator_cases[] = {
        {0, 1}, {KxPRM_PLACEMENT, 1}, {KxCRA_Speed, 1}, {KxCRA_SpeedClid, 1}, {1347507, 0},
        {KxCRA_VelocityClid, 1}, {KxCRA_SpinChannel, 1}, {KxOBM_TIME, 0}, {KxCreatorIdTag, 0}};
    for (const auto &[tag, answer] : creator_cases)
        EXPECT_EQ(send(cw, KxPWM_NEEDSREFRESH, tag), answer) << tag;
    // KxOBM_TIME answers 1 here and 0 for the creator: the vectors this window shows are
    // recomputed as time runs, while a time step leaves the creator's settings alone.
    const std::pair<KxULONG, KxTAGDATA> field_cases[] = {
        {0, 1}, {KxPRM_PLACEMENT, 1}, {KxOBM_TIME, 1}, {KxFEA_Value, 1}, {KxFEA_Velocity, 1},
        {KxFEA_Forward, 0}, {KxFEA_Spin, 1}, {KxFEA_Channel, 1}, {1723510, 0}};
    for (const auto &[tag, answer] : field_cases)
        EXPECT_EQ(send(fw, KxPWM_NEEDSREFRESH, tag), answer) << tag;
    KxObjectDelete(cw);
    KxObjectDelete(fw);
}

// The creator's window: made from its rows, it shows the creator; each
// gadget's change is written through the property helpers, a channel's
// class before its name.
TEST_F(WindowTest, CreatorWindowShowsAndWrites) {
    const double speed = 0.25;
    const KxVECTOR velocity = {1, 2, 3};
    // All of this is set before the window exists, and the values differ from the creator's
    // defaults, such as 0.1 for the interval and 1 for Active. A window that failed to read its
    // object would show the wrong numbers.
    KxSetAttrs(creator, KxCRA_Speed, &speed, KxCRA_Velocity, &velocity, KxCRA_Level, 4,
               KxCRA_VelocityClid, 431, KxCRA_VelocityChannel, "vel", KxCRA_Active, 0, KxTAG_END);
    KxOBJ w = window(KxCREATORGADGET_CLID, creator);
    ASSERT_NE(w, nullptr);
    const auto channels = gadgets(KxCHANNELVALUEGADGET_CLID);
    const auto boxes = gadgets(KxCHECKBOX_CLID), levels = gadgets(KxINTSLIDER_CLID);
    // The counts are asserted, not just expected, because the code below indexes into these
    // vectors.
    ASSERT_EQ(channels.size(), 4u);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(gadgets(KxFRAME_CLID).size(), 4u);
    EXPECT_EQ(text(boxes[0], KxGDA_Label), "Active");
    EXPECT_EQ(text(gadgets(KxFRAME_CLID)[3], KxGDA_Label), "Spin");
    EXPECT_EQ(word(levels[0], KxISA_Maximum), 10u);
    // Shown: interval, life, velocity, spin; the box and the level.
    EXPECT_EQ(*reinterpret_cast<const double *>(word(channels[0], KxCVGA_Value)), 0.25);
    EXPECT_EQ(reinterpret_cast<const KxVECTOR *>(word(channels[2], KxCVGA_Value))->z, 3.0);
    EXPECT_EQ(word(channels[2], KxCVGA_ChannelClass), 431u);
    EXPECT_EQ(text(channels[2], KxCVGA_ChannelName), "vel");
    EXPECT_EQ(word(channels[0], KxCVGA_Type), KxTID_FLOAT);
    EXPECT_EQ(word(channels[3], KxCVGA_Kind), 4u);
    EXPECT_EQ(word(boxes[0], KxCBA_Value), 0u);
    EXPECT_EQ(word(levels[0], KxISA_Value), 4u);
    EXPECT_EQ(word(w, KxWGA_Target), kx::word(creator));

    // Edits.
    const double life = 3;
    // The new value travels as a pointer in the tags argument; the casts only fit it to that
    // parameter type.
    KxSendMsgA(channels[1], KxCVGM_USER, KxCVGR_VALUE, 0, reinterpret_cast<KxTAG *>(const_cast<double *>(&life)));
    EXPECT_EQ(number(creator, KxCRA_LifeTime), 3.0);
    const KxVECTOR spin = {0, 0, 7};
    KxSendMsgA(channels[3], KxCVGM_USER, KxCVGR_VALUE, 0,
               reinterpret_cast<KxTAG *>(const_cast<KxVECTOR *>(&spin)));
    EXPECT_TRUE(near(vector(creator, KxCRA_Spin), spin));
    send(boxes[0], KxCBM_USER, 1);
    EXPECT_EQ(word(creator, KxCRA_Active), 1u);
    send(levels[0], KxISM_USER, 2);
    EXPECT_EQ(word(creator, KxCRA_Level), 2u);

    // A channel chosen: class before name.
    KxOBJ recording = KxObjectCreate(kRecordingModel, KxTAG_END);
    // The window now edits the recording model, which keeps nothing but the order of the tags it
    // is sent.
    KxSetAttrs(w, KxWGA_Target, recording, KxTAG_END);
    KxCHANNELCHOICE choice = {423, "Alpha"};
    // Emptied after the retargeting, so that what follows holds only the tags written for the
    // channel choice.
    sets().clear();
    KxSendMsgA(channels[2], KxCVGM_USER, KxCVGR_CHANNEL, 0, reinterpret_cast<KxTAG *>(&choice));
    EXPECT_EQ(sets(), (std::vector<KxULONG>{KxCRA_VelocityClid, KxCRA_VelocityChannel}));
    KxObjectDelete(w);
    KxObjectDelete(recording);
}

// A later 41518 is what edits and refreshes use (the base follows it too);
// after the model lets go of the window (its 6001, or its deletion) an edit
// writes nothing.
TEST_F(WindowTest, TheModelSetLaterIsTheOneEdited) {
    KxOBJ other = KxObjectCreate(KxCREATOR_CLID, KxTAG_END);
    // The scene holds the only lasting reference to this creator, which is why removing it from
    // the scene further down deletes it.
    KxObjAddChild(top, other);
    KxOBJ w = window(KxCREATORGADGET_CLID, creator);
    ASSERT_NE(w, nullptr);
    KxSetAttrs(w, KxWGA_Target, other, KxTAG_END);
    const auto channels = gadgets(KxCHANNELVALUEGADGET_CLID);
    const double speed = 0.75;
    KxSetAttrs(other, KxCRA_Speed, &speed, KxTAG_END);
    EXPECT_EQ(*reinterpret_cast<const double *>(word(channels[0], KxCVGA_Value)), 0.75)
        << "the base follows the new object";
    const double typed = 2;
    KxSendMsgA(channels[0], KxCVGM_USER, KxCVGR_VALUE, 0,
               reinterpret_cast<KxTAG *>(const_cast<double *>(&typed)));
    EXPECT_EQ(number(other, KxCRA_Speed), 2.0);
    // The first creator still has its default interval, so the typed 2 went to the new object
    // alone.
    EXPECT_EQ(number(creator, KxCRA_Speed), 0.1);

    // The test takes its own reference before the model is told to drop the window, since the
    // window is still read, edited through and retargeted afterwards.
    send(w, KxRM_REF);
    KxSendMsgA(other, KxMM_REMOVEDEPENDENT, 0, 0, reinterpret_cast<KxTAG *>(w));
    EXPECT_EQ(word(w, KxWGA_Target), 0u);
    // This sends 0.75 while the object holds 2, so a write that got through would show.
    KxSendMsgA(channels[0], KxCVGM_USER, KxCVGR_VALUE, 0,
               reinterpret_cast<KxTAG *>(const_cast<double *>(&speed)));
    EXPECT_EQ(number(other, KxCRA_Speed), 2.0) << "a late edit writes nothing";
    KxSetAttrs(w, KxWGA_Target, other, KxTAG_END);
    KxObjRemoveChild(top, other);
    EXPECT_EQ(word(w, KxWGA_Target), 0u) << "gone with its object";
    // The edited object no longer exists here; the edit only has to return without reaching for
    // it.
    send(channels[0], KxCVGM_USER, 0);
    KxObjectDelete(w);
}

// The field evaluator's window: channel and vectors shown, a time step
// refreshes the vectors, every gadget writes its attribute.
TEST_F(WindowTest, FieldEvaluatorWindowShowsAndWrites) {
    KxSetAttrs(ev, KxFEA_FieldClid, 431, KxFEA_Channel, "turb", KxTAG_END);
    KxOBJ w = window(KxFIELDEVGADGET_CLID, ev);
    ASSERT_NE(w, nullptr);
    const auto channels = gadgets(KxCHANNELVALUEGADGET_CLID), vectors = gadgets(KxVECTORGADGET_CLID);
    ASSERT_EQ(channels.size(), 1u);
    ASSERT_EQ(vectors.size(), 4u);
    EXPECT_EQ(text(channels[0], KxCVGA_ChannelName), "turb");
    EXPECT_EQ(text(vectors[1], KxGDA_Label), "Spin");
    EXPECT_EQ(word(vectors[1], KxVEA_Angles), 1u);
    // A time step: the velocity shown follows.
    send(ev, KxOBM_BEGIN);
    const KxVECTOR at = {1, 0, 0};
    KxSetAttrs(ev, KxPRA_Position, &at, KxTAG_END);
    double before = 0, now = 0.5;
    // The evaluator moved from x = 0 to x = 1 in a step of 0.5, which gives a velocity of 1 / 0.5
    // = 2. That velocity rose from 0 in the same step, so the acceleration is 2 / 0.5 = 4.
    KxSendMsgA(ev, KxOBM_TIME, kx::word(&before), 0, reinterpret_cast<KxTAG *>(&now));
    EXPECT_TRUE(near(*reinterpret_cast<const KxVECTOR *>(word(vectors[0], KxVEA_Value)), {2, 0, 0}));
    EXPECT_TRUE(near(*reinterpret_cast<const KxVECTOR *>(word(vectors[2], KxVEA_Value)), {4, 0, 0}));

    const KxVECTOR typed = {5, 6, 7};
    struct Case {
        KxOBJ gadget;
        KxULONG attr;
    } cases[] = {{vectors[0], KxFEA_Velocity},     {vectors[1], KxFEA_Spin},
                 {vectors[2], KxFEA_Acceleration}, {vectors[3], KxFEA_AngularAcceleration}};
    // Each attribute is read back straight after its own gadget is used, which ties the gadget's
    // position in the window to the attribute it writes.
    for (const Case &c : cases) {
        send(c.gadget, KxVEM_USER, kx::word(&typed));
        EXPECT_TRUE(near(vector(ev, c.attr), typed)) << c.attr;
    }
    KxSendMsgA(channels[0], KxCVGM_USER, KxCVGR_VALUE, 0,
               reinterpret_cast<KxTAG *>(const_cast<KxVECTOR *>(&typed)));
    EXPECT_TRUE(near(vector(ev, KxFEA_Value), typed));
    KxCHANNELCHOICE choice = {423, "Alpha"};
    // Both halves of the choice must arrive: class 423 replaces 431 and the name Alpha replaces
    // turb.
    KxSendMsgA(channels[0], KxCVGM_USER, KxCVGR_CHANNEL, 0, reinterpret_cast<KxTAG *>(&choice));
    EXPECT_EQ(word(ev, KxFEA_FieldClid), 423u);
    EXPECT_EQ(text(ev, KxFEA_Channel), "Alpha");
    KxObjectDelete(w);
}

// The base's value and channel words reach the gadgets that take them; at
// deletion they are cleared and every gadget, frame and packer goes, with
// its change records.
TEST_F(WindowTest, BaseWordsAndDeletion) {
    const size_t before = children();
    // Packers are counted by the live instances of their class, so one left behind is noticed even
    // when the parent's child list is back to its old length.
    const KxULONG packers = KxClassFind(KxPACKER_CLID)->instances;
    for (KxCLID clid : {KxCREATORGADGET_CLID, KxFIELDEVGADGET_CLID}) {
        SCOPED_TRACE(clid);
        KxOBJ w = window(clid, clid == KxCREATORGADGET_CLID ? creator : ev);
        ASSERT_NE(w, nullptr);
        // 77 and 88 are markers: the test only looks for the same numbers in the gadgets.
        KxSetAttrs(w, KxPWA_Value, 77, KxPWA_Channels, 88, KxTAG_END);
        const auto channels = gadgets(KxCHANNELVALUEGADGET_CLID), vectors = gadgets(KxVECTORGADGET_CLID);
        for (KxOBJ g : channels) {
            EXPECT_EQ(word(g, KxCVGA_Target), 77u);
            EXPECT_EQ(word(g, KxCVGA_Channels), 88u);
            EXPECT_EQ(word(g, KxVGA_MAPPED(KxCHANNELVALUEGADGET_CLID)), 1u);
        }
        for (KxOBJ g : vectors) EXPECT_EQ(word(g, KxVEA_Units), 77u);
        EXPECT_EQ(word(w, KxPWA_Value), 77u) << "the base has it too";
        // Held, to look at them after the window is gone.
        std::vector<KxOBJ> kept = channels;
        kept.insert(kept.end(), vectors.begin(), vectors.end());
        // Without this reference the gadgets would be freed along with the window and could not be
        // examined.
        for (KxOBJ g : kept) send(g, KxRM_REF);
        KxObjectDelete(w);
        for (KxOBJ g : kept) {
            // One record was added for each gadget when the window was made, so exactly one must
            // have been taken away again.
            EXPECT_EQ(word(g, KxVGA_UNMAPPED(g->clid)), 1u);
            EXPECT_EQ(word(g, g->clid == KxCHANNELVALUEGADGET_CLID ? KxCVGA_Target : KxVEA_Units), 0u);
            if (g->clid == KxCHANNELVALUEGADGET_CLID) {
                EXPECT_EQ(word(g, KxCVGA_Channels), 0u);
            }
            // Gives up the test's reference, so it has to be the last use of the gadget.
            send(g, KxRM_UNREF);
        }
        EXPECT_EQ(children(), before) << "nothing left in the parent";
        EXPECT_EQ(KxClassFind(KxPACKER_CLID)->instances, packers);
    }
}

// Without a parent: reported, nothing made.  A gadget that cannot be made
// (the third channel-value gadget): no window, nothing left in the parent.
TEST_F(WindowTest, RefusedCreations) {
    // The totals are taken at the base classes before the failures and compared afterwards; an
    // equal total means a half-made window was taken apart completely.
    const KxULONG windows = KxClassFind(KxPROPWINDOW_CLID)->total_instances;
    EXPECT_EQ(KxObjectCreate(KxCREATORGADGET_CLID, KxWGA_Target, creator, KxTAG_END), nullptr);
    EXPECT_EQ(KxObjectCreate(KxFIELDEVGADGET_CLID, KxTAG_END), nullptr);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].source, "kxcreatorgd");
    EXPECT_EQ(reports()[0].text, "No window for gadget");
    EXPECT_EQ(reports()[1].source, "qxfieldev");
    EXPECT_EQ(KxClassFind(KxPROPWINDOW_CLID)->total_instances, windows);

    const size_t before = children();
    const KxULONG gadgets_made = KxClassFind(KxGADGET_CLID)->total_instances;
    // Failing the third gadget leaves the interval and life gadgets already made when the velocity
    // one is refused, so the window has real work to undo.
    KxSendClassMsg(KxCHANNELVALUEGADGET_CLID, KxRM_SETCLATTR, KxSTANDINCA_FailCreation, 3, KxTAG_END);
    EXPECT_EQ(window(KxCREATORGADGET_CLID, creator), nullptr);
    EXPECT_EQ(children(), before);
    EXPECT_EQ(KxClassFind(KxGADGET_CLID)->total_instances, gadgets_made);
    EXPECT_EQ(KxClassFind(KxPROPWINDOW_CLID)->total_instances, windows);
    // The creator's dependents hold no window either.
    KxSendMsg(creator, KxMM_CHANGED, KxTAG_END);
}

// Made and deleted with each kernel allocation failing in turn.
TEST_F(WindowTest, ShortMemory) {
    for (KxCLID clid : {KxCREATORGADGET_CLID, KxFIELDEVGADGET_CLID}) {
        // The function returns true only for a round that got a window with something in the
        // parent; a round that failed must merely leave everything in order.
        kxtest::each_allocation_failing([&] {
            KxOBJ w = window(clid, clid == KxCREATORGADGET_CLID ? creator : ev);
            // Counted while the window still exists, because deleting it empties the parent again.
            const size_t left = children();
            if (w) KxObjectDelete(w);
            // A change notice goes to the dependents of each object, so a window that was deleted
            // but still listed there would be reached now.
            KxSendMsg(creator, KxMM_CHANGED, KxTAG_END);
            KxSendMsg(ev, KxMM_CHANGED, KxTAG_END);
            return w != nullptr && left > 0;
        });
        // The parent starts without children and every round deletes its window, so the count must
        // be zero and not merely unchanged.
        EXPECT_EQ(children(), 0u);
    }
}

} // namespace
