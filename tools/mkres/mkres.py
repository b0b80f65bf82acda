#!/usr/bin/env python3
# usage: mkres.py OUTDIR
# Writes the launcher's images into OUTDIR: logo1.bmp (364 x 194) and
# logo2.bmp (511 x 308), 16-colour device-independent bitmaps, and icon1.ico,
# icon2.ico (32 x 32) and icon3.ico (16 x 16), 16-colour icons with one image
# each (icon 2 shows the emblem on a page: the client's documents). The picture is the product's emblem: a teal disc with the navy shadow
# of a second disc across it, ringed in grey, beside three rules that stand
# for the word mark.
import os
import struct
import sys

# The standard 16-colour palette as (red, green, blue); the drawing below
# names its colours by index into it.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, TEAL, SILVER, GREY, BLUE, AQUA, WHITE = 0, 4, 6, 7, 8, 12, 14, 15


class Canvas:
    """A picture of palette indices, row 0 at the top; `opaque` marks the
    pixels an icon shows (the rest become transparent through its mask)."""

    def __init__(self, width, height, colour, opaque):
        self.width = width
        self.height = height
        self.pixels = [[colour] * width for _ in range(height)]
        self.opaque = [[opaque] * width for _ in range(height)]

    def plot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour
            self.opaque[y][x] = True

    def fill(self, left, top, right, bottom, colour):
        for y in range(max(top, 0), min(bottom, self.height)):
            for x in range(max(left, 0), min(right, self.width)):
                self.plot(x, y, colour)

    def disc(self, cx, cy, r, colour):
        """Fills the pixels whose centres lie inside the circle."""
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.plot(x, y, colour)

    def bar(self, left, top, right, bottom, colour):
        """A horizontal bar with round ends."""
        r = (bottom - top) / 2
        self.fill(int(left + r), top, int(right - r), bottom, colour)
        self.disc(left + r, top + r, r, colour)
        self.disc(right - r, top + r, r, colour)


def emblem(canvas, cx, cy, r):
    """The emblem centred at (cx, cy) with outer radius r: a grey ring, the
    teal disc with an aqua highlight, and the shadow disc clipped to it."""
    canvas.disc(cx, cy, r, GREY)
    inner = r * 0.86
    canvas.disc(cx, cy, inner, TEAL)
    canvas.disc(cx - inner * 0.35, cy - inner * 0.35, inner * 0.3, AQUA)
    sx, sy, sr = cx + inner * 0.45, cy + inner * 0.3, inner * 0.8
    for y in range(int(cy - inner) - 1, int(cy + inner) + 2):
        for x in range(int(cx - inner) - 1, int(cx + inner) + 2):
            px, py = x + 0.5, y + 0.5
            if ((px - cx) ** 2 + (py - cy) ** 2 <= inner * inner
                    and (px - sx) ** 2 + (py - sy) ** 2 <= sr * sr):
                canvas.plot(x, y, NAVY)


def splash(width, height):
    """A start-up picture: white field, navy band at the foot with a silver
    rule above it, the emblem at the left and the word-mark rules beside it."""
    canvas = Canvas(width, height, WHITE, True)
    band = height * 5 // 6
    canvas.fill(0, band, width, height, NAVY)
    canvas.fill(0, band - max(height // 60, 2), width, band, SILVER)
    r = band * 0.36
    cx, cy = width * 0.06 + r, band * 0.48
    emblem(canvas, cx, cy, r)
    left = int(cx + r + width * 0.06)
    right = int(width * 0.94)
    thick = max(int(band * 0.08), 4)
    for k, (colour, length) in enumerate(((NAVY, 1.0), (TEAL, 0.75),
                                          (GREY, 0.55))):
        top = int(cy - r * 0.55) + k * int(thick * 2.2)
        canvas.bar(left, top, left + int((right - left) * length),
                   top + thick, colour)
    return canvas


def icon(size, tile):
    """The emblem on a transparent ground; with `tile`, smaller and on a white
    page with a folded corner (the icon of the client's documents)."""
    canvas = Canvas(size, size, BLACK, False)
    if not tile:
        emblem(canvas, size / 2, size / 2, size / 2)
        return canvas
    left, right, fold = size // 8, size - size // 8, size // 4
    canvas.fill(left, 0, right, size, GREY)
    canvas.fill(left + 1, 1, right - 1, size - 1, WHITE)
    for k in range(fold):
        # Cut the top right corner away along the diagonal and shade the flap.
        for x in range(right - fold + k, right):
            canvas.opaque[k][x] = False
        canvas.fill(right - fold, k, right - fold + k + 1, k + 1, SILVER)
        canvas.plot(right - fold + k, k, GREY)
    canvas.fill(right - fold, fold, right, fold + 1, GREY)
    emblem(canvas, size / 2, size * 0.6, size * 0.3)
    return canvas


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)


def info_header(width, height, image_bytes):
    """BITMAPINFOHEADER of a 16-colour picture; icons pass twice their height
    because the colour rows and the mask rows follow each other."""
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0,
                       image_bytes, 0, 0, 16, 16)


def rows_4bit(canvas):
    """The colour rows, bottom row first, two pixels a byte (high nibble
    first), each row padded to four bytes."""
    stride = (canvas.width * 4 + 31) // 32 * 4
    out = bytearray()
    for row in reversed(canvas.pixels):
        line = bytearray(stride)
        for x, colour in enumerate(row):
            line[x // 2] |= colour << (4 if x % 2 == 0 else 0)
        out += line
    return bytes(out)


def rows_mask(canvas):
    """The icon's AND mask, bottom row first: bit set where the ground shows."""
    stride = (canvas.width + 31) // 32 * 4
    out = bytearray()
    for row in reversed(canvas.opaque):
        line = bytearray(stride)
        for x, opaque in enumerate(row):
            if not opaque:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def bmp_file(canvas):
    pixels = rows_4bit(canvas)
    offset = 14 + 40 + 16 * 4
    return (struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
            + info_header(canvas.width, canvas.height, len(pixels))
            + palette_bytes() + pixels)


def ico_file(canvas):
    # Transparent pixels carry colour 0 so that the AND/XOR pair leaves the
    # ground untouched.
    masked = Canvas(canvas.width, canvas.height, BLACK, False)
    for y in range(canvas.height):
        for x in range(canvas.width):
            if canvas.opaque[y][x]:
                masked.plot(x, y, canvas.pixels[y][x])
    colour = rows_4bit(masked)
    mask = rows_mask(masked)
    image = (info_header(canvas.width, canvas.height * 2,
                         len(colour) + len(mask))
             + palette_bytes() + colour + mask)
    entry = struct.pack("<BBBBHHII", canvas.width, canvas.height, 16, 0, 1, 4,
                        len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: mkres.py OUTDIR\n")
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "logo1.bmp"), bmp_file(splash(364, 194)))
    write(os.path.join(out, "logo2.bmp"), bmp_file(splash(511, 308)))
    write(os.path.join(out, "icon1.ico"), ico_file(icon(32, False)))
    write(os.path.join(out, "icon2.ico"), ico_file(icon(32, True)))
    write(os.path.join(out, "icon3.ico"), ico_file(icon(16, False)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
