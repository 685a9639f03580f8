// Coordinate systems: angles of their axes (z-up), fast angles that need no
// trigonometry, polar coordinates, mapping into and out of a system, and
// normalising, de-skewing and rotating systems.
#include "kxcoordsys.h"
#include "kxmathpriv.h"
#include "kxmatrix.h"

#include <cmath>
#include <cstdio>

using kxmath::clamped_acos;
using kxmath::clamped_asin;
using kxmath::HALF_PI;

extern "C" const KxCOORDSYS _kxcs_abs = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

namespace {

// What the bank of a frame is measured against, from its X axis: the cosine
// of the heading, the unbanked Y axis y0 and the unbanked Z axis w.
struct Frame {
    // True when X points straight up or down, where no heading can be read from it and 0 is taken.
    bool vertical;
    KxFLOAT cx;
    KxVECTOR y0, w;
};

// X must have unit length. With X = (ch cp, sh cp, sp) the horizontal length r is cp, which leaves
// cx = ch, y0 = (-sh, ch, 0) and w = (-sp ch, -sp sh, cp). For X = (0, 1, 0) that is cx = 0, y0 =
// (-1, 0, 0) and w = (0, 0, 1).
Frame frame_of(const KxVECTOR *x) {
    Frame f;
    const KxFLOAT q = x->x * x->x + x->y * x->y;
    // Dividing by r would be meaningless here. The values set are those of the general case at
    // heading 0 and pitch plus or minus 90 degrees.
    if (q < 1e-40) {
        f.vertical = true;
        f.cx = 1;
        VSet(&f.y0, 0, 1, 0);
        VSet(&f.w, x->z > 0 ? -1 : 1, 0, 0);
        return f;
    }
    const KxFLOAT r = std::sqrt(q);
    f.vertical = false;
    f.cx = x->x / r;
    VSet(&f.y0, -x->y / r, f.cx, 0);
    VSet(&f.w, -x->z * f.cx, x->z * (-x->y / r), r);
    return f;
}

// Bank cosine of Y against the unbanked Y axis (y0 has no z).
KxFLOAT bank_cos(const KxVECTOR *y, const Frame &f) {
    return y->x * f.y0.x + y->y * f.y0.y;
}

// Rises from -2 to 2 as a goes from -pi to pi: -90 degrees gives -1, 90 gives 1, 180 gives 2.
// Outside that range angles fold, so 270 degrees also gives 1.
KxFLOAT fast_angle(KxFLOAT a) {
    return a >= 0 ? 1 - std::cos(a) : std::cos(a) - 1;
}

// Angle of a fast angle.  An argument rounded one ulp past the range still
// decodes to the end of the range instead of NaN.
KxFLOAT from_fast(KxFLOAT f) {
    return f >= 0 ? clamped_acos(1 - f) : -clamped_acos(1 + f);
}

// Cosine and sine of a fast angle using only a square root.
void fast_cos_sin(KxFLOAT f, KxFLOAT *c, KxFLOAT *s) {
    KxFLOAT sign;
    if (f < 0) {
        *c = f + 1;
        sign = -1;
    } else {
        *c = 1 - f;
        sign = 1;
    }
    // For f = -0.5 the cosine is 0.5 and the sine -0.866. A cosine rounded past 1 would put a
    // negative number under the root, hence the test.
    const KxFLOAT cc = *c * *c;
    *s = cc >= 1 ? 0 : sign * std::sqrt(1 - cc);
}

// Axes from the cosines and sines of the three angles.
void axes_from(KxVECTOR *x, KxVECTOR *y, KxVECTOR *z, KxFLOAT ch, KxFLOAT sh, KxFLOAT cp,
               KxFLOAT sp, KxFLOAT cb, KxFLOAT sb) {
    // In the terms of Frame, Y is cb y0 + sb w and Z is cb w - sb y0. The decoders rely on this
    // when they read the bank from Y against y0 and w, so signs must change in both places or in
    // neither.
    VSet(x, ch * cp, sh * cp, sp);
    VSet(y, -cb * sh - sb * (sp * ch), cb * ch - sb * (sp * sh), sb * cp);
    VSet(z, sb * sh - cb * (sp * ch), -sb * ch - cb * (sp * sh), cb * cp);
}

// ((l.x a + l.y b) + l.z c).
KxVECTOR combine(const KxVECTOR *l, const KxVECTOR *a, const KxVECTOR *b, const KxVECTOR *c) {
    KxVECTOR out, t;
    VMul(&out, l->x, a);
    VFAdd(&out, VMul(&t, l->y, b));
    VFAdd(&out, VMul(&t, l->z, c));
    return out;
}

// Coordinates of v against the three axes by dot products.
KxVECTOR dots(const KxVECTOR *v, const KxCOORDSYS *s) {
    KxVECTOR out;
    VSet(&out, PMul(v, &s->hor), PMul(v, &s->vert), PMul(v, &s->norm));
    return out;
}

// Each axis of s is stored while r is still being read, so s must not be r. The origin of s is
// left as it was.
void set_axes(KxCOORDSYS *s, const KxVECTOR *x, const KxVECTOR *y, const KxVECTOR *z,
              const KxCOORDSYS *r) {
    s->hor = combine(x, &r->hor, &r->vert, &r->norm);
    s->vert = combine(y, &r->hor, &r->vert, &r->norm);
    s->norm = combine(z, &r->hor, &r->vert, &r->norm);
}

// a = c a + s b, b = c b - s a, both from the old values.
void turn_pair(KxVECTOR *a, KxVECTOR *b, KxFLOAT angle) {
    const KxFLOAT c = std::cos(angle), s = std::sin(angle);
    KxVECTOR na, nb, t;
    VAdd(&na, VMul(&na, c, a), VMul(&t, s, b));
    // VSub takes its second argument away from its third, so this is c b - s a.
    VSub(&nb, VMul(&t, s, a), VMul(&nb, c, b));
    *a = na;
    *b = nb;
}

} // namespace

