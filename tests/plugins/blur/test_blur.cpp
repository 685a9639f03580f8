// The blur render class: exact results of the window sums, the masked
// blur, the mean of every window against a plain reference, and bad input.
#include "../effect_host.h"

#include <climits>
#include <cstdint>
#include <limits>
#include <random>

using fxtest::Values;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class BlurTest : public fxtest::EffectHost {
  protected:
    void SetUp() override {
        EffectHost::SetUp();
        open_plugin("libkxblur.so");
    }

    // Blurs the layer "Color" of a w x h image of one component.
    Values blur(KxLONG size, KxLONG w, KxLONG h, const Values &in, const Values &mask = {},
                double threshold = 0.5) {
        KxOBJ i = image(w, h, 1, in);
        if (!mask.empty()) layer(i, "Mask", 1, mask);
        const int r = mask.empty()
                          ? render(KxBLUR_CLID, i, KxBLA_Size, size, KxBLA_Channel, "Color")
                          : render(KxBLUR_CLID, i, KxBLA_Size, size, KxBLA_Channel, "Color",
                                   KxBLA_ThresholdChannel, "Mask", KxBLA_Threshold, &threshold);
        EXPECT_EQ(r, 1);
        return values(i);
    }
};

// The mean of the in-image pixels of each window (masked: of the taking
// part pixels of the rows whose own pixel takes part), summed plainly.
Values reference(KxLONG size, long w, long h, int n, const Values &in, const Values &mask,
                 double t) {
    const long lx = size == 1 ? -1 : -(size - 1), hx = size == 1 ? 0 : size - 1;
    const long ly = size == 1 ? 0 : -(size - 1), hy = size == 1 ? 1 : size - 1;
    auto part = [&](long x, long y) { return mask.empty() || mask[y * w + x] > t; };
    Values out = in;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            if (!part(x, y)) continue;
            for (int c = 0; c < n; ++c) {
                double sum = 0;
                int count = 0;
                for (long yy = y + ly; yy <= y + hy; ++yy)
                    for (long xx = x + lx; xx <= x + hx; ++xx) {
                        if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                        if (!part(xx, yy) || !part(x, yy)) continue;
                        sum += in[(yy * w + xx) * n + c];
                        ++count;
                    }
                out[(y * w + x) * n + c] = sum / count;
            }
        }
    return out;
}

} // namespace

