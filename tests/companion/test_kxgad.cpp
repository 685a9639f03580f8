// The gadget-library stand-in: the value gadgets keep what is set and report
// only what a user changes; the settings window bases hold a packer and
// follow the settings object they show.
#include "oops_fixture.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxmodel.h"
#include "kxmx.h"
#include "kxpacker.h"
#include "kxsystem.h"

#include <vector>

namespace {

// A target of change records: the (p1, p2, value) of each message heard.
constexpr KxCLID kTarget = 9410;
constexpr KxULONG kHeard = KxMSGNUM(kTarget, 0);
struct Heard {
    KxTAGDATA p1, p2, value;
    bool operator==(const Heard &) const = default;
};
std::vector<Heard> heard;

KxTAGDATA target_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == kHeard && !KxIsClassRecord(obj)) {
        heard.push_back({p1, p2, kx::word(tags)});
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA arg) {
    return KxSendMsgA(obj, msg, 0, 0, reinterpret_cast<KxTAG *>(arg));
}

const char *const kLabels[] = {"one", "two", "three", nullptr};

class GadTest : public OopsTest {
  protected:
    KxOBJ target = nullptr;

    void SetUp() override {
        OopsTest::SetUp();
        heard.clear();
        ASSERT_EQ(KxRegisterModelClass(&app), 1);
        for (auto reg : {KxRegisterCheckBoxClass, KxRegisterIntSliderGadgetClass,
                         KxRegisterChoiceGadgetClass, KxRegisterIntFieldGadgetClass,
                         KxRegisterDataTypeGadgetClass, KxRegisterAnimSettingsGadgetClass,
                         KxRegisterOutputGadgetClass})
            ASSERT_EQ(reg(&app), 1);
        ASSERT_NE(KxClassCreate(KxROOT_CLID, kTarget, target_dispatch, 0, KxTAG_END), nullptr);
        target = KxObjectCreate(kTarget, KxTAG_END);
    }
    void TearDown() override {
        KxObjectDelete(target);
        OopsTest::TearDown();
    }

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
    const ValueCase cases[] = {
        {KxCHECKBOX_CLID, KxCBA_Value, KxCBM_USER, 7, 1},
        {KxINTSLIDER_CLID, KxISA_Value, KxISM_USER, 5, 5},
        {KxCHOICE_CLID, KxCHA_Ordinal, KxCGM_USER, 2, 2},
        {KxINTFIELD_CLID, KxIFA_Value, KxIFM_USER, kx::word(-40), kx::word(-40)},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.id);
        heard.clear();
        KxOBJ g = KxObjectCreate(c.id, KxGDA_Label, "Label", KxGDA_Help, "Help", KxISA_Minimum, 0,
                                 KxISA_Maximum, 10, KxCHA_Labels, kLabels, KxTAG_END);
        ASSERT_NE(g, nullptr);
        map(g);
        EXPECT_STREQ(reinterpret_cast<const char *>(attr(g, KxGDA_Label)), "Label");
        EXPECT_STREQ(reinterpret_cast<const char *>(attr(g, KxGDA_Help)), "Help");
        KxSetAttrs(g, c.value, 1, KxTAG_END);
        EXPECT_EQ(attr(g, c.value), 1u);
        EXPECT_TRUE(heard.empty()) << "a plain set is not reported";

        EXPECT_EQ(send(g, c.user, c.given), kx::word(g));
        EXPECT_EQ(attr(g, c.value), c.kept);
        EXPECT_EQ(heard, (std::vector<Heard>{{0, kx::word(g), c.kept}}));
        EXPECT_EQ(attr(g, KxVGA_MAPPED(c.id)), 1u);
        map(g, KxWidgetUnmapChanges);
        EXPECT_EQ(attr(g, KxVGA_UNMAPPED(c.id)), 1u);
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
    send(slider, KxISM_USER, 9);
    send(slider, KxISM_USER, kx::word(-3));
    EXPECT_EQ(attr(slider, KxISA_Value), 2u);
    EXPECT_EQ(send(choice, KxCGM_USER, 3), 0u) << "three labels: ordinals 0 to 2";
    EXPECT_EQ(send(bare, KxCGM_USER, 0), 0u) << "no labels, no choice";
    EXPECT_EQ(heard, (std::vector<Heard>{{0, kx::word(slider), 6}, {0, kx::word(slider), 2}}));
    for (KxOBJ g : {slider, choice, bare}) KxObjectDelete(g);
}

TEST_F(GadTest, ACreationFailsWhenTheTestAidSaysSo) {
    KxSetClassAttrs(KxINTFIELD_CLID, KxSTANDINCA_FailCreation, 2, KxTAG_END);
    KxOBJ first = KxObjectCreate(KxINTFIELD_CLID, KxTAG_END);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(KxObjectCreate(KxINTFIELD_CLID, KxTAG_END), nullptr);
    KxOBJ third = KxObjectCreate(KxINTFIELD_CLID, KxTAG_END);
    EXPECT_NE(third, nullptr);
    KxObjectDelete(first);
    KxObjectDelete(third);
}

// A settings object: a plain model, which the host holds.
class WindowBaseTest : public GadTest {
  protected:
    KxOBJ model() {
        KxOBJ m = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
        if (m) KxSendMsgA(m, KxRM_REF, 0, 0, nullptr);
        return m;
    }
    static void change(KxOBJ m, KxULONG ident) {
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
        EXPECT_EQ(KxSendMsgA(container, KxRM_ISOFKIND, 0, 0,
                             reinterpret_cast<KxTAG *>(KxTAGDATA{KxPACKER_CLID})),
                  1u);
        EXPECT_EQ(attr(w, KxWGA_Target), kx::word(first));
        EXPECT_EQ(first->ref_count, 2u) << "the window holds the settings object";

        change(first, 77);
        EXPECT_EQ(attr(w, KxSWA_Updates), 1u) << "at creation no update of its own";
        KxSetAttrs(w, KxWGA_Target, second, KxTAG_END);
        EXPECT_EQ(attr(w, KxSWA_Updates), 2u) << "a new settings object is shown at once";
        EXPECT_EQ(first->ref_count, 1u);
        change(first, 77);
        change(second, 78);
        EXPECT_EQ(attr(w, KxSWA_Updates), 3u) << "the old one is left";
        KxSetAttrs(w, KxWGA_Target, second, KxTAG_END);
        EXPECT_EQ(attr(w, KxSWA_Updates), 3u) << "the same one again changes nothing";
        EXPECT_EQ(KxSendMsgA(w, KxRM_COPY, 0, 0, nullptr), 0u);

        KxObjectDelete(w);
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
    EXPECT_EQ(reinterpret_cast<KxOBJ>(children->head), w);
    KxObjectDelete(parent); // takes its child with it
}

} // namespace
