// Recursive mutexes, counting semaphores, read/write locks and the critical
// section.  They keep no queues: a waiter notes in its own scheduler record
// what it waits for, and the scheduler lets it go on once the object is free;
// it then takes the object before any other thread runs.
#include "uxthrint.h"

#include <cstdio>
#include <cstdlib>

namespace {

void set_reader(ux_rwlock_t *l, int slot) {
    for (int &entry : l->readers) {
        if (entry == -1) {
            entry = slot;
            return;
        }
    }
}

void unset_reader(ux_rwlock_t *l, int slot) {
    for (int &entry : l->readers) {
        if (entry == slot) {
            entry = -1;
            return;
        }
    }
}

int reader_entries(const ux_rwlock_t *l, int slot) {
    int n = 0;
    for (int entry : l->readers)
        if (entry == slot) n++;
    return n;
}

} // namespace

// A reader waits while another thread writes or while twelve read holds are
// out.  The writer itself never waits for a read hold: its own holds only
// deepen its write lock.
bool rw_may_read(const ux_rwlock_t *l, int slot) {
    if (l->w > 0) return l->writer == slot;
    return l->r < UX_RW_READERS;
}

// A writer goes on when the lock is free, when it is the writer already, or
// when every read hold out is its own (a sole reader upgrades).
bool rw_may_write(const ux_rwlock_t *l, int slot) {
    if (l->w > 0) return l->writer == slot;
    return l->r <= 0 || l->r == reader_entries(l, slot);
}

extern "C" {

ux_mutex_t *ux_mutex_create(void) {
    auto m = static_cast<ux_mutex_t *>(ux_calloc(sizeof(ux_mutex_t)));
    m->locks = 0;
    m->owner = -1;
    return m;
}

void ux_mutex_lock(ux_mutex_t *m) {
    if (m->owner != current_thread && !mutex_is_free(m)) {
        self_thread()->w.mutex = m;
        wait_in(T_MUTEX_WAIT);
    }
    m->owner = current_thread;
    m->locks++;
}

int ux_mutex_trylock(ux_mutex_t *m) {
    if (m->owner != current_thread && !mutex_is_free(m)) return 0;
    m->owner = current_thread;
    m->locks++;
    return 1;
}

void ux_mutex_unlock(ux_mutex_t *m) {
    if (m->locks != 0) {
        // Releasing another thread's hold would let two threads in at once.
        if (m->owner != current_thread)
            fputs("ux_mutex_unlock(): mutex held by another thread\n", stderr);
        else if (--m->locks == 0)
            m->owner = -1;
    }
    ux_context_switch();
}

void ux_mutex_destroy(ux_mutex_t *m) {
    free(m);
}

ux_sema_t *ux_sema_create(int count) {
    auto s = static_cast<ux_sema_t *>(ux_calloc(sizeof(ux_sema_t)));
    s->s = count;
    return s;
}

void ux_sema_wait(ux_sema_t *s) {
    if (!sema_is_free(s)) {
        self_thread()->w.sema = s;
        wait_in(T_SEMA_WAIT);
    }
    s->s--;
}

int ux_sema_trywait(ux_sema_t *s) {
    if (!sema_is_free(s)) return 0;
    s->s--;
    return 1;
}

void ux_sema_post(ux_sema_t *s) {
    s->s++;
    ux_context_switch();
}

void ux_sema_destroy(ux_sema_t *s) {
    free(s);
}

ux_rwlock_t *ux_rwlock_create(void) {
    auto l = static_cast<ux_rwlock_t *>(ux_calloc(sizeof(ux_rwlock_t)));
    l->r = 0;
    l->w = 0;
    for (int &entry : l->readers)
        entry = -1;
    l->writer = -1;
    return l;
}

namespace {

void take_read(ux_rwlock_t *l) {
    set_reader(l, current_thread);
    if (l->w > 0)
        l->w++;
    else
        l->r++;
}

void take_write(ux_rwlock_t *l) {
    l->writer = current_thread;
    l->w++;
}

} // namespace

void ux_rw_rdlock(ux_rwlock_t *l) {
    if (!rw_may_read(l, current_thread)) {
        self_thread()->w.rwlock = l;
        wait_in(T_RD_LOCK_WAIT);
    }
    take_read(l);
}

int ux_rw_tryrdlock(ux_rwlock_t *l) {
    if (!rw_may_read(l, current_thread)) return 0;
    take_read(l);
    return 1;
}

void ux_rw_wrlock(ux_rwlock_t *l) {
    if (!rw_may_write(l, current_thread)) {
        self_thread()->w.rwlock = l;
        wait_in(T_WR_LOCK_WAIT);
    }
    take_write(l);
}

int ux_rw_trywrlock(ux_rwlock_t *l) {
    if (!rw_may_write(l, current_thread)) return 0;
    take_write(l);
    return 1;
}

// While there is a writer every hold is its own, the last one being the
// write hold; otherwise the caller gives back a read hold.
void ux_rw_unlock(ux_rwlock_t *l) {
    if (l->w > 0 && l->writer == current_thread) {
        if (--l->w > 0)
            unset_reader(l, current_thread);
        else
            l->writer = -1;
    } else if (l->w <= 0 && l->r > 0) {
        l->r--;
        unset_reader(l, current_thread);
    } else {
        fputs("ux_rw_unlock(): lock not held by the calling thread\n", stderr);
    }
    ux_context_switch();
}

void ux_rwlock_destroy(ux_rwlock_t *l) {
    free(l);
}

void ux_enter_critcal_section(void) {
    multi_threading_disabled++;
}

void ux_exit_critcal_section(void) {
    if (multi_threading_disabled > 0) multi_threading_disabled--;
}

} // extern "C"
