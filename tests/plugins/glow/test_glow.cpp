// The glow plug-in: the glow of sources over their ellipses, exactly; the
// channels it adds; its registration and library steps; what it does with
// missing or hostile render inputs.
#include "../effect_host.h"
#include "kxfxshell.h"
#include "kxgad.h"
#include "kxglow.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <limits>

using fxtest::Values;
using fxtest::trace;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A picture with the four layers of a glow: colour, glow colour, glow
// size and depth; all zero unless set.
struct Scene {
    KxLONG w, h;
    Values colour, glow, size, depth;
    Scene(KxLONG w_, KxLONG h_, double z = 0)
        : w(w_), h(h_), colour(w_ * h_ * 3, 0.0), glow(w_ * h_ * 3, 0.0), size(w_ * h_, 0.0),
          depth(w_ * h_, z) {}
    void source(KxLONG x, KxLONG y, double s, double r, double g, double b) {
        size[y * w + x] = s;
        glow[(y * w + x) * 3] = r;
        glow[(y * w + x) * 3 + 1] = g;
        glow[(y * w + x) * 3 + 2] = b;
    }
};

// The render inputs of the table: identity matrices, both bound values 1,
// q 1, sizes that do not shrink with depth.
struct Inputs {
    KxMATRIX camera, view;
    double measure = 1, extent = 1;
    KxTAGDATA flat = 1;
    fxhost::Inputs in;
    Inputs() {
        KxMxIdentity(&camera);
        KxMxIdentity(&view);
        in.matrix = &view;
        in.has_aspect = true;
        in.channels = {"Glow color", "Glow size"};
    }
    const fxhost::Inputs &operator()() {
        in.tags = {{KxPOT_Camera, kx::word(&camera)},
                   {KxPOT_Measure, kx::word(&measure)},
                   {KxPOT_Extent, kx::word(&extent)},
                   {KxPOT_Flat, flat}};
        return in;
    }
};

class GlowTest : public fxtest::EffectHost {
  protected:
    void SetUp() override {
        EffectHost::SetUp();
        if (!std::string(testing::UnitTest::GetInstance()->current_test_info()->name())
                 .starts_with("ARefused"))
            open_plugin("libkxglow.so");
    }
    // A function of the glow library, opened (and kept) by the test.
    template <class F> static F entry(const char *name) {
        void *handle = dlopen((std::string(KX_PLUGIN_DIR) + "/libkxglow.so").c_str(), RTLD_NOW);
        return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
    }
    void TearDown() override {
        KxRaySampleRefuse(0);
        KxPhaseSystemRefuseChannels(0);
        KxRaytrTraceLookups(0);
        EffectHost::TearDown();
    }

    KxOBJ picture(const Scene &s) {
        KxOBJ i = image(s.w, s.h, 3, s.colour);
        layer(i, "Glow color", 3, s.glow);
        layer(i, "Glow size", 1, s.size);
        layer(i, "Depth", 1, s.depth);
        return i;
    }
    // The colour layer after a glow of strength S.
    int glow(const Scene &s, Inputs &in, double S, Values *out, double accuracy = 0.9) {
        KxOBJ i = picture(s);
        const KxTAG tags[] = {{KxGLA_Strength, kx::word(&S)},
                              {KxGLA_Accuracy, kx::word(&accuracy)},
                              {KxTAG_END, 0}};
        const int r = fxhost::run(KxGLOW_CLID, tags, i, in());
        *out = values(i);
        return r;
    }
    static KxTAGDATA get(KxOBJ obj, KxULONG tag) {
        KxTAGDATA v = 0;
        KxGetAttrs(obj, tag, &v, KxTAG_END);
        return v;
    }
};

Values red(const Values &colour) {
    Values r;
    for (size_t i = 0; i < colour.size(); i += 3) r.push_back(colour[i]);
    return r;
}

} // namespace

