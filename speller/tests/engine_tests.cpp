// Internal tests of the spelling engine: character support, hashing, index
// search and decoding, user dictionaries, and the engine's open and verdicts
// on the compiled English dictionary.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chars.h"
#include "lookup.h"
#include "spell.h"
#include "suggest.h"
#include "userdict.h"

namespace {

// Takes the folder of the compiled dictionaries from the environment. An unset variable gives an
// empty string, because std::string must not be built from a null pointer. Paths then start at the
// root of the current drive, so a test that opens a dictionary needs the variable set.
std::string DicDir() {
    const char* d = getenv("OMBRA_DIC_DIR");
    return d ? d : "";
}

// Reads a file into memory in one call. A file that cannot be opened gives an empty vector and no
// error, so a caller that patches bytes at fixed offsets has to know that the data is long enough
// first.
std::vector<char> ReadWhole(const std::string& path) {
    std::vector<char> data;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return data;
    data.resize(GetFileSize(f, nullptr));
    DWORD got = 0;
    ReadFile(f, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
    CloseHandle(f);
    // Cuts the buffer to what ReadFile delivered. The count starts at 0, so a failed read also
    // ends as an empty vector and not as a block of zero bytes.
    data.resize(got);
    return data;
}

// --- character support --------------------------------------------------

TEST(Chars, WesternConversionIsAnInvolutionAndLanguageFourHasNone) {
    // Both calls go in the same direction, to the internal set. Getting the first byte back for
    // all 128 upper values proves that the table is its own inverse, which is why no separate
    // CNV_TO_CLIENT check is needed for the western languages.
    for (int c = 0x80; c < 0x100; ++c) {
        char a = static_cast<char>(c), b, back;
        ASSERT_EQ(0, SLchcnv(&a, 1, &b, CNV_TO_INTERNAL, 16));
        ASSERT_EQ(0, SLchcnv(&b, 1, &back, CNV_TO_INTERNAL, 16));
        EXPECT_EQ(a, back) << c;
    }
    char oe = static_cast<char>(0x8C), out = 'x';
    SLchcnv(&oe, 1, &out, CNV_TO_INTERNAL, 0);
    EXPECT_EQ(static_cast<char>(0xD7), out) << "the OE ligature moves to the capitals";
    out = 'x';
    // Language 4 has no conversion: the call reports 8 and leaves the output as it was. The 'x'
    // stored beforehand makes an unwanted write visible.
    EXPECT_EQ(8, SLchcnv(&oe, 1, &out, CNV_TO_INTERNAL, 4));
    EXPECT_EQ('x', out);
}

TEST(Chars, CzechRussianAndGreekTablesAreInversePairs) {
    // Here the way back uses CNV_TO_CLIENT, since these languages have one table for each
    // direction. If two client bytes shared an internal byte, only one of them could come back
    // unchanged, so the loop also proves that no two upper bytes collide.
    for (int lang : {1, 2, LNG_GREEK})
        for (int c = 0x80; c < 0x100; ++c) {
            char a = static_cast<char>(c), b, back;
            SLchcnv(&a, 1, &b, CNV_TO_INTERNAL, lang);
            SLchcnv(&b, 1, &back, CNV_TO_CLIENT, lang);
            EXPECT_EQ(a, back) << lang << " " << c;
        }
}

// Pins whole attribute words, so a shifted or reordered table shows at once. The pairs 'A'/'a' and
// 0xC9/0xE9 differ in the same two bits: the capital has 0x40000000 where the small letter has
// 0x20000000, and the rest of the word is equal (0x50080000 against 0x30080000).
TEST(Chars, TellingRowsOfTheWesternTable) {
    const uint32_t* t = SLLngToA(16);
    EXPECT_EQ(0x50080000u, t['A']);
    EXPECT_EQ(0x30080000u, t['a']);
    EXPECT_EQ(0xA0000000u, t['h']);
    EXPECT_EQ(0x30080800u, t['e']);
    EXPECT_EQ(0x01A00610u, t['.']);
    EXPECT_EQ(0x01602630u, t['\'']);
    EXPECT_EQ(0x54000000u, t[0xC9]);
    EXPECT_EQ(0x34000000u, t[0xE9]);
    EXPECT_EQ(0x30020000u, t[0xE0]);
    EXPECT_EQ(0x00000040u, t[0xDF]);
    // A language without an attribute table gives a null pointer, both inside the range of known
    // languages (4) and beyond it (18). Code that picks a table by language has to check before it
    // indexes.
    EXPECT_EQ(nullptr, SLLngToA(4));
    EXPECT_EQ(nullptr, SLLngToA(18));
}

// The Greek tables against the system's own code page 1253: every letter that
// has a small form in the code page is a capital whose small letter sits 0x20
// above, and no other byte is; letters are letters, signs are not.
TEST(Chars, GreekCasePairsAreThoseOfCodePage1253) {
    const uint32_t* att = SLLngToA(LNG_GREEK);
    ASSERT_NE(nullptr, att);
    // Maps a client byte to the internal set, because the attribute table is indexed by internal
    // bytes. The result is made unsigned so that bytes from 0x80 up index the table forward and do
    // not become negative.
    auto internal = [](unsigned char b) {
        char in = static_cast<char>(b), out;
        SLchcnv(&in, 1, &out, CNV_TO_INTERNAL, LNG_GREEK);
        return static_cast<unsigned char>(out);
    };
    int capitals = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        wchar_t w = 0, low = 0;
        // Bytes to which code page 1253 assigns no character fail under MB_ERR_INVALID_CHARS and
        // are skipped, as the system has no opinion to compare the table with.
        if (MultiByteToWideChar(1253, MB_ERR_INVALID_CHARS, &in, 1, &w, 1) != 1) continue;
        low = w;
        CharLowerBuffW(&low, 1);
        char back = 0;
        BOOL lossy = FALSE;
        // A byte counts as a capital only if its small form is another character and that
        // character exists in the code page. WideCharToMultiByte would otherwise put in a default
        // character and still return 1, so the lossy flag has to be tested as well.
        bool pair = low != w && WideCharToMultiByte(1253, 0, &low, 1, &back, 1, nullptr, &lossy) == 1 && !lossy;
        unsigned char c = internal(static_cast<unsigned char>(b));
        EXPECT_EQ(pair, (att[c] & AT_CAPITAL) != 0) << std::hex << b;
        if (pair) {
            ++capitals;
            // The distance is measured after conversion because the client set does not keep it.
            // The capital alpha with tonos is 0xA2 and its small letter 0xDC in code page 1253,
            // not 0x20 apart; the internal order puts such pairs at the fixed distance.
            EXPECT_EQ(c + 0x20, internal(static_cast<unsigned char>(back))) << std::hex << b;
        }
        EXPECT_EQ(IsCharAlphaW(w) != 0, IsLetter(att, static_cast<char>(c))) << std::hex << b;
    }
    // The sum is 24 plain capitals (0xC1 to 0xD9 is 25 places, less the empty one), 2 with
    // diaeresis and 7 with tonos. The count guards against a loop that skips everything and so
    // passes without comparing a pair.
    EXPECT_EQ(33, capitals) << "Α-Ω but the empty 0xD2, Ϊ Ϋ, and seven capitals with tonos";
}

TEST(Chars, GreekAccentsAndCapitalsAsCapitalsWriteThem) {
    // Converts a whole literal from the client set, using one buffer as source and target. Words
    // and expected results go through the same conversion, so the comparisons below take place in
    // the internal set that SLrecap and SLbase work on.
    auto in = [](const char* client) {
        std::string s(client);
        SLchcnv(&s[0], static_cast<int>(s.size()), &s[0], CNV_TO_INTERNAL, LNG_GREEK);
        return s;
    };
    const uint32_t* att = SLLngToA(LNG_GREEK);
    // λόγος, πρωτεΐνη, Άλλα in capitals: no tonos, the final sigma a sigma, the diaeresis kept
    struct { const char* word; const char* capitals; } cases[] = {
        {"\xEB\xFC\xE3\xEF\xF2", "\xCB\xCF\xC3\xCF\xD3"},
        {"\xF0\xF1\xF9\xF4\xE5\xC0\xED\xE7", "\xD0\xD1\xD9\xD4\xC5\xDA\xCD\xC7"},
        {"\xA2\xEB\xEB\xE1", "\xC1\xCB\xCB\xC1"},
    };
    for (const auto& c : cases) {
        std::string w = in(c.word);
        // Mode 2 capitalises every letter and drops the tonos on the way: the second letter of the
        // first word, 0xFC, has to become the plain capital 0xCF and not the accented capital
        // 0xBC.
        SLrecap(&w[0], static_cast<int>(w.size()), 2, nullptr, 0, att);
        EXPECT_EQ(in(c.capitals), w) << c.word;
    }
    std::string one = in("\xDC\xEB\xEB\xE1");   // άλλα: only the first letter
    // Mode 1 changes the first letter alone and keeps its accent, so 0xDC becomes 0xA2 and not
    // 0xC1. The rule that drops the tonos belongs to words written in capitals throughout.
    SLrecap(&one[0], static_cast<int>(one.size()), 1, nullptr, 0, att);
    EXPECT_EQ(in("\xA2\xEB\xEB\xE1"), one);
    // Accents off: tonos, diaeresis and both; small letters stay small.
    const char* accented = "\xDC\xDD\xDE\xDF\xFC\xFD\xFE\xFA\xFB\xC0\xE0\xA2\xBF";
    // Holds the expected base letter of each byte in the string above, position by position, so
    // both strings need the same length and order. 0xC0 and 0xE0 carry tonos and diaeresis
    // together and lose both in one step.
    const char* plain = "\xE1\xE5\xE7\xE9\xEF\xF5\xF9\xE9\xF5\xE9\xF5\xC1\xD9";
    std::string a = in(accented), p = in(plain);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(p[i], SLbase(static_cast<unsigned char>(a[i]), att)) << i;
    // Zero means that there is no base letter; the function does not hand back the letter itself.
    // A caller must test for 0 before it puts the result into a word.
    EXPECT_EQ(0, SLbase(static_cast<unsigned char>(in("\xE1")[0]), att)) << "α has none";
}

// Czech and the other languages of code page 1250: a letter without its
// accent is the first letter of its decomposition (Wine's own, from the code
// page's Unicode), in the same case; the accent pass compares small letters,
// and takes the letters with a stroke, which have no base, as accented too.
TEST(Chars, CentralEuropeanBaseLettersAreTheirDecompositions) {
    const uint32_t* att = SLLngToA(1);
    ASSERT_NE(nullptr, att);
    int accented = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b), c = 0;
        wchar_t w = 0, folded[4] = {};
        // Leaves out bytes the code page does not define and those that are no letters, since the
        // base-letter functions are only compared for letters here.
        if (MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, &in, 1, &w, 1) != 1 || !IsCharAlphaW(w)) continue;
        SLchcnv(&in, 1, &c, CNV_TO_INTERNAL, 1);
        // MAP_COMPOSITE splits a precomposed letter into its base and the marks after it. A result
        // longer than one character therefore means an accented letter, and the first character is
        // the base expected from SLbase.
        int n = FoldStringW(MAP_COMPOSITE, &w, 1, folded, 4);
        // A letter that does not split, or whose first part is outside ASCII, is expected to give
        // 0. The letters with a stroke fall under this: they stay one character when folded, so
        // they have no base even though they look like a marked l or d.
        char want = n > 1 && folded[0] < 0x80 ? static_cast<char>(folded[0]) : 0;
        EXPECT_EQ(want, SLbase(static_cast<unsigned char>(c), att)) << std::hex << b;
        // SLbaseSmall answers for small letters only and gives 0 for a capital, even where SLbase
        // knows a base letter for that capital.
        EXPECT_EQ(IsSmall(att, c) ? want : 0, SLbaseSmall(static_cast<unsigned char>(c), att)) << std::hex << b;
        bool stroke = w == L'\x0142' || w == L'\x0141' || w == L'\x0111' || w == L'\x0110';   // ł Ł đ Đ
        EXPECT_EQ(want != 0 || stroke, SLaccentSide(static_cast<unsigned char>(c), att)) << std::hex << b;
        accented += want != 0;
    }
    // Only letters with a base are counted, so the four stroke letters are not among the 76. Every
    // accented small letter needs its capital in the table for the total to come out even.
    EXPECT_EQ(2 * 38, accented) << "every accented letter of the code page, small and capital";
}

