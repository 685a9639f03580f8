// Cross-check against reference values computed independently with NumPy
// (tests/oops/geomref.py, committed as geomref.txt).
#include "geomtest.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifndef KX_GEOMREF_TABLE
#error "KX_GEOMREF_TABLE must name the reference table"
#endif

namespace {

using Row = std::vector<double>;

// The table is parsed on the first call, by the lambda that initialises the static, and later
// calls return the same map. A line such as "concat 1 0 ..." adds its numbers as one row under
// "concat", and rows of one kind keep their order in the file. A file that cannot be opened leaves
// the map empty, which Rows then reports.
const std::map<std::string, std::vector<Row>> &Table() {
    static const auto table = [] {
        std::map<std::string, std::vector<Row>> t;
        std::ifstream in(KX_GEOMREF_TABLE);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            // The kind ends at the first space, and the numbers are read from there, so a data
            // line needs that space.
            const size_t sp = line.find(' ');
            Row row;
            const char *p = line.c_str() + sp;
            // strtod skips leading blanks and sets end to where it stopped. When no number is left
            // it returns with end equal to p, which is the only way out of the loop.
            for (;;) {
                char *end;
                double v = std::strtod(p, &end);
                if (end == p) break;
                row.push_back(v);
                p = end;
            }
            t[line.substr(0, sp)].push_back(row);
        }
        return t;
    }();
    return table;
}

// The rows of one kind, each of the given width.
const std::vector<Row> &Rows(const std::string &kind, size_t width) {
    // Returned for a missing kind, so that the caller's loop simply runs zero times. The EXPECT_NE
    // is what makes such a test fail; without it a test with no rows would pass.
    static const std::vector<Row> none;
    auto it = Table().find(kind);
    EXPECT_NE(it, Table().end()) << "no rows of kind " << kind << " in " << KX_GEOMREF_TABLE;
    if (it == Table().end()) return none;
    for (const Row &r : it->second)
        EXPECT_EQ(r.size(), width) << kind;
    return it->second;
}

// Sixteen values in row order: v[7] goes to row 1, column 3.
KxMATRIX Mat16(const double *v) {
    KxMATRIX m;
    for (int i = 0; i < 16; i++)
        m.m[i / 4][i % 4] = v[i];
    return m;
}

// A 3x3 block given row by row, as a matrix with identity row and column 3.
KxMATRIX Mat9(const double *v) {
    KxMATRIX m = Identity();
    // Only the upper left block is overwritten: v[5] goes to row 1, column 2.
    for (int i = 0; i < 9; i++)
        m.m[i / 3][i % 3] = v[i];
    return m;
}

KxVECTOR Vec(const double *v) {
    return V(v[0], v[1], v[2]);
}

// The largest magnitude in the matrix, which the inversion test uses to scale its tolerance. fmax
// passes over a NaN element, so the result does not show one; MatNear does.
double MaxAbs(const KxMATRIX &m) {
    double a = 0;
    for (auto &row : m.m)
        for (double e : row)
            a = std::fmax(a, std::fabs(e));
    return a;
}

using AnglesFromAxes = void (*)(const KxVECTOR *, const KxVECTOR *, const KxVECTOR *, KxFLOAT *,
                                KxFLOAT *, KxFLOAT *);

// The axes of the angles are the columns of the frame, and the angles of
// the columns are the angles.
::testing::AssertionResult AnglesMatchFrame(AxesFromAngles to, AnglesFromAxes from,
                                            const KxVECTOR &hpb, const KxMATRIX &frame) {
    const KxVECTOR x = Column(frame, 0), y = Column(frame, 1), z = Column(frame, 2);
    // Forward first: the axes made from hpb must equal the columns of the frame. Then the angles
    // are read from the reference columns, not from the computed axes, so an error in one
    // direction cannot cancel one in the other.
    auto r = AxesOf(to, hpb, x, y, z, 1e-14);
    if (!r) return r;
    KxVECTOR back;
    from(&x, &y, &z, &back.x, &back.y, &back.z);
    return VecNear(back, hpb, 1e-12);
}

// Tolerances: products and rotations built from trigonometric functions of
// the same angles agree to a few units in the last place (1e-14); angles read
// back through acos lose digits near 0 and pi (1e-12); an inverse of a matrix
// whose condition number is below 50 agrees to 1e-12 relative to its largest
// element.

TEST(GeomRef, MatrixProducts) {
    for (const Row &r : Rows("concat", 48)) {
        // Each row holds the two factors at 0 and 16 and the expected product at 32, 48 numbers in
        // all.
        KxMATRIX a = Mat16(&r[0]), b = Mat16(&r[16]), want = Mat16(&r[32]), got;
        KxMxConcat(&got, &a, &b);
        EXPECT_TRUE(MatNear(got, want, 1e-13));
    }
}