// One source whose ellipse is its own pixel: the pixel becomes at least
// min(1, S) times its glow colour, nothing else changes.
TEST_F(GlowTest, ASourceOfNoExtentGlowsOnItself) {
    const struct {
        double S;
        double r, g, b;
    } cases[] = {{1, .5, .25, 1}, {.5, .25, .125, .5}, {.8, 0.4000000000000001, 0.20000000000000004, 0.8000000000000002}};
    for (const auto &c : cases) {
        Scene s(4, 4);
        s.source(1, 1, .1, .5, .25, 1);
        Inputs in;
        Values out;
        ASSERT_EQ(glow(s, in, c.S, &out), 1);
        Values want(4 * 4 * 3, 0.0);
        want[(1 * 4 + 1) * 3] = c.r;
        want[(1 * 4 + 1) * 3 + 1] = c.g;
        want[(1 * 4 + 1) * 3 + 2] = c.b;
        EXPECT_TRUE(fxtest::same_bits(out, want)) << c.S;
    }
}

// The ellipse of a source at depth 1 on a picture at depth 1, in red; a
// pixel nearer than the source by the reach gets nothing, one behind it
// the full weight.
TEST_F(GlowTest, TheEllipseAroundASource) {
    const double a = 9.9999997171806837e-09, b = 0.75000000249999976, c = 0.99999999999999978,
                 d = 0.50000000499999964;
    Values want(10 * 7, 0.0);
    auto at = [&want](int x, int y) -> double & { return want[y * 10 + x]; };
    const double row3[] = {a, b, c, b, a};
    for (int x = 2; x <= 6; ++x) at(x, 3) = row3[x - 2];
    for (int y : {2, 4}) {
        at(3, y) = d;
        at(4, y) = b;
        at(5, y) = d;
    }
    at(4, 1) = at(4, 5) = a;
    Scene s(10, 7, 1);
    s.source(4, 3, .2, 1, .5, .25);
    Inputs in;
    Values out;
    ASSERT_EQ(glow(s, in, 1, &out), 1);
    EXPECT_TRUE(fxtest::same_bits(red(out), want));

    s.depth[2 * 10 + 4] = .7;
    s.depth[4 * 10 + 4] = 1.05;
    ASSERT_EQ(glow(s, in, 1, &out), 1);
    EXPECT_TRUE(fxtest::same_bits(Values(out.begin() + (2 * 10 + 4) * 3, out.begin() + (2 * 10 + 5) * 3),
                                  Values{0, 0, 0}));
    EXPECT_TRUE(fxtest::same_bits(Values(out.begin() + (4 * 10 + 4) * 3, out.begin() + (4 * 10 + 5) * 3),
                                  Values{0.7500000025, 0.37500000125, 0.187500000625}));
}

// Sizes that shrink with depth: a source very near has a radius far past
// the bound, and is drawn with the bound.
TEST_F(GlowTest, TheRadiusIsBounded) {
    Scene s(10, 7, .001);
    s.source(4, 3, .05, 1, .5, .25);
    Inputs in;
    in.flat = 0;
    Values out;
    ASSERT_EQ(glow(s, in, 1, &out), 1);
    int lit = 0;
    for (double v : red(out)) lit += v > 0;
    EXPECT_EQ(lit, 13);
}

// Three alike sources in a row: the middle one is left out on odd x + y
// when the ellipse is wide enough (rx >= 5), never when it is not.
TEST_F(GlowTest, AlikeNeighboursThinTheMiddleSource) {
    for (KxLONG W : {30, 20})
        for (KxLONG x0 : {10, 11}) {
            SCOPED_TRACE(testing::Message() << "W " << W << " x0 " << x0);
            Scene three(W, 11, 1), two(W, 11, 1);
            for (KxLONG x : {x0 - 1, x0, x0 + 1}) three.source(x, 5, .2, 1, .5, .25);
            for (KxLONG x : {x0 - 1, x0 + 1}) two.source(x, 5, .2, 1, .5, .25);
            Inputs in;
            Values with, without;
            ASSERT_EQ(glow(three, in, 1, &with), 1);
            ASSERT_EQ(glow(two, in, 1, &without), 1);
            const bool left_out = W == 30 && (x0 + 5) % 2 == 1;
            EXPECT_EQ(fxtest::same_bits(with, without), left_out);
        }
}

