#!/usr/bin/python3
"""ILBM pictures written by netpbm's ppmtoilbm, loaded through the plug-ins.

Each picture is loaded by tools/imgtool through the image loader list and
must give the pixels that netpbm's ilbmtoppm reads from the same file.
Hold-and-modify components are compared at their own bits: ours are
c << (8 - bits), the reference's are reduced to the same bits (the two
decoders scale the bits below differently).

Run with Debian's python3 (it has Pillow): test_ilbm_interop.py IMGTOOL
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

IMGTOOL = None
WIDTH, HEIGHT = 53, 19  # odd and not a multiple of 16, so that padding shows


def run(*args, stdout=None):
    subprocess.run(args, check=True, stdout=stdout, stderr=subprocess.PIPE)


def picture(colours):
    """A picture of at most `colours` colours (any colour when 0)."""
    rnd = random.Random(colours + 1)
    palette = [tuple(rnd.randrange(256) for _ in range(3)) for _ in range(colours)]
    im = Image.new("RGB", (WIDTH, HEIGHT))
    im.putdata([palette[rnd.randrange(colours)] if colours else
                tuple(rnd.randrange(256) for _ in range(3)) for _ in range(WIDTH * HEIGHT)])
    return im


class IlbmInterop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def both(self, im, *options):
        """The picture written by ppmtoilbm with options, then read by
        ilbmtoppm and by our plug-in: (reference pixels, our pixels)."""
        im.save(self.path("in.ppm"))
        ilbm = self.path("pic.ilbm")
        with open(ilbm, "wb") as out:
            run("ppmtoilbm", "-quiet", *options, self.path("in.ppm"), stdout=out)
        with open(self.path("ref.ppm"), "wb") as out:
            run("ilbmtoppm", "-quiet", ilbm, stdout=out)
        run(IMGTOOL, "load", ilbm, self.path("ours.ppm"))
        ref, ours = Image.open(self.path("ref.ppm")), Image.open(self.path("ours.ppm"))
        self.assertEqual(ours.size, ref.size)
        return list(ref.getdata()), list(ours.getdata())

    def assertPixels(self, got, want, what):
        self.assertEqual(len(got), len(want), what)
        bad = [i for i, (g, w) in enumerate(zip(got, want)) if g != w]
        self.assertFalse(bad, "%s: %d pixels differ, the first at %s: %s, the reference %s" %
                         (what, len(bad), bad[:1], got[bad[0]] if bad else None,
                          want[bad[0]] if bad else None))

    def test_palette_pictures(self):
        im = picture(12)
        for options in ((), ("-cmethod", "none"), ("-fixplanes", "8")):
            with self.subTest(options=options):
                ref, ours = self.both(im, *options)
                self.assertPixels(ours, ref, " ".join(options) or "ByteRun1")
                self.assertPixels(ours, list(im.getdata()), "the source")

    def test_hold_and_modify(self):
        im = picture(0)
        for option, bits in (("-ham6", 4), ("-ham8", 6)):
            with self.subTest(option=option):
                ref, ours = self.both(im, option, "-hamforce")
                shift = 8 - bits
                reduced = [tuple(c >> shift << shift for c in p) for p in ref]
                self.assertPixels(ours, reduced, option)

    def test_24_planes(self):
        im = picture(0)
        ref, ours = self.both(im, "-24force")
        self.assertPixels(ours, ref, "-24force")
        self.assertPixels(ours, list(im.getdata()), "the source")

    def test_mask_plane(self):
        mask = Image.new("1", (WIDTH, HEIGHT))
        mask.putdata([(x * 7 + y * 3) % 5 < 2 for y in range(HEIGHT) for x in range(WIDTH)])
        mask.save(self.path("mask.pbm"))
        ref, ours = self.both(picture(6), "-maskfile", self.path("mask.pbm"),
                              "-mmethod", "maskplane")
        with open(self.path("pic.ilbm"), "rb") as f:
            self.assertEqual(f.read(30)[29], 1, "a mask plane follows the planes")
        self.assertPixels(ours, ref, "mask plane")


if __name__ == "__main__":
    IMGTOOL = sys.argv.pop(1)
    unittest.main()
