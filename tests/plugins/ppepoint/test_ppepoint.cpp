// The point-particle render class: what it sends the rasteriser at begin
// and for each particle (the recording rasteriser writes each message with
// the values it points at), the disc radius, the visibility and depth
// tests, the begin and evaluate checks, its registration and library steps.
#include "../effect_host.h"
#include "kxcode.h"
#include "kxdtype.h"
#include "kxgad.h"
#include "kxmodel.h"
#include "kxppepoint.h"

#include <algorithm>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <limits>

using fxtest::trace;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string line(const char *format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return text;
}

// The trace lines of the rasteriser's messages only.
std::vector<std::string> drawn() {
    std::vector<std::string> r;
    for (const std::string &l : trace())
        if (l.starts_with("404")) r.push_back(l);
    return r;
}

// One particle as the renderer hands it: a sample record whose slots hold
// the addresses of its values.
struct Particle {
    KxVECTOR position{0, 0, 2};
    double rgb[3] = {.2, .4, .6};
    double alpha = .5, fade = .25;
    std::vector<KxTAGDATA> record;
    const void *sample = nullptr; // what 705000's argument points at

    void place(KxCLID channel, const void *value) {
        const KxTAGDATA offset = KxSendClassMsgA(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0,
                                                 reinterpret_cast<KxTAG *>(channel));
        ASSERT_NE(offset, 0u);
        const size_t slot = offset / sizeof(KxTAGDATA);
        if (record.size() <= slot) record.resize(slot + 1);
        record[slot] = kx::word(value);
    }
    // The record, built anew (the particle may have moved in memory).
    const void *const *argument() {
        record.clear();
        place(KxALPHACHANNEL_CLID, &alpha);
        place(KxCOLORCHANNEL_CLID, rgb);
        place(KxASCCHANNEL_CLID, &position);
        place(KxFADECHANNEL_CLID, &fade);
        sample = record.data();
        return &sample;
    }
};

// The values of one vertex as the disc and the point send them.
std::vector<std::string> vertex(int v, const Particle &p, double d) {
    return {line("404000 %d", v),
            line("404001 Color 0 %.17g", p.rgb[0]),
            line("404001 Color 1 %.17g", p.rgb[1]),
            line("404001 Color 2 %.17g", p.rgb[2]),
            line("404001 Alpha 0 %.17g", p.alpha),
            line("404001 Depth 0 %.17g", d),
            line("404001 null 0 %.17g", 1 - p.fade)};
}

class PPEPointTest : public fxtest::EffectHost {
  protected:
    KxOBJ context = nullptr;
    KxMATRIX matrix;
    double measure = 1;
    KxTAGDATA parallel = 0, phase = 0;
    std::vector<std::string> sent; // the whole trace of the last draw

    void SetUp() override {
        EffectHost::SetUp();
        *KxRasteriserStandIn() = {};
        KxMxIdentity(&matrix);
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        if (!name.starts_with("ARefused") && !name.starts_with("Init")) open_plugin("libkxppepoint.so");
        context = KxObjectCreate(KxRENDERCONTEXT_CLID, KxTAG_END);
        ASSERT_NE(context, nullptr);
        phase = KxSendClassMsgA(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0,
                                reinterpret_cast<KxTAG *>(KxPHASEPOSTPROC_CLID));
    }
    void TearDown() override {
        KxObjectDelete(context);
        KxRaySampleRefuse(0);
        KxPhaseSystemRefuseChannels(0);
        KxParticleEffectListRefuse(0);
        EXPECT_EQ(KxRasteriserStandIn()->live, 0) << "a rasteriser left behind";
        EXPECT_EQ(KxRasteriserStandIn()->accessors, 0) << "an accessor left behind";
        *KxRasteriserStandIn() = {};
        EffectHost::TearDown();
    }
    template <class F> static F entry(const char *name) {
        void *handle = dlopen((std::string(KX_PLUGIN_DIR) + "/libkxppepoint.so").c_str(), RTLD_NOW);
        return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
    }

