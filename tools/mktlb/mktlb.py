#!/usr/bin/env python3
# usage: mktlb.py FORMAT_HEADER OUTDIR
# Writes OUTDIR/tablelib.t32, the table library of textlib, built from the
# character-set data of Python's codecs and unicodedata, and OUTDIR/<fixture>/
# tablelib.t32, the small and the damaged libraries the tests read.
# The offsets and codes of the format come from FORMAT_HEADER (textlib/tlbformat.h).
import codecs
import os
import re
import struct
import sys
import unicodedata


def read_format(path):
    names = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            m = re.match(r"\s*(TLB_\w+)\s*=\s*(0x[0-9A-Fa-f]+|\d+),", line)
            if m:
                names[m.group(1)] = int(m.group(2), 0)
    return names


F = {}

UTF16, VMBCS = 160, 256
SINGLE_BYTE = {82: ("cp1252", "Windows Latin 1"), 9: ("cp850", "DOS Latin 1"),
               8: ("cp437", "DOS US"), 2: ("cp852", "DOS Latin 2")}
CP932 = 18
# EBCDIC sets: their letters and digits lie elsewhere than ASCII's.
EBCDIC = {64: ("cp037", "EBCDIC US/Canada")}
# The other double-byte sets, by CSID: codec, title and VMBCS group.
DOUBLE_BYTE = {24: ("cp949", "Korean (Unified Hangul)", 0x11),
               26: ("cp950", "Traditional Chinese (Big5)", 0x12),
               27: ("cp936", "Simplified Chinese (GBK)", 0x13)}
# VMBCS groups this library fills: group 1 holds the DOS Latin 1 set, group 0x10
# the Japanese double-byte set (the group map of the interpreter).
VMBCS_GROUPS = {0x01: "cp850", 0x10: "cp932"}


# ---------------------------------------------------------------- character data

def decode_single(codec):
    """byte -> unit for every byte the set defines."""
    out = {}
    for b in range(256):
        try:
            u = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            continue
        if len(u) == 1:
            out[b] = ord(u)
    if codec == "cp1252":
        # The standard leaves five bytes undefined; Windows maps each of them
        # to the C1 control of the same value, and so do we.
        for b in (0x81, 0x8D, 0x8F, 0x90, 0x9D):
            out.setdefault(b, b)
    return out


