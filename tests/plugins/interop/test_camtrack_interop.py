#!/usr/bin/python3
"""The camera-track imports and exports of scenetool held against camref.py,
an independent NumPy reading and writing of the two formats.

    test_camtrack_interop.py SCENETOOL FIXTURES

Every fixture is imported with a scale; the cameras' values, the points,
the image sequence and the scene's time must be what camref.py reads.  The
MatchMover ones are then exported and the file compared with camref.py's
writing of the same scene, byte for byte, and imported again.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'camtrack'))
import camref  # noqa: E402

VALUE = r'\([^)]*\)|"(?:[^"\\]|\\.)*"|[^,}\s]+'
ATTR = re.compile(r'(\d+)=(' + VALUE + r')(?: keys\{((?:[^{}])*)\})?')
KEY = re.compile(r'(\S+): (' + VALUE + r')')
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def value(text):
    if text.startswith('('):
        return [float(v) for v in text[1:-1].split(',')]
    if text.startswith('"'):
        return text[1:-1].encode('latin-1').decode('unicode_escape')
    return float(text)


def dump(out):
    """The objects and images of scenetool's dump, in order: (class, name,
    attributes); and the scene's time."""
    objects, time, section = [], {}, None
    for line in out.splitlines():
        if line.endswith(':') and not line.startswith(' '):
            section = line[:-1]
            continue
        m = re.match(r'(\s*)(\d+) "((?:[^"\\]|\\.)*)" \{(.*)\}$', line)
        if not m:
            continue
        attrs, keys = {}, {}
        for k, v, ks in ATTR.findall(m.group(4)):
            attrs[int(k)] = value(v)
            if ks:
                keys[int(k)] = [(float(t), value(kv)) for t, kv in KEY.findall(ks)]
        attrs['keys'] = keys
        if section in ('objects', 'images') and m.group(1):
            objects.append((int(m.group(2)), value('"%s"' % m.group(3)), attrs))
        if section == 'time':
            time = attrs
    return objects, time


def near(a, b, tol=1e-9):
    if isinstance(a, list):
        return len(a) == len(b) and all(near(x, y, tol) for x, y in zip(a, b))
    return abs(a - b) <= tol * max(1.0, abs(b))


def last(keys, name):
    found = [k[name] for k in keys if name in k]
    return found[-1] if found else None


def keyed(keys, name):
    return [(k['t'], k[name]) for k in keys if name in k]


def compare(path, objects, time, ref, tag):
    cams = [o for o in objects if o[0] == 332]
    points = [o for o in objects if o[0] == 131]
    check(len(cams) == len(ref['cameras']), f'{tag}: {len(cams)} cameras')
    for (_, _, attrs), cam in zip(cams, ref['cameras']):
        for attr, name in ((140787, 'position'), (332507, 'fov'), (332503, 'aspect'),
                           (332504, 'coordsys')):
            want = last(cam['keys'], name)
            if want is None:
                check(attr not in attrs, f'{tag}: {attr} set')
                continue
            check(attr in attrs and near(attrs[attr], want, 1e-12),
                  f'{tag}: {attr} {attrs.get(attr)} != {want}')
            # Every key at its time; a later key of the same time replaces
            # an earlier one.
            want_keys = {}
            for t, v in keyed(cam['keys'], name):
                want_keys[t] = v
            got = attrs['keys'].get(attr, [])
            check(len(got) == len(want_keys) and
                  all(t == w and near(v, want_keys[w], 1e-12)
                      for (t, v), w in zip(got, sorted(want_keys))),
                  f'{tag}: {attr} keys {got} != {want_keys}')
    check(len(points) == len(ref['points']), f'{tag}: {len(points)} points')
    for (_, name, attrs), p in zip(points, ref['points']):
        check(name == p['name'], f'{tag}: point {name!r} != {p["name"]!r}')
        check(near(attrs.get(131501, []), p['position']), f'{tag}: point {name} position')
    for attr, name in ((87523, 'fps'), (87504, 'frames'), (87544, 'flag')):
        if name in ref['time']:
            check(time.get(attr) == ref['time'][name], f'{tag}: time {attr} {time.get(attr)}')
    images = [o for o in objects if o[0] == 538]
    if ref['images'] is None:
        check(not images, f'{tag}: an image object')
    else:
        check(len(images) == 1 and images[0][1] == 'REALViZ Image' and
              images[0][2].get(538501) == ref['images']['pattern'], f'{tag}: image {images}')
        want_keys = {}
        for t, frame in ref['images']['keys']:
            want_keys[t] = frame
        got = images[0][2]['keys'].get(538503, []) if images else []
        check([(t, int(v)) for t, v in got] == sorted(want_keys.items()),
              f'{tag}: image keys {got} != {want_keys}')


def scenetool(tool, *args):
    r = subprocess.run([tool, *args], capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout


def main():
    tool, fixtures = sys.argv[1], sys.argv[2]
    scale, fps = 2.0, 25
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(fixtures)):
            path = os.path.join(fixtures, name)
            rc, out = scenetool(tool, '--scale', str(scale), '--fps', str(fps), 'import', path)
            check(rc == 0, f'{name}: scenetool {rc}')
            ref = camref.read_rz3 if name.endswith('.rz3') else camref.read_ms
            with open(path, 'rb') as f:
                want = ref(camref.pieces(f.read()), scale, fps).json()
            objects, time = dump(out)
            compare(path, objects, time, want, name)
            if not name.endswith('.ms'):
                continue
            # The export of what was imported, and its import again.  The
            # import leaves the scene's time with the file's frame count.
            frames, length = want['time']['frames'], 0.5
            exported = os.path.join(tmp, name)
            rc, out = scenetool(tool, '--scale', str(scale), '--fps', str(fps), '--length',
                                repr(length), 'import', path,
                                '--export', 'REALViZ', exported)
            check(rc == 0 and 'export: 1' in out, f'{name}: export {rc}')
            objects, _ = dump(out)
            cams, points = iter(want['cameras']), iter(want['points'])
            scene = {'scale': scale, 'frames': frames, 'fps': fps, 'length': length,
                     'objects': [dict(next(cams), kind='camera', name=n) if c == 332 else
                                 dict(next(points), kind='point')
                                 for c, n, _ in objects if c in (131, 332)]}
            with open(exported, 'rb') as f:
                got = f.read().decode('latin-1')
            expected = camref.write_ms(scene)
            if got != expected:
                with open(exported + '.expected', 'w') as f:
                    f.write(expected)
                subprocess.run(['diff', exported + '.expected', exported])
            check(got == expected, f'{name}: exported text differs')
            rc, out = scenetool(tool, '--scale', str(scale), '--fps', str(fps), 'import',
                                exported)
            with open(exported, 'rb') as f:
                again = camref.read_ms(camref.pieces(f.read()), scale, fps).json()
            objects, time = dump(out)
            compare(exported, objects, time, again, name + ' again')
            check(again['time']['frames'] == frames, f'{name}: {again["time"]} frames')
    for f in failures:
        print(f)
    print('%d failures' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
