/* Stand-in for the companion window library libkxwin: the application's
 * macro object (class 101), which performs lines at once and records them
 * into named macros, and the tool buttons (187, 826).
 *
 * A line is a tag list: KxMCA_Object the object (performed at once only),
 * else KxMCA_Symbol one of "KxCurrentLayer" (the current scene),
 * "KxCurrentInteractor" (its running interactor, 63510) or "KxCurrentPrims"
 * (its objects layer); KxMCA_Message the message or KxMCA_Method the name
 * of an extension method; then values: KxMCA_Tag an attribute, KxMCA_Value
 * a value, KxMCA_Double 1 when that value is the address of a double.  A
 * method is sent the (tag, value) pairs, a KxRM_SET sets them, any other
 * message takes up to two plain values as p1 and p2.  A line answers its
 * message's result; one without an object, a message or method, with a
 * third plain value or a null double address answers 0, reported. */
#ifndef KXWIN_H
#define KXWIN_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxMACRO_CLID 101
#define KxMCM_PERFORM 101001   /* (0, 0, line) -> the line's result */
#define KxMCM_ADDLINE 101015   /* (0, 0, line): recorded while recording -> 1 */
#define KxMCM_EXISTS 101021    /* (0, 0, name) -> 1 when a macro of that name exists */
#define KxMCM_PLAY 101099      /* the stand-in's own: (0, 0, name) -> last line's result */
#define KxMCA_Record 101502    /* 1 begins a new macro, 0 ends it */
#define KxMCA_Object 101503
#define KxMCA_Message 101504
#define KxMCA_Method 101505
#define KxMCA_Tag 101506
#define KxMCA_Value 101507
#define KxMCA_Double 101508
#define KxMCA_Symbol 101509
#define KxMCA_Name 101513      /* names the macro last recorded */
#define KxMCA_Scene 101599     /* the stand-in's own: the current scene */

/* Tool base (187), an operating-system gadget (26) of the tool list.  A
 * user's click reports KxTL_ACTIVATED through KxWidgetDoMap (p1).  187500
 * (the layer it works in) is kept; 187502 (its interactor class) answers 0.
 * Its own messages: 187021 (may it be dragged) answers 1, 187022 0, 187014
 * to 187018 0.  The class message 187002 (258, 0, tool class) adds a tool
 * to the host's list: traced "187002 258 0 <class>", answers 1.  Without
 * the window library (KxRegisterOSGadgetClass) there is no tool base. */
#define KxTOOL_CLID 187
#define KxTLM_PRESS 187001
#define KxTLM_ADDTOOL 187002
#define KxTLM_APPLY 187014     /* apply the remembered settings */
#define KxTLM_FETCH 187015     /* (0, 0, where to store) fetch the running settings */
#define KxTLM_LONGHELP 187016
#define KxTLM_HELP 187017
#define KxTLM_DRAG 187018      /* (button, drag argument, drag data) -> a macro button */
#define KxTLM_MAYDRAG 187021
#define KxTLM_STARTVALUE 187022
#define KxTLA_Layer 187500
#define KxTLA_Interactor 187502
#define KxTL_ACTIVATED 42003   /* the event code of an activation */

/* Macro button (826), an operating-system gadget: KxRA_Name the macro it
 * plays, 826507 the tool it starts and 826508 its help, texts it copies.
 * Made without a label (21500) it shows its tool.  A user's click plays
 * the macro of its name through the application's macro object (none:
 * nothing) and answers the last line's result. */
#define KxMACROBUTTON_CLID 826
#define KxMBA_Tool 826507
#define KxMBA_Help 826508

KX_EXPORT int KxRegisterMacroClass(KxAPP *app);
KX_EXPORT int KxRegisterToolClass(KxAPP *app);
KX_EXPORT int KxRegisterMacroButtonClass(KxAPP *app);
/* The library's set-up: every class of it.  1 when all are registered. */
KX_EXPORT int KxWinSetup(KxAPP *app);

KX_END_DECLS

#endif
