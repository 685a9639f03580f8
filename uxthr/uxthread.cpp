// Thread core: the slot table, making and ending threads, the scheduler with
// its context switch, time slice and deadlock report, the thread-aware
// select and sleep that the program exports in place of the system's, and
// the millisecond clock.
#include "uxthrint.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <initializer_list>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define UX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UX_ASAN 1
#endif
#endif
#ifdef UX_ASAN
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

int current_thread = 0;

thread_t **all_threads = nullptr;
int thread_slots = 0;
int multi_threading_disabled = 0;

namespace {

constexpr int SLOT_GROWTH = 4;
constexpr int DEFAULT_STACK = 65536;
constexpr int MIN_STACK = 8192;
// Below every thread's stack lies a region that is never mapped for access:
// a thread that recurses past its stack faults there instead of writing over
// another thread's memory.  Larger than a page, so that a frame with a big
// local array does not step over it.
constexpr size_t GUARD_BYTES = 64 * 1024;
// The stack on which the overflow of a thread's stack is reported.
constexpr size_t FAULT_STACK_BYTES = 64 * 1024;
constexpr long TIME_SLICE_USEC = 120000;
constexpr int64_t FOREVER_MSEC = int64_t(365) * 24 * 3600 * 1000;
// Sleeps longer than this are taken in steps, so that a span always fits
// the 32-bit difference of two clock readings.
constexpr uint32_t LONGEST_STEP_MSEC = 24u * 3600 * 1000;

int hi_pri_thread1 = -1;
int hi_pri_thread2 = -1;
int multi_threading = 0;
volatile sig_atomic_t time_to_schedule = 0;
bool alarm_started = false;
ux_mutex_t *dont_dispatch_on_select_when_this_is_locked = nullptr;
int switch_from = 0; // slot that the last switch came from

using select_func = int (*)(int, fd_set *, fd_set *, fd_set *, struct timeval *);
using sleep_func = unsigned int (*)(unsigned int);
select_func libc_select = nullptr;
sleep_func libc_sleep = nullptr;

[[noreturn]] void out_of_memory() {
    fputs("thread runtime: out of memory\n", stderr);
    exit(1);
}

// The program defines select and sleep itself, so the system's own are the
// next definitions after the program's in the search order.
void libc_init() {
    if (libc_select && libc_sleep) return;
    void *sel = dlsym(RTLD_NEXT, "select");
    if (!sel || sel == reinterpret_cast<void *>(&select)) {
        fputs("function select not found in libc.so\n", stderr);
        exit(1);
    }
    void *slp = dlsym(RTLD_NEXT, "sleep");
    if (!slp || slp == reinterpret_cast<void *>(&sleep)) {
        fputs("function sleep not found in libc.so\n", stderr);
        exit(1);
    }
    libc_select = reinterpret_cast<select_func>(sel);
    libc_sleep = reinterpret_cast<sleep_func>(slp);
}

// select and sleep of the system fail at every signal whatever the handler's
// flags; where this runtime blocks the whole process in them for a caller,
// the time-slice alarm is held back meanwhile so that it cannot cut the wait
// short.  It is delivered as soon as the call returns.
template <class F> auto with_alarm_held(F call) {
    sigset_t alarm, old;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, &old);
    auto result = call();
    int err = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return result;
}

void timer_exp(int) {
    time_to_schedule = 1;
}

// A caller's time-out in milliseconds; absurd second counts are cut to a
// range that cannot overflow.
int64_t tv_msec(const struct timeval *tv) {
    constexpr int64_t most = INT64_MAX / 4000;
    int64_t sec = tv->tv_sec > most ? most : tv->tv_sec < -most ? -most : tv->tv_sec;
    return sec * 1000 + int64_t(tv->tv_usec) / 1000;
}

