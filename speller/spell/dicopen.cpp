// Opening and closing the engine: the main dictionary's header and sections.
//
// Header (1024 bytes, 16-bit numbers big-endian): 0 'C'; 384 format 6;
// 387 engine language; 388 version (5 or 6); 392 block size; 394 block-size
// units before the first block; 405 "EN" and a variant letter; 478 variety
// mask (revision 146 on); 488-524 section sizes, key length (501), block count
// (502), longest word (504), code width (524); 700 header revision.
// The file is not trusted: every size the decoder relies on is checked here,
// so a damaged file fails the open instead of misleading the lookups.
#include <new>
#include <cstring>

#include "fimorph.h"
#include "filecover.h"
#include "compound.h"
#include "lookup.h"
#include "spell.h"

namespace {

// High byte first, so the bytes 0x01 0x92 give 402. The pool offsets in the pair-code table run
// the other way and are put together by hand in CheckCodes.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Header offsets of the section sizes, in the order the sections follow the blocks.
constexpr struct { Section sec; int off; } kSections[] = {
    {SEC_FREQ, 492}, {SEC_POOL, 518}, {SEC_PAIRCODES, 520}, {SEC_CODELENS, 522},
    {SEC_INDEX, 490}, {SEC_QUADGRAM, 512}, {SEC_CLITIC, 494}, {SEC_LEFTFILTER, 496},
    {SEC_LINKING, 498}, {SEC_LINKFLAGS, 508}, {SEC_SEAMALTS, 506}, {SEC_PAIRS, 510},
    {SEC_COMMON, 514}, {SEC_PASSES, 516}, {SEC_REPEATABLE, 488},
};

// n & (n - 1) clears the lowest set bit, which leaves nothing only when there was a single one.
// Zero would pass that test too, so it is ruled out first.
bool IsPowerOfTwo(unsigned n) { return n && !(n & (n - 1)); }

// Header checks that need no section: status bits, 0 when sound.
uint16_t CheckHeader(const uint8_t* h) {
    if (h[0] != 'C' || Be16(h + 384) != 6 || Be16(h + 388) < 5) return ST_HEADER;
    unsigned bsize = Be16(h + 392), units = Be16(h + 394), width = Be16(h + 524);
    unsigned key = h[501], blocks = Be16(h + 502), longest = Be16(h + 504);
    // The units before the first block must cover at least the 1024 header bytes. The product of
    // two 16-bit numbers fits in unsigned, so it cannot wrap past this check.
    if (bsize < 64 || bsize * units < 1024 || blocks == 0) return ST_HEADER;
    // Twelve bits is the widest code a pair entry can name, because CheckCodes unpacks two 12-bit
    // halves from three bytes.
    if (width < 2 || width > 12 || key < 1 || key > 4) return ST_HEADER;
    // The first-word table has rows of kMaxWord + 1 characters, so a longer word would not fit.
    if (longest < 1 || longest > kMaxWord) return ST_HEADER;
    // The index needs exactly four bytes for each block.
    if (Be16(h + 490) != 4u * blocks || Be16(h + 518) == 0) return ST_HEADER;
    // Both code tables must have an entry for every possible code: a width of 12 means 4096 codes,
    // so 8192 bytes of pair codes and 4096 of lengths.
    if (Be16(h + 520) != 2u << width || Be16(h + 522) != 1u << width) return ST_HEADER;
    unsigned freq = Be16(h + 492);
    // The frequency section may be absent. Otherwise it holds three-byte records, and their number
    // must be a power of two: 3072 bytes (1024 records) pass, 3000 bytes (1000 records) fail.
    if (freq && (freq % 3 || !IsPowerOfTwo(freq / 3))) return ST_HEADER;
    if (Be16(h + 510) % 8 || Be16(h + 516) % 13) return ST_HEADER;
    return 0;
}

// Code tables: literals must lie inside the pool, pairs name codes that exist.
bool CheckCodes(const EngineRec* e, unsigned width, uint16_t* largest) {
    const uint8_t* pc = e->section[SEC_PAIRCODES];
    const uint8_t* cl = e->section[SEC_CODELENS];
    // Entry 0 of the pair table holds the number of pair codes, high byte first. Literals take the
    // codes from 1 up and pairs the top ones: with width 9 and 200 pairs, 1 to 311 are literals
    // and 312 to 511 are pairs. The test below leaves room for code 0 and at least one literal.
    unsigned codes = 1u << width, pairs = Be16(pc);
    if (pairs + 2 > codes) return false;
    *largest = static_cast<uint16_t>(codes - pairs - 1);
    for (unsigned c = 1; c < codes; ++c) {
        if (c <= *largest) {
            // The pool offset is stored low byte first. A literal may end exactly at the pool's
            // end but not beyond it.
            unsigned off = pc[2 * c] | pc[2 * c + 1] << 8;
            if (off + cl[c] > e->sectionSize[SEC_POOL]) return false;
        } else {
            // A pair packs two 12-bit codes into its two table bytes and its length byte. Bytes
            // 0x34 0x12 with length 0x56 give first 0x123 and second 0x456. Code 0 is not a valid
            // half.
            unsigned first = pc[2 * c + 1] << 4 | pc[2 * c] >> 4;
            unsigned second = (pc[2 * c] & 0x0F) << 8 | cl[c];
            if (!first || !second || first >= codes || second >= codes) return false;
        }
    }
    return true;
}

bool CheckQuadgrams(const EngineRec* e) {
    unsigned size = e->sectionSize[SEC_QUADGRAM];
    if (!size) return true;
    // The section is optional, but when present it must hold the three leading 16-bit numbers read
    // below, and none of them may exceed its size.
    if (size < 6) return false;
    const uint8_t* q = e->section[SEC_QUADGRAM];
    return Be16(q) <= size && Be16(q + 2) <= size && Be16(q + 4) <= size;
}

// Reads the sections in file order; status bits of the failure, 0 when read.
uint16_t ReadSections(ICBuff* icb, const uint8_t* h) {
    EngineRec* e = icb->engine;
    // The sections start right after the last block. With a block size of 2048, one unit in front
    // and 100 blocks, that is 2048 * 101 = 206848.
    uint32_t at = static_cast<uint32_t>(Be16(h + 392)) * (Be16(h + 394) + Be16(h + 502));
    if (SLSeek(icb->file, static_cast<int32_t>(at), 0)) return ST_SEEK;
    // There is one seek and then consecutive reads, so the order of kSections must match the file.
    // An empty section gets no buffer and takes no bytes from the file.
    for (const auto& s : kSections) {
        uint16_t size = Be16(h + s.off);
        e->sectionSize[s.sec] = size;
        if (!size) continue;
        // One byte more, so the repeatable-word list is a string.
        e->section[s.sec] = new (std::nothrow) uint8_t[size + 1]();
        if (!e->section[s.sec]) return ST_MEMORY;
        int32_t got = 0;
        // A short read counts as a failure. The buffer already belongs to the engine record, so
        // ICtrm releases it.
        if (SLRead(icb->file, size, e->section[s.sec], &got) || got != size) return ST_READ;
    }
    return 0;
}

void DeriveVarieties(ICBuff* icb, const uint8_t* h) {
    int lang = icb->language;
    bool en = h[405] == 'E' && h[406] == 'N';
    // Older headers have no variety mask, so one is built from the variant letter and the
    // language: an English "M" file with language 1 gets 7 | 0x80 = 0x87.
    if (Be16(h + 700) < 146) {
        uint32_t v = 0;
        if (en && h[407] == 'M') v = 1 | 7;
        else if (en && h[407] == 'C') v = 6;
        if (lang == 6 || lang == 11 || lang == 12 || lang == 13) v |= 0xC0;
        else if (lang == 16) v |= 0xE0;
        else v |= 0x80;
        icb->dicVarieties = v;
    } else {
        icb->dicVarieties = Be16(h + 478);
    }
    icb->secOffered = (lang == 2 || lang == 5 || lang == 8) ? 0xC0 : 0;
    if (en && h[407] == 'M') icb->warning |= WARN_MEDICAL;
    if (en && (h[407] == 'M' || h[407] == 'C')) icb->warning |= WARN_VARIANT_C | WARN_VARIANT_M;
}

// Loads the Finnish morphology library named by the path record.
uint16_t OpenMorphology(ICBuff* icb) {
    EngineRec* e = icb->engine;
    // Each allocation and the library handle go straight into the engine record, so an early
    // return leaves them for ICtrm to release.
    e->morph = new (std::nothrow) MorphRequest();
    e->morphWork = new (std::nothrow) uint8_t[kMorphWorkSize]();
    if (!e->morph || !e->morphWork) return ST_MEMORY;
    const MorphPaths* p = icb->morph;
    memcpy(e->morph->dictDir, p->dictDir, sizeof e->morph->dictDir);
    e->morph->dictDir[sizeof e->morph->dictDir - 1] = 0;
    CopyBounded(e->morph->dataFile, sizeof e->morph->dataFile, p->dataFile);
    // Without a module path the library is found by its bare name.
    char lib[MAX_PATH];
    const char* name = p->modulePath[0] ? p->libraryName : p->libraryName + 1;
    if (SLfulfspec(p->modulePath, name, lib, sizeof lib)) return ST_MORPH;
    e->morphLib = LoadLibraryA(lib);
    if (!e->morphLib) return ST_MORPH;
    memcpy(e->morphWork + kMorphWorkSize - 4, &e->morphLib, 4);
    FARPROC entry = GetProcAddress(e->morphLib, "MORFO");
    static_assert(sizeof entry == sizeof e->morfo, "entry pointer");
    // The bytes are copied because GetProcAddress returns a generic function pointer type; the
    // assertion above makes sure both pointers have the same size.
    memcpy(&e->morfo, &entry, sizeof entry);
    if (!e->morfo) return ST_MORPH;
    // The open call reads its input from this record, so the request, character table and work
    // area must be set before it. A zero return means failure.
    e->morph->request = MORFO_OPEN;
    e->morph->att = icb->settings->att;
    e->morph->work = e->morphWork;
    if (!e->morfo(e->morph)) {
        e->morfo = nullptr;   // not open: closing must not call it
        return ST_MORPH;
    }
    return 0;
}

// Expands every code once, so decoding a block copies each code's bytes.
bool BuildExpansions(ICBuff* icb) {
    // Works in two passes: the first measures each code to size one shared buffer, the second
    // writes the bytes there. SFexpand must give the same lengths both times, or the offsets would
    // not match.
    EngineRec* e = icb->engine;
    const Settings* s = icb->settings;
    unsigned codes = 1u << s->codeWidth;
    e->expansionAt = new (std::nothrow) uint32_t[codes]();
    e->expansionLen = new (std::nothrow) uint16_t[codes]();
    if (!e->expansionAt || !e->expansionLen) return false;
    uint8_t piece[256];
    uint32_t total = 0;
    for (unsigned c = 1; c < codes; ++c) {
        int n = SFexpand(s, e, c, piece);
        // A code that cannot be expanded is marked and takes no space. Lengths 3, none and 2 give
        // offsets 0, 3 and 3 and a total of 5.
        e->expansionLen[c] = n < 0 ? kNoExpansion : static_cast<uint16_t>(n);
        if (n > 0) total += static_cast<uint32_t>(n);
    }
    e->expansion = new (std::nothrow) uint8_t[total + 1 + kExpansionSlack]();
    if (!e->expansion) return false;
    uint32_t at = 0;
    for (unsigned c = 1; c < codes; ++c) {
        e->expansionAt[c] = at;
        if (e->expansionLen[c] == kNoExpansion) continue;
        at += static_cast<uint32_t>(SFexpand(s, e, c, e->expansion + at));
    }
    return true;
}

// Blocks are read from a read-only view of the file when the system gives one:
// a file call per block costs far more than the block's decoding. Without a
// view the blocks are read with the file calls.
void MapBlocks(ICBuff* icb) {
    EngineRec* e = icb->engine;
    LARGE_INTEGER size;
    // A file of 2 GB or more is not mapped. Failure here sets no status, since the view is only a
    // faster way to the blocks.
    if (!GetFileSizeEx(icb->file, &size) || size.QuadPart > 0x7FFFFFFF) return;
    e->mapping = CreateFileMappingA(icb->file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!e->mapping) return;
    e->view = static_cast<const uint8_t*>(MapViewOfFile(e->mapping, FILE_MAP_READ, 0, 0, 0));
    // Without a view the mapping is of no use, so it is closed and cleared at once; view and
    // mapping are either both set or both null.
    if (!e->view) {
        CloseHandle(e->mapping);
        e->mapping = nullptr;
        return;
    }
    e->fileSize = static_cast<uint32_t>(size.QuadPart);
}

}  // namespace

