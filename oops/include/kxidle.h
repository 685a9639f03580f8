/* The model loop, the X thread's event loop and the idle queues: work that
 * any thread defers until the model thread has nothing else to do. */
#ifndef KXIDLE_H
#define KXIDLE_H

#include "kxapp.h"
#include "kxtags.h"

KX_BEGIN_DECLS

union _XEvent;
struct _XDisplay;

/* Tag of KxProcessEventsA: a further message port to wait on. */
#ifndef KxAPPA_MsgPort
#define KxAPPA_MsgPort 33
#endif

/* Kinds of an idle record: what running it does. */
#define KxIMSG_CALL1 0 /* target(first) */
#define KxIMSG_CALL2 1 /* target(first, second) */
#define KxIMSG_MSG 2   /* msg to target, p1 0, p2 0, tag list first */
#define KxIMSG_MSG2 3  /* msg to target, p1 first, p2 0, tag list second */
#define KxIMSG_MSG3 4  /* msg to target, p1 first, p2 second, tag list third */

/* One piece of deferred work.  A message record holds a reference on its
 * target from queuing until it has run. */
typedef struct KxIMSG {
    KxNODE node;  /* only next and prev are used */
    KxULONG kind; /* KxIMSG_... */
    void *target; /* function (calls) or object (messages) */
    KxTAGDATA first;
    KxTAGDATA second;
    KxTAGDATA third;
    KxULONG msg; /* message number of the message kinds */
} KxIMSG;

typedef void (*KxIDLEFUNC)(KxTAGDATA arg);
typedef void (*KxIDLEFUNC2)(KxTAGDATA arg1, KxTAGDATA arg2);
/* Called after every flush of the display. */
typedef void (*KxFLUSHHOOK)(void);
/* A window's event handler, called as the toolkit calls one: the window, the
 * word given at registration, the event and a continue flag (not read). */
typedef void (*KxXEVENTHANDLER)(unsigned long window, KxTAGDATA data, union _XEvent *event,
                                char *continue_to_dispatch);

/* Queuing.  The message forms take a reference on obj, the call forms take
 * none.  Null functions and objects are refused.
 *
 * Lifetimes: what is queued is kept as given, word for word, and used when
 * the record runs, later and normally on another thread.  The tag list of a
 * message form is not copied (it may as well be a value in the place of the
 * list, which the kernel cannot tell from one): it, and whatever the
 * arguments point to, must stay valid until the record has run or has been
 * withdrawn (KxAppStripIdleMsgs, KxAppStripIdle).  A list on the caller's
 * stack is only safe while idle processing runs work at once (before the
 * idle system starts and after QxAppIdleDelete has emptied the normal
 * queue). */
KX_EXPORT void KxAppDoWhenIdle(KxAPP *app, KxIDLEFUNC func, KxTAGDATA arg);
KX_EXPORT void KxAppDoWhenIdle2(KxAPP *app, KxIDLEFUNC2 func, KxTAGDATA arg1, KxTAGDATA arg2);
KX_EXPORT void KxAppDoWhenIdleLowPri(KxAPP *app, KxIDLEFUNC func, KxTAGDATA arg);
KX_EXPORT void KxAppDoMsgAWhenIdle(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAG *tags);
KX_EXPORT void KxAppDoMsgAWhenIdleAlways(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAG *tags);
/* At the head of the normal queue: before everything queued earlier. */
KX_EXPORT void KxAppDoMsgAWhenIdleHiPri(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAG *tags);
KX_EXPORT void KxAppDoMsgAWhenIdleLowPri(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAG *tags);
KX_EXPORT void KxAppDoMsgA2WhenIdle(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAG *tags);
KX_EXPORT void KxAppDoMsgA3WhenIdle(KxAPP *app, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags);

/* Runs one record, normal ones before low-priority ones: 1 when one ran. */
KX_EXPORT int KxAppDoIdle(KxAPP *app);
/* Runs what the queues hold now; 1 when records remain afterwards. */
KX_EXPORT int KxAppFlushIdle(KxAPP *app);
KX_EXPORT int KxAppIdleMessagesPending(KxAPP *app);
/* While disabled (a count kept in the application), new work of both
 * priorities is held; every enable runs what is held at once on the calling
 * thread. */
KX_EXPORT void KxAppEnableIdleProcessing(KxAPP *app);
KX_EXPORT void KxAppDisableIdleProcessing(KxAPP *app);
/* Withdraw queued and held work: every message record for obj, or every
 * single-argument call of func with arg.  The records are freed; the
 * references that withdrawn messages held stay with obj's owner. */
KX_EXPORT void KxAppStripIdleMsgs(KxAPP *app, KxOBJ obj);
KX_EXPORT void KxAppStripIdle(KxAPP *app, KxIDLEFUNC func, KxTAGDATA arg);
KX_EXPORT int QxAppIdleInit(KxAPP *app);
/* Runs the queued work, drops the held work and frees the idle system. */
KX_EXPORT void QxAppIdleDelete(KxAPP *app);

/* The model loop: the window's port messages, then idle work, else flush and
 * wait.  Tag KxAPPA_MsgPort (33) names a further port whose signal only
 * wakes the loop; at most three are waited on.  Answers 1. */
KX_EXPORT int KxProcessEventsA(KxAPP *app, KxOBJ window, KxTAG *tags);
KX_EXPORT int KxProcessEvents(KxAPP *app, KxOBJ window, ...);
/* Ends both loops. */
KX_EXPORT void KxAppTerminate(KxAPP *app);

/* The X thread. */
KX_EXPORT int KxAppStartMainLoop(KxAPP *app);
KX_EXPORT void KxAppEventLoop(KxAPP *app);
KX_EXPORT void QxAppXEventDispatch(KxAPP *app, union _XEvent *event);
KX_EXPORT void KxAppAddEventHandler(KxAPP *app, struct _XDisplay *display, unsigned long window,
                                    long event_mask, KxXEVENTHANDLER handler, KxTAGDATA data);
KX_EXPORT void KxAppRemoveEventHandler(KxAPP *app, unsigned long window);

KX_EXPORT void KxAppCallAtFlush(KxFLUSHHOOK hook);
KX_EXPORT void KxAppFlush(KxAPP *app);
KX_EXPORT void KxAppWaitCursor(KxAPP *app, int on);
KX_EXPORT void KxAppResetCursor(KxAPP *app);

KX_END_DECLS

#ifdef __cplusplus
/* The typed front of the variable-argument form (see kxtags.h). */
template <class... A> inline int KxProcessEvents(KxAPP *app, KxOBJ window, A... a) {
    return KxProcessEventsA(app, window, kx::TagArgs<A...>(a...).items);
}
int KxProcessEvents(KxAPP *, KxOBJ) = delete;
#endif

#endif
