/* Configuration paths.  The installation records two folders in the
 * registry (key "App Paths" of the application-wide scope, string values
 * "Home" and "NetworkHome"); either may be missing, and the current folder
 * "." then stands in.  These functions build names under them, find a
 * configuration file in the first of them that has it, turn absolute paths
 * back into portable relative names, and run shell commands with the home
 * "bin" folder first in the search path.  Paths use '/'; search paths are
 * folders separated by ';'. */
#ifndef KXCONFIG_H
#define KXCONFIG_H

#include "kxtypes.h"

KX_BEGIN_DECLS

/* Every path buffer below holds this many bytes, terminator included.  A
 * result that does not fit leaves the buffer empty. */
#define KxCONFIG_PATHSIZE 256

/* The home folder, '/', then subdir and '/' when given, then name when
 * given: "./fonts/a.ttf" without a home.  Answers buffer. */
KX_EXPORT char *KxAppConfigFileName(struct KxAPP *app, char *buffer, const char *subdir,
                                    const char *name);
/* The same under the network home folder. */
KX_EXPORT char *KxAppConfigExternalFileName(struct KxAPP *app, char *buffer, const char *subdir,
                                            const char *name);
/* home/name when that is a regular file that can be read, else network
 * home/name when that is, else name itself.  name may be buffer itself.
 * Answers buffer. */
KX_EXPORT char *KxAppCompleteFileName(struct KxAPP *app, char *buffer, const char *name);
/* Rewrites path in place: relative to the home folder when it lies there
 * (unless the current folder is the home folder itself), else relative to
 * the first entry of searchpath (may be null) that holds it, else the path
 * itself with its backslashes turned into '/'.  A path of
 * KxCONFIG_PATHSIZE or more characters stays as it is.  Answers path. */
KX_EXPORT char *KxAppMakeRelativeFileName(struct KxAPP *app, char *path, const char *searchpath);
/* Runs command through the shell with the home "bin" folder of the current
 * application first in PATH; answers system's result, -1 when it cannot be
 * run. */
KX_EXPORT int KxSystemCommand(const char *command);
/* The current folder in buffer, or null when it cannot be read (or does not
 * fit). */
KX_EXPORT char *KxAppGetCurrentDir(struct KxAPP *app, char *buffer);

KX_END_DECLS

#endif
