#!/usr/bin/env python3
"""Independent computation of the version-3 render material over a table of
parameters and ray samples, written as the table the unit test reads back:
one line per case, the inputs then the sample's channels after evaluation,
every number as %.17g.  Vectors are NumPy arrays multiplied component by
component; dot products are summed x, y, z in that order and powers are the
scalar math.pow, so the results are what a plain double computation gives.

    v3matref.py [OUTPUT]      (default: v3matref.txt beside this script)
"""
import math
import os
import random
import sys

import numpy as np

PHASES = ("surface", "illuminate", "filter", "volume", "other")


def factors(b, t):
    below = 1.0 - b if b < 1.0 else 0.0
    return (below, b * t, (1.0 - t if t < 1.0 else 0.0) * b, below * t)


def refraction(n):
    with np.errstate(divide="ignore"):
        return 1.0 - float(np.float64(1.0) / np.float64(n))


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def evaluate(phase, p, s, light):
    b, t, n, sharp, bright, turb = p
    cf, tf, rf, blf = factors(b, t)
    if phase == "surface":
        c = s["colour"].copy()
        if cf != 0.0:
            s["colour"] = cf * c
        if tf != 0.0:
            s["tran"] = tf * c
            s["othi"] = refraction(n)
        if rf != 0.0:
            s["reflcol"] = rf * c
    elif phase == "illuminate":
        e = dot(light["ray"], s["normal"])
        rn = s["rn"]
        if (rn > 0.0) == (e > 0.0):
            r = dot(s["reflray"], light["ray"])
            if r < 0.0:
                k = math.pow(-r, sharp) * bright * abs(e)
                s["ilm"] = s["ilm"] + k * light["ilm"] * s["colour"]
        elif blf != 0.0:
            s["ilm"] = s["ilm"] + abs(e) * light["ilm"] * s["colour"]
    elif phase == "filter":
        s["tran"] = s["tran"] * (0.7 + 0.4 * abs(s["rn"]))
    elif phase == "volume":
        s["turbid"] = turb


def vec(*v):
    return np.array(v, dtype=np.float64)


def sample(colour=(1.0, 0.5, 0.25), normal=(0.0, 0.0, 1.0), rn=1.0,
           reflray=(0.0, 0.0, 1.0), ilm=(0.0, 0.0, 0.0), tran=(0.5, 0.5, 0.5),
           reflcol=(0.0, 0.0, 0.0), othi=0.0, turbid=0.0):
    return {"colour": vec(*colour), "normal": vec(*normal), "rn": rn,
            "reflray": vec(*reflray), "ilm": vec(*ilm), "tran": vec(*tran),
            "reflcol": vec(*reflcol), "othi": othi, "turbid": turbid}


def params(b=0.0, t=0.0, n=1.5, sharp=10.0, bright=0.0, turb=0.0):
    return (b, t, n, sharp, bright, turb)


def light(ray=(0.0, 0.6, 0.8), ilm=(1.0, 1.0, 1.0)):
    return {"ray": vec(*ray), "ilm": vec(*ilm)}


def cases():
    grey = (0.5, 0.5, 0.5)
    yield "surface", params(0.3, 0.5), sample(), light()
    yield "surface", params(1.0, 0.5), sample(), light()
    yield "surface", params(2.0, 0.5), sample(), light()
    yield "surface", params(0.5, 1.0), sample(reflcol=(9.0, 9.0, 9.0)), light()
    yield "surface", params(0.5, 0.5, 1.0), sample(), light()
    yield "surface", params(0.5, 0.5, 0.0), sample(), light()
    yield "surface", params(0.0, 0.5, 1.5), sample(othi=7.0), light()
    # e = .8, r = -1: k = .4
    yield ("illuminate", params(sharp=10.0, bright=0.5),
           sample(colour=grey, reflray=(0.0, -0.6, -0.8)), light())
    # r = .3: no contribution
    yield ("illuminate", params(sharp=10.0, bright=0.5),
           sample(colour=grey, reflray=(0.0, 0.5, 0.0)), light())
    # the light behind (e = -.5): only with a back-light factor
    yield ("illuminate", params(0.0, 0.0), sample(colour=grey),
           light(ray=(0.0, 0.8660254037844386, -0.5)))
    yield ("illuminate", params(0.3, 0.5), sample(colour=grey),
           light(ray=(0.0, 0.8660254037844386, -0.5)))
    yield "filter", params(), sample(rn=-1.0), light()
    yield "filter", params(), sample(rn=0.0), light()
    yield "volume", params(turb=0.25), sample(turbid=3.0), light()
    yield "other", params(0.3, 0.5, 1.5, 10.0, 0.5, 0.25), sample(), light()
    rng = random.Random(793)
    for i in range(40):
        u = lambda lo, hi: rng.uniform(lo, hi)
        v = lambda: (u(-1, 1), u(-1, 1), u(-1, 1))
        c = lambda: (u(0, 1), u(0, 1), u(0, 1))
        p = params(u(0, 1.5), u(0, 1.2), u(0.5, 3), u(0, 40), u(0, 2), u(0, 1))
        s = sample(c(), v(), u(-1, 1), v(), c(), c(), c(), u(0, 1), u(0, 1))
        yield PHASES[i % 4], p, s, light(v(), c())


FIELDS = (("colour", 3), ("normal", 3), ("rn", 1), ("reflray", 3), ("ilm", 3),
          ("tran", 3), ("reflcol", 3), ("othi", 1), ("turbid", 1))
OUT = (("colour", 3), ("ilm", 3), ("tran", 3), ("reflcol", 3), ("othi", 1), ("turbid", 1))


def numbers(d, fields):
    out = []
    for name, n in fields:
        v = d[name]
        out += [float(x) for x in v] if n == 3 else [float(v)]
    return out


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "v3matref.txt")
    lines = []
    for phase, p, s, l in cases():
        values = list(p) + numbers(s, FIELDS) + numbers(l, (("ray", 3), ("ilm", 3)))
        evaluate(phase, p, s, l)
        values += numbers(s, OUT)
        lines.append(phase + " " + " ".join("%.17g" % x for x in values))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
