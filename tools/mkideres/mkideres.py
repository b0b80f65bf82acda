#!/usr/bin/env python3
# usage: mkideres.py OUTDIR
# Writes the script IDE's resources into OUTDIR:
#   page66.bin, page500.bin, page1100.bin  the compiled page descriptions of the
#       script editor's property panel (resource type 300), from the one
#       description in tools/mkpages/pagedesc.py;
#   collapsed.bmp (701) and expanded.bmp (702), 12 x 12 outline pictures;
#   saveundo.bmp (703), two 14 x 14 cells: save (a tick) and undo (an arrow);
#   debugger.ico (750), the debugger window's 32 x 32 icon (a bug on a page).
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mkpages"))
from pagedesc import script_editor_pages  # noqa: E402 (the one description of these pages)


PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
K, NAVY, GREEN, SILVER, GREY, RED, WHITE = 0, 4, 2, 7, 8, 9, 15


def dib(rows, with_file_header, height_factor=1):
    """A 4-bit bottom-up DIB of `rows` (palette indices, top row first)."""
    h, w = len(rows), len(rows[0])
    stride = ((w * 4 + 31) // 32) * 4
    pixels = b""
    for row in reversed(rows):
        line = bytearray(stride)
        for x, c in enumerate(row):
            line[x // 2] |= c << (4 if x % 2 == 0 else 0)
        pixels += bytes(line)
    info = struct.pack("<IiiHHIIiiII", 40, w, h * height_factor, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    data = info + palette + pixels
    if with_file_header:
        return struct.pack("<2sIHHI", b"BM", 14 + len(data), 0, 0, 14 + 40 + 64) + data
    return data


def grid(w, h, fill):
    return [[fill] * w for _ in range(h)]


def outline_box(expanded):
    g = grid(12, 12, WHITE)
    for i in range(1, 11):
        g[1][i] = g[10][i] = g[i][1] = g[i][10] = GREY
    for x in range(3, 9):
        g[5][x] = g[6][x] = K
    if not expanded:
        for y in range(3, 9):
            g[y][5] = g[y][6] = K
    return g


def save_undo():
    g = grid(28, 14, SILVER)
    for i in range(4):  # tick
        g[7 + i][2 + i] = g[8 + i][2 + i] = GREEN
    for i in range(7):
        g[10 - i][6 + i] = g[9 - i][6 + i] = GREEN
    for x in range(17, 26):  # undo arrow: a bar with a head to the left
        g[7][x] = g[8][x] = NAVY
    for i in range(4):
        for y in range(7 - i, 9 + i):
            g[y][16 + i - 3 + 3] = NAVY
    return g


def icon():
    g = grid(32, 32, WHITE)
    for y in range(2, 30):
        g[y][5] = g[y][26] = GREY
    for x in range(5, 27):
        g[2][x] = g[29][x] = GREY
    for y in range(9, 25):  # the bug's body
        half = 5 - abs(y - 16) // 2
        for x in range(16 - half, 16 + half):
            g[y][x] = RED
    for y in (11, 15, 19):  # its legs
        for x in list(range(8, 11)) + list(range(21, 24)):
            g[y][x] = K
    for x in range(13, 19):
        g[8][x] = K
    image = dib(g, False, 2)
    mask = bytes(4 * 32)  # all opaque
    data = image + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(data), 22) + data


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pages = script_editor_pages()
    files = {
        "page66.bin": pages[66],
        "page500.bin": pages[500],
        "page1100.bin": pages[1100],
        "collapsed.bmp": dib(outline_box(False), True),
        "expanded.bmp": dib(outline_box(True), True),
        "saveundo.bmp": dib(save_undo(), True),
        "debugger.ico": icon(),
    }
    sizes = {"page66.bin": 59, "page500.bin": 105, "page1100.bin": 225}
    for name, data in files.items():
        if name in sizes and len(data) != sizes[name]:
            sys.exit("%s: %d bytes, expected %d" % (name, len(data), sizes[name]))
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
