// Builders of particular transformations: translation, scaling, rotation,
// skew, changes of coordinate space, rotation of one vector onto another and
// projections.
#include "kxmatrix.h"
#include "kxmathpriv.h"

#include <cmath>

namespace {

// Writes rows 0 to 2 only; row 3 keeps its old content, so a caller starting from an uninitialised
// matrix must fill that row itself.
void set_column(KxMATRIX *m, int c, const KxVECTOR *v) {
    m->m[0][c] = v->x;
    m->m[1][c] = v->y;
    m->m[2][c] = v->z;
}

void set_row(KxMATRIX *m, int r, KxFLOAT a, KxFLOAT b, KxFLOAT c, KxFLOAT d) {
    m->m[r][0] = a;
    m->m[r][1] = b;
    m->m[r][2] = c;
    m->m[r][3] = d;
}

// Column 3 such that M p = R (p - from) + to for the rotation R already in M.
void fix_point(KxMATRIX *m, const KxVECTOR *from, const KxVECTOR *to) {
    // Reads the components as arrays, relying on x, y and z lying next to each other. For a
    // quarter turn taking x to y and from = to = (1, 0, 0), column 3 becomes (1, -1, 0), which
    // brings that point back to itself.
    const KxFLOAT *f = &from->x, *t = &to->x;
    for (int k = 0; k < 3; k++)
        m->m[k][3] = ((t[k] - m->m[k][0] * f[0]) - m->m[k][1] * f[1]) - m->m[k][2] * f[2];
}

// Rotation of a onto b; unit: a and b are unit vectors (no inversion).
void rotate_2v(KxMATRIX *m, const KxVECTOR *a, const KxVECTOR *b, const KxVECTOR *fallback,
               bool unit) {
    KxVECTOR axis;
    VCross(&axis, a, b);
    KxFLOAT l = VNorm(&axis);
    // For vectors of any length the tests measure the sine of the angle
    // between them, not the size of the cross product.
    KxFLOAT scale = unit ? 1 : VLen(a) * VLen(b);
    // Below this sine the cross product is mostly rounding and gives no usable axis.
    KxFLOAT parallel = unit ? 1e-10 : 1e-12;
    bool use_fallback = false;
    // With a zero vector both sides are 0 and the strict comparison fails, so the second clause
    // catches it; its dot product of 0 then leads to the fallback axis.
    if (l < parallel * scale || (l == 0 && scale == 0)) {
        if (PMul(a, b) > 0) {
            KxMxIdentity(m);
            return;
        }
        // Opposite vectors can be joined by a half turn about many axes, so the caller's fallback
        // picks one.
        axis = *fallback;
        use_fallback = true;
    }
    // A fallback need not be perpendicular to a and b, and a short cross product is imprecise.
    // Unit vectors 1e-8 apart keep their own axis (above 1e-10) but have it straightened here
    // (below 1e-6).
    if (use_fallback || l < 1e-6 * scale) {
        if (unit) {
            VOrtUnit(&axis, &axis, a);
            VOrtUnit(&axis, &axis, b);
        } else {
            VOrt(&axis, &axis, a);
            VOrt(&axis, &axis, b);
        }
        VNorm(&axis);
    }
    KxVECTOR p, q;
    VCross(&p, &axis, a);
    VCross(&q, &axis, b);
    if (unit) {
        KxMxSpaceRotation(m, a, &p, &axis, b, &q, &axis);
    } else {
        VNorm(&p);
        VNorm(&q);
        const KxVECTOR *o = VIdentityO();
        // a and b enter with their own lengths while the other axes are normalised, so a lands
        // exactly on b: (1, 0, 0) onto (0, 2, 0) also doubles lengths along a.
        KxMxSpaceWarp(m, o, a, &p, &axis, o, b, &q, &axis);
    }
}

} // namespace

extern "C" void KxMxTranslate(KxMATRIX *m, KxFLOAT x, KxFLOAT y, KxFLOAT z) {
    KxMxIdentity(m);
    m->m[0][3] = x;
    m->m[1][3] = y;
    m->m[2][3] = z;
}

// Computes M T in place, so the translation acts on points before M does. Only column 3 can
// change; row 3 is included so that a projective w follows too. A row (2, 0, 0, 5) with x = 3 ends
// in 5 + 6 = 11.
extern "C" void KxMxConcatTranslate(KxMATRIX *m, KxFLOAT x, KxFLOAT y, KxFLOAT z) {
    for (auto &row : m->m)
        row[3] = row[3] + ((row[0] * x + row[1] * y) + row[2] * z);
}

extern "C" void KxMxScale(KxMATRIX *m, KxFLOAT sx, KxFLOAT sy, KxFLOAT sz) {
    KxMxNull(m);
    m->m[0][0] = sx;
    m->m[1][1] = sy;
    m->m[2][2] = sz;
    m->m[3][3] = 1;
}

