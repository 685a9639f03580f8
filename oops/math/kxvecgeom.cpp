// Geometric constructions on vectors: skew bases, polygon normals, planes,
// point sets, ellipses and their axes, and angles modulo a full turn.
#include "kxvector.h"
#include "kxmathpriv.h"

#include <cmath>
#include <utility>

using kxmath::comps;
using kxmath::PI;
using kxmath::TWO_PI;

namespace {

// These overloads let the polygon and point set templates take either vector type. They return a
// reference, so it lives only as long as its argument.
const KxVECTOR &xyz(const KxVECTOR &v) {
    return v;
}
// Reads the leading part of v in place as a three-component vector; the points are used as they
// stand, with no division by the fourth component.
const KxVECTOR &xyz(const KxVECTOR4 &v) {
    return *reinterpret_cast<const KxVECTOR *>(&v);
}

// v = k0 b0 + k1 b1 + k2 b2 by Gaussian elimination with partial pivoting.
// Returns false, writing nothing, when a pivot is exactly 0.
bool solve_pivoted(KxFLOAT *k, const KxVECTOR *v, const KxVECTOR *b) {
    // Row r holds component r of the three basis vectors, with the same component of v in column
    // 3.
    KxFLOAT a[3][4];
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            a[r][c] = comps(&b[c])[r];
        a[r][3] = comps(v)[r];
    }
    for (int c = 0; c < 3; c++) {
        int p = c;
        for (int r = c + 1; r < 3; r++)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        // The pivot is the largest entry left in its column, so 0 here means the whole remainder
        // is 0 and the basis is singular.
        if (a[p][c] == 0) return false;
        if (p != c) std::swap(a[p], a[c]);
        for (int r = c + 1; r < 3; r++) {
            KxFLOAT f = a[r][c] / a[c][c];
            for (int j = c; j < 4; j++)
                a[r][j] = a[r][j] - f * a[c][j];
        }
    }
    // Back substitution runs from the last unknown to the first. k is written only after all input
    // has been read, so it may overlap v or b.
    KxFLOAT x[3];
    for (int r = 2; r >= 0; r--) {
        KxFLOAT s = a[r][3];
        for (int j = r + 1; j < 3; j++)
            s = s - a[r][j] * x[j];
        x[r] = s / a[r][r];
    }
    for (int i = 0; i < 3; i++)
        k[i] = x[i];
    return true;
}

// Normal of the first fan triangle whose cross product is longer than 0.001,
// or else of the one with the longest cross product; false when all are zero.
template <typename P> bool first_fan_normal(KxVECTOR *d, const P *pts, int n) {
    KxFLOAT best = 0;
    bool found = false;
    for (int i = 1; i < n - 1; i++) {
        KxVECTOR s1, s2, cr;
        VSub(&s1, &xyz(pts[0]), &xyz(pts[i]));
        VSub(&s2, &xyz(pts[0]), &xyz(pts[i + 1]));
        VCross(&cr, &s1, &s2);
        KxFLOAT len = VNorm(&cr);
        // The strict comparison keeps the earlier of two equal triangles and rejects zero lengths,
        // so d stays unchanged when no triangle has area.
        if (len > best) {
            *d = cr;
            best = len;
            found = true;
        }
        if (len > 0.001) break;
    }
    return found;
}

// The sum of all fan cross products is twice the polygon's area vector: its
// direction is the normal of any simple planar polygon, concave ones included,
// where a single fan triangle of a concave polygon may point the other way.
template <typename P> KxVECTOR *plane_normal(KxVECTOR *d, const P *pts, int n) {
    // With fewer than three points d keeps the caller's value.
    if (n < 3) return d;
    KxVECTOR sum = {0, 0, 0};
    // For a unit square the two fan triangles each add a cross product of length 1 in the same
    // direction, giving length 2 for area 1.
    for (int i = 1; i < n - 1; i++) {
        KxVECTOR s1, s2, cr;
        VSub(&s1, &xyz(pts[0]), &xyz(pts[i]));
        VSub(&s2, &xyz(pts[0]), &xyz(pts[i + 1]));
        VFAdd(&sum, VCross(&cr, &s1, &s2));
    }
    if (TNorm(&sum) > kxmath::ZERO_LENGTH) {
        *d = sum;
        return d;
    }
    // No net area (all triangles degenerate, or a figure-eight whose halves
    // cancel): fall back to the single best triangle.
    first_fan_normal(d, pts, n);
    return d;
}

