/* The toolkit's own queues of an application context, where its interface
 * has no call for what the event wait needs.  Private to the runtime. */
#ifndef UXTHR_XTQUEUES_H
#define UXTHR_XTQUEUES_H

#include "kxtypes.h"

#include <X11/Intrinsic.h>

KX_BEGIN_DECLS

/* Runs the first work procedure, as the toolkit does when it has nothing
 * else to do; 1 if there was one. */
int xt_call_work_proc(XtAppContext app);

/* Milliseconds the event wait may block before the toolkit has work:
 * until the first timer falls due (0 when it is due), and at most
 * poll_msec while signal or alternate-input handlers are registered, whose
 * sources the wait does not watch itself; -1 when nothing limits it. */
long xt_wait_msec(XtAppContext app, long poll_msec);

/* The context of the toolkit's calls that name none. */
XtAppContext xt_default_app(void);

KX_END_DECLS

#endif
