#!/usr/bin/python3
"""Targa, PPM and Cineon files against independent readers and writers.

Ours read as ours by netpbm's tgatoppm, ImageMagick 6, Pillow and ffmpeg;
theirs (Pillow, ImageMagick, netpbm, ffmpeg) loaded as theirs by the
plug-ins, through tools/imgtool, which saves through the formats' output
settings as the host does.  ImageMagick 6 ignores the Targa origin: it
reads with -auto-orient and writes with -orient TopLeft.  It reads and
writes Cineon samples linearly once the colour space is set by hand (sRGB
reading, Log writing), and marks every Cineon channel black and white.

Run with Debian's python3 (it has Pillow): test_image_interop.py IMGTOOL
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

IMGTOOL = None
WIDTH, HEIGHT = 67, 23  # odd and not square, so that an origin or a row length shows


def reference():
    """Every byte value in every channel, alpha included."""
    im = Image.new("RGBA", (WIDTH, HEIGHT))
    im.putdata([(i % 256, (i * 7 + 85) % 256, (i * 13 + 170) % 256, (255 - i) % 256)
                for i in range(WIDTH * HEIGHT)])
    return im


def run(*args, stdin=None, stdout=None):
    subprocess.run(args, check=True, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)


class Interop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.ref = reference()
        self.rgb = self.ref.convert("RGB")
        self.ref.save(self.path("ref.png"))
        self.ref.save(self.path("ref.tga"))  # our tool's input, read through the loader list
        self.rgb.save(self.path("ref.ppm"))

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def ours(self, name, *options):
        """The reference saved through a plug-in."""
        run(IMGTOOL, "save", *options, self.path("ref.tga"), self.path(name))
        return self.path(name)

    def loaded(self, name):
        """A file loaded through the plug-ins: its colour and alpha pixels."""
        out, alpha = self.path(name + ".out.ppm"), self.path(name + ".out.pgm")
        run(IMGTOOL, "load", self.path(name), out, "--alpha", alpha)
        return list(Image.open(out).getdata()), list(Image.open(alpha).getdata())

    def assertPixels(self, got, want, what):
        self.assertEqual(len(got), len(want), what)
        bad = [i for i, (g, w) in enumerate(zip(got, want)) if g != w]
        self.assertFalse(bad, "%s: %d pixels differ, the first at %s" % (what, len(bad), bad[:1]))

    def rgba_of_raw(self, data):
        return [tuple(data[i:i + 4]) for i in range(0, len(data), 4)]

    def test_our_targa_files_read_by_others(self):
        want_rgba = list(self.ref.getdata())
        want_rgb = list(self.rgb.getdata())
        want_alpha = [p[3] for p in want_rgba]
        for depth, options in ((32, ("--format", "tga", "--alpha")), (24, ("--format", "tga"))):
            with self.subTest(depth=depth):
                f = self.ours("ours%d.tga" % depth, *options)
                with open(f, "rb") as t:
                    header = t.read(18)
                self.assertEqual(header[16], depth)
                self.assertEqual(header[17], 0x20)
                self.assertEqual(os.path.getsize(f), 18 + WIDTH * HEIGHT * depth // 8)
                # netpbm
                with open(self.path("tgatoppm.ppm"), "wb") as out:
                    run("tgatoppm", "-alphaout=" + self.path("alpha.pgm"), f, stdout=out)
                self.assertPixels(list(Image.open(self.path("tgatoppm.ppm")).getdata()), want_rgb,
                                  "tgatoppm")
                if depth == 32:
                    self.assertPixels(list(Image.open(self.path("alpha.pgm")).getdata()),
                                      want_alpha, "tgatoppm -alphaout")
                # ImageMagick 6
                run("convert-im6.q16", f, "-auto-orient", self.path("im.png"))
                mode = "RGBA" if depth == 32 else "RGB"
                self.assertPixels(list(Image.open(self.path("im.png")).convert(mode).getdata()),
                                  want_rgba if depth == 32 else want_rgb, "ImageMagick")
                # Pillow
                self.assertPixels(list(Image.open(f).convert(mode).getdata()),
                                  want_rgba if depth == 32 else want_rgb, "Pillow")
                # ffmpeg
                run("ffmpeg", "-loglevel", "error", "-y", "-i", f, "-f", "rawvideo",
                    "-pix_fmt", "rgba", self.path("ff.rgba"))
                with open(self.path("ff.rgba"), "rb") as raw:
                    got = self.rgba_of_raw(raw.read())
                self.assertPixels(got, want_rgba if depth == 32 else
                                  [p[:3] + (255,) for p in want_rgba], "ffmpeg")

    def test_our_ppm_files_read_by_others(self):
        want = list(self.rgb.getdata())
        for name, options in (("p6.ppm", ("--format", "ppm", "--p6")),
                              ("p3.ppm", ("--format", "ppm", "--p3"))):
            with self.subTest(name=name):
                f = self.ours(name, *options)
                with open(self.path("netpbm.ppm"), "wb") as out:
                    run("pnmtopnm", f, stdout=out)
                self.assertPixels(list(Image.open(self.path("netpbm.ppm")).getdata()), want,
                                  "netpbm")
                run("convert-im6.q16", f, self.path("im.png"))
                self.assertPixels(list(Image.open(self.path("im.png")).convert("RGB").getdata()),
                                  want, "ImageMagick")
                self.assertPixels(list(Image.open(f).convert("RGB").getdata()), want, "Pillow")
                run("ffmpeg", "-loglevel", "error", "-y", "-i", f, "-f", "rawvideo",
                    "-pix_fmt", "rgb24", self.path("ff.rgb"))
                with open(self.path("ff.rgb"), "rb") as raw:
                    data = raw.read()
                self.assertPixels([tuple(data[i:i + 3]) for i in range(0, len(data), 3)], want,
                                  "ffmpeg")

    def test_a_large_text_ppm_reads_the_same_elsewhere(self):
        """Lines of at most 70 characters: netpbm and ImageMagick read every
        sample.  Pillow's reader of the text form (10.x) keeps a number cut
        at the end of one 1 MiB block for every later block that ends in
        white space, so it misreads any text file of several blocks,
        netpbm's own among them; it reads the small ones of the tests above."""
        size = 2048
        data = bytes((i * 7 + (i >> 11) * 3) % 256 for i in range(size * size * 3))
        Image.frombytes("RGB", (size, size), data).save(self.path("big.ppm"))
        run(IMGTOOL, "save", "--format", "ppm", "--p3", self.path("big.ppm"), self.path("big3.ppm"))
        with open(self.path("big3.ppm"), "rb") as f:
            lines = f.read().split(b"\n")
        self.assertLessEqual(max(len(line) for line in lines), 70)
        with open(self.path("netpbm.ppm"), "wb") as out:
            run("pnmtopnm", self.path("big3.ppm"), stdout=out)
        with Image.open(self.path("netpbm.ppm")) as im:
            self.assertEqual(im.tobytes(), data, "netpbm")
        run("convert-im6.q16", self.path("big3.ppm"), "-depth", "8", "rgb:" + self.path("im.rgb"))
        with open(self.path("im.rgb"), "rb") as f:
            self.assertEqual(f.read(), data, "ImageMagick")

    def test_files_of_others_load_as_theirs(self):
        ref, rgb = self.ref, self.rgb
        ref.save(self.path("pil_raw.tga"))
        ref.save(self.path("pil_raw_top.tga"), orientation=1)
        ref.save(self.path("pil_rle.tga"), compression="tga_rle")
        ref.save(self.path("pil_rle_top.tga"), compression="tga_rle", orientation=1)
        rgb.save(self.path("pil_rle24.tga"), compression="tga_rle")
        png, ppm = self.path("ref.png"), self.path("ref.ppm")
        run("convert-im6.q16", png, "-orient", "TopLeft", self.path("im.tga"))
        run("convert-im6.q16", png, "-orient", "TopLeft", "-compress", "RLE", self.path("im_rle.tga"))
        run("convert-im6.q16", png, "-alpha", "off", self.path("im.ppm"))
        with open(ppm, "rb") as i, open(self.path("pamtotga.tga"), "wb") as o:
            run("pamtotga", "-rgb", stdin=i, stdout=o)
        with open(self.path("pnm6.ppm"), "wb") as o:
            run("pnmtopnm", ppm, stdout=o)
        with open(self.path("pnm3.ppm"), "wb") as o:
            run("pnmtopnm", "-plain", ppm, stdout=o)
        run("ffmpeg", "-loglevel", "error", "-y", "-i", png, self.path("ff.tga"))
        run("ffmpeg", "-loglevel", "error", "-y", "-i", png, "-pix_fmt", "rgb24", self.path("ff.ppm"))

        want_rgb = list(rgb.getdata())
        want_alpha = [p[3] for p in ref.getdata()]
        opaque = [255] * len(want_alpha)
        cases = {"pil_raw.tga": want_alpha, "pil_raw_top.tga": want_alpha,
                 "pil_rle.tga": want_alpha, "pil_rle_top.tga": want_alpha,
                 "pil_rle24.tga": opaque, "im.tga": want_alpha, "im_rle.tga": want_alpha,
                 "im.ppm": opaque, "pamtotga.tga": opaque, "pnm6.ppm": opaque,
                 "pnm3.ppm": opaque, "ff.tga": want_alpha, "ff.ppm": opaque}
        for name, alpha in cases.items():
            with self.subTest(name=name):
                got_rgb, got_alpha = self.loaded(name)
                self.assertPixels(got_rgb, want_rgb, name)
                self.assertPixels(got_alpha, alpha, name + " alpha")

    def test_a_named_pamtotga_file_carries_an_id_and_no_loader_takes_it(self):
        with open(self.path("named.tga"), "wb") as o:
            run("pamtotga", "-rgb", self.path("ref.ppm"), stdout=o)
        with open(self.path("named.tga"), "rb") as t:
            self.assertNotEqual(t.read(1), b"\0", "an image ID")
        result = subprocess.run([IMGTOOL, "load", self.path("named.tga"), self.path("x.ppm")],
                                stderr=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot load %s: No image loader recognises the file\n" % self.path("named.tga"),
                      result.stderr)


    # What the image data base and the Cineon class make of a byte at 10
    # bits (its 12-bit value, cut), and of a 10-bit sample when loading.
    @staticmethod
    def ten_bits(v):
        return ((2 * v * 4095 + 255) // 510) >> 2

    @staticmethod
    def byte_of_ten_bits(s):
        return (2 * (s << 2) * 255 + 4095) // 8190

    def im_samples16(self, f):
        """A Cineon file as ImageMagick reads it: 16-bit samples, linear."""
        raw = self.path("im16.rgb")
        run("convert-im6.q16", f, "-set", "colorspace", "sRGB", "-depth", "16", "-endian", "MSB",
            "rgb:" + raw)
        with open(raw, "rb") as r:
            data = r.read()
        return [struct.unpack(">3H", data[i:i + 6]) for i in range(0, len(data), 6)]

    def test_our_cineon_files_read_by_imagemagick(self):
        f = self.ours("ours10.cin", "--format", "cin", "--bits", "10")
        with open(f, "rb") as c:
            data = c.read()
        self.assertEqual(len(data), 3848 + 4 * WIDTH * HEIGHT)
        self.assertEqual(data[:4], b"\x80\x2a\x5f\xd7")
        self.assertEqual(struct.unpack(">I", data[20:24])[0], len(data))
        want = [tuple(round(self.ten_bits(v) * 65535 / 1023) for v in p) for p in self.rgb.getdata()]
        self.assertPixels(self.im_samples16(f), want, "ImageMagick")

    def test_cineon_files_of_imagemagick_load_as_theirs(self):
        f = self.path("im.cin")
        run("convert-im6.q16", self.path("ref.png"), "-alpha", "off", "-set", "colorspace", "Log",
            "-depth", "10", f)
        theirs = [tuple(round(v * 1023 / 65535) for v in p) for p in self.im_samples16(f)]
        for k, group in enumerate(("-1", "-2", "-3")):
            with self.subTest(group=group):
                out = self.path("group.ppm")
                run(IMGTOOL, "load", f, out, "--group", group)
                got = [p[0] for p in Image.open(out).getdata()]
                self.assertPixels(got, [self.byte_of_ten_bits(p[k]) for p in theirs], "group " + group)

    @staticmethod
    def cineon_samples(data):
        """The samples of a Cineon file of pixel-interleaved channels, as its
        header lays them out: the packing code's word (8, 16 or 32 bits),
        samples from the most significant bit down, a new word for each
        pixel unless the code's bit 7 (continuous) is set, for each row, and
        for a sample that does not fit; rows of pixels of channel tuples."""
        off = struct.unpack(">I", data[4:8])[0]
        channels = data[193]
        bits = [data[196 + 28 * k + 2] for k in range(channels)]
        width, height = struct.unpack(">II", data[200:208])
        packing = data[681]
        word_bits = {1: 8, 2: 8, 3: 16, 4: 16, 5: 32, 6: 32}[packing & 0x7F]
        continuous = packing & 0x80
        step = word_bits // 8
        pos, rows = off, []
        for _ in range(height):
            row, used, word = [], word_bits, 0
            for _ in range(width):
                if not continuous:
                    used = word_bits
                pixel = []
                for b in bits:
                    if used + b > word_bits:
                        word = int.from_bytes(data[pos:pos + step], "big")
                        if pos + step > len(data):
                            raise ValueError("the data ends before its rows")
                        pos, used = pos + step, 0
                    pixel.append((word >> (word_bits - used - b)) & ((1 << b) - 1))
                    used += b
                row.append(tuple(pixel))
            rows.append(row)
        return rows

    def test_our_8_and_16_bit_cineon_files_hold_what_their_headers_declare(self):
        """Three channels of 8 or 16 bits in 32-bit words, a pixel a word or
        two (packing 5).  ImageMagick 6 reads such files wrongly: it takes
        the samples as run on, whatever the packing says (10 bits, a pixel
        to a word either way, it reads right)."""
        for bits in (8, 16):
            with self.subTest(bits=bits):
                f = self.ours("ours%d.cin" % bits, "--format", "cin", "--bits", str(bits))
                with open(f, "rb") as c:
                    data = c.read()
                self.assertEqual(data[681], 5)
                self.assertEqual(len(data), 3848 + WIDTH * HEIGHT * 4 * (1 if bits == 8 else 2))
                got = [p for row in self.cineon_samples(data) for p in row]
                scale = (lambda v: v) if bits == 8 else (lambda v: v * 257)
                self.assertPixels(got, [tuple(scale(v) for v in p) for p in self.rgb.getdata()],
                                  "the samples as the header lays them out")

    def test_imagemagick_8_and_16_bit_cineon_files_contradict_their_headers(self):
        """ImageMagick 6 declares packing 5 (32-bit words, a new word for
        each pixel) at every depth, but at 8 bits it writes the bytes run on
        with each row padded to 32 bits (packing 133), and at 16 bits one
        16-bit word a sample (packing 3).  Such a file is refused; with the
        one byte that declares the packing mended it loads as theirs."""
        for bits, holds in ((8, 133), (16, 3)):
            with self.subTest(bits=bits):
                f = self.path("im%d.cin" % bits)
                run("convert-im6.q16", self.path("ref.png"), "-alpha", "off", "-set", "colorspace",
                    "Log", "-depth", str(bits), f)
                result = subprocess.run([IMGTOOL, "load", f, self.path("x.ppm")],
                                        stderr=subprocess.PIPE, text=True)
                self.assertEqual(result.returncode, 1)
                self.assertIn("cannot load %s: The Cineon file seems to be corrupted" % f,
                              result.stderr)
                with open(f, "rb") as c:
                    data = bytearray(c.read())
                self.assertEqual(data[681], 5, "what ImageMagick declares")
                data[681] = holds
                with open(self.path("mended.cin"), "wb") as c:
                    c.write(data)
                theirs = self.im_samples16(f)  # ImageMagick reading its own file
                for k, group in enumerate(("-1", "-2", "-3")):
                    run(IMGTOOL, "load", self.path("mended.cin"), self.path("g.ppm"), "--group", group)
                    got = [p[0] for p in Image.open(self.path("g.ppm")).getdata()]
                    want = [round(p[k] * 255 / 65535) for p in theirs]
                    bad = [i for i, (g, w) in enumerate(zip(got, want)) if abs(g - w) > 1]
                    self.assertEqual(len(got), len(want))
                    self.assertFalse(bad, "group %s: %d samples differ by more than 1" % (group, len(bad)))

    def test_pictures_come_back_through_cineon(self):
        want_rgb = list(self.rgb.getdata())
        want_alpha = [p[3] for p in self.ref.getdata()]
        for bits in ("8", "10", "12", "16"):
            with self.subTest(bits=bits):
                f = self.ours("trip.cin", "--format", "cin", "--bits", bits, "--colour", "1", "--bw", "1")
                run(IMGTOOL, "load", f, self.path("trip.ppm"))
                self.assertPixels(list(Image.open(self.path("trip.ppm")).getdata()), want_rgb, "colour")
                run(IMGTOOL, "load", f, self.path("trip_bw.ppm"), "--group", "-1")
                got = [p[0] for p in Image.open(self.path("trip_bw.ppm")).getdata()]
                self.assertPixels(got, want_alpha, "black and white")


if __name__ == "__main__":
    IMGTOOL = sys.argv.pop(1)
    unittest.main()
