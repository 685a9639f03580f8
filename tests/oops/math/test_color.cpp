// RGB to hue-saturation-lightness and back: the exact values of the primary
// and mixed colours, black and grey, the clamping of the hue ranges and the
// round trip.
#include "kxcolor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double ulpAbove(double x) {
    return std::nextafter(x, 2.0);
}
double ulpBelow(double x) {
    return std::nextafter(x, -1.0);
}

struct ToHsl {
    KxCOLOR3 rgb;
    KxCOLOR3 hsl;
    KxBOOL hue;
};

// The hue of each sector is an angle divided by 2 pi, so a few land one ulp
// off the nearest double to the fraction; those bits are part of the result.
TEST(RgbToHsl, ColoursBitForBit) {
    const ToHsl rows[] = {
        {{0, 1, 0}, {ulpAbove(1.0 / 3), 1, 1}, TRUE},
        {{0, 0, 0.5}, {2.0 / 3, 1, 0.5}, TRUE},
        {{1, 1, 0}, {1.0 / 6, 1, 1}, TRUE},
        {{0.8, 0.4, 0.2}, {ulpBelow(1.0 / 18), 0.75, 0.8}, TRUE},
        // Green and blue tie and the tie goes to green: the hue is a full turn.
        {{1, 0, 0}, {0.9999999999999999, 1, 1}, TRUE},
        {{0, 1, 1}, {0.5, 1, 1}, TRUE},
        {{1, 0, 1}, {ulpBelow(5.0 / 6), 1, 1}, TRUE},
        // Grey: saturation 0, hue 0.
        {{0.5, 0.5, 0.5}, {0, 0, 0.5}, FALSE},
        // Black: saturation 1, hue 0, down to a largest component of 1e-6.
        {{0, 0, 0}, {0, 1, 0}, FALSE},
        {{1e-7, 0, 0}, {0, 1, 1e-7}, FALSE},
        {{0, 1e-6, 0}, {0, 1, 1e-6}, FALSE},
    };
    for (const ToHsl &r : rows) {
        KxCOLOR3 hsl = {7, 7, 7};
        EXPECT_EQ(KxRgbToHsl(&hsl, &r.rgb), r.hue) << r.rgb.r << " " << r.rgb.g << " " << r.rgb.b;
        EXPECT_EQ(hsl.r, r.hsl.r) << r.rgb.r << " " << r.rgb.g << " " << r.rgb.b;
        EXPECT_EQ(hsl.g, r.hsl.g) << r.rgb.r << " " << r.rgb.g << " " << r.rgb.b;
        EXPECT_EQ(hsl.b, r.hsl.b) << r.rgb.r << " " << r.rgb.g << " " << r.rgb.b;
    }
}

// Nearly grey is grey: the smallest normalised component must stay below
// 0.999999 for a hue.
TEST(RgbToHsl, GreyThreshold) {
    KxCOLOR3 hsl;
    KxCOLOR3 nearly = {1, 1, 0.9999995};
    EXPECT_FALSE(KxRgbToHsl(&hsl, &nearly));
    EXPECT_EQ(hsl.r, 0);
    EXPECT_EQ(hsl.g, 1 - 0.9999995);
    KxCOLOR3 tinted = {1, 1, 0.99999};
    EXPECT_TRUE(KxRgbToHsl(&hsl, &tinted));
    EXPECT_NEAR(hsl.r, 1.0 / 6, 1e-15);
}

struct ToRgb {
    KxCOLOR3 hsl;
    KxCOLOR3 rgb;
};

TEST(HslToRgb, ColoursBitForBit) {
    const ToRgb rows[] = {
        {{0, 0, 0.5}, {0.5, 0.5, 0.5}},
        {{0, 1, 0}, {0, 0, 0}},
        // What RgbToHsl leaves for black comes back as (l, 0, 0).
        {{0, 1, 0.25}, {0.25, 0, 0}},
        // Hue 1 is the third range with blue 0 and red 2, clamped to 1.
        {{1, 1, 1}, {1, 0, 0}},
        // Cyan lies in the second range, which rounds green a step short of 1.
        {{0.5, 1, 1}, {0, 0.9999999999999998, 1}},
        {{1.0 / 6, 1, 1}, {1, 1, 0}},
        {{1.0 / 6, 0.5, 0.5}, {0.5, 0.5, 0.25}},
        // A hue below 0 falls in the third range and leaves blue above 1
        // clamped and red negative.
        {{-0.25, 1, 1}, {-5.5, 0, 1}},
    };
    for (const ToRgb &r : rows) {
        KxCOLOR3 rgb = {7, 7, 7};
        KxHslToRgb(&rgb, &r.hsl);
        EXPECT_EQ(rgb.r, r.rgb.r) << r.hsl.r << " " << r.hsl.g << " " << r.hsl.b;
        EXPECT_EQ(rgb.g, r.rgb.g) << r.hsl.r << " " << r.hsl.g << " " << r.hsl.b;
        EXPECT_EQ(rgb.b, r.rgb.b) << r.hsl.r << " " << r.hsl.g << " " << r.hsl.b;
    }
}