template <typename P> KxVECTOR *average(KxVECTOR *d, int n, const P *pts) {
    // d is cleared before the points are read, so it must not be one of them.
    VSet(d, 0, 0, 0);
    if (n <= 0) return d; // nothing to average: the zero vector, not 0 / 0
    for (int i = 0; i < n; i++)
        VFAdd(d, &xyz(pts[i]));
    return VFDiv(d, n);
}

// Compares squared distances and takes a single root at the end. The centre is the caller's o, not
// a fitted one, and an empty set gives 0.
template <typename P> KxFLOAT radius(const KxVECTOR *o, const P *pts, int n) {
    KxFLOAT best = 0;
    for (int i = 0; i < n; i++) {
        KxVECTOR e;
        KxFLOAT q = PFMul(VSub(&e, o, &xyz(pts[i])));
        if (i == 0 || q > best) best = q;
    }
    return std::sqrt(best);
}

// Bisection over the quarter turn for the longest (want_max) or shortest
// radius of |cos t a + sqrt(1 - cos^2 t) b|.
KxFLOAT trace(const KxVECTOR *a, const KxVECTOR *b, KxFLOAT la, KxFLOAT lb, bool want_max) {
    // g and h are the radii at the ends nearer a and b, starting with la at 0 and lb at a quarter
    // turn. Each pass replaces the less wanted end and steps t toward the other.
    KxFLOAT t = kxmath::QUARTER_PI, g = la, h = lb, k = 8;
    for (;;) {
        KxFLOAT c = std::cos(t);
        KxVECTOR ca, sb;
        VMul(&ca, c, a);
        VMul(&sb, std::sqrt(1 - c * c), b);
        KxFLOAT rho = VLen(VFAdd(&ca, &sb));
        bool down = want_max ? h < g : g < h;
        if (down) {
            h = rho;
            t = t - PI / k;
        } else {
            g = rho;
            t = t + PI / k;
        }
        // The steps halve from PI/8 to PI/8192, so there are at most 11 passes and t stays
        // strictly inside the quarter turn, where the square root above equals sin t.
        if (std::fabs(g - h) / g < 1e-4 || k > 4096) return t;
        k = 2 * k;
    }
}

// d = cos t a + sign sin t b.
void turn(KxVECTOR *d, KxFLOAT t, const KxVECTOR *a, KxFLOAT sign, const KxVECTOR *b) {
    KxVECTOR ca, sb;
    VMul(&ca, std::cos(t), a);
    VMul(&sb, sign * std::sin(t), b);
    VAdd(d, &ca, &sb);
}

} // namespace

// Eliminates k1 through b1->x, then solves for k3, k2 and k1 in that order. A zero divisor leaves
// that coefficient as passed in, and the later steps still read it, so all three must be
// initialised. With b1 = (1,0,0), b2 = (0,1,0), b3 = 0 and v = (2,3,4), k3 is kept, k2 = 3 and k1
// = 2.
extern "C" void LinComp(KxFLOAT *k1, KxFLOAT *k2, KxFLOAT *k3, const KxVECTOR *v,
                        const KxVECTOR *b1, const KxVECTOR *b2, const KxVECTOR *b3) {
    KxFLOAT c2y = b1->x * b2->y - b2->x * b1->y;
    KxFLOAT c3y = b1->x * b3->y - b3->x * b1->y;
    KxFLOAT vy = b1->x * v->y - v->x * b1->y;
    KxFLOAT c2z = b1->x * b2->z - b2->x * b1->z;
    KxFLOAT c3z = b1->x * b3->z - b3->x * b1->z;
    KxFLOAT vz = b1->x * v->z - v->x * b1->z;
    if (c3y * c2z != c2y * c3z) *k3 = (c2y * vz - vy * c2z) / (c2y * c3z - c3y * c2z);
    if (c2y != 0) *k2 = (vy - *k3 * c3y) / c2y;
    if (b1->x != 0) *k1 = (v->x - *k2 * b2->x - *k3 * b3->x) / b1->x;
}

