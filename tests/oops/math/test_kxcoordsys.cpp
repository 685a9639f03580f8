// Coordinate systems: z-up angles, fast angles, polar coordinates, mapping.
#include "geomtest.h"

#include <random>

namespace {

// Checks the coordinate system functions on small cases worked out by hand and on round trips,
// where a conversion followed by its inverse must give the input back. _kxcs_abs serves as the
// plain reference frame; a test that needs to change it works on a copy. Each test builds its own
// systems, so the tests do not depend on their order. Results that must be free of rounding are
// compared exactly, the others within a few units in the last place.
const double PI = 3.141592653589793;

KxCOORDSYS Cs(KxVECTOR o, KxVECTOR h, KxVECTOR v, KxVECTOR n) {
    return KxCOORDSYS{o, h, v, n};
}

::testing::AssertionResult CsNear(const KxCOORDSYS &a, const KxCOORDSYS &b, double tol) {
    // Stops at the first vector that differs. The text shows the values of that vector but not
    // which of the four it is.
    auto r = VecNear(a.orig, b.orig, tol);
    if (r) r = VecNear(a.hor, b.hor, tol);
    if (r) r = VecNear(a.vert, b.vert, tol);
    if (r) r = VecNear(a.norm, b.norm, tol);
    return r;
}

TEST(CoordSys, AxesOfSimpleAngles) {
    // Each row after the first turns one angle by a quarter: heading takes X to Y, pitch takes X
    // to Z and bank takes Y to Z.
    struct {
        KxVECTOR hpb, x, y, z;
    } cases[] = {
        {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)},
        {V(PI / 2, 0, 0), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1)},
        {V(0, PI / 2, 0), V(0, 0, 1), V(0, 1, 0), V(-1, 0, 0)},
        {V(0, 0, PI / 2), V(1, 0, 0), V(0, 0, 1), V(0, -1, 0)},
    };
    // The cosine of the double nearest to pi/2 is about 6e-17 instead of 0, which 1e-16 just lets
    // through.
    for (const auto &c : cases)
        EXPECT_TRUE(AxesOf(KxC_HPBToXYZ, c.hpb, c.x, c.y, c.z, 1e-16));
}

TEST(CoordSys, AnglesOfAFrame) {
    KxVECTOR x, y, z, a;
    KxC_HPBToXYZ(&x, &y, &z, 0.3, -0.4, 0.5);
    KxC_HPBFromXYZ(&x, &y, nullptr, &a.x, &a.y, &a.z); // Z is not read
    EXPECT_TRUE(VecNear(a, V(0.3, -0.4, 0.5), 1e-15));
    KxC_HPBToXYZ(&x, &y, &z, 0.3, PI / 2, 0);
    // The computed X still has residues near 6e-17 in its horizontal parts, so it is replaced by
    // an exactly vertical one. Heading cannot be read from such an axis and is expected as 0, not
    // as the 0.3 that went in.
    x = V(0, 0, 1);
    KxC_HPBFromXYZ(&x, &y, &z, &a.x, &a.y, &a.z);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, PI / 2);

    // Angles relative to a reference system come back through it.
    KxCOORDSYS ref, s = Cs(V(7, 8, 9), V(0, 0, 0), V(0, 0, 0), V(0, 0, 0));
    // The origin of ref is set after this call because the call fills in only the axes.
    KxCsSetAngles(0.5, 0.2, 0.1, &_kxcs_abs, &ref);
    ref.orig = V(1, 1, 1);
    KxCsSetAngles(-1.1, 0.7, 2.0, &ref, &s);
    // Compared with tolerance 0: setting the angles must leave the origin of s alone and not move
    // it to that of ref.
    EXPECT_TRUE(VecNear(s.orig, V(7, 8, 9)));
    KxCsGetAngles(&a.x, &a.y, &a.z, &ref, &s);
    EXPECT_TRUE(VecNear(a, V(-1.1, 0.7, 2.0), 1e-14));
}

