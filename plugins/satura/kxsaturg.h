/* The saturation's settings gadget kxsaturg (805), in the plug-in libkxsatura. */
#ifndef KXSATURG_H
#define KXSATURG_H

#include "kxsatura.h"

KX_BEGIN_DECLS

/* Registers the gadget class, and first the effect gadget base and the
 * effect model it shows (declared with the render class); 1 once the
 * class exists. */
KX_PLUGIN_EXPORT int KxRegisterSaturationGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