// Without 709002, or with a list that lacks "Glow size", the glow is
// inactive: it needs nothing, answers no factor and leaves the image; an
// image of one column is done at once.
TEST_F(GlowTest, InactiveOrNarrowLeavesThePicture) {
    Scene s(6, 4, 1);
    s.source(2, 2, .2, 1, 1, 1);
    for (const std::vector<std::string> &channels :
         {std::vector<std::string>{}, std::vector<std::string>{"Glow color", "Color"}}) {
        Inputs in;
        in.in.channels = channels;
        Values out;
        ASSERT_EQ(glow(s, in, 1, &out), 1);
        EXPECT_TRUE(fxtest::same_bits(out, s.colour));
    }
    KxOBJ g = KxObjectCreate(KxGLOW_CLID, KxTAG_END);
    ASSERT_NE(g, nullptr);
    double factor = 7;
    EXPECT_EQ(get(g, KxPOA_Channels), 0u);
    KxGetAttrs(g, KxPOA_FactorX, &factor, KxTAG_END);
    EXPECT_EQ(factor, 0.0) << "the superclass's answer";
    KxNODE nodes[3] = {};
    KxLIST list;
    KxNewList(&list);
    nodes[0].name = const_cast<char *>("Glow size");
    nodes[2].name = const_cast<char *>("Glow color");
    for (KxNODE &n : nodes) KxAddTail(&list, &n);
    EXPECT_EQ(KxSendMsgA(g, KxEFM_CHECKAUTOSTATE, 0, 0, reinterpret_cast<KxTAG *>(&list)), kx::word(g))
        << "a nameless node is skipped";
    auto needs = reinterpret_cast<const char *const *>(get(g, KxPOA_Channels));
    ASSERT_NE(needs, nullptr);
    EXPECT_STREQ(needs[0], "Glow color");
    EXPECT_STREQ(needs[1], "Glow size");
    EXPECT_STREQ(needs[2], "Color");
    EXPECT_STREQ(needs[3], "Depth");
    EXPECT_EQ(needs[4], nullptr);
    KxGetAttrs(g, KxPOA_FactorY, &factor, KxTAG_END);
    EXPECT_EQ(factor, 0.2);
    EXPECT_EQ(KxSendMsgA(g, KxEFM_CHECKAUTOSTATE, 0, 0, nullptr), kx::word(g));
    EXPECT_EQ(get(g, KxPOA_Channels), 0u) << "a null list leaves it inactive";
    KxObjectDelete(g);

    Scene narrow(1, 4, 1);
    narrow.source(0, 1, .2, 1, 1, 1);
    Inputs in;
    Values out;
    ASSERT_EQ(glow(narrow, in, 1, &out), 1);
    EXPECT_TRUE(fxtest::same_bits(out, narrow.colour));
}

