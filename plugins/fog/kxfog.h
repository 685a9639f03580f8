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

KX_PLUGIN_EXPORT int KxRegisterFogRenderClass(struct KxAPP *app);

KX_END_DECLS

#endif
