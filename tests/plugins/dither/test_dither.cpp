// The dithering render class: output levels, the serpentine spread of the
// error, the random factor, and values outside 0 to 1.
#include "../effect_host.h"

#include <climits>
#include <limits>

using fxtest::Values;

namespace {

constexpr double kFull = 4294967295.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class DitherTest : public fxtest::EffectHost {
  protected:
    void SetUp() override {
        EffectHost::SetUp();
        open_plugin("libkxdither.so");
    }

    // Dithers a w x h image of n components with KxRandom answering random.
    Values dither(KxLONG r, KxLONG g, KxLONG b, long w, long h, int n, const Values &in,
                  double random = 0.0) {
        EXPECT_EQ(KxRandomSetValues(&random, 1), 1);
        KxOBJ i = image(w, h, n, in);
        EXPECT_EQ(render(KxDITHER_CLID, i, KxDIA_RedBits, r, KxDIA_GreenBits, g, KxDIA_BlueBits, b,
                         KxDIA_Channel, "Color"),
                  1);
        return values(i);
    }

    // k * 2^30 / (2^32 - 1), the levels of two bits.
    static Values levels2(std::initializer_list<int> k) {
        Values v;
        for (int i : k) v.push_back(i * 1073741824.0 / kFull);
        return v;
    }
};

} // namespace

TEST_F(DitherTest, OutputLevels) {
    EXPECT_EQ(dither(1, 1, 1, 1, 1, 1, {.5}), Values{0.0}) << "truncated below 2^31";
    EXPECT_EQ(dither(8, 8, 8, 1, 1, 1, {1.0}), Values{0.9960937502319211});
    EXPECT_EQ(dither(0, 2, 40, 1, 1, 3, {.2, .5, .9}),
              (Values{0.0, 0.5000000001164153, 0.9000000001164153}))
        << "three components are rounded, each with its own bits";
    EXPECT_EQ(dither(INT_MIN, INT_MAX, 32, 1, 1, 3, {.7, .3, 0.0}),
              (Values{0.0, std::floor(.3 * kFull + .5) / kFull, 0.0}));
}

// The error goes right on even rows and left on odd rows, scaled by
// 1 + KxRandom().
TEST_F(DitherTest, SerpentineSpreadOfTheError) {
    const Values in = {.7, .4, .3, .7, .2, .6, .1, .3, .1};
    EXPECT_EQ(dither(2, 0, 0, 3, 3, 1, in), levels2({2, 1, 1, 3, 1, 2, 0, 1, 0}));
    EXPECT_EQ(dither(2, 0, 0, 3, 3, 1, in, 0.5), levels2({2, 2, 0, 2, 1, 2, 0, 1, 0}));
}

// One column: every pixel passes only its 5/16 down.
TEST_F(DitherTest, OneColumnPassesItsErrorDown) {
    // .2 -> 0 (error .2), then .2 + 5/16 * .2 = .2625 -> 1 level of two bits.
    EXPECT_EQ(dither(2, 0, 0, 1, 2, 1, {.2, .2}), levels2({0, 1}));
}

// A NaN pixel becomes 0 and spreads nothing; carried errors that leave 0 to
// 1 are clamped, the error passed on measured against the pixel's value.
TEST_F(DitherTest, ValuesOutsideZeroToOne) {
    EXPECT_EQ(dither(2, 0, 0, 3, 1, 1, {kNaN, .25, .25}), levels2({0, 0, 1}));
    EXPECT_EQ(dither(2, 0, 0, 3, 1, 1, {0.0, .25, .25}), levels2({0, 0, 1}));
    EXPECT_EQ(dither(1, 0, 0, 2, 1, 1, {-4.0, .9}), levels2({0, 0}))
        << "-4 gives 0; its error -4 * 7 / 16 takes the next pixel below 0";
    EXPECT_EQ(dither(2, 0, 0, 1, 1, 1, {1e300}), levels2({3}));
}

TEST_F(DitherTest, BadInputIsReported) {
    KxOBJ i = image(2, 1, 1, {.5, .5});
    EXPECT_EQ(render(KxDITHER_CLID, i, KxDIA_RedBits, 1), 0) << "no channel";
    EXPECT_EQ(render(KxDITHER_CLID, i, KxDIA_RedBits, 1, KxDIA_Channel, "Depth"), 0);
    KxSetAttrs(i, KxIDA_Height, -1, KxTAG_END);
    EXPECT_EQ(render(KxDITHER_CLID, i, KxDIA_RedBits, 1, KxDIA_Channel, "Color"), 0);
    KxSetAttrs(i, KxIDA_Height, 1, KxIDA_Width, INT32_MAX, KxTAG_END);
    EXPECT_EQ(render(KxDITHER_CLID, i, KxDIA_RedBits, 1, KxDIA_Channel, "Color"), 0);
    EXPECT_EQ(texts().size(), 4u);
    KxSetAttrs(i, KxIDA_Width, 2, KxTAG_END);
    EXPECT_EQ(values(i), (Values{.5, .5}));
}
