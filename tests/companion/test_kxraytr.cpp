// The rendering stand-in's classes that the effects use: the render
// context, the post-processor's answers, phase numbers, ray-sample slots,
// the attribute transfer, the effect lists, the rasteriser and the
// progress hook.
#include "oops_fixture.h"
#include "kxfrio.h"
#include "kxobj.h"
#include "kxraytr.h"
#include "scene_trace.h"

#include <string>
#include <vector>

namespace {

// Sends messages to the rendering classes and compares their return values, attribute answers and
// the lines they leave in the shared object trace. Many messages go to a class itself through
// class_message, without an instance; contexts, the post-processor and the progress object are
// created first. The refusal switches, the rasteriser's record and the progress hook are set by
// free functions and outlast a single object, so TearDown puts them back. SetUp clears the trace,
// and a test that clears it again must compare the earlier lines first.
std::vector<std::string> trace() { return kxtest::trace_lines(); }

class RaytrTest : public OopsTest {
  protected:
    void SetUp() override {
        OopsTest::SetUp();
        KxObjTraceClear();
        ASSERT_EQ(KxRaytrSetup(&app), 1);
    }
    // The switches must be lifted here because tests may end with one still on: the effect list
    // test does, and the particle list test expects that same list to accept.
    void TearDown() override {
        KxPhaseSystemRefuse(0);
        KxPhaseSystemRefuseChannels(0);
        KxRaySampleRefuse(0);
        KxEffectListRefuse(0);
        KxParticleEffectListRefuse(0);
        *KxRasteriserStandIn() = {};
        // The progress test's hook points at a vector local to the test body, gone by now, so the
        // hook is dropped before the base fixture shuts down.
        KxProgressSetHook(nullptr, nullptr);
        OopsTest::TearDown();
    }
    // The last argument fills the tag-list slot, which carries a class number, a message number or
    // an address depending on the message.
    static KxTAGDATA class_message(KxCLID c, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA arg) {
        return KxSendClassMsgA(c, msg, p1, p2, reinterpret_cast<KxTAG *>(arg));
    }
};

// Collects an enumeration's names.
std::vector<std::string> enumerated;
KxTAGDATA collect(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // Message 123 of class 9700, the number the slot test asks the enumeration to send back for
    // each channel.
    if (msg == 9700123) {
        KxTAGDATA name = 0;
        KxTagGet(tags, KxRCA_Name, &name, KxTAG_END);
        // Stored as a std::string, so the text stays usable however long the sender keeps its own.
        enumerated.push_back(reinterpret_cast<const char *>(name));
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

TEST_F(RaytrTest, ContextAndPostProcessorAnswers) {
    KxOBJ image = KxObjectCreate(KxROOT_CLID, KxTAG_END);
    KxOBJ context = KxObjectCreate(KxRENDERCONTEXT_CLID, KxRXA_Image, image, KxTAG_END);
    ASSERT_NE(context, nullptr);
    // Both start at values the context must overwrite: 0 is neither the image's address nor the
    // default aspect of 1.
    KxTAGDATA got = 0;
    double aspect = 0;
    KxGetAttrs(context, KxRXA_Image, &got, KxRXA_Aspect, &aspect, KxTAG_END);
    EXPECT_EQ(got, kx::word(image));
    EXPECT_EQ(aspect, 1.0);
    KxObjectDelete(context);
    KxObjectDelete(image);

    KxLONG flag = 0;
    KxOBJ post = KxObjectCreate(KxPOSTPROC_CLID, KxEFA_Abort, &flag, KxTAG_END);
    ASSERT_NE(post, nullptr);
    // The first two and factor start at 1 so that an answer of 0 cannot be mistaken for an
    // untouched variable; abort starts at 0 because an address is expected.
    KxTAGDATA channels = 1, border = 1, abort = 0;
    double factor = 1;
    KxGetAttrs(post, KxPOA_Channels, &channels, KxPOA_BorderX, &border, KxPOA_FactorY, &factor,
               KxEFA_Abort, &abort, KxTAG_END);
    EXPECT_EQ(channels, 0u);
    EXPECT_EQ(border, 0u);
    EXPECT_EQ(factor, 0.0);
    // The answer is the address given at creation, not the flag's value, so flag has to outlive
    // the object.
    EXPECT_EQ(abort, kx::word(&flag));
    EXPECT_EQ(KxSendMsgA(post, KxPOM_RENDER, 0, 0, nullptr), 1u);
    KxObjectDelete(post);
}

// A phase's number is its row, registered or not; -1 outside the table or
// while a test makes the system refuse.  Declaring a channel needs a phase
// of the table and a registered channel class.
TEST_F(RaytrTest, PhaseNumbersAndChannels) {
    // The order of the rows matters: a row's position is the phase number expected for it.
    struct Row {
        KxCLID phase;
        int (*reg)(KxAPP *);
    } rows[] = {{KxPHASEIMAGEPROC_CLID, KxRegisterPhaseImageProcessingClass},
                {KxPHASEPOSTPROC_CLID, KxRegisterPhasePostProcessingClass},
                {KxPHASESURFACE_CLID, KxRegisterPhaseSurfaceClass},
                {KxPHASEILLUMINATE_CLID, KxRegisterPhaseIlluminateClass},
                {KxPHASEVOLUME_CLID, KxRegisterPhaseVolumeClass},
                {KxPHASEFILTER_CLID, KxRegisterPhaseFilterClass}};
    // The cast to a signed type lets the answer for an unknown phase compare equal to -1.
    auto index = [](KxCLID phase) {
        return static_cast<KxLONG>(class_message(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0, phase));
    };
    for (KxLONG i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].phase);
        EXPECT_EQ(index(rows[i].phase), i) << "before its registration";
        ASSERT_EQ(rows[i].reg(&app), 1);
        // Registering a second time also answers 1.
        EXPECT_EQ(rows[i].reg(&app), 1);
        ASSERT_NE(KxClassFind(rows[i].phase), nullptr);
        EXPECT_EQ(KxClassFind(rows[i].phase)->super, KxClassFind(KxPHASESYSTEM_CLID));
        EXPECT_EQ(index(rows[i].phase), i) << "after it";
    }
    EXPECT_EQ(index(492), -1);
    // The phase system is the superclass of the phases but not a phase itself.
    EXPECT_EQ(index(KxPHASESYSTEM_CLID), -1);
    KxPhaseSystemRefuse(1);
    EXPECT_EQ(index(KxPHASEIMAGEPROC_CLID), -1);
    KxPhaseSystemRefuse(0);

    ASSERT_EQ(KxRegisterColorChannelClass(&app), 1);
    // The phase goes in p1 and the channel in the tag slot, the order in which the trace prints
    // them.
    auto declare = [](KxULONG msg, KxCLID phase, KxCLID channel) {
        return class_message(KxPHASESYSTEM_CLID, msg, phase, 0, channel);
    };
    EXPECT_EQ(declare(KxPSM_INPUTCHANNEL, KxPHASEIMAGEPROC_CLID, KxCOLORCHANNEL_CLID), 1u);
    EXPECT_EQ(declare(KxPSM_OUTPUTCHANNEL, KxPHASEIMAGEPROC_CLID, 714), 0u) << "no such channel";
    EXPECT_EQ(declare(KxPSM_INPUTCHANNEL, 492, KxCOLORCHANNEL_CLID), 0u) << "no such phase";
    // This switch is separate from KxPhaseSystemRefuse: declarations fail while phase numbers are
    // still given.
    KxPhaseSystemRefuseChannels(1);
    EXPECT_EQ(declare(KxPSM_OUTPUTCHANNEL, KxPHASESURFACE_CLID, KxCOLORCHANNEL_CLID), 0u);
    EXPECT_EQ(index(KxPHASESURFACE_CLID), 2) << "numbers still answered";
    KxPhaseSystemRefuseChannels(0);
    EXPECT_EQ(declare(KxPSM_OUTPUTCHANNEL, KxPHASESURFACE_CLID, KxCOLORCHANNEL_CLID), 1u);
    // Five declarations give five lines, the three refused ones included, while the many requests
    // for a phase number leave none.
    EXPECT_EQ(trace(), (std::vector<std::string>{"488002 745 431", "488003 745 714", "488002 492 431",
                                                 "488003 489 431", "488003 489 431"}));
}

// Slots are byte offsets, a word apart from the second word on, in the
// order asked and the same at every call; a ray-sample record reads a
// channel's value address at its offset.  The enumeration names each
// channel with a slot.
TEST_F(RaytrTest, RaySampleSlots) {
    // Colour is registered before alpha, yet alpha gets the first slot below because it is asked
    // for first.
    ASSERT_TRUE(KxRegisterColorChannelClass(&app) && KxRegisterAlphaChannelClass(&app) &&
                KxRegisterZChannelClass(&app));
    // With 8-byte words the offsets are 8 for alpha, 16 for colour and 24 for depth.
    const KxTAGDATA w = sizeof(KxTAGDATA);
    auto slot = [](KxCLID channel) {
        return class_message(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0, channel);
    };
    EXPECT_EQ(slot(KxALPHACHANNEL_CLID), 1 * w);
    EXPECT_EQ(slot(KxCOLORCHANNEL_CLID), 2 * w);
    EXPECT_EQ(slot(KxALPHACHANNEL_CLID), 1 * w);
    // 0 means no slot and cannot be confused with a real one, since slots begin at the second
    // word.
    EXPECT_EQ(slot(714), 0u) << "not registered";
    // Takes the class number of the one channel to refuse; 0 lifts it.
    KxRaySampleRefuse(KxZCHANNEL_CLID);
    EXPECT_EQ(slot(KxZCHANNEL_CLID), 0u) << "refused";
    EXPECT_EQ(slot(KxCOLORCHANNEL_CLID), 2 * w);
    KxRaySampleRefuse(0);
    EXPECT_EQ(slot(KxZCHANNEL_CLID), 3 * w) << "a refused channel took no slot";

    double alpha = 0.5, colour[3] = {0.25, 0.5, 1.0};
    // Laid out by the slots above: word 1 holds the address of alpha, word 2 that of colour. The
    // colour slot is 2 * w, so it leads to record[2], and element 2 of that array is 1.0.
    KxTAGDATA record[3] = {0, kx::word(&alpha), kx::word(colour)};
    EXPECT_EQ(KxRaySampleValue(record, slot(KxALPHACHANNEL_CLID)), &alpha);
    EXPECT_EQ(static_cast<double *>(KxRaySampleValue(record, slot(KxCOLORCHANNEL_CLID)))[2], 1.0);

    ASSERT_NE(KxClassCreate(KxROOT_CLID, 9700, collect, 0, KxTAG_END), nullptr);
    KxOBJ target = KxObjectCreate(9700, KxTAG_END);
    enumerated.clear();
    // p1 names the receiver and the tag slot the message to send it. The answer counts the
    // channels reported, and the names come in slot order.
    EXPECT_EQ(class_message(KxRAYSAMPLE_CLID, KxRSM_ENUMCHANNELS, kx::word(target), 0, 9700123), 3u);
    EXPECT_EQ(enumerated, (std::vector<std::string>{"Alpha", "Color", "Depth"}));
    KxObjectDelete(target);
}

// Writes are recorded and kept per tag; reads give the kept value back by
// address and fail for a tag not written or of another type.
TEST_F(RaytrTest, AttributeTransferKeepsWhatWasWritten) {
    double d = 0.5;
    KxCOLOR3 c{0.25, 0.5, 1.0};
    // Strings and integers sit in the tag's value itself, while doubles and colours are passed by
    // address.
    KxTAG text{9001, kx::word("fog")}, number{9002, static_cast<KxTAGDATA>(-7)}, real{9003, kx::word(&d)},
        colour{9004, kx::word(&c)};
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_WRITESTRING, 1, 0, kx::word(&text)), 1u);
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_WRITEINT, 1, 0, kx::word(&number)), 1u);
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_WRITEDOUBLE, 1, 0, kx::word(&real)), 1u);
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_WRITECOLOR, 1, 0, kx::word(&colour)), 1u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"761002 9001 \"fog\"", "761006 9002 -7",
                                                 "761008 9003 0.5", "761014 9004 (0.25 0.5 1)"}));
    const char *s = nullptr;
    KxTAGDATA n = 0;
    double r = 0;
    KxCOLOR3 k{};
    // For reads every value is the address of a variable to fill, integers included.
    KxTAG rs{9001, kx::word(&s)}, rn{9002, kx::word(&n)}, rr{9003, kx::word(&r)}, rk{9004, kx::word(&k)};
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_READSTRING, 1, 2, kx::word(&rs)), 1u);
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_READINT, 1, 2, kx::word(&rn)), 1u);
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_READDOUBLE, 1, 2, kx::word(&rr)), 1u);
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_READCOLOR, 1, 2, kx::word(&rk)), 1u);
    EXPECT_STREQ(s, "fog");
    // The kept value went in as an unsigned word, so the cast brings back the sign.
    EXPECT_EQ(static_cast<KxLONG>(n), -7);
    EXPECT_EQ(r, 0.5);
    EXPECT_EQ(k.b, 1.0);
    KxTAG unknown{9005, kx::word(&n)};
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_READINT, 1, 2, kx::word(&unknown)), 0u);
    // rr carries tag 9003, which was written as a double, so the integer read finds the tag but
    // not the type.
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_READINT, 1, 2, kx::word(&rr)), 0u) << "a double";
    EXPECT_EQ(class_message(KxATTRXFER_CLID, KxAXM_READINT, 1, 2, 0), 0u);
}

