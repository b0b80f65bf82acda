# objext: a script searches a demo library (made from a readable description
# by tools/mkqsf) with a formula and with its full-text index, walks a
# categorised view printing each document's column values, and runs the
# database's agents (a formula action and scripts with typed variables,
# arithmetic and ElseIf) over the documents they select; then, on a server,
# two script agents write as their owners: the editor's save is kept, the
# reader's is refused inside the script with the core's text; and two count
# what their owners may read (For ... Next over a fixed array of counts): a
# memo whose Readers item names the editor only is counted by the editor's.
echo "== objext: searches, a categorised view and agents =="
data=$(mktemp -d)
printf 'UserName=Anna Berg/Sales\r\n' > "$data/ombra.ini"
OMBRA_DATA=$(winepath -w "$data" 2>/dev/null || echo "$data") TZ=Europe/Berlin \
  $WINERUN "$BUILD/bin/objext_search_demo.exe" 2>/dev/null
rm -rf "$data"