    static KxOBJ effect(double size, KxLONG mode = 1) {
        return KxObjectCreate(KxPPEPOINT_CLID, KxPPA_Size, &size, KxPPA_Mode, mode, KxTAG_END);
    }
    KxTAGDATA begin(KxOBJ e, std::vector<KxTAG> extra = {}) {
        std::vector<KxTAG> tags = {{KxPPT_Measure, kx::word(&measure)}, {KxPPT_Parallel, parallel}};
        tags.insert(tags.end(), extra.begin(), extra.end());
        tags.push_back({KxTAG_END, 0});
        return KxSendMsgA(e, KxPPM_BEGIN, kx::word(context), kx::word(&matrix), tags.data());
    }
    KxTAGDATA evaluate(KxOBJ e, Particle &p) { return evaluate(e, p.argument()); }
    KxTAGDATA evaluate(KxOBJ e, const void *const *argument) {
        return KxSendMsgA(e, KxEvaluate, phase, 0,
                          reinterpret_cast<KxTAG *>(const_cast<void **>(argument)));
    }
    // The rasteriser's messages for one particle drawn by a fresh effect.
    std::vector<std::string> draw(double size, Particle &p, KxTAGDATA *answer,
                                  std::vector<KxTAG> extra = {}) {
        KxOBJ e = effect(size);
        EXPECT_EQ(begin(e, extra), 1u);
        KxObjTraceClear();
        *answer = evaluate(e, p);
        sent = trace();
        std::vector<std::string> r = drawn();
        KxObjectDelete(e);
        return r;
    }
};

// Begin: the rasteriser from the context's word, its combine modes (the
// colour's mode passed as it is), the coverage defaults and the depth
// accessor; end lets both go.
TEST_F(PPEPointTest, BeginAndEnd) {
    for (KxLONG mode : {KxLONG{1}, KxLONG{0}, KxLONG{7}, KxLONG{INT_MIN}}) {
        KxObjTraceClear();
        KxOBJ e = effect(.5, mode);
        ASSERT_EQ(begin(e), 1u);
        const std::vector<std::string> expected = {
            "404003",
            line("404002 Color 0 %ld", static_cast<long>(mode)),
            line("404002 Color 1 %ld", static_cast<long>(mode)),
            line("404002 Color 2 %ld", static_cast<long>(mode)),
            "404002 Depth 0 4",
            "404002 Alpha 0 3",
            "404000 0",
            "404001 null 0 1",
            "404000 1",
            "404001 null 0 1",
            "404000 2",
            "404001 null 0 0",
            "404010 Depth"};
        EXPECT_EQ(drawn(), expected) << mode;
        EXPECT_EQ(KxRasteriserStandIn()->live, 1);
        EXPECT_EQ(KxSendMsgA(e, KxPPM_END, 0, 0, nullptr), 1u);
        EXPECT_EQ(drawn().back(), "404011 held");
        EXPECT_EQ(KxRasteriserStandIn()->live, 0);
        EXPECT_EQ(KxSendMsgA(e, KxPPM_END, 0, 0, nullptr), 1u) << "a second end is harmless";
        KxObjectDelete(e);
    }
    // A second begin lets go of the first rasteriser; deletion of the
    // last.
    KxOBJ e = effect(.5);
    ASSERT_EQ(begin(e), 1u);
    ASSERT_EQ(begin(e), 1u);
    EXPECT_EQ(KxRasteriserStandIn()->live, 1);
    EXPECT_EQ(KxRasteriserStandIn()->accessors, 1);
    KxObjectDelete(e);
}

// A disc seen through the identity: its three vertices, then the disc of
// radius size / d at T; 1 to go on.
TEST_F(PPEPointTest, ADisc) {
    Particle p;
    KxTAGDATA answer = 0;
    std::vector<std::string> expected = {"404012 held 0 0"};
    for (int v = 0; v < 3; ++v) {
        const auto values = vertex(v, p, 2);
        expected.insert(expected.end(), values.begin(), values.end());
    }
    expected.push_back("404006 0 0 (0 0 0.25)");
    expected.push_back("404503");
    EXPECT_EQ(draw(.5, p, &answer), expected);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(sent, expected) << "nothing else is sent";
}

