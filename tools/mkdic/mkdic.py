#!/usr/bin/env python3
"""usage: mkdic.py --dict-dir /usr/share/dict --authored tools/mkdic/data --out DIR

Compiles Debian's word lists into the speller's main dictionary files and
writes, beside them, what the tests need:

  DIR/varenen1.dic   English (wamerican + wbritish, American/British varieties)
  DIR/varenge1.dic   German (wngerman 0x80, wswiss 0x40: the Swiss spelling)
  DIR/varenfr1.dic   French (wfrench)
  DIR/varenfi1.dic, varenfi1.dc2   Finnish: a 30-word sample from authored
                     lists (Debian ships no Finnish word list) for the
                     morphology interface, and the data file of its stand-in
  DIR/varen{it,sp,du,sw,da,ct}1.dic   Italian, Spanish, Dutch, Swedish, Danish
                     and Catalan, from witalian ... wcatalan; the French,
                     Italian, Spanish, Portuguese and Catalan files carry a
                     clitic section and their stems' clitic classes (from
                     hunspell's affix flags, see *_clitics below)
  DIR/varenno1.dic   Norwegian (bokmaal 0x80, nynorsk 0x40)
  DIR/varenpo1.dic   Portuguese (portuguese 0x80, brazilian 0x40)
  DIR/<code>-words.txt   every compiled word in the client's character set
                         (Windows-1252), one per line, the lines of two-variety
                         files prefixed with their variety (A, B or AB) and a tab
  DIR/damaged/<case>/varenen1.dic   broken files the open must refuse
  DIR/compound/varenge1.dic   a small German file with compound rules
  DIR/seams/varenge1.dic   a small German file of compound parts at seams

Each file is decoded again by the decoder below and compared with its word
list before it is written (the round trip).

File layout (big-endian 16-bit header numbers):
  header (1024 bytes), then fixed-size blocks of front-coded entries packed
  as W-bit codes, then the sections: frequent-word table, string pool,
  pair-code table, code-length table, block index, repeatable-word list.
Entry: control byte (bits 0-5 characters dropped from the previous word,
  bit 7 first letter capital, bit 6 further capitals follow as upper-case
  bytes), the new characters (internal codes >= 4), a terminator t (0-3),
  t attribute bytes. English entries that are not common to both varieties or
  carry marks have t = 2: a language byte (0x40 abbreviation that wants its
  period) and the variety byte (0x80 American, 0x40 British). t = 0 means the
  entry belongs to every variety.
Codes: 1..L are literal strings of the pool (offset = little-endian pair-code
  bytes, length = code-length byte); L+1..2^W-1 are pairs learnt by byte-pair
  merging over the entries.
"""

import argparse
import functools
import os
import re
import shutil
import struct
import subprocess
import sys

HEADER = 1024
BLOCK = 512
WIDTH = 12
KEYLEN = 4
REVISION = 146
TRAINING_ENTRIES = 400000

# Internal character sets. Western: Windows-1252 with five pairs swapped so
# that every capital sits 0x20 below its small letter. Central European
# (Windows-1250) and Cyrillic (Windows-1251): bytes 0x80-0xBF permuted to the
# same end (the engine's client-to-internal tables), the rest unchanged.
_SWAPS = [(0x8C, 0xD7), (0x9C, 0xF7), (0x9F, 0xDD), (0xA4, 0xA8), (0xFD, 0xFF)]
_WESTERN = list(range(256))
for a, b in _SWAPS:
    _WESTERN[a], _WESTERN[b] = b, a
_UPPER_ROWS = {
    'cp1250': '80 81 82 83 84 85 86 87 88 89 99 8B 96 9B 9E 9C A7 A1 A2 A3 A4 A5 8C 8D A8 8E B9 8F B6 BB BE BC '
              '90 B7 92 93 94 91 A6 97 98 A9 9A AB AC 9D AE 9F B0 8A B2 B3 B4 AA AD A0 B8 B1 BA AF 95 BD B5 BF',
    'cp1251': '82 83 9A A3 9C 9D 9E 9F 98 B0 89 B1 8A 8C 8B 8F A2 91 92 93 94 95 96 97 BF 99 A9 9B AA AC AB AF '
              '90 8E AE 88 B2 80 B3 AD 81 B4 84 B5 B6 8D B7 87 B8 B9 86 A6 A0 BA BB BC A1 BE A4 BD A8 85 A5 A7',
    # Greek: each accented capital of the upper rows sits 0x20 below its small
    # letter (Ά 0x82, ά 0xA2 ... Ώ 0x9F, ώ 0xBF); the signs they displace take
    # the small letters' places at 0xDC-0xDF and 0xFC-0xFE.
    'cp1253': '80 81 DC 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F 90 91 92 93 94 95 96 97 DD DE DF 9B FC 9D FD FE '
              'A0 A1 82 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 98 99 9A BB 9C BD 9E 9F '
              'C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB A2 B8 B9 BA '
              'E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB BC BE BF FF',
}


class Charset:
    """The client's code page of a language and the engine's internal bytes:
    capitals are the internal bytes whose letter's small form sits 0x20 above."""

    def __init__(self, codec, table=None):
        self.codec = codec
        table = table or codec
        if table in _UPPER_ROWS:
            rows = [int(x, 16) for x in _UPPER_ROWS[table].split()]
            self.to_int = list(range(0x80)) + rows + list(range(0x80 + len(rows), 0x100))
        else:
            self.to_int = list(_WESTERN)
        to_client = [0] * 256
        for c, i in enumerate(self.to_int):
            to_client[i] = c
        self.upper = set(range(0x41, 0x5B))
        for i in range(0x80, 0xE0):
            u, l = self.letter(to_client[i]), self.letter(to_client[i + 0x20])
            if u and l and u.isupper() and u.lower() == l:
                self.upper.add(i)
        if codec == 'cp1252':
            self.upper = set(range(0x41, 0x5B)) | set(range(0xC0, 0xDF))
        elif codec != table:
            # a code page read through another's tables takes their capitals
            self.upper = Charset(table).upper
        self.is_upper = bytes(1 if i in self.upper else 0 for i in range(256))
        self.lower_table = bytes(i + 0x20 if i in self.upper else i for i in range(256))

    def letter(self, c):
        try:
            return bytes([c]).decode(self.codec)
        except UnicodeDecodeError:
            return None


WESTERN = Charset('cp1252')
_cs = WESTERN


def use_charset(cs):
    """Selects the character set of the language being compiled."""
    global _cs
    _cs = cs


def to_internal(word):
    return bytes(_cs.to_int[c] for c in word.encode(_cs.codec))


def is_upper(c):
    return _cs.is_upper[c] == 1


def is_lower(c):
    return c >= 0x20 and _cs.is_upper[c - 0x20] == 1


def lower(b):
    return b.translate(_cs.lower_table)


def sl_hash(low):
    """The hash the engine shares with its user dictionaries: (h, x)."""
    h = x = low[0]
    for c in low[1:]:
        h = (h >> 7) * 19 + (h & 0x7F) * 256 + c
        if h > 32748:
            h -= 32749
        x ^= h
    return h, x


class Entry:
    """One dictionary word: internal bytes as written and its attribute bytes."""
    __slots__ = ('word', 'low', 'attrs')   # millions of them in a list of full forms

    def __init__(self, word, attrs=b''):
        self.word = word
        self.low = lower(word)
        self.attrs = attrs

    def caps(self):
        """(first letter capital, positions of further capitals)."""
        w, low = self.word, self.low
        inner = [] if w[1:] == low[1:] else [i for i in range(1, len(w)) if w[i] != low[i]]
        return w[0] != low[0], inner


def encode_entry(prev_low, e):
    """Front-coded bytes of e after a previous word (empty at a block start)."""
    first, inner = e.caps()
    keep = len(os.path.commonprefix((prev_low, e.low)))
    if inner:
        keep = min(keep, inner[0])
    drop = len(prev_low) - keep
    if drop > 63:
        raise ValueError('word too far from its predecessor')
    ctl = drop | (0x80 if first else 0) | (0x40 if inner else 0)
    tail = e.low[keep:] if not inner else bytes(e.word[i] if i in inner else e.low[i]
                                                for i in range(keep, len(e.low)))
    return bytes([ctl]) + tail + bytes([len(e.attrs)]) + e.attrs


class Coder:
    """Byte-pair codes learnt over the entries' bytes, merged in passes.

    Training numbers literals 1..n and pairs n+1.. in the order learnt; the
    file puts literals at 1..L and pairs at L+1..2^W-1, so pair numbers move
    up by L - n when written."""

    def __init__(self, samples, width, alphabet=()):
        self.width = width
        self.literals = sorted({c for s in samples for c in s} | set(alphabet))
        self.code_of = {c: i + 1 for i, c in enumerate(self.literals)}
        room = (1 << width) - 1 - len(self.literals)
        weight = {}
        for s in samples:
            weight[s] = weight.get(s, 0) + 1
        seqs = {s: [self.code_of[c] for c in s] for s in weight}
        self.passes = []       # per pass: {(a, b): training number}
        self.pairs = []        # (a, b) in training-number order
        while len(self.pairs) < room:
            counts = {}
            for s, q in seqs.items():
                w = weight[s]
                for p in zip(q, q[1:]):
                    counts[p] = counts.get(p, 0) + w
            best = sorted((p for p in counts if counts[p] >= 4), key=lambda p: (-counts[p], p))
            best = best[:min(256, room - len(self.pairs))]
            if not best:
                break
            chosen = {}
            for p in best:
                self.pairs.append(p)
                chosen[p] = len(self.literals) + len(self.pairs)
            self.passes.append(chosen)
            for s in seqs:
                seqs[s] = self._merge(seqs[s], chosen)
        self.largest_literal = (1 << width) - 1 - len(self.pairs)
        self.shift = self.largest_literal - len(self.literals)
        self.cache = {}

    @staticmethod
    def _merge(q, chosen):
        out, i = [], 0
        while i < len(q):
            if i + 1 < len(q) and (q[i], q[i + 1]) in chosen:
                out.append(chosen[(q[i], q[i + 1])])
                i += 2
            else:
                out.append(q[i])
                i += 1
        return out

    def final(self, t):
        return t if t <= len(self.literals) else t + self.shift

    def encode(self, s):
        """File codes of one entry's bytes."""
        if s not in self.cache:
            q = [self.code_of[c] for c in s]
            for chosen in self.passes:
                q = self._merge(q, chosen)
            self.cache[s] = [self.final(t) for t in q]
        return self.cache[s]

    def tables(self):
        """(pool, pair-code table, code-length table)."""
        n = 1 << self.width
        pool = bytes(self.literals)
        pc = bytearray(2 * n)
        cl = bytearray(n)
        struct.pack_into('>H', pc, 0, len(self.pairs))
        for i in range(len(self.literals)):
            struct.pack_into('<H', pc, 2 * (i + 1), i)
            cl[i + 1] = 1
        for i, (a, b) in enumerate(self.pairs):
            code = self.largest_literal + 1 + i
            a, b = self.final(a), self.final(b)
            pc[2 * code] = ((a & 0x0F) << 4) | (b >> 8)
            pc[2 * code + 1] = a >> 4
            cl[code] = b & 0xFF
        return pool, bytes(pc), bytes(cl)


