// 3-component vectors.  Every function reads the source components it needs
// before it writes the same component of the destination, so destinations may
// be sources; the cross product and the swap go through temporaries.
#include "kxvector.h"
#include "kxmathpriv.h"

#include <cmath>
#include <cstdio>

namespace {

const KxVECTOR kxv_null = {0, 0, 0};
const KxVECTOR kxv_hor = {1, 0, 0};
const KxVECTOR kxv_vert = {0, 1, 0};
const KxVECTOR kxv_norm = {0, 0, 1};

// Sum of squares in component order.
KxFLOAT plain_squares(const KxFLOAT *c, int n) {
    // The sum starts from c[0], so n must be at least 1.
    KxFLOAT s = c[0] * c[0];
    for (int i = 1; i < n; i++)
        s = s + c[i] * c[i];
    return s;
}

// Largest absolute component; NaN when a component is NaN.
KxFLOAT max_abs(const KxFLOAT *c, int n) {
    KxFLOAT m = 0;
    for (int i = 0; i < n; i++) {
        KxFLOAT a = std::fabs(c[i]);
        // Needs its own test: a > m is false for a NaN, so the maximum would silently pass over
        // it.
        if (std::isnan(a)) return a;
        if (a > m) m = a;
    }
    return m;
}

// Squares of components in this range neither overflow nor lose the vector
// to underflow, so the plain formula holds there and stays bit for bit.
constexpr KxFLOAT SAFE_LOW = 0x1p-500;
// At this bound a square is 2^1000 and four of them add up to 2^1002, still below the double limit
// near 2^1024. At the lower bound a square is 2^-1000, still above the smallest normal value,
// 2^-1022.
constexpr KxFLOAT SAFE_HIGH = 0x1p+500;

bool needs_scaling(KxFLOAT m) {
    // Zero, infinity and NaN have no exponent to take out, and the plain formula already gives the
    // right length for them.
    return (m < SAFE_LOW || m > SAFE_HIGH) && m != 0 && std::isfinite(m);
}

// Copies the components scaled by a power of two (exact) so that the largest
// lies in [1, 2); returns the exponent taken out.
int scale_down(KxFLOAT *out, const KxFLOAT *c, int n, KxFLOAT m) {
    // For m = 3 * 2^600 the exponent is 601 and the largest component becomes 1.5.
    int e = std::ilogb(m);
    for (int i = 0; i < n; i++)
        out[i] = std::ldexp(c[i], -e);
    return e;
}

} // namespace

namespace kxmath {

// Out of the plain range, the length is taken of the scaled copy and the exponent put back. For (3
// * 2^600, 4 * 2^600, 0) e is 602, the copy is (0.75, 1, 0) with length 1.25, and the result is 5
// * 2^600.
KxFLOAT length(const KxFLOAT *c, int n) {
    KxFLOAT m = max_abs(c, n);
    if (!needs_scaling(m)) return std::sqrt(plain_squares(c, n));
    // Room for four components, so n must not exceed 4; normalize has the same limit.
    KxFLOAT s[4];
    int e = scale_down(s, c, n, m);
    return std::ldexp(std::sqrt(plain_squares(s, n)), e);
}

// Divides c by its length in place and returns the length it had before. At or below ZERO_LENGTH
// nothing is divided; unit_x_on_zero then sets c[0] to 1 and leaves the other components as they
// were.
KxFLOAT normalize(KxFLOAT *c, int n, bool unit_x_on_zero) {
    KxFLOAT m = max_abs(c, n);
    if (std::isnan(m)) return m; // keep the NaN visible to the caller
    if (!needs_scaling(m)) {
        KxFLOAT len = std::sqrt(plain_squares(c, n));
        if (len > ZERO_LENGTH) {
            for (int i = 0; i < n; i++)
                c[i] = c[i] / len;
        } else if (unit_x_on_zero) {
            c[0] = 1;
        }
        return len;
    }
    KxFLOAT s[4];
    int e = scale_down(s, c, n, m);
    KxFLOAT slen = std::sqrt(plain_squares(s, n));
    KxFLOAT len = std::ldexp(slen, e);
    // The test needs the true length, because slen is at least 1 however tiny the vector was. The
    // division uses slen, because len may have overflowed to infinity while the scaled quotient is
    // still exact enough to use.
    if (len > ZERO_LENGTH) {
        for (int i = 0; i < n; i++)
            c[i] = s[i] / slen;
    } else if (unit_x_on_zero) {
        c[0] = 1;
    }
    return len;
}

} // namespace kxmath

using kxmath::comps;

extern "C" KxVECTOR *VSet(KxVECTOR *d, KxFLOAT x, KxFLOAT y, KxFLOAT z) {
    d->x = x;
    d->y = y;
    d->z = z;
    return d;
}

