/* The launcher's user-level thread runtime.
 *
 * Every thread of the application is a user context on one operating-system
 * thread.  A thread keeps the processor until it reaches a yield point
 * (ux_context_switch, called by every wait, unlock, post and signal, and by
 * this runtime's select and sleep); it then passes the processor on when it
 * has to wait or when the 120 ms alarm has marked its time slice as used.
 *
 * The program that links this library exports it, together with its own
 * select and sleep, to every library of the process: those two block only the
 * calling thread.  C header, usable from C and C++. */
#ifndef UXTHR_H
#define UXTHR_H

#include "kxtypes.h"

KX_BEGIN_DECLS

#define UX_THREAD_ARGS 20
#define UX_RW_READERS 12
#define UX_SIGNAL_BITS 32

/* A thread's entry function: twenty words, passed in order. */
typedef void (*ux_thread_func)(KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
                               KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
                               KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
                               KxTAGDATA, KxTAGDATA);

/* Thread description, made by ux_thread_alloc and owned by the caller, who
 * frees it exactly once: with ux_thread_free, or through ux_thread_kill,
 * which frees the description it is given (whether the thread still ran or
 * not); it must not be used after either.  The runtime copies the entry and
 * its arguments when the thread is run, so the description may then be
 * reused, but ux_thread_join and ux_thread_kill find the thread through it:
 * keep it until the last of those calls.  A description without an entry
 * function stands for the thread that runs it. */
typedef struct ux_thread_t {
    ux_thread_func start_func;
    int stack_size; /* bytes; 0 takes the default of 65536 */
    int prio;       /* above 0 asks for a high-priority slot */
    KxTAGDATA args[UX_THREAD_ARGS];
    int os_thread; /* the slot of the thread once run */
} ux_thread_t;

/* Recursive mutex. */
typedef struct ux_mutex_t {
    int locks; /* lock depth */
    int owner; /* slot of the owner, -1 when free */
} ux_mutex_t;

/* Counting semaphore. */
typedef struct ux_sema_t {
    int s;
} ux_sema_t;

/* Read/write lock.  A writer's own read holds count on w. */
typedef struct ux_rwlock_t {
    int r;                      /* read holds of threads other than the writer */
    int w;                      /* write depth, with the writer's read holds */
    int readers[UX_RW_READERS]; /* slots of recorded readers, -1 = empty */
    int writer;                 /* slot of the writer, -1 = none */
} ux_rwlock_t;

/* One signal bit of the thread that created it. */
typedef struct ux_signal_t {
    int set;
    unsigned int bit;
} ux_signal_t;

/* Slot of the running thread; 0 is the initial thread. */
KX_EXPORT extern int current_thread;

/* Depth of the process-wide critical section: while above 0 the running
 * thread keeps the processor.  ux_enter_critcal_section and
 * ux_exit_critcal_section change it; so do the system layer's KxForbid and
 * KxPermit, in place, because the pool allocators take the section on every
 * allocation and a further call there costs about what they save. */
KX_EXPORT extern int multi_threading_disabled;

/* Threads. */
KX_EXPORT void ux_thread_init(void);
KX_EXPORT ux_thread_t *ux_thread_alloc(void);
KX_EXPORT void ux_thread_free(ux_thread_t *thread);
KX_EXPORT void ux_thread_start_func(ux_thread_t *thread, ux_thread_func func);
KX_EXPORT void ux_thread_arg(ux_thread_t *thread, int index, KxTAGDATA value);
KX_EXPORT void ux_thread_stack_size(ux_thread_t *thread, int bytes);
KX_EXPORT void ux_thread_prio(ux_thread_t *thread, int prio);
KX_EXPORT int ux_thread_run(ux_thread_t *thread);
KX_EXPORT int ux_thread_is_self(ux_thread_t *thread);
KX_EXPORT void ux_thread_join(ux_thread_t *thread);
KX_EXPORT void ux_thread_kill(ux_thread_t *thread);
KX_EXPORT void ux_context_switch(void);
/* A thread that owns this mutex and calls select blocks the whole process.  A
 * thread that ends or is killed while it owns it gives it up. */
KX_EXPORT void ux_dont_dispatch_on_select_when_this_is_locked(ux_mutex_t *mutex);

/* Mutexes. */
KX_EXPORT ux_mutex_t *ux_mutex_create(void);
KX_EXPORT void ux_mutex_lock(ux_mutex_t *mutex);
KX_EXPORT int ux_mutex_trylock(ux_mutex_t *mutex);
KX_EXPORT void ux_mutex_unlock(ux_mutex_t *mutex);
KX_EXPORT void ux_mutex_destroy(ux_mutex_t *mutex);

/* Semaphores. */
KX_EXPORT ux_sema_t *ux_sema_create(int count);
KX_EXPORT void ux_sema_wait(ux_sema_t *sema);
KX_EXPORT int ux_sema_trywait(ux_sema_t *sema);
KX_EXPORT void ux_sema_post(ux_sema_t *sema);
KX_EXPORT void ux_sema_destroy(ux_sema_t *sema);

/* Read/write locks. */
KX_EXPORT ux_rwlock_t *ux_rwlock_create(void);
KX_EXPORT void ux_rw_rdlock(ux_rwlock_t *lock);
KX_EXPORT void ux_rw_wrlock(ux_rwlock_t *lock);
KX_EXPORT int ux_rw_tryrdlock(ux_rwlock_t *lock);
KX_EXPORT int ux_rw_trywrlock(ux_rwlock_t *lock);
KX_EXPORT void ux_rw_unlock(ux_rwlock_t *lock);
KX_EXPORT void ux_rwlock_destroy(ux_rwlock_t *lock);

/* Signals.  A signal belongs to the thread that created it, which should
 * also destroy it. */
KX_EXPORT ux_signal_t *ux_signal_create(void);
KX_EXPORT void ux_signal_set(ux_signal_t *signal);
KX_EXPORT unsigned int ux_signal_bit(ux_signal_t *signal);
KX_EXPORT int ux_signal_is_set(ux_signal_t *signal);
KX_EXPORT unsigned int ux_wait_signals(int count, ux_signal_t **signals);
KX_EXPORT unsigned int ux_wait_timed_signals(int count, ux_signal_t **signals, int msecs);
KX_EXPORT void ux_signal_destroy(ux_signal_t *signal);

/* Critical sections hold back the time-slice switch; waits still switch. */
KX_EXPORT void ux_enter_critcal_section(void);
KX_EXPORT void ux_exit_critcal_section(void);

KX_END_DECLS

#endif