// The radius, the point, the visibility object, the fade and the early
// ends, as the last messages of one particle.
TEST_F(PPEPointTest, TheCasesOfOneParticle) {
    Particle near, far, off;
    near.position = {0, 0, .25};
    far.position = {0, 0, 2};
    off.position = {0, 0, 0};
    const std::string disc_near = "404006 0 0 (0 0 1)", disc_far = "404006 0 0 (0 0 0.25)";

    // Perspective, factor .5: capped at 1 near, .25 at 2.
    KxTAGDATA answer = 0;
    EXPECT_EQ(draw(.5, near, &answer).rbegin()[1], disc_near);
    EXPECT_EQ(draw(.5, far, &answer).rbegin()[1], disc_far);
    // Parallel: the factor at any distance, also above 1; the depth is z.
    parallel = 1;
    for (double size : {.5, 3.0})
        for (Particle *p : {&near, &far}) {
            const auto r = draw(size, *p, &answer);
            EXPECT_EQ(r.rbegin()[1], line("404006 0 0 (0 0 %.17g)", size)) << size;
            EXPECT_EQ(r[6], line("404001 Depth 0 %.17g", p->position.z));
        }
    parallel = 0;
    // Size 0: a point after the six values, the visibility never asked.
    KxOBJ seer = KxObjectCreate(KxROOT_CLID, KxTAG_END);
    ASSERT_NE(seer, nullptr);
    {
        const std::vector<KxTAG> vis = {{KxPPT_Visibility, kx::word(seer)}, {KxPPT_VisibilityMsg, 9999}};
        const auto r = draw(0, far, &answer, vis);
        std::vector<std::string> expected = {"404012 held 0 0"};
        const auto values = vertex(0, far, 2);
        expected.insert(expected.end(), values.begin(), values.end());
        expected.push_back("404004 0 0");
        expected.push_back("404503");
        EXPECT_EQ(r, expected);
    }
    KxObjectDelete(seer);

    // Fade 1 and 1.5: the depth test, nothing drawn, 1.
    for (double fade : {1.0, 1.5}) {
        Particle p;
        p.fade = fade;
        EXPECT_EQ(draw(.5, p, &answer), (std::vector<std::string>{"404012 held 0 0", "404503"}));
        EXPECT_EQ(answer, 1u);
    }
    // Hidden behind what the depth holds: nothing drawn.
    KxRasteriserStandIn()->depth_set = 1;
    KxRasteriserStandIn()->depth = 1.5;
    EXPECT_EQ(draw(.5, far, &answer), (std::vector<std::string>{"404012 held 0 0", "404503"}));
    KxRasteriserStandIn()->depth_set = 0;
    // At the eye (z 0 after the view): 1 at once, nothing sent.
    EXPECT_TRUE(draw(.5, off, &answer).empty());
    EXPECT_EQ(answer, 1u);
    // The stop flag: drawn, then 0.
    KxRasteriserStandIn()->stop = 1;
    EXPECT_EQ(draw(.5, far, &answer).back(), "404503");
    EXPECT_EQ(answer, 0u);
    KxRasteriserStandIn()->stop = 0;
    // Another phase: 1, nothing sent.
    KxOBJ e = effect(.5);
    ASSERT_EQ(begin(e), 1u);
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(e, KxEvaluate, phase + 1, 0, reinterpret_cast<KxTAG *>(const_cast<void **>(far.argument()))), 1u);
    EXPECT_TRUE(drawn().empty());
    KxObjectDelete(e);
}

