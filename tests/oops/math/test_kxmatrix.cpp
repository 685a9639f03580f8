// 4x4 matrices: access, products, application, inversion, normal matrix.
#include "geomtest.h"

#include <random>

namespace {

// Checks 4x4 matrix inversion, products, point and direction transforms, normal matrices,
// comparisons, row and column copies, and printing. Matrices are written row by row and applied to
// column vectors, so the translation sits in the last column and the right factor of a product
// acts first. PlainInvert is an independent reference for inversion; the other expected values are
// worked out by hand or follow from an identity. Separate cases cover singular input, extreme
// scales and a destination that is also a source.
KxMATRIX Diag(double a, double b, double c, double d) {
    return Mat({a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d});
}

KxMATRIX Random(std::mt19937_64 &rng, double lo, double hi) {
    std::uniform_real_distribution<double> u(lo, hi);
    KxMATRIX m;
    for (auto &row : m.m)
        for (double &e : row)
            e = u(rng);
    return m;
}

// The inversion by cross products of the columns, without the scaling that
// the kernel applies first: for matrices of ordinary size both must agree
// bit for bit.
bool PlainInvert(KxMATRIX *d, const KxMATRIX &s) {
    // Each u[i] is perpendicular to the three columns other than c[i]. Divided by its product with
    // c[i], it gives 1 against that column and 0 against the others, which is row i of the
    // inverse. A sign change from the cyclic order appears in both u[i] and det, so it cancels.
    KxVECTOR4 c[4], u[4];
    for (int j = 0; j < 4; j++)
        c[j] = {s.m[0][j], s.m[1][j], s.m[2][j], s.m[3][j]};
    for (int i = 0; i < 4; i++)
        V4Cross(&u[i], &c[(i + 1) % 4], &c[(i + 2) % 4], &c[(i + 3) % 4]);
    bool ok = true;
    for (int i = 0; i < 4; i++) {
        double det = P4Mul(&c[i], &u[i]);
        if (std::fabs(det) < 1e-40) {
            ok = false;
            // The divisor is replaced by 1e-40 with its sign kept, zero counting as positive, so a
            // singular matrix still gets a defined result along with the false return.
            det = det >= 0 ? 1e-40 : -1e-40;
        }
        V4FMul(&u[i], 1 / det);
        d->m[i][0] = u[i].x;
        d->m[i][1] = u[i].y;
        d->m[i][2] = u[i].z;
        d->m[i][3] = u[i].w;
    }
    return ok;
}

TEST(Matrix, InvertIdentityAndAffineDiagonal) {
    KxMATRIX m = Identity(), inv;
    EXPECT_TRUE(KxMxInvert(&inv, &m));
    EXPECT_TRUE(KxMxEqual(&inv, &m));

    m = Diag(2, 3, 4, 1);
    m.m[0][3] = 1;
    m.m[1][3] = 2;
    m.m[2][3] = 3;
    EXPECT_TRUE(KxMxInvert(&inv, &m));
    KxMATRIX want = Diag(0.5, 1.0 / 3, 0.25, 1);
    // The inverse translation is the old one negated and divided by the scale: -1/2, -2/3 and
    // -3/4. Values that are exact in binary are compared exactly, the thirds only within 2e-16.
    want.m[0][3] = -0.5;
    want.m[1][3] = -2.0 / 3;
    want.m[2][3] = -0.75;
    EXPECT_EQ(inv.m[0][0], 0.5);
    EXPECT_EQ(inv.m[2][2], 0.25);
    EXPECT_EQ(inv.m[0][3], -0.5);
    EXPECT_EQ(inv.m[2][3], -0.75);
    EXPECT_EQ(inv.m[3][3], 1);
    EXPECT_TRUE(MatNear(inv, want, 2e-16));
}

TEST(Matrix, InvertSingularGivesDefinedResult) {
    KxMATRIX zero, inv;
    KxMxNull(&zero);
    // With all columns zero the cross products vanish too, so dividing by the substitute value
    // still gives a zero matrix.
    EXPECT_FALSE(KxMxInvert(&inv, &zero));
    EXPECT_TRUE(MatNear(inv, zero));

    KxMATRIX m = Diag(0, 1, 1, 1);
    EXPECT_FALSE(KxMxInvert(&inv, &m));
    KxMATRIX want = zero;
    // Only the cross product of the three unit columns is nonzero, and its product with the zero
    // column is 0. Dividing by 1e-40 instead leaves 1e40 in this one element.
    want.m[0][0] = 1 / 1e-40;
    EXPECT_TRUE(MatNear(inv, want));

    // A rank-3 matrix whose dependent column is not zero.
    m = Mat({1, 2, 3, 0, 0, 1, 1, 0, 1, 3, 4, 0, 0, 0, 0, 1});
    EXPECT_FALSE(KxMxInvert(&inv, &m));
    for (auto &row : inv.m)
        for (double e : row)
            EXPECT_TRUE(std::isfinite(e));
}

TEST(Matrix, InvertInPlaceMatchesSeparateDestination) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 5; i++) {
        KxMATRIX m = Random(rng, -2, 2), inv;
        // The separate result has to be taken first, because KxMxFInvert overwrites m.
        bool ok = KxMxInvert(&inv, &m);
        EXPECT_EQ(KxMxFInvert(&m), ok);
        EXPECT_TRUE(MatNear(m, inv));
    }
}