extern "C" void VLinComp(KxFLOAT *k, const KxVECTOR *v, const KxVECTOR *b) {
    if (solve_pivoted(k, v, b)) return;
    // A singular basis keeps the elimination that leaves unsolvable
    // coefficients as the caller had them.
    int i0 = 0, i1 = 1, i2 = 2;
    // LinComp divides by the first vector's x, so a vector with nonzero x is moved to the front if
    // there is one.
    if (b[0].x == 0) {
        if (b[1].x != 0) {
            i0 = 1;
            i1 = 0;
        } else {
            i0 = 2;
            i2 = 0;
        }
    }
    // If the first two vectors are parallel in x and y, the third takes second place. The k
    // pointers are permuted with the vectors, so each coefficient still lands in its own slot.
    if (b[i0].x * b[i1].y == b[i1].x * b[i0].y) std::swap(i1, i2);
    LinComp(&k[i0], &k[i1], &k[i2], v, &b[i0], &b[i1], &b[i2]);
}

// Gives the coordinates of v along the axes when these are orthonormal. d is filled while v is
// still being read, so the two must be distinct.
extern "C" KxVECTOR *VRot(KxVECTOR *d, const KxVECTOR *v, const KxVECTOR *axes) {
    d->x = PMul(v, &axes[0]);
    d->y = PMul(v, &axes[1]);
    d->z = PMul(v, &axes[2]);
    return d;
}

// Undoes VRot only for orthonormal axes; for a skew basis the coefficients come from VLinComp
// instead.
extern "C" KxVECTOR *VUnRot(KxVECTOR *d, const KxVECTOR *q, const KxVECTOR *axes) {
    KxVECTOR a, b, c;
    VMul(&a, q->x, &axes[0]);
    VMul(&b, q->y, &axes[1]);
    VMul(&c, q->z, &axes[2]);
    return VAdd(d, VFAdd(&a, &b), &c);
}

// Exchanging q2 and q3 reverses the normal.
extern "C" KxVECTOR *QxNormal(KxVECTOR *d, const KxVECTOR *q1, const KxVECTOR *q2,
                              const KxVECTOR *q3) {
    KxVECTOR s1, s2;
    VSub(&s1, q1, q2);
    VSub(&s2, q1, q3);
    VCross(d, &s1, &s2);
    VNorm(d);
    return d;
}

extern "C" KxVECTOR *PlaneNormal(KxVECTOR *d, const KxVECTOR *points, int n) {
    return plane_normal(d, points, n);
}

extern "C" KxVECTOR *V4PlaneNormal(KxVECTOR *d, const KxVECTOR4 *points, int n) {
    return plane_normal(d, points, n);
}

extern "C" KxBOOL LinePlaneHit(KxVECTOR *d, const KxVECTOR *p, const KxVECTOR *dir,
                               const KxVECTOR *q, const KxVECTOR *nrm) {
    KxFLOAT dn = PMul(dir, nrm);
    // Written as a negated test so that a NaN also counts as a miss; d is then left untouched.
    if (!(std::fabs(dn) > 0x1p-1021)) return FALSE;
    KxVECTOR e;
    // e must run from p to q for this sign. The length of nrm cancels in the quotient, and t may
    // be negative, so hits behind p count. From height 5 with dir falling 2 per unit, t = -5 / -2
    // = 2.5.
    KxFLOAT t = PMul(VSub(&e, p, q), nrm) / dn;
    KxVECTOR step;
    VAdd(d, p, VMul(&step, t, dir));
    return TRUE;
}

extern "C" KxVECTOR *VPtoPlane(KxVECTOR *d, const KxVECTOR *p, const KxVECTOR *q,
                               const KxVECTOR *nrm) {
    KxVECTOR e, along;
    VSub(&e, q, p);
    // nrm must have unit length, as it enters twice: a normal of length 2 would remove four times
    // the offset.
    VMul(&along, PMul(nrm, &e), nrm);
    VFSub(&e, &along);
    return VAdd(d, &e, q);
}

extern "C" KxVECTOR *VMirr(KxVECTOR *d, const KxVECTOR *p, const KxVECTOR *q, const KxVECTOR *nrm) {
    KxVECTOR e, along;
    VSub(&e, q, p);
    VMul(&along, PMul(&e, nrm), nrm);
    // Removing the normal part once would land on the plane; removing it twice reaches the far
    // side. For the plane z = 0, (1,2,3) becomes (1,2,-3).
    VFMul(&along, 2);
    VFSub(&e, &along);
    return VAdd(d, q, &e);
}

extern "C" KxVECTOR *VAverage(KxVECTOR *d, int n, const KxVECTOR *points) {
    return average(d, n, points);
}

extern "C" KxVECTOR *V4Average(KxVECTOR *d, int n, const KxVECTOR4 *points) {
    return average(d, n, points);
}

