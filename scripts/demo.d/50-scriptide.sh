# The script IDE: a button's Click script run, compiled and debugged through
# script documents, against the stand-ins of the client, core and engines.
echo "== scriptide: running, compiling and debugging a button's script =="
$WINERUN scriptide_demo.exe