// Progress after every row under the label "Glow"; stopped at row k, the
// rows before are as in a full run and the answer is 0.
TEST_F(GlowTest, ProgressAndStopping) {
    Scene s(10, 7, 1);
    s.source(4, 3, .2, 1, .5, .25);
    s.source(4, 5, .2, 1, .5, .25);
    Inputs in;
    Values full;
    ASSERT_EQ(glow(s, in, 1, &full), 1);
    std::vector<std::string> p;
    for (const std::string &l : trace())
        if (l.rfind("247", 0) == 0) p.push_back(l);
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0], "247001 7");
    EXPECT_EQ(p[1], "247500 \"Glow\"");
    EXPECT_EQ(p.size(), 2u + 7u + 1u);
    EXPECT_EQ(p.back(), "247002");

    static KxLONG flag;
    flag = 0;
    KxProgressSetHook(
        [](KxOBJ, KxULONG msg, KxTAGDATA v, void *) {
            if (msg == KxPGM_SET && v == 3) flag = 1;
        },
        nullptr);
    in.in.channels = {"Glow color", "Glow size"};
    KxOBJ i = picture(s);
    const double S = 1;
    const KxTAG tags[] = {{KxEFA_Abort, kx::word(&flag)}, {KxGLA_Strength, kx::word(&S)}, {KxTAG_END, 0}};
    EXPECT_EQ(fxhost::run(KxGLOW_CLID, tags, i, in()), 0);
    Values stopped = values(i);
    // Rows 0 to 3 were scanned: the sources of row 3 drew, those of row 5
    // did not.
    Scene first(10, 7, 1);
    first.source(4, 3, .2, 1, .5, .25);
    Values want;
    ASSERT_EQ(glow(first, in, 1, &want), 1);
    EXPECT_TRUE(fxtest::same_bits(stopped, want));
}

// Missing or hostile render inputs: 0 with a report, the picture as it was.
TEST_F(GlowTest, BadRenderInputsAreReported) {
    Scene s(8, 8, 1);
    s.source(3, 3, .2, 1, 1, 1);
    struct Case {
        const char *what;
        void (*spoil)(Inputs &);
    } cases[] = {
        {"q 0", [](Inputs &in) { in.in.aspect = 0; }},
        {"q NaN", [](Inputs &in) { in.in.aspect = kNaN; }},
        {"q inf", [](Inputs &in) { in.in.aspect = kInf; }},
        {"no view matrix", [](Inputs &in) { in.in.matrix = nullptr; }},
    };
    for (const Case &c : cases) {
        Inputs in;
        c.spoil(in);
        Values out;
        EXPECT_EQ(glow(s, in, 1, &out), 0) << c.what;
        EXPECT_TRUE(fxtest::same_bits(out, s.colour)) << c.what;
    }
    // Render tags left out one at a time.
    for (KxULONG missing : {KxPOT_Camera, KxPOT_Measure, KxPOT_Extent}) {
        Inputs in;
        in();
        KxOBJ i = picture(s);
        std::vector<KxTAG> tags;
        for (const KxTAG &t : in.in.tags)
            if (t.ident != missing) tags.push_back(t);
        fxhost::Inputs partial = in.in;
        partial.tags = tags;
        EXPECT_EQ(fxhost::run(KxGLOW_CLID, nullptr, i, partial), 0) << missing;
        EXPECT_TRUE(fxtest::same_bits(values(i), s.colour)) << missing;
    }
    // A depth layer of three components, a glow layer missing: refused.
    {
        Inputs in;
        KxOBJ i = image(8, 8, 3, s.colour);
        layer(i, "Glow color", 3, s.glow);
        layer(i, "Glow size", 1, s.size);
        layer(i, "Depth", 3, Values(8 * 8 * 3, 1.0));
        EXPECT_EQ(fxhost::run(KxGLOW_CLID, nullptr, i, in()), 0);
        KxOBJ j = image(8, 8, 3, s.colour);
        layer(j, "Glow size", 1, s.size);
        layer(j, "Depth", 1, s.depth);
        EXPECT_EQ(fxhost::run(KxGLOW_CLID, nullptr, j, in()), 0);
        EXPECT_TRUE(fxtest::same_bits(values(j), s.colour)) << "the colour layer is no glow layer";
    }
}

