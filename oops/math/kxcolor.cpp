// Colour conversions.  The results are fixed bit for bit: keep the order of
// every operation (the build uses -ffp-contract=off).
#include "kxcolor.h"

#if defined(__FAST_MATH__)
#error "the colour conversions must be built without fast-math"
#endif

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kThirdPi = 1.0471975511965976;     // pi / 3
constexpr double kFiveThirdsPi = 5.235987755982988; // 5 pi / 3
constexpr double kTwoThirdsPi = 2.0943951023931953; // 2 pi / 3, one sector
constexpr double kFourThirdsPi = 4.1887902047863905;
constexpr double kTwoPi = 6.283185307179586;

// Below this the colour is black and has no hue.
constexpr double kBlack = 1e-6;
// A normalised smallest component at or above this is grey.
constexpr double kGrey = 0.999999;

double get_max(double r, double g, double b) {
    double m = r;
    if (m < g) m = g;
    if (m < b) m = b;
    return m;
}

double get_min(double r, double g, double b) {
    double m = r;
    if (g < m) m = g;
    if (b < m) m = b;
    return m;
}

// The sector opposite the smallest component: 0 red to green (blue smallest),
// 1 green to blue (red smallest), 2 blue to red (green smallest).  A tie
// between green and red goes to red, between blue and the smaller of the
// others to that other.
int get_sector(double r, double g, double b) {
    double mm = g < r ? g : r;
    if (b < mm) return 0;
    return g < r ? 2 : 1;
}

} // namespace

extern "C" KxBOOL KxRgbToHsl(KxCOLOR3 *hsl, const KxCOLOR3 *rgb) {
    // Read everything before anything is stored: hsl may be rgb.
    double r = rgb->r, g = rgb->g, b = rgb->b;
    double l = get_max(r, g, b);
    hsl->b = l;
    if (!(l > kBlack)) {
        hsl->g = 1;
        hsl->r = 0;
        return FALSE;
    }
    // Normalise so that the largest component is 1.
    r = r / l;
    g = g / l;
    b = b / l;
    double m = get_min(r, g, b);
    hsl->g = 1 - m;
    if (!(m < kGrey)) {
        hsl->r = 0;
        return FALSE;
    }
    // Stretch so that the smallest component is 0 and the largest 1.
    r = (r - m) / (1 - m);
    g = (g - m) / (1 - m);
    b = (b - m) / (1 - m);
    double angle;
    switch (get_sector(r, g, b)) {
    case 0:
        angle = r < g ? ((1 - r) * 0.5) * kTwoThirdsPi + kThirdPi
                      : kThirdPi - ((1 - g) * 0.5) * kTwoThirdsPi;
        break;
    case 1:
        angle = g < b ? ((1 - g) * 0.5) * kTwoThirdsPi + kPi : kPi - ((1 - b) * 0.5) * kTwoThirdsPi;
        break;
    default:
        angle = b < r ? ((1 - b) * 0.5) * kTwoThirdsPi + kFiveThirdsPi
                      : kFiveThirdsPi - ((1 - r) * 0.5) * kTwoThirdsPi;
        break;
    }
    hsl->r = angle / kTwoPi;
    return TRUE;
}

extern "C" void KxHslToRgb(KxCOLOR3 *rgb, const KxCOLOR3 *hsl) {
    double h = hsl->r, s = hsl->g, l = hsl->b;
    double a = h * kTwoPi;
    double c[3];
    if (0 <= a && a < kTwoThirdsPi) {
        c[0] = ((kTwoThirdsPi - a) * 2) / kTwoThirdsPi;
        c[1] = (2 * a) / kTwoThirdsPi;
        c[2] = 0;
    } else if (kTwoThirdsPi <= a && a < kFourThirdsPi) {
        c[0] = 0;
        c[1] = ((kFourThirdsPi - a) * 2) / kTwoThirdsPi;
        c[2] = ((a - kTwoThirdsPi) * 2) / kTwoThirdsPi;
    } else {
        // Also a hue below 0, which leaves a negative component.
        c[0] = ((a - kFourThirdsPi) * 2) / kTwoThirdsPi;
        c[1] = 0;
        c[2] = ((kTwoPi - a) * 2) / kTwoThirdsPi;
    }
    for (double &v : c) {
        if (v > 1) v = 1;
        v = (v * s) + (1 - s);
        v = v * l;
    }
    rgb->r = c[0];
    rgb->g = c[1];
    rgb->b = c[2];
}
