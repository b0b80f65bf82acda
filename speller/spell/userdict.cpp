// User dictionaries: the IPusr dispatcher, hashing, growth with spill files,
// listing and wildcard search.
//
// Memory of size M holds: a slot array of S 32-bit pool offsets (-1 empty,
// -2 deleted), S check bytes, and a pool of entries. Pool entry: flag byte
// (0x80 in use, 0x40 change entry, 0x20 replacement follows, low 5 bits the
// language, 0 = every language), the word (each letter whose capitalisation
// counts followed by the case marker), NUL, then the replacement and NUL.
#include "userdict.h"

#include <new>
#include <cstring>

#include "filecover.h"

// Keeps word lists in one packed pool and finds words in it through a hash index of pool offsets,
// so the index can be dropped and rebuilt from the pool. IPusr copies the caller's record, checks
// length, language and open state, runs one request and copies the record back, while the arrays
// stay in the header that the record points to. Look-up, adding and deleting share one case-blind
// hash and one probe sequence, and adding may first enlarge the arrays and index them again. A
// listing borrows the slot array as its ordered list, so those requests and wildcard searches are
// refused until the listing ends and the index is restored.
enum : uint8_t { PE_USED = 0x80, PE_CHANGE = 0x40, PE_REPL = 0x20, PE_LANG = 0x1F };
// Both marks are negative, so a slot value of 0 or more is a pool offset.
constexpr int32_t kEmpty = -1, kDeleted = -2;

// The pool has no gaps: entries lie end to end from 0 to poolUsed, which lets a walk by EntrySize
// reach each of them without the index.
struct UdHeader {
    uint32_t slotBytes, slots, poolSize, freePool, maxWords, maxProbes, mask;
    uint32_t wordCount, poolUsed;
    // While set, slot holds the entries in listing order and check no longer belongs to it, so
    // probing would give wrong results.
    bool listing;
    uint32_t listCount, listed;
    // Signed, because a backward listing ends by stepping to -1.
    int32_t cursor;
    char spillName[MAX_PATH];
    int32_t* slot;
    uint8_t* check;
    uint8_t* pool;
};

namespace {

// Array sizes derived from the memory size.
struct UdSizes {
    uint32_t slotBytes, slots, pool, maxProbes, maxWords, mask;
};

UdSizes SizesFor(int32_t memSize) {
    UdSizes z;
    // The memory is split 64 : 16 : 99 out of 179 into slots, check bytes and pool. For 2048 bytes
    // u is 366, which gives 732 slot bytes, 183 slots and a pool of 1132. At kUdMaxMemory u is
    // 32767, so the 16-bit cast loses nothing within the permitted sizes.
    uint32_t u = static_cast<uint16_t>((static_cast<uint32_t>(memSize) * 32) / 179);
    z.slotBytes = 2 * u;
    z.slots = u / 2;
    z.pool = (static_cast<uint32_t>(memSize) * 99) / 179;
    // Grows with the table but stays between 10 and 32; 2048 bytes give 366 / 64 + 10 = 15 probes.
    z.maxProbes = u / 64 + 10 < 32 ? u / 64 + 10 : 32;
    // Leaves at least a quarter of the slots free, which keeps probe sequences short; 183 slots
    // take 135 words.
    z.maxWords = (z.slots / 4) * 3;
    uint32_t p = 1;
    while (p * 2 <= z.slots) p *= 2;
    // The mask covers the slots but stays below twice their number, so one subtraction brings a
    // masked value into range. With 183 slots p is 128 and the mask 255; a masked 200 becomes slot
    // 17.
    z.mask = 2 * p - 1;
    return z;
}

// The word of a pool entry without its markers; returns its length.
int PlainWord(const uint8_t* stored, uint8_t marker, char* out, uint32_t* markers) {
    int n = 0;
    if (markers) markers[0] = markers[1] = 0;
    for (const uint8_t* p = stored; *p; ++p) {
        if (*p == marker) {
            // A marker belongs to the letter before it, hence n - 1; one with no letter before it
            // is dropped without a mark.
            if (markers && n > 0) MaskSet(markers, n - 1);
            continue;
        }
        // Letters beyond kMaxWord are cut off, so out needs kMaxWord + 1 bytes.
        if (n < kMaxWord) out[n++] = static_cast<char>(*p);
    }
    out[n] = 0;
    return n;
}

bool SameIgnoringCase(const char* a, const char* b, int len, const uint32_t* att) {
    for (int i = 0; i < len; ++i)
        if (ToLower(att, a[i]) != ToLower(att, b[i])) return false;
    return true;
}

int CompareIgnoringCase(const char* a, const char* b, const uint32_t* att) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(ToLower(att, *a));
        unsigned char y = static_cast<unsigned char>(ToLower(att, *b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

uint32_t EntrySize(const uint8_t* e) {
    uint32_t n = 1 + static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(e + 1))) + 1;
    // n already points past the word's NUL here, so it serves as the offset of the replacement.
    if (e[0] & PE_REPL) n += static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(e + n))) + 1;
    return n;
}