// SLpar finds the word inside a token and reports what it cut off. The end index is inclusive:
// "(word)." gives 1 to 4. A single letter returns 8 but still reports its place, a period before a
// digit stays part of the token, and two leading hyphens do not count as the leading hyphen flag.
TEST(Chars, ParserSeparatesWordAndPunctuation) {
    struct { const char* token; int rc, start, end; uint32_t flags; } cases[] = {
        {"(word).", 0, 1, 4, PF_TRAIL_PERIOD | PF_OTHER_PUNCT},
        {"word.", 0, 0, 3, PF_TRAIL_PERIOD},
        {".5", 0, 0, 1, 0},
        {"word-", 0, 0, 3, PF_TRAIL_HYPHEN},
        {"-word", 0, 1, 4, PF_LEAD_HYPHEN},
        {"--word", 0, 2, 5, 0},
        {"'tis", 0, 1, 3, PF_LEAD_APOS},
        {"dogs'", 0, 0, 3, PF_TRAIL_APOS},
        {"a", 8, 0, 0, 0},
        {"(a)", 8, 1, 1, PF_OTHER_PUNCT},
    };
    for (const auto& c : cases) {
        // Starting values that no result uses show whether the parser sets both indices even when
        // it returns 8.
        int s = -1, e = -1;
        uint32_t f = 0;
        EXPECT_EQ(c.rc, SLpar(c.token, &s, &e, &f, SLatt1_tab)) << c.token;
        EXPECT_EQ(c.start, s) << c.token;
        EXPECT_EQ(c.end, e) << c.token;
        EXPECT_EQ(c.flags, f) << c.token;
    }
}

// SLcap returns 0 for small letters, 1 for a first capital, 2 for all capitals and 3 for a
// mixture, and marks capitals from the top bit down. "McDonald" has them at positions 0 and 2,
// hence 0x80000000 + 0x20000000 = 0xA0000000. One capital letter alone is class 1, and an
// apostrophe in front does not stop "'Tis" from being class 1.
TEST(Chars, CapitalisationClasses) {
    struct { const char* word; int cls; uint32_t mask0; } cases[] = {
        {"paris", 0, 0}, {"Paris", 1, 0x80000000}, {"PARIS", 2, 0xF8000000},
        {"McDonald", 3, 0xA0000000}, {"A", 1, 0x80000000}, {"'Tis", 1, 0x40000000},
    };
    for (const auto& c : cases) {
        uint32_t m[2];
        EXPECT_EQ(c.cls, SLcap(c.word, 0, static_cast<int>(strlen(c.word)) - 1, m, SLatt1_tab)) << c.word;
        EXPECT_EQ(c.mask0, m[0]) << c.word;
    }
}

// SLord returns 1 when the token is a number with an ordinal ending, right or wrong. The output is
// then empty for a right ending and holds the corrected form for a wrong one. Numbers ending in
// 11, 12 or 13 take "th", so "111th" stands while "101th" becomes "101st".
TEST(Chars, Ordinals) {
    const char* cases[][2] = {{"111th", ""}, {"101th", "101st"}, {"21th", "21st"}, {"12nd", "12th"},
                              {"3rd", ""},   {"13rd", "13th"},  {"1ST", ""}};
    for (const auto& c : cases) {
        // The buffer starts with text in it, so an empty result proves that SLord cleared it and
        // did not merely leave it alone.
        char out[16] = "junk";
        EXPECT_EQ(1, SLord(c[0], out, 0, static_cast<int>(strlen(c[0])) - 1, SLatt1_tab)) << c[0];
        EXPECT_STREQ(c[1], out) << c[0];
    }
    char out[16];
    EXPECT_EQ(0, SLord("21xy", out, 0, 3, SLatt1_tab));
    EXPECT_EQ(0, SLord("th", out, 0, 1, SLatt1_tab));
}

// SLmap gives one bit per position, the top bit for position 0. In "a--b-c/d..." the double hyphen
// is at 1 and 2 (0x60000000), the single hyphen at 4, the slash at 6 and the three periods at 8 to
// 10 (0x00E00000). The hyphens of the pair are not repeated in the mask of single hyphens.
TEST(Chars, PositionMasks) {
    uint32_t hy[2], sl[2], da[2], el[2];
    SLmap("a--b-c/d...", 0, 10, hy, sl, da, el);
    EXPECT_EQ(0x60000000u, da[0]) << "both hyphens of a double hyphen";
    EXPECT_EQ(0x08000000u, hy[0]);
    EXPECT_EQ(0x02000000u, sl[0]);
    EXPECT_EQ(0x00E00000u, el[0]);
}

TEST(Hash, ReducesModulo32749AndFoldsWithXor) {
    for (const char* w : {"the", "zebra", "antidisestablishmentarianism", "ab"}) {
        unsigned h = 0, x = 0;
        SLfun(w, static_cast<int>(strlen(w)), &h, &x);
        // A second, plain version of the hash to compare with. For "ab" it starts at 97, goes on
        // to 97 * 256 + 98 = 24930, which is below the modulus, and the fold is 97 xor 24930 =
        // 24835. The running value stays below 32749, so the multiplication cannot overflow 32
        // bits.
        unsigned rh = static_cast<unsigned char>(w[0]), rx = rh;
        for (const char* p = w + 1; *p; ++p) {
            rh = (rh * 256 + static_cast<unsigned char>(*p)) % 32749;
            rx ^= rh;
        }
        EXPECT_EQ(rh, h) << w;
        EXPECT_EQ(rx, x) << w;
    }
}

// --- index search and code expansion --------------------------------------

TEST(Index, SearchIncludesTheBlockBeforeAnEqualKey) {
    const uint8_t index[] = "abc abd abd abd abe ";
    // The index is five keys of four bytes, padded with a space. A result is the first block to
    // read and the number of blocks to read after it: "abd" equals the keys of blocks 1 to 3, so
    // the search starts at block 0 and goes on for 3 more, while "abdz" sorts behind all three and
    // needs block 3 alone.
    Settings s{};
    s.blocks = 5;
    s.keyLen = 4;
    struct { const char* word; int first, count; } cases[] = {
        {"abd", 0, 3},   // may end block 0, or lie in any block keyed "abd "
        {"abdz", 3, 0},  {"abe", 3, 1}, {"aaa", 0, 0}, {"zzz", 4, 0}, {"abcx", 0, 0},
    };
    for (const auto& c : cases) {
        int count = -1;
        int n = static_cast<int>(strlen(c.word));
        // The third argument is the index of the last letter, not the length. A word below the
        // first key still gets block 0 and one above the last key gets block 4, so the result is a
        // valid block number in every case tried here.
        EXPECT_EQ(c.first, SFbisrch(c.word, 0, n - 1, &count, &s, index)) << c.word;
        EXPECT_EQ(c.count, count) << c.word;
    }
}

TEST(Codes, PairsExpandLeftToRightAndLoopsStop) {
    // Codes: 1 'a', 2 'b' (pool "ab"), 3 = (1, 2), 4 = (3, 3), 5 = (5, 5).
    uint8_t pool[] = {'a', 'b'};
    uint8_t pc[16] = {}, cl[8] = {};
    // For a literal code the two bytes in the pair table are an offset into the pool and the
    // length table holds how many bytes to take: code 1 is one byte at offset 0, code 2 one byte
    // at offset 1.
    pc[2] = 0; cl[1] = 1;
    pc[4] = 1; cl[2] = 1;
    // Packs two 12-bit codes into the three bytes of a pair entry. The first byte holds the low
    // four bits of the left code above the high four bits of the right one, the second the rest of
    // the left code, the third the low byte of the right. The pair (1, 2) becomes 0x10, 0x00,
    // 0x02.
    auto pair = [&](int c, unsigned a, unsigned b) {
        pc[2 * c] = static_cast<uint8_t>((a & 0x0F) << 4 | b >> 8);
        pc[2 * c + 1] = static_cast<uint8_t>(a >> 4);
        cl[c] = static_cast<uint8_t>(b & 0xFF);
    };
    pair(3, 1, 2);
    pair(4, 3, 3);
    pair(5, 5, 5);
    EngineRec e{};
    e.section[SEC_POOL] = pool;
    e.section[SEC_PAIRCODES] = pc;
    e.section[SEC_CODELENS] = cl;
    Settings s{};
    s.codeWidth = 3;
    // Codes up to this value are read from the pool and higher ones as pairs. With 2 here, code 4
    // expands to 3 3, then to 1 2 1 2, which spells "abab".
    s.largestLiteral = 2;
    uint8_t out[256];
    ASSERT_EQ(4, SFexpand(&s, &e, 4, out));
    EXPECT_EQ(0, memcmp(out, "abab", 4));
    // Code 5 refers to itself and would expand without end. The expansion has to give up with -1,
    // because a damaged dictionary can contain such a loop.
    EXPECT_EQ(-1, SFexpand(&s, &e, 5, out));
}

// --- user dictionaries -------------------------------------------------------

class UserDict : public ::testing::Test {
protected:
    // Each test starts with an empty open dictionary and closes it at the end. A failed open stops
    // the test before its body, since every later request would only report that nothing is open.
    void SetUp() override { ASSERT_EQ(0, Run(UD_OPEN, "")); }
    void TearDown() override { Run(UD_CLOSE, ""); }
    // Sends one request through the shared record. Inputs such as the case mask and listing order
    // stay in the record between calls, and the results (detail, counts, listed word) hold only
    // until the next request, so the tests read them directly after the call.
    int Run(int32_t request, const std::string& word) {
        r.request = request;
        return IPusr(word.c_str(), static_cast<int>(word.size()), 0, &r);
    }
    UserDictRequest r = Make(4096);
    static UserDictRequest Make(int32_t size) {
        UserDictRequest q{};
        // The starting size is also where the current size is reported later: the growth tests
        // read the same field to see whether the dictionary has been enlarged.
        q.memSize = size;
        q.growth = 1024;
        q.att = SLatt1_tab;
        return q;
    }
    // Runs a full listing in the given order and collects the words. It has to end the listing
    // itself, because additions and lookups are refused while one is open. An empty result can
    // mean that the start was refused.
    std::vector<std::string> List(char order) {
        // The limit bounds how many words a listing covers, so it is set to the present word count
        // before each start.
        r.limit = static_cast<int16_t>(r.wordCount);
        r.order = order;
        r.direction = 'f';
        std::vector<std::string> out;
        if (Run(UD_LIST_START, "")) return out;
        while (Run(UD_LIST_NEXT, "") == 0) out.push_back(r.listed);
        // The fetch loop stops at any non-zero return, so the detail code is checked to tell the
        // normal end of the list from a failure halfway.
        EXPECT_EQ(UDD_LIST_DONE, r.detail);
        EXPECT_EQ(0, Run(UD_LIST_END, ""));
        return out;
    }
};

// Uses a second record for the refused size, because the fixture has already opened its own. The
// last call then shows that opening the same record twice is refused too.
TEST_F(UserDict, OpenNeedsASaneSize) {
    UserDictRequest small = Make(100);
    small.request = UD_OPEN;
    EXPECT_EQ(8, IPusr("", 0, 0, &small));
    EXPECT_EQ(UDD_NOT_OPEN, small.detail);
    EXPECT_EQ(8, Run(UD_OPEN, "")) << "already open";
}

// Words that differ only in capitals are kept as variants of one word. A lookup returns all of
// them, and the field for the exact match is -1 when none has the capitals asked for: "WORD"
// matches both "word" and "Word" but equals neither.
TEST_F(UserDict, DuplicatesAndCapitalisationVariants) {
    EXPECT_EQ(0, Run(UD_ADD, "word"));
    EXPECT_EQ(UDD_ADDED, r.detail);
    EXPECT_EQ(8, Run(UD_ADD, "word"));
    EXPECT_EQ(UDD_PRESENT, r.detail);
    EXPECT_EQ(0, Run(UD_ADD, "Word")) << "a second variant, not a duplicate";
    EXPECT_EQ(2, r.wordCount);
    EXPECT_EQ(0, Run(UD_LOOKUP, "WORD"));
    EXPECT_EQ(2, r.matchCount);
    EXPECT_EQ(-1, r.exact);
    EXPECT_EQ(8, Run(UD_ADD, ""));
    EXPECT_EQ(UDD_BAD_LENGTH, r.detail);
}

TEST_F(UserDict, TheEleventhVariantIsRefused) {
    // Ten distinct capitalisations of "abcd", then an eleventh.
    for (int m = 0; m < 11; ++m) {
        std::string w = "abcd";
        // The bits of the counter select the letters to capitalise, so every round gives another
        // spelling: 0 is "abcd", 1 is "Abcd", and 10 (binary 1010) is "aBcD", the eleventh and
        // refused one.
        for (int i = 0; i < 4; ++i)
            if (m & (1 << i)) w[i] = static_cast<char>(w[i] - 0x20);
        int rc = Run(UD_ADD, w);
        if (m < 10) EXPECT_EQ(0, rc) << w;
        else EXPECT_EQ(UDD_TOO_MANY, r.detail) << w;
    }
}

// The case mask marks positions from the top bit down, as SLcap does. A lookup that breaks a
// required capital still returns 0, because the word is there; only the detail code tells the
// conflict, so checking the return value alone is not enough.
TEST_F(UserDict, RequiredCapitalsConflict) {
    r.caseMask[0] = 0x80000000u;   // the capital O is required
    ASSERT_EQ(0, Run(UD_ADD, "Ombra"));
    // The mask stays in the record, so it is cleared before the lookups; otherwise it would go
    // along with the requests that follow.
    r.caseMask[0] = 0;
    EXPECT_EQ(0, Run(UD_LOOKUP, "ombra"));
    EXPECT_EQ(UDD_CASE_CONFLICT, r.detail);
    EXPECT_EQ(0, Run(UD_LOOKUP, "Ombra"));
    EXPECT_EQ(UDD_SEARCHED, r.detail);
    EXPECT_EQ(0, r.exact);
}

