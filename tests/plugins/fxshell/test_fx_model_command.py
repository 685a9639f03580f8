#!/usr/bin/python3
"""imgtool fx --model: a stored effect model renders the rose as the effect
made directly with the same settings does, to the bit; a model that cannot
be read, and options the model does not take, fail.

    test_fx_model_command.py IMGTOOL ROSE.ppm DEPTHRAMP.ppm MODELS
"""
import hashlib
import os
import subprocess
import sys
import tempfile

IMGTOOL, ROSE, RAMP, MODELS = sys.argv[1:5]
failures = []


def imgtool(args):
    return subprocess.run([IMGTOOL, "fx"] + args, capture_output=True, text=True)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def check(what, ok, said=""):
    print(("ok   " if ok else "FAIL ") + what + ((" -> " + said) if said else ""))
    if not ok:
        failures.append(what)


# Each fresh model's settings, as the effect's own options.
SAME = [
    ("blur.obj", ["blur"]),
    ("dithering.obj", ["dither", "--bits", "8,8,8", "--channel", "Color"]),
    ("edge.obj", ["edge", "--threshold", "0.1", "--input", "Color", "--output", "Color"]),
    ("saturation.obj", ["saturation", "--factor", "1"]),
    ("saturation-v0.obj", ["saturation", "--factor", "0.8"]),
    ("fog.obj", ["fog", "--fog-color", "0,0,0", "--min", "0.1", "--max", "10",
                 "--saturation", "1"]),
]

with tempfile.TemporaryDirectory() as d:
    depth = ["--layer", "Depth=" + RAMP + "*10"]
    for model, direct in SAME:
        layers = depth if direct[0] == "fog" else []
        a, b = os.path.join(d, "model.raw"), os.path.join(d, "direct.raw")
        p = imgtool(["--model", os.path.join(MODELS, model), ROSE, os.path.join(d, "m.ppm"),
                     "--raw", a] + layers)
        q = imgtool([direct[0], ROSE, os.path.join(d, "d.ppm"), "--raw", b] + direct[1:] + layers)
        ok = p.returncode == 0 and q.returncode == 0 and digest(a) == digest(b)
        check(model + " as " + " ".join(direct), ok, (p.stderr + q.stderr).strip())

    out = os.path.join(d, "out.ppm")
    cut = os.path.join(d, "cut.obj")
    with open(os.path.join(MODELS, "blur.obj"), "rb") as f:
        data = f.read()
    with open(cut, "wb") as f:
        f.write(data[:-3])
    for args, status, error in (
        (["--model", os.path.join(d, "missing.obj"), ROSE, out], 1, "cannot open the model"),
        (["--model", cut, ROSE, out], 1, "cannot load the model"),
        (["--model", os.path.join(MODELS, "blur.obj"), ROSE, out, "--size", "3"], 2, "usage"),
        (["--model"], 2, "usage"),
    ):
        if os.path.exists(out):
            os.unlink(out)
        p = imgtool(args)
        ok = p.returncode == status and error in p.stderr and not os.path.exists(out)
        check(" ".join(args[2:] if len(args) > 2 else args), ok,
              "%d %r" % (p.returncode, (p.stderr.strip().splitlines() or [""])[0]))

if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
