/* The edge detection's settings gadget kxdetedg (1503), in the plug-in libkxdetedg. */
#ifndef KXDETEDG_H
#define KXDETEDG_H

#include "kxdetedr.h"

KX_BEGIN_DECLS

/* Registers the gadget class, and first the effect gadget base and the
 * effect model it shows (declared with the render class); 1 once the
 * class exists. */
KX_PLUGIN_EXPORT int KxRegisterEdgeDetectionGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
