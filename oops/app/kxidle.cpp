// The model loop, the X thread's event loop and the idle queues.
//
// Any thread may queue work; the model thread runs it one record at a time
// when its port has no message.  All four lists (normal queue, low-priority
// queue, held list, free list) are guarded by the application's recursive
// idle lock; records run without it.
#include "kxapp_private.h"
#include "kxidle.h"
#include "kxmemory.h"
#include "kxoops_int.h"
#include "kxroot.h"
#include "kxsysapi.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

// The kernel has no link-time needs: the X lock and the toolkit are bound at
// load time to what the launcher exports.  The references are weak, so that a
// program without a display (a test, a batch tool) loads the kernel too; the
// X paths below run only where all of them were found.
extern "C" {
void XMutexLock(void) __attribute__((weak));
void XMutexUnlock(void) __attribute__((weak));
}
#pragma weak XFlush
#pragma weak XtDisplay
#pragma weak XtAppNextEvent
#pragma weak XtDispatchEvent
#pragma weak XChangeWindowAttributes

namespace {

constexpr const char *kModule = "kxapp";

// The companion system library's task, semaphore and message-port classes.
constexpr KxCLID kTaskClass = 1;
constexpr KxCLID kSemaphoreClass = 2;
constexpr KxULONG kTaskWait = 1000; // blocks until a signal of the list is set
constexpr KxULONG kSignalSet = 2000;
constexpr KxULONG kPortNext = 4003; // next message or 0; receiver through the argument
constexpr KxULONG kPortReply = 4004;
constexpr KxULONG kPortSignal = 4501;
constexpr KxULONG kTaskTag1500 = 1500; // read by the task class for the X thread
constexpr KxULONG kTaskEntry = 1501;
constexpr KxULONG kTaskArgument = 1504;
constexpr KxULONG kTaskTag1505 = 1505;
constexpr KxULONG kWaitSignal = 1506; // one signal of a wait list
// What the main window and its receivers answer.
constexpr KxULONG kWindowPort = 41528;
constexpr KxULONG kReceive = 20000; // 0: the application ends
// The window's port, the idle signal and three further ports.
constexpr int kWaitSignals = 5;

// Process-wide: the flush hook.
KxFLUSHHOOK call_at_flush = nullptr;

// Holds the idle lock for a scope.  The lock is recursive: an unreference
// made under it may delete an object whose delete strips its idle work.
class IdleLock {
  public:
    explicit IdleLock(KxAPP *app) : lock_(app->idle_lock) {
        if (lock_) KxLock(lock_);
    }
    ~IdleLock() {
        if (lock_) KxUnlock(lock_);
    }
    IdleLock(const IdleLock &) = delete;
    IdleLock &operator=(const IdleLock &) = delete;

