// The random table: the lattice noise's permutation behind three look-up
// functions, and keys for any pair of doubles.
#include "kxsupp.h"
#include "rndtab_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

int entry(int i) {
    return static_cast<int>(std::lround(KxRand(i) * 255.0));
}

// The same 256 values as the lattice noise, in the same order.
TEST(KxRand, IsTheNoisePermutation) {
    for (int i = 0; i < 256; ++i) EXPECT_EQ(entry(i), kTable[i]) << i;
}

TEST(KxRand, ValuesAndPeriod) {
    EXPECT_EQ(KxRand(0), 11 / 255.0);
    EXPECT_EQ(KxRand(88), 1.0);
    for (int k = -300; k < 300; ++k)
        EXPECT_EQ(KxRand(k), KxRand(k + 256)) << k;
    EXPECT_EQ(KxRand(std::numeric_limits<int>::min()), KxRand(0));
}

TEST(KxRand, TwoIntegers) {
    EXPECT_EQ(KxRand2Int(0, 0), 204); // the entry at 11, the entry at 0
    EXPECT_EQ(KxRand2Int(0, 1), entry(12));
    EXPECT_EQ(KxRand2Int(1, 0), entry(61));
    EXPECT_EQ(KxRand2Int(256, -256), 204);
    EXPECT_EQ(KxRand2Int(-1, 200), entry((200 + 143) % 256));
}

TEST(KxRand, KeysOfPairs) {
    struct Case {
        double x, y;
        int key;
    } cases[] = {{0, 0, 5}, {0.5, 0.25, 168}, {-1, -1, 131}};
    for (const Case &c : cases) {
        const double v[2] = {c.x, c.y};
        EXPECT_EQ(KxInitRandKey(v), c.key) << c.x << ", " << c.y;
        EXPECT_EQ(KxInitRandKey(v), c.key);
    }
}

// Doubles whose scaled value is beyond 32 bits, infinite or not a number
// give a key like any other, with no undefined conversion or index for the
// sanitizer build to find: the value wraps modulo 2^32, or counts as 0.
TEST(KxRand, KeysOfAnyDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double zero[2] = {0, 0};
    for (double d : {nan, inf, -inf}) {
        const double a[2] = {d, 0}, b[2] = {0, d};
        EXPECT_EQ(KxInitRandKey(a), KxInitRandKey(zero));
        EXPECT_EQ(KxInitRandKey(b), KxInitRandKey(zero));
    }
    // From 2^85 on, a double is a multiple of 2^33: scaled and reduced
    // modulo 2^32 it is 0, so the key is that of 0.
    for (double d : {1e300, -1e300, 1e30, -std::ldexp(1.0, 90)}) {
        for (double other : {0.0, 0.5, -3.0}) {
            const double a[2] = {d, other}, a0[2] = {0, other};
            const double b[2] = {other, d}, b0[2] = {other, 0};
            EXPECT_EQ(KxInitRandKey(a), KxInitRandKey(a0)) << d << ", " << other;
            EXPECT_EQ(KxInitRandKey(b), KxInitRandKey(b0)) << other << ", " << d;
        }
    }
}

} // namespace