// Deleting closes the gap in the pool and moves the later entries, so the index slots have to be
// adjusted with them. The check on "beta" covers this, and adding "alpha" again must bring the
// free-pool mark back to its old value, which proves that the space was given back.
TEST_F(UserDict, DeleteThenAddAgain) {
    Run(UD_ADD, "alpha");
    Run(UD_ADD, "beta");
    int32_t pool = r.freePool;
    EXPECT_EQ(0, Run(UD_DELETE, "alpha"));
    EXPECT_EQ(8, Run(UD_DELETE, "alpha"));
    EXPECT_EQ(UDD_DELETE_MISSING, r.detail);
    EXPECT_EQ(8, Run(UD_LOOKUP, "alpha"));
    EXPECT_EQ(0, Run(UD_LOOKUP, "beta")) << "entries behind the cut moved down with their slots";
    EXPECT_EQ(0, Run(UD_ADD, "alpha"));
    EXPECT_EQ(pool, r.freePool);
    EXPECT_EQ(0, Run(UD_LOOKUP, "alpha"));
}

// Order 'u' returns the words as they were added, 's' sorted without regard to capitals; direction
// 'f' runs forward and 'b' backward. The second listing is started by hand and left open, so that
// requests in the middle of it can be tried.
TEST_F(UserDict, ListingSortsWithoutRegardToCaseAndBlocksChanges) {
    for (const char* w : {"delta", "Bravo", "alpha", "Charlie"}) Run(UD_ADD, w);
    EXPECT_EQ((std::vector<std::string>{"delta", "Bravo", "alpha", "Charlie"}), List('u'));
    r.limit = 4;
    r.order = 's';
    r.direction = 'b';
    ASSERT_EQ(0, Run(UD_LIST_START, ""));
    EXPECT_EQ(8, Run(UD_ADD, "echo"));
    EXPECT_EQ(UDD_LISTING, r.detail);
    // Even a lookup is refused during a listing. Code that lists a dictionary has to send the end
    // request before it checks words again.
    EXPECT_EQ(8, Run(UD_LOOKUP, "alpha"));
    ASSERT_EQ(0, Run(UD_LIST_NEXT, ""));
    EXPECT_STREQ("delta", r.listed) << "backward from the end";
    ASSERT_EQ(0, Run(UD_LIST_END, ""));
    EXPECT_EQ(0, Run(UD_LOOKUP, "alpha")) << "the index is rebuilt";
    EXPECT_EQ((std::vector<std::string>{"alpha", "Bravo", "Charlie", "delta"}), List('s'));
    EXPECT_EQ(8, Run(UD_LIST_END, ""));
    EXPECT_EQ(UDD_NO_LISTING_END, r.detail);
}

// Byte 1 stands for exactly one character and byte 2 for any run, including none: "sp" followed by
// byte 2 also matches "sp" itself, which makes 4. The first match is returned in the replacement
// area, and a search without a match returns 8.
TEST_F(UserDict, WildcardSearch) {
    for (const char* w : {"spell", "spill", "spelling", "sp"}) Run(UD_ADD, w);
    ASSERT_EQ(0, Run(UD_WILDCARD, "sp\x01ll"));
    EXPECT_EQ(2, r.matchCount);
    EXPECT_STREQ("spell", r.replArea);
    ASSERT_EQ(0, Run(UD_WILDCARD, "sp\x02"));
    EXPECT_EQ(4, r.matchCount);
    EXPECT_EQ(8, Run(UD_WILDCARD, "x\x02"));
}

TEST_F(UserDict, GrowsUntilTheLargestSizeThenRefuses) {
    // The dictionary opened by the fixture is closed first, because the record is about to be
    // overwritten and an open one could then no longer be closed.
    Run(UD_CLOSE, "");
    // Starts 1000 bytes below the largest size, while one growth step is 1024. The first
    // enlargement would end 24 bytes above the limit, so it is refused and the size must stay as
    // it was.
    r = Make(kUdMaxMemory - 1000);
    ASSERT_EQ(0, Run(UD_OPEN, ""));
    int added = 0;
    for (int i = 0; i < 20000; ++i) {
        // The loop ends at the first refused word, so the detail code checked below belongs to
        // that request and the words counted are those really stored.
        if (Run(UD_ADD, "w" + std::to_string(i))) break;
        ++added;
    }
    EXPECT_EQ(UDD_NO_GROWTH, r.detail);
    EXPECT_EQ(kUdMaxMemory - 1000, r.memSize) << "a step past 183295 bytes is refused";
    EXPECT_GT(added, 5000);
    EXPECT_EQ(0, Run(UD_LOOKUP, "w1234")) << "the contents stay";
}

// Starts at 4096 bytes and adds 2000 words, which forces many steps of 1024. The size check proves
// that growth happened. Each 37th word is then looked up, a sample that reaches early and late
// additions and so finds entries lost in any of the steps.
TEST_F(UserDict, GrowthKeepsEveryWord) {
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(0, Run(UD_ADD, "k" + std::to_string(i) + "q")) << i;
    EXPECT_GT(r.memSize, 4096);
    for (int i = 0; i < 2000; i += 37) EXPECT_EQ(0, Run(UD_LOOKUP, "k" + std::to_string(i) + "q")) << i;
}

// A spill file is written under a new name, read back once and deleted by that read, so its name
// is good for one read only. A second read of the same name returns 8.
TEST(Spill, FreshFileOutsideTheCurrentDirectoryReadBackAndRemoved) {
    const char data[] = "block of a user dictionary";
    char name[MAX_PATH];
    ASSERT_EQ(0, UdSpillWrite("", data, sizeof data, name));
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    EXPECT_NE(0, strncmp(name, cwd, strlen(cwd))) << name;
    char second[MAX_PATH];
    ASSERT_EQ(0, UdSpillWrite("", data, sizeof data, second));
    EXPECT_STRNE(name, second) << "each spill takes a file of its own";
    char back[sizeof data] = {};
    ASSERT_EQ(0, UdSpillRead(name, back, sizeof back));
    EXPECT_STREQ(data, back);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(name));
    EXPECT_EQ(8, UdSpillRead(name, back, sizeof back));
    // This read is for cleaning up: reading is what removes a spill file, and without it the
    // second one would stay on the disk.
    UdSpillRead(second, back, sizeof back);
}

// --- the engine on the compiled English file --------------------------------

class Engine : public ::testing::Test {
protected:
    // Fills the control block and sends the open request. The file name is built as varen, the
    // language letters and 1.dic inside the given folder, so the letters and the language number
    // must belong together ("ge" with 6, "en" with 16).
    bool Open(const std::string& dir, uint32_t variety = 0x80, const char* code = "en", uint8_t language = 16) {
        // Clearing the block also forgets the pointer to an engine that is still open. A test that
        // opens several dictionaries therefore calls TearDown between them. The zeros left behind
        // the copied path end the string too, as strncpy stops one byte short.
        memset(&icb, 0, sizeof icb);
        std::string path = dir + "\\varen" + code + "1.dic";
        strncpy(icb.dicPath, path.c_str(), sizeof icb.dicPath - 1);
        icb.language = language;
        icb.variety = variety;
        icb.cacheSize = 2048;
        icb.request = REQ_OPEN;
        return ICspl("", &icb) == 0;
    }
    // Some tests call this by hand before they reopen or leave, and the test framework calls it
    // again at the end. The close request therefore also reaches a block that is closed already
    // and has to accept that.
    void TearDown() override {
        icb.request = REQ_CLOSE;
        ICspl("", &icb);
    }
    int Verify(const char* word) {
        // Empties the word before this one, so that an article left from an earlier check cannot
        // add an agreement flag to this verdict. Flags, detail and suggested text stay in the
        // block until the next request.
        icb.prevWord[0] = 0;
        icb.request = REQ_VERIFY;
        return ICspl(word, &icb);
    }
    ICBuff icb;
};

TEST_F(Engine, OpenFailuresSetTheirStatusBits) {
    struct { const char* dir; uint16_t status; } cases[] = {
        {"/damaged/not-c", ST_HEADER}, {"/damaged/version-4", ST_HEADER},
        {"/damaged/short-header", ST_READ}, {"/damaged/section-past-end", ST_READ},
        {"/nowhere", ST_NOFILE},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Open(DicDir() + c.dir)) << c.dir;
        EXPECT_EQ(c.status, icb.status) << c.dir;
        EXPECT_EQ(nullptr, icb.engine) << "nothing stays allocated";
        // After a failed open the block can still be used for requests: a verify answers RES_FAIL
        // and sets the flag for a dictionary that is not open, without needing an engine.
        EXPECT_EQ(RES_FAIL, Verify("hello"));
        EXPECT_EQ(FL_NOT_OPEN, icb.flags);
    }
}

// Writes `data` as varenen1.dic into a fresh folder under the temporary one.
std::string WriteDictionary(const std::vector<char>& data, const char* folder) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string out = std::string(dir) + folder;
    // The result is not checked because the folder may exist from an earlier run; CREATE_ALWAYS
    // then replaces the file in it. Each test passes a folder name of its own, so one test cannot
    // open a file another has changed.
    CreateDirectoryA(out.c_str(), nullptr);
    std::string file = out + "\\varenen1.dic";
    HANDLE f = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
    CloseHandle(f);
    // Returns the folder and not the file, since Open adds the file name itself.
    return out;
}

TEST_F(Engine, ScrambledBlocksNeverCrashOrHang) {
    std::vector<char> data = ReadWhole(DicDir() + "\\varenen1.dic");
    ASSERT_GT(data.size(), 4096u);
    // A fixed seed with a generator written out here damages the same bytes in every run, so a
    // crash can be repeated. The unsigned multiplication wraps at 32 bits as intended.
    uint32_t seed = 12345;
    size_t blocksEnd = data.size() / 2;   // well inside the blocks
    // The first 1024 bytes are left as they are so that the header still opens. Behind them about
    // one byte in 16 is replaced, enough to hit code pairs and block contents throughout the first
    // half of the file.
    for (size_t i = 1024; i < blocksEnd; ++i) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 16 == 0) data[i] = static_cast<char>(seed >> 8);
    }
    ASSERT_TRUE(Open(WriteDictionary(data, "spell_scrambled")));
    const char* words[] = {"zebra", "apple", "Paris", "hello", "mother", "quixotic", "the", "a.b.c.",
                           "well-known", "ABC", "xylophone", "kitten", "dog's", "encyclopedia"};
    // The words are repeated because the later rounds can meet blocks and words kept from the
    // earlier ones. Which verdict comes is open; the test asks only that each call returns and
    // gives one of the known values.
    for (int round = 0; round < 50; ++round)
        for (const char* w : words) {
            int r = Verify(w);
            EXPECT_TRUE(r == RES_FOUND || r == RES_NOTFOUND || r == RES_SUGGESTED || r == RES_CONDITIONAL ||
                        r == RES_UNCHECKED) << w << " " << r;
        }
}

TEST_F(Engine, ABlockWhoseFirstCodeIsZeroHoldsNoEntries) {
    ASSERT_TRUE(Open(DicDir()));
    // A word inside block 5 and the first word of block 6, from the sound file.
    const int bsize = icb.settings->blockSize;
    DicEntry inFive, firstOfSix;
    // Reading a block decodes it into the shared work area that EntryReader walks through. The
    // word from block 5 is therefore fetched before block 6 is read into the same place.
    ASSERT_TRUE(SFreadBlock(&icb, 5));
    EntryReader five(icb.work, icb.settings->att);
    // Goes on to the tenth entry, so the word lies inside the block and is not the one its index
    // key is taken from.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(five.Next(&inFive));
    ASSERT_TRUE(SFreadBlock(&icb, 6));
    EntryReader six(icb.work, icb.settings->att);
    ASSERT_TRUE(six.Next(&firstOfSix));
    TearDown();
    std::vector<char> data = ReadWhole(DicDir() + "\\varenen1.dic");
    // Blocks follow the 1024 bytes at the start of the file at fixed intervals, so block 5 begins
    // at 1024 + 5 * the block size. Its first two bytes cover the first code.
    data[1024 + 5 * bsize] = data[1024 + 5 * bsize + 1] = 0;   // code 0 first: the block is empty
    ASSERT_TRUE(Open(WriteDictionary(data, "spell_empty_block")));
    // ICget is called directly and not through a verify request, so the work fields that such a
    // request would fill have to be set here by hand.
    icb.work->typedClass = 0;
    icb.work->variety = icb.variety;   // as a verify request sets it: some words are American only
    EXPECT_EQ(RES_NOTFOUND, ICget(inFive.word, inFive.len, &icb)) << inFive.word;
    // The neighbour has to be found still: the empty block ends the search within itself and must
    // not spoil the reading of the block after it.
    EXPECT_EQ(RES_FOUND, ICget(firstOfSix.word, firstOfSix.len, &icb)) << firstOfSix.word;
}

