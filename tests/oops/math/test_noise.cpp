// Lattice noise: the permutation table and hash, known values, the
// octave sum, the spot noise against a brute-force evaluation, and the
// handling of degenerate input.
#include "kxnoise.h"
#include "rndtab_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using U = std::uint32_t;

U hash(U x, U y, U z) {
    return kTable[(kTable[(x >> 8) & 255] + kTable[y & 255] + kTable[kTable[z & 255]] + x) & 255];
}

// Lattice coordinate of a whole number of cells (in range).
U lat(double cells) {
    return static_cast<U>(static_cast<std::int32_t>(cells));
}

constexpr U kLinear = 1000000u;
constexpr U kSmooth = 100000000u;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(NoiseTable, TestCopyIsAPermutation) {
    std::vector<int> seen(256, 0);
    for (std::uint8_t v : kTable)
        ++seen[v];
    for (int count : seen)
        EXPECT_EQ(count, 1);
    EXPECT_EQ(hash(1000000, 1000000, 1000000), 154u);
    EXPECT_EQ(hash(0, 0, 0), 164u);
}

// At a lattice point every fraction is 0 and one octave of trilinear noise is
// exactly the corner hash / 255, its components rotating the arguments.  The
// z coordinates run through all 256 residues, so the inner double look-up
// reaches every table entry, and x through enough to use its bits 8 to 15.
TEST(NoiseTable, TrilinearAtLatticePointsIsTheHash) {
    for (int m = 0; m < 256; ++m) {
        KxVECTOR p = {double(37 * m - 4000), double(m % 7 - 3), double(m)};
        U X = lat(25 * p.x) + kLinear, Y = lat(25 * p.y) + kLinear, Z = lat(25 * p.z) + kLinear;
        KxVECTOR d;
        KxVectorNoise3D(&d, &p, 2, 1);
        EXPECT_EQ(d.x, hash(X, Y, Z) / 255.0) << m;
        EXPECT_EQ(d.y, hash(Y, Z, X) / 255.0) << m;
        EXPECT_EQ(d.z, hash(Z, X, Y) / 255.0) << m;
        EXPECT_EQ(KxVectorNoise(&p, 2, 1), d.x) << m;
    }
    // The hash of the lattice origin itself, reached at -40000 units.
    KxVECTOR far = {-40000, -40000, -40000};
    EXPECT_EQ(KxVectorNoise(&far, 2, 1), 164 / 255.0);
}

// At a lattice point the B-spline weights are (1, 4, 1, 0) for the point's
// own cell and the next three: the value is an exact integer sum over 27
// points divided by 216.
TEST(NoiseTable, SmoothAtLatticePointsWeighsTheNextCells) {
    const double w[3] = {1, 4, 1};
    for (int m = 0; m < 64; ++m) {
        KxVECTOR p = {double(m * 3 - 90), double(m % 5), double(-m)};
        U X = lat(25 * p.x) + kSmooth, Y = lat(25 * p.y) + kSmooth, Z = lat(25 * p.z) + kSmooth;
        double sx = 0, sy = 0, sz = 0;
        for (U k = 0; k < 3; ++k)
            for (U j = 0; j < 3; ++j)
                for (U i = 0; i < 3; ++i) {
                    double wt = w[i] * w[j] * w[k];
                    sx += wt * hash(X + i, Y + j, Z + k);
                    sy += wt * hash(Y + j, Z + k, X + i);
                    sz += wt * hash(Z + k, X + i, Y + j);
                }
        KxVECTOR d;
        KxSmoothNoise3D(&d, &p, 2, 1);
        EXPECT_EQ(d.x, sx * 0.004629629629629629 / 255) << m;
        EXPECT_EQ(d.y, sy * 0.004629629629629629 / 255) << m;
        EXPECT_EQ(d.z, sz * 0.004629629629629629 / 255) << m;
        EXPECT_EQ(KxSmoothNoise(&p, 2, 1), sx / 216 / 255) << m;
    }
}