  private:
    KxLOCK lock_;
};

KxIMSG *as_imsg(KxNODE *n) {
    return reinterpret_cast<KxIMSG *>(n);
}

// The lists inside the application record are made empty at idle start-up;
// before that they are all zero.
bool ready(const KxLIST &list) {
    return list.head != nullptr;
}

bool is_message(const KxIMSG *r) {
    return r->kind >= KxIMSG_MSG && r->kind <= KxIMSG_MSG3;
}

kxapp_private *platform(KxAPP *app) {
    return app ? static_cast<kxapp_private *>(app->app_private) : nullptr;
}

void free_imsg(KxIMSG *r) {
    KxFreeMem(r, sizeof(KxIMSG));
}

// A record from the free list, else a new one (queuing fills every field).
KxIMSG *alloc_imsg(KxAPP *app) {
    {
        IdleLock lock(app);
        if (app->idlereply)
            if (KxNODE *n = KxRemHead(app->idlereply)) return as_imsg(n);
    }
    return static_cast<KxIMSG *>(KxAllocMem(sizeof(KxIMSG), KxMEMF_CLEAR));
}

void recycle(KxAPP *app, KxIMSG *r) {
    IdleLock lock(app);
    if (app->idlereply)
        KxAddHead(app->idlereply, &r->node);
    else
        free_imsg(r);
}

// The head record of list, taken under the lock, or null.
KxIMSG *take(KxAPP *app, KxLIST *list) {
    IdleLock lock(app);
    return list && ready(*list) ? as_imsg(KxRemHead(list)) : nullptr;
}

// Gives up the reference that a message record holds on its target.  Not
// under the idle lock: the last reference deletes the target, and whatever
// its deletion does (ending a thread, waiting, taking other locks) must not
// happen while every other thread is kept from queuing.
void release(KxIMSG *r) {
    if (!is_message(r) || !r->target) return;
    auto target = static_cast<KxOBJ>(r->target);
    r->target = nullptr;
    KxSendMsgA(target, KxRM_UNREF, 0, 0, nullptr);
}

void exec_idle(KxIMSG *r) {
    KxTAGDATA p1 = 0, p2 = 0, tags = 0;
    switch (r->kind) {
    case KxIMSG_CALL1:
        reinterpret_cast<KxIDLEFUNC>(r->target)(r->first);
        return;
    case KxIMSG_CALL2:
        reinterpret_cast<KxIDLEFUNC2>(r->target)(r->first, r->second);
        return;
    case KxIMSG_MSG:
        tags = r->first;
        break;
    case KxIMSG_MSG2:
        p1 = r->first;
        tags = r->second;
        break;
    case KxIMSG_MSG3:
        p1 = r->first;
        p2 = r->second;
        tags = r->third;
        break;
    default:
        KX_ERROR(kModule, "Panic");
        return;
    }
    if (!r->target) return;
    KxSendMsgA(static_cast<KxOBJ>(r->target), r->msg, p1, p2, reinterpret_cast<KxTAG *>(tags));
    release(r);
}

enum class Queue { normal, lowpri };
enum class End { head, tail };

void put(KxLIST *list, KxIMSG *r, End end) {
    if (end == End::head)
        KxAddHead(list, &r->node);
    else
        KxAddTail(list, &r->node);
}

// Queues a filled record.  Without an idle system (before start-up, and from
// the moment shut-down has run the normal queue) the work runs at once on the
// calling thread, also while idle processing is disabled: nobody would ever
// run or free a record held then.
void add_idle(KxAPP *app, KxIMSG *r, Queue q, End end) {
    {
        IdleLock lock(app);
        if (app->idleport) {
            if (app->disableidle_count != 0) {
                put(&app->idlemain, r, end);
                return;
            }
            put(q == Queue::normal ? app->idleport : &app->idleport_lowpri, r, end);
            r = nullptr;
        }
    }
    if (r) {
        exec_idle(r);
        free_imsg(r);
        return;
    }
    // Wakes a model loop that waits; the model thread itself is not waiting.
    if (KxFindTask(nullptr) != app->event_thread)
        KxSendMsgA(app->idlesignal, kSignalSet, 0, 0, nullptr);
}

// One piece of work, queued.  A message takes its reference before it can
// run; when no record can be had, nothing is queued and no reference taken.
void queue(KxAPP *app, KxULONG kind, void *target, KxULONG msg, KxTAGDATA a, KxTAGDATA b,
           KxTAGDATA c, Queue q, End end) {
    if (!app || !target) return;
    KxIMSG *r = alloc_imsg(app);
    if (!r) return;
    *r = KxIMSG{r->node, kind, target, a, b, c, msg};
    if (is_message(r)) {
        IdleLock lock(app);
        KxSendMsgA(static_cast<KxOBJ>(target), KxRM_REF, 0, 0, nullptr);
    }
    add_idle(app, r, q, end);
}

KxTAGDATA tag_word(KxTAG *tags) {
    return reinterpret_cast<KxTAGDATA>(tags);
}

// Removes and frees every queued or held record that match accepts.
template <class Match> void strip(KxAPP *app, Match match) {
    if (!app) return;
    IdleLock lock(app);
    KxLIST *lists[] = {app->idleport, &app->idleport_lowpri, &app->idlemain};
    for (KxLIST *list : lists) {
        if (!list || !ready(*list)) continue;
        for (KxNODE *n = list->head, *next; (next = n->next) != nullptr; n = next) {
            if (!match(as_imsg(n))) continue;
            KxRemove(n);
            free_imsg(as_imsg(n));
        }
    }
}

int count(KxAPP *app, Queue q) {
    IdleLock lock(app);
    if (!app->idleport) return 0;
    return KxNodeCount(q == Queue::normal ? app->idleport : &app->idleport_lowpri);
}

// The X lock and the toolkit calls of the flush and the X thread.
bool have_x_lock() {
    return XMutexLock && XMutexUnlock;
}

KxTAGDATA port_signal(KxOBJ port) {
    KxTAGDATA signal = 0;
    if (port) KxGetAttrs(port, kPortSignal, &signal, KxTAG_END);
    return signal;
}

} // namespace