void HashOf(const char* word, int len, const uint32_t* att, unsigned* h, unsigned* x) {
    char low[kMaxWord + 1];
    // Hashing the lower-case form puts all capitalisations of a word on the same probe sequence,
    // where Lookup can collect them together. The length must not exceed kMaxWord.
    for (int i = 0; i < len; ++i) low[i] = ToLower(att, word[i]);
    SLfun(low, len, h, x);
}

// Visits the probe sequence of a hash: visit(slot) returns true to stop.
// *freeSlot receives the first empty or deleted slot seen (-1 none).
template <typename Visit>
void Probe(const UdHeader* d, unsigned h, unsigned x, int32_t* freeSlot, Visit visit) {
    uint32_t slot = (x & 0x7FFF) & d->mask;
    if (slot >= d->slots) slot -= d->slots;
    uint8_t chk = static_cast<uint8_t>(h & 0xFF);
    // May wrap below zero, which is harmless in unsigned arithmetic because the first pass adds 2
    // * chk before use. The steps are 3 + chk, 3 + 3 * chk and so on; a check byte of 5 gives 8,
    // 18, 28.
    uint32_t step = 3u - chk;
    *freeSlot = -1;
    for (uint32_t i = 0; i < d->maxProbes; ++i) {
        int32_t v = d->slot[slot];
        // An empty slot ends the search, since an insertion takes the first free slot and so puts
        // nothing beyond an empty one. A deleted slot can be reused but must not end the search,
        // as entries may have been placed past it.
        if (v == kEmpty) {
            if (*freeSlot < 0) *freeSlot = static_cast<int32_t>(slot);
            return;
        }
        if (v == kDeleted) {
            if (*freeSlot < 0) *freeSlot = static_cast<int32_t>(slot);
        } else if (d->check[slot] == chk && visit(slot)) {
            return;
        }
        step += 2u * chk;
        uint32_t next = (slot + step) & d->mask;
        if (next >= d->slots) next -= d->slots;
        // A step that masks to no movement would test the same slot again, so move to a neighbour
        // instead.
        if (next == slot) next = slot ? slot - 1 : 1;
        slot = next;
    }
}

// Puts every pool entry back into an emptied slot array.
void Rebuild(UdHeader* d, uint8_t marker, const uint32_t* att) {
    // This also clears the deleted marks. The check bytes can stay, because they are read only for
    // slots that hold an offset.
    for (uint32_t i = 0; i < d->slots; ++i) d->slot[i] = kEmpty;
    for (uint32_t off = 0; off < d->poolUsed; off += EntrySize(d->pool + off)) {
        char plain[kMaxWord + 1];
        int n = PlainWord(d->pool + off + 1, marker, plain, nullptr);
        unsigned h, x;
        HashOf(plain, n, att, &h, &x);
        int32_t at;
        // The visitor accepts nothing, so the probe runs on to the end and yields the first free
        // slot; the pool already holds the entries, so no comparison is needed.
        Probe(d, h, x, &at, [](uint32_t) { return false; });
        if (at >= 0) {
            d->slot[at] = static_cast<int32_t>(off);
            d->check[at] = static_cast<uint8_t>(h & 0xFF);
        }
    }
}