extern "C" void KxC_HPBToXYZ(KxVECTOR *x, KxVECTOR *y, KxVECTOR *z, KxFLOAT h, KxFLOAT p,
                             KxFLOAT b) {
    axes_from(x, y, z, std::cos(h), std::sin(h), std::cos(p), std::sin(p), std::cos(b),
              std::sin(b));
}

// The Z axis is ignored, so a mirrored system gives the same angles as its unmirrored twin.
extern "C" void KxC_HPBFromXYZ(const KxVECTOR *x, const KxVECTOR *y, const KxVECTOR *, KxFLOAT *h,
                               KxFLOAT *p, KxFLOAT *b) {
    const Frame f = frame_of(x);
    if (f.vertical) {
        *h = 0;
        *p = x->z > 0 ? HALF_PI : -HALF_PI;
    } else {
        // The arc cosine covers just 0 to pi; the sign of X's y picks the side. X = (0, -1, 0)
        // gives -90 degrees.
        const KxFLOAT head = clamped_acos(f.cx);
        *h = x->y < 0 ? -head : head;
        *p = clamped_asin(x->z);
    }
    // When X is vertical, the whole turn about it ends up in the bank: X = (0, 0, 1) with Y = (-1,
    // 0, 0) gives heading 0, pitch 90 and bank 90 degrees.
    const KxFLOAT bank = clamped_acos(bank_cos(y, f));
    *b = PMul(y, &f.w) < 0 ? -bank : bank;
}

extern "C" void KxCsSetAngles(KxFLOAT h, KxFLOAT p, KxFLOAT b, const KxCOORDSYS *r, KxCOORDSYS *s) {
    KxVECTOR x, y, z;
    KxC_HPBToXYZ(&x, &y, &z, h, p, b);
    set_axes(s, &x, &y, &z, r);
}

