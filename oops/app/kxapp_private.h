/* The application's platform record: the toolkit side of the application,
 * its X thread and the per-window event handlers.  The X types are named by
 * their structure tags, so the header needs no X header. */
#ifndef KXAPP_PRIVATE_H
#define KXAPP_PRIVATE_H

#include "kxidle.h"

KX_BEGIN_DECLS

struct _XtAppStruct;
struct _WidgetRec;
struct _XrmHashBucketRec;

typedef struct kxapp_private {
    struct _XtAppStruct *xt_app;  /* toolkit application context, or null */
    struct _WidgetRec *top_level; /* top-level shell, or null */
    struct _XrmHashBucketRec *x_database;
    KxOBJ x_task;          /* task of the X thread, or null */
    KxLIST event_handlers; /* kxevent_handler records */
} kxapp_private;

/* One registration of KxAppAddEventHandler, allocated with KxAllocMem. */
typedef struct kxevent_handler {
    KxNODE node;
    unsigned long window;
    KxXEVENTHANDLER handler;
    KxTAGDATA data;
} kxevent_handler;

KX_END_DECLS

#endif