void Refresh(UserDictRequest* r) {
    UdHeader* d = r->header;
    r->wordCount = static_cast<int32_t>(d->wordCount);
    // The count is clamped so that the unsigned difference cannot wrap.
    r->freePlaces = static_cast<int32_t>(d->maxWords - (d->wordCount < d->maxWords ? d->wordCount : d->maxWords));
    r->freePool = static_cast<int32_t>(d->poolSize - d->poolUsed);
}

// Reallocates one array to `size` bytes keeping its contents; when memory is
// short the old array goes to a spill file while the new one is allocated.
// 0, UDD_NO_GROWTH (old contents kept) or UDD_LOST.
template <typename T>
int32_t Regrow(T** array, uint32_t oldBytes, uint32_t newBytes, const char* prefix) {
    // Try first with both arrays in memory; the disk is used only when that fails. newBytes must
    // not be below oldBytes, or the size of the cleared tail would wrap.
    uint8_t* fresh = new (std::nothrow) uint8_t[newBytes];
    if (!fresh) {
        char name[MAX_PATH];
        // Nothing has been released yet, so a failed write leaves the old array in use.
        if (UdSpillWrite(prefix, *array, oldBytes, name)) return UDD_NO_GROWTH;
        delete[] reinterpret_cast<uint8_t*>(*array);
        *array = nullptr;
        fresh = new (std::nothrow) uint8_t[newBytes];
        // If even now the larger block cannot be had, ask for one of the old size, so that the
        // contents can at least come back from the file.
        uint8_t* back = fresh ? fresh : new (std::nothrow) uint8_t[oldBytes];
        if (!back || UdSpillRead(name, back, oldBytes)) {
            delete[] back;
            return UDD_LOST;
        }
        if (!fresh) {
            *array = reinterpret_cast<T*>(back);
            return UDD_NO_GROWTH;
        }
    } else {
        memcpy(fresh, *array, oldBytes);
        delete[] reinterpret_cast<uint8_t*>(*array);
    }
    memset(fresh + oldBytes, 0, newBytes - oldBytes);
    *array = reinterpret_cast<T*>(fresh);
    return 0;
}

int32_t Grow(UserDictRequest* r) {
    UdHeader* d = r->header;
    int32_t step = r->growth ? r->growth : 2048;
    int32_t size = r->memSize + step;
    // Rejects a negative step as well as a size over the limit.
    if (size <= r->memSize || size > kUdMaxMemory) return UDD_NO_GROWTH;
    UdSizes z = SizesFor(size);
    if (int32_t bad = Regrow(&d->slot, d->slotBytes, z.slotBytes, r->spillPrefix)) return bad;
    d->slotBytes = z.slotBytes;
    if (int32_t bad = Regrow(&d->check, d->slots, z.slots, r->spillPrefix)) return bad;
    if (int32_t bad = Regrow(&d->pool, d->poolSize, z.pool, r->spillPrefix)) return bad;
    // The counts and the mask change only after all three arrays have grown. If a later array
    // fails, the old geometry still applies and the index stays valid, even where an array is
    // already larger.
    d->slots = z.slots;
    d->poolSize = z.pool;
    d->maxWords = z.maxWords;
    d->maxProbes = z.maxProbes;
    d->mask = z.mask;
    r->memSize = size;
    // Pool offsets survive the growth, but the new slot count and mask change the probe sequences,
    // so each word has to be placed again.
    Rebuild(d, r->caseMarker, r->att);
    return 0;
}

