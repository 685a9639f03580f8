// Helpers shared by the mathematics modules of the kernel; not exported.
#ifndef KXMATHPRIV_H
#define KXMATHPRIV_H

#include "kxvector.h"

#include <cmath>

namespace kxmath {

inline constexpr KxFLOAT PI = 3.141592653589793;
inline constexpr KxFLOAT TWO_PI = 6.283185307179586;
inline constexpr KxFLOAT HALF_PI = 1.5707963267948966;
inline constexpr KxFLOAT QUARTER_PI = 0.7853981633974483;
// The smallest positive normal double: a length not above it counts as zero.
inline constexpr KxFLOAT ZERO_LENGTH = 2.2250738585072014e-308;

// acos and asin of a value that rounding may have pushed just past +-1.
inline KxFLOAT clamped_acos(KxFLOAT c) {
    return c > 1 ? 0 : c < -1 ? PI : std::acos(c);
}
inline KxFLOAT clamped_asin(KxFLOAT s) {
    return s > 1 ? HALF_PI : s < -1 ? -HALF_PI : std::asin(s);
}

// Length of an n-component vector: the root of the sum of squares in
// component order, kept free of overflow and underflow at extreme magnitudes.
KxFLOAT length(const KxFLOAT *c, int n);

// Divides the n components by their length (see VNorm for the zero rule) and
// returns the length.  unit_x_on_zero: a zero vector gets x = 1.
KxFLOAT normalize(KxFLOAT *c, int n, bool unit_x_on_zero);

inline KxFLOAT *comps(KxVECTOR *v) {
    return &v->x;
}
inline const KxFLOAT *comps(const KxVECTOR *v) {
    return &v->x;
}
inline KxFLOAT *comps(KxVECTOR4 *v) {
    return &v->x;
}
inline const KxFLOAT *comps(const KxVECTOR4 *v) {
    return &v->x;
}

} // namespace kxmath

#endif
