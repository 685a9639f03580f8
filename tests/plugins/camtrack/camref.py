#!/usr/bin/python3
"""An independent reading of the two camera-track formats, with NumPy.

  camref.py read FILE [--scale S] [--fps F]
      prints, as JSON, what an import of FILE makes: each camera's keys (time
      and the values set there: position, fov, aspect, coordinate system),
      the points, the image sequence's keys and what the scene's time is
      given.
  camref.py write JSON
      prints the ".ms" text an export of the scene that JSON describes
      writes (cameras with their keys as "read" prints them, heading, pitch
      and bank zero; points; frames, fps, length and scale).

It follows the formats' rules as written for this system, not the plug-ins'
code: lines are read in pieces of 510 characters, numbers as the C
library's atoi, atof and the scan conversions read them.
"""
import json
import math
import re
import sys

import numpy as np

PIECE = 510
INT_MIN, INT_MAX = -2**31, 2**31 - 1
BLANKS = ' \t\n\v\f\r'
FLOAT = re.compile(r'[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|inf(?:inity)?|nan)',
                   re.IGNORECASE)


def pieces(data):
    """The lines as the readers see them: at most 510 characters each, the
    line break (and a carriage return before it) taken off, cut at a NUL."""
    at = 0
    while at < len(data):
        end = data.find(b'\n', at, at + PIECE)
        if end < 0:
            piece, at = data[at:at + PIECE], at + min(PIECE, len(data) - at)
        else:
            piece, at = data[at:end + 1], end + 1
        if piece.endswith(b'\n'):
            piece = piece[:-1]
        if piece.endswith(b'\r'):
            piece = piece[:-1]
        yield piece.split(b'\0')[0].decode('latin-1')


def atoi(s):
    """(value, characters used); 0 and 0 when there is no number."""
    m = re.match(r'[' + BLANKS + r']*([+-]?\d+)', s)
    if not m:
        return 0, 0
    return max(INT_MIN, min(INT_MAX, int(m.group(1)))), m.end()


def atof(s):
    """(value or None, characters used)."""
    m = re.match(r'[' + BLANKS + r']*', s)
    f = FLOAT.match(s, m.end())
    if not f:
        return None, 0
    return float(f.group(0)), f.end()


def rate(fps):
    return fps if fps > 0 else 25


class Scene:
    def __init__(self):
        self.cameras, self.points, self.images, self.time = [], [], None, {}

    def camera(self):
        self.cameras.append({'keys': []})
        return self.cameras[-1]

    @staticmethod
    def key(camera, t):
        if not camera['keys'] or camera['keys'][-1]['t'] != t:
            camera['keys'].append({'t': t})
        return camera['keys'][-1]

    def json(self):
        return {'cameras': self.cameras, 'points': self.points, 'images': self.images,
                'time': self.time}


def scale_of(scale):
    return scale if scale is not None and scale != 0 and math.isfinite(scale) else 1.0


def read_ms(lines, scale, scene_fps):
    s = Scene()
    it = iter(lines)
    first = next(it, None)
    if first is not None and not first.startswith('-- REALViZ'):
        return None
    rest = list(it)
    i = 0

    def search(text):
        nonlocal i
        while i < len(rest):
            i += 1
            if text in rest[i - 1]:
                return rest[i - 1]
        return None

    search('-- Export tag: $Revision:')
    count, start, rng = -1, 0, 'animationRange = interval '
    while True:
        line = search(rng)
        if line is None:
            break
        after = line[line.find(rng) + len(rng):]
        start = atoi(after)[0]
        if ' ' not in after:
            continue
        count = max(INT_MIN, min(INT_MAX, atoi(after[after.find(' '):])[0] - start))
        break
    if count < 0:
        return None
    fps, back = scene_fps if scene_fps is not None else 0, i
    line = search('frameRate = ')
    if line is not None:
        fps = atoi(line[line.find('=') + 1:])[0]
    else:
        i = back
    if scene_fps is not None:
        fps = scene_fps
    fps = rate(fps)
    scale = scale_of(scale)
    cam, is_open, last = None, False, None
    for line in rest[i:]:
        if 'animate on (' in line:
            cam, is_open, last = s.camera(), True, None
        elif ')' in line:
            is_open = False
        if is_open:
            kinds = [k for k in ('.rotation', '.position', '.fov') if k in line]
            if 'at time' not in line or not kinds:
                continue
            k = atoi(line[line.find('at time') + 7:])[0]
            if k != last:
                last = k
                s.key(cam, k / fps)
            key = cam['keys'][-1]
            if kinds[0] == '.position':
                v = position(line)
                if v is not None:
                    key['position'] = list(np.array(v) * scale)
            elif kinds[0] == '.fov':
                if '=' in line:
                    d = atof(line[line.rfind('=') + 1:])[0]
                    d = 0.0 if d is None else d
                    if math.isfinite(d):
                        key['fov'] = d / 360 * 2 * 3.141592653589793
        elif 'point pos' in line:
            v = position(line)
            if '"' not in line or v is None:
                continue
            a, b = line.find('"'), line.rfind('"')
            name = line[a + 1:b] if b > a else line[a + 1:]
            s.points.append({'name': name, 'position': list(np.array(v) * scale)})
    s.time = {'fps': fps, 'frames': count}
    return s