// The visibility object decides instead of the depth test: its answer 0
// hides the particle, any other draws it without asking the depth.
KxTAGDATA vis_answer = 0;
KxULONG vis_msg_seen = 0;
KxTAGDATA vis_p2 = 0;
KxTAGDATA VisDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == 9999000) {
        vis_msg_seen = msg;
        vis_p2 = p2;
        const auto *white = reinterpret_cast<const KxCOLOR3 *>(tags);
        KxObjTrace("vis %g %g %g", reinterpret_cast<const KxVECTOR *>(p1)->z, white->r, white->b);
        return vis_answer;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

TEST_F(PPEPointTest, TheVisibilityObject) {
    ASSERT_NE(KxClassCreate(KxROOT_CLID, 9999, VisDispatch, 0, KxTAG_END), nullptr);
    KxOBJ seer = KxObjectCreate(9999, KxTAG_END);
    ASSERT_NE(seer, nullptr);
    const std::vector<KxTAG> vis = {{KxPPT_Visibility, kx::word(seer)}, {KxPPT_VisibilityMsg, 9999000}};
    Particle p;
    KxTAGDATA answer = 0;
    vis_answer = 0;
    EXPECT_TRUE(draw(.5, p, &answer, vis).empty());
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(sent, std::vector<std::string>{"vis 2 1 1"});
    EXPECT_EQ(vis_p2, kx::word(VIdentityO()));
    vis_answer = 1;
    const auto r = draw(.5, p, &answer, vis);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front(), "404000 0") << "no depth test";
    EXPECT_EQ(r.rbegin()[1], "404006 0 0 (0 0 0.25)");
    EXPECT_EQ(answer, 1u);
    KxObjectDelete(seer);
}

// Begin refuses what it cannot draw with, reported, and leaves nothing
// made; evaluate without a begin, or with a sample it cannot read, draws
// nothing.
TEST_F(PPEPointTest, BadInputIsRefused) {
    struct Case {
        const char *what;
        double size, measure;
        bool measure_tag = true, matrix = true, raster = true;
    } cases[] = {
        {"measure 0", .5, 0},       {"measure < 0", .5, -1},  {"measure NaN", .5, kNaN},
        {"measure inf", .5, kInf},  {"size < 0", -.5, 1},     {"size NaN", kNaN, 1},
        {"size inf", kInf, 1},      {"radius inf", 1e300, 1e-300},
        {"no measure", .5, 1, false}, {"no matrix", .5, 1, true, false},
        {"no rasteriser word", .5, 1, true, true, false},
    };
    KxOBJ zero = KxObjectCreate(KxRENDERCONTEXT_CLID, KxRXA_Rasteriser, 0, KxTAG_END);
    ASSERT_NE(zero, nullptr);
    for (const Case &c : cases) {
        reports().clear();
        KxOBJ e = effect(c.size);
        measure = c.measure;
        std::vector<KxTAG> tags;
        if (c.measure_tag) tags.push_back({KxPPT_Measure, kx::word(&measure)});
        tags.push_back({KxTAG_END, 0});
        EXPECT_EQ(KxSendMsgA(e, KxPPM_BEGIN, kx::word(c.raster ? context : zero),
                             c.matrix ? kx::word(&matrix) : 0, tags.data()),
                  0u)
            << c.what;
        EXPECT_EQ(reports().size(), 1u) << c.what;
        EXPECT_EQ(KxRasteriserStandIn()->live, 0) << c.what;
        Particle p;
        EXPECT_EQ(evaluate(e, p), 0u) << c.what << ": no rasteriser";
        KxObjectDelete(e);
    }
    KxObjectDelete(zero);
    measure = 1;
    // A failed begin after a good one lets go of the good one's rasteriser.
    KxOBJ e = effect(.5);
    ASSERT_EQ(begin(e), 1u);
    EXPECT_EQ(KxSendMsgA(e, KxPPM_BEGIN, kx::word(context), 0, nullptr), 0u);
    EXPECT_EQ(KxRasteriserStandIn()->live, 0);

    // Samples that cannot be read, and particles at no place.
    ASSERT_EQ(begin(e), 1u);
    KxObjTraceClear();
    const void *null_sample = nullptr;
    EXPECT_EQ(evaluate(e, nullptr), 1u);
    EXPECT_EQ(evaluate(e, &null_sample), 1u);
    std::vector<KxTAGDATA> empty(8, 0);
    const void *empty_sample = empty.data();
    EXPECT_EQ(evaluate(e, &empty_sample), 1u);
    for (int k = 0; k < 3; ++k)
        for (double bad : {kNaN, kInf}) {
            Particle p;
            (&p.position.x)[k] = bad;
            EXPECT_EQ(evaluate(e, p), 1u) << k << " " << bad;
        }
    EXPECT_TRUE(drawn().empty());
    // A fade that is no number covers nothing.
    Particle faded;
    faded.fade = kNaN;
    EXPECT_EQ(evaluate(e, faded), 1u);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"404012 held 0 0", "404503"}));
    // The view matrix may put a good particle at no place too.
    matrix.m[0][0] = kNaN;
    ASSERT_EQ(begin(e), 1u);
    KxObjTraceClear();
    Particle p;
    EXPECT_EQ(evaluate(e, p), 1u);
    EXPECT_TRUE(drawn().empty());
    KxObjectDelete(e);
}

