// Geometric constructions on vectors and angle arithmetic.
#include "geomtest.h"

#include <random>

namespace {

const double PI = 3.141592653589793;

TEST(LinComp, PermutedBasis) {
    // The first basis vector has x = 0, so elimination cannot start with it and has to pick
    // another pivot. The answer is 3 b[0] + 2 b[1] + 4 b[2].
    KxVECTOR b[3] = {V(0, 1, 0), V(1, 0, 0), V(0, 0, 1)}, v = V(2, 3, 4);
    KxFLOAT k[3] = {0, 0, 0};
    VLinComp(k, &v, b);
    EXPECT_EQ(k[0], 3);
    EXPECT_EQ(k[1], 2);
    EXPECT_EQ(k[2], 4);
}

TEST(LinComp, ZeroPivotLeavesCoefficientUnwritten) {
    KxVECTOR b1 = V(0, 1, 0), b2 = V(1, 0, 0), b3 = V(0, 0, 1), v = V(2, 3, 4);
    // 99 is a marker: b1.x is 0, and this variant, unlike VLinComp above, leaves k1 as the caller
    // set it. Callers must give the coefficients a value beforehand.
    KxFLOAT k1 = 99, k2 = 0, k3 = 0;
    LinComp(&k1, &k2, &k3, &v, &b1, &b2, &b3);
    EXPECT_EQ(k1, 99);
}

// A tiny but nonzero b[0].x used to serve as the pivot and wipe out v.y: the
// basis below is perfectly conditioned, yet that elimination gave k0 = 0.
TEST(LinComp, TinyPivotInWellConditionedBasis) {
    KxVECTOR b[3] = {V(1e-20, 1, 0), V(1, 0, 0), V(0, 0, 1)}, v = V(2, 3, 4);
    KxFLOAT k[3];
    VLinComp(k, &v, b);
    EXPECT_DOUBLE_EQ(k[0], 3);
    EXPECT_DOUBLE_EQ(k[1], 2);
    EXPECT_DOUBLE_EQ(k[2], 4);
}

TEST(LinComp, RandomSkewBasesReconstructTheVector) {
    // The fixed seed repeats the same bases on each run with a given standard library, so a
    // failing case number can be reproduced.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int i = 0; i < 50; i++) {
        KxVECTOR b[3], v = V(u(rng), u(rng), u(rng));
        for (KxVECTOR &e : b)
            e = V(u(rng), u(rng), u(rng));
        KxFLOAT k[3];
        VLinComp(k, &v, b);
        KxVECTOR r = V(0, 0, 0), t;
        for (int j = 0; j < 3; j++)
            VFAdd(&r, VMul(&t, k[j], &b[j]));
        KxVECTOR c;
        // The triple product is the determinant of the basis. Rounding errors grow as it nears
        // zero, so the tolerance is divided by it: a determinant of 0.01 allows about 1e-10.
        double det = PMul(VCross(&c, &b[0], &b[1]), &b[2]);
        EXPECT_TRUE(VecNear(r, v, 1e-12 / std::fabs(det) + 1e-12)) << "case " << i;
    }
}

// A singular basis keeps the elimination's partial answer: coefficients it
// cannot determine stay as the caller had them.
TEST(LinComp, SingularBasisLeavesUndeterminedCoefficients) {
    KxVECTOR b[3] = {V(1, 0, 0), V(2, 0, 0), V(0, 0, 1)}, v = V(3, 0, 5);
    KxFLOAT k[3] = {7, 7, 7};
    VLinComp(k, &v, b);
    // b[1] is twice b[0], so k[1] cannot be found and keeps the caller's 7. k[0] is then solved
    // around it: 3 - 7 * 2 = -11, which still satisfies the x equation.
    EXPECT_EQ(k[0], 3 - 7 * 2);
    EXPECT_EQ(k[1], 7);
    EXPECT_EQ(k[2], 7);
}

TEST(Basis, RotateAndUnrotate) {
    const double c = std::sqrt(0.5);
    KxVECTOR axes[3] = {V(c, c, 0), V(-c, c, 0), V(0, 0, 1)}, v = V(1, 2, 3), d, back;
    // VRot takes the dot product with each axis, for example (1 + 2) c = 3c for the first. VUnRot
    // sums the axes weighted by those values, which undoes it because the axes are orthonormal.
    VRot(&d, &v, axes);
    EXPECT_TRUE(VecNear(d, V(3 * c, c, 3), 1e-15));
    EXPECT_TRUE(VecNear(*VUnRot(&back, &d, axes), v, 1e-15));
    // Source and destination are the same vector here, so the components must be read before any
    // is overwritten. This also destroys d, so it has to come last.
    EXPECT_TRUE(VecNear(*VUnRot(&d, &d, axes), v, 1e-15));
}

