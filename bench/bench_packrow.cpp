// Speed of the row coding.  KxUnPackRow of a 64 KiB block packed from data
// without runs (all literals) and from data of long runs, each against a
// 64 KiB memcpy: target within 2x.  On some machines the C library's memcpy
// of blocks this size is slow (a string-move instruction that the processor
// or its hypervisor runs slowly), which would make that target easy: the
// ratios are also printed against a plain copy loop of 128-byte moves.
// Packing the same data is measured for reference.
#include "kxpackrow.h"
#include "bench_ratios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr long kBlock = 65536;

std::vector<KxUBYTE> literal_data() {
    std::vector<KxUBYTE> d(kBlock);
    std::mt19937 rng(1);
    KxUBYTE last = 0;
    for (auto &b : d) {
        do b = static_cast<KxUBYTE>(rng());
        while (b == last); // no two equal neighbours: no runs at all
        last = b;
    }
    return d;
}

std::vector<KxUBYTE> run_data() {
    std::vector<KxUBYTE> d(kBlock);
    for (long i = 0; i < kBlock; ++i) d[static_cast<size_t>(i)] = static_cast<KxUBYTE>(i / 500);
    return d;
}

std::vector<KxUBYTE> packed(std::vector<KxUBYTE> data) {
    std::vector<KxUBYTE> out(KxPACKROW_BOUND(kBlock));
    KxUBYTE *s = data.data(), *d = out.data();
    out.resize(static_cast<size_t>(KxPackRow(&s, &d, kBlock)));
    return out;
}

void BM_Memcpy64K(benchmark::State &state) {
    std::vector<KxUBYTE> from = literal_data(), to(kBlock);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBlock);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}

// 128 bytes at a time, in moves the compiler inlines.
void BM_CopyLoop64K(benchmark::State &state) {
    std::vector<KxUBYTE> from = literal_data(), to(kBlock);
    for (auto _ : state) {
        for (long i = 0; i < kBlock; i += 128) std::memcpy(&to[i], &from[i], 128);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}

void unpack(benchmark::State &state, std::vector<KxUBYTE> source) {
    std::vector<KxUBYTE> to(kBlock);
    for (auto _ : state) {
        KxUBYTE *s = source.data(), *d = to.data();
        benchmark::DoNotOptimize(KxUnPackRow(&s, &d, static_cast<KxLONG>(source.size()), kBlock));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}

void pack(benchmark::State &state, std::vector<KxUBYTE> data) {
    std::vector<KxUBYTE> to(KxPACKROW_BOUND(kBlock));
    for (auto _ : state) {
        KxUBYTE *s = data.data(), *d = to.data();
        benchmark::DoNotOptimize(KxPackRow(&s, &d, kBlock));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}

void BM_UnPackLiterals64K(benchmark::State &state) { unpack(state, packed(literal_data())); }
void BM_UnPackRuns64K(benchmark::State &state) { unpack(state, packed(run_data())); }
void BM_PackLiterals64K(benchmark::State &state) { pack(state, literal_data()); }
void BM_PackRuns64K(benchmark::State &state) { pack(state, run_data()); }

// Each side of a target in five repetitions; the median counts.
BENCHMARK(BM_Memcpy64K)->Repetitions(5);
BENCHMARK(BM_CopyLoop64K)->Repetitions(5);
BENCHMARK(BM_UnPackLiterals64K)->Repetitions(5);
BENCHMARK(BM_UnPackRuns64K)->Repetitions(5);
BENCHMARK(BM_PackLiterals64K);
BENCHMARK(BM_PackRuns64K);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    kxbench::print_ratios(reporter, "against a 64 KiB memcpy",
                          {{"UnPackLiterals", "BM_UnPackLiterals64K", "BM_Memcpy64K", 2.0},
                           {"UnPackRuns", "BM_UnPackRuns64K", "BM_Memcpy64K", 2.0},
                           {"PackLiterals", "BM_PackLiterals64K", "BM_Memcpy64K", 0},
                           {"PackRuns", "BM_PackRuns64K", "BM_Memcpy64K", 0}});
    kxbench::print_ratios(reporter, "against a copy loop of 128-byte moves",
                          {{"UnPackLiterals", "BM_UnPackLiterals64K", "BM_CopyLoop64K", 0},
                           {"UnPackRuns", "BM_UnPackRuns64K", "BM_CopyLoop64K", 0}});
    return 0;
}