// For matrices of ordinary size the scaled inversion gives the plain
// computation's result to the bit.
TEST(Matrix, InvertOrdinaryMatricesBitForBit) {
    std::mt19937_64 rng(3);
    for (int i = 0; i < 200; i++) {
        // Element bounds run from 2^-20 to 3 * 2^19. Even at the small end a determinant is around
        // 2^-80, about 8e-25, far above the 1e-40 limit in PlainInvert.
        const double scale = std::ldexp(1.0, i % 40 - 20) * (1 + i % 3);
        KxMATRIX m = Random(rng, -scale, scale), got, want;
        // The comma joins both assignments into one statement, so the whole last row becomes 0 0 0
        // 1 for odd cases only.
        if (i % 2) m.m[3][0] = m.m[3][1] = m.m[3][2] = 0, m.m[3][3] = 1;
        EXPECT_EQ(KxMxInvert(&got, &m), PlainInvert(&want, m));
        EXPECT_TRUE(MatNear(got, want)) << "case " << i;
    }
}

// A well-conditioned matrix in very small units used to be reported singular
// (its determinant is below 1e-40) and got a wrong inverse; in very large
// units the products overflowed and the inverse came out zero.
TEST(Matrix, InvertIsIndependentOfUnits) {
    KxMATRIX r, inv;
    KxVECTOR axis = V(1, 2, 3);
    KxMxRotate(&r, 0.7, VIdentityO(), &axis);
    // The upper 3x3 part has determinant s^3: 1e-45 for s = 1e-15, already below 1e-40, and 1e330
    // for s = 1e110, beyond the range of a double.
    for (double s : {1e-15, 1e-100, 1e110, 1e-300}) {
        // m = [s r, s (5, 0, 0); 0 0 0 1], inverse [r^T / s, -5 r^T e0; 0 0 0 1].
        KxMATRIX m = r;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                m.m[i][j] *= s;
        // The translation shrinks with the axes, so s cancels in the inverse translation and one
        // tolerance fits all sizes.
        m.m[0][3] = 5 * s;
        EXPECT_TRUE(KxMxInvert(&inv, &m)) << s;
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(inv.m[i][j] * s, r.m[j][i], 1e-15) << s;
            EXPECT_NEAR(inv.m[i][3], -5 * r.m[0][i], 1e-14) << s;
        }
        EXPECT_EQ(inv.m[3][3], 1);
    }
    // One very thin axis is no singularity either: the inverse is exact.
    KxMATRIX thin = Diag(1, 1, 1e-45, 1);
    EXPECT_TRUE(KxMxInvert(&inv, &thin));
    EXPECT_EQ(inv.m[2][2], 1 / 1e-45);
    // A singular matrix stays singular at any size.
    for (double s : {0x1p-100, 1.0, 0x1p+100}) {
        KxMATRIX m = Mat({1, 2, 3, 0, 0, 1, 1, 0, 1, 3, 4, 0, 0, 0, 0, 1});
        for (auto &row : m.m)
            for (double &e : row)
                e *= s;
        EXPECT_FALSE(KxMxInvert(&inv, &m)) << s;
    }
}