TEST(NoiseValues, KnownValuesBitForBit) {
    KxVECTOR p = {0.01, 0.02, 0.03}, d;
    KxVectorNoise3D(&d, &p, 2, 1);
    EXPECT_EQ(d.x, 0.453921568627451);
    EXPECT_EQ(d.y, 0.4019607843137255);
    EXPECT_EQ(d.z, 0.5696078431372549);
    EXPECT_EQ(KxVectorNoise(&p, 2, 1), 0.453921568627451);
    KxSmoothNoise3D(&d, &p, 2, 1);
    EXPECT_EQ(d.x, 0.48169044599900146);
    EXPECT_EQ(d.y, 0.538181789733399);
    EXPECT_EQ(d.z, 0.413588774992057);
    // The scalar form sums in another order: equal up to the last bits.
    EXPECT_DOUBLE_EQ(KxSmoothNoise(&p, 2, 1), 0.48169044599900146);
}

// Off the lattice the order of the weighted sums shows in the last bits.
// Both B-spline forms are pinned at a point where reordering either sum
// changes the result, and where the scalar form, which weighs and divides in
// its own order, rounds one step away from the vector form's x component.
TEST(NoiseValues, SmoothFormsKeepTheirSummationOrder) {
    const KxVECTOR p = {0.0411, 0.0873, 0.0219};
    KxVECTOR d;
    KxSmoothNoise3D(&d, &p, 2, 1);
    EXPECT_EQ(d.x, 0x1.199d767c9efap-1);
    EXPECT_EQ(d.y, 0x1.f770edfc41e87p-2);
    EXPECT_EQ(d.z, 0x1.17d292a5fbb3bp-1);
    EXPECT_EQ(KxSmoothNoise(&p, 2, 1), 0x1.199d767c9efa1p-1);
}

// Every octave samples the origin: exact for factors whose powers are exact,
// within an ulp for the others (the weights 1 / f^k round).
TEST(NoiseValues, OriginGivesTheSameValueForEveryOctaveCount) {
    const KxVECTOR o = {0, 0, 0};
    for (double f : {0.5, 2.0, 4.0, 1.9, 3.7})
        for (int n = 1; n <= 6; ++n) {
            KxVECTOR d;
            KxVectorNoise3D(&d, &o, f, n);
            double exact = 154 / 255.0;
            if (f == 0.5 || f == 2.0 || f == 4.0) {
                EXPECT_EQ(d.x, 0.6039215686274509) << f << " " << n;
                EXPECT_EQ(d.z, exact) << f << " " << n;
            } else {
                EXPECT_LE(std::fabs(d.x - exact), std::nextafter(exact, 1.0) - exact)
                    << f << " " << n;
            }
        }
}

// One octave of trilinear noise as written, with the interpolation step given.
template <class Lerp> double trilinearOctave(const KxVECTOR &p, Lerp lerp) {
    double v[3] = {p.x * 25, p.y * 25, p.z * 25};
    U c[3];
    double t[3];
    for (int i = 0; i < 3; ++i) {
        double whole = std::floor(v[i]);
        c[i] = lat(whole) + kLinear;
        t[i] = v[i] - whole;
    }
    double s[2];
    for (U k = 0; k < 2; ++k) {
        double r0 = lerp(hash(c[0], c[1], c[2] + k), hash(c[0] + 1, c[1], c[2] + k), t[0]);
        double r1 = lerp(hash(c[0], c[1] + 1, c[2] + k), hash(c[0] + 1, c[1] + 1, c[2] + k), t[0]);
        s[k] = lerp(r0, r1, t[1]);
    }
    return lerp(s[0], s[1], t[2]) / 255;
}