TEST_F(Engine, OlderEnglishHeaderDerivesItsVarieties) {
    std::vector<char> data = ReadWhole(DicDir() + "\\varenen1.dic");
    ASSERT_GT(data.size(), 1024u);
    data[407] = 'M';   // medical variant, header revision 0
    data[700] = data[701] = 0;
    std::string out = WriteDictionary(data, "spell_old_header");
    ASSERT_TRUE(Open(out));
    // The derived set is 0x07 and 0xE0 together, 0xE7. Both checks compare whole values, so a
    // variety or warning too many fails as well as one too few.
    EXPECT_EQ(7u | 0xE0u, icb.dicVarieties);
    EXPECT_EQ(WARN_MEDICAL | WARN_VARIANT_C | WARN_VARIANT_M, icb.warning);
}

TEST_F(Engine, VarietyOutsideTheFileIsRefused) {
    // A variety that the file lacks does not stop the open. The refusal comes with the first
    // verify, so a successful open alone does not tell a client that its variety can be used.
    ASSERT_TRUE(Open(DicDir(), 0x20));
    EXPECT_EQ(RES_FAIL, Verify("hello"));
    EXPECT_TRUE(icb.warning & WARN_VARIETY);
}

// Each flag and detail check belongs to the Verify just above it, because the next request
// replaces them. The cases show that a verdict alone is not the whole answer: RES_CONDITIONAL
// stands for a lacking period as well as for a hyphenated word whose parts are known, and only the
// flags or details tell which.
TEST_F(Engine, VerdictsAndFlags) {
    ASSERT_TRUE(Open(DicDir()));
    EXPECT_EQ(RES_FOUND, Verify("zebra"));
    EXPECT_EQ(RES_CONDITIONAL, Verify("Messrs")) << "an abbreviation without its period";
    EXPECT_TRUE(icb.flags & FL_ABBREV);
    EXPECT_EQ(RES_FOUND, Verify("Messrs."));
    EXPECT_TRUE(icb.flags & FL_AFTER_BELONGS);
    EXPECT_EQ(RES_SUGGESTED, Verify("paris"));
    EXPECT_TRUE(icb.flags & FL_CAPS);
    EXPECT_STREQ("Paris", icb.suggText);
    EXPECT_EQ(RES_SUGGESTED, Verify("21th"));
    EXPECT_TRUE(icb.flags & FL_ORDINAL);
    EXPECT_EQ(RES_CONDITIONAL, Verify("well-known"));
    EXPECT_TRUE(icb.detail & DT_HYPHEN_PARTS);
    EXPECT_EQ(RES_SUGGESTED, Verify("U.S.A."));
    EXPECT_TRUE(icb.detail & DT_ACRONYM);
    EXPECT_EQ(RES_NOTFOUND, Verify("\x02\x01")) << "only wildcards: nothing to verify";
}

TEST_F(Engine, AccentRemoval) {
    ASSERT_TRUE(Open(DicDir()));
    // The literal is split after 0xE7 because the "a" that follows is a hexadecimal digit and
    // would be taken into the escape.
    char word[] = "\xE9l\xE8ve \xC0 \xE7" "a \xF4";   // eleve A ca o, with their accents
    // Cleared first, so that the flag checked below can only come from the removal itself.
    icb.work->workFlags = 0;
    // The return value counts the letters changed: the two accented e's and the capital A make 3.
    // The cedilla and the circumflex stay.
    EXPECT_EQ(3, ICremacc(word, 3, &icb)) << "acute and grave only";
    EXPECT_STREQ("eleve A \xE7" "a \xF4", word);
    EXPECT_TRUE(icb.work->workFlags & WF_UNACCENTED);
    char seam[] = "\xE9t\xE9";
    // With the seam at 2 only letters from that position on lose their accents. The first letter
    // of the three-letter word keeps its accent and the last loses it, so one change is counted.
    icb.work->seam = 2;
    EXPECT_EQ(1, ICremacc(seam, 2, &icb));
    EXPECT_STREQ("\xE9" "te", seam);
    char capitals[] = "\xC9T\xC9 \xDC\xE9";
    // SFremacc works on capitals alone: the accented small letter at the end stays. The last
    // argument is the language, and it decides which accents go. French (5) drops the diaeresis of
    // the capital U, Spanish (8) keeps it.
    EXPECT_EQ(3, SFremacc(capitals, SLatt1_tab, 5));
    EXPECT_STREQ("ETE U\xE9", capitals);
    char spanish[] = "\xC1\xDC";
    EXPECT_EQ(1, SFremacc(spanish, SLatt1_tab, 8));
    EXPECT_STREQ("A\xDC", spanish);
}

TEST_F(Engine, UserEntriesExcludeAndReplace) {
    ASSERT_TRUE(Open(DicDir()));
    // The engine reads user dictionaries through an array of pointers; the places not used here
    // stay null.
    UserDictRequest* slots[3] = {};
    UserDictRequest dict{};
    dict.memSize = 4096;
    dict.att = icb.settings->att;
    dict.request = UD_OPEN;
    ASSERT_EQ(0, IPusr("", 0, 0, &dict));
    slots[0] = &dict;
    icb.userDicts = slots;
    dict.request = UD_ADD;
    // The same mark serves two purposes. Without a replacement the added word is an exclusion, so
    // "zebra" is refused although the main dictionary has it; with a replacement the word is
    // answered by a suggestion of that text.
    dict.changeNext = 1;   // an exclusion: the main dictionary's word is refused
    ASSERT_EQ(0, IPusr("zebra", 5, 0, &dict));
    strcpy(dict.replacement, "thank you");   // a change entry with its replacement
    ASSERT_EQ(0, IPusr("thx", 3, 0, &dict));
    EXPECT_EQ(RES_NOTFOUND, Verify("zebra"));
    EXPECT_TRUE(icb.flags & FL_EXCLUDED);
    EXPECT_EQ(RES_SUGGESTED, Verify("thx"));
    EXPECT_TRUE(icb.detail & DT_USER_PROPOSED);
    EXPECT_STREQ("thank you", icb.suggText);
    EXPECT_EQ(RES_FOUND, Verify("apple")) << "other words are untouched";
    dict.request = UD_CLOSE;
    IPusr("", 0, 0, &dict);
    // The array and the record are local to this test and gone when TearDown sends its close
    // request, so the block must not point to them any longer.
    icb.userDicts = nullptr;
}

TEST_F(Engine, CompoundRuleEntryFlags) {
    ASSERT_TRUE(Open(DicDir() + "/compound", 0x80, "ge", 6));
    EXPECT_EQ(RES_FOUND, Verify("haus"));
    EXPECT_EQ(RES_NOTFOUND, Verify("ab")) << "a part that does not stand alone";
    EXPECT_TRUE(icb.detail & DT_TWO_ALTS);
    EXPECT_EQ(RES_FOUND, Verify("Bund")) << "a capitalised entry stands alone";
    EXPECT_EQ(RES_SUGGESTED, Verify("bund"));
    EXPECT_EQ(RES_CONDITIONAL, Verify("usw"));
    EXPECT_TRUE(icb.flags & FL_ABBREV);
    EXPECT_EQ(RES_FOUND, Verify("usw."));
}

TEST_F(Engine, ChangingTheVarietyEmptiesTheWordCache) {
    ASSERT_TRUE(Open(DicDir()));
    ASSERT_EQ(RES_FOUND, Verify("zebra"));
    // CacheLookup returns a place of 0 or more for a cached word and a negative number otherwise.
    uint16_t kept;
    EXPECT_GE(CacheLookup(&icb, "zebra", 5, 0, &kept), 0) << "a main-dictionary word is cached";
    // The variety is changed in the open block and takes effect at the next verify. The new value
    // 0xC0 still contains the old 0x80, so "zebra" would remain valid; the cache is emptied all
    // the same, because its verdicts were made under another variety.
    icb.variety = 0xC0;
    ASSERT_EQ(RES_FOUND, Verify("hello"));
    EXPECT_LT(CacheLookup(&icb, "zebra", 5, 0, &kept), 0);
}

// English articles: the word after "a" or "an" says which it takes, whether
// it comes from the main dictionary, the word cache or the frequent words.
TEST_F(Engine, EnglishArticleAgreement) {
    ASSERT_TRUE(Open(DicDir()));
    struct { const char* article; const char* word; uint32_t flag; } cases[] = {
        {"a", "apple", FL_WANTS_AN}, {"an", "apple", 0},
        {"an", "banana", FL_WANTS_A}, {"a", "banana", 0},
        {"a", "hour", FL_WANTS_AN}, {"an", "hour", 0},          // a silent h
        {"an", "university", FL_WANTS_A}, {"a", "university", 0}, // a vowel read as "you"
        {"a", "FBI", 0}, {"an", "NASA", 0},                      // capitals are not judged
        {"a", "Apple", FL_WANTS_AN},
        {"an", "one", FL_WANTS_A}, {"a", "only", FL_WANTS_AN},   // frequent words
        {"the", "apple", 0},
    };
    for (int round = 0; round < 2; ++round)   // the second time from the word cache
        for (const auto& c : cases) {
            // The client supplies the previous word for each request. The Verify helper is not
            // used here because it would empty that field.
            strcpy(icb.prevWord, c.article);
            icb.request = REQ_VERIFY;
            EXPECT_EQ(RES_FOUND, ICspl(c.word, &icb)) << c.word;
            // Only the two article flags are compared, so a case with 0 means that neither is set
            // while other flags may be.
            EXPECT_EQ(c.flag, icb.flags & (FL_WANTS_A | FL_WANTS_AN)) << c.article << " " << c.word;
        }
    strcpy(icb.prevWord, "a");
    icb.request = REQ_VERIFY;
    ICspl("(apple", &icb);
    EXPECT_FALSE(icb.flags & FL_WANTS_AN) << "punctuation between them";
}

TEST_F(Engine, EveryBlockDecodesToSortedEntries) {
    ASSERT_TRUE(Open(DicDir()));
    size_t entries = 0;
    std::string prev;
    // Kept across the blocks, so the last word of one block is also compared with the first word
    // of the next. The index search depends on that order, and equal neighbours are allowed.
    for (int b = 0; b < icb.settings->blocks; ++b) {
        ASSERT_TRUE(SFreadBlock(&icb, b)) << b;
        EntryReader r(icb.work, icb.settings->att);
        DicEntry e;
        while (r.Next(&e)) {
            std::string w(e.word, e.len);
            EXPECT_LE(prev, w) << "block " << b;
            prev = w;
            ++entries;
        }
    }
    std::vector<char> text = ReadWhole(DicDir() + "\\en-words.txt");
    ASSERT_FALSE(text.empty());
    size_t lines = 0;
    // Counts line ends, so the last line of the word list has to end with one to be included.
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines + 8, entries) << "the word list and the eight authored abbreviations";
}

// --- suggestions -----------------------------------------------------------

TEST(Suggest, CandidateTestSpendsItsBudgets) {
    const uint32_t* att = SLatt1_tab;
    // One row of the pair table takes eight bytes, four for each side, padded with spaces: "ph" on
    // the left and "f" on the right. Replacing one side by the other is one step, although the
    // lengths differ.
    static const uint8_t rows[] = {'p', 'h', ' ', ' ', 'f', ' ', ' ', ' '};
    PairTable pairs;
    pairs.rows = rows;
    pairs.count = 1;
    EditBudget one{1, 1, 1, 1, 1}, none{0, 0, 0, 0, 0}, consonantsOnly{1, 0, 1, 0, 1};
    struct { const char* t; const char* c; EditBudget b; bool swaps; bool want; } cases[] = {
        {"wierd", "weird", none, true, true},      // a first-level swap costs nothing
        {"wierd", "weird", none, false, false},
        {"wierd", "weird", one, false, false},     // without it, two substitutions
        {"spelling", "speling", {0, 0, 0, 0, 1}, true, true},   // a doubled letter costs no edit
        {"spelling", "speling", none, true, false},             // but the length differs
        {"bozk", "book", one, true, true},
        {"bozk", "book", consonantsOnly, true, true},
        {"bake", "bike", consonantsOnly, true, false},  // vowel for vowel needs V
        {"phone", "fone", one, true, true},        // the pair
        {"phone", "fone", consonantsOnly, true, false},
        {"world", "worlds", {1, 1, 1, 1, 0}, true, false},   // D bounds the lengths
        {"abcdef", "abcxyz", one, true, false},
    };
    // The test matches the typed word against a candidate and spends a budget for each kind of
    // edit. "wierd" and "weird" pass with no budget when swaps are allowed. Without swaps they
    // need two substitutions and fail even with one of each.
    for (const auto& c : cases)
        EXPECT_EQ(c.want, SFcorbru(att, pairs, c.t, static_cast<int>(strlen(c.t)), c.c,
                                   static_cast<int>(strlen(c.c)), c.b, c.swaps))
            << c.t << " / " << c.c;
}

