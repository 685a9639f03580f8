/* The compass kxcompas (899): turns a pointer drag into one of eight
 * directions (sectors, clockwise from 0 straight up) and one of a number of
 * rings (from 0 outwards).  Begin opens a square pop-up centred on the
 * pointer inside a parent window; moves drive a needle and notify the
 * owner; accept reports the final choice, cancel closes silently.  C header,
 * usable from C and C++. */
#ifndef KXCOMPAS_H
#define KXCOMPAS_H

#include "kxwindow.h"

KX_BEGIN_DECLS

#define KxCOMPASS_CLID 899

/* Messages (KxBegin, KxAccept, KxCancel, KxMove, KxShowLabels); the pointer
 * event (16 bytes, 16-bit x at byte 12 and y at 14) goes in the place of the
 * tag list. */
#define KxCPM_BEGIN 899000
#define KxCPM_ACCEPT 899001
#define KxCPM_CANCEL 899002
#define KxCPM_MOVE 899003
#define KxCPM_SHOWLABELS 899004

/* Attributes (set only). */
#define KxCPA_Parent 899500            /* the window the pop-up opens in */
#define KxCPA_Target 899501            /* receives the notifications */
#define KxCPA_Message 899502           /* p1 1 accept / 0 move, p2 ring, arg sector */
#define KxCPA_Rings 899503             /* 1 or more */
#define KxCPA_Labels 899504            /* rings x 8 texts, ring r sector s at r * 8 + s */

/* Class attributes, kept in the registry. */
#define KxCPCA_Radius 899505           /* width of a ring, 1 or more */
#define KxCPCA_DeadRadius 899506       /* the dead zone around the centre, 0 or more */
#define KxCPCA_MouseSpeed 899507       /* address of a double: needle per pointer pixel */
#define KxCPCA_CompassInvisible 899508
#define KxCPCA_NeedleInvisible 899509
#define KxCPCA_SimpleNeedle 899510     /* 1 a line, 0 an arrow */

/* The pointer event record as far as the compass reads it. */
typedef struct KxPOINTEREVENT {
    KxUBYTE reserved[12];
    KxWORD x;
    KxWORD y;
} KxPOINTEREVENT;

KX_EXPORT int KxRegisterCompassClass(struct KxAPP *app);

KX_END_DECLS

#endif
