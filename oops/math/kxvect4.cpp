// 4-component vectors: homogeneous points and any other 4-component value.
#include "kxvector.h"
#include "kxmathpriv.h"

#include <cmath>

using kxmath::comps;

extern "C" KxVECTOR4 *V4Set(KxVECTOR4 *d, KxFLOAT x, KxFLOAT y, KxFLOAT z, KxFLOAT w) {
    d->x = x;
    d->y = y;
    d->z = z;
    d->w = w;
    return d;
}

extern "C" KxVECTOR4 *V4Add(KxVECTOR4 *d, const KxVECTOR4 *a, const KxVECTOR4 *b) {
    return V4Set(d, a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w);
}

// The result is b minus a, the vector leading from a to b: an x of 1 in a and 5 in b gives 4.
extern "C" KxVECTOR4 *V4Sub(KxVECTOR4 *d, const KxVECTOR4 *a, const KxVECTOR4 *b) {
    return V4Set(d, b->x - a->x, b->y - a->y, b->z - a->z, b->w - a->w);
}

extern "C" KxVECTOR4 *V4FAdd(KxVECTOR4 *a, const KxVECTOR4 *b) {
    return V4Add(a, a, b);
}
// Passing b first makes V4Sub yield a minus b. Writing into a is possible because V4Set receives
// all four results as values before it stores the first.
extern "C" KxVECTOR4 *V4FSub(KxVECTOR4 *a, const KxVECTOR4 *b) {
    return V4Sub(a, b, a);
}

extern "C" KxVECTOR4 *V4Mul(KxVECTOR4 *d, KxFLOAT s, const KxVECTOR4 *v) {
    return V4Set(d, s * v->x, s * v->y, s * v->z, s * v->w);
}

extern "C" KxVECTOR4 *V4FMul(KxVECTOR4 *a, KxFLOAT s) {
    return V4Mul(a, s, a);
}

extern "C" KxFLOAT P4Mul(const KxVECTOR4 *a, const KxVECTOR4 *b) {
    return ((a->x * b->x + a->y * b->y) + a->z * b->z) + a->w * b->w;
}

extern "C" KxFLOAT V4Len(const KxVECTOR4 *v) {
    return kxmath::length(comps(v), 4);
}

extern "C" KxFLOAT V4Norm(KxVECTOR4 *v) {
    return kxmath::normalize(comps(v), 4, true);
}

// Leaves in d the part of v perpendicular to u and returns the coefficient along u. u must have
// unit length, since k is not divided by u's square. With v = (3, 4, 0, 0) and u = (1, 0, 0, 0), k
// is 3 and d becomes (0, 4, 0, 0).
extern "C" KxFLOAT V4OrtUnit(KxVECTOR4 *d, const KxVECTOR4 *v, const KxVECTOR4 *u) {
    KxFLOAT k = P4Mul(v, u);
    KxVECTOR4 t;
    V4Mul(&t, k, u);
    V4Sub(d, &t, v);
    return k;
}

extern "C" KxBOOL V4AEq(const KxVECTOR4 *a, const KxVECTOR4 *b, KxFLOAT eps) {
    return std::fabs(a->x - b->x) < eps && std::fabs(a->y - b->y) < eps &&
           std::fabs(a->z - b->z) < eps && std::fabs(a->w - b->w) < eps;
}

// Not the exact negation of V4AEq: a difference of exactly eps, or a NaN, makes both return 0.
extern "C" KxBOOL V4Cmp(const KxVECTOR4 *a, const KxVECTOR4 *b, KxFLOAT eps) {
    return std::fabs(a->x - b->x) > eps || std::fabs(a->y - b->y) > eps ||
           std::fabs(a->z - b->z) > eps || std::fabs(a->w - b->w) > eps;
}

// Each component is the signed 3x3 determinant of p, q, r without that
// component, written out so that every sum runs in one fixed order.
extern "C" KxVECTOR4 *V4Cross(KxVECTOR4 *d, const KxVECTOR4 *p, const KxVECTOR4 *q,
                              const KxVECTOR4 *r) {
    // With the inputs in locals, d may be one of them. The signs alternate by component: the x, y
    // and z unit vectors, in that order, give (0, 0, 0, -1).
    const KxFLOAT px = p->x, py = p->y, pz = p->z, pw = p->w;
    const KxFLOAT qx = q->x, qy = q->y, qz = q->z, qw = q->w;
    const KxFLOAT rx = r->x, ry = r->y, rz = r->z, rw = r->w;
    KxVECTOR4 t;
    t.x = py * qz * rw + pz * qw * ry + pw * qy * rz - py * qw * rz - pz * qy * rw - pw * qz * ry;
    t.y = px * qw * rz + pz * qx * rw + pw * qz * rx - px * qz * rw - pz * qw * rx - pw * qx * rz;
    t.z = px * qy * rw + py * qw * rx + pw * qx * ry - px * qw * ry - py * qx * rw - pw * qy * rx;
    t.w = px * qz * ry + py * qx * rz + pz * qy * rx - px * qy * rz - py * qz * rx - pz * qx * ry;
    *d = t;
    return d;
}

extern "C" KxVECTOR4 *V4ClipTo3D(KxVECTOR4 *d, const KxVECTOR *v) {
    return V4Set(d, v->x, v->y, v->z, 1);
}

// Divides in place and keeps w, which must be nonzero for a finite point. (8, 4, 2, 2) becomes (4,
// 2, 1, 2), and the kept w lets KxLiftTo4D multiply it back.
extern "C" void KxProjectTo3D(KxVECTOR4 *v, int n) {
    for (int i = 0; i < n; i++) {
        v[i].x = v[i].x / v[i].w;
        v[i].y = v[i].y / v[i].w;
        v[i].z = v[i].z / v[i].w;
    }
}

extern "C" void KxLiftTo4D(KxVECTOR4 *v, int n) {
    KxLiftTo4DCopy(v, v, n);
}

extern "C" void KxLiftTo4DCopy(KxVECTOR4 *d, const KxVECTOR4 *s, int n) {
    for (int i = 0; i < n; i++) {
        KxFLOAT w = s[i].w;
        V4Set(&d[i], s[i].x * w, s[i].y * w, s[i].z * w, w);
    }
}

// Drops w without dividing by it, so homogeneous points must go through KxProjectTo3D first.
extern "C" void KxConvertTo3D(KxVECTOR *d, const KxVECTOR4 *s, int n) {
    for (int i = 0; i < n; i++)
        VSet(&d[i], s[i].x, s[i].y, s[i].z);
}
