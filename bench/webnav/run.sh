#!/bin/sh
# usage: bench/webnav/run.sh [BUILD]
# Side by side, on the same files from one loopback HTTP/1.0 server
# (python3 -m http.server):
#  1. retrieval of 5, 20 and 50 MB pages: webnav_bench.exe (the web access
#     library collecting the page text, under Wine) against curl;
#  2. HTML to rich text of a generated 5 MB page with a link in every
#     paragraph: webnav_bench.exe (conversion into a page note of a web
#     database) against xmllint --html --noout (parse only).
# Each figure is the median of several rounds (ROUNDS, default 5); start-up
# is counted on neither side.
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-${OMBRA_BUILD:-$top/build}}" && pwd)
ROUNDS=${ROUNDS:-5}
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
para = "<p>The quick brown fox jumps over the lazy dog, paragraph %d of the page.</p>\n"
for mb in (5, 20, 50):
    with open('%s/page%d.html' % (work, mb), 'w') as f:
        size, i = 0, 0
        while size < mb << 20:
            line = para % i
            f.write(line)
            size += len(line)
            i += 1
with open('%s/links.html' % work, 'w') as f:
    f.write('<html><head><title>Links</title></head><body>\n')
    size, i = 0, 0
    while size < 5 << 20:
        line = '<p>Paragraph %d tells of <b>item %d</b> and <a href="/items/%d.html">its own page</a>.</p>\n' % (i, i, i)
        f.write(line)
        size += len(line)
        i += 1
    f.write('</body></html>\n')
PY

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
(cd "$work" && exec python3 -m http.server --bind 127.0.0.1 "$port" >/dev/null 2>&1) &
server=$!
for i in 1 2 3 4 5 6 7 8 9 10; do
  curl -s -o /dev/null "http://127.0.0.1:$port/" && break
  sleep 0.3
done

export WINEPREFIX="$BUILD/wineprefix"
export OMBRA_DATA="Z:$work"
. "$top/scripts/wineenv"
"$top/scripts/wineprefix-init" "$WINEPREFIX"
# Wine's own services start with its server and run beside the first program
# for a while: the server is kept (it stays 10 s after its last program; a
# test run's persistent one is taken as it is) and they start before timing.
wineserver -p10 </dev/null >/dev/null 2>&1 || true
wine wineboot </dev/null >/dev/null 2>&1 || true
run() { (cd "$BUILD/bin" && wine webnav_bench.exe "$@" 2>/dev/null | tr -d '\r'); }
ours=$(run retrieve "$ROUNDS" "http://127.0.0.1:$port/page5.html" "http://127.0.0.1:$port/page20.html" \
  "http://127.0.0.1:$port/page50.html")
printf '<html><body><p>x</p></body></html>\n' > "$work/empty.html"

python3 - "$work" "$port" "$ROUNDS" "$ours" "$BUILD/bin" <<'PY'
import statistics, subprocess, sys, time
work, port, rounds, ours, bindir = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
def wall_ms(cmd, **kw):
    t = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, **kw)
    return (time.perf_counter() - t) * 1000
def median_ms(cmd):
    return statistics.median(wall_ms(cmd) for _ in range(rounds))
rows = [line.split() for line in ours.splitlines() if line.startswith('retrieve')]
print('Retrieval from a loopback HTTP/1.0 server (median of %d rounds)' % rounds)
print('%-10s %12s %12s %12s %12s' % ('page', 'webnav ms', 'ms per MB', 'curl ms', 'ms per MB'))
for mb, row in zip((5, 20, 50), rows):
    ms = float(row[2])
    curl = median_ms(['curl', '-s', '-o', '/dev/null', 'http://127.0.0.1:%s/page%d.html' % (port, mb)])
    print('%-10s %12.1f %12.2f %12.1f %12.2f' % ('%d MB' % mb, ms, ms / mb, curl, curl / mb))
# The conversion and xmllint take turns, round by round, so that both see the
# same load. One conversion per process: the URL cache of a process keeps
# every link it has seen, so a second page would start from a fuller pool.
# Start-up is counted on neither side: webnav is timed inside its process,
# and xmllint's time for a one-line page is taken off its own.
runs, xml = [], []
for _ in range(rounds):
    out = subprocess.run(['wine', 'webnav_bench.exe', 'convert', '1', 'Z:%s/links.html' % work], cwd=bindir,
                         capture_output=True, text=True, check=True).stdout
    runs += [line.split() for line in out.splitlines() if line.startswith('convert')]
    xml.append(wall_ms(['xmllint', '--html', '--noout', '%s/links.html' % work]) -
               wall_ms(['xmllint', '--html', '--noout', '%s/empty.html' % work]))
conv = [float(c[3]) for c in runs]
save = statistics.median(float(c[4]) for c in runs)
ms, xmlms = statistics.median(conv), statistics.median(xml)
mb = int(runs[0][1]) / 1048576.0
print()
print('HTML to rich text of a %.1f MB page with %s links (median of %d rounds)' % (mb, runs[0][2], rounds))
print('%-28s %12s %12s' % ('', 'ms', 'MB/s'))
print('%-28s %12.1f %12.2f' % ('webnav conversion', ms, mb / ms * 1000))
print('%-28s %12.1f' % ('  of which the note saved', save))
print('%-28s %12.1f %12.2f' % ('  the rest (to rich text)', ms - save, mb / (ms - save) * 1000))
print('%-28s %12.1f %12.2f' % ('xmllint --html --noout', xmlms, mb / xmlms * 1000))
print('rounds: webnav %s; xmllint %s' % (' '.join('%.0f' % v for v in conv), ' '.join('%.0f' % v for v in xml)))
PY