void tv_set_msec(struct timeval *tv, int64_t ms) {
    if (ms > 0) {
        tv->tv_sec = ms / 1000;
        tv->tv_usec = (ms % 1000) * 1000;
    } else {
        tv->tv_sec = 0;
        tv->tv_usec = 0;
    }
}

thread_t *new_record() {
    return static_cast<thread_t *>(ux_calloc(sizeof(thread_t)));
}

// Lowest free slot; a full table grows by four cleared slots.
int free_slot() {
    for (int i = 0; i < thread_slots; i++)
        if (!all_threads[i]) return i;
    int first = thread_slots;
    auto grown = static_cast<thread_t **>(
        realloc(all_threads, sizeof(thread_t *) * size_t(thread_slots + SLOT_GROWTH)));
    if (!grown) out_of_memory();
    memset(grown + first, 0, sizeof(thread_t *) * SLOT_GROWTH);
    all_threads = grown;
    thread_slots += SLOT_GROWTH;
    return first;
}

void free_record(int slot) {
    thread_t *t = all_threads[slot];
    if (t->stack_map) {
#ifdef UX_ASAN
        __lsan_unregister_root_region(t->stack_mem, t->stack_map_bytes - GUARD_BYTES);
#endif
        munmap(t->stack_map, t->stack_map_bytes);
    }
    free(t);
    all_threads[slot] = nullptr;
    if (hi_pri_thread1 == slot) hi_pri_thread1 = -1;
    if (hi_pri_thread2 == slot) hi_pri_thread2 = -1;
}

#ifdef UX_ASAN
// The address sanitizer keeps one stack per operating-system thread; tell it
// about every switch, or it takes the other stacks for overruns.
void fiber_arrived(void *fake_stack) {
    const void *bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(fake_stack, &bottom, &size);
    if (thread_t *from = all_threads[switch_from]) {
        from->stack_bottom = bottom;
        from->stack_bytes = size;
    }
}
#endif

void swap_to(int slot) {
    if (slot == current_thread) return;
    thread_t *from = all_threads[current_thread];
    thread_t *to = all_threads[slot];
    switch_from = current_thread;
    current_thread = slot;
#ifdef UX_ASAN
    void *fake_stack = nullptr;
    bool ending = from->state == T_ZOMBIE || from->state == T_DEAD;
    __sanitizer_start_switch_fiber(ending ? nullptr : &fake_stack, to->stack_bottom,
                                   to->stack_bytes);
    swapcontext(&from->context, &to->context);
    fiber_arrived(fake_stack);
#else
    swapcontext(&from->context, &to->context);
#endif
}

// A thread that ends, or is killed, while it holds the named mutex (the X
// lock) would keep it held for good: every later taker would wait for ever,
// and a later thread of the same slot would take the hold for its own.
void drop_named_mutex(int slot) {
    ux_mutex_t *m = dont_dispatch_on_select_when_this_is_locked;
    if (m && m->locks != 0 && m->owner == slot) {
        m->locks = 0;
        m->owner = -1;
    }
}

// First code of every new thread.
void start_running() {
#ifdef UX_ASAN
    fiber_arrived(nullptr);
#endif
    thread_t *t = all_threads[current_thread];
    const KxTAGDATA *a = t->args;
    t->start_func(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                  a[13], a[14], a[15], a[16], a[17], a[18], a[19]);
    drop_named_mutex(current_thread);
    all_threads[current_thread]->state = T_ZOMBIE;
    ux_context_switch();
    abort(); // a zombie is never resumed
}