// Every colour that has a hue comes back up to rounding, also in place and
// from a KxCOLOR, whose alpha is left alone.
TEST(HslRoundTrip, EveryColourWithAHueComesBack) {
    int converted = 0;
    for (int r = 0; r <= 20; ++r)
        for (int g = 0; g <= 20; ++g)
            for (int b = 0; b <= 20; ++b) {
                KxCOLOR c = {r / 20.0, g / 20.0, b / 20.0, 0.375};
                KxCOLOR work = c;
                KxCOLOR3 *v = reinterpret_cast<KxCOLOR3 *>(&work);
                if (!KxRgbToHsl(v, v)) continue;
                ++converted;
                EXPECT_TRUE(work.r >= 0 && work.r <= 1) << work.r;
                KxHslToRgb(v, v);
                EXPECT_NEAR(work.r, c.r, 1e-14) << r << " " << g << " " << b;
                EXPECT_NEAR(work.g, c.g, 1e-14) << r << " " << g << " " << b;
                EXPECT_NEAR(work.b, c.b, 1e-14) << r << " " << g << " " << b;
                EXPECT_EQ(work.a, 0.375);
            }
    // Everything but black and the greys.
    EXPECT_EQ(converted, 21 * 21 * 21 - 21);
}

// Saturation only scales the distance from white: changing it and putting
// the colour back, as an effect does, keeps hue and lightness.
TEST(HslRoundTrip, DesaturateKeepsHueAndLightness) {
    const KxCOLOR3 c = {0.9, 0.3, 0.6};
    KxCOLOR3 hsl, grey, back;
    ASSERT_TRUE(KxRgbToHsl(&hsl, &c));
    KxCOLOR3 half = {hsl.r, hsl.g / 2, hsl.b};
    KxHslToRgb(&grey, &half);
    ASSERT_TRUE(KxRgbToHsl(&back, &grey));
    EXPECT_NEAR(back.r, hsl.r, 1e-14);
    EXPECT_NEAR(back.g, hsl.g / 2, 1e-14);
    EXPECT_EQ(back.b, hsl.b);
}

} // namespace

// The conversions against the independent table of hslref.py, bit for
// bit: each colour to hue, saturation and lightness, back with the
// saturation scaled as the saturation effect does, and any triple back.
TEST(HslReference, TableBitForBit) {
    std::ifstream in(KX_HSL_REFERENCE);
    ASSERT_TRUE(in.good());
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        SCOPED_TRACE(line);
        std::istringstream words(line);
        std::string kind, w;
        words >> kind;
        std::vector<double> v;
        while (words >> w) v.push_back(std::strtod(w.c_str(), nullptr));
        if (kind == "rgb") {
            ASSERT_EQ(v.size(), 11u);
            const KxCOLOR3 rgb = {v[0], v[1], v[2]};
            KxCOLOR3 hsl, back;
            EXPECT_EQ(KxRgbToHsl(&hsl, &rgb), v[7] != 0 ? TRUE : FALSE);
            EXPECT_TRUE(same(hsl.r, v[4]) && same(hsl.g, v[5]) && same(hsl.b, v[6]))
                << hsl.r << " " << hsl.g << " " << hsl.b;
            hsl.g *= v[3];
            KxHslToRgb(&back, &hsl);
            EXPECT_TRUE(same(back.r, v[8]) && same(back.g, v[9]) && same(back.b, v[10]))
                << back.r << " " << back.g << " " << back.b;
        } else {
            ASSERT_EQ(kind, "hsl");
            ASSERT_EQ(v.size(), 6u);
            const KxCOLOR3 hsl = {v[0], v[1], v[2]};
            KxCOLOR3 rgb;
            KxHslToRgb(&rgb, &hsl);
            EXPECT_TRUE(same(rgb.r, v[3]) && same(rgb.g, v[4]) && same(rgb.b, v[5]))
                << rgb.r << " " << rgb.g << " " << rgb.b;
        }
        ++rows;
    }
    EXPECT_GT(rows, 300);
}
