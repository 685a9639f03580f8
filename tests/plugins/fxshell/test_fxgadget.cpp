// The settings-gadget shell on a gadget of the test's own: its children
// made, inserted and bound as its table says, the model's values shown,
// choices set in the model, the model followed, left and forgotten, and
// creations that fail half-way leaving nothing behind.
#include "alloc_failure.h"
#include "kxfrio.h"
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxidle.h"
#include "kxpacker_int.h"
#include "kxmx.h"
#include "kxpacker.h"
#include "kxraytr.h"
#include "kxsystem.h"
#include "kxwid.h"
#include "kxwindow.h"
#include "oops_fixture.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using kx::word;
namespace fx = kx::fx;

// A model of the test's own: an integer, a double, two names, a colour and
// a fraction, each stored as set and announced to the dependents; doubles
// and the colour are given and answered by address, names answered as the
// model's own copy.
constexpr KxCLID kModel = 9710;
constexpr KxULONG kInt = 9710500, kDouble = 9710501, kName = 9710502, kColour = 9710503,
                  kCycleName = 9710504, kFraction = 9710505;

struct ModelPart {
    KxTAGDATA integer;
    double number, fraction;
    KxCOLOR3 colour;
    char names[2][32];
    bool named[2];
};

// The dependents' comings and goings, in order: "+" for 6000, "-" for 6001.
std::vector<std::string> &comings() {
    static std::vector<std::string> c;
    return c;
}

ModelPart *model_part(KxCLASS *cl, KxOBJ obj) {
    return static_cast<ModelPart *>(KxInstData(cl, obj));
}

bool model_item(ModelPart *m, KxTAG *t, bool set) {
    const int n = t->ident == kName ? 0 : 1;
    switch (t->ident) {
    case kInt:
        if (set) m->integer = t->value;
        else *reinterpret_cast<KxTAGDATA *>(t->value) = m->integer;
        return true;
    case kDouble:
    case kFraction: {
        double &d = t->ident == kDouble ? m->number : m->fraction;
        if (set) d = *reinterpret_cast<const double *>(t->value);
        else *reinterpret_cast<double *>(t->value) = d;
        return true;
    }
    case kColour:
        if (set) m->colour = *reinterpret_cast<const KxCOLOR3 *>(t->value);
        else *reinterpret_cast<KxCOLOR3 *>(t->value) = m->colour;
        return true;
    case kName:
    case kCycleName:
        if (set) {
            const auto *s = reinterpret_cast<const char *>(t->value);
            m->named[n] = s != nullptr;
            std::snprintf(m->names[n], sizeof m->names[n], "%s", s ? s : "");
        } else {
            *reinterpret_cast<const char **>(t->value) = m->named[n] ? m->names[n] : nullptr;
        }
        return true;
    default: return false;
    }
}

KxTAGDATA model_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    if (KxIsClassRecord(obj) || msg == KxRM_CREATE) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxMM_ADDDEPENDENT:
    case KxMM_REMOVEDEPENDENT:
        comings().push_back((msg == KxMM_ADDDEPENDENT ? "+" : "-") + std::string(obj->name ? obj->name : ""));
        break;
    case KxRM_SET:
    case KxRM_GET: {
        ModelPart *m = model_part(cl, obj);
        std::vector<KxULONG> changed;
        const KxTAGDATA answer = kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) {
            if (!model_item(m, t, msg == KxRM_SET)) return false;
            changed.push_back(t->ident);
            return true;
        });
        if (msg == KxRM_SET)
            for (KxULONG ident : changed) KxSendMsg(obj, KxMM_CHANGED, ident, 0, KxTAG_END);
        return answer;
    }
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The gadget: a frame around an inner packer with a slider, then a number
// field, a chooser, a cycle of the ray channels, a percent slider, a colour
// field and a text, all in the gadget's packer.
constexpr KxCLID kGadget = 9700;
constexpr KxULONG kChose = 9700000, kCycled = 9700001, kSlid = 9700002, kAddName = 9700003;
enum { kPacker, kFrame, kInner, kSlider, kField, kChooser, kCycle, kPercent, kColourField, kText };

KxLOCALESTR catalogue[] = {{"Frame", "Settings", 0},      {"FrameTip", "", 0},
                       {"Size", "Size", 0},           {"SizeTip", "How big", 0},
                       {"Channel", "Channel", 0},     {"ChannelTip", "Which channel", 0},
                       {"Info", "Made for tests", 0}, {"Field", "Field", 0}};