// A descriptor wait is over when a poll finds something or its time-out has
// passed.
bool io_wait_over(thread_t *t) {
    auto &io = t->w.io;
    fd_set r, w, e;
    if (io.rfds) r = *io.rfds;
    if (io.wfds) w = *io.wfds;
    if (io.efds) e = *io.efds;
    struct timeval zero_timeout = {0, 0};
    int n = libc_select(io.nfds, io.rfds ? &r : nullptr, io.wfds ? &w : nullptr,
                        io.efds ? &e : nullptr, &zero_timeout);
    if (n < 0 && errno == EINTR) return false; // the alarm broke the poll: poll again later
    if (n != 0) {
        if (io.rfds) *io.rfds = r;
        if (io.wfds) *io.wfds = w;
        if (io.efds) *io.efds = e;
        io.ret = n;
        io.err = n < 0 ? errno : 0;
        return true;
    }
    if (io.timeout && ms_passed(io.start_wait, tv_msec(io.timeout))) {
        if (io.rfds) FD_ZERO(io.rfds);
        if (io.wfds) FD_ZERO(io.wfds);
        if (io.efds) FD_ZERO(io.efds);
        io.ret = 0;
        return true;
    }
    return false;
}

bool join_over(thread_t *t) {
    int slot = t->w.join.slot;
    thread_t *awaited = slot >= 0 && slot < thread_slots ? all_threads[slot] : nullptr;
    // An empty slot, or one that a later thread has taken: the thread has ended.
    if (!awaited || awaited->desc != t->w.join.desc) return true;
    if (awaited->state == T_ZOMBIE) {
        awaited->state = T_DEAD;
        return true;
    }
    return awaited->state == T_DEAD;
}

// Decides whether the thread of a slot may run; a wait that is over makes
// it runnable.
bool check_state(int slot) {
    thread_t *t = all_threads[slot];
    if (!t) return false;
    bool over = false;
    switch (t->state) {
    case T_RUNNING:
        return true;
    case T_IO_WAIT:
        over = io_wait_over(t);
        break;
    case T_MUTEX_WAIT:
        over = mutex_is_free(t->w.mutex);
        break;
    case T_SEMA_WAIT:
        over = sema_is_free(t->w.sema);
        break;
    case T_RD_LOCK_WAIT:
        over = rw_may_read(t->w.rwlock, slot);
        break;
    case T_WR_LOCK_WAIT:
        over = rw_may_write(t->w.rwlock, slot);
        break;
    case T_COND_WAIT:
        over = t->w.cond.timeout_active && ms_passed(t->w.cond.start, t->w.cond.msecs);
        break;
    case T_SLEEP:
        over = ms_passed(t->w.sleep.start, t->w.sleep.msecs);
        break;
    case T_JOIN:
        over = join_over(t);
        break;
    case T_DEAD:
        if (slot != current_thread) free_record(slot);
        return false;
    case T_ZOMBIE:
        return false;
    }
    if (over) t->state = T_RUNNING;
    return over;
}

// Maps a thread's stack of at least bytes with the guard region below it.
void map_stack(thread_t *t, size_t bytes) {
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t usable = (bytes + page - 1) / page * page;
    size_t whole = GUARD_BYTES + usable;
    void *map = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                     -1, 0);
    if (map == MAP_FAILED) out_of_memory();
    if (mprotect(map, GUARD_BYTES, PROT_NONE) != 0) {
        munmap(map, whole);
        out_of_memory();
    }
    t->stack_map = map;
    t->stack_map_bytes = whole;
    t->stack_mem = static_cast<char *>(map) + GUARD_BYTES;
    t->stack_bytes = usable;
#ifdef UX_ASAN
    // The leak checker sees the stacks of system threads only: what a
    // thread of this runtime holds on its stack is reachable too.
    __lsan_register_root_region(t->stack_mem, usable);
#endif
}

