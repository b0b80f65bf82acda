# objext's windowless OLE container: an OLE object is made from a file by the
# user-visible name of its class, run without a window, written into a
# document's rich text and "$OLEOBJINFO" item, and read back from the stored
# document. The OLE server is the small in-process one of the tests.
echo "== objext: an OLE object embedded into a document without a user interface =="
data=$(mktemp -d)
printf 'A sketch kept in a file' > "$data/drawing.skt"
clsid='{6F1D2A40-8C3B-4E52-9A61-2B7D0C5E3F11}'
dll=$(winepath -w "$BUILD/bin/sketchserver.dll" 2>/dev/null)
for entry in "CLSID\\$clsid|Ombra Test Sketch" "CLSID\\$clsid\\InprocServer32|$dll" \
             "OmbraTest.Sketch|Ombra Test Sketch" "OmbraTest.Sketch\\CLSID|$clsid" ".skt|OmbraTest.Sketch" \
             "OmbraTest.Sketch\\protocol\\StdFileEditing\\verb\\0|&Open"; do
  $WINERUN reg add "HKCR\\${entry%%|*}" /ve /d "${entry#*|}" /f >/dev/null 2>&1
done
OMBRA_DATA=$(winepath -w "$data" 2>/dev/null || echo "$data") \
  $WINERUN "$BUILD/bin/ole_demo.exe" "$(winepath -w "$data/drawing.skt" 2>/dev/null)" 2>/dev/null
rm -rf "$data"
