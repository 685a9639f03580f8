// Orientation in the matrix convention: heading, pitch and bank, the
// decomposed form of a matrix and quaternions.
#include "kxmatrix.h"
#include "kxmathpriv.h"

#include <cmath>
#include <cstdlib>

using kxmath::clamped_acos;
using kxmath::clamped_asin;
using kxmath::HALF_PI;
using kxmath::PI;
using kxmath::TWO_PI;

namespace {

// Heading and pitch of the direction d; r and cz describe its horizontal
// part (length and cosine of the heading) and are set only when the
// direction is not vertical, which the result tells.
bool dir_to_hp(const KxVECTOR *d, KxFLOAT *h, KxFLOAT *p, KxFLOAT *r, KxFLOAT *cz) {
    const KxFLOAT q = d->x * d->x + d->z * d->z;
    if (q < 1e-40) {
        *h = 0;
        *p = d->y > 0 ? -HALF_PI : HALF_PI;
        return false;
    }
    *r = std::sqrt(q);
    *cz = d->z / *r;
    KxFLOAT head = clamped_acos(*cz);
    *h = d->x < 0 ? -head : head;
    *p = -clamped_asin(d->y);
    return true;
}

void matrix_from_axes(KxMATRIX *m, const KxVECTOR *x, const KxVECTOR *y, const KxVECTOR *z) {
    KxMxSpace(m, VIdentityO(), x, y, z);
}

void column(KxVECTOR *v, const KxMATRIX *m, int c) {
    VSet(v, m->m[0][c], m->m[1][c], m->m[2][c]);
}

KxFLOAT random_angle(KxFLOAT range) {
    return (static_cast<KxFLOAT>(std::rand()) / RAND_MAX * 2 - 1) * range;
}

} // namespace

extern "C" void KxHPToDir(KxVECTOR *d, KxFLOAT h, KxFLOAT p) {
    KxFLOAT cp = std::cos(p);
    VSet(d, std::sin(h) * cp, -std::sin(p), std::cos(h) * cp);
}

extern "C" KxFLOAT KxDirToHP(KxFLOAT *h, const KxVECTOR *d) {
    KxFLOAT p, r, cz;
    dir_to_hp(d, h, &p, &r, &cz);
    return p;
}

extern "C" void KxHPBToXYZ(KxVECTOR *x, KxVECTOR *y, KxVECTOR *z, KxFLOAT h, KxFLOAT p, KxFLOAT b) {
    const KxFLOAT ch = std::cos(h), sh = std::sin(h);
    const KxFLOAT cp = std::cos(p), sp = std::sin(p);
    const KxFLOAT cb = std::cos(b), sb = std::sin(b);
    VSet(x, cb * ch - sb * (sp * sh), -cp * sb, -cb * sh - sb * (ch * sp));
    VSet(y, ch * sb + cb * (sp * sh), cb * cp, cb * (ch * sp) - sb * sh);
    VSet(z, cp * sh, -sp, ch * cp);
}

extern "C" void KxHPBFromXYZ(const KxVECTOR *x, const KxVECTOR *, const KxVECTOR *z, KxFLOAT *h,
                             KxFLOAT *p, KxFLOAT *b) {
    // X0 is the unbanked X axis, W minus the unbanked Y axis: X = cb X0 + sb W.
    KxVECTOR x0, w;
    KxFLOAT r, cz;
    if (dir_to_hp(z, h, p, &r, &cz)) {
        VSet(&x0, cz, 0, -z->x / r);
        VSet(&w, (z->x / r) * z->y, -r, z->y * cz);
    } else {
        VSet(&x0, 1, 0, 0);
        VSet(&w, 0, 0, z->y > 0 ? 1 : -1);
    }
    KxFLOAT bank = clamped_acos(x->x * x0.x + x->z * x0.z);
    *b = PMul(x, &w) < 0 ? -bank : bank;
}

