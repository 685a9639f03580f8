/* The packer kxpacker (22): a geometry manager that lays its slaves out one
 * after another in a row or a column, each in a padded cell, gives spare
 * space to the slaves that may expand, places each by an anchor or on a
 * shared alignment column, and computes its own minimum size from its
 * slaves, so that nested packers size each other bottom-up.  C header,
 * usable from C and C++. */
#ifndef KXPACKER_H
#define KXPACKER_H

#include "kxwidget.h"

KX_BEGIN_DECLS

#define KxPACKER_CLID 22

/* Packer messages. */
#define KxGetFirstSlave 22000         /* -> the first slave, or null */
#define KxGetSlaveByPosition 22001    /* arg a KxPOINT * -> the slave before the point, or null */
#define KxGetSlavesNearPosition 22002 /* p1, p2 KxOBJ * (before, after), arg a KxPOINT *
                                         -> the slave at the point, or null */

/* Packer attributes; 22501 to 22506 are also the insert parameters of a
 * slave (24000, 24006, 24007). */
#define KxPKA_Orientation 22500       /* 1 horizontal (left to right), 0 vertical */
#define KxPKA_Flags 22501             /* KxPKF_... */
#define KxPKA_Anchor 22502            /* KxPK_... */
#define KxPKA_PadX 22503              /* added on both sides of the cell */
#define KxPKA_PadY 22504
#define KxPKA_IPadX 22505             /* added on both sides of the slave's own size */
#define KxPKA_IPadY 22506
#define KxPKA_SlaveList 22507         /* get: the address of the slave list */
#define KxPKA_After 22508             /* insert: after this slave; 0 first */

/* Insert flags (22501). */
#define KxPKF_EXPAND 0x01
#define KxPKF_FILLWIDTH 0x02
#define KxPKF_FILLHEIGHT 0x04

/* Anchors (22502): where a slave sits in its cell. */
#define KxPK_CENTER 0
#define KxPK_TOP 1
#define KxPK_TOPRIGHT 2
#define KxPK_RIGHT 3
#define KxPK_BOTTOMRIGHT 4
#define KxPK_BOTTOM 5
#define KxPK_BOTTOMLEFT 6
#define KxPK_LEFT 7
#define KxPK_TOPLEFT 8
#define KxPK_ALIGN 9                  /* on the alignment column (41509, 41510) */

KX_EXPORT int KxRegisterPackerClass(struct KxAPP *app);

KX_END_DECLS

#endif
