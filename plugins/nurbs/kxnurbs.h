/* The helix curve tool of libkxnurbs: the helix interactor (1790), its
 * numeric gadget (1791) and interactor gadget (1792), and the tool button
 * that starts it (1789). */
#ifndef KXNURBS_H
#define KXNURBS_H

#include "kxplugin.h"

/* Helix interactor (1790), an N-point interactor (121): the centre, the
 * start direction and the end point wind a helix curve (130) about the
 * working plane's normal.  Doubles pass by address. */
#define KxIASPIRAL_CLID 1790
#define KxSPA_Angle 1790500   /* double: stores, recomputes the curve and accepts */
#define KxSPA_Count 1790501   /* 2..100000 (clamped); drops the feedback curve */
#define KxSPA_Type 1790502    /* 0 disk, 1 cone, other cylinder; drops the feedback curve */
#define KxSPA_Depth 1790503   /* double: the rise along the normal over the whole curve */
#define KxSPCA_DefaultDepth 1790504 /* class attribute, double, kept in the registry */

/* Numeric gadget (1791): the Angle and Depth fields. */
#define KxNUMSPIRALGADGET_CLID 1791
#define KxNSGM_ANGLE 1791000
#define KxNSGM_DEPTH 1791001

/* Interactor gadget (1792): the Type choice and the Count field. */
#define KxIASPIRALGADGET_CLID 1792
#define KxISGM_TYPE 1792000
#define KxISGM_COUNT 1792001

/* Helix tool (1789), a tool button (187). */
#define KxSPIRALTOOL_CLID 1789

KX_BEGIN_DECLS
KX_PLUGIN_EXPORT int KxRegisterIaSpiralClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterNumSpiralGadgetClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterIaSpiralGadgetClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterSpiralToolClass(struct KxAPP *app);
KX_END_DECLS

#endif