TEST(PlaneNormal, SquareAndDegeneratePolygons) {
    KxVECTOR sq[4] = {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)};
    // The nines mark an untouched destination. Fewer than three points or collinear points define
    // no plane, and d must then keep its old value.
    KxVECTOR d = V(9, 9, 9);
    EXPECT_TRUE(VecNear(*PlaneNormal(&d, sq, 4), V(0, 0, 1)));
    d = V(9, 9, 9);
    PlaneNormal(&d, sq, 2);
    EXPECT_TRUE(VecNear(d, V(9, 9, 9)));
    KxVECTOR line[3] = {V(0, 0, 0), V(1, 1, 1), V(3, 3, 3)};
    PlaneNormal(&d, line, 3);
    EXPECT_TRUE(VecNear(d, V(9, 9, 9)));
    // These corners run clockwise seen from +z, so the normal points to -z.
    KxVECTOR4 sq4[4] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}};
    EXPECT_TRUE(VecNear(*V4PlaneNormal(&d, sq4, 4), V(0, 0, -1)));
    KxVECTOR n;
    EXPECT_TRUE(VecNear(*QxNormal(&n, &sq[0], &sq[1], &sq[3]), V(0, 0, 1)));
}

// A counter-clockwise concave polygon listed from its reflex corner: the
// first fan triangle is clockwise and used to give the normal (0, 0, -1).
TEST(PlaneNormal, ConcavePolygonKeepsItsOrientation) {
    KxVECTOR pts[4] = {V(4, 4, 0), V(2, 1, 0), V(0, 0, 0), V(4, 0, 0)};
    KxVECTOR d;
    // The fan from the first point has triangles with cross products -4 and +16 along z. Their
    // sum, 12, is positive, which makes the whole polygon counter-clockwise.
    EXPECT_TRUE(VecNear(*PlaneNormal(&d, pts, 4), V(0, 0, 1)));
    KxVECTOR4 pts4[4];
    for (int i = 0; i < 4; i++)
        pts4[i] = {pts[i].x, pts[i].z, pts[i].y, 2};
    // Exchanging y and z mirrors the polygon, so the normal (0, 0, 1) turns into (0, -1, 0) and
    // not (0, 1, 0).
    EXPECT_TRUE(VecNear(*V4PlaneNormal(&d, pts4, 4), V(0, -1, 0)));
    // The same polygon tilted out of the x-y plane.
    KxVECTOR tilt[4];
    for (int i = 0; i < 4; i++)
        tilt[i] = V(pts[i].x, pts[i].y, pts[i].y);
    const double c = std::sqrt(0.5);
    EXPECT_TRUE(VecNear(*PlaneNormal(&d, tilt, 4), V(0, -c, c), 1e-15));
}

TEST(Planes, LineHitProjectionAndMirror) {
    KxVECTOR p = V(1, 2, 3), dir = V(0, 0, -2), q = V(5, 5, 1), nrm = V(0, 0, 1), d;
    EXPECT_TRUE(LinePlaneHit(&d, &p, &dir, &q, &nrm));
    EXPECT_TRUE(VecNear(d, V(1, 2, 1)));
    // A line parallel to the plane returns false and must leave the destination alone, which the
    // sevens reveal.
    KxVECTOR along = V(1, 0, 0), keep = V(7, 7, 7);
    EXPECT_FALSE(LinePlaneHit(&keep, &p, &along, &q, &nrm));
    EXPECT_TRUE(VecNear(keep, V(7, 7, 7)));
    EXPECT_TRUE(VecNear(*VPtoPlane(&d, &p, &q, &nrm), V(1, 2, 1)));
    // The point is 2 above the plane z = 1, so its mirror image is 2 below, at z = -1.
    EXPECT_TRUE(VecNear(*VMirr(&d, &p, &q, &nrm), V(1, 2, -1)));
}