const KxCLID phases[] = {745, 0};

const fx::Child children[] = {
    {.clid = KxPACKER_CLID, .parent = fx::kNone, .tags = {fx::word(KxPKA_Orientation, 0)}},
    {.clid = KxFRAME_CLID, .label = 0, .tip = 1, .flags = fx::kRealised | fx::kFollowsParent},
    {.clid = KxPACKER_CLID,
     .parent = fx::kNone,
     .tags = {fx::word(KxPKA_Orientation, 0), fx::child_of(KxGMA_Frame, kFrame)},
     .into = kPacker,
     .fill = KxPKF_FILLWIDTH,
     .after = kSlider},
    {.clid = KxINTSLIDER_CLID,
     .parent = kFrame,
     .label = 2,
     .tip = 3,
     .attr = kInt,
     .tags = {fx::word(KxISA_Value, 1), fx::word(KxISA_Minimum, 1), fx::word(KxISA_Maximum, 5)},
     .into = kInner,
     .anchor = KxPK_ALIGN,
     .flags = fx::kChecked},
    {.clid = KxFLOATGADGET_CLID,
     .label = 7,
     .attr = kDouble,
     .into = kPacker,
     .fill = KxPKF_FILLWIDTH,
     .anchor = KxPK_ALIGN,
     .flags = fx::kFollowsParent},
    {.clid = KxCHANNELGADGET_CLID,
     .label = 4,
     .tip = 5,
     .tags = {fx::word(KxCHGA_Phases, word(phases))},
     .into = kPacker,
     .anchor = KxPK_ALIGN,
     .choice = kChose,
     .flags = fx::kTakesObject | fx::kRealised | fx::kFollowsParent},
    {.clid = KxCYCLE_CLID,
     .tags = {fx::names(KxCYA_List)},
     .into = kPacker,
     .fill = KxPKF_EXPAND | KxPKF_FILLWIDTH | KxPKF_FILLHEIGHT,
     .choice = kCycled},
    {.clid = KxINTSLIDER_CLID,
     .tags = {fx::word(KxISA_Minimum, 0), fx::word(KxISA_Maximum, 100)},
     .into = kPacker,
     .choice = kSlid},
    {.clid = KxCOLORGADGET_CLID,
     .attr = kColour,
     .tags = {fx::word(KxCOGA_Flags, 0)},
     .into = kPacker},
    {.clid = KxLABEL_CLID,
     .tags = {fx::word(KxLBA_Style, 1), fx::word(KxLBA_Lines, 5), fx::text_of(KxLBA_Text, 6)},
     .into = kPacker},
};

const fx::Show shows[] = {
    {kInt, fx::Show::Integer, kSlider},       {kName, fx::Show::Name, kChooser, kField},
    {kDouble, fx::Show::Double, kField},      {kColour, fx::Show::Colour, kColourField},
    {kCycleName, fx::Show::Index, kCycle},    {kFraction, fx::Show::Percent, kPercent},
};

const fx::Choice choices[] = {
    {kChose, fx::Choice::Name, kName},
    {kCycled, fx::Choice::Index, kCycleName},
    {kSlid, fx::Choice::Percent, kFraction},
};

fx::GadgetClass gadget_class{kGadget,
                             "kxtestgd",
                             {"kxtest", "kxtestgd", catalogue, 8},
                             children,
                             kPacker,
                             {},
                             shows,
                             choices,
                             false,
                             kAddName};

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}
const char *text(KxOBJ obj, KxULONG tag) { return reinterpret_cast<const char *>(get(obj, tag)); }
// A field's double, answered by address.
double number(KxOBJ obj, KxULONG tag) { return *reinterpret_cast<const double *>(get(obj, tag)); }
// A model's double, copied out.
double model_double(KxOBJ m, KxULONG tag) {
    double d = 0;
    KxGetAttrs(m, tag, &d, KxTAG_END);
    return d;
}
KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA arg, KxTAGDATA p1 = 0) {
    return KxSendMsgA(obj, msg, p1, 0, reinterpret_cast<KxTAG *>(arg));
}
KxLONG as_long(KxTAGDATA v) { return static_cast<KxLONG>(v); }
const double kFour = 4.0;

class GadgetShell : public OopsTest {
  protected:
    KxOBJ window = nullptr, model = nullptr;