// A refused effect is still traced: the second message answers 0 yet leaves its line.
TEST_F(RaytrTest, EffectListRecordsAndMayRefuse) {
    EXPECT_EQ(class_message(KxEFFECTLIST_CLID, KxELM_ADDEFFECT, 1533, kx::word("Blur"), 1534), 1u);
    KxEffectListRefuse(1);
    EXPECT_EQ(class_message(KxEFFECTLIST_CLID, KxELM_ADDEFFECT, 801, kx::word("Dithering"), 802), 0u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"380000 1533 \"Blur\" 1534",
                                                 "380000 801 \"Dithering\" 802"}));
}

TEST_F(RaytrTest, ParticleEffectListRecordsAndMayRefuse) {
    EXPECT_EQ(class_message(KxPARTICLELIST_CLID, KxPLM_ADDEFFECT, 1510, kx::word("Discs"), 1511), 1u);
    KxParticleEffectListRefuse(1);
    // A null name is allowed in the message and is traced as an empty string.
    EXPECT_EQ(class_message(KxPARTICLELIST_CLID, KxPLM_ADDEFFECT, 7, 0, 8), 0u);
    EXPECT_EQ(class_message(KxEFFECTLIST_CLID, KxELM_ADDEFFECT, 1, kx::word("A"), 2), 1u)
        << "the image effect list is not refusing";
    EXPECT_EQ(trace(), (std::vector<std::string>{"298000 1510 \"Discs\" 1511", "298000 7 \"\" 8",
                                                 "380000 1 \"A\" 2"}));
}

