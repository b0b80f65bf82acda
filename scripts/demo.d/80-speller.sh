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
echo "Web and e-mail addresses and file paths are no words: they are left alone,"
echo "while the misspelt word beside them is still found."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "See <https://www.debian.org/> or write to debian-user@lists.debian.org; apt reads /etc/apt/sources.list and ~/.netrc, and recieves" 2>/dev/null | iconv -f CP1252 -t UTF-8
echo
echo "German writes compounds as one word: the speller splits a word it does not"
echo "know into parts its dictionary allows at the front and at the back, with a"
echo "joining s where the front part needs one (Arbeit-s-zimmer). The front parts"
echo "and their joining elements come from the compounds the word list itself holds"
echo "(Bahnhofsuhr, Paketname, Handbuchseiten are not in it). The old spelling"
echo "Schiffahrt is accepted, with the new Schifffahrt offered beside it."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "Donaudampfschiff Arbeitszimmer Arbeitzimmer Bahnhofsuhr Paketname Handbuchseiten Schiffahrt" 7 2>/dev/null | iconv -f CP1252 -t UTF-8
echo
echo "Dutch too: huisdeurbel is a compound of listed words; radiooproep needs a"
echo "hyphen between its two o's (radio-oproep is offered), fiets-pad none."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "huisdeurbel radiooproep radio-oproep fiets-pad" 8 2>/dev/null | iconv -f CP1252 -t UTF-8
echo "A word the list also spells as at its hyphenation point (mais, ma-is) gets the"
echo "word offered (maïs), in compounds too."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "mais maïs maistortilla" 8 2>/dev/null | iconv -f CP1252 -t UTF-8
echo
echo "Hyphens in compounds: a front part written apart before a hyphen (Haus- und"
echo "Gartenarbeit; Arbeit- gets its joining s), an abbreviation in capitals joined"
echo "by a hyphen (EDV-Anlage; HausEDV gets one), three letters s in capitals parted"
echo "(FUSSSOCKE), two words typed as one (garnicht); Norwegian parts three equal"
echo "consonants by a hyphen (fjelllys becomes fjell-lys)."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "Haus- und Gartenarbeit Arbeit- EDV-Anlage HausEDV FUSSSOCKE garnicht" 7 2>/dev/null | iconv -f CP1252 -t UTF-8
$WINERUN speller_demo.exe "Z:$BUILD/dic" "fjell-lys fjelllys" 9 2>/dev/null | iconv -f CP1252 -t UTF-8
echo
echo "German suggestions: f for ph and k for ch are one slip (hunspell-de-de's"
echo "replacement lines), and a first list of one or two words sharing a slip in"
echo "the typed beginning is filled from the next passes (tsuftet: stuftet)."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "Alfabet Karakter tsuftet evrtrinkenden" 7 2>/dev/null | iconv -f CP1252 -t UTF-8
echo
echo "Swiss German (the German file's second variety, from Debian's wswiss) writes"
echo "ss for the sharp s: Strasse and Fussballverein are words there, Straße is not."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "Strasse Fussballverein Straße" 15 2>/dev/null | iconv -f CP1252 -t UTF-8
echo
echo "French joins articles and pronouns to words: l'homme, qu'il, donne-moi. The"
echo "speller checks the word behind the clitic and whether the clitic fits it;"
echo "an elision typed without its apostrophe gets one proposed."
$WINERUN speller_demo.exe "Z:$BUILD/dic" "l'homme qu'il donne-moi donne-t-il donne-il lhomme l'maison" 4 2>/dev/null | iconv -f CP1252 -t UTF-8
echo
echo "Italian, Spanish, Portuguese and Catalan join pronouns to verbs and elide"
echo "articles too. Which stems take which clitics comes from the affix flags of"
echo "Debian's hunspell dictionaries. Spanish moves the stress (comprármelo wants"
echo "its accent), Italian infinitives lose their e (mangiarlo), Portuguese ones"
echo "their r (fazê-lo), Catalan takes a hyphen after a consonant (fer-ho) and an"
echo "apostrophe after a vowel (veure'l); a soft hyphen between two l stands for"
echo "the Catalan middle dot (il·lusió). Gerunds and irregular verbs take their"
echo "pronouns as hunspell-es lists them (haciéndolo, dámelo); Portuguese puts them"
echo "inside the future (dar-te-ei); Italian writes the pronoun of courtesy with its"
echo "capital (ringraziarLa). A word is corrected with its pronouns: vezlo, verlo;"
echo "hacrelo, hacerlo."
for lang in "5 Italian:mangiarlo mangiarelo l'abbaino casalo ringraziarLa" \
            "6 Spanish:comprármelo comprarmelo hacerlo haciéndolo dámelo añádemelo sentémonos vezlo hacrelo" \
            "12 Portuguese:fazê-lo fazer-o compra-o cidade-me dar-te-ei quer-o" "21 Catalan:fer-ho veure'l l'home fer'l"; do
  index=${lang%% *}; rest=${lang#* }
  echo "  ${rest%%:*}:"
  $WINERUN speller_demo.exe "Z:$BUILD/dic" "${rest#*:}" "$index" 2>/dev/null |
    iconv -f CP1252 -t UTF-8 | tr -d "\r" | grep -v -e "^Checking" -e "^$"
done
echo "  Catalan, with a soft hyphen:"
$WINERUN speller_demo.exe "Z:$BUILD/dic" "$(printf 'il\003lusió')" 21 2>/dev/null | iconv -f CP1252 -t UTF-8 |
  tr -d "\r" | grep -v -e "^Checking" -e "^$"
echo
echo "Main dictionaries of eight more languages come from Debian's word lists"
echo "(the Scandinavian ones verify compounds of their words, such as husdørklokke)."
echo "A few words in each, misspellings among them:"
for lang in "5 Italian:finestra giardino macchina gelatto" "6 Spanish:ventana jardin ciudad perrro" \
            "8 Dutch:fiets gezellig huis straatt" "9 Norwegian:vindu hage bil huus" \
            "10 Swedish:bil hus stad hundd sommarhusägare" "11 Danish:vindue have bil huuset husdørklokke" \
            "12 Portuguese:janela cidade carro jardimm" "21 Catalan:finestra ciutat cotxe jardii"; do
  index=${lang%% *}; rest=${lang#* }
  echo "  ${rest%%:*}:"
  $WINERUN speller_demo.exe "Z:$BUILD/dic" "${rest#*:}" "$index" 2>/dev/null | iconv -f CP1252 -t UTF-8 | tr -d "\r" | grep -v -e "^Checking" -e "^$"
done
echo
echo "Czech, Russian and Greek have no Debian word list: their dictionaries hold"
echo "the full forms of Debian's hunspell dictionaries (expanded by unmunch), in"
echo "the code page the client writes them in (Windows-1250, 1251 and 1253)."
echo "Polish comes from Debian's wpolish list, in Windows-1250. Czech negated forms"
echo "(nemám, nemáte-li) verify through the form they negate, and a mistyped ne"
echo "(nmluvit) gets its negated form proposed. Czech typed without its accents"
echo "(prilis, zlutoucky) gets the accented words first, and the words hunspell-cs"
echo "corrects as a whole (nashledanou) their right form; so does Polish typed"
echo "without its accents (zrodlo, krakow), from hunspell-pl."
echo "Greek words in capitals go without their accents (ΑΘΗΝΑ for Αθήνα), and a"
echo "capital may carry one (Έχω)."
for lang in "25 CP1250 Czech:Žena řekla, že město je příliš daleko, nemáte-li čas; nemám kočkaa mněsto nmluvit prilis zlutoucky nashledanou" \
            "19 CP1250 Polish:Żółw szedł przez Kraków do Łodzi; zółw krakow zrodlo" \
            "20 CP1251 Russian:Ёлка стоит в городе Москва; кошкаа спосибо" \
            "16 CP1253 Greek:Έχω ένα σπίτι στην ΑΘΗΝΑ, ο χρόνος και η θάλασσα; θαλλασα χρονος"; do
  index=${lang%% *}; rest=${lang#* }; cp=${rest%% *}; rest=${rest#* }
  echo "  ${rest%%:*}:"
  sentence=$(mktemp)
  printf '%s' "${rest#*:}" | iconv -f UTF-8 -t "$cp" > "$sentence"
  $WINERUN speller_demo.exe "Z:$BUILD/dic" "@Z:$sentence" "$index" 2>/dev/null | iconv -f "$cp" -t UTF-8 | tr -d "\r" | grep -v -e "^Checking" -e "^$"
  rm -f "$sentence"
done
echo
echo "Finnish (index 13) goes through the morphology library fimorph; its"
echo "dictionary here is a 30-word sample for that interface, not a word list."
