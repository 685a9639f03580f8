#!/usr/bin/python3
"""The render effects on the rose picture against NumPy versions written from
their definitions: the blur's sums by blocks, serpentine dithering with the
same random numbers, and the edge map.  All must agree to the last bit.

    test_effects_numpy.py IMGTOOL ROSE.ppm
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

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


rose = read_ppm(ROSE)
mask = (rose > 0.5).any(axis=2)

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

sys.exit(1 if failures else 0)