// Each failure sets a status bit and returns with whatever was allocated still attached to icb.
// ICtrm copes with such a half-built state, so it must be called after a failed open as well.
int ICint(ICBuff* icb) {
    icb->file = INVALID_HANDLE_VALUE;
    if (SLOpen(icb->filePrefix, icb->dicPath, &icb->file, SLF_READ)) {
        icb->status |= ST_NOFILE;
        return RES_FAIL;
    }
    uint8_t h[1024];
    int32_t got = 0;
    if (SLRead(icb->file, sizeof h, h, &got) || got != static_cast<int32_t>(sizeof h)) {
        icb->status |= ST_READ;
        return RES_FAIL;
    }
    // The header is judged before anything is allocated, because buffer sizes, table sizes and
    // shifts further down are computed from it.
    if (uint16_t bad = CheckHeader(h)) {
        icb->status |= bad;
        return RES_FAIL;
    }
    // A caller's language of 0 takes over the file's. A file that names no language is accepted
    // for whichever one the caller set.
    if (icb->language == 0) icb->language = h[387];
    else if (h[387] && h[387] != icb->language) {
        icb->status |= ST_LANGUAGE;
        return RES_FAIL;
    }
    icb->engine = new (std::nothrow) EngineRec();
    icb->settings = new (std::nothrow) Settings();
    icb->work = new (std::nothrow) WorkRec();
    icb->compoundArea = new (std::nothrow) CompoundState();
    if (!icb->engine || !icb->settings || !icb->work || !icb->compoundArea) {
        icb->status |= ST_MEMORY;
        return RES_FAIL;
    }
    EngineRec* e = icb->engine;
    Settings* s = icb->settings;
    if (uint16_t bad = ReadSections(icb, h)) {
        icb->status |= bad;
        return RES_FAIL;
    }
    s->blockSize = Be16(h + 392);
    s->version = Be16(h + 388);
    s->dataOffset = 1024;
    s->blocks = Be16(h + 502);
    s->keyLen = h[501];
    s->codeWidth = Be16(h + 524);
    s->language = icb->language;
    s->english = h[405] == 'E' && h[406] == 'N';
    s->longest = Be16(h + 504);
    s->maxCandidates = 3;
    s->compoundRules = e->sectionSize[SEC_LEFTFILTER] != 0;
    s->clitics = e->sectionSize[SEC_CLITIC] != 0;
    // This has to follow ReadSections and come before BuildExpansions, which expands the codes by
    // way of the tables checked here.
    if (!CheckCodes(e, s->codeWidth, &s->largestLiteral) || !CheckQuadgrams(e)) {
        icb->status |= ST_HEADER;
        return RES_FAIL;
    }
    if (!BuildExpansions(icb)) {
        icb->status |= ST_MEMORY;
        return RES_FAIL;
    }
    e->freqCount = static_cast<uint16_t>(e->sectionSize[SEC_FREQ] / 3);
    DeriveVarieties(icb, h);

    unsigned cacheSize = icb->cacheSize ? icb->cacheSize : 2048;
    // An unsuitable cache size is replaced, not reported. The mask below works only for a power of
    // two: 2048 bytes make 512 four-byte slots and the mask 511.
    if (!IsPowerOfTwo(cacheSize) || cacheSize < 4) cacheSize = 2048;
    e->cache = new (std::nothrow) uint8_t[cacheSize]();
    e->cacheMask = static_cast<uint16_t>(cacheSize / 4 - 1);
    WorkRec* w = icb->work;
    w->blockBuf = new (std::nothrow) uint8_t[s->blockSize];
    w->streamCap = 16 * s->blockSize;
    w->stream = new (std::nothrow) uint8_t[w->streamCap + kExpansionSlack];
    // Entries take two bytes at least: a control byte and a terminator.
    w->markCap = 2 + (w->streamCap / (2 * kMarkEvery) + 1) * (2 + 3 + kMaxWord);
    // The capacity assumes the densest stream, made of two-byte entries, with a mark of the
    // largest size for every kMarkEvery of them and one to spare.
    w->markBuf = new (std::nothrow) uint8_t[w->markCap];
    w->decodedSlots = s->blocks < kDecodedBlocks ? s->blocks : kDecodedBlocks;
    w->decoded = new (std::nothrow) DecodedBlock[w->decodedSlots ? w->decodedSlots : 1]();
    w->firstWords = new (std::nothrow) char[s->blocks][kMaxWord + 1];
    w->firstKnown = new (std::nothrow) uint8_t[s->blocks]();
    if (!e->cache || !w->blockBuf || !w->stream || !w->markBuf || !w->decoded || !w->firstWords ||
        !w->firstKnown) {
        icb->status |= ST_MEMORY;
        return RES_FAIL;
    }
    icb->work->block = -1;
    icb->work->current = icb->work->stream;
    // Block numbers start at 0, so a zeroed slot would claim to hold block 0; -1 marks it as
    // empty.
    for (int i = 0; i < w->decodedSlots; ++i) w->decoded[i].block = -1;
    // The character table must be in place before OpenMorphology, which hands it to the library.
    s->att = SLLngToA(icb->language);
    if (!s->att) {
        icb->status |= ST_NOATT;
        return RES_FAIL;
    }
    ClearSuggestions(icb);
    if (icb->language == 14 && icb->morph) {
        if (uint16_t bad = OpenMorphology(icb)) {
            icb->status |= bad;
            return RES_FAIL;
        }
    }
    MapBlocks(icb);
    icb->softHyphenMarker = CH_SOFT_HYPHEN;
    // The open marks are set last, once every step that can fail has succeeded.
    icb->status |= ST_OPEN;
    s->open = true;
    return 0;
}

