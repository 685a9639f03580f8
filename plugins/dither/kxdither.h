/* The dithering render class kxdither (803), in the plug-in libkxdither:
 * reduces one layer of the rendered image to a number of bits per component
 * by error diffusion (serpentine Floyd-Steinberg, the carried error scaled
 * by 1 + KxRandom() per pixel).  Values stay doubles in 0 to 1. */
#ifndef KXDITHER_H
#define KXDITHER_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxDITHER_CLID 803

/* Bits of red, green and blue: 0 or less turns the component to 0, 32 or
 * more keeps it nearly as it is.  A layer of one component uses the red
 * count. */
#define KxDIA_RedBits 803500
#define KxDIA_GreenBits 803501
#define KxDIA_BlueBits 803502
/* The channel (layer) to dither; a copy is kept. */
#define KxDIA_Channel 803503

/* The effect model and gadget classes it is announced with. */
#define KxDITHERMODEL_CLID 801
#define KxDITHERGADGET_CLID 802

/* The dithering model kxdithmd (801): bits of red, green and blue (8 each
 * at creation, stored as given) and the channel, the colour channel's name
 * at creation (a text, copied; a get answers the model's own). */
#define KxDIMA_RedBits 801500
#define KxDIMA_GreenBits 801501
#define KxDIMA_BlueBits 801502
#define KxDIMA_Channel 801503

KX_PLUGIN_EXPORT int KxRegisterDitheringRenderClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterDitheringModelClass(struct KxAPP *app);

KX_END_DECLS

#endif
