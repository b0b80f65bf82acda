// The spelling engine: the control block the client allocates, the engine's own
// records, and the engine entry points the speller interface drives.
// Words inside the engine are in the internal character set (chars.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "chars.h"

// Engine results.
enum : int {
    RES_SUGGESTED = 2,    // replacement or correction in the suggestion area
    RES_CONDITIONAL = 3,  // found with a condition (hyphen parts, abbreviation without period)
    RES_UNCHECKED = 4,    // not checked, treated as correct
    RES_FAIL = 8,
    RES_FOUND = 10,
    RES_NOTFOUND = 11,
    RES_EXHAUSTED = 14,   // correction passes exhausted
    RES_WILDCARDS = 17,
};

// Requests in ICBuff::request.
enum : int32_t { REQ_OPEN = 1, REQ_CLOSE = 2, REQ_VERIFY = 3, REQ_CORRECT = 100 };

// Status word: open flag and the reasons an open failed.
enum : uint16_t {
    ST_LANGUAGE = 0x01, ST_NOFILE = 0x04, ST_MEMORY = 0x08, ST_HEADER = 0x10,
    ST_READ = 0x20, ST_SEEK = 0x40, ST_OPEN = 0x80, ST_MORPH = 0x1000, ST_NOATT = 0x4000,
};

// Warning word.
enum : uint16_t {
    WARN_MEDICAL = 0x01, WARN_VARIANT_C = 0x02, WARN_VARIANT_M = 0x04,
    WARN_VARIETY = 0x08, WARN_MANY_VARIETIES = 0x10, WARN_SECONDARY = 0x20,
};

// Verdict flags (ICBuff::flags).
enum : uint32_t {
    FL_CORRECTED = 0x04, FL_SOFTHYPHEN = 0x08, FL_ABBREV = 0x10, FL_EXCLUDED = 0x20,
    FL_AFTER_BELONGS = 0x40, FL_BEFORE_BELONGS = 0x80, FL_COMPOUND_SUGG = 0x200,
    FL_CAPS = 0x400, FL_NOT_OPEN = 0x800, FL_ORDINAL = 0x4000, FL_REPEATED = 0x8000,
    FL_WANTS_A = 0x10000, FL_WANTS_AN = 0x20000, FL_ACCENTED_CAPITAL = 0x1000000,
};

// Detail bits (ICBuff::detail).
enum : uint16_t {
    DT_TWO_ALTS = 0x01, DT_USER_REPL = 0x02, DT_SEAM = 0x04, DT_SOFT_HYPHENS = 0x08,
    DT_COMPOUND_SOFT = 0x10, DT_USER_FOUND = 0x20, DT_USER_REPL_AREA = 0x40,
    DT_ACRONYM = 0x80, DT_HYPHEN_PARTS = 0x100, DT_USER_PROPOSED = 0x200,
};

// Entry flags of a dictionary word (WorkRec::homFlags).
enum : uint16_t {
    EF_NEEDS_PERIOD = 0x01, EF_APOSTROPHE = 0x02, EF_04 = 0x04, EF_08 = 0x08,
    EF_10 = 0x10, EF_NOT_ALONE = 0x20, EF_ALT = 0x40, EF_80 = 0x80, EF_NOPOS = 0x400,
    EF_TAKES_AN = 0x1000,   // English: the article before it is "an"
    EF_NEGATION = 0x2000,   // Czech: "ne" before it is a word too
};

constexpr int kMaxWord = 64;
constexpr int kSuggArea = 240;
constexpr int kMaxOffsets = 20;
constexpr int kMaxHomographs = 3;
constexpr uint16_t kNoExpansion = 0xFFFF;

struct UserDictRequest;
struct EngineRec;
struct Settings;
struct WorkRec;

#pragma pack(push, 1)
// Paths the Finnish morphology library needs; allocated by OurInit.
struct MorphPaths {
    char modulePath[128];     // directory of the speller DLL
    char libraryName[129];    // "\fimorph.dll"
    char dictDir[128];        // dictionary directory with a trailing backslash
    char dataFile[643];       // "varenfi1.dc2"
};
static_assert(sizeof(MorphPaths) == 1028, "morphology path record");

