// Opening and closing the speller for a language, and the installed languages.
#include <new>
#include <cstring>

#include "interface.h"
#include "libstart.h"
#include "speller.h"
#include "spell/filecover.h"
#include "spell/userdict.h"

// Opens and closes the engine inside a block the client supplies, and holds the process-wide state
// the checking calls share. OurInit wipes the block, opens the dictionary and then the user
// dictionaries, and undoes its work when a step fails; OurTerm closes the user dictionaries before
// the engine. ToInternal and ToClient pick their conversion by CurrentLanguage, so that global
// must be settled before words are converted. QueryLanguages only probes for files and needs no
// open engine.
uint8_t CurrentLanguage;
uint8_t CaseSensUserDict, NoUserDict, DoExtraProcessing;
const uint32_t* att_tab;
char onealt[80], twoalt[80];
uint16_t doalts;

void ToInternal(const char* text, int len, char* out) {
    // Longer text is cut, so kMaxWord + 1 bytes are enough for out.
    if (len > kMaxWord) len = kMaxWord;
    memcpy(out, text, len);
    out[len] = 0;
    // Converts in place; for a language without a conversion table the bytes stay as copied.
    SLchcnv(out, len, out, CNV_TO_INTERNAL, CurrentLanguage);
}

void ToClient(const char* word, char* out, int capacity) {
    // One byte is kept for the terminator: capacity 80 carries at most 79 characters.
    int len = static_cast<int>(strnlen(word, capacity - 1));
    memcpy(out, word, len);
    out[len] = 0;
    SLchcnv(out, len, out, CNV_TO_CLIENT, CurrentLanguage);
}

void EndListings(ICBuff* icb) {
    for (int i = 0; i < 2; ++i) UdEndListing(icb, i);
}

namespace {

constexpr int32_t kUserMemory = 4096, kUserGrowth = 1024;

// Opens user dictionary `slot`; false when it could not be allocated or opened.
bool OpenUserDict(ICBuff* icb, int slot) {
    UserDictRequest* r = new (std::nothrow) UserDictRequest();
    if (!r) return false;
    // Stored before the open is tried, so CloseUserDicts also frees a request whose open failed.
    icb->userDicts[slot] = r;
    r->memSize = kUserMemory;
    r->growth = kUserGrowth;
    r->att = att_tab;
    r->request = UD_OPEN;
    return IPusr("", 0, 0, r) == 0;
}

void CloseUserDicts(ICBuff* icb) {
    if (!icb->userDicts) return;
    // The array was allocated zeroed, so slots that were not opened are null and skipped.
    for (int i = 0; i < 3; ++i) {
        if (UserDictRequest* r = icb->userDicts[i]) {
            r->request = UD_CLOSE;
            IPusr("", 0, 0, r);
            delete r;
        }
    }
    delete[] icb->userDicts;
    icb->userDicts = nullptr;
}

void CloseEngine(ICBuff* icb) {
    icb->request = REQ_CLOSE;
    ICspl("", icb);
    // The path record is freed only after the engine has handled the close request.
    delete icb->morph;
    icb->morph = nullptr;
}

// Path record of the Finnish morphology library; false when out of memory or
// a path does not fit.
bool MorphologyPaths(ICBuff* icb, const char* directory) {
    MorphPaths* p = new (std::nothrow) MorphPaths();
    if (!p) return false;
    // Handed to the block at once, so OurInit can free it when a later check here fails.
    icb->morph = p;
    char module[MAX_PATH];
    DWORD n = GetModuleFileNameA(hMyInstance, module, sizeof module);
    // A length equal to the buffer size means the module path was truncated.
    if (n == 0 || n >= sizeof module) return false;
    char* cut = strrchr(module, '\\');
    if (cut) *cut = 0;
    size_t d = strlen(directory);
    bool slash = d && (directory[d - 1] == '\\' || directory[d - 1] == '/');
    // The 2 covers a backslash that may be added and the terminator.
    if (strlen(module) >= sizeof p->modulePath || d + 2 > sizeof p->dictDir) return false;
    strcpy(p->modulePath, cut ? module : "");
    strcpy(p->libraryName, "\\fimorph.dll");
    memcpy(p->dictDir, directory, d);
    if (!slash) p->dictDir[d++] = '\\';
    p->dictDir[d] = 0;
    strcpy(p->dataFile, "varenfi1.dc2");
    return true;
}

}  // namespace

