// Noise evaluation speed in points per second, for one and for four octaves
// (the argument), over a fixed spread of points so that the table look-ups
// are not all the same.
#include "kxnoise.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times six noise functions one point at a time: each benchmark passes run a lambda for one
// function, and run feeds it points from a shared table, built once on first use before the timed
// loop starts.
const std::vector<KxVECTOR> &points() {
    static const std::vector<KxVECTOR> pts = [] {
        std::vector<KxVECTOR> v;
        // Steps differ per axis, so x climbs from -3.1 to about 10.9, crossing zero, while z falls
        // from 11.5 to about 4.0.
        for (int i = 0; i < 1024; ++i)
            v.push_back({i * 0.0137 - 3.1, i * 0.0291 + 0.7, i * -0.0073 + 11.5});
        return v;
    }();
    return pts;
}

// Discards whatever eval returns, so each lambda must pass its own result to DoNotOptimize or the
// call could be optimised away.
template <class Eval> void run(benchmark::State &state, Eval eval) {
    const auto &pts = points();
    int octaves = static_cast<int>(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        eval(pts[i], octaves);
        // Wraps without a division, which needs a power-of-two table size: 1023 + 1 = 1024, and
        // 1024 & 1023 = 0.
        i = (i + 1) & (pts.size() - 1);
    }
    // One iteration is one point whatever the octave count, so items per second reads as points
    // per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_VectorNoise(benchmark::State &state) {
    run(state, [](const KxVECTOR &p, int n) { benchmark::DoNotOptimize(KxVectorNoise(&p, 2, n)); });
}

void BM_VectorNoise3D(benchmark::State &state) {
    run(state, [](const KxVECTOR &p, int n) {
        KxVECTOR d;
        KxVectorNoise3D(&d, &p, 2, n);
        benchmark::DoNotOptimize(d);
    });
}

void BM_SmoothNoise(benchmark::State &state) {
    run(state, [](const KxVECTOR &p, int n) { benchmark::DoNotOptimize(KxSmoothNoise(&p, 2, n)); });
}

void BM_SmoothNoise3D(benchmark::State &state) {
    run(state, [](const KxVECTOR &p, int n) {
        KxVECTOR d;
        KxSmoothNoise3D(&d, &p, 2, n);
        benchmark::DoNotOptimize(d);
    });
}

// Spots of radius 1 cell with jitter: about 27 to 64 cells per octave.
void BM_Point3DTo1DNoise(benchmark::State &state) {
    run(state, [](const KxVECTOR &p, int n) {
        benchmark::DoNotOptimize(KxPoint3DTo1DNoise(
            &p, 2, n, 1, 0.5, 0.3, 0.8, KxNOISE_FALLOFF_LINEAR, 1, KxNOISE_SHAPE_SPHERE, nullptr));
    });
}

void BM_Point3DTo3DNoise(benchmark::State &state) {
    run(state, [](const KxVECTOR &p, int n) {
        KxVECTOR d;
        KxPoint3DTo3DNoise(&d, &p, 2, n, 1, 0.5, 0.3, 0.8, KxNOISE_FALLOFF_LINEAR, 1,
                           KxNOISE_SHAPE_SPHERE, nullptr);
        benchmark::DoNotOptimize(d);
    });
}

} // namespace

// Each Arg becomes range(0) in run; a registration without one would leave it nothing to read.
BENCHMARK(BM_VectorNoise)->Arg(1)->Arg(4);
BENCHMARK(BM_VectorNoise3D)->Arg(1)->Arg(4);
BENCHMARK(BM_SmoothNoise)->Arg(1)->Arg(4);
BENCHMARK(BM_SmoothNoise3D)->Arg(1)->Arg(4);
BENCHMARK(BM_Point3DTo1DNoise)->Arg(1)->Arg(4);
BENCHMARK(BM_Point3DTo3DNoise)->Arg(1)->Arg(4);