// Computes M S: the scaling acts before M, so column 3, the translation already in M, stays as it
// is.
extern "C" void KxMxConcatScale(KxMATRIX *m, KxFLOAT sx, KxFLOAT sy, KxFLOAT sz) {
    for (auto &row : m->m) {
        row[0] = row[0] * sx;
        row[1] = row[1] * sy;
        row[2] = row[2] * sz;
    }
}

// Turns the two perpendiculars of the axis by the angle within their plane and maps the old frame
// onto the turned one. The axis must have unit length: it enters the product twice, so a length of
// 2 would stretch space along it by 4.
extern "C" void KxMxRotateUnit(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre,
                               const KxVECTOR *axis) {
    KxFLOAT cs = std::cos(angle), sn = std::sin(angle);
    KxVECTOR n, p1, p2, a, b, t;
    VSetNeg(&n, axis);
    VGetPerpVect(&n, &p1, &p2);
    VAdd(&a, VMul(&a, cs, &p1), VMul(&t, sn, &p2));
    VAdd(&b, VMul(&b, -sn, &p1), VMul(&t, cs, &p2));
    KxMxOrthoWarp(m, centre, &p1, &p2, &n, centre, &a, &b, &n);
}

extern "C" void KxMxRotate(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre,
                           const KxVECTOR *axis) {
    // Normalises a copy, leaving the caller's axis untouched.
    KxVECTOR u = *axis;
    VNorm(&u);
    KxMxRotateUnit(m, angle, centre, &u);
}

extern "C" void KxMxConcatRotate(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre,
                                 const KxVECTOR *axis) {
    KxMATRIX b;
    KxMxRotate(&b, angle, centre, axis);
    KxMxFConcat(m, &b);
}

// Keeps b, the normal and the centre fixed and sends a to cos a + sin b. With a and b the x and y
// axes and 30 degrees, (1, 0, 0) goes to about (0.866, 0.5, 0) while (0, 1, 0) stays.
extern "C" void KxMxSkew(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre, const KxVECTOR *a,
                         const KxVECTOR *b) {
    KxVECTOR n, t, sb;
    NormCross(&n, a, b);
    VAdd(&t, VMul(&t, std::cos(angle), a), VMul(&sb, std::sin(angle), b));
    KxMxSpaceWarp(m, centre, a, b, &n, centre, &t, b, &n);
}

extern "C" void KxMxConcatSkew(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre,
                               const KxVECTOR *a, const KxVECTOR *b) {
    KxMATRIX s;
    KxMxSkew(&s, angle, centre, a, b);
    KxMxFConcat(m, &s);
}

// Shears about p0 so that the line towards p1 turns into the line towards p2, moving points only
// along v, the part of w perpendicular to u.
extern "C" void KxMxSkew3p(KxMATRIX *m, const KxVECTOR *p0, const KxVECTOR *p1,
                           const KxVECTOR *p2) {
    KxVECTOR u, w, v, n;
    VSub(&u, p0, p1);
    KxFLOAT l1 = VNorm(&u);
    VSub(&w, p0, p2);
    VNorm(&w);
    VOrtUnit(&v, &w, &u);
    KxFLOAT l2 = VNorm(&v);
    KxFLOAT d = PMul(&w, &u);
    // Gives w a component of exactly 1 along u, which makes the map a pure shear. For p0 = 0, p1 =
    // (-1, 0, 0), p2 = (-1, -1, 0), w becomes (1, 1, 0) and p1 lands on p2.
    if (d != 0) VFDiv(&w, d);
    VCross(&n, &v, &u);
    KxFLOAT l3 = VNorm(&n);
    if (l2 == 0 || l1 == 0 || l3 == 0) {
        KxMxIdentity(m);
        return;
    }
    KxMxSpaceWarp(m, p0, &v, &u, &n, p0, &v, &w, &n);
}

// The result takes frame coordinates (a, b, c) to origin + a hor + b vert + c norm. Building in a
// local matrix lets the inputs overlap m.
extern "C" void KxMxSpace(KxMATRIX *m, const KxVECTOR *origin, const KxVECTOR *hor,
                          const KxVECTOR *vert, const KxVECTOR *norm) {
    KxMATRIX t;
    set_column(&t, 0, hor);
    set_column(&t, 1, vert);
    set_column(&t, 2, norm);
    set_column(&t, 3, origin);
    set_row(&t, 3, 0, 0, 0, 1);
    *m = t;
}

