// Heading, pitch and bank, the decomposed form of a matrix and quaternions.
#include "geomtest.h"

#include <cstdlib>
#include <random>

namespace {

// Checks conversions between rotation matrices, heading-pitch-bank angles, quaternions, axis with
// angle, and the decomposed form KxMXINTUI. Fixed cases pin signs, tie-breaks and the results for
// degenerate input, while seeded random cases convert one way and back. Frame and Angles link the
// angles to matrices: the first puts the three axes into the columns, the second reads those
// columns back. One rotation can have several descriptions, so many round trips compare rebuilt
// matrices, or quaternions through SameRotation, rather than raw numbers.
const double PI = 3.141592653589793;
const double R2 = 0.7071067811865476;

KxMATRIX Frame(double h, double p, double b) {
    KxVECTOR x, y, z;
    KxHPBToXYZ(&x, &y, &z, h, p, b);
    KxMATRIX m;
    KxMxSpace(&m, VIdentityO(), &x, &y, &z);
    return m;
}

// The result packs heading, pitch and bank into x, y and z, in the order in which Frame takes
// them.
KxVECTOR Angles(const KxMATRIX &m) {
    KxVECTOR x = Column(m, 0), y = Column(m, 1), z = Column(m, 2), a;
    KxHPBFromXYZ(&x, &y, &z, &a.x, &a.y, &a.z);
    return a;
}

// Same rotation: q and -q describe one rotation.
::testing::AssertionResult SameRotation(const KxQUATERNION &a, const KxQUATERNION &b, double tol) {
    // Unit quaternions of one rotation either coincide, so the difference vanishes, or are
    // opposite, so the sum vanishes. For (0, 0, -R2, R2) and (0, 0, R2, -R2) the sum is zero while
    // the difference has length 2.
    KxVECTOR4 diff, sum;
    V4Sub(&diff, &a, &b);
    V4Add(&sum, &a, &b);
    if (V4Len(&diff) <= tol || V4Len(&sum) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", "
           << b.y << ", " << b.z << ", " << b.w << ")";
}

TEST(HPB, AxesOfSimpleAngles) {
    // Each row turns one angle by a quarter, which fixes its sense: heading takes z to +x, pitch
    // takes z to -y, and bank takes x to -y. The tolerance of 1e-16 leaves room for the cosine of
    // the rounded PI / 2, about 6e-17.
    struct {
        KxVECTOR hpb, x, y, z;
    } cases[] = {
        {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)},
        {V(PI / 2, 0, 0), V(0, 0, -1), V(0, 1, 0), V(1, 0, 0)},
        {V(0, PI / 2, 0), V(1, 0, 0), V(0, 0, 1), V(0, -1, 0)},
        {V(0, 0, PI / 2), V(0, -1, 0), V(1, 0, 0), V(0, 0, 1)},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(AxesOf(KxHPBToXYZ, c.hpb, c.x, c.y, c.z, 1e-16));
}

TEST(HPB, AnglesOfAFrame) {
    EXPECT_TRUE(VecNear(Angles(Frame(0.3, -0.4, 0.5)), V(0.3, -0.4, 0.5), 1e-15));
    // At a vertical pitch, heading and bank turn about the same line, so only their combination is
    // determined. The heading is expected to be exactly 0 here.
    KxMATRIX up = Frame(0, -PI / 2, 0);
    KxVECTOR a = Angles(up);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, -PI / 2);
    KxVECTOR x = V(1, 0, 0), z = V(0, 1, 0), b;
    KxHPBFromXYZ(&x, nullptr, &z, &b.x, &b.y, &b.z); // Y is not read
    EXPECT_TRUE(VecNear(b, V(0, -PI / 2, 0)));
}

TEST(HPB, HeadingAndPitchOfDirections) {
    struct {
        KxVECTOR d;
        double h, p;
    } cases[] = {
        {V(0, 0, -1), PI, 0},
        {V(-1, 0, 0), -PI / 2, 0},
        {V(0, 0, 0), 0, PI / 2},
        {V(0, 5, 0), 0, -PI / 2},
        {V(1, -0.5, 1), PI / 4, PI / 6},
        {V(1e-10, 1 + 1e-15, 1), 0, -PI / 2},
        {V(3, 0, 3), PI / 4, 0},
    };
    for (const auto &c : cases) {
        // The start value 99 is no expected heading, so a call that leaves h unwritten fails the
        // check.
        double h = 99;
        double p = KxDirToHP(&h, &c.d);
        EXPECT_NEAR(h, c.h, 1e-15) << c.d.x << " " << c.d.y << " " << c.d.z;
        EXPECT_NEAR(p, c.p, 1e-15) << c.d.x << " " << c.d.y << " " << c.d.z;
    }
    KxVECTOR d;
    KxHPToDir(&d, 0.7, -0.2);
    double h, p = KxDirToHP(&h, &d);
    EXPECT_NEAR(h, 0.7, 1e-15);
    EXPECT_NEAR(p, -0.2, 1e-15);
}

TEST(HPB, NearestEquivalentAngles) {
    // The headings 3 and -3 are 6 apart, more than half a turn. Taking one turn off gives 3 - 2
    // PI, about -3.283, which is only 0.283 from the reference; the first argument is changed in
    // place.
    KxVECTOR t = V(3, 0, 0), r = V(-3, 0, 0);
    KxChooseNearestHPB(&t, &r);
    EXPECT_EQ(t.x, 3 - 2 * PI);
    EXPECT_EQ(t.y, 0);
    // Whole turns alone can't bring this triple close. Adding PI to heading and bank and replacing
    // pitch p by PI - p leaves the frame unchanged: (0, PI - 0.1, PI) becomes (PI, 0.1, 2 PI), and
    // a full turn off the bank gives the reference.
    t = V(0, PI - 0.1, PI);
    r = V(PI, 0.1, 0);
    KxChooseNearestHPB(&t, &r);
    EXPECT_TRUE(VecNear(t, V(PI, 0.1, 0), 1e-15));
    // The equivalent triple describes the same frame.
    KxMATRIX a = Frame(0, PI - 0.1, PI), b = Frame(t.x, t.y, t.z);
    EXPECT_TRUE(MatNear(a, b, 1e-15));
}

TEST(Intui, IdentityAndMirror) {
    KxMATRIX m = Identity(), back;
    KxMXINTUI f;
    KxMxToIntui(&f, &m, nullptr);
    KxMXINTUI id;
    KxMxIntuiIdentity(&id);
    for (const KxVECTOR4 *r : {&f.pos, &f.scale, &f.hpb, &f.skew})
        EXPECT_TRUE(
            VecNear(V(r->x, r->y, r->z), V((r == &f.scale), (r == &f.scale), (r == &f.scale))));
    EXPECT_EQ(id.scale.y, 1);
    EXPECT_EQ(id.skew.z, 0);

    // Negating the z axis makes the matrix a mirror, which no heading, pitch and bank can express.
    // The decomposition keeps the z scale at +1 and records the flip as a skew.y of PI, so code
    // that looks for a mirror in the sign of the scale won't find it here.
    m.m[2][2] = -1;
    KxMxToIntui(&f, &m, nullptr);
    EXPECT_TRUE(VecNear(V(f.hpb.x, f.hpb.y, f.hpb.z), V(0, 0, 0)));
    EXPECT_EQ(f.skew.x, 0);
    EXPECT_EQ(f.skew.y, PI);
    EXPECT_EQ(f.scale.z, 1);
    KxMxFromIntui(&back, &f);
    EXPECT_TRUE(MatNear(back, m, 1e-15));
}

TEST(Intui, FourthElementsAreNeverTouched) {
    KxMXINTUI f;
    // The four members are four-element vectors of which the form uses x, y and z. The marker 42
    // shows that both calls below leave w to the caller.
    f.pos.w = f.scale.w = f.hpb.w = f.skew.w = 42;
    KxMxIntuiIdentity(&f);
    KxMATRIX m = Frame(0.1, 0.2, 0.3);
    KxMxToIntui(&f, &m, nullptr);
    EXPECT_EQ(f.pos.w + f.scale.w + f.hpb.w + f.skew.w, 4 * 42);
}

TEST(Intui, PreviousFormKeepsAnglesNearby) {
    KxMATRIX m;
    KxVECTOR y = V(0, 1, 0);
    // KxMxRotate about +y turns against the sense of heading, hence the negative angle for heading
    // 3.
    KxMxRotate(&m, -3, VIdentityO(), &y); // heading 3
    KxMXINTUI prev, f;
    KxMxIntuiIdentity(&prev);
    // Heading 3 read from the matrix is more than half a turn from -3, so the previous form pulls
    // it to 3 - 2 PI. The second call, with a null previous form, returns plain 3.
    prev.hpb.x = -3;
    KxMxToIntui(&f, &m, &prev);
    EXPECT_NEAR(f.hpb.x, 3 - 2 * PI, 1e-15);
    KxMxToIntui(&f, &m, nullptr);
    EXPECT_NEAR(f.hpb.x, 3, 1e-15);
}

TEST(Intui, ZeroFirstColumnTakesThePreviousAxis) {
    KxMXINTUI prev, f;
    KxMxIntuiIdentity(&prev);
    prev.hpb.x = 0.2;
    prev.hpb.y = 0.1;
    prev.hpb.z = 0.3;
    prev.skew.x = 0.05;
    prev.skew.y = 0.4;
    prev.skew.z = -0.2;
    // The matrix uses the previous form's own angles, so its remaining y and z columns agree with
    // that form.
    KxMATRIX m = Frame(0.2, 0.1, 0.3);
    // A zero column has length 0 and no direction, so the skew can't be found from the matrix. The
    // exact comparisons below require all three skew values of the previous form.
    m.m[0][0] = m.m[1][0] = m.m[2][0] = 0;
    KxMxToIntui(&f, &m, &prev);
    EXPECT_EQ(f.scale.x, 0);
    EXPECT_EQ(f.skew.x, 0.05);
    EXPECT_EQ(f.skew.y, 0.4);
    EXPECT_EQ(f.skew.z, -0.2);
    EXPECT_TRUE(VecNear(V(f.hpb.x, f.hpb.y, f.hpb.z), V(0.2, 0.1, 0.3), 1e-15));
    KxMxToIntui(&f, &m, nullptr); // without a previous form: unit x
    EXPECT_EQ(f.skew.x, 0);
    EXPECT_EQ(f.skew.y, 0);
}

TEST(Intui, OrthonormalisedSpace) {
    // The columns are (2, 0, 0), (1, 3, 0) and (0, 0, -1). The first is normalised, the second
    // loses its part along the first and becomes (0, 1, 0), and the third ends as their cross
    // product (0, 0, 1), which removes the mirroring. The translation stays, and the last row is
    // reset to 0 0 0 1.
    KxMATRIX m = Mat({2, 1, 0, 7, 0, 3, 0, 8, 0, 0, -1, 9, 1, 2, 3, 4});
    KxMxIntuiSpace(&m);
    KxMATRIX want = Mat({1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1});
    EXPECT_TRUE(MatNear(m, want, 1e-15));
    // Second column along the first: the third column decides.
    m = Mat({0, 0, 1, 0, 0, 0, 0, 0, 2, 5, 0, 0, 0, 0, 0, 1});
    KxMxIntuiSpace(&m);
    // The first column is (0, 0, 1) and the third (1, 0, 0). The second is then third cross first,
    // (0, -1, 0), which keeps the system right-handed.
    want = Mat({0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_TRUE(MatNear(m, want, 1e-15));
    // Only the first column: the horizontal perpendicular.
    m = Mat({0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 1});
    KxMxIntuiSpace(&m);
    // From the first column (0, 0, 1) alone, the second becomes the horizontal (1, 0, 0) and the
    // third their cross product (0, 1, 0).
    want = Mat({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_TRUE(MatNear(m, want, 1e-15));
}

TEST(Quaternion, AxisAngleAndMatrix) {
    KxQUATERNION q;
    KxVECTOR z = V(0, 0, 1);
    KxAxAngleToQ(&q, &z, PI / 2);
    EXPECT_TRUE(SameRotation(q, {0, 0, -R2, R2}, 2e-16));
    // SameRotation accepts both signs, so this pins which one is produced: the vector part is the
    // negated axis times sin(angle / 2), with w positive.
    EXPECT_LT(q.z, 0);
    KxMATRIX m, r;
    KxQToMatrix(&q, &m);
    KxMxRotate(&r, PI / 2, VIdentityO(), &z);
    EXPECT_TRUE(MatNear(m, r, 1e-15));

    KxMxIdentity(&m);
    KxMatrixToQ(&q, &m);
    EXPECT_TRUE(VecNear(V(q.x, q.y, q.z), V(0, 0, 0)));
    EXPECT_EQ(q.w, 1);
    // The diagonal 1, -1, -1 is a half turn about x, for which w is cos(PI / 2) = 0. The vector
    // part must then come from the diagonal, not from a division by w.
    m.m[1][1] = m.m[2][2] = -1;
    KxMatrixToQ(&q, &m);
    EXPECT_TRUE(VecNear(V(q.x, q.y, q.z), V(1, 0, 0)));
    EXPECT_EQ(q.w, 0);
}

TEST(Quaternion, AxisAndAngleBack) {
    struct {
        KxVECTOR axis;
        double angle;
        KxVECTOR axis_back;
        double angle_back;
    } cases[] = {
        {V(0, 0, 1), 1.2, V(0, 0, 1), 2 * PI + 1.2},
        {V(0, 0, -1), 1.2, V(0, 0, 1), -1.2},
        {V(0, 0, 0), 0, V(0, 0, 0), 0},
        {V(R2, -R2, 0), 0.5, V(-R2, R2, 0), -0.5}, // x and y tie: y decides
    };
    for (const auto &c : cases) {
        KxQUATERNION q;
        KxAxAngleToQ(&q, &c.axis, c.angle);
        KxVECTOR axis;
        EXPECT_NEAR(KxQToAxAngle(&q, &axis), c.angle_back, 1e-15);
        EXPECT_TRUE(VecNear(axis, c.axis_back, 2e-16));
    }
    KxQUATERNION one = {0, 0, 0, 1};
    KxVECTOR axis;
    EXPECT_EQ(KxQToAxAngle(&one, &axis), 0);
    EXPECT_TRUE(VecNear(axis, V(0, 0, 0)));
}

// Rotations below 2 acos(0.9999), about 1.6 degrees, used to come back as
// the angle 0 or 2 pi: the rotation was lost.
TEST(Quaternion, SmallRotationsSurviveAxisAndAngle) {
    KxVECTOR u = V(0.48, 0.6, 0.64);
    // At 1e-12 the cosine of half the angle rounds to exactly 1, so w holds no trace of the
    // rotation and the angle has to come from the vector part.
    for (double angle : {0.02, 1e-3, -1e-6, 1e-12}) {
        KxQUATERNION q, back;
        KxAxAngleToQ(&q, &u, angle);
        KxVECTOR axis;
        double a = KxQToAxAngle(&q, &axis);
        // The axis may come back reversed, so only the absolute cosine is compared. Rebuilding the
        // quaternion then checks that axis and angle belong together.
        EXPECT_NEAR(AbsCos(&axis, &u), 1, 1e-15) << angle;
        KxAxAngleToQ(&back, &axis, a);
        EXPECT_TRUE(SameRotation(back, q, 1e-15)) << angle;
    }
}

// Near a half turn the trace term vanishes; dividing by it used to magnify
// the rounding of the matrix elements (a heading near pi lost most digits).
TEST(Quaternion, NearHalfTurnsKeepTheirDigits) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 40; i++) {
        KxVECTOR axis = V(u(rng), u(rng), u(rng));
        KxMATRIX m, back;
        // The angles cycle through PI, PI - 1e-9 and PI - 2e-9, so both the exact half turn and
        // its close neighbours are reached.
        KxMxRotate(&m, PI - 1e-9 * (i % 3), VIdentityO(), &axis);
        KxQUATERNION q;
        KxMatrixToQ(&q, &m);
        KxQToMatrix(&q, &back);
        EXPECT_TRUE(MatNear(back, m, 1e-15)) << "case " << i;
    }
}

TEST(Quaternion, AnglesRoundTripAndNormalise) {
    // The pitch lies within a quarter turn of level, and heading and bank within half a turn of
    // zero, so the same triple comes back and not an equivalent one.
    KxVECTOR hpb = V(2.5, 1.0, -2.9), back;
    KxQUATERNION q;
    KxHPBToQ(&q, &hpb);
    KxQToHPB(&q, &back);
    EXPECT_TRUE(VecNear(back, hpb, 1e-14));
    // A quaternion of length 3 has to give the same angles. The length check shows that KxQToHPB
    // normalises the caller's quaternion in place.
    V4FMul(&q, 3);
    KxQToHPB(&q, &back);
    EXPECT_NEAR(V4Len(&q), 1, 1e-15);
    EXPECT_TRUE(VecNear(back, hpb, 1e-14));

    KxVECTOR axis, hpb2;
    double a = KxHPBToAxAngle(&axis, &hpb);
    KxVECTOR scaled;
    VMul(&scaled, 4, &axis);
    KxAxAngleToHPB(&hpb2, &scaled, a);
    EXPECT_TRUE(VecNear(scaled, axis, 1e-15)); // the caller's axis is normalised
    EXPECT_TRUE(VecNear(hpb2, hpb, 1e-14));
}

TEST(Quaternion, SelfTestOnlyAdvancesRand) {
    std::srand(5);
    const int first = std::rand();
    // Seeding again makes the next number equal to first unless KxTestQ draws from the shared
    // generator. Callers that depend on a rand sequence must therefore seed after the self test.
    std::srand(5);
    EXPECT_TRUE(KxTestQ());
    EXPECT_NE(std::rand(), first);
}

// Round trips over random rotations away from the singular pitches.
class RoundTrip : public ::testing::Test {
  protected:
    // Google Test builds a new fixture for each test, so each one starts from this seed and its
    // cases don't depend on which other tests ran.
    std::mt19937_64 rng{2024};
    std::uniform_real_distribution<double> u{-1, 1};

    // A rotation from a random unit quaternion; its view direction keeps at
    // least 0.05 radians from vertical.
    KxMATRIX RandomRotation() {
        for (;;) {
            KxQUATERNION q = {u(rng), u(rng), u(rng), u(rng)};
            // Near-zero quadruples are drawn again, since their direction would be dominated by
            // rounding.
            if (V4Norm(&q) < 0.1) continue;
            KxMATRIX m;
            KxQToMatrix(&q, &m);
            // Element [1][2] is the height of the z axis, which is minus the sine of the pitch.
            // Keeping it below cos(0.05), about 0.99875, holds the pitch 0.05 away from a quarter
            // turn, where heading and bank can't be told apart.
            if (std::fabs(m.m[1][2]) < std::cos(0.05)) return m;
        }
    }
};

TEST_F(RoundTrip, MatrixToAnglesAndBack) {
    for (int i = 0; i < 200; i++) {
        KxMATRIX m = RandomRotation();
        KxVECTOR a = Angles(m);
        // The angles come from acos, which loses digits near 0 and pi: a
        // bank of size b is known to about 1e-16 / b.
        EXPECT_TRUE(MatNear(Frame(a.x, a.y, a.z), m, 1e-12)) << "case " << i;
        EXPECT_TRUE(VecNear(Angles(Frame(a.x, a.y, a.z)), a, 1e-12)) << "case " << i;
    }
}

TEST_F(RoundTrip, MatrixToQuaternionAndBack) {
    for (int i = 0; i < 200; i++) {
        KxMATRIX m = RandomRotation(), back;
        if (i % 4 == 0) {
            // Near half turns reach the branches on the diagonal elements.
            KxVECTOR axis = V(u(rng), u(rng), u(rng));
            // The angle lies between PI - 0.002 and PI, so w is at most about 0.001.
            KxMxRotate(&m, PI - 1e-3 * (1 + u(rng)), VIdentityO(), &axis);
        }
        KxQUATERNION q;
        KxMatrixToQ(&q, &m);
        EXPECT_NEAR(V4Len(&q), 1, 1e-15);
        KxQToMatrix(&q, &back);
        EXPECT_TRUE(MatNear(back, m, 1e-14)) << "case " << i;
    }
}

TEST_F(RoundTrip, MatrixToDecomposedFormAndBack) {
    int used = 0;
    for (int i = 0; i < 200; i++) {
        // An affine matrix with independent columns: rotation, skew, scale
        // (sometimes mirrored), translation.
        KxMATRIX m = RandomRotation(), s = Identity();
        s.m[0][1] = 0.5 * u(rng);
        s.m[0][2] = 0.5 * u(rng);
        s.m[1][2] = 0.5 * u(rng);
        KxMxConcatScale(&s, 0.2 + 3 * std::fabs(u(rng)), 0.2 + 3 * std::fabs(u(rng)),
                        (i % 3 ? 1 : -1) * (0.2 + 3 * std::fabs(u(rng))));
        // The product applies s first and the rotation second. The translation is written
        // afterwards, so the rotation doesn't change it.
        KxMxFConcat(&m, &s);
        m.m[0][3] = 10 * u(rng);
        m.m[1][3] = 10 * u(rng);
        m.m[2][3] = 10 * u(rng);
        KxMXINTUI f, f2;
        KxMxToIntui(&f, &m, nullptr);
        // RandomRotation limits only the pitch of the rotation it returns, so the angles of the
        // form itself are tested here. Near a quarter turn the split into single angles is poorly
        // determined.
        if (std::fabs(f.hpb.y) > PI / 2 - 0.05 || std::fabs(f.skew.z) > PI / 2 - 0.05) continue;
        used++;
        KxMATRIX back;
        KxMxFromIntui(&back, &f);
        EXPECT_TRUE(MatNear(back, m, 1e-12)) << "case " << i;
        // With a previous form the angles may differ by whole turns or be
        // the equivalent triple, but the matrix is the same.
        KxMXINTUI prev = f;
        // The previous heading is moved a whole turn up or down plus 0.01, so returning the plain
        // heading would miss it by about 2 PI. The result has to lie within half a turn of it.
        prev.hpb.x += 2 * PI * (i % 2 ? 1 : -1) + 0.01;
        KxMxToIntui(&f2, &m, &prev);
        EXPECT_LT(std::fabs(f2.hpb.x - prev.hpb.x), PI + 1e-12);
        KxMxFromIntui(&back, &f2);
        EXPECT_TRUE(MatNear(back, m, 1e-12)) << "case " << i;
    }
    // Skipped cases check nothing, so a decomposition that kept giving near-singular angles could
    // pass unnoticed without this minimum.
    EXPECT_GT(used, 150);
}

} // namespace
