#!/usr/bin/python3
"""The doubles that the render effects make of the rose picture, by their
SHA-256: the same in every build (plain and sanitizer, any optimisation),
since every sum is taken in one order and nothing is contracted.

    test_effects_digests.py IMGTOOL ROSE.ppm [--print]
"""
import hashlib
import os
import subprocess
import sys
import tempfile

IMGTOOL, ROSE = sys.argv[1], sys.argv[2]
FIXTURES = os.path.dirname(ROSE)
MASK = os.path.join(FIXTURES, "glowmask.ppm")
RAMP = os.path.join(FIXTURES, "depthramp.ppm")
IDENTITY = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"
GLOW = ["glow", "--layer", "Glow color=" + ROSE, "--layer", "Glow size=" + MASK + "*.02",
        "--layer", "Depth=" + RAMP, "--camera", IDENTITY, "--matrix", IDENTITY, "--measure", "1,1"]
PRINT = "--print" in sys.argv[3:]

CASES = [
    ("blur 1", ["blur", "--size", "1"]),
    ("blur 2", ["blur", "--size", "2"]),
    ("blur 10", ["blur", "--size", "10"]),
    ("masked blur 4", ["blur", "--size", "4", "--layer", "Mask=" + ROSE, "--threshold-channel",
                       "Mask", "--threshold", "0.5"]),
    ("dither 8,8,8", ["dither", "--bits", "8,8,8"]),
    ("dither 1,2,3", ["dither", "--bits", "1,2,3"]),
    ("edge .05 in place", ["edge", "--threshold", "0.05"]),
    ("edge .05 into a zero layer", ["edge", "--threshold", "0.05", "--layer", "Edges", "--output",
                                    "Edges"]),
    ("glow flat", GLOW + ["--flat", "--strength", "1"]),
    ("glow by depth", GLOW + ["--strength", "0.7", "--accuracy", "0.5", "--q", "1.5"]),
    ("fog", ["fog", "--layer", "Depth=" + RAMP + "*10", "--fog-color", "1,0.5,0", "--min", "1",
             "--max", "8", "--saturation", "0.8"]),
    ("saturation 0", ["saturation", "--factor", "0"]),
    ("saturation .3", ["saturation", "--factor", "0.3"]),
    ("saturation 1", ["saturation", "--factor", "1"]),
]

# Dithering draws KxRandom's own sequence from its seed.
DIGESTS = {
    "blur 1": "96f9fdd8b54105eb74469987976ca41e4fbacc89ea4e77fd63a4fe4fc251f331",
    "blur 2": "cb8494fd1a08560687ff9bb755a3ccb70ae502b46ee2bad040be9c753869c8f7",
    "blur 10": "2f56574a0b26986bb92010f686f488c2a6b61c2f9245ae88022296440d06e639",
    "masked blur 4": "54cea7ff849e34f4858da12683468eea39e0b3ff8d7007db38a2636f837a0021",
    "dither 8,8,8": "ec541689bc93831ab0f90052011f377e2b51babfd9d84fd0bfec5d06b9d677b2",
    "dither 1,2,3": "1c4566d6dae1a376bdeaab2d1a4c6640fd2534025334a6b715f105b0852eb974",
    "edge .05 in place": "bca3cec061596817e8b9b35a1728448ad066c66f97b3ab015ae5b9754804cbf6",
    "edge .05 into a zero layer": "fc6e8284f25cdf8897a0063d922752a167f66bc4afdb019fd776e0dfd2f03249",
    "glow flat": "bc53f01b0ff434688ae45a1358721be4c6f145d2f169e662bc1a48cb54e14088",
    "glow by depth": "7ec3a54d69ea338da507926323d554df23c935b89160eb2be848146e7283fe41",
    "fog": "20c2a98561e5f2f59c354f03f90eb697c51272a45a78ae76e48056f308c96ee3",
    "saturation 0": "83919ade15cf3aea0c2f584d354b3ad096fec122b0b9f03c976db4d498639f28",
    "saturation .3": "590108937aa9f73327571b60950d1d69f244490f7bf8c4eda134da29f270c654",
    "saturation 1": "5c35035c2d4e3bfa842bcf3785b4394a7643c34f57a2096525805820c9fdbbb2",
}

failures = []
with tempfile.TemporaryDirectory() as d:
    for name, args in CASES:
        raw = os.path.join(d, "out.raw")
        subprocess.run([IMGTOOL, "fx"] + args + [ROSE, os.path.join(d, "out.ppm"), "--raw", raw],
                       check=True)
        digest = hashlib.sha256(open(raw, "rb").read()).hexdigest()
        if PRINT:
            print('    "%s": "%s",' % (name, digest))
            continue
        ok = DIGESTS.get(name) == digest
        print(("ok   " if ok else "FAIL ") + name + " " + digest)
        if not ok:
            failures.append(name)
sys.exit(1 if failures else 0)
