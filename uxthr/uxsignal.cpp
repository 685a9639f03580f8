// Signal bits with waits and timed waits, and the condition waits they are
// built on.  Every waiter for signals sleeps on one condition, which every
// setting of a signal broadcasts; the waiters then look at their own signals.
#include "uxthrint.h"

#include <cstdio>
#include <cstdlib>

namespace {

cond_t signal_cond;

void cond_wait(cond_t *c) {
    thread_t *self = self_thread();
    self->w.cond.c = c;
    self->w.cond.timeout_active = 0;
    wait_in(T_COND_WAIT);
}

void cond_timed_wait(cond_t *c, uint32_t msecs) {
    thread_t *self = self_thread();
    self->w.cond.c = c;
    self->w.cond.timeout_active = 1;
    self->w.cond.start = now_msec();
    self->w.cond.msecs = msecs;
    wait_in(T_COND_WAIT);
}

void cond_broadcast(cond_t *c) {
    for (int slot = 0; slot < thread_slots; slot++) {
        thread_t *t = all_threads[slot];
        if (t && t->state == T_COND_WAIT && t->w.cond.c == c) t->state = T_RUNNING;
    }
    ux_context_switch();
}

unsigned int signals_set(int count, ux_signal_t **signals) {
    unsigned int mask = 0;
    for (int i = 0; i < count; i++)
        if (signals[i]->set) mask |= signals[i]->bit;
    return mask;
}

void clear_signals(int count, ux_signal_t **signals) {
    for (int i = 0; i < count; i++)
        signals[i]->set = 0;
}

} // namespace

extern "C" {

ux_signal_t *ux_signal_create(void) {
    thread_t *self = self_thread();
    auto sig = static_cast<ux_signal_t *>(ux_calloc(sizeof(ux_signal_t)));
    int n = 0;
    while (n < UX_SIGNAL_BITS && (self->signal_bits & (1u << n)))
        n++;
    if (n == UX_SIGNAL_BITS) {
        fputs("ux_signal_create(): Maximum number of signals exceeded\n", stderr);
        // No bit is free: share the highest one, so that setting this
        // signal still wakes its waiter (together with that bit's owner).
        sig->bit = 1u << (UX_SIGNAL_BITS - 1);
    } else {
        sig->bit = 1u << n;
        self->signal_bits |= sig->bit;
    }
    sig->set = 0;
    return sig;
}

void ux_signal_set(ux_signal_t *sig) {
    sig->set = 1;
    cond_broadcast(&signal_cond);
}

unsigned int ux_signal_bit(ux_signal_t *sig) {
    return sig->bit;
}

int ux_signal_is_set(ux_signal_t *sig) {
    return sig->set;
}

unsigned int ux_wait_signals(int count, ux_signal_t **signals) {
    unsigned int mask;
    while ((mask = signals_set(count, signals)) == 0)
        cond_wait(&signal_cond);
    clear_signals(count, signals);
    return mask;
}

// Waits for what remains of one deadline: wake-ups by other signals do not
// start the time-out again.
unsigned int ux_wait_timed_signals(int count, ux_signal_t **signals, int msecs) {
    uint32_t start = now_msec();
    bool waited = false;
    unsigned int mask;
    while ((mask = signals_set(count, signals)) == 0) {
        if (waited && ms_passed(start, msecs)) break;
        cond_timed_wait(&signal_cond, uint32_t(ms_remaining(start, now_msec(), msecs)));
        waited = true;
    }
    clear_signals(count, signals);
    return mask;
}

void ux_signal_destroy(ux_signal_t *sig) {
    if (!sig) return;
    self_thread()->signal_bits &= ~sig->bit;
    free(sig);
}

} // extern "C"
