// usage: speller_compare.exe verify DICDIR TOKENS INDEX ROUNDS OUT
//        speller_compare.exe suggest DICDIR WORDS INDEX OUT
// The SPELLER.DLL half of compare.py, which runs hunspell on the same input.
// verify: every line of TOKENS (Windows-1252) is one token, verified in order as
//   a client would (the repeated-word check included), ROUNDS times, each on a
//   freshly opened engine; prints the seconds of each round; OUT gets one line
//   per token: 1 when the speller rejects it (not found, a replacement), else 0.
// suggest: every line of WORDS is a misspelling: OurVerify, then the first
//   OurCorrect call with the list at once; prints the seconds of all words; OUT
//   gets each word's suggestions in order, tab-separated, one line per word.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clock.h"
#include "spellerdll.h"

namespace {

std::vector<std::string> Lines(const char* path) {
    std::vector<std::string> out;
    FILE* f = fopen(path, "rb");
    if (!f) return out;
    std::string cur;
    for (int c; (c = fgetc(f)) != EOF;) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += static_cast<char>(c);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    fclose(f);
    return out;
}

class Engine {
public:
    Engine(SpellerDll& dll, const char* dir, int index) : dll_(dll), block_(dll.GetICBuffSize()) {
        open_ = dll_.OurInit(block_.data(), dir, 0, "", 0, index, 0) == 1;
    }
    ~Engine() {
        if (open_) dll_.OurTerm(block_.data(), 0);
    }
    bool open() const { return open_; }
    int Verify(const std::string& w) {
        WORD s, c;
        return dll_.OurVerify(block_.data(), w.c_str(), 0, &s, &c, 0);
    }
    std::vector<std::string> FirstSuggestions() {
        char slots[12][SPELL_SLOT_SIZE] = {};
        WORD n = 0;
        dll_.OurCorrect(block_.data(), "", SPELL_NO_WORD, slots, &n, 0, SPELL_LIST_AT_ONCE);
        return std::vector<std::string>(slots + 1, slots + 1 + n);
    }

private:
    SpellerDll& dll_;
    std::vector<char> block_;
    bool open_;
};

int VerifyRounds(SpellerDll& dll, char** argv) {
    std::vector<std::string> tokens = Lines(argv[3]);
    int index = atoi(argv[4]), rounds = atoi(argv[5]);
    std::vector<char> rejected(tokens.size());
    for (int round = 0; round < rounds; ++round) {
        Engine engine(dll, argv[2], index);
        if (!engine.open()) return 1;
        double start = Now();
        for (size_t i = 0; i < tokens.size(); ++i) rejected[i] = engine.Verify(tokens[i]) == SPELL_NOT_FOUND;
        printf("round %.6f\n", Now() - start);
    }
    FILE* out = fopen(argv[6], "wb");
    if (!out) return 1;
    for (char r : rejected) fputs(r ? "1\n" : "0\n", out);
    fclose(out);
    return 0;
}

int Suggest(SpellerDll& dll, char** argv) {
    std::vector<std::string> words = Lines(argv[3]);
    Engine engine(dll, argv[2], atoi(argv[4]));
    if (!engine.open()) return 1;
    std::vector<std::vector<std::string>> found;
    double start = Now();
    for (const std::string& w : words) {
        engine.Verify(w);
        found.push_back(engine.FirstSuggestions());
    }
    printf("seconds %.6f\n", Now() - start);
    FILE* out = fopen(argv[5], "wb");
    if (!out) return 1;
    for (const auto& list : found) {
        for (size_t k = 0; k < list.size(); ++k) fprintf(out, "%s%s", k ? "\t" : "", list[k].c_str());
        fputs("\n", out);
    }
    fclose(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool verify = argc == 7 && !strcmp(argv[1], "verify"), suggest = argc == 6 && !strcmp(argv[1], "suggest");
    if (!verify && !suggest) {
        fprintf(stderr, "usage: speller_compare verify DICDIR TOKENS INDEX ROUNDS OUT\n"
                        "       speller_compare suggest DICDIR WORDS INDEX OUT\n");
        return 2;
    }
    SpellerDll dll;
    if (!dll.Load()) {
        fprintf(stderr, "speller_compare: SPELLER.DLL not loaded\n");
        return 1;
    }
    return verify ? VerifyRounds(dll, argv) : Suggest(dll, argv);
}