// Checks only whether a candidate can begin like the four letters given, so what follows in the
// candidate does not matter: "worl" fits "worldwide" with no edits. With one edit "wirl" still
// fits "world", while "xyzl" differs in three places and fails.
TEST(Suggest, QuadgramTestLooksOnlyAtTheBeginning) {
    const uint32_t* att = SLatt1_tab;
    PairTable none;
    EditBudget zero{0, 0, 0, 0, 0}, one{1, 1, 1, 0, 0};
    EXPECT_TRUE(SFcorqbr(att, none, "worl", 4, "worldwide", 9, zero));
    EXPECT_TRUE(SFcorqbr(att, none, "a   ", 4, "a", 1, zero)) << "a space ends the beginning";
    EXPECT_FALSE(SFcorqbr(att, none, "wirl", 4, "world", 5, zero));
    EXPECT_TRUE(SFcorqbr(att, none, "wirl", 4, "world", 5, one));
    EXPECT_TRUE(SFcorqbr(att, none, "wrol", 4, "world", 5, one)) << "a swap is one edit";
    EXPECT_FALSE(SFcorqbr(att, none, "xyzl", 4, "world", 5, one));
}

TEST(Suggest, RankingPrefersTheCloserWordAndKeepsTies) {
    const uint32_t* att = SLatt1_tab;
    // A lower score is a better suggestion. The doubled l lost from "spelling" has to cost less
    // than the changed letters that lead to "spewing".
    EXPECT_LT(SFcorscore(att, "speling", "spelling"), SFcorscore(att, "speling", "spewing"));
    EXPECT_LT(SFcorscore(att, "freind", "friend"), SFcorscore(att, "freind", "Friend"))
        << "the spelling capitalised as typed first";
    EXPECT_LT(SFcorscore(att, "Bostn", "Boston"), SFcorscore(att, "Bostn", "boston"));
    ICBuff icb{};
    Settings s{};
    s.att = att;
    // Ranking needs only the attribute table from the settings, so a block filled by hand is
    // enough and no dictionary is opened.
    icb.settings = &s;
    for (const char* w : {"bat", "cat", "xyzzy", "hat"}) AddSuggestion(&icb, w);
    // Sorts from the first to the last index, both included. "bat", "cat" and "hat" are one
    // substitution from "zat" and score alike, so they keep the order in which they were added,
    // and "xyzzy" moves behind them.
    SFcorsrt("zat", 0, icb.suggCount - 1, &icb);
    std::vector<std::string> got;
    for (int i = 0; i < icb.suggCount; ++i) got.push_back(icb.suggText + icb.suggOffsets[i]);
    EXPECT_EQ((std::vector<std::string>{"bat", "cat", "hat", "xyzzy"}), got) << "equal scores keep their order";
}

class Suggestions : public Engine {
protected:
    // Runs the first call for suggestions and copies the list out of the block, reading each word
    // through its offset. The copy matters because the next request, a Verify included, overwrites
    // the text. The block stays ready for further calls with an empty word.
    std::vector<std::string> Correct(const char* word) {
        icb.prevWord[0] = 0;
        icb.request = REQ_CORRECT;
        ICspl(word, &icb);
        std::vector<std::string> out;
        for (int i = 0; i < icb.suggCount; ++i) out.push_back(icb.suggText + icb.suggOffsets[i]);
        return out;
    }
};

TEST_F(Suggestions, ExcludedWordsAreNeverProposed) {
    ASSERT_TRUE(Open(DicDir()));
    std::vector<std::string> before = Correct("wierd");
    // Makes sure that "wired" is proposed without the user dictionary; otherwise its absence later
    // would prove nothing.
    ASSERT_NE(before.end(), std::find(before.begin(), before.end(), "wired"));
    UserDictRequest* slots[3] = {};
    UserDictRequest dict{};
    dict.memSize = 4096;
    dict.att = icb.settings->att;
    dict.request = UD_OPEN;
    ASSERT_EQ(0, IPusr("", 0, 0, &dict));
    slots[0] = &dict;
    icb.userDicts = slots;
    dict.request = UD_ADD;
    dict.changeNext = 1;
    ASSERT_EQ(0, IPusr("wired", 5, 0, &dict));
    std::vector<std::string> after = Correct("wierd");
    EXPECT_EQ(after.end(), std::find(after.begin(), after.end(), "wired"));
    // Exactly one word fewer shows that the exclusion removes its own word and leaves the rest of
    // the list alone.
    EXPECT_EQ(before.size() - 1, after.size());
    dict.request = UD_CLOSE;
    IPusr("", 0, 0, &dict);
    icb.userDicts = nullptr;
}

TEST_F(Suggestions, TheAreaStopsAtTwentyAndPassesEnd) {
    ASSERT_TRUE(Open(DicDir()));
    Correct("cat");   // a short word close to very many words
    int calls = 1;
    // The engine moves the request number on by itself after each call, and from 103 the passes
    // over the main dictionary are over. The limit of 40 calls turns an endless sequence into a
    // failed test.
    while (icb.request < 103 && calls < 40) {
        ICspl("", &icb);
        ++calls;
        EXPECT_LE(icb.suggCount, 20);
    }
    EXPECT_LT(calls, 40) << "the main-dictionary passes end";
}

TEST_F(Suggestions, DamagedCorrectionTablesNeitherCrashNorHang) {
    ASSERT_TRUE(Open(DicDir()));
    // The tables are damaged in the loaded engine and not in the file, so nothing has to be
    // written or restored: the next open reads the sound data again.
    EngineRec* e = icb.engine;
    uint8_t* q = e->section[SEC_QUADGRAM];
    ASSERT_TRUE(q);
    uint16_t size = e->sectionSize[SEC_QUADGRAM];
    for (unsigned seed = 1; seed <= 3; ++seed) {
        srand(seed);
        // Leaves the first six bytes and then overwrites one byte every one to seven places. The
        // seeds 1 to 3 give three different patterns, each laid over the one before.
        for (unsigned i = 6; i < size; i += 1 + rand() % 7) q[i] = static_cast<uint8_t>(rand());
        Correct("wierd");
    }
    q[2] = q[3] = 0xFF;   // more beginnings than the table holds
    Correct("speling");
    // One pass takes 13 bytes of this table, so with 12 there is no complete pass to run. The
    // right answer is an empty list and not a read beyond the end.
    e->sectionSize[SEC_PASSES] = 12;   // fewer bytes than one pass
    EXPECT_TRUE(Correct("wierd").empty());
}

// The first call answers a slip after the first letter with the word meant,
// though words sharing the mistyped beginning lie within one edit too
// ("verockte": "verreckte" shares "ver", "verlockte" only "ve"); in English a
// swap of the first two letters is answered first.
TEST_F(Suggestions, FirstCallFindsSlipsBehindASharedBeginning) {
    struct {
        const char* code;
        uint8_t language;
        const char* typed;
        const char* wanted;   // among the first five
    } cases[] = {
        {"ge", 6, "verockte", "verlockte"}, {"ge", 6, "schgippe", "schnippe"},
        {"ge", 6, "getvautem", "getrautem"}, {"ge", 6, "kaliigen", "kalkigen"},
        {"en", 16, "frgot", "forgot"},       {"en", 16, "suuid", "squid"},
        {"en", 16, "cjups", "coups"},        {"en", 16, "msell", "smell"},
        {"en", 16, "uhmor", "humor"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(DicDir(), 0x80, c.code, c.language)) << c.code;
        std::vector<std::string> got = Correct(c.typed);
        // Only the first five words count: a wanted word that stands further back is a failure
        // here, even though it was found.
        if (got.size() > 5) got.resize(5);
        EXPECT_NE(got.end(), std::find(got.begin(), got.end(), c.wanted)) << c.typed;
        // Each case opens its own language, and the engine has to be closed before Open clears the
        // block for the next one.
        TearDown();
    }
}

// A first pass that finds fewer than five words does not end the first call:
// the next passes add theirs behind them, so a slip in the first letter is not
// hidden by the words of the mistyped beginning ("tsuftet": "tauftet" alone
// keeps the first letter, "stuftet" swaps it back).
TEST_F(Suggestions, AShortFirstListTakesTheNextPassesWords) {
    struct {
        const char* code;
        uint8_t language;
        const char* typed;
        const char* first;    // what the first pass found, still first
        const char* wanted;   // among the first five
    } cases[] = {
        {"ge", 6, "tsuftet", "tauftet", "stuftet"},
        {"ge", 6, "evrtrinkenden", "ertrinkenden", "vertrinkenden"},
        {"ge", 6, "afseln", "Asseln", "faseln"},
        {"en", 16, "botling", "bolting", "bottling"},
        {"en", 16, "rawls", "rails", "crawls"},
        {"en", 16, "awken", "waken", "awoken"},
        {"fr", 5, "exture", "extrude", "texture"},
        {"fr", 5, "eoffres", "efforces", "offres"},
        {"fr", 5, "tottassent", "touassent", "trottassent"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(DicDir(), 0x80, c.code, c.language)) << c.code;
        // The second variety is set only if the dictionary offers one. It is written after the
        // open, because Open clears the block.
        icb.secVariety = icb.secOffered ? 0x80 : 0;
        std::vector<std::string> got = Correct(c.typed);
        ASSERT_FALSE(got.empty()) << c.typed;
        // The words of later passes go behind those of the first. The best word of the first pass
        // must keep its place however well the later ones would score.
        EXPECT_EQ(c.first, got[0]) << c.typed;
        if (got.size() > 5) got.resize(5);
        EXPECT_NE(got.end(), std::find(got.begin(), got.end(), c.wanted)) << c.typed;
        TearDown();
    }
}

// German spellings hunspell-de-de's replacement lines name that take more than
// one edit ("f" for "ph", "k" for "ch") are pairs: the first call has the word.
TEST_F(Suggestions, GermanReplacementsOfTwoLettersAreOneSlip) {
    struct {
        const char* typed;
        const char* wanted;   // among the first five
    } cases[] = {
        {"Alfabet", "Alphabet"}, {"Fysik", "Physik"}, {"Karakter", "Charakter"}, {"Orkester", "Orchester"},
    };
    // All cases use one language, so the dictionary is opened once, and each Correct starts a new
    // list in the same block.
    ASSERT_TRUE(Open(DicDir(), 0x80, "ge", 6));
    for (const auto& c : cases) {
        std::vector<std::string> got = Correct(c.typed);
        if (got.size() > 5) got.resize(5);
        EXPECT_NE(got.end(), std::find(got.begin(), got.end(), c.wanted)) << c.typed;
    }
}

// Ranking reorders the suggestions after each pass; the words later passes
// add must not land on the text of earlier ones. Every list, to the last
// call, holds distinct words of the dictionary.
TEST_F(Suggestions, LaterPassesKeepTheRankedWordsWhole) {
    const char* words[] = {"witerlichen", "lichteeres", "serrige", "gaust", "kaliigen"};
    for (const char* typed : words) {
        ASSERT_TRUE(Open(DicDir(), 0x80, "ge", 6));
        Correct(typed);
        // Runs through all remaining passes, each of which can add words and rank the list again.
        // The limit keeps a sequence that does not end from hanging the test.
        for (int calls = 0; icb.request < 103 && calls < 40; ++calls) ICspl("", &icb);
        std::vector<std::string> got;
        // The whole list is copied first because the Verify calls below use the same block and
        // would change the text while it is being read.
        for (int i = 0; i < icb.suggCount; ++i) got.push_back(icb.suggText + icb.suggOffsets[i]);
        EXPECT_GE(got.size(), 3u) << typed;
        for (size_t i = 0; i < got.size(); ++i) {
            // Compares each word with those behind it, which finds every duplicate once.
            EXPECT_EQ(got.end(), std::find(got.begin() + i + 1, got.end(), got[i])) << typed << ": " << got[i];
            EXPECT_EQ(RES_FOUND, Verify(got[i].c_str())) << typed << ": " << got[i];
        }
        TearDown();
    }
}

// The accent pass alone (every column of the table made the first accent
// column): it proposes accent variants of the word, and no word that only a
// beginning of one or two letters ("w", "we") leads to.
TEST_F(Suggestions, TheAccentPassKeepsToTheWordsBeginning) {
    struct {
        const char* code;
        uint8_t language;
        const char* typed;
        const char* wanted;     // among the suggestions, or null
        const char* unwanted;   // never among them, or null
    } cases[] = {
        {"fr", 5, "cafe", "caf\xE9", nullptr},
        {"fr", 5, "eleve", "\xE9l\xE8ve", nullptr},
        {"ge", 6, "weche", nullptr, "wache"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(DicDir(), 0x80, c.code, c.language)) << c.code;
        icb.secVariety = icb.secOffered ? 0x80 : 0;
        EngineRec* e = icb.engine;
        uint8_t* tab = e->section[SEC_PASSES];
        // The table holds 13 rows with one column per pass, so its size divided by 13 gives the
        // number of passes. Row 1 tells the kind of pass, and 4 there marks an accent pass; the
        // search takes the first one.
        int n = e->sectionSize[SEC_PASSES] / 13, accent = -1;
        for (int p = 0; p < n && accent < 0; ++p)
            if (tab[n + p] == 4) accent = p;
        ASSERT_GE(accent, 0) << c.code;
        // Copies the accent column over every other one. The engine then still runs its usual
        // number of passes, but each of them is the accent pass, so any word in the list can only
        // come from it.
        for (int r = 0; r < 13; ++r)
            for (int p = 0; p < n; ++p) tab[r * n + p] = tab[r * n + accent];
        std::vector<std::string> got = Correct(c.typed);
        if (c.wanted) EXPECT_NE(got.end(), std::find(got.begin(), got.end(), c.wanted)) << c.typed;
        if (c.unwanted) EXPECT_EQ(got.end(), std::find(got.begin(), got.end(), c.unwanted)) << c.typed;
        TearDown();
    }
}

}  // namespace