// NaN and infinity in each layer and in the bound: the render ends, and an
// infinite radius covers the picture without running away.
TEST_F(GlowTest, NonNumbersEndCleanly) {
    for (int layer = 0; layer < 4; ++layer)
        for (double bad : {kNaN, kInf, -kInf}) {
            Scene s(6, 5, 1);
            for (KxLONG x = 0; x < 6; ++x) s.source(x, 2, .3, 1, .5, .25);
            Values *target[] = {&s.colour, &s.glow, &s.size, &s.depth};
            for (size_t k = 0; k < target[layer]->size(); k += 2) (*target[layer])[k] = bad;
            Inputs in;
            Values out;
            EXPECT_EQ(glow(s, in, 1, &out), 1) << layer << " " << bad;
        }
    Scene s(64, 64, 1);
    for (KxLONG y = 0; y < 64; y += 8)
        for (KxLONG x = 0; x < 64; x += 8) s.source(x, y, .2, 1, 1, 1);
    Inputs in;
    in.measure = 0; // no bound
    in.flat = 0;
    s.depth.assign(64 * 64, -1e-8); // R infinite
    Values out;
    EXPECT_EQ(glow(s, in, 1, &out), 1);
}

// The channels: their own words, what they take from their bases, the
// names older scenes used, one registration however often asked.
TEST_F(GlowTest, TheGlowChannels) {
    KxTAGDATA ids = 0, names = 0, n = 0, word = 0;
    KxGetClassAttrs(KxGLOWCHANNEL_CLID, KxCHA_SubChannelKeys, &ids, KxCHA_SubChannelNames, &names,
                    KxCHA_Components, &n, KxTAG_END);
    const auto *list = reinterpret_cast<const KxULONG *>(ids);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::vector<KxULONG>(list, list + 4), (std::vector<KxULONG>{714500, 714501, 714502, 0}));
    EXPECT_STREQ(reinterpret_cast<const char *const *>(names)[0], "Red") << "the colour channel's";
    EXPECT_EQ(n, 3u);
    KxGetClassAttrs(KxGLOWSIZECHANNEL_CLID, KxCHA_ClassWord, &word, KxCHA_Components, &n, KxTAG_END);
    EXPECT_EQ(word, 4u);
    EXPECT_EQ(n, 1u) << "the float channel's count, not its word";

    struct Case {
        KxCLID id;
        const char *in, *out;
        bool renamed;
    } cases[] = {{714, "Glow Color", "Glow color", true}, {714, "Glow color", "Glow color", false},
                 {715, "Glow Size", "Glow size", true},   {715, "Glow Color", "Glow Color", false},
                 {431, "Glow Color", "Glow Color", false}};
    for (const Case &c : cases) {
        char buffer[KxCHANNEL_NAMESIZE];
        std::snprintf(buffer, sizeof buffer, "%s", c.in);
        const KxTAGDATA r = KxSendClassMsgA(c.id, KxCHM_RENAME, 0, 0, reinterpret_cast<KxTAG *>(buffer));
        EXPECT_EQ(r, c.renamed ? kx::word(buffer) : 0u) << c.id << " " << c.in;
        EXPECT_STREQ(buffer, c.out);
    }
    EXPECT_EQ(KxSendClassMsgA(714, KxCHM_RENAME, 0, 0, nullptr), 0u);

    // Another library registers them by a direct call: once.
    auto reg = entry<int (*)(KxAPP *)>("KxRegisterGlowSizeChannelClass");
    ASSERT_NE(reg, nullptr);
    KxCLASS *before = KxClassFind(KxGLOWSIZECHANNEL_CLID);
    EXPECT_EQ(reg(&app), 1);
    EXPECT_EQ(reg(&app), 1);
    EXPECT_EQ(KxClassFind(KxGLOWSIZECHANNEL_CLID), before);
}