// Transposed layout of KxMxSpace, for row vectors multiplied from the left: the origin sits in row
// 3, which KxMxTransform would read as the w terms.
extern "C" void KxMxSpaceTranspose(KxMATRIX *m, const KxVECTOR *origin, const KxVECTOR *hor,
                                   const KxVECTOR *vert, const KxVECTOR *norm) {
    KxMATRIX t;
    set_row(&t, 0, hor->x, hor->y, hor->z, 0);
    set_row(&t, 1, vert->x, vert->y, vert->z, 0);
    set_row(&t, 2, norm->x, norm->y, norm->z, 0);
    set_row(&t, 3, origin->x, origin->y, origin->z, 1);
    *m = t;
}

extern "C" void KxMxSpaceFromMatrix(const KxMATRIX *m, KxVECTOR *origin, KxVECTOR *hor,
                                    KxVECTOR *vert, KxVECTOR *norm) {
    // The copy keeps the source intact should an output vector lie inside m.
    const KxMATRIX t = *m;
    KxMxColumnToVector(&hor->x, &t, 0, 3);
    KxMxColumnToVector(&vert->x, &t, 1, 3);
    KxMxColumnToVector(&norm->x, &t, 2, 3);
    KxMxColumnToVector(&origin->x, &t, 3, 3);
}

// Gives the map from outer space into frame coordinates. FALSE means the axes were found (nearly)
// dependent; m is still filled, with the clamped inverse.
extern "C" KxBOOL KxMxInvSpace(KxMATRIX *m, const KxVECTOR *origin, const KxVECTOR *hor,
                               const KxVECTOR *vert, const KxVECTOR *norm) {
    KxMxSpace(m, origin, hor, vert, norm);
    return KxMxFInvert(m);
}

// Sums the outer products of matching axes, which is the second frame times the transpose of the
// first. The transpose stands in for an inverse, so the first frame must be orthonormal; nothing
// here checks or normalises it.
extern "C" void KxMxSpaceRotation(KxMATRIX *m, const KxVECTOR *hor1, const KxVECTOR *vert1,
                                  const KxVECTOR *norm1, const KxVECTOR *hor2,
                                  const KxVECTOR *vert2, const KxVECTOR *norm2) {
    const KxFLOAT *h1 = &hor1->x, *v1 = &vert1->x, *n1 = &norm1->x;
    const KxFLOAT *h2 = &hor2->x, *v2 = &vert2->x, *n2 = &norm2->x;
    KxMATRIX t;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            t.m[i][j] = (h2[i] * h1[j] + v2[i] * v1[j]) + n2[i] * n1[j];
        t.m[i][3] = 0;
    }
    set_row(&t, 3, 0, 0, 0, 1);
    *m = t;
}

// Goes into coordinates of the first frame and out through the second. The true inverse allows
// oblique or unevenly scaled axes, unlike KxMxOrthoWarp.
extern "C" void KxMxSpaceWarp(KxMATRIX *m, const KxVECTOR *origin1, const KxVECTOR *hor1,
                              const KxVECTOR *vert1, const KxVECTOR *norm1, const KxVECTOR *origin2,
                              const KxVECTOR *hor2, const KxVECTOR *vert2, const KxVECTOR *norm2) {
    KxMATRIX to, from;
    KxMxSpace(&to, origin2, hor2, vert2, norm2);
    KxMxInvSpace(&from, origin1, hor1, vert1, norm1);
    KxMxConcat(m, &to, &from);
}

extern "C" void KxMxOrthoWarp(KxMATRIX *m, const KxVECTOR *origin1, const KxVECTOR *hor1,
                              const KxVECTOR *vert1, const KxVECTOR *norm1, const KxVECTOR *origin2,
                              const KxVECTOR *hor2, const KxVECTOR *vert2, const KxVECTOR *norm2) {
    // Both origins are saved before m is written, in case they overlap it; the rotation must be in
    // m before fix_point reads it.
    const KxVECTOR o1 = *origin1, o2 = *origin2;
    KxMxSpaceRotation(m, hor1, vert1, norm1, hor2, vert2, norm2);
    fix_point(m, &o1, &o2);
}

extern "C" void KxMxRotate2V(KxMATRIX *m, const KxVECTOR *a, const KxVECTOR *b,
                             const KxVECTOR *fallback) {
    rotate_2v(m, a, b, fallback, false);
}

extern "C" void KxMxRotate2VUnit(KxMATRIX *m, const KxVECTOR *a, const KxVECTOR *b,
                                 const KxVECTOR *fallback) {
    rotate_2v(m, a, b, fallback, true);
}

extern "C" void KxMxWarp2VUnit(KxMATRIX *m, const KxVECTOR *centre, const KxVECTOR *a,
                               const KxVECTOR *b, const KxVECTOR *fallback) {
    const KxVECTOR c = *centre;
    KxMxRotate2VUnit(m, a, b, fallback);
    fix_point(m, &c, &c);
}