def cp932_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def decode_cp932():
    """code (byte, or lead * 256 + trail) -> unit."""
    out = {}
    for b in range(256):
        if cp932_lead(b):
            continue
        try:
            u = bytes([b]).decode("cp932")
        except UnicodeDecodeError:
            continue
        out[b] = ord(u)
    for lead in range(256):
        if not cp932_lead(lead):
            continue
        for trail in range(0x40, 0xFD):
            if trail == 0x7F:
                continue
            try:
                u = bytes([lead, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            if len(u) == 1:
                out[lead * 256 + trail] = ord(u)
    return out


def decode_double(codec):
    """code (byte, or lead * 256 + trail) -> unit, for a set whose bytes from
    0x80 are lead bytes except where a byte alone decodes."""
    out = decode_single(codec)
    for lead in range(0x81, 0x100):
        for trail in range(0x40, 0x100):
            try:
                u = bytes([lead, trail]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(u) == 1:
                out[lead * 256 + trail] = ord(u)
    return out


def lead_bytes(decoded):
    return sorted({code >> 8 for code in decoded if code >= 0x100})


def encode_map(decoded, codec):
    """unit -> code, the encoder's own choice where several codes decode alike."""
    out = {}
    for code, u in decoded.items():
        if u in out:
            continue
        try:
            b = chr(u).encode(codec)
        except UnicodeEncodeError:
            b = None
        if b is None or len(b) > 2:
            out[u] = code
        else:
            out[u] = b[0] if len(b) == 1 else b[0] * 256 + b[1]
    return out


def props(u):
    cat = unicodedata.category(chr(u))
    p = 0
    if cat in ("Lu", "Lt"):
        p |= F["TLB_PROP_UPPER"]
    elif cat == "Ll":
        p |= F["TLB_PROP_LOWER"]
    elif cat == "Nd":
        p |= F["TLB_PROP_DIGIT"]
    elif cat[0] in "PS":
        p |= F["TLB_PROP_PUNCT"]
    elif cat in ("Zs", "Zl", "Zp"):
        p |= F["TLB_PROP_SPACE"]
    elif cat == "Cc":
        p |= F["TLB_PROP_CNTRL"]
        if u in (0x85,):
            p |= F["TLB_PROP_SPACE"]
    if 0xFF10 <= u <= 0xFF19 or 0xFF21 <= u <= 0xFF26 or 0xFF41 <= u <= 0xFF46:
        p |= F["TLB_PROP_XDIGIT"]
    # Ideographs and kana may be broken after any character: no spaces separate
    # their words.
    if cat == "Lo" and (0x3040 <= u <= 0x30FF or 0x3400 <= u <= 0x9FFF or
                        0xF900 <= u <= 0xFAFF or 0xFF66 <= u <= 0xFF9F):
        p |= F["TLB_PROP_FORCEBRK"]
    return p


def base_letter(u):
    """The unaccented form of a character, or None."""
    d = unicodedata.decomposition(chr(u))
    if not d or d.startswith("<"):
        extra = {0xDF: None, 0xD8: 0x4F, 0xF8: 0x6F, 0x141: 0x4C, 0x142: 0x6C,
                 0x110: 0x44, 0x111: 0x64, 0xC6: None, 0xE6: None}
        return extra.get(u)
    first = int(d.split()[0], 16)
    return base_letter(first) or first


def upper1(u):
    s = chr(u).upper()
    return ord(s) if len(s) == 1 else u


def lower1(u):
    s = chr(u).lower()
    return ord(s) if len(s) == 1 else u


# ---------------------------------------------------------------- body builder

def sub_direct(low, high, targsize, entries):
    """entries: dict key -> bytes of targsize; missing keys are zero."""
    data = bytearray()
    for k in range(low, high + 1):
        data += entries.get(k, bytes(targsize)).ljust(targsize, b"\0")[:targsize]
    return (F["TLB_SUB_DIRECT"], targsize, low, high, 0, bytes(data), None)


def sub_search(keylen, targsize, entries):
    """entries: dict key -> target bytes; keys big-endian of keylen bytes."""
    stride = keylen + targsize
    data = bytearray()
    for k in sorted(entries):
        data += k.to_bytes(keylen, "big") + entries[k].ljust(targsize, b"\0")[:targsize]
    return (F["TLB_SUB_SEARCH"], targsize, keylen | (stride << 8), 0, len(entries), bytes(data), None)


def sub_usearch(entries, targsize):
    """entries: dict tuple of units -> target bytes (zero-terminated unit keys)."""
    keylen = 2 * (max(len(k) for k in entries) + 1)
    stride = keylen + targsize
    data = bytearray()
    for k in sorted(entries):
        key = b"".join(struct.pack("<H", u) for u in k).ljust(keylen, b"\0")
        data += key + entries[k].ljust(targsize, b"\0")[:targsize]
    return (F["TLB_SUB_SEARCH"], targsize, keylen | (stride << 8), 0, len(entries), bytes(data), None)


def sub_range(low, high, targsize, target):
    return (F["TLB_SUB_RANGE"], targsize, low, high, 0, target.ljust(targsize, b"\0"), None)


def sub_rangerel(low, high, targsize, op, operand):
    size = {0x82: 2, 0x84: 4}.get(targsize, 1)
    return (F["TLB_SUB_RANGEREL"], targsize, low, high, 0, operand.to_bytes(size, "little"), op)


def chain(targinfo, failure, subs):
    """A main header and its subtables; big subtables must come last."""
    out = bytearray(struct.pack("<BBH", targinfo, failure, F["TLB_MAIN_SIZE"] if subs else 0))
    for i, (typ, ts, low, high, count, data, op) in enumerate(subs):
        head = F["TLB_SUB_SIZE"] + (1 if op is not None else 0)
        size = head + len(data)
        nxt = size if i + 1 < len(subs) else 0
        if nxt > 0xFFFF:
            raise ValueError("subtable too large to be followed by another")
        out += struct.pack("<BBHHHII", typ, ts, nxt, head, count, low, high)
        if op is not None:
            out += bytes([op])
        out += data
    return bytes(out)


def fixed(text, size):
    raw = text.encode("latin-1") if isinstance(text, str) else text
    return raw[:size - 1].ljust(size, b"\0")


def places(entries):
    return fixed("".join(e + "," for e in entries), F["TLB_HDR_PLACE_SIZE"])


class Table:
    def __init__(self, name, csid, cls, chains, revision=1, countries=("**",),
                 languages=("**",), data=b"", name2="", csid2=0, signature=None):
        self.name, self.csid, self.cls, self.rev = name, csid, cls, revision
        self.countries, self.languages, self.data = countries, languages, data
        self.name2, self.csid2 = name2, csid2
        self.chains = chains
        self.signature = F["TLB_SIGNATURE"] if signature is None else signature
        self.hash = b"#"
        self.body_override = None

    def common(self):
        return (struct.pack("<H", self.signature) + fixed(self.name, 128) +
                struct.pack("<HHH", self.csid, self.cls, self.rev) +
                places(self.countries) + places(self.languages) + fixed(self.data, 8))

    def paired(self):
        return len(self.chains) == 2

    def body(self):
        if self.body_override is not None:
            return self.body_override
        out = bytearray(self.common())
        if self.paired():
            out += fixed(self.name2, 128) + struct.pack("<H", self.csid2) + b"\0\0"
            second = F["TLB_XLATE_MAIN1"] + len(self.chains[0])
            out += struct.pack("<I", second) + self.chains[0] + self.chains[1]
        else:
            out += self.chains[0]
        return bytes(out)

    def record(self, number, size):
        rec = bytearray(self.common())
        rec += fixed(self.name2, 128) + struct.pack("<H", self.csid2)
        rec += self.hash + str(number).encode("ascii")
        return bytes(rec.ljust(size, b"\0")[:size])


def write_library(path, tables, name="Ombra table library", header_size=336,
                  pad=0, signature=None, count=None, directory=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    sig = F["TLB_SIGNATURE"] if signature is None else signature
    n = len(tables) if count is None else count
    out = bytearray(fixed(name, 32) + struct.pack("<HHHH", sig, n, header_size, pad))
    for i, t in enumerate(tables):
        out += t.record(i + 1, header_size) + bytes(pad)
    dir_at = len(out)
    out += bytes(F["TLB_DIR_ENTRY_SIZE"] * len(tables))
    for i, t in enumerate(tables):
        body = t.body()
        offset, size = len(out), len(body)
        if directory and i in directory:
            offset, size = directory[i]
        struct.pack_into("<iI", out, dir_at + 8 * i, offset, size)
        out += body
    with open(path, "wb") as f:
        f.write(out)


# ---------------------------------------------------------------- the tables

def u16(u):
    return struct.pack("<H", u)


def xlate_single(csid, codec, title):
    dec = decode_single(codec)
    enc = encode_map(dec, codec)
    # Unicode to the set: one direct index up to the set's highest unit (under
    # 10 KB for these sets), so that every character is found in one step.
    subs = [sub_direct(0, max(enc), 1, {u: bytes([b]) for u, b in enc.items()})]
    # Decomposed sequences of a letter and one combining mark read as one key.
    pairs = {}
    for u, b in enc.items():
        d = unicodedata.normalize("NFD", chr(u))
        if len(d) == 2:
            pairs[ord(d[0]) * 65536 + ord(d[1])] = bytes([b])
    if pairs:
        subs.append(sub_search(4, 1, pairs))
    to_set = chain(1, F["TLB_FAIL_NONE"], subs)
    # The set to Unicode: one direct index; 16-bit targets by the subtable form.
    from_set = chain(F["TLB_FORM_BY_SUBTABLE"], F["TLB_FAIL_NONE"],
                     [sub_direct(0, 0xFF, 2, {b: u16(u) for b, u in dec.items()})])
    return Table("Unicode <-> " + title, UTF16, F["TLB_CLASS_TRANSLATION"],
                 [to_set, from_set], name2=title, csid2=csid)


def xlate_cp932():
    dec = decode_cp932()
    enc = encode_map(dec, "cp932")
    # Characters of the NEC-selected IBM extensions (rows 0xED-0xEE) occur
    # again in the IBM extensions (0xFA-0xFC); Windows writes them with the
    # latter, and so do we.
    ibm = {u: c for c, u in dec.items() if 0xFA40 <= c <= 0xFC4B}
    for u, c in enc.items():
        if 0xED40 <= c <= 0xEEFC and u in ibm:
            enc[u] = ibm[u]
    single = {u: bytes([c]) for u, c in enc.items() if c < 0x100}
    double = {u: struct.pack(">H", c) for u, c in enc.items() if c >= 0x100}
    to_set = chain(F["TLB_FORM_BY_SUBTABLE"], F["TLB_FAIL_NONE"], [
        sub_direct(0, 0x7F, 1, {u: t for u, t in single.items() if u < 0x80}),
        sub_direct(0xFF61, 0xFF9F, 1, {u: t for u, t in single.items() if u >= 0xFF61}),
        sub_search(2, 1, {u: t for u, t in single.items() if 0x80 <= u < 0xFF61}),
        # every unit a direct entry: the body passes 64 KB
        sub_direct(0x80, 0xFFFF, 2, double)])
    from_set = chain(F["TLB_FORM_BY_SUBTABLE"], F["TLB_FAIL_NONE"], [
        sub_direct(0, 0xFF, 2, {c: u16(u) for c, u in dec.items() if c < 0x100}),
        sub_direct(0x8140, 0x9FFC, 2, {c: u16(u) for c, u in dec.items() if 0x8140 <= c <= 0x9FFC}),
        sub_direct(0xE040, 0xFCFC, 2, {c: u16(u) for c, u in dec.items() if c >= 0xE040})])
    return Table("Unicode <-> Shift-JIS", UTF16, F["TLB_CLASS_TRANSLATION"],
                 [to_set, from_set], name2="Shift-JIS (Windows)", csid2=CP932), dec


def xlate_double(csid, codec, title):
    """A double-byte set other than Shift-JIS: single bytes below 0x80, pairs
    after a lead byte."""
    dec = decode_double(codec)
    enc = encode_map(dec, codec)
    if codec == "cp950":
        # Four box-drawing characters occur twice in Big5; Windows writes them
        # with the ETEN codes of row 0xF9 (the others with their first code).
        enc.update({0x2550: 0xF9F9, 0x255E: 0xF9E9, 0x256A: 0xF9EA, 0x2561: 0xF9EB})
    single = {u: bytes([c]) for u, c in enc.items() if c < 0x100}
    double = {u: struct.pack(">H", c) for u, c in enc.items() if c >= 0x100}
    leads = lead_bytes(dec)
    to_set = chain(F["TLB_FORM_BY_SUBTABLE"], F["TLB_FAIL_NONE"], [
        sub_direct(0, 0x7F, 1, {u: t for u, t in single.items() if u < 0x80}),
        sub_search(2, 1, {u: t for u, t in single.items() if u >= 0x80}),
        sub_direct(0x80, 0xFFFF, 2, double)])
    from_set = chain(F["TLB_FORM_BY_SUBTABLE"], F["TLB_FAIL_NONE"], [
        sub_direct(0, 0xFF, 2, {c: u16(u) for c, u in dec.items() if c < 0x100}),
        sub_direct(leads[0] * 256, leads[-1] * 256 + 0xFF, 2,
                   {c: u16(u) for c, u in dec.items() if c >= 0x100})])
    return Table("Unicode <-> " + title, UTF16, F["TLB_CLASS_TRANSLATION"],
                 [to_set, from_set], name2=title, csid2=csid), dec


def vmbcs_chars():
    """VMBCS character bytes -> unit, for the groups this library fills."""
    out = {}
    for b, u in decode_single("cp850").items():
        if b >= 0x80:
            out[bytes([0x01, b])] = u
    for c, u in decode_cp932().items():
        if c >= 0x100:
            out[bytes([0x10, c >> 8, c & 0xFF])] = u
        elif c >= 0x80:
            out[bytes([0x10, 0x10, c])] = u
    return out


def vmbcs_key(ch):
    """The interpreter's key of a VMBCS character written with its group byte."""
    if len(ch) == 2:
        return ch[0] * 256 + ch[1]
    return (ch[0] << 16) | (ch[1] << 8) | ch[2]


def xlate_vmbcs():
    chars = vmbcs_chars()
    ascii_rel = sub_rangerel(0x01, 0x7F, F["TLB_FORM_U16"], F["TLB_OP_NONE"], 0)
    from_v = chain(F["TLB_FORM_BY_SUBTABLE"], F["TLB_FAIL_NONE"], [
        ascii_rel,
        sub_direct(0x0180, 0x01FF, 2, {vmbcs_key(c): u16(u) for c, u in chars.items() if c[0] == 1}),
        sub_search(3, 2, {vmbcs_key(c): u16(u) for c, u in chars.items() if c[0] == 0x10})])
    first = {}
    for c, u in sorted(chars.items(), key=lambda kv: (kv[0][0] != 1, kv[0])):
        first.setdefault(u, c)
    to_v = chain(F["TLB_FORM_VMBCS1"], F["TLB_FAIL_NONE"], [
        sub_rangerel(0x01, 0x7F, 1, F["TLB_OP_NONE"], 0),
        sub_search(2, 3, {u: c for u, c in first.items()})])
    return Table("VMBCS <-> Unicode", VMBCS, F["TLB_CLASS_TRANSLATION"],
                 [from_v, to_v], name2="Unicode", csid2=UTF16)


def xlate_between(a, b):
    ca, ta = SINGLE_BYTE[a]
    cb, tb = SINGLE_BYTE[b]
    da, db = decode_single(ca), decode_single(cb)
    ea, eb = encode_map(da, ca), encode_map(db, cb)
    a2b = {x: bytes([eb[u]]) for x, u in da.items() if u in eb}
    b2a = {x: bytes([ea[u]]) for x, u in db.items() if u in ea}
    return Table(ta + " <-> " + tb, a, F["TLB_CLASS_TRANSLATION"],
                 [chain(1, F["TLB_FAIL_NONE"], [sub_direct(0, 0xFF, 1, a2b)]),
                  chain(1, F["TLB_FAIL_NONE"], [sub_direct(0, 0xFF, 1, b2a)])],
                 name2=tb, csid2=b)


def fallback_to(csid, codec, title):
    """Unicode characters the set lacks, replaced by their unaccented letter.
    Its CSID is the source set; the second CSID names the set it serves."""
    enc = encode_map(decode_single(codec), codec)
    entries = {}
    for u in range(0x80, 0x2500):
        if u in enc:
            continue
        base = base_letter(u)
        if base is not None and base in enc:
            entries[u] = bytes([enc[base]])
    fb = chain(1, F["TLB_FAIL_NONE"], [sub_search(2, 1, entries)])
    return Table("Unicode fallback for " + title, UTF16, F["TLB_CLASS_FALLBACK"], [fb, fb],
                 name2=title, csid2=csid)


def per_byte_tables(csid, codec, title):
    """Case, accents, properties and collation of a single-byte set."""
    dec = decode_single(codec)
    enc = encode_map(dec, codec)
    up, low, strip, prop, coll = {}, {}, {}, {}, {}
    for b, u in dec.items():
        if 0x20 <= b <= 0x7F:
            continue
        if upper1(u) != u and upper1(u) in enc:
            up[b] = bytes([enc[upper1(u)]])
        if lower1(u) != u and lower1(u) in enc:
            low[b] = bytes([enc[lower1(u)]])
        base = base_letter(u)
        if base is not None and base in enc:
            strip[b] = bytes([enc[base]])
        prop[b] = u16(props(u))
        coll[b] = struct.pack("<I", collation_value(u))
    tabs = [
        Table(title + " to upper case", csid, F["TLB_CLASS_TOUPPER"],
              [chain(1, F["TLB_FAIL_COPY"], [sub_search(1, 1, up)])]),
        Table(title + " to lower case", csid, F["TLB_CLASS_TOLOWER"],
              [chain(1, F["TLB_FAIL_COPY"], [sub_search(1, 1, low)])]),
        Table(title + " strip accents", csid, F["TLB_CLASS_STRIPACCENTS"],
              [chain(1, F["TLB_FAIL_COPY"], [sub_search(1, 1, strip)])]),
        Table(title + " properties", csid, F["TLB_CLASS_PROPERTY"],
              [chain(2, F["TLB_FAIL_ZERO2"], [sub_direct(0, 0xFF, 2, prop)])]),
        Table(title + " collation", csid, F["TLB_CLASS_COLLATE"],
              [chain(4, F["TLB_FAIL_NONE"], [sub_direct(0, 0xFF, 4, coll)])]),
    ]
    return tabs


# Collation weights are our own: a letter sorts with its unaccented form (top
# byte, as the inline ASCII values do), its accent in bits 2-9, its case in
# bits 0-1; every other character after all letters, in code order.
ACCENT_ORDER = [0x300, 0x301, 0x302, 0x303, 0x308, 0x30A, 0x327, 0x30C, 0x306,
                0x304, 0x328, 0x307, 0x30B, 0x323]


def collation_value(u, after_z=()):
    if u in after_z:
        return (ord("Z") + 1 + after_z.index(u)) << 24 | (2 if chr(u).isupper() else 1)
    base = base_letter(u)
    if u < 0x20:
        return u << 8
    if base is not None and (0x41 <= base <= 0x5A or 0x61 <= base <= 0x7A):
        d = unicodedata.normalize("NFD", chr(u))
        accent = ACCENT_ORDER.index(ord(d[1])) + 1 if len(d) > 1 and ord(d[1]) in ACCENT_ORDER else 0x3F
        case = 1 if base >= 0x61 else 2
        return (base & ~0x20) << 24 | accent << 2 | case
    if u == 0xDF:
        return ord("S") << 24 | 0x40 << 2 | 1
    return (0x80 + (u >> 8)) << 24 | (u & 0xFF) << 16


def unicode_tables():
    up = {u: u16(upper1(u)) for u in range(0x80, 0x10000) if 0xD800 > u or u > 0xDFFF
          if upper1(u) != u and upper1(u) < 0x10000}
    low = {u: u16(lower1(u)) for u in range(0x80, 0x10000) if 0xD800 > u or u > 0xDFFF
           if lower1(u) != u and lower1(u) < 0x10000}
    strip = {}
    for u in range(0x80, 0x2500):
        b = base_letter(u)
        if b is not None and b != u:
            strip[u] = u16(b)
    prop = {u: u16(props(u)) for u in range(0x80, 0x10000) if not 0xD800 <= u <= 0xDFFF}
    nsm = [u for u in range(0x300, 0x370)] + [0x3099, 0x309A]
    pre2comp, comp2pre = {}, {}
    for u in range(0xC0, 0x2000):
        d = unicodedata.normalize("NFD", chr(u))
        if len(d) == 2 and unicodedata.normalize("NFC", d) == chr(u):
            pre2comp[u] = u16(ord(d[0])) + u16(ord(d[1]))
            comp2pre[ord(d[0]) * 65536 + ord(d[1])] = u16(u)
    half = {}
    for u in range(0xFF61, 0xFFA0):
        full = unicodedata.normalize("NFKC", chr(u))
        if len(full) == 1:
            half[ord(full)] = u16(u)
    coll = {u: struct.pack("<I", collation_value(u)) for u in range(0x80, 0x250)}
    coll.update({u: struct.pack("<I", collation_value(u)) for u in range(0, 0x20)})
    # Swedish puts the letters with ring and diaeresis after z.
    def sv_value(u):
        order = (0xE5, 0xE4, 0xF6) if u in (0xE5, 0xE4, 0xF6) else (0xC5, 0xC4, 0xD6)
        return struct.pack("<I", collation_value(u, after_z=order))
    coll_sv = {u: sv_value(u) for u in range(0x80, 0x250)}
    coll_sv.update({u: struct.pack("<I", collation_value(u)) for u in range(0, 0x20)})
    names = {"IBM437": 8, "IBM850": 9, "IBM852": 2, "SHIFT-JIS": 18, "UNICODE": 160,
             "VMBCS": 256, "WINDOWS-1252": 82}
    val2str = {v: k.encode("ascii") for k, v in names.items()}
    T = Table
    c = chain
    return [
        T("Unicode to upper case", UTF16, F["TLB_CLASS_TOUPPER"], [c(2, F["TLB_FAIL_COPY"], [sub_search(2, 2, up)])]),
        T("Unicode to lower case", UTF16, F["TLB_CLASS_TOLOWER"], [c(2, F["TLB_FAIL_COPY"], [sub_search(2, 2, low)])]),
        T("Unicode strip accents", UTF16, F["TLB_CLASS_STRIPACCENTS"], [c(2, F["TLB_FAIL_COPY"], [sub_search(2, 2, strip)])]),
        T("Unicode non-spacing marks", UTF16, F["TLB_CLASS_NONSPACING"],
          [c(2, F["TLB_FAIL_ZERO2"], [sub_range(0x300, 0x36F, 2, u16(1)), sub_range(0x3099, 0x309A, 2, u16(1))])]),
        T("Unicode precomposed to composed", UTF16, F["TLB_CLASS_PRETOCOMP"], [c(4, F["TLB_FAIL_COPY"], [sub_search(2, 4, pre2comp)])]),
        T("Unicode composed to precomposed", UTF16, F["TLB_CLASS_COMPTOPRE"], [c(2, F["TLB_FAIL_COPY"], [sub_search(4, 2, comp2pre)])]),
        T("Unicode to half pitch", UTF16, F["TLB_CLASS_TOHALF"], [c(F["TLB_FORM_U16"], F["TLB_FAIL_COPY"], [
            sub_rangerel(0xFF01, 0xFF5E, F["TLB_FORM_U16"], F["TLB_OP_SUB"], 0xFEE0),
            sub_search(2, 2, dict([(0x3000, u16(0x20))] + list(half.items())))])]),
        T("Unicode to full pitch", UTF16, F["TLB_CLASS_TOFULL"], [c(F["TLB_FORM_U16"], F["TLB_FAIL_COPY"], [
            sub_rangerel(0x21, 0x7E, F["TLB_FORM_U16"], F["TLB_OP_ADD"], 0xFEE0),
            sub_search(2, 2, dict([(0x20, u16(0x3000))] + [(struct.unpack("<H", h)[0], u16(f)) for f, h in half.items()]))])]),
        # The property table spans the whole plane in two direct indexes: its
        # body passes 64 KB.
        T("Unicode properties", UTF16, F["TLB_CLASS_PROPERTY"], [c(2, F["TLB_FAIL_ZERO2"], [
            sub_direct(0x80, 0x33FF, 2, prop),
            sub_range(0x3400, 0x4DBF, 2, u16(F["TLB_PROP_FORCEBRK"])),
            sub_range(0x4E00, 0x9FFF, 2, u16(F["TLB_PROP_FORCEBRK"])),
            sub_direct(0xA000, 0xFFFF, 2, prop)])]),
        T("Unicode collation", UTF16, F["TLB_CLASS_COLLATE"], [c(4, F["TLB_FAIL_NONE"], [
            sub_direct(0, 0x1F, 4, coll), sub_direct(0x80, 0x24F, 4, coll)])]),
        T("Unicode collation (Swedish)", UTF16, F["TLB_CLASS_COLLATE"], [c(4, F["TLB_FAIL_NONE"], [
            sub_direct(0, 0x1F, 4, coll_sv), sub_direct(0x80, 0x24F, 4, coll_sv)])],
          countries=("SE", "FI"), languages=("sv", "sv")),
        T("Character-set values to names", UTF16, F["TLB_CLASS_CSIDVAL2STR"],
          [c(F["TLB_FORM_ZSTRING"], F["TLB_FAIL_NONE"], [sub_search(2, 14, val2str)])]),
        T("Character-set names to values", UTF16, F["TLB_CLASS_CSIDSTR2VAL"],
          [c(2, F["TLB_FAIL_NONE"], [sub_usearch({tuple(map(ord, k)): u16(v) for k, v in names.items()}, 2)])]),
    ]


def leadbyte_table(csid, name):
    """Lead bytes of the four double-byte groups, from the codecs."""
    leads = {0x10: set(b for b in range(256) if cp932_lead(b))}
    for codec, _, group in DOUBLE_BYTE.values():
        # 0x81-0xFE, as the platform has them: rows the codec leaves empty
        # (user-defined areas) still take a trail byte
        found = lead_bytes(decode_double(codec))
        assert 0x81 <= found[0] and found[-1] <= 0xFE, codec
        leads[group] = set(range(0x81, 0xFF))
    data = {}
    for g in range(0x10, 0x14):
        for b in range(256):
            data[g * 256 + b] = bytes([1 if b in leads[g] else 0])
    return Table(name, csid, F["TLB_CLASS_LEADBYTE"],
                 [chain(1, F["TLB_FAIL_ZERO1"], [sub_direct(0x1000, 0x13FF, 1, data)])], revision=256)


def cp932_tables(dec):
    prop = {}
    for code, u in dec.items():
        if code >= 0x80:
            p = props(u)
            if p:
                prop[code] = u16(p)
    return [leadbyte_table(CP932, "Shift-JIS lead bytes"),
            Table("Shift-JIS properties", CP932, F["TLB_CLASS_PROPERTY"],
                  [chain(2, F["TLB_FAIL_ZERO2"], [sub_search(2, 2, prop)])])]


def vmbcs_tables():
    chars = vmbcs_chars()
    by_unit = {}
    for ch, u in sorted(chars.items(), key=lambda kv: (kv[0][0] != 1, kv[0])):
        by_unit.setdefault(u, ch)
    up, low, strip, prop, half, full = {}, {}, {}, {}, {}, {}
    for ch, u in chars.items():
        k = vmbcs_key(ch)
        for table, f in ((up, upper1), (low, lower1)):
            v = f(u)
            if v != u and v in by_unit:
                table[k] = by_unit[v]
        b = base_letter(u)
        if b is not None and b != u:
            strip[k] = bytes([b]) if b < 0x80 else by_unit.get(b, b"")
            if not strip[k]:
                del strip[k]
        p = props(u)
        if p:
            prop[k] = u16(p)
        nf = unicodedata.normalize("NFKC", chr(u))
        if 0xFF61 <= u <= 0xFF9F and len(nf) == 1 and ord(nf) in by_unit:
            full[k] = by_unit[ord(nf)]
            half[vmbcs_key(by_unit[ord(nf)])] = ch
    # Compose keys are our own: a letter followed by the ASCII mark that looks
    # like its accent, each pair read as one key of the two characters.
    marks = {"`": 0x300, "'": 0x301, "^": 0x302, "~": 0x303, '"': 0x308, "o": 0x30A, ",": 0x327}
    compose = {}
    for letter in "AEIOUNCYaeiouncy":
        for mark, comb in marks.items():
            u = unicodedata.normalize("NFC", letter + chr(comb))
            if len(u) == 1 and ord(u) in by_unit:
                compose[ord(letter) * 256 + ord(mark)] = by_unit[ord(u)]
    compose[ord("s") * 256 + ord("s")] = by_unit[0xDF]
    T, c = Table, chain
    srch = lambda tbl: [sub_search(2, 3, {k: v for k, v in tbl.items() if k < 0x10000}),
                        sub_search(3, 3, {k: v for k, v in tbl.items() if k >= 0x10000})]
    return [
        leadbyte_table(VMBCS, "VMBCS lead bytes"),
        T("VMBCS to upper case", VMBCS, F["TLB_CLASS_TOUPPER"], [c(F["TLB_FORM_VMBCS1"], F["TLB_FAIL_COPY"], srch(up))]),
        T("VMBCS to lower case", VMBCS, F["TLB_CLASS_TOLOWER"], [c(F["TLB_FORM_VMBCS1"], F["TLB_FAIL_COPY"], srch(low))]),
        T("VMBCS strip accents", VMBCS, F["TLB_CLASS_STRIPACCENTS"], [c(F["TLB_FORM_VMBCS1"], F["TLB_FAIL_COPY"], srch(strip))]),
        T("VMBCS to half pitch", VMBCS, F["TLB_CLASS_TOHALF"], [c(F["TLB_FORM_VMBCS1"], F["TLB_FAIL_COPY"], srch(half))]),
        T("VMBCS to full pitch", VMBCS, F["TLB_CLASS_TOFULL"], [c(F["TLB_FORM_VMBCS1"], F["TLB_FAIL_COPY"], srch(full))]),
        T("VMBCS properties", VMBCS, F["TLB_CLASS_PROPERTY"], [c(2, F["TLB_FAIL_ZERO2"], [
            sub_search(2, 2, {k: v for k, v in prop.items() if k < 0x10000}),
            sub_search(3, 2, {k: v for k, v in prop.items() if k >= 0x10000})])]),
        T("VMBCS compose keys", VMBCS, F["TLB_CLASS_COMPOSE"], [c(F["TLB_FORM_VMBCS1"], F["TLB_FAIL_NONE"],
                                                                  [sub_search(2, 3, compose)])]),
    ]


def main_library():
    tables = []
    for csid, (codec, title) in SINGLE_BYTE.items():
        tables.append(xlate_single(csid, codec, title))
        tables += per_byte_tables(csid, codec, title)
        tables.append(fallback_to(csid, codec, title))
    t932, dec932 = xlate_cp932()
    tables.append(t932)
    tables += cp932_tables(dec932)
    for csid, (codec, title) in EBCDIC.items():
        tables.append(xlate_single(csid, codec, title))
    for csid, (codec, title, _) in DOUBLE_BYTE.items():
        table, _ = xlate_double(csid, codec, title)
        tables.append(table)
        tables.append(leadbyte_table(csid, title + " lead bytes"))
    tables.append(xlate_vmbcs())
    tables += vmbcs_tables()
    tables.append(xlate_between(82, 9))
    tables.append(xlate_between(82, 8))
    tables += unicode_tables()
    return tables


# ---------------------------------------------------------------- fixtures

def tiny_collation(name, countries=("**",), languages=("**",), revision=1, data=b"", csid=UTF16,
                   signature=None):
    return Table(name, csid, F["TLB_CLASS_COLLATE"],
                 [chain(4, F["TLB_FAIL_NONE"], [sub_direct(0xE9, 0xE9, 4, {0xE9: struct.pack("<I", 0x45000005)})])],
                 revision=revision, countries=countries, languages=languages, data=data,
                 signature=signature)


def fixtures(out):
    def lib(name, tables, **kw):
        write_library(os.path.join(out, name, "tablelib.t32"), tables, **kw)

    tiny_xlate = xlate_single(82, "cp1252", "Windows Latin 1")
    # Selection: a general table, a country table, and revisions.
    lib("select", [
        tiny_collation("General collation"),
        tiny_collation("US English collation", ("US",), ("en",)),
        tiny_collation("General collation rev 2", revision=2, csid=82),
        tiny_collation("General collation rev 3", revision=3, csid=82),
        tiny_collation("Upper weight collation", ("DE",), ("de",), data=b"\x01"),
        tiny_xlate,
        # With a two-to-one table letters take their values from the table too.
        tiny_collation("Dutch collation", ("NL",), ("nl",)),
        Table("Dutch two-to-one", UTF16, F["TLB_CLASS_COLLATE2TO1"],
              [chain(2, F["TLB_FAIL_NONE"], [sub_search(4, 2, {0x00490004A: u16(0x1F)})])],
              countries=("NL",), languages=("nl",)),
    ])
    swapped = tiny_collation("Swapped signature", signature=F["TLB_SIGNATURE_SWAPPED"])
    lib("swapped", [swapped, tiny_xlate], signature=F["TLB_SIGNATURE_SWAPPED"])
    lib("badsig", [tiny_collation("x")], signature=0x1234)
    # 257 records of 256 bytes: 65792 bytes, 256 when computed in 16 bits.
    lib("oversized", [tiny_collation("x")], header_size=255, pad=1, count=257)
    lib("toolarge", [tiny_collation("x")], header_size=400, count=81)
    nohash = tiny_collation("No hash mark")
    nohash.hash = b"$"
    lib("nohash", [nohash, tiny_xlate])
    badbody = tiny_collation("Bad body signature")
    badbody.body_override = b"XX" + badbody.body()[2:]
    lib("badbody", [badbody, tiny_xlate])
    badrec = tiny_collation("Bad record signature", signature=0x4242)
    lib("badrecord", [tiny_collation("Good"), badrec])
    # Directory entries pointing past the file, or with a size past it.
    lib("badoffset", [tiny_collation("Offset past the end"), tiny_collation("Size past the end"),
                      tiny_collation("Negative offset"), tiny_xlate],
        directory={0: (0x7FFFFF00, 400), 1: (400, 0xFFFFFFF0), 2: (-5, 300)})
    # A subtable chain that leaves the body.
    chainfault = tiny_collation("Chain leaves the body")
    body = bytearray(chainfault.body())
    struct.pack_into("<H", body, F["TLB_COMMON_HEADER_SIZE"] + F["TLB_MAIN_NEXT"], 0xFF00)
    chainfault.body_override = bytes(body)
    datafault = tiny_collation("Data past the body")
    body = bytearray(datafault.body())
    struct.pack_into("<I", body, F["TLB_COMMON_HEADER_SIZE"] + F["TLB_MAIN_SIZE"] + F["TLB_SUB_HIGH"], 0xFFFF)
    datafault.body_override = bytes(body)
    lib("badchain", [chainfault, datafault])
    # Every subtable type, target form and failure action on small tables.
    lib("interp", interp_tables())


def interp_tables():
    c = chain
    T = Table
    k = F
    return [
        T("direct then search", 82, k["TLB_CLASS_TOUPPER"], [c(1, k["TLB_FAIL_NONE"], [
            sub_direct(0x90, 0x9F, 1, {0x91: b"\x41"}), sub_search(1, 1, {0x85: b"\x42", 0xA0: b"\x43"})])]),
        T("range", 82, k["TLB_CLASS_TOLOWER"], [c(2, k["TLB_FAIL_COPY"], [sub_range(0xC0, 0xCF, 2, b"\x11\x22")])]),
        T("range relative", 82, k["TLB_CLASS_STRIPACCENTS"], [c(k["TLB_FORM_U16"], k["TLB_FAIL_U16_ONE"], [
            sub_rangerel(0x80, 0x8F, k["TLB_FORM_U16"], k["TLB_OP_ADD"], 0x100),
            sub_rangerel(0x90, 0x9F, k["TLB_FORM_U16"], k["TLB_OP_MUL"], 3),
            sub_rangerel(0xA0, 0xAF, k["TLB_FORM_U16"], k["TLB_OP_DIV"], 0)])]),
        T("wide target", 82, k["TLB_CLASS_PROPERTY"], [c(4, k["TLB_FAIL_ZERO4"], [sub_range(0x80, 0xFF, 4, b"\1\2\3\4")])]),
        T("zstring target", 82, k["TLB_CLASS_COLLATE"], [c(k["TLB_FORM_ZSTRING"], k["TLB_FAIL_ZERO1"], [
            sub_search(1, 4, {0x80: b"ab\0", 0x81: b"xyz"})])]),
        T("bad subtable type", 82, k["TLB_CLASS_COMPOSE"], [c(1, k["TLB_FAIL_NONE"], [
            (9, 1, 0, 0xFF, 0, b"\0", None)])]),
        T("copy failure", 18, k["TLB_CLASS_TOUPPER"], [c(2, k["TLB_FAIL_COPY"], [sub_search(1, 2, {0x20: b"  "})])]),
    ]


def main():
    global F
    F = read_format(sys.argv[1])
    out = sys.argv[2]
    write_library(os.path.join(out, "tablelib.t32"), main_library())
    fixtures(out)


if __name__ == "__main__":
    main()