// The value is pinned, and contracting the interpolation a (1 - t) + b t into
// a fused multiply-add (either way round) gives a different value at this
// point: a build that allowed contraction would fail here.
TEST(NoiseValues, PinnedValueThatContractionWouldChange) {
    const KxVECTOR p = {0.0137, 0.0291, 0.0073};
    const double pinned = 0x1.93196cc0fbe68p-2;
    EXPECT_EQ(KxVectorNoise(&p, 2, 1), pinned);
    KxVECTOR d;
    KxVectorNoise3D(&d, &p, 2, 1);
    EXPECT_EQ(d.x, pinned);

    auto plain = [](double a, double b, double t) { return a * (1 - t) + b * t; };
    auto fusedB = [](double a, double b, double t) { return std::fma(b, t, a * (1 - t)); };
    auto fusedA = [](double a, double b, double t) { return std::fma(a, 1 - t, b * t); };
    EXPECT_EQ(trilinearOctave(p, plain), pinned);
    EXPECT_NE(trilinearOctave(p, fusedB), pinned);
    EXPECT_NE(trilinearOctave(p, fusedA), pinned);
}

// Octave k samples p f^k with weight 1 / |f^k|.  At whole coordinates every
// octave of factor 2 or -2 samples a lattice point, so the sum is exact.
TEST(NoiseOctaves, WeightedSumOfOctaves) {
    for (int m = -5; m <= 5; ++m) {
        KxVECTOR p = {double(m), double(2 * m + 1), double(7 - m)};
        auto at = [&](double scale) {
            return double(hash(lat(25 * p.x * scale) + kLinear, lat(25 * p.y * scale) + kLinear,
                               lat(25 * p.z * scale) + kLinear));
        };
        EXPECT_EQ(KxVectorNoise(&p, 2, 3), (at(1) + at(2) * 0.5 + at(4) * 0.25) / (1.75 * 255));
        // A negative factor keeps positive weights, so the sum stays in 0 .. 1
        // (with signed weights two octaves of -1 would divide by 0).
        EXPECT_EQ(KxVectorNoise(&p, -2, 2), (at(1) + at(-2) * 0.5) / (1.5 * 255));
        double two = KxVectorNoise(&p, -1, 2);
        EXPECT_EQ(two, (at(1) + at(-1)) / (2 * 255.0));
    }
}

using Scalar = KxFLOAT (*)(const KxVECTOR *, KxFLOAT, int);
using Vector = void (*)(KxVECTOR *, const KxVECTOR *, KxFLOAT, int);

// Fewer than one octave gives 0; a factor of 0 or one that overflows the
// frequency ends the sum, so the result stays the weighted mean of the
// octaves taken.
TEST(NoiseOctaves, DegenerateOctavesAndFactors) {
    const KxVECTOR p = {0.37, -1.2, 5.5};
    for (Scalar fn : {Scalar(KxVectorNoise), Scalar(KxSmoothNoise)}) {
        EXPECT_EQ(fn(&p, 2, 0), 0);
        EXPECT_EQ(fn(&p, 2, -3), 0);
        EXPECT_EQ(fn(&p, 0, 4), fn(&p, 2, 1));
        for (double f : {1e300, 1e-300, -1.0, kInf, kNaN}) {
            double v = fn(&p, f, 6);
            EXPECT_TRUE(v >= 0 && v <= 1) << f << " " << v;
        }
    }
    for (Vector fn : {Vector(KxVectorNoise3D), Vector(KxSmoothNoise3D)}) {
        KxVECTOR d = {9, 9, 9}, one;
        fn(&d, &p, 2, 0);
        EXPECT_EQ(d.x, 0);
        EXPECT_EQ(d.y, 0);
        EXPECT_EQ(d.z, 0);
        fn(&d, &p, 0, 3);
        fn(&one, &p, 5, 1);
        EXPECT_EQ(d.x, one.x);
        EXPECT_EQ(d.z, one.z);
    }
    KxVECTOR d = {9, 9, 9};
    KxPoint3DTo3DNoise(&d, &p, 2, 0, 1, 0, 0, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, -1, 1, 0, 0, 0, 1, 1, 0, nullptr), 0);
}