// The registration needs the channels' sample places and surface phase:
// refused, it fails with 0 and a later call succeeds.
TEST_F(GlowTest, ARefusedRegistrationIsTriedAgain) {
    ASSERT_EQ(KxClassFind(KxGLOW_CLID), nullptr);
    auto reg = entry<int (*)(KxAPP *)>("KxRegisterGlowRenderClass");
    ASSERT_NE(reg, nullptr);
    struct Case {
        const char *what;
        void (*refuse)(bool);
    } cases[] = {
        {"325012", [](bool on) { KxRaySampleRefuse(on ? KxGLOWSIZECHANNEL_CLID : 0); }},
        {"488000", [](bool on) { KxPhaseSystemRefuse(on); }},
        {"488002", [](bool on) { KxPhaseSystemRefuseChannels(on); }},
    };
    for (const Case &c : cases) {
        c.refuse(true);
        EXPECT_EQ(reg(&app), 0) << c.what;
        EXPECT_EQ(KxClassFind(KxGLOW_CLID), nullptr) << c.what;
        c.refuse(false);
    }
    KxObjTraceClear();
    KxRaytrTraceLookups(1);
    EXPECT_EQ(reg(&app), 1);
    KxRaytrTraceLookups(0);
    EXPECT_NE(KxClassFind(KxGLOW_CLID), nullptr);
    EXPECT_EQ(trace(), (std::vector<std::string>{"325012 714", "325012 715", "488000 489",
                                                 "488002 489 714", "488002 489 715",
                                                 "488003 489 714", "488003 489 715"}));
}

// The library's steps run once however often it is initialised, and again
// after a free.
TEST_F(GlowTest, TheLibraryInitialisesOnceUntilFreed) {
    auto init = entry<int (*)(KxAPP *)>("KxLibraryInit");
    auto free_ = entry<int (*)(KxAPP *)>("KxLibraryFree");
    ASSERT_TRUE(init && free_);
    EXPECT_EQ(init(&app), 1) << "the second initialisation answers at once";
    EXPECT_EQ(free_(&app), 0);
    EXPECT_EQ(free_(&app), 0) << "nothing left to close";
    EXPECT_EQ(init(&app), 1);
    EXPECT_NE(KxClassFind(KxGLOW_CLID), nullptr);
}

