// Speed of the matrix functions: product, inversion and point transformation.
#include "kxmatrix.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// A ring of distinct affine matrices so that the work is not hoisted out of
// the loop and the data does not stay in registers.
std::vector<KxMATRIX> Matrices(size_t n) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(-2, 2);
    std::vector<KxMATRIX> v(n);
    for (KxMATRIX &m : v) {
        for (auto &row : m.m)
            for (double &e : row)
                e = u(rng);
        m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
        m.m[3][3] = 1;
    }
    return v;
}

void BM_MatrixProduct(benchmark::State &state) {
    const auto ms = Matrices(64);
    KxMATRIX d;
    size_t i = 0;
    for (auto _ : state) {
        KxMxConcat(&d, &ms[i & 63], &ms[(i + 1) & 63]);
        benchmark::DoNotOptimize(d);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixProduct);

void BM_MatrixInvert(benchmark::State &state) {
    const auto ms = Matrices(64);
    KxMATRIX d;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KxMxInvert(&d, &ms[i & 63]));
        benchmark::DoNotOptimize(d);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixInvert);

void BM_PointTransform(benchmark::State &state) {
    const auto ms = Matrices(64);
    KxVECTOR p = {0.5, -1, 2}, d;
    size_t i = 0;
    for (auto _ : state) {
        KxMxTransform(&d, &ms[i & 63], &p);
        benchmark::DoNotOptimize(d);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointTransform);

} // namespace
