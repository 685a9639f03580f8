/* The helix's geometry: the points of a helix curve and the angle a moving
 * point sweeps about the centre.  Shared by the helix interactor and the
 * programs that measure or check it. */
#ifndef KXSPIRALGEOM_H
#define KXSPIRALGEOM_H

#include "kxvector.h"

#ifdef __cplusplus

#include <cmath>

namespace kxnurbs {

/* Helix shapes (the interactor's type): any other value is a cylinder. */
constexpr int kDisk = 0;
constexpr int kCone = 1;
constexpr int kCylinder = 2;

/* Counts outside this range are clamped. */
constexpr long kMinCount = 2;
constexpr long kMaxCount = 100000;

inline long clamp_count(long count) {
    return count < kMinCount ? kMinCount : count > kMaxCount ? kMaxCount : count;
}

/* Fills count points of four doubles (x, y, z, weight 1) winding angle
 * radians about n from the centre m, starting along u with v at a quarter
 * turn.  Disk and cone grow their radius from 0 to r; cylinder and cone rise
 * by depth along n over the whole curve.  count is at least 2. */
inline void calc_points(KxFLOAT *points, const KxVECTOR &m, const KxVECTOR &u, const KxVECTOR &v,
                        const KxVECTOR &n, KxFLOAT angle, KxFLOAT r, long count, int type,
                        KxFLOAT depth) {
    const KxFLOAT d = static_cast<KxFLOAT>(count - 1);
    for (long i = 0; i < count; ++i) {
        const KxFLOAT t = static_cast<KxFLOAT>(i) / d;
        const KxFLOAT a = t * angle;
        const KxFLOAT radius = type == kDisk || type == kCone ? t * r : r;
        const KxFLOAT h = type == kDisk ? 0.0 : static_cast<KxFLOAT>(i) * depth / d;
        const KxFLOAT c = std::cos(a) * radius, s = std::sin(a) * radius;
        KxFLOAT *p = points + 4 * i;
        p[0] = m.x + c * u.x + s * v.x + h * n.x;
        p[1] = m.y + c * u.y + s * v.y + h * n.y;
        p[2] = m.z + c * u.z + s * v.z + h * n.z;
        p[3] = 1.0;
    }
}

/* The straight line from p0 to p1 in count points (the curve while the
 * start direction is placed). */
inline void line_points(KxFLOAT *points, const KxVECTOR &p0, const KxVECTOR &p1, long count) {
    const KxFLOAT d = static_cast<KxFLOAT>(count - 1);
    for (long i = 0; i < count; ++i) {
        const KxFLOAT t = static_cast<KxFLOAT>(i) / d;
        KxFLOAT *p = points + 4 * i;
        p[0] = (1.0 - t) * p0.x + t * p1.x;
        p[1] = (1.0 - t) * p0.y + t * p1.y;
        p[2] = (1.0 - t) * p0.z + t * p1.z;
        p[3] = 1.0;
    }
}

/* The signed angle, in (-pi, pi], from the unit direction prev to the unit
 * direction w, turning about n. */
inline KxFLOAT swept(const KxVECTOR &w, const KxVECTOR &prev, const KxVECTOR &n) {
    KxVECTOR side;
    VCross(&side, &n, &prev);
    VNorm(&side);
    KxFLOAT delta = FindAngle(&w, &prev, &side);
    if (delta > M_PI) delta -= 2.0 * M_PI;
    return delta;
}

} // namespace kxnurbs

#endif

#endif
