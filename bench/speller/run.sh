#!/bin/sh
# usage: bench/speller/run.sh [BUILD]
# Verifies the same running English text (the licence texts under
# /usr/share/common-licenses, ten times over) with SPELLER.DLL under Wine and
# with Debian's hunspell (en_US, from the same word-list release as wamerican),
# and prints both side by side: open time, words per second cold and warm,
# memory, and dictionary size.
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-${OMBRA_BUILD:-$top/build}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
licences=/usr/share/common-licenses
for i in 1 2 3 4 5 6 7 8 9 10; do
  cat "$licences/GPL-3" "$licences/GPL-2" "$licences/LGPL-2.1" "$licences/Apache-2.0"
done > "$work/text.txt"

export WINEPREFIX="$BUILD/wineprefix"
ours=$(cd "$BUILD/bin" && "$top/scripts/winerun" speller_bench.exe "Z:$BUILD/dic" "Z:$work/text.txt" 5 2>/dev/null | tr -d '\r')
get() { echo "$ours" | sed -n "s/^$1 //p"; }

python3 - "$work/text.txt" <<'PY' > "$work/hunspell.txt"
import resource, subprocess, sys, time
text = open(sys.argv[1], 'rb').read()
def run(data):
    t = time.perf_counter()
    subprocess.run(['hunspell', '-d', 'en_US', '-l'], input=data, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t
empty = min(run(b'') for _ in range(3))
cold = run(text) - empty
warm = min(run(text) for _ in range(3)) - empty
words = len(text.split())
print('open_ms %.1f' % (empty * 1000))
print('cold_words_per_s %.0f' % (words / cold))
print('warm_words_per_s %.0f' % (words / warm))
print('memory_kb %d' % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
hun() { sed -n "s/^$1 //p" "$work/hunspell.txt"; }

dic=$(stat -c %s "$BUILD/dic/varenen1.dic")
hdic=$(( $(stat -c %s /usr/share/hunspell/en_US.dic) + $(stat -c %s /usr/share/hunspell/en_US.aff) ))
printf '%-26s %14s %14s\n' "" "SPELLER.DLL" "hunspell"
printf '%-26s %14s %14s\n' "words of text" "$(get words)" "$(get words)"
printf '%-26s %14s %14s\n' "open (ms)" "$(get open_ms)" "$(hun open_ms)"
printf '%-26s %14s %14s\n' "verify cold (words/s)" "$(get cold_words_per_s)" "$(hun cold_words_per_s)"
printf '%-26s %14s %14s\n' "verify warm (words/s)" "$(get warm_words_per_s)" "$(hun warm_words_per_s)"
printf '%-26s %14s %14s\n' "memory (KB)" "$(get memory_kb)" "$(hun memory_kb)"
printf '%-26s %14s %14s\n' "dictionary (bytes)" "$dic" "$hdic"
echo "(hunspell's open time is its process start with an empty text; its memory the peak RSS"
echo " of the whole process; SPELLER.DLL's memory is the working-set growth of the open engine.)"