int32_t Open(UserDictRequest* r) {
    if (r->header || r->memSize < kUdMinMemory || r->memSize > kUdMaxMemory) return UDD_NOT_OPEN;
    UdSizes z = SizesFor(r->memSize);
    UdHeader* d = new (std::nothrow) UdHeader();
    if (!d) return UDD_NO_GROWTH;
    d->slot = reinterpret_cast<int32_t*>(new (std::nothrow) uint8_t[z.slotBytes]);
    d->check = new (std::nothrow) uint8_t[z.slots]();
    d->pool = new (std::nothrow) uint8_t[z.pool]();
    // Deleting a null pointer does nothing, so one clean-up serves whichever allocation failed.
    if (!d->slot || !d->check || !d->pool) {
        delete[] reinterpret_cast<uint8_t*>(d->slot);
        delete[] d->check;
        delete[] d->pool;
        delete d;
        return UDD_NO_GROWTH;
    }
    d->slotBytes = z.slotBytes;
    d->slots = z.slots;
    d->poolSize = d->freePool = z.pool;
    d->maxWords = z.maxWords;
    d->maxProbes = z.maxProbes;
    d->mask = z.mask;
    for (uint32_t i = 0; i < d->slots; ++i) d->slot[i] = kEmpty;
    r->header = d;
    r->open = 1;
    if (!r->caseMarker) r->caseMarker = CH_SOFT_HYPHEN;
    if (!r->growth) r->growth = 2048;
    Refresh(r);
    return 0;
}

void Close(UserDictRequest* r) {
    if (UdHeader* d = r->header) {
        delete[] reinterpret_cast<uint8_t*>(d->slot);
        delete[] d->check;
        delete[] d->pool;
        delete d;
    }
    r->header = nullptr;
    r->open = 0;
}

// Looks the word up, filling the matches; the slot of the exact match (or of
// the first match) into *found, -1 none.
void Lookup(UserDictRequest* r, const char* word, int len, int language, int32_t* found, int32_t* freeSlot) {
    UdHeader* d = r->header;
    const uint32_t* att = r->att;
    uint32_t mask[2];
    // Needs at least one letter; the callers reject an empty word beforehand.
    int cls = SLcap(word, 0, len - 1, mask, att);
    unsigned h, x;
    HashOf(word, len, att, &h, &x);
    r->matchCount = 0;
    r->exact = -1;
    *found = -1;
    int replUsed = 0;
    // Set by an entry whose capitals differ from the word's at marked letters only. With "USA"
    // stored and all three letters marked, "usa" raises it; with only the U marked it does not,
    // since S and A differ as well.
    bool conflict = false;
    Probe(d, h, x, freeSlot, [&](uint32_t slot) {
        const uint8_t* e = d->pool + d->slot[slot];
        int lang = e[0] & PE_LANG;
        // Entries of language 0 match whatever language is asked for.
        if (lang && lang != language) return false;
        char plain[kMaxWord + 1];
        uint32_t markers[2];
        int n = PlainWord(e + 1, r->caseMarker, plain, markers);
        if (n != len || !SameIgnoringCase(plain, word, len, att)) return false;
        // Returning true stops the probe once the match table is full; the other returns let it
        // run on to gather further capitalisations.
        if (r->matchCount >= kUdMaxMatches) return true;
        UdMatch& m = r->matches[r->matchCount];
        m.cls = static_cast<uint8_t>(SLcap(plain, 0, n - 1, m.mask, att));
        m.markers[0] = markers[0];
        m.markers[1] = markers[1];
        m.change = (e[0] & PE_CHANGE) != 0;
        m.language = static_cast<uint8_t>(lang);
        m.replOffset = -1;
        if (e[0] & PE_REPL) {
            const char* repl = reinterpret_cast<const char*>(e + 1 + strlen(reinterpret_cast<const char*>(e + 1)) + 1);
            int rl = static_cast<int>(strlen(repl));
            // A replacement that no longer fits the area is left out, and the match keeps
            // replOffset -1.
            if (replUsed + rl + 1 <= kUdReplArea) {
                memcpy(r->replArea + replUsed, repl, rl + 1);
                m.replOffset = static_cast<int16_t>(replUsed);
                replUsed += rl + 1;
            }
        }
        bool sameCase = m.cls == cls && m.mask[0] == mask[0] && m.mask[1] == mask[1];
        // An entry without markers covers any word; otherwise each capital of the word must stand
        // at a marked letter for the match to be exact.
        bool covered = (!markers[0] && !markers[1]) ||
                       ((markers[0] & mask[0]) == mask[0] && (markers[1] & mask[1]) == mask[1]);
        // The first match stands in until an exact one replaces it, so Delete may remove an entry
        // in another capitalisation when no exact one exists.
        if (*found < 0) *found = static_cast<int32_t>(slot);
        // Only capitals the entry requires tell it apart from the word.
        if (!sameCase && (markers[0] || markers[1]) && !((mask[0] ^ m.mask[0]) & ~markers[0]) &&
            !((mask[1] ^ m.mask[1]) & ~markers[1]))
            conflict = true;
        if (sameCase && covered && r->exact < 0) {
            r->exact = r->matchCount;
            *found = static_cast<int32_t>(slot);
        }
        ++r->matchCount;
        return false;
    });
    r->caseConflict = conflict && r->exact < 0;
}