// Dot products give coordinates in r only if its axes are perpendicular unit vectors. The axes of
// s must have unit length too, as frame_of expects. Origins play no part.
extern "C" void KxCsGetAngles(KxFLOAT *h, KxFLOAT *p, KxFLOAT *b, const KxCOORDSYS *r,
                              const KxCOORDSYS *s) {
    const KxVECTOR x = dots(&s->hor, r), y = dots(&s->vert, r), z = dots(&s->norm, r);
    KxC_HPBFromXYZ(&x, &y, &z, h, p, b);
}

// The pitch travels as its sine, which is unique from -90 to 90 degrees; a pitch of 120 comes back
// as 60.
extern "C" void KxCsHPBToFastAngle(KxFLOAT h, KxFLOAT p, KxFLOAT b, KxFLOAT *fh, KxFLOAT *fp,
                                   KxFLOAT *fb) {
    *fh = fast_angle(h);
    *fp = std::sin(p);
    *fb = fast_angle(b);
}

extern "C" void KxCsHPBFromFastAngle(KxFLOAT *h, KxFLOAT *p, KxFLOAT *b, KxFLOAT fh, KxFLOAT fp,
                                     KxFLOAT fb) {
    *h = from_fast(fh);
    *p = clamped_asin(fp);
    *b = from_fast(fb);
}

// Takes the same branches as KxC_HPBFromXYZ but stops at the cosines, so the two must be changed
// together.
extern "C" void KxC_FastFromXYZ(const KxVECTOR *x, const KxVECTOR *y, const KxVECTOR *, KxFLOAT *fh,
                                KxFLOAT *fp, KxFLOAT *fb) {
    const Frame f = frame_of(x);
    if (f.vertical) {
        *fh = 0;
        *fp = x->z > 0 ? 1 : -1;
    } else {
        *fh = x->y < 0 ? f.cx - 1 : 1 - f.cx;
        *fp = x->z;
    }
    const KxFLOAT k = bank_cos(y, f);
    *fb = PMul(y, &f.w) < 0 ? k - 1 : 1 - k;
}

extern "C" void KxC_FastToXYZ(KxVECTOR *x, KxVECTOR *y, KxVECTOR *z, KxFLOAT fh, KxFLOAT fp,
                              KxFLOAT fb) {
    KxFLOAT ch, sh, cb, sb;
    fast_cos_sin(fh, &ch, &sh);
    fast_cos_sin(fb, &cb, &sb);
    // The cosine of the pitch is never negative, as pitch stays within 90 degrees either way: fp =
    // 0.6 gives cp = 0.8.
    const KxFLOAT sp = fp, cp = fp * fp < 1 ? std::sqrt(1 - fp * fp) : 0;
    axes_from(x, y, z, ch, sh, cp, sp, cb, sb);
}

extern "C" void KxCsSetFastAngles(KxFLOAT fh, KxFLOAT fp, KxFLOAT fb, const KxCOORDSYS *r,
                                  KxCOORDSYS *s) {
    KxVECTOR x, y, z;
    KxC_FastToXYZ(&x, &y, &z, fh, fp, fb);
    set_axes(s, &x, &y, &z, r);
}

// Normalises the caller's v in place; the pitch needs that, being the arc sine of a unit vector's
// z. A vertical direction gets heading 0.
extern "C" void KxCsVToPolar(KxFLOAT *h, KxFLOAT *p, KxFLOAT *len, KxVECTOR *v,
                             const KxCOORDSYS *s) {
    *len = VNorm(v);
    const KxVECTOR d = dots(v, s);
    const KxFLOAT q = d.x * d.x + d.y * d.y;
    if (q < 1e-40) {
        *h = 0;
        *p = d.z > 0 ? HALF_PI : -HALF_PI;
        return;
    }
    const KxFLOAT r = std::sqrt(q);
    const KxFLOAT head = clamped_acos(d.x / r);
    *h = d.y < 0 ? -head : head;
    *p = clamped_asin(d.z);
}

extern "C" void KxCsVFromPolar(KxVECTOR *v, KxFLOAT h, KxFLOAT p, KxFLOAT len,
                               const KxCOORDSYS *s) {
    const KxFLOAT ch = std::cos(h), sh = std::sin(h), cp = std::cos(p), sp = std::sin(p);
    KxVECTOR l;
    VSet(&l, ch * cp, sh * cp, sp);
    KxVECTOR dir = combine(&l, &s->hor, &s->vert, &s->norm);
    VMul(v, len, &dir);
}

