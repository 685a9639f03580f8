/* The creator plug-in libkxcreator: a level whose own children are
 * prototypes, copied into the scene as time runs and removed again when
 * their life time has run out.
 *
 * kxcreator (1347), a level (143).  At each time step (70010, the address
 * of the current time in the place of the tag list) it copies each of its
 * children, every interval, into the level creationlevel steps above its
 * parent, gives each copy its identity, birth time, life time and initial
 * velocity and spin as typed tags, and removes its earlier copies there
 * whose life has run out (or whose birth lies after the current time).
 * Interval, life time, velocity and spin may each be scaled by a named
 * channel sampled at the prototype's world position.  Begin (70046)
 * restarts the timing.  Floats are set by the address of a double, vectors
 * by the address of three doubles; a get copies them to the address given.
 * The names are the object's own copies.
 *
 * kxcreatorgd (1348): the creator's property window. */
#ifndef KXCREATOR_H
#define KXCREATOR_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxCREATOR_CLID 1347
#define KxCREATORGADGET_CLID 1348

#define KxCRA_Speed 1347500          /* the interval, a double */
#define KxCRA_LifeTime 1347501       /* a double */
#define KxCRA_Active 1347502         /* 1 or 0 */
#define KxCRA_Velocity 1347503       /* three doubles */
#define KxCRA_Spin 1347504           /* three doubles */
#define KxCRA_Level 1347505          /* levels above the parent; a negative one is 0 */
#define KxCRA_SpeedClid 1347506      /* channel classes, 0 for none */
#define KxCRA_VelocityClid 1347508
#define KxCRA_SpinClid 1347509
#define KxCRA_LifeTimeClid 1347510
#define KxCRA_SpeedChannel 1347511   /* channel names, null for none */
#define KxCRA_LifeTimeChannel 1347512
#define KxCRA_VelocityChannel 1347513
#define KxCRA_SpinChannel 1347514

/* The typed tags of the copies (and of the creator, its identity). */
#define KxCreatorIdTag 0x49148fb6u
#define KxBirthTimeTag 0x46148fb7u
#define KxLifeTimeTag 0x46148fb8u
#define KxVelocityTag 0x56022511u
#define KxSpinTag 0x56022512u
#define KxPositionTag 0x50022518u

/* The property window's messages: one per gadget. */
#define KxCRGM_SPEED 1348000
#define KxCRGM_LIFETIME 1348001
#define KxCRGM_ACTIVE 1348002
#define KxCRGM_VELOCITY 1348003
#define KxCRGM_SPIN 1348004
#define KxCRGM_LEVEL 1348005

KX_PLUGIN_EXPORT int KxRegisterCreatorClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterCreatorGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
