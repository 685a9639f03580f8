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
    int disableidle_count;     /* idle work is held while not 0 (kxidle.h) */
} KxAPP;

/* The current application. */
KX_EXPORT extern KxAPP *KxApplicationContext;

/* Levels of KxAppInfo. */
#define KxAPP_ERROR 0
#define KxAPP_WARNING 1
#define KxAPP_INFO 2
#define KxAPP_DEBUG 3

KX_EXPORT KxTAGDATA KxAppInfo(KxAPP *app, int type, const char *format, ...) KX_PRINTF(3, 4);

/* Creation tags of KxAppCreate; values are one word each. */
#define KxAPPA_PlugInDir 30    /* directory: every entry is loaded as a library */
#define KxAPPA_ErrorHandler 31 /* error hook */
#define KxAPPA_GUI 32          /* nonzero (default): toolkit and display */
#define KxAPPA_MsgPort 33      /* further port of the model loop */
#define KxAPPA_Options 34      /* option table: array of KxOPTIONDESC */
#define KxAPPA_OptionCount 35
#define KxAPPA_OptionValues 36 /* record receiving the option values */
#define KxAPPA_Name 37         /* stored as passed; default "NamelessApp" */
#define KxAPPA_Language 38     /* address of a string pointer, copied after option reading */
#define KxAPPA_Version 39      /* copied into version_string */
#define KxAPPA_Identifier 40   /* stored as passed; default "NamelessApp" */
#define KxAPPA_Company 41      /* stored as passed */

/* One command-line option, also read as an X resource.  The values record
 * has one pointer-wide word per option, at offset: a string pointer or an
 * integer. */
typedef enum KxOPTIONKIND { KxOPT_NOARG = 0, KxOPT_STICKYARG = 1, KxOPT_SEPARG = 2, KxOPT_ARRAY = 3 } KxOPTIONKIND;
typedef enum KxOPTINTYPE { KxOPT_STRING = 0, KxOPT_INT = 1 } KxOPTINTYPE;

typedef struct KxOPTIONDESC {
    const char *option_name;   /* on the command line, such as "-file" */
    const char *resource_name; /* X resource name */
    const char *class_name;    /* X resource class */
    KxTAGDATA kind;            /* KxOPTIONKIND */
    KxTAGDATA type;            /* KxOPTINTYPE */
    KxTAGDATA default_value;   /* a string pointer, or the integer itself */
    const char *value;         /* for a flag: the text stored when it is given */
    KxTAGDATA offset;          /* byte offset of the option's word in the record */
} KxOPTIONDESC;

/* Creation and deletion.  The tags follow the two pointers as (ident, value)
 * pairs ended by 0. */
KX_EXPORT KxAPP *KxAppCreate(int *argc, char ***argv, ...);
KX_EXPORT void KxAppDelete(KxAPP *app);
KX_EXPORT KxERRORHOOK KxAppSetErrorHandler(KxAPP *app, KxERRORHOOK hook);

/* Default error hooks: a requester, or standard error without a display. */
KX_EXPORT int KxAppError(const char *source, int line, const char *format, ...);
KX_EXPORT int KxAppConsoleError(const char *source, int line, const char *format, ...);

typedef KxTAGDATA (*KxRUNMODECALLBACK)(KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA);
KX_EXPORT void KxAppSetRunModeCallback(KxAPP *app, KxRUNMODECALLBACK callback);
KX_EXPORT KxTAGDATA WxDRunMode(KxTAGDATA a, KxTAGDATA b, KxTAGDATA c, KxTAGDATA d);

/* Accessors. */
KX_EXPORT void *KxAppTopLevel(KxAPP *app);
KX_EXPORT void *KxAppXtApp(KxAPP *app);
KX_EXPORT void *KxAppXDataBase(KxAPP *app);
KX_EXPORT KxOBJ KxAppMacros(KxAPP *app);
KX_EXPORT void KxAppSetMacros(KxAPP *app, KxOBJ obj);
KX_EXPORT KxOBJ KxAppGetRoot(KxAPP *app);
KX_EXPORT void KxAppSetRoot(KxAPP *app, KxOBJ obj);
KX_EXPORT void KxAppSetMainWindow(KxAPP *app, KxOBJ obj);
KX_EXPORT void KxAppSetInfo(KxAPP *app, KxOBJ obj);

/* Default scene extension: a copy of text; ".kxd" until one is set. */
KX_EXPORT const char *KxAppSetDefaultExtension(KxAPP *app, const char *text);
KX_EXPORT const char *KxAppDefaultExtension(KxAPP *app);

/* Private platform steps of creation and deletion. */
KX_EXPORT int QxSystemDependInitP1(KxAPP *app, int gui, const KxOPTIONDESC *table, int count,
                                   void *record);
KX_EXPORT int QxSystemDependInitP2(KxAPP *app, int gui, const KxOPTIONDESC *table, int count,
                                   void *record);
KX_EXPORT void QxSystemDependDelete(KxAPP *app);
KX_EXPORT void QxSystemDependFree(KxAPP *app);

/* Longest time KxAppDelete waits for the other tasks to end, in ms; the
 * environment variable KX_TASK_WAIT_MS may set another (0 to 600000). */
#define KxAPP_TASK_WAIT_MS 5000

/* The task (class 1, a class of the system library, kxsysapi.h): a thread of
 * the runtime.  Created with KxTKA_Entry, it runs entry(KxTKA_Argument) on a
 * new thread, which deleting the object ends; without an entry it stands
 * for the calling thread.  The application makes its main thread's. */
#define KxTASK_CLID 1
#define KxTKA_StackSize 1500
#define KxTKA_Entry 1501
#define KxTKA_Argument 1504
#define KxTKA_Kind 1505
#define KxTKA_Signal 1506       /* item of KxTKM_WAIT: a semaphore object */
#define KxTKM_WAIT 1000         /* tags: KxTKA_Signal items; blocks until one is set */
#define KxTKCM_FINDTASK 1001    /* class message: the calling thread's task, or null */
#define KxTKM_LASTSIGNAL 1004   /* the last signal delivered to the task (13: broken pipe) */
typedef void (*KxTASKENTRY)(KxTAGDATA argument);

KX_END_DECLS

#endif
