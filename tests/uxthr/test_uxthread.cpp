// Thread core: descriptions, slots, joining and killing, the scheduler's
// priorities, time slice and deadlock report, the runtime's select and
// sleep, and the alarm's effect on the rest of the process.
#include "uxtest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace uxtest;
using namespace std::chrono_literals;

extern "C" int probe_select_read(int fd, long ms);
extern "C" unsigned int probe_sleep(unsigned int seconds);

namespace {

KxTAGDATA received[UX_THREAD_ARGS];

void record_args(KxTAGDATA a0, KxTAGDATA a1, KxTAGDATA a2, KxTAGDATA a3, KxTAGDATA a4, KxTAGDATA a5,
                 KxTAGDATA a6, KxTAGDATA a7, KxTAGDATA a8, KxTAGDATA a9, KxTAGDATA a10,
                 KxTAGDATA a11, KxTAGDATA a12, KxTAGDATA a13, KxTAGDATA a14, KxTAGDATA a15,
                 KxTAGDATA a16, KxTAGDATA a17, KxTAGDATA a18, KxTAGDATA a19) {
    KxTAGDATA all[] = {a0,  a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9,
                       a10, a11, a12, a13, a14, a15, a16, a17, a18, a19};
    memcpy(received, all, sizeof received);
}

// Lets every thread that can run have a turn.
void let_others_run() {
    sleep(0);
}

} // namespace

TEST(UxThread, DescriptionsCarryTwentyArgumentsAndAStackSize) {
    ux_thread_init();
    ux_thread_t *t = ux_thread_alloc();
    EXPECT_EQ(t->start_func, nullptr);
    EXPECT_EQ(t->stack_size, 0);
    EXPECT_EQ(t->prio, 0);
    ux_thread_start_func(t, record_args);
    KxTAGDATA sent[UX_THREAD_ARGS];
    for (int i = 0; i < UX_THREAD_ARGS; i++) {
        sent[i] = KxTAGDATA(i * 7 + 1);
        ux_thread_arg(t, i, sent[i]);
    }
    sent[19] = KxTAGDATA(-1); // a full word survives
    ux_thread_arg(t, 19, sent[19]);
    std::string err = capture_stderr([&] {
        ux_thread_arg(t, 20, 99);
        ux_thread_arg(t, -1, 99);
    });
    EXPECT_EQ(err, "ux_thread_arg: argument out of range 20\n"
                   "ux_thread_arg: argument out of range -1\n");

    ux_thread_stack_size(t, 100);
    EXPECT_EQ(t->stack_size, 8192);
    ux_thread_stack_size(t, 70003);
    EXPECT_EQ(ux_thread_run(t), 0);
    EXPECT_EQ(t->stack_size, 70000); // rounded down to a multiple of 8
    EXPECT_EQ(t->os_thread, 1);
    EXPECT_FALSE(ux_thread_is_self(t));
    EXPECT_EQ(received[0], 0u); // not run before a yield point
    join(t);
    EXPECT_EQ(memcmp(received, sent, sizeof sent), 0);

    ux_thread_t *d = ux_thread_alloc();
    ux_thread_start_func(d, record_args);
    ux_thread_run(d);
    EXPECT_EQ(d->stack_size, 65536);
    join(d);

    // A description without an entry function stands for its caller.
    ux_thread_t *self = ux_thread_alloc();
    ux_thread_run(self);
    EXPECT_EQ(self->os_thread, 0);
    EXPECT_TRUE(ux_thread_is_self(self));
    ux_thread_free(self);
}

TEST(UxThread, SlotsGrowByFourAndEndedThreadsFreeTheirs) {
    ux_thread_init();
    ux_sema_t *go = ux_sema_create(0);
    std::vector<ux_thread_t *> threads;
    for (int i = 0; i < 5; i++)
        threads.push_back(spawn([go] { ux_sema_wait(go); }));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(threads[size_t(i)]->os_thread, i + 1); // slots 4 and 5 came with the growth

    for (int i = 0; i < 5; i++)
        ux_sema_post(go);
    let_others_run(); // all five end
    for (ux_thread_t *t : threads)
        ux_thread_join(t); // ended already: returns at once
    let_others_run();      // the joined threads' records are freed in this pass

    int turns = 0;
    ux_thread_t *next = spawn([&] {
        while (turns < 1000) {
            turns++;
            let_others_run();
        }
    });
    EXPECT_EQ(next->os_thread, 1); // the lowest free slot again

    // A stale description does not reach the later thread of its slot: the
    // join returns without waiting for that thread to end.
    ux_thread_join(threads[0]);
    EXPECT_LT(turns, 100);
    join(next);
    for (ux_thread_t *t : threads)
        ux_thread_free(t);
    ux_sema_destroy(go);
}

