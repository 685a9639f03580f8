/* The X lock and the toolkit's event wait.
 *
 * Xlib and the X Toolkit may be used by one thread at a time.  The X lock is
 * one recursive mutex of the thread runtime that every thread takes around
 * its X calls, and nothing else: the runtime knows it, and a thread that
 * holds it and calls select blocks the whole process instead of letting the
 * other threads run (no other thread may touch X meanwhile).
 *
 * The X thread holds the lock all the time except while the toolkit waits
 * for input.  This program's XtAppNextEvent (and XtNextEvent) replace the
 * toolkit's: they serve the toolkit's timers, alternate inputs, signal
 * handlers and work procedures under the lock, and when nothing is due they
 * flush the displays, give up one level of the lock, wait in the runtime's
 * select on the displays' connections, and take the level back.  Other
 * threads run meanwhile and may take the lock at once.  A thread that holds
 * the lock twice still owns it in the wait, so its wait blocks the whole
 * process until input arrives or a toolkit timer falls due.  A thread that
 * releases the lock while the X thread waits wakes it, so that events its
 * own X calls have read into Xlib's queue are handed over at once.  The
 * toolkit's other event calls (XtAppProcessEvent, XtAppPeekEvent,
 * XtAppMainLoop, ...) are the toolkit's own and block the whole process
 * when they wait under the lock.
 *
 * Ending the X thread: take the X lock first, then end the thread
 * (ux_thread_kill, or deleting the task that runs it), then release the
 * lock.  Holding the lock, the caller knows that the X thread is in no X
 * call: it is blocked in the toolkit's wait, outside the lock, or waiting to
 * take it back, and it ends there with nothing of Xlib or the toolkit half
 * done.  (A thread that ends or is killed while it holds the lock gives up
 * its hold, so the lock is never left to a thread that no longer runs; but
 * whatever X work it had begun stays half done.)
 *
 * C header, usable from C and C++. */
#ifndef UXTHR_XLOCK_H
#define UXTHR_XLOCK_H

#include "kxtypes.h"

#include <X11/Intrinsic.h>

KX_BEGIN_DECLS

/* Creates the X lock and names it to the runtime (once; a second call keeps
 * the lock there is).  The context is not used.  Until this is called, the
 * lock calls do nothing. */
KX_EXPORT void XMutexInit(XtAppContext app);
/* Takes the X lock; a thread that finds it held waits. */
KX_EXPORT void XMutexLock(void);
/* Releases one level of the X lock; a yield point of the runtime. */
KX_EXPORT void XMutexUnlock(void);
/* Takes the X lock, runs the context's events until its exit flag is set
 * (XtAppSetExitFlag), and releases the lock. */
KX_EXPORT void ThreadXtAppMainLoop(XtAppContext app);

/* XtAppNextEvent and XtNextEvent keep the toolkit's declarations
 * (<X11/Intrinsic.h>); this program defines and exports them. */

KX_END_DECLS

#endif