extern "C" const KxVECTOR *VIdentityX(void) {
    return &kxv_hor;
}
extern "C" const KxVECTOR *VIdentityY(void) {
    return &kxv_vert;
}
extern "C" const KxVECTOR *VIdentityZ(void) {
    return &kxv_norm;
}
extern "C" const KxVECTOR *VIdentityO(void) {
    return &kxv_null;
}

extern "C" KxVECTOR *VAdd(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b) {
    d->x = a->x + b->x;
    d->y = a->y + b->y;
    d->z = a->z + b->z;
    return d;
}

// The operands run from a to b: the result is b minus a. VFSub and VSubF rely on this order.
extern "C" KxVECTOR *VSub(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b) {
    d->x = b->x - a->x;
    d->y = b->y - a->y;
    d->z = b->z - a->z;
    return d;
}

extern "C" KxVECTOR *VFAdd(KxVECTOR *a, const KxVECTOR *b) {
    return VAdd(a, a, b);
}
// Leaves a minus b in a, while VSubF leaves b minus a there. With x values 5 in a and 2 in b,
// VFSub gives 3 and VSubF gives -3.
extern "C" KxVECTOR *VFSub(KxVECTOR *a, const KxVECTOR *b) {
    return VSub(a, b, a);
}
extern "C" KxVECTOR *VSubF(KxVECTOR *a, const KxVECTOR *b) {
    return VSub(a, a, b);
}

extern "C" KxVECTOR *VMul(KxVECTOR *d, KxFLOAT s, const KxVECTOR *v) {
    d->x = s * v->x;
    d->y = s * v->y;
    d->z = s * v->z;
    return d;
}

extern "C" KxVECTOR *VDiv(KxVECTOR *d, KxFLOAT s, const KxVECTOR *v) {
    d->x = v->x / s;
    d->y = v->y / s;
    d->z = v->z / s;
    return d;
}

extern "C" KxVECTOR *VFMul(KxVECTOR *a, KxFLOAT s) {
    return VMul(a, s, a);
}
extern "C" KxVECTOR *VFDiv(KxVECTOR *a, KxFLOAT s) {
    return VDiv(a, s, a);
}

extern "C" KxVECTOR *VNeg(KxVECTOR *a) {
    return VSetNeg(a, a);
}

extern "C" KxVECTOR *VSetNeg(KxVECTOR *d, const KxVECTOR *v) {
    d->x = -v->x;
    d->y = -v->y;
    d->z = -v->z;
    return d;
}

extern "C" KxVECTOR *CMul(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b) {
    d->x = a->x * b->x;
    d->y = a->y * b->y;
    d->z = a->z * b->z;
    return d;
}

extern "C" KxVECTOR *CFMul(KxVECTOR *a, const KxVECTOR *b) {
    return CMul(a, a, b);
}

// Divides b by a, component by component. Zero divisors are replaced by 1 in a itself, so the
// caller's a may change: a = (2, 0, 4) and b = (6, 5, 8) give d = (3, 5, 2) and leave a as (2, 1,
// 4).
extern "C" KxVECTOR *CDiv(KxVECTOR *d, KxVECTOR *a, const KxVECTOR *b) {
    if (a->x == 0) a->x = 1;
    if (a->y == 0) a->y = 1;
    if (a->z == 0) a->z = 1;
    d->x = b->x / a->x;
    d->y = b->y / a->y;
    d->z = b->z / a->z;
    return d;
}

extern "C" KxVECTOR *VMid(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b) {
    *d = kx::mid(*a, *b);
    return d;
}

extern "C" KxVECTOR *VInterpolate(KxVECTOR *d, KxFLOAT t, const KxVECTOR *a, const KxVECTOR *b) {
    *d = kx::interpolate(t, *a, *b);
    return d;
}

extern "C" KxVECTOR *VCross(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b) {
    KxVECTOR t;
    t.x = a->y * b->z - a->z * b->y;
    t.y = a->z * b->x - a->x * b->z;
    t.z = a->x * b->y - a->y * b->x;
    *d = t;
    return d;
}

extern "C" KxVECTOR *NormCross(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b) {
    VCross(d, a, b);
    KxFLOAT len = VLen(d);
    // Parallel inputs give a zero product, which stays zero. VNorm would turn it into the x axis
    // instead.
    if (len != 0) VFDiv(d, len);
    return d;
}

// The part of v along u, which must be a unit vector. The dot product is complete before VMul
// writes, so d may be u or v. VOrtUnit gives the remaining part.
extern "C" KxVECTOR *VComp(KxVECTOR *d, const KxVECTOR *u, const KxVECTOR *v) {
    return VMul(d, PMul(v, u), u);
}

extern "C" KxVECTOR *VOrtUnit(KxVECTOR *d, const KxVECTOR *v, const KxVECTOR *u) {
    KxVECTOR t;
    VMul(&t, PMul(v, u), u);
    return VSub(d, &t, v);
}

extern "C" KxVECTOR *VOrt(KxVECTOR *d, const KxVECTOR *v, const KxVECTOR *w) {
    // Normalizes a copy, so w is left alone. A zero w becomes the x axis in VNorm, and d is then v
    // without its x component.
    KxVECTOR u = *w;
    VNorm(&u);
    return VOrtUnit(d, v, &u);
}

