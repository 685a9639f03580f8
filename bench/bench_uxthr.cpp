// The thread runtime's switch against a bare swapcontext between two
// contexts, measured in the same run, and an uncontended mutex.
#include "bench_ratios.h"
#include "uxthr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace {

// Each swapcontext saves the running side in its first argument and resumes its second, so the two
// sides name this pair in opposite order.
ucontext_t bare_main, bare_partner;

// Must not return: with a null uc_link, that would end the whole thread. Each resume continues
// just after the swap inside the loop, so the context is built once per benchmark call and reused
// for every iteration.
void bare_partner_loop() {
    for (;;)
        swapcontext(&bare_partner, &bare_main);
}

// One round trip: there and back, two swaps.
void BM_BareSwapcontextRoundTrip(benchmark::State &state) {
    std::vector<char> stack(65536);
    // makecontext only modifies a context that getcontext has already filled in, so this comes
    // before the stack and link are set.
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
    // Reset on each call, since an earlier call of this or the semaphore benchmark leaves it true
    // and the partner would return at once.
    stop_partner = false;
    ux_thread_t *t = ux_thread_alloc();
    ux_thread_start_func(t, yield_partner);
    ux_thread_run(t);
    for (auto _ : state)
        sleep(0);
    // Set before the join: the partner leaves its loop only after seeing the flag.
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
        // Tested between the wait and the post, so the last ping ends the thread without leaving
        // an extra pong.
        if (stop_partner) return;
        ux_sema_post(pong);
    }
}

// One round trip through two semaphores: post and wait on each side.
void BM_UxSemaphorePingPong(benchmark::State &state) {
    ux_thread_init();
    stop_partner = false;
    // Both start at zero, so neither side can pass its wait until the other has posted.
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
    // The partner is blocked on ping and cannot see the flag until woken; the flag is therefore
    // set first, then this post releases it.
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

} // namespace

int main(int argc, char **argv) {
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    // A benchmark excluded by the command line's filter yields 0 here, and the checks below then
    // skip its target. A yield of 300 ns against a bare 250 ns gives 1.20, which still meets the
    // limit.
    const double yield = reporter.time("BM_UxYieldRoundTrip"),
                 bare = reporter.time("BM_BareSwapcontextRoundTrip"),
                 mutex = reporter.time("BM_UxMutexLockUnlock");
    if (yield > 0 && bare > 0)
        kxbench::print_target("yield round trip/bare swapcontext round trip", yield / bare, 1.2);
    // The benchmark sets no unit of its own, so its time is in Google Benchmark's default,
    // nanoseconds, as the limit of 20 and the label expect.
    if (mutex > 0)
        kxbench::print_target("uncontended mutex lock and unlock", mutex, 20,
                              kxbench::Bound::AtMost, kxbench::Clock::Real, "ns");
    benchmark::Shutdown();
    // A missed target shows only in the printed line; the exit status remains 0.
    return 0;
}
