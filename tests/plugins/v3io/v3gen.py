#!/usr/bin/env python3
"""Writes the version-3 scene fixtures, each in both byte orders.

    v3gen.py OUTDIR

For every fixture NAME below it writes OUTDIR/NAME.be.v3 (typed values most
significant byte first) and OUTDIR/NAME.le.v3 (least significant first; the
version chunk's major shows it).  Chunk headers, names, flag bytes and the
8-byte heads of tag items are most significant byte first in both.

A fixture with a golden text, golden/NAME.txt, imports cleanly and both of
its orders match that text (those named "replace_*" are imported with the
replace flag); the others are rows of the tests' table, the hostile ones
named "bad_*".  Standard library only.
"""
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
    'replace_both': lambda o: form(kvrs(o), chunk(b'KMTR', b'mat'), kobj(o, Rec('one', 1)),
                                   chunk(b'KMTR', b'again'), kobj(o, Rec('two', 2))),
    'replace_materials': lambda o: form(kvrs(o), chunk(b'KMTR', b'first'),
                                        chunk(b'KMTR', b'second')),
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


if __name__ == '__main__':
    main()
