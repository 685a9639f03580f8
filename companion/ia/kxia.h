/* Stand-in for the companion interactor library libkxia: the interactor
 * base (126), a model whose dependents (its gadgets) hear of its changes,
 * and the select-and-accept interactor (665) under it.  The library's
 * set-up also enters the scripting languages in the kernel's table. */
#ifndef KXIA_H
#define KXIA_H

#include "kxoops.h"

KX_BEGIN_DECLS

/* Interactor (126), under the model (6).  It keeps what it is given of the
 * attributes below and answers them; a set after the creation announces
 * the items it took as KxMM_CHANGED, so that its gadgets update.  The
 * coordinate system is set and answered by address (the interactor keeps a
 * copy; the xy plane with the z axis as normal until set).  A copy has its
 * own status text. */
#define KxINTERACTOR_CLID 126
#define KxIAM_MOVE 126000        /* the current point moves (the N-point interactor's) */
#define KxIAM_ENTER 126003       /* the current point is entered */
#define KxIAM_ACCEPT 126005      /* -> 1 */
#define KxIAM_CANCEL 126006      /* -> 1 (also in kxlayer.h) */
#define KxIAM_STATUS 126017      /* (0, 0, text): the text is kept as the status -> 1 */
#define KxIAM_VALUEENTERED 126019 /* traced as "126019" -> 1 */
#define KxIAM_UNDO 126008        /* the last point entered is dropped */
#define KxIAM_UPDATESTATUS 126027
#define KxIAM_RECORDMOVES 126028 /* are moves to be recorded */
#define KxIAA_Target 126503      /* the objects container (also in kxlayer.h) */
#define KxIAA_Feedback 126504    /* the feedback container (also in kxlayer.h) */
#define KxIAA_CoordSys 126507    /* a KxCOORDSYS by address */
#define KxIAA_Points 126521      /* a word: points or objects chosen */
#define KxIAA_Editing 126522     /* a word */
#define KxIAA_Focus 126538       /* a word */
#define KxIAA_Mode 126540        /* a word */
#define KxIAA_Status 126598      /* the stand-in's own, get only: the last status text, or null */
/* Counts of what reached the base, the stand-in's own, get only. */
#define KxIAA_Accepts 126596
#define KxIAA_Cancels 126597

/* N-point interactor (121): the points placed one after the other.  A
 * move (the position in the place of the tag list, a KxVECTOR by address)
 * puts the current point there, the one after those entered; entering it
 * counts it (at most three); undo drops the last; accept and cancel start
 * over (then the base's).  Each answers 1. */
#define KxIANP_CLID 121
#define KxNP_MAXPOINTS 3
#define KxNPA_Points 121501      /* get: the address of the KxVECTORs */
#define KxNPA_Count 121502       /* get: the points entered */

/* Select-and-accept interactor (665): an interactor, nothing of its own. */
#define KxIACONSTRUCTOR_CLID 665

/* The scripting languages the set-up enters in the kernel's language
 * table, in this order (each once while class 260 lives). */
#define KxLANGUAGE_SCRIPT_CLID 1429
#define KxLANGUAGE_EXPRESSION_CLID 1428

KX_EXPORT int KxRegisterInteractorClass(KxAPP *app);
KX_EXPORT int KxRegisterIaConstructorClass(KxAPP *app);
KX_EXPORT int KxRegisterIaNpClass(KxAPP *app);
/* Enters the two languages when the table lacks them; 1 when both are in. */
KX_EXPORT int KxRegisterStandInLanguages(KxAPP *app);

/* The library's set-up, made by the host before it loads the plug-ins:
 * every class of it and the languages.  1 when all are there. */
KX_EXPORT int KxIaSetup(KxAPP *app);

KX_END_DECLS

#endif
