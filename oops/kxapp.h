/* The application record: the one record that ties a running program to the
 * kernel.  The kernel keeps the current one in KxApplicationContext. */
#ifndef KXAPP_H
#define KXAPP_H

#include "kxlists.h"

KX_BEGIN_DECLS

/* The error hook presents an error to the user: (source module, line,
 * printf format, arguments...). */
typedef int (*KxERRORHOOK)(const char *source, int line, const char *format, ...);

typedef void *KxLOCK;

#define KxAPP_LANGUAGE_SIZE 128
#define KxAPP_VERSION_SIZE 256

typedef struct KxAPP {
    struct KxCLASS **lookup;  /* class table indexed by class id */
    KxULONG lookupsize;       /* slots of lookup */
    KxLIST classes;           /* classes without superclass, newest first */
    KxLIST extclasses;        /* loaded plug-in libraries */
    KxULONG kbflags;          /* reserved */
    int argc;
    char **argv;
    KxERRORHOOK kxerror;      /* error hook, null until installed */
    void *app_private;        /* platform record */
    KxOBJ main_thread;        /* task object of the initial thread */
    KxOBJ event_thread;       /* task object of the thread running the model loop */
    KxLIST *idleport;         /* normal idle queue */
    KxLIST *idlereply;        /* free idle records */
    KxOBJ idlesignal;         /* wakes the model loop */
    KxOBJ macros;
    KxULONG max_clid;         /* highest class id registered so far */
    KxULONG _obsolete1_;
    KxULONG _obsolete2_;
    KxOBJ root;
    const char *appname;      /* caller's string */
    char language[KxAPP_LANGUAGE_SIZE];
    KxOBJ info;               /* receiver of KxAppInfo lines */
    char version_string[KxAPP_VERSION_SIZE];
    KxLIST idlemain;          /* idle work held while idle processing is disabled */
    KxULONG stay;             /* running flag of the model and X loops */
    KxOBJ window;
    char *default_extension;  /* owned copy, or null */
    KxLOCK idle_lock;
    KxLIST idleport_lowpri;
    const char *appidentifier; /* caller's string */
    const char *company;       /* caller's string */
} KxAPP;

/* The current application. */
KX_EXPORT extern KxAPP *KxApplicationContext;

/* Levels of KxAppInfo. */
#define KxAPP_ERROR 0
#define KxAPP_WARNING 1
#define KxAPP_INFO 2
#define KxAPP_DEBUG 3

KX_EXPORT KxTAGDATA KxAppInfo(KxAPP *app, int type, const char *format, ...) KX_PRINTF(3, 4);

KX_END_DECLS

#endif
