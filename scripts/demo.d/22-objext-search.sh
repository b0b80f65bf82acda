# objext: a script searches a demo library (made from a readable description
# by tools/mkqsf) with a formula and with its full-text index, walks a
# categorised view printing each document's column values, and runs the
# database's agent over the documents it selects.
echo "== objext: searches, a categorised view and an agent =="
data=$(mktemp -d)
printf 'UserName=Anna Berg/Sales\r\n' > "$data/ombra.ini"
OMBRA_DATA=$(winepath -w "$data" 2>/dev/null || echo "$data") TZ=Europe/Berlin \
  $WINERUN "$BUILD/bin/objext_search_demo.exe" 2>/dev/null
rm -rf "$data"