def pack_bits(codes, width, size):
    out = bytearray(size)
    bit = 0
    for c in codes:
        for k in range(width - 1, -1, -1):
            if c >> k & 1:
                out[bit >> 3] |= 0x80 >> (bit & 7)
            bit += 1
    return bytes(out)


def build_blocks(entries, coder):
    """Packs entries into blocks; a homograph group never straddles two."""
    capacity = BLOCK * 8 // WIDTH
    blocks = []        # list of (codes, entries)
    cur, cur_entries, prev = [], [], b''
    i = 0
    while i < len(entries):
        j = i
        while j < len(entries) and entries[j].low == entries[i].low:
            j += 1
        group = entries[i:j]
        codes, p = [], prev if cur else b''
        for e in group:
            codes += coder.encode(encode_entry(p, e))
            p = e.low
        if cur and len(cur) + len(codes) > capacity:
            blocks.append((cur, cur_entries))
            cur, cur_entries, prev = [], [], b''
            continue
        if len(codes) > capacity:
            raise ValueError('homograph group larger than a block')
        cur += codes
        cur_entries += group
        prev = group[-1].low
        i = j
    if cur:
        blocks.append((cur, cur_entries))
    return blocks


def freq_table(words, size_log2, varieties, article_marks=None):
    """varieties: the variety bits of a word; None: English, whose bit 0x20
    marks a word taking "an"."""
    n = 1 << size_log2
    a, b, c = bytearray(n), bytearray(n), bytearray(n)
    for w in words:
        low = lower(w)
        if not 2 <= len(low) <= 31:
            continue
        h, x = sl_hash(low)
        cls = 1 if is_upper(w[0]) else 0
        mark = 0x20 if varieties is None and takes_an(w, article_marks) else 0
        slot = x & (n - 1)
        if a[slot]:
            slot = (slot + 3 + (h & 0xFF)) & (n - 1)
            if a[slot]:
                continue
        a[slot] = len(low) | (varieties(w) if varieties else 0) | mark
        b[slot] = h & 0xFF
        c[slot] = (0x80 if cls else 0) | (h >> 8)
    return bytes(a + b + c)


# --- correction tables ---------------------------------------------------------

# Correction passes, one tuple per pass (authored: no word list gives them):
# (m, kind, E, V, C, P, D, quadgram E, V, C, P, run on words under 4 letters).
# Kinds: 5 list of common corrections, 1 transpositions and doublings, 2 the
# first m letters right, 3 pairs at the start, 8 short words, 7 as 2 but sharing
# the last letter, 4 accent variants.
# The first call to the speller hands out the suggestions of the first pass
# that finds any, so the passes go from the words that share most of the
# typed beginning (m of 3: three letters or more) to those whose first letter
# differs, before the accent variants: a slip of one letter, accent or not,
# is found by the pass of where it lies, and the accent pass (two vowel
# changes) would otherwise answer first with words of other vowels.
PASSES = [
    (0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1),
    (0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1),
    (3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0),
    (2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1),
    (1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1),
    (0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1),
    (0, 4, 2, 2, 0, 0, 0, 2, 2, 0, 0, 1),
    (0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1),
    (0, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1),
    (3, 2, 2, 2, 2, 1, 2, 2, 2, 2, 1, 0),
    (2, 7, 2, 2, 2, 1, 2, 2, 2, 2, 1, 0),
    (1, 2, 2, 2, 2, 1, 2, 2, 2, 2, 1, 0),
]


# English and German: every letter is a word of the list, so the pass with
# the first letter right (m of 1) reaches every word that begins with the typed
# letter (its one-letter beginning leaves the rest open) and finds a slip
# anywhere after the first letter, where the passes by shared beginning would
# hand out the words sharing a mistyped beginning first ("verockte":
# "verreckte" before "verlockte"). The narrower passes follow for beginnings no
# one-letter word opens (German ä, ö, ü). Transpositions and doublings come
# after the first letter has been tried wrong, as their free doubling answers
# first with the wrong form ("wendigeer": "wendiger" before "wendigerer");
# English first tries swaps alone (no edit, no change of length: "msell" for
# "smell"), which German's transposition pass cannot (it takes a length
# difference of 3 whatever the table says).
FIRST_LETTER_PASSES = [PASSES[0], PASSES[4], PASSES[2], PASSES[3], PASSES[5], PASSES[1]] + PASSES[6:]
SWAPS_ONLY = (0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1)
LANG_PASSES = {'en': FIRST_LETTER_PASSES[:1] + [SWAPS_ONLY] + FIRST_LETTER_PASSES[1:],
               'ge': FIRST_LETTER_PASSES}


# Czech: the words a mistyped "ne" hides ("nmám", "enmám" for "nemám"), and
# the whole word where the other passes corrected it without "ne".
NE_PASS = (0, 9, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1)


def pass_table(passes):
    """13 rows of N bytes, pass p in column p (row 12 unused)."""
    return bytes(col[r] if r < 12 else 0 for r in range(13) for col in passes)


def pair_table(pairs):
    """Substitution pairs: from-part and to-part, 4 bytes each, space-padded,
    sorted by from-part."""
    rows = sorted((to_internal(a).ljust(4, b' '), to_internal(b).ljust(4, b' ')) for a, b in pairs)
    return b''.join(a + b for a, b in rows)


def common_list(pairs):
    """Pairs of NUL-terminated strings: the wrong form, then the right one."""
    return b''.join(to_internal(a) + b'\0' + to_internal(b) + b'\0' for a, b in pairs)