int32_t Add(UserDictRequest* r, const char* word, int len, int language) {
    UdHeader* d = r->header;
    if (d->listing) return UDD_LISTING;
    if (len < 1 || len > kMaxWord) return UDD_BAD_LENGTH;
    // Room for the flag byte, a word with a marker after each letter, its NUL, and a replacement
    // of full length with its NUL.
    uint8_t entry[1 + 2 * kMaxWord + 1 + kMaxWord + 1];
    uint32_t n = 0;
    int replLen = static_cast<int>(strnlen(r->replacement, kMaxWord));
    entry[n++] = static_cast<uint8_t>(PE_USED | (r->changeNext ? PE_CHANGE : 0) |
                                      (replLen ? PE_REPL : 0) | (language & PE_LANG));
    for (int i = 0; i < len; ++i) {
        entry[n++] = static_cast<uint8_t>(word[i]);
        if (MaskHas(r->caseMask, i) && IsLetter(r->att, word[i])) entry[n++] = r->caseMarker;
    }
    entry[n++] = 0;
    if (replLen) {
        memcpy(entry + n, r->replacement, replLen);
        n += replLen;
        entry[n++] = 0;
    }
    // Growing comes before the look-up because Grow rebuilds the index, and a slot number found
    // earlier would then be stale. It can therefore happen even when the word proves to be
    // present.
    if (d->wordCount >= d->maxWords || d->poolUsed + n + 2 > d->poolSize) {
        if (int32_t bad = Grow(r)) return bad;
        d = r->header;
    }
    int32_t found, freeSlot;
    Lookup(r, word, len, language, &found, &freeSlot);
    // Only an exact match blocks the addition; other capitalisations may stand beside it until
    // there are kUdMaxMatches entries.
    if (r->exact >= 0) return UDD_PRESENT;
    if (r->matchCount >= kUdMaxMatches) return UDD_TOO_MANY;
    if (freeSlot < 0) {
        // The probe sequence is full: grow, which spreads the entries anew.
        if (int32_t bad = Grow(r)) return bad;
        d = r->header;
        Lookup(r, word, len, language, &found, &freeSlot);
        if (freeSlot < 0) return UDD_NO_GROWTH;
    }
    unsigned h, x;
    HashOf(word, len, r->att, &h, &x);
    memcpy(d->pool + d->poolUsed, entry, n);
    d->slot[freeSlot] = static_cast<int32_t>(d->poolUsed);
    d->check[freeSlot] = static_cast<uint8_t>(h & 0xFF);
    d->poolUsed += n;
    ++d->wordCount;
    return UDD_ADDED;
}