TEST(PointSets, AverageAndRadius) {
    KxVECTOR pts[3] = {V(0, 0, 0), V(3, 0, 0), V(0, 6, 3)}, d;
    EXPECT_TRUE(VecNear(*VAverage(&d, 3, pts), V(1, 2, 1)));
    // d is an input here: the centre computed by VAverage just before. The farthest point is (0,
    // 6, 3), at offset (-1, 4, 2).
    EXPECT_EQ(VRadius(&d, pts, 3), std::sqrt(1 + 16 + 4.0));
    // The w values differ on purpose: neither the average nor the radius may take them into
    // account.
    KxVECTOR4 pts4[2] = {{1, 1, 1, 5}, {3, 3, 3, 0}};
    EXPECT_TRUE(VecNear(*V4Average(&d, 2, pts4), V(2, 2, 2)));
    EXPECT_EQ(V4Radius(&d, pts4, 2), std::sqrt(3.0));
    // Empty sets: the zero vector and radius 0 rather than 0 / 0.
    d = V(5, 5, 5);
    EXPECT_TRUE(VecNear(*VAverage(&d, 0, pts), V(0, 0, 0)));
    EXPECT_EQ(VRadius(&d, pts, 0), 0);
}

TEST(PointSets, PerpendicularVectors) {
    KxVECTOR v = V(0, 1, 0), a, b;
    VGetPerpVect(&v, &a, &b);
    EXPECT_TRUE(VecNear(a, V(1, 0, 0)));
    EXPECT_TRUE(VecNear(b, V(0, 0, -1)));
    v = V(3, 0, 4);
    // The first result has unit length. The second is the cross product of v with it and so keeps
    // the length of v, here 5.
    VGetPerpVect(&v, &a, &b);
    EXPECT_TRUE(VecNear(a, V(0.8, 0, -0.6)));
    EXPECT_TRUE(VecNear(b, V(0, 5, 0)));
}

TEST(Angles, FindAngleOverTheFullTurn) {
    // The angle is measured from ref towards side. A cosine alone cannot tell a quarter turn from
    // three quarters; the sign along side does, so (0, -3, 0) gives 3 * PI / 2.
    KxVECTOR ref = V(1, 0, 0), side = V(0, 1, 0);
    struct {
        KxVECTOR v;
        double angle;
    } cases[] = {{V(0, 0, 0), 0},   {V(5, 0, 0), 0},           {V(0, 2, 0), PI / 2},
                 {V(-1, 0, 0), PI}, {V(0, -3, 0), 3 * PI / 2}, {V(1, 1, 0), PI / 4}};
    for (const auto &c : cases)
        EXPECT_NEAR(FindAngle(&c.v, &ref, &side), c.angle, 1e-15);
    KxVECTOR unit = V(0, -1, 0);
    EXPECT_NEAR(FindAngleUnit(&unit, &ref, &side), 3 * PI / 2, 1e-15);
    KxVECTOR over = V(1 + 1e-15, 0, 0); // clamped, not NaN
    EXPECT_EQ(FindAngleUnit(&over, &ref, &side), 0);
}

TEST(Ellipse, PointsAndParameters) {
    KxVECTOR a = V(1, 0, 0), b = V(0, 1, 0), o = V(0, 0, 0), out[4];
    KxVEllipse(out, 4, &o, &a, &b);
    const KxVECTOR want[4] = {V(1, 0, 0), V(0, 1, 0), V(-1, 0, 0), V(0, -1, 0)};
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(VecNear(out[i], want[i], 1e-15)) << i;
    // The parameter runs up to and including a full turn: the start point reports 2 * PI, not 0,
    // and so does the zero vector below.
    const double params[4] = {2 * PI, PI / 2, PI, 3 * PI / 2};
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(FindEllipticAngle(&want[i], &a, &b), params[i], 1e-15);
    EXPECT_EQ(FindEllipticAngle(&o, &a, &b), 2 * PI);

    // A skewed ellipse: the parameter of a point built from it comes back.
    KxVECTOR sa = V(2, 0, 1), sb = V(1, 1, 0), p, c = V(3, -1, 2);
    for (double t : {0.3, 1.9, 4.0}) {
        AngleToVec(&p, &sa, &sb, t);
        EXPECT_NEAR(FindEllipticAngle(&p, &sa, &sb), t, 1e-13);
    }
    KxVECTOR pts[7];
    KxVEllipse(pts, 7, &c, &sa, &sb);
    // Point i of n lies at parameter 2 * PI * i / n. AngleToVec knows no centre, so c is added
    // before comparing.
    AngleToVec(&p, &sa, &sb, 2 * 3 * PI / 7);
    EXPECT_TRUE(VecNear(pts[3], *VFAdd(&p, &c)));
}

