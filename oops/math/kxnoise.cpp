// Lattice noise.  Every value is a fixed sequence of IEEE double operations
// over table look-ups, written in the exact order the stored scenes and
// textures were made with: do not reassociate a sum or fold a product into a
// fused multiply-add here (the build uses -ffp-contract=off).
#include "kxnoise.h"
#include "kxrandtab.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__FAST_MATH__)
#error "the noise must be built without fast-math: its values are fixed bit for bit"
#endif

namespace {

// A permutation of 0 .. 255, shared with the support library's random keys;
// every noise value depends on every entry.
constexpr const auto &rndtab = kx::randtab::table;

// Lattice coordinates are 32-bit two's-complement integers whose sums and
// products wrap around; the arithmetic is unsigned so that the wrap is
// defined.
using Lat = std::uint32_t;

constexpr double kLatticeScale = 25.0;
constexpr Lat kLinearOffset = 1000000u;
constexpr Lat kSmoothOffset = 100000000u;

// Only bits 0 .. 15 of x and bits 0 .. 7 of y and z take part.
inline Lat KxRnd3D(Lat x, Lat y, Lat z) {
    Lat sum = rndtab[(x >> 8) & 255u] + rndtab[y & 255u] + rndtab[rndtab[z & 255u]] + x;
    return rndtab[sum & 255u];
}

struct V3 {
    double x, y, z;
};

// The arguments rotate for each component.
inline V3 KxVecRnd3D(Lat x, Lat y, Lat z) {
    return {double(KxRnd3D(x, y, z)), double(KxRnd3D(y, z, x)), double(KxRnd3D(z, x, y))};
}

// A whole number held in a double, reduced to a lattice coordinate: beyond
// the 32-bit range the coordinate wraps modulo 2^32 like every other lattice
// sum, and a value that is not a number lands on 0.
using kx::randtab::wrap32;

// The lattice cell of one coordinate (already scaled by 25) and the point's
// fraction within it, 0 .. 1.
struct Cell {
    Lat index;
    double frac;
};

inline Cell cellOf(double v) {
    double whole = std::floor(v);
    return {wrap32(whole), v - whole};
}

// ---- Trilinear noise of one octave: 0 .. 255.

inline double lerp(double a, double b, double t) {
    return a * (1 - t) + b * t;
}

// Corner values come from hash(i, j, k); interpolation runs along x, then y,
// then z.
template <class Hash> double trilinear(const Cell &cx, const Cell &cy, const Cell &cz, Hash hash) {
    Lat X = cx.index + kLinearOffset, Y = cy.index + kLinearOffset, Z = cz.index + kLinearOffset;
    double s[2];
    for (Lat k = 0; k < 2; ++k) {
        double r0 = lerp(hash(X, Y, Z + k), hash(X + 1, Y, Z + k), cx.frac);
        double r1 = lerp(hash(X, Y + 1, Z + k), hash(X + 1, Y + 1, Z + k), cx.frac);
        s[k] = lerp(r0, r1, cy.frac);
    }
    return lerp(s[0], s[1], cz.frac);
}

struct Cells {
    Cell x, y, z;
};

inline Cells cellsOf(const V3 &q) {
    return {cellOf(q.x * kLatticeScale), cellOf(q.y * kLatticeScale), cellOf(q.z * kLatticeScale)};
}

double KxNoise3D(const V3 &q) {
    Cells c = cellsOf(q);
    return trilinear(c.x, c.y, c.z, [](Lat i, Lat j, Lat k) { return double(KxRnd3D(i, j, k)); });
}

V3 KxVecNoise3D(const V3 &q) {
    Cells c = cellsOf(q);
    return {
        trilinear(c.x, c.y, c.z, [](Lat i, Lat j, Lat k) { return double(KxRnd3D(i, j, k)); }),
        trilinear(c.x, c.y, c.z, [](Lat i, Lat j, Lat k) { return double(KxRnd3D(j, k, i)); }),
        trilinear(c.x, c.y, c.z, [](Lat i, Lat j, Lat k) { return double(KxRnd3D(k, i, j)); }),
    };
}

// ---- Cubic B-spline noise of one octave: 0 .. 255.

// The uniform cubic B-spline weights times 6 (they sum to 6).
struct Weights {
    double w0, w1, w2, w3;
};

inline Weights bspline(double t) {
    double t2 = t * t;
    double t3 = t2 * t;
    return {((t2 - t) * 3 + 1) - t3, 4 - (t2 + (t2 - t3)) * 3, (t + (t2 - t3)) * 3 + 1, t3};
}

inline double bscComponent(double u0, double u1, double u2, double u3, const Weights &w) {
    return ((u3 * w.w3 + u0 * w.w0) + u1 * w.w1) + u2 * w.w2;
}

inline V3 KxBsc(const V3 u[4], const Weights &w) {
    return {bscComponent(u[0].x, u[1].x, u[2].x, u[3].x, w),
            bscComponent(u[0].y, u[1].y, u[2].y, u[3].y, w),
            bscComponent(u[0].z, u[1].z, u[2].z, u[3].z, w)};
}

// The scalar form sums in its own order, so its value can differ from the x
// component of the vector form in the last bits.
inline double bscScalar(const double h[4], const Weights &w) {
    return ((w.w0 * h[0] + w.w1 * h[1]) + w.w2 * h[2]) + h[3] * w.w3;
}

struct SmoothSetup {
    Lat X, Y, Z;
    Weights wx, wy, wz;
};

inline SmoothSetup smoothSetup(const V3 &q) {
    Cells c = cellsOf(q);
    return {c.x.index + kSmoothOffset, c.y.index + kSmoothOffset, c.z.index + kSmoothOffset,
            bspline(c.x.frac),         bspline(c.y.frac),         bspline(c.z.frac)};
}

// Rows along x, layers along y, the total along z, each a weighted sum of
// four hash values (or of the sums below them) taken with sum().
template <class T, class Hash, class Sum> T bsplineOctave(const V3 &q, Hash hash, Sum sum) {
    SmoothSetup s = smoothSetup(q);
    T layer[4];
    for (Lat k = 0; k < 4; ++k) {
        T row[4];
        for (Lat j = 0; j < 4; ++j) {
            T u[4];
            for (Lat i = 0; i < 4; ++i)
                u[i] = hash(s.X + i, s.Y + j, s.Z + k);
            row[j] = sum(u, s.wx);
        }
        layer[k] = sum(row, s.wy);
    }
    return sum(layer, s.wz);
}

V3 _KxSmoothNoise3DTo3D(const V3 &q) {
    V3 total = bsplineOctave<V3>(q, KxVecRnd3D, KxBsc);
    constexpr double kInv216 = 0.004629629629629629;
    return {total.x * kInv216, total.y * kInv216, total.z * kInv216};
}

double _KxSmoothNoise(const V3 &q) {
    auto hash = [](Lat i, Lat j, Lat k) { return double(KxRnd3D(i, j, k)); };
    return bsplineOctave<double>(q, hash, bscScalar) / 216;
}

// ---- Octave sum, shared by every public function.

inline void accumulate(double &sum, double v, double w) {
    sum = sum + v * w;
}
inline void accumulate(V3 &sum, const V3 &v, double w) {
    accumulate(sum.x, v.x, w);
    accumulate(sum.y, v.y, w);
    accumulate(sum.z, v.z, w);
}
inline double divide(double sum, double d) {
    return sum / d;
}
inline V3 divide(const V3 &sum, double d) {
    return {sum.x / d, sum.y / d, sum.z / d};
}

// Octave k samples p at frequency f^k with weight 1 / |f^k|; the total is
// normalised by the weights and by 255.  The weight is taken by magnitude so
// that a negative factor cannot cancel the weights to 0, and the sum ends at
// an octave whose weight would be infinite, 0 or not a number (a factor of 0,
// or a frequency that overflowed), or would carry the total past the double
// range.  Fewer than one octave gives 0.
template <class R, class One> R octaveSum(const KxVECTOR *p, double f, int n, One one) {
    R sum{};
    if (n < 1) return sum;
    double f1 = 1, total = 0;
    for (int octave = 0; octave < n; ++octave) {
        double w = 1 / std::fabs(f1);
        if (!(w > 0 && w <= DBL_MAX) || !(total + w <= DBL_MAX / 512)) break;
        V3 q = {p->x * f1, p->y * f1, p->z * f1};
        accumulate(sum, one(q), w);
        total = total + w;
        f1 = f1 * f;
    }
    return divide(sum, total * 255);
}

inline void store(KxVECTOR *d, const V3 &v) {
    *d = {v.x, v.y, v.z};
}

// ---- Cellular spot noise of one octave.

struct SpotParams {
    double radius, valvar, radvar, jitter;
    int falloff, combine, shape;
    const KxVECTOR *axisvar;
};

// The visited lattice coordinates along one axis: from the first cell whose
// jittered spot can reach the point to the last, clipped to the reach around
// the point's own cell.  Empty (count < 0) when the range is empty or not a
// number.
struct Span {
    double first;
    Lat firstIndex;
    int count;
};

inline Span spanOf(double Q, double radius, double jitter) {
    if (!std::isfinite(Q)) return {0, 0, -1};
    double lo = std::ceil(Q - (radius + jitter));
    double hi = std::floor(Q + radius);
    double own = std::floor(Q);
    if (lo < own - KxNOISE_SPOT_REACH) lo = own - KxNOISE_SPOT_REACH;
    if (hi > own + KxNOISE_SPOT_REACH) hi = own + KxNOISE_SPOT_REACH;
    if (!(lo <= hi)) return {0, 0, -1};
    return {lo, wrap32(lo), static_cast<int>(hi - lo)};
}

// Distance of the spot centre in the spot's own shape, the radius test and
// the falloff factor.  Returns false when the spot does not reach the point.
bool spotFactor(const V3 &e, double rad, const SpotParams &sp, double &factor) {
    double measure; // squared distance, largest offset or sum of fourth powers
    double dist;    // the distance that measure stands for
    double rim;     // measure at the rim
    switch (sp.shape) {
    case KxNOISE_SHAPE_SPHERE:
        measure = (e.x * e.x + e.y * e.y) + e.z * e.z;
        rim = rad * rad;
        if (rim <= measure) return false;
        dist = std::sqrt(measure);
        break;
    case KxNOISE_SHAPE_CUBE:
        measure = std::fabs(e.x);
        if (measure < std::fabs(e.y)) measure = std::fabs(e.y);
        if (measure < std::fabs(e.z)) measure = std::fabs(e.z);
        rim = rad;
        if (rim <= measure) return false;
        dist = measure;
        break;
    default: // rounded cube
        measure =
            (((e.x * e.x) * e.x) * e.x + ((e.y * e.y) * e.y) * e.y) + ((e.z * e.z) * e.z) * e.z;
        rim = ((rad * rad) * rad) * rad;
        if (rim <= measure) return false;
        dist = std::sqrt(std::sqrt(measure));
        break;
    }
    double q = dist / rad;
    switch (sp.falloff) {
    case KxNOISE_FALLOFF_LINEAR:
        factor = (rad - dist) / rad;
        break;
    case KxNOISE_FALLOFF_ROOT:
        if (sp.shape == KxNOISE_SHAPE_SPHERE)
            factor = std::sqrt(rim - measure) / rad;
        else if (sp.shape == KxNOISE_SHAPE_CUBE)
            factor = std::sqrt((rim - measure) / rad);
        else
            factor = (rim - measure) / rim;
        break;
    case KxNOISE_FALLOFF_CUBIC:
        factor = ((q + 1) * (q - 1)) * (q - 1);
        break;
    case KxNOISE_FALLOFF_QUARTIC:
        factor = (((q + 1) * (q + 1)) * (q - 1)) * (q - 1);
        break;
    default:
        factor = 1;
        break;
    }
    return true;
}

inline void combine(double &res, double val, bool add) {
    if (add)
        res = res + val;
    else if (!(val < res))
        res = val;
}

// The vector form hashes the spot's value, radius and axis stretch from
// other lattice sums than the scalar form does.
template <bool Vector> auto spotNoise(const V3 &q, const SpotParams &sp) {
    using R = std::conditional_t<Vector, V3, double>;
    R res{};
    V3 Q = {q.x * kLatticeScale, q.y * kLatticeScale, q.z * kLatticeScale};
    Span sx = spanOf(Q.x, sp.radius, sp.jitter);
    Span sy = spanOf(Q.y, sp.radius, sp.jitter);
    Span sz = spanOf(Q.z, sp.radius, sp.jitter);
    if (sx.count < 0 || sy.count < 0 || sz.count < 0) return res;
    double jscale = sp.jitter / 255;
    bool shaped = sp.shape >= KxNOISE_SHAPE_SPHERE && sp.shape <= KxNOISE_SHAPE_ROUNDCUBE;
    bool add = sp.combine != 0;
    for (int a = 0; a <= sx.count; ++a) {
        Lat i = sx.firstIndex + Lat(a);
        double x = sx.first + a;
        for (int b = 0; b <= sy.count; ++b) {
            Lat j = sy.firstIndex + Lat(b);
            double y = sy.first + b;
            for (int c = 0; c <= sz.count; ++c) {
                Lat k = sz.firstIndex + Lat(c);
                double z = sz.first + c;
                V3 jit = KxVecRnd3D(i * j + k, j * k + i, i + j + k);
                V3 e = {(x + jit.x * jscale) - Q.x, (y + jit.y * jscale) - Q.y,
                        (z + jit.z * jscale) - Q.z};
                if (sp.axisvar) {
                    V3 s =
                        Vector ? KxVecRnd3D(i + j + k, j + k, k) : KxVecRnd3D(i + j, j + k, k + i);
                    const KxVECTOR &A = *sp.axisvar;
                    e.x = e.x / (1 - A.x * s.x * 0.00390625);
                    e.y = e.y / (1 - A.y * s.y * 0.00390625);
                    e.z = e.z / (1 - A.z * s.z * 0.00390625);
                }
                R value;
                double h;
                if constexpr (Vector) {
                    value = KxVecRnd3D(i, j, k);
                    h = double(KxRnd3D(i * j, k + 1111u, i - j));
                } else {
                    value = double(KxRnd3D(i, j, k));
                    h = double(KxRnd3D(j, k, i));
                }
                if (shaped) {
                    double rad = (1 - sp.radvar * h / 255) * sp.radius;
                    double factor;
                    if (!spotFactor(e, rad, sp, factor)) continue;
                    if constexpr (Vector) {
                        value = {(255 - sp.valvar * value.x) * factor,
                                 (255 - sp.valvar * value.y) * factor,
                                 (255 - sp.valvar * value.z) * factor};
                    } else {
                        value = (255 - sp.valvar * value) * factor;
                    }
                }
                if constexpr (Vector) {
                    combine(res.x, value.x, add);
                    combine(res.y, value.y, add);
                    combine(res.z, value.z, add);
                } else {
                    combine(res, value, add);
                }
            }
        }
    }
    return res;
}

} // namespace

