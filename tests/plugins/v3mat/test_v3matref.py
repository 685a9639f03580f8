#!/usr/bin/env python3
"""The committed reference table is what the script computes now."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as d:
    out = os.path.join(d, "v3matref.txt")
    subprocess.run([sys.executable, os.path.join(here, "v3matref.py"), out], check=True)
    with open(out) as a, open(os.path.join(here, "v3matref.txt")) as b:
        if a.read() != b.read():
            sys.exit("v3matref.txt differs from what v3matref.py computes")