// Control block: allocated and freed by the client (GetICBuffSize bytes), one
// per open engine. The layout inside the 1184 bytes is the engine's own.
struct ICBuff {
    int32_t request;             // REQ_*; advanced by the correction passes
    int32_t result;              // last engine result
    uint8_t language;            // engine language number (0: take it from the file)
    uint8_t softHyphenMarker;    // 3
    uint8_t trailingPeriod, trailingHyphen, leadingHyphen, trailingApos, leadingApos;
    uint8_t spare0;
    uint32_t dicVarieties;       // varieties the open file offers
    uint32_t secOffered;         // secondary varieties offered (0xC0 or 0)
    uint32_t variety;            // chosen variety
    uint32_t secVariety;         // chosen secondary variety
    char dicPath[128];           // directory\varenXX1.dic
    MorphPaths* morph;           // Finnish only, owned by the interface
    uint16_t status;             // ST_*
    uint16_t detail;             // DT_* of the last word
    uint32_t flags;              // FL_* of the last word
    uint16_t warning;            // WARN_*
    char prevWord[kMaxWord + 1]; // lower case, for the repeated-word check
    char leadPunct[11];          // punctuation before the word
    char trailPunct[11];         // punctuation after it
    char word[kMaxWord + 1];     // the preprocessed word
    uint16_t wordLen;
    char cliticPrefix[10];
    char cliticSuffix[10];
    uint32_t hyphenMask[2], slashMask[2], dashMask[2], ellipsisMask[2];
    uint16_t suggCount, secondCount;
    char suggText[kSuggArea];    // NUL-terminated words
    uint16_t suggOffsets[kMaxOffsets];
    char replacement[kMaxWord + 1]; // replacement of a user-dictionary entry
    UserDictRequest** userDicts; // 3 slots: main user dictionary, second, unused
    uint16_t cacheSize;          // word-cache bytes, 2048
    uint32_t softHyphenOption;
    uint32_t highlight[2];
    uint32_t refMask[2];         // capitalisation mask a user entry set for the word
    char filePrefix[128];        // prepended to dicPath; empty
    HANDLE file;                 // the open main dictionary
    EngineRec* engine;
    Settings* settings;
    WorkRec* work;
    void* compoundArea;
    uint8_t row;                 // the client's language row OurInit opened
    uint8_t reserved[280];
};
#pragma pack(pop)
static_assert(sizeof(ICBuff) == 1184, "control block size is part of the interface");

// Engine record: per-open state and the sections read from the file.
enum Section {
    SEC_FREQ, SEC_POOL, SEC_PAIRCODES, SEC_CODELENS, SEC_INDEX, SEC_QUADGRAM, SEC_CLITIC,
    SEC_LEFTFILTER, SEC_LINKING, SEC_LINKFLAGS, SEC_SEAMALTS, SEC_PAIRS, SEC_COMMON,
    SEC_PASSES, SEC_REPEATABLE, SEC_COUNT
};
struct MorphRequest;

struct EngineRec {
    uint8_t wordStatus;          // WS_* of the current word
    uint16_t start, end;         // the word inside the token
    uint8_t* section[SEC_COUNT];
    uint16_t sectionSize[SEC_COUNT];
    uint16_t freqCount;          // entries n of the frequent-word table (3n bytes)
    uint8_t* cache;              // word cache, cacheSize bytes
    uint16_t cacheMask;          // entries - 1
    uint32_t lastVariety, lastSecVariety;
    MorphRequest* morph;         // Finnish: request record exchanged with MORFO
    uint8_t* morphWork;          // its work area; last 4 bytes hold the library handle
    HMODULE morphLib;
    int (WINAPI* morfo)(MorphRequest*);
    uint8_t* expansion;          // every code's expansion, built at open
    uint32_t* expansionAt;       // per code: offset into expansion
    uint16_t* expansionLen;      // per code: length, kNoExpansion outside the format
    HANDLE mapping;              // read-only view of the file the blocks come from
    const uint8_t* view;
    uint32_t fileSize;
};
enum : uint8_t {
    WS_CACHED = 0x01, WS_CLITIC = 0x02, WS_SUGGESTED = 0x04, WS_COMPOUND = 0x08,
    WS_MORPH = 0x10, WS_IN_CACHE = 0x20, WS_IN_MAIN = 0x40, WS_IN_FREQ = 0x80,
};

