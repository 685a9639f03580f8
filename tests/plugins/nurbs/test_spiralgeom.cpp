// The helix's geometry: the points of each shape, the clamped count and the
// angle swept by a point circling the centre.
#include "kxspiralgeom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace kxnurbs;

const KxVECTOR kOrigin{0, 0, 0}, kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

std::vector<KxFLOAT> helix(int type, long count = 5) {
    std::vector<KxFLOAT> p(static_cast<size_t>(4 * count), -7.0);
    calc_points(p.data(), kOrigin, kX, kY, kZ, 2 * M_PI, 1.0, count, type, 1.0);
    return p;
}

void expect_point(const std::vector<KxFLOAT> &p, int i, KxFLOAT x, KxFLOAT y, KxFLOAT z) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(p[4 * i], x, 1e-12);
    EXPECT_NEAR(p[4 * i + 1], y, 1e-12);
    EXPECT_NEAR(p[4 * i + 2], z, 1e-12);
    EXPECT_EQ(p[4 * i + 3], 1.0);
}

} // namespace

// One turn of radius 1 rising by 1 in five points; any type but disk and
// cone is a cylinder.
TEST(SpiralGeometry, CylinderPoints) {
    for (int type : {kCylinder, 7, -1}) {
        SCOPED_TRACE(type);
        const std::vector<KxFLOAT> p = helix(type);
        expect_point(p, 0, 1, 0, 0);
        expect_point(p, 1, 0, 1, 0.25);
        expect_point(p, 2, -1, 0, 0.5);
        expect_point(p, 3, 0, -1, 0.75);
        expect_point(p, 4, 1, 0, 1);
    }
}

// A disk starts at the centre and ends at the radius, flat; a cone's middle
// point has half the radius at half the height.
TEST(SpiralGeometry, DiskAndCone) {
    const std::vector<KxFLOAT> disk = helix(kDisk);
    expect_point(disk, 0, 0, 0, 0);
    expect_point(disk, 4, 1, 0, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(disk[4 * i + 2], 0.0) << i;
    const std::vector<KxFLOAT> cone = helix(kCone);
    EXPECT_NEAR(std::hypot(cone[8], cone[9]), 0.5, 1e-12);
    EXPECT_NEAR(cone[10], 0.5, 1e-12);
    expect_point(cone, 0, 0, 0, 0);
}

TEST(SpiralGeometry, CountsAreClamped) {
    const std::pair<long, long> cases[] = {{1, 2}, {-5, 2}, {2, 2}, {40, 40},
                                           {100000, 100000}, {200000, 100000}};
    for (auto [given, kept] : cases) EXPECT_EQ(clamp_count(given), kept) << given;
    // The smallest count divides by one, never by zero.
    std::vector<KxFLOAT> p = helix(kCone, 2);
    expect_point(p, 1, 1, 0, 1);
}

// A point circling the centre twice in steps of 30 degrees sweeps 4 pi;
// twelve steps back leave 2 pi.  A half turn counts forward (pi, not -pi).
TEST(SpiralGeometry, SweptAngleAccumulates) {
    KxVECTOR prev = kX;
    KxFLOAT angle = 0;
    auto step = [&](int k) {
        const double a = k * M_PI / 6;
        KxVECTOR w{std::cos(a), std::sin(a), 0};
        angle += swept(w, prev, kZ);
        prev = w;
    };
    for (int k = 1; k <= 24; ++k) step(k);
    EXPECT_NEAR(angle, 4 * M_PI, 1e-9);
    for (int k = 23; k >= 12; --k) step(k);
    EXPECT_NEAR(angle, 2 * M_PI, 1e-9);
    const KxVECTOR back{-1, 0, 0};
    EXPECT_NEAR(swept(back, kX, kZ), M_PI, 1e-12);
    // About the other normal the same move turns the other way.
    const KxVECTOR down{0, 0, -1};
    EXPECT_NEAR(swept(kY, kX, down), -M_PI / 2, 1e-12);
}
