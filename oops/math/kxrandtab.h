// The fixed permutation of 0 .. 255 behind the lattice noise and the support
// library's random keys, and the reduction of whole doubles to 32-bit words
// that both hash with.  C++ only and internal: the kernel's noise and the
// support library each compile their own copy from this one text, so the two
// can never disagree.
#ifndef KXRANDTAB_H
#define KXRANDTAB_H

#include <cmath>
#include <cstdint>

namespace kx::randtab {

// Every noise value and every random key depends on every entry.
static constexpr std::uint8_t table[256] = {
    11,  61,  186, 4,   191, 94,  17,  72,  179, 66,  37,  204, 231, 102, 36,  95,  //
    126, 177, 104, 83,  98,  197, 236, 135, 134, 25,  176, 251, 234, 173, 180, 175, //
    142, 129, 121, 144, 91,  202, 13,  148, 15,  110, 225, 216, 3,   82,  245, 92,  //
    55,  118, 73,  32,  171, 218, 221, 12,  39,  166, 185, 208, 174, 33,  24,  67,  //
    146, 53,  156, 119, 182, 137, 96,  190, 241, 168, 147, 248, 163, 114, 149, 124, //
    215, 150, 233, 64,  75,  250, 125, 68,  255, 158, 81,  136, 243, 130, 101, 235, //
    26,  29,  100, 159, 155, 10,  77,  212, 60,  151, 86,  169, 198, 89,  240, 59,  //
    42,  237, 244, 239, 194, 165, 76,  103, 230, 249, 16,  219, 74,  141, 20,  0,   //
    238, 97,  88,  131, 210, 117, 220, 183, 45,  52,  47,  14,  1,   120, 35,  242, //
    21,  252, 87,  22,  105, 192, 203, 122, 253, 196, 127, 30,  209, 8,   206, 193, //
    56,  227, 178, 213, 188, 23,  214, 41,  128, 139, 58,  189, 132, 63,  222, 145, //
    200, 51,  57,  80,  27,  138, 205, 84,  207, 46,  161, 152, 195, 18,  181, 28,  //
    247, 54,  9,   224, 107, 154, 157, 115, 2,   229, 140, 167, 38,  228, 31,  62,  //
    113, 40,  19,  34,  133, 172, 71,  70,  217, 112, 187, 170, 246, 201, 160, 43,  //
    90,  93,  164, 223, 254, 49,  232, 211, 226, 69,  108, 7,   6,   153, 48,  123, //
    106, 109, 116, 111, 78,  65,  184, 99,  50,  85,  79,  162, 5,   44,  199, 143, //
};

// The entry at the low eight bits of x.
static inline std::uint32_t at(std::uint32_t x) {
    return table[x & 255u];
}

// A whole number held in a double, reduced to a 32-bit two's-complement
// word.  Inside the 32-bit range this is the plain conversion; beyond it the
// value wraps modulo 2^32 (exact for every finite double), and a value that
// is not a number or is infinite lands on 0, so no conversion is ever
// undefined.
static inline std::uint32_t wrap32(double whole) {
    if (whole >= -2147483648.0 && whole < 2147483648.0)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(whole));
    if (!std::isfinite(whole)) return 0;
    double r = std::fmod(whole, 4294967296.0);
    if (r < 0) r += 4294967296.0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(r));
}

} // namespace kx::randtab

#endif
