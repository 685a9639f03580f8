// Speed of the model class.
//   Sync64      one change announced to a model with 64 synchronous
//               dependents, against
//   Plain64     a plain loop sending the same 64 objects KxRM_UPDATE.
//   Bracket1k   an atomary bracket of 1 000 distinct changes (queued, checked
//               for duplicates, delivered to one dependent), against
//   Bracket10k  one of 10 000: the work per change must not grow with the
//               bracket (target: at most 1.3 times the 1 000 bracket's).
// The dependents' class lives in a library of its own (bench_dependent.cpp),
// as a dependent's class does, and so does the plain loop
// (bench_sender.cpp): the kernel and the loop both call it across libraries.
// After the run the ratios are printed with their targets.
#include "bench_ratios.h"
#include "kxoops.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" KxCLASS *KxBenchDependentClass(KxCLID id);
extern "C" KxTAGDATA KxBenchDependentHeard();
extern "C" void KxBenchSendUpdates(KxOBJ *objects, int n, KxTAGDATA value, KxULONG ident);

namespace {

constexpr KxCLID kDependent = 910;
constexpr KxULONG kIdent = KxATTRNUM(kDependent, 0);

KxAPP app;

void start_kernel() {
    if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxRegisterModelClass(&app) ||
        !KxBenchDependentClass(kDependent)) {
        std::fprintf(stderr, "cannot start the object system\n");
        std::exit(1);
    }
}

struct Fixture {
    KxOBJ model = KxObjectCreate(KxMODEL_CLID, KxTAG_END);
    std::vector<KxOBJ> dependents;

    explicit Fixture(int n) {
        for (int i = 0; i < n; ++i) {
            KxOBJ d = KxObjectCreate(kDependent, KxTAG_END);
            dependents.push_back(d);
            KxSendMsgA(model, KxMM_ADDDEPENDENT, KxMDF_SYNC, static_cast<KxTAGDATA>(i),
                       reinterpret_cast<KxTAG *>(d));
        }
    }
    ~Fixture() { KxObjectDelete(model); } // the model's references were the only ones
};

void BM_Sync64(benchmark::State &state) {
    Fixture f(64);
    KxTAG change[] = {{kIdent, 1}, {KxTAG_END, 0}};
    for (auto _ : state) benchmark::DoNotOptimize(KxSendMsgA(f.model, KxMM_CHANGED, 0, 0, change));
}

void BM_Plain64(benchmark::State &state) {
    Fixture f(64);
    for (auto _ : state) {
        KxBenchSendUpdates(f.dependents.data(), 64, 1, kIdent);
        benchmark::ClobberMemory();
    }
}

template <int N> void BM_Bracket(benchmark::State &state) {
    Fixture f(1);
    for (auto _ : state) {
        KxSendMsgA(f.model, KxMM_BEGINATOMARYCHANGE, 0, 0, nullptr);
        for (KxTAGDATA v = 0; v < N; ++v) {
            KxTAG change[] = {{kIdent, v}, {KxTAG_END, 0}};
            KxSendMsgA(f.model, KxMM_CHANGED, 0, 0, change);
        }
        KxSendMsgA(f.model, KxMM_ENDATOMARYCHANGE, 0, 0, nullptr);
    }
}
void BM_Bracket1k(benchmark::State &state) { BM_Bracket<1000>(state); }
void BM_Bracket10k(benchmark::State &state) { BM_Bracket<10000>(state); }

BENCHMARK(BM_Sync64);
BENCHMARK(BM_Plain64);
// The median of repetitions counts: the two brackets are compared with each
// other, and one slow run of either would decide.
BENCHMARK(BM_Bracket1k)->Repetitions(5);
BENCHMARK(BM_Bracket10k)->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    start_kernel();
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    kxbench::print_ratios(reporter, "model ratios", {{"Sync64", "BM_Sync64", "BM_Plain64", 1.5}});
    // Work per change, the larger bracket against the smaller.
    const double small = reporter.time("BM_Bracket1k"), large = reporter.time("BM_Bracket10k");
    if (small > 0 && large > 0)
        kxbench::print_target("model ratios: Bracket10k per change/Bracket1k per change",
                              (large / 10000) / (small / 1000), 1.3);
    KxOopsFree(&app);
    return KxBenchDependentHeard() == 0; // the dependents were told
}
