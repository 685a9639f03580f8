#!/usr/bin/python3
"""The tools as a user meets them: --help, a wrong command line, and
failures that name the file and the reason on standard error, never on
standard output.

    test_tool_commands.py IMGTOOL SCENETOOL FONTTOOL V3FIXTURES FONT
"""
import os
import subprocess
import sys
import tempfile
import unittest

IMGTOOL = SCENETOOL = FONTTOOL = V3FIXTURES = FONT = None


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace")


class Tools(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def assertFailure(self, result, status, *texts):
        self.assertEqual(result.returncode, status, result.stderr)
        self.assertEqual(result.stdout, "", "a failure prints nothing on standard output")
        for text in texts:
            self.assertIn(text, result.stderr)

    def test_help_explains_every_command_and_option(self):
        words = {
            IMGTOOL: ["load", "save", "fx", "--group", "-1 to -8", "--colour", "--bw", "--p3",
                      "--max", "1 to 255", "--bits", "--fps", "--size", "1 to 10", "clamped",
                      "dither", "default", "Exit status"],
            SCENETOOL: ["import", "--replace", "--plugins", "standard error", "Exit status"],
            FONTTOOL: ["--store", "UTF-8", "above 255", "Exit status"],
        }
        for tool, expected in words.items():
            with self.subTest(tool=os.path.basename(tool)):
                r = run(tool, "--help")
                self.assertEqual(r.returncode, 0)
                self.assertEqual(r.stderr, "")
                for w in expected:
                    self.assertIn(w, r.stdout)

    def test_a_wrong_command_line_gives_the_usage(self):
        for args in ((IMGTOOL, "--bogus"), (IMGTOOL, "load", "a"), (IMGTOOL, "load", "a", "b", "--group", "0"),
                     (SCENETOOL, "--bogus"), (SCENETOOL, "import"), (FONTTOOL, "--bogus", "x"),
                     (FONTTOOL,)):
            with self.subTest(args=args[1:]):
                self.assertFailure(run(*args), 2, "usage:")

    def test_imgtool_load_names_the_file_and_why_it_does_not_load(self):
        cineon_cut = b"\x80\x2a\x5f\xd7" + bytes(200)  # the magic, then a header cut short
        cases = [
            ("cut.ppm", b"P6 4 4 255\n" + bytes(10), "The PPM file seems to be corrupted"),
            ("deep.ppm", b"P6 1 1 65535\n" + bytes(6), "The PPM file seems to be corrupted"),
            # A Targa header with an image ID is not one the Targa reader takes.
            ("named.tga", bytes([4, 0, 2]) + bytes(9) + bytes([1, 0, 1, 0, 24, 0x20]) + b"name" +
             bytes(3), "No image loader recognises the file"),
            ("cut.cin", cineon_cut, "The Cineon file seems to be corrupted"),
            # A FORM ILBM whose length is more than the file holds.
            ("cut.ilbm", b"FORM\0\0\x10\0ILBMBMHD\0\0\0\x14" + bytes(8),
             "The IFF file seems to be corrupted"),
            ("random.bin", bytes((i * 73 + 41) % 256 for i in range(300)),
             "No image loader recognises the file"),
            ("empty", b"", "No image loader recognises the file"),
        ]
        names = [(self.write(name, data), text) for name, data, text in cases]
        os.mkdir(self.path("folder"))
        names += [(self.path("folder"), "Can not open a directory"),
                  (self.path("missing.ppm"), "No such file or directory")]
        for name, text in names:
            with self.subTest(file=os.path.basename(name)):
                r = run(IMGTOOL, "load", name, self.path("out.ppm"))
                self.assertFailure(r, 1, "imgtool: cannot load %s: %s\n" % (name, text))
                self.assertFalse(os.path.exists(self.path("out.ppm")))

    def test_imgtool_names_an_output_it_cannot_write(self):
        good = self.write("good.ppm", b"P6 1 1 255\n\x01\x02\x03")
        out = self.path("nowhere/out.ppm")
        self.assertFailure(run(IMGTOOL, "load", good, out), 1,
                           "imgtool: cannot write %s: No such file or directory" % out)
        r = run(IMGTOOL, "save", "--format", "tga", good, out)
        self.assertFailure(r, 1, out, "No such file or directory")
        if os.geteuid() != 0:  # the superuser writes anywhere
            os.mkdir(self.path("locked"), 0o500)
            out = self.path("locked/out.ppm")
            self.assertFailure(run(IMGTOOL, "load", good, out), 1,
                               "imgtool: cannot write %s: Permission denied" % out)

    def test_imgtool_refuses_a_byte_form_maximum_above_255(self):
        good = self.write("good.ppm", b"P6 1 1 255\n\x01\x02\x03")
        for args in (("--p6", "--max", "1000"), ("--max", "256")):
            with self.subTest(args=args):
                r = run(IMGTOOL, "save", "--format", "ppm", *args, good, self.path("out.ppm"))
                self.assertFailure(r, 2, "a P6 file's maximum is 1 to 255")
                self.assertFalse(os.path.exists(self.path("out.ppm")))
        r = run(IMGTOOL, "save", "--format", "ppm", "--p3", "--max", "1000", good, self.path("out.ppm"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("out.ppm"), "rb") as f:
            self.assertEqual(f.read().split(b"\n")[0], b"P3 1 1 1000")

    def test_scenetool_errors_go_to_standard_error(self):
        missing = self.path("missing.v3")
        r = run(SCENETOOL, "import", missing)
        self.assertEqual(r.returncode, 1)
        self.assertIn("result: no reader", r.stdout)
        self.assertEqual(r.stderr, "scenetool: cannot open %s: No such file or directory\n" % missing)
        r = run(SCENETOOL, "import", self.dir.name)
        self.assertEqual(r.stderr, "scenetool: cannot open %s: Can not open a directory\n" % self.dir.name)
        other = self.write("other.bin", b"not a scene at all")
        self.assertEqual(run(SCENETOOL, "import", other).stderr, "scenetool: no reader takes %s\n" % other)
        # A scene cut short: its reader recognised it and says it is damaged.
        with open(os.path.join(V3FIXTURES, "nested_levels.be.v3"), "rb") as f:
            cut = self.write("cut.v3", f.read()[:40])
        r = run(SCENETOOL, "import", cut)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "scenetool: %s file is corrupted\n" % cut)
        self.assertNotIn("no reader", r.stderr)

    def test_fonttool_takes_utf8_and_names_what_it_cannot_use(self):
        r = run(FONTTOOL, FONT, "é€A")
        self.assertEqual(r.returncode, 0, r.stderr)
        codes = [line.split()[1] for line in r.stdout.splitlines() if line.startswith("char ")]
        self.assertEqual(codes, ["233", "65"], "é one character, the euro sign skipped")
        self.assertIn("character U+20AC is above 255: skipped", r.stderr)
        missing = self.path("missing.ttf")
        self.assertFailure(run(FONTTOOL, missing, "A"), 1,
                           "fonttool: cannot open %s: No such file or directory" % missing)
        out = self.path("nowhere/outline.obj")
        self.assertFailure(run(FONTTOOL, "--store", FONT, "A", out), 1,
                           "fonttool: cannot write %s: No such file or directory" % out)


if __name__ == "__main__":
    IMGTOOL, SCENETOOL, FONTTOOL, V3FIXTURES, FONT = sys.argv[1:6]
    del sys.argv[1:6]
    unittest.main()
