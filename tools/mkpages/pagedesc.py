# The compiled page-description format (resource type 300) that the property
# panel reads, and the one description of the script editor's panel pages
# (66, 500, 1100) that the script IDE ships and the toolkit's tests read.
# Imported by tools/mkpages/mkpages.py and tools/mkideres/mkideres.py.
import struct


def ustr(text):
    """A description string: u16 byte count, then UTF-16LE without terminator."""
    data = text.encode("utf-16-le")
    return struct.pack("<H", len(data)) + data


def record(code, body):
    return struct.pack("<BH", code, len(body)) + body


def description(records, trailer=b""):
    """Header (1, 4, 2, 6, total length), the records, then the end byte 2."""
    body = b"".join(records) + trailer + b"\x02"
    return struct.pack("<BHBBH", 1, 4, 2, 6, 7 + len(body)) + body


def page_entry(flags, page_id, label=None, bitmap=None):
    data = struct.pack("<HI", flags, page_id)
    if flags & 0x1:
        data += ustr(label)
    if flags & 0x2:
        data += struct.pack("<H", bitmap)
    return data


def page_set(set_id, entries, initial=0, size=None, position=None, name=""):
    flags = (0x1 if position else 0) | (0x2 if size else 0)
    body = struct.pack("<HH", flags, set_id) + ustr(name) + bytes([len(entries)]) + b"".join(entries)
    body += bytes([initial])
    if position:
        body += struct.pack("<HH", *position)
    if size:
        body += struct.pack("<HH", *size)
    return record(10, body)


def page_list(list_id, sets, face="", points=0, count=None):
    body = struct.pack("<H", list_id) + ustr(face) + bytes([points])
    body += struct.pack("<H", len(sets) if count is None else count) + b"".join(sets)
    return description([record(3, body)])


def page(code, page_id, size, items, title="", position=None, help_id=None):
    flags = (0x1 if position else 0) | (0x2 if size else 0) | (0x8 if help_id is not None else 0)
    body = struct.pack("<H", flags) + ustr(title) + struct.pack("<H", page_id)
    if position:
        body += struct.pack("<HH", *position)
    if size:
        body += struct.pack("<HH", *size)
    if help_id is not None:
        body += struct.pack("<I", help_id)
    return description([record(code, body)] + items)


def item(flags, content, control, rect, style, text="", kind=0, extra=b"", spare=None, prop=None,
         value_type=None, items=None, after=b""):
    """An item record in field order: fixed fields, text, kind pair, the fields of
    the item flags (extra, already in order), the content-flag 0x2 byte, property
    id, value type, item list; `after` follows the record (a byte 24 or 25)."""
    body = struct.pack("<HBHhhhhI", flags, content, control, *rect, style)
    if content & 0x9:
        body += ustr(text)
    if content & 0x1:
        body += bytes([0, kind])
    body += extra
    if content & 0x2:
        body += bytes([spare or 0])
    if content & 0x4:
        body += struct.pack("<I", prop or 0)
        if flags & 0x20:
            body += struct.pack("<HH", value_type, 0)
    if flags & 0x1:
        body += bytes([len(items)])
        for label, value, bitmap in items:
            f = (0x1 if label is not None else 0) | (0x2 if value is not None else 0) | (0x4 if bitmap else 0)
            body += bytes([f])
            if label is not None:
                body += ustr(label)
            if value is not None:
                body += struct.pack("<i", value)
            if bitmap:
                body += struct.pack("<H", bitmap)
    return record(13, body) + after


def radio_entries(entries):
    data = bytes([len(entries)])
    for rect, label, button in entries:
        data += struct.pack("<hhhhH", *rect, 0) + ustr(label) + struct.pack("<I", 0)
        data += struct.pack("<H", 1 if button is not None else 0)
        if button is not None:
            data += struct.pack("<I", button)
    return data


def behavior(event, actions, sub_id=None, text=None):
    body = bytes([event])
    if text is not None:
        body += bytes([2]) + ustr(text)
    elif sub_id is not None:
        body += bytes([1]) + struct.pack("<h", sub_id)
    else:
        body += bytes([0])
    body += bytes([len(actions)])
    for action in actions:
        body += record(1, action)
    return record(14, body)


def execute(command, params, target=None):
    data = bytes([70]) + struct.pack("<I", command) + bytes([len(params)])
    for value, literal in params:
        data += bytes([0]) + struct.pack("<i", value) + bytes([1 if literal else 0])
    data += bytes([1 if target else 0])
    if target:
        data += target
    return data


def target_block(control, steps):
    data = struct.pack("<I", control) + bytes([len(steps)])
    for step in steps:
        data += step
    return data


LABEL, OTHER = 0x83, 0x87
EDIT, RADIO, PUSH, LISTBOX, CHECK, TEXT, GROUP, POPLIST, COLOR, SAMPLE, POPPER, CUSTOM = (
    40, 41, 42, 43, 44, 45, 46, 47, 49, 54, 55, 56)


def script_editor_pages():
    """The script editor's property panel: page list 66 (panel kind 111, two
    tabs) and its pages 500 and 1100. Each control's property id is its
    control id, the value the panel asks its host for."""
    d = {}
    tabs = [page_entry(4, 500), page_entry(5, 1100, "Basics")]
    d[66] = page_list(66, [page_set(111, tabs, size=(720, 300))])
    d[500] = page(12, 500, (720, 38), [
        item(0, LABEL, 0, (50, 2, 160, 26), 0x1002, "Properties for:", TEXT),
        item(0, OTHER, 512, (215, 2, 400, 106), 0x4104, "", POPLIST, prop=512),
    ])
    # The edit field and the check button are each followed by the byte 24 that
    # the loader skips after an item; this makes the page's 225 bytes. The
    # spinner runs from 1 to 9 in steps of 1.
    d[1100] = page(12, 1100, (720, 300), [
        item(0, LABEL, 0, (16, 15, 200, 30), 0x1002, "&Tab stop every", TEXT),
        item(0x80, OTHER, 130, (220, 15, 100, 32), 0x508044, "", EDIT, struct.pack("<iii", 1, 9, 1),
             prop=130, after=b"\x18"),
        item(0, LABEL, 0, (330, 15, 146, 30), 0x1002, "characters", TEXT),
        item(0, OTHER, 131, (16, 65, 304, 30), 4, "Smart &indenting", CHECK, prop=131, after=b"\x18"),
    ])
    return d