// Sums taken by blocks: each result as the table gives it, to the
// last bit.
TEST_F(BlurTest, ExactResultsOfTheWindowSums) {
    struct Case {
        const char *what;
        KxLONG size, w, h;
        Values in, out;
    };
    const Case cases[] = {
        {"size 2, centre 9", 2, 3, 3, {0, 0, 0, 0, 9, 0, 0, 0, 0},
         {2.25, 1.5, 2.25, 1.5, 1, 1.5, 2.25, 1.5, 2.25}},
        {"size 2, a row", 2, 5, 1, {0, 0, .1, .2, .3},
         {0, 0.03333333333333333, 0.10000000000000002, 0.19999999999999998, .25}},
        {"size 1, a row", 1, 3, 1, {.1, .2, .4}, {.1, 0.15000000000000002, 0.30000000000000004}},
        {"size 1, a column", 1, 1, 3, {.1, .2, .4}, {0.15000000000000002, 0.30000000000000004, .4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(fxtest::same_bits(blur(c.size, c.w, c.h, c.in), c.out));
    }
    const Values column = blur(2, 1, 5, {0, 0, .1, .2, .3});
    EXPECT_EQ(column[2], .1) << "down, the sum times 1 / 3";
}

TEST_F(BlurTest, MaskedPixelsAreBlurredAmongThemselves) {
    const Values in = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(fxtest::same_bits(blur(2, 3, 3, in, {1, 1, 0, 1, 1, 0, 0, 0, 0}),
                                  Values{3, 3, 3, 3, 3, 6, 7, 8, 9}));
    EXPECT_TRUE(fxtest::same_bits(blur(2, 3, 3, in, {1, 0, 1, 0, 1, 0, 1, 0, 1}), in));
    EXPECT_TRUE(fxtest::same_bits(blur(3, 3, 3, in, Values(9, 0.5)), in)) << "nothing exceeds .5";
}

// Every size on images smaller and larger than its window, one and three
// components, masked by a layer of one and of three components: the mean
// of each window within 1e-12 of a plain sum's.
TEST_F(BlurTest, EveryWindowIsTheMeanOfItsPixels) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    struct Shape {
        long w, h;
    };
    for (KxLONG size = 1; size <= 10; ++size)
        for (Shape s : {Shape{23, 17}, Shape{3, 2}, Shape{40, 1}, Shape{1, 25}})
            for (int n : {1, 3})
                for (int masked = 0; masked < 2; ++masked) {
                    SCOPED_TRACE(::testing::Message() << "size " << size << ", " << s.w << " x "
                                                      << s.h << ", " << n << ", masked " << masked);
                    Values in(static_cast<size_t>(s.w * s.h * n)), mask(static_cast<size_t>(s.w * s.h * n));
                    for (double &v : in) v = value(random);
                    for (double &v : mask) v = value(random);
                    KxOBJ i = image(s.w, s.h, n, in);
                    double t = n == 1 ? 0.4 : 0.8;
                    if (masked) layer(i, "Mask", n, mask);
                    ASSERT_EQ(render(KxBLUR_CLID, i, KxBLA_Size, size, KxBLA_Channel, "Color",
                                     KxBLA_ThresholdChannel, masked ? "Mask" : "",
                                     KxBLA_Threshold, &t),
                              1);
                    // A pixel takes part when any of its threshold values
                    // exceeds the threshold.
                    Values any;
                    if (masked)
                        for (long p = 0; p < s.w * s.h; ++p) {
                            bool over = false;
                            for (int c = 0; c < n; ++c) over = over || mask[p * n + c] > t;
                            any.push_back(over ? 1.0 : 0.0);
                        }
                    const Values want = reference(size, s.w, s.h, n, in, any, 0.5);
                    const Values got = values(i);
                    ASSERT_EQ(got.size(), want.size());
                    for (size_t k = 0; k < got.size(); ++k) ASSERT_NEAR(got[k], want[k], 1e-12) << k;
                    for (size_t p = 0; masked && p < any.size(); ++p) {
                        if (any[p] != 0.0) continue;
                        for (int c = 0; c < n; ++c) ASSERT_EQ(got[p * n + c], in[p * n + c]);
                    }
                }
}

// A NaN or an infinity reaches only the windows that hold it.
TEST_F(BlurTest, NaNAndInfinityStayInTheirWindows) {
    for (double odd : {kNaN, kInf}) {
        Values in(81, 0.25);
        in[4 * 9 + 4] = odd;
        const Values out = blur(3, 9, 9, in);
        for (long y = 0; y < 9; ++y)
            for (long x = 0; x < 9; ++x) {
                const double v = out[y * 9 + x];
                if (std::labs(x - 4) <= 2 && std::labs(y - 4) <= 2)
                    EXPECT_TRUE(std::isnan(odd) ? std::isnan(v) : std::isinf(v)) << x << "," << y;
                else
                    EXPECT_EQ(v, 0.25) << x << "," << y;
            }
    }
}

// Size 10 with every pixel taking part: a window of 19 x 19 counts 361
// pixels, which no byte holds.
TEST_F(BlurTest, MaskedCountsOfWholeWindows) {
    Values in(21 * 21), mask(21 * 21, 1.0);
    for (size_t k = 0; k < in.size(); ++k) in[k] = static_cast<double>(k % 7);
    const Values got = blur(10, 21, 21, in, mask), want = reference(10, 21, 21, 1, in, {}, 0);
    for (size_t k = 0; k < got.size(); ++k) ASSERT_NEAR(got[k], want[k], 1e-12) << k;
}

// A window wider and taller than the image takes all of it.
TEST_F(BlurTest, SizeTenOnAnImageNarrowerThanItsWindow) {
    const Values out = blur(10, 5, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    for (double v : out) EXPECT_NEAR(v, 8.0, 1e-15);
}

// Bad input ends with 0 and a report, the image untouched; an image without
// rows or columns is done at once.
TEST_F(BlurTest, BadInputIsReported) {
    const Values in = {1, 2, 3, 4};
    double t = 0.5;
    struct Case {
        const char *what;
        std::function<KxOBJ()> make;
        const char *channel, *mask;
        int result;
    };
    const Case cases[] = {
        {"unknown channel", [&] { return image(2, 2, 1, in); }, "Depth", nullptr, 0},
        {"unknown threshold channel", [&] { return image(2, 2, 1, in); }, "Color", "Depth", 0},
        {"a threshold layer of four components",
         [&] {
             KxOBJ i = image(2, 2, 1, in);
             layer(i, "Mask", 4, Values(16, 1.0));
             return i;
         },
         "Color", "Mask", 0},
        {"a negative width",
         [&] {
             KxOBJ i = image(2, 2, 1, in);
             KxSetAttrs(i, KxIDA_Width, -2, KxTAG_END);
             return i;
         },
         "Color", nullptr, 0},
        {"a width of 2^31 - 1",
         [&] {
             KxOBJ i = image(2, 2, 1, in);
             KxSetAttrs(i, KxIDA_Width, INT32_MAX, KxTAG_END);
             return i;
         },
         "Color", nullptr, 0},
        {"a height of 2^31 - 1: rows beyond the layer are refused",
         [&] {
             KxOBJ i = image(2, 2, 1, in);
             KxSetAttrs(i, KxIDA_Height, INT32_MAX, KxTAG_END);
             return i;
         },
         "Color", nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reports().clear();
        KxOBJ i = c.make();
        EXPECT_EQ(render(KxBLUR_CLID, i, KxBLA_Size, 2, KxBLA_Channel, c.channel,
                         KxBLA_ThresholdChannel, c.mask, KxBLA_Threshold, &t),
                  c.result);
        EXPECT_FALSE(reports().empty());
        KxSetAttrs(i, KxIDA_Width, 2, KxIDA_Height, 2, KxTAG_END);
        EXPECT_TRUE(fxtest::same_bits(values(i), in));
    }
    reports().clear();
    EXPECT_EQ(render(KxBLUR_CLID, image(2, 2, 1, in), KxBLA_Size, 2), 0) << "no channel";
    EXPECT_FALSE(reports().empty());
    for (KxLONG w : {0, 1}) {
        KxOBJ empty = fxhost::make_image(w, 1 - w);
        images.push_back(empty);
        EXPECT_EQ(render(KxBLUR_CLID, empty, KxBLA_Channel, "Color"), 1) << "no rows or columns";
    }
}
