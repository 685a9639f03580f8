/* The glow's settings gadget kxgloweg (838), in the plug-in libkxglow. */
#ifndef KXGLOWGD_H
#define KXGLOWGD_H

#include "kxglow.h"

KX_BEGIN_DECLS

/* Registers the gadget class, and first the effect gadget base and the
 * effect model it shows (declared with the render class); 1 once the
 * class exists. */
KX_PLUGIN_EXPORT int KxRegisterGlowImageEffectGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