extern "C" KxFLOAT VRadius(const KxVECTOR *o, const KxVECTOR *points, int n) {
    return radius(o, points, n);
}

extern "C" KxFLOAT V4Radius(const KxVECTOR *o, const KxVECTOR4 *points, int n) {
    return radius(o, points, n);
}

// a is a unit vector in the xz plane and b, being v cross a, has the length of v. For v = (3,0,4),
// s = 5 and a = (0.8,0,-0.6). A v almost along y has no usable xz direction, so a falls back to
// the x axis.
extern "C" void VGetPerpVect(const KxVECTOR *v, KxVECTOR *a, KxVECTOR *b) {
    KxFLOAT q = v->x * v->x + v->z * v->z;
    if (q > 1e-50) {
        KxFLOAT s = std::sqrt(q);
        VSet(a, v->z / s, 0, -v->x / s);
    } else {
        VSet(a, 1, 0, 0);
    }
    VCross(b, v, a);
}

extern "C" KxFLOAT FindAngleUnit(const KxVECTOR *v, const KxVECTOR *ref, const KxVECTOR *side) {
    KxFLOAT k = PMul(v, ref);
    // Rounding can push the product of two unit vectors just past 1, where acos would return NaN.
    if (std::fabs(k) >= 1) k = k > 0 ? 1 : -1;
    KxFLOAT angle = std::acos(k);
    // acos covers only half a turn; the sign along side picks the other half. A v equal to -side,
    // with side perpendicular to ref, gives 3/2 PI.
    return PMul(v, side) < 0 ? TWO_PI - angle : angle;
}

extern "C" KxFLOAT FindAngle(const KxVECTOR *v, const KxVECTOR *ref, const KxVECTOR *side) {
    KxVECTOR u = *v;
    if (TNorm(&u) == 0) return 0;
    return FindAngleUnit(&u, ref, side);
}

// With a and b orthonormal this is the inverse of FindAngleUnit. d is written before a is read, so
// d must not be a.
extern "C" KxVECTOR *AngleToVec(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b, KxFLOAT t) {
    KxVECTOR ca;
    VMul(d, std::sin(t), b);
    return VFAdd(d, VMul(&ca, std::cos(t), a));
}

extern "C" void KxVEllipse(KxVECTOR *out, int n, const KxVECTOR *o, const KxVECTOR *a,
                           const KxVECTOR *b) {
    for (int k = 0; k < n; k++) {
        // k stops short of n, so the starting point o + a is not repeated; n = 4 gives o + a, o +
        // b, o - a and o - b.
        KxFLOAT t = (2 * k * PI) / n;
        turn(&out[k], t, a, 1, b);
        VFAdd(&out[k], o);
    }
}

extern "C" KxFLOAT FindEllipticAngle(const KxVECTOR *p, const KxVECTOR *a, const KxVECTOR *b) {
    KxVECTOR u, w;
    VOrt(&u, a, b);
    VOrt(&w, b, a);
    VNorm(&u);
    VNorm(&w);
    // Scaling u so that its product with a is 1, and w likewise with b, makes ct and st the
    // coefficients of p along a and b even when these are skew. p is taken relative to the centre.
    KxFLOAT ua = PMul(&u, a);
    if (ua != 0) VFDiv(&u, ua);
    KxFLOAT wb = PMul(&w, b);
    if (wb != 0) VFDiv(&w, wb);
    KxFLOAT ct = PMul(p, &u), st = PMul(p, &w);
    KxFLOAT r = std::sqrt(ct * ct + st * st);
    KxFLOAT angle = std::fabs(std::acos(r > 1e-8 ? ct / r : 1));
    return st < 1e-8 ? TWO_PI - angle : angle;
}