// Get 703500, the attributes through the transfer, the other tags up.
TEST_F(PPEPointTest, ChannelsAndTransfer) {
    KxOBJ e = effect(.5, 3);
    const char *const *needs = nullptr;
    EXPECT_EQ(KxGetAttrs(e, KxPPA_Channels, &needs, KxTAG_END), 0u);
    ASSERT_NE(needs, nullptr);
    EXPECT_STREQ(needs[0], "Color");
    EXPECT_STREQ(needs[1], "Depth");
    EXPECT_EQ(needs[2], nullptr);

    double size = .125;
    KxTAG item = {KxPPA_Size, kx::word(&size)};
    KxObjTraceClear();
    EXPECT_EQ(KxSendMsgA(e, KxWriteTag, 11, 22, &item), 1u);
    KxTAG mode = {KxPPA_Mode, 5};
    EXPECT_EQ(KxSendMsgA(e, KxWriteTag, 11, 22, &mode), 1u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"761008 1509500 0.125", "761006 1509501 5"}));
    KxULONG msg = 0;
    KxTAGDATA p1 = 0, p2 = 0;
    KxAttrTransferLast(&msg, &p1, &p2);
    EXPECT_EQ(p2, 0u) << "a write passes no second word";
    double back = 0;
    KxTAGDATA mode_back = 0;
    KxTAG read_size = {KxPPA_Size, kx::word(&back)}, read_mode = {KxPPA_Mode, kx::word(&mode_back)};
    EXPECT_EQ(KxSendMsgA(e, KxReadTag, 11, 22, &read_size), 1u);
    KxAttrTransferLast(&msg, &p1, &p2);
    EXPECT_EQ(msg, static_cast<KxULONG>(KxAXM_READDOUBLE));
    EXPECT_EQ(p2, 22u);
    EXPECT_EQ(KxSendMsgA(e, KxReadTag, 11, 22, &read_mode), 1u);
    EXPECT_EQ(back, .125);
    EXPECT_EQ(mode_back, 5u);
    KxObjectDelete(e);
}

// Refused phase, slots or phase channels: 0, no class, and a later call
// makes it, with the phase channels declared in order.
TEST_F(PPEPointTest, ARefusedRegistrationIsTriedAgain) {
    ASSERT_EQ(KxClassFind(KxPPEPOINT_CLID), nullptr);
    auto reg = entry<int (*)(KxAPP *)>("KxRegisterSDKPPEPointRenderClass");
    ASSERT_NE(reg, nullptr);
    struct Case {
        const char *what;
        void (*refuse)(bool);
    } cases[] = {
        {"488000", [](bool on) { KxPhaseSystemRefuse(on); }},
        {"325012 alpha", [](bool on) { KxRaySampleRefuse(on ? KxALPHACHANNEL_CLID : 0); }},
        {"325012 fade", [](bool on) { KxRaySampleRefuse(on ? KxFADECHANNEL_CLID : 0); }},
        {"488002", [](bool on) { KxPhaseSystemRefuseChannels(on); }},
    };
    for (const Case &c : cases) {
        c.refuse(true);
        EXPECT_EQ(reg(&app), 0) << c.what;
        EXPECT_EQ(KxClassFind(KxPPEPOINT_CLID), nullptr) << c.what;
        c.refuse(false);
    }
    KxObjTraceClear();
    EXPECT_EQ(reg(&app), 1);
    EXPECT_NE(KxClassFind(KxPPEPOINT_CLID), nullptr);
    EXPECT_EQ(trace(), (std::vector<std::string>{"488002 704 744", "488003 704 744"}));
    EXPECT_EQ(reg(&app), 1);
    EXPECT_EQ(trace().size(), 2u) << "registered once";
}

} // namespace

