# objext: a script engine loads the back-end class library, a script opens a
# session, reads the user and an environment value, converts a date-time and
# creates, titles and reopens a database file, writes and reads a document,
# walks a view, and mails a memo with rich text and an attached file, signed
# and encrypted for the recipient, that are read back (the file extracted
# byte for byte, the signature verified) from the recipient's mail database.
echo "== objext: the back-end class library, driven as a script would =="
data=$(mktemp -d)
# The core keeps its environment (and the user's name) in the data directory.
printf 'UserName=Anna Berg/Sales\r\n' > "$data/ombra.ini"
OMBRA_DATA=$(winepath -w "$data" 2>/dev/null || echo "$data") TZ=Europe/Berlin \
  $WINERUN "$BUILD/bin/objext_demo.exe" 2>/dev/null
rm -rf "$data"