// Maps x0..x1 and y0..y1 to -0.5..0.5 and leaves z alone; the last two arguments are ignored. For
// 0..4 the scale is 0.25 and the offset -0.5, so 4 gives 0.5. Each range must have a nonzero
// width.
extern "C" void KxMxOrthogonal(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1, KxFLOAT,
                               KxFLOAT) {
    KxMxIdentity(m);
    m->m[0][0] = 1 / (x1 - x0);
    m->m[0][3] = (-(x0 + x1) * 0.5) / (x1 - x0);
    m->m[1][1] = 1 / (y1 - y0);
    m->m[1][3] = (-(y0 + y1) * 0.5) / (y1 - y0);
}

extern "C" void KxMxConcatOrthogonal(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1,
                                     KxFLOAT z0, KxFLOAT z1) {
    KxMATRIX o;
    KxMxOrthogonal(&o, x0, x1, y0, y1, z0, z1);
    KxMxFConcat(m, &o);
}

// Maps x0..x1 to -1..1, but y0 to 1 and y1 to -1, so y is flipped. Depth runs along negative z: z
// = -z0 gives -1 and z = -z1 gives 1.
extern "C" void KxMxOrtho(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1, KxFLOAT z0,
                          KxFLOAT z1) {
    KxMxNull(m);
    m->m[0][0] = 2 / (x1 - x0);
    m->m[0][3] = -(x1 + x0) / (x1 - x0);
    m->m[1][1] = 2 / (y0 - y1);
    m->m[1][3] = -(y0 + y1) / (y0 - y1);
    m->m[2][2] = -2 / (z1 - z0);
    m->m[2][3] = -(z1 + z0) / (z1 - z0);
    // The usual orthographic form: w passes unchanged, so KxMxTransform does
    // not negate the result.
    m->m[3][3] = 1;
}

// The window is given at depth d and divided by d to bring it to depth 1. With d = 2 and x from -1
// to 1, the point x = 1 gives 0.5 at z = 2 and 0.25 at z = 4. z1 has no effect, since
// KxMxOrthogonal ignores it.
extern "C" void KxMxPerspective(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1,
                                KxFLOAT d, KxFLOAT z1) {
    KxMATRIX o, p;
    KxMxOrthogonal(&o, x0 / d, x1 / d, y0 / d, y1 / d, 1, z1 / d);
    // Moves z into w (division by depth) and w into z (1/z after division).
    KxMxIdentity(&p);
    p.m[2][2] = 0;
    p.m[2][3] = 1;
    p.m[3][2] = 1;
    p.m[3][3] = 0;
    KxMxConcat(m, &o, &p);
}

extern "C" void KxMxConcatPerspective(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1,
                                      KxFLOAT d, KxFLOAT z1) {
    KxMATRIX p;
    KxMxPerspective(&p, x0, x1, y0, y1, d, z1);
    KxMxFConcat(m, &p);
}

// Here w is -z, so visible points have negative z. With z0 = 1 and z1 = 3 the depth row is (-2,
// -3): z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1.
extern "C" void KxMxPersp(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1, KxFLOAT z0,
                          KxFLOAT z1) {
    KxMxNull(m);
    m->m[0][0] = (2 * z0) / (x1 - x0);
    m->m[0][2] = (x1 + x0) / (x1 - x0);
    m->m[1][1] = (2 * z0) / (y0 - y1);
    m->m[1][2] = (y0 + y1) / (y0 - y1);
    m->m[2][2] = -(z1 + z0) / (z1 - z0);
    m->m[2][3] = -((2 * z1) * z0) / (z1 - z0);
    m->m[3][2] = -1;
}

// Projects a point along its ray from the origin onto the plane through p with normal n: x goes to
// x s / (n x). For p = (0, 0, 2) and n = (0, 0, 1), (1, 0, 4) goes to (0.5, 0, 2).
extern "C" KxFLOAT KxMxPlaneHitByDirection(KxMATRIX *m, const KxVECTOR *p, const KxVECTOR *n) {
    KxFLOAT s = PMul(p, n);
    KxMxIdentity(m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = s;
    set_row(m, 3, n->x, n->y, n->z, 0);
    return s;
}

// Keeps x and y and replaces z by the distance along z up to the plane: for the plane z = 2, a
// point at z = 0.5 gets 1.5.
extern "C" KxFLOAT KxMxPlaneHitBySource(KxMATRIX *m, const KxVECTOR *p, const KxVECTOR *n) {
    KxFLOAT s = PMul(p, n);
    KxMxIdentity(m);
    // A plane parallel to the z axis has no single height over x and y, so m stays the identity. A
    // result of 0 also arises for a plane through the origin, where row 2 is filled in.
    if (n->z == 0) return 0;
    set_row(m, 2, -n->x / n->z, -n->y / n->z, -1, s / n->z);
    return s;
}