namespace {

struct KillProbe {
    ux_sema_t *never;
    ux_thread_t *self;
    bool went_on;
};

void wait_forever(void *arg) {
    auto *p = static_cast<KillProbe *>(arg);
    ux_sema_wait(p->never);
    p->went_on = true;
}

void kill_self(void *arg) {
    auto *p = static_cast<KillProbe *>(arg);
    ux_thread_kill(p->self);
    p->went_on = true;
}

} // namespace

TEST(UxThread, KilledThreadsNeverRunAgainAndFreeTheirSlots) {
    ux_thread_init();
    KillProbe waiter = {ux_sema_create(0), nullptr, false};
    KillProbe suicide = {nullptr, nullptr, false};
    ux_thread_t *w = spawn_plain(wait_forever, &waiter);
    suicide.self = spawn_plain(kill_self, &suicide);
    EXPECT_EQ(w->os_thread, 1);
    EXPECT_EQ(suicide.self->os_thread, 2);
    let_others_run(); // the waiter blocks, the other kills itself

    ux_thread_kill(w);
    ux_sema_post(waiter.never);
    let_others_run();
    let_others_run();
    EXPECT_FALSE(waiter.went_on);
    EXPECT_FALSE(suicide.went_on);
    EXPECT_EQ(ux_sema_trywait(waiter.never), 1); // nobody took the post

    ux_thread_t *a = spawn([] {});
    ux_thread_t *b = spawn([] {});
    EXPECT_EQ(a->os_thread, 1);
    EXPECT_EQ(b->os_thread, 2);
    join(a);
    join(b);
    ux_sema_destroy(waiter.never);
}

TEST(UxThread, HighPriorityThreadsRunFirst) {
    ux_thread_init();
    std::string order;
    ux_thread_t *normal = spawn([&] { order += 'n'; });
    ux_thread_t *high = spawn([&] { order += 'h'; }, 1);
    let_others_run();
    join(normal);
    join(high);
    EXPECT_EQ(order, "hn"); // in slot order the normal thread came first
}

TEST(UxThread, BusyThreadsShareTheProcessorByTheTimeSlice) {
    ux_thread_init();
    std::vector<char> turns;
    char last = 0;
    long yields = 0;
    long b_before_spin_end = -1;
    long b_yields = 0;
    auto deadline = now() + 900ms;
    auto busy = [&](char id, long &count) {
        while (now() < deadline) {
            if (last != id) {
                turns.push_back(id);
                last = id;
            }
            count++;
            ux_context_switch();
        }
    };
    ux_thread_t *a = spawn([&] {
        // Without yield points a thread keeps the processor, alarm or not.
        auto start = now();
        while (ms_since(start) < 300) {
        }
        b_before_spin_end = b_yields;
        busy('a', yields);
    });
    ux_thread_t *b = spawn([&] { busy('b', b_yields); });
    join(a);
    join(b);
    EXPECT_EQ(b_before_spin_end, 0);
    ASSERT_GE(turns.size(), 3u); // a, b, a at least
    EXPECT_EQ(turns[0], 'a');
    // A switch needs the alarm: there were thousands of yield points but at
    // most one turn per 120 ms slice.
    EXPECT_LE(turns.size(), 12u);
    EXPECT_GT(yields + b_yields, long(turns.size()) * 100);
}

TEST(UxThread, CriticalSectionsHoldBackTheTimeSlice) {
    ux_thread_init();
    auto spin_yielding = [](int ms) {
        auto start = now();
        while (ms_since(start) < ms)
            ux_context_switch();
    };
    long *b_count = nullptr;
    ux_thread_t *a = spawn([&] {
        ux_enter_critcal_section();
        ux_enter_critcal_section();
        ux_exit_critcal_section(); // still inside the outer one
        spin_yielding(300);
        EXPECT_EQ(*b_count, 0);
        ux_exit_critcal_section();
        ux_exit_critcal_section(); // one exit too many is ignored
        auto start = now();
        while (*b_count == 0 && ms_since(start) < 3000)
            ux_context_switch();
        EXPECT_GT(*b_count, 0);

        ux_enter_critcal_section();
        long before = *b_count;
        spin_yielding(300);
        EXPECT_EQ(*b_count, before);
        ux_exit_critcal_section();
    });
    Counter b; // runs after a, in slot order
    b_count = &b.count;
    join(a);
    b.stop();
}

