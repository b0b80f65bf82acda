# Spell checker: SPELLER.DLL opens the English dictionary compiled from Debian's
# word lists, checks a sentence with misspellings and a repeated word, and asks
# for suggestions for each word it does not know.
echo "== Spell checker (SPELLER.DLL) =="
echo "The speller verifies each word of a sentence against its compressed main"
echo "dictionary (American and British English, from the wamerican/wbritish lists)."
echo "For a word it does not know it runs the dictionary's correction passes"
echo "(common slips, swapped, missing, extra or wrong letters) and ranks what they find."
$WINERUN speller_demo.exe "Z:$BUILD/dic" 2>/dev/null