    void SetUp() override {
        OopsTest::SetUp();
        comings().clear();
        for (auto reg : {KxRegisterTaskClass, KxRegisterSemaphoreClass, KxRegisterIconClass})
            ASSERT_EQ(reg(&app), 1);
        ASSERT_EQ(QxAppIdleInit(&app), 1);
        ASSERT_TRUE(KxRegisterModelClass(&app) && KxGadSetup(&app) && KxRegisterPackerClass(&app) &&
                    KxRegisterFrameClass(&app) && KxRegisterOSGadgetClass(&app) &&
                    KxRegisterRaySampleClass(&app) && KxFrioSetup(&app) &&
                    KxRegisterColorChannelClass(&app) && KxRegisterZChannelClass(&app));
        ASSERT_NE(KxClassCreate(KxMODEL_CLID, kModel, model_dispatch, sizeof(ModelPart), KxTAG_END),
                  nullptr);
        // The ray channels, in the order they took their slots.
        for (KxCLID c : {KxZCHANNEL_CLID, KxCOLORCHANNEL_CLID, KxALPHACHANNEL_CLID})
            ASSERT_NE(KxSendMsgA(&KxClassFind(KxRAYSAMPLE_CLID)->object, KxRSM_CHANNELSLOT, 0, 0,
                                 reinterpret_cast<KxTAG *>(word(c))),
                      0u);
        ASSERT_EQ(fx::register_gadget_class(gadget_class, &app), 1);
        window = KxObjectCreate(KxWIDGET_CLID, KxTAG_END);
        model = make_model("first");
    }
    void TearDown() override {
        if (model) KxObjectDelete(model);
        if (window) KxObjectDelete(window);
        run_idle();
        QxAppIdleDelete(&app);
        OopsTest::TearDown();
    }

    static KxOBJ make_model(const char *name) {
        KxOBJ m = KxObjectCreate(kModel, KxRA_Name, name, KxTAG_END);
        const double d = 0.5, f = 0.29;
        const KxCOLOR3 c{0.25, 0.5, 0.75};
        KxSetAttrs(m, kInt, 3, kDouble, &d, kName, "Color", kColour, &c, kCycleName, "Alpha",
                   kFraction, &f, KxTAG_END);
        return m;
    }
    void run_idle() {
        while (KxAppDoIdle(&app)) {
        }
    }
    KxOBJ gadget(KxOBJ with_model) {
        return KxObjectCreate(kGadget, KxWGA_Parent, window, KxWGA_Target, with_model, KxTAG_END);
    }
    static KxOBJ child(KxOBJ g, int i) {
        return static_cast<fx::Gadget *>(KxInstData(KxClassFind(kGadget), g))->children[i];
    }
    static std::vector<KxOBJ> slaves(KxOBJ packer) {
        std::vector<KxOBJ> out;
        auto *list = reinterpret_cast<KxLIST *>(get(packer, KxPKA_SlaveList));
        for (KxNODE *n = list->head; n->next; n = n->next)
            out.push_back(reinterpret_cast<kxw::PackSlave *>(n)->slave);
        return out;
    }
    static std::map<KxCLID, KxULONG> census() {
        std::map<KxCLID, KxULONG> c;
        for (KxCLID id : std::initializer_list<KxCLID>{kGadget, KxPACKER_CLID, KxFRAME_CLID, KxINTSLIDER_CLID,
                          KxFLOATGADGET_CLID, KxCHANNELGADGET_CLID, KxCYCLE_CLID,
                          KxCOLORGADGET_CLID, KxLABEL_CLID})
            c[id] = KxClassFind(id)->instances;
        return c;
    }
};

} // namespace