// ---------------------------------------------------------------------------
// Queuing

extern "C" void KxAppDoWhenIdle(KxAPP *app, KxIDLEFUNC func, KxTAGDATA arg) {
    queue(app, KxIMSG_CALL1, reinterpret_cast<void *>(func), 0, arg, 0, 0, Queue::normal,
          End::tail);
}

extern "C" void KxAppDoWhenIdle2(KxAPP *app, KxIDLEFUNC2 func, KxTAGDATA arg1, KxTAGDATA arg2) {
    queue(app, KxIMSG_CALL2, reinterpret_cast<void *>(func), 0, arg1, arg2, 0, Queue::normal,
          End::tail);
}

extern "C" void KxAppDoWhenIdleLowPri(KxAPP *app, KxIDLEFUNC func, KxTAGDATA arg) {
    queue(app, KxIMSG_CALL1, reinterpret_cast<void *>(func), 0, arg, 0, 0, Queue::lowpri,
          End::tail);
}

extern "C" void KxAppDoMsgAWhenIdle(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    queue(app, KxIMSG_MSG, obj, msg, tag_word(tags), 0, 0, Queue::normal, End::tail);
}

extern "C" void KxAppDoMsgAWhenIdleAlways(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    queue(app, KxIMSG_MSG, obj, msg, tag_word(tags), 0, 0, Queue::normal, End::tail);
}

extern "C" void KxAppDoMsgAWhenIdleHiPri(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    queue(app, KxIMSG_MSG, obj, msg, tag_word(tags), 0, 0, Queue::normal, End::head);
}

extern "C" void KxAppDoMsgAWhenIdleLowPri(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    queue(app, KxIMSG_MSG, obj, msg, tag_word(tags), 0, 0, Queue::lowpri, End::tail);
}

extern "C" void KxAppDoMsgA2WhenIdle(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                     KxTAG *tags) {
    queue(app, KxIMSG_MSG2, obj, msg, p1, tag_word(tags), 0, Queue::normal, End::tail);
}

extern "C" void KxAppDoMsgA3WhenIdle(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                     KxTAG *tags) {
    queue(app, KxIMSG_MSG3, obj, msg, p1, p2, tag_word(tags), Queue::normal, End::tail);
}

// ---------------------------------------------------------------------------
// Running

extern "C" int KxAppDoIdle(KxAPP *app) {
    if (!app) return 0;
    KxIMSG *r;
    {
        IdleLock lock(app);
        if (!app->idleport) return 0;
        r = as_imsg(KxRemHead(app->idleport));
        if (!r) r = as_imsg(KxRemHead(&app->idleport_lowpri));
        if (!r) return 0;
    }
    exec_idle(r);
    recycle(app, r);
    return 1;
}

extern "C" int KxAppFlushIdle(KxAPP *app) {
    if (!app) return 0;
    // Only what is queued now; later arrivals wait for the next turn.  Normal
    // records that arrive meanwhile still go before low-priority ones.
    for (int n = count(app, Queue::normal); n > 0; --n)
        KxAppDoIdle(app);
    for (int n = count(app, Queue::lowpri); n > 0; --n)
        KxAppDoIdle(app);
    return count(app, Queue::normal) > 0 || count(app, Queue::lowpri) > 0;
}

extern "C" int KxAppIdleMessagesPending(KxAPP *app) {
    if (!app) return 0;
    IdleLock lock(app);
    if (!app->idleport) return 0;
    return !KxIsListEmpty(app->idleport) || !KxIsListEmpty(&app->idlemain) ||
           !KxIsListEmpty(&app->idleport_lowpri);
}

extern "C" void KxAppDisableIdleProcessing(KxAPP *app) {
    if (!app) return;
    IdleLock lock(app);
    ++app->disableidle_count;
}

extern "C" void KxAppEnableIdleProcessing(KxAPP *app) {
    if (!app) return;
    // What is held runs at every enable, also one that leaves the count above
    // zero.
    while (KxIMSG *r = take(app, &app->idlemain)) {
        exec_idle(r);
        recycle(app, r);
    }
    IdleLock lock(app);
    --app->disableidle_count;
}

// A message may be withdrawn while its target is being deleted (its delete
// handler strips it): the reference is not given back here, where it could
// delete the object a second time.  Held records go too, or they would run
// on the deleted object at the next enable.
extern "C" void KxAppStripIdleMsgs(KxAPP *app, KxOBJ obj) {
    strip(app, [obj](const KxIMSG *r) { return is_message(r) && r->target == obj; });
}