TEST(CoordSys, FastAngles) {
    double fh, fp, fb, h, p, b;
    // A quarter turn of heading or bank becomes 1 and a half turn 2, with the sign kept. Pitch
    // pi/6 becomes 0.5, which is its sine.
    KxCsHPBToFastAngle(PI / 2, PI / 6, -PI / 2, &fh, &fp, &fb);
    EXPECT_NEAR(fh, 1, 2e-16);
    EXPECT_NEAR(fp, 0.5, 2e-16);
    EXPECT_NEAR(fb, -1, 2e-16);
    KxCsHPBFromFastAngle(&h, &p, &b, 1, 0.5, -1);
    EXPECT_NEAR(h, PI / 2, 1e-15);
    EXPECT_NEAR(p, PI / 6, 1e-15);
    EXPECT_NEAR(b, -PI / 2, 1e-15);
    KxCsHPBToFastAngle(PI, 0, -PI, &fh, &fp, &fb);
    EXPECT_EQ(fh, 2);
    EXPECT_EQ(fb, -2);
}

// Fast angles rounded one ulp past their range used to decode to NaN.
TEST(CoordSys, FastAnglesJustOutOfRange) {
    double h, p, b;
    // Each value lies one step outside its range and must decode to exactly the angle at the end
    // of that range. The second call covers the lower end of pitch.
    KxCsHPBFromFastAngle(&h, &p, &b, std::nextafter(2.0, 3.0), std::nextafter(1.0, 2.0),
                         std::nextafter(-2.0, -3.0));
    EXPECT_EQ(h, PI);
    EXPECT_EQ(p, PI / 2);
    EXPECT_EQ(b, -PI);
    KxCsHPBFromFastAngle(&h, &p, &b, 0, std::nextafter(-1.0, -2.0), 0);
    EXPECT_EQ(p, -PI / 2);
}

TEST(CoordSys, FastAnglesMatchTheTrigonometricOnes) {
    // The fixed seed repeats the same cases on every run, so the case number in a failure can be
    // followed up.
    std::mt19937_64 rng(17);
    // Pitch stays 0.01 short of vertical, where heading and bank can no longer be told apart.
    std::uniform_real_distribution<double> turn(-PI, PI), half(-PI / 2 + 0.01, PI / 2 - 0.01);
    for (int i = 0; i < 100; i++) {
        const double h = turn(rng), p = half(rng), b = turn(rng);
        double fh, fp, fb;
        KxCsHPBToFastAngle(h, p, b, &fh, &fp, &fb);
        KxVECTOR x, y, z, fx, fy, fz;
        KxC_HPBToXYZ(&x, &y, &z, h, p, b);
        KxC_FastToXYZ(&fx, &fy, &fz, fh, fp, fb);
        EXPECT_TRUE(VecNear(fx, x, 1e-14) && VecNear(fy, y, 1e-14) && VecNear(fz, z, 1e-14))
            << "case " << i;
        double gh, gp, gb;
        // Reads the fast angles from the axes made by the trigonometric function and compares them
        // with those converted directly from h, p and b, so the two paths check each other.
        KxC_FastFromXYZ(&x, &y, nullptr, &gh, &gp, &gb);
        EXPECT_NEAR(gh, fh, 1e-14) << "case " << i;
        EXPECT_NEAR(gp, fp, 1e-15) << "case " << i;
        EXPECT_NEAR(gb, fb, 1e-14) << "case " << i;
        KxCOORDSYS a = _kxcs_abs, c = _kxcs_abs;
        KxCsSetAngles(h, p, b, &_kxcs_abs, &a);
        KxCsSetFastAngles(fh, fp, fb, &_kxcs_abs, &c);
        EXPECT_TRUE(CsNear(a, c, 1e-14)) << "case " << i;
    }
    // A vertical X axis.
    KxVECTOR x = V(0, 0, -1), y = V(0, 1, 0);
    double fh, fp, fb;
    KxC_FastFromXYZ(&x, &y, nullptr, &fh, &fp, &fb);
    // With X vertical, heading is fixed at 0 and any turn is left to bank, which is 0 here as Y
    // already lies on its own axis. Pitch -1 is straight down.
    EXPECT_EQ(fh, 0);
    EXPECT_EQ(fp, -1);
    EXPECT_EQ(fb, 0);
}

