// The random table: repeatable pseudo-random values from numbers or pairs of
// numbers, each two or three look-ups in the lattice noise's permutation.
#include "kxsupp.h"

#include "kxrandtab.h"

#include <cmath>
#include <cstdint>

namespace {

using kx::randtab::at;

constexpr double kPi = 3.141592653589793;

// trunc(v * pi * 32767) as a 32-bit word: modulo 2^32 where it is beyond 32
// bits, 0 for not-a-number and infinities.
std::uint32_t scaled(double v) {
    return kx::randtab::wrap32(std::trunc(v * kPi * 32767.0));
}

} // namespace

extern "C" int KxInitRandKey(const KxFLOAT *v) {
    const std::uint32_t a = scaled(v[1]) + 32768u;
    const std::uint32_t t = (at(a) * 256u + at(a >> 8)) + scaled(v[0]) + 32768u;
    return static_cast<int>(at(at(t >> 8) + t));
}

extern "C" KxFLOAT KxRand(int key) {
    return at(static_cast<std::uint32_t>(key)) / 255.0;
}

extern "C" int KxRand2Int(int a, int b) {
    return static_cast<int>(at(static_cast<std::uint32_t>(b) + at(static_cast<std::uint32_t>(a))));
}
