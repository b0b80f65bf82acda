// The client's user dictionaries: adding and listing words.
#include <cstring>

#include "interface.h"
#include "speller.h"
#include "spell/userdict.h"

namespace {
// Gives both entry points the request record of dictionary 0 or 1. Null means that user
// dictionaries are off, the block or its array is missing, the index is above 1 or the record is
// not open; the callers turn null into a return of 0.
UserDictRequest* OpenDict(ICBuff* icb, DWORD dictionary) {
    if (NoUserDict || !icb || !icb->userDicts || dictionary > 1) return nullptr;
    UserDictRequest* r = icb->userDicts[dictionary];
    return r && r->open ? r : nullptr;
}
}  // namespace

extern "C" int WINAPI OurAddUser(void* block, const char* word, DWORD length, DWORD dictionary) {
    ICBuff* icb = static_cast<ICBuff*>(block);
    UserDictRequest* r = OpenDict(icb, LOWORD(dictionary));
    if (!r || !word) return 0;
    // Only the low 16 bits count, and zero there means a zero-terminated word: 0x10000 is measured
    // with strlen just as 0 is.
    length = LOWORD(length);
    size_t len = length ? length : strlen(word);
    if (len == 0 || len > kMaxWord) return 0;
    char local[kMaxWord + 1];
    ToInternal(word, static_cast<int>(len), local);
    // Trailing punctuation goes; leading punctuation stays part of the word.
    int s = 0, e = 0;
    uint32_t pf = 0;
    SLpar(local, &s, &e, &pf, att_tab);
    // The cut goes one past e, the last character kept; a word of one character stays whole.
    if (len > 1) local[e + 1] = 0;
    // Adding and listing share one record, so a listing ends before its fields are set for the
    // add.
    EndListings(icb);
    r->request = UD_ADD;
    r->changeNext = 0;
    r->replacement[0] = 0;
    r->caseMask[0] = r->caseMask[1] = 0;
    r->att = att_tab;
    return IPusr(local, static_cast<int>(strlen(local)), 0, r) == 0 ? 1 : 0;
}

extern "C" int WINAPI OurReadUserDict(char* out, void* block, DWORD mode) {
    ICBuff* icb = static_cast<ICBuff*>(block);
    UserDictRequest* r = OpenDict(icb, 0);
    if (!r) return 0;
    // Starting writes nothing to out; each later call with another mode fetches one word, until a
    // call returns 0.
    if (mode == SPELL_LIST_START) {
        EndListings(icb);
        r->request = UD_LIST_START;
        r->limit = static_cast<int16_t>(r->wordCount);
        r->order = 's';
        r->direction = 'f';
        return IPusr("", 0, 0, r) == 0 ? 1 : 0;
    }
    r->request = UD_LIST_NEXT;
    if (IPusr("", 0, 0, r) != 0) {
        // The listing is over (or never began): look-ups and adds work again.
        EndListings(icb);
        return 0;
    }
    ToClient(r->listed, out, SPELL_SLOT_SIZE);
    return 1;
}
