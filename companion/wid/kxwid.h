/* Stand-in for the application-window library: the application's main class
 * (1737), which the launcher creates with its option record and runs. */
#ifndef KXWID_H
#define KXWID_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxTARNWELL_CLASS 1737
#define KxTWM_RUN 1737000            /* runs the application; returns when the user quits */
#define KxTWA_Options 1737502        /* the launcher's KxORVOOPTIONS */
#define KxTWA_ModelReadyCallback 1737503 /* called once, with the model, when it is ready */
#define KxTWA_MessagePort 41528      /* the main window's message port */

typedef void (*KxMODELREADYCALLBACK)(KxOBJ model);

KX_EXPORT int KxRegisterTarnwellClass(KxAPP *app);

KX_END_DECLS

#endif
