#!/usr/bin/env python3
"""Draws the program's four pictures into assets/ as opaque PNG files.

    python3 tools/draw_assets.py [output folder]

House2.vzk (40 x 40), Rider4.vzk (20 x 20), OK2.vzk and Love2.vzk (30 x 30),
and the desktop entry's icon: takeaway.png (64 x 64), takeaway-48.png,
takeaway-128.png and takeaway-256.png, all drawn from the same shapes, and
takeaway.svg, the same shapes as vectors.
The program copies them opaquely onto a white window, so every picture has a
white background where nothing is drawn. A marker covers the middle of a
house, 5 pixels in from its corner, so each marker is that 30 x 30 middle of
the house drawing with its symbol on it, a badge on the house. Shapes are painted in order, each
over the ones before, at 8 x 8 samples per pixel and averaged down: that is
all the antialiasing there is. Standard library only, so anyone can redraw.
"""

import math
import os
import struct
import sys
import zlib

SAMPLES = 8
WHITE = (255, 255, 255)


# --- shapes: each is a colour and a test on a point in pixel units ---------

def rect(x0, y0, x1, y1, colour, radius=0.0):
    """Axis-aligned box from (x0, y0) to (x1, y1), corners rounded by radius."""
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        if radius <= 0:
            return True
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return colour, inside, '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" stroke="none"/>' % (
        x0, y0, x1 - x0, y1 - y0, radius, hex_colour(colour))


def circle(cx, cy, r, colour):
    return colour, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in, colour):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        return r_in * r_in <= d <= r_out * r_out
    mid, width = (r_out + r_in) / 2, r_out - r_in
    return colour, inside, '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" ' \
        'stroke-width="%g"/>' % (cx, cy, mid, hex_colour(colour), width)


def polygon(points, colour):
    """Even-odd fill of a closed polygon."""
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y):
                t = (y - ay) / (by - ay)
                if x < ax + t * (bx - ax):
                    hit = not hit
        return hit
    return colour, inside, svg_polygon(points, colour)


