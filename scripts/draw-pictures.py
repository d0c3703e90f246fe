#!/usr/bin/env python3
"""Draws the system's tile pictures and writes them into the source tree.

Every picture is a rounded coloured tile with an off-white glyph, drawn on a
32-unit grid and scaled to each size it is stored in:

- engine/res/*.png: the built-in items' pictures (32 x 32), shown in the
  wizard's item list and in the restore program's report. The items whose
  restore needs administrator rights carry the shield of
  wizard/res/shield.ico in their lower right quarter, where the item list
  draws it beside plug-in lines that need those rights.
- plugins/<id>/plugin.png: each shipped plug-in's icon (32 x 32), and
  plugins/plugin.png, the picture of a plug-in installed without one.
- processor/res/place-outdoors.ico: the outdoors place (48, 32 and 16).
- agent/res/restoring.ico: the agent's balloon while it starts a restore.

The wizard's plug-in page keys out pure white (the colour of its header
bitmap's corner), so no picture may hold #FFFFFF; every file is checked
before it is written.

Standard library only: python3 scripts/draw-pictures.py [folder]
writes into the source tree, or under the given folder to look at first.
The written files are committed; the build does not run this script.
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

GRID = 32.0          # design units across a picture
SAMPLES = 4          # samples per pixel along each axis
GLYPH = (250, 250, 246)


# --- shapes on the design grid (y grows downwards) ---------------------------

class Shape:
    """A region of the plane: contains(x, y) and a bounding box."""

    def __init__(self, box, test):
        self.box = box
        self.test = test

    def contains(self, x, y):
        x0, y0, x1, y1 = self.box
        return x0 <= x <= x1 and y0 <= y <= y1 and self.test(x, y)

    def __or__(self, other):
        return Shape(_union_box(self.box, other.box), lambda x, y: self.contains(x, y) or other.contains(x, y))

    def __sub__(self, other):
        return Shape(self.box, lambda x, y: self.contains(x, y) and not other.contains(x, y))

    def __and__(self, other):
        return Shape(self.box, lambda x, y: self.contains(x, y) and other.contains(x, y))


def _union_box(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def rect(x0, y0, x1, y1, r=0.0):
    def test(x, y):
        dx = max(x0 + r - x, 0.0, x - (x1 - r))
        dy = max(y0 + r - y, 0.0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return Shape((x0, y0, x1, y1), test)


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return Shape((cx - rx, cy - ry, cx + rx, cy + ry),
                 lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0)


def ring(cx, cy, r, width, ry=None):
    ry = r if ry is None else ry
    return ellipse(cx, cy, r + width / 2, ry + width / 2) - ellipse(cx, cy, r - width / 2, ry - width / 2)


def line(x0, y0, x1, y1, width):
    """A stroke with round caps."""
    half = width / 2
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9

    def test(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= half * half
    return Shape((min(x0, x1) - half, min(y0, y1) - half, max(x0, x1) + half, max(y0, y1) + half), test)


def polygon(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def test(x, y):
        inside = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside
    return Shape((min(xs), min(ys), max(xs), max(ys)), test)


def arc(cx, cy, r, width, start, end):
    """A stroke along the circle from angle start to end (degrees, clockwise
    on the screen from the positive x axis), with round caps."""
    half = width / 2
    a0, a1 = math.radians(start), math.radians(end)

    def on_arc(angle):
        return (angle - a0) % (2 * math.pi) <= (a1 - a0) % (2 * math.pi)

    def test(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) <= half and on_arc(math.atan2(y - cy, x - cx)):
            return True
        for a in (a0, a1):
            ex, ey = cx + r * math.cos(a), cy + r * math.sin(a)
            if (x - ex) ** 2 + (y - ey) ** 2 <= half * half:
                return True
        return False
    return Shape((cx - r - half, cy - r - half, cx + r + half, cy + r + half), test)


def arrow_head(cx, cy, r, angle, size):
    """A triangle at the end of an arc of radius r, pointing on clockwise."""
    a = math.radians(angle)
    ex, ey = cx + r * math.cos(a), cy + r * math.sin(a)
    nx, ny = math.cos(a), math.sin(a)          # outwards
    tx, ty = -math.sin(a), math.cos(a)         # clockwise on the screen
    return polygon([(ex + nx * size, ey + ny * size),
                    (ex + tx * size * 1.3, ey + ty * size * 1.3),
                    (ex - nx * size, ey - ny * size)])


def rotated_square(cx, cy, side, degrees):
    a = math.radians(degrees)
    h = side / 2
    corners = [(-h, -h), (h, -h), (h, h), (-h, h)]
    return polygon([(cx + x * math.cos(a) - y * math.sin(a), cy + x * math.sin(a) + y * math.cos(a))
                    for x, y in corners])


# --- a picture of one size ---------------------------------------------------

class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[(0.0, 0.0, 0.0, 0.0) for _ in range(size)] for _ in range(size)]

    def paint(self, shape, colour):
        """Composites the colour over the picture where the shape covers it."""
        scale = GRID / self.size
        x0, y0, x1, y1 = shape.box
        first_x = max(0, int(x0 / scale) - 1)
        last_x = min(self.size - 1, int(x1 / scale) + 1)
        first_y = max(0, int(y0 / scale) - 1)
        last_y = min(self.size - 1, int(y1 / scale) + 1)
        offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
        for py in range(first_y, last_y + 1):
            for px in range(first_x, last_x + 1):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if shape.contains((px + ox) * scale, (py + oy) * scale):
                            hits += 1
                if hits:
                    self._over(px, py, colour, hits / (SAMPLES * SAMPLES))

    def _over(self, x, y, colour, coverage):
        r, g, b = colour[:3]
        alpha = coverage * (colour[3] / 255.0 if len(colour) > 3 else 1.0)
        dr, dg, db, da = self.pixels[y][x]
        out = alpha + da * (1 - alpha)
        if out <= 0:
            return
        mix = lambda s, d: (s * alpha + d * da * (1 - alpha)) / out
        self.pixels[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), out)

    def rgba(self):
        rows = []
        for row in self.pixels:
            out = []
            for r, g, b, a in row:
                alpha = int(round(a * 255))
                out.append((0, 0, 0, 0) if alpha == 0 else (int(round(r)), int(round(g)), int(round(b)), alpha))
            rows.append(out)
        return rows


def shade(colour, factor):
    return tuple(max(0, min(255, int(round(c * factor)))) for c in colour[:3])


def tile(canvas, colour):
    canvas.paint(rect(1, 1, 31, 31, 6), colour)


# --- the glyphs --------------------------------------------------------------
# Each takes the canvas and the tile colour and draws on the tile.

def document(c, x0, y0, x1, y1, fold, colour):
    c.paint(polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]), GLYPH)
    c.paint(polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]), shade(colour, 0.7))


def hosts(c, colour):
    # A text file of names and addresses, kept clear of the shield.
    document(c, 6, 4, 21, 24, 5, colour)
    for y, end in ((11, 17.5), (14.5, 17.5), (18, 17.5), (21, 13.5)):
        c.paint(line(9, y, 9.8, y, 1.6), colour)
        c.paint(line(12, y, end, y, 1.6), colour)


def network_interface(c, colour):
    # A network socket.
    c.paint(rect(4, 5, 22, 22, 2.5), GLYPH)
    c.paint(polygon([(7, 8.5), (19, 8.5), (19, 16), (16.5, 16), (16.5, 19), (9.5, 19), (9.5, 16), (7, 16)]),
            colour)
    for x in (9.5, 12, 14.5, 17):
        c.paint(rect(x - 0.6, 8.5, x + 0.6, 11.5), GLYPH)


def domain(c, colour):
    # The domain's tree: one node above two.
    c.paint(line(12.5, 9, 12.5, 13.5, 1.8), GLYPH)
    c.paint(line(6.5, 13.5, 18.5, 13.5, 1.8), GLYPH)
    c.paint(line(6.5, 13.5, 6.5, 16, 1.8), GLYPH)
    c.paint(line(18.5, 13.5, 18.5, 16, 1.8), GLYPH)
    c.paint(rect(8, 3.5, 17, 9.5, 1.2), GLYPH)
    c.paint(rect(2.5, 15.5, 10.5, 21.5, 1.2), GLYPH)
    c.paint(rect(14.5, 15.5, 22.5, 21.5, 1.2), GLYPH)


def shared_folders(c, colour):
    # A folder with the share mark.
    c.paint(polygon([(4, 7), (10.5, 7), (12.5, 9.5), (4, 9.5)]) | rect(4, 9, 23, 23, 1.5), GLYPH)
    c.paint(line(9.5, 16, 16.5, 12.5, 1.3) | line(9.5, 16, 16.5, 19.5, 1.3), colour)
    for x, y in ((9.5, 16), (16.5, 12.5), (16.5, 19.5)):
        c.paint(ellipse(x, y, 2.1), colour)


def internet_options(c, colour):
    # The globe.
    c.paint(ellipse(16, 16, 10.5), GLYPH)
    width = 1.5
    c.paint(ring(16, 16, 4.2, width, ry=9.8), colour)
    c.paint(line(6.5, 16, 25.5, 16, width), colour)
    c.paint(line(8.2, 11, 23.8, 11, width) | line(8.2, 21, 23.8, 21, width), colour)
    c.paint(ring(16, 16, 10.5, width), colour)
    c.paint(line(16, 5.6, 16, 26.4, width), colour)


def network_drives(c, colour):
    # A drive on the network.
    c.paint(rect(5.5, 6, 26.5, 17, 2), GLYPH)
    c.paint(line(9, 13.5, 17, 13.5, 1.4), colour)
    c.paint(ellipse(22.5, 13.5, 1.4), (90, 200, 120))
    c.paint(line(16, 17, 16, 21, 1.8), GLYPH)
    c.paint(line(6, 24.5, 26, 24.5, 1.8), GLYPH)
    c.paint(rect(13, 21, 19, 27, 1), GLYPH)


def default_printer(c, colour):
    # A printer with its sheet.
    c.paint(rect(10, 5, 22, 12), GLYPH)
    c.paint(rect(5, 11, 27, 22, 2.5), GLYPH)
    c.paint(line(9, 18, 23, 18, 1.6), shade(colour, 0.75))
    c.paint(ellipse(23, 14, 1.2), colour)
    c.paint(rect(10, 18, 22, 27), GLYPH)
    c.paint(line(12.5, 21.5, 19.5, 21.5, 1.2) | line(12.5, 24.3, 17.5, 24.3, 1.2), colour)


def desktop(c, colour):
    # A screen showing its wallpaper.
    c.paint(rect(4.5, 6, 27.5, 22, 2), GLYPH)
    c.paint(rect(6.8, 8.3, 25.2, 19.7, 0.5), shade(colour, 0.62))
    c.paint(polygon([(6.8, 19.7), (12.5, 12.5), (16.5, 17), (19.5, 14), (25.2, 19.7)]), GLYPH)
    c.paint(ellipse(21.5, 11.5, 1.7), GLYPH)
    c.paint(polygon([(13.5, 22), (18.5, 22), (19.5, 25.5), (12.5, 25.5)]), GLYPH)
    c.paint(line(10, 25.8, 22, 25.8, 1.8), GLYPH)


def applications(c, colour):
    # A program window and the start of it.
    c.paint(rect(5, 6, 27, 26, 2.5), GLYPH)
    c.paint(rect(7.2, 10.5, 24.8, 23.8, 1), colour)
    for x in (8.5, 11, 13.5):
        c.paint(ellipse(x, 8.2, 0.9), colour)
    c.paint(polygon([(13, 13), (13, 21.5), (20.5, 17.25)]), GLYPH)


def mozilla(c, colour):
    # A browser window with its preferences.
    c.paint(rect(5, 6, 27, 26, 2.5), GLYPH)
    c.paint(rect(7.2, 10.5, 24.8, 23.8, 1), colour)
    c.paint(ellipse(9.5, 8.2, 1.0) | ellipse(12.5, 8.2, 1.0), colour)
    for y, knob in ((14.5, 19), (19.8, 12.5)):
        c.paint(line(10, y, 22, y, 1.3), GLYPH)
        c.paint(ellipse(knob, y, 2.2), GLYPH)
        c.paint(ellipse(knob, y, 1.0), colour)


def remote_assistance(c, colour):
    # A lifebuoy.
    c.paint(ring(16, 16, 7.5, 5.6), GLYPH)
    bands = shade(colour, 0.72)
    for angle in (45, 135, 225, 315):
        a = math.radians(angle)
        c.paint(ring(16, 16, 7.5, 5.6) & line(16, 16, 16 + 12 * math.cos(a), 16 + 12 * math.sin(a), 4.6), bands)
    c.paint(ring(16, 16, 10.3, 0.7) | ring(16, 16, 4.7, 0.7), shade(colour, 0.8))


def ini_file(c, colour):
    # A settings file: a [section] and its key=value lines.
    document(c, 7, 4, 25, 28, 5.5, colour)
    c.paint(line(11, 8.5, 11, 13.5, 1.4) | line(11, 8.5, 12.5, 8.5, 1.4) | line(11, 13.5, 12.5, 13.5, 1.4), colour)
    c.paint(line(14.5, 11, 15.5, 11, 1.6), colour)
    c.paint(line(19, 8.5, 19, 13.5, 1.4) | line(17.5, 8.5, 19, 8.5, 1.4) | line(17.5, 13.5, 19, 13.5, 1.4), colour)
    for y, key, value in ((17.5, 14, 21.5), (21, 12.5, 19), (24.5, 15, 21.5)):
        c.paint(line(11, y, key, y, 1.6), colour)
        c.paint(line(key + 2.8, y, value, y, 1.6), colour)


def registry(c, colour):
    # Its blocks, one of them lifted out.
    for x0, y0 in ((5, 7), (5, 17), (15, 17)):
        c.paint(rect(x0, y0, x0 + 9, y0 + 9, 1), GLYPH)
        c.paint(rect(x0 + 2.2, y0 + 2.2, x0 + 6.8, y0 + 6.8, 0.5), shade(colour, 0.85))
    c.paint(rotated_square(21, 10.5, 8.6, 20), GLYPH)
    c.paint(rotated_square(21, 10.5, 4.4, 20), shade(colour, 0.85))


def sound(c, colour):
    # A loudspeaker and its sound.
    c.paint(polygon([(5.5, 12.5), (10, 12.5), (15.5, 7), (15.5, 25), (10, 19.5), (5.5, 19.5)]), GLYPH)
    c.paint(arc(15, 16, 5, 2.1, -45, 45), GLYPH)
    c.paint(arc(15, 16, 9.5, 2.1, -50, 50), GLYPH)


def default_program(c, colour):
    # A file and the program it opens with.
    document(c, 5, 5, 18, 23, 4.5, colour)
    for y in (11.5, 15, 18.5):
        c.paint(line(8, y, 14.5, y, 1.4), colour)
    c.paint(ellipse(21.5, 21, 7), shade(colour, 0.6))
    c.paint(ellipse(21.5, 21, 5.8), GLYPH)
    c.paint(line(18.6, 21.2, 20.8, 23.4, 1.8) | line(20.8, 23.4, 24.6, 18.6, 1.8), colour)


def firewall(c, colour):
    # A wall of bricks.
    mortar = 1.4
    rows = [(6.5, 11.5), (12.9, 17.9), (19.3, 24.3)]
    for row, (y0, y1) in enumerate(rows):
        start = 5 if row % 2 == 0 else 5 - 4.6
        x = start
        while x < 27:
            c.paint(rect(max(x, 5), y0, min(x + 9.2 - mortar, 27), y1, 0.6), GLYPH)
            x += 9.2
    c.paint(line(5, 26.3, 27, 26.3, 1.2), GLYPH)


def timezone(c, colour):
    # A clock.
    c.paint(ellipse(16, 16, 10.5), GLYPH)
    c.paint(ellipse(16, 16, 8.6), colour)
    for angle in range(0, 360, 90):
        a = math.radians(angle)
        c.paint(line(16 + 6.8 * math.cos(a), 16 + 6.8 * math.sin(a),
                     16 + 7.6 * math.cos(a), 16 + 7.6 * math.sin(a), 1.4), GLYPH)
    c.paint(line(16, 16, 16, 10, 1.8), GLYPH)
    c.paint(line(16, 16, 20.5, 18.5, 1.8), GLYPH)
    c.paint(ellipse(16, 16, 1.3), GLYPH)


def power(c, colour):
    # The power symbol.
    c.paint(arc(16, 17, 8.5, 2.8, -55, 235), GLYPH)
    c.paint(line(16, 5.5, 16, 15, 2.8), GLYPH)


def desktop_theme(c, colour):
    # A painter's palette.
    c.paint(ellipse(16, 16, 11, 9.5) - ellipse(23.5, 22.5, 3.6), GLYPH)
    c.paint(ellipse(20.5, 19.5, 1.9), colour)
    for (x, y), dot in (((10, 13), (214, 48, 49)), ((14.5, 9.5), (240, 190, 30)),
                        ((20.5, 10.5), (46, 160, 90)), ((10.5, 19), (40, 110, 210))):
        c.paint(ellipse(x, y, 2.2), dot)


def generic_plugin(c, colour):
    # A puzzle piece.
    piece = (rect(7, 10, 22, 25, 1) | ellipse(14.5, 8, 3.2) | ellipse(24, 17.5, 3.2)) - ellipse(7, 17.5, 2.8)
    c.paint(piece, GLYPH)


def outdoors(c, colour):
    # A fir on a hill under the sun.
    c.paint(ellipse(23, 9.5, 3.8), GLYPH)
    c.paint(ellipse(16, 37, 21, 12) & rect(1, 1, 31, 31, 6), shade(colour, 0.72))
    c.paint(rect(11.2, 21, 13.8, 27.5), GLYPH)
    c.paint(polygon([(12.5, 4.5), (18, 12), (15.5, 12), (20, 18.5), (16.8, 18.5), (21, 23.5),
                     (4, 23.5), (8.2, 18.5), (5, 18.5), (9.5, 12), (7, 12)]), GLYPH)


def restoring(c, colour):
    # Two arrows going round: settings being put back.
    c.paint(arc(16, 16, 8.5, 2.8, 200, 320), GLYPH)
    c.paint(arrow_head(16, 16, 8.5, 322, 3.8), GLYPH)
    c.paint(arc(16, 16, 8.5, 2.8, 20, 140), GLYPH)
    c.paint(arrow_head(16, 16, 8.5, 142, 3.8), GLYPH)


# --- the administrator shield ------------------------------------------------

def read_icon_frame(path, size):
    """The 32-bit frame of the given size of an .ico file, as rows of RGBA."""
    data = open(path, 'rb').read()
    count = struct.unpack('<H', data[4:6])[0]
    for k in range(count):
        width, height, _, _, _, bits, length, offset = struct.unpack('<BBBBHHII', data[6 + 16 * k:22 + 16 * k])
        if (width or 256) == size and bits == 32:
            header = struct.unpack('<I', data[offset:offset + 4])[0]
            base = offset + header
            rows = []
            for y in range(size):
                source = base + (size - 1 - y) * size * 4
                rows.append([(data[source + 4 * x + 2], data[source + 4 * x + 1], data[source + 4 * x],
                              data[source + 4 * x + 3]) for x in range(size)])
            return rows
    raise SystemExit('%s has no 32-bit %d x %d frame' % (path, size, size))


def add_shield(rows, colour):
    """The item list's shield, unchanged, in the lower right quarter where
    the list draws it for plug-ins, outlined in a dark tone of the tile."""
    shield = read_icon_frame(os.path.join(ROOT, 'wizard', 'res', 'shield.ico'), 16)
    left = top = 16
    opaque = {(x, y) for y in range(16) for x in range(16) if shield[y][x][3] == 255}
    outline = shade(colour, 0.42)
    for y in range(-1, 17):
        for x in range(-1, 17):
            if (x, y) in opaque:
                continue
            if any((x + dx, y + dy) in opaque for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                r, g, b, a = rows[top + y][left + x]
                rows[top + y][left + x] = outline + (a,)
    for x, y in opaque:
        rows[top + y][left + x] = shield[y][x]


# --- files -------------------------------------------------------------------

def check_no_white(rows, name):
    for row in rows:
        for pixel in row:
            if pixel[:3] == (255, 255, 255):
                raise SystemExit('%s holds pure white, which the plug-in page keys out' % name)


def png_bytes(rows):
    size_y, size_x = len(rows), len(rows[0])
    raw = b''.join(b'\0' + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', size_x, size_y, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def ico_bytes(frames):
    """32-bit DIB frames with their AND masks, as the other .ico files hold."""
    images = []
    for rows in frames:
        size = len(rows)
        header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        colour = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
        stride = ((size + 31) // 32) * 4
        mask = b''
        for row in reversed(rows):
            bits = bytearray(stride)
            for x, pixel in enumerate(row):
                if pixel[3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(bits)
        images.append(header + colour + mask)
    directory = struct.pack('<HHH', 0, 1, len(frames))
    offset = 6 + 16 * len(frames)
    for rows, image in zip(frames, images):
        size = len(rows)
        directory += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + b''.join(images)


def draw(glyph, colour, size):
    canvas = Canvas(size)
    tile(canvas, colour)
    glyph(canvas, colour)
    return canvas.rgba()


def write(root, relative, data):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    print(relative)


# name, glyph, tile colour, needs administrator rights
ITEMS = [
    ('engine/res/hosts.png', hosts, (59, 125, 216), True),
    ('engine/res/network-interface.png', network_interface, (46, 158, 91), True),
    ('engine/res/domain.png', domain, (123, 79, 201), True),
    ('engine/res/shared-folders.png', shared_folders, (208, 138, 30), True),
    ('engine/res/internet-options.png', internet_options, (30, 158, 201), False),
    ('engine/res/network-drives.png', network_drives, (90, 107, 124), False),
    ('engine/res/default-printer.png', default_printer, (201, 79, 79), False),
    ('engine/res/desktop.png', desktop, (63, 167, 160), False),
    ('engine/res/applications.png', applications, (176, 84, 143), False),
]

PLUGINS = [
    ('Tanglemoor.Mozilla', mozilla, (224, 102, 36)),
    ('Tanglemoor.RemoteAssistance', remote_assistance, (206, 52, 96)),
    ('Tanglemoor.IniFile', ini_file, (112, 128, 48)),
    ('Tanglemoor.Registry', registry, (56, 90, 168)),
    ('Tanglemoor.Sound', sound, (0, 137, 123)),
    ('Tanglemoor.DefaultProgram', default_program, (121, 92, 72)),
    ('Tanglemoor.FirewallAdv', firewall, (190, 54, 40)),
    ('Tanglemoor.Timezone', timezone, (2, 119, 189)),
    ('Tanglemoor.Power', power, (226, 152, 0)),
    ('Tanglemoor.DesktopTheme', desktop_theme, (136, 72, 168)),
]

ICONS = [
    ('processor/res/place-outdoors.ico', outdoors, (0, 131, 143)),
    ('agent/res/restoring.ico', restoring, (170, 0, 43)),
]


def main(root):
    outputs = []
    for name, glyph, colour, administrator in ITEMS:
        rows = draw(glyph, colour, 32)
        if administrator:
            add_shield(rows, colour)
        outputs.append((name, [rows], png_bytes))
    for plugin_id, glyph, colour in PLUGINS:
        outputs.append(('plugins/%s/plugin.png' % plugin_id, [draw(glyph, colour, 32)], png_bytes))
    outputs.append(('plugins/plugin.png', [draw(generic_plugin, (97, 106, 125), 32)], png_bytes))
    for name, glyph, colour in ICONS:
        outputs.append((name, [draw(glyph, colour, size) for size in (48, 32, 16)], ico_bytes))

    for name, frames, encode in outputs:
        for rows in frames:
            check_no_white(rows, name)
    for name, frames, encode in outputs:
        write(root, name, encode(frames[0]) if encode is png_bytes else encode(frames))


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else ROOT))