// The children are made with their catalogue texts, bound to the model and
// inserted where the table says; the fields show the model's values.
TEST_F(GadgetShell, ChildrenAreMadeBoundAndShowTheModel) {
    KxOBJ g = gadget(model);
    ASSERT_NE(g, nullptr);
    KxOBJ slider = child(g, kSlider), field = child(g, kField), chooser = child(g, kChooser);
    EXPECT_STREQ(text(slider, KxGDA_Label), "Size");
    EXPECT_STREQ(text(slider, KxGDA_Help), "How big");
    EXPECT_EQ(get(slider, KxWGA_Parent), word(child(g, kFrame)));
    EXPECT_EQ(get(field, KxWGA_Parent), word(window));
    EXPECT_EQ(get(child(g, kPacker), KxWGA_Parent), 0u);
    for (int bound : {kSlider, kField, kColourField}) EXPECT_EQ(get(child(g, bound), KxWGA_Target), word(model));
    EXPECT_EQ(get(slider, KxWGA_TargetAttr), kInt);
    EXPECT_EQ(get(chooser, KxWGA_Target), 0u) << "a chooser is not bound to the model";
    EXPECT_EQ(get(chooser, KxCHGA_Phases), word(phases));

    // Shown: 3 in the 1-5 slider, the name, the double, the colour, the
    // index of the name among the reported channels, the fraction in hundredths.
    EXPECT_EQ(get(slider, KxISA_Value), 3u);
    EXPECT_EQ(get(slider, KxISA_Maximum), 5u);
    EXPECT_STREQ(text(chooser, KxCHGA_Name), "Color");
    EXPECT_EQ(get(field, KxGDA_Disabled), 0u);
    EXPECT_EQ(number(field, KxNFA_Value), 0.5);
    EXPECT_EQ(reinterpret_cast<const KxCOLOR3 *>(get(child(g, kColourField), KxCOGA_Value))->b, 0.75);
    EXPECT_EQ(as_long(get(child(g, kCycle), KxCHA_Ordinal)), 2) << "Depth, Color, Alpha";
    EXPECT_EQ(get(child(g, kPercent), KxISA_Value), 28u) << "0.29 * 100 is just below 29";

    // The cycle offers the gadget's own copies of the channel names.
    const auto *list = reinterpret_cast<const KxLIST *>(get(child(g, kCycle), KxCYA_List));
    std::vector<std::string> names;
    for (KxNODE *n = list->head; n->next; n = n->next) names.emplace_back(n->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Depth", "Color", "Alpha"}));

    // The text is a copy of the catalogue's.
    EXPECT_STREQ(text(child(g, kText), KxLBA_Text), "Made for tests");
    EXPECT_NE(text(child(g, kText), KxLBA_Text), catalogue[6].text);
    EXPECT_EQ(get(child(g, kText), KxLBA_Lines), 5u);

    // The gadget's packer: the inner packer once its slider was made, then
    // the others in table order; the insert parameters as listed.
    EXPECT_EQ(slaves(child(g, kPacker)),
              (std::vector<KxOBJ>{child(g, kInner), field, chooser, child(g, kCycle),
                                  child(g, kPercent), child(g, kColourField), child(g, kText)}));
    EXPECT_EQ(slaves(child(g, kInner)), std::vector<KxOBJ>{slider});
    KxTAGDATA fill = 0, anchor = 0;
    KxSendMsg(child(g, kPacker), KxGetInsertParams, KxGMA_Slave, field, KxPKA_Flags, &fill,
              KxPKA_Anchor, &anchor, KxTAG_END);
    EXPECT_EQ(fill, KxPKF_FILLWIDTH);
    EXPECT_EQ(anchor, KxPK_ALIGN);
    KxSendMsg(child(g, kPacker), KxGetInsertParams, KxGMA_Slave, child(g, kCycle), KxPKA_Flags,
              &fill, KxTAG_END);
    EXPECT_EQ(fill, KxPKF_EXPAND | KxPKF_FILLWIDTH | KxPKF_FILLHEIGHT);

    // Each choosing child reports to the gadget through one record.
    for (int c : {kChooser, kCycle, kPercent}) EXPECT_EQ(get(child(g, c), KxVGA_MAPPED(child(g, c)->clid)), 1u);
    KxObjectDelete(g);
    EXPECT_EQ(texts(), std::vector<std::string>{});
}

// The model's changes reach the fields at idle time, one refresh per
// changed attribute; a hidden gadget leaves them until it is shown again.
TEST_F(GadgetShell, ChangesAreShownWhileTheGadgetIsShown) {
    KxOBJ g = gadget(model);
    ASSERT_NE(g, nullptr);
    KxOBJ slider = child(g, kSlider);
    KxSetAttrs(model, kInt, 7, KxTAG_END);
    EXPECT_EQ(get(slider, KxISA_Value), 3u) << "not before the model thread is idle";
    run_idle();
    EXPECT_EQ(get(slider, KxISA_Value), 7u) << "handed on unchanged, beyond the slider's 5";

    KxSetAttrs(g, KxWGA_Visible, 0, KxTAG_END);
    EXPECT_EQ(get(child(g, kPacker), KxWGA_Visible), 0u);
    EXPECT_EQ(get(g, KxWGA_Visible), 0u) << "answered by the packer";
    KxSetAttrs(model, kInt, 2, kName, "", KxTAG_END);
    run_idle();
    EXPECT_EQ(get(slider, KxISA_Value), 7u);
    EXPECT_STREQ(text(child(g, kChooser), KxCHGA_Name), "Color");
    KxSetAttrs(g, KxWGA_Visible, 1, KxTAG_END);
    EXPECT_EQ(get(slider, KxISA_Value), 2u);
    EXPECT_STREQ(text(child(g, kChooser), KxCHGA_Name), "");
    EXPECT_EQ(get(child(g, kField), KxGDA_Disabled), 1u) << "no name: the field is disabled";

    // Position and size go to the packer; a label and the states a group
    // hands on are ignored, not unhandled; an unknown tag is returned.
    EXPECT_EQ(KxSetAttrs(g, KxWGA_Width, 120, KxGDA_Label, "x", KxGDA_Disabled, 1, KxTAG_END), 0u);
    EXPECT_EQ(get(child(g, kPacker), KxWGA_Width), 120u);
    EXPECT_EQ(KxSetAttrs(g, KxWGA_Height, 30, 9999501, 1, KxTAG_END), 9999501u);
    KxObjectDelete(g);
}

// A choice sets the model, which shows it back; choices without a model,
// or without a value, set nothing and are answered.
TEST_F(GadgetShell, ChoicesSetTheModel) {
    KxOBJ g = gadget(model);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(send(child(g, kChooser), KxCHGM_USER, word("Depth")), word(child(g, kChooser)));
    run_idle();
    EXPECT_STREQ(text(child(g, kChooser), KxCHGA_Name), "Depth") << "the model's, shown back";
    EXPECT_EQ(get(child(g, kField), KxGDA_Disabled), 0u);

    // The third reported channel, then an index past the list: null.
    send(child(g, kCycle), KxCYM_USER, 2);
    EXPECT_STREQ(text(model, kCycleName), "Alpha");
    EXPECT_EQ(send(g, kCycled, 3), word(g));
    EXPECT_EQ(text(model, kCycleName), nullptr);
    run_idle();
    EXPECT_EQ(as_long(get(child(g, kCycle), KxCHA_Ordinal)), -1);

    send(child(g, kPercent), KxISM_USER, 50);
    EXPECT_EQ(model_double(model, kFraction), 0.5);

    // No value: nothing set.  A tag list without a name likewise.
    KxTAG no_name[] = {{KxCHGA_Name, 0}, {KxTAG_END, 0}};
    EXPECT_EQ(send(g, kChose, 0), word(g));
    EXPECT_EQ(send(g, kChose, word(no_name)), word(g));
    EXPECT_STREQ(text(model, kName), "Depth");

    // 845501 becomes the choosers' model, not the superclass's word.
    KxOBJ other = make_model("other");
    KxSetAttrs(g, KxEGA_Object, other, KxTAG_END);
    EXPECT_EQ(get(child(g, kChooser), KxWGA_Target), word(other));
    EXPECT_EQ(get(g, KxEGA_Object), 0u);

    KxSetAttrs(g, KxWGA_Target, 0, KxTAG_END);
    send(child(g, kPercent), KxISM_USER, 90);
    KxTAG chosen[] = {{KxCHGA_Name, word("Color")}, {KxTAG_END, 0}};
    EXPECT_EQ(send(g, kChose, word(chosen)), word(g));
    EXPECT_EQ(model_double(model, kFraction), 0.5) << "without a model a choice is dropped";
    EXPECT_STREQ(text(model, kName), "Depth");
    EXPECT_EQ(get(child(g, kSlider), KxWGA_Target), 0u) << "fields unbound";

    // Deleted, the gadget unbinds the choosers it leaves in the window and
    // drops their records.
    KxOBJ chooser = child(g, kChooser);
    KxObjectDelete(g);
    EXPECT_EQ(get(chooser, KxWGA_Target), 0u);
    EXPECT_EQ(get(chooser, KxVGA_UNMAPPED(KxCHANNELGADGET_CLID)), 1u);
    KxObjectDelete(other);
}

// The gadget follows one model at a time: the old one is left before the
// new one is followed; a model that goes is forgotten, after which a
// refresh reads nothing and answers 1.
TEST_F(GadgetShell, TheModelIsFollowedLeftAndForgotten) {
    KxOBJ g = gadget(model);
    ASSERT_NE(g, nullptr);
    KxOBJ second = make_model("second");
    comings().clear();
    KxSetAttrs(g, KxWGA_Target, second, KxTAG_END);
    EXPECT_EQ(comings(), (std::vector<std::string>{"-first", "+second"}));
    EXPECT_EQ(get(g, KxWGA_Target), word(second));
    EXPECT_EQ(get(child(g, kSlider), KxWGA_Target), word(second));
    KxSetAttrs(model, kInt, 5, KxTAG_END);
    run_idle();
    EXPECT_EQ(get(child(g, kSlider), KxISA_Value), 3u) << "the old model is no longer heard";

    KxObjectDelete(second);
    EXPECT_EQ(get(g, KxWGA_Target), 0u);
    EXPECT_EQ(get(child(g, kField), KxWGA_Target), 0u);
    EXPECT_EQ(send(g, KxRM_UPDATE, 0), 1u);
    run_idle();

    // Deleted with updates queued: it leaves the model and its updates go.
    KxSetAttrs(g, KxWGA_Target, model, KxTAG_END);
    KxSetAttrs(model, kInt, 4, kDouble, &kFour, KxTAG_END);
    ASSERT_TRUE(KxAppIdleMessagesPending(&app));
    comings().clear();
    KxObjectDelete(g);
    EXPECT_EQ(comings(), std::vector<std::string>{"-first"});
    EXPECT_FALSE(KxAppIdleMessagesPending(&app));
    run_idle();
    KxSetAttrs(model, kInt, 1, KxTAG_END);
    run_idle();
    EXPECT_TRUE(reports().empty());
}

// Without a parent window nothing is made and the gadget class's text is
// reported under the gadget's module.
TEST_F(GadgetShell, NoWindowNoGadget) {
    const auto before = census();
    EXPECT_EQ(KxObjectCreate(kGadget, KxWGA_Target, model, KxTAG_END), nullptr);
    EXPECT_EQ(census(), before);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].text, "No window for gadget");
    EXPECT_EQ(reports()[0].source.rfind("kxtestgd", 0), 0u) << reports()[0].source;
    EXPECT_TRUE(comings().empty() || comings().back() != "+first");
}