TEST(CoordSys, PolarCoordinates) {
    double h, p, len;
    KxVECTOR v = V(0, 0, 2);
    // v is also an output: it comes back at unit length, while len receives the old length. This
    // is why v is assigned afresh before the next call.
    KxCsVToPolar(&h, &p, &len, &v, &_kxcs_abs);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(p, PI / 2);
    EXPECT_TRUE(VecNear(v, V(0, 0, 1)));
    v = V(0, -3, 0);
    KxCsVToPolar(&h, &p, &len, &v, &_kxcs_abs);
    EXPECT_EQ(h, -PI / 2);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(len, 3);
    KxCsVFromPolar(&v, PI / 2, 0, 2, &_kxcs_abs);
    EXPECT_TRUE(VecNear(v, V(0, 2, 0), 1e-15));

    // Points relative to a system with an origin and turned axes.
    KxCOORDSYS s = Cs(V(1, 2, 3), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1));
    // Less the origin, q is (0, 3, 4): 3 along hor, 0 along vert and 4 along norm. That gives
    // length 5, heading 0 and a pitch whose sine is 4 / 5.
    KxVECTOR q = V(1, 5, 7), back;
    KxCsPToPolar(&h, &p, &len, &q, &s);
    // Unlike the vector passed to KxCsVToPolar, the point is left unchanged.
    EXPECT_TRUE(VecNear(q, V(1, 5, 7)));
    EXPECT_EQ(len, 5);
    EXPECT_NEAR(h, 0, 1e-16);
    EXPECT_NEAR(p, std::asin(0.8), 1e-16);
    KxCsPFromPolar(&back, h, p, len, &s);
    EXPECT_TRUE(VecNear(back, q, 1e-14));
}

TEST(CoordSys, MappingPointsAndSystems) {
    KxCOORDSYS s = Cs(V(0, 0, 0), V(2, 0, 0), V(0, 1, 0), V(0, 0, 1));
    KxVECTOR q = V(4, 0, 0), out;
    // hor has length 2. KxCsMapVExt measures in units of the axis, 4 / 2 = 2, while KxCsMapV
    // returns the bare dot product, 4 * 2 = 8.
    EXPECT_EQ(KxCsMapVExt(&out, &q, &s)->x, 2);
    EXPECT_EQ(KxCsMapV(&out, &q, &s)->x, 8);
    s.vert = V(0, 1e-9, 0); // a vanishing axis divides by at least 1e-8
    q = V(0, 1, 0);
    // q reaches 1 along the direction of vert, and the length 1e-9 is raised to 1e-8, so the
    // result is 1 / 1e-8 = 1e8 instead of 1e9.
    EXPECT_NEAR(KxCsMapVExt(&out, &q, &s)->y, 1e8, 1e-6);

    // Gives o unit axes turned by 45 degrees; the round trips below need them perpendicular and of
    // unit length.
    const double c = std::sqrt(0.5);
    KxCOORDSYS o = Cs(V(1, -2, 3), V(c, c, 0), V(-c, c, 0), V(0, 0, 1));
    q = V(3, 4, 5);
    KxVECTOR local, world;
    KxCsMapV(&local, &q, &o);
    EXPECT_TRUE(VecNear(*KxCsUnmapV(&world, &local, &o), q, 4e-15));
    EXPECT_TRUE(VecNear(*KxCsUnmapV(&local, &local, &o), q, 4e-15)); // out may be l

    // The axes of sys are neither perpendicular nor of unit length, and the round trip must still
    // keep them as they are.
    KxCOORDSYS sys = Cs(V(5, 5, 5), V(1, 2, 0), V(0, 1, 3), V(2, 0, 1)), mapped, back;
    KxCsMapCs(&mapped, &sys, &o);
    KxCsUnmapCs(&back, &mapped, &o);
    EXPECT_TRUE(CsNear(back, sys, 1e-14));
    KxCsUnmapCs(&mapped, &mapped, &o);
    EXPECT_TRUE(CsNear(mapped, sys, 1e-14));
}

