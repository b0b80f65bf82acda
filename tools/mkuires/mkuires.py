#!/usr/bin/env python3
# usage: mkuires.py OUTDIR
# Writes the toolkit's resource data into OUTDIR: colormap.bin (COLORMAP),
# colorstrings.bin (COLORSTRINGS) and the bitmaps bmpNNN.bmp (16 colours).
import os
import struct
import sys

STANDARD = [
    ("black", (0, 0, 0)), ("white", (255, 255, 255)), ("red", (255, 0, 0)), ("green", (0, 255, 0)),
    ("blue", (0, 0, 255)), ("magenta", (255, 0, 255)), ("yellow", (255, 255, 0)), ("cyan", (0, 255, 255)),
    ("dark red", (128, 0, 0)), ("dark green", (0, 128, 0)), ("dark blue", (0, 0, 128)),
    ("dark magenta", (128, 0, 128)), ("dark yellow", (128, 128, 0)), ("dark cyan", (0, 128, 128)),
    ("gray", (128, 128, 128)), ("light gray", (192, 192, 192)),
]

# 14 rows of 15 named colours; the 16th column is the gray ramp below.
ROWS = [
    "white vanilla parchment ivory|pale green|sea mist|ice blue|powder blue|arctic blue|lilac mist|purple wash|violet frost|seashell|rose pearl|pale cherry",
    "blush|sand|light yellow|honeydew|celery|pale aqua|pale blue|crystal blue|lt cornflower|pale lavender|grape fizz|pale plum|pale pink|pale rose|rose quartz",
    "red sand|buff|lemon|pale lemon lime|mint green|pastel green|pastel blue|sapphire|cornflower|light lavender|pale purple|light orchid|pink orchid|apple blossom|pink coral",
    "light salmon|light peach|yellow|avocado|leaf green|light aqua|lt turquoise|light cerulean|azure|lavender|light purple|dusty violet|pink|pastel pink|pastel red",
    "salmon|peach|mustard|lemon lime|neon green|aqua|turquoise|cerulean|wedgewood|heather|purple haze|orchid|flamingo|cherry pink|red coral",
    "dark salmon|dark peach|gold|yellow green|light green|caribbean|dk pastel blue|dark cerulean|manganese blue|lilac|purple|lt red violet|light magenta|rose|carnation pink",
    "watermelon|tangerine|orange|chartreuse|green|teal|dark turquoise|lt slate blue|medium blue|dark lilac|royal purple|fuchsia|confetti pink|pale burgundy|strawberry",
    "rouge|burnt orange|dark orange|light olive|kelly green|sea green|aztec blue|dusty blue|blueberry|violet|deep purple|red violet|hot pink|dark rose|poppy red",
    "crimson|red|light brown|olive|dark green|dark teal|spruce|slate blue|navy blue|blue violet|amethyst|dk red violet|magenta|light burgundy|cherry red",
    "dark crimson|dark red|hazelnut|dark olive|emerald|malachite|dark spruce|steel blue|blue|iris|grape|plum|dark magenta|burgundy|cranberry",
    "mahogany|brick|dark brown|deep olive|dark emerald|evergreen|baltic blue|blue denim|cobalt blue|dark iris|midnight|dark plum|plum red|dark burgundy|scarlet",
    "chestnut|terra cotta|umber|amazon|peacock green|pine|metallic blue|dk slate blue|royal blue|lapis|dark grape|aubergine|dark plum red|raspberry|deep scarlet",
    "red gray|tan|khaki|putty|bamboo green|green gray|baltic gray|blue gray|rain cloud|lilac gray|lt purple gray|light mauve|lt plum gray|lt burgundy gray|rose gray",
    "dark red gray|dark tan|safari|olive gray|jade|dk green gray|spruce gray|dk blue gray|atlantic gray|dk lilac gray|purple gray|mauve|plum gray|burgundy gray|dark rose gray",
]
RAMP = [("white", 255), ("5% gray", 247), ("10% gray", 239), ("15% gray", 225), ("20% gray", 210),
        ("25% gray", 192), ("30% gray", 178), ("35% gray", 162), ("40% gray", 143), ("50% gray", 128),
        ("60% gray", 95), ("70% gray", 79), ("80% gray", 47), ("black", 0)]

