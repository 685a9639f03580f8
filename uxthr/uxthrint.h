// Private part of the thread runtime: the scheduler's records and state,
// shared by the thread core and the synchronisation objects.  The library is
// built with hidden visibility, so nothing here leaves the program.
#ifndef UXTHRINT_H
#define UXTHRINT_H

#include "uxthr.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <sys/select.h>
#include <ucontext.h>

enum thread_state {
    T_RUNNING = 0,
    T_IO_WAIT = 1,
    T_MUTEX_WAIT = 2,
    T_SEMA_WAIT = 3,
    T_RD_LOCK_WAIT = 4,
    T_WR_LOCK_WAIT = 5,
    T_COND_WAIT = 6,
    T_SLEEP = 7,
    T_JOIN = 8,
    T_ZOMBIE = 9,
    T_DEAD = 10,
};

// A condition is known by its address.
typedef uintptr_t cond_t;

// Scheduler record of one slot.
struct thread_t {
    thread_state state;
    uint32_t signal_bits; // signal bits this thread has handed out
    ucontext_t context;
    void *stack_mem; // null for slot 0, which runs on the process stack
    union {
        ux_mutex_t *mutex;
        ux_sema_t *sema;
        ux_rwlock_t *rwlock;
        struct {
            cond_t *c;
            int timeout_active;
            uint32_t start;
            uint32_t msecs;
        } cond;
        struct {
            int slot;
            ux_thread_t *desc;
        } join;
        struct {
            uint32_t msecs;
            uint32_t start;
        } sleep;
        struct {
            int nfds;
            fd_set *rfds, *wfds, *efds;
            struct timeval *timeout;
            uint32_t start_wait;
            int ret;
            int err; // errno of a failed select, handed back with ret
        } io;
    } w;
    // The description the thread was made from (null for the initial
    // thread), so that a stale description never reaches a later thread of
    // the slot; and its entry and arguments, copied when it was run.
    ux_thread_t *desc;
    ux_thread_func start_func;
    KxTAGDATA args[UX_THREAD_ARGS];
    // Stack bounds, for the address sanitizer's view of stack switches.
    const void *stack_bottom;
    size_t stack_bytes;
    // The stack's whole mapping: the guard region, then the stack itself
    // (stack_mem); and the size the thread was given, for the report of an
    // overflow into the guard.
    void *stack_map;
    size_t stack_map_bytes;
    int stack_size;
};

extern thread_t **all_threads;
extern int thread_slots;

// Cleared block from the system allocator; running out ends the process.
void *ux_calloc(size_t size);
// Milliseconds of elapsed time; a span is the unsigned difference of two.
uint32_t now_msec();
// Whether at least ms milliseconds have passed since the reading start.
// Readings are whole milliseconds, cut down, so a difference equal to ms may
// stand for a little less: only a larger one is sure.
inline bool ms_passed(uint32_t start, int64_t ms) {
    return ms <= 0 || int64_t(uint32_t(now_msec() - start)) > ms;
}
// What remains of ms milliseconds since start, rounded up (0 when over).
inline int64_t ms_remaining(uint32_t start, uint32_t now, int64_t ms) {
    int64_t left = ms <= 0 ? 0 : ms + 1 - int64_t(uint32_t(now - start));
    return left > 0 ? left : 0;
}
// Makes the slot table with the caller as slot 0; does nothing once done.
void thr_init();
// Record of the running thread, making the slot table when needed.
thread_t *self_thread();
// Puts the caller into a wait state (its wait data already filled in) and
// yields; returns when the scheduler has found the wait over.
void wait_in(thread_state state);

// Whether a waiter of each kind may go on.  The lock operations and the
// scheduler ask the same questions.
inline bool mutex_is_free(const ux_mutex_t *m) {
    return m->locks == 0;
}
inline bool sema_is_free(const ux_sema_t *s) {
    return s->s > 0;
}
bool rw_may_read(const ux_rwlock_t *l, int slot);
bool rw_may_write(const ux_rwlock_t *l, int slot);

#endif