// Async-signal-safe output of the overflow report.
void put_text(char *&at, const char *end, const char *text) {
    while (*text && at < end) *at++ = *text++;
}
void put_number(char *&at, const char *end, long n) {
    char digits[24];
    int i = 0;
    bool negative = n < 0;
    unsigned long u = negative ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do {
        digits[i++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative && at < end) *at++ = '-';
    while (i && at < end) *at++ = digits[--i];
}

struct sigaction fault_handler_before;

// A fault in a thread's guard region is that thread's stack overflow: it is
// reported, and the process ends with a failure status.  Any other fault goes
// to the handler that was there before (the default ends the process).
void on_fault(int sig, siginfo_t *info, void *) {
    auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    for (int slot = 0; all_threads && slot < thread_slots; slot++) {
        thread_t *t = all_threads[slot];
        if (!t || !t->stack_map) continue;
        auto guard = reinterpret_cast<uintptr_t>(t->stack_map);
        if (addr < guard || addr >= guard + GUARD_BYTES) continue;
        char text[96];
        char *at = text;
        const char *end = text + sizeof text;
        put_text(at, end, "thread ");
        put_number(at, end, slot);
        put_text(at, end, ": stack overflow (");
        put_number(at, end, t->stack_size);
        put_text(at, end, " bytes)\n");
        (void)!write(STDERR_FILENO, text, size_t(at - text));
        _exit(1);
    }
    sigaction(sig, &fault_handler_before, nullptr); // the fault comes again, to it
}

// The fault handler runs on a stack of its own: the faulting thread's stack
// has none left.
void catch_stack_overflows() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    void *alt = mmap(nullptr, FAULT_STACK_BYTES, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (alt == MAP_FAILED) out_of_memory();
    stack_t ss;
    memset(&ss, 0, sizeof ss);
    ss.ss_sp = alt;
    ss.ss_size = FAULT_STACK_BYTES;
    sigaltstack(&ss, nullptr);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_fault;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGSEGV, &sa, &fault_handler_before);
}

// The pause before the exit, in seconds: 10, or what UX_DEADLOCK_PAUSE says
// (0 to 3600), so that a test need not wait the whole pause.
unsigned deadlock_pause() {
    const char *text = getenv("UX_DEADLOCK_PAUSE");
    if (!text || !*text) return 10;
    char *end = nullptr;
    long s = strtol(text, &end, 10);
    return *end == '\0' && s >= 0 && s <= 3600 ? static_cast<unsigned>(s) : 10;
}

[[noreturn]] void dispatch_deadlock() {
    fputs("THREAD DISPATCH DEADLOCK\n", stderr);
    const unsigned pause = deadlock_pause();
    with_alarm_held([pause] { return libc_sleep(pause); });
    exit(1);
}

// Nobody can run: block the process in one select over every descriptor and
// time-out that the threads wait for.
void wait_for_something() {
    fd_set r, w, e;
    FD_ZERO(&r);
    FD_ZERO(&w);
    FD_ZERO(&e);
    int maxfd = -1;
    int64_t timeout = FOREVER_MSEC;
    bool something = false;
    uint32_t now = now_msec();
    auto lower = [&](int64_t remaining) {
        if (remaining < timeout) timeout = remaining;
    };
    auto collect = [&](int nfds, const fd_set *from, fd_set *into) {
        if (!from) return;
        for (int fd = 0; fd < nfds; fd++) {
            if (FD_ISSET(fd, from)) {
                FD_SET(fd, into);
                if (fd > maxfd) maxfd = fd;
            }
        }
    };
    for (int slot = 0; slot < thread_slots; slot++) {
        thread_t *t = all_threads[slot];
        if (!t) continue;
        if (t->state == T_IO_WAIT) {
            auto &io = t->w.io;
            collect(io.nfds, io.rfds, &r);
            collect(io.nfds, io.wfds, &w);
            collect(io.nfds, io.efds, &e);
            if (io.timeout) lower(ms_remaining(io.start_wait, now, tv_msec(io.timeout)));
            something = true;
        } else if (t->state == T_COND_WAIT && t->w.cond.timeout_active) {
            lower(ms_remaining(t->w.cond.start, now, t->w.cond.msecs));
            something = true;
        } else if (t->state == T_SLEEP) {
            lower(ms_remaining(t->w.sleep.start, now, t->w.sleep.msecs));
            something = true;
        }
    }
    if (!something) dispatch_deadlock();
    struct timeval tv;
    tv_set_msec(&tv, timeout);
    libc_select(maxfd + 1, &r, &w, &e, &tv); // the scheduler examines every slot again
}

} // namespace

