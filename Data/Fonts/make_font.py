#!/usr/bin/env python3
"""Writes the sample game's font (Data/Fonts/pixel5x7.png and .fnt) from code.

Run it from anywhere: python3 Data/Fonts/make_font.py
A 5 x 7 pixel font of the printable ASCII characters: one page of 16 x 6
cells of 8 x 8 pixels, opaque white glyphs on transparent black, and a
BMFont text description of size 8 (lines of 9, baseline at row 7).
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CELL = 8
COLUMNS = 16

# Five columns a character, 32 to 126, bit 0 the top row.
GLYPHS = bytes.fromhex(
    "0000000000" "00005f0000" "0007000700" "147f147f14" "242a7f2a12" "2313086462"
    "3649552250" "0005030000" "001c224100" "0041221c00" "082a1c2a08" "08083e0808"
    "0050300000" "0808080808" "0060600000" "2010080402" "3e5149453e" "00427f4000"
    "4261514946" "2141454b31" "1814127f10" "2745454539" "3c4a494930" "0171090503"
    "3649494936" "064949291e" "0036360000" "0056360000" "0008142241" "1414141414"
    "4122140800" "0201510906" "3249794130" "7e1111117e" "7f49494936" "3e41414122"
    "7f4141221c" "7f49494941" "7f09090101" "3e41415132" "7f0808087f" "00417f4100"
    "2040413f01" "7f08142241" "7f40404040" "7f0204027f" "7f0408107f" "3e4141413e"
    "7f09090906" "3e4151215e" "7f09192946" "4649494931" "01017f0101" "3f4040403f"
    "1f2040201f" "7f2018207f" "6314081463" "0304780403" "6151494543" "00007f4141"
    "0204081020" "41417f0000" "0402010204" "4040404040" "0001020400" "2054545478"
    "7f48444438" "3844444420" "384444487f" "3854545418" "087e090102" "081454543c"
    "7f08040478" "00447d4000" "2040443d00" "007f102844" "00417f4000" "7c04180478"
    "7c08040478" "3844444438" "7c14141408" "081414187c" "7c08040408" "4854545420"
    "043f444020" "3c4040207c" "1c2040201c" "3c4030403c" "4428102844" "0c5050503c"
    "4464544c44" "0008364100" "00007f0000" "0041360800" "08082a1c08"
)


def write_png(path, width, height, pixel):
    """pixel(x, y) gives (r, g, b, a) bytes; row 0 is the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def lit(code, x, y):
    """Whether pixel (x, y) of the character's 5 x 7 box is set."""
    if not (32 <= code <= 126) or x >= 5 or y >= 7:
        return False
    return (GLYPHS[(code - 32) * 5 + x] >> y) & 1 == 1


def main():
    count = 127 - 32
    width = COLUMNS * CELL
    height = ((count + COLUMNS - 1) // COLUMNS) * CELL

    def pixel(x, y):
        code = 32 + (y // CELL) * COLUMNS + x // CELL
        return (255, 255, 255, 255) if lit(code, x % CELL, y % CELL) else (0, 0, 0, 0)

    write_png(os.path.join(HERE, "pixel5x7.png"), width, height, pixel)

    lines = [
        'info face="pixel5x7" size=8',
        f"common lineHeight=9 base=7 scaleW={width} scaleH={height} pages=1",
        'page id=0 file="pixel5x7.png"',
        f"chars count={count}",
    ]
    for code in range(32, 127):
        index = code - 32
        x, y = (index % COLUMNS) * CELL, (index // COLUMNS) * CELL
        size = "width=0 height=0" if code == 32 else "width=5 height=7"
        lines.append(f"char id={code} x={x} y={y} {size} xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15")
    with open(os.path.join(HERE, "pixel5x7.fnt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