extern "C" int WINAPI GetICBuffSize(void) { return sizeof(ICBuff); }

extern "C" int WINAPI OurInit(void* block, const char* directory, DWORD, const char* secondUserDict, DWORD,
                              DWORD languageIndex, DWORD flags) {
    languageIndex = LOWORD(languageIndex);
    if (!block || !directory || languageIndex >= kLanguageRows) return 0;
    ICBuff* icb = static_cast<ICBuff*>(block);
    int index = static_cast<int>(languageIndex);
    CurrentLanguage = Languages[index];
    CaseSensUserDict = (flags & SPELL_CASE_SENSITIVE_USER) != 0;
    NoUserDict = (flags & SPELL_NO_USER_DICT) != 0;
    DoExtraProcessing = (flags & SPELL_EXTRA_PROCESSING) != 0;
    // Fields of the block must be set after this wipe.
    memset(icb, 0, sizeof *icb);
    icb->row = static_cast<uint8_t>(index);
    if (!DictionaryPath(directory, index, icb->dicPath)) return 0;
    icb->request = REQ_OPEN;
    icb->language = CurrentLanguage;
    icb->variety = Dialects[index];
    icb->cacheSize = 2048;
    icb->softHyphenOption = 0;
    if (CurrentLanguage == 14 && !MorphologyPaths(icb, directory)) {
        delete icb->morph;
        icb->morph = nullptr;
        return 0;
    }
    if (ICspl("", icb) != 0) {
        delete icb->morph;
        icb->morph = nullptr;
        return 0;
    }
    // The file may have named the language.
    CurrentLanguage = icb->language;
    // Known only once the engine is open, and needed before OpenUserDict copies it into each
    // request.
    att_tab = icb->settings->att;
    // Languages 2, 5 and 8 are refused unless secOffered is set; the others carry on without it.
    if (icb->secOffered) icb->secVariety = Dialects[index];
    else if (CurrentLanguage == 2 || CurrentLanguage == 5 || CurrentLanguage == 8) {
        CloseEngine(icb);
        return 0;
    }
    // userDicts stays null here, which CloseUserDicts accepts.
    if (NoUserDict) return 1;
    // Every step must succeed; a failure leaves nothing open.
    icb->userDicts = new (std::nothrow) UserDictRequest*[3]();
    // The first user dictionary is required, the second only when secondUserDict is not empty.
    bool ok = icb->userDicts && OpenUserDict(icb, 0) &&
              (!secondUserDict || !secondUserDict[0] || OpenUserDict(icb, 1));
    if (!ok) {
        CloseUserDicts(icb);
        CloseEngine(icb);
        return 0;
    }
    return 1;
}

extern "C" int WINAPI OurTerm(void* block, DWORD) {
    ICBuff* icb = static_cast<ICBuff*>(block);
    if (!icb) return 1;
    // The engine closes with the row it was opened with, whatever index comes here.
    CloseUserDicts(icb);
    icb->language = CurrentLanguage;
    // The row saved at opening selects the variety; a row outside the table falls back to row 0.
    icb->variety = Dialects[icb->row < kLanguageRows ? icb->row : 0];
    CloseEngine(icb);
    icb->prevWord[0] = 0;
    return 1;
}

extern "C" int WINAPI QueryLanguages(unsigned char* out, const char* directory) {
    int count = 0;
    // Row 0 is never reported. Rows sharing a file code are each listed, so one varenfr1.dic
    // yields both 3 and 4.
    for (int i = 1; i < kLanguageRows; ++i) {
        char path[128];
        HANDLE f;
        if (!DictionaryPath(directory, i, path) || SLOpen("", path, &f, SLF_READ)) continue;
        SLClose(f);
        // Indexes follow the count in out[0], so out may need 27 bytes.
        out[1 + count++] = static_cast<unsigned char>(i);
    }
    out[0] = static_cast<unsigned char>(count);
    return 0;
}
