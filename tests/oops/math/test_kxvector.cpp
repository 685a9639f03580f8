// 3- and 4-component vectors.
#include "geomtest.h"

#include <cfloat>
#include <limits>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

TEST(Vector, SubtractionTakesFromThenTo) {
    KxVECTOR a = V(1, 2, 3), b = V(4, 6, 8), d;
    // The second operand is the start and the third the end: the result is b - a. VFSub works the
    // other way and subtracts b from its destination, while VSubF replaces the destination by b
    // minus it.
    EXPECT_TRUE(VecNear(*VSub(&d, &a, &b), V(3, 4, 5)));
    KxVECTOR f = a;
    EXPECT_TRUE(VecNear(*VFSub(&f, &b), V(-3, -4, -5)));
    f = a;
    EXPECT_TRUE(VecNear(*VSubF(&f, &b), V(3, 4, 5)));
    KxVECTOR4 a4 = {1, 2, 3, 4}, b4 = {4, 6, 8, 5}, d4;
    V4Sub(&d4, &a4, &b4);
    EXPECT_EQ(d4.w, 1);
    EXPECT_EQ(d4.x, 3);
}

TEST(Vector, DestinationMayBeASource) {
    const KxVECTOR a = V(1.5, -2, 7), b = V(0.25, 3, -1);
    // Each component of a cross product needs two components of both inputs. Writing straight into
    // an aliased destination would spoil the later ones, so both operand positions are tried.
    KxVECTOR expect, d = a;
    VCross(&expect, &a, &b);
    EXPECT_TRUE(VecNear(*VCross(&d, &d, &b), expect));
    d = b;
    EXPECT_TRUE(VecNear(*VCross(&d, &a, &d), expect));
    KxVECTOR ta = a, tb = b;
    VInterpolate(&ta, 0.5, &ta, &tb);
    EXPECT_TRUE(VecNear(ta, V(0.875, 0.5, 3)));
}

TEST(Vector, NormalisationAndItsZeroRule) {
    KxVECTOR v = V(0, 0, 0);
    // The two normalisers differ for a zero vector: VNorm turns it into the x axis, TNorm leaves
    // it zero. Both return 0, so callers can detect the case.
    EXPECT_EQ(VNorm(&v), 0);
    EXPECT_TRUE(VecNear(v, V(1, 0, 0)));
    v = V(0, 0, 0);
    EXPECT_EQ(TNorm(&v), 0);
    EXPECT_TRUE(VecNear(v, V(0, 0, 0)));
    v = V(0, 3, 4);
    EXPECT_EQ(VNorm(&v), 5);
    EXPECT_TRUE(VecNear(v, V(0, 0.6, 0.8)));
    // A length of exactly the smallest normal counts as zero: x becomes 1,
    // y and z keep their negligible values.
    v = V(0, DBL_MIN, 0);
    EXPECT_EQ(VNorm(&v), DBL_MIN);
    EXPECT_TRUE(VecNear(v, V(1, DBL_MIN, 0)));
    KxVECTOR4 v4 = {0, 0, 0, 0};
    EXPECT_EQ(V4Norm(&v4), 0);
    EXPECT_EQ(v4.x, 1);
    v4 = {1, 1, 1, 1};
    EXPECT_EQ(V4Norm(&v4), 2);
    EXPECT_EQ(v4.w, 0.5);
}

// Squares of very large or very small components overflow or underflow; the
// length and the direction must survive both.
TEST(Vector, NormalisationAtExtremeMagnitudes) {
    struct Case {
        KxVECTOR v;
        double len;
        KxVECTOR unit;
    } cases[] = {
        {V(3e200, 4e200, 0), 5e200, V(0.6, 0.8, 0)},
        {V(0, -3e-170, 4e-170), 5e-170, V(0, -0.6, 0.8)},
        {V(0, 1e-170, 0), 1e-170, V(0, 1, 0)},
        {V(DBL_MAX, DBL_MAX, 0), INF, V(M_SQRT1_2, M_SQRT1_2, 0)},
    };
    for (const Case &c : cases) {
        KxVECTOR v = c.v;
        EXPECT_DOUBLE_EQ(VLen(&v), c.len);
        EXPECT_DOUBLE_EQ(VNorm(&v), c.len);
        EXPECT_TRUE(VecNear(v, c.unit, 4e-16));
        // With w = 0 the four-component length equals the three-component one, so the same
        // expectations apply.
        KxVECTOR4 v4 = {c.v.x, c.v.y, c.v.z, 0};
        EXPECT_DOUBLE_EQ(V4Norm(&v4), c.len);
        EXPECT_TRUE(VecNear(V(v4.x, v4.y, v4.z), c.unit, 4e-16));
    }
    // Subnormal vectors are below the zero threshold however they are summed.
    KxVECTOR tiny = V(0, 4e-320, 0);
    EXPECT_LE(VNorm(&tiny), DBL_MIN);
    EXPECT_EQ(tiny.x, 1);
}

