#!/usr/bin/env python3
"""usage: bench/speller/compare.py BUILD [--tokens N] [--misspellings M] [--rounds R]

SPELLER.DLL (under Wine, speller_compare.exe) beside Debian's hunspell on the same
input, for English, German and French:

- verification: real running text that ships with Debian (the licence texts, then
  manual pages; each file once), tokenised once here and given token by token to
  both sides. Speed is tokens per second, the median of R rounds (ours: timed inside
  the process on a freshly opened engine; hunspell: its run on the token stream less
  its run on empty input). False alarms: tokens ours rejects that hunspell accepts.
- suggestions: M single-edit misspellings of listed words (a quarter each deleted,
  inserted, swapped and changed letters; seeded, so every run gets the same), the
  intended word among the first five suggestions of ours (the first OurCorrect call)
  and of hunspell, and the milliseconds a word takes each side.
"""
import argparse
import glob
import gzip
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time
import unicodedata

LANGS = [
    # name, our language index, hunspell dictionary, word list, text sources
    ('English', 0, 'en_US', '/usr/share/dict/american-english',
     ['/usr/share/common-licenses/*', '/usr/share/man/man1/*.1.gz', '/usr/share/man/man8/*.8.gz']),
    ('German', 7, 'de_DE', '/usr/share/dict/ngerman', ['/usr/share/man/de/man*/*.gz']),
    ('French', 3, 'fr', '/usr/share/dict/french', ['/usr/share/man/fr/man*/*.gz']),
]
# Named characters of manual pages: accented letters ("\\('e", "\\[u00E9]") are
# letters of their words; other named characters read as themselves or a blank.
ROFF_ACCENTS = {"'": '\u0301', '`': '\u0300', '^': '\u0302', ',': '\u0327', ':': '\u0308', '~': '\u0303'}
ROFF_NAMED = {'oe': '\u0153', 'OE': '\u0152', 'ae': '\u00e6', 'AE': '\u00c6', 'ss': '\u00df', 'aq': "'",
              'cq': "'", 'oq': "'", 'Fo': '\u00ab', 'Fc': '\u00bb', 'en': '\u2013', 'em': '\u2014'}


def roff_char(m):
    name = m.group(1) or m.group(2)
    if name.startswith('u') and len(name) == 5:
        return chr(int(name[1:], 16))
    if len(name) == 2 and name[0] in ROFF_ACCENTS and name[1].isalpha():
        return unicodedata.normalize('NFC', name[1] + ROFF_ACCENTS[name[0]])
    return ROFF_NAMED.get(name, ' ')


ROFF_ESCAPES = [(re.compile(r'\\f(\[[^]]*\]|\(..|.)'), ''),
                (re.compile(r'\\\((..)|\\\[([^]]*)\]'), roff_char),
                (re.compile(r'\\\[[^]]*\]'), ' '), (re.compile(r'\\\*(\(..|\[[^]]*\]|.)'), ' '),
                (re.compile(r'\\-'), '-'), (re.compile(r'\\.'), '')]


def read_text(path):
    data = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
    text = data.decode('utf-8', errors='replace')
    if not path.endswith('.gz'):
        return text
    # manual pages: the words of the text lines, without requests and escapes
    lines = [l for l in text.split('\n') if not l.startswith(('.', "'"))]
    text = '\n'.join(lines)
    for pattern, repl in ROFF_ESCAPES:
        text = pattern.sub(repl, text)
    return text


def tokens_of(sources, limit):
    out = []
    for pattern in sources:
        for path in sorted(glob.glob(pattern)):
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            for tok in read_text(path).split():
                if not any(c.isalpha() for c in tok) or len(tok) > 64 or '\ufffd' in tok:
                    continue
                try:
                    tok.encode('cp1252')
                except UnicodeEncodeError:
                    continue
                out.append(tok)
                if len(out) == limit:
                    return out
    return out


def misspellings(wordlist, count, seed=1234):
    words = [w for w in open(wordlist, encoding='utf-8').read().split('\n')
             if len(w) >= 5 and w.isalpha() and w.islower()]
    known = set(open(wordlist, encoding='utf-8').read().split('\n'))
    rng = random.Random(seed)
    letters = 'abcdefghijklmnopqrstuvwxyz'
    out = []
    for k in range(count):
        kind = k % 4
        while True:
            w = rng.choice(words)
            i = rng.randrange(len(w) - 1)
            if kind == 0:
                bad = w[:i] + w[i + 1:]
            elif kind == 1:
                bad = w[:i] + rng.choice(letters) + w[i:]
            elif kind == 2:
                bad = w[:i] + w[i + 1] + w[i] + w[i + 2:]
            else:
                bad = w[:i] + rng.choice(letters.replace(w[i], '')) + w[i + 1:]
            if bad not in known:
                try:
                    bad.encode('cp1252')
                    w.encode('cp1252')
                except UnicodeEncodeError:
                    continue
                out.append((bad, w))
                break
    return out


def run_ours(build, args):
    env = dict(os.environ, WINEPREFIX=os.path.join(build, 'wineprefix'))
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    r = subprocess.run([os.path.join(top, 'scripts', 'winerun'), 'speller_compare.exe'] + args,
                       cwd=os.path.join(build, 'bin'), env=env, capture_output=True, check=True)
    return r.stdout.decode().replace('\r', '')