TEST(GeomRef, Inversion) {
    for (const Row &r : Rows("invert", 32)) {
        KxMATRIX m = Mat16(&r[0]), want = Mat16(&r[16]), got;
        EXPECT_TRUE(KxMxInvert(&got, &m));
        // The tolerance grows with the inverse: a largest element of 20 allows a difference of
        // 2e-11.
        EXPECT_TRUE(MatNear(got, want, 1e-12 * MaxAbs(want)));
    }
}

TEST(GeomRef, HeadingPitchBankAndQuaternions) {
    // Angles at 0, the 3x3 frame at 3 and the quaternion, with w last, at 12.
    for (const Row &r : Rows("hpb", 3 + 9 + 4)) {
        const KxVECTOR hpb = Vec(&r[0]);
        const KxMATRIX want = Mat9(&r[3]);
        const KxQUATERNION wq = {r[12], r[13], r[14], r[15]};
        EXPECT_TRUE(AnglesMatchFrame(KxHPBToXYZ, KxHPBFromXYZ, hpb, want));
        KxVECTOR back;

        KxQUATERNION q;
        KxHPBToQ(&q, &hpb);
        // q and -q are the same rotation, so the sign is fixed by making w non-negative before the
        // components are compared with the table.
        if (q.w < 0) V4FMul(&q, -1);
        EXPECT_TRUE(VecNear(V(q.x, q.y, q.z), V(wq.x, wq.y, wq.z), 1e-14));
        EXPECT_NEAR(q.w, wq.w, 1e-14);
        KxMATRIX m;
        KxQUATERNION copy = wq;
        KxQToMatrix(&copy, &m);
        EXPECT_TRUE(MatNear(m, want, 1e-14));
        // The angles are read from the reference quaternion rather than from q, so this check does
        // not depend on KxHPBToQ.
        KxQToHPB(&copy, &back);
        EXPECT_TRUE(VecNear(back, hpb, 1e-12));
    }
}

TEST(GeomRef, RotationAboutAnAxis) {
    for (const Row &r : Rows("axangle", 3 + 1 + 9)) {
        const KxVECTOR u = Vec(&r[0]);
        const double a = r[3];
        const KxMATRIX want = Mat9(&r[4]);
        KxMATRIX m, qm, back;
        KxMxRotate(&m, a, VIdentityO(), &u);
        // want has an identity fourth row and column and all sixteen elements are compared, so a
        // stray translation would fail here too.
        EXPECT_TRUE(MatNear(m, want, 1e-14));
        KxQUATERNION q;
        KxAxAngleToQ(&q, &u, a);
        KxQToMatrix(&q, &qm);
        EXPECT_TRUE(MatNear(qm, want, 1e-14));
        KxVECTOR axis;
        // The axis and angle are not compared with u and a, because (u, a) and (-u, -a) are the
        // same rotation. The pair is turned back into a matrix, which is the same for both.
        double angle = KxQToAxAngle(&q, &axis);
        KxAxAngleToQ(&q, &axis, angle);
        KxQToMatrix(&q, &back);
        EXPECT_TRUE(MatNear(back, want, 1e-14));
    }
}

TEST(GeomRef, RotationOfOneVectorOntoAnother) {
    for (const Row &r : Rows("rot2v", 3 + 3 + 9)) {
        const KxVECTOR a = Vec(&r[0]), b = Vec(&r[3]), fallback = V(0, 0, 1);
        const KxMATRIX want = Mat9(&r[6]);
        KxMATRIX m;
        KxMxRotate2VUnit(&m, &a, &b, &fallback);
        EXPECT_TRUE(MatNear(m, want, 1e-14));
        // Both functions get the same vectors and must give the same reference matrix.
        KxMxRotate2V(&m, &a, &b, &fallback);
        EXPECT_TRUE(MatNear(m, want, 1e-14));
    }
}

