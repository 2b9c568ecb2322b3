#!/usr/bin/env python3
"""Writes the sample game's animated figure (Data/Meshes/figure.rig) and its
waving clip (Data/Meshes/wave.anm) from code.

Run it from anywhere: python3 Data/Meshes/make_meshes.py
The figure has two joints, "root" at its feet and "shoulder" under it, and
one mesh skinned by both: subset "body" follows the root, subset "arm" the
shoulder. A subset's bounds are given in the space of the joint that
carries it. Every vertex is nine floats: position, UV, two skin joints and
their two weights. The clip turns the shoulder about z and back in a second.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RIG_MAGIC = 0x20474952      # "RIG "
ANIM_MAGIC = 0x204D4E41     # "ANM "
ROT_Z = 8                   # the joint channel of the z rotation
SHOULDER = (16.0, 56.0)


def name(text):
    data = text.encode()
    return struct.pack("<H", len(data)) + data


def pack(magic, payload):
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = deflate.compress(payload) + deflate.flush()
    return struct.pack("<III", magic, len(payload), 0) + body


def box(x0, y0, x1, y1, joint, first):
    """Four vertices and two triangles of a rectangle following one joint."""
    vertices = b""
    for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1)):
        u = 0.5
        vertices += struct.pack("<9f", x, y, 0.0, u, u, float(joint), 0.0, 1.0, 0.0)
    indices = [first, first + 1, first + 2, first, first + 2, first + 3]
    return vertices, indices


def subset(label, joint, bounds, indices):
    data = name(label) + struct.pack("<BHHf", 1, 0, joint, 0.0)
    data += struct.pack("<6f", *bounds)
    data += struct.pack("<H", len(indices)) + struct.pack("<%dH" % len(indices), *indices)
    return data


def rig():
    joints = name("root") + struct.pack("<9fH", 0, 0, 0, 0, 0, 0, 1, 1, 1, 0xFFFF)
    joints += name("shoulder") + struct.pack("<9fH", SHOULDER[0], SHOULDER[1], 0, 0, 0, 0, 1, 1, 1, 0)

    body, body_indices = box(-16.0, 0.0, 16.0, 64.0, 0, 0)
    arm, arm_indices = box(SHOULDER[0], SHOULDER[1] - 6.0, SHOULDER[0] + 40.0, SHOULDER[1] + 6.0, 1, 4)
    mesh = struct.pack("<BH", 2, 2) + struct.pack("<2H", 0, 1)
    mesh += struct.pack("<H", 2)
    mesh += subset("body", 0, (-16.0, 0.0, 0.0, 16.0, 64.0, 0.0), body_indices)
    mesh += subset("arm", 1, (0.0, -6.0, 0.0, 40.0, 6.0, 0.0), arm_indices)
    mesh += struct.pack("<B", 4) + bytes((3, 3, 2, 2, 2, 2, 2, 2))
    mesh += struct.pack("<I", 8) + body + arm
    return struct.pack("<H", 2) + joints + struct.pack("<B", 1) + mesh


def clip():
    """One second: the shoulder's z rotation from -0.6 to 0.6 radians and back."""
    keys = ((0, -0.6), (32767, 0.6), (65535, -0.6))
    curve = struct.pack("<B", ROT_Z) + struct.pack("<H", len(keys))
    for time, value in keys:
        curve += struct.pack("<Hf", time, value)
    data = struct.pack("<ffBI", 0.0, 1.0, 0, 1)
    data += struct.pack("<H", 1) + struct.pack("<HB", 1, 1) + curve
    data += struct.pack("<H", 0)
    return data


def main():
    with open(os.path.join(HERE, "figure.rig"), "wb") as out:
        out.write(pack(RIG_MAGIC, rig()))
    with open(os.path.join(HERE, "wave.anm"), "wb") as out:
        out.write(pack(ANIM_MAGIC, clip()))


if __name__ == "__main__":
    main()
