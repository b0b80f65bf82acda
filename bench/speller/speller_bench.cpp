// usage: speller_bench.exe DICDIR TEXTFILE [PASSES]
// Verifies every blank-separated token of TEXTFILE with SPELLER.DLL (American
// English): the first pass on a freshly opened engine (cold), then PASSES more
// (warm). Prints open time, words per second, misspelt count and memory.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clock.h"
#include "spellerdll.h"

namespace {

// Working set: what the process holds, dictionary view included.
size_t PeakBytes() {
    PROCESS_MEMORY_COUNTERS pm = {};
    pm.cb = sizeof pm;
    GetProcessMemoryInfo(GetCurrentProcess(), &pm, sizeof pm);
    return pm.WorkingSetSize;
}

std::vector<std::string> Tokens(const char* path) {
    std::vector<std::string> out;
    FILE* f = fopen(path, "rb");
    if (!f) return out;
    std::string cur;
    for (int c; (c = fgetc(f)) != EOF;) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(c);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    fclose(f);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: speller_bench DICDIR TEXTFILE [PASSES]\n");
        return 2;
    }
    int passes = argc > 3 ? atoi(argv[3]) : 5;
    SpellerDll dll;
    if (!dll.Load()) {
        fprintf(stderr, "speller_bench: SPELLER.DLL not loaded\n");
        return 1;
    }
    std::vector<std::string> words = Tokens(argv[2]);
    std::vector<char> block(dll.GetICBuffSize());
    size_t memBefore = PeakBytes();
    double t0 = Now();
    if (!dll.OurInit(block.data(), argv[1], 0, "", 0, 0, 0)) {
        fprintf(stderr, "speller_bench: no English dictionary in %s\n", argv[1]);
        return 1;
    }
    double openMs = (Now() - t0) * 1000;
    size_t memOpen = PeakBytes() - memBefore;
    long misspelt = 0;
    double cold = 0, warm = 0;
    for (int pass = 0; pass <= passes; ++pass) {
        long bad = 0;
        double start = Now();
        for (const std::string& w : words) {
            WORD s, c;
            int r = dll.OurVerify(block.data(), w.c_str(), 0, &s, &c, 0);
            bad += r == SPELL_NOT_FOUND;
        }
        double secs = Now() - start;
        if (pass == 0) {
            cold = secs;
            misspelt = bad;
        } else {
            warm += secs;
        }
    }
    size_t memAll = PeakBytes() - memBefore;
    printf("words %zu\n", words.size());
    printf("open_ms %.2f\n", openMs);
    printf("cold_words_per_s %.0f\n", words.size() / cold);
    printf("warm_words_per_s %.0f\n", passes ? words.size() * passes / warm : 0.0);
    printf("misspelt %ld\n", misspelt);
    printf("memory_open_kb %zu\n", memOpen / 1024);   // working-set growth by the open
    printf("memory_kb %zu\n", memAll / 1024);         // ... and after all passes
    dll.OurTerm(block.data(), 0);
    return 0;
}
