/* The version-3 material: the render object V3Material (793) that the
 * renderer evaluates per ray sample and phase, the model that holds its
 * parameters and the model's editor. */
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

/* The model "V3 material" (790), under the material model base (792): the
 * six parameters, each set and got as the address of a double, stored as
 * six doubles after the base's part.  A set outside the creation announces
 * each parameter it sets (KxMM_CHANGED with that one tag).  KxRA_Icon gives
 * the class icon (class record and instances alike).  The base's
 * KxMBM_MAKERENDER makes a render object of the class p2 names, 793 for 0,
 * with the six parameters. */
#define KxV3MATMODEL_CLID 790
#define KxV3MMA_Brilliancy 790500   /* default 0 */
#define KxV3MMA_Transparency 790501 /* default 0 */
#define KxV3MMA_Refraction 790502   /* default 1.5 */
#define KxV3MMA_Sharpness 790503    /* default 10 */
#define KxV3MMA_Brightness 790504   /* default 0 */
#define KxV3MMA_Turbidity 790505    /* default 0 */

/* The editor (794), a gadget: six number fields in a vertical packer, made
 * in the window 41500 names (required).  41518 (or 41512) is the model it
 * follows; 848501 a target whose refreshes it brackets (75019, 75020).
 * The fields report edits as 794500 to 794505 (argument the address of the
 * double), which set the model's 790500 to 790505. */
#define KxV3MATGADGET_CLID 794
#define KxV3MGM_BRILLIANCY 794500
#define KxV3MGA_Target 848501
#define KxV3MGA_Ignored1 848502
#define KxV3MGA_Ignored2 848503
#define KxV3MGM_FINISH 848000       /* answered 0 */

KX_EXPORT int KxRegisterV3MaterialClass(KxAPP *app);
KX_EXPORT int KxRegisterV3MatModelClass(KxAPP *app);
KX_EXPORT int KxRegisterV3MatGadgetClass(KxAPP *app);

KX_END_DECLS

#endif
