/* The constraint plug-in libkxconstr: constraint objects that tie a set of
 * scene objects together by one identity value, scripting constraints that
 * add a named list of their targets and route public attributes to them,
 * the interactor that makes a scripting constraint for the selected
 * objects, its gadget, and the property window of scripting constraints. */
#ifndef KXCONSTR_H
#define KXCONSTR_H

#include "kxplugin.h"

/* Typed tags of the object base: the identity value a constraint shares
 * with its targets, the language class a new scripting constraint is made
 * with, and the notice a scripting constraint gives when an object it
 * depends on changed. */
#define KxIdentityTag 0x4901123cu
#define KxCreateConstraintTag 0x49011241u
#define KxConstraintUpdateTag 0x53011240u

/* Constraint (1497), a primitive: holds its identity value and nothing
 * else.  1497000 (0, 0, null-ended array of objects) draws a new identity
 * value and gives it to itself and to each object of the array -> 1. */
#define KxCONSTRAINT_CLID 1497
#define KxCSM_SETTARGETS 1497000

/* Scripting constraint (1427), a constraint: its targets by name, stored
 * with it.  An attribute "<target>.<attribute>" of it is the attribute of
 * the first target whose name begins with <target>.  140159 calls
 * KxRA_Hook (a KxCONTROLLEDHOOK) with KxRA_HookData for each target found. */
#define KxCNSLNG_CLID 1427
#define KxCNSLNG_VERSION 1
/* The longest target name stored; longer ones are refused by WRITE. */
#define KxCNSLNG_MAXNAME 65535
typedef void (*KxCONTROLLEDHOOK)(KxOBJ target, KxTAGDATA data);

/* Constraint interactor (1421): makes a scripting constraint of the chosen
 * language (1421500, 1429 at creation) for the objects selected in its
 * target container when the user accepts. */
#define KxIACONSTR_CLID 1421
#define KxICA_Language 1421500
/* Interactor gadget of the constraint interactor (1438): the choice of the
 * language.  1438000 (0, 0, ordinal) chooses one; 1438001 (name, class id)
 * adds one (at most KxIACONSTRGAD_MAXLANGUAGES) -> 1, or 0 when full. */
#define KxIACONSTRGAD_CLID 1438
#define KxICGM_SETCLID 1438000
#define KxICGM_ADDLANGUAGE 1438001
#define KxIACONSTRGAD_MAXLANGUAGES 20

/* Property window of the scripting constraints of the two languages. */
#define KxCNSLNGWINDOW_CLID 1439
#define KxCNSLNG_ATTR 1427500
/* The languages whose constraints it edits. */
/* Constraint tool (1426), a tool button (187) that starts the constraint
 * interactor. */
#define KxCONSTRAINTTOOL_CLID 1426

#define KxLANGUAGE_A_CLID 1428
#define KxLANGUAGE_B_CLID 1429

KX_BEGIN_DECLS
KX_PLUGIN_EXPORT int KxRegisterConstraintClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterConstraintLanguageClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterIaConstraintClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterIaConstraintGadgetClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterConstraintLanguageGadgetClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterConstraintToolClass(struct KxAPP *app);
KX_END_DECLS

#endif