int32_t Delete(UserDictRequest* r, const char* word, int len, int language) {
    UdHeader* d = r->header;
    if (d->listing) return UDD_LISTING;
    int32_t found, freeSlot;
    Lookup(r, word, len, language, &found, &freeSlot);
    if (found < 0) return UDD_DELETE_MISSING;
    uint32_t off = static_cast<uint32_t>(d->slot[found]);
    // Read the size before the move below overwrites the entry.
    uint32_t size = EntrySize(d->pool + off);
    // Closes the gap to keep the pool contiguous; offsets behind it then drop by the same amount.
    // If a 12-byte entry at 8 goes, the entry at 20 moves to 8 and its slot follows.
    memmove(d->pool + off, d->pool + off + size, d->poolUsed - off - size);
    d->poolUsed -= size;
    memset(d->pool + d->poolUsed, 0, size);
    for (uint32_t i = 0; i < d->slots; ++i)
        if (d->slot[i] >= 0 && static_cast<uint32_t>(d->slot[i]) > off) d->slot[i] -= static_cast<int32_t>(size);
    // Marked deleted rather than empty, so that searches still pass this slot to entries placed
    // further along.
    d->slot[found] = kDeleted;
    --d->wordCount;
    return UDD_SEARCHED;
}

int32_t ListStart(UserDictRequest* r) {
    UdHeader* d = r->header;
    if (d->listing) return UDD_LISTING;
    if (r->limit < 0 || static_cast<uint32_t>(r->limit) > d->wordCount) return UDD_LIST_SETUP;
    // Compact the slots to the entries in pool order, then sort when asked.
    uint32_t n = 0;
    for (uint32_t off = 0; off < d->poolUsed; off += EntrySize(d->pool + off)) d->slot[n++] = static_cast<int32_t>(off);
    for (uint32_t i = n; i < d->slots; ++i) d->slot[i] = kEmpty;
    // A Shell sort that exchanges offsets and leaves the pool as it is, so Rebuild can restore the
    // index afterwards. For five entries the gaps are 2 and 1.
    if (r->order == 's') {
        char a[kMaxWord + 1], b[kMaxWord + 1];
        for (uint32_t gap = n / 2; gap > 0; gap /= 2)
            for (uint32_t i = gap; i < n; ++i)
                for (uint32_t j = i; j >= gap; j -= gap) {
                    PlainWord(d->pool + d->slot[j - gap] + 1, r->caseMarker, a, nullptr);
                    PlainWord(d->pool + d->slot[j] + 1, r->caseMarker, b, nullptr);
                    if (CompareIgnoringCase(a, b, r->att) <= 0) break;
                    int32_t t = d->slot[j];
                    d->slot[j] = d->slot[j - gap];
                    d->slot[j - gap] = t;
                }
    }
    d->listing = true;
    d->listCount = n;
    d->listed = 0;
    // With no entries a backward listing starts at -1 and a forward one at 0, and ListNext reports
    // both as done.
    d->cursor = r->direction == 'b' ? static_cast<int32_t>(n) - 1 : 0;
    return 0;
}

int32_t ListNext(UserDictRequest* r) {
    UdHeader* d = r->header;
    if (!d->listing) return UDD_NO_LISTING_NEXT;
    // Reaching the end does not close the listing; UD_LIST_END is still needed before look-ups
    // work again. The limit and the direction are read from the record at each call, so the client
    // must keep them unchanged in between.
    if (d->listed >= static_cast<uint32_t>(r->limit) || d->cursor < 0 ||
        static_cast<uint32_t>(d->cursor) >= d->listCount)
        return UDD_LIST_DONE;
    const uint8_t* e = d->pool + d->slot[d->cursor];
    int n = PlainWord(e + 1, r->caseMarker, r->listed, nullptr);
    r->listedRepl[0] = 0;
    if (e[0] & PE_REPL) {
        const char* repl = reinterpret_cast<const char*>(e + 1 + strlen(reinterpret_cast<const char*>(e + 1)) + 1);
        CopyBounded(r->listedRepl, sizeof r->listedRepl, repl);
    }
    r->listedChange = (e[0] & PE_CHANGE) != 0;
    r->listedLanguage = e[0] & PE_LANG;
    r->wordLen = n;
    d->cursor += r->direction == 'b' ? -1 : 1;
    ++d->listed;
    return 0;
}