extern "C" KxVECTOR *CoDir(KxVECTOR *a, const KxVECTOR *b) {
    // Only a negative product flips a, so a perpendicular vector keeps its direction; the same
    // holds in OppDir.
    if (PMul(a, b) < 0) VNeg(a);
    return a;
}

extern "C" KxVECTOR *OppDir(KxVECTOR *a, const KxVECTOR *b) {
    if (PMul(a, b) > 0) VNeg(a);
    return a;
}

extern "C" KxVECTOR *VSwap(KxVECTOR *a, KxVECTOR *b) {
    KxVECTOR t = *a;
    *a = *b;
    *b = t;
    return a;
}

// Returns the value now in q, which was in p before the swap. ISwap does the same.
extern "C" KxFLOAT FSwap(KxFLOAT *p, KxFLOAT *q) {
    KxFLOAT t = *p;
    *p = *q;
    *q = t;
    return t;
}

extern "C" int ISwap(int *p, int *q) {
    int t = *p;
    *p = *q;
    *q = t;
    return t;
}

extern "C" KxFLOAT PMul(const KxVECTOR *a, const KxVECTOR *b) {
    return (a->x * b->x + a->y * b->y) + a->z * b->z;
}

extern "C" KxFLOAT PFMul(const KxVECTOR *v) {
    return PMul(v, v);
}

extern "C" KxFLOAT VLen(const KxVECTOR *v) {
    return kxmath::length(comps(v), 3);
}

extern "C" KxFLOAT VDist(const KxVECTOR *a, const KxVECTOR *b) {
    KxVECTOR d;
    return VLen(VSub(&d, a, b));
}

extern "C" KxFLOAT VNorm(KxVECTOR *v) {
    return kxmath::normalize(comps(v), 3, true);
}

// Differs from VNorm only at or below ZERO_LENGTH, where the vector is left as it is instead of
// having x set to 1.
extern "C" KxFLOAT TNorm(KxVECTOR *v) {
    return kxmath::normalize(comps(v), 3, false);
}

extern "C" KxFLOAT AbsCos(const KxVECTOR *a, const KxVECTOR *b) {
    KxFLOAT l = VLen(a) * VLen(b);
    // A zero vector has no direction; 0 is returned instead of dividing by zero.
    if (l == 0) return 0;
    return std::fabs(PMul(a, b)) / l;
}

extern "C" KxBOOL VEq(const KxVECTOR *a, const KxVECTOR *b) {
    return a->x == b->x && a->y == b->y && a->z == b->z;
}

extern "C" KxBOOL VAEq(const KxVECTOR *a, const KxVECTOR *b, KxFLOAT eps) {
    return std::fabs(a->x - b->x) < eps && std::fabs(a->y - b->y) < eps &&
           std::fabs(a->z - b->z) < eps;
}

// A difference of exactly eps, or a NaN, makes both this and VAEq return 0, so neither can stand
// for the negation of the other.
extern "C" KxBOOL VCompare(const KxVECTOR *a, const KxVECTOR *b, KxFLOAT eps) {
    return std::fabs(a->x - b->x) > eps || std::fabs(a->y - b->y) > eps ||
           std::fabs(a->z - b->z) > eps;
}

// On a tie the higher index wins: (2, -2, 1) gives 1. VMinComp breaks ties the same way, so both
// return 2 when all magnitudes are equal.
extern "C" int VMaxComp(const KxVECTOR *v) {
    const KxFLOAT *c = comps(v);
    int i = std::fabs(c[1]) >= std::fabs(c[0]) ? 1 : 0;
    return std::fabs(c[2]) >= std::fabs(c[i]) ? 2 : i;
}

extern "C" int VMinComp(const KxVECTOR *v) {
    const KxFLOAT *c = comps(v);
    int i = std::fabs(c[1]) <= std::fabs(c[0]) ? 1 : 0;
    return std::fabs(c[2]) <= std::fabs(c[i]) ? 2 : i;
}

extern "C" int KxFindVecType(const KxVECTOR *v) {
    // An absolute limit, not relative to the length: (0, 3, 1e-9) counts as lying along y.
    const KxFLOAT eps = 1e-8;
    bool x0 = std::fabs(v->x) < eps, y0 = std::fabs(v->y) < eps, z0 = std::fabs(v->z) < eps;
    // z is not looked at here, so the zero vector is also reported as KxVT_Z.
    if (x0 && y0) return KxVT_Z;
    if (x0) return z0 ? KxVT_Y : KxVT_YZ;
    if (y0) return z0 ? KxVT_X : KxVT_XZ;
    return z0 ? KxVT_XY : KxVT_ANY;
}

extern "C" void KxVPrint(const KxVECTOR *v) {
    std::printf("%f %f %f", v->x, v->y, v->z); // the debug print's documented output
}