extern "C" void KxChooseNearestHPB(KxVECTOR *t, const KxVECTOR *r) {
    const KxFLOAT h = t->x, p = t->y, b = t->z;
    const KxFLOAT ah = h + PI, ap = PI - p, ab = b - PI;
    KxFLOAT alt = KxAngleDist(ab, r->z) + (KxAngleDist(ah, r->x) + KxAngleDist(ap, r->y));
    KxFLOAT own = (KxAngleDist(h, r->x) + KxAngleDist(p, r->y)) + KxAngleDist(b, r->z);
    if (alt < own) VSet(t, ah, ap, ab);
    VSet(t, KxNearestAngle(r->x, t->x), KxNearestAngle(r->y, t->y), KxNearestAngle(r->z, t->z));
}

extern "C" void KxMxToIntui(KxMXINTUI *out, const KxMATRIX *m, const KxMXINTUI *prev) {
    KxVECTOR xr, yr, zr;
    if (prev) {
        KxHPBToXYZ(&xr, &yr, &zr, prev->hpb.x, prev->hpb.y, prev->hpb.z);
    } else {
        xr = *VIdentityX();
        yr = *VIdentityY();
    }
    KxVECTOR c0, c1, c2, c2p;
    column(&c0, m, 0);
    column(&c1, m, 1);
    column(&c2, m, 2);
    const KxFLOAT pos[3] = {m->m[0][3], m->m[1][3], m->m[2][3]};
    const KxFLOAT sx = VNorm(&c0), sy = VNorm(&c1), sz = VNorm(&c2);
    if (sx == 0) c0 = xr;
    if (sy == 0) c1 = yr;

    KxFLOAT skew;
    if (sx == 0 || sy == 0) {
        skew = prev ? prev->skew.x : 0;
    } else {
        skew = clamped_asin(PMul(&c0, &c1));
    }

    if (VNorm(VOrtUnit(&c1, &c1, &c0)) == 0 && VNorm(VOrtUnit(&c1, &yr, &c0)) == 0) {
        KxVECTOR p1, p2;
        VGetPerpVect(&c0, &p1, &p2);
        VCross(&c1, &c0, &p1);
    }
    VCross(&c2p, &c0, &c1);

    KxFLOAT skew_h, skew_p;
    if (sx == 0 || sz == 0) {
        skew_h = prev ? prev->skew.y : 0;
        skew_p = prev ? prev->skew.z : 0;
    } else {
        KxVECTOR d;
        VSet(&d, PMul(&c2, &c0), PMul(&c2, &c1), PMul(&c2, &c2p));
        skew_p = KxDirToHP(&skew_h, &d);
    }

    KxVECTOR hpb;
    KxHPBFromXYZ(&c0, &c1, &c2p, &hpb.x, &hpb.y, &hpb.z);
    if (prev) {
        KxVECTOR ref;
        VSet(&ref, prev->hpb.x, prev->hpb.y, prev->hpb.z);
        KxChooseNearestHPB(&hpb, &ref);
    }

    out->pos.x = pos[0];
    out->pos.y = pos[1];
    out->pos.z = pos[2];
    out->scale.x = sx;
    out->scale.y = sy;
    out->scale.z = sz;
    out->hpb.x = hpb.x;
    out->hpb.y = hpb.y;
    out->hpb.z = hpb.z;
    out->skew.x = skew;
    out->skew.y = skew_h;
    out->skew.z = skew_p;
}

extern "C" void KxMxFromIntui(KxMATRIX *m, const KxMXINTUI *f) {
    KxVECTOR x, y, z, d, w, t;
    KxHPBToXYZ(&x, &y, &z, f->hpb.x, f->hpb.y, f->hpb.z);
    KxHPToDir(&d, f->skew.y, f->skew.z);
    VMul(&w, d.x, &x);
    VFAdd(&w, VMul(&t, d.y, &y));
    VFAdd(&w, VMul(&t, d.z, &z));
    KxMATRIX r;
    KxMxRotateUnit(&r, f->skew.x, VIdentityO(), &z);
    KxMxFTransformL(&y, &r);
    VFMul(&x, f->scale.x);
    VFMul(&y, f->scale.y);
    VFMul(&w, f->scale.z);
    KxVECTOR pos;
    VSet(&pos, f->pos.x, f->pos.y, f->pos.z);
    KxMxSpace(m, &pos, &x, &y, &w);
}

