#!/usr/bin/python3
"""Special files as input through every tool that reads one: a FIFO with no
writer, a character device, a socket and a folder are each refused at once
(a reader that waited would hit the time limit), with exit status 1 and a
message naming the file and what it is.  A FIFO that a writer holds open is
refused too, and the writer is not read from.

test_refused_file_kinds.py IMGTOOL SCENETOOL FONTTOOL
"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

TOOLS = {}
# Far above what a refusal takes (milliseconds); only a reader that waits
# for a writer reaches it.
LIMIT = 30


class SpecialInputs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        d = self.dir.name
        self.fifo = os.path.join(d, "fifo")
        os.mkfifo(self.fifo)
        self.sock_path = os.path.join(d, "sock")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(self.sock_path)
        self.sock.listen(1)
        self.folder = os.path.join(d, "folder")
        os.mkdir(self.folder)
        self.out = os.path.join(d, "out.ppm")

    def tearDown(self):
        self.sock.close()
        self.dir.cleanup()

    def commands(self, path):
        return {
            "imgtool load": [TOOLS["imgtool"], "load", path, self.out],
            "scenetool import": [TOOLS["scenetool"], "import", path],
            "fonttool": [TOOLS["fonttool"], path, "abc"],
        }

    def refused(self, path, kind):
        rows = []
        for name, command in self.commands(path).items():
            with self.subTest(tool=name, path=path):
                start = time.monotonic()
                r = subprocess.run(command, capture_output=True, text=True, timeout=LIMIT,
                                   stdin=subprocess.DEVNULL)
                took = time.monotonic() - start
                said = r.stdout + r.stderr
                self.assertEqual(r.returncode, 1, said)
                self.assertIn(path, said)
                self.assertIn(kind, said)
                rows.append("%-18s %-10s exit %d  %.3f s" %
                            (name, os.path.basename(path), r.returncode, took))
        sys.stderr.write("\n" + "\n".join(rows))

    def test_fifo_without_writer(self):
        self.refused(self.fifo, "is a FIFO")

    def test_fifo_with_a_writer(self):
        # The writer's bytes stay unread in the FIFO.
        w = os.open(self.fifo, os.O_RDWR | os.O_NONBLOCK)
        try:
            os.write(w, b"P6\n1 1\n255\n\0\0\0")
            self.refused(self.fifo, "is a FIFO")
            self.assertEqual(os.read(w, 64), b"P6\n1 1\n255\n\0\0\0")
        finally:
            os.close(w)

    def test_device(self):
        self.refused("/dev/zero", "is a device")

    def test_socket(self):
        self.refused(self.sock_path, "is a socket")

    def test_folder(self):
        self.refused(self.folder, "directory")


if __name__ == "__main__":
    TOOLS["imgtool"], TOOLS["scenetool"], TOOLS["fonttool"] = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