def stroke(points, width, colour):
    """A polyline of the given width with round caps and joins."""
    half = width / 2.0
    segments = list(zip(points, points[1:]))

    def inside(x, y):
        for (ax, ay), (bx, by) in segments:
            dx, dy = bx - ax, by - ay
            t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
            t = min(max(t, 0.0), 1.0)
            if (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= half * half:
                return True
        return False
    return colour, inside


def clipped(shape, test):
    """The part of shape where test(x, y) holds."""
    colour, inside = shape[:2]
    return colour, lambda x, y: test(x, y) and inside(x, y)


def shifted(shape, dx, dy):
    """The shape moved by (dx, dy) pixels."""
    colour, inside = shape[:2]
    return colour, lambda x, y: inside(x - dx, y - dy)


def scaled(shape, k):
    """The shape k times its size, from the origin."""
    colour, inside = shape[:2]
    return colour, lambda x, y: inside(x / k, y / k)


def heart(cx, cy, size, colour):
    """The classic heart curve (x^2 + y^2 - 1)^3 <= x^2 y^3, size wide."""
    scale = size / 2.3

    def inside(x, y):
        u = (x - cx) / scale
        v = -(y - cy) / scale
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return colour, inside, svg_polygon(outline(inside, cx, cy, 2 * size), colour)


# --- the icon as vectors: shapes that carry their SVG element ---------------

def hex_colour(colour):
    return "#%02x%02x%02x" % colour


def svg_polygon(points, colour):
    return '<polygon points="%s" fill="%s" stroke="none"/>' % (
        " ".join("%.2f,%.2f" % p for p in points), hex_colour(colour))


def outline(inside, cx, cy, reach, rays=180):
    """The edge of a shape that every ray from (cx, cy) leaves once, found
    along each ray to a hundredth of a pixel."""
    points = []
    for i in range(rays):
        a = 2 * math.pi * i / rays
        lo, hi = 0.0, float(reach)
        while hi - lo > 0.01:
            mid = (lo + hi) / 2
            if inside(cx + mid * math.cos(a), cy + mid * math.sin(a)):
                lo = mid
            else:
                hi = mid
        points.append((cx + lo * math.cos(a), cy + lo * math.sin(a)))
    return points


def svg(size, shapes):
    body = "\n".join("  " + shape[2] for shape in shapes)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n%s\n</svg>\n' % (size, size, size, size, body))


# --- rendering and PNG output -----------------------------------------------

def render(width, height, shapes, samples=SAMPLES):
    rows = []
    step = 1.0 / samples
    for py in range(height):
        row = bytearray()
        for px in range(width):
            r = g = b = 0
            for sy in range(samples):
                y = py + (sy + 0.5) * step
                for sx in range(samples):
                    x = px + (sx + 0.5) * step
                    colour = WHITE
                    for c, inside, *_ in shapes:
                        if inside(x, y):
                            colour = c
                    r += colour[0]
                    g += colour[1]
                    b += colour[2]
            n = samples * samples
            row += bytes(((r + n // 2) // n, (g + n // 2) // n, (b + n // 2) // n))
        rows.append(bytes(row))
    return rows


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)  # filter 0 on every line
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# --- the four pictures --------------------------------------------------------

def house():
    outline = (92, 58, 40)
    wall = (250, 226, 178)
    roof = (206, 62, 48)
    roof_dark = (150, 40, 32)
    door = (134, 84, 48)
    glass = (150, 206, 240)
    return [
        rect(27, 4, 32, 16, outline),                       # chimney
        rect(28, 5, 31, 16, (176, 88, 70)),
        rect(6, 17, 34, 39, outline),                       # walls
        rect(7, 18, 33, 38, wall),
        polygon([(0.5, 19), (20, 2), (39.5, 19)], roof_dark),  # roof and its eave
        polygon([(3, 17.4), (20, 4.4), (37, 17.4)], roof),
        rect(22, 24, 31, 38.5, outline, 1.0),               # door
        rect(23, 25, 30, 38.5, door, 0.5),
        circle(28.2, 32, 0.9, (246, 206, 90)),
        rect(9, 23, 19, 32, outline),                       # window with its cross
        rect(10, 24, 18, 31, glass),
        rect(13.5, 24, 14.5, 31, outline),
        rect(10, 27, 18, 28, outline),
        rect(6, 38, 34, 39.5, (80, 150, 70)),               # a strip of lawn
    ]


def rider():
    helmet = (255, 122, 16)
    helmet_dark = (196, 78, 0)
    visor = (40, 52, 92)
    return [
        rect(3.5, 13.5, 16.5, 19.8, (40, 110, 200), 3.0),     # shoulders, blue jacket
        circle(10, 9, 8.2, helmet_dark),                     # helmet
        circle(10, 9, 7.2, helmet),
        rect(2.6, 7.5, 17.4, 12.8, visor, 2.4),             # visor
        rect(4.5, 8.5, 8.5, 9.6, (170, 196, 236), 0.5),     # its glint
        rect(9.2, 1.6, 10.8, 6.8, (255, 236, 200), 0.8),    # stripe over the top
    ]


MARKER_INSET = 5  # where a marker's corner lies on its house


def house_middle():
    """The house drawing as the 30 x 30 marker over its middle sees it."""
    return [shifted(shape, -MARKER_INSET, -MARKER_INSET) for shape in house()]


def tick():
    green = (34, 168, 72)
    return house_middle() + [
        circle(15, 15.5, 10.6, green),                       # a round badge
        circle(15, 15.5, 9.0, WHITE),
        stroke([(10.2, 15.8), (13.8, 19.6), (20.2, 11.2)], 3.2, green),
    ]


def love():
    return house_middle() + [
        heart(15, 16.0, 21, WHITE),                          # an outline to stand out
        heart(15, 16.0, 18, (196, 20, 64)),
        heart(15, 16.0, 15, (240, 56, 96)),
        circle(11.2, 12.6, 1.6, (255, 170, 190)),            # a small highlight
    ]


def icon():
    """The program's icon, 64 x 64: a takeaway bag with a heart, on a tile."""
    tile = (255, 122, 16)
    bag = (246, 232, 206)
    fold = (214, 190, 150)
    outline = (120, 70, 30)
    return [
        rect(1, 1, 63, 63, (196, 78, 0), 12.0),                # the tile and its rim
        rect(3, 3, 61, 61, tile, 10.0),
        ring(32, 20, 11, 7.5, outline),                       # the handle
        polygon([(13, 22), (51, 22), (55, 56), (9, 56)], outline),  # the bag
        polygon([(15, 24.2), (49, 24.2), (52.6, 53.8), (11.4, 53.8)], bag),
        rect(15, 24.2, 49, 29, fold),                         # its folded top
        heart(32, 41, 18, (196, 20, 64)),
        heart(32, 41, 15, (240, 56, 96)),
    ]


PICTURES = [
    ("House2.vzk", 40, house),
    ("Rider4.vzk", 20, rider),
    ("OK2.vzk", 30, tick),
    ("Love2.vzk", 30, love),
]

# Not read by the program: the icon of its desktop entry, drawn at 64 x 64
# and scaled; a larger one takes fewer samples of each of its smaller pixels.
ICON_SIZE = 64
ICONS = [("takeaway.png", 64), ("takeaway-48.png", 48), ("takeaway-128.png", 128),
         ("takeaway-256.png", 256)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets")
    os.makedirs(out, exist_ok=True)
    written = []
    for name, size, shapes in PICTURES:
        written.append((name, png(size, size, render(size, size, shapes()))))
    for name, size in ICONS:
        k = size / ICON_SIZE
        shapes = [scaled(shape, k) for shape in icon()] if k != 1 else icon()
        samples = max(2, SAMPLES * ICON_SIZE // size)
        written.append((name, png(size, size, render(size, size, shapes, samples))))
    written.append(("takeaway.svg", svg(ICON_SIZE, icon()).encode()))
    for name, data in written:
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(os.path.normpath(os.path.join(out, name)))


if __name__ == "__main__":
    main()
