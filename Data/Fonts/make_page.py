#!/usr/bin/env python3
"""Writes a bitmap font page (Data/Fonts/letters.png) and its picture in the
docs (docs/bitmap_font_page.png) from code.

Run it from anywhere: python3 Data/Fonts/make_page.py
The page holds the capital letters and a space of the 5 x 7 font of
make_font.py, for KGEBitmapFontReader:loadPage. Pixel (0, 0) is the
background (transparent black). Each row of cells has a baseline row whose
first pixel is the marker colour (opaque red); marker pixels on that row
close the cells, and the column after each has a marker pixel above (the
cell's top border) and below (its bottom border). Glyphs are any pixels
with alpha, standing on the baseline. Cells are named in reading order by
the codes string given to loadPage.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True     # leave no cache folder among the game files
sys.path.insert(0, HERE)
from make_font import lit, write_png  # noqa: E402

CODES = "ABCDEFGHIJKLMNOPQRSTUVWXYZ "
PER_ROW = 14
CELL = 8            # from one marker to the next
ABOVE = 9           # the top border, rows above the baseline
BELOW = 2           # the bottom border, rows below it
ROW = ABOVE + BELOW + 2
CLEAR = (0, 0, 0, 0)
MARKER = (255, 0, 0, 255)
INK = (255, 255, 255, 255)
SCALE = 6           # of the picture in the docs


def page_pixels():
    rows = (len(CODES) + PER_ROW - 1) // PER_ROW
    width, height = 2 + PER_ROW * CELL, rows * ROW
    pixels = [[CLEAR] * width for _ in range(height)]
    for index, code in enumerate(CODES):
        row, column = divmod(index, PER_ROW)
        baseline = row * ROW + ABOVE + 1
        left = 1 + column * CELL
        pixels[baseline][0] = MARKER
        pixels[baseline][left] = MARKER
        pixels[baseline][left + CELL] = MARKER
        pixels[baseline - ABOVE][left + 1] = MARKER
        pixels[baseline + BELOW][left + 1] = MARKER
        for x in range(5):
            for y in range(7):
                if lit(ord(code), x, y):
                    pixels[baseline - 7 + y][left + 2 + x] = INK
    return pixels


def main():
    pixels = page_pixels()
    width, height = len(pixels[0]), len(pixels)
    write_png(os.path.join(HERE, "letters.png"), width, height, lambda x, y: pixels[y][x])

    # the docs' picture: the page enlarged, the background grey so the cells show
    def shown(x, y):
        colour = pixels[y // SCALE][x // SCALE]
        return colour if colour[3] else (72, 72, 80, 255)

    docs = os.path.join(HERE, "..", "..", "docs", "bitmap_font_page.png")
    write_png(os.path.normpath(docs), width * SCALE, height * SCALE, shown)


if __name__ == "__main__":
    main()
