"""Writes the small fonts of the FreeType plug-in's tests and fuzz seeds.

usage: tinyfonts.py FOLDER

- tiny.ttf: TrueType outlines ("A" and "W" of lines, "o" of two quadratic
  contours), a kern table that kerns "A" and "W";
- tiny.otf: CFF outlines ("A" of lines, "o" of two cubic contours);
- wide.ttf: one glyph "W" of a very wide advance (32767 units of an em of
  16), so that some thousands of them take the pen beyond what 32 bits of
  26.6 hold;
- cut_*.ttf / cut_*.otf: the fonts cut short.
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0


def polygon(pen, points):
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def ring_quadratic(pen, cx, cy, r):
    pen.moveTo((cx + r, cy))
    pen.qCurveTo((cx + r, cy + r), (cx, cy + r))
    pen.qCurveTo((cx - r, cy + r), (cx - r, cy))
    pen.qCurveTo((cx - r, cy - r), (cx, cy - r))
    pen.qCurveTo((cx + r, cy - r), (cx + r, cy))
    pen.closePath()


def ring_cubic(pen, cx, cy, r):
    k = r * 0.55
    pen.moveTo((cx + r, cy))
    pen.curveTo((cx + r, cy + k), (cx + k, cy + r), (cx, cy + r))
    pen.curveTo((cx - k, cy + r), (cx - r, cy + k), (cx - r, cy))
    pen.curveTo((cx - r, cy - k), (cx - k, cy - r), (cx, cy - r))
    pen.curveTo((cx + k, cy - r), (cx + r, cy - k), (cx + r, cy))
    pen.closePath()


A = [(0, 0), (300, 700), (400, 700), (700, 0), (600, 0), (350, 600), (100, 0)]
W = [(0, 700), (100, 700), (200, 150), (300, 700), (400, 700), (500, 150), (600, 700),
     (700, 700), (550, 0), (450, 0), (350, 500), (250, 0), (150, 0)]


def names(fb, family):
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()


def tiny_ttf(path):
    fb = FontBuilder(1000, isTTF=True)
    order = [".notdef", "A", "W", "o"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord("A"): "A", ord("W"): "W", ord("o"): "o"})
    glyphs = {}
    for name, draw in [(".notdef", lambda p: polygon(p, [(0, 0), (500, 0), (500, 700), (0, 700)])),
                       ("A", lambda p: polygon(p, A)),
                       ("W", lambda p: polygon(p, W)),
                       ("o", lambda p: (ring_quadratic(p, 300, 250, 250),
                                        ring_quadratic(p, 300, 250, 150)))]:
        pen = TTGlyphPen(None)
        draw(pen)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (720, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    names(fb, "Tiny TrueType")
    kern = newTable("kern")
    table = KernTable_format_0()
    table.version, table.coverage, table.tupleIndex = 0, 1, 0
    table.kernTable = {("A", "W"): -120, ("W", "A"): -120}
    kern.version, kern.kernTables = 0, [table]
    fb.font["kern"] = kern
    fb.save(path)


def tiny_otf(path):
    fb = FontBuilder(1000, isTTF=False)
    order = [".notdef", "A", "o"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord("A"): "A", ord("o"): "o"})
    charstrings = {}
    for name, draw in [(".notdef", lambda p: polygon(p, [(0, 0), (500, 0), (500, 700), (0, 700)])),
                       ("A", lambda p: polygon(p, A)),
                       ("o", lambda p: (ring_cubic(p, 300, 250, 250),
                                        ring_cubic(p, 300, 250, 150)))]:
        pen = T2CharStringPen(720, None)
        draw(pen)
        charstrings[name] = pen.getCharString()
    fb.setupCFF("TinyCFF", {"FullName": "Tiny CFF"}, charstrings, {})
    fb.setupHorizontalMetrics({n: (720, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    names(fb, "Tiny CFF")
    fb.save(path)


def wide_ttf(path):
    fb = FontBuilder(16, isTTF=True)
    order = [".notdef", "W"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord("W"): "W"})
    glyphs = {}
    for name in order:
        pen = TTGlyphPen(None)
        polygon(pen, [(0, 0), (8, 0), (8, 12), (0, 12)])
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({".notdef": (16, 0), "W": (32767, 0)})
    fb.setupHorizontalHeader(ascent=13, descent=-3)
    names(fb, "Wide")
    fb.save(path)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    tiny_ttf(os.path.join(folder, "tiny.ttf"))
    tiny_otf(os.path.join(folder, "tiny.otf"))
    wide_ttf(os.path.join(folder, "wide.ttf"))
    for name in ("tiny.ttf", "tiny.otf"):
        data = open(os.path.join(folder, name), "rb").read()
        for fraction in (2, 4):
            with open(os.path.join(folder, f"cut{fraction}_{name}"), "wb") as f:
                f.write(data[: len(data) // fraction])


if __name__ == "__main__":
    main()
