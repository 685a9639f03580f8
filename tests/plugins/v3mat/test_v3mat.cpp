// The version-3 render material: evaluation against the independent
// reference table, bit for bit; the channels and phases it announces; the
// transfer of its own tags; its registration and the library's start.
#include "kxfrio.h"
#include "kxobj.h"
#include "kxplugin.h"
#include "kxraytr.h"
#include "kxv3mat.h"
#include "oops_fixture.h"
#include "scene_trace.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kxtest::trace_lines;

// Fixture for the tests that need the class registered. The renderer is set up before the library
// starts, because without it the library's start registers no material class and still answers 1.
// The trace is cleared before both steps, so a test that compares the whole trace also requires
// that setup and object creation log nothing.
class V3MatHost : public OopsTest {
  protected:
    void SetUp() override {
        OopsTest::SetUp();
        KxObjTraceClear();
        ASSERT_EQ(KxRaytrSetup(&app), 1);
        ASSERT_EQ(KxLibraryInit(&app), 1);
    }

    // The class message takes the phase's class id itself, cast to the tags pointer, and not a tag
    // list. The answer is the phase's number in the phase system, asked for at run time so that no
    // test fixes it.
    static KxLONG phase(KxCLID id) {
        return static_cast<KxLONG>(KxSendClassMsgA(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0,
                                                   reinterpret_cast<KxTAG *>(KxTAGDATA{id})));
    }
    // The mask keeps the shift inside the 32-bit word, since a larger shift is undefined; number 3
    // gives 8.
    static KxULONG bit(KxCLID id) { return 1u << (phase(id) & 31); }

    // The attributes take addresses of doubles, so p must stay alive during the call. Its order is
    // that of the first six columns of a table row. The caller deletes the object.
    static KxOBJ material(const double p[6]) {
        return KxObjectCreate(KxV3MATERIAL_CLID, KxV3MA_Brilliancy, &p[0], KxV3MA_Transparency,
                              &p[1], KxV3MA_Refraction, &p[2], KxV3MA_Sharpness, &p[3],
                              KxV3MA_Brightness, &p[4], KxV3MA_Turbidity, &p[5], KxTAG_END);
    }
};

// A ray-sample record: one word per slot, each holding its value's address.
struct Sample {
    // These words hold addresses into this object's own values, so a Sample must not be copied:
    // the copy's words would still point into the original.
    std::vector<KxTAGDATA> words = std::vector<KxTAGDATA>(32, 0);
    double values[16][3] = {};
    int used = 0;
    // Gives the value behind a channel, wiring its slot on first use. A later call finds the same
    // address, which is how results are read back after the evaluation.
    double *at(KxCLID channel) {
        const KxTAGDATA offset = KxSendClassMsgA(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0,
                                                 reinterpret_cast<KxTAG *>(KxTAGDATA{channel}));
        // The class answers a byte offset, which is divided down to a word index: with 8-byte
        // words, offset 24 is word 3. at() throws if the record's 32 words are too few.
        KxTAGDATA &slot = words.at(offset / sizeof(KxTAGDATA));
        if (!slot) slot = reinterpret_cast<KxTAGDATA>(values[used++]);
        return reinterpret_cast<double *>(slot);
    }
};

// A channel and how many doubles it takes in a table row. The order and the counts in the arrays
// below decide which column goes where, so they must change together with the table.
struct Field {
    KxCLID channel;
    int n;
};
// The columns of the reference table, in its order.
const Field kSampleIn[] = {{KxCOLORCHANNEL_CLID, 3},      {KxNORMALCHANNEL_CLID, 3},
                           {KxRNCHANNEL_CLID, 1},         {KxREFLRAYCHANNEL_CLID, 3},
                           {KxILMCHANNEL_CLID, 3},        {KxTRANSPARENCYCHANNEL_CLID, 3},
                           {KxREFLECTIONCHANNEL_CLID, 3}, {KxOPTHICKCHANNEL_CLID, 1},
                           {KxTURBIDITYCHANNEL_CLID, 1}};