def hunspell(dic, lines, mode):
    """hunspell on lines: -L prints the lines it rejects (no suggestions made),
    -a answers each line (escaped as text) with its verdicts and suggestions.
    Its output and the seconds it took."""
    prefix = '^' if mode == '-a' else ''
    data = ''.join(prefix + l + '\n' for l in lines).encode('utf-8')
    t = time.perf_counter()
    r = subprocess.run(['hunspell', '-d', dic, '-i', 'utf-8', mode], input=data, capture_output=True, check=True)
    return r.stdout.decode('utf-8', errors='replace'), time.perf_counter() - t


def hunspell_verdicts(output, tokens):
    """Per token: True when hunspell accepts it. The rejected lines come out in
    input order, so they are matched against the tokens as a subsequence."""
    rejected = output.split('\n')
    verdicts, k = [], 0
    for t in tokens:
        if k < len(rejected) and rejected[k] == t:
            verdicts.append(False)
            k += 1
        else:
            verdicts.append(True)
    return verdicts


def hunspell_suggestions(output):
    out = []
    for line in output.split('\n')[1:]:
        if line.startswith('&'):
            out.append([s.strip() for s in line.split(':', 1)[1].split(',')])
        elif line.startswith('#'):
            out.append([])
        elif line and line[0] in '*+-':
            out.append(None)   # accepted as it stands
    return out


def compare(build, lang, args, work):
    name, index, dic, wordlist, sources = lang
    tokens = tokens_of(sources, args.tokens)
    if len(tokens) < args.tokens // 2 or not os.path.exists('/usr/share/hunspell/%s.dic' % dic):
        print('%s: skipped (%d tokens of text, hunspell %s %s)' %
              (name, len(tokens), dic, 'present' if os.path.exists('/usr/share/hunspell/%s.dic' % dic) else 'missing'))
        return
    tok_file = os.path.join(work, 'tokens.txt')
    with open(tok_file, 'wb') as f:
        f.write(''.join(t + '\n' for t in tokens).encode('cp1252'))
    dicdir = 'Z:' + os.path.join(build, 'dic')
    out = run_ours(build, ['verify', dicdir, 'Z:' + tok_file, str(index), str(args.rounds), 'Z:' + tok_file + '.out'])
    ours_s = statistics.median(float(l.split()[1]) for l in out.split('\n') if l.startswith('round'))
    ours_rejected = [l == '1' for l in open(tok_file + '.out').read().split('\n')[:len(tokens)]]

    empty = statistics.median(hunspell(dic, [], '-L')[1] for _ in range(args.rounds))
    runs = [hunspell(dic, tokens, '-L') for _ in range(args.rounds)]
    hun_s = statistics.median(s for _, s in runs) - empty
    accepted = hunspell_verdicts(runs[0][0], tokens)
    false_alarms = sum(1 for o, a in zip(ours_rejected, accepted) if o and a)
    misses = sum(1 for o, a in zip(ours_rejected, accepted) if not o and not a)

    pairs = misspellings(wordlist, args.misspellings)
    mis_file = os.path.join(work, 'misspelt.txt')
    with open(mis_file, 'wb') as f:
        f.write(''.join(b + '\n' for b, _ in pairs).encode('cp1252'))
    out = run_ours(build, ['suggest', dicdir, 'Z:' + mis_file, str(index), 'Z:' + mis_file + '.out'])
    ours_sugg_s = float(out.split()[1])
    ours_lists = [l.split('\t') if l else [] for l in
                  open(mis_file + '.out', encoding='cp1252').read().split('\n')[:len(pairs)]]
    hun_out, hun_sugg_s = hunspell(dic, [b for b, _ in pairs], '-a')
    hun_lists = hunspell_suggestions(hun_out)
    ours_top5 = sum(1 for (b, w), l in zip(pairs, ours_lists) if w in l[:5])
    hun_top5 = sum(1 for (b, w), l in zip(pairs, hun_lists) if l and w in l[:5])

    n, m = len(tokens), len(pairs)
    print('%s: %d tokens of text, %d misspellings' % (name, n, m))
    print('  %-40s %12s %12s' % ('', 'SPELLER.DLL', 'hunspell'))
    print('  %-40s %12.0f %12.0f   (ours / hunspell: %.2f)' %
          ('verify (tokens/s, median of %d)' % args.rounds, n / ours_s, n / hun_s, hun_s / ours_s))
    print('  %-40s %11.2f%% %12s' % ('rejected where hunspell accepts', 100.0 * false_alarms / n, ''))
    print('  %-40s %11.2f%% %12s' % ('accepted where hunspell rejects', 100.0 * misses / n, ''))
    print('  %-40s %12d %12d' % ('intended word in the first five', ours_top5, hun_top5))
    print('  %-40s %12.2f %12.2f' % ('suggestions (ms a word)', 1000 * ours_sugg_s / m,
                                       1000 * max(hun_sugg_s - empty, 0) / m))
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build')
    ap.add_argument('--tokens', type=int, default=50000)
    ap.add_argument('--misspellings', type=int, default=200)
    ap.add_argument('--rounds', type=int, default=5)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        for lang in LANGS:
            compare(os.path.abspath(args.build), lang, args, work)


if __name__ == '__main__':
    main()
