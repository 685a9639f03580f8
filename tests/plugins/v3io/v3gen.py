#!/usr/bin/env python3
"""Writes the version-3 scene fixtures, each in both byte orders.

    v3gen.py OUTDIR

For every fixture NAME below it writes OUTDIR/NAME.be.v3 (typed values most
significant byte first) and OUTDIR/NAME.le.v3 (least significant first; the
version chunk's major shows it).  Chunk headers, names, flag bytes and the
8-byte heads of tag items are most significant byte first in both.

The conversion cases of the materials fixture also get the values that the
generator's own model of the conversion gives, in OUTDIR/materials.model.

A fixture with a golden text, golden/NAME.txt, imports cleanly and both of
its orders match that text (those named "replace_*" are imported with the
replace flag); the others are rows of the tests' table, the hostile ones
named "bad_*".  Standard library only.
"""
import math
import os
import struct
import sys


class Order:
    """Typed values in one byte order."""

    def __init__(self, little):
        self.p = '<' if little else '>'

    def i16(self, v):
        return struct.pack(self.p + 'H', v & 0xFFFF)

    def i32(self, v):
        return struct.pack(self.p + 'I', v & 0xFFFFFFFF)

    def f64(self, v):
        return struct.pack(self.p + 'd', v)

    def vec(self, v):
        return b''.join(self.f64(c) for c in v)


def be32(v):
    return struct.pack('>I', v & 0xFFFFFFFF)


def chunk(cid, data, length=None):
    """A chunk: its length counts the pad byte of odd data."""
    pad = b'\0' if len(data) & 1 else b''
    return cid + be32(len(data) + len(pad) if length is None else length) + data + pad


def form(*chunks, ftype=b'ORVO'):
    return chunk(b'FORM', ftype + b''.join(chunks))


def kvrs(o, major=3, minor=2, word0=0x12345678):
    return chunk(b'KVRS', o.i32(word0) + o.i32(major) + o.i32(minor))


def tag_id(letter, number):
    return ord(letter) << 24 | number


def taglist(o, items):
    """(letter, number, value[, stored count]) items, then the end marker."""
    out = b''
    for item in items:
        letter, number, value = item[:3]
        out += be32(tag_id(letter, number)) + be32(0)
        if letter in 'DVM':
            out += o.vec(value)
        elif letter == 'F':
            out += o.f64(value)
        elif letter == 'I':
            out += o.i32(value)
        elif letter == 'S':
            out += o.i32(item[3] if len(item) > 3 else len(value)) + value
    return out + be32(0) + be32(0)


def wire(o, vertices, indices, long_count=False):
    n = len(indices)
    out = o.i16(len(vertices)) + o.i16(0 if long_count else n) + o.i16(0)
    out += o.i32(n if long_count else 0)
    return out + b''.join(o.vec(v) for v in vertices) + b''.join(o.i16(i) for i in indices)


class Rec:
    """An object record; children get the sibling flag but for the last."""

    def __init__(self, name, rtype, attrs=0, flags=0, colour=None, payload=b'', tags=None,
                 children=()):
        self.name, self.rtype, self.attrs, self.flags = name, rtype, attrs, flags
        self.colour, self.payload, self.tags, self.children = colour, payload, tags, children

    def bytes(self, o, sibling=False):
        # Iterative: trees a thousand levels deep are fixtures too.
        out = []
        todo = [(self, sibling)]
        while todo:
            r, sib = todo.pop()
            if r is None:
                continue
            flags = r.flags | (0x01 if sib else 0)
            flags |= (0x02 if r.children else 0) | (0x04 if r.colour is not None else 0)
            flags |= 0x08 if r.tags is not None else 0
            head = r.name.encode('latin-1').ljust(16, b'\0')[:16] + bytes([flags, 0])
            head += o.i16(r.rtype) + o.i32(r.attrs) + o.i32(0) + o.i32(0)
            if r.colour is not None:
                head += b'\0' + o.i32(r.colour) + b'\0' + o.i32(0)
            head += r.payload
            if r.tags is not None:
                head += taglist(o, r.tags)
            out.append(head)
            kids = list(r.children)
            for i in reversed(range(len(kids))):
                todo.append((kids[i], i < len(kids) - 1))
        return b''.join(out)