const Field kLightIn[] = {{KxRAYCHANNEL_CLID, 3}, {KxILMCHANNEL_CLID, 3}};
// Each of these channels is also in kSampleIn, so reading results wires no new slot.
const Field kOut[] = {{KxCOLORCHANNEL_CLID, 3},      {KxILMCHANNEL_CLID, 3},
                      {KxTRANSPARENCYCHANNEL_CLID, 3}, {KxREFLECTIONCHANNEL_CLID, 3},
                      {KxOPTHICKCHANNEL_CLID, 1},      {KxTURBIDITYCHANNEL_CLID, 1}};

// Seventeen significant digits tell any two different doubles apart. Comparing the text also
// separates -0 from 0, which == would not.
std::string g17(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

} // namespace

// Every case of the table, evaluated in the phase it names, gives the
// script's numbers to the last bit.
TEST_F(V3MatHost, EvaluationMatchesTheReferenceTable) {
    std::ifstream in(KX_V3MAT_REFERENCE);
    ASSERT_TRUE(in.good());
    // The last entry is a phase the material does not announce, so its rows cover evaluation
    // outside the four phases it takes part in.
    const struct {
        const char *name;
        KxLONG number;
    } phases[] = {{"surface", phase(KxPHASESURFACE_CLID)},
                  {"illuminate", phase(KxPHASEILLUMINATE_CLID)},
                  {"filter", phase(KxPHASEFILTER_CLID)},
                  {"volume", phase(KxPHASEVOLUME_CLID)},
                  {"other", phase(KxPHASEIMAGEPROC_CLID)}};
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        SCOPED_TRACE(line);
        std::istringstream words(line);
        std::string name, w;
        words >> name;
        std::vector<double> v;
        while (words >> w) v.push_back(std::strtod(w.c_str(), nullptr));
        // Six parameters, 21 sample inputs, 6 light inputs and 14 results: 47 numbers after the
        // phase name. The sums follow the n fields of the three arrays above.
        ASSERT_EQ(v.size(), 6u + 21 + 6 + 14);
        // Stays -1 when the row names an unknown phase, and the check below then stops the test.
        KxLONG p = -1;
        for (const auto &ph : phases)
            if (name == ph.name) p = ph.number;
        ASSERT_GE(p, 0);
        KxOBJ m = material(v.data());
        ASSERT_NE(m, nullptr);
        Sample s, l;
        // One index runs through the whole row: it starts after the six parameters, reaches 27
        // after the sample, 33 after the light and 47 after the results.
        std::size_t i = 6;
        for (const Field &f : kSampleIn)
            for (int k = 0; k < f.n; ++k) s.at(f.channel)[k] = v[i++];
        for (const Field &f : kLightIn)
            for (int k = 0; k < f.n; ++k) l.at(f.channel)[k] = v[i++];
        // The message takes the two records as an array of pointers, the sample first and the
        // light second.
        const void *records[2] = {s.words.data(), l.words.data()};
        EXPECT_EQ(KxSendMsgA(m, KxEvaluate, static_cast<KxTAGDATA>(p), 0,
                             reinterpret_cast<KxTAG *>(records)),
                  1u);
        // Results come from the same record that held the inputs, so a channel the phase leaves
        // alone is compared too, with its input value still in it.
        for (const Field &f : kOut)
            for (int k = 0; k < f.n; ++k) EXPECT_EQ(g17(s.at(f.channel)[k]), g17(v[i++]));
        KxObjectDelete(m);
        ++rows;
    }
    // Without this, an empty table would pass, as the loop would check nothing.
    EXPECT_GT(rows, 50);
}

namespace {

struct Heard {
    KxTAGDATA p1, p2;
    std::string name;
};
// Shared by the receiver and the test; it must be cleared before each send whose calls are
// counted.
std::vector<Heard> heard;
int answers_left = -1; // the receiver answers 0 once this reaches 0
// The test hands this number to the material, which sends it to the receiver once per channel.
constexpr KxULONG kHeard = 9793000;

KxTAGDATA receiver_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (msg != kHeard) return KxInheritA(cl, obj, msg, p1, p2, tags);
    heard.push_back({p1, p2, reinterpret_cast<const char *>(tags)});
    // A negative count answers 1 without limit. With 1, the first call answers 1 and leaves 0, the
    // second answers 0 and leaves -1. A sender that went on regardless would be recorded a third
    // time, and the size check would show it.
    return answers_left < 0 || answers_left-- > 0 ? 1 : 0;
}

} // namespace

