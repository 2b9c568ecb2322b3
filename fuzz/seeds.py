#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz harness: seeds.py OUTDIR [NAME...].

Each harness has one entry below, a function registered under the harness's
name that answers {file name: bytes}. Seeds are made here from scratch, so the
repository holds no binary inputs."""

import base64
import os
import struct
import sys
import zlib

GENERATORS = {}


def seeds(name):
    def register(function):
        GENERATORS[name] = function
        return function
    return register


@seeds("base64")
def base64_seeds():
    # The harness takes a chunk size byte and a four-byte seek target first.
    texts = [b"", b"QQ==", b"QUI=", b"QUJD", b"====", b"QQ", b"QUJDRA==QUJD",
             b"QU JD", b"Q===", b"=AAA", base64.b64encode(bytes(range(256)))]
    return {"text%02d" % i: bytes([i, 0, 0, 0, i]) + text for i, text in enumerate(texts)}


def raw_deflate(data):
    coder = zlib.compressobj(9, zlib.DEFLATED, -15, 7)
    return coder.compress(data) + coder.flush()


@seeds("grid")
def grid_seeds():
    # The harness takes a mode byte (1: it encodes the cells' deflate bytes as
    # base64 itself; 0: the text is given), a width and a height byte (top bit:
    # four bytes of a signed size follow), a four-byte length of the first
    # text, then the tiles' text and the colours' text.
    def words(count, base):
        return struct.pack("<%dI" % count, *[(base + 7919 * i) & 0xffffffff for i in range(count)])

    def entry(mode, width, height, first, second):
        return bytes([mode, width, height]) + struct.pack(">I", len(first)) + first + second

    out = {}
    for i, (width, height) in enumerate([(0, 0), (1, 1), (3, 2), (17, 5), (39, 39)]):
        cells = width * height
        tiles, colors = raw_deflate(words(cells, 5)), raw_deflate(words(cells, 0xff0000ff))
        out["sized%02d" % i] = entry(1, width, height, tiles, colors)
        out["text%02d" % i] = entry(0, width, height, base64.b64encode(tiles), base64.b64encode(colors))
    out["short"] = entry(1, 4, 4, raw_deflate(words(3, 1)), raw_deflate(b""))
    out["beyond"] = entry(1, 2, 2, raw_deflate(bytes(100000)), raw_deflate(words(4, 2)))
    out["cut"] = entry(1, 8, 8, raw_deflate(words(64, 3))[:20], b"")
    out["huge"] = bytes([1, 0x80, 0x7f, 0xff, 0xff, 0xff, 0x80, 0xff, 0xff, 0xff, 0xff]) + bytes(4)
    return out


def main():
    out = sys.argv[1]
    names = sys.argv[2:] or sorted(GENERATORS)
    for name in names:
        folder = os.path.join(out, name)
        os.makedirs(folder, exist_ok=True)
        for file_name, data in GENERATORS[name]().items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