def kobj(o, rec, extra=b''):
    return chunk(b'KOBJ', rec.bytes(o) + extra)


def chain(levels, last=None):
    """A level inside a level, levels deep; last inside the innermost."""
    r = last
    for depth in range(levels, 0, -1):
        r = Rec('d%d' % depth, 2, children=[r] if r else ())
    return r


SMAT = 0x4D4154  # "SMAT" below its 'S'

X, Y, Z, O = (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0), (0.0, 0.0, 0.0)


def vecs(o, *vs):
    return b''.join(o.vec(v) for v in vs)


def lattice(o, n):
    """Lattice data for n entries: read and dropped by the reader."""
    return (vecs(o, X, Y, Z, O) + o.f64(0.5) + o.i32(7)) * n


def grid(nu, nv):
    return [(float(u), float(v), float(u * v)) for v in range(nv) for u in range(nu)]


def polygon(o, pts, apex=O):
    return o.i16(len(pts)) + o.i16(0) + o.i16(0) + o.vec(apex) + vecs(o, *pts)


def ellipse(o, c, a, b, n, s=0.5, e=1.5):
    return vecs(o, c, a, b, n) + o.i16(0) + o.f64(s) + o.f64(e)


def quadric(o, s=0.25, e=0.75):
    return vecs(o, *[(float(i), float(i + 1), float(i + 2)) for i in range(10)]) + o.f64(s) + o.f64(e)


def spline(o, nu, nv, flags, kind, major):
    out = o.i16(nu) + o.i16(nv) + o.i32(0) + o.i16(flags) + o.i16(kind) + vecs(o, *grid(nu, nv))
    return out + (lattice(o, nu * nv) if major >= 3 and flags & 0x20 else b'')


def triset(o, pts, faces, v32, flags=0, nf=None, nv=None):
    out = o.i16(len(pts) if nv is None else nv) + o.i32(0)
    out += o.i16(len(faces) if nf is None else nf) + o.i32(0) + o.i16(0)
    if v32:
        out += o.i32(flags)
    out += vecs(o, *pts)
    for f in faces:
        out += o.i16(f[0]) + o.i16(f[1]) + o.i16(f[2]) + o.i32(0xFF00FF00) + (o.i16(9) if v32 else b'')
    return out + (lattice(o, len(pts)) if flags & 0x20 else b'')


def line(o, pts, flags):
    out = o.i16(len(pts)) + o.i32(0) + o.i16(0) + o.i16(flags) + vecs(o, *pts)
    out += b''.join(o.f64(1.0) for _ in pts) if flags & 0x10 else b''
    return out + (lattice(o, len(pts)) if flags & 0x20 else b'')


def viewpoint(o, p0, p1, p2, c):
    return vecs(o, p0, p1, p2) + o.f64(1.0) + o.f64(2.0) + o.f64(c)