// Settings: what the decoder needs of the open file.
struct Settings {
    bool open;
    uint16_t blockSize;
    uint16_t version;
    uint32_t dataOffset;         // 1024
    uint16_t blocks;
    uint8_t keyLen;              // index key length, 1-4
    uint16_t codeWidth;          // bits per code, 1-12
    uint16_t largestLiteral;     // codes 1..largestLiteral are pool strings
    uint8_t language;            // engine language
    bool english;                // "EN" file: variety and language bytes as in English
    const uint32_t* att;
    uint16_t longest;            // longest word in characters
    uint16_t maxCandidates;      // 3
    bool compoundRules;          // the file has a left-component filter
    bool clitics;                // the file has a clitic section
};

// A block's codes expanded, kept for the next look-up that needs the block,
// with its marks (BuildMarks) after the bytes.
struct DecodedBlock {
    int32_t block;               // -1 none
    uint8_t* bytes;
    int len, cap;
    int marksAt;                 // where the marks start in bytes
};
// Decoded blocks kept at most (direct-mapped by block number): every block of
// the larger Western dictionaries.
constexpr int kDecodedBlocks = 2048;
// Every kMarkEvery-th entry of a decoded block is marked with where it starts
// and the word before it, so a look-up scans only from the last mark before
// its word. Marks: a 16-bit count, the 16-bit offsets of the records, records
// of a 16-bit entry offset, a length byte and the word.
constexpr int kMarkEvery = 8;
// Bytes past its end that the expansion table and a block's work area have,
// so a short expansion is copied as one fixed-size piece.
constexpr int kExpansionSlack = 8;

// Work record: state of the word in hand.
struct WorkRec {
    int32_t request;
    int32_t block;               // decoded block number, -1 none
    uint8_t* blockBuf;           // the block as read
    uint8_t* stream;             // expansion work area (streamCap bytes)
    const uint8_t* current;      // the decoded block's bytes: streamLen of them
    int streamLen, streamCap;
    const uint8_t* marks;        // the decoded block's marks
    uint8_t* markBuf;            // marks of a block not kept (markCap bytes)
    int markCap;
    // Running text looks words up all over the dictionary: a block is
    // expanded once and kept while the engine is open.
    DecodedBlock* decoded;       // decodedSlots of them
    int decodedSlots;
    char (*firstWords)[kMaxWord + 1];  // first word of each block once read, so the
    uint8_t* firstKnown;               // choice between blocks reads no block twice
    uint16_t entryFlags;
    char words[8][kMaxWord + 1];
    uint16_t suggCount, secondCount, candLimit;
    uint8_t homClass[kMaxHomographs];
    uint32_t homMask[kMaxHomographs][2];
    uint16_t homFlags[kMaxHomographs];
    uint16_t homComp[kMaxHomographs];    // compound flags: link class << 8, obligatory
                                         // link 0x80, seam-alternative class << 2, seam code
    uint8_t homPos[kMaxHomographs];      // variety byte's position code (0x1F bits)
    uint8_t homClitic[kMaxHomographs];   // clitic class byte, files with a clitic section
    uint16_t homCount;
    uint8_t typedClass;
    uint32_t typedMask[2];
    uint32_t softMask[2];
    uint16_t workFlags;          // WF_*
    uint32_t variety, secVariety;
    uint32_t pflags;             // parse flags of the token
    int16_t seam;                // compound seam position, -1 none
    // Correction-pass state of the word: the next pass to run, the pass the
    // first suggestions set as the last (0: none yet), and whether a call
    // already returned on new suggestions.
    uint8_t corNext, corStop;
    bool corAdded;
};
enum : uint16_t { WF_APOSTROPHE = 0x01, WF_40 = 0x40, WF_UNACCENTED = 0x80 };

