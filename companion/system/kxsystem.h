/* The stand-in for the companion system library libkxsystem.  Its interface
 * is the one the kernel declares (kxsysapi.h), the functions that only the
 * plug-ins call (below), and what only the stand-in offers, to tests. */
#ifndef KXSYSTEM_H
#define KXSYSTEM_H

#include "kxsysapi.h"

KX_BEGIN_DECLS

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

/* A test aid of the stand-ins' classes: set as a class attribute, n >= 1
 * makes the n-th creation of that class from now on fail (once); 0 clears
 * it. */
#define KxSTANDINCA_FailCreation 9999500

/* The image (icon, class 80) keeps its name (a copy) and its three
 * parameters, and answers them; its creation fails without a name. */

KX_END_DECLS

#endif