// German compounds over the compiled dictionary's compound sections.
TEST_F(Engine, GermanCompounds) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "ge", 6));
    struct { const char* word; int rc; const char* why; } cases[] = {
        {"Haust\xFCr", RES_FOUND, "a word of its own"},
        {"Hausboot", RES_FOUND, "two parts joined directly"},
        {"Donaudampfschiff", RES_FOUND, "the right part is a word that may stand as one"},
        {"Donaudampfschiffzimmer", RES_FOUND, "a right part that is itself a compound"},
        {"Arbeitszimmer", RES_FOUND, "joining s"},
        {"Arbeitst\xFCr", RES_FOUND, "joining s before a right part not listed as a compound"},
        {"Arbeitt\xFCr", RES_NOTFOUND, "the obligatory joining s left out"},
        {"Hausboott", RES_NOTFOUND, "no right part"},
        {"Zimmerhaus", RES_NOTFOUND, "Zimmer is no left part"},
        {"Laternestall", RES_NOTFOUND, "Stall is no right part"},
        {"hausboot", RES_NOTFOUND, "a German compound in lower case"},
        {"HAUSBOOT", RES_FOUND, "all capitals"},
        {"-zimmer", RES_FOUND, "a right part after a leading hyphen"},
        {"-stall", RES_CONDITIONAL, "Stall is no right part"},
        // Compounds the word list does not hold, of parts its own compounds
        // (and hunspell's compound beginnings) show.
        {"Paketname", RES_FOUND, "a left part the list's compounds show"},
        {"Bahnhofsuhr", RES_FOUND, "a genitive left part"},
        {"Autozimmer", RES_FOUND, "a right part that is a word of its own"},
        {"Handbuchseiten", RES_FOUND, "three parts, the right part an inflected form"},
        {"Arbeitsverzeichnis", RES_FOUND, "the linking element the list's compounds use"},
        {"Arbeitverzeichnis", RES_NOTFOUND, "that element left out"},
        {"Farbmodus", RES_FOUND, "a compound beginning that is no word of its own"},
        {"Farb", RES_NOTFOUND, "which does not stand alone"},
        {"Kopierbedingungen", RES_FOUND, "a verb stem as the left part"},
        {"Standardverhalten", RES_FOUND, "an infinitive used as a noun as the right part"},
        {"Ziel", RES_FOUND, "a noun hunspell's dictionary holds and the list lacks"},
        {"Handsbuch", RES_NOTFOUND, "a linking element the left part does not take"},
        {"Paketnamex", RES_NOTFOUND, "no right part"},
        {"paketname", RES_NOTFOUND, "in lower case"},
    };
    // The cases come in contrasting pairs. "Arbeitszimmer" and "Arbeitverzeichnis" differ in the
    // joining s, "Hausboot" and "Hausboott" in a right part that exists or not. A change to the
    // splitting rules that accepts too much fails as visibly as one that accepts too little.
    for (const auto& c : cases) EXPECT_EQ(c.rc, Verify(c.word)) << c.word << ": " << c.why;
    EXPECT_EQ(RES_FOUND, Verify("STRASSE")) << "capitals SS stand for the sharp s";
    EXPECT_EQ(RES_FOUND, Verify("3fach")) << "digits before a word in lower case";
    EXPECT_EQ(RES_NOTFOUND, Verify("3fachx"));
}

// Dutch compounds: the vowels beside the seam decide whether it takes a
// hyphen or a diaeresis; the other spelling stands beside the typed one.
TEST_F(Engine, DutchCompoundSeams) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "du", 11));
    struct { const char* word; int rc; const char* other; const char* why; } cases[] = {
        {"huisdeurbel", RES_FOUND, "", "a compound the list does not hold"},
        {"kantoorstoelpoot", RES_FOUND, "", "three parts"},
        {"radiooproep", RES_FOUND, "radio-oproep", "o before o takes a hyphen"},
        {"radio-oproep", RES_FOUND, "", "and is accepted with it"},
        {"zeeegel", RES_FOUND, "zee\xEBgel", "e before e takes a diaeresis"},
        {"zee\xEBgel", RES_FOUND, "", "and is accepted with it"},
        {"fiets-pad", RES_SUGGESTED, "", "a hyphen between consonants is not written"},
        {"huisdeurxyz", RES_NOTFOUND, "", "no right part"},
        {"-opslag", RES_FOUND, "", "a right part after a leading hyphen"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rc, Verify(c.word)) << c.word << ": " << c.why;
        // This bit tells that the replacement field holds another spelling for the word just
        // checked. The field is read only when the bit is set, since its text means nothing
        // otherwise.
        bool other = (icb.detail & DT_USER_REPL_AREA) != 0;
        EXPECT_EQ(c.other[0] != 0, other) << c.word;
        if (c.other[0] && other) {
            EXPECT_STREQ(c.other, icb.replacement) << c.word;
            EXPECT_TRUE(icb.detail & DT_USER_REPL) << c.word << ": the interface offers it";
        }
    }
    // Verified once more because the loop has gone on to other words, and the suggested text
    // belongs to the last request.
    EXPECT_EQ(RES_SUGGESTED, Verify("fiets-pad"));
    EXPECT_STREQ("fietspad", icb.suggText);
}

// Dutch ij: a capitalised ij is written IJ; the single letter ij stands for both.
TEST_F(Engine, DutchIJ) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "du", 11));
    struct { const char* word; int rc; const char* proposed; } cases[] = {
        {"ijs", RES_FOUND, ""},
        {"IJs", RES_FOUND, ""},
        {"IJS", RES_FOUND, ""},
        {"Ijs", RES_SUGGESTED, "IJs"},
        {"Ijzeren", RES_SUGGESTED, "IJzeren"},
        {"Ijburg", RES_SUGGESTED, "IJburg"},   // an entry written so
        {"Ijaw", RES_FOUND, ""},               // a name written with a capital I alone
        {"\xFDs", RES_FOUND, ""},             // the letter ij
        {"\xDDs", RES_FOUND, ""},             // its capital: IJ
        {"Vrij", RES_FOUND, ""},               // ij elsewhere is two small letters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rc, Verify(c.word)) << c.word;
        // The proposal is compared only where a case names one; an accepted word leaves no
        // suggestion to check.
        if (c.proposed[0]) EXPECT_STREQ(c.proposed, icb.suggText) << c.word;
    }
    EXPECT_EQ(RES_FOUND, Verify("\xDDs"));
    // The block keeps the word in the form used for the lookup: the single capital letter 0xDD has
    // become the two small letters i and j, so its length differs from what was typed.
    EXPECT_STREQ("ijs", icb.word) << "the word as two letters";
}

TEST_F(Engine, GermanSeamConsonantsAndSpellingVariants) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "ge", 6));
    // Three equal consonants at a seam: the two-letter form is accepted and
    // the other spelling is offered beside it.
    EXPECT_EQ(RES_FOUND, Verify("Schiffahrt"));
    EXPECT_TRUE(icb.detail & DT_USER_REPL_AREA);
    EXPECT_STREQ("Schifffahrt", icb.replacement);
    EXPECT_EQ(RES_FOUND, Verify("Stallaterne"));
    EXPECT_STREQ("Stalllaterne", icb.replacement);
    // Left parts whose compounds the older spelling (wogerman) writes so.
    struct { const char* older; const char* newer; } derived[] = {
        {"Kontrollampe", "Kontrolllampe"}, {"Programmodul", "Programmmodul"},
        {"Ballett\xE4nzer", "Ballettt\xE4nzer"},
    };
    for (const auto& c : derived) {
        // The older spelling is accepted and not corrected. The newer form stands only in the
        // replacement field, which leaves it to the client whether to show it.
        EXPECT_EQ(RES_FOUND, Verify(c.older)) << c.older;
        EXPECT_STREQ(c.newer, icb.replacement) << c.older;
    }
    // Before l or r the three letters were always written: proposed.
    EXPECT_EQ(RES_SUGGESTED, Verify("Schiffracht"));
    EXPECT_STREQ("Schifffracht", icb.suggText);
    // Here the verdict is a suggestion and not an accepted word with an alternative, so the
    // corrected compound is in the suggested text and has a flag of its own.
    EXPECT_TRUE(icb.flags & FL_COMPOUND_SUGG);
    EXPECT_EQ(RES_FOUND, Verify("Schifffracht"));
    // The spelling proposed above has to pass without another alternative; otherwise accepting it
    // would bring up the next offer.
    EXPECT_FALSE(icb.detail & DT_USER_REPL_AREA);
    // An entry marked as a spelling variant offers the spelling with three
    // equal letters at the seam beside it; other entries offer nothing.
    EXPECT_EQ(RES_FOUND, Verify("Rolladen"));
    // Compares three bits at once: an alternative is present and marked as a seam form, and the
    // bit that makes the interface offer it is clear. Testing them one by one could overlook the
    // last condition.
    EXPECT_EQ(DT_USER_REPL_AREA | DT_SEAM, icb.detail & (DT_USER_REPL_AREA | DT_SEAM | DT_USER_REPL));
    EXPECT_STREQ("Rollladen", icb.replacement);
    EXPECT_EQ(RES_FOUND, Verify("Rollladen"));
    EXPECT_FALSE(icb.detail & DT_USER_REPL_AREA);
    EXPECT_EQ(RES_FOUND, Verify("Haus"));
    EXPECT_FALSE(icb.detail & DT_USER_REPL_AREA) << "a word without a variant mark";
}

// Swiss German, the variety 0x40 of the German file: ss for the sharp s, and
// words of its own.
TEST_F(Engine, SwissGermanSpelling) {
    struct { uint32_t variety; const char* word; int rc; const char* why; } cases[] = {
        {0x40, "Strasse", RES_FOUND, "ss for the sharp s"},
        {0x40, "Stra\xDF" "e", RES_NOTFOUND, "no sharp s"},
        {0x80, "Stra\xDF" "e", RES_FOUND, "the sharp s in Germany"},
        {0x80, "Strasse", RES_NOTFOUND, "the Swiss spelling is no word in Germany"},
        {0x40, "Velo", RES_FOUND, "a Swiss word"},
        {0x40, "Haus", RES_FOUND, "a word of both"},
        {0x80, "Haus", RES_FOUND, "a word of both"},
        {0x40, "Fussballverein", RES_FOUND, "a compound of a Swiss left part"},
        {0x40, "STRASSE", RES_FOUND, "in capitals"},
    };
    for (const auto& c : cases) {
        // The variety is fixed at the open, so each case opens the file again. The same word can
        // then be tried under both: "Strasse" is right for 0x40 and wrong for 0x80.
        ASSERT_TRUE(Open(DicDir(), c.variety, "ge", 6));
        EXPECT_EQ(c.rc, Verify(c.word)) << c.word << " in " << c.variety << ": " << c.why;
        TearDown();
    }
}

// Left parts ending in a doubled consonant (seam code 1): the older spelling,
// two letters at the seam, stands beside the one with three. Swiss German,
// which writes ss for the sharp s, keeps all three letters s.
TEST_F(Engine, SwissGermanKeepsThreeLettersSAtASeam) {
    struct { uint32_t variety; const char* word; int rc; const char* other; } cases[] = {
        {0x80, "Flusssand", RES_FOUND, "Flussand"},
        {0x40, "Flusssand", RES_FOUND, ""},
        {0x80, "Flussand", RES_FOUND, "Flusssand"},
        {0x40, "Flussand", RES_NOTFOUND, ""},
        {0x40, "Schifffahrt", RES_FOUND, "Schiffahrt"},
        {0x40, "Schiffahrt", RES_FOUND, "Schifffahrt"},
    };
    for (const auto& c : cases) {
        // Uses a dictionary from a folder of its own for the seams. Under 0x80 "Flusssand" and
        // "Flussand" each have the other beside them; under 0x40 the first stands alone and the
        // second is refused, while "Schifffahrt" keeps both forms in either variety.
        ASSERT_TRUE(Open(DicDir() + "/seams", c.variety, "ge", 6));
        EXPECT_EQ(c.rc, Verify(c.word)) << c.word << " in " << c.variety;
        bool other = (icb.detail & DT_USER_REPL_AREA) != 0;
        EXPECT_EQ(c.other[0] != 0, other) << c.word << " in " << c.variety;
        if (c.other[0] && other) EXPECT_STREQ(c.other, icb.replacement) << c.word;
        TearDown();
    }
}

