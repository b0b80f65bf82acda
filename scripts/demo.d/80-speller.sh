# Spell checker: SPELLER.DLL opens the English dictionary compiled from Debian's
# word lists, checks a sentence with misspellings and a repeated word, and asks
# for suggestions for each word it does not know. The program writes the Windows
# code page; the terminal reads UTF-8.
echo "== Spell checker (SPELLER.DLL) =="
echo "The speller verifies each word of a sentence against its compressed main"
echo "dictionary (American and British English, from the wamerican/wbritish lists)."
echo "For a word it does not know it runs the dictionary's correction passes"
echo "(common slips, swapped, missing, extra or wrong letters) and ranks what they find."
$WINERUN speller_demo.exe "Z:$BUILD/dic" 2>/dev/null | iconv -f CP1252 -t UTF-8
echo
echo "German writes compounds as one word: the speller splits a word it does not"
echo "know into parts its dictionary allows at the front and at the back, with a"
echo "joining s where the front part needs one (Arbeit-s-zimmer). The old spelling"
echo "Schiffahrt is accepted, with the new Schifffahrt offered beside it."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "Donaudampfschiff Arbeitszimmer Arbeitzimmer Hausboot Schiffahrt" 7 2>/dev/null | iconv -f CP1252 -t UTF-8
echo
echo "French joins articles and pronouns to words: l'homme, qu'il, donne-moi. The"
echo "speller checks the word behind the clitic and whether the clitic fits it;"
echo "an elision typed without its apostrophe gets one proposed."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "l'homme qu'il donne-moi donne-t-il donne-il lhomme l'maison" 4 2>/dev/null | iconv -f CP1252 -t UTF-8
