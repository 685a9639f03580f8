#!/usr/bin/python3
"""imgtool fx on bad input: each case ends with its exit status (1 with the
reason on standard error, 2 for a wrong command line) and writes no picture;
settings at the ends of their ranges still render.

    test_fx_command.py IMGTOOL ROSE.ppm
"""
import os
import struct
import subprocess
import sys
import tempfile

IMGTOOL, ROSE = sys.argv[1], sys.argv[2]
failures = []


def run(d, args, status, error=None, raw_check=None):
    out, raw = os.path.join(d, "out.ppm"), os.path.join(d, "out.raw")
    for f in (out, raw):
        if os.path.exists(f):
            os.unlink(f)
    p = subprocess.run([IMGTOOL, "fx"] + args + ["--raw", raw], capture_output=True, text=True)
    what = " ".join(args)
    ok = p.returncode == status
    if error is not None:
        ok = ok and error in p.stderr
    if status:
        ok = ok and not os.path.exists(out)
    elif raw_check is not None:
        data = open(raw, "rb").read()
        ok = ok and raw_check(struct.unpack("<%dd" % (len(data) // 8), data))
    said = (p.stderr.strip().splitlines() or [""])[0]
    print(("ok   " if ok else "FAIL ") + what + (" -> %d %r" % (p.returncode, said)))
    if not ok:
        failures.append(what)


with tempfile.TemporaryDirectory() as d:
    small = os.path.join(d, "small.ppm")
    with open(small, "wb") as f:
        f.write(b"P6\n2 2\n255\n" + bytes(range(12)))
    numbers = os.path.join(d, "numbers.txt")
    with open(numbers, "w") as f:
        f.write("0.25 x\n")
    out = os.path.join(d, "out.ppm")
    all_ones = lambda v: len(v) == 70 * 46 * 3 and all(x == 1.0 for x in v)

    # The effects' own failures, reported through the error path.
    run(d, ["blur", "--layer", "Mask=" + small, "--threshold-channel", "Mask", ROSE, out], 1,
        "is 2 x 2, the image 70 x 46")
    run(d, ["blur", "--channel", "Depth", ROSE, out], 1, 'No channel "Depth"')
    run(d, ["blur", "--threshold-channel", "Depth", ROSE, out], 1, 'No channel "Depth"')
    run(d, ["dither", "--channel", "Depth", ROSE, out], 1, 'No channel "Depth"')
    run(d, ["edge", "--output", "Depth", ROSE, out], 1, 'No channel "Depth"')
    run(d, ["blur", os.path.join(d, "missing.ppm"), out], 1, "cannot load")
    run(d, ["dither", "--random", numbers, ROSE, out], 1, "cannot read the numbers")

    # A blur size outside 1 to 10 is clamped, and the size used is said.
    for size, used in (("0", "1"), ("-3", "1"), ("11", "10")):
        run(d, ["blur", "--size", size, ROSE, out], 0,
            "blur size %s is out of range: using %s" % (size, used))

    # Settings at the ends of their ranges.
    run(d, ["blur", "--size", "-2147483648", ROSE, out], 0)
    run(d, ["blur", "--size", "2147483647", ROSE, out], 0)
    run(d, ["dither", "--bits", "-2147483648,2147483647,0", ROSE, out], 0)
    run(d, ["edge", "--threshold", "nan", ROSE, out], 0, raw_check=all_ones)
    run(d, ["edge", "--threshold", "inf", ROSE, out], 0, raw_check=all_ones)

    # The glow's render inputs and layers.
    ramp = os.path.join(os.path.dirname(ROSE), "depthramp.ppm")
    ident = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"
    glow = ["glow", ROSE, out, "--layer", "Glow color=" + ROSE, "--layer", "Glow size=" + ramp,
            "--layer", "Depth=" + ramp]
    run(d, glow + ["--matrix", ident, "--measure", "1,1"], 1, "is missing")
    run(d, glow + ["--camera", ident, "--matrix", ident, "--measure", "1,1", "--q", "0"], 1,
        "not a positive number")
    run(d, glow + ["--camera", ident, "--matrix", ident, "--measure", "1,1", "--layer",
                   "Glow size=" + small], 1, "is 2 x 2, the image 70 x 46")
    run(d, ["fog", ROSE, out, "--min", "nan", "--layer", "Depth=" + ramp], 1, "must be numbers")
    run(d, ["fog", ROSE, out, "--min", "0"], 1, 'No channel "Depth"')
    run(d, ["saturation", ROSE, out, "--factor", "inf"], 1, "is not a number")
    run(d, ["saturation", ROSE, out, "--factor", "2"], 0)

    # Wrong command lines.
    for args in (["blur", "--size", "2147483648", ROSE, out],
                 ["dither", "--bits", "1,2", ROSE, out],
                 ["dither", "--bits", "1,2,3,4", ROSE, out],
                 ["edge", "--size", "2", ROSE, out],
                 ["sharpen", ROSE, out],
                 ["blur", "--layer", "=" + small, ROSE, out],
                 ["blur", ROSE],
                 ["glow", ROSE, out, "--camera", "1,2,3"],
                 ["glow", ROSE, out, "--matrix", ",".join(["1"] * 17)],
                 ["glow", ROSE, out, "--measure", "1"],
                 ["glow", ROSE, out, "--layer", "Depth=" + ramp + "*x"],
                 ["glow", ROSE, out, "--layer", "Depth=*2"],
                 ["fog", ROSE, out, "--fog-color", "1,2"],
                 ["saturation", ROSE, out, "--factor", "x"]):
        run(d, args, 2, "usage")

    # The effects are the render classes the plug-ins registered: without
    # the plug-ins there is none; with them the usage lists each with its
    # options.
    empty = os.path.join(d, "no-plugins")
    os.mkdir(empty)
    p = subprocess.run([IMGTOOL, "--plugins", empty, "fx", "blur", ROSE, out], capture_output=True,
                       text=True)
    ok = p.returncode == 2 and "usage" in p.stderr and "blur:" not in p.stderr
    p = subprocess.run([IMGTOOL, "fx", "sharpen", ROSE, out], capture_output=True, text=True)
    ok = ok and p.returncode == 2 and all(
        line in p.stderr for line in ("blur: [--size N] [--channel C] [--threshold-channel C]",
                                      "dither: [--bits N,N,N] [--channel C]",
                                      "edge: [--threshold X] [--input C] [--output C]"))
    print(("ok   " if ok else "FAIL ") + "effects found among the loaded plug-ins")
    if not ok:
        failures.append("effects found among the loaded plug-ins")

sys.exit(1 if failures else 0)