extern "C" void KxAppStripIdle(KxAPP *app, KxIDLEFUNC func, KxTAGDATA arg) {
    void *target = reinterpret_cast<void *>(func);
    strip(app, [target, arg](const KxIMSG *r) {
        return r->kind == KxIMSG_CALL1 && r->target == target && r->first == arg;
    });
}

// ---------------------------------------------------------------------------
// Start and end of the idle system

extern "C" int QxAppIdleInit(KxAPP *app) {
    if (!app) return 0;
    KxNewList(&app->idlemain);
    KxNewList(&app->idleport_lowpri);
    auto *port = static_cast<KxLIST *>(KxAllocMem(sizeof(KxLIST), KxMEMF_CLEAR));
    auto *reply = static_cast<KxLIST *>(KxAllocMem(sizeof(KxLIST), KxMEMF_CLEAR));
    KxOBJ signal = port && reply ? KxObjectCreate(kSemaphoreClass, KxTAG_END) : nullptr;
    if (!signal) {
        KxFreeMem(port, sizeof(KxLIST));
        KxFreeMem(reply, sizeof(KxLIST));
        return 0;
    }
    KxNewList(port);
    KxNewList(reply);
    app->idlesignal = signal;
    app->idlereply = reply;
    app->idleport = port;
    return 1;
}

