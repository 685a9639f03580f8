/* The link library libkxlink: the link (1284), a scene object that stands
 * for another object, its target, found by a pair (typed tag, value); the
 * link interactor (1296), which makes a link for each selected object; and
 * its gadget (1298). */
#ifndef KXLINK_H
#define KXLINK_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxLINK_CLID 1284
#define KxIALINK_CLID 1296
#define KxLINKGADGET_CLID 1298
#define KxLINKTOOL_CLID 1297 /* the tool button (187) that starts the link interactor */

/* Typed tags ('I'): the identity shared by a link and its object, and the
 * tag of a link moved without one. */
#ifndef KxIdentityTag
#define KxIdentityTag 0x4901123cu
#endif
#define KxLinkTag 0x491399f8

/* The link's pair: get copies the link's tag and value into the pair at
 * the address given; set stores the pair given. */
typedef struct KxLINKPAIR {
    KxULONG tag;
    KxULONG value;
} KxLINKPAIR;
#define KxLKA_Pair 1284500
/* get: the current target, or 0; set: moves the link to this object. */
#define KxLKA_Target 1284501
/* (0, 0, new target): moves the link -> the link. */
#define KxLKM_RECONNECT 1284000

/* 140159 (enumerate controlled objects) with KxRA_Hook a KxCONTROLLEDHOOK
 * (kxobj.h) and KxRA_HookData its data: the hook is called with the target,
 * when there is one. */

KX_EXPORT int KxRegisterLinkClass(KxAPP *app);
KX_EXPORT int KxRegisterIaLinkClass(KxAPP *app);
KX_EXPORT int KxRegisterIaLinkGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterLinkToolClass(KxAPP *app);

KX_END_DECLS

#endif