extern "C" void KxCsPToPolar(KxFLOAT *h, KxFLOAT *p, KxFLOAT *len, const KxVECTOR *q,
                             const KxCOORDSYS *s) {
    // The difference is built in a local because KxCsVToPolar overwrites the vector it is given.
    KxVECTOR e;
    VSub(&e, &s->orig, q);
    KxCsVToPolar(h, p, len, &e, s);
}

extern "C" void KxCsPFromPolar(KxVECTOR *q, KxFLOAT h, KxFLOAT p, KxFLOAT len,
                               const KxCOORDSYS *s) {
    KxVECTOR v;
    KxCsVFromPolar(&v, h, p, len, s);
    VAdd(q, &s->orig, &v);
}

// Undoes KxCsUnmapV only for perpendicular unit axes. With origin 0 and hor = (2, 0, 0), the point
// (2, 0, 0) maps to x = 4, while KxCsMapVExt gives 1.
extern "C" KxVECTOR *KxCsMapV(KxVECTOR *out, const KxVECTOR *q, const KxCOORDSYS *s) {
    KxVECTOR e;
    VSub(&e, &s->orig, q);
    *out = dots(&e, s);
    return out;
}

extern "C" KxVECTOR *KxCsMapVExt(KxVECTOR *out, const KxVECTOR *q, const KxCOORDSYS *s) {
    KxVECTOR e;
    VSub(&e, &s->orig, q);
    const KxVECTOR *axes[3] = {&s->hor, &s->vert, &s->norm};
    KxFLOAT r[3];
    for (int i = 0; i < 3; i++) {
        // VNorm changes its argument and returns the old length, so it works on a copy. Dividing
        // by that length cancels the axis scale, and the floor of 1e-8 avoids a division by zero.
        KxVECTOR u = *axes[i];
        KxFLOAT len = VNorm(&u);
        r[i] = PMul(&e, &u) / (len < 1e-8 ? 1e-8 : len);
    }
    VSet(out, r[0], r[1], r[2]);
    return out;
}

extern "C" KxVECTOR *KxCsUnmapV(KxVECTOR *out, const KxVECTOR *l, const KxCOORDSYS *s) {
    KxVECTOR w = combine(l, &s->hor, &s->vert, &s->norm);
    return VAdd(out, &w, &s->orig);
}

// Axes are mapped as directions, without the origin. out may be c, but not s, whose axes are read
// again after out has been written.
extern "C" KxCOORDSYS *KxCsMapCs(KxCOORDSYS *out, const KxCOORDSYS *c, const KxCOORDSYS *s) {
    out->hor = dots(&c->hor, s);
    out->vert = dots(&c->vert, s);
    out->norm = dots(&c->norm, s);
    KxCsMapV(&out->orig, &c->orig, s);
    return out;
}

extern "C" KxCOORDSYS *KxCsUnmapCs(KxCOORDSYS *out, const KxCOORDSYS *l, const KxCOORDSYS *s) {
    // The temporary lets out be the same record as l or s.
    KxCOORDSYS t;
    set_axes(&t, &l->hor, &l->vert, &l->norm, s);
    KxCsUnmapV(&t.orig, &l->orig, s);
    *out = t;
    return out;
}

extern "C" void KxCSIdentity(KxCOORDSYS *s) {
    *s = _kxcs_abs;
}

extern "C" KxBOOL KxCsEq(const KxCOORDSYS *a, const KxCOORDSYS *b) {
    return VEq(&a->norm, &b->norm) && VEq(&a->hor, &b->hor) && VEq(&a->vert, &b->vert) &&
           VEq(&a->orig, &b->orig);
}