// Turns two conjugate radii of an ellipse into its principal axes, the longer in d1. For a =
// (1,0,0) and b = (0.6,0.8,0) the lengths come out near 1.265 and 0.632. Results are stored last
// because KxOrthSys3 passes the same vectors as input and output.
extern "C" void KxOrthSys2(KxVECTOR *d1, KxVECTOR *d2, const KxVECTOR *a, const KxVECTOR *b) {
    KxVECTOR nrm, e1, e2;
    VCross(&nrm, a, b);
    KxFLOAT dot = PMul(a, b), la = VLen(a), lb = VLen(b);
    KxVECTOR ap = *a, bp = *b;
    if (la * lb == 0 || std::fabs(dot / (la * lb)) <= 1e-4) {
        e1 = ap;
        e2 = bp;
    } else {
        // With a positive product the longest radius lies between a and bp, and the shortest
        // between a and -bp, so each search covers one quarter turn.
        if (dot < 0) VNeg(&bp);
        KxFLOAT t1 = trace(a, &bp, la, lb, true);
        VNeg(&bp);
        KxFLOAT t2 = trace(a, &bp, la, lb, false);
        turn(&e1, t2, &ap, 1, &bp);
        // bp is still negated from the second search; the sign -1 turns it back for the long axis.
        turn(&e2, t1, &ap, -1, &bp);
    }
    if (PFMul(&e1) < PFMul(&e2)) VSwap(&e1, &e2);
    VOrt(&e1, &e1, &e2);
    KxVECTOR c;
    // Sorting by length may have reversed the pair, so e2 is flipped if needed to keep the
    // orientation of a and b.
    if (PMul(&nrm, VCross(&c, &e1, &e2)) < 0) VNeg(&e2);
    *d1 = e1;
    *d2 = e2;
}

extern "C" KxVECTOR *KxOrthSys3(KxVECTOR *axes) {
    KxVECTOR *e = axes;
    KxFLOAT l0 = VLen(&e[0]), l1 = VLen(&e[1]), l2 = VLen(&e[2]);
    // The small addend keeps a zero-length axis from dividing by 0.
    KxFLOAT c01 = std::fabs(PMul(&e[0], &e[1]) / (l1 * l0 + 1e-6));
    KxFLOAT c12 = std::fabs(PMul(&e[1], &e[2]) / (l2 * l1 + 1e-6));
    KxFLOAT c02 = std::fabs(PMul(&e[0], &e[2]) / (l2 * l0 + 1e-6));
    if (!(c01 < 1e-4 && c02 < 1e-4 && c12 < 1e-4)) {
        // Each component sums the skew of one axis against the other two; the least skewed goes to
        // the front, so axes may change slots.
        KxVECTOR w = {c01 + c02, c01 + c12, c02 + c12};
        int m = VMinComp(&w);
        if (m != 0) VSwap(&e[0], &e[m]);
        KxFLOAT w0 = comps(&w)[m];
        KxOrthSys2(&e[1], &e[2], &e[1], &e[2]);
        // If even that axis is out of square, further pairwise passes are needed, since
        // straightening one pair can disturb another.
        if (w0 > 1e-4) {
            KxOrthSys2(&e[0], &e[1], &e[0], &e[1]);
            KxOrthSys2(&e[0], &e[2], &e[0], &e[2]);
            KxOrthSys2(&e[0], &e[1], &e[0], &e[1]);
            KxOrthSys2(&e[1], &e[2], &e[1], &e[2]);
        }
    }
    // Removes the remaining skew in sequence, leaving e[0] as it is. The return value points at
    // the last axis, not the first.
    VOrt(&e[1], &e[1], &e[0]);
    VOrt(&e[2], &e[2], &e[0]);
    VOrt(&e[2], &e[2], &e[1]);
    return &e[2];
}

// Returns the whole turns contained in x, as an angle, not the remainder: 7 gives 2 PI, about
// 6.283.
extern "C" KxFLOAT KxAngleMod(KxFLOAT x) {
    return (std::floor((x + PI) / TWO_PI) * PI) * 2;
}

// The remainder runs from -PI up to PI, so 7 gives about 0.717.
extern "C" KxFLOAT KxAngleDiv(KxFLOAT x) {
    return x - KxAngleMod(x);
}

extern "C" KxFLOAT KxAngleDist(KxFLOAT a, KxFLOAT b) {
    KxFLOAT e = std::fabs(KxAngleDiv(a) - KxAngleDiv(b));
    // Takes the shorter way round: 3 and -3 differ by 6, which becomes about 0.283.
    return e > PI ? TWO_PI - e : e;
}

// Finds the angle equal to r modulo a full turn that lies closest to a. For a = 3 and r = -3, base
// is -3 and lies more than PI away, so a turn is added, giving about 3.283.
extern "C" KxFLOAT KxNearestAngle(KxFLOAT a, KxFLOAT r) {
    KxFLOAT fa = KxAngleDiv(a), fr = KxAngleDiv(r);
    KxFLOAT base = KxAngleMod(a) + fr;
    if (std::fabs(fr - fa) > PI) return fa < fr ? base - TWO_PI : base + TWO_PI;
    return base;
}