namespace {

// A material that refuses one message (or one node, by its channel) the
// wizard sends, so that each step's failure shows.
KxULONG refused_message = 0;
KxTAGDATA refused_channel = 0;
constexpr KxCLID kRefusingMaterial = 9053;

KxTAGDATA refusing_material(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (!KxIsClassRecord(obj) && msg == refused_message &&
        (!refused_channel || p2 == refused_channel))
        return 0;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

std::string dump(KxOBJ obj) {
    std::string out;
    KxObjDump(obj, 0, [](const char *line, void *d) { *static_cast<std::string *>(d) += std::string(line) + "\n"; }, &out);
    return out;
}

} // namespace

// The wizard that the library adds to the material editor: the glow colour
// and size nodes under the material's surface phase, their values and
// labels, in order; a refused step answers 0 and keeps what came before.
class GlowWizardTest : public GlowTest {
  protected:
    void SetUp() override {
        fxtest::EffectHost::SetUp();
        ASSERT_TRUE(KxObjSetup(&app) && KxRegisterMaterialEditorClass(&app));
        ASSERT_NE(KxClassCreate(KxMATERIAL_CLID, kRefusingMaterial, refusing_material, 0,
                                KxRCA_Name, "refusing", KxTAG_END), nullptr);
        KxObjTraceClear();
        open_plugin("libkxglow.so");
        added = trace();
    }
    void TearDown() override {
        for (KxOBJ o : made) KxObjectDelete(o);
        refused_message = 0;
        refused_channel = 0;
        GlowTest::TearDown();
    }
    std::vector<std::string> added;
    std::vector<KxOBJ> made;
    // An editor showing a new material of class id.
    KxOBJ editor(KxCLID id = KxMATERIAL_CLID, KxOBJ *material = nullptr) {
        KxOBJ m = KxObjectCreate(id, KxRA_Name, "m", KxTAG_END);
        EXPECT_NE(m, nullptr);
        KxOBJ e = KxObjectCreate(KxMATEDITOR_CLID, KxWGA_Target, m, KxTAG_END);
        EXPECT_NE(e, nullptr);
        made.push_back(e);
        if (material) *material = m;
        return e;
    }
};

TEST_F(GlowWizardTest, InsertsTheGlowNodes) {
    EXPECT_NE(std::find(added.begin(), added.end(), "1422000 \"KxVslWizardGlow\" \"Glow\""),
              added.end());
    KxOBJ m;
    KxOBJ e = editor(KxMATERIAL_CLID, &m);
    KxObjTraceClear();
    EXPECT_EQ(KxSendEMsg(e, "KxVslWizardGlow", KxTAG_END), 1u);
    EXPECT_EQ(trace(), (std::vector<std::string>{
                           "53018 489",
                           "53000 714 1505 1 \"Glow color\"",
                           "45006 1505 \"Glow color\" 1",
                           "53020 1505 \"Glow color\" 1505500 1",
                           "53021 1505 \"Glow color\" 1505500 \"Glow brightness\"",
                           "53000 715 365 1 \"Glow size\"",
                           "53020 365 \"Glow size\" 365500 1",
                           "53021 365 \"Glow size\" 365500 \"Glow size\"",
                       }));
    // One double on the size node (a channel of one component), three on
    // the colour node.
    EXPECT_EQ(dump(m), "53 \"m\" {}\n"
                       "  45 \"Root\" {}\n"
                       "    45 \"Phase 489\" {45509=489}\n"
                       "      1505 \"Glow color\" {45500=714, 45501=1, 45503=1, 45534=\"Color\", "
                       "45505=431, 1505500=(0.29999999999999999, 0.29999999999999999, "
                       "0.29999999999999999)}\n"
                       "      365 \"Glow size\" {45500=715, 45501=1, 365500=0.050000000000000003}\n");
    // A second run adds two more nodes under the same phase node.
    EXPECT_EQ(KxSendEMsg(e, "KxVslWizardGlow", KxTAG_END), 1u);
    KxOBJ phase = KxObjChildAt(KxObjChildAt(m, 0), 0);
    EXPECT_EQ(KxObjChildCount(KxObjChildAt(m, 0)), 1);
    EXPECT_EQ(KxObjChildCount(phase), 4);
}

TEST_F(GlowWizardTest, ARefusedStepAnswersZeroAndKeepsWhatWasMade) {
    struct Case {
        KxULONG message;
        KxTAGDATA channel;
        int nodes; // under the phase node afterwards
        int phase_nodes;
    } cases[] = {
        {KxMTM_PHASENODE, 0, 0, 0},
        {KxMTM_NEWNODE, KxGLOWCHANNEL_CLID, 0, 1},
        {KxMTM_NEWNODE, KxGLOWSIZECHANNEL_CLID, 1, 1},
    };
    for (const Case &c : cases) {
        refused_message = c.message;
        refused_channel = c.channel;
        KxOBJ m;
        KxOBJ e = editor(kRefusingMaterial, &m);
        EXPECT_EQ(KxSendEMsg(e, "KxVslWizardGlow", KxTAG_END), 0u) << c.message << " " << c.channel;
        KxOBJ root = KxObjChildAt(m, 0);
        EXPECT_EQ(KxObjChildCount(root), c.phase_nodes) << c.message << " " << c.channel;
        EXPECT_EQ(KxObjChildCount(KxObjChildAt(root, 0)), c.nodes) << c.message << " " << c.channel;
    }
    // An editor that shows no material.
    KxOBJ bare = KxObjectCreate(KxMATEDITOR_CLID, KxTAG_END);
    ASSERT_NE(bare, nullptr);
    made.push_back(bare);
    EXPECT_EQ(KxSendEMsg(bare, "KxVslWizardGlow", KxTAG_END), 0u);
}