TEST(GeomRef, DecomposedForm) {
    for (const Row &r : Rows("intui", 12 + 16)) {
        KxMXINTUI form;
        KxMxIntuiIdentity(&form);
        // Position, scale, angles and skew take three numbers each from 0, 3, 6 and 9, and the
        // composed matrix follows at 12.
        form.pos = {r[0], r[1], r[2], 0};
        form.scale = {r[3], r[4], r[5], 0};
        form.hpb = {r[6], r[7], r[8], 0};
        form.skew = {r[9], r[10], r[11], 0};
        const KxMATRIX want = Mat16(&r[12]);
        KxMATRIX m;
        KxMxFromIntui(&m, &form);
        EXPECT_TRUE(MatNear(m, want, 1e-13));
        KxMXINTUI got;
        // The reference matrix is decomposed and composed again. Comparing matrices holds for any
        // valid decomposition, so this check also covers the mirrored rows, whose parts differ
        // from the ones they were built from.
        KxMxToIntui(&got, &want, nullptr);
        KxMxFromIntui(&m, &got);
        EXPECT_TRUE(MatNear(m, want, 1e-12));
        if (form.scale.z > 0) { // a mirrored matrix decomposes with the mirror in the skew
            for (const auto &[g, f] : {std::pair{&got.pos, &form.pos},
                                       {&got.scale, &form.scale},
                                       {&got.hpb, &form.hpb},
                                       {&got.skew, &form.skew}})
                EXPECT_TRUE(VecNear(V(g->x, g->y, g->z), V(f->x, f->y, f->z), 1e-12));
        } else {
            // Only the z scale is compared here, with its sign turned: a form with scale.z of -2
            // must come back with +2.
            EXPECT_NEAR(got.scale.z, -form.scale.z, 1e-13);
        }
    }
}

TEST(GeomRef, CoordinateSystemAngles) {
    for (const Row &r : Rows("csangles", 3 + 9 + 9 + 9)) {
        const KxVECTOR hpb = Vec(&r[0]);
        // f is the frame of the angles on their own, ref holds the axes of the reference system,
        // and rel is the frame expected when the angles are taken relative to ref.
        const KxMATRIX f = Mat9(&r[3]), ref = Mat9(&r[12]), rel = Mat9(&r[21]);
        EXPECT_TRUE(AnglesMatchFrame(KxC_HPBToXYZ, KxC_HPBFromXYZ, hpb, f));
        KxVECTOR back;

        // The reference has an origin away from zero, but only the axes of s are compared, so the
        // origin must not leak into them.
        KxCOORDSYS rs = {V(1, 2, 3), Column(ref, 0), Column(ref, 1), Column(ref, 2)}, s;
        s.orig = V(0, 0, 0);
        KxCsSetAngles(hpb.x, hpb.y, hpb.z, &rs, &s);
        EXPECT_TRUE(VecNear(s.hor, Column(rel, 0), 1e-14) &&
                    VecNear(s.vert, Column(rel, 1), 1e-14) &&
                    VecNear(s.norm, Column(rel, 2), 1e-14));
        KxCsGetAngles(&back.x, &back.y, &back.z, &rs, &s);
        EXPECT_TRUE(VecNear(back, hpb, 1e-12));
    }
}

TEST(GeomRef, CoordinateSystemMapping) {
    // The first 33 numbers are input and the last 21, from 33 on, are the expected results.
    for (const Row &r : Rows("csmap", 54)) {
        // o, B (columns hor, vert, norm), lengths, q, local, C's origin, C's
        // axes; then q mapped, q mapped with scaled axes, local unmapped, C's
        // axes mapped, C's origin mapped.
        const KxVECTOR o = Vec(&r[0]), lengths = Vec(&r[12]), q = Vec(&r[15]), local = Vec(&r[18]),
                       c_orig = Vec(&r[21]);
        const KxMATRIX bas = Mat9(&r[3]), c_axes = Mat9(&r[24]), want_axes = Mat9(&r[42]);
        const KxVECTOR want_map = Vec(&r[33]), want_ext = Vec(&r[36]), want_unmap = Vec(&r[39]),
                       want_orig = Vec(&r[51]);
        KxCOORDSYS s = {o, Column(bas, 0), Column(bas, 1), Column(bas, 2)};
        KxVECTOR out;
        EXPECT_TRUE(VecNear(*KxCsMapV(&out, &q, &s), want_map, 1e-13));
        EXPECT_TRUE(VecNear(*KxCsUnmapV(&out, &local, &s), want_unmap, 1e-13));
        // The axes are scaled in a copy, since s must keep its own axes for KxCsMapCs below.
        KxCOORDSYS ext = s;
        VFMul(&ext.hor, lengths.x);
        VFMul(&ext.vert, lengths.y);
        VFMul(&ext.norm, lengths.z);
        EXPECT_TRUE(VecNear(*KxCsMapVExt(&out, &q, &ext), want_ext, 1e-13));
        KxCOORDSYS c = {c_orig, Column(c_axes, 0), Column(c_axes, 1), Column(c_axes, 2)}, mapped;
        KxCsMapCs(&mapped, &c, &s);
        EXPECT_TRUE(VecNear(mapped.hor, Column(want_axes, 0), 1e-13) &&
                    VecNear(mapped.vert, Column(want_axes, 1), 1e-13) &&
                    VecNear(mapped.norm, Column(want_axes, 2), 1e-13));
        EXPECT_TRUE(VecNear(mapped.orig, want_orig, 1e-13));
    }
}

} // namespace
