/* The placer kxplacer (25): a geometry manager that puts each slave at a
 * position and size in pixels or in fractions of its inner area, and lets
 * splitters (slaves of the window library's splitter class) move the border
 * between two neighbours without making either smaller than its minimum.
 * C header, usable from C and C++. */
#ifndef KXPLACER_H
#define KXPLACER_H

#include "kxwidget.h"

KX_BEGIN_DECLS

#define KxPLACER_CLID 25

/* Placer messages. */
#define KxPlacerChangeAttrs 25000     /* tags 24500 and geometry tags: every record of the slave */
#define KxSPLITCHANGED 25001          /* p1 attribute number, p2 the splitter -> pixels applied */

/* Insertion tags (24000, 24006, 24007, 25000). */
#define KxPLA_X 25500                 /* pixels, -1 not given */
#define KxPLA_Y 25501
#define KxPLA_Width 25502             /* pixels, -1: the slave's minimum */
#define KxPLA_Height 25503
#define KxPLA_RelXPercent 25504       /* integer percent of the inner width or height */
#define KxPLA_RelYPercent 25505
#define KxPLA_RelWidthPercent 25506
#define KxPLA_RelHeightPercent 25507
#define KxPLA_RelX 25508              /* address of a double fraction; wins over the percent */
#define KxPLA_RelY 25509
#define KxPLA_RelWidth 25510
#define KxPLA_RelHeight 25511
#define KxPLA_Splitter 25512          /* the slave is a splitter */
#define KxPLA_Left 25513              /* a splitter's neighbours: slaves of this placer */
#define KxPLA_Right 25514
#define KxPLA_Top 25515
#define KxPLA_Bottom 25516

/* Placer attributes. */
#define KxPLA_ShowSplitters 25517     /* splitters are shown with the other slaves; 1 at creation */
#define KxPLA_Fields 25518            /* get: the address of the placer's own fields */
#define KxPLCA_SplitterSize 25519     /* class attribute "Splitter Size", pixels, 6 by default */

KX_EXPORT int KxRegisterPlacerClass(struct KxAPP *app);

KX_END_DECLS

#endif
