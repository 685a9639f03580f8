#!/usr/bin/python3
"""The committed colour-conversion table is what hslref.py computes now."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as d:
    out = os.path.join(d, "hslref.txt")
    subprocess.run([sys.executable, os.path.join(here, "hslref.py"), out], check=True)
    with open(out) as a, open(os.path.join(here, "hslref.txt")) as b:
        if a.read() != b.read():
            sys.exit("hslref.txt differs from what hslref.py computes")
print("ok   hslref.txt")
