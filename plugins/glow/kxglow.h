/* The glow plug-in libkxglow: the glow render class kxglowr (713), which
 * spreads each glowing pixel's glow colour over an ellipse around it, and
 * the two ray channels the materials write for it, "Glow color" (714,
 * under the colour channel) and "Glow size" (715, under the float
 * channel). */
#ifndef KXGLOW_H
#define KXGLOW_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxGLOW_CLID 713
#define KxGLA_Strength 713500 /* address of a double: S, default 0.5 */
/* Address of a double: the accuracy a in 0 to 1, kept as the tolerance
 * (1 - a) * 0.1 (default 0.01). */
#define KxGLA_Accuracy 713501

#define KxGLOWCHANNEL_CLID 714
#define KxGLOWSIZECHANNEL_CLID 715
#define KxGLC_Red 714500
#define KxGLC_Green 714501
#define KxGLC_Blue 714502

/* The effect model and gadget classes it is announced with. */
#define KxGLOWMODEL_CLID 836
#define KxGLOWGADGET_CLID 838

/* The glow model kxglowem (836): saturation and accuracy, 0.5 each at
 * creation, addresses of doubles copied in and out.  Its render objects
 * get the saturation + 0.5 as their strength.  It publishes no
 * attributes. */
#define KxGLMA_Saturation 836500
#define KxGLMA_Accuracy 836501

KX_PLUGIN_EXPORT int KxRegisterGlowRenderClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterGlowImageEffectModelClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterGlowChannelClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterGlowSizeChannelClass(struct KxAPP *app);

KX_END_DECLS

#endif