TEST(Matrix, TransformDividesByW) {
    KxMATRIX m = Identity();
    KxVECTOR4 v = {1, 2, 3, 4}, d4;
    // KxMxTransform4 returns w as it is. The division happens only in the three-element transforms
    // below: with w = 2, (1, 2, 3) becomes (0.5, 1, 1.5).
    KxMxTransform4(&d4, &m, &v);
    EXPECT_EQ(d4.x, 1);
    EXPECT_EQ(d4.w, 4);
    m.m[3][3] = 2;
    EXPECT_TRUE(VecNear(Apply(m, V(1, 2, 3)), V(0.5, 1, 1.5)));
    // An all-zero last row makes w zero for any point. The result is then defined as the zero
    // vector instead of infinities.
    KxMATRIX flat = Mat({1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 0, 0, 0, 0});
    EXPECT_TRUE(VecNear(Apply(flat, V(4, 5, 6)), V(0, 0, 0)));
    flat.m[3][3] = -0.0;
    EXPECT_TRUE(VecNear(Apply(flat, V(4, 5, 6)), V(0, 0, 0)));
    KxVECTOR p = V(1, 1, 1);
    KxMATRIX t;
    KxMxTranslate(&t, 1, 2, 3);
    KxMxFTransform(&p, &t);
    EXPECT_TRUE(VecNear(p, V(2, 3, 4)));
    KxMxFTransformL(&p, &t); // directions ignore the translation
    EXPECT_TRUE(VecNear(p, V(2, 3, 4)));
    KxVECTOR d;
    // Directions use only the upper 3x3 part, so the zero last row doesn't matter: (2, 3, 4) gives
    // 2 + 6 + 12 = 20 in the first row.
    KxMxTransformL(&d, &flat, &p);
    EXPECT_TRUE(VecNear(d, V(20, 56, 29)));
}

