/* The fog's settings gadget kxfoggad (841), in the plug-in libkxfog. */
#ifndef KXFOGGAD_H
#define KXFOGGAD_H

#include "kxfog.h"

KX_BEGIN_DECLS

/* Registers the gadget class, and first the effect gadget base and the
 * effect model it shows (declared with the render class); 1 once the
 * class exists. */
KX_PLUGIN_EXPORT int KxRegisterFogGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
