#!/usr/bin/python3
"""The point-particle render class against a NumPy model of its drawing,
written elementwise from its definition: 1000 seeded particles before,
beside and behind a perspective camera, some hidden by the depth held in
the image, some faded out.  The same particles must be drawn, each as the
depth test, three vertices of its colour, alpha, depth and coverage, and a
disc at its projected place of radius size / measure / distance (at most 1);
every value within 1e-12.

    test_ppepoint_numpy.py PPEPOINT_TRACE
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

TOOL = sys.argv[1]
N = 1000
rng = np.random.default_rng(20261218)

# A camera two units back on z, turned a little about y so that x and z
# mix, with a mild perspective divide (w grows with the depth, staying above
# 0 over the particles' range): T's z has the sign of the camera depth.
a = 0.3
depth_row = np.array([-np.sin(a), 0, np.cos(a), 2.0])
M = np.array([[np.cos(a), 0, np.sin(a), 0.1],
              [0, 1, 0, -0.2],
              depth_row,
              np.array([0, 0, 0, 1.0]) + 0.05 * depth_row])
size, measure, held = 0.01, 0.004, 6.0

P = np.column_stack([rng.uniform(-3, 3, N), rng.uniform(-3, 3, N), rng.uniform(-4, 8, N)])
rgb = rng.uniform(0, 1, (N, 3))
alpha = rng.uniform(0, 1, N)
fade = rng.uniform(-0.2, 1.3, N)
data = np.concatenate([M.ravel(), [size, measure, held],
                       np.column_stack([P, rgb, alpha, fade]).ravel()])

# The model: T = the position through the matrix, divided by w; in front when
# T's z > 0; d = the position's length; seen while the held depth is not
# nearer than d; drawn with coverage 1 - fade when that is above 0.
w = P @ M[3, :3] + M[3, 3]
T = (P @ M[:3, :3].T + M[:3, 3]) / w[:, None]
front = T[:, 2] > 0
d = np.sqrt((P * P).sum(axis=1))
seen = front & ~(held < d)
c = 1.0 - fade
draw = seen & (c > 0)
radius = np.minimum(size / measure / d, 1.0)

with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "particles.bin")
    data.astype("<f8").tofile(path)
    out = subprocess.run([TOOL, path], check=True, capture_output=True, text=True).stdout

lines = {}
current = None
for line in out.splitlines():
    if line.startswith("particle "):
        _, i, answer = line.split()
        current = int(i)
        lines[current] = []
        assert answer == "1", line
    else:
        lines[current].append(line)

failures = []


def close(x, y):
    return abs(x - y) <= 1e-12


for i in range(N):
    got = lines.get(i, [])
    if not front[i]:
        want_len = 0
    elif not draw[i]:
        want_len = 2
    else:
        want_len = 1 + 3 * 7 + 1 + 1
    if len(got) != want_len:
        failures.append(f"particle {i}: {len(got)} lines, model {want_len}")
        continue
    if want_len == 0:
        continue
    test = got[0].split()
    if test[:2] != ["404012", "held"] or not (close(float(test[2]), T[i, 0]) and close(float(test[3]), T[i, 1])):
        failures.append(f"particle {i}: depth test {got[0]}")
    if got[-1] != "404503":
        failures.append(f"particle {i}: ends {got[-1]}")
    if want_len == 2:
        continue
    want = [("Color", 0, rgb[i, 0]), ("Color", 1, rgb[i, 1]), ("Color", 2, rgb[i, 2]),
            ("Alpha", 0, alpha[i]), ("Depth", 0, d[i]), ("null", 0, c[i])]
    for v in range(3):
        block = got[1 + 7 * v: 8 + 7 * v]
        if block[0] != f"404000 {v}":
            failures.append(f"particle {i}: vertex {block[0]}")
        for text, (name, comp, value) in zip(block[1:], want):
            f = text.split()
            if f[:3] != ["404001", name, str(comp)] or not close(float(f[3]), value):
                failures.append(f"particle {i}: {text}, model {name} {comp} {value!r}")
    disc = got[-2].replace("(", "").replace(")", "").split()
    ok = (disc[0] == "404006" and close(float(disc[1]), T[i, 0]) and close(float(disc[2]), T[i, 1])
          and float(disc[3]) == 0 and float(disc[4]) == 0 and close(float(disc[5]), radius[i]))
    if not ok:
        failures.append(f"particle {i}: {got[-2]}, model {T[i, 0]!r} {T[i, 1]!r} {radius[i]!r}")

drawn = int(draw.sum())
print(f"{N} particles: {int(front.sum())} in front, {drawn} drawn, "
      f"{int((radius[draw] >= 1).sum())} at the radius bound")
# The seeds must reach every branch for the comparison to mean anything.
if not (0 < drawn < int(front.sum()) < N and 0 < int((radius[draw] >= 1).sum()) < drawn):
    failures.append("the seeded particles do not reach every branch")
for f in failures[:20]:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
