#!/usr/bin/python3
"""Independent reference values for the kernel's geometry functions.

Computes, with NumPy and from the documented conventions alone, a table of
cases that test_geomref.cpp compares the kernel against: matrix products and
inversions, heading/pitch/bank frames (y-up and z-up), quaternions, rotations
about an axis, rotations of one vector onto another, the decomposed form of
a matrix and coordinate-system mappings.

The table is committed; the test reads it and never runs this script.
Regenerate with:  /usr/bin/python3 tests/oops/math/geomref.py > tests/oops/math/geomref.txt

Each line is a kind followed by numbers, every number written so that it
reads back exactly (Python's repr of a double).  Matrices are 16 numbers
row by row; 3x3 rotations are 9 numbers row by row.
"""
import sys

import numpy as np

rng = np.random.default_rng(20240517)
MARGIN = 0.05  # distance kept from the singular and wrap-around angles


def fmt(values):
    return " ".join(repr(float(v)) for v in np.ravel(values))


def emit(kind, *parts):
    print(kind, " ".join(fmt(p) for p in parts))


def rx(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def ry(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rz(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def rodrigues(u, theta):
    """Right-hand rotation by theta about the unit axis u."""
    k = np.array([[0, -u[2], u[1]], [u[2], 0, -u[0]], [-u[1], u[0], 0]])
    return np.eye(3) * np.cos(theta) + np.sin(theta) * k + (1 - np.cos(theta)) * np.outer(u, u)


def quat_of(r):
    """Unit quaternion (x, y, z, w) of a rotation, as the dominant eigenvector
    of the symmetric 4x4 matrix of Bar-Itzhack; sign chosen with w >= 0."""
    k = np.array([
        [r[0, 0] - r[1, 1] - r[2, 2], r[1, 0] + r[0, 1], r[2, 0] + r[0, 2], r[2, 1] - r[1, 2]],
        [r[1, 0] + r[0, 1], r[1, 1] - r[0, 0] - r[2, 2], r[2, 1] + r[1, 2], r[0, 2] - r[2, 0]],
        [r[2, 0] + r[0, 2], r[2, 1] + r[1, 2], r[2, 2] - r[0, 0] - r[1, 1], r[1, 0] - r[0, 1]],
        [r[2, 1] - r[1, 2], r[0, 2] - r[2, 0], r[1, 0] - r[0, 1], r[0, 0] + r[1, 1] + r[2, 2]],
    ]) / 3
    vals, vecs = np.linalg.eigh(k)
    q = vecs[:, np.argmax(vals)]
    if q[3] < 0:
        q = -q
    # The quaternion must give back the rotation by the axis-angle route.
    s = np.linalg.norm(q[:3])
    if s > 1e-12:
        assert np.allclose(rodrigues(q[:3] / s, 2 * np.arctan2(s, q[3])), r, atol=1e-12)
    return q


def random_rotation():
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    if np.linalg.det(q) < 0:
        q[:, 2] = -q[:, 2]
    return q


def random_angles():
    return (rng.uniform(-np.pi + MARGIN, np.pi - MARGIN),
            rng.uniform(-np.pi / 2 + MARGIN, np.pi / 2 - MARGIN),
            rng.uniform(-np.pi + MARGIN, np.pi - MARGIN))


def unit(v):
    return v / np.linalg.norm(v)


def main():
    print("# Reference values from tests/oops/math/geomref.py (NumPy %s); do not edit." % np.__version__)

    # Products A.B of general 4x4 matrices.
    for _ in range(12):
        a = rng.uniform(-3, 3, size=(4, 4))
        b = rng.uniform(-3, 3, size=(4, 4))
        emit("concat", a, b, a @ b)

    # Inversions: general matrices and affine ones, well conditioned, at
    # several scales (the inverse scales inversely).
    for i in range(16):
        while True:
            m = rng.uniform(-2, 2, size=(4, 4))
            if i % 2:
                m[3] = [0, 0, 0, 1]
            if np.linalg.cond(m) < 50:
                break
        m = m * [1.0, 1e-15, 1e12, 1e-100][i % 4]
        emit("invert", m, np.linalg.inv(m))

    # y-up frames: columns X, Y, Z = Ry(h).Rx(p).Rz(-b); the quaternion of
    # the frame.
    for _ in range(24):
        h, p, b = random_angles()
        r = ry(h) @ rx(p) @ rz(-b)
        emit("hpb", (h, p, b), r, quat_of(r))

    # Rotation by the angle a about the axis u turns by -a in the right-hand
    # sense; its quaternion is (u sin(-a/2), cos(-a/2)).
    for _ in range(12):
        u = unit(rng.normal(size=3))
        a = rng.uniform(-np.pi + MARGIN, np.pi - MARGIN)
        emit("axangle", u, (a,), rodrigues(u, -a))

    # Rotation of the unit vector a onto the unit vector b about a x b.
    for _ in range(12):
        a = unit(rng.normal(size=3))
        b = unit(rng.normal(size=3))
        n = unit(np.cross(a, b))
        emit("rot2v", a, b, rodrigues(n, np.arccos(np.clip(a @ b, -1, 1))))

    # Decomposed form: position, scale, angles, skew angle and skew
    # direction, and the matrix they describe.
    for _ in range(12):
        pos = rng.uniform(-10, 10, size=3)
        scale = rng.uniform(0.2, 5, size=3)
        if rng.uniform() < 0.3:
            scale[2] = -scale[2]  # a mirrored matrix
        h, p, b = random_angles()
        skew = rng.uniform(-1.2, 1.2)
        sh = rng.uniform(-np.pi + MARGIN, np.pi - MARGIN)
        sp = rng.uniform(-1.2, 1.2)
        r = ry(h) @ rx(p) @ rz(-b)
        x, y, z = r[:, 0], r[:, 1], r[:, 2]
        y_skewed = np.cos(skew) * y + np.sin(skew) * x
        d = np.array([np.sin(sh) * np.cos(sp), -np.sin(sp), np.cos(sh) * np.cos(sp)])
        w = d[0] * x + d[1] * y + d[2] * z
        m = np.eye(4)
        m[:3, 0] = scale[0] * x
        m[:3, 1] = scale[1] * y_skewed
        m[:3, 2] = scale[2] * w
        m[:3, 3] = pos
        emit("intui", pos, scale, (h, p, b), (skew, sh, sp), m)

    # z-up frames of the coordinate systems: columns X, Y, Z =
    # Rz(h).Ry(-p).Rx(b), and the same frame set relative to a reference
    # system R (columns R.axes . frame).
    for _ in range(16):
        h, p, b = random_angles()
        f = rz(h) @ ry(-p) @ rx(b)
        ref = random_rotation()
        emit("csangles", (h, p, b), f, ref, ref @ f)

    # Mapping points and systems: S with orthonormal axes (origin o, axes
    # the columns of B), and the same axes scaled for the extended mapping.
    for _ in range(12):
        o = rng.uniform(-5, 5, size=3)
        bas = random_rotation()
        lengths = rng.uniform(0.3, 4, size=3)
        q = rng.uniform(-5, 5, size=3)
        local = rng.uniform(-5, 5, size=3)
        c_orig = rng.uniform(-5, 5, size=3)
        c_axes = rng.uniform(-2, 2, size=(3, 3))  # columns hor, vert, norm of C
        emit("csmap", o, bas, lengths, q, local, c_orig, c_axes,
             np.linalg.solve(bas, q - o),
             np.linalg.solve(bas * lengths, q - o),
             bas @ local + o,
             np.linalg.solve(bas, c_axes),
             np.linalg.solve(bas, c_orig - o))


if __name__ == "__main__":
    sys.exit(main())