// Pattern match with CH_ANY (one character) and CH_RUN (any run).
bool Wild(const char* pat, const char* word, const uint32_t* att) {
    for (; *pat; ++pat, ++word) {
        if (static_cast<unsigned char>(*pat) == CH_RUN) {
            // Tries the rest of the pattern at each remaining position, including the end of the
            // word, so a run may be empty. For "a", a run and "c" against "abc", the rest fails at
            // "bc" and matches at "c".
            for (const char* w = word;; ++w) {
                if (Wild(pat + 1, w, att)) return true;
                if (!*w) return false;
            }
        }
        // Tested after the run case, so that a trailing run still matches a word that has ended.
        if (!*word) return false;
        if (static_cast<unsigned char>(*pat) != CH_ANY && ToLower(att, *pat) != ToLower(att, *word)) return false;
    }
    return !*word;
}

int32_t Wildcard(UserDictRequest* r, const char* pattern, int language) {
    UdHeader* d = r->header;
    if (d->listing) return UDD_LISTING;
    int fixed = 0;
    bool run = false;
    for (const char* p = pattern; *p; ++p) {
        if (static_cast<unsigned char>(*p) == CH_RUN) run = true;
        else ++fixed;
    }
    // Without a run the word must have exactly the pattern's length; with one, the fixed
    // characters set only the minimum. This cheap test avoids many recursive matches.
    int maxLen = run ? kMaxWord : fixed;
    int used = 0, count = 0;
    // Walks the pool directly, as a pattern has no hash to probe with; results come in pool order.
    for (uint32_t off = 0; off < d->poolUsed && count < kUdMaxWild; off += EntrySize(d->pool + off)) {
        const uint8_t* e = d->pool + off;
        int lang = e[0] & PE_LANG;
        if ((lang && lang != language) || (e[0] & PE_CHANGE)) continue;
        char plain[kMaxWord + 1];
        int n = PlainWord(e + 1, r->caseMarker, plain, nullptr);
        if (n < fixed || n > maxLen || !Wild(pattern, plain, r->att)) continue;
        // The words are packed one after another, each with its NUL, into the area that look-ups
        // use for replacements, so they overwrite those of the last look-up. The first word that
        // does not fit ends the search.
        if (used + n + 1 > kUdReplArea) break;
        memcpy(r->replArea + used, plain, n + 1);
        used += n + 1;
        ++count;
    }
    r->matchCount = count;
    return count ? UDD_SEARCHED : UDD_NOT_FOUND;
}

}  // namespace

void SLfun(const char* low, int len, unsigned* h, unsigned* x) {
    if (len <= 0) {
        *h = *x = 0;
        return;
    }
    unsigned hv = static_cast<unsigned char>(low[0]), xv = hv;
    for (int i = 1; i < len; ++i) {
        // Computes (hv * 256 + letter) modulo 32749 without large products: 128 * 256 is 32768,
        // which leaves 19. For "ab", 97 becomes 97 * 256 + 98 = 24930. The sum stays below twice
        // the modulus, so one subtraction is enough.
        hv = (hv >> 7) * 19 + (hv & 0x7F) * 256 + static_cast<unsigned char>(low[i]);
        if (hv > 32748) hv -= 32749;
        xv ^= hv;
    }
    *h = hv;
    *x = xv;
}

int UdSpillWrite(const char* prefix, const void* data, uint32_t size, char* name) {
    // A fresh, exclusive file in the temporary folder, never a guessable name
    // in the current directory.
    char dir[MAX_PATH];
    if (prefix && prefix[0]) {
        if (SLpthcpy(dir, prefix, sizeof dir)) return 8;
    } else if (!GetTempPathA(sizeof dir, dir)) {
        return 8;
    }
    // With 0 as its number the call picks an unused name and creates the file, which is why the
    // open below truncates an existing file.
    if (!GetTempFileNameA(dir, "IP", 0, name)) return 8;
    HANDLE f = CreateFileA(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return 8;
    }
    DWORD put = 0;
    // A short write counts as failure, since the caller frees its only copy in memory after
    // success.
    BOOL ok = WriteFile(f, data, size, &put, nullptr) && put == size;
    // The handle must be closed before the delete, because the file was opened without sharing.
    CloseHandle(f);
    if (!ok) DeleteFileA(name);
    return ok ? 0 : 8;
}