// Engine entry: runs ICBuff::request on the word (internal set, NUL-terminated,
// at most 64 bytes; empty: the stored word). Returns and stores the result.
int ICspl(const char* word, ICBuff* icb);

// Opens (request 1) and closes (request 2) the engine; 0 or RES_FAIL.
int ICint(ICBuff* icb);
int ICtrm(ICBuff* icb);

// Per-word setup of a verify or a first correction call; *skip tells whether
// the word was decided here.
int ICsplini(const char* word, ICBuff* icb, bool* skip);

// Verification pipeline (verify.cpp).
int ICpre(char* word, ICBuff* icb);
int ICprever(char* word, int pre, ICBuff* icb);
int ICverify(char* word, int len, ICBuff* icb);
int ICfndchk(char* word, ICBuff* icb);
int ICcapcod(char* word, ICBuff* icb);
// Unaccented capitals in the varieties that write capitals without accents:
// RES_FOUND when the dictionary knows an accented form of the first letter.
int ICcltuna(const char* word, int len, ICBuff* icb);

// Czech (czech.cpp): ICczli takes a trailing "-li" off the word into the
// clitic suffix; ICczneg gives the verdict of a word "ne" + a form whose entry
// carries the negation mark, else RES_NOTFOUND.
void ICczli(char* word, int* len, ICBuff* icb);
int ICczneg(char* word, int len, ICBuff* icb);

// Another spelling of a word not found (respell.cpp): Russian jo in secondary
// variety 0x40, Dutch without accents. Its verdict, or RES_NOTFOUND.
int ICrespell(char* word, int len, ICBuff* icb);
// Greek (greek.cpp): a word typed in capitals read with the accent and final
// sigma that capitals leave out. Its verdict, or RES_NOTFOUND.
int ICgrcaps(char* word, int len, ICBuff* icb);
void ICdblchk(ICBuff* icb);

// Main-dictionary lookup (lookup.cpp): RES_FOUND when some homograph of the
// word (ignoring case) is in the dictionary, else RES_NOTFOUND. The homographs
// are left in the work record for the capitalisation verdict.
int ICget(const char* word, int len, ICBuff* icb);

// Frequent-word table and word cache (frequent.cpp): the class of the entry
// when the word (lower case, typed class `cls`) is there, else -1; *flags
// receives the entry flags they keep (EF_TAKES_AN).
int FreqLookup(const ICBuff* icb, const char* low, int len, int cls, uint16_t* flags);
int CacheLookup(const ICBuff* icb, const char* low, int len, int cls, uint16_t* flags);
void CacheStore(ICBuff* icb, const char* low, int len, int cls, uint16_t flags);
void CacheClear(ICBuff* icb);

// Accent removal (accents.cpp). ICremacc mode 3 replaces every letter with an
// acute or grave accent by its base letter, mode 2 only the letter at the
// compound seam, and marks the word; SFremacc strips accents from capital
// vowels of a corrected word (Spanish keeps those with a diaeresis or tilde).
// Both return how many letters changed.
int ICremacc(char* word, int mode, ICBuff* icb);
int SFremacc(char* word, const uint32_t* att, int language);

// Suggestion area: appends a word; false when the area is full.
bool AddSuggestion(ICBuff* icb, const char* word);
void ClearSuggestions(ICBuff* icb);

// Correction passes that later dictionaries bring (suggestions, compounds,
// clitics); each runs only when the file has the sections it needs.
int ICcorrect(const char* word, ICBuff* icb);       // main-dictionary passes (suggest.cpp):
                                                    // 1 more passes remain, 0 done
int ICcompound(char* word, int len, ICBuff* icb);   // compound verifier (cmpverify.cpp)
int ICclitic(char* word, ICBuff* icb);              // clitic analysis (clitic.cpp)
