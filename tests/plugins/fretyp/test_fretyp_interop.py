"""The FreeType plug-in's outlines against fontTools.

For every printable ASCII character of each font, outlined by fonttool (the
plug-in's font class, as the host runs it):

- the box of the character's curves, outlined alone (pen 0) and the y axis
  turned back, is fontTools' control bounds of its glyph (less contours of a
  single point, which make no curve) times FreeType's scale;
- the pen moves from one character to the next by the advance of the first
  plus the kerning of the pair (the font's kern table), times the scale;

each within 1/128 pixel for every value that FreeType rounds to 1/64.

usage: test_fretyp_interop.py FONTTOOL FONT...
"""
import subprocess
import sys

from fontTools.pens.boundsPen import ControlBoundsPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

HALF_STEP = 1 / 128


def outline(fonttool, path, text):
    out = subprocess.run([fonttool, path, text], check=True, capture_output=True, text=True)
    lines = out.stdout.splitlines()
    words = lines[0].split()
    assert words[0] == "scale", lines[0]
    scale = int(words[1]) / 65536 / 64  # pixels per font unit
    chars = []
    for line in lines[1:]:
        w = line.split()
        if w[3] == "0":
            chars.append(None)
            continue
        box = [float(v) for v in w[5:9]]
        alone = [float(v) for v in w[10:14]]
        chars.append((box, alone))
    return scale, chars


def control_bounds(glyphs, name):
    """The glyph's control bounds, without the contours of a single point
    (which make no curve)."""
    recording = RecordingPen()
    glyphs[name].draw(recording)
    bounds = ControlBoundsPen(glyphs)
    contour = []
    for op, args in recording.value:
        contour.append((op, args))
        if op in ("closePath", "endPath"):
            if sum(len(a) for _, a in contour) >= 2:
                for o, a in contour:
                    getattr(bounds, o)(*a)
            contour = []
    return bounds.bounds


def kern_pairs(font):
    pairs = {}
    if "kern" in font:
        for table in font["kern"].kernTables:
            if table.format == 0:
                pairs.update(table.kernTable)
    return pairs


def check(fonttool, path):
    font = TTFont(path)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    hmtx = font["hmtx"]
    kerning = kern_pairs(font)
    text = "".join(chr(c) for c in range(32, 127))
    scale, chars = outline(fonttool, path, text)
    faults = []

    def near(what, ours, theirs, values=1):
        if abs(ours - theirs) > values * HALF_STEP:
            faults.append(f"{path}: {what}: ours {ours}, fontTools {theirs}")

    names = [cmap[ord(c)] for c in text]
    pens = []
    for c, name, got in zip(text, names, chars):
        if got is None:
            pens.append(None)
            continue
        box, alone = got
        x_min, y_min, x_max, y_max = control_bounds(glyphs, name)
        near(f"{c!r} left", alone[0], x_min * scale)
        near(f"{c!r} top", alone[1], -y_max * scale)
        near(f"{c!r} right", alone[2], x_max * scale)
        near(f"{c!r} bottom", alone[3], -y_min * scale)
        pens.append(box[0] - alone[0])

    # From each character with curves to the next one: the advances and
    # kernings on the way.
    last = None
    for i, pen in enumerate(pens):
        if pen is None:
            continue
        if last is not None:
            step = 0.0
            values = 0
            for k in range(last, i):
                step += hmtx[names[k]][0] * scale
                step += kerning.get((names[k], names[k + 1]), 0) * scale
                values += 2
            near(f"pen {text[last]!r} to {text[i]!r}", pen - pens[last], step, values)
        last = i
    if not any(kerning.get((a, b)) for a, b in zip(names, names[1:])) and kerning:
        faults.append(f"{path}: no kerned pair in the text: the pen check saw no kerning")
    return faults


def main():
    fonttool, fonts = sys.argv[1], sys.argv[2:]
    faults = []
    for path in fonts:
        faults += check(fonttool, path)
    for f in faults[:40]:
        print(f)
    passed = len(fonts) - len({f.split(":")[0] for f in faults})
    print(f"{passed} passed, {len(fonts) - passed} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