TEST_F(V3MatHost, AnnouncesItsChannelsAndPhases) {
    ASSERT_NE(KxClassCreate(KxROOT_CLID, 9793, receiver_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ r = KxObjectCreate(9793, KxTAG_END);
    const double p[6] = {0.3, 0.5, 1.5, 10, 0.5, 0};
    KxOBJ m = material(p);
    ASSERT_TRUE(r && m);
    const KxULONG all = bit(KxPHASESURFACE_CLID) | bit(KxPHASEILLUMINATE_CLID) |
                        bit(KxPHASEVOLUME_CLID) | bit(KxPHASEFILTER_CLID);
    auto names = [] {
        std::vector<std::string> n;
        for (const Heard &h : heard) n.push_back(h.name);
        return n;
    };
    // The two lists run in parallel: phases[i] is the phase whose bit must arrive with names[i],
    // and the order of arrival counts.
    struct Case {
        KxULONG msg;
        std::vector<std::string> names;
        std::vector<KxCLID> phases;
    } cases[] = {
        {KxEnumOC,
         {"Illumination", "Reflection", "Transparency", "Color", "Optical thickness", "Turbidity"},
         {KxPHASEILLUMINATE_CLID, KxPHASESURFACE_CLID, KxPHASESURFACE_CLID, KxPHASESURFACE_CLID,
          KxPHASESURFACE_CLID, KxPHASEVOLUME_CLID}},
        {KxEnumIC,
         {"Illumination", "RN", "Ray", "Reflected ray", "Normal", "Color"},
         {KxPHASEILLUMINATE_CLID, KxPHASEILLUMINATE_CLID, KxPHASEILLUMINATE_CLID,
          KxPHASEILLUMINATE_CLID, KxPHASEILLUMINATE_CLID, KxPHASESURFACE_CLID}},
    };
    for (const Case &c : cases) {
        heard.clear();
        EXPECT_EQ(KxSendMsgA(m, c.msg, kx::word(r), all, reinterpret_cast<KxTAG *>(KxTAGDATA{kHeard})), 1u);
        EXPECT_EQ(names(), c.names);
        ASSERT_EQ(heard.size(), c.phases.size());
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].p1, bit(c.phases[i]));
            EXPECT_EQ(heard[i].p2, 0u);
        }
        // The filter phase takes part but has no channels.
        heard.clear();
        EXPECT_EQ(KxSendMsgA(m, c.msg, kx::word(r), bit(KxPHASEFILTER_CLID),
                             reinterpret_cast<KxTAG *>(KxTAGDATA{kHeard})),
                  1u);
        EXPECT_TRUE(heard.empty());
        // A receiver that answers 0 stops it there.
        heard.clear();
        answers_left = 1;
        EXPECT_EQ(KxSendMsgA(m, c.msg, kx::word(r), all, reinterpret_cast<KxTAG *>(KxTAGDATA{kHeard})), 0u);
        EXPECT_EQ(heard.size(), 2u);
        answers_left = -1;
    }
    // A bit set beforehand must survive, which shows that the query adds its phases to the mask
    // and does not overwrite it.
    KxULONG mask = 0x100;
    EXPECT_EQ(KxSendMsgA(m, KxPhaseQuery, 0, 0, reinterpret_cast<KxTAG *>(&mask)), 1u);
    EXPECT_EQ(mask, all | 0x100);
    KxObjectDelete(m);
    KxObjectDelete(r);
}

