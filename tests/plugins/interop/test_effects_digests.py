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
