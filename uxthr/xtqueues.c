/* Reads the toolkit's application context for the work procedures, timers
 * and handlers that the event wait serves.  Only the leading fields of the
 * context are used: their layout is the same whichever way the toolkit was
 * built (the select- or poll-based descriptor record comes after them). */
#include "xtqueues.h"

#include <X11/IntrinsicI.h>
#include <limits.h>
#include <sys/time.h>

int xt_call_work_proc(XtAppContext app) {
    WorkProcRec *w = app->workQueue;
    if (!w) return 0;
    /* Off the queue while it runs, so that it may add or remove work
     * procedures, itself included, as with the toolkit's own call. */
    app->workQueue = w->next;
    Boolean done = w->proc(w->closure);
    w->next = app->workQueue;
    app->workQueue = w;
    /* The toolkit's removal frees the record into its own free list. */
    if (done) XtRemoveWorkProc((XtWorkProcId)w);
    return 1;
}

long xt_wait_msec(XtAppContext app, long poll_msec) {
    long wait = -1;
    if (app->signalQueue || app->input_list) wait = poll_msec;
    const TimerEventRec *t = app->timerQueue;
    if (t) {
        /* The toolkit keeps its timers by the time of day. */
        struct timeval now;
        gettimeofday(&now, NULL);
        long long us = ((long long)t->te_timer_value.tv_sec - now.tv_sec) * 1000000LL +
                       ((long long)t->te_timer_value.tv_usec - now.tv_usec);
        long long ms = us <= 0 ? 0 : (us + 999) / 1000;
        if (ms > LONG_MAX) ms = LONG_MAX;
        if (wait < 0 || ms < wait) wait = (long)ms;
    }
    return wait;
}

XtAppContext xt_default_app(void) {
    return _XtDefaultAppContext();
}
