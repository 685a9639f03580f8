/* The version-3 material: the render object V3Material (793) that the
 * renderer evaluates per ray sample and phase. */
#ifndef KXV3MAT_H
#define KXV3MAT_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxV3MATERIAL_CLID 793
/* Creation and set: each value is the address of a double. */
#define KxV3MA_Brilliancy 793500
#define KxV3MA_Transparency 793501
#define KxV3MA_Refraction 793502 /* the refraction index n, kept as 1 - 1/n */
#define KxV3MA_Sharpness 793503
#define KxV3MA_Brightness 793504
#define KxV3MA_Turbidity 793505

KX_EXPORT int KxRegisterV3MaterialClass(KxAPP *app);

KX_END_DECLS

#endif
