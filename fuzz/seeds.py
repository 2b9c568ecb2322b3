#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz harness: seeds.py OUTDIR [NAME...].

Each harness has one entry below, a function registered under the harness's
name that answers {file name: bytes}. Seeds are made here from scratch, so the
repository holds no binary inputs."""

import base64
import os
import sys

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
