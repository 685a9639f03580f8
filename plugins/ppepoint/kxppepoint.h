/* The point-particle plug-in libkxppepoint: the render class ppeporen
 * (1509), which draws every particle the renderer hands it into the
 * finished image as a disc or a point through a rasteriser; the effect
 * model ppepomod (1510) that keeps its settings; and the settings gadget
 * ppepogad (1511) that edits them. */
#ifndef KXPPEPOINT_H
#define KXPPEPOINT_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxPPEPOINT_CLID 1509
/* Address of a double: the particle size, copied (0.0 until set). */
#define KxPPA_Size 1509500
/* The draw mode of the colour channels: 1 Replace, 2 Add, 3 Max, 4 Min,
 * 5 Mul; any other value reaches the rasteriser as it is.  1 at creation. */
#define KxPPA_Mode 1509501

#define KxPPEPOINTMODEL_CLID 1510
#define KxPPMA_Size 1510500 /* address of a double: the particle size, 0.002 at creation */
#define KxPPMA_Mode 1510501 /* the draw mode, 1 at creation */

#define KxPPEPOINTGADGET_CLID 1511
#define KxPPGM_MODE 1511000 /* argument: the choice's entry 0 to 4 */

KX_PLUGIN_EXPORT int KxRegisterSDKPPEPointRenderClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterSDKPPEPointModelClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterSDKPPEPointGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