extern "C" void QxAppIdleDelete(KxAPP *app) {
    if (!app) return;
    // The normal queue until it is empty, with what its records queue.
    if (KxLIST *port = app->idleport) {
        while (KxIMSG *r = take(app, port)) {
            exec_idle(r);
            free_imsg(r);
        }
        {
            IdleLock lock(app);
            app->idleport = nullptr;
        }
        KxFreeMem(port, sizeof(KxLIST));
    }
    // From here on, queued work runs at once.
    while (KxIMSG *r = take(app, &app->idleport_lowpri)) {
        exec_idle(r);
        free_imsg(r);
    }
    KxLIST *reply;
    {
        IdleLock lock(app);
        reply = app->idlereply;
        app->idlereply = nullptr;
    }
    if (reply) {
        while (KxNODE *n = KxRemHead(reply))
            free_imsg(as_imsg(n));
        KxFreeMem(reply, sizeof(KxLIST));
    }
    // Work held while idle processing is disabled is dropped, and the
    // references it held are given back, so that its targets are not leaked.
    while (KxIMSG *r = take(app, &app->idlemain)) {
        release(r);
        free_imsg(r);
    }
    if (app->idlesignal) {
        KxObjectDelete(app->idlesignal);
        app->idlesignal = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The model loop

extern "C" int KxProcessEventsA(KxAPP *app, KxOBJ window, KxTAG *tags) {
    if (!app) return 0;
    app->stay = 1;

    KxTAGDATA port_word = 0;
    if (window) KxGetAttrs(window, kWindowPort, &port_word, KxTAG_END);
    auto port = reinterpret_cast<KxOBJ>(port_word);

    // The window's port first, then the idle signal, then further ports.
    KxTAG waits[kWaitSignals + 1];
    int n = 0, dropped = 0;
    auto wait_on = [&](KxTAGDATA signal) {
        if (!signal) return;
        if (n == kWaitSignals) {
            ++dropped;
            return;
        }
        waits[n++] = KxTAG{kWaitSignal, signal};
    };
    wait_on(port_signal(port));
    wait_on(reinterpret_cast<KxTAGDATA>(app->idlesignal));
    for (KxTAG *t : kx::Tags(tags))
        if (t->ident == KxAPPA_MsgPort) wait_on(port_signal(reinterpret_cast<KxOBJ>(t->value)));
    waits[n] = KxTAG{KxTAG_END, 0};
    if (dropped) KX_ERROR(kModule, "Too many message ports: %d not waited on", dropped);

    app->event_thread = KxFindTask(nullptr);

    while (app->stay) {
        KxOBJ receiver = nullptr;
        KxTAGDATA message = KxSendMsgA(port, kPortNext, 0, 0, reinterpret_cast<KxTAG *>(&receiver));
        if (message) {
            // A message without a receiver is answered, not taken as the end.
            if (receiver &&
                !KxSendMsgA(receiver, kReceive, 0, 0, reinterpret_cast<KxTAG *>(message)))
                app->stay = 0;
            KxSendMsgA(port, kPortReply, 0, 0, reinterpret_cast<KxTAG *>(message));
            continue;
        }
        if (KxAppDoIdle(app)) continue;
        KxAppFlush(app);
        KxSendMsgA(app->event_thread, kTaskWait, 0, 0, waits);
    }
    return 1;
}

extern "C" int KxProcessEvents(KxAPP *app, KxOBJ window, ...) {
    KX_GATHER(tags, window, kModule);
    return KxProcessEventsA(app, window, tags);
}

extern "C" void KxAppTerminate(KxAPP *app) {
    if (app) app->stay = 0;
}

// ---------------------------------------------------------------------------
// The X thread

extern "C" int KxAppStartMainLoop(KxAPP *app) {
    kxapp_private *priv = platform(app);
    KxOBJ task = nullptr;
    if (priv)
        task = KxObjectCreate(kTaskClass, kTaskEntry, &KxAppEventLoop, kTaskTag1500, 100000,
                              kTaskTag1505, 3, kTaskArgument, app, KxTAG_END);
    if (!task) {
        KX_ERROR(kModule, "XtAppMainLoop task creation failed\n");
        return 0;
    }
    priv->x_task = task;
    return 1;
}

extern "C" void KxAppEventLoop(KxAPP *app) {
    kxapp_private *priv = platform(app);
    if (!priv || !priv->xt_app || !have_x_lock() || !XtAppNextEvent || !XtDispatchEvent) return;
    // The toolkit's wait gives the X lock up while it blocks.
    XMutexLock();
    while (app->stay) {
        XEvent event;
        XtAppNextEvent(priv->xt_app, &event);
        QxAppXEventDispatch(app, &event);
        XtDispatchEvent(&event);
    }
    XMutexUnlock();
}

extern "C" void QxAppXEventDispatch(KxAPP *app, XEvent *event) {
    kxapp_private *priv = platform(app);
    if (!priv || !event || !ready(priv->event_handlers)) return;
    for (KxNODE *n = priv->event_handlers.head; n->next; n = n->next) {
        auto *h = reinterpret_cast<kxevent_handler *>(n);
        if (h->window != event->xany.window) continue;
        // The toolkit dispatches the event whatever the handler says.
        char continue_to_dispatch = 1;
        h->handler(h->window, h->data, event, &continue_to_dispatch);
        return;
    }
}

extern "C" void KxAppAddEventHandler(KxAPP *app, Display *display, unsigned long window,
                                     long event_mask, KxXEVENTHANDLER handler, KxTAGDATA data) {
    kxapp_private *priv = platform(app);
    if (!priv || !handler || !ready(priv->event_handlers)) return;
    auto *h = static_cast<kxevent_handler *>(KxAllocMem(sizeof(kxevent_handler), KxMEMF_CLEAR));
    if (!h) return;
    if (display && XChangeWindowAttributes) {
        XSetWindowAttributes attributes{};
        attributes.event_mask = event_mask;
        XChangeWindowAttributes(display, window, CWEventMask, &attributes);
    }
    h->window = window;
    h->handler = handler;
    h->data = data;
    KxAddTail(&priv->event_handlers, &h->node);
}

extern "C" void KxAppRemoveEventHandler(KxAPP *app, unsigned long window) {
    kxapp_private *priv = platform(app);
    if (!priv || !ready(priv->event_handlers)) return;
    for (KxNODE *n = priv->event_handlers.head; n->next; n = n->next) {
        auto *h = reinterpret_cast<kxevent_handler *>(n);
        if (h->window != window) continue;
        KxRemove(n);
        KxFreeMem(h, sizeof(kxevent_handler));
        return;
    }
}

// ---------------------------------------------------------------------------
// Flush and cursor

extern "C" void KxAppCallAtFlush(KxFLUSHHOOK hook) {
    call_at_flush = hook;
}

extern "C" void KxAppFlush(KxAPP *app) {
    // Without a display there is nothing to flush, but the hook still runs.
    kxapp_private *priv = platform(app);
    const bool x = priv && priv->top_level && have_x_lock() && XFlush && XtDisplay;
    if (x) {
        XMutexLock();
        XFlush(XtDisplay(priv->top_level));
    }
    if (call_at_flush) call_at_flush();
    if (x) XMutexUnlock();
}

// The toolkit shows its own cursor on this platform: there is no wait cursor
// to set or reset.
extern "C" void KxAppWaitCursor(KxAPP *, int) {}
extern "C" void KxAppResetCursor(KxAPP *) {}