TEST(CoordSys, WholeSystems) {
    KxCOORDSYS s;
    KxCSIdentity(&s);
    EXPECT_TRUE(KxCsEq(&s, &_kxcs_abs));
    // Negative zero equals zero, so the comparison goes by value and not by bytes; 1e-300 below
    // shows that it has no tolerance.
    s.orig.z = -0.0;
    EXPECT_TRUE(KxCsEq(&s, &_kxcs_abs));
    s.orig.z = 1e-300;
    EXPECT_FALSE(KxCsEq(&s, &_kxcs_abs));

    s = Cs(V(1, 1, 1), V(2, 0, 0), V(1, 3, 0), V(5, 5, 5));
    // hor only changes length. vert (1, 3, 0) loses its part along hor and becomes (0, 1, 0), and
    // norm ends perpendicular to both.
    KxCsNormalize(&s);
    EXPECT_TRUE(CsNear(s, Cs(V(1, 1, 1), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)), 1e-16));

    s = Cs(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, -1));
    // A norm opposite to hor cross vert marks a mirrored system: the result is -1 and norm keeps
    // its side.
    EXPECT_EQ(KxCsNormalizeKeepSpin(&s), -1);
    EXPECT_TRUE(VecNear(s.norm, V(0, 0, -1)));
    s = _kxcs_abs;
    EXPECT_EQ(KxCsNormalizeKeepSpin(&s), 1);
    s = Cs(V(0, 0, 0), V(3, 0, 0), V(1, 2, 0), V(0, 0, 4));
    EXPECT_EQ(KxCsNormalizeKeepSpin(&s), 1);
    EXPECT_TRUE(CsNear(s, _kxcs_abs, 1e-16));

    s = _kxcs_abs;
    KxCsRotate(&s, PI / 2, 0, 0);
    EXPECT_TRUE(VecNear(s.vert, V(0, 0, 1), 1e-16));
    EXPECT_TRUE(VecNear(s.norm, V(0, -1, 0), 1e-16));
    EXPECT_TRUE(VecNear(s.hor, V(1, 0, 0), 1e-16));
    s = _kxcs_abs;
    KxCsRotate(&s, 0, PI / 2, 0); // norm towards hor
    EXPECT_TRUE(VecNear(s.norm, V(1, 0, 0), 1e-16));
    // Continues from the previous turn, which left hor at (0, 0, -1). Reaching (0, 1, 0) shows
    // that the turn follows the system's own axes; one about the fixed z axis would not move hor.
    KxCsRotate(&s, 0, 0, PI / 2); // hor towards vert
    EXPECT_TRUE(VecNear(s.hor, V(0, 1, 0), 1e-16));

    s = _kxcs_abs;
    s.orig = V(3, 3, 3);
    KxVECTOR a = V(1, 0, 0), b = V(0, 1, 0), fallback = V(0, 0, 1);
    // The quarter turn that takes a to b is applied to the axes only; the origin stays at (3, 3,
    // 3).
    KxCsFRotate2V(&s, &a, &b, &fallback);
    EXPECT_TRUE(CsNear(s, Cs(V(3, 3, 3), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1)), 1e-16));
}

TEST(CoordSys, SkewScaleAndRotation) {
    KxCOORDSYS s = Cs(V(0, 0, 0), V(2, 0, 0), V(1, 1, 0), V(0, 0, 3));
    // vert (1, 1, 0) is made perpendicular to hor but keeps its length, so it becomes (0, sqrt 2,
    // 0) and not the projection (0, 1, 0).
    KxCsRemoveSkew(&s);
    const double r2 = std::sqrt(2.0);
    EXPECT_TRUE(CsNear(s, Cs(V(0, 0, 0), V(2, 0, 0), V(0, r2, 0), V(0, 0, 3)), 1e-15));
    s = Cs(V(0, 0, 0), V(2, 0, 0), V(1, 1, 0), V(0, 0, -3));
    // The same with norm reversed: the mirroring must survive.
    KxCsRemoveSkew(&s);
    EXPECT_TRUE(CsNear(s, Cs(V(0, 0, 0), V(2, 0, 0), V(0, r2, 0), V(0, 0, -3)), 1e-15));

    s = Cs(V(1, 2, 3), V(0, 2, 0), V(-3, 0, 0), V(0, 0, 4));
    // The copy loses its scale, while s keeps it for KxCsRemoveRotation, which must leave the
    // lengths 2, 3 and 4 on the fixed axes.
    KxCOORDSYS u = s;
    KxCsRemoveScale(&u);
    EXPECT_TRUE(CsNear(u, Cs(V(1, 2, 3), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1)), 0));
    KxCsRemoveRotation(&s);
    EXPECT_TRUE(CsNear(s, Cs(V(1, 2, 3), V(2, 0, 0), V(0, 3, 0), V(0, 0, 4)), 0));
}

TEST(CoordSys, DebugPrint) {
    KxCOORDSYS s = _kxcs_abs;
    s.orig = V(1, 2, 3);
    // Capturing has to start before the print and ends when the captured text is fetched.
    testing::internal::CaptureStdout();
    KxCsPrint(&s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "orig 1.000000 2.000000 3.000000\nhor  1.000000 0.000000 0.000000\n"
              "vert 0.000000 1.000000 0.000000\nnorm 0.000000 0.000000 1.000000\n");
}

} // namespace
