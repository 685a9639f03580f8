/* The plug-in kit: the two entry points every plug-in library exports, which
 * the library loader calls with the application record, and the mark that
 * exports a plug-in's interface.
 *
 * A plug-in is built with hidden visibility (kx_add_plugin in CMake), so
 * nothing leaves the library unless it is marked KX_PLUGIN_EXPORT: the two
 * entry points and the functions the library offers by name (one register
 * function per class, and the few helpers some libraries export).
 *
 *   KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app)
 *   {
 *       if (!KxClassFind(BASE_CLID)) return 1;      // base missing: nothing to do
 *       return KxRegisterMyClass(app) ? 1 : 0;
 *   }
 *   KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return 0; }
 */
#ifndef KXPLUGIN_H
#define KXPLUGIN_H

#include "kxtypes.h"

KX_BEGIN_DECLS

#define KX_PLUGIN_EXPORT KX_EXPORT

/* Called once the library is loaded: registers the library's classes and
 * announces them.  The result is the library's own (no loader reads it). */
typedef int (*KxLIBRARYINIT)(struct KxAPP *app);
/* Called before the library is unloaded, after every class of it has had its
 * free-class message. */
typedef int (*KxLIBRARYFREE)(struct KxAPP *app);

KX_PLUGIN_EXPORT int KxLibraryInit(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxLibraryFree(struct KxAPP *app);

KX_END_DECLS

#endif
