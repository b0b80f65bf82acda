# textlib: a text translated between character sets, comparisons and line breaks,
# with the table library the build generated.
echo "== textlib: string and character-set library =="
VAREN_CLS=$(printf 'Z:%s/tlb' "$BUILD" | tr / '\\')
export VAREN_CLS
$WINERUN textlib_demo.exe
