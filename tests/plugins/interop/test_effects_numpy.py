#!/usr/bin/python3
"""The render effects on the rose picture against NumPy versions written from
their definitions: the blur's sums by blocks, serpentine dithering with the
same random numbers, the edge map, the glow's ellipses and fog by depth.
All must agree to the last bit, saturation with the NumPy model of the
kernel's colour conversions (hslref.py); saturation also agrees with the
standard library's hue-saturation-value conversions within 1e-12 (1e-6 for
nearly black and nearly grey pixels, which the effect treats as black and
grey).

    test_effects_numpy.py IMGTOOL ROSE.ppm
"""
import colorsys
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "oops",
                                "math"))
import hslref  # noqa: E402

IMGTOOL, ROSE = sys.argv[1], sys.argv[2]
failures = []


def check(what, ok):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255"
    w, h = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data[pos + 1:pos + 1 + w * h * 3], dtype=np.uint8)
    return pixels.reshape(h, w, 3).astype(np.float64) / 255.0


def imgtool(args, components):
    with tempfile.TemporaryDirectory() as d:
        raw = os.path.join(d, "out.raw")
        subprocess.run([IMGTOOL, "fx"] + args + [ROSE, os.path.join(d, "out.ppm"), "--raw", raw],
                       check=True)
        values = np.fromfile(raw, dtype="<f8")
    h, w = rose.shape[:2]
    return values.reshape(h, w, components)


def same(a, b):
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


# ---------------------------------------------------------------------------
# Blur: along axis 0, window [x + lo, x + hi] clipped to the line, blocks of
# w from 0; P adds up from a block's first element, S down from its last.

def window(size):
    if size == 1:
        return 2, (-1, 0), (0, 1)
    r = size - 1
    return 2 * r + 1, (-r, r), (-r, r)


def block_sums(e, w):
    P, S = np.empty_like(e), np.empty_like(e)
    for b0 in range(0, e.shape[0], w):
        block = e[b0:b0 + w]
        P[b0:b0 + w] = np.cumsum(block, axis=0)
        S[b0:b0 + w] = np.cumsum(block[::-1], axis=0)[::-1]
    return P, S


def window_sums(e, w, lo, hi):
    n = e.shape[0]
    P, S = block_sums(e, w)
    out, count = np.empty_like(e), np.empty(n, dtype=np.int64)
    for x in range(n):
        a, b = max(0, x + lo), min(n - 1, x + hi)
        if a % w == 0:
            out[x] = P[b]
        elif a // w != b // w:
            out[x] = S[a] + P[b]
        else:
            out[x] = S[a]
        count[x] = b - a + 1
    return out, count


def blur(v, size, mask=None):
    """v: (h, w, n); mask: (h, w) booleans or None."""
    w, (lx, hx), (ly, hy) = window(size)
    across = np.swapaxes(v, 0, 1)  # columns first
    if mask is None:
        sums, count = window_sums(across, w, lx, hx)
        h_rows = np.swapaxes(sums / count[:, None, None], 0, 1)
        sums, count = window_sums(h_rows, w, ly, hy)
        return sums * (1.0 / count)[:, None, None]
    m = np.swapaxes(mask, 0, 1)[:, :, None]
    sums, _ = window_sums(np.where(m, across, -0.0), w, lx, hx)
    counts, _ = window_sums(m.astype(np.int64), w, lx, hx)
    h_rows = np.swapaxes(np.where(m, sums, across), 0, 1)
    h_count = np.swapaxes(np.where(m, counts, 0), 0, 1)
    down, _ = window_sums(np.where(h_count != 0, h_rows, -0.0), w, ly, hy)
    total, _ = window_sums(h_count, w, ly, hy)
    with np.errstate(divide="ignore", invalid="ignore"):
        mean = down * (1.0 / total)
    return np.where(h_count != 0, mean, h_rows)


# ---------------------------------------------------------------------------
# Dithering: serpentine, the carried error times 1 + random, shares in
# sixteenths; three components rounded.

FULL = 4294967295.0


def top_bits(n):
    return 0 if n <= 0 else (0xFFFFFFFF if n >= 32 else (0xFFFFFFFF << (32 - n)) & 0xFFFFFFFF)


