#!/bin/sh
# usage: bench/mapistore/run.sh [BUILD]
# Side by side, on the same 5,000 messages:
#  1. header fields: mapistore_bench.exe (GetMessageHeader of ten fields of
#     every message of a mail database, under Wine) against Python's email
#     parser reading every message of the same messages written as an mbox;
#  2. a 1 MB body read through an open item in 4 KB pieces and in one piece
#     (the chunked read must stay within 1.5x of the single one);
#  3. message objects opened with their 26 default properties read, per second;
#  4. an 8 MB attachment read through its stream against the same bytes
#     copied from a file with ReadFile (the stream must stay within 1.5x);
#  5. the Inbox of those messages listed through the provider (logon, contents
#     table, columns set, every row queried), rows per second, against the
#     Python header reads of 1 (the target: at least as fast);
#  6. the spooler's outgoing queue over an Outbox of 500 submitted messages:
#     its first count, a later count with nothing changed, and a count after
#     one message changed (each message is read once, then again only when it
#     changes).
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-${OMBRA_BUILD:-$top/build}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="${WINEPREFIX:-$BUILD/wineprefix}"
wwork=$(winepath -w "$work" 2>/dev/null || echo "$work")
"$top/scripts/winerun" "$BUILD/bin/mapistore_bench.exe" "$wwork" > "$work/store.txt" 2>/dev/null
python3 - "$work" <<'PY'
import email, email.policy, mailbox, sys, time
work = sys.argv[1]
store = dict((line.split()[0], line.split()[1:]) for line in open(work + "/store.txt"))
start = time.perf_counter()
count = 0
for message in mailbox.mbox(work + "/mail.mbox"):
    for field in ("Subject", "From", "To", "Date", "X-Priority"):
        message[field]
    count += 1
python = time.perf_counter() - start
headers = float(store["headers"][1])
print("%-44s %10s %10s" % ("", "seconds", "per sec"))
print("%-44s %10.3f %10.0f" % ("mapistore GetMessageHeader, %s messages" % store["headers"][0], headers,
                               int(store["headers"][0]) / headers))
print("%-44s %10.3f %10.0f" % ("mapistore open + headers + close", float(store["opened"][1]),
                               int(store["opened"][0]) / float(store["opened"][1])))
print("%-44s %10.3f %10.0f" % ("Python mailbox/email, %d messages" % count, python, count / python))
rows, listed = int(store["contents"][0]), float(store["contents"][1])
print("%-44s %10.3f %10.0f   %.2fx Python's rate" % ("mapistore Inbox contents table, %d rows" % rows, listed,
                                                    rows / listed, (rows / listed) / (count / python)))
one, chunked = float(store["body1"][1]), float(store["body4k"][1])
print("%-44s %10.3f" % ("1 MB body, one read (%s bytes)" % store["body1"][0], one))
print("%-44s %10.3f   %.2fx" % ("1 MB body, 4 KB reads", chunked, chunked / one))
print("%-44s %10.3f %10.0f" % ("message objects opened, 26 properties read", float(store["msgprops"][1]),
                               int(store["msgprops"][0]) / float(store["msgprops"][1])))
attach, plain = float(store["attach"][1]), float(store["readfile"][1])
mb = int(store["attach"][0]) / 1048576.0
print("%-44s %10.3f %8.1f MB/s" % ("attachment stream, 64 KB reads", attach, mb / attach))
print("%-44s %10.3f %8.1f MB/s   stream %.2fx" % ("the same bytes with ReadFile", plain, mb / plain, attach / plain))
queued, first, again, changed = store["queue"][0], float(store["queue"][1]), float(store["queue"][2]), float(store["queue"][3])
print("%-44s %10.3f" % ("outgoing queue of %s messages, made and counted" % queued, first))
print("%-44s %10.6f   %.0fx faster" % ("  a later count, nothing changed", again, first / again if again else 0))
print("%-44s %10.3f   %.0fx faster" % ("  a count after one message changed", changed, first / changed if changed else 0))
PY
