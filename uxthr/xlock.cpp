// The X lock and the toolkit's event wait, which gives up the lock while it
// blocks so that the other threads of the runtime run meanwhile.
#include "xlock.h"

#include "uxthr.h"
#include "xtqueues.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

// Signal and alternate-input handlers are polled this often while the wait
// blocks; the displays, the timers and the other threads' use of the lock
// end it at once.
constexpr long HANDLER_POLL_MSEC = 50;

ux_mutex_t *x_lock = nullptr;

// A thread that releases the lock while the X thread waits may have read
// events into Xlib's queue, where the wait on the connection does not see
// them: it writes a byte into this pipe, which the wait watches too.
int wake_pipe[2] = {-1, -1};
bool wake_sent = false;
int toolkit_waiters = 0;

using next_event_func = void (*)(XtAppContext, XEvent *);
next_event_func xt_next_event = nullptr;

// The program defines XtAppNextEvent itself, so the toolkit's is the next
// definition after the program's in the search order.
next_event_func toolkit_next_event() {
    if (xt_next_event) return xt_next_event;
    void *f = dlsym(RTLD_NEXT, "XtAppNextEvent");
    if (!f || f == reinterpret_cast<void *>(&XtAppNextEvent)) {
        fputs("function XtAppNextEvent not found in libXt.so\n", stderr);
        exit(1);
    }
    xt_next_event = reinterpret_cast<next_event_func>(f);
    return xt_next_event;
}

bool held_by_caller() {
    return x_lock && x_lock->locks > 0 && x_lock->owner == current_thread;
}

void drain_wake_pipe() {
    char buf[16];
    while (read(wake_pipe[0], buf, sizeof buf) > 0) {
    }
    wake_sent = false;
}

// Collects the connections of the context's displays, flushing each so that
// requests leave before the wait.  Returns select's descriptor count.
int display_fds(XtAppContext app, fd_set *fds, bool *unwatched) {
    Display **displays = nullptr;
    Cardinal count = 0;
    XtGetDisplays(app, &displays, &count);
    int nfds = 0;
    for (Cardinal i = 0; i < count; i++) {
        XFlush(displays[i]);
        int fd = ConnectionNumber(displays[i]);
        if (fd < 0 || fd >= FD_SETSIZE) {
            *unwatched = true; // select cannot watch it: poll instead
            continue;
        }
        FD_SET(fd, fds);
        if (fd >= nfds) nfds = fd + 1;
    }
    XtFree(reinterpret_cast<char *>(displays));
    return nfds;
}

// Blocks the caller until a display has input, another thread has used the
// lock, or msec (when not negative) has passed.  The caller's hold on the
// lock goes down by one level meanwhile.
void wait_for_input(XtAppContext app, long msec) {
    fd_set fds;
    FD_ZERO(&fds);
    bool unwatched = false;
    int nfds = display_fds(app, &fds, &unwatched);
    if (unwatched && (msec < 0 || msec > HANDLER_POLL_MSEC)) msec = HANDLER_POLL_MSEC;
    if (wake_pipe[0] >= 0 && wake_pipe[0] < FD_SETSIZE) {
        drain_wake_pipe();
        FD_SET(wake_pipe[0], &fds);
        if (wake_pipe[0] >= nfds) nfds = wake_pipe[0] + 1;
    }
    struct timeval tv = {msec / 1000, (msec % 1000) * 1000};
    // Nothing is allocated from here on: a thread ended in the wait leaves
    // nothing behind.
    bool held = held_by_caller();
    toolkit_waiters++;
    if (held) ux_mutex_unlock(x_lock);
    select(nfds, &fds, nullptr, nullptr, msec < 0 ? nullptr : &tv);
    if (held) ux_mutex_lock(x_lock);
    toolkit_waiters--;
}

// Lets the other threads have the lock between two pieces of toolkit work,
// where the time slice is over, so that a work procedure that stays
// registered does not keep them out.
void pass_lock() {
    if (!held_by_caller()) {
        ux_context_switch();
        return;
    }
    ux_mutex_unlock(x_lock);
    ux_mutex_lock(x_lock);
}

// The wait of XtAppNextEvent.  With stop_at_exit, it gives up (false) once
// the context's exit flag is set.
bool next_event(XtAppContext app, XEvent *event, bool stop_at_exit) {
    for (;;) {
        if (stop_at_exit && XtAppGetExitFlag(app)) return false;
        XtInputMask pending = XtAppPending(app);
        if (pending & XtIMXEvent) {
            toolkit_next_event()(app, event); // an event is there: it does not block
            return true;
        }
        XtInputMask other = pending & (XtIMTimer | XtIMAlternateInput | XtIMSignal);
        if (other) {
            XtAppProcessEvent(app, other);
            pass_lock();
            continue;
        }
        if (xt_call_work_proc(app)) {
            pass_lock();
            continue;
        }
        long msec = xt_wait_msec(app, HANDLER_POLL_MSEC);
        if (msec == 0) {
            // A timer that is due but was not reported (it has no
            // procedure): the toolkit takes it off its queue.
            XtAppProcessEvent(app, XtIMTimer);
            continue;
        }
        wait_for_input(app, msec);
    }
}

} // namespace

extern "C" {

void XMutexInit(XtAppContext) {
    if (x_lock) return;
    x_lock = ux_mutex_create();
    ux_dont_dispatch_on_select_when_this_is_locked(x_lock);
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        // The wait then finds such events only at its next wake-up.
        wake_pipe[0] = wake_pipe[1] = -1;
    }
}

void XMutexLock(void) {
    if (x_lock) ux_mutex_lock(x_lock);
}

void XMutexUnlock(void) {
    if (!x_lock) return;
    // Checked while the lock is still held, as every use of the flag is.
    if (toolkit_waiters > 0 && !wake_sent && wake_pipe[1] >= 0 && x_lock->locks == 1 &&
        x_lock->owner == current_thread) {
        if (write(wake_pipe[1], "x", 1) == 1) wake_sent = true;
    }
    ux_mutex_unlock(x_lock);
}

void ThreadXtAppMainLoop(XtAppContext app) {
    XMutexLock();
    XEvent event;
    while (next_event(app, &event, true))
        XtDispatchEvent(&event);
    XMutexUnlock();
}

KX_EXPORT void XtAppNextEvent(XtAppContext app, XEvent *event) {
    next_event(app, event, false);
}

KX_EXPORT void XtNextEvent(XEvent *event) {
    next_event(xt_default_app(), event, false);
}

} // extern "C"
