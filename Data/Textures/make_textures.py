#!/usr/bin/env python3
"""Writes the sample game's textures (Data/Textures/*.png) from code.

Run it from anywhere: python3 Data/Textures/make_textures.py
The pictures are small RGBA PNGs with premultiplied alpha, the form the
engine's default blend mode (one, one minus source alpha) expects.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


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


def coverage(distance, radius):
    """How much of a pixel at that distance from a disc's centre the disc covers."""
    return min(max(radius - distance + 0.5, 0.0), 1.0)


def ball(x, y):
    # a white ball lit from the upper left, tinted by the prop's colour
    cx = cy = 15.5
    d = math.hypot(x - cx, y - cy)
    light = 1.0 - 0.5 * min(math.hypot(x - 10.0, y - 10.0) / 22.0, 1.0)
    return light, light, light, coverage(d, 14.5)


def sun(x, y):
    cx = cy = 31.5
    d = math.hypot(x - cx, y - cy)
    angle = math.atan2(y - cy, x - cx)
    ray = 22.0 + 8.0 * max(math.cos(angle * 8.0), 0.0) ** 4
    disc = coverage(d, 18.0)
    rays = coverage(d, ray) * 0.85
    a = max(disc, rays)
    g = 0.85 if disc >= rays else 0.65
    return 1.0, g, 0.2, a


def ground(x, y):
    # grass over earth, with pebbles at fixed places
    if y < 6 + (x * 7 % 5 == 0):
        shade = 0.75 + 0.25 * ((x * 5 + y * 3) % 4) / 3.0
        return 0.25 * shade, 0.7 * shade, 0.2 * shade, 1.0
    for px, py in ((7, 14), (21, 20), (12, 27), (27, 10)):
        if math.hypot(x - px, y - py) < 2.2:
            return 0.55, 0.5, 0.45, 1.0
    return 0.5, 0.33, 0.18, 1.0


def cloud(x, y):
    a = 0.0
    for cx, cy, r in ((18, 20, 11), (32, 14, 13), (46, 20, 11), (32, 22, 10)):
        a = max(a, coverage(math.hypot(x - cx, y - cy), r))
    return 1.0, 1.0, 1.0, a * 0.9


if __name__ == "__main__":
    write_png("ball.png", 32, 32, ball)
    write_png("sun.png", 64, 64, sun)
    write_png("ground.png", 32, 32, ground)
    write_png("cloud.png", 64, 32, cloud)
