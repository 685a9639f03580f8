/* The object kernel's public interface.
 *
 * Threads.  Every thread of the application (the initial thread that runs
 * the model loop, the X thread, every task object's thread) is a context of
 * the launcher's user-level thread runtime (uxthr.h), and all of them share
 * one operating-system thread.  A thread keeps the processor until it
 * reaches a yield point; the time-slice alarm only marks that the next yield
 * point is to switch.  Between two yield points nothing of another thread
 * runs, so the kernel's lists, counters and class table need no lock of
 * their own.  The yield points, and so the calls that may let another thread
 * run, are:
 *   - every wait, unlock, post and signal of the runtime: KxUnlock (and so
 *     every idle-queue call, which takes and gives back the idle lock),
 *     KxSleepMs, the semaphore's KxSMM_SET, the task's KxTKM_WAIT, a message
 *     port's KxMPM_PUT, the X lock's XMutexUnlock (and so KxAppFlush);
 *   - the runtime's select and sleep, which every wait of a socket of the
 *     file class goes through: connect, accept, read, write, flush (also
 *     the flush at deletion);
 *   - KxProcessEventsA, which waits whenever it has nothing to do;
 *   - any dispatcher or callback that calls one of these: a send is a plain
 *     call on the caller's thread and yields only where its receiver does.
 * Plain file input and output, memory, tags, lists, dispatch, class
 * registration and the mathematics never yield.  A thread that must not be
 * switched away from across one of these calls holds a lock or the critical
 * section (KxForbid, KxPermit), which holds back the time-slice switch; a
 * wait still switches.  A process with preemptive threads would have to lock
 * what this relies on. */
#ifndef KXOOPS_H
#define KXOOPS_H

#include "kxtypes.h"
#include "kxlists.h"
#include "kxtags.h"
#include "kxclass.h"
#include "kxroot.h"
#include "kxmemory.h"
#include "kxapp.h"
#include "kxidle.h"
#include "kxsysapi.h"
#include "kxtypids.h"
#include "kxplugins.h"
#include "kxclassattrs.h"
#include "kxvector.h"
#include "kxmatrix.h"
#include "kxcoordsys.h"
#include "kxnoise.h"
#include "kxcolor.h"
#include "kxmodel.h"
#include "kxattrib.h"
#include "kxprglng.h"
#include "kxpackrow.h"
#include "kxconfig.h"
#include "kxwidget.h"
#include "kxgadget.h"
#include "kxdc.h"
#include "kxwindow.h"
#include "kxpacker.h"
#include "kxrowcol.h"
#include "kxplacer.h"
#include "kxmx.h"
#include "kxseparg.h"
#include "kxcompas.h"

#endif
