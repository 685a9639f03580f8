/* The abstract draw context kxdc (267), through which every widget draws, and
 * the rendering canvas kxcanvas (264) with its class-wide list of canvases.
 * C header, usable from C and C++.
 *
 * Drawing coordinates are signed 16-bit numbers in the pixel space of the
 * draw context: a point is two of them (x, y), a rectangle four (left, top,
 * right, bottom).  The concrete draw context of the window library answers
 * the drawing messages; the base answers the rest as listed. */
#ifndef KXDC_H
#define KXDC_H

#include "kxclass.h"

KX_BEGIN_DECLS

#define KxDC_CLID 267
#define KxCANVAS_CLID 264

/* Drawing messages, (p1, p2, arg) as the kernel's widgets send them. */
#define KxDCM_FILL 267003            /* arg the pen: fills the whole area */
#define KxDCM_SETPEN 267006          /* arg the pen for what follows */
#define KxDCM_SETMODE 267007         /* arg KxDCMODE_NORMAL or KxDCMODE_XOR */
#define KxDCM_RECTFILL 267010        /* arg address of four KxWORD: a rectangle */
#define KxDCM_TEXT 267012            /* p1 x, p2 baseline y, arg the text */
#define KxDCM_POLYLINE 267014        /* p1 number of points, arg address of KxWORD pairs */
#define KxDCM_OWNER 267091           /* -> the task that made the draw context */
#define KxDCM_CLIP 267097            /* tags 267515..267518; 1, 1, 0, 0 ends clipping */

#define KxDCMODE_NORMAL 0
#define KxDCMODE_XOR 1               /* drawing a figure twice removes it */

/* Draw-context attributes. */
#define KxDCA_ClipLeft 267515
#define KxDCA_ClipTop 267516
#define KxDCA_ClipRight 267517
#define KxDCA_ClipBottom 267518
#define KxDCA_Scale 267529           /* get: a double, 1.0 in the base */

/* Canvas messages; to the canvas class or any canvas, all on the one list. */
#define KxRegisterCanvas 264004      /* p1 name (not copied), p2 value word -> 1 or 0 */
#define KxEnumCanvasList 264005      /* p1 hook object, p2 hook message, arg a word */

KX_EXPORT int KxRegisterDrawContextClass(struct KxAPP *app);
KX_EXPORT int KxRegisterCanvasClass(struct KxAPP *app);

KX_END_DECLS

#endif
