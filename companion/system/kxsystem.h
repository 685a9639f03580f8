/* Stand-in for the companion system library libkxsystem: locale tables,
 * locks, the critical section, sleeping, date and time texts, the modal
 * requester, the start logo and the object system's start and end hooks. */
#ifndef KXSYSTEM_H
#define KXSYSTEM_H

#include "kxtypes.h"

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
/* The process-wide critical section, nestable. */
KX_EXPORT void KxForbid(void);
KX_EXPORT void KxPermit(void);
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

/* Start logo. */
KX_EXPORT void KxAboutCreate(void);
KX_EXPORT void KxAboutDelete(void);

/* Last steps of the object system's start and end. */
KX_EXPORT int QxOopsInit(struct KxAPP *app);
KX_EXPORT void QxOopsFree(struct KxAPP *app);

KX_END_DECLS

#endif