// A context's own 404500 word, 0 when created so; a rasteriser made with a
// nonzero one records its messages with the values they point at, or only
// counts them; its depth test puts the held depth in the point.
TEST_F(RaytrTest, TheRasteriser) {
    KxOBJ plain = KxObjectCreate(KxRENDERCONTEXT_CLID, KxTAG_END);
    KxOBJ zero = KxObjectCreate(KxRENDERCONTEXT_CLID, KxRXA_Rasteriser, 0, KxTAG_END);
    // Started at the opposite of what is expected, so both answers must have been written.
    KxTAGDATA word = 0, none = 1;
    KxGetAttrs(plain, KxRXA_Rasteriser, &word, KxTAG_END);
    KxGetAttrs(zero, KxRXA_Rasteriser, &none, KxTAG_END);
    EXPECT_NE(word, 0u);
    EXPECT_EQ(none, 0u);
    // Having a word of its own is not enough: plain was not created with one, so it has no
    // rasteriser behind it.
    EXPECT_EQ(KxSendMsgA(plain, KxRXM_RESET, 0, 0, nullptr), 0u) << "no rasteriser";

    double aspect = 2;
    KxOBJ r = KxObjectCreate(KxRENDERCONTEXT_CLID, KxRXA_Rasteriser, word, KxRXA_Aspect, &aspect, KxTAG_END);
    ASSERT_NE(r, nullptr);
    // Only r counts; plain and zero do not.
    EXPECT_EQ(KxRasteriserStandIn()->live, 1);
    KxObjTraceClear();
    const double v = 0.1, xyz[3] = {1, 2, 3};
    // The double goes by address and is traced with 17 significant digits, hence
    // 0.10000000000000001 for 0.1.
    KxSendMsgA(r, KxRXM_VALUE, kx::word("Color"), 2, reinterpret_cast<KxTAG *>(const_cast<double *>(&v)));
    KxSendMsgA(r, KxRXM_VALUE, 0, 0, nullptr);
    // p1 and p2 each point at one double, here 1 and 2, and the tag slot at all three coordinates.
    KxSendMsgA(r, KxRXM_DISC, kx::word(xyz), kx::word(xyz + 1), reinterpret_cast<KxTAG *>(const_cast<double *>(xyz)));
    const KxTAGDATA accessor = KxSendMsgA(r, KxRXM_DEPTHACCESS, kx::word("Depth"), 0, nullptr);
    ASSERT_NE(accessor, 0u);
    KxVECTOR point{4, 5, 6};
    // The depth that the next test message hands out; it replaces the 6 in point.z, while x and y
    // appear in the trace as 4 and 5.
    KxRasteriserStandIn()->depth_set = 1;
    KxRasteriserStandIn()->depth = 0.5;
    EXPECT_EQ(KxSendMsgA(r, KxRXM_DEPTHTEST, accessor, 0, reinterpret_cast<KxTAG *>(&point)), 1u);
    EXPECT_EQ(point.z, 0.5);
    KxRasteriserStandIn()->stop = 1;
    KxTAGDATA stop = 0;
    KxGetAttrs(r, KxRXA_Stop, &stop, KxTAG_END);
    EXPECT_EQ(stop, 1u);
    // 1 is no accessor handed out by this rasteriser, so the release answers 0, is traced as stray
    // and leaves the count at 1.
    EXPECT_EQ(KxSendMsgA(r, KxRXM_DEPTHRELEASE, 0, 0, reinterpret_cast<KxTAG *>(1)), 0u);
    EXPECT_EQ(KxRasteriserStandIn()->accessors, 1);
    EXPECT_EQ(KxSendMsgA(r, KxRXM_DEPTHRELEASE, 0, 0, reinterpret_cast<KxTAG *>(accessor)), 1u);
    // Reading the stop attribute leaves a line too, the bare 404503 between the depth test and the
    // releases.
    EXPECT_EQ(trace(), (std::vector<std::string>{"404001 Color 2 0.10000000000000001", "404001 null 0 null",
                                                 "404006 1 2 (1 2 3)", "404010 Depth", "404012 held 4 5",
                                                 "404503", "404011 stray", "404011 held"}));
    EXPECT_EQ(KxRasteriserStandIn()->accessors, 0);

    // From here messages are counted instead of traced. The total of 2 covers just the two sends
    // below, so the earlier ones were not counted.
    KxRasteriserStandIn()->counting = 1;
    KxObjTraceClear();
    KxSendMsgA(r, KxRXM_RESET, 0, 0, nullptr);
    KxSendMsgA(r, KxRXM_VERTEX, 0, 0, nullptr);
    EXPECT_EQ(KxRasteriserStandIn()->messages, 2u);
    EXPECT_TRUE(trace().empty());
    KxObjectDelete(r);
    EXPECT_EQ(KxRasteriserStandIn()->live, 0);
    KxObjectDelete(plain);
    KxObjectDelete(zero);
}

TEST_F(RaytrTest, TheProgressHookSeesEachMessage) {
    std::vector<std::string> seen;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the vector
    // reaches it through data.
    KxProgressSetHook(
        [](KxOBJ, KxULONG msg, KxTAGDATA value, void *data) {
            static_cast<std::vector<std::string> *>(data)->push_back(std::to_string(msg) + " " +
                                                                      std::to_string(value));
        },
        &seen);
    KxOBJ p = KxObjectCreate(KxPROGRESS_CLID, KxTAG_END);
    KxSendMsgA(p, KxPGM_BEGIN, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{10}));
    KxSendMsgA(p, KxPGM_SET, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{4}));
    KxSendMsgA(p, KxPGM_END, 0, 0, nullptr);
    KxObjectDelete(p);
    // Three lines for three sends: creating and deleting the object do not reach the hook, and the
    // null argument of KxPGM_END reads as 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"247001 10", "247000 4", "247002 0"}));
}