// Any child that cannot be made, or the superclass refusing, makes the
// creation fail: the model is left and, once the window goes, nothing is
// left of what the gadget made.  The same with each allocation failing.
TEST_F(GadgetShell, AHalfMadeGadgetLeavesNothing) {
    KxObjectDelete(window);
    window = nullptr;
    const auto before = census();
    for (KxCLID failing : {KxEFFECTGADGET_CLID, KxINTSLIDER_CLID, KxFLOATGADGET_CLID,
                           KxCHANNELGADGET_CLID, KxCYCLE_CLID, KxCOLORGADGET_CLID, KxLABEL_CLID}) {
        SCOPED_TRACE(failing);
        window = KxObjectCreate(KxWIDGET_CLID, KxTAG_END);
        KxSetClassAttrs(failing, KxSTANDINCA_FailCreation, 1, KxTAG_END);
        comings().clear();
        EXPECT_EQ(gadget(model), nullptr);
        KxSetClassAttrs(failing, KxSTANDINCA_FailCreation, 0, KxTAG_END);
        EXPECT_EQ(comings().size() % 2, 0u) << "every model followed is left";
        KxObjectDelete(window);
        window = nullptr;
        EXPECT_EQ(census(), before);
    }
    // A model of its own each time: a model keeps the node of a dependent
    // that left until it next sweeps its list.
    KxObjectDelete(model);
    model = nullptr;
    kxtest::each_allocation_failing([&] {
        KxOBJ m = KxObjectCreate(kModel, KxTAG_END);
        window = m ? KxObjectCreate(KxWIDGET_CLID, KxTAG_END) : nullptr;
        KxOBJ g = window ? gadget(m) : nullptr;
        if (g) KxObjectDelete(g);
        if (window) KxObjectDelete(window);
        window = nullptr;
        if (m) KxObjectDelete(m);
        run_idle();
        return g != nullptr;
    });
    EXPECT_EQ(census(), before);
}
