/* Stand-in for the companion rendering library libkxraytr.  So far only the
 * progress class (247) that long operations report through; it records what
 * it is sent in the scene-host trace (kxobj.h). */
#ifndef KXRAYTR_H
#define KXRAYTR_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxPROGRESS_CLID 247

/* Progress (247); each message answers 1. */
#define KxPGM_SET 247000    /* argument: the current count */
#define KxPGM_BEGIN 247001  /* argument: the total */
#define KxPGM_END 247002    /* argument: a closing text, or 0 */
#define KxPGA_Label 247500  /* set: the label text, copied */

KX_EXPORT int KxRegisterProgressClass(KxAPP *app);

/* The library's set-up, made by the host before it loads the plug-ins.
 * 1 when every class is registered. */
KX_EXPORT int KxRaytrSetup(KxAPP *app);

KX_END_DECLS

#endif
