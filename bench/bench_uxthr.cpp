// The thread runtime's switch against a bare swapcontext between two
// contexts, measured in the same run, and an uncontended mutex.
#include "uxthr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace {

ucontext_t bare_main, bare_partner;

void bare_partner_loop() {
    for (;;)
        swapcontext(&bare_partner, &bare_main);
}

// One round trip: there and back, two swaps.
void BM_BareSwapcontextRoundTrip(benchmark::State &state) {
    std::vector<char> stack(65536);
    getcontext(&bare_partner);
    bare_partner.uc_stack.ss_sp = stack.data();
    bare_partner.uc_stack.ss_size = stack.size();
    bare_partner.uc_link = nullptr;
    makecontext(&bare_partner, bare_partner_loop, 0);
    for (auto _ : state)
        swapcontext(&bare_main, &bare_partner);
}
BENCHMARK(BM_BareSwapcontextRoundTrip);

bool stop_partner;

void yield_partner(KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
                   KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
                   KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA) {
    while (!stop_partner)
        sleep(0);
}

// One round trip: the initial thread yields (sleep(0)) to a partner thread,
// which yields back.
void BM_UxYieldRoundTrip(benchmark::State &state) {
    ux_thread_init();
    stop_partner = false;
    ux_thread_t *t = ux_thread_alloc();
    ux_thread_start_func(t, yield_partner);
    ux_thread_run(t);
    for (auto _ : state)
        sleep(0);
    stop_partner = true;
    ux_thread_join(t);
    ux_thread_free(t);
}
BENCHMARK(BM_UxYieldRoundTrip);

ux_sema_t *ping, *pong;

void pong_partner(KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
                  KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
                  KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA) {
    for (;;) {
        ux_sema_wait(ping);
        if (stop_partner) return;
        ux_sema_post(pong);
    }
}

// One round trip through two semaphores: post and wait on each side.
void BM_UxSemaphorePingPong(benchmark::State &state) {
    ux_thread_init();
    stop_partner = false;
    ping = ux_sema_create(0);
    pong = ux_sema_create(0);
    ux_thread_t *t = ux_thread_alloc();
    ux_thread_start_func(t, pong_partner);
    ux_thread_run(t);
    for (auto _ : state) {
        ux_sema_post(ping);
        ux_sema_wait(pong);
    }
    stop_partner = true;
    ux_sema_post(ping);
    ux_thread_join(t);
    ux_thread_free(t);
    ux_sema_destroy(ping);
    ux_sema_destroy(pong);
}
BENCHMARK(BM_UxSemaphorePingPong);

void BM_UxMutexLockUnlock(benchmark::State &state) {
    ux_thread_init();
    ux_mutex_t *m = ux_mutex_create();
    for (auto _ : state) {
        ux_mutex_lock(m);
        ux_mutex_unlock(m);
    }
    benchmark::DoNotOptimize(m->locks);
    ux_mutex_destroy(m);
}
BENCHMARK(BM_UxMutexLockUnlock);

// Keeps each benchmark's time (the median when repeated) so that the run can
// end with the comparison.
class ComparingReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                ns[run.run_name.function_name] =
                    run.GetAdjustedRealTime() *
                    benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &ns = reporter.ns;
    if (ns.count("BM_UxYieldRoundTrip") && ns.count("BM_BareSwapcontextRoundTrip"))
        printf("yield round trip / bare swapcontext round trip: %.3f (target 1.2 or less)\n",
               ns["BM_UxYieldRoundTrip"] / ns["BM_BareSwapcontextRoundTrip"]);
    if (ns.count("BM_UxMutexLockUnlock"))
        printf("uncontended mutex lock and unlock: %.1f ns (target under 20 ns)\n",
               ns["BM_UxMutexLockUnlock"]);
    benchmark::Shutdown();
    return 0;
}