def shapes(o, major=3):
    """One record of every shape type under a level."""
    quad = (O, X, Y, (1.0, 1.0, 0.0))
    return [
        Rec('rect', 10, colour=0x80402000, payload=vecs(o, O, X, Y, Z)),
        Rec('rect12', 12, payload=vecs(o, O, X, Y, (0.0, 0.0, -1.0))),
        Rec('cube', 11, colour=0xFFFFFF00, payload=vecs(o, *quad)),
        Rec('pyramid', 13, payload=vecs(o, O, X, Y, Z, (1.0, 1.0, 1.0), (2.0, 2.0, 2.0))),
        Rec('polygon', 14, payload=polygon(o, [O, X, Y])),
        Rec('', 14, attrs=0x100000, payload=polygon(o, [O, X, Y, Z, (1.0, 1.0, 1.0)])),
        Rec('polyhedron', 15, payload=polygon(o, [X, Y], apex=Z)),
        Rec('emptyhedron', 15, payload=polygon(o, [], apex=Z)),
        Rec('polymid', 16, payload=polygon(o, [X, Y, Z], apex=(0.0, 0.0, 2.0))),
        Rec('ignored', 17, colour=0x00FF0000, payload=o.i16(2) + o.i32(0) + vecs(o, O, X, Y, Z)),
        Rec('ellipse', 18, payload=ellipse(o, O, X, Y, Z)),
        Rec('kept', 18, attrs=0x1000, payload=ellipse(o, O, X, Y, Z)),
        Rec('cylinder', 19, payload=quadric(o)),
        Rec('cylkept', 19, attrs=0x1000, payload=quadric(o)),
        Rec('cone', 20, attrs=0x1000, payload=vecs(o, O, X, Y, Z, X, Y, Z) + o.f64(0.1) + o.f64(0.2)),
        Rec('cutcone', 21, attrs=0x1000, payload=quadric(o)),
        Rec('ellipsoid', 22, payload=vecs(o, O, X, Y, Z) + o.f64(5.0) + o.f64(6.0)),
        Rec('hyperbol', 23, payload=quadric(o)),
        Rec('ellipseg', 24, payload=quadric(o)),
        Rec('spline', 26, payload=spline(o, 3, 2, 0x23, 3, major)),
        Rec('linear', 26, payload=spline(o, 2, 2, 0, 1, major)),
        Rec('oddkind', 26, payload=spline(o, 2, 2, 0, 7, major)),
        Rec('group', 27, payload=o.i16(3) + o.i32(0) + o.i32(0) + o.i32(1) + o.i32(2) + o.i32(3)),
        Rec('triset', 29, payload=triset(o, [O, X, Y, Z], [(0, 1, 2), (1, 2, 3)],
                                         major > 3 or major == 3)),
        Rec('offset', 33, payload=o.vec((1.0, 2.0, 3.0))),
        Rec('anchor', 37, attrs=0x08, payload=o.vec((1.0, 2.0, 3.0))),
        Rec('line3', 34, payload=line(o, [O, X, Y], 0x30)),
        Rec('line1', 34, payload=line(o, [Z], 0x01)),
        Rec('coord', 35, attrs=0x00600017, payload=vecs(o, O, X, Y, Z)),
        Rec('camera', 36, payload=viewpoint(o, O, (2.0, 0.0, 0.0), Z, 10.0)),
    ]


def wraps(o):
    """Bit 0x08 wraps, bit 0x800 takes the alternative class."""
    r4 = vecs(o, O, X, Y, Z)
    return [
        Rec('wrect', 10, attrs=0x28, payload=r4, colour=0x10203000, children=[Rec('inside', 2)]),
        Rec('wcube', 11, attrs=0x08, payload=r4),
        Rec('wrect12', 12, attrs=0x08, payload=r4),
        Rec('wline', 34, attrs=0x08, payload=line(o, [O, X], 0x01)),
        Rec('arect', 10, attrs=0x800, payload=r4),
        Rec('arect12', 12, attrs=0x800, payload=r4),
        Rec('aellipse', 18, attrs=0x1800, payload=ellipse(o, O, X, Y, Z)),
        Rec('acyl', 19, attrs=0x800, payload=quadric(o)),
        Rec('aellipsoid', 22, attrs=0x800, payload=r4 + o.f64(0) + o.f64(0)),
        Rec('aattr', 38, attrs=0x800),
        Rec('both', 10, attrs=0x808, payload=r4),
    ]


WHITE, BLACK = 0xFFFFFF00, 0