// The pause before the end is 10 s; UX_DEADLOCK_PAUSE shortens it here.
TEST(UxThread, DeadlockIsReportedAndEndsTheProcess) {
    auto start = now();
    ChildResult res = run_in_child([] {
        setenv("UX_DEADLOCK_PAUSE", "1", 1);
        ux_thread_init();
        ux_mutex_t *m1 = ux_mutex_create();
        ux_mutex_t *m2 = ux_mutex_create();
        ux_thread_t *a = spawn([=] {
            ux_mutex_lock(m1);
            sleep(0);
            ux_mutex_lock(m2);
        });
        spawn([=] {
            ux_mutex_lock(m2);
            sleep(0);
            ux_mutex_lock(m1);
        });
        ux_thread_join(a);
    });
    ASSERT_TRUE(WIFEXITED(res.status));
    EXPECT_EQ(WEXITSTATUS(res.status), 1);
    EXPECT_EQ(res.err, "THREAD DISPATCH DEADLOCK\n");
    EXPECT_GE(ms_since(start), 1000);
}

namespace {
volatile int recursion_limit = INT_MAX;

int recurse(int depth) {
    volatile char frame[512];
    frame[0] = char(depth);
    if (depth >= recursion_limit) return frame[0];
    return recurse(depth + 1) + frame[0];
}

void runaway(KxTAGDATA, KxTAGDATA, UXTEST_WORDS) {
    recurse(0);
}
} // namespace

// A thread that recurses past its stack faults in the guard below it: the
// report names the thread and its stack size, and the process ends with a
// failure status before anything below the guard (the stacks of the threads
// made earlier) is written.
TEST(UxThread, StackOverflowEndsInTheGuardWithAReport) {
    for (int size : {0, 20000}) {
        ChildResult res = run_in_child([size] {
            ux_thread_init();
            spawn([] {
                for (;;) sleep(1);
            });
            ux_thread_t *t = ux_thread_alloc();
            ux_thread_start_func(t, runaway);
            if (size) ux_thread_stack_size(t, size);
            ux_thread_run(t);
            ux_thread_join(t);
        });
        ASSERT_TRUE(WIFEXITED(res.status)) << res.err;
        EXPECT_EQ(WEXITSTATUS(res.status), 1);
        EXPECT_EQ(res.err, "thread 2: stack overflow (" + std::to_string(size ? 20000 : 65536) +
                               " bytes)\n");
    }
    // Other faults are not taken for overflows.
    ChildResult res = run_in_child([] {
        ux_thread_init();
        spawn([] {});
        ux_thread_t *t = spawn([] { *static_cast<volatile int *>(nullptr) = 1; });
        ux_thread_join(t);
    });
    EXPECT_TRUE(WIFSIGNALED(res.status) || (WIFEXITED(res.status) && WEXITSTATUS(res.status) != 0));
    EXPECT_EQ(res.err.find("stack overflow"), std::string::npos) << res.err;
}

TEST(UxThread, BlockingCallsGoOnAcrossTheAlarm) {
    ux_thread_init();
    struct sigaction sa;
    sigaction(SIGALRM, nullptr, &sa);
    EXPECT_TRUE(sa.sa_flags & SA_RESTART);

    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = fork();
    if (pid == 0) {
        struct timespec ts = {0, 400000000};
        nanosleep(&ts, nullptr);
        (void)!write(p[1], "x", 1);
        _exit(0);
    }
    char c = 0;
    auto start = now();
    ssize_t n = read(p[0], &c, 1); // spans three alarms
    EXPECT_EQ(n, 1) << strerror(errno);
    EXPECT_GE(ms_since(start), 300);
    waitpid(pid, nullptr, 0);

    // Before any thread runs, the program's select and sleep are the
    // system's, and the alarm does not cut them short either.
    start = now();
    EXPECT_EQ(wait_ms(300), 0);
    EXPECT_GE(ms_since(start), 300);
    start = now();
    EXPECT_EQ(sleep(1), 0u);
    EXPECT_GE(ms_since(start), 1000);
    close(p[0]);
    close(p[1]);
}

TEST(UxSelect, ZeroTimeOutReportsReadyDescriptorsOrNone) {
    ux_thread_init();
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ux_thread_t *t = spawn([&] {
        struct Case {
            bool data;
            int ret;
            bool ready;
        };
        for (Case c : {Case{false, 0, false}, Case{true, 1, true}}) {
            if (c.data) {
                ASSERT_EQ(write(p[1], "x", 1), 1);
            }
            fd_set r;
            FD_ZERO(&r);
            FD_SET(p[0], &r);
            struct timeval tv = {0, 0};
            EXPECT_EQ(select(p[0] + 1, &r, nullptr, nullptr, &tv), c.ret);
            EXPECT_EQ(FD_ISSET(p[0], &r) != 0, c.ready);
        }
    });
    join(t);
    close(p[0]);
    close(p[1]);
}

