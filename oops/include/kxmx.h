/* Choices among several: the exclusive group kxmx (181), which keeps one of
 * the selectable gadgets of a geometry manager chosen; the label-array group
 * kxeasymx (304), which builds its members from texts or image names; and
 * the choice button kxmxbutto (827), which shows one of several labels or
 * images and offers all of them in a popup menu.  C header, usable from C
 * and C++. */
#ifndef KXMX_H
#define KXMX_H

#include "kxgadget.h"

KX_BEGIN_DECLS

#define KxMX_CLID 181
#define KxEASYMX_CLID 304
#define KxMXBUTTON_CLID 827

/* Exclusive group messages (KxActivate, KxToggleGadget, KxActivateGadget,
 * KxActivateGadgetByOrdNum, KxSetGadget, KxSetGadgetByOrdNum,
 * KxSetGadgetAttrs, KxSetToChild).  The per-member steps are what the
 * manager's gadget enumeration (24004) sends back to the group, p1 the
 * member. */
#define KxMXM_ACTIVATE 181000         /* arg the gadget: chooses it and notifies -> 1 */
#define KxMXM_TOGGLEGADGET 181001     /* p1 member, arg 1 map / 0 unmap its changes */
#define KxMXM_ACTIVATEGADGET 181002   /* p1 member, arg the activation record */
#define KxMXM_ACTIVATEBYORDNUM 181003 /* p1 member, arg the search record */
#define KxMXM_SETGADGET 181004        /* p1 member, arg the set record */
#define KxMXM_SETBYORDNUM 181005      /* p1 n, arg a tag list: set on the n-th gadget -> 1 */
#define KxMXM_SETGADGETATTRS 181006   /* p1 member, arg a tag list */
#define KxMXM_SETTOCHILD 181007       /* p1 member, arg one KxTAG */

/* Exclusive group attributes. */
#define KxMXA_Current 181500           /* the chosen member, or null */
#define KxMXA_SetSelection 181501      /* set: the group writes every member's state */
#define KxMXA_Reserved 181502          /* reads 0 */
#define KxMXA_Manager 181503           /* the manager whose gadgets are the members */

/* Choice attributes shared by the groups and the choice button. */
#define KxCHA_Ordinal 395500           /* the chosen one's number, -1 for none */
#define KxCHA_ImageNames 828500        /* a null-ended array of image names */
#define KxCHA_Helps 828501             /* help texts, one per choice */
#define KxCHA_Labels 828502            /* a null-ended array of label texts */
#define KxCHA_ImageWidth 828503        /* handed to every image as 80501 */
#define KxCHA_ImageHeight 828504       /* as 80502 */
#define KxCHA_ImageDepth 828505        /* as 80503 */

/* KxMenuSelect: the choice button's menu entries send it this, the entry's
 * ordinal in the place of the tag list. */
#define KxMBM_MENUSELECT 827000

KX_EXPORT int KxRegisterMxClass(struct KxAPP *app);
KX_EXPORT int KxRegisterEasyMxClass(struct KxAPP *app);
KX_EXPORT int KxRegisterMxButtonClass(struct KxAPP *app);

KX_END_DECLS

#endif