TEST(Vector, NormalisationKeepsNaNVisible) {
    // A NaN length is neither above nor below the zero threshold. A test written as "not greater
    // than" would treat it as zero and hide the NaN behind a unit vector.
    for (KxVECTOR v : {V(NaN, 0, 0), V(0, NaN, 2), V(INF, NaN, 0)}) {
        KxVECTOR n = v;
        EXPECT_TRUE(std::isnan(VNorm(&n)));
        EXPECT_TRUE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
        // The other components must not turn into NaN either. Dividing by the NaN length would do
        // that, since 0 / NaN is NaN, so no such division may happen.
        EXPECT_EQ(std::isnan(n.x), std::isnan(v.x)); // x was not replaced by 1
        n = v;
        EXPECT_TRUE(std::isnan(TNorm(&n)));
    }
    KxVECTOR4 v4 = {NaN, 0, 0, 0};
    EXPECT_TRUE(std::isnan(V4Norm(&v4)));
    EXPECT_TRUE(std::isnan(v4.x));
}

TEST(Vector, CrossProducts) {
    KxVECTOR d, a = V(1, 2, 3), b = V(2, 4, 6);
    // Parallel inputs give the zero vector, as with TNorm, and not the x axis that VNorm would
    // supply.
    EXPECT_TRUE(VecNear(*NormCross(&d, &a, &b), V(0, 0, 0)));
    a = V(2, 0, 0);
    b = V(0, 0, 5);
    EXPECT_TRUE(VecNear(*NormCross(&d, &a, &b), V(0, -1, 0)));

    KxVECTOR4 p = {1, 0, 0, 0}, q = {0, 1, 0, 0}, r = {0, 0, 1, 0}, d4;
    // The four-component product takes three vectors and is perpendicular to each. The x, y and z
    // unit vectors fix its sign: the result points to -w.
    V4Cross(&d4, &p, &q, &r);
    EXPECT_TRUE(VecNear(V(d4.x, d4.y, d4.z), V(0, 0, 0)));
    EXPECT_EQ(d4.w, -1);
    p = {1, -2, 0.5, 3};
    q = {0.25, 4, -1, 2};
    r = {-3, 1, 2, -0.5};
    V4Cross(&d4, &p, &q, &r);
    for (const KxVECTOR4 *s : {&p, &q, &r})
        EXPECT_NEAR(P4Mul(&d4, s), 0, 1e-12);
}

// The products of a difference of products must be rounded separately: a
// fused multiply-add would give -2^-40 + 2^-60 or -2^-40 - 2^-69 here.
TEST(Vector, CrossProductIsNotContracted) {
    // The exact products are 1 + 2^-29 + 2^-60 and 1 + 2^-29 + 2^-40 + 2^-69. Rounding each to a
    // double drops the 2^-60 and 2^-69 terms, which leaves exactly -2^-40.
    KxVECTOR a = V(0, 1 + 0x1p-30, 1 + 0x1p-29), b = V(0, 1 + 0x1p-40, 1 + 0x1p-30), d;
    VCross(&d, &a, &b);
    EXPECT_EQ(d.x, -0x1p-40);
}

TEST(Vector, ComponentWiseDivisionFixesZeroDivisors) {
    KxVECTOR a = V(0, 2, 0), b = V(5, 6, 7), d;
    // The divisor is the second argument, and its zeros are replaced by 1 in the caller's own
    // vector: a changes from (0, 2, 0) to (1, 2, 1).
    CDiv(&d, &a, &b);
    EXPECT_TRUE(VecNear(a, V(1, 2, 1)));
    EXPECT_TRUE(VecNear(d, V(5, 3, 7)));
    // The other divisions are not guarded.
    KxVECTOR v = V(1, -1, 0);
    VFDiv(&v, 0);
    EXPECT_EQ(v.x, INF);
    EXPECT_EQ(v.y, -INF);
    EXPECT_TRUE(std::isnan(v.z));
}