# Hues of the 15 columns (the row sets the lightness): roughly the colour wheel
# from warm to cool, as the names of each column read.
HUES = [(255, 80, 60), (255, 140, 60), (255, 200, 0), (190, 210, 40), (60, 200, 60), (0, 160, 120),
        (0, 170, 170), (60, 130, 220), (30, 80, 210), (120, 90, 220), (150, 60, 190), (190, 60, 170),
        (230, 60, 150), (220, 40, 90), (210, 30, 40)]
# Lightness of each row: 1.0 white .. 0 the full hue, negative darkens, then grayed rows.
LEVELS = [0.92, 0.8, 0.66, 0.52, 0.38, 0.24, 0.1, -0.1, -0.25, -0.4, -0.55, -0.68, None, None]


def tone(hue, level, row):
    if level is None:  # gray-tinted rows
        mix = 0.55 if row == 12 else 0.3
        base = 150 if row == 12 else 100
        return tuple(int(base + (c - 128) * mix * 0.5) for c in hue)
    if level >= 0:
        return tuple(int(c + (255 - c) * level) for c in hue)
    return tuple(int(c * (1 + level)) for c in hue)


def palette():
    entries = list(STANDARD)
    for r, row in enumerate(ROWS):
        names = row.replace("white vanilla parchment ivory", "white|vanilla|parchment|ivory").split("|")
        assert len(names) == 15, (r, len(names))
        for c, name in enumerate(names):
            rgb = (255, 255, 255) if (r, c) == (0, 0) else tone(HUES[c], LEVELS[r], r)
            entries.append((name, rgb))
        gray_name, g = RAMP[r]
        entries.append((gray_name, (g, g, g)))
    assert len(entries) == 240
    return entries


VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
       (255, 0, 255), (0, 255, 255), (255, 255, 255)]
K, DG, LG, W = 0, 8, 7, 15


