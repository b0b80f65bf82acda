// fimorph.dll stand-in: the Finnish morphology library. It knows the
// inflected forms listed in its data file (one word a line, the speller's
// internal character set) and answers verify requests from that list.
#include <windows.h>

#include <cstring>
#include <new>
#include <set>
#include <string>

#include "fimorph.h"

namespace {

// State of an open library, kept in the first bytes of the caller's work area.
struct Morphology {
    std::set<std::string> forms;
};

Morphology*& StateOf(MorphRequest* r) { return *reinterpret_cast<Morphology**>(r->work); }

int Open(MorphRequest* r) {
    char path[MAX_PATH];
    size_t d = strnlen(r->dictDir, sizeof r->dictDir), f = strnlen(r->dataFile, sizeof r->dataFile);
    if (!r->work || d + f + 1 > sizeof path) return 0;
    memcpy(path, r->dictDir, d);
    memcpy(path + d, r->dataFile, f);
    path[d + f] = 0;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    std::string text;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
    CloseHandle(h);
    Morphology* m = new (std::nothrow) Morphology();
    if (!m) return 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string w = text.substr(at, nl - at);
        if (!w.empty() && w.back() == '\r') w.pop_back();
        if (!w.empty()) m->forms.insert(w);
        at = nl + 1;
    }
    StateOf(r) = m;
    return 1;
}

int Verify(MorphRequest* r) {
    Morphology* m = StateOf(r);
    r->verified = 1;
    r->altCount = 0;
    r->flags = 0;
    if (!m) {
        r->result = 11;
        return 0;
    }
    std::string w(r->word, strnlen(r->word, r->wordLen < sizeof r->word ? r->wordLen : sizeof r->word - 1));
    if (!m->forms.count(w)) {
        r->result = 11;
        return 1;
    }
    // Found as written in lower case: one analysis of class 0.
    r->result = 10;
    r->homCount[0] = 1;
    r->classes[0] = 0;
    r->mask0[0] = r->mask1[0] = 0;
    return 1;
}

}  // namespace

extern "C" int WINAPI MORFO(MorphRequest* r) {
    if (!r) return 0;
    switch (r->request) {
    case MORFO_OPEN: return Open(r);
    case MORFO_CLOSE:
        if (r->work) {
            delete StateOf(r);
            StateOf(r) = nullptr;
        }
        return 1;
    case MORFO_VERIFY: return Verify(r);
    default: return 0;
    }
}