// Lattice sums wrap around in 32 bits: near the top of the range the offset
// overflows a signed int (the sanitizer build would trap on signed overflow),
// and beyond the range the cell wraps modulo 2^32.
TEST(NoiseLattice, CoordinatesWrapAround) {
    KxVECTOR p = {85859346, 85859346, -85899345}; // 25 p.x + 1000000 > 2^31 - 1
    U X = lat(25 * p.x) + kLinear, Z = lat(25 * p.z) + kLinear;
    EXPECT_EQ(KxVectorNoise(&p, 2, 1), hash(X, X, Z) / 255.0);
    double s = KxSmoothNoise(&p, 2, 1);
    EXPECT_TRUE(s >= 0 && s <= 1);

    const KxVECTOR origin = {0, 0, 0};
    for (double far : {4294967296.0, -4294967296.0, 3 * 4294967296.0}) {
        KxVECTOR q = {far, -far, 0};
        EXPECT_EQ(KxVectorNoise(&q, 2, 1), KxVectorNoise(&origin, 2, 1)) << far;
        EXPECT_EQ(KxSmoothNoise(&q, 2, 1), KxSmoothNoise(&origin, 2, 1)) << far;
    }
    // A point that is not a number gives no number, and nothing undefined.
    KxVECTOR bad = {kNaN, 0, kInf};
    EXPECT_TRUE(std::isnan(KxVectorNoise(&bad, 2, 1)));
    EXPECT_TRUE(std::isnan(KxSmoothNoise(&bad, 2, 1)));
}

// ---- Spot noise.

struct Spot {
    double radius, valvar, radvar, jitter;
    bool add;
    bool stretch;
};

// Brute force over a wide block of cells, sphere shape and no falloff: the
// spots are defined cell by cell, independently of which cells the module
// decides to visit.  valvar is a multiple of 1/2, so every value and every
// sum is exact whatever the order.
void bruteSpot(const KxVECTOR &p, const Spot &s, bool vector, double out[3]) {
    const KxVECTOR axis = {0.9, -0.7, 0.4};
    double Q[3] = {p.x * 25, p.y * 25, p.z * 25};
    out[0] = out[1] = out[2] = 0;
    const int wide = int(std::ceil(s.radius + s.jitter)) + 2;
    for (int a = -wide; a <= wide; ++a)
        for (int b = -wide; b <= wide; ++b)
            for (int c = -wide; c <= wide; ++c) {
                double x = std::floor(Q[0]) + a, y = std::floor(Q[1]) + b, z = std::floor(Q[2]) + c;
                U i = lat(x), j = lat(y), k = lat(z);
                U ja = i * j + k, jb = j * k + i, jc = i + j + k;
                double js = s.jitter / 255;
                double e[3] = {(x + hash(ja, jb, jc) * js) - Q[0],
                               (y + hash(jb, jc, ja) * js) - Q[1],
                               (z + hash(jc, ja, jb) * js) - Q[2]};
                if (s.stretch) {
                    U sa = vector ? i + j + k : i + j, sb = j + k, sc = vector ? k : k + i;
                    double sv[3] = {double(hash(sa, sb, sc)), double(hash(sb, sc, sa)),
                                    double(hash(sc, sa, sb))};
                    const double A[3] = {axis.x, axis.y, axis.z};
                    for (int n = 0; n < 3; ++n)
                        e[n] = e[n] / (1 - A[n] * sv[n] * 0.00390625);
                }
                double v[3] = {double(hash(i, j, k)), double(hash(j, k, i)), double(hash(k, i, j))};
                double h = vector ? hash(i * j, k + 1111, i - j) : v[1];
                double rad = (1 - s.radvar * h / 255) * s.radius;
                if (rad * rad <= (e[0] * e[0] + e[1] * e[1]) + e[2] * e[2]) continue;
                for (int n = 0; n < (vector ? 3 : 1); ++n) {
                    double val = 255 - s.valvar * v[n];
                    if (s.add)
                        out[n] += val;
                    else if (val >= out[n])
                        out[n] = val;
                }
            }
}

