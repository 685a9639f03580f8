// One time step of a creator whose target level holds 100 000 live copies,
// against the floor: a plain loop sending each copy the same three-tag
// KxGetAttrs that the step's expiry sends (identity, birth and life).  The
// step makes no copy and removes none, so that every run sees the same
// level.  The trace is off.
#include "bench_ratios.h"
#include "kxcreator.h"
#include "kxobj.h"
#include "kxoops.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kCopies = 100000;
constexpr KxTAGDATA kId = 4242;

KxAPP app;

struct Scene {
    KxOBJ top = nullptr, creator = nullptr;
    std::vector<KxOBJ> copies;
    double now = 0.5;

    Scene() {
        if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxObjSetup(&app) ||
            !KxRegisterCreatorClass(&app)) {
            std::fprintf(stderr, "cannot start the object system\n");
            std::exit(1);
        }
        KxObjTraceEnable(0);
        top = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
        creator = KxObjectCreate(KxCREATOR_CLID, KxCreatorIdTag, kId, KxTAG_END);
        KxObjAddChild(top, creator);
        KxObjAddChild(creator, KxObjectCreate(KxLEVEL_CLID, KxTAG_END));
        const double birth = 0, life = 1e9, interval = 1;
        KxSetAttrs(creator, KxCRA_Speed, &interval, KxTAG_END);
        for (int i = 0; i < kCopies; ++i) {
            KxOBJ c = KxObjectCreate(KxLEVEL_CLID, KxCreatorIdTag, kId, KxBirthTimeTag, &birth,
                                     KxLifeTimeTag, &life, KxTAG_END);
            KxObjAddChild(top, c);
            copies.push_back(c);
        }
        // The restart is spent here: later steps at the same time make nothing.
        KxSendMsgA(creator, KxOBM_BEGIN, 0, 0, nullptr);
        step();
    }
    KxTAGDATA step() { return KxSendMsgA(creator, KxOBM_TIME, 0, 0, reinterpret_cast<KxTAG *>(&now)); }
};

Scene &scene() {
    static Scene s;
    return s;
}

void BM_CreatorStep(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(s.step());
    if (KxObjChildCount(s.top) != kCopies + 1) state.SkipWithError("the level changed");
}

void BM_PlainGetLoop(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state) {
        for (KxOBJ c : s.copies) {
            KxTAGDATA id = 0, birth = 0, life = 0;
            KxGetAttrs(c, KxCreatorIdTag, &id, KxBirthTimeTag, &birth, KxLifeTimeTag, &life,
                       KxTAG_END);
            benchmark::DoNotOptimize(id + birth + life);
        }
    }
}

BENCHMARK(BM_CreatorStep)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PlainGetLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    kxbench::print_ratios(reporter, "creator ratios",
                          {{"step/plain get loop", "BM_CreatorStep", "BM_PlainGetLoop", 1.5,
                            kxbench::Bound::AtMost, kxbench::Clock::Cpu}});
    return 0;
}