// Keeps the direction of hor. The old norm is not used, so a mirrored system loses its handedness;
// KxCsNormalizeKeepSpin keeps it. Lengths are set last, since a cross product's direction does not
// depend on them.
extern "C" void KxCsNormalize(KxCOORDSYS *s) {
    VCross(&s->norm, &s->hor, &s->vert);
    VCross(&s->vert, &s->norm, &s->hor);
    VNorm(&s->hor);
    VNorm(&s->vert);
    VNorm(&s->norm);
}

extern "C" int KxCsNormalizeKeepSpin(KxCOORDSYS *s) {
    VNorm(&s->hor);
    VNorm(VOrtUnit(&s->vert, &s->vert, &s->hor));
    KxVECTOR n;
    VCross(&n, &s->hor, &s->vert);
    int spin = 1;
    // n already has unit length, being the cross product of perpendicular unit vectors. If it
    // points away from the old norm the system was mirrored: norm goes back to its old side and
    // the answer is -1.
    if (PMul(&n, &s->norm) < 0) {
        VNeg(&n);
        spin = -1;
    }
    s->norm = n;
    return spin;
}

// Each turn works on the axes the previous one left, so the order of the three matters. The origin
// stays put.
extern "C" void KxCsRotate(KxCOORDSYS *s, KxFLOAT a1, KxFLOAT a2, KxFLOAT a3) {
    turn_pair(&s->vert, &s->norm, a1); // vert towards norm
    turn_pair(&s->norm, &s->hor, a2);  // norm towards hor
    turn_pair(&s->hor, &s->vert, a3);  // hor towards vert
}

extern "C" void KxCsFRotate2V(KxCOORDSYS *s, const KxVECTOR *a, const KxVECTOR *b,
                              const KxVECTOR *fallback) {
    KxMATRIX r;
    KxMxRotate2VUnit(&r, a, b, fallback);
    KxMxFTransformL(&s->hor, &r);
    KxMxFTransformL(&s->vert, &r);
    KxMxFTransformL(&s->norm, &r);
}

extern "C" void KxCsRemoveSkew(KxCOORDSYS *s) {
    // Lengths are taken before the axes are rebuilt and put back at the end. A negative ln keeps a
    // mirrored system mirrored. With hor = (2, 0, 0), vert = (1, 1, 0) and norm = (0, 0, 3), only
    // vert changes, to (0, 1.414, 0).
    const KxFLOAT lh = VLen(&s->hor), lv = VLen(&s->vert);
    KxFLOAT ln = VLen(&s->norm);
    KxVECTOR n;
    VCross(&n, &s->hor, &s->vert);
    if (PMul(&n, &s->norm) < 0) ln = -ln;
    s->norm = n;
    VNorm(&s->norm);
    VNorm(VCross(&s->vert, &s->norm, &s->hor));
    VNorm(VCross(&s->hor, &s->vert, &s->norm));
    VFMul(&s->hor, lh);
    VFMul(&s->vert, lv);
    VFMul(&s->norm, ln);
}

// Sets lengths to 1 but does not square the axes, so skew and mirroring remain.
extern "C" void KxCsRemoveScale(KxCOORDSYS *s) {
    VNorm(&s->hor);
    VNorm(&s->vert);
    VNorm(&s->norm);
}

// Lengths carry no sign, so mirroring is lost along with the rotation.
extern "C" void KxCsRemoveRotation(KxCOORDSYS *s) {
    VSet(&s->hor, VLen(&s->hor), 0, 0);
    VSet(&s->vert, 0, VLen(&s->vert), 0);
    VSet(&s->norm, 0, 0, VLen(&s->norm));
}

extern "C" void KxCsPrint(const KxCOORDSYS *s) {
    // Labels are padded to five characters so that the vectors line up.
    const struct {
        const char *label;
        const KxVECTOR *v;
    } rows[] = {{"orig ", &s->orig}, {"hor  ", &s->hor}, {"vert ", &s->vert}, {"norm ", &s->norm}};
    // The debug print's documented output.
    for (const auto &row : rows) {
        std::fputs(row.label, stdout); // documented output
        KxVPrint(row.v);
        std::fputs("\n", stdout); // documented output
    }
}