TEST(SpotNoise, MatchesBruteForceOverJitterVariationsAndStretch) {
    const Spot spots[] = {
        {1, 0, 0, 0, true, false},        {0.7, 0.5, 0, 1.5, true, false},
        {1.3, 0, 0.5, 0.8, false, false}, {0.9, 1, 1, 2, true, true},
        {2, 0.5, 0.25, 1, false, true},   {0.4, 0, 0, 2.5, true, false},
    };
    const KxVECTOR points[] = {{0, 0, 0},          {0.013, 0.071, -0.02}, {-1.234, 0.5, 2.71},
                               {3.3, -7.77, 0.04}, {0.5, 0.5, 0.5},       {-0.0399, 0.1, -9.3}};
    const KxVECTOR axis = {0.9, -0.7, 0.4};
    for (const Spot &s : spots)
        for (const KxVECTOR &p : points) {
            const KxVECTOR *A = s.stretch ? &axis : nullptr;
            double want[3];
            bruteSpot(p, s, true, want);
            KxVECTOR d;
            KxPoint3DTo3DNoise(&d, &p, 2, 1, s.radius, s.valvar, s.radvar, s.jitter, 0, s.add, 0,
                               A);
            EXPECT_EQ(d.x, want[0] / 255) << s.radius << " at " << p.x;
            EXPECT_EQ(d.y, want[1] / 255) << s.radius << " at " << p.x;
            EXPECT_EQ(d.z, want[2] / 255) << s.radius << " at " << p.x;
            bruteSpot(p, s, false, want);
            EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, s.radius, s.valvar, s.radvar, s.jitter, 0, s.add,
                                         0, A),
                      want[0] / 255)
                << s.radius << " at " << p.x;
        }
}

TEST(SpotNoise, SingleAndDoubleSpot) {
    KxVECTOR o = {0, 0, 0}, d;
    KxPoint3DTo3DNoise(&d, &o, 2, 1, 1, 0, 0, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(d.y, 1);
    EXPECT_EQ(d.z, 1);
    KxVECTOR p = {0.02, 0, 0};
    KxPoint3DTo3DNoise(&d, &p, 2, 1, 1, 0, 0, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(d.z, 1);
    KxPoint3DTo3DNoise(&d, &p, 2, 1, 1, 0, 0, 0, 1, 0, 0, nullptr);
    EXPECT_EQ(d.x, 0.5);
    EXPECT_EQ(d.y, 0.5);
    EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, 1, 0, 0, 0, 1, 1, 0, nullptr), 1);
    EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, 1, 0, 0, 0, 1, 0, 0, nullptr), 0.5);
}

// Two spots at normalised distance q = 1/2 from (0.02, 0, 0), radius 1: the
// maximum is the falloff factor of each shape.
TEST(SpotNoise, FalloffFactorsByShape) {
    struct Row {
        int shape, falloff;
        double factor;
    } rows[] = {
        {0, 1, 0.5},
        {1, 1, 0.5},
        {2, 1, 0.5},
        {0, 2, std::sqrt(0.75)},
        {1, 2, std::sqrt(0.5)},
        {2, 2, 0.9375},
        {0, 3, 0.375},
        {1, 3, 0.375},
        {2, 3, 0.375},
        {0, 4, 0.5625},
        {1, 4, 0.5625},
        {2, 4, 0.5625},
        {0, 0, 1},
        {1, 5, 1},
        {2, -1, 1},
    };
    const KxVECTOR p = {0.02, 0, 0};
    for (const Row &r : rows) {
        KxVECTOR d;
        KxPoint3DTo3DNoise(&d, &p, 2, 1, 1, 0, 0, 0, r.falloff, 0, r.shape, nullptr);
        EXPECT_DOUBLE_EQ(d.x, r.factor) << r.shape << "/" << r.falloff;
        EXPECT_DOUBLE_EQ(d.z, r.factor) << r.shape << "/" << r.falloff;
        EXPECT_DOUBLE_EQ(KxPoint3DTo1DNoise(&p, 2, 1, 1, 0, 0, 0, r.falloff, 1, r.shape, nullptr),
                         2 * r.factor)
            << r.shape << "/" << r.falloff;
    }
}