def bmp4(rows):
    """A 4-bit BMP from rows of palette indices, top row first."""
    h, w = len(rows), len(rows[0])
    stride = ((w + 1) // 2 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = bytearray(stride)
        for x, v in enumerate(row):
            line[x // 2] |= v << (4 if x % 2 == 0 else 0)
        pixels += bytes(line)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(pal)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + pal + pixels


def canvas(w, h, fill=LG):
    return [[fill] * w for _ in range(h)]


def box(w, h, face, pressed):
    c = canvas(w, h, face)
    for x in range(w):
        c[0][x] = DG if not pressed else K
        c[h - 1][x] = W
    for y in range(h):
        c[y][0] = DG if not pressed else K
        c[y][w - 1] = W
    return c


def check_mark(c, ox, oy, colour=K):
    for i, (x, y) in enumerate([(0, 2), (1, 3), (2, 4), (3, 3), (4, 2), (5, 1), (6, 0)]):
        for d in (0, 1):
            if 0 <= oy + y + d < len(c) and 0 <= ox + x < len(c[0]):
                c[oy + y + d][ox + x] = colour


def dash(c, colour=K):
    h, w = len(c), len(c[0])
    for x in range(3, w - 3):
        c[h // 2][x] = colour
        c[h // 2 - 1][x] = colour


def radio(on, pressed):
    n = 13
    c = canvas(n, n, LG)
    r2 = (n / 2 - 0.5) ** 2
    for y in range(n):
        for x in range(n):
            d = (x - 6) ** 2 + (y - 6) ** 2
            if d <= r2:
                c[y][x] = LG if pressed else W
            if abs(d - r2) < 6.5:
                c[y][x] = DG if y < 7 else W
    if on:
        for y in range(4, 9):
            for x in range(4, 9):
                if (x - 6) ** 2 + (y - 6) ** 2 <= 4:
                    c[y][x] = K
    return c


def arrow(w, h, down=True, double=False):
    c = canvas(w, h, LG)
    rows = [3, 2, 1, 0] if down else [0, 1, 2, 3]
    top = (h - 4) // 2 - (2 if double else 0)
    for i, half in enumerate(rows):
        for x in range(w // 2 - 3 + half, w // 2 + 4 - half):
            c[top + i][x] = K
    if double:
        for x in range(w // 2 - 3, w // 2 + 4):
            c[top + 5][x] = K
    return c


def spinner(up_pressed, down_pressed, disabled):
    c = canvas(11, 20, LG)
    ink = DG if disabled else K
    for half, pressed in ((0, up_pressed), (10, down_pressed)):
        for x in range(11):
            c[half][x] = K if pressed else W
            c[half + 9][x] = DG
    for i in range(4):
        for x in range(5 - i, 6 + i):
            c[3 + i][x] = ink
            c[16 - i][x] = ink
    return c


def outline_box(expanded):
    c = canvas(9, 9, W)
    for i in range(9):
        c[0][i] = c[8][i] = c[i][0] = c[i][8] = DG
    for x in range(2, 7):
        c[4][x] = K
    if not expanded:
        for y in range(2, 7):
            c[y][4] = K
    return c


def close_button():
    c = box(15, 14, LG, False)
    for i in range(4, 10):
        c[i][i] = c[i][i + 1] = K
        c[i][13 - i] = c[i][14 - i] = K
    return c


def cancel_mark():
    c = canvas(12, 12)
    for i in range(2, 10):
        c[i][i] = c[i][11 - i] = K
    return c


def commit_mark():
    c = canvas(13, 13)
    check_mark(c, 3, 4)
    return c


def sysmenu_button():
    c = box(15, 14, LG, False)
    for x in range(3, 12):
        c[6][x] = c[7][x] = K
    return c


def tab_edge(w, h, kind):
    c = canvas(w, h, LG)
    for y in range(h):
        if kind in (0, 2):
            c[y][0] = W
        if kind in (1, 3):
            c[y][w - 1] = K
        if kind in (4, 5, 6):
            c[y][w // 2] = DG
    if kind in (2, 3, 6):
        for x in range(w):
            c[h - 1][x] = W
    return c


def bitmaps():
    out = {}
    out[57] = arrow(13, 9)
    out[58] = arrow(13, 9)
    for row in out[58]:
        for x, v in enumerate(row):
            if v == K:
                row[x] = DG
    out[70] = arrow(13, 11, double=True)
    out[71] = [[DG if v == K else v for v in row] for row in arrow(13, 11, double=True)]
    for ident, on, pressed, mixed in ((59, True, False, False), (60, False, False, False),
                                      (61, True, True, False), (62, False, True, False),
                                      (68, False, False, True), (69, False, True, True)):
        c = box(14, 14, LG if pressed else W, pressed)
        if on:
            check_mark(c, 3, 4)
        if mixed:
            check_mark(c, 3, 4, DG)
        out[ident] = c
    out[63] = radio(True, False)
    out[64] = radio(False, False)
    out[65] = radio(True, True)
    out[66] = radio(False, True)
    for ident, state in ((72, "on"), (73, "off"), (74, "mixed")):
        c = box(10, 10, W, False)
        if state == "on":
            check_mark(c, 1, 2)
        if state == "mixed":
            dash(c, DG)
        out[ident] = c
    mark = canvas(8, 6, W)
    check_mark(mark, 0, 0)
    out[75] = mark
    out[76] = spinner(False, False, False)
    out[77] = spinner(False, False, True)
    out[78] = spinner(True, False, False)
    out[79] = spinner(False, True, False)
    out[80] = cancel_mark()
    out[81] = commit_mark()
    out[82] = outline_box(False)
    out[83] = outline_box(True)
    out[300] = close_button()
    out[301] = sysmenu_button()
    for kind in range(7):
        out[201 + kind] = tab_edge(4 if kind < 4 else 6, 18, kind)
        out[208 + kind] = tab_edge(5 if kind < 4 else 8, 23, kind)
    return out


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    entries = palette()
    with open(os.path.join(outdir, "colormap.bin"), "wb") as f:
        f.write(struct.pack("<HH", 1, 240))
        for _, (r, g, b) in entries:
            f.write(struct.pack("<HHH", r, g, b))
    with open(os.path.join(outdir, "colorstrings.bin"), "wb") as f:
        for name, _ in entries:
            f.write(b" Color: " + name.encode("ascii") + b"\0")
    ids = bitmaps()
    for ident, rows in ids.items():
        with open(os.path.join(outdir, "bmp%d.bmp" % ident), "wb") as f:
            f.write(bmp4(rows))
    with open(os.path.join(outdir, "uibitmaps.rc"), "w") as f:
        for ident in sorted(ids):
            f.write('%d BITMAP "bmp%d.bmp"\n' % (ident, ident))


if __name__ == "__main__":
    main()