def dither(v, bits, randoms):
    h, w, n = v.shape
    out = v.copy()
    masks = [top_bits(b) for b in bits]
    errors = [[[0.0] * 3 for _ in range(w)] for _ in range(2)]
    draw = 0
    for y in range(h):
        cur, nxt = errors[y % 2], errors[(y + 1) % 2]
        step = -1 if y % 2 else 1
        first, last = (0, w - 1) if step > 0 else (w - 1, 0)
        x = first
        while True:
            f = 1.0 + randoms[draw % len(randoms)]
            draw += 1
            for k in range(n):
                val = v[y, x, k]
                e = cur[x][k]
                cur[x][k] = 0.0
                l = e * f + val
                if not l > 0.0:
                    q = 0
                else:
                    l = min(l, 1.0)
                    q = int(l * FULL) if n == 1 else math.floor(l * FULL + 0.5)
                o = (q & masks[k]) / FULL
                out[y, x, k] = o
                d = val - o
                if math.isnan(d):
                    continue
                if x != last:
                    cur[x + step][k] += (d * 7) / 16
                    nxt[x + step][k] += d / 16
                if x != first:
                    nxt[x - step][k] += (d * 3) / 16
                nxt[x][k] += (d * 5) / 16
            if x == last:
                break
            x += step
    return out


# ---------------------------------------------------------------------------
# Edges of one channel: (x, y) against (x - 1, y), (x - 1, y + 1), (x, y + 1).

def edges(c, t):
    out = np.ones_like(c)
    p, q = c[:-1, :-1], c[:-1, 1:]
    r, s = c[1:, :-1], c[1:, 1:]
    step = (np.abs(p - q) > t) | ((np.abs(p - r) > t) & (np.abs(p - s) > t))
    out[:-1, 1:] = np.where(step, 0.0, 1.0)
    return out


# ---------------------------------------------------------------------------
# Glow: the scan of sources with thinning, each drawing its ellipse.

def glow(colour, gcol, size, depth, S, T, flat, k, Rmax, q):
    h, w = size.shape
    out = colour.copy()
    W, V = float(w), float(w) / q

    def sample(x, y):
        s, g = size[y, x], gcol[y, x]
        if not (s > 1e-7) or not (g[0] > 1e-8 or g[1] > 1e-8 or g[2] > 1e-8):
            return None
        z = depth[y, x]
        R = s * k if flat else s * k / (1e-8 + z)
        if R > Rmax:
            R = Rmax
        return None if math.isnan(R) else (s, g, z, R)

    def alike(o, c):
        return (abs(o[3] - c[3]) < T and abs(o[2] - c[2]) / c[0] < T and
                all(abs(o[1][i] - c[1][i]) < T for i in range(3)))

    for y in range(h):
        prev = cur = None
        nxt = sample(0, y)
        for x in range(w):
            odd = (x + y) % 2 == 1
            if odd:
                prev = cur
            cur, nxt = nxt, (sample(x + 1, y) if x < w - 1 else None)
            if cur is None:
                continue
            s, g, z, R = cur
            ax, ay = W * R + 1e-8, V * R + 1e-8
            rx, ry = math.floor(ax), math.floor(ay)
            if odd and prev and nxt and rx >= 5 and alike(prev, cur) and alike(nxt, cur):
                continue
            for dy in range(max(-ry, -y), min(ry, h - 1 - y) + 1):
                v = abs(dy) / ay
                half = min(math.trunc(rx * math.sqrt(1 - v * v) + 1.0), rx)
                for dx in range(max(-half, -x), min(half, w - 1 - x) + 1):
                    u = abs(dx) / ax
                    d = u * u + v * v
                    if d >= 1:
                        continue
                    reach = depth[y + dy, x + dx] + (1 - d) * s
                    if reach <= z:
                        continue
                    wt = min(1.0, S * (reach - z) / ((1 - d) * s)) * (1 - d)
                    c = out[y + dy, x + dx]
                    for i in range(3):
                        if c[i] < wt * g[i]:
                            c[i] = wt * g[i]
    return out


# Fog over a depth: the fraction of the fog colour grows from m0 to m1.

def fog(colour, z, F, m0, m1, a):
    rng, k = m1 - m0, a / (m1 - m0)
    dz = z - m0
    f = k * np.minimum(dz, rng)
    mixed = np.asarray(F)[None, None, :] * f[:, :, None] + (1 - f)[:, :, None] * colour
    return np.where((dz >= 0)[:, :, None], mixed, colour)