extern "C" void KxVectorNoise3D(KxVECTOR *d, const KxVECTOR *p, KxFLOAT f, int n) {
    store(d, octaveSum<V3>(p, f, n, KxVecNoise3D));
}

extern "C" KxFLOAT KxVectorNoise(const KxVECTOR *p, KxFLOAT f, int n) {
    return octaveSum<double>(p, f, n, KxNoise3D);
}

extern "C" void KxSmoothNoise3D(KxVECTOR *d, const KxVECTOR *p, KxFLOAT f, int n) {
    store(d, octaveSum<V3>(p, f, n, _KxSmoothNoise3DTo3D));
}

extern "C" KxFLOAT KxSmoothNoise(const KxVECTOR *p, KxFLOAT f, int n) {
    return octaveSum<double>(p, f, n, _KxSmoothNoise);
}

extern "C" void KxPoint3DTo3DNoise(KxVECTOR *d, const KxVECTOR *p, KxFLOAT f, int n, KxFLOAT radius,
                                   KxFLOAT valvar, KxFLOAT radvar, KxFLOAT jitter, int falloff,
                                   int combine, int shape, const KxVECTOR *axisvar) {
    SpotParams sp = {radius, valvar, radvar, jitter, falloff, combine, shape, axisvar};
    store(d, octaveSum<V3>(p, f, n, [&sp](const V3 &q) { return spotNoise<true>(q, sp); }));
}

extern "C" KxFLOAT KxPoint3DTo1DNoise(const KxVECTOR *p, KxFLOAT f, int n, KxFLOAT radius,
                                      KxFLOAT valvar, KxFLOAT radvar, KxFLOAT jitter, int falloff,
                                      int combine, int shape, const KxVECTOR *axisvar) {
    SpotParams sp = {radius, valvar, radvar, jitter, falloff, combine, shape, axisvar};
    return octaveSum<double>(p, f, n, [&sp](const V3 &q) { return spotNoise<false>(q, sp); });
}