def material(o, name=b'mat', kind=0, w=(), texture=b'', bump=0, glow=0, frames=(0.0, 0.0),
             tags=None, ext=(BLACK, BLACK, BLACK)):
    """A material record; w maps word numbers to values."""
    words = [0] * 16
    for i, v in dict(w).items():
        words[i] = v
    out = o.i32(0) + o.i32(0) + o.i16(kind) + o.i32(0)
    out += name.ljust(16, b'\0')[:16] + b''.join(o.i16(v) for v in words)
    out += o.f64(0.0) * 4 + b'\0' * 256 + texture.ljust(256, b'\0')[:256]
    out += o.i32(0x01020300) + o.i16(bump) + o.i16(glow)
    for slot in range(5):
        first, last = frames if slot == 4 else (7.0, 9.0)
        out += o.i16(slot) + b'%' * 256 + o.f64(first) + o.f64(last)
    out += o.i32(0) * 8 + o.i32(0 if tags is None else 1)
    if tags is not None:
        out += taglist(o, tags)
    if kind == 173:
        out += o.i32(0) + b''.join(o.i32(c) for c in ext)
    return out


def kmtr(o, **kw):
    return chunk(b'KMTR', material(o, **kw))


# The conversion cases, one material each.
MATERIALS = [
    dict(name=b'constants', w={2: 50, 3: 40, 5: 30}),
    dict(name=b'no colour', w={3: 40, 9: 0, 12: 6}, glow=20),
    dict(name=b'extended', kind=173, w={2: 20, 3: 50}, ext=(BLACK, 0x40800000, 0x80808000)),
    dict(name=b'glow', glow=20, w={9: 500}),
    dict(name=b'texture', w={10: 0x80F4, 12: 6}, texture=b'wood%04d.rgb', bump=25,
         frames=(10.0, 25.9)),
    dict(name=b'plain texture', w={10: 0x1008, 12: 2}, texture=b'wood.rgb', frames=(-3.5, 2.0)),
    dict(name=b'illumination', w={0: 4, 1: 30}),
    dict(name=b'tagged', tags=[('I', 5, 7), ('S', 6, b'note\0')]),
]


def materials(o):
    return [kmtr(o, **kw) for kw in MATERIALS]


def g17(v):
    return '%.17g' % v


def model(kw):
    """What the conversion gives each node of a material, independently:
    (node, attribute=value) pairs, the values printed as the dump does."""
    w = [0] * 16
    for i, v in kw.get('w', {}).items():
        w[i] = v
    kind, glow = kw.get('kind', 0), kw.get('glow', 0)
    e1, e2, e3 = kw.get('ext', (BLACK, BLACK, BLACK)) if kind == 173 else (WHITE, WHITE, BLACK)
    if kind == 173:
        e1, e2 = (WHITE if c >> 8 == 0 else c for c in (e1, e2))
    rgb = lambda c: (c >> 24 & 255, c >> 16 & 255, c >> 8 & 255)
    vec = lambda v: '(' + ', '.join(g17(x) for x in v) + ')'
    out = []
    a = w[2] / 100.0
    b = a * w[3] / 100.0
    d = a - b
    if w[2]:
        out += [('365 "Color"', '365500=' + vec([1 - a] * 3)), ('365 "Color"', '45510=3'),
                ('365 "Reflection"', '365500=' + vec([c * d / 255 for c in rgb(e1)]))]
    if w[3]:
        out += [('365 "Transparency"', '365500=' + vec([c * b / 255 for c in rgb(e2)])),
                ('365 "Optical thickness"', '365500=' + g17(1 - w[5] / 100.0))]
    if e3 >> 8:
        out.append(('365 "Illumination"', '365500=' + vec([c / 255 for c in rgb(e3)])))
    if glow and w[9]:
        out += [('365 "Glow size"', '365500=' + g17(1 - w[9] / 1000.0)),
                ('365 "Glow color"', '365500=' + vec([1 - glow / 100.0] * 3))]
    if w[0] and w[1]:
        out += [('787 "Illumination"', '787500=' + g17(w[0] * 0.5)),
                ('787 "Illumination"', '787501=' + g17(w[1] / 10.0))]
    texture = kw.get('texture', b'').split(b'\0')[0]
    name, _, pattern = texture.partition(b'%')
    if name:
        first, last = kw.get('frames', (0.0, 0.0))
        frames = ['586500=%d' % math.trunc(first), '586505=%d' % math.trunc(last - first),
                  '586511="%s"' % name.decode(), '586509=%d' % (2 if pattern else 0)]
        f = w[10]
        if w[12] & 2:
            out += [('366 "Color"', x) for x in frames]
            out += [('366 "Color"', '%d=%d' % (366500 + i, f & m))
                    for i, m in enumerate((0x40, 0x80, 0x10, 0x20, 0x04, 0x08, 0x1000, 0x8000))]
        if w[12] & 4:
            out += [('367 "Bump"', x) for x in frames]
            out += [('367 "Bump"', '367504=' + g17(kw.get('bump', 0) / 10.0))]
    return [(kw['name'].decode(), node, value) for node, value in out]