// Releases a full or partial open. The pointers are cleared and the file handle made invalid, so a
// second call finds nothing left to free.
int ICtrm(ICBuff* icb) {
    if (icb->settings) icb->settings->open = false;
    icb->status &= static_cast<uint16_t>(~ST_OPEN);
    if (icb->file && icb->file != INVALID_HANDLE_VALUE) SLClose(icb->file);
    icb->file = INVALID_HANDLE_VALUE;
    if (EngineRec* e = icb->engine) {
        for (uint8_t*& sec : e->section) {
            delete[] sec;
            sec = nullptr;
        }
        delete[] e->cache;
        delete[] e->expansion;
        delete[] e->expansionAt;
        delete[] e->expansionLen;
        // The view goes before its mapping. Windows keeps the mapped file alive by itself, so
        // closing the file handle earlier does no harm.
        if (e->view) UnmapViewOfFile(e->view);
        if (e->mapping) CloseHandle(e->mapping);
        if (e->morphLib) {
            // The library gets its close request only if its open succeeded. The call needs the
            // library loaded and the request and work area intact, so all three are released
            // afterwards.
            if (e->morfo) {
                e->morph->request = MORFO_CLOSE;
                e->morfo(e->morph);
            }
            FreeLibrary(e->morphLib);
        }
        delete e->morph;
        delete[] e->morphWork;
        delete e;
    }
    if (icb->work) {
        delete[] icb->work->blockBuf;
        delete[] icb->work->stream;
        // The slots own their decoded bytes, which must be freed before the array that points to
        // them. The array is null when the open failed early.
        if (icb->work->decoded)
            for (int i = 0; i < icb->work->decodedSlots; ++i) delete[] icb->work->decoded[i].bytes;
        delete[] icb->work->decoded;
        delete[] icb->work->markBuf;
        delete[] icb->work->firstWords;
        delete[] icb->work->firstKnown;
    }
    delete icb->work;
    // The area is held through a pointer of another type, and the cast lets delete work on the
    // type that was allocated.
    delete static_cast<CompoundState*>(icb->compoundArea);
    icb->compoundArea = nullptr;
    delete icb->settings;
    icb->engine = nullptr;
    icb->work = nullptr;
    icb->settings = nullptr;
    return 0;
}
