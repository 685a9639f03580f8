/* The blur's settings gadget kxblurgd (1534), in the plug-in libkxblur. */
#ifndef KXBLURGD_H
#define KXBLURGD_H

#include "kxblur.h"

KX_BEGIN_DECLS

/* Registers the gadget class, and first the effect gadget base and the
 * effect model it shows (declared with the render class); 1 once the
 * class exists. */
KX_PLUGIN_EXPORT int KxRegisterBlurGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