namespace {

// The library frame in a host with the gadget and code libraries: the
// three classes, the model announced to the particle effect list and to
// the class catalogue; a refusal of the list ends it before the catalogue.
// A free answers 0.
void full_host(KxAPP *app) {
    ASSERT_TRUE(KxObjSetup(app) && KxCodeSetup(app) && KxRegisterModelClass(app) && KxGadSetup(app));
}
std::vector<std::string> catalogued() {
    std::vector<std::string> r;
    KxDTRECORD rec;
    for (int i = 0; KxDtRecordAt(KxCLASSCATALOGUE_CLID, i, &rec); ++i)
        if (rec.msg == KxCCM_ADDPARTICLEEFFECT)
            r.push_back(line("%lu %lu %s", static_cast<unsigned long>(rec.p1),
                             static_cast<unsigned long>(rec.p2), rec.text));
    return r;
}

TEST_F(PPEPointTest, InitAnnouncesTheModel) {
    full_host(&app);
    KxObjTraceClear();
    open_plugin("libkxppepoint.so");
    for (KxCLID c : {KxPPEPOINT_CLID, KxPPEPOINTMODEL_CLID, KxPPEPOINTGADGET_CLID})
        EXPECT_NE(KxClassFind(c), nullptr) << c;
    const auto lines = trace();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "298000 1510 \"Particle Discs\" 1511"), 1);
    EXPECT_EQ(catalogued(), std::vector<std::string>{"1510 0 Particle Discs"});
    auto free_ = entry<int (*)(KxAPP *)>("KxLibraryFree");
    ASSERT_NE(free_, nullptr);
    EXPECT_EQ(free_(&app), 0);
}

TEST_F(PPEPointTest, InitWithARefusedList) {
    full_host(&app);
    KxParticleEffectListRefuse(1);
    KxObjTraceClear();
    open_plugin("libkxppepoint.so");
    EXPECT_NE(KxClassFind(KxPPEPOINTGADGET_CLID), nullptr);
    const auto lines = trace();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "298000 1510 \"Particle Discs\" 1511"), 1);
    EXPECT_TRUE(catalogued().empty());
}

} // namespace

namespace {

// A host whose renderer keeps no particle effect list: the render class
// alone is registered, and nothing is announced.
class PPEPointWithoutList : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        KxRegisterClient(&app);
        KxObjTraceClear();
        ASSERT_TRUE(KxDtSetup(&app) && KxFrioSetup(&app) && KxObjSetup(&app) && KxCodeSetup(&app) &&
                    KxRegisterModelClass(&app) && KxGadSetup(&app));
        for (auto reg : {KxRegisterPostParticleEffectClass, KxRegisterPhaseSystemClass,
                         KxRegisterPhasePostProcessingClass, KxRegisterRaySampleClass,
                         KxRegisterRenderContextClass, KxRegisterAttrTransferClass})
            ASSERT_EQ(reg(&app), 1);
    }
};

TEST_F(PPEPointWithoutList, OnlyTheRenderClass) {
    ASSERT_EQ(KxClassFind(KxPARTICLELIST_CLID), nullptr);
    const std::string path = std::string(KX_PLUGIN_DIR) + "/libkxppepoint.so";
    ASSERT_NE(KxLibraryOpen(&app, path.c_str(), 0, nullptr), nullptr);
    EXPECT_NE(KxClassFind(KxPPEPOINT_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxPPEPOINTMODEL_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxPPEPOINTGADGET_CLID), nullptr);
    for (const std::string &l : trace()) EXPECT_FALSE(l.starts_with("298000")) << l;
    EXPECT_TRUE(catalogued().empty());
}

} // namespace
