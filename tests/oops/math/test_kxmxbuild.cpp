// Builders of particular transformation matrices.
#include "geomtest.h"

#include <functional>

namespace {

const double PI = 3.141592653589793;
const double R2 = 0.7071067811865476; // sqrt(1/2)

// Taking centre and axis by value lets the tests pass temporaries, and whatever KxMxRotate does
// through the pointers stays in these local copies.
KxMATRIX Rotation(double angle, KxVECTOR centre, KxVECTOR axis) {
    KxMATRIX m;
    KxMxRotate(&m, angle, &centre, &axis);
    return m;
}

TEST(Builders, RotationTurnsByMinusTheAngle) {
    // Each row turns in about axis by a quarter turn. About z the right-hand rule would carry (1,
    // 0, 0) to (0, 1, 0); the builder must give (0, -1, 0). The last row negates the y axis of the
    // first, which reverses the result.
    struct {
        KxVECTOR axis, in, out;
    } cases[] = {
        {V(0, 1, 0), V(1, 0, 0), V(0, 0, 1)},
        {V(0, 0, 1), V(1, 0, 0), V(0, -1, 0)},
        {V(1, 0, 0), V(0, 1, 0), V(0, 0, -1)},
        {V(0, -1, 0), V(1, 0, 0), V(0, 0, -1)},
    };
    for (const auto &c : cases) {
        KxMATRIX m = Rotation(PI / 2, V(0, 0, 0), c.axis);
        EXPECT_TRUE(VecNear(Apply(m, c.in), c.out, 1e-15));
        EXPECT_TRUE(VecNear(Apply(m, c.axis), c.axis, 1e-15));
    }
    // With the centre at (1, 0, 0) the origin has offset (-1, 0, 0), which a quarter turn about z
    // takes to (0, 1, 0). Adding the centre back gives (1, 1, 0).
    KxMATRIX m = Rotation(PI / 2, V(1, 0, 0), V(0, 0, 1));
    EXPECT_TRUE(VecNear(Apply(m, V(0, 0, 0)), V(1, 1, 0), 1e-15));
    // The length of the axis must not matter: (0, 0, 2) and (0, 0, 1) have to build the same
    // matrix.
    KxMATRIX a = Rotation(0.4, V(1, 2, 3), V(0, 0, 2)), b = Rotation(0.4, V(1, 2, 3), V(0, 0, 1));
    EXPECT_TRUE(KxMxEqual(&a, &b));
    // A zero axis rotates about x.
    a = Rotation(0.4, V(0, 0, 0), V(0, 0, 0));
    b = Rotation(0.4, V(0, 0, 0), V(1, 0, 0));
    EXPECT_TRUE(KxMxEqual(&a, &b));
}

TEST(Builders, Skews) {
    KxMATRIX m;
    KxVECTOR o = V(0, 0, 0), a = V(1, 0, 0), b = V(0, 1, 0);
    // The skew tilts a towards b by the angle and keeps its length: a becomes cos(PI / 4) a +
    // sin(PI / 4) b, while b and the direction outside their plane stay fixed.
    KxMxSkew(&m, PI / 4, &o, &a, &b);
    EXPECT_TRUE(VecNear(Apply(m, a), V(R2, R2, 0), 1e-15));
    EXPECT_TRUE(VecNear(Apply(m, b), b, 1e-15));
    EXPECT_TRUE(VecNear(Apply(m, V(0, 0, 1)), V(0, 0, 1), 1e-15));

    KxVECTOR p0 = V(0, 0, 0), p1 = V(1, 0, 0), p2 = V(1, 1, 0);
    // p0 stays and p1 slides onto the line from p0 to p2. The expected matrix is the shear y' = x
    // + y, so (1, 0, 0) lands on (1, 1, 0).
    KxMxSkew3p(&m, &p0, &p1, &p2);
    KxMATRIX want = Mat({1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_TRUE(MatNear(m, want));
    // With p1 equal to p0 there is no direction to skew, and the result must be the identity
    // rather than a division by zero.
    KxMxSkew3p(&m, &p0, &p0, &p2);
    EXPECT_TRUE(MatNear(m, Identity()));
    KxVECTOR p3 = V(3, 0, 0);
    KxMxSkew3p(&m, &p0, &p1, &p3); // collinear
    EXPECT_TRUE(MatNear(m, Identity()));
    // About another point: p0 stays, p1 goes onto the line towards p2.
    p0 = V(1, 2, 3);
    p1 = V(3, 2, 3);
    p2 = V(2, 4, 3);
    // p1 has offset (2, 0, 0) from p0 and p2 has (1, 2, 0). The skew keeps the 2 along x and adds
    // 4 along y, so p1 ends at p0 + (2, 4, 0), beyond p2 on the same line.
    KxMxSkew3p(&m, &p0, &p1, &p2);
    EXPECT_TRUE(VecNear(Apply(m, p0), p0, 1e-15));
    EXPECT_TRUE(VecNear(Apply(m, p1), V(3, 6, 3), 1e-14));
}

TEST(Builders, RotationOfOneVectorOntoAnother) {
    KxMATRIX m;
    KxVECTOR x = V(1, 0, 0), y = V(0, 1, 0), z = V(0, 0, 1), mx = V(-1, 0, 0);
    KxMxRotate2V(&m, &x, &y, &z);
    EXPECT_TRUE(VecNear(Apply(m, x), y, 1e-15));
    EXPECT_TRUE(VecNear(Apply(m, z), z, 1e-15));
    // Opposite vectors have a zero cross product and so define no axis. The last argument supplies
    // it: a half turn about z sends y to -y.
    KxMxRotate2V(&m, &x, &mx, &z);
    EXPECT_TRUE(VecNear(Apply(m, y), V(0, -1, 0), 1e-15));
    EXPECT_TRUE(VecNear(Apply(m, z), z, 1e-15));
    KxVECTOR v = V(0.3, -2, 1);
    KxMxRotate2V(&m, &v, &v, &z);
    EXPECT_TRUE(MatNear(m, Identity()));
    KxMxRotate2VUnit(&m, &y, &y, &z);
    EXPECT_TRUE(MatNear(m, Identity()));

    // Lengths are carried over too. Taking (2, 0, 0) onto (0, 3, 0) stretches by 3 / 2, so the
    // unit x vector becomes (0, 1.5, 0).
    KxVECTOR a = V(2, 0, 0), b = V(0, 3, 0);
    KxMxRotate2V(&m, &a, &b, &z);
    EXPECT_TRUE(VecNear(Apply(m, x), V(0, 1.5, 0), 1e-15));

    KxVECTOR ua = V(0.6, 0, 0.8), ub = V(0, -R2, R2);
    KxMATRIX mu;
    // For inputs that are already of unit length, the general and the Unit form must agree.
    KxMxRotate2V(&m, &ua, &ub, &z);
    KxMxRotate2VUnit(&mu, &ua, &ub, &z);
    EXPECT_TRUE(MatNear(m, mu, 1e-15));
    EXPECT_TRUE(VecNear(Apply(mu, ua), ub, 1e-15));

    KxVECTOR c = V(1, 2, 3);
    // The warp is the same rotation with c as its fixed point, so c + ua must arrive at c + ub.
    KxMxWarp2VUnit(&m, &c, &ua, &ub, &z);
    EXPECT_TRUE(VecNear(Apply(m, c), c, 1e-15));
    KxVECTOR from, to;
    VAdd(&from, &c, &ua);
    VAdd(&to, &c, &ub);
    EXPECT_TRUE(VecNear(Apply(m, from), to, 1e-15));
}

// Short vectors used to be taken as parallel (their cross product is below
// 1e-12 however far apart they point) and were turned about the fallback.
TEST(Builders, RotationOfShortVectors) {
    // The fallback is deliberately not the right axis, which is z. Had it been used, a half turn
    // about y would send x to -x and z to -z, and both checks would fail.
    KxVECTOR a = V(1e-7, 0, 0), b = V(0, 1e-7, 0), fallback = V(0, 1, 0);
    KxMATRIX m;
    KxMxRotate2V(&m, &a, &b, &fallback);
    EXPECT_TRUE(VecNear(Apply(m, V(1, 0, 0)), V(0, 1, 0), 1e-15));
    EXPECT_TRUE(VecNear(Apply(m, V(0, 0, 1)), V(0, 0, 1), 1e-15));
    KxVECTOR c = V(-2e-9, 0, 0);
    KxVECTOR z = V(0, 0, 1);
    KxMxRotate2V(&m, &a, &c, &z); // opposite: half turn about the fallback
    // The second vector is only 0.02 times as long as the first, yet y keeps length 1. The stretch
    // therefore acts along the vectors and not at right angles to them.
    EXPECT_TRUE(VecNear(Apply(m, V(0, 1, 0)), V(0, -1, 0), 1e-15));
}

TEST(Builders, TranslationAndScale) {
    KxMATRIX t, c = Identity();
    KxMxTranslate(&t, 1, 2, 3);
    KxMxConcatTranslate(&c, 1, 2, 3);
    EXPECT_TRUE(KxMxEqual(&t, &c));
    KxMATRIX p = Identity();
    // A nonzero bottom row shows that the concatenation updates all four rows: m[3][3] becomes 0.5
    // * 2 + 1 = 2.
    p.m[3][0] = 0.5;
    KxMxConcatTranslate(&p, 2, 0, 0);
    EXPECT_EQ(p.m[3][3], 2);
    KxMATRIX s;
    KxMxScale(&s, 2, 3, 4);
    EXPECT_TRUE(VecNear(Apply(s, V(1, 1, 1)), V(2, 3, 4)));
    // The scale goes in on the right and acts first: (1, 1, 1) becomes (2, 3, 4) and is then moved
    // to (3, 5, 7). Multiplying from the left would also have doubled m[0][3].
    KxMxConcatScale(&t, 2, 3, 4);
    EXPECT_TRUE(VecNear(Apply(t, V(1, 1, 1)), V(3, 5, 7)));
    EXPECT_EQ(t.m[0][3], 1);
}

// Every Concat form multiplies the existing matrix by the built one from the
// right.
TEST(Builders, ConcatFormsMultiplyFromTheRight) {
    KxVECTOR c = V(1, -1, 2), axis = V(1, 1, 0), a = V(1, 0, 0), b = V(0.5, 1, 0);
    // Both functions of a pair must use the same parameters, or the comparison means nothing. Some
    // lambdas capture the vectors above by reference, so these have to outlive the loop.
    struct Pair {
        const char *name;
        std::function<void(KxMATRIX *)> build, concat;
    } pairs[] = {
        {"translate", [](KxMATRIX *m) { KxMxTranslate(m, 1, 2, 3); },
         [](KxMATRIX *m) { KxMxConcatTranslate(m, 1, 2, 3); }},
        {"scale", [](KxMATRIX *m) { KxMxScale(m, 2, -1, 0.5); },
         [](KxMATRIX *m) { KxMxConcatScale(m, 2, -1, 0.5); }},
        {"rotate", [&](KxMATRIX *m) { KxMxRotate(m, 0.3, &c, &axis); },
         [&](KxMATRIX *m) { KxMxConcatRotate(m, 0.3, &c, &axis); }},
        {"skew", [&](KxMATRIX *m) { KxMxSkew(m, 0.2, &c, &a, &b); },
         [&](KxMATRIX *m) { KxMxConcatSkew(m, 0.2, &c, &a, &b); }},
        {"orthogonal", [](KxMATRIX *m) { KxMxOrthogonal(m, -2, 2, -1, 3, 0, 9); },
         [](KxMATRIX *m) { KxMxConcatOrthogonal(m, -2, 2, -1, 3, 0, 9); }},
        {"perspective", [](KxMATRIX *m) { KxMxPerspective(m, -2, 2, -1, 3, 4, 9); },
         [](KxMATRIX *m) { KxMxConcatPerspective(m, -2, 2, -1, 3, 4, 9); }},
    };
    // The base mixes the axes and has a translation, so multiplying in the wrong order gives a
    // different matrix.
    const KxMATRIX base = Mat({1, 2, 0, 1, 0, 1, 3, -2, 1, 0, 1, 4, 0, 0, 0, 1});
    for (const Pair &p : pairs) {
        KxMATRIX built, want, got = base;
        p.build(&built);
        KxMxConcat(&want, &base, &built);
        p.concat(&got);
        EXPECT_TRUE(MatNear(got, want, 1e-14)) << p.name;
    }
}

TEST(Builders, CoordinateSpaces) {
    KxVECTOR o = V(1, 2, 3), h = V(2, 0, 0), v = V(1, 1, 0), n = V(0, 0, 3);
    KxMATRIX s, st, inv;
    // A space matrix maps (x, y, z) to o + x h + y v + z n. For (1, 1, 1) that is (1 + 2 + 1, 2 +
    // 1, 3 + 3) = (4, 3, 6).
    KxMxSpace(&s, &o, &h, &v, &n);
    EXPECT_TRUE(VecNear(Apply(s, V(1, 1, 1)), V(4, 3, 6)));
    KxMxSpaceTranspose(&st, &o, &h, &v, &n);
    KxMATRIX t;
    KxMxTranspose(&t, &s);
    EXPECT_TRUE(KxMxEqual(&t, &st));
    KxVECTOR ro, rh, rv, rn;
    KxMxSpaceFromMatrix(&s, &ro, &rh, &rv, &rn);
    EXPECT_TRUE(VecNear(ro, o) && VecNear(rh, h) && VecNear(rv, v) && VecNear(rn, n));
    EXPECT_TRUE(KxMxInvSpace(&inv, &o, &h, &v, &n));
    EXPECT_TRUE(VecNear(Apply(inv, V(4, 3, 6)), V(1, 1, 1), 1e-15));
    // A zero third axis flattens the space, so no inverse exists and the return value must report
    // it.
    KxVECTOR flat = V(0, 0, 0);
    EXPECT_FALSE(KxMxInvSpace(&inv, &o, &h, &v, &flat));

    // Warps take the first space onto the second.
    KxVECTOR o2 = V(-1, 0, 5), h2 = V(0, 1, 0), v2 = V(-1, 0, 0), n2 = V(0, 0, 1);
    KxVECTOR x = V(1, 0, 0), y = V(0, 1, 0), z = V(0, 0, 1);
    KxMATRIX w;
    KxMxSpaceWarp(&w, &o, &h, &v, &n, &o2, &h2, &v2, &n2);
    KxVECTOR from, to;
    EXPECT_TRUE(VecNear(Apply(w, o), o2, 1e-15));
    VAdd(&from, &o, &v);
    VAdd(&to, &o2, &v2);
    EXPECT_TRUE(VecNear(Apply(w, from), to, 1e-15));
    KxMxOrthoWarp(&w, &o, &x, &y, &z, &o2, &h2, &v2, &n2);
    EXPECT_TRUE(VecNear(Apply(w, o), o2, 1e-15));
    VAdd(&from, &o, &x);
    VAdd(&to, &o2, &h2);
    EXPECT_TRUE(VecNear(Apply(w, from), to, 1e-15));
    // No origins are passed here, so the result maps axes to axes and its translation column stays
    // zero.
    KxMxSpaceRotation(&w, &x, &y, &z, &h2, &v2, &n2);
    EXPECT_TRUE(VecNear(Apply(w, y), v2));
    EXPECT_EQ(w.m[0][3], 0);
}

TEST(Builders, Projections) {
    KxMATRIX m;
    // The window -2..2 by -1..1 is scaled to -0.5..0.5 in both directions. z = 5 passes through
    // unchanged although the last two arguments are 7 and 8.
    KxMxOrthogonal(&m, -2, 2, -1, 1, 7, 8);
    EXPECT_TRUE(VecNear(Apply(m, V(2, 1, 5)), V(0.5, 0.5, 5)));
    EXPECT_TRUE(VecNear(Apply(m, V(-2, -1, 5)), V(-0.5, -0.5, 5)));

    // The window is off centre in y, hence the -0.25 in m[1][2]. For (2, 3, 4), y gives (3 - 0.25
    // * 4) / 4 = 0.5. The last two rows produce 1 and z, so the divided depth is 1 / z.
    KxMxPerspective(&m, -2, 2, -1, 3, 4, 100);
    EXPECT_TRUE(VecNear(Apply(m, V(2, 3, 4)), V(0.5, 0.5, 0.25), 1e-15));
    EXPECT_TRUE(VecNear(Apply(m, V(-4, -2, 8)), V(-0.5, -0.5, 0.125), 1e-15));
    EXPECT_DOUBLE_EQ(m.m[0][0], 4.0 / 4);
    EXPECT_DOUBLE_EQ(m.m[1][2], -0.25);
    EXPECT_EQ(m.m[2][3], 1);
    EXPECT_EQ(m.m[3][2], 1);
    EXPECT_EQ(m.m[3][3], 0);

    // Unlike the two builders above, these map to -1..1, flip y and look down negative z. Here z =
    // -1 gives 1 - 2 = -1 and z = -3 gives 3 - 2 = 1.
    KxMxOrtho(&m, -2, 2, -1, 1, 1, 3);
    KxMATRIX want = Mat({0.5, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, -2, 0, 0, 0, 1});
    EXPECT_TRUE(MatNear(m, want));
    // Depth is divided by -z: z = -1 gives (2 - 3) / 1 = -1 and z = -3 gives (6 - 3) / 3 = 1.
    KxMxPersp(&m, -2, 2, -1, 1, 1, 3);
    want = Mat({0.5, 0, 0, 0, 0, -1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0});
    EXPECT_TRUE(MatNear(m, want));
}

TEST(Builders, ProjectionsOntoAPlane) {
    KxVECTOR p = V(0, 0, 5), n = V(0, 0, 1);
    KxMATRIX m;
    // The ray from the origin through the point is extended to the plane z = 5, so (1, 2, 1) is
    // scaled by 5.
    EXPECT_EQ(KxMxPlaneHitByDirection(&m, &p, &n), 5);
    EXPECT_TRUE(VecNear(Apply(m, V(1, 2, 1)), V(5, 10, 5)));
    // The ray now starts at the point and runs along z. x and y stay, and z becomes the distance
    // left to the plane, 5 - 1 = 4.
    EXPECT_EQ(KxMxPlaneHitBySource(&m, &p, &n), 5);
    EXPECT_TRUE(VecNear(Apply(m, V(1, 2, 1)), V(1, 2, 4)));
    // This plane is parallel to z, so such a ray has no single hit; the result is 0 and the
    // identity.
    KxVECTOR side = V(1, 0, 0);
    EXPECT_EQ(KxMxPlaneHitBySource(&m, &p, &side), 0);
    EXPECT_TRUE(MatNear(m, Identity()));
    // A tilted plane: the vertical distance from the point to the plane.
    KxVECTOR tn = V(0, 1, 1);
    EXPECT_EQ(KxMxPlaneHitBySource(&m, &p, &tn), 5);
    // The plane is y + z = 5. Above y = 2 it lies at z = 3, which is 2 away from z = 1.
    EXPECT_TRUE(VecNear(Apply(m, V(0, 2, 1)), V(0, 2, 2)));
}

} // namespace