extern "C" void KxMxIntuiSpace(KxMATRIX *m) {
    KxVECTOR u, v, w;
    column(&u, m, 0);
    column(&v, m, 1);
    column(&w, m, 2);
    VNorm(&u);
    if (VNorm(VOrtUnit(&v, &v, &u)) != 0) {
        VCross(&w, &u, &v);
    } else if (VNorm(VOrtUnit(&w, &w, &u)) != 0) {
        VCross(&v, &w, &u);
    } else {
        VGetPerpVect(&u, &v, &w);
    }
    KxMxVectorToColumn(&u.x, m, 0, 3);
    KxMxVectorToColumn(&v.x, m, 1, 3);
    KxMxVectorToColumn(&w.x, m, 2, 3);
    m->m[3][0] = m->m[3][1] = m->m[3][2] = 0;
    m->m[3][3] = 1;
}

extern "C" void KxMxIntuiIdentity(KxMXINTUI *f) {
    f->pos.x = f->pos.y = f->pos.z = 0;
    f->scale.x = f->scale.y = f->scale.z = 1;
    f->hpb.x = f->hpb.y = f->hpb.z = 0;
    f->skew.x = f->skew.y = f->skew.z = 0;
}

extern "C" void KxAxAngleToQ(KxQUATERNION *q, const KxVECTOR *axis, KxFLOAT angle) {
    const KxFLOAT half = angle * -0.5;
    const KxFLOAT s = std::sin(half);
    V4Set(q, axis->x * s, axis->y * s, axis->z * s, std::cos(half));
}

// The angle comes from atan2 of the vector part's length and w rather than
// from acos(w) alone: acos loses small rotations to rounding near w = 1,
// while atan2 keeps them down to the smallest angles, and gives the same
// angle for every unit quaternion.
extern "C" KxFLOAT KxQToAxAngle(const KxQUATERNION *q, KxVECTOR *axis) {
    VSet(axis, q->x, q->y, q->z);
    const KxFLOAT s = VLen(axis);
    if (s != 0) VNorm(axis);
    KxFLOAT a = -2 * std::atan2(s, q->w);
    const KxFLOAT *c = kxmath::comps(axis);
    int big = std::fabs(c[1]) >= std::fabs(c[0]) ? 1 : 0;
    if (std::fabs(c[2]) > std::fabs(c[big])) big = 2;
    if (c[big] < 0) {
        VNeg(axis);
        a = TWO_PI - a;
    }
    return a;
}

extern "C" void KxQToMatrix(const KxQUATERNION *q, KxMATRIX *m) {
    const KxFLOAT x = q->x, y = q->y, z = q->z, w = q->w;
    KxMxIdentity(m);
    m->m[0][0] = 1 - (y * y + z * z) * 2;
    m->m[0][1] = (x * y - z * w) * 2;
    m->m[0][2] = (x * z + y * w) * 2;
    m->m[1][0] = (x * y + z * w) * 2;
    m->m[1][1] = 1 - (x * x + z * z) * 2;
    m->m[1][2] = (y * z - x * w) * 2;
    m->m[2][0] = (x * z - y * w) * 2;
    m->m[2][1] = (y * z + x * w) * 2;
    m->m[2][2] = 1 - (x * x + y * y) * 2;
}

