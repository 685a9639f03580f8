/* Colour types and the conversion between RGB and the hue, saturation and
 * lightness form in which lightness is the largest component. */
#ifndef KXCOLOR_H
#define KXCOLOR_H

#include "kxtypes.h"

KX_BEGIN_DECLS

/* r, g, b and alpha, normally 0 .. 1. */
typedef struct KxCOLOR {
    KxFLOAT r, g, b, a;
} KxCOLOR;

/* May be handed any KxCOLOR, whose alpha is then ignored. */
typedef struct KxCOLOR3 {
    KxFLOAT r, g, b;
} KxCOLOR3;

/* An HSL triple travels in a KxCOLOR3 as (h, s, l) in the places of (r, g, b):
 * h the hue as a fraction of a turn (red 0 and 1, yellow 1/6, green 1/3, cyan
 * 1/2, blue 2/3, magenta 5/6), s = 1 - min / max, l = max.
 *
 * KxRgbToHsl answers TRUE when a hue was computed and FALSE for black
 * (hsl = (0, 1, l)) and grey (hsl = (0, s, l)).  KxHslToRgb gives every colour
 * that KxRgbToHsl converted with TRUE back up to rounding.  The destination
 * may be the source. */
KX_EXPORT KxBOOL KxRgbToHsl(KxCOLOR3 *hsl, const KxCOLOR3 *rgb);
KX_EXPORT void KxHslToRgb(KxCOLOR3 *rgb, const KxCOLOR3 *hsl);

/* r, g, b (and a) as doubles through a file object, as the storage functions
 * of kxvector.h. */
KX_EXPORT KxBOOL KxColorWrite(const KxCOLOR *c, KxOBJ file);
KX_EXPORT KxBOOL KxColorRead(KxCOLOR *c, KxOBJ file);
KX_EXPORT KxBOOL KxColor3Write(const KxCOLOR3 *c, KxOBJ file);
KX_EXPORT KxBOOL KxColor3Read(KxCOLOR3 *c, KxOBJ file);

/* The colour class kxcolor (class 646, below the root): an object holding one
 * KxCOLOR, all zero when new.  Its attribute KxCOLA_Color is the address of a
 * caller's KxCOLOR, copied in on creation and set, out on get (a null address
 * is passed over).  COPY and ASSIGN carry the colour; the stored form of an
 * object (KxObjectSave, KxObjectLoad) holds it as four doubles after the
 * header. */
#define KxCOLOR_CLID 646
#define KxCOLA_Color 646500

/* 1 when the class exists afterwards, 0 when it could not be created; a
 * later call tries again, and the class is registered anew in each object
 * system. */
KX_EXPORT int KxRegisterColorClass(struct KxAPP *app);

KX_END_DECLS

#endif
