/* The stand-in for the companion system library libkxsystem.  Its interface
 * is the one the kernel declares (kxsysapi.h), the functions that only the
 * plug-ins call (below), and what only the stand-in offers, to tests. */
#ifndef KXSYSTEM_H
#define KXSYSTEM_H

#include "kxsysapi.h"

KX_BEGIN_DECLS

/* The system classes that the kernel registers but never names (the task
 * and the icon are declared with the kernel's headers that use them). */
#define KxSEMAPHORE_CLID 2
#define KxCURSOR_CLID 3 /* this stand-in's choice */
#define KxMSGPORT_CLID 4
#define KxTIMER_CLID 7  /* this stand-in's choice */

/* Semaphore (class 2), used as a wake-up signal of the thread that made it. */
#define KxSMM_SET 2000

/* Message port (class 4): a queue of messages with the signal that its
 * owner waits on. */
#define KxMPM_PUT 4001          /* p1 receiver, tag-list slot the message; sets the signal */
#define KxMPM_GET 4003          /* tag-list slot: address of an object variable -> message or 0 */
#define KxMPM_REPLY 4004        /* tag-list slot: the message */
#define KxMPA_Signal 4501       /* the port's semaphore object */
#define KxMPA_Replies 4502      /* number of replies so far */

/* The process-wide critical section, nestable. */
KX_EXPORT void KxForbid(void);
KX_EXPORT void KxPermit(void);

/* Start logo. */
KX_EXPORT void KxAboutCreate(void);
KX_EXPORT void KxAboutDelete(void);

/* A registry value read as a double; nonzero when it exists and reads as
 * one. */
KX_EXPORT int KxAppReadRegistryFloat(struct KxAPP *app, void *handle, const char *name,
                                     double *value);

/* Turns a label array into texts: each of the first n words holds the number
 * of an entry of the catalogue behind handle and is replaced by a pointer to
 * that entry's text, so that the array (ended by a 0 word) becomes a
 * null-terminated array of texts.  A number outside the catalogue becomes
 * "".  Answers the number of words replaced. */
KX_EXPORT int KxLocaleStringArray(KxTAGDATA *array, KxLOCALESTR *handle, int n);

/* The native form of a stored file name (separators become '/') into a
 * buffer of at least KxNATIVE_PATHSIZE bytes.  A name that does not fit, or
 * none, leaves the buffer empty and answers 0; else 1. */
#define KxNATIVE_PATHSIZE 256
KX_EXPORT int KxFileNameToNative(char *destination, const char *source);

/* A pseudo-random double in [0, 1).  The sequence starts from a fixed seed,
 * so every run draws the same values. */
KX_EXPORT double KxRandom(void);

/* Stand-in only.  Starts KxRandom's sequence again from its seed, and
 * forgets values given with KxRandomSetValues. */
KX_EXPORT void KxRandomReset(void);
/* Stand-in only.  KxRandom answers these count values in turn, from the
 * first again after the last, until the next call or KxRandomReset; the
 * values are copied.  A count of 0 (or no values) returns to the seeded
 * sequence where it stood.  1, or 0 when memory is short. */
KX_EXPORT int KxRandomSetValues(const double *values, int count);
/* Stand-in only.  Number of handles of the catalogue (module, section) that
 * are open: opened and not closed yet. */
KX_EXPORT int KxLocaleOpenCount(const char *module, const char *section);
/* Stand-in only.  Catalogue (module, section) answers text for key from
 * its next opening on, as a shipped catalogue would; the text is copied.  A
 * null text forgets the key's; a null module forgets every supplied text.
 * 1, or 0 without a section or key. */
KX_EXPORT int KxLocaleSetText(const char *module, const char *section, const char *key,
                              const char *text);

/* A test aid of the stand-ins' classes: set as a class attribute, n >= 1
 * makes the n-th creation of that class from now on fail (once); 0 clears
 * it. */
#define KxSTANDINCA_FailCreation 9999500

/* The image (icon, class 80) keeps its name (a copy) and its three
 * parameters, and answers them; its creation fails without a name. */

KX_END_DECLS

#endif
