#!/usr/bin/python3
"""FLC animations written through tools/imgtool, read by Pillow and ffmpeg.

Every frame is made of the palette's own cube colours, so that the colour
reduction leaves no error to diffuse and each pixel's index is known: red
and green levels r * 255 / 7 and blue b * 255 / 3, rounded, at index
r + 8 g + 64 b.  Pillow must give each frame's indices exactly; ffmpeg
widens the 6-bit palette as (c << 2) | (c >> 4), which gives back the cube
levels, so its RGB frames must equal the pictures written.

Run with Debian's python3 (it has Pillow): test_flc_interop.py IMGTOOL
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

IMGTOOL = None
WIDTH, HEIGHT = 301, 23  # wider than one skip packet, odd


def colour(index):
    r, g, b = index & 7, (index >> 3) & 7, index >> 6
    return (int(r * 255 / 7 + 0.5), int(g * 255 / 7 + 0.5), int(b * 255 / 3 + 0.5))


def frames():
    """Index frames: a first one, a few changes, none, all changed, one pixel."""
    rnd = random.Random(5)
    first = [rnd.randrange(256) for _ in range(WIDTH * HEIGHT)]
    changed = list(first)
    for i in rnd.sample(range(WIDTH * HEIGHT), 40):
        changed[i] = (changed[i] + 1 + rnd.randrange(255)) % 256
    whole = [(c + 1 + rnd.randrange(255)) % 256 for c in changed]
    last = list(whole)
    last[HEIGHT // 2 * WIDTH + WIDTH - 1] ^= 0x55
    return [first, changed, list(changed), whole, last]


def run(*args, **kw):
    return subprocess.run(args, check=True, stderr=subprocess.PIPE, **kw)


class FlcInterop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.frames = frames()
        names = []
        for n, f in enumerate(cls.frames):
            im = Image.new("RGB", (WIDTH, HEIGHT))
            im.putdata([colour(c) for c in f])
            names.append(os.path.join(cls.dir.name, "frame%d.ppm" % n))
            im.save(names[-1])
        cls.flc = os.path.join(cls.dir.name, "anim.flc")
        run(IMGTOOL, "save", "--format", "flc", "--fps", "2", *names, cls.flc)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_pillow_reads_every_frame_and_the_speed(self):
        im = Image.open(self.flc)
        self.assertEqual(im.size, (WIDTH, HEIGHT))
        self.assertEqual(im.n_frames, 5)
        self.assertEqual(im.info["duration"], 500)
        for n, want in enumerate(self.frames):
            im.seek(n)
            self.assertEqual(list(im.getdata()), want, "frame %d" % n)
        palette = im.getpalette()
        for i in range(256):
            self.assertEqual(tuple(palette[3 * i:3 * i + 3]), tuple(c >> 2 << 2 for c in colour(i)))

    def test_ffmpeg_decodes_every_frame(self):
        out = run("ffmpeg", "-v", "error", "-i", self.flc, "-f", "rawvideo", "-pix_fmt", "rgb24", "-",
                  stdout=subprocess.PIPE).stdout
        size = WIDTH * HEIGHT * 3
        self.assertEqual(len(out), 5 * size)
        for n, f in enumerate(self.frames):
            want = bytes(v for c in f for v in colour(c))
            self.assertEqual(out[n * size:(n + 1) * size], want, "frame %d" % n)

    def test_ffprobe_reads_the_rate(self):
        out = run("ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                  "stream=r_frame_rate,codec_name", "-of", "default=noprint_wrappers=1", self.flc,
                  stdout=subprocess.PIPE).stdout.decode()
        self.assertIn("codec_name=flic", out)
        self.assertIn("r_frame_rate=2/1", out)


if __name__ == "__main__":
    IMGTOOL = sys.argv.pop(1)
    unittest.main()
