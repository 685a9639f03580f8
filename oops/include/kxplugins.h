/* Loading plug-in libraries from a directory. */
#ifndef KXPLUGINS_H
#define KXPLUGINS_H

#include "kxapp.h"

KX_BEGIN_DECLS

/* Offers every entry of the directory to the library loader; answers what
 * the directory scan answers (0 when the directory cannot be read).  A folder
 * or library owned by another user than root or the user, or writable by
 * others, is reported and not loaded (a refused folder answers 0). */
KX_EXPORT int KxAutoConfig(KxAPP *app, const char *directory);
/* Scan callback of KxAutoConfig: 1 when the loader opened the entry. */
KX_EXPORT int KxOpenHook(int isdir, const char *name, void *app);
/* Loads every file of the directory whose name ends in ".so", with the same
 * checks; a folder that is missing, not a folder or refused is reported.
 * Always 1. */
KX_EXPORT int KxRegisterExternalClasses(KxAPP *app, const char *directory);

KX_END_DECLS

#endif
