// Fog and saturation: each pixel of the colour layer, exactly; progress,
// stopping and refused settings.
#include "../effect_host.h"
#include "kxfog.h"
#include "kxsatura.h"

#include <limits>

using fxtest::Values;
using fxtest::trace;

namespace {

// Renders small images through the fog and saturation effects and compares the resulting colour
// values bit for bit. The fixture opens both plug-ins before each test, and its helpers build a
// one-pixel image, render it and return the pixel along with the render result. The first two
// tests check the arithmetic on such pixels; the other two use larger images for progress, channel
// needs, a missing depth layer and stopping midway. Progress is read from the host's trace, which
// has to be cleared between two renders that are checked separately.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class FogSaturationTest : public fxtest::EffectHost {
  protected:
    void SetUp() override {
        EffectHost::SetUp();
        open_plugin("libkxfog.so");
        open_plugin("libkxsatura.so");
    }
    // One pixel of colour c at depth z through fog.
    Values fog(KxCOLOR3 F, double m0, double m1, double a, Values c, double z, int *result) {
        KxOBJ i = image(1, 1, 3, c);
        layer(i, "Depth", 1, {z});
        *result = render(KxFOG_CLID, i, KxFGA_Colour, &F, KxFGA_MinDistance, &m0, KxFGA_MaxDistance,
                         &m1, KxFGA_MaxSaturation, &a);
        return values(i);
    }
    Values saturate(Values c, double factor, int *result) {
        KxOBJ i = image(1, 1, 3, c);
        *result = render(KxSATURATION_CLID, i, KxSAA_Factor, &factor);
        return values(i);
    }
    static std::vector<std::string> progress() {
        std::vector<std::string> p;
        // Keeps just the trace lines starting with 247, in order, so other traced calls don't
        // disturb the expected sequences.
        for (const std::string &l : trace())
            if (l.rfind("247", 0) == 0) p.push_back(l);
        return p;
    }
};

} // namespace

TEST_F(FogSaturationTest, FogByDepth) {
    const KxCOLOR3 red{1, 0, 0};
    const Values c{0, .5, 1};
    struct Case {
        double m0, m1, a, z;
        Values want;
    } cases[] = {
        {.1, 10, 1, .05, c},               // nearer than the minimum
        {.1, 10, 1, .1, c},                // at the minimum: rewritten unchanged
        {.1, 10, 1, 5.05, {.5, .25, .5}},  // half way
        {.1, 10, 1, 20, {1, 0, 0}},        // beyond the maximum
        {.1, 10, 2, 20, {2, -.5, -1}},     // a above 1 weighs the colour negatively
        {2, 0, .5, 3, {.5, .25, .5}},      // maximum below the minimum
        {2, 2, .5, 3, {.5, .25, .5}},      // no range
        {2, 2, .5, 1, c},                  // no range, nearer
        {.1, 10, 1, kNaN, c},              // no depth
    };
    // Within the range the fog's weight is a * (z - m0) / (m1 - m0): depth 5.05 gives 4.95 / 9.9 =
    // .5, so {0, .5, 1} mixed with red becomes {.5, .25, .5}. Beyond the maximum the weight is a
    // itself, and with a = 2 the pixel's own colour counts -1 times.
    for (const Case &k : cases) {
        int r = 0;
        const Values got = fog(red, k.m0, k.m1, k.a, c, k.z, &r);
        EXPECT_EQ(r, 1);
        EXPECT_TRUE(fxtest::same_bits(got, k.want))
            << k.m0 << " " << k.m1 << " " << k.a << " " << k.z << ": " << got[0] << " " << got[1]
            << " " << got[2];
    }
    // Settings that are no numbers: refused, the pixel as it was.
    for (double bad : {kNaN, kInf}) {
        // Each row spoils one setting; the last column is the fog colour's blue. Depth 5 lies
        // inside the valid range, so fog applied by mistake would change the pixel.
        const double settings[4][4] = {{bad, 10, 1, 0}, {.1, bad, 1, 0}, {.1, 10, bad, 0}, {.1, 10, 1, bad}};
        for (const auto &s : settings) {
            int r = 1;
            const Values got = fog({1, 0, s[3], }, s[0], s[1], s[2], c, 5, &r);
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(fxtest::same_bits(got, c));
        }
    }
}

TEST_F(FogSaturationTest, SaturationScalesTheSaturation) {
    struct Case {
        Values c;
        double factor;
        Values want;
    } cases[] = {
        {{.2, .4, .8}, 0, {.8, .8, .8}},
        {{.8, .4, .2}, 1, {.8, .4, .2}},
        {{.8, .4, .2}, .5, {.8, 0.6000000000000001, .5}},
        {{1, 0, 0}, .5, {1, .5, 0.50000000000000044}},
        {{.2, .4, .8}, 2, {-.4, -4.4408920985006262e-16, .8}},
    };
    // The largest component stays and the others move relative to it: max - (max - c) * factor.
    // For {.8, .4, .2} at .5 that gives .8, .6 and .5. The long literals carry the rounding of the
    // effect's own arithmetic, which the bitwise comparison requires.
    for (const Case &k : cases) {
        int r = 0;
        const Values got = saturate(k.c, k.factor, &r);
        EXPECT_EQ(r, 1);
        EXPECT_TRUE(fxtest::same_bits(got, k.want))
            << k.factor << ": " << got[0] << " " << got[1] << " " << got[2];
    }
    for (double bad : {kNaN, kInf, -kInf}) {
        int r = 1;
        EXPECT_TRUE(fxtest::same_bits(saturate({.2, .4, .8}, bad, &r), Values{.2, .4, .8}));
        EXPECT_EQ(r, 0);
    }
}

