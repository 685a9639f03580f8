/* The field evaluator plug-in libkxfieldev.
 *
 * kxfieldev (1723), a primitive (140) that follows its own motion through
 * time and samples one named channel at its origin.  At each time step
 * (70010 or 140012: p1 the address of the previous time, the address of the
 * current one in the place of the tag list) it derives its velocity, spin,
 * acceleration and angular acceleration from the change of its position
 * (140787) and angles (140789); every step, model update and change of its
 * channel asks for an update, carried out once when the model thread is
 * idle (1723000): the channel sampled at the origin is its value.  Begin
 * (70046) starts the motion afresh.  A get copies the vectors and the
 * doubles to the address given; vectors are set by address.
 *
 * qxfieldev (1725): its property window. */
#ifndef KXFIELDEV_H
#define KXFIELDEV_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxFIELDEV_CLID 1723
#define KxFIELDEVGADGET_CLID 1725

#define KxFEM_DOUPDATE 1723000
#define KxFEA_Value 1723500               /* three doubles */
#define KxFEA_FieldClid 1723501           /* the channel's class, stored */
#define KxFEA_Acceleration 1723502
#define KxFEA_Velocity 1723503
#define KxFEA_Forward 1723504             /* doubles, read only */
#define KxFEA_Sideways 1723505
#define KxFEA_Upwards 1723506
#define KxFEA_Spin 1723507
#define KxFEA_AngularAcceleration 1723508
#define KxFEA_Channel 1723509             /* the channel's name, null for none */

/* The property window's messages: one per gadget. */
#define KxFEGM_CHANNEL 1725000
#define KxFEGM_ACCELERATION 1725001
#define KxFEGM_ANGULARACCELERATION 1725002
#define KxFEGM_VELOCITY 1725003
#define KxFEGM_SPIN 1725004

KX_PLUGIN_EXPORT int KxRegisterFieldEvaluatorClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterFieldEvaluatorGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
