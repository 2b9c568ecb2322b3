#!/usr/bin/env python3
"""Writes the template game's one texture (Textures/tiles.png) from code.

Run it from anywhere: python3 Template/Data/Textures/make_textures.py
Four 16 x 16 tiles side by side, numbered 1 to 4 from the left: grass, wall,
hero, coin. RGBA with premultiplied alpha, the form the engine's default
blend mode (one, one minus source alpha) expects. Change a tile function and
run the script again.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TILE = 16


def write_png(name, width, height, pixel):
    """pixel(x, y) gives straight (r, g, b, a) floats 0..1; row 0 is the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = (min(max(c, 0.0), 1.0) for c in pixel(x, y))
            rows.extend(int(c * a * 255 + 0.5) for c in (r, g, b))
            rows.append(int(a * 255 + 0.5))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(png)


def disc(x, y, radius):
    """How much of the pixel a disc at the tile's centre covers."""
    return min(max(radius - math.hypot(x - 7.5, y - 7.5) + 0.5, 0.0), 1.0)


def grass(x, y):
    shade = 0.85 + 0.15 * ((x * 7 + y * 3) % 5) / 4.0
    return 0.3 * shade, 0.7 * shade, 0.25 * shade, 1.0


def wall(x, y):
    mortar = y % 8 == 7 or (x + (4 if y // 8 else 0)) % 8 == 7
    return (0.55, 0.5, 0.45, 1.0) if mortar else (0.45, 0.3, 0.25, 1.0)


def hero(x, y):
    eye = y == 5 and x in (5, 10)
    return (0.1, 0.1, 0.2, 1.0) if eye else (0.25, 0.45, 0.95, disc(x, y, 6.5))


def coin(x, y):
    shine = 1.0 if math.hypot(x - 5.5, y - 5.5) < 1.8 else 0.85
    return shine, 0.75 * shine, 0.1, disc(x, y, 4.5)


def tiles(x, y):
    return (grass, wall, hero, coin)[x // TILE](x % TILE, y)


if __name__ == "__main__":
    write_png("tiles.png", 4 * TILE, TILE, tiles)