def version_file(o, major, minor, recs):
    return form(kvrs(o, major=major, minor=minor), kobj(o, Rec('top', 1, children=recs)))
ALL_FLAGS = 0x01 | 0x02 | 0x04 | 0x10 | 0x200000 | 0x400000 | 0x800000

FIXTURES = {
    # Good: each matches golden/NAME.txt in both orders.
    'empty_form': lambda o: form(),
    'before_version': lambda o: form(chunk(b'JUNK', b'abc'), kobj(o, Rec('early', 1)), kvrs(o),
                                     kobj(o, Rec('late', 2))),
    'long_version': lambda o: form(chunk(b'KVRS', o.i32(0) + o.i32(3) + o.i32(2) + o.i32(99)),
                                   kobj(o, Rec('after', 1))),
    'nested_levels': lambda o: form(kvrs(o), kobj(o, Rec('top', 1, children=[
        Rec('a', 2, children=[Rec('a1', 1), Rec('a2', 2)]), Rec('b', 1)])),
        kobj(o, Rec('second', 2)), chunk(b'NEXT', b'')),
    'tag_types': lambda o: form(kvrs(o), kobj(o, Rec('tags', 1, tags=[
        ('D', 1, (1.0, 2.0, 3.0)), ('V', 2, (-0.5, 0.25, 1e-300)), ('M', 3, (4.0, 5.0, 6.0)),
        ('F', 4, 3.141592653589793), ('I', 5, -7), ('S', 6, b'text\0'), ('S', 7, b''),
        ('S', 8, b'unterminated'), ('S', SMAT, b'plain\0')], children=[
            Rec('alt', 38, attrs=0x800, tags=[('S', SMAT, b'material\0')]),
            Rec('empty', 2, tags=[])]))),
    'wire_blocks': lambda o: form(kvrs(o), kobj(o, Rec(
        'wired', 1, attrs=0x10000000, payload=wire(o, [(1, 2, 3), (4, 5, 6)], [0, 1, 1]),
        children=[Rec('long', 2, attrs=0x10000000, payload=wire(o, [(0, 0, 1)], [0] * 3, True)),
                  Rec('link', 28, attrs=0x10000000, flags=0x06, payload=wire(o, [], [])),
                  Rec('attr', 38, attrs=0x10000000)]))),
    'flags_and_colour': lambda o: form(kvrs(o), kobj(o, Rec(
        'coloured', 1, attrs=ALL_FLAGS, colour=0x11223344, children=[
            Rec('exactly_sixteen!', 2, colour=0xFF000000)]))),
    'replace_objects': lambda o: form(kvrs(o), kobj(o, Rec('one', 1)), chunk(b'NOTE', b'x'),
                                      kobj(o, Rec('two', 2))),
    'replace_both': lambda o: form(kvrs(o), kmtr(o, name=b'mat'), kobj(o, Rec('one', 1)),
                                   kmtr(o, name=b'again'), kobj(o, Rec('two', 2))),
    'replace_materials': lambda o: form(kvrs(o), kmtr(o, name=b'first', w={2: 10}),
                                        kmtr(o, name=b'second')),
    'materials': lambda o: form(kvrs(o), *materials(o)),
    'shapes': lambda o: form(kvrs(o), kobj(o, Rec('shapes', 1, children=shapes(o)))),
    'wraps': lambda o: form(kvrs(o), kobj(o, Rec('wraps', 1, children=wraps(o)))),
    # Equal dumps: the 3.2 fields and the lattice data are read as the
    # version says, and dropped.
    'triset_31': lambda o: version_file(o, 3, 1, [Rec('t', 32, payload=triset(
        o, [O, X, Y], [(0, 1, 2)], False))]),
    'triset_32': lambda o: version_file(o, 3, 2, [Rec('t', 32, payload=triset(
        o, [O, X, Y], [(0, 1, 2)], True, flags=0x20))]),
    'spline_2x': lambda o: version_file(o, 2, 5, [Rec('s', 26, payload=spline(o, 2, 2, 0x20, 3, 2))]),
    'spline_30': lambda o: version_file(o, 3, 0, [Rec('s', 26, payload=spline(o, 2, 2, 0x20, 3, 3))]),
    # The deepest tree read.
    'deep_1000': lambda o: form(kvrs(o), kobj(o, chain(1000))),

    # Hostile: the table of the tests says what each does.
    'bad_orvx': lambda o: form(kvrs(o), ftype=b'ORVX'),
    'bad_short_version': lambda o: form(chunk(b'KVRS', o.i32(0) + o.i32(3)), kvrs(o),
                                        kobj(o, Rec('x', 1))),
    'bad_huge_before_version': lambda o: form(chunk(b'JUNK', b'', length=0xFFFFFFF8), kvrs(o)),
    'bad_past_end': lambda o: form(kvrs(o), kobj(o, Rec('ok', 1)),
                                   chunk(b'KOBJ', Rec('far', 1).bytes(o), length=1000)),
    'bad_record_cut': lambda o: form(kvrs(o), chunk(b'KOBJ', Rec('cut', 1).bytes(o)[:20])),
    'bad_record_short': lambda o: form(kvrs(o), kobj(o, Rec('short', 1), extra=b'more')),
    'bad_tag_x': lambda o: form(kvrs(o), kobj(o, Rec('x', 1, tags=[('I', 1, 2), ('X', 1, None)]))),
    'bad_string_count': lambda o: form(kvrs(o), kobj(o, Rec('s', 1, tags=[
        ('S', 1, b'abc', 0xFFFFFFFF)]))),
    'bad_wire_count': lambda o: form(kvrs(o), kobj(o, Rec(
        'w', 1, attrs=0x10000000, payload=o.i16(0) + o.i16(0) + o.i16(0) + o.i32(0xFFFFFFFF)))),
    'bad_deep_1001': lambda o: form(kvrs(o), kobj(o, chain(1001))),
    'bad_type39_child': lambda o: form(kvrs(o), kobj(o, Rec('parent', 1, children=[
        Rec('fine', 2), Rec('odd', 39), Rec('never', 1)]))),
    'bad_type0': lambda o: form(kvrs(o), kobj(o, Rec('zero', 0))),
    'bad_odd_length': lambda o: form(kvrs(o), b'JUNK' + be32(3) + b'abc\0', kobj(o, Rec('x', 1))),
    'bad_cut_header': lambda o: form(kvrs(o), kobj(o, Rec('x', 1)), b'KOB'),
    'bad_spline_65535': lambda o: form(kvrs(o), kobj(o, Rec('kept', 1)), kobj(o, Rec(
        's', 26, payload=o.i16(65535) + o.i16(65535) + o.i32(0) + o.i16(0x20) + o.i16(3)))),
    'bad_triset_counts': lambda o: form(kvrs(o), kobj(o, Rec('kept', 1)), kobj(o, Rec(
        't', 29, payload=triset(o, [O], [], True, nf=65535, nv=65535)))),
    'bad_lattice_count': lambda o: form(kvrs(o), kobj(o, Rec('kept', 1)), kobj(o, Rec(
        'l', 34, payload=o.i16(65535) + o.i32(0) + o.i16(0) + o.i16(0x20)))),
    'bad_face_index': lambda o: form(kvrs(o), kobj(o, Rec('kept', 1)), kobj(o, Rec(
        't', 29, payload=triset(o, [O, X, Y], [(0, 1, 3)], True)))),
    'bad_curve_polygon': lambda o: form(kvrs(o), kobj(o, Rec('kept', 1)), kobj(o, Rec(
        'p', 14, attrs=0x100000, payload=polygon(o, [O, X, Y])))),
    # A count whose items are not in the chunk at all: 65535 faces would be
    # 5.6 MB of face records, more than the sanitizer build lets anyone ask.
    'bad_counts_without_data': lambda o: form(kvrs(o), kobj(o, Rec('kept', 1)), kobj(o, Rec(
        't', 29, payload=triset(o, [O, X, Y], [], True, nf=65535)))),
    # The tests refuse the wrapped rectangle: its wrapper goes with it.
    'bad_wrap_unmade': lambda o: form(kvrs(o), kobj(o, Rec('kept', 1)), kobj(o, Rec(
        'w', 10, attrs=0x08, payload=vecs(o, O, X, Y, Z)))),
    # The tests refuse the camera: its record goes on without it (tags
    # read, its child under the holder), and the cut chunk after it still
    # fails the import.
    'bad_camera_unmade': lambda o: form(kvrs(o), kobj(o, Rec('holder', 1, children=[Rec(
        'cam', 36, payload=viewpoint(o, O, X, Z, 10.0), tags=[('I', 1, 2), ('S', 2, b'text\0')],
        children=[Rec('under', 2)])])), chunk(b'KOBJ', Rec('cut', 1).bytes(o)[:20])),
    'bad_children_1001': lambda o: form(kvrs(o), kobj(o, Rec('shape', 35, payload=vecs(o, O, X, Y, Z),
                                                             children=[chain(1000)]))),
    # Material records: the material tests' table says what each does.
    'bad_mat_cut': lambda o: form(kvrs(o), kmtr(o, name=b'kept'),
                                  chunk(b'KMTR', material(o, name=b'cut')[:600])),
    'bad_mat_cut_then_object': lambda o: form(kvrs(o), chunk(b'KMTR', material(o)[:600]),
                                              kobj(o, Rec('never', 1))),
    'bad_mat_tag': lambda o: form(kvrs(o), kmtr(o, name=b'kept'),
                                  kmtr(o, tags=[('I', 1, 2), ('X', 1, None)])),
    'bad_mat_nan_frame': lambda o: form(kvrs(o), kmtr(o, name=b'kept'), kmtr(
        o, w={12: 2}, texture=b'a.rgb', frames=(float('nan'), 1.0))),
    'bad_mat_huge_frame': lambda o: form(kvrs(o), kmtr(o, name=b'kept'), kmtr(
        o, w={12: 4}, texture=b'a.rgb', frames=(1.0, 1e300))),
    'bad_mat_long_record': lambda o: form(kvrs(o), kmtr(o, name=b'kept'),
                                          chunk(b'KMTR', material(o) + b'more')),
    # Hostile but read: names that fill their fields, a pattern from the
    # first byte, frames that are no numbers where no texture reads them.
    'mat_full_names': lambda o: form(kvrs(o), kmtr(o, name=b'N' * 16, w={12: 2},
                                                   texture=b'T' * 256)),
    'mat_percent_first': lambda o: form(kvrs(o), kmtr(o, w={12: 6}, texture=b'%' + b'p' * 254)),
    'mat_nan_unread': lambda o: form(kvrs(o), kmtr(o, w={12: 6}, frames=(float('nan'), 1e300))),
}


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: v3gen.py OUTDIR')
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in FIXTURES.items():
        for suffix, little in (('be', False), ('le', True)):
            data = make(Order(little))
            path = os.path.join(out, '%s.%s.v3' % (name, suffix))
            tmp = path + '.tmp'
            with open(tmp, 'wb') as f:
                f.write(data)
            os.replace(tmp, path)
    # The model of the conversion cases, one value a line:
    # material<TAB>node<TAB>attribute=value.
    with open(os.path.join(out, 'materials.model'), 'w') as f:
        for kw in MATERIALS:
            for row in model(kw):
                f.write('\t'.join(row) + '\n')


if __name__ == '__main__':
    main()