// German compounds and hyphens: a left part written apart before a hyphen
// ("Haus- und Gartenarbeit"), an abbreviation in capitals that joins by a
// hyphen only, the sharp s typed as SS in capitals, and words the dictionary
// writes as two.
TEST_F(Engine, GermanHyphensInCompounds) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "ge", 6));
    struct { const char* word; int rc; const char* proposed; const char* why; } cases[] = {
        {"Haus-", RES_FOUND, "", "a left part before a hyphen"},
        {"Arbeits-", RES_FOUND, "", "with its linking element"},
        {"Arbeit-", RES_SUGGESTED, "Arbeits", "its obligatory linking element is written"},
        {"arbeit-", RES_NOTFOUND, "", "a German left part in lower case"},
        {"Zimmer-", RES_CONDITIONAL, "", "no left part"},
        {"Gartenarbeit", RES_FOUND, "", "Arbeit is a right part too"},
        {"EDV-Anlage", RES_FOUND, "", "an abbreviation in capitals before a right part"},
        {"GmbH-Gesetz", RES_FOUND, "", "an abbreviation in mixed capitals"},
        {"EDV-anlage", RES_SUGGESTED, "EDV-Anlage", "the right part is a noun"},
        {"HausEDV", RES_SUGGESTED, "Haus-EDV", "an abbreviation as the right part takes a hyphen"},
        {"Haus-EDV", RES_FOUND, "", "and is accepted with it"},
        {"Haus-Boot", RES_SUGGESTED, "Hausboot", "a compound of words is written closed"},
        {"FUSSSOCKE", RES_SUGGESTED, "FUSS-SOCKE", "three letters s in capitals are parted by a hyphen"},
        {"FUSS-SOCKE", RES_FOUND, "", "the sharp s before the hyphen, s after it"},
        {"HAUS-BOOT", RES_SUGGESTED, "HAUSBOOT", "no sharp s at the hyphen"},
        {"Stall-Laterne", RES_SUGGESTED, "Stalllaterne", "joined as it stands, not in its older spelling"},
        {"STRASSENSCHILD", RES_FOUND, "", "a word of the list in capitals"},
        {"garnicht", RES_SUGGESTED, "gar nicht", "two words written as one"},
        {"Garnicht", RES_SUGGESTED, "Gar nicht", "capitalised like the typed word"},
        {"Hans'", RES_FOUND, "", "a genitive apostrophe after the word"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rc, Verify(c.word)) << c.word << ": " << c.why;
        if (c.proposed[0]) {
            EXPECT_STREQ(c.proposed, icb.suggText) << c.word;
        }
    }
    // The loop has moved on, so the words whose flags are of interest are verified again, each
    // directly before its check.
    EXPECT_EQ(RES_CONDITIONAL, Verify("Zimmer-"));
    EXPECT_TRUE(icb.flags & FL_AFTER_BELONGS) << "the hyphen belongs to the word";
    EXPECT_EQ(RES_SUGGESTED, Verify("Haus-Boot"));
    // Details add to a verdict and do not replace it: the closed form is proposed, and at the same
    // time the client learns that the parts are words by themselves.
    EXPECT_TRUE(icb.detail & DT_HYPHEN_PARTS) << "its parts are words: the client accepts it";
    EXPECT_EQ(RES_SUGGESTED, Verify("garnicht"));
    EXPECT_TRUE(icb.detail & DT_TWO_ALTS);
}

// Words the dictionary writes as at a hyphenation point of the older spelling
// ("Zukker" for Zuk-ker): alone the other spelling stands beside them; in a
// compound the compound is rebuilt from the parts' own spellings.
TEST_F(Engine, GermanPartsWrittenAsHyphenated) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "ge", 6));
    EXPECT_EQ(RES_FOUND, Verify("Zukker"));
    // The word is accepted as typed, and the usual spelling is only offered beside it. In the
    // compound below the verdict changes to a suggestion with the whole compound rebuilt.
    EXPECT_STREQ("Zucker", icb.replacement);
    EXPECT_TRUE(icb.detail & DT_USER_REPL) << "the interface offers it";
    EXPECT_EQ(RES_SUGGESTED, Verify("Zukkerdose"));
    EXPECT_STREQ("Zuckerdose", icb.suggText);
    EXPECT_TRUE(icb.detail & DT_COMPOUND_SOFT);
    EXPECT_EQ(RES_SUGGESTED, Verify("Kaffeebr\xFCkke"));
    EXPECT_STREQ("Kaffeebr\xFC" "cke", icb.suggText) << "a rebuilt right part";
    EXPECT_EQ(RES_FOUND, Verify("Zuckerdose")) << "parts without the marker are left alone";
    // With soft hyphens checked, the typed one must stand at the marked place.
    icb.softHyphenOption = 1;
    // Byte 3 is the soft hyphen in a typed word. Between the two k's it stands at the marked place
    // and the flag stays clear; in the next word it stands after "Zukker" and the flag is set. The
    // verdict is the same in both, so only the flag tells them apart.
    EXPECT_EQ(RES_SUGGESTED, Verify("Zuk\x03kerdose"));
    EXPECT_FALSE(icb.flags & FL_SOFTHYPHEN);
    EXPECT_EQ(RES_SUGGESTED, Verify("Zukker\x03" "dose"));
    EXPECT_TRUE(icb.flags & FL_SOFTHYPHEN);
}

// Dutch: parts of words written apart, the right part of a word a hyphen
// starts, and compounds typed with accents their parts lack.
TEST_F(Engine, DutchPartsWrittenApart) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "du", 11));
    struct { const char* word; int rc; const char* proposed; const char* why; } cases[] = {
        {"bedrijfs-", RES_FOUND, "", "a left part and its linking element"},
        {"nano-", RES_FOUND, "", "an entry written with its hyphen"},
        {"-cijferig", RES_FOUND, "", "an entry written after a hyphen"},
        {"h\xFAisdeurbel", RES_SUGGESTED, "huisdeurbel", "a compound without its accent"},
        {"radio\xF6proep", RES_SUGGESTED, "radio-oproep", "a diaeresis where the seam takes a hyphen"},
        {"radio-\xF6proep", RES_SUGGESTED, "radio-oproep", "the hyphen parts the vowels already"},
        {"aalmeer", RES_SUGGESTED, "aalsmeer", "a seam that makes a word of the list"},
        {"Abbas'", RES_FOUND, "", "a genitive listed with its apostrophe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rc, Verify(c.word)) << c.word << ": " << c.why;
        if (c.proposed[0]) {
            EXPECT_STREQ(c.proposed, icb.suggText) << c.word;
        }
    }
    // The word cache keeps no entry flags: a right part answered from it
    // still ends a compound written apart.
    ASSERT_EQ(RES_FOUND, Verify("opslag"));
    EXPECT_EQ(RES_FOUND, Verify("-opslag"));
}

// Dutch linking elements, in compounds the list does not hold: a linking e
// (link class 2) puts the vowel seam behind it; an obligatory element left
// out is written in where no other split exists; a vowel-rule proposal that
// a seam alternative makes a word of the list gives way to that word.
TEST_F(Engine, DutchLinkingElements) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "du", 11));
    struct { const char* word; int rc; const char* text; const char* why; } cases[] = {
        {"eendeeigenaar", RES_FOUND, "eende\xEBigenaar", "e before e after the linking e: a diaeresis beside it"},
        {"eendeuil", RES_FOUND, "eende-uil", "e before u after the linking e: a hyphen beside it"},
        {"eende\xEBigenaar", RES_FOUND, "", "the diaeresis after the linking e"},
        {"eendestoel", RES_FOUND, "", "no vowels at the seam"},
        {"afwegingboek", RES_SUGGESTED, "afwegingsboek", "the obligatory s written in"},
        {"kno\xEF" "ers", RES_SUGGESTED, "knoeiers", "the seam alternative e makes a listed word"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rc, Verify(c.word)) << c.word << ": " << c.why;
        bool other = (icb.detail & DT_USER_REPL_AREA) != 0;
        // The text column has two meanings. For an accepted word it is the alternative in the
        // replacement field, and an empty one demands that there is none; for any other verdict it
        // is the suggestion.
        if (c.rc == RES_FOUND) {
            EXPECT_EQ(c.text[0] != 0, other) << c.word;
            if (c.text[0] && other) EXPECT_STREQ(c.text, icb.replacement) << c.word;
        } else {
            EXPECT_STREQ(c.text, icb.suggText) << c.word;
        }
    }
}

// Dutch words the list spells with and without a diaeresis all through their
// compounds: the one written as at its hyphenation point (mais, ma-is) has
// the word offered (detail 0x02); the word has that form beside it (0x04).
TEST_F(Engine, DutchSpellingsAtAHyphenationPoint) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "du", 11));
    struct { const char* word; const char* other; uint16_t kind; } cases[] = {
        {"mais", "ma\xEFs", DT_USER_REPL},
        {"Maiskolf", "Ma\xEFskolf", DT_USER_REPL},
        {"maiskolf", "ma\xEFskolf", DT_USER_REPL},
        {"suikermais", "suikerma\xEFs", DT_USER_REPL},
        {"ma\xEFs", "mais", DT_SEAM},
        {"ma\xEFsveld", "maisveld", DT_SEAM},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RES_FOUND, Verify(c.word)) << c.word;
        // All three bits are compared, so exactly one of the two kinds may be set. The pair "mais"
        // and its form with a diaeresis point at each other, but only the first has the bit that
        // makes the interface offer the other.
        EXPECT_EQ(DT_USER_REPL_AREA | c.kind, icb.detail & (DT_USER_REPL_AREA | DT_USER_REPL | DT_SEAM)) << c.word;
        EXPECT_STREQ(c.other, icb.replacement) << c.word;
    }
    EXPECT_EQ(RES_FOUND, Verify("maan"));
    EXPECT_FALSE(icb.detail & DT_USER_REPL_AREA) << "a word without the marks";
    // Compounds the list does not hold are rebuilt from the parts' spellings.
    struct { const char* word; const char* rebuilt; } compounds[] = {
        {"maistortilla", "ma\xEFstortilla"},
        {"voermais", "voerma\xEFs"},   // the right part, not the name Mais
        {"veevoermais", "veevoerma\xEFs"},   // the last of three parts
    };
    for (const auto& c : compounds) {
        EXPECT_EQ(RES_SUGGESTED, Verify(c.word)) << c.word;
        EXPECT_STREQ(c.rebuilt, icb.suggText) << c.word;
        EXPECT_TRUE(icb.detail & DT_COMPOUND_SOFT) << c.word;
        // The rebuilt compound has to be accepted in its turn, or a user who takes the suggestion
        // would see it marked again. This request overwrites the suggestion and the detail, so it
        // comes after the checks on them.
        EXPECT_EQ(RES_FOUND, Verify(c.rebuilt)) << c.rebuilt;
    }
}

// The Scandinavian seams: a hyphen between two vowels (Swedish
// "radio-apparat"), and Norwegian three equal consonants parted by a hyphen.
TEST_F(Engine, ScandinavianHyphenSeams) {
    struct { const char* code; int language; const char* word; int rc; const char* proposed; } cases[] = {
        {"sw", 7, "radio-apparat", RES_FOUND, ""},
        {"sw", 7, "data-program", RES_SUGGESTED, "dataprogram"},   // no vowels beside the hyphen
        {"sw", 7, "adressring", RES_SUGGESTED, "adressering"},     // a seam that makes a listed word
        {"no", 13, "fjell-lys", RES_FOUND, ""},
        {"no", 13, "Fjell-lys", RES_FOUND, ""},
        {"no", 13, "fjelllys", RES_SUGGESTED, "fjell-lys"},
        {"no", 13, "fjell-tur", RES_SUGGESTED, "fjelltur"},
    };
    for (const auto& c : cases) {
        // The cases mix two languages, so each opens its own dictionary. The seam rules differ:
        // Swedish keeps the hyphen between vowels, Norwegian between equal consonants, and both
        // propose the closed form where there is no such reason.
        ASSERT_TRUE(Open(DicDir(), 0x80, c.code, static_cast<uint8_t>(c.language)));
        EXPECT_EQ(c.rc, Verify(c.word)) << c.word;
        if (c.proposed[0]) {
            EXPECT_STREQ(c.proposed, icb.suggText) << c.word;
        }
        TearDown();
    }
}

// An abbreviation in capitals joins a compound only by a hyphen: it is no
// right part of a word typed in lower case.
TEST_F(Engine, AbbreviationsJoinCompoundsByAHyphen) {
    struct { const char* code; int language; uint32_t variety; const char* word; int rc; const char* proposed; } cases[] = {
        {"no", 13, 0x40, "vinud", RES_NOTFOUND, ""},
        {"no", 13, 0x40, "vinUD", RES_SUGGESTED, "vin-UD"},
        {"no", 13, 0x40, "vin-UD", RES_FOUND, ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(DicDir(), c.variety, c.code, static_cast<uint8_t>(c.language)));
        // The capitals decide: "vinud" is no word, "vinUD" is recognised as ending in an
        // abbreviation and gets its hyphen proposed, and the hyphenated form is accepted.
        EXPECT_EQ(c.rc, Verify(c.word)) << c.word;
        if (c.proposed[0]) {
            EXPECT_STREQ(c.proposed, icb.suggText) << c.word;
        }
        TearDown();
    }
}

