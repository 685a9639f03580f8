// Speed of the support library's allocators against the kernel allocator
// they save calls of:
//   pool direct    a cached ALLOC plus FREE through the routines of
//                  KxMPA_AllocFunc and KxMPA_FreeFunc
//   pool message   the same through the ALLOC and FREE messages
//   allocfree      KxAllocMem plus KxFreeMem of the element's size
//   remember       1000 16-byte ALLOCMEM requests and one FREEMEM, with
//                  32 KiB chunks
//   cleared        1000 KxAllocMem(16, clear) and their KxFreeMem, each
//                  pair in turn
// After the run the ratios are printed with their targets.
#include "bench_ratios.h"
#include "kxoops.h"
#include "kxsupp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

KxAPP app{};
constexpr long kElement = 64;
constexpr int kRequests = 1000;

void start() {
    if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxRegisterMPoolClass(&app) ||
        !KxRegisterRememberClass(&app)) {
        std::fprintf(stderr, "cannot start the object system\n");
        std::exit(1);
    }
}

KxOBJ pool() {
    return KxObjectCreate(KxMPOOL_CLID, KxMPA_MaxCached, 4, KxMPA_ElementSize, kElement, KxTAG_END);
}

KxMPOOLFUNC pool_func(KxOBJ p, KxULONG tag) {
    KxTAGDATA f = 0;
    KxGetAttrs(p, tag, &f, KxTAG_END);
    return reinterpret_cast<KxMPOOLFUNC>(f);
}

void BM_Pool_Direct(benchmark::State &state) {
    KxOBJ p = pool();
    KxMPOOLFUNC alloc = pool_func(p, KxMPA_AllocFunc), release = pool_func(p, KxMPA_FreeFunc);
    KxCLASS *cl = p->kxclass;
    release(cl, p, alloc(cl, p, nullptr, 0), 0);
    for (auto _ : state) {
        void *e = alloc(cl, p, nullptr, 0);
        benchmark::DoNotOptimize(e);
        release(cl, p, e, 0);
    }
    KxObjectDelete(p);
}

void BM_Pool_Message(benchmark::State &state) {
    KxOBJ p = pool();
    for (auto _ : state) {
        KxTAGDATA e = KxSendMsgA(p, KxMPM_ALLOC, 0, 0, nullptr);
        benchmark::DoNotOptimize(e);
        KxSendMsgA(p, KxMPM_FREE, 0, 0, reinterpret_cast<KxTAG *>(e));
    }
    KxObjectDelete(p);
}

void BM_Kernel_AllocFree(benchmark::State &state) {
    for (auto _ : state) {
        void *e = KxAllocMem(kElement, 0);
        benchmark::DoNotOptimize(e);
        KxFreeMem(e, kElement);
    }
}

void BM_Remember_1000(benchmark::State &state) {
    KxOBJ r =
        KxObjectCreate(KxREMEMBER_CLID, KxREMA_ChunkSize, 32768, KxREMA_Threshold, 1024, KxTAG_END);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i)
            benchmark::DoNotOptimize(KxSendMsgA(r, KxREMM_ALLOCMEM, 16, 0, nullptr));
        KxSendMsgA(r, KxREMM_FREEMEM, 0, 0, nullptr);
    }
    KxObjectDelete(r);
}

void BM_Kernel_1000Cleared(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            void *e = KxAllocMem(16, KxMEMF_CLEAR);
            benchmark::DoNotOptimize(e);
            KxFreeMem(e, 16);
        }
    }
}

} // namespace

BENCHMARK(BM_Pool_Direct);
BENCHMARK(BM_Pool_Message);
BENCHMARK(BM_Kernel_AllocFree);
BENCHMARK(BM_Remember_1000);
BENCHMARK(BM_Kernel_1000Cleared);

int main(int argc, char **argv) {
    start();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    kxbench::print_ratios(reporter, "support/kernel ratios",
                          {{"pool direct", "BM_Pool_Direct", "BM_Kernel_AllocFree", 1.0},
                           {"pool message", "BM_Pool_Message", "BM_Kernel_AllocFree", 2.0},
                           {"remember", "BM_Remember_1000", "BM_Kernel_1000Cleared", 1.0}});
    KxOopsFree(&app);
    return 0;
}
