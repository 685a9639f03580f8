// Comparisons shared by the geometry tests.
#ifndef GEOMTEST_H
#define GEOMTEST_H

#include "kxcoordsys.h"
#include "kxmatrix.h"
#include "kxvector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

// Builds vectors and matrices for the geometry tests and compares them element by element. The
// comparisons return an AssertionResult instead of asserting, so a caller wraps them in
// EXPECT_TRUE and the text about the first mismatch reaches the test log. AxesOf runs three vector
// comparisons on the output of one angle-to-axes function.
inline KxVECTOR V(double x, double y, double z) {
    return KxVECTOR{x, y, z};
}

// Every component within tol of the expected one (tol 0: exactly equal).
inline ::testing::AssertionResult VecNear(const KxVECTOR &v, const KxVECTOR &want, double tol = 0) {
    const double got[3] = {v.x, v.y, v.z}, exp[3] = {want.x, want.y, want.z};
    for (int i = 0; i < 3; i++) {
        // Written as a negated <= so that a NaN difference fails; a plain > is false for NaN and
        // would let it pass.
        if (!(std::fabs(got[i] - exp[i]) <= tol)) {
            std::ostringstream s;
            // 17 significant digits tell any two different doubles apart, so even a mismatch of
            // one ulp is visible.
            s.precision(17);
            s << "(" << v.x << ", " << v.y << ", " << v.z << ") differs from (" << want.x << ", "
              << want.y << ", " << want.z << ") in component " << i << " beyond " << tol;
            return ::testing::AssertionFailure() << s.str();
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatNear(const KxMATRIX &a, const KxMATRIX &b, double tol = 0) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tol)) {
                std::ostringstream s;
                s.precision(17);
                s << "element (" << r << ", " << c << "): " << a.m[r][c] << " vs " << b.m[r][c]
                  << " beyond " << tol;
                return ::testing::AssertionFailure() << s.str();
            }
    return ::testing::AssertionSuccess();
}

// The list must hold sixteen values, row by row; the loops do not look at its size.
inline KxMATRIX Mat(std::initializer_list<double> rows) {
    KxMATRIX m;
    auto it = rows.begin();
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            m.m[r][c] = *it++;
    return m;
}

inline KxMATRIX Identity() {
    KxMATRIX m;
    KxMxIdentity(&m);
    return m;
}

inline KxVECTOR Apply(const KxMATRIX &m, const KxVECTOR &p) {
    KxVECTOR d;
    KxMxTransform(&d, &m, &p);
    return d;
}

// The fourth row is dropped.
inline KxVECTOR Column(const KxMATRIX &m, int c) {
    return V(m.m[0][c], m.m[1][c], m.m[2][c]);
}

// Functions that give the axes of a frame from its angles (y-up and z-up).
using AxesFromAngles = void (*)(KxVECTOR *, KxVECTOR *, KxVECTOR *, KxFLOAT, KxFLOAT, KxFLOAT);

// The axes that `to` gives for the angles hpb, against the expected ones.
inline ::testing::AssertionResult AxesOf(AxesFromAngles to, const KxVECTOR &hpb, const KxVECTOR &x,
                                         const KxVECTOR &y, const KxVECTOR &z, double tol) {
    KxVECTOR gx, gy, gz;
    to(&gx, &gy, &gz, hpb.x, hpb.y, hpb.z);
    // Each further axis is compared only while r still holds, so the angles are appended to the
    // first failure.
    auto r = VecNear(gx, x, tol);
    if (r) r = VecNear(gy, y, tol);
    if (r) r = VecNear(gz, z, tol);
    if (!r) r << " for the angles (" << hpb.x << ", " << hpb.y << ", " << hpb.z << ")";
    return r;
}

#endif