void *ux_calloc(size_t size) {
    void *p = calloc(1, size);
    if (!p) out_of_memory();
    return p;
}

uint32_t now_msec() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void thr_init() {
    if (all_threads) return;
    all_threads = static_cast<thread_t **>(ux_calloc(sizeof(thread_t *) * SLOT_GROWTH));
    thread_slots = SLOT_GROWTH;
    // The initial thread: its context is saved by its first switch away.
    thread_t *t = new_record();
    t->state = T_RUNNING;
    all_threads[0] = t;
}

thread_t *self_thread() {
    thr_init();
    return all_threads[current_thread];
}

void wait_in(thread_state state) {
    self_thread()->state = state;
    ux_context_switch();
}

extern "C" {

void ux_thread_init(void) {
    libc_init();
    thr_init();
    if (alarm_started) return;
    alarm_started = true;
    // Restarting handler: blocking calls elsewhere in the process go on
    // across the alarm instead of failing with EINTR.
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = timer_exp;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &sa, nullptr);
    struct itimerval it;
    it.it_interval.tv_sec = 0;
    it.it_interval.tv_usec = TIME_SLICE_USEC;
    it.it_value = it.it_interval;
    setitimer(ITIMER_REAL, &it, nullptr);
}

ux_thread_t *ux_thread_alloc(void) {
    return static_cast<ux_thread_t *>(ux_calloc(sizeof(ux_thread_t)));
}

void ux_thread_free(ux_thread_t *thread) {
    free(thread);
}

void ux_thread_start_func(ux_thread_t *thread, ux_thread_func func) {
    thread->start_func = func;
}

void ux_thread_arg(ux_thread_t *thread, int index, KxTAGDATA value) {
    if (index < 0 || index >= UX_THREAD_ARGS) {
        fprintf(stderr, "ux_thread_arg: argument out of range %d\n", index);
        return;
    }
    thread->args[index] = value;
}

void ux_thread_stack_size(ux_thread_t *thread, int bytes) {
    thread->stack_size = bytes < MIN_STACK ? MIN_STACK : bytes;
}

void ux_thread_prio(ux_thread_t *thread, int prio) {
    thread->prio = prio;
}

int ux_thread_run(ux_thread_t *thread) {
    thr_init();
    multi_threading = 1;
    int slot = current_thread;
    if (thread->start_func) {
        // A size written into the description directly gets the same floor
        // as one given through ux_thread_stack_size.
        if (thread->stack_size <= 0) thread->stack_size = DEFAULT_STACK;
        if (thread->stack_size < MIN_STACK) thread->stack_size = MIN_STACK;
        thread->stack_size &= ~7;
        size_t bytes = size_t(thread->stack_size) + 16;

        catch_stack_overflows();
        thread_t *t = new_record();
        map_stack(t, bytes);
        t->stack_size = thread->stack_size;
        getcontext(&t->context);
        t->context.uc_stack.ss_sp = t->stack_mem;
        t->context.uc_stack.ss_size = t->stack_bytes;
        t->context.uc_link = nullptr;
        makecontext(&t->context, start_running, 0);
        t->state = T_RUNNING;
        t->signal_bits = 0;
        t->desc = thread;
        // The entry and its arguments are kept, so the caller may reuse or
        // free the description once the thread runs.
        t->start_func = thread->start_func;
        memcpy(t->args, thread->args, sizeof t->args);
        t->stack_bottom = t->stack_mem;

        slot = free_slot();
        all_threads[slot] = t;
    }
    thread->os_thread = slot;
    if (thread->prio > 0) {
        if (hi_pri_thread2 == -1)
            hi_pri_thread2 = slot;
        else
            hi_pri_thread1 = slot;
    }
    return 0;
}