TEST(Matrix, ProductAppliesRightFactorFirst) {
    KxMATRIX t, s, ts, st;
    KxMxTranslate(&t, 1, 0, 0);
    KxMxScale(&s, 2, 2, 2);
    KxMxConcat(&ts, &t, &s);
    KxMxConcat(&st, &s, &t);
    // Scaling first gives 2 * 1 + 1 = 3 in x; moving first gives (1 + 1) * 2 = 4.
    EXPECT_TRUE(VecNear(Apply(ts, V(1, 1, 1)), V(3, 2, 2)));
    EXPECT_TRUE(VecNear(Apply(st, V(1, 1, 1)), V(4, 2, 2)));
    KxMxFConcat(&t, &s);
    EXPECT_TRUE(KxMxEqual(&t, &ts));
    KxMATRIX a = Mat({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), aa;
    KxMxConcat(&aa, &a, &a);
    EXPECT_EQ(aa.m[0][0], 90);
    EXPECT_EQ(aa.m[3][3], 600);
    // Here the destination is also both factors, so the product must not read elements it has
    // already replaced.
    KxMxFConcat(&a, &a);
    EXPECT_TRUE(KxMxEqual(&a, &aa));
}

TEST(Matrix, DeltaTakesOneResultToTheOther) {
    KxMATRIX a, b, d;
    KxVECTOR axis = V(0, 1, 0);
    KxMxRotate(&a, 0.3, VIdentityO(), &axis);
    KxMxTranslate(&b, 4, 5, 6);
    KxMxConcatScale(&b, 2, 3, 1);
    // The delta is b times the inverse of a, so applying it after a gives b. This needs a to be
    // invertible, which a rotation is.
    KxMxDelta(&d, &a, &b);
    const KxVECTOR p = V(1, -2, 0.5);
    EXPECT_TRUE(VecNear(Apply(d, Apply(a, p)), Apply(b, p), 1e-14));
}

TEST(Matrix, NormalMatrixIsScaledInverseTranspose) {
    KxMATRIX m = Mat({2, 1, 0, 7, 0, 3, 1, 8, 1, 0, 4, 9, 0, 0, 0, 1}), n, inv;
    KxMxNormal(&n, &m);
    KxMxInvert(&inv, &m);
    // The determinant is 2 * 12 - 1 * (0 - 1) = 25. KxMxNormal keeps this factor, so transformed
    // normals change length and need normalising where unit length matters.
    const double det = 2 * (3 * 4 - 1 * 0) - 1 * (0 * 4 - 1 * 1);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(n.m[i][j], det * inv.m[j][i], 1e-13);
    EXPECT_EQ(n.m[0][3], 0);
    EXPECT_EQ(n.m[3][0], 0);
    EXPECT_EQ(n.m[3][3], 1);
    // A normal stays perpendicular to the transformed surface.
    KxVECTOR t1 = V(1, 0, 0), t2 = V(0, 1, 1), nrm, a, b;
    VCross(&nrm, &t1, &t2);
    // The normal goes through n and the two tangents through m. With a skewed matrix like this
    // one, sending the normal through m as well would lose the right angle.
    KxMxFTransformL(&nrm, &n);
    KxMxTransformL(&a, &m, &t1);
    KxMxTransformL(&b, &m, &t2);
    EXPECT_NEAR(PMul(&nrm, &a), 0, 1e-13);
    EXPECT_NEAR(PMul(&nrm, &b), 0, 1e-13);
}

TEST(Matrix, Comparisons) {
    KxMATRIX a, b;
    KxMxNull(&a);
    b = a;
    // Negative zero equals zero as a number but differs in its bits, so this rules out a bytewise
    // comparison.
    b.m[2][1] = -0.0;
    EXPECT_TRUE(KxMxEqual(&a, &b));
    b.m[2][1] = 1e-8;
    EXPECT_FALSE(KxMxEqual(&a, &b));
    // A difference of 1e-8 in one element is still accepted, 2e-8 is not.
    EXPECT_TRUE(KxMxAlmostEqual(&a, &b));
    b.m[2][1] = 2e-8;
    EXPECT_FALSE(KxMxAlmostEqual(&a, &b));
}

TEST(Matrix, RowAndColumnCopies) {
    KxMATRIX m = Mat({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const KxMATRIX orig = m;
    KxVECTOR v = V(-1, -1, -1);
    // Counts of zero or less copy nothing in either direction.
    for (int n : {0, -3}) {
        KxMxColumnToVector(&v.x, &m, 1, n);
        KxMxRowToVector(&v.x, &m, 1, n);
        KxMxVectorToColumn(&v.x, &m, 1, n);
        KxMxVectorToRow(&v.x, &m, 1, n);
    }
    EXPECT_TRUE(VecNear(v, V(-1, -1, -1)));
    EXPECT_TRUE(KxMxEqual(&m, &orig));
    KxMxColumnToVector(&v.x, &m, 2, 3);
    EXPECT_TRUE(VecNear(v, V(3, 7, 11)));
    KxVECTOR4 v4;
    KxMxRowToVector(&v4.x, &m, 3, 4);
    EXPECT_EQ(v4.x, 13);
    EXPECT_EQ(v4.w, 16);
    KxMxVectorToColumn(&v4.x, &m, 0, 4);
    EXPECT_EQ(m.m[3][0], 16);
    // A count of 3 replaces only the first three elements of the row, so the 4 in its last place
    // survives.
    KxMxVectorToRow(&v.x, &m, 0, 3);
    EXPECT_EQ(m.m[0][2], 11);
    EXPECT_EQ(m.m[0][3], 4);
    // Counts above 4 copy one row or column, never beyond it.
    KxFLOAT wide[8] = {0, 0, 0, 0, 77, 77, 77, 77};
    // The four values of 77 behind the first row's place act as guards: a count of 8 must stop
    // after four elements.
    KxMxRowToVector(wide, &orig, 0, 8);
    EXPECT_EQ(wide[3], 4);
    EXPECT_EQ(wide[4], 77);
}

TEST(Matrix, CopyTransposeAndDeform) {
    KxMATRIX m = Mat({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), c, t;
    KxMxCopy(&c, &m);
    EXPECT_TRUE(KxMxEqual(&c, &m));
    KxMxTranspose(&t, &m);
    EXPECT_EQ(t.m[0][3], 13);
    EXPECT_EQ(t.m[3][0], 4);
    KxMATRIX tr;
    KxMxTranslate(&tr, 2, 0, 0);
    KxVECTOR o = V(0, 0, 0), d;
    // The weight blends between the point and its transformed place: 0.5 of a shift by 2 moves the
    // origin to x = 1, and 0 leaves it where it was.
    KxMxDeform(&d, 0.5, &tr, &o);
    EXPECT_TRUE(VecNear(d, V(1, 0, 0)));
    KxMxDeform(&d, 0, &tr, &o);
    EXPECT_TRUE(VecNear(d, o));
}

TEST(Matrix, DebugPrint) {
    KxMATRIX m = Identity();
    m.m[1][3] = -2.345;
    // Output is captured so the exact text can be compared: two decimals per element, with a space
    // after each one, including the last in a row.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(KxMxPrint(&m));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1.00 0.00 0.00 0.00 \n0.00 1.00 0.00 -2.35 \n0.00 0.00 1.00 0.00 \n"
              "0.00 0.00 0.00 1.00 \n");
}

} // namespace
