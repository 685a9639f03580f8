/* The dithering's settings gadget kxdithgd (802), in the plug-in libkxdither. */
#ifndef KXDITHGD_H
#define KXDITHGD_H

#include "kxdither.h"

KX_BEGIN_DECLS

/* Registers the gadget class, and first the effect gadget base and the
 * effect model it shows (declared with the render class); 1 once the
 * class exists. */
KX_PLUGIN_EXPORT int KxRegisterDitheringGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
