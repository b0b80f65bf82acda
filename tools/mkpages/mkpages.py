#!/usr/bin/env python3
# usage: mkpages.py OUTDIR
# Writes compiled page descriptions (resource type 300) for the toolkit's tests
# and demo into OUTDIR, one pageNNNN.bin each, and pages.rc naming them.
#   66, 500, 1100   the script editor's panel: page list and its two pages;
#   70              a page list with a non-matching set first, a font change,
#                   a bitmap tab from the second module and an initial page;
#   71              a page list whose page-set id matches no request;
#   72              a page list of 21 pages (more than a panel holds);
#   73              a page list whose set record claims a length past the end;
#   600             a dialog page: radio group, item list, palette, popper,
#                   behaviour with three actions, every optional field;
#   601             a page whose item text claims more bytes than the resource has;
#   602             a page whose first record is neither a dialog nor a page;
#   603             a page list whose face name is 40 characters long;
#   604             an object page whose check boxes and push button carry
#                   behaviours (enable, set a value, execute a command, check).
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pagedesc import *  # noqa: E402,F401,F403 (the format and the script editor's pages)




def descriptions():
    d = script_editor_pages()
    tabs = [page_entry(4, 500), page_entry(5, 1100, "Basics")]

    other = page_set(112, [page_entry(1, 900, "Wrong set")], size=(100, 100))
    mine = page_set(111, [
        page_entry(0x1, 500, "General"),
        page_entry(0x2 | 0x8, 1100, bitmap=75),
        page_entry(0x3, 600, "Both", 76),
    ], initial=2, position=(5, 6), size=(480, 240), name="set name")
    d[70] = page_list(70, [other, mine], face="Arial", points=9)
    d[71] = page_list(7, [page_set(111, tabs)])
    d[72] = page_list(72, [page_set(111, [page_entry(1, 1000 + i, "P%d" % i) for i in range(21)])])
    lying = bytearray(page_set(112, [page_entry(1, 900, "x")]))
    lying[1:3] = struct.pack("<H", 5000)
    d[73] = page_list(73, [bytes(lying), page_set(111, tabs)])

    palette_style = 0
    d[600] = page(11, 600, (400, 200), [
        item(0, LABEL, 0, (4, 4, 100, 24), 0, "Dialog label", TEXT),
        item(0x100, OTHER, 20, (0, 0, 0, 0), 0, "", RADIO, radio_entries([
            ((12, 24, 120, 24), "First", 21),
            ((12, 48, 120, 24), "Second", 22),
            ((12, 72, 120, 24), "No id", None),
        ]), prop=0x10077),
        item(0x1 | 0x20, OTHER, 30, (200, 10, 180, 100), 0x88000, "", LISTBOX, prop=0x50031, value_type=2,
             items=[("Alpha", 1, None), ("Beta", None, 0), (None, 3, 75)]),
        behavior(66, [
            execute(7, [(5, True), (20, False)], target_block(30, [bytes([0xFD]), bytes([78]) + struct.pack("<H", 9)])),
            bytes([72]) + struct.pack("<H", 20),
            bytes([83]) + struct.pack("<IB", 40, 2) + ustr("copied text"),
        ], text="Beta"),
        item(0x2 | 0x4, OTHER, 40, (10, 130, 60, 39), palette_style, "", COLOR, struct.pack("<HHH", 75, 0, 4), prop=0),
        item(0x8 | 0x40, OTHER, 50, (80, 130, 60, 49), 0x20 | 0x8000, "Pop", POPPER, struct.pack("<HHH", 3, 4, 49)),
        behavior(61, [bytes([76]), bytes([78]) + struct.pack("<H", 0xFFFF)], sub_id=-1),
        item(0, 0x08 | 0x02, 60, (1, 2, 3, 4), 0, "No kind", spare=7, after=b"\x19"),
    ], title="A dialog title", position=(30, 40), help_id=0x12345)

    truncated = bytearray(page(12, 601, (100, 20), [item(0, LABEL, 0, (0, 0, 10, 10), 0, "abc", TEXT)]))
    text_at = 7 + 3 + 10 + 3 + 17
    truncated[text_at:text_at + 2] = struct.pack("<H", 60000)
    d[601] = bytes(truncated)
    d[602] = description([record(13, b"\x00" * 17)])
    d[603] = page_list(603, [page_set(111, tabs)], face="F" * 40, points=0)

    def flagged(code, flag, control):
        return bytes([code]) + struct.pack("<hHH", flag, control, 0)

    d[604] = page(12, 604, (300, 120), [
        item(0, OTHER, 5, (4, 4, 200, 24), 0, "Master", CHECK, prop=5),
        behavior(61, [flagged(74, 0, 6), bytes([83]) + struct.pack("<IBI", 6, 1, 42)]),
        behavior(62, [flagged(74, 1, 6)]),
        item(0, OTHER, 6, (4, 30, 200, 24), 0, "Follower", CHECK, prop=6),
        item(0, OTHER, 7, (4, 60, 100, 30), 0, "Run", PUSH, prop=7),
        behavior(60, [execute(9, [(3, True), (5, False)]), flagged(73, 0, 6)]),
    ])
    # One control of each kind that the panel's list, pop-up and colour layers make.
    d[605] = page(12, 605, (300, 260), [
        item(0x1, OTHER, 70, (4, 4, 100, 24), 0, "", SAMPLE, prop=70,
             items=[("Small", 0, None), ("Large", 1, None)]),
        item(0, OTHER, 71, (110, 4, 60, 40), 0x40, "", CUSTOM, prop=71),
        item(0x1, OTHER, 72, (4, 50, 240, 120), 0, "", POPLIST, prop=72,
             items=[("Red", 10, None), ("Green", 20, None), ("Blue", 30, None)]),
        item(0x1, OTHER, 73, (4, 80, 240, 120), 0x8000, "", POPLIST, prop=73,
             items=[("Bold", 1, None), ("Italic", 2, None), ("Underline", 4, None)]),
        item(0, OTHER, 74, (4, 110, 120, 28), 0x1000, "", COLOR, prop=74),
        item(0, OTHER, 75, (130, 110, 160, 80), 0x40000, "", COLOR, prop=75),
        item(0x1 | 0x8 | 0x40, OTHER, 76, (180, 4, 120, 100), 0x8000, "", POPPER, struct.pack("<HHH", 2, 2, 40),
             prop=76, items=[("A", 1, None), ("B", 2, None), ("C", 3, None), ("D", 4, None)]),
        item(0x1 | 0x20, OTHER, 77, (4, 200, 110, 120), 0x2000, "", POPLIST, prop=77, value_type=2,
             items=[("One", 1, None), ("Two", 2, None)]),
    ])
    return d


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = ["// Compiled page descriptions for the toolkit's tests (tools/mkpages)."]
    for rid, data in sorted(descriptions().items()):
        name = "page%d.bin" % rid
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        lines.append('%d 300 "%s"' % (rid, name))
    with open(os.path.join(out, "pages.rc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