def saturate(c, factor):
    r, g, b = c
    hue, sat, val = colorsys.rgb_to_hsv(r, g, b)
    return colorsys.hsv_to_rgb(hue, sat * factor, val)


rose = read_ppm(ROSE)
mask = (rose > 0.5).any(axis=2)
FIXTURES = os.path.dirname(ROSE)
size_mask = read_ppm(os.path.join(FIXTURES, "glowmask.ppm"))[:, :, 0] * .02
ramp = read_ppm(os.path.join(FIXTURES, "depthramp.ppm"))[:, :, 0]
IDENTITY = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"
GLOW = ["glow", "--layer", "Glow color=" + ROSE, "--layer", "Glow size=" +
        os.path.join(FIXTURES, "glowmask.ppm") + "*.02", "--layer", "Depth=" +
        os.path.join(FIXTURES, "depthramp.ppm"), "--camera", IDENTITY, "--matrix", IDENTITY]

for size in range(1, 11):
    check("blur %d" % size, same(imgtool(["blur", "--size", str(size)], 3), blur(rose, size)))
for size in (1, 4, 10):
    got = imgtool(["blur", "--size", str(size), "--layer", "Mask=" + ROSE, "--threshold-channel",
                   "Mask", "--threshold", "0.5"], 3)
    check("masked blur %d" % size, same(got, blur(rose, size, mask)))

randoms = np.random.default_rng(24).random(997).tolist()
with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
    f.write("\n".join(repr(r) for r in randoms))
    random_file = f.name
try:
    for bits in ((8, 8, 8), (1, 2, 3), (0, 5, 40)):
        got = imgtool(["dither", "--bits", ",".join(map(str, bits)), "--random", random_file], 3)
        check("dither %s" % (bits,), same(got, dither(rose, bits, randoms)))
finally:
    os.unlink(random_file)

for t in (0.0, 0.05, 0.3):
    red = edges(rose[:, :, 0], t)
    check("edge %g in place" % t,
          same(imgtool(["edge", "--threshold", str(t)], 3), np.repeat(red[:, :, None], 3, axis=2)))
    check("edge %g into a zero layer" % t,
          same(imgtool(["edge", "--threshold", str(t), "--layer", "Edges", "--output", "Edges"], 1),
               red[:, :, None]))

# Identity matrices: the projection scale is 1.
for what, args, S, T, flat, q, bound in (
        ("glow flat", ["--flat", "--strength", "1", "--measure", "1,1"], 1.0, 0.01, True, 1.0, 0.2),
        ("glow by depth", ["--strength", "0.7", "--accuracy", "0.5", "--q", "1.5", "--measure",
                           "2,1"], 0.7, (1 - 0.5) * 0.1, False, 1.5, 0.2 * 1 / 2.0)):
    check(what, same(imgtool(GLOW + args, 3),
                     glow(rose, rose, size_mask, ramp, S, T, flat, 1.0, bound, q)))

for F, m0, m1, a in (((1, .5, 0), 1.0, 8.0, 0.8), ((0, 0, 1), 2.0, 5.0, 1.5)):
    got = imgtool(["fog", "--layer", "Depth=" + os.path.join(FIXTURES, "depthramp.ppm") + "*10",
                   "--fog-color", ",".join(map(str, F)), "--min", str(m0), "--max", str(m1),
                   "--saturation", str(a)], 3)
    check("fog %s %g %g %g" % (F, m0, m1, a), same(got, fog(rose, ramp * 10, F, m0, m1, a)))

for factor in (0.0, 0.3, 1.0):
    got = imgtool(["saturation", "--factor", str(factor)], 3)
    check("saturation %g" % factor, same(got, hslref.saturate(rose, factor)))
    worst = 0.0
    for y in range(rose.shape[0]):
        for x in range(rose.shape[1]):
            c = rose[y, x]
            hi, lo = max(c), min(c)
            tolerance = 1e-6 if hi <= 1e-6 or lo / hi >= 0.999999 else 1e-12
            want = saturate(c, factor)
            worst = max(worst, max(abs(got[y, x, i] - want[i]) / tolerance for i in range(3)))
    check("saturation %g against colorsys" % factor, worst <= 1.0)

sys.exit(1 if failures else 0)
