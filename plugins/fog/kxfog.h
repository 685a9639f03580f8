/* The fog render class kxfog (842), in the plug-in libkxfog: mixes a fog
 * colour into the colour layer by depth. */
#ifndef KXFOG_H
#define KXFOG_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxFOG_CLID 842
#define KxFGA_Colour 842500        /* address of a KxCOLOR3: the fog colour F */
#define KxFGA_MinDistance 842501   /* address of a double: m0 */
#define KxFGA_MaxDistance 842502   /* address of a double: m1 */
#define KxFGA_MaxSaturation 842503 /* address of a double: a, the fraction at m1 and beyond */

/* The effect model and gadget classes it is announced with. */
#define KxFOGMODEL_CLID 840
#define KxFOGGADGET_CLID 841

/* The fog model kxfogmod (840): addresses of its colour (a KxCOLOR3, black
 * at creation) and of its minimum distance, maximum distance and maximum
 * saturation (0.1, 10 and 1 at creation), copied in and out. */
#define KxFGMA_Colour 840500
#define KxFGMA_MinDistance 840501
#define KxFGMA_MaxDistance 840502
#define KxFGMA_MaxSaturation 840503

KX_PLUGIN_EXPORT int KxRegisterFogRenderClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterFogModelClass(struct KxAPP *app);

KX_END_DECLS

#endif