TEST(Vector, ToleranceComparisonsAtExactlyEps) {
    // These values are exact in binary, so the difference of a and b is exactly 0.5. VAEq asks for
    // less than eps and VCompare for more, so at eps both are false and neither is the negation of
    // the other.
    KxVECTOR a = V(1, 0, 0), b = V(1.5, 0, 0), c = V(1.25, 0, 0);
    EXPECT_FALSE(VAEq(&a, &b, 0.5));
    EXPECT_FALSE(VCompare(&a, &b, 0.5));
    EXPECT_TRUE(VAEq(&a, &c, 0.5));
    EXPECT_FALSE(VCompare(&a, &c, 0.5));
    EXPECT_TRUE(VCompare(&a, &b, 0.25));
    KxVECTOR4 a4 = {0, 0, 0, 1}, b4 = {0, 0, 0, 1.5};
    EXPECT_FALSE(V4AEq(&a4, &b4, 0.5));
    EXPECT_FALSE(V4Cmp(&a4, &b4, 0.5));
    EXPECT_TRUE(V4Cmp(&a4, &b4, 0.25));
    KxVECTOR z = V(0, 0, 0), nz = V(-0.0, 0, 0);
    EXPECT_TRUE(VEq(&z, &nz));
}

TEST(Vector, LargestAndSmallestComponent) {
    // Components are compared by magnitude, and a tie goes to the higher index: (3, -3, 1) has its
    // largest at 1, and (2, 2, 2) gives 2 for both.
    struct {
        KxVECTOR v;
        int max, min;
    } cases[] = {
        {V(3, -3, 1), 1, 2}, {V(2, 2, 2), 2, 2},    {V(0, 0, 5), 2, 1},
        {V(-7, 1, 2), 0, 1}, {V(1, -9, 0.5), 1, 2}, {V(4, 4, -1), 1, 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VMaxComp(&c.v), c.max) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(VMinComp(&c.v), c.min) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST(Vector, FindVecTypeNamesTheNearlyZeroComponents) {
    // One component left nonzero gives 1, 2 or 4 for x, y or z; one nearly zero gives 32, 16 or 8
    // for x, y or z; none gives 64. The zero vector shares 4 with the z direction. The limit is
    // strict: 9e-9 counts as zero, 1e-8 does not.
    struct {
        KxVECTOR v;
        int type;
    } cases[] = {
        {V(0, 0, 0), 4},   {V(1e-9, 2, 0), 2}, {V(0, -1, 3), 32},   {V(5, 9e-9, 0), 1},
        {V(1, 0, -1), 16}, {V(1, 1, 0), 8},    {V(1, 1e-8, 1), 64}, {V(-1e-9, 1e-9, 7), 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KxFindVecType(&c.v), c.type) << c.v.x << " " << c.v.y;
}

TEST(Vector, InterpolationAndMidpoint) {
    KxVECTOR a = V(0, 0, 0), b = V(4, 8, 12), d;
    EXPECT_TRUE(VecNear(*VInterpolate(&d, 0.25, &a, &b), V(1, 2, 3)));
    // The huge z makes the form a + t (b - a) fail at t = 1: 12 - 1e300 rounds to -1e300, and the
    // sum would be 0 instead of 12.
    a = V(0.1, -3, 1e300);
    EXPECT_TRUE(VecNear(*VInterpolate(&d, 0, &a, &b), a));
    EXPECT_TRUE(VecNear(*VInterpolate(&d, 1, &a, &b), b));
    a = V(1, 2, 3);
    EXPECT_TRUE(VecNear(*VMid(&d, &a, &b), V(2.5, 5, 7.5)));
}

TEST(Vector, ProjectionsOntoAndAwayFromADirection) {
    KxVECTOR u = V(0, 1, 0), v = V(3, 4, 5), d;
    EXPECT_TRUE(VecNear(*VComp(&d, &u, &v), V(0, 4, 0)));
    EXPECT_TRUE(VecNear(*VOrtUnit(&d, &v, &u), V(3, 0, 5)));
    // The direction has length 2, so VOrt must normalise it first, and in a copy, since w is
    // checked afterwards. Using it as it is would give z = 5 - 10 * 2 = -15.
    KxVECTOR w = V(0, 0, 2);
    EXPECT_TRUE(VecNear(*VOrt(&d, &v, &w), V(3, 4, 0)));
    EXPECT_TRUE(VecNear(w, V(0, 0, 2)));
    KxVECTOR zero = V(0, 0, 0); // normalised to (1, 0, 0)
    EXPECT_TRUE(VecNear(*VOrt(&d, &v, &zero), V(0, 4, 5)));
    KxVECTOR4 v4 = {1, 2, 3, 4}, u4 = {0, 0, 0, 1}, d4;
    // The return value is the dot product that was removed, here the whole w component of 4.
    EXPECT_EQ(V4OrtUnit(&d4, &v4, &u4), 4);
    EXPECT_EQ(d4.w, 0);
    EXPECT_EQ(d4.z, 3);
}

TEST(Vector, DirectionTestsAndSwaps) {
    KxVECTOR a = V(1, 2, 0), b = V(-1, 0, 0);
    // CoDir negates a when its dot product with b is negative, here -1. The repeated call finds +1
    // and changes nothing; OppDir does the reverse.
    EXPECT_TRUE(VecNear(*CoDir(&a, &b), V(-1, -2, 0)));
    EXPECT_TRUE(std::signbit(a.z)); // every sign flipped, zeros included
    EXPECT_TRUE(VecNear(*CoDir(&a, &b), V(-1, -2, 0)));
    EXPECT_TRUE(VecNear(*OppDir(&a, &b), V(1, 2, 0)));
    EXPECT_TRUE(VecNear(*OppDir(&a, &b), V(1, 2, 0)));
    VSwap(&a, &b);
    EXPECT_TRUE(VecNear(a, V(-1, 0, 0)));
    EXPECT_TRUE(VecNear(b, V(1, 2, 0)));
    double p = 1, q = 2;
    // The swaps return the value the first argument held before the exchange.
    EXPECT_EQ(FSwap(&p, &q), 1);
    EXPECT_EQ(p, 2);
    int i = 3, j = 4;
    EXPECT_EQ(ISwap(&i, &j), 3);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(j, 3);
}

TEST(Vector, ScalarsAndSharedVectors) {
    KxVECTOR a = V(1, 2, 2), b = V(0, 0, -3);
    EXPECT_EQ(PMul(&a, &b), -6);
    EXPECT_EQ(PFMul(&a), 9);
    EXPECT_EQ(VLen(&a), 3);
    EXPECT_EQ(VDist(&a, &b), std::sqrt(1 + 4 + 25.0));
    EXPECT_DOUBLE_EQ(AbsCos(&a, &b), 2.0 / 3);
    KxVECTOR z = V(0, 0, 0);
    // A zero vector has no direction; the result is defined as 0 instead of 0 / 0.
    EXPECT_EQ(AbsCos(&a, &z), 0);
    EXPECT_TRUE(VecNear(*VIdentityX(), V(1, 0, 0)));
    EXPECT_TRUE(VecNear(*VIdentityY(), V(0, 1, 0)));
    EXPECT_TRUE(VecNear(*VIdentityZ(), V(0, 0, 1)));
    EXPECT_TRUE(VecNear(*VIdentityO(), V(0, 0, 0)));
}

TEST(Vector, HomogeneousConversions) {
    KxVECTOR4 arr[2] = {{2, 4, 6, 2}, {1, 1, 1, 0}};
    // x, y and z are divided by w, while w itself is kept. Nothing guards w = 0, so the second
    // element becomes infinite.
    KxProjectTo3D(arr, 2);
    EXPECT_TRUE(VecNear(V(arr[0].x, arr[0].y, arr[0].z), V(1, 2, 3)));
    EXPECT_EQ(arr[0].w, 2);
    EXPECT_EQ(arr[1].x, INF);
    // Counts of zero or less must do nothing. Another pass over the first element would halve x to
    // 0.5, because its w is still 2.
    KxProjectTo3D(arr, 0);
    KxProjectTo3D(arr, -1);
    EXPECT_EQ(arr[0].x, 1);

    KxVECTOR4 src[2] = {{1, 2, 3, 2}, {-1, 0, 1, 0.5}}, lifted[2];
    // Lifting multiplies x, y and z by w. The copying form must leave src as it was, or the lift
    // in place below would give z = 12 instead of 6.
    KxLiftTo4DCopy(lifted, src, 2);
    EXPECT_EQ(lifted[1].x, -0.5);
    EXPECT_EQ(lifted[1].w, 0.5);
    KxLiftTo4D(src, 2);
    EXPECT_EQ(src[0].z, 6);
    EXPECT_EQ(src[0].w, 2);
    KxVECTOR flat[2];
    // This conversion just drops w. Dividing by it would give (1, 2, 3).
    KxConvertTo3D(flat, src, 2);
    EXPECT_TRUE(VecNear(flat[0], V(2, 4, 6)));
    KxVECTOR4 c;
    KxVECTOR v = V(7, 8, 9);
    V4ClipTo3D(&c, &v);
    EXPECT_EQ(c.w, 1);
    EXPECT_EQ(c.z, 9);
}

TEST(Vector, DebugPrint) {
    KxVECTOR v = V(1, -2.5, 0);
    testing::internal::CaptureStdout();
    KxVPrint(&v);
    // The output has six decimals, single spaces and no newline at the end.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.000000 -2.500000 0.000000");
}

} // namespace