// The six own tags go through the attribute transfer; any other tag is the
// base's, which has none.
TEST_F(V3MatHost, OwnTagsGoThroughTheTransfer) {
    const double p[6] = {0.3, 0.5, 1.5, 10, 0.5, 0};
    KxOBJ m = material(p);
    ASSERT_NE(m, nullptr);
    double n = 2.0, back = 0;
    KxTAG item{KxV3MA_Refraction, reinterpret_cast<KxTAGDATA>(&n)};
    KxULONG msg = 0;
    KxTAGDATA p1 = 0, p2 = 0;
    // 11 and 12 are markers that show which parameters reach the transfer: a write passes on the
    // first and gives 0 for the second, while the read below passes on both.
    EXPECT_EQ(KxSendMsgA(m, KxWriteTag, 11, 12, &item), 1u);
    KxAttrTransferLast(&msg, &p1, &p2);
    EXPECT_EQ(msg, static_cast<KxULONG>(KxAXM_WRITEDOUBLE));
    EXPECT_EQ(p1, 11u);
    EXPECT_EQ(p2, 0u);
    item.value = reinterpret_cast<KxTAGDATA>(&back);
    EXPECT_EQ(KxSendMsgA(m, KxReadTag, 11, 12, &item), 1u);
    KxAttrTransferLast(&msg, &p1, &p2);
    EXPECT_EQ(msg, static_cast<KxULONG>(KxAXM_READDOUBLE));
    EXPECT_EQ(p1, 11u);
    EXPECT_EQ(p2, 12u);
    EXPECT_EQ(back, 2.0);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"761008 793502 2", "761022 793502"}));
    KxTAG other{793506, reinterpret_cast<KxTAGDATA>(&n)};
    EXPECT_EQ(KxSendMsgA(m, KxWriteTag, 11, 12, &other), 0u);
    EXPECT_EQ(KxSendMsgA(m, KxReadTag, 11, 12, &other), 0u);
    // A set outside creation answers the tag it does not know.
    KxTAG list[] = {other, {KxTAG_END, 0}};
    // The answer is the address of the unknown entry in the caller's list, here the first one.
    EXPECT_EQ(KxSendMsgA(m, KxRM_SET, 0, 0, list), kx::word(&list[0]));
    KxObjectDelete(m);
}

// A registration refused by the ray-sample layout or the phase system
// fails, and the next one, with the refusal gone, succeeds.
TEST(V3MatRegistration, ARefusedRegistrationIsRetried) {
    // The first pass refuses the slot of one channel, the second the phase system, each in a fresh
    // host.
    for (int refuse_phase = 0; refuse_phase < 2; ++refuse_phase) {
        SCOPED_TRACE(refuse_phase);
        KxAPP app{};
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        ASSERT_EQ(KxRaytrSetup(&app), 1);
        if (refuse_phase)
            KxPhaseSystemRefuse(1);
        else
            KxRaySampleRefuse(KxTURBIDITYCHANNEL_CLID);
        // The refusal holds through both calls, so registering directly and starting the library
        // must each fail and leave no class behind.
        EXPECT_EQ(KxRegisterV3MaterialClass(&app), 0);
        EXPECT_EQ(KxLibraryInit(&app), 0);
        EXPECT_EQ(KxClassFind(KxV3MATERIAL_CLID), nullptr);
        KxPhaseSystemRefuse(0);
        KxRaySampleRefuse(0);
        EXPECT_EQ(KxLibraryInit(&app), 1);
        EXPECT_NE(KxClassFind(KxV3MATERIAL_CLID), nullptr);
        EXPECT_EQ(KxClassFind(KxV3MATERIAL_CLID)->super, KxClassFind(KxFRMATBASE_CLID));
        EXPECT_EQ(KxLibraryFree(&app), 0);
        KxOopsFree(&app);
    }
}

// Without the renderer nothing is registered, and that is no failure.
TEST(V3MatRegistration, WithoutTheRendererNothing) {
    KxAPP app{};
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    // The renderer's setup is the one step left out here, compared with the start that succeeds in
    // the test above.
    EXPECT_EQ(KxLibraryInit(&app), 1);
    EXPECT_EQ(KxClassFind(KxV3MATERIAL_CLID), nullptr);
    KxOopsFree(&app);
}