def quadgram_table(entries):
    """The tree of every 4-letter word beginning (lower case, a shorter word
    padded with spaces). Header: a, n, b (1-based offsets of the two-letter
    arrays and of the letter-pair list, and the number of two-letter
    beginnings plus one). Then the first-letter and second-letter arrays, the
    run offsets (high bytes, then low bytes, 1-based; entry n - 1 ends the last
    run), the letter-pair list (third letters, two spare bytes, fourth
    letters) and the runs: an index 1-254 into the pair list, or 0xFF and the
    two letters. A zero letter in the list repeats the previous element's, so
    one entry serves every beginning that keeps the third letter before it."""
    counts = {}
    for e in entries:
        b = e.low[:4].ljust(4, b' ')
        counts[b] = counts.get(b, 0) + 1
    begs = sorted(counts)
    while True:
        data = _quadgram_tree(begs)
        if data is not None:
            if walk_quadgrams(data) != begs:
                raise SystemExit('mkdic: the quadgram table does not read back')
            return data
        # Past what 16-bit offsets reach: the beginnings of the fewest words
        # are left to the other passes.
        begs = sorted(sorted(begs, key=lambda b: -counts[b])[:len(begs) * 9 // 10])


def walk_quadgrams(data):
    """The beginnings a quadgram table holds, in order, read as the engine reads them."""
    a, n, r = struct.unpack_from('>HHH', data)
    A, R = a - 1, r - 1
    Q = A + 2 * n
    off = [(data[Q + i] << 8 | data[Q + n + i]) - 1 for i in range(n)]
    out = []
    for i in range(n - 1):
        prev, p = b'\0\0', off[i]
        while p < off[i + 1]:
            if data[p] == 0xFF:
                c, p = data[p + 1:p + 3], p + 3
            else:
                j, p = data[p], p + 1
                c = bytes([data[R + j - 1], data[R + j + 255]])
            prev = bytes([c[0] or prev[0], c[1] or prev[1]])
            out.append(bytes([data[A + i], data[A + n + i]]) + prev)
    return out


def _pair_choices(runs):
    """Per run element, the list entries that decode to it: its own two
    letters, and after the run's first element a zero for a letter it shares
    with the element before."""
    choices = []
    for run in runs:
        prev = None
        for p in run:
            c = [p]
            if prev is not None:
                if p[0] == prev[0]:
                    c.append(bytes([0, p[1]]))
                if p[1] == prev[1]:
                    c.append(bytes([p[0], 0]))
            choices.append(c)
            prev = p
    return choices


def _quadgram_tree(begs):
    twos = sorted({b[:2] for b in begs})
    by_two = {t: [] for t in twos}
    for b in begs:
        by_two[b[:2]].append(b[2:])
    choices = _pair_choices([by_two[t] for t in twos])
    counts = {}
    for c in choices:
        for p in c:
            counts[p] = counts.get(p, 0) + 1
    common = sorted(counts, key=lambda p: (-counts[p], p))[:254]
    index = {p: j + 1 for j, p in enumerate(common)}
    runs = {t: bytearray() for t in twos}
    k = 0
    for t in twos:
        for p in by_two[t]:
            j = next((index[c] for c in choices[k] if c in index), None)
            runs[t] += bytes([j]) if j else b'\xff' + p
            k += 1
    n = len(twos) + 1
    a = 6
    r = a + 4 * n
    body_at = r + 510
    first = bytes(t[0] for t in twos) + b' '
    second = bytes(t[1] for t in twos) + b' '
    offsets, at = [], body_at
    for t in twos:
        offsets.append(at + 1)
        at += len(runs[t])
    offsets.append(at + 1)
    if at >= 0xFFFF:
        return None
    plist = bytearray(510)
    for p, j in index.items():
        plist[j - 1] = p[0]
        plist[j + 255] = p[1]
    data = (struct.pack('>HHH', a + 1, n, r + 1) + first + second +
            bytes(o >> 8 for o in offsets) + bytes(o & 0xFF for o in offsets) + bytes(plist) +
            b''.join(runs[t] for t in twos))
    return data


def read_pairs(path):
    """Authored lines of two items (a quoted item may hold blanks)."""
    out = []
    if not os.path.exists(path):
        return out
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            items = re.findall(r'"([^"]*)"|(\S+)', line)
            items = [q or w for q, w in items]
            out.append((items[0], items[1]))
    return out


def hunspell_corrections(args, name, entries):
    """(pairs, common corrections) of a hunspell affix file. A MAP line names
    letters that differ by their accent: each is a pair with each other. A
    REP line is a pair when both sides fit the pair table, else a common
    correction when it stands for a whole word: its wrong form is no word of
    the list and its right form is words of the list ('_' a blank)."""
    aff = os.path.join(args.hunspell_dir, name + '.aff')
    if not os.path.exists(aff):
        raise SystemExit('mkdic: %s is missing (hunspell dictionaries are installed by scripts/setup)' % aff)
    encoding = 'utf-8'
    lines = open(aff, 'rb').read().split(b'\n')
    for line in lines:
        if line.startswith(b'SET '):
            encoding = line.split()[1].decode('ascii').lower()
    words = {e.low for e in entries}

    def internal(text):
        try:
            b = to_internal(text)
        except UnicodeEncodeError:
            return None
        return b if b == lower(b) else None

    pairs, common = [], []
    for line in lines:
        fields = line.decode(encoding).split()
        if len(fields) != 2 and not (len(fields) == 3 and fields[0] == 'REP'):
            continue
        if fields[0] == 'MAP' and not fields[1].isdigit():
            group = [c for c in re.sub(r'\(.*?\)', '', fields[1]) if internal(c)]
            pairs += [(a, b) for a in group for b in group if a != b]
        elif fields[0] == 'REP' and len(fields) == 3:
            wrong, right = fields[1], fields[2].replace('_', ' ')
            iw, ir = internal(wrong), internal(right)
            if iw is None or ir is None:
                continue
            if len(iw) <= 4 and len(ir) <= 4 and ' ' not in right:
                pairs.append((wrong, right))
            elif iw not in words and all(w in words for w in ir.split(b' ')):
                common.append((wrong, right))
    return list(dict.fromkeys(pairs)), common


# Czech and Polish written without their accents: a typed word whose only
# slips are accents left out or put on wrongly ("prilis", "zrodlo") is
# corrected first, by pairs alone (each accent one pair of the affix file's MAP
# lines), at the same length. The other passes take no pairs: a pair there is
# mostly an accent, a substitution they make anyway, and trying every pair at
# every letter made them three times slower for the same suggestions (Czech,
# 200 seeded slips: 7.1 s against 2.8 s, top 5 193 either way).
ACCENT_PAIRS_PASS = (0, 4, 6, 0, 0, 6, 0, 0, 0, 0, 0, 1)
# Languages whose pairs and common corrections come from hunspell's affix file.
HUNSPELL_CORRECTIONS = {'cz': 'cs_CZ', 'pl': 'pl_PL'}


def without_pairs(p):
    return p[:5] + (0,) + p[6:10] + (0,) + p[11:]


def accents_first(passes):
    return [passes[0], ACCENT_PAIRS_PASS] + [without_pairs(p) for p in passes[1:] if p[1] != 4]


def one_edit(a, b):
    """Does one letter changed, put in or left out turn a into b?"""
    if len(a) == len(b):
        return sum(x != y for x, y in zip(a, b)) == 1
    short, long_ = sorted((a, b), key=len)
    return len(long_) == len(short) + 1 and any(long_[:i] + long_[i + 1:] == short for i in range(len(long_)))


def correction_sections(args, code, entries):
    """(quadgram table, pair table, list of common corrections, pass table)."""
    pairs = read_pairs(os.path.join(args.authored, code + '-pairs.txt'))
    common = read_pairs(os.path.join(args.authored, code + '-common.txt'))
    passes = PASSES[:3] + [NE_PASS] + PASSES[3:] if code == 'cz' else LANG_PASSES.get(code, PASSES)
    if code == 'ge':
        # The REP lines of hunspell-de-de that take more than one edit ("ph"
        # for "f", "ch" for "k": "Alfabet", "Karakter"); the others ("ie" for
        # "i", "t" for "d") are slips the candidate test allows anyway, and as
        # pairs would only be tried again at every letter.
        more_pairs, _ = hunspell_corrections(args, 'de_DE', entries)
        pairs = list(dict.fromkeys(pairs + [p for p in more_pairs if not one_edit(*p)]))
    if code in HUNSPELL_CORRECTIONS:
        more_pairs, more_common = hunspell_corrections(args, HUNSPELL_CORRECTIONS[code], entries)
        pairs, common = pairs + more_pairs, common + more_common
        passes = accents_first(passes)
    return quadgram_table(entries), pair_table(pairs), common_list(common), pass_table(passes)


def compile_dic(lang, entries, frequent, repeatable, left_filter=b'', corrections=None, compound=None,
                clitic=b'', article_marks=None):
    """The complete file as bytes."""
    entries.sort(key=lambda e: (e.low, e.word))
    # The pair codes are learnt from every entry of a word list, and from an
    # even spread of TRAINING_ENTRIES of a larger list of full forms: as good
    # codes, learnt in a fraction of the time.
    samples = []
    step = -(-len(entries) // TRAINING_ENTRIES)
    for k in range(0, len(entries), step):
        e = entries[k]
        samples.append(encode_entry(entries[k - 1].low if k else b'', e))
        samples.append(encode_entry(b'', e))
    alphabet, prev = set(), b''
    for e in entries:
        alphabet.update(encode_entry(prev, e))
        alphabet.add(encode_entry(b'', e)[0])
        prev = e.low
    coder = Coder(samples, WIDTH, alphabet)
    blocks = build_blocks(entries, coder)
    pool, pc, cl = coder.tables()
    body = bytearray()
    index = bytearray()
    for codes, ents in blocks:
        body += pack_bits(codes, WIDTH, BLOCK)
        index += ents[0].low[:KEYLEN].ljust(KEYLEN, b' ')
    # English files keep the article mark in bits 5-6 and ignore varieties;
    # other words have the varieties of their entry.
    of_entry = {e.word: e.attrs[-1] & 0xC0 for e in entries if e.attrs}
    freq = freq_table(frequent, 10, None if lang['code'] == 'en' else
                      lambda w: of_entry.get(w) or lang['varieties'] & 0xC0, article_marks)
    rep = b' '.join(repeatable)
    hdr = bytearray(HEADER)
    hdr[0] = ord('C')

    def put(off, v):
        struct.pack_into('>H', hdr, off, v)
    put(384, 6)
    hdr[387] = lang['engine']
    put(388, 5)
    put(392, BLOCK)
    put(394, HEADER // BLOCK)
    if lang['code'] == 'en':
        hdr[405:408] = b'ENC'
    put(478, lang['varieties'])
    put(488, len(rep))
    put(490, len(index))
    if compound:
        left_filter, links, linkflags, seamalts = compound
    else:
        links = linkflags = seamalts = b''
    put(494, len(clitic))
    put(496, len(left_filter))
    put(498, len(links))
    put(508, len(linkflags))
    put(506, len(seamalts))
    quad, pairs, common, passes = corrections or (b'', b'', b'', b'')
    put(512, len(quad))
    put(510, len(pairs))
    put(514, len(common))
    put(516, len(passes))
    put(492, len(freq))
    hdr[501] = KEYLEN
    put(502, len(blocks))
    put(504, max(len(e.low) for e in entries))
    put(518, len(pool))
    put(520, len(pc))
    put(522, len(cl))
    put(524, WIDTH)
    put(700, REVISION)
    data = bytes(hdr) + bytes(body) + freq + pool + pc + cl + bytes(index) + quad + clitic + left_filter + links + linkflags + seamalts + pairs + common + passes + rep
    return data


# --- decoder: the round trip ------------------------------------------------

def decode_dic(data):
    """Every entry of a compiled file as (word bytes with capitals, attrs)."""
    be = lambda off: struct.unpack_from('>H', data, off)[0]
    if data[0] != ord('C') or be(384) != 6 or be(388) < 5:
        raise ValueError('bad header')
    bsize, units, nblocks, width = be(392), be(394), be(502), be(524)
    off = bsize * (units + nblocks)
    sizes = [be(492), be(518), be(520), be(522), be(490)]
    sections = []
    for s in sizes:
        sections.append(data[off:off + s])
        off += s
    freq, pool, pc, cl, index = sections
    pairs = struct.unpack_from('>H', pc, 0)[0]
    largest = (1 << width) - pairs - 1

    def expand(code):
        stack, out = [code], bytearray()
        while stack:
            c = stack.pop()
            if c <= largest:
                o = pc[2 * c] | pc[2 * c + 1] << 8
                out += pool[o:o + cl[c]]
            else:
                first = (pc[2 * c + 1] << 4) | (pc[2 * c] >> 4)
                second = ((pc[2 * c] & 0x0F) << 8) | cl[c]
                stack += [second, first]
        return bytes(out)

    result = []
    for b in range(nblocks):
        blk = data[HEADER + b * bsize:HEADER + (b + 1) * bsize]
        stream = bytearray()
        bits = int.from_bytes(blk, 'big')
        mask = (1 << width) - 1
        for k in range(8 * len(blk) // width):
            c = bits >> (8 * len(blk) - width * (k + 1)) & mask
            if c == 0:
                break
            stream += expand(c)
        i, prev = 0, b''
        first_word = None
        while i < len(stream):
            ctl = stream[i]
            i += 1
            word = bytearray(prev[:len(prev) - (ctl & 0x3F)])
            while stream[i] >= 4:
                word.append(stream[i])
                i += 1
            t = stream[i]
            attrs = bytes(stream[i + 1:i + 1 + t])
            i += 1 + t
            prev = lower(bytes(word))
            shown = bytearray(word)
            if ctl & 0x80 and is_lower(shown[0]):
                shown[0] -= 0x20
            result.append((bytes(shown), attrs))
            if first_word is None:
                first_word = prev
        if index[4 * b:4 * b + 4] != first_word[:4].ljust(4, b' '):
            raise ValueError('index key of block %d' % b)
    return result


# --- languages ---------------------------------------------------------------

def read_list(path):
    """A word list, one word a line: UTF-8, or Latin-1 for the older lists
    (Swedish, Norwegian)."""
    with open(path, 'rb') as f:
        data = f.read()
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError:
        text = data.decode('latin-1')
    return [w for w in text.split('\n') if w]


def read_authored(path):
    """Authored lists: items separated by blanks, '#' starts a comment."""
    if not os.path.exists(path):
        return []
    out = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            out += line.split()
    return out


def usable(word):
    try:
        b = to_internal(word)
    except UnicodeEncodeError:
        return None
    if not 1 <= len(b) <= 64 or any(c < 4 for c in b):
        return None
    return b


def two_varieties(args, first, second):
    """One file of two spellings: words of the first list have variety 0x80,
    of the second 0x40, of both no variety byte. The listing marks each word
    with A, B or AB."""
    variety = {}
    for w in read_list(os.path.join(args.dict_dir, first)):
        variety[w] = variety.get(w, 0) | 0x80
    for w in read_list(os.path.join(args.dict_dir, second)):
        variety[w] = variety.get(w, 0) | 0x40
    entries, listing, seen = [], [], set()
    for w, v in sorted(variety.items()):
        b = usable(w)
        if b is None or b in seen:
            continue
        seen.add(b)
        entries.append(Entry(b, b'' if v == 0xC0 else bytes([0, v])))
        listing.append(({0x80: 'A', 0x40: 'B', 0xC0: 'AB'}[v], w))
    return entries, listing, variety


def article_rules(args):
    """{beginning: takes "an"} from the authored exceptions."""
    rules = {}
    for line in open(os.path.join(args.authored, 'en-articles.txt'), encoding='utf-8'):
        f = line.split('#', 1)[0].split()
        if f:
            rules.update((to_internal(b), f[0] == 'an') for b in f[1:])
    return rules


def takes_an(word, rules):
    """Whether an English word (internal bytes as written) takes "an"."""
    low = lower(word)
    for k in range(len(low), 0, -1):
        if low[:k] in rules:
            return rules[low[:k]]
    return low[:1] in (b'a', b'e', b'i', b'o', b'u')


def english(args):
    entries, listing, variety = two_varieties(args, 'american-english', 'british-english')
    # hunspell-en-us is American ("pathname", "runtime", "metadata")
    with_hunspell_stems(args, entries, listing, 'en_US', attrs=bytes([0, 0x80]), variety='A')
    known = {e.low for e in entries}
    for w in read_authored(os.path.join(args.authored, 'en-abbreviations.txt')):
        b = usable(w)
        entries.append(Entry(b, bytes([0x40, 0xC0])))
    frequent = [usable(w) for w in read_authored(os.path.join(args.authored, 'en-frequent.txt'))]
    frequent = [w for w in frequent if lower(w) in known and variety.get(w.decode('cp1252'), 0) == 0xC0]
    # The article mark: bit 0x10 of the language byte.
    rules = article_rules(args)
    for e in entries:
        if takes_an(e.word, rules):
            e.attrs = bytes([e.attrs[0] | 0x10, e.attrs[1]]) if e.attrs else bytes([0x10, 0xC0])
    repeatable = [usable(w) for w in read_authored(os.path.join(args.authored, 'en-repeatable.txt'))]
    return entries, listing, frequent, repeatable


def single(args, listname, code):
    words = read_list(os.path.join(args.dict_dir, listname))
    entries, listing, seen = [], [], set()
    for w in words:
        # a phrase is no token the speller is given
        if ' ' in w:
            continue
        # an abbreviation listed with its period is stored without it, marked
        # as wanting one (as the English abbreviations are)
        abbreviation = len(w) > 1 and w.endswith('.')
        b = usable(w[:-1] if abbreviation else w)
        if b is None or (b, abbreviation) in seen:
            continue
        seen.add((b, abbreviation))
        entries.append(Entry(b, bytes([0x40, 0xC0]) if abbreviation else b''))
        listing.append(('', w))
    present = {e.word for e in entries}
    frequent = [usable(w) for w in read_authored(os.path.join(args.authored, code + '-frequent.txt'))]
    frequent = [w for w in frequent if w in present]
    repeatable = [usable(w) for w in read_authored(os.path.join(args.authored, code + '-repeatable.txt'))]
    return entries, listing, frequent, repeatable


def hunspell_stems(args, name):
    """(stem, flags) of every entry of a hunspell dictionary (no affixes applied)."""
    path = os.path.join(args.hunspell_dir, name + '.dic')
    if not os.path.exists(path):
        raise SystemExit('mkdic: %s is missing (hunspell dictionaries are installed by scripts/setup)' % path)
    out = []
    for line in open(os.path.realpath(path), encoding='utf-8').read().split('\n')[1:]:
        fields = line.split()
        stem, _, flags = fields[0].partition('/') if fields else ('', '', '')
        if stem:
            out.append((stem, flags))
    return out


def with_hunspell_stems(args, entries, listing, name, skip_flags='', attrs=b'', variety=''):
    """Adds the stems of a hunspell dictionary that the word list lacks
    (names, recent words; no affixes applied): both describe the same
    language, the list without some of the dictionary's entries."""
    present = {e.word for e in entries}
    for stem, flags in hunspell_stems(args, name):
        # words only: no numbers, abbreviations, parts or the file's own notes
        if (any(f in flags for f in skip_flags) or stem.endswith(('.', '-')) or not stem[0].isalpha()
                or not all(c.isalpha() or c in "-'" for c in stem)):
            continue
        b = usable(stem)
        if b is not None and b not in present:
            present.add(b)
            entries.append(Entry(b, attrs))
            listing.append((variety, stem))


def unmunched(args, name):
    """Every full form of a hunspell dictionary, its affixes applied by
    hunspell-tools' unmunch, in the dictionary's own encoding (its SET line)."""
    dic, aff = (os.path.join(args.hunspell_dir, name + ext) for ext in ('.dic', '.aff'))
    if not os.path.exists(dic) or not shutil.which('unmunch'):
        raise SystemExit('mkdic: %s or unmunch is missing (scripts/setup installs them)' % dic)
    encoding = 'utf-8'
    with open(aff, 'rb') as f:
        for line in f:
            if line.startswith(b'SET '):
                encoding = line.split()[1].decode('ascii').lower()
    run = subprocess.run(['unmunch', dic, aff], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         timeout=300, check=True)
    words = set()
    for line in run.stdout.decode(encoding).split('\n'):
        # forms whose flags unmunch does not apply come with them
        w = line.split('/', 1)[0].strip()
        if w:
            words.add(w)
    return sorted(words)


NOT_WORD = re.compile(r"[^\w'-]|[\d_]")


def full_forms(args, hunspell_name, code):
    """A language Debian ships no word list for: the full forms of its hunspell
    dictionary, words only (no abbreviations, numbers or units)."""
    entries, listing, seen = [], [], set()
    for w in unmunched(args, hunspell_name):
        if not w[0].isalpha() or NOT_WORD.search(w) or w.endswith('-'):
            continue
        b = usable(w)
        if b is None or b in seen:
            continue
        seen.add(b)
        entries.append(Entry(b))
        listing.append(('', w))
    return entries, listing, [], []


def czech(args):
    """hunspell-cs's full forms. A negated form ("ne" and a form of the list)
    is not stored: its form carries the negation mark (bit 0 of the language
    byte), and the engine checks a word beginning with "ne" without it."""
    entries, listing, frequent, repeatable = full_forms(args, 'cs_CZ', 'cz')
    by_low = {e.word: e for e in entries}
    kept, marked = [], []
    for e, (_, w) in zip(entries, listing):
        base = by_low.get(e.word[2:]) if e.word.startswith(b'ne') else None
        # a form negated in its turn ("nechat" of "nenechat") stays, marked
        if base is not None and b'ne' + e.word not in by_low:
            base.attrs = bytes([0x01, 0x80])
            marked.append(('N', w))
        else:
            kept.append(e)
            marked.append(('', w))
    # the listing keeps the negated forms, marked N
    return kept, marked, frequent, repeatable


# Flags of hunspell-de-de: j and x mark a compound beginning, h a stem that
# stands only in compounds, d forbidden words, o only inside compounds.
DE_BEGIN, DE_NEEDS_AFFIX, DE_NOT_WORD = 'jx', 'h', 'do'


def german(args):
    """wngerman (variety 0x80) and wswiss (0x40: the Swiss spelling, ss for
    the sharp s, and Swiss words), a word of both in both; then the stems of
    hunspell-de-de they lack ("Ziel", "Liste", nouns made of infinitives),
    those with the sharp s in the first variety only."""
    entries, listing, frequent, repeatable = single(args, 'ngerman', 'ge')
    swiss, swiss_listing, swiss_frequent, _ = single(args, 'swiss', 'ge')
    theirs = {(e.word, e.attrs) for e in swiss}
    ours = {(e.word, e.attrs) for e in entries}
    for k, e in enumerate(entries):
        both = (e.word, e.attrs) in theirs
        if not both:
            e.attrs = bytes([e.attrs[0] if e.attrs else 0, 0x80])
        listing[k] = ('AB' if both else 'A', listing[k][1])
    for e, (_, w) in zip(swiss, swiss_listing):
        if (e.word, e.attrs) not in ours:
            e.attrs = bytes([e.attrs[0] if e.attrs else 0, 0x40])
            entries.append(e)
            listing.append(('B', w))
    frequent += [w for w in swiss_frequent if w not in frequent]
    listed = len(entries)
    with_hunspell_stems(args, entries, listing, 'de_DE', DE_NEEDS_AFFIX + DE_NOT_WORD, variety='AB')
    for k in range(listed, len(entries)):
        if 0xDF in entries[k].word:
            entries[k].attrs = bytes([0, 0x80])
            listing[k] = ('A', listing[k][1])
    return entries, listing, frequent, repeatable


def french(args):
    """wfrench and the stems of hunspell-fr it lacks (names, "Debian", "œuvre")."""
    entries, listing, frequent, repeatable = single(args, 'french', 'fr')
    with_hunspell_stems(args, entries, listing, 'fr')
    return entries, listing, frequent, repeatable


# A Dutch diaeresis and the vowel it stands for.
DIAERESIS = {0xE4: ord('a'), 0xEB: ord('e'), 0xEF: ord('i'), 0xF6: ord('o'), 0xFC: ord('u')}


def diaeresis_spellings(entries, least=3):
    """Dutch words the list spells both with and without a diaeresis all
    through their compounds ("ma\xefs" and "mais": ma\xefskolf, maiskolf,
    suikerma\xefs, suikermais) are one word in two spellings, the second
    written as at its hyphenation point (ma-is): it carries the alternative
    marker there (0x20 + the position), the first the variant mark (0x3F).
    Pairs whose stem is no part of `least` compounds are words of their own
    (beziën, bezien; Daniël, Daniel). Returns the entries marked as at a
    hyphenation point."""
    by_word = {}
    for e in entries:
        by_word.setdefault(e.word, []).append(e)
    pairs = []
    for word in by_word:
        for i, c in enumerate(word):
            if c in DIAERESIS and 0 < i < 32 and chr(word[i - 1]) in 'aeiou':
                plain = word[:i] + bytes([DIAERESIS[c]]) + word[i + 1:]
                if plain in by_word:
                    pairs.append((word, plain, i))

    # the stem spelt both ways beside another word of the compound (4 letters or more)
    partners = {}
    for v, t, i in pairs:
        for j in range(1, len(v)):
            x, st = (v[:j], (v[j:], t[j:])) if j <= i - 1 else (v[j:], (v[:j], t[:j]))
            if j != i and len(x) >= 4 and x in by_word and st[0] in by_word and st[1] in by_word:
                partners.setdefault(st, set()).add(x)
    stems = {st for st, xs in partners.items() if len(xs) >= least}
    marked = []
    for v, t, i in pairs:
        if not any(v.find(sv) >= 0 and t.find(stt) == v.find(sv) for sv, stt in stems):
            continue
        for e, mark in [(e, 0x3F) for e in by_word[v]] + [(e, 0x20 | i) for e in by_word[t]]:
            e.attrs = bytes([e.attrs[0] if e.attrs else 0, (e.attrs[-1] if e.attrs else 0xC0) & 0xC0 | mark])
        marked += by_word[t]
    return marked


def dutch(args):
    """wdutch; the listing marks R the words written as at a hyphenation
    point (see diaeresis_spellings): their other spelling is offered."""
    entries, listing, frequent, repeatable = single(args, 'dutch', 'du')
    marked = set(map(id, diaeresis_spellings(entries)))
    listing = [('R', w) if id(e) in marked else (v, w) for e, (v, w) in zip(entries, listing)]
    return entries, listing, frequent, repeatable


def in_capitals(word):
    """An abbreviation in capitals ("EDV", "UD"): it joins a compound only by a hyphen."""
    return len(word) > 1 and all(not is_lower(c) for c in word)


def filter_hash_keys(low):
    """(slot hash n, key byte) of every prefix of a lower-case word, as the
    engine's left-component filter computes them (first letter as a capital)."""
    n = x = 0
    out = []

    def step(n, c):
        return (((n & 0x7F) * 256) + (n >> 7) * 19 + c) & 0xFFFF

    for d, c in enumerate(low):
        n = step(n, c)
        if c == 0xDF:
            n = (n - 108) & 0xFFFF
            if n > 32748:
                n = (n - 32749) & 0xFFFF
            x ^= n
            n = step(n, 0x73)
        if d == 0:
            n = (n - 0x20) & 0xFFFF
        if n > 32748:
            n = (n - 32749) & 0xFFFF
        x ^= n
        out.append((n, x & 0xFF))
    return out


def left_filter(required, optional=()):
    """8192-byte open-addressing filter admitting every left part; a key byte
    of 0 cannot be stored (0 ends a probe). A required part that cannot be
    stored is reported; optional parts are stored while there is room."""
    table = bytearray(8192)

    def store(low):
        n, key = filter_hash_keys(low)[-1]
        if key == 0:
            return False
        slot, stp = n & 0x1FFF, (3 - key) & 0xFFFF
        for _ in range(50):
            if table[slot] in (0, key):
                table[slot] = key
                return True
            stp = (stp + 2 * key) & 0xFFFF
            slot = (slot + stp) & 0x1FFF
        return False

    for low in required:
        if not store(low):
            raise SystemExit('mkdic: left part %r cannot be stored in the filter' % low)
    admitted = sum(store(low) for low in optional)
    print('mkdic: left-component filter: %d slots hold %d of %d further left parts' %
          (sum(1 for b in table if b), admitted, len(optional)))
    return bytes(table)


# Linking elements by link class (4 bytes each) and whether a class takes one.
GE_LINKS = [b'', b's', b'es', b'n', b'en', b'e', b'er', b'-']
WORD_COMPOUND_LINKS = {
    'du': [b'', b's', b'e', b'en'],
    'sw': [b'', b's', b'a', b'e', b'o', b'u'],
    'da': [b'', b's', b'e'],
    'no': [b'', b's', b'e'],
}


def derived_left_parts(entries, links, rights):
    """Left parts of the compounds a word list holds, from the list itself:
    each word of `rights` that splits into a listed word, a linking element
    and a word of `rights` counts for the longest such left part.
    {left part: {link: count}}."""
    words = {e.low for e in entries}
    links = [l for l in links if l != b'-']
    parts = {}
    for low in sorted(rights):
        for i in range(len(low) - 3, 2, -1):
            if low[:i] not in words:
                continue
            link = next((l for l in links if low.startswith(l, i) and len(low) - i - len(l) >= 3 and
                         low[i + len(l):] in rights), None)
            if link is not None:
                counts = parts.setdefault(low[:i], {})
                counts[link] = counts.get(link, 0) + 1
                break
    return parts


def mark_left_parts(by_low, derived, links, variety, begins=frozenset(), seam_codes=None):
    """Gives the left parts their compound attributes, the most productive
    first (hunspell's compound beginnings among the first): the link class is
    the linking element their compounds use, obligatory when none is joined
    directly; the other elements their compounds use (at least twice) are
    their seam alternatives. Returns the left parts in that order, for the
    filter, and the seam-alternative section."""
    count = lambda l: sum(derived.get(l, {}).values())
    rank = lambda l: (-min(count(l), 2) - (l in begins) * 1.5, -count(l), l)
    order = sorted(set(derived) | set(begins), key=rank)
    chosen, others = {}, {}
    for left in order:
        counts = derived.get(left, {})
        linked = {l: n for l, n in counts.items() if l}
        direct = counts.get(b'', 0)
        cls, obligatory = 0, False
        if linked:
            link = max(sorted(linked), key=lambda l: linked[l])
            # a link seen once beside many direct compounds is a coincidence
            if not direct or (linked[link] >= 2 and 4 * linked[link] >= direct):
                cls = links.index(link)
                obligatory = not direct
        chosen[left] = cls, obligatory
        alts = sorted((l for l, n in linked.items() if n >= 2 and l != links[cls]), key=lambda l: (-linked[l], l))
        if alts:
            others[left] = tuple(alts[:3])
    # the 31 most frequent sets of alternatives are classes; class 31 has none
    sets = {}
    for t in others.values():
        sets[t] = sets.get(t, 0) + 1
    classes = sorted(sets, key=lambda t: (-sets[t], t))[:31]
    index = {t: i for i, t in enumerate(classes)}
    lefts = []
    for left in order:
        cls, obligatory = chosen[left]
        alt = index.get(others.get(left), 31)
        seam = (seam_codes or {}).get(left, 0)
        for e in by_low[left]:
            first = e.attrs[0] & 0xA0 if len(e.attrs) == 3 else 0
            e.attrs = bytes([first | 0x10 | cls, alt << 2 | seam | (0x80 if obligatory else 0),
                             e.attrs[-1] if e.attrs else variety])
        lefts.append(left)
    section = b''.join(b''.join(a.ljust(4, b'\0') for a in t).ljust(12, b'\0') for t in classes)
    return lefts, section.ljust(12 * 32, b'\0')


def link_sections(links):
    """Linking elements (4 bytes each, 16 classes) and whether a class takes one."""
    return (b''.join(l.ljust(4, b'\0') for l in links).ljust(64, b'\0'),
            bytes(1 if l else 0 for l in links).ljust(16, b'\0'))


def by_lower(entries):
    out = {}
    for e in entries:
        out.setdefault(e.low, []).append(e)
    return out


def hyphen_seams(entries, derived):
    """Left parts whose compounds part three equal consonants by a hyphen
    (Norwegian "akutt-tegn"), from the list's hyphenated words: seam code 2."""
    words = {e.low for e in entries}
    codes = {}
    for low in words:
        i = low.find(b'-')
        left, right = low[:i], low[i + 1:]
        if i < 2 or not right or not left[-1] == left[-2] == right[0] or chr(left[-1]) in 'aeiouy\xe6\xf8\xe5':
            continue
        if left in words and right in words:
            codes[left] = 2
            counts = derived.setdefault(left, {})
            counts[b''] = counts.get(b'', 0) + 1
    return codes


def word_compounds(entries, links, variety, code=''):
    """Compound sections of a language that writes compounds of any words in
    one (Dutch, the Scandinavian languages): every word may be a right part,
    the left parts are those the list's own compounds show."""
    for e in entries:
        e.attrs = bytes([0 if in_capitals(e.word) else 0x20, 0x7C, e.attrs[-1] if e.attrs else variety])
    parts = [e for e in entries if not in_capitals(e.word)]
    derived = derived_left_parts(parts, links, {e.low for e in parts})
    seams = hyphen_seams(parts, derived) if code == 'no' else None
    lefts, alts = mark_left_parts(by_lower(parts), derived, links, variety, seam_codes=seams)
    return (left_filter([], lefts),) + link_sections(links) + (alts,)


def old_spelling_seams(args, entries):
    """Left parts whose compounds the older spelling (wogerman) writes with
    two equal consonants at the seam where wngerman writes three
    ("Schiffahrt", Schifffahrt): seam code 1. None ends in s: the older
    spelling wrote the sharp s there ("Flu\xdfsand")."""
    new = {e.word for e in entries}
    codes = {}
    for w in read_list(os.path.join(args.dict_dir, 'ogerman')):
        b = usable(w)
        if b is None or b in new:
            continue
        for i in range(1, len(b) - 1):
            c = b[i]
            if b[i - 1] == c != b[i + 1] and is_lower(c) and chr(c) not in 'aeiou\xe4\xf6\xfc' and \
                    b[:i] + bytes([c]) + b[i:] in new:
                codes[lower(b[:i + 1])] = 1
    return codes


def german_compounds(args, entries):
    """Compound attributes of the German entries and the compound sections
    (filter, links, link flags, seam alternatives). Every noun may stand as a
    right part; the left parts and their linking elements are those the
    list's own compounds show and hunspell-de-de's compound beginnings;
    authored lines then replace or add entries."""
    by_low = by_lower(entries)
    for e in entries:
        # an abbreviation in capitals joins a compound only by a hyphen ("EDV-Anlage")
        if is_upper(e.word[0]) and not in_capitals(e.word):
            e.attrs = bytes([0x20, 0x7C, e.attrs[-1] if e.attrs else 0xC0])
    derived = derived_left_parts(entries, GE_LINKS, {e.low for e in entries if is_upper(e.word[0])})
    # Compound beginnings hunspell-de-de marks ("Farb", "Kopier", "Standard").
    # A stem that is no word of its own is added in lower case, not standing alone.
    begins = set()
    for stem, flags in hunspell_stems(args, 'de_DE'):
        b = usable(stem)
        if b is None or not any(f in flags for f in DE_BEGIN) or len(b) < 3:
            continue
        low = lower(b)
        begins.add(low)
        if low not in by_low:
            e = Entry(low, bytes([0x80, 0x7C, 0x80 if 0xDF in low else 0xC0]))
            entries.append(e)
            by_low[low] = [e]
    lefts, alts = mark_left_parts(by_low, derived, GE_LINKS, 0xC0, begins, old_spelling_seams(args, entries))
    by_word = {e.word: e for e in entries}
    authored = []
    for line in open(os.path.join(args.authored, 'ge-compounds.txt'), encoding='utf-8'):
        f = line.split('#', 1)[0].split()
        if not f:
            continue
        b = usable(f[0])
        first, middle = int(f[1], 16), int(f[2], 16)
        known = by_word.get(b)
        variety = (known.attrs[-1] & 0xC0 if known and known.attrs else 0xC0) | (int(f[3], 16) if len(f) > 3 else 0)
        attrs = bytes([first, middle, variety])
        if b in by_word:
            by_word[b].attrs = attrs
        else:
            e = Entry(b, attrs)
            entries.append(e)
            by_word[b] = e
        if first & 0x10:
            authored.append(lower(b))
        elif lower(b) in lefts:
            lefts.remove(lower(b))
    return (left_filter(authored, lefts),) + link_sections(GE_LINKS) + (alts,)


def french_clitics(args, entries):
    """Gives the French entries their clitic class bytes (prefix class 1 for a
    word beginning with a vowel or h, suffix class 2 for an authored verb) and
    returns the clitic section: 4-byte big-endian entries, compatibility bits
    << 16 | hash, in an open-addressing table probed as the engine does."""
    clitics, verbs = [], set()
    for line in open(os.path.join(args.authored, 'fr-clitics.txt'), encoding='utf-8'):
        f = line.split('#', 1)[0].split()
        if f and f[0] == 'clitic':
            clitics.append((usable(f[1]), int(f[2], 16)))
        elif f and f[0] == 'verb':
            verbs.update(usable(w) for w in f[1:])
    nouns = french_nouns(args)
    vowels = set(to_internal('aeiouyhàâäéèêëîïôöùûüœæ'))
    for e in entries:
        c = (1 if e.low[0] in vowels else 0) | (0x20 if e.low in verbs else 0x30 if e.low in nouns else 0)
        if c:
            e.attrs = bytes([c, 0, 0x80])
    return clitic_table(dict(clitics), 64)


def french_nouns(args):
    """The nouns of hunspell-fr (po:nom) and the forms its suffix rules make of
    them ("jours"): suffix class 3, they take "-là" and "-ci" ("ce jour-là")."""
    _, sfx, stems = hunspell_affixes(args, 'fr')
    nouns = set()
    for stem, flags, morph in stems:
        if 'po:nom' not in morph:
            continue
        for form in [stem] + [apply_suffix(stem, r) for f in flags for r in sfx.get(f, ())]:
            low = low_internal(form) if form else None
            if low is not None:
                nouns.add(low)
    return nouns


# --- Romance clitics ---------------------------------------------------------

def hunspell_affixes(args, name):
    """A hunspell dictionary's affix rules and stems: ({flag: [(strip, add,
    condition, continuation flags)]} of its prefixes, the same of its
    suffixes, [(stem, flags, morphological fields)])."""
    path = os.path.join(args.hunspell_dir, name + '.aff')
    if not os.path.exists(path):
        raise SystemExit('mkdic: %s is missing (hunspell dictionaries are installed by scripts/setup)' % path)
    aff = open(path, encoding='utf-8', errors='replace').read()
    long_flags = re.search(r'^FLAG\s+long', aff, re.M) is not None
    split = (lambda f: {f[i:i + 2] for i in range(0, len(f), 2)}) if long_flags else set
    rules = {'PFX': {}, 'SFX': {}}
    for line in aff.split('\n'):
        f = line.split()
        if len(f) >= 5 and f[0] in rules:
            strip = '' if f[2] == '0' else f[2]
            add, _, cont = f[3].partition('/')
            rules[f[0]].setdefault(f[1], []).append((strip, '' if add == '0' else add, f[4], split(cont)))
    stems = []
    dic = open(os.path.realpath(os.path.join(args.hunspell_dir, name + '.dic')), encoding='utf-8', errors='replace')
    for line in dic.read().split('\n')[1:]:
        fields = line.split(None, 1)
        if not fields:
            continue
        stem, _, flags = fields[0].partition('/')
        stems.append((stem, split(flags), fields[1] if len(fields) > 1 else ''))
    return rules['PFX'], rules['SFX'], stems


def apply_suffix(stem, rule):
    """The form a suffix rule makes of a stem, or None when it does not apply."""
    strip, add, cond, _ = rule
    if cond != '.' and not re.search('(?:' + cond + ')$', stem):
        return None
    if strip and not stem.endswith(strip):
        return None
    return stem[:len(stem) - len(strip)] + add


def clitic_table(clitics, count=256):
    """The clitic section: 4-byte big-endian entries, compatibility bits << 16
    | hash, in an open-addressing table probed as the engine probes it."""
    table = [0] * count
    for low, bits in sorted(clitics.items()):
        h, x = sl_hash(low)
        slot, grow = x & (count - 1), h & 7
        stp = 3 - grow
        for _ in range(9):
            if not table[slot]:
                table[slot] = bits << 16 | (h & 0x7FFF)
                break
            stp += 2 * grow
            slot = (slot + stp) % count
        else:
            raise SystemExit('mkdic: clitic table full at %r' % low)
    return b''.join(struct.pack('>I', v) for v in table)


def elision_prefixes(pfx):
    """{flag: {prefix up to its apostrophe}} of the prefix rules that elide."""
    out = {}
    for flag, rs in pfx.items():
        for strip, add, cond, _ in rs:
            if "'" in add:
                out.setdefault(flag, set()).add(add.lower()[:add.index("'") + 1])
    return out


def prefix_classes(stems, elisions, limit):
    """Numbers the combinations of elision flags the stems carry, the most
    common first, at most `limit`; a rarer combination takes the largest
    numbered one it contains. ({stem: class}, {class: flags})."""
    counts = {}
    combo_of = {}
    for stem, flags, _ in stems:
        combo = frozenset(f for f in flags if f in elisions)
        if combo:
            combo_of[stem] = combo_of.get(stem, frozenset()) | combo
    for combo in combo_of.values():
        counts[combo] = counts.get(combo, 0) + 1
    numbered = sorted(counts, key=lambda c: (-counts[c], sorted(c)))[:limit]
    number = {c: n + 1 for n, c in enumerate(numbered)}
    classes = {}
    for stem, combo in combo_of.items():
        n = number.get(combo)
        if n is None:
            inside = [c for c in numbered if c <= combo]
            n = number[max(inside, key=len)] if inside else None
        if n:
            classes[stem] = n
    return classes, {n: c for c, n in number.items()}


def give_clitic_classes(entries, classes, variety):
    """Sets the clitic class byte of the entries whose lower-case word has one."""
    for e in entries:
        c = classes.get(e.low, 0)
        if c:
            e.attrs = bytes([c, e.attrs[0] if len(e.attrs) == 2 else 0, e.attrs[-1] if e.attrs else variety])


def stem_classes(stems, classes, suffix_class):
    """{lower-case stem: clitic class byte} of hunspell's stems: the prefix
    class `classes` gives it, ORed with what suffix_class(its flags) adds."""
    by_stem = {}
    for stem, flags, _ in stems:
        low = low_internal(stem)
        c = classes.get(stem, 0) | suffix_class(flags) if low is not None else 0
        if c:
            by_stem[low] = by_stem.get(low, 0) | c
    return by_stem


def low_internal(word):
    b = usable(word)
    return lower(b) if b is not None else None


IT_PRONOUNS = re.compile('^(?:mi|ti|si|ci|vi|gli|glie|lo|la|li|le|ne|me|te|se|ce|ve)+$')


def italian_clitics(args, entries):
    """Italian, from hunspell-it's affix flags: the elided articles and
    prepositions its prefix rules write ("l'", "dell'", "un'") and the stems
    that take each set of them (prefix classes 1-11), the enclitic pronouns its
    infinitive rules join ("farlo": "fare" less e, "lo") and the infinitives that
    take them (bit 0x10). Beside them the words the language writes with an
    apostrophe (authored: "ch'", "finch'", "senz'", "grand'")."""
    pfx, sfx, stems = hunspell_affixes(args, 'it_IT')
    elisions = elision_prefixes(pfx)
    classes, flags_of = prefix_classes(stems, elisions, 11)
    bits = {}
    for n, combo in flags_of.items():
        for f in combo:
            for p in elisions[f]:
                bits[p] = bits.get(p, 0) | 1 << (n - 1)
    for p in ("ch'", "finch'", "senz'", "grand'", "c'", "d'"):
        bits[p] = bits.get(p, 0) | 0x7FF
    enclitic = {}
    for flag, rs in sfx.items():
        # pronouns only: the same rules write futures ("farò") and adverbs
        tails = [add for strip, add, cond, _ in rs if strip == 'e' and cond.endswith('re') and IT_PRONOUNS.match(add)]
        if tails:
            enclitic[flag] = tails
    by_stem = stem_classes(stems, classes, lambda flags: 0x10 if any(f in enclitic for f in flags) else 0)
    give_clitic_classes(entries, by_stem, 0x80)
    table = {low_internal(p): b for p, b in bits.items()}
    # Authored: the pronouns of courtesy, written with a capital after the verb
    # ("ringraziarLa", "inviarGlielo"), carry the subject mark.
    courtesy = {'la', 'le', 'gliela', 'glielo', 'gliele', 'glieli', 'gliene'}
    for tails in enclitic.values():
        for t in tails:
            if low_internal(t):
                table[low_internal(t)] = 0x100 | (0x8000 if t in courtesy else 0)
    return clitic_table(table)


def catalan_clitics(args, entries):
    """Catalan, from hunspell-ca's affix flags: the elided articles and
    pronouns of its prefix rules ("l'", "d'", "m'") and the four sets of stems
    that take them (prefix classes 1-4), and the enclitic pronouns its verb
    rules join with a hyphen after a consonant ("fer-ho": suffix class 2) or an
    apostrophe after a vowel ("veure'l": class 1)."""
    pfx, sfx, stems = hunspell_affixes(args, 'ca')
    elisions = elision_prefixes(pfx)
    classes, flags_of = prefix_classes(stems, elisions, 4)
    class_bits = {1: 0x01, 2: 0x02, 3: 0x200, 4: 0x400}
    table = {}
    for n, combo in flags_of.items():
        for f in combo:
            for p in elisions[f]:
                low = low_internal(p)
                table[low] = table.get(low, 0) | class_bits[n]
    # a verb flag's pronouns: after a vowel when one starts with an apostrophe
    enclitic = {}
    for flag, rs in sfx.items():
        tails = [add for strip, add, cond, _ in rs if not strip and cond == '.' and add[:1] in "-'"]
        if len(tails) > 10:
            vowel = any(t.startswith("'") for t in tails)
            enclitic[flag] = (1 if vowel else 2, tails)
    suffix_bits = {}
    suffix_class = lambda flags: functools.reduce(int.__or__, (enclitic[f][0] << 4 for f in flags
                                                               if f in enclitic), 0)
    by_stem = stem_classes(stems, classes, suffix_class)
    # The forms a verb's conjugation rules make and continue with a pronoun
    # flag (the infinitive "portar", the gerund "portant", the imperative "porta").
    continued = {flag: [r for r in rs if suffix_class(r[3])] for flag, rs in sfx.items()}
    for stem, flags, _ in stems:
        for f in flags:
            for rule in continued.get(f, ()):
                form = apply_suffix(stem, rule)
                low = low_internal(form) if form else None
                if low is not None:
                    by_stem[low] = by_stem.get(low, 0) | suffix_class(rule[3])
    for cls, tails in enclitic.values():
        for t in tails:
            low = low_internal(t)
            if low:
                suffix_bits[low] = suffix_bits.get(low, 0) | cls
    give_clitic_classes(entries, by_stem, 0x80)
    for low, b in suffix_bits.items():
        table[low] = table.get(low, 0) | b
    return clitic_table(table)


SP_PRONOUNS = ('me', 'te', 'se', 'nos', 'os', 'le', 'les', 'lo', 'la', 'los', 'las')
SP_VOWELS = set(to_internal('aeiouáéíóúü'))
SP_CHAIN = re.compile('^(?:%s){1,2}$' % '|'.join(SP_PRONOUNS))


def sp_plain(s):
    import unicodedata
    return ''.join(c for c in unicodedata.normalize('NFD', s) if unicodedata.category(c) != 'Mn')


def sp_stress(form, written):
    """How far from the end of `form` its stressed vowel stands: where
    `written` (the form with its pronouns, as hunspell-es writes it) has its
    accent, else the last vowel (an infinitive's)."""
    for i, c in enumerate(written[:len(form)]):
        if c != form[i] and sp_plain(c) == form[i]:
            return len(form) - i
    low = low_internal(form)
    return len(low) - max(i for i, c in enumerate(low) if c in SP_VOWELS)


_SP_FORMS = {}


def spanish_verb_forms(args):
    """Verb forms wspanish lacks that take enclitic pronouns, from hunspell-es,
    {form: stress class}: the gerunds and imperatives its rules write with
    pronouns ("haciéndolo": "haciendo", "añádemelo": "añade"), the first
    persons plural whose s its rules
    drop before "nos" and "se" ("sentémonos": "sentemos"), and the forms of
    irregular verbs and the
    imperatives it lists whole with their pronouns ("darme", "dámelo",
    "hazlo": "dar", "da", "haz"; a form listed with at least four)."""
    if 'sp' in _SP_FORMS:
        return _SP_FORMS['sp']
    pfx, sfx, stems = hunspell_affixes(args, 'es_ES')
    forms = {}
    gerund_rules = {}
    for flag, rs in sfx.items():
        # a flag whose every rule ends in pronouns: imperatives that carry the
        # accent the pronouns call for ("añádemela": "añade", "bájelo": "baje")
        cuts = [next((i for i in range(1, len(r[1])) if SP_CHAIN.match(r[1][i:])), None) for r in rs]
        if None not in cuts:
            for rule, i in zip(rs, cuts):
                g = rule[1][:i]
                if g != sp_plain(g) and re.search('[aeioun]$', sp_plain(g)) and not sp_plain(g).endswith(('ndo', 'mo')):
                    gerund_rules.setdefault(flag, []).append((rule, g, ''))
        for rule in rs:
            add = rule[1]
            for i in range(len(add) - 1, 0, -1):
                if not SP_CHAIN.match(add[i:]):
                    continue
                if sp_plain(add[:i]).endswith('ndo'):
                    gerund_rules.setdefault(flag, []).append((rule, add[:i], ''))
                    break
                if sp_plain(add[:i]).endswith('mo') and add[i:].startswith(('nos', 'se')):
                    gerund_rules.setdefault(flag, []).append((rule, add[:i], 's'))
                    break
    words, bare = set(), set()
    for stem, flags, _ in stems:
        words.add(stem)
        if not flags:
            bare.add(stem)
        for f in flags:
            for rule, written, dropped in gerund_rules.get(f, ()):
                form = apply_suffix(stem, rule[:1] + (written,) + rule[2:])   # "haciéndo", "sentémo"
                if form:
                    base = form[:len(form) - len(written)] + sp_plain(written) + dropped
                    forms.setdefault(base, sp_stress(base, form))
    listed = {}
    for w in bare:
        for i in range(len(w) - 2, 1, -1):
            if not SP_CHAIN.match(w[i:]):
                continue
            base = next((b for b in (w[:i], sp_plain(w[:i])) if b in words and b.islower()), None)
            if base:
                listed.setdefault(base, []).append(w)
                break
    for base, ws in listed.items():
        if len(ws) >= 4:
            accented = [w for w in ws if sp_plain(w[:len(base)]) == base and w[:len(base)] != base]
            forms.setdefault(base, sp_stress(base, accented[0] if accented else base))
    _SP_FORMS['sp'] = forms
    return forms


def spanish(args):
    """wspanish and the verb forms of hunspell-es that take pronouns and
    the list lacks (gerunds, forms of irregular verbs)."""
    entries, listing, frequent, repeatable = single(args, 'spanish', 'sp')
    present = {e.word for e in entries}
    for form in sorted(spanish_verb_forms(args)):
        b = usable(form)
        if b is not None and b not in present:
            present.add(b)
            entries.append(Entry(b))
            listing.append(('', form))
    return entries, listing, frequent, repeatable


def spanish_clitics(args, entries):
    """Spanish, from hunspell-es's affix flags: the chains of enclitic pronouns
    its infinitive rules join ("hacerlo", "dárselo") and the infinitives that
    take them (suffix class 1, bits 0x200), each with its stress class: how
    far from the end its stressed vowel stands. A pronoun's bits: 0x200 it
    follows a verb, 0x02 a single pronoun (the stress stays where it was on a
    verb stressed on its last syllable), 0x01 "nos" or "se" first (the s of a
    verb in -mos drops before it: "vámonos")."""
    pfx, sfx, stems = hunspell_affixes(args, 'es_ES')
    chain = re.compile('^(?:%s){1,2}$' % '|'.join(SP_PRONOUNS))
    import unicodedata
    plain = lambda s: ''.join(c for c in unicodedata.normalize('NFD', s) if unicodedata.category(c) != 'Mn')
    enclitic, pronouns = set(), set()
    for flag, rs in sfx.items():
        for strip, add, cond, _ in rs:
            if strip in ('ar', 'er', 'ir', 'ír') and plain(add[:len(strip)]) == plain(strip):
                tail = add[len(strip):]
            elif not strip and cond.endswith('r'):
                tail = add
            else:
                continue
            if chain.match(tail):
                enclitic.add(flag)
                pronouns.add(tail)
    by_stem = {}
    for stem, flags, _ in stems:
        low = low_internal(stem)
        if low is None or not flags & enclitic or not re.search('[aeií]r$', stem):
            continue
        last = max(i for i, c in enumerate(low) if c in SP_VOWELS)
        by_stem[low] = (len(low) - last) | 0x10
    for form, stress in spanish_verb_forms(args).items():
        low = low_internal(form)
        if low is not None and low not in by_stem:
            by_stem[low] = stress | 0x10
    give_clitic_classes(entries, by_stem, 0x80)
    table = {}
    for p in pronouns:
        single = p in SP_PRONOUNS
        table[low_internal(p)] = 0x200 | (0x02 if single else 0) | (0x01 if p.startswith(('nos', 'se')) else 0)
    return clitic_table(table)


def portuguese_clitics(args, entries):
    """Portuguese, from hunspell-pt-pt: the pronouns its verb rules join with
    a hyphen ("-me", "-lhe", "-lo", "-no") and the verbs' infinitives (tagged
    CAT=v,T=inf: suffix class 1, bits 0x100) and the finite forms its
    conjugation rules make of them (class 2, 0x200); other words keep class 0
    (bits 0x80: no pronoun follows). A pronoun's class (authored, the
    grammar's): 0x01 joins any verb form, 0x04 the l-forms after a verb's
    dropped r, s or z ("fazê-lo"), 0x08 the plain o-forms after a vowel, 0x10
    the n-forms after a nasal ("dão-no"), 0x02 "-nos" after a first person
    plural that drops its s ("vamo-nos"), 0x20 a pronoun and a future ending
    after the future's stem ("dar-te-ei", "dir-te-ei": dizer's is "dir")."""
    pfx, sfx, stems = hunspell_affixes(args, 'pt_PT')
    pronouns = set()
    future = re.compile('^-([a-z]+)-(?:ei|ás|á|emos|eis|ão|ia|ias|íamos|íeis|iam)$')
    for rs in sfx.values():
        for strip, add, cond, _ in rs:
            p = add[add.find('-'):] if '-' in add else ''
            low = low_internal(p) if p else None
            # a pronoun, or a pronoun and a future ending ("dar-te-ei",
            # "fá-lo-ei") that fits the clitic record's 9 characters
            if low and (re.match('^-[a-z]+$', p) or (future.match(p) and len(low) <= 9)):
                pronouns.add(p)
    words = {e.low for e in entries}
    by_stem = {}
    for stem, flags, morph in stems:
        if 'CAT=v' not in morph or 'T=inf' not in morph:
            continue
        low = low_internal(stem)
        if low is None:
            continue
        by_stem[low] = 0x01
        for f in flags:
            for rule in sfx.get(f, ()):
                if '-' in rule[1]:
                    continue
                form = apply_suffix(stem, rule)
                low = low_internal(form) if form else None
                if low in words and low not in by_stem:
                    by_stem[low] = 0x02
    give_clitic_classes(entries, by_stem, 0xC0)
    table = {}
    for p in pronouns:
        if future.match(p):
            cls = 0x04 if re.match('^-l[oa]s?-', p) else 0x20
        elif re.match('^-l[oa]s?$', p):
            cls = 0x04
        elif re.match('^-[oa]s?$', p):
            cls = 0x08
        elif re.match('^-n[oa]s?$', p) and p != '-nos':
            cls = 0x10
        else:
            cls = 0x01
        if p == '-nos':
            cls |= 0x02   # after a first person plural that drops its s ("vamo-nos")
        table[low_internal(p)] = cls
    return clitic_table(table)


CLITICS = {'it': italian_clitics, 'ct': catalan_clitics, 'sp': spanish_clitics, 'po': portuguese_clitics}


def finnish(args):
    entries, listing = [], []
    for w in read_authored(os.path.join(args.authored, 'fi-words.txt')):
        entries.append(Entry(usable(w)))
        listing.append(('', w))
    return entries, listing, [], []


def finnish_morphology(args, out):
    """Data file of the morphology stand-in: one internal-set word a line."""
    words = [usable(w) for w in read_authored(os.path.join(args.authored, 'fi-morph.txt'))]
    write(os.path.join(out, 'varenfi1.dc2'), b''.join(w + b'\n' for w in words))


LANGS = [
    {'code': 'en', 'engine': 16, 'varieties': 0xC0, 'build': english},
    {'code': 'ge', 'engine': 6, 'varieties': 0xC0,
     'build': german},
    {'code': 'fr', 'engine': 5, 'varieties': 0x80,
     'build': french},
    {'code': 'fi', 'engine': 14, 'varieties': 0x80, 'build': finnish},
    # The other languages whose word lists Debian ships; their varieties as the
    # client's language rows give them (Dutch: both rows, one spelling).
    {'code': 'it', 'engine': 9, 'varieties': 0x80, 'build': lambda a: single(a, 'italian', 'it')},
    {'code': 'sp', 'engine': 8, 'varieties': 0x80, 'build': spanish},
    {'code': 'du', 'engine': 11, 'varieties': 0xC0, 'build': dutch},
    {'code': 'no', 'engine': 13, 'varieties': 0xC0,
     'build': lambda a: two_varieties(a, 'bokmaal', 'nynorsk')[:2] + ([], [])},
    {'code': 'sw', 'engine': 7, 'varieties': 0x80, 'build': lambda a: single(a, 'swedish', 'sw')},
    {'code': 'da', 'engine': 10, 'varieties': 0x80, 'build': lambda a: single(a, 'danish', 'da')},
    {'code': 'po', 'engine': 12, 'varieties': 0xC0,
     'build': lambda a: two_varieties(a, 'portuguese', 'brazilian')[:2] + ([], [])},
    {'code': 'ct', 'engine': 3, 'varieties': 0x80, 'build': lambda a: single(a, 'catalan', 'ct')},
    # Languages with no word list: hunspell's full forms, in the client's code
    # page of the language. Russian: both rows (with and without jo) read one
    # spelling that writes jo.
    {'code': 'cz', 'engine': 1, 'varieties': 0x80, 'charset': Charset('cp1250'),
     'build': czech},
    {'code': 'ru', 'engine': 2, 'varieties': 0xC0, 'charset': Charset('cp1251'),
     'build': lambda a: full_forms(a, 'ru_RU', 'ru')},
    # Polish (Windows-1250) names its engine language in the header: the
    # Central European tables, the only ones that hold its letters.
    {'code': 'pl', 'engine': 1, 'varieties': 0x80, 'charset': Charset('cp1250'),
     'build': lambda a: single(a, 'polish', 'pl')},
    # Greek (Windows-1253) names its engine language in the header: the
    # engine's Greek tables, added after the languages of the client's table.
    {'code': 'gr', 'engine': 17, 'varieties': 0x80, 'charset': Charset('cp1253'),
     'build': lambda a: full_forms(a, 'el_GR', 'gr')},
]


def check_round_trip(data, entries):
    got = decode_dic(data)
    want = sorted(((e.word, e.attrs) for e in entries), key=lambda x: (lower(x[0]), x[0]))
    if got != want:
        for k, (g, w) in enumerate(zip(got, want)):
            if g != w:
                raise SystemExit('mkdic: round trip differs at entry %d: %r != %r' % (k, g, w))
        raise SystemExit('mkdic: round trip lost entries (%d of %d)' % (len(got), len(want)))


def compound_sample(args, out):
    """A small German file with compound rules, for the decoding of entry flags:
    each authored line is a word and its first attribute byte (hex). The
    left-component filter is a placeholder: its presence marks the rules."""
    entries = []
    for line in open(os.path.join(args.authored, 'ge-compound-sample.txt'), encoding='utf-8'):
        line = line.split('#', 1)[0].split()
        if line:
            entries.append(Entry(usable(line[0]), bytes([int(line[1], 16), 0x80])))
    lang = {'code': 'ge', 'engine': 6, 'varieties': 0x80}
    data = compile_dic(lang, entries, [], [], left_filter=bytes(4))
    check_round_trip(data, entries)
    write(os.path.join(out, 'compound', 'varenge1.dic'), data)


def seam_sample(args, out):
    """A small German file with compound sections in both varieties: the
    authored parts of ge-seam-sample.txt (word, first and middle attribute
    bytes), for the seams of left parts ending in a doubled consonant."""
    entries, lefts = [], []
    for line in open(os.path.join(args.authored, 'ge-seam-sample.txt'), encoding='utf-8'):
        f = line.split('#', 1)[0].split()
        if f:
            entries.append(Entry(usable(f[0]), bytes([int(f[1], 16), int(f[2], 16), 0xC0])))
            if int(f[1], 16) & 0x10:
                lefts.append(lower(usable(f[0])))
    lang = {'code': 'ge', 'engine': 6, 'varieties': 0xC0}
    compound = (left_filter(lefts),) + link_sections(GE_LINKS) + (bytes(12 * 32),)
    data = compile_dic(lang, entries, [], [], compound=compound)
    check_round_trip(data, entries)
    write(os.path.join(out, 'seams', 'varenge1.dic'), data)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def without_corrections(data):
    """The same file without its correction tables (they lie together before
    the repeatable-word list when a file has no compound or clitic sections)."""
    be = lambda off: struct.unpack_from('>H', data, off)[0]
    size = sum(be(off) for off in (510, 512, 514, 516))
    rep = be(488)
    d = bytearray(data[:len(data) - rep - size] + data[len(data) - rep:])
    for off in (510, 512, 514, 516):
        struct.pack_into('>H', d, off, 0)
    return bytes(d)


def damaged(out, good):
    """Broken variants of a good English file, one directory each."""
    be = lambda off: struct.unpack_from('>H', good, off)[0]

    def patched(*edits):
        d = bytearray(good)
        for off, val, width in edits:
            if width == 1:
                d[off] = val
            else:
                struct.pack_into('>H', d, off, val)
        return bytes(d)
    sections_end = be(392) * (be(394) + be(502))
    cases = {
        'not-c': patched((0, ord('X'), 1)),
        'version-4': patched((388, 4, 2)),
        'short-header': good[:600],
        'section-past-end': good[:sections_end + be(492) + 10],
        'pool-too-big': patched((518, 0xFFFF, 2)),
        'block-size-zero': patched((392, 0, 2)),
        'code-width-13': patched((524, 13, 2)),
        'key-length-5': patched((501, 5, 1)),
        'index-size-odd': patched((490, be(490) - 4, 2)),
        'freq-size-bad': patched((492, 3 * 1000, 2)),
        'pairs-too-many': None,
        'pool-offset-out': None,
    }
    # Pair count larger than the code space.
    d = bytearray(good)
    pc_off = sections_end + be(492) + be(518)
    struct.pack_into('>H', d, pc_off, 5000)
    cases['pairs-too-many'] = bytes(d)
    # Literal code 1 pointing past the pool.
    d = bytearray(good)
    struct.pack_into('<H', d, pc_off + 2, be(518) + 5)
    cases['pool-offset-out'] = bytes(d)
    # A pair whose halves refer to itself: expansion must stop, not loop.
    d = bytearray(good)
    code = (1 << be(524)) - 1
    cl_off = pc_off + be(520)
    d[pc_off + 2 * code] = (code & 0x0F) << 4 | code >> 8
    d[pc_off + 2 * code + 1] = code >> 4
    d[cl_off + code] = code & 0xFF
    for b in range(be(502)):
        blk = HEADER + b * be(392)
        d[blk:blk + be(392)] = pack_bits([code] * 4, be(524), be(392))
    cases['pair-loop'] = bytes(d)
    for name, data in cases.items():
        write(os.path.join(out, 'damaged', name, 'varenen1.dic'), data)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--dict-dir', default='/usr/share/dict')
    ap.add_argument('--hunspell-dir', default='/usr/share/hunspell')
    ap.add_argument('--authored', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--only', help='comma list of language codes')
    args = ap.parse_args()
    only = args.only.split(',') if args.only else None
    for lang in LANGS:
        if only and lang['code'] not in only:
            continue
        cs = lang.get('charset', WESTERN)
        use_charset(cs)
        entries, listing, frequent, repeatable = lang['build'](args)
        corrections = correction_sections(args, lang['code'], entries) if lang['code'] != 'fi' else None
        compound = None
        if lang['code'] == 'ge':
            compound = german_compounds(args, entries)
        elif lang['code'] in WORD_COMPOUND_LINKS:
            compound = word_compounds(entries, WORD_COMPOUND_LINKS[lang['code']], lang['varieties'], lang['code'])
        if lang['code'] == 'fr':
            clitic = french_clitics(args, entries)
        elif lang['code'] in CLITICS:
            clitic = CLITICS[lang['code']](args, entries)
        else:
            clitic = b''
        data = compile_dic(lang, entries, frequent, repeatable, corrections=corrections, compound=compound,
                           clitic=clitic, article_marks=article_rules(args) if lang['code'] == 'en' else None)
        check_round_trip(data, entries)
        name = 'varen%s1.dic' % lang['code']
        write(os.path.join(args.out, name), data)
        with open(os.path.join(args.out, lang['code'] + '-words.txt'), 'wb') as f:
            for v, w in listing:
                f.write(((v + '\t' if v else '') + w + '\r\n').encode(cs.codec))
        print('mkdic: %s: %d words, %d bytes' % (name, len(entries), len(data)))
        if lang['code'] == 'en':
            damaged(args.out, data)
            write(os.path.join(args.out, 'plain', name), without_corrections(data))
        if lang['code'] == 'fi':
            finnish_morphology(args, args.out)
        if lang['code'] == 'ge':
            compound_sample(args, args.out)
            seam_sample(args, args.out)


if __name__ == '__main__':
    main()