int UdSpillRead(const char* name, void* data, uint32_t size) {
    HANDLE f;
    if (SLOpen("", name, &f, SLF_READ)) return 8;
    int32_t got = 0;
    int rc = SLRead(f, static_cast<int32_t>(size), data, &got);
    SLClose(f);
    // Once opened, the file goes whether or not the read worked, so a spill can be read back only
    // once.
    DeleteFileA(name);
    return rc || static_cast<uint32_t>(got) != size ? 8 : 0;
}

int IPusr(const char* word, int len, int language, UserDictRequest* record) {
    UserDictRequest r = *record;
    int32_t detail = 0;
    // The default table is stored in the record on return and serves later requests too.
    if (!r.att) r.att = SLLngToA(16);
    if (len < 0 || len > kMaxWord) {
        detail = UDD_BAD_LENGTH;
    } else if (language < 0 || language > 31 || !r.att) {
        detail = UDD_BAD_LANGUAGE;
    } else if (r.request == UD_OPEN) {
        detail = Open(&r);
    } else if (!r.header) {
        detail = UDD_NOT_OPEN;
    } else {
        char w[kMaxWord + 1];
        // Works on a terminated copy, so the caller's word needs no NUL of its own.
        memcpy(w, word ? word : "", len);
        w[len] = 0;
        int32_t found, freeSlot;
        switch (r.request) {
        case UD_LOOKUP:
            if (r.header->listing) detail = UDD_LISTING;
            else if (len < 1) detail = UDD_BAD_LENGTH;
            else {
                Lookup(&r, w, len, language, &found, &freeSlot);
                detail = !r.matchCount ? UDD_NOT_FOUND : r.caseConflict ? UDD_CASE_CONFLICT : UDD_SEARCHED;
            }
            break;
        case UD_ADD: detail = Add(&r, w, len, language); break;
        case UD_DELETE: detail = len < 1 ? UDD_BAD_LENGTH : Delete(&r, w, len, language); break;
        case UD_CLOSE: Close(&r); break;
        case UD_LIST_START: detail = ListStart(&r); break;
        case UD_LIST_END:
            if (!r.header->listing) detail = UDD_NO_LISTING_END;
            else {
                // The index is restored before the flag is cleared, since the flag is what keeps
                // look-ups off the listing order.
                Rebuild(r.header, r.caseMarker, r.att);
                r.header->listing = false;
            }
            break;
        case UD_LIST_NEXT: detail = ListNext(&r); break;
        case UD_WILDCARD: detail = Wildcard(&r, w, language); break;
        default: detail = UDD_UNKNOWN; break;
        }
        // After a close there is no header left to take the counts from.
        if (r.header) Refresh(&r);
    }
    // A case conflict counts as success, so callers that test only the result still go through the
    // matches. The end of a listing and a word not found return 8.
    bool ok = detail == 0 || detail == UDD_ADDED || detail == UDD_SEARCHED || detail == UDD_CASE_CONFLICT;
    r.detail = detail;
    r.result = ok ? 0 : 8;
    *record = r;
    return r.result;
}

void UdEndListing(ICBuff* icb, int slot) {
    UserDictRequest* r = icb->userDicts ? icb->userDicts[slot] : nullptr;
    if (!r || !r->header || !r->header->listing) return;
    // Lets verification go ahead while a client has a listing open; that client's next
    // UD_LIST_NEXT then gets UDD_NO_LISTING_NEXT.
    Rebuild(r->header, r->caseMarker, r->att);
    r->header->listing = false;
}