// After each pixel of every fourth row, under each effect's label; the
// needs are the channels' names; a missing depth layer fails fog.
TEST_F(FogSaturationTest, ProgressNeedsAndMissingLayers) {
    KxOBJ i = image(2, 5, 3, Values(30, .5));
    layer(i, "Depth", 1, Values(10, 1.0));
    double f = .5;
    ASSERT_EQ(render(KxSATURATION_CLID, i, KxSAA_Factor, &f), 1);
    // Of the five rows, 0 and 4 report, once for each of their two pixels.
    EXPECT_EQ(progress(), (std::vector<std::string>{"247001 5", "247500 \"Saturation\"", "247000 0",
                                                    "247000 0", "247000 4", "247000 4", "247002"}));
    KxObjTraceClear();
    KxCOLOR3 F{1, 1, 1};
    double m0 = 0, m1 = 2, a = 1;
    ASSERT_EQ(render(KxFOG_CLID, i, KxFGA_Colour, &F, KxFGA_MinDistance, &m0, KxFGA_MaxDistance, &m1,
                     KxFGA_MaxSaturation, &a),
              1);
    EXPECT_EQ(progress(), (std::vector<std::string>{"247001 5", "247500 \"Fog\"", "247000 0", "247000 0",
                                                    "247000 4", "247000 4", "247002"}));
    KxOBJ fog = KxObjectCreate(KxFOG_CLID, KxTAG_END);
    KxOBJ sat = KxObjectCreate(KxSATURATION_CLID, KxTAG_END);
    auto needs = [](KxOBJ o) {
        KxTAGDATA v = 0;
        KxGetAttrs(o, KxPOA_Channels, &v, KxTAG_END);
        std::vector<std::string> n;
        // The attribute yields a null-terminated array of C strings; a null array gives an empty
        // list.
        for (auto *l = reinterpret_cast<const char *const *>(v); l && *l; ++l) n.push_back(*l);
        return n;
    };
    EXPECT_EQ(needs(fog), (std::vector<std::string>{"Color", "Depth"}));
    EXPECT_EQ(needs(sat), (std::vector<std::string>{"Color"}));
    KxObjectDelete(fog);
    KxObjectDelete(sat);

    KxOBJ flat = image(2, 2, 3, Values(12, .5));
    EXPECT_EQ(render(KxFOG_CLID, flat, KxFGA_Colour, &F, KxFGA_MinDistance, &m0, KxFGA_MaxDistance, &m1,
                     KxFGA_MaxSaturation, &a),
              0);
    EXPECT_TRUE(fxtest::same_bits(values(flat), Values(12, .5)));
}

// Stopped at progress k: the pixels before it as in a full run, the rest
// untouched, 0.
TEST_F(FogSaturationTest, StoppingLeavesThePixelsDoneSoFar) {
    Values in;
    // Neighbouring values differ by 4 modulo 11, so a pixel's three components are never equal and
    // a factor of .3 changes every pixel. That lets the test tell finished pixels from untouched
    // ones.
    for (int k = 0; k < 3 * 3 * 9; ++k) in.push_back((k * 37 % 11) / 10.0);
    // Static, so that the captureless hook can reach it.
    static KxLONG flag;
    flag = 0;
    KxProgressSetHook(
        [](KxOBJ, KxULONG msg, KxTAGDATA v, void *) {
            if (msg == KxPGM_SET && v == 4) flag = 1;
        },
        nullptr);
    double f = .3;
    KxOBJ full = image(3, 9, 3, in);
    // This render also raises the flag at row 4, but runs to the end because it isn't given the
    // flag's address. The flag must therefore be reset before the second render.
    ASSERT_EQ(render(KxSATURATION_CLID, full, KxSAA_Factor, &f), 1);
    KxOBJ part = image(3, 9, 3, in);
    flag = 0;
    ASSERT_EQ(render(KxSATURATION_CLID, part, KxSAA_Factor, &f, KxEFA_Abort, &flag), 0);
    const Values a = values(full), b = values(part);
    // Rows 0 to 3 and the first pixel of row 4 were done.
    const size_t done = (4 * 3 + 1) * 3;
    // The first 39 of 81 values match the full run, and the remaining 42 still equal the input.
    EXPECT_TRUE(fxtest::same_bits(Values(a.begin(), a.begin() + done), Values(b.begin(), b.begin() + done)));
    EXPECT_TRUE(fxtest::same_bits(Values(b.begin() + done, b.end()), Values(in.begin() + done, in.end())));
}
