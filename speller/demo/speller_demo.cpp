// usage: speller_demo.exe DICDIR [SENTENCE|@FILE [LANGUAGE]]
// Checks a sentence word by word with SPELLER.DLL (American English, or the
// language of that index: 7 German, 4 Canadian French) and says what it found
// for each word, with the speller's proposals. @FILE reads the sentence from a
// file, as bytes of the language's code page (a command line holds only the
// system's own).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "spellerdll.h"


int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: speller_demo DICDIR [SENTENCE [LANGUAGE]]\n");
        return 2;
    }
    const char* sentence = argc > 2 ? argv[2]
                                    : "Teh quick brown fox jumpd over the the lazy dog in paris on the 21th of May, "
                                      "e.g. near the U.S.A. border; alot of peple recieve wierd speling.";
    SpellerDll dll;
    if (!dll.Load()) {
        printf("SPELLER.DLL could not be loaded.\n");
        return 1;
    }
    std::vector<char> block(dll.GetICBuffSize());
    int language = argc > 3 ? atoi(argv[3]) : 0;
    if (!dll.OurInit(block.data(), argv[1], 0, "", 0, language, 0)) {
        printf("No dictionary of language %d in %s.\n", language, argv[1]);
        return 1;
    }
    std::string text(sentence);
    if (text[0] == '@') {
        FILE* f = fopen(sentence + 1, "rb");
        if (!f) {
            printf("Cannot read %s.\n", sentence + 1);
            return 1;
        }
        text.clear();
        for (int c; (c = fgetc(f)) != EOF;) text += c == '\n' || c == '\r' ? ' ' : static_cast<char>(c);
        fclose(f);
    }
    printf("Checking: \"%s\"\n\n", text.c_str());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string token = text.substr(at, end - at);
        at = end + 1;
        if (token.empty()) continue;
        WORD start = 0, count = 0;
        int r = dll.OurVerify(block.data(), token.c_str(), 0, &start, &count, 0);
        std::string word = token.substr(start, count);
        switch (r) {
        case SPELL_CORRECT: printf("  %-12s correct\n", word.c_str()); break;
        case SPELL_REPEATED: printf("  %-12s repeats the word before it\n", word.c_str()); break;
        case SPELL_NOT_FOUND: {
            char slots[12][SPELL_SLOT_SIZE] = {};
            WORD n = 0;
            dll.OurCorrect(block.data(), "", SPELL_NO_WORD, slots, &n, 0, SPELL_LIST_AT_ONCE);
            if (!n) {
                printf("  %-12s not in the dictionary, and nothing close to it\n", word.c_str());
                break;
            }
            std::string list = std::string("\"") + slots[1] + "\"";
            for (int k = 2; k <= n && k <= 5; ++k) list += std::string(", \"") + slots[k] + "\"";
            printf("  %-12s not as written; the speller proposes %s\n", word.c_str(), list.c_str());
            break;
        }
        default: printf("  %-12s speller answered %d\n", word.c_str(), r); break;
        }
    }
    dll.OurTerm(block.data(), 0);
    return 0;
}
