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

KX_END_DECLS

#endif
