# Spell checker: SPELLER.DLL opens the English dictionary compiled from Debian's
# word lists and checks a sentence with misspellings and a repeated word.
echo "== Spell checker (SPELLER.DLL) =="
echo "The speller verifies each word of a sentence against its compressed main"
echo "dictionary (American and British English, from the wamerican/wbritish lists)."
$WINERUN speller_demo.exe "Z:$BUILD/dic" 2>/dev/null