TEST(UxSelect, BadArgumentsFailWithTheirError) {
    ux_thread_init();
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[1]);
    int closed = p[1];
    ux_thread_t *t = spawn([&] {
        struct Case {
            int nfds;
            int fd;
            int err;
        };
        for (Case c : {Case{closed + 1, closed, EBADF}, Case{FD_SETSIZE + 1, p[0], EINVAL},
                       Case{-1, p[0], EINVAL}}) {
            fd_set r;
            FD_ZERO(&r);
            FD_SET(c.fd, &r);
            struct timeval tv = {1, 0};
            errno = 0;
            EXPECT_EQ(select(c.nfds, &r, nullptr, nullptr, &tv), -1);
            EXPECT_EQ(errno, c.err);
        }
    });
    join(t);
    close(p[0]);
}

TEST(UxSelect, TimeOutPassesWhileOtherThreadsRun) {
    ux_thread_init();
    Counter counter;
    ux_thread_t *waiter = spawn([&] {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        fd_set r;
        FD_ZERO(&r);
        FD_SET(p[0], &r);
        struct timeval tv = {0, 250000};
        auto start = now();
        long before = counter.count;
        EXPECT_EQ(select(p[0] + 1, &r, nullptr, nullptr, &tv), 0);
        EXPECT_GE(ms_since(start), 250);
        EXPECT_FALSE(FD_ISSET(p[0], &r));
        EXPECT_GT(counter.count, before);
        close(p[0]);
        close(p[1]);
    });
    join(waiter);
    counter.stop();
}

TEST(UxSelect, EachThreadWakesWhenItsOwnDescriptorIsReady) {
    ux_thread_init();
    int p1[2], p2[2];
    ASSERT_EQ(pipe(p1), 0);
    ASSERT_EQ(pipe(p2), 0);
    struct Waiter {
        int fd;
        int ret = -2;
        bool ready = false;
    };
    Waiter w1{p1[0]}, w2{p2[0]};
    std::vector<int> woke;
    auto wait_on = [&](Waiter &w, int id) {
        fd_set r;
        FD_ZERO(&r);
        FD_SET(w.fd, &r);
        // One waits with a time-out too long to count in milliseconds.
        struct timeval tv = {id == 1 ? LONG_MAX : 5, 0};
        w.ret = select(w.fd + 1, &r, nullptr, nullptr, &tv);
        w.ready = FD_ISSET(w.fd, &r);
        woke.push_back(id);
    };
    ux_thread_t *t1 = spawn([&] { wait_on(w1, 1); });
    ux_thread_t *t2 = spawn([&] { wait_on(w2, 2); });
    // Another process writes, while every thread here waits: the process
    // blocks in one select over both descriptors.
    pid_t pid = fork();
    if (pid == 0) {
        struct timespec ts = {0, 150000000};
        nanosleep(&ts, nullptr);
        (void)!write(p2[1], "x", 1);
        nanosleep(&ts, nullptr);
        (void)!write(p1[1], "x", 1);
        _exit(0);
    }
    join(t1);
    join(t2);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(woke, (std::vector<int>{2, 1}));
    EXPECT_EQ(w1.ret, 1);
    EXPECT_EQ(w2.ret, 1);
    EXPECT_TRUE(w1.ready);
    EXPECT_TRUE(w2.ready);
    for (int fd : {p1[0], p1[1], p2[0], p2[1]})
        close(fd);
}

TEST(UxSelect, OwnerOfTheNamedMutexBlocksTheWholeProcess) {
    ux_thread_init();
    ux_mutex_t *x = ux_mutex_create();
    ux_dont_dispatch_on_select_when_this_is_locked(x);
    Counter counter;
    ux_thread_t *owner = spawn([&] {
        ux_mutex_lock(x);
        long before = counter.count;
        auto start = now();
        EXPECT_EQ(wait_ms(200), 0);
        EXPECT_GE(ms_since(start), 200);
        EXPECT_EQ(counter.count, before);
        ux_mutex_unlock(x);
        before = counter.count;
        EXPECT_EQ(wait_ms(200), 0);
        EXPECT_GT(counter.count, before);
    });
    join(owner);
    counter.stop();
    ux_dont_dispatch_on_select_when_this_is_locked(nullptr);
    ux_mutex_destroy(x);
}

TEST(UxSelect, LibrariesOfTheProcessBlockOnlyTheirThread) {
    ux_thread_init();
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ux_thread_t *reader = spawn([&] { EXPECT_EQ(probe_select_read(p[0], 3000), 1); });
    ux_thread_t *writer = spawn([&] { ASSERT_EQ(write(p[1], "x", 1), 1); });
    join(reader);
    join(writer);

    Counter counter;
    ux_thread_t *sleeper = spawn([&] {
        auto start = now();
        EXPECT_EQ(probe_sleep(1), 0u);
        EXPECT_GE(ms_since(start), 1000);
        EXPECT_GT(counter.count, 0);
    });
    join(sleeper);
    counter.stop();
    close(p[0]);
    close(p[1]);
}
