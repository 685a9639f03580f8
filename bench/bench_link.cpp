// Links on 100 000 live objects: finding an object by its own id (70020)
// against a plain loop over the same (own id, value) pairs in an array
// (target: at most a hundredth of it), and a geometric message sent
// through a link against the same message sent straight to the target
// (target: within 3 times).  The scene host's trace is off.  The work is
// single-threaded: held on CPU time on a machine that others share.
#include "bench_ratios.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxlayer.h"
#include "kxlink.h"
#include "kxobj.h"
#include "kxoops.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kObjects = 100000;

int quiet(const char *, int, const char *, ...) { return 0; }

struct Pair {
    KxULONG own_id;
    KxULONG value;
};

struct Host {
    KxAPP app{};
    std::vector<KxOBJ> objects;
    std::vector<Pair> pairs; // the objects' own ids, each with a value
    KxOBJ link = nullptr;
};

Host &host() {
    static Host *h = [] {
        auto *h = new Host;
        h->app.kxerror = quiet;
        if (!KxOopsInit(&h->app) || !KxRegisterRootClass(&h->app) || !KxObjSetup(&h->app) ||
            !KxLayerSetup(&h->app) || !KxRegisterLinkClass(&h->app))
            std::abort();
        KxObjTraceEnable(0);
        for (int i = 0; i < kObjects; ++i) {
            KxOBJ o = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
            if (!o) std::abort();
            h->objects.push_back(o);
            h->pairs.push_back(
                {static_cast<KxULONG>(KxSendMsgA(o, KxOBM_OWNID, 0, 0, nullptr)),
                 static_cast<KxULONG>(i)});
        }
        const KxLINKPAIR to{KxIdentityTag, h->pairs[kObjects / 2].own_id};
        h->link = KxObjectCreate(KxLINK_CLID, KxLKA_Pair, &to, KxTAG_END);
        if (!h->link) std::abort();
        return h;
    }();
    return *h;
}

// Each object finds the next one by its own id.
void FindByOwnId(benchmark::State &state) {
    Host &h = host();
    size_t i = 0;
    for (auto _ : state) {
        const size_t next = i + 1 == h.objects.size() ? 0 : i + 1;
        KxTAGDATA found = KxSendMsgA(h.objects[i], KxOBM_FIND, KxIdentityTag,
                                     h.pairs[next].own_id, nullptr);
        if (found != kx::word(h.objects[next])) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found);
        i = next;
    }
}
BENCHMARK(FindByOwnId);

// The same look-ups through the array of pairs.
void PlainLoop(benchmark::State &state) {
    Host &h = host();
    size_t i = 0;
    for (auto _ : state) {
        const size_t next = i + 1 == h.pairs.size() ? 0 : i + 1;
        const KxULONG wanted = h.pairs[next].own_id;
        KxULONG value = ~0u;
        for (const Pair &p : h.pairs)
            if (p.own_id == wanted) {
                value = p.value;
                break;
            }
        if (value != next) state.SkipWithError("not found");
        benchmark::DoNotOptimize(value);
        i = next;
    }
}
BENCHMARK(PlainLoop);

KxVECTOR vector = {1, 2, 3};

void ThroughLink(benchmark::State &state) {
    Host &h = host();
    for (auto _ : state)
        benchmark::DoNotOptimize(KxSendMsgA(h.link, KxPRM_MAPVECTOR, 0, 0,
                                            reinterpret_cast<KxTAG *>(&vector)));
}
BENCHMARK(ThroughLink)->Repetitions(5);

void Straight(benchmark::State &state) {
    Host &h = host();
    KxOBJ target = h.objects[kObjects / 2];
    for (auto _ : state)
        benchmark::DoNotOptimize(KxSendMsgA(target, KxPRM_MAPVECTOR, 0, 0,
                                            reinterpret_cast<KxTAG *>(&vector)));
}
BENCHMARK(Straight)->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    kxbench::print_ratios(reporter, "Links on 100 000 live objects",
                          {{"70020 by own id", "FindByOwnId", "PlainLoop", 0.01,
                            kxbench::Bound::AtMost, kxbench::Clock::Cpu},
                           {"140052 through a link", "ThroughLink", "Straight", 3.0,
                            kxbench::Bound::AtMost, kxbench::Clock::Cpu}});
    benchmark::Shutdown();
    return 0;
}
