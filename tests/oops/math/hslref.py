#!/usr/bin/python3
"""Independent computation of the kernel's colour conversions: RGB to hue,
saturation and lightness (lightness the largest component) and back, in
NumPy over whole arrays, each operation in the order the definitions give
it, so that the doubles are those of a plain double computation.  As a
script it writes the table the unit test reads back: one line per case,
every number as %.17g.

    rgb R G B FACTOR  HUE SAT LIGHT HUE? R' G' B'
        the conversion of (R, G, B), then back with the saturation times
        FACTOR (what the saturation effect does to a pixel)
    hsl HUE SAT LIGHT  R G B
        the conversion back of any triple

    hslref.py [OUTPUT]      (default: hslref.txt beside this script)
"""
import math
import os
import random
import sys

import numpy as np

# The angles as doubles: the sector width and its multiples from pi, and
# five thirds as pi plus two thirds, as the kernel holds them.
PI = math.pi
THIRD = PI / 3
TWO_THIRDS = 2 * PI / 3
FOUR_THIRDS = 4 * PI / 3
FIVE_THIRDS = PI + TWO_THIRDS
TWO_PI = 2 * PI
BLACK = 1e-6      # largest component at or below: black, no hue
GREY = 0.999999   # smallest normalised component at or above: grey


def rgb_to_hsl(rgb):
    """(..., 3) colours -> (..., 3) hue, saturation, lightness and the
    (...) flags of a hue computed."""
    rgb = np.asarray(rgb, dtype=np.float64)
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    l = r.copy()
    l = np.where(l < g, g, l)
    l = np.where(l < b, b, l)
    black = ~(l > BLACK)
    with np.errstate(all="ignore"):
        rn, gn, bn = r / l, g / l, b / l
        m = rn.copy()
        m = np.where(gn < m, gn, m)
        m = np.where(bn < m, bn, m)
        sat = 1 - m
        grey = ~(m < GREY)
        rs, gs, bs = (rn - m) / (1 - m), (gn - m) / (1 - m), (bn - m) / (1 - m)
        # The sector opposite the smallest stretched component.
        mm = np.where(gs < rs, gs, rs)
        first = bs < mm
        third = ~first & (gs < rs)
        a0 = np.where(rs < gs, ((1 - rs) * 0.5) * TWO_THIRDS + THIRD,
                      THIRD - ((1 - gs) * 0.5) * TWO_THIRDS)
        a1 = np.where(gs < bs, ((1 - gs) * 0.5) * TWO_THIRDS + PI,
                      PI - ((1 - bs) * 0.5) * TWO_THIRDS)
        a2 = np.where(bs < rs, ((1 - bs) * 0.5) * TWO_THIRDS + FIVE_THIRDS,
                      FIVE_THIRDS - ((1 - rs) * 0.5) * TWO_THIRDS)
        hue = np.where(first, a0, np.where(third, a2, a1)) / TWO_PI
    hue = np.where(black | grey, 0.0, hue)
    sat = np.where(black, 1.0, sat)
    return np.stack([hue, sat, l], axis=-1), ~(black | grey)


def hsl_to_rgb(hsl):
    """(..., 3) hue, saturation, lightness -> (..., 3) colours."""
    hsl = np.asarray(hsl, dtype=np.float64)
    h, s, l = hsl[..., 0], hsl[..., 1], hsl[..., 2]
    a = h * TWO_PI
    first = (0 <= a) & (a < TWO_THIRDS)
    second = (TWO_THIRDS <= a) & (a < FOUR_THIRDS)
    zero = np.zeros_like(a)
    c0 = np.where(first, ((TWO_THIRDS - a) * 2) / TWO_THIRDS,
                  np.where(second, zero, ((a - FOUR_THIRDS) * 2) / TWO_THIRDS))
    c1 = np.where(first, (2 * a) / TWO_THIRDS,
                  np.where(second, ((FOUR_THIRDS - a) * 2) / TWO_THIRDS, zero))
    c2 = np.where(first, zero,
                  np.where(second, ((a - TWO_THIRDS) * 2) / TWO_THIRDS,
                           ((TWO_PI - a) * 2) / TWO_THIRDS))
    out = []
    for c in (c0, c1, c2):
        c = np.where(c > 1, 1.0, c)
        c = (c * s) + (1 - s)
        out.append(c * l)
    return np.stack(out, axis=-1)


def saturate(rgb, factor):
    """The saturation effect on (..., 3) colours."""
    hsl, _ = rgb_to_hsl(rgb)
    hsl[..., 1] = hsl[..., 1] * factor
    return hsl_to_rgb(hsl)


def cases():
    """(rgb, factor) cases and hsl cases."""
    rgb = [
        (0, 1, 0), (0, 0, .5), (1, 1, 0), (.8, .4, .2), (1, 0, 0), (0, 1, 1), (1, 0, 1),
        (.2, .4, .8), (.8, .4, .2), (1, .5, .5), (.5, 1, .5), (.5, .5, 1),
        # ties between the smaller components
        (.3, .3, .9), (.9, .3, .3), (.3, .9, .3), (.6, .6, .2), (.2, .6, .6), (.6, .2, .6),
        # black and grey at their thresholds
        (0, 0, 0), (1e-6, 0, 0), (math.nextafter(1e-6, 1), 0, 0), (.5, .5, .5),
        (1, 1, .999999), (1, 1, math.nextafter(.999999, 0)), (1, 1, .9999995), (1, 1, .99999),
        # out of the unit range
        (-.2, .4, .8), (1.5, .5, 2.5), (-1, -1, -1), (3, 0, 0),
    ]
    factors = (0, .3, .5, 1, 2)
    out = [("rgb", c, f) for c in rgb for f in factors]
    rng = random.Random(33)
    for i in range(120):
        c = (rng.random(), rng.random(), rng.random())
        if i % 5 == 4:
            c = tuple(v * 2 - .25 for v in c)
        out.append(("rgb", c, (0, .3, 1, 1.7)[i % 4]))
    hsl = [(0, 1, 1), (1 / 3, 1, 1), (2 / 3, .5, .8), (.999, 1, 1), (1, 1, 1), (-.1, 1, 1),
           (1.2, .5, 1), (.25, 0, .7), (.5, 2, 1), (.75, -1, .5), (1 / 6, 1, 2)]
    for _ in range(40):
        hsl.append((rng.uniform(-.2, 1.2), rng.uniform(0, 1.5), rng.uniform(0, 1.5)))
    out += [("hsl", c, None) for c in hsl]
    return out


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "hslref.txt")
    lines = []
    for kind, c, factor in cases():
        c = np.array(c, dtype=np.float64)
        if kind == "rgb":
            hsl, hue = rgb_to_hsl(c)
            values = list(c) + [factor] + list(hsl) + [1.0 if hue else 0.0] + \
                list(saturate(c, factor))
        else:
            values = list(c) + list(hsl_to_rgb(c))
        lines.append(kind + " " + " ".join("%.17g" % float(v) for v in values))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