// The quaternion is built from the largest of its four components: w from
// the trace term (4 w^2), or x, y or z from the largest diagonal element
// (4 x^2 for m00).  Taking w whenever the trace term is merely positive
// divides rounding errors by a vanishing w near half turns, where a heading
// near pi lost most of its digits.  While w is the largest component the
// computation is the plain trace one, normalised.
extern "C" void KxMatrixToQ(KxQUATERNION *q, const KxMATRIX *mx) {
    auto m = [mx](int r, int c) { return mx->m[r][c]; };
    int big;
    if (m(1, 1) <= m(0, 0))
        big = m(2, 2) > m(0, 0) ? 2 : 0;
    else
        big = m(2, 2) > m(1, 1) ? 2 : 1;
    const int j = big == 0 ? 1 : 0, k = big == 2 ? 1 : 2;
    const KxFLOAT diag = ((1 + m(big, big)) - m(j, j)) - m(k, k);
    const KxFLOAT t = (m(2, 2) + (m(0, 0) + m(1, 1))) + 1;
    if (t > 0 && !(t < diag)) {
        const KxFLOAT f = 0.5 / std::sqrt(t);
        V4Set(q, (m(2, 1) - m(1, 2)) * f, (m(0, 2) - m(2, 0)) * f, (m(1, 0) - m(0, 1)) * f,
              0.25 / f);
        V4Norm(q);
        return;
    }
    const KxFLOAT f = 2 * std::sqrt(diag);
    if (big == 0) {
        V4Set(q, 0.25 * f, (m(1, 0) + m(0, 1)) / f, (m(2, 0) + m(0, 2)) / f,
              (m(2, 1) - m(1, 2)) / f);
    } else if (big == 1) {
        V4Set(q, (m(1, 0) + m(0, 1)) / f, 0.25 * f, (m(2, 1) + m(1, 2)) / f,
              (m(0, 2) - m(2, 0)) / f);
    } else {
        V4Set(q, (m(2, 0) + m(0, 2)) / f, (m(2, 1) + m(1, 2)) / f, 0.25 * f,
              (m(1, 0) - m(0, 1)) / f);
    }
}

extern "C" void KxQToHPB(KxQUATERNION *q, KxVECTOR *hpb) {
    const KxFLOAT len = V4Len(q);
    if (!(len < 1e-8)) {
        q->x = q->x / len;
        q->y = q->y / len;
        q->z = q->z / len;
        q->w = q->w / len;
    }
    KxMATRIX m;
    KxQToMatrix(q, &m);
    KxVECTOR x, y, z;
    column(&x, &m, 0);
    column(&y, &m, 1);
    column(&z, &m, 2);
    VNorm(&x);
    VNorm(&y);
    VNorm(&z);
    KxHPBFromXYZ(&x, &y, &z, &hpb->x, &hpb->y, &hpb->z);
}

extern "C" void KxHPBToQ(KxQUATERNION *q, const KxVECTOR *hpb) {
    KxVECTOR x, y, z;
    KxHPBToXYZ(&x, &y, &z, hpb->x, hpb->y, hpb->z);
    KxMATRIX m;
    matrix_from_axes(&m, &x, &y, &z);
    KxMatrixToQ(q, &m);
}

extern "C" KxFLOAT KxHPBToAxAngle(KxVECTOR *axis, const KxVECTOR *hpb) {
    KxQUATERNION q;
    KxHPBToQ(&q, hpb);
    return KxQToAxAngle(&q, axis);
}

extern "C" void KxAxAngleToHPB(KxVECTOR *hpb, KxVECTOR *axis, KxFLOAT angle) {
    TNorm(axis);
    KxQUATERNION q;
    KxAxAngleToQ(&q, axis, angle);
    KxQToHPB(&q, hpb);
}

// Runs each conversion chain on random input and discards the differences;
// kept for callers that use it as a smoke test.
extern "C" KxBOOL KxTestQ(void) {
    volatile KxFLOAT sink = 0;
    for (int pass = 0; pass < 4; pass++) {
        KxVECTOR hpb, back, axis;
        VSet(&hpb, random_angle(PI), random_angle(HALF_PI), random_angle(PI));

        KxVECTOR x, y, z;
        KxHPBToXYZ(&x, &y, &z, hpb.x, hpb.y, hpb.z);
        KxMATRIX m, m2;
        matrix_from_axes(&m, &x, &y, &z);
        KxQUATERNION q;
        KxMatrixToQ(&q, &m);
        KxQToMatrix(&q, &m2);
        sink = sink + std::fabs(m.m[0][0] - m2.m[0][0]);

        KxHPBToQ(&q, &hpb);
        KxQToHPB(&q, &back);
        sink = sink + VDist(&hpb, &back);

        KxFLOAT angle = KxHPBToAxAngle(&axis, &hpb);
        KxAxAngleToQ(&q, &axis, angle);
        sink = sink + std::fabs(q.w);

        KxAxAngleToHPB(&back, &axis, angle);
        sink = sink + VDist(&hpb, &back);
    }
    return TRUE;
}
