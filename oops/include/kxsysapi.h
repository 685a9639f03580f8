/* What the kernel calls of the companion system library libkxsystem, which
 * it binds to at load time: locale tables, locks, sleeping, date and time
 * texts, the modal requester, the registry, directory scans, library
 * loading, the system classes and the object system's start and end hooks.
 * What others call of it besides is declared in its own header
 * (companion/system/kxsystem.h). */
#ifndef KXSYSAPI_H
#define KXSYSAPI_H

#include "kxlists.h"

KX_BEGIN_DECLS

/* One entry of a locale string table. */
typedef struct KxLOCALESTR {
    const char *key;
    const char *text;
    KxTAGDATA reserved; /* kept for the locale service */
} KxLOCALESTR;

/* Never null: without a catalogue the built-in texts serve. */
KX_EXPORT KxLOCALESTR *KxAppOpenLocale(struct KxAPP *app, const char *catalogue,
                                       const char *section, KxLOCALESTR *table, int count);
KX_EXPORT void KxAppCloseLocale(struct KxAPP *app, KxLOCALESTR *table, int count);

/* Recursive locks: the thread that holds a lock may take it again. */
KX_EXPORT void *KxLockAlloc(void);
KX_EXPORT void KxLock(void *lock);
KX_EXPORT void KxUnlock(void *lock);
KX_EXPORT void KxLockFree(void *lock);
/* Sleeps and lets other threads run. */
KX_EXPORT void KxSleepMs(int ms);

#define KxDATETIME_SIZE 32
/* Date and time texts of at most 31 characters each; flags is 0. */
KX_EXPORT void KxGetDateTime(int flags, char *date, char *time);

/* Modal requester.  buttons is "Ok" or "Yes|No"; answers the number of the
 * chosen button counting from 1.  Without a display the text goes to
 * standard error and the first button is the answer. */
KX_EXPORT int KxGetChoice(const char *buttons, const char *text, int flags);
KX_EXPORT void KxChoiceInit(struct KxAPP *app, void *shell);
/* The gadgets' toolkit actions, once the top-level shell exists. */
KX_EXPORT void KxGadgetAddXActions(void *toolkit_context);

/* The registry.  Scope 0 is application-wide ("App Paths"), scope 1 holds
 * one key per class path.  Open answers null when nothing is stored under
 * the key; create makes the key when it is missing.  Reads answer nonzero
 * when the value exists (and, for numbers, reads as one).  Writes are
 * committed atomically when the handle is closed. */
#define KxREGISTRY_APP 0
#define KxREGISTRY_CLASSES 1
#define KxREGISTRY_CLASS KxREGISTRY_CLASSES /* its earlier name, for callers not yet renamed */
#define KxREGISTRY_TEXTSIZE 256
KX_EXPORT void *KxAppOpenRegistry(struct KxAPP *app, int scope, const char *path);
KX_EXPORT void *KxAppCreateRegistry(struct KxAPP *app, int scope, const char *path);
KX_EXPORT int KxAppReadRegistry(struct KxAPP *app, void *handle, const char *name, char *buffer);
KX_EXPORT int KxAppReadRegistryInt(struct KxAPP *app, void *handle, const char *name, int *value);
KX_EXPORT int KxAppWriteRegistryInt(struct KxAPP *app, void *handle, const char *name, int value);
KX_EXPORT int KxAppWriteRegistryString(struct KxAPP *app, void *handle, const char *name,
                                       const char *text);
KX_EXPORT int KxAppCloseRegistry(struct KxAPP *app, void *handle);

/* Directory scan: hook(is directory, path of the entry, data) for every
 * entry but "." and "..", in name order.  Answers 1 when the directory could
 * be read, 0 when not. */
typedef int (*KxEXAMINEHOOK)(int isdir, const char *name, void *data);
KX_EXPORT int KxExamineDir(const char *directory, KxEXAMINEHOOK hook, void *data, void *data2);

/* Plug-in libraries.  Open loads a library, calls its KxLibraryInit(app) and
 * links its node into the application's extclasses list; close calls its
 * KxLibraryFree(app) and unloads it. */
typedef struct KxLIBNODE {
    KxNODE node; /* name: the library's path */
    void *handle;
} KxLIBNODE;
KX_EXPORT KxLIBNODE *KxLibraryOpen(struct KxAPP *app, const char *file, int flags, void *data);
KX_EXPORT void KxLibraryClose(struct KxAPP *app, KxLIBNODE *node, int call_free);

/* System classes, which the application registers as it starts.  Each
 * register function is repeatable and answers nonzero when its class exists
 * afterwards.  The task and the icon are declared with the kernel's headers
 * that use them (kxapp.h, kxwindow.h); the semaphore, the cursor, the message
 * port and the timer with the system library's own (kxsystem.h). */
KX_EXPORT int KxRegisterTaskClass(struct KxAPP *app);
KX_EXPORT int KxRegisterSemaphoreClass(struct KxAPP *app);
KX_EXPORT int KxRegisterMsgPortClass(struct KxAPP *app);
KX_EXPORT int KxRegisterIconClass(struct KxAPP *app);
KX_EXPORT int KxRegisterCursorClass(struct KxAPP *app);
KX_EXPORT int KxRegisterTimerClass(struct KxAPP *app);

/* Last steps of the object system's start and end. */
KX_EXPORT int QxOopsInit(struct KxAPP *app);
KX_EXPORT int QxOopsFree(struct KxAPP *app);

KX_END_DECLS

#endif