def position(line):
    if '[' not in line:
        return None
    p = line[line.rfind('[') + 1:]
    out = []
    for n in range(3):
        if n:
            if ',' not in p:
                return None
            p = p[p.find(',') + 1:]
        v = atof(p)[0]
        v = 0.0 if v is None else v
        if not math.isfinite(v):
            return None
        out.append(v)
    return out


def doubles(text, n):
    if '(' not in text:
        return []
    p, out = text[text.rfind('(') + 1:], []
    while len(out) < n:
        v, used = atof(p)
        if v is None or not math.isfinite(v):
            break
        out.append(v)
        p = p[used:]
    return out


def rotation_about(axis, angle):
    """The rotation matrix about a unit axis (right-handed)."""
    x, y, z = axis
    c, s, t = math.cos(angle), math.sin(angle), 1 - math.cos(angle)
    return np.array([[t * x * x + c, t * x * y - s * z, t * x * z + s * y],
                     [t * x * y + s * z, t * y * y + c, t * y * z - s * x],
                     [t * x * z - s * y, t * y * z + s * x, t * z * z + c]])


def normalised(v):
    length = np.linalg.norm(v)
    if length <= 2.2250738585072014e-308:
        return np.array([1.0, v[1], v[2]])
    return v / length


def read_rz3(lines, scale, scene_fps):
    s = Scene()
    fps = rate(scene_fps if scene_fps is not None else 0)
    scale = scale_of(scale)
    width = height = first = 0
    count, pattern, sequence = 0, '', False
    lines = list(lines)
    i = 0

    def next_line():
        nonlocal i
        if i >= len(lines):
            return None
        i += 1
        return lines[i - 1]

    mode = 'main'
    while mode == 'main':
        line = next_line()
        if line is None:
            break
        if 'imageSequence' in line:
            while '{' not in line:
                nl = next_line()
                if nl is None:
                    break
                line = nl
            image = next_line()
            image = line if image is None else image
            w, used = atoi(image)
            h, used2 = atoi(image[used:])
            if used and used2:
                width, height = w, h
            f = image.find('f(')
            if f >= 0 and ')' in image[f + 2:]:
                text = image[f + 2:image.find(')', f + 2)]
                pattern = text[:-2] if len(text) >= 2 else ''
            b = image.find('b(', f) if f >= 0 else -1
            if b >= 0:
                a, u1 = atoi(image[b + 2:])
                z, u2 = atoi(image[b + 2 + u1:]) if u1 else (0, 0)
                if u1 and u2:
                    first, count = a, max(INT_MIN, min(INT_MAX, z - a))
            sequence = True
            while True:
                nl = next_line()
                if nl is None or '}' in nl:
                    break
        elif 'Camera' in line:
            mode = 'camera'
            cam, is_open = None, False
            focal = None
            pos = np.zeros(3)
            while True:
                line = next_line()
                if line is None:
                    mode = 'end'
                    break
                if '{' in line:
                    cam, is_open = s.camera(), True
                elif '}' in line:
                    is_open = False
                elif is_open:
                    m = re.search(r'\d', line)
                    if not m:
                        mode = 'main'
                        break
                    f = atoi(line[m.start():])[0]
                    key = {'t': f / fps}
                    cam['keys'].append(key)
                    fl = next_line()
                    if fl is not None:
                        a, b = fl.find('F ('), fl.find('Pr (')
                        length = atof(fl[a + 3:])[0] if a >= 0 else None
                        ratio = atof(fl[b + 4:])[0] if b >= 0 else None
                        if None not in (length, ratio) and math.isfinite(length) and \
                                math.isfinite(ratio):
                            focal = (length, ratio)
                        if focal:
                            with np.errstate(all='ignore'):
                                fov = 2 * math.atan(np.float64(width) * 0.5 / np.float64(focal[0])) \
                                    if focal[0] != 0 or width != 0 else float('nan')
                                aspect = np.float64(height) / np.float64(width) / np.float64(focal[1])
                            if math.isfinite(fov):
                                key['fov'] = fov
                            if math.isfinite(aspect):
                                key['aspect'] = float(aspect)
                    pl = next_line()
                    if pl is not None:
                        v = doubles(pl, 3)
                        if len(v) == 3:
                            pos = np.array(v) * scale
                    rl = next_line()
                    if rl is not None:
                        m3 = np.identity(3)
                        for n, v in enumerate(doubles(rl, 9)):
                            m3[n // 3][n % 3] = v
                        rows = [normalised(m3[n]) for n in range(3)]
                        turn = rotation_about(rows[2], 3.141592653589793)
                        key['coordsys'] = list(pos) + list(turn @ rows[0]) + \
                            list(turn @ rows[1]) + list(rows[2])
                    next_line()
        elif 'PointTrack' in line:
            q1 = line.find('"')
            q2 = line.find('"', q1 + 1) if q1 >= 0 else -1
            name = line[q1 + 1:q2] if q2 >= 0 else ''
            rest = line[q2 + 1:] if q2 >= 0 else line[q1 + 1:] if q1 >= 0 else line
            v = doubles(rest, 3)
            v = np.array(v) if len(v) == 3 else np.zeros(3)
            s.points.append({'name': name, 'position': list(v * scale)})
    s.time = {'fps': fps, 'flag': 1}
    if count >= 1:
        s.time['frames'] = count
    if sequence:
        frames = [first, first + count - 1, first] if count >= 1 else [first, first]
        s.images = {'pattern': pattern, 'keys': [[f / fps, f] for f in frames]}
    return s


def sample(keys, name, t, none):
    """The value of name at time t: linear between the keys around t, held
    beyond the first and the last."""
    k = [(key['t'], np.array(key[name], dtype=np.float64)) for key in keys if name in key]
    if not k:
        return np.array(none, dtype=np.float64)
    i = 0
    while i + 1 < len(k) and k[i + 1][0] <= t:
        i += 1
    if t < k[i][0]:
        return k[0][1]
    if i + 1 < len(k) and t > k[i][0]:
        (t0, x), (t1, y) = k[i], k[i + 1]
        return x + (y - x) * ((t - t0) / (t1 - t0))
    return k[i][1]


def write_ms(scene):
    """The export of the scene's objects: cameras with their keys (heading,
    pitch and bank all zero) sampled at i / frames x length, and points."""
    out = []
    scale = scale_of(scene.get('scale'))
    frames, length = scene.get('frames', 0), scene.get('length', 0.0)
    out.append('-- REALViZ MatchMover exported file\n'
               '-- Camera track written by Tarnwell 3D\n'
               '-- Export tag: $Revision: 1.3 $\n'
               '-- Tarnwell 3D : scale: %g\n\n'
               '-- Creation date : ....\n\n'
               'animationRange = interval 0f %df\n'
               'frameRate = %d\n\n'
               '-- The camera and its keyframes\n' % (scale, frames, rate(scene.get('fps', 0))))
    inverse = 1 / scale
    for o in scene['objects']:
        name = ''.join('_' if ord(c) < 0x20 or ord(c) == 0x7f else c for c in o['name'])
        if o['kind'] == 'camera':
            out.append('animate on (\nc = freecamera name:"%s"\n' % name)
            for i in range(frames):
                t = i / frames * length
                p = sample(o['keys'], 'position', t, [0, 0, 0]) * inverse
                fov = float(sample(o['keys'], 'fov', t, 0.0))
                # No heading, pitch and bank: the kernel's axis and angle of
                # no rotation.
                out.append('at time %df c.rotation = quat 0.000000 0.000000 -0.000000 -0.000000\n'
                           % i)
                out.append('at time %df c.position = [%f,%f,%f]\n' % (i, p[0], p[1], p[2]))
                out.append('at time %df c.fov = %f\n' % (i, fov / 6.283185307179586 * 360))
            out.append(')\n\n')
        else:
            p = np.array(o['position'], dtype=np.float64) * inverse
            out.append('point pos:[%f,%f,%f] name:"%s"\n' % (p[0], p[1], p[2], name))
    return ''.join(out)


def main(argv):
    if len(argv) >= 2 and argv[0] == 'read':
        scale = fps = None
        args = argv[2:]
        while args:
            if args[0] == '--scale':
                scale = float(args[1])
            elif args[0] == '--fps':
                fps = int(args[1])
            args = args[2:]
        data = open(argv[1], 'rb').read()
        name = argv[1]
        reader = read_rz3 if name.lower().endswith('.rz3') else read_ms
        scene = reader(pieces(data), scale, fps)
        print(json.dumps(None if scene is None else scene.json()))
        return 0
    if len(argv) == 2 and argv[0] == 'write':
        sys.stdout.write(write_ms(json.load(open(argv[1]))))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
