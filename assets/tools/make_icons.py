#!/usr/bin/env python3
"""Draws the Tavrel Agent logo and the page's icons: a rounded square in the primary colour with a
white rising bar chart. Writes the PNG files and the favicon ICO next to this folder. The
application icon is the same drawing as an SVG (icons/org.tavrelbi.agent.svg), from which the
build draws its hicolor sizes.

Run: python3 assets/tools/make_icons.py
"""

import math
import struct
import zlib
from pathlib import Path

ASSETS = Path(__file__).resolve().parent.parent

# The primary colour (hsl 221.2 83.2% 53.3%) at the bottom, a lighter blue at the top.
TOP = (59, 130, 246)
BOTTOM = (37, 99, 235)
WHITE = (255, 255, 255)

# Bars as (centre x, top y) in units of the square; all end at BAR_BOTTOM.
BARS = ((0.30, 0.50), (0.50, 0.34), (0.70, 0.20))
BAR_WIDTH = 0.14
BAR_BOTTOM = 0.78
CORNER = 0.225


def rounded_box_distance(px, py, cx, cy, half_w, half_h, radius):
    """Signed distance from a point to a rounded rectangle (negative inside)."""
    qx = abs(px - cx) - half_w + radius
    qy = abs(py - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def coverage(distance_px):
    """Share of a pixel covered by a shape whose edge lies distance_px from the pixel's centre."""
    return min(max(0.5 - distance_px, 0.0), 1.0)


def draw(size, rounded=True):
    """RGBA rows of the logo at size × size pixels."""
    side = float(size)
    origin = 0.0
    radius = side * CORNER if rounded else 0.0
    half = side / 2.0
    centre = origin + half
    rows = []
    for y in range(size):
        row = bytearray()
        py = y + 0.5
        t = min(max((py - origin) / side, 0.0), 1.0)
        base = tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))
        for x in range(size):
            px = x + 0.5
            square = coverage(rounded_box_distance(px, py, centre, centre, half, half, radius))
            if square == 0.0:
                row += b"\0\0\0\0"
                continue
            mark = 0.0
            for bar_x, bar_top in BARS:
                half_w = side * BAR_WIDTH / 2.0
                top = origin + side * bar_top
                bottom = origin + side * BAR_BOTTOM
                d = rounded_box_distance(
                    px, py, origin + side * bar_x, (top + bottom) / 2.0, half_w, (bottom - top) / 2.0, half_w
                )
                mark = max(mark, coverage(d))
            colour = (round(c + (w - c) * mark) for c, w in zip(base, WHITE))
            row += bytes(colour) + bytes((round(255 * square),))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def ico(images):
    """An ICO container holding PNG images, given as (size, png bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    def logo_png(size, **style):
        return png(size, draw(size, **style))

    outputs = {
        "logo.png": logo_png(128),
        "favicon-16x16.png": logo_png(16),
        "favicon-32x32.png": logo_png(32),
        # Home screens cut their own corners: a full, opaque square.
        "apple-touch-icon.png": logo_png(180, rounded=False),
        "favicon.ico": ico([(s, logo_png(s)) for s in (16, 32, 48)]),
    }
    for name, data in outputs.items():
        path = ASSETS / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print(f"{path.relative_to(ASSETS)}: {len(data)} bytes")


if __name__ == "__main__":
    main()