TEST(Ellipse, PrincipalAxes) {
    KxVECTOR a = V(2, 0, 0), b = V(0, 1, 0), d1, d2;
    KxOrthSys2(&d1, &d2, &a, &b);
    EXPECT_TRUE(VecNear(d1, V(2, 0, 0)));
    EXPECT_TRUE(VecNear(d2, V(0, 1, 0)));
    a = V(1, 0, 0);
    b = V(0, 2, 0);
    // The longer axis comes first, and the outputs may be the inputs. Swapping alone would reverse
    // the orientation, so the second axis is negated: (0, 2, 0) x (-1, 0, 0) still points to +z.
    KxOrthSys2(&a, &b, &a, &b);
    EXPECT_TRUE(VecNear(a, V(0, 2, 0)));
    EXPECT_TRUE(VecNear(b, V(-1, 0, 0)));

    // Skewed conjugate diameters (2, 0, 0) and (1, 1, 0): the semi-axes are
    // the singular values 2.28824561 and 0.87403205 of [[2, 1], [0, 1]]
    // (NumPy); the bisection finds them to its 1e-4 tolerance.
    a = V(2, 0, 0);
    b = V(1, 1, 0);
    KxOrthSys2(&d1, &d2, &a, &b);
    EXPECT_NEAR(VLen(&d1), 2.28824561, 1e-3);
    EXPECT_NEAR(VLen(&d2), 0.87403205, 1e-3);
    EXPECT_NEAR(PMul(&d1, &d2), 0, 1e-12);
    KxVECTOR n1, n2;
    EXPECT_GT(PMul(VCross(&n1, &d1, &d2), VCross(&n2, &a, &b)), 0);
    // The radius is flat at its extremes, so its 1e-4 tolerance leaves the
    // direction of the axis within about 1e-2 radians.
    KxVECTOR dir = d1, axis = V(0.97324899, 0.22975292, 0);
    // An axis is determined only up to its sign, so the absolute cosine is compared.
    EXPECT_LT(std::acos(AbsCos(&dir, &axis)), 1e-2);
}

TEST(Ellipse, OrthogonalisedAxisTriple) {
    KxVECTOR axes[3] = {V(1, 0.2, 0), V(0.3, 1, 0.1), V(0, -0.2, 2)};
    KxVECTOR *third = KxOrthSys3(axes);
    EXPECT_EQ(third, &axes[2]);
    EXPECT_NEAR(PMul(&axes[0], &axes[1]), 0, 1e-12);
    EXPECT_NEAR(PMul(&axes[0], &axes[2]), 0, 1e-12);
    EXPECT_NEAR(PMul(&axes[1], &axes[2]), 0, 1e-12);
    // A triple that is already orthogonal must come back as it is, with its lengths 3, 2 and 1 and
    // not normalised.
    KxVECTOR orth[3] = {V(0, 3, 0), V(2, 0, 0), V(0, 0, -1)};
    KxOrthSys3(orth);
    EXPECT_TRUE(VecNear(orth[0], V(0, 3, 0)));
    EXPECT_TRUE(VecNear(orth[1], V(2, 0, 0)));
    EXPECT_TRUE(VecNear(orth[2], V(0, 0, -1)));
}

TEST(Angles, ArithmeticModuloAFullTurn) {
    // KxAngleDiv reduces to the range from -PI up to but not including PI. KxAngleMod is the rest,
    // a multiple of the full turn: 3 * PI splits into -PI and 4 * PI.
    EXPECT_EQ(KxAngleDiv(PI), -PI);
    EXPECT_EQ(KxAngleDiv(-PI), -PI);
    EXPECT_EQ(KxAngleMod(3 * PI), 4 * PI);
    EXPECT_EQ(KxAngleMod(0.5), 0);
    // The second angle is shifted by full turns to come closest to the first. For 0.5 near 10 the
    // candidates are 6.78 and 13.07, and 13.07 is nearer.
    EXPECT_EQ(KxNearestAngle(10, 0.5), 13.066370614359172);
    EXPECT_EQ(KxNearestAngle(3, -3), 2 * PI - 3);
    EXPECT_EQ(KxNearestAngle(-3, 3), 3 - 2 * PI);
    // The distance goes the short way round: 3 and -3 are 6 apart directly but about 0.283 across
    // the cut at PI.
    EXPECT_EQ(KxAngleDist(3, -3), 2 * PI - 6);
    EXPECT_EQ(KxAngleDist(0.25, 1), 0.75);
    EXPECT_EQ(KxAngleDist(-PI, PI), 0);
}

} // namespace