// Falloff numbers with no falloff agree bit for bit.
TEST(SpotNoise, UnknownFalloffMeansNone) {
    const KxVECTOR p = {0.131, -0.27, 0.0555};
    for (int shape = 0; shape < 3; ++shape) {
        double none = KxPoint3DTo1DNoise(&p, 2, 2, 1.4, 0.5, 0.3, 0.6, 0, 1, shape, nullptr);
        EXPECT_GT(none, 0);
        for (int falloff : {5, -1, 1000})
            EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 2, 1.4, 0.5, 0.3, 0.6, falloff, 1, shape, nullptr),
                      none);
    }
}

// A spot whose rim passes exactly through the point contributes nothing, in
// every shape; one just larger does.
TEST(SpotNoise, SpotAtTheRimContributesNothing) {
    const KxVECTOR p = {0.02, 0, 0};
    for (int shape = 0; shape < 3; ++shape) {
        EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, 0.5, 0, 0, 0, 0, 1, shape, nullptr), 0) << shape;
        EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, 0.5000001, 0, 0, 0, 0, 1, shape, nullptr), 2)
            << shape;
    }
}

// Another shape number combines the raw value hash with no distance test.
TEST(SpotNoise, UnknownShapeCombinesRawValues) {
    const KxVECTOR o = {0, 0, 0};
    KxVECTOR d;
    KxPoint3DTo3DNoise(&d, &o, 2, 1, 0.5, 1, 1, 0, 1, 0, 3, nullptr);
    EXPECT_EQ(d.x, 164 / 255.0); // the hash of cell (0, 0, 0)
    EXPECT_EQ(d.y, 164 / 255.0);
    EXPECT_EQ(KxPoint3DTo1DNoise(&o, 2, 1, 0.5, 1, 1, 0, 1, 0, -2, nullptr), 164 / 255.0);
}

// However large the radius, only the cells within the reach around the point
// are visited: a huge or infinite radius adds up exactly (2 * 32 + 1)^3 spots
// and returns at once; a radius that is not a number visits nothing.
TEST(SpotNoise, HugeRadiusIsBoundedByTheReach) {
    const KxVECTOR p = {0.3, -0.2, 11.01};
    const double cells = std::pow(2 * KxNOISE_SPOT_REACH + 1, 3);
    for (double r : {1e9, kInf}) {
        EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, r, 0, 0, 0, 0, 1, 0, nullptr), cells) << r;
        KxVECTOR d;
        KxPoint3DTo3DNoise(&d, &p, 2, 1, r, 0, 0, 0, 0, 0, 0, nullptr);
        EXPECT_EQ(d.y, 1) << r;
    }
    EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, kNaN, 0, 0, 0, 0, 1, 0, nullptr), 0);
    EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, 1, 0, 0, kNaN, 0, 1, 0, nullptr), 0);
    EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, -3, 0, 0, 0, 0, 1, 0, nullptr), 0);
    KxVECTOR bad = {kInf, 0, kNaN};
    EXPECT_EQ(KxPoint3DTo1DNoise(&bad, 2, 1, 1, 0, 0, 0, 0, 1, 0, nullptr), 0);
    // Up to a radius plus jitter of one cell less than the reach, every spot
    // that reaches the point is visited.
    Spot s = {KxNOISE_SPOT_REACH - 2.5, 0, 0, 1.5, true, false};
    double want[3];
    bruteSpot(p, s, false, want);
    EXPECT_EQ(KxPoint3DTo1DNoise(&p, 2, 1, s.radius, 0, 0, s.jitter, 0, 1, 0, nullptr),
              want[0] / 255);
}

} // namespace