TEST_F(Engine, FrenchClitics) {
    ASSERT_TRUE(Open(DicDir(), 0x80, "fr", 5));
    icb.secVariety = 0x40;   // Canadian French
    EXPECT_EQ(RES_FOUND, Verify("l'homme"));
    // A word with clitics is taken apart into prefix, stem and suffix, and each part keeps its
    // hyphen or apostrophe. Joined in that order they give the typed word again, which a client
    // needs when it replaces only the stem.
    EXPECT_STREQ("l'", icb.cliticPrefix);
    EXPECT_STREQ("homme", icb.word) << "the stem stays in the word";
    EXPECT_EQ(RES_FOUND, Verify("donne-moi"));
    EXPECT_STREQ("-moi", icb.cliticSuffix);
    EXPECT_EQ(RES_CONDITIONAL, Verify("donne-il"));
    EXPECT_TRUE(icb.flags & 0x02) << "the pronoun does not agree with the verb";
    EXPECT_EQ(RES_SUGGESTED, Verify("lhomme"));
    // Here the apostrophe was not typed, so the proposal holds the whole word with its article and
    // not only the stem.
    EXPECT_STREQ("l'homme", icb.suggText);
    EXPECT_EQ(RES_FOUND, Verify("maison")) << "plain words are untouched";
    // A plain word must leave the prefix empty, so that parts from an earlier word are not joined
    // to it.
    EXPECT_STREQ("", icb.cliticPrefix);
}

// Clitics of the other Romance languages, on their real dictionaries: the
// verdict, the form proposed, and the flag that says why.
struct CliticCase {
    const char* word;
    int rc;
    const char* proposed;   // the suggestion, when one is made
    // The test is a bitwise and, so a value made of several bits passes as soon as one of them is
    // set.
    uint32_t flag;          // a flag the verdict sets (0: none checked)
    const char* why;
};

class RomanceClitics : public Engine {
protected:
    // Opens one dictionary, sets the second variety and runs the cases in order. The engine stays
    // open and the block holds the state of the last case, which the tests below read after the
    // call; a failed open ends only this function, not the test that called it.
    void Check(const char* code, uint8_t language, const std::vector<CliticCase>& cases, uint32_t secVariety = 0x40) {
        ASSERT_TRUE(Open(DicDir(), 0x80, code, language)) << code;
        icb.secVariety = secVariety;
        for (const auto& c : cases) {
            EXPECT_EQ(c.rc, Verify(c.word)) << code << " " << c.word << ": " << c.why;
            if (c.proposed[0]) EXPECT_STREQ(c.proposed, icb.suggText) << code << " " << c.word;
            if (c.flag) EXPECT_TRUE(icb.flags & c.flag) << code << " " << c.word << " flags " << icb.flags;
        }
    }
};

TEST_F(RomanceClitics, Italian) {
    Check("it", 9, {
        {"mangiarlo", RES_FOUND, "", 0, "the infinitive mangiare without its e, and lo"},
        {"mangiarelo", RES_SUGGESTED, "mangiarlo", 0x1000, "the infinitive's e drops before the pronoun"},
        {"casalo", RES_NOTFOUND, "", 0, "a noun takes no pronoun"},
        {"l'abbaino", RES_FOUND, "", 0, "an article elided before a vowel"},
        {"l'casa", RES_CONDITIONAL, "", 0x01, "no elision before a consonant and a vowel"},
        {"c'abbaino", RES_CONDITIONAL, "", 0x01, "c' elides only before e and i"},
        {"l'avoro", RES_SUGGESTED, "lavoro", 0x2000, "the letter belongs to the word"},
        {"lavoro'", RES_FOUND, "", 0, "a trailing apostrophe that is punctuation"},
        {"dell'", RES_CONDITIONAL, "", 0x10, "an article alone"},
        {"mangiarai", RES_NOTFOUND, "", 0, "a future ending is no pronoun"},
        {"ringraziarLa", RES_FOUND, "", 0, "the pronoun of courtesy keeps its capital"},
        {"mangiarLo", RES_SUGGESTED, "mangiarlo", FL_CAPS, "other pronouns follow the verb's capitals"},
        {"casamelo", RES_CONDITIONAL, "", 0x02, "a noun takes no pronouns"},
    });
    // These two checks depend on "casamelo" being the last case in the list. Further cases belong
    // before it.
    EXPECT_STREQ("melo", icb.cliticSuffix) << "the longer pronouns the noun was found before";
    EXPECT_STREQ("casa", icb.word);
}

TEST_F(RomanceClitics, Catalan) {
    // The hyphen or apostrophe follows from the end of the verb: "fer" ends in a consonant and
    // takes "-ho", "veure" ends in a vowel and takes "'l". The stem may contain byte 3, the soft
    // hyphen, and the proposal then shows the middle dot in its place.
    Check("ct", 3, {
        {"l'home", RES_FOUND, "", 0, "article before a vowel"},
        {"d'aigua", RES_FOUND, "", 0, ""},
        {"l'casa", RES_CONDITIONAL, "", 0x01, "no elision before a consonant"},
        {"fer-ho", RES_FOUND, "", 0, "a hyphen after a verb ending in a consonant"},
        {"veure'l", RES_FOUND, "", 0, "an apostrophe after a verb ending in a vowel"},
        {"fer'l", RES_CONDITIONAL, "", 0x02, "no apostrophe after a consonant"},
        {"ciutat-ho", RES_CONDITIONAL, "", 0x02, "a noun takes no pronoun"},
        {"portar-lo", RES_FOUND, "", 0, "forms the conjugation rules continue with pronouns"},
        {"porta'l", RES_FOUND, "", 0, "the imperative ends in a vowel"},
        {"portant-lo", RES_FOUND, "", 0, "the gerund"},
        {"col\x03locar-lo", RES_FOUND, "", 0, "a soft hyphen for the middle dot of the stem"},
        {"Col\x03locar-LO", RES_SUGGESTED, "Col\xB7locar-lo", FL_CAPS, "re-capitalised with its middle dot"},
    });
}

TEST_F(RomanceClitics, SpanishStress) {
    // An added pronoun moves the written accent. "hacer" with one pronoun needs none, so an accent
    // there is removed; "comprar" with two pronouns needs one, so it is added. Both corrections
    // set flag 0x04, and words in capitals are excused from it.
    Check("sp", 8, {
        {"hacerlo", RES_FOUND, "", 0, "one pronoun after a verb stressed on its last syllable"},
        {"compr\xE1rmelo", RES_FOUND, "", 0, "two pronouns: the stress wants its accent"},
        {"comprarmelo", RES_SUGGESTED, "compr\xE1rmelo", 0x04, "proposed with the accent"},
        {"hac\xE9rlo", RES_SUGGESTED, "hacerlo", 0x04, "one pronoun wants no accent"},
        {"COMPRARMELO", RES_FOUND, "", 0, "capitals written without accents"},
        {"casalo", RES_CONDITIONAL, "", 0x02, "a noun takes no pronoun"},
        {"compr\xE1rm\xE9lo", RES_NOTFOUND, "", 0, "never two accents"},
        {"haci\xE9ndolo", RES_FOUND, "", 0, "a gerund of hunspell-es's rules"},
        {"haciendolo", RES_SUGGESTED, "haci\xE9ndolo", 0x04, "a gerund with a pronoun is stressed before its last but one"},
        {"darme", RES_FOUND, "", 0, "an irregular verb hunspell-es lists with its pronouns"},
        {"d\xE1melo", RES_FOUND, "", 0, "its imperative"},
        {"damelo", RES_SUGGESTED, "d\xE1melo", 0x04, ""},
        {"hazlo", RES_FOUND, "", 0, ""},
        {"sent\xE9monos", RES_FOUND, "", 0, "sentemos drops its s before nos"},
        {"compr\xE9moselo", RES_FOUND, "", 0, "and before se"},
        {"sentemonos", RES_SUGGESTED, "sent\xE9monos", 0x04, ""},
        {"a\xF1\xE1" "demelo", RES_FOUND, "", 0, "an imperative hunspell-es writes with pronouns"},
        {"b\xE1jelo", RES_FOUND, "", 0, ""},
        {"bajelo", RES_SUGGESTED, "b\xE1jelo", 0x04, ""},
    }, 0x80);
}

TEST_F(RomanceClitics, Portuguese) {
    // An infinitive loses its r before the pronoun, which changes from o to lo: "fazer" and o give
    // the stem with an accent on its last vowel and "-lo". "fazer-o" stands in the list twice
    // because one verdict sets two flags, 0x80000 for the pronoun and 0x04 for the accent, and
    // each is checked by itself.
    Check("po", 12, {
        {"faz\xEA-lo", RES_FOUND, "", 0, "the infinitive fazer lost its r"},
        {"compr\xE1-lo", RES_FOUND, "", 0, ""},
        {"compra-o", RES_FOUND, "", 0, "a plain pronoun after a vowel"},
        {"fazer-o", RES_SUGGESTED, "faz\xEA-lo", 0x80000, "after r the pronoun is lo"},
        {"d\xE1-me", RES_FOUND, "", 0, ""},
        {"cidade-me", RES_CONDITIONAL, "", 0x02, "a noun takes no pronoun"},
        {"vamo-nos", RES_FOUND, "", 0, "the first person plural drops its s before nos"},
        {"fazer-o", RES_SUGGESTED, "faz\xEA-lo", 0x04, "the vowel before the dropped r takes its accent"},
        {"f\xE1-lo", RES_FOUND, "", 0, "faz lost its z"},
        {"d\xE1-lo", RES_FOUND, "", 0, "a verb form that is also dar without its r"},
        {"possu\xED-lo", RES_FOUND, "", 0, "possuir"},
        {"quer-o", RES_SUGGESTED, "qu\xE9-lo", 0x1004, "querer: the stem loses its r"},
        {"dar-te-ei", RES_FOUND, "", 0, "a pronoun inside the future"},
        {"dir-te-ei", RES_FOUND, "", 0, "the future of dizer is built on dir"},
        {"f\xE1-lo-ei", RES_FOUND, "", 0, ""},
        {"d\xE1-te-ei", RES_CONDITIONAL, "", 0x02, "the future is built on the infinitive"},
        {"cidade-lo", RES_CONDITIONAL, "", 0x02, "a noun takes no pronoun"},
        {"papel-lo", RES_CONDITIONAL, "", 0x02, "nor is it a verb form without its r, s or z"},
    }, 0x80);
}

TEST_F(RomanceClitics, LoneCliticsAndCapitals) {
    Check("fr", 5, {
        {"-moi", RES_CONDITIONAL, "", 0x10, "a pronoun alone after its hyphen"},
        {"aujourd'", RES_FOUND, "", 0, "a word written with its apostrophe"},
        {"l'HOmme", RES_SUGGESTED, "Homme", FL_CAPS, "the stem re-capitalised"},
        {"Donne-T-Il", RES_SUGGESTED, "Donne", FL_CAPS, "the pronoun follows the verb's capitals"},
        {"L'homme", RES_FOUND, "", 0, ""},
        {"DONNE-T-IL", RES_FOUND, "", 0, ""},
    });
    // The second variety is changed in the open engine, and the verify requests that follow use
    // it; no new open is needed.
    icb.secVariety = 0x80;   // French of France writes capitals without accents
    EXPECT_EQ(RES_FOUND, Verify("L'Ecole"));
    EXPECT_EQ(RES_SUGGESTED, Verify("Donne-T-Il"));
    // The suggested text holds the stem alone, and the corrected suffix is given separately. The
    // client has to join the parts, so the suffix in the block is already in the right capitals
    // and no longer as typed.
    EXPECT_STREQ("-t-il", icb.cliticSuffix) << "French puts the clitics back around the replacement";
}

// "-là" after a noun ("ce jour-là"), which French of France writes "-LA" in
// capitals: there the pronoun "-la" after a noun in capitals is accepted.
TEST_F(RomanceClitics, FrenchLaInCapitals) {
    Check("fr", 5, {
        {"jour-l\xE0", RES_FOUND, "", 0, "a noun of hunspell-fr takes -l\xE0"},
        {"JOUR-LA", RES_CONDITIONAL, "", 0x02, "Canadian capitals keep their accents: la is the pronoun"},
        {"donne-la", RES_FOUND, "", 0, ""},
    });
    // The first dictionary is closed by hand, because the second Check opens another and Open
    // clears the block together with the pointer to the engine.
    TearDown();
    Check("fr", 5, {
        {"JOUR-LA", RES_FOUND, "", 0, "-L\xC0 without its accent"},
        {"jour-la", RES_CONDITIONAL, "", 0x02, "only in capitals"},
        {"JOUR-l\xE0", RES_SUGGESTED, "JOUR", FL_CAPS, "the suffix follows the stem's capitals"},
    }, 0x80);
    // Reads the suffix of the last case, typed with an accented small a. The stem is in capitals,
    // so the suffix is raised to match it, and this case must stay last in the list.
    EXPECT_STREQ("-LA", icb.cliticSuffix) << "and loses the accent capitals go without";
}