int ux_thread_is_self(ux_thread_t *thread) {
    return thread->os_thread == current_thread;
}

void ux_thread_join(ux_thread_t *thread) {
    thread_t *self = self_thread();
    self->w.join.slot = thread->os_thread;
    self->w.join.desc = thread;
    wait_in(T_JOIN);
}

void ux_thread_kill(ux_thread_t *thread) {
    bool marked = false;
    int slot = thread->os_thread;
    if (thread->start_func && all_threads && slot >= 0 && slot < thread_slots) {
        thread_t *t = all_threads[slot];
        // Only the thread made from this description: a slot that a later
        // thread has taken is left alone.
        if (t && t->desc == thread) {
            drop_named_mutex(slot);
            t->state = T_DEAD;
            t->desc = nullptr;
            marked = true;
        }
    }
    free(thread);
    if (marked) ux_context_switch(); // a thread that kills itself ends here
}

void ux_context_switch(void) {
    if (!all_threads) return;
    if (all_threads[current_thread]->state == T_RUNNING &&
        !(time_to_schedule && multi_threading_disabled == 0))
        return;
    time_to_schedule = 0;

    int first = hi_pri_thread1, second = hi_pri_thread2;
    if (current_thread == hi_pri_thread1) {
        first = hi_pri_thread2;
        second = hi_pri_thread1;
    }
    for (int candidate : {first, second}) {
        if (candidate >= 0 && check_state(candidate)) {
            swap_to(candidate);
            return;
        }
    }
    for (;;) {
        for (int i = 1; i <= thread_slots; i++) {
            int slot = (current_thread + i) % thread_slots;
            if (check_state(slot)) {
                swap_to(slot);
                return;
            }
        }
        wait_for_something();
    }
}

void ux_dont_dispatch_on_select_when_this_is_locked(ux_mutex_t *mutex) {
    dont_dispatch_on_select_when_this_is_locked = mutex;
}

// The program's select: blocks only the calling thread.
KX_EXPORT int select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                     struct timeval *timeout) {
    libc_init();
    if (!multi_threading)
        return with_alarm_held(
            [&] { return libc_select(nfds, readfds, writefds, exceptfds, timeout); });
    // The sets are copied and combined as fd_set: a count beyond their size
    // would run past them.
    if (nfds < 0 || nfds > FD_SETSIZE) {
        errno = EINVAL;
        return -1;
    }
    ux_mutex_t *held = dont_dispatch_on_select_when_this_is_locked;
    if (held && held->locks != 0 && held->owner == current_thread)
        return with_alarm_held(
            [&] { return libc_select(nfds, readfds, writefds, exceptfds, timeout); });

    thread_t *self = self_thread();
    auto &io = self->w.io;
    io.nfds = nfds;
    io.rfds = readfds;
    io.wfds = writefds;
    io.efds = exceptfds;
    io.timeout = timeout;
    io.start_wait = now_msec();
    io.ret = 0;
    io.err = 0;
    wait_in(T_IO_WAIT);
    // Other threads have made system calls since the poll that ended the wait.
    if (io.ret < 0) errno = io.err;
    return io.ret;
}

// The program's sleep: blocks only the calling thread.
KX_EXPORT unsigned int sleep(unsigned int seconds) {
    libc_init();
    if (!multi_threading) return with_alarm_held([&] { return libc_sleep(seconds); });
    thread_t *self = self_thread();
    uint64_t left = uint64_t(seconds) * 1000;
    do {
        uint32_t step = left > LONGEST_STEP_MSEC ? LONGEST_STEP_MSEC : uint32_t(left);
        self->w.sleep.msecs = step;
        self->w.sleep.start = step ? now_msec() : 0;
        wait_in(T_SLEEP);
        left -= step;
    } while (left > 0);
    return 0;
}

} // extern "C"
