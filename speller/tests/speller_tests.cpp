// Black-box tests of SPELLER.DLL through its exports, on the dictionaries the
// build compiles from Debian's word lists (OMBRA_DIC_DIR).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "spellerdll.h"
#include "testkit.h"

namespace {

SpellerDll dll;

class Library : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(dll.Load()); }
};
::testing::Environment* const kLibrary = ::testing::AddGlobalTestEnvironment(new Library);

// Language indices of the client's table.
enum {
    kAmerican = 0, kBritish = 2, kFrench = 3, kCanadianFrench = 4, kItalian = 5, kSpanish = 6, kGerman = 7,
    kPortuguese = 12, kFinnish = 13, kSwissGerman = 15,
    kGreek = 16, kPolish = 19, kRussian = 20, kCatalan = 21, kCzech = 25, kRussianWithoutJo = 26
};

std::string DicDir() {
    const char* d = getenv("OMBRA_DIC_DIR");
    return d ? d : "";
}

// One open speller: the control block and the calls on it.
class Speller {
public:
    Speller() : block_(dll.GetICBuffSize()) {}
    ~Speller() {
        if (open_) dll.OurTerm(block_.data(), index_);
    }
    bool Open(int index, DWORD flags = 0, const std::string& dir = DicDir(), const char* second = "") {
        index_ = index;
        open_ = dll.OurInit(block_.data(), dir.c_str(), 0, second, 0, index, flags) == 1;
        return open_;
    }
    int Verify(const std::string& word) {
        start = count = 0xFFFF;
        return dll.OurVerify(block_.data(), word.c_str(), 0, &start, &count, 0);
    }
    // Suggestions after a verify, as OurCorrect hands them out (mode 55).
    std::vector<std::string> Corrections(int* result = nullptr, const char* word = nullptr) {
        char slots[16][SPELL_SLOT_SIZE] = {};
        WORD n = 0;
        int r = dll.OurCorrect(block_.data(), word ? word : "", word ? 0 : SPELL_NO_WORD, slots, &n, 0,
                           SPELL_LIST_AT_ONCE);
        if (result) *result = r;
        std::vector<std::string> out;
        for (int k = 0; k < n; ++k) out.push_back(slots[1 + k]);
        return out;
    }
    int Add(const std::string& word, int dict = 0) { return dll.OurAddUser(block_.data(), word.c_str(), 0, dict); }
    std::vector<std::string> List() {
        std::vector<std::string> out;
        char word[SPELL_SLOT_SIZE];
        if (!dll.OurReadUserDict(word, block_.data(), SPELL_LIST_START)) return out;
        while (dll.OurReadUserDict(word, block_.data(), 0)) out.push_back(word);
        return out;
    }
    void ClearPrev() { dll.ClearPrevWord(block_.data()); }
    void* Block() { return block_.data(); }
    WORD start = 0, count = 0;

private:
    std::vector<char> block_;
    int index_ = 0;
    bool open_ = false;
};

// What the first correction calls after a verify propose: each adds what one
// more pass found.
std::vector<std::string> FirstCalls(Speller& sp, int calls = 3) {
    std::vector<std::string> got;
    for (int call = 0; call < calls; ++call) {
        std::vector<std::string> more = sp.Corrections();
        got.insert(got.end(), more.begin(), more.end());
    }
    return got;
}

class SpellerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(DicDir().empty()) << "OMBRA_DIC_DIR names the compiled dictionaries";
        ASSERT_TRUE(sp.Open(kAmerican));
    }
    // Verifies each word with no previous word, so repeats do not interfere.
    int Fresh(const std::string& word) {
        sp.ClearPrev();
        return sp.Verify(word);
    }
    Speller sp;
};

TEST(SpellerOpen, ControlBlockSizeIs1184) { EXPECT_EQ(1184, dll.GetICBuffSize()); }

TEST(SpellerOpen, QueryLanguagesListsInstalledFilesButNeverIndexZero) {
    unsigned char out[32] = {};
    EXPECT_EQ(0, dll.QueryLanguages(out, DicDir().c_str()));
    std::vector<int> got(out + 1, out + 1 + out[0]);
    // en (1, 2), fr (3, 4), it (5), sp (6), ge (7, 15), du (8, 23), no (9, 22),
    // sw (10), da (11), po (12, 17), fi (13), gr (16), pl (19), ru (20, 26), ct (21),
    // cz (25).
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19, 20, 21, 22, 23, 25,
                                26}),
              got);
}

TEST(SpellerOpen, RefusesMissingDirectoryAndUnknownIndex) {
    Speller a, b, c;
    EXPECT_FALSE(a.Open(kAmerican, 0, DicDir() + "/nowhere"));
    EXPECT_FALSE(b.Open(27));
    EXPECT_FALSE(c.Open(kAmerican, 0, std::string(130, 'x')));
}

TEST(SpellerOpen, DamagedDictionariesFailTheOpenCleanly) {
    const char* cases[] = {"not-c", "version-4", "short-header", "section-past-end", "pool-too-big",
                           "block-size-zero", "code-width-13", "key-length-5", "index-size-odd",
                           "freq-size-bad", "pairs-too-many", "pool-offset-out"};
    for (const char* name : cases) {
        Speller s;
        EXPECT_FALSE(s.Open(kAmerican, 0, DicDir() + "/damaged/" + name)) << name;
        // The engine stayed closed: a verify reports the closed engine.
        EXPECT_EQ(SPELL_FAILURE, s.Verify("hello")) << name;
    }
}

TEST(SpellerOpen, PairCodesThatReferToThemselvesDoNotHang) {
    // Opens (the tables are in range) but every block expands past the
    // format's limits: words are simply not found.
    Speller s;
    ASSERT_TRUE(s.Open(kAmerican, 0, DicDir() + "/damaged/pair-loop"));
    EXPECT_EQ(SPELL_NOT_FOUND, s.Verify("zebra"));
}

TEST(SpellerOpen, NothingWorksBeforeInit) {
    std::vector<char> block(dll.GetICBuffSize());
    WORD start, count;
    EXPECT_EQ(SPELL_FAILURE, dll.OurVerify(block.data(), "hello", 0, &start, &count, 0));
    EXPECT_EQ(0, dll.OurAddUser(block.data(), "hello", 0, 0));
}

struct Case {
    const char* word;
    int result;
};

TEST_F(SpellerTest, CapitalisationFollowsTheDictionaryForm) {
    const Case cases[] = {
        {"hello", SPELL_CORRECT}, {"Hello", SPELL_CORRECT}, {"HELLO", SPELL_CORRECT},
        {"Paris", SPELL_CORRECT}, {"PARIS", SPELL_CORRECT}, {"paris", SPELL_NOT_FOUND},
        {"NASA", SPELL_CORRECT},  {"Nasa", SPELL_NOT_FOUND}, {"nasa", SPELL_NOT_FOUND},
        {"helo", SPELL_NOT_FOUND}, {"xqzvw", SPELL_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, Fresh(c.word)) << c.word;
}

TEST_F(SpellerTest, WrongCapitalsProposeTheDictionaryForm) {
    const char* cases[][2] = {{"paris", "Paris"}, {"nasa", "NASA"}, {"Nasa", "NASA"}, {"i", "I"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SPELL_NOT_FOUND, Fresh(c[0])) << c[0];
        int r = 0;
        EXPECT_EQ(std::vector<std::string>{c[1]}, sp.Corrections(&r)) << c[0];
        EXPECT_EQ(SPELL_LIST_READY, r);
        // Handed out once; the next call has nothing left.
        EXPECT_TRUE(sp.Corrections(&r).empty());
        EXPECT_EQ(SPELL_NO_SUGGESTIONS, r);
    }
}

TEST_F(SpellerTest, PunctuationIsCutFromTheWord) {
    struct { const char* token; int result; WORD start, count; } cases[] = {
        {"(hello).", SPELL_CORRECT, 1, 5}, {"\"world,\"", SPELL_CORRECT, 1, 5},
        {"hello!", SPELL_CORRECT, 0, 5},   {"(helo)", SPELL_NOT_FOUND, 1, 4},
        {"42", SPELL_CORRECT, 0, 2},       {"3.14", SPELL_CORRECT, 0, 4},
        {"hyphen\x03" "ation", SPELL_CORRECT, 0, 12},   // a soft hyphen inside the word
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, Fresh(c.token)) << c.token;
        EXPECT_EQ(c.start, sp.start) << c.token;
        EXPECT_EQ(c.count, sp.count) << c.token;
    }
}

TEST_F(SpellerTest, AbbreviationsWantTheirPeriod) {
    // "Messrs" is stored as an abbreviation; "e.g." with its inner periods.
    EXPECT_EQ(SPELL_CORRECT, Fresh("Messrs."));
    EXPECT_EQ(7, sp.count) << "the period belongs to the word";
    EXPECT_EQ(SPELL_NOT_FOUND, Fresh("Messrs"));
    EXPECT_EQ(SPELL_CORRECT, Fresh("e.g."));
    EXPECT_EQ(4, sp.count);
    EXPECT_EQ(SPELL_CORRECT, Fresh("(i.e."));
    EXPECT_EQ(1, sp.start);
    EXPECT_EQ(4, sp.count);
}

TEST_F(SpellerTest, DottedAcronymsProposeTheUndottedForm) {
    EXPECT_EQ(SPELL_NOT_FOUND, Fresh("U.S.A."));
    EXPECT_EQ(std::vector<std::string>{"USA"}, sp.Corrections());
    EXPECT_EQ(SPELL_NOT_FOUND, Fresh("u.s.a."));
}

TEST_F(SpellerTest, OrdinalsTakeTheirSuffix) {
    const char* cases[][2] = {{"21st", ""},  {"111th", ""},    {"2nd", ""},     {"21th", "21st"},
                              {"11st", "11th"}, {"12nd", "12th"}, {"101th", "101st"}, {"3th", "3rd"}};
    for (const auto& c : cases) {
        if (!c[1][0]) {
            EXPECT_EQ(SPELL_CORRECT, Fresh(c[0])) << c[0];
            continue;
        }
        EXPECT_EQ(SPELL_NOT_FOUND, Fresh(c[0])) << c[0];
        EXPECT_EQ(std::vector<std::string>{c[1]}, sp.Corrections()) << c[0];
    }
}

TEST_F(SpellerTest, HyphenatedWordsAreCheckedByParts) {
    const Case cases[] = {
        {"well-known", SPELL_CORRECT}, {"blue-green", SPELL_CORRECT}, {"Anglo-Saxon", SPELL_CORRECT},
        {"blue-grene", SPELL_NOT_FOUND}, {"e-mail", SPELL_CORRECT},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, Fresh(c.word)) << c.word;
    // A joinable word keeps the joined form as the proposal.
    Fresh("e-mail");
    EXPECT_EQ(std::vector<std::string>{"email"}, sp.Corrections());
}

TEST_F(SpellerTest, RepeatedWords) {
    sp.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("the"));
    EXPECT_EQ(SPELL_REPEATED, sp.Verify("The"));
    sp.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("the"));
    // Punctuation after a word ends the run; before it, too.
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("end."));
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("end"));
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("(end"));
    // Words of the repeatable list may follow themselves.
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("had"));
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("had"));
    // A misspelt repeat is reported as the repeat.
    EXPECT_EQ(SPELL_NOT_FOUND, sp.Verify("helo"));
    EXPECT_EQ(SPELL_REPEATED, sp.Verify("helo"));
}

TEST_F(SpellerTest, LongAndEmptyWords) {
    EXPECT_EQ(SPELL_CORRECT, Fresh(std::string(65, 'q'))) << "over 64 bytes is not checked";
    EXPECT_EQ(SPELL_NOT_FOUND, Fresh(std::string(64, 'q')));
    EXPECT_EQ(SPELL_FAILURE, Fresh(""));
    EXPECT_EQ(SPELL_CORRECT, Fresh("a"));
}

TEST(SpellerVarieties, AmericanAndBritishSpellings) {
    Speller us, gb;
    ASSERT_TRUE(us.Open(kAmerican));
    EXPECT_EQ(SPELL_CORRECT, us.Verify("color"));
    EXPECT_EQ(SPELL_NOT_FOUND, us.Verify("colour"));
    ASSERT_TRUE(gb.Open(kBritish));
    EXPECT_EQ(SPELL_CORRECT, gb.Verify("colour"));
    EXPECT_EQ(SPELL_NOT_FOUND, gb.Verify("color"));
}

TEST(SpellerInterface, LengthsAndIndicesAreSixteenBitValuesInWiderSlots) {
    const DWORD high = 0xABCD0000;
    std::vector<char> block(dll.GetICBuffSize());
    void* b = block.data();
    ASSERT_EQ(1, dll.OurInit(b, DicDir().c_str(), 0, "", 0, high | kBritish, 0)) << "index 2: British";
    WORD start = 0, count = 0;
    EXPECT_EQ(SPELL_CORRECT, dll.OurVerify(b, "colour", high, &start, &count, 0)) << "length 0: up to the NUL";
    EXPECT_EQ(SPELL_NOT_FOUND, dll.OurVerify(b, "colorful", high | 5, &start, &count, 0)) << "\"color\"";
    EXPECT_EQ(1, dll.OurAddUser(b, "Ombra", high, high)) << "dictionary 0";
    dll.ClearPrevWord(b);
    ASSERT_EQ(SPELL_NOT_FOUND, dll.OurVerify(b, "recieve", 0, &start, &count, 0));
    char slots[12][SPELL_SLOT_SIZE] = {};
    WORD n = 0;
    dll.OurCorrect(b, "", high | SPELL_NO_WORD, slots, &n, high, SPELL_LIST_AT_ONCE);
    ASSERT_GT(n, 0) << "slot 0: the first suggestion in entry 1";
    EXPECT_STREQ("receive", slots[1]);
    EXPECT_EQ(1, dll.OurTerm(b, 0xFFFF)) << "closes with the row it opened";
}

TEST(SpellerExtra, SlashAndDashWordsAreReportedApart) {
    Speller plain, extra;
    ASSERT_TRUE(plain.Open(kAmerican));
    EXPECT_EQ(SPELL_NOT_FOUND, plain.Verify("and/or"));
    ASSERT_TRUE(extra.Open(kAmerican, SPELL_EXTRA_PROCESSING));
    EXPECT_EQ(SPELL_SLASH_WORD, extra.Verify("and/or"));
    EXPECT_EQ(SPELL_DASH_WORD, extra.Verify("yes--no"));
    EXPECT_EQ(SPELL_DASH_WORD, extra.Verify("yes\x97no"));
}

// Web and e-mail addresses and file paths are no words: they verify as correct,
// while a misspelt word beside an at sign or a slash is still checked.
TEST(SpellerVerify, AddressesAndPathsAreNotChecked) {
    Speller sp;
    ASSERT_TRUE(sp.Open(kAmerican));
    struct Case {
        const char* token;
        int result;
    } cases[] = {
        {"http://bugs.debian.org/src:apt", SPELL_CORRECT},
        {"<https://www.gnu.org/licenses/>.", SPELL_CORRECT},
        {"www.recieve.org", SPELL_CORRECT},
        {"<debian-l10n-german@lists.debian.org>,", SPELL_CORRECT},
        {"/etc/passwd", SPELL_CORRECT},
        {"(~/.bash_completion.d/)", SPELL_CORRECT},
        {"../lib", SPELL_CORRECT},
        {"C:\\TEMP\\recieve.txt", SPELL_CORRECT},
        {"recieve@", SPELL_NOT_FOUND},
        {"recieve@home", SPELL_NOT_FOUND},
        {"x:/recieve", SPELL_NOT_FOUND},
        {"recieve/", SPELL_NOT_FOUND},
    };
    for (const Case& c : cases) {
        sp.ClearPrev();
        EXPECT_EQ(c.result, sp.Verify(c.token)) << c.token;
    }
}

TEST(SpellerUser, AddedWordsVerify) {
    Speller sp;
    ASSERT_TRUE(sp.Open(kAmerican));
    EXPECT_EQ(SPELL_NOT_FOUND, sp.Verify("Ombra"));
    EXPECT_EQ(1, sp.Add("Ombra"));
    EXPECT_EQ(0, sp.Add("Ombra")) << "already present";
    EXPECT_EQ(1, sp.Add("ombra")) << "another capitalisation is another entry";
    sp.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("Ombra"));
    EXPECT_EQ(1, sp.Add("zorgle,")) << "trailing punctuation is cut";
    sp.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("zorgle"));
    EXPECT_EQ(0, sp.Add("word", 1)) << "no second dictionary was named";
    EXPECT_EQ(0, sp.Add(std::string(65, 'x')));
}

// A slip in the stem of a Spanish or Italian word with pronouns leaves them
// unsplit: the corrections try the stems with the pronouns the word ends in,
// beside the words of the dictionary.
TEST(SpellerCompoundsAndClitics, CorrectionsOfAStemWithASlip) {
    struct { int index; const char* typed; const char* want; } cases[] = {
        {kSpanish, "hacrelo", "hacerlo"},
        {kItalian, "mangairlo", "mangiarlo"},
        {kSpanish, "cabalo", "caballo"},   // a word that merely ends like a pronoun
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index));
        ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify(c.typed)) << c.typed;
        std::vector<std::string> got = FirstCalls(sp);
        EXPECT_NE(got.end(), std::find(got.begin(), got.end(), c.want)) << c.typed << ": " << got.size() << (got.empty() ? "" : " " + got[0]);
    }
}

// A verb the user added takes the enclitic pronouns; a Spanish word written
// with an accent Spanish never writes (grave, circumflex) is no verb form.
TEST(SpellerUser, SpanishUserVerbsTakePronouns) {
    Speller sp;
    ASSERT_TRUE(sp.Open(kSpanish));
    ASSERT_EQ(1, sp.Add("xurpar"));
    ASSERT_EQ(1, sp.Add("xurp\xE0r"));
    struct { const char* word; int verdict; } cases[] = {
        {"xurparlo", SPELL_CORRECT},
        {"xurp\xE0r", SPELL_CORRECT},
        {"xurp\xE0rlo", SPELL_NOT_FOUND},
    };
    for (const auto& c : cases) {
        sp.ClearPrev();
        EXPECT_EQ(c.verdict, sp.Verify(c.word)) << c.word;
    }
}

TEST(SpellerUser, CaseSensitiveUserDictionaries) {
    Speller loose, strict;
    ASSERT_TRUE(loose.Open(kAmerican));
    loose.Add("Quux");
    EXPECT_EQ(SPELL_CORRECT, loose.Verify("quux"));
    dll.OurTerm(loose.Block(), kAmerican);  // one engine per process: the next Init replaces it
    ASSERT_TRUE(strict.Open(kAmerican, SPELL_CASE_SENSITIVE_USER));
    strict.Add("Quux");
    EXPECT_EQ(SPELL_CORRECT, strict.Verify("Quux"));
    strict.ClearPrev();
    EXPECT_EQ(SPELL_NOT_FOUND, strict.Verify("quux"));
}

TEST(SpellerUser, SecondDictionaryAndNoDictionary) {
    Speller two;
    ASSERT_TRUE(two.Open(kAmerican, 0, DicDir(), "second.dic"));
    EXPECT_EQ(1, two.Add("blorp", 1));
    EXPECT_EQ(SPELL_CORRECT, two.Verify("blorp"));
    dll.OurTerm(two.Block(), kAmerican);
    Speller none;
    ASSERT_TRUE(none.Open(kAmerican, SPELL_NO_USER_DICT));
    EXPECT_EQ(0, none.Add("blorp"));
    EXPECT_TRUE(none.List().empty());
}

TEST(SpellerUser, ListingIsSortedAndEndsByItself) {
    Speller sp;
    ASSERT_TRUE(sp.Open(kAmerican));
    for (const char* w : {"zeta", "Alpha", "mid", "beta"}) ASSERT_EQ(1, sp.Add(w));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "mid", "zeta"}), sp.List());
    // After the listing the dictionary works again.
    EXPECT_EQ(1, sp.Add("gamma"));
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("gamma"));
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("zeta"));
    // A listing abandoned half-way does not block the dictionary either.
    char word[SPELL_SLOT_SIZE];
    ASSERT_EQ(1, dll.OurReadUserDict(word, sp.Block(), SPELL_LIST_START));
    ASSERT_EQ(1, dll.OurReadUserDict(word, sp.Block(), 0));
    EXPECT_EQ(1, sp.Add("delta"));
    sp.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("delta"));
    EXPECT_EQ(6u, sp.List().size());
}

TEST(SpellerUser, ManyWordsGrowTheDictionary) {
    Speller sp;
    ASSERT_TRUE(sp.Open(kAmerican));
    // Far beyond the 273 words of the first 4096 bytes.
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(1, sp.Add("qx" + std::to_string(i) + "zz")) << i;
    for (int i = 0; i < 1500; i += 97) {
        sp.ClearPrev();
        EXPECT_EQ(SPELL_CORRECT, sp.Verify("qx" + std::to_string(i) + "zz")) << i;
    }
    EXPECT_EQ(1500u, sp.List().size());
}

// The English dictionary without its correction tables: the main-dictionary
// passes have nothing to offer, so the user passes come on the second call.
std::string PlainDir() { return DicDir() + "\\plain"; }

TEST(SpellerUser, UserWordsCorrectOneLetterSlips) {
    Speller sp;
    ASSERT_TRUE(sp.Open(kAmerican, 0, PlainDir()));
    sp.Add("Ombra");
    EXPECT_EQ(SPELL_NOT_FOUND, sp.Verify("Obmra"));
    int r = 0;
    // The main-dictionary passes come first (none in this file), then the
    // user-dictionary passes.
    EXPECT_TRUE(sp.Corrections(&r).empty());
    EXPECT_EQ(SPELL_LIST_READY, r);
    EXPECT_EQ(std::vector<std::string>{"Ombra"}, sp.Corrections(&r));
}

TEST(SpellerUser, FrenchCapitalsTypedWithoutTheirAccentFindUserWords) {
    // Capitals are often typed without their accent: the user passes try the
    // accented first letter too ("Elodinae": two letters swapped, E for É).
    Speller sp;
    ASSERT_TRUE(sp.Open(kCanadianFrench));
    ASSERT_EQ(1, sp.Add("\xC9" "lodiane"));
    ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify("Elodinae"));
    bool user = false;
    for (int call = 0; call < 30 && !user; ++call)
        for (const std::string& s : sp.Corrections()) user |= s == "\xC9" "lodiane";
    EXPECT_TRUE(user);
}

TEST(SpellerUser, TenSuggestionsFitElevenAreCut) {
    // "zat" is one replaced letter away from every user word below.
    const char* words[] = {"bat", "eat", "fat", "hat", "mat", "oat", "pat", "rat", "sat", "tat", "vat"};
    for (int total : {10, 11}) {
        Speller sp;
        ASSERT_TRUE(sp.Open(kAmerican, 0, PlainDir()));
        for (int i = 0; i < total; ++i) ASSERT_EQ(1, sp.Add(words[i]));
        int r = 0;
        EXPECT_TRUE(sp.Corrections(&r, "zat").empty()) << "the main-dictionary passes come first";
        std::vector<std::string> got = sp.Corrections(&r);
        EXPECT_EQ(10u, got.size()) << total;
        EXPECT_EQ(total == 10 ? SPELL_LIST_READY : SPELL_MORE_THAN_TEN, r) << total;
        dll.OurTerm(sp.Block(), kAmerican);
    }
}

TEST(SpellerLanguages, FinnishUsesTheMorphologyLibrary) {
    Speller sp;
    ASSERT_TRUE(sp.Open(kFinnish));
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("talo"));
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("talossa")) << "an inflected form only fimorph knows";
    sp.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("Talossa"));
    EXPECT_EQ(SPELL_NOT_FOUND, sp.Verify("talxssa"));
}

TEST(SpellerLanguages, FinnishFailsWhenTheMorphologyCannotOpen) {
    // The main dictionary without the library's data file: MORFO refuses to open.
    std::string dir = testkit::MakeTempDir("spell_fi");
    ASSERT_TRUE(testkit::CopyInto(DicDir(), "varenfi1.dic", dir));
    Speller sp;
    EXPECT_FALSE(sp.Open(kFinnish, 0, dir));
    EXPECT_EQ(SPELL_FAILURE, sp.Verify("talo")) << "nothing stays open";
}

TEST(SpellerLanguages, FrenchCapitalsWithAccents) {
    Speller fr;
    ASSERT_TRUE(fr.Open(kCanadianFrench));
    EXPECT_EQ(SPELL_CORRECT, fr.Verify("\xC9" "cole"));      // Ecole with an acute accent
    dll.OurTerm(fr.Block(), kCanadianFrench);
    Speller fr2;
    ASSERT_TRUE(fr2.Open(kFrench));
    EXPECT_EQ(SPELL_NOT_FOUND, fr2.Verify("\xC9" "cole")) << "this variety writes capitals plain";
    EXPECT_EQ(SPELL_CORRECT, fr2.Verify("Ecole"));
}

// Every word of the source lists verifies as correct in its variety; of the
// lists of full forms every step-th word.
void VerifyWholeList(const char* file, int index, char variety, int step = 1) {
    std::string text = testkit::ReadFileText(DicDir() + "/" + file);
    ASSERT_FALSE(text.empty()) << file;
    Speller sp;
    ASSERT_TRUE(sp.Open(index));
    size_t at = 0, checked = 0, seen = 0;
    std::vector<std::string> failed;
    while (at < text.size()) {
        size_t nl = text.find("\r\n", at);
        std::string line = text.substr(at, nl - at);
        at = nl == std::string::npos ? text.size() : nl + 2;
        if (seen++ % step) continue;
        size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            std::string v = line.substr(0, tab);
            line = line.substr(tab + 1);
            // "N" marks a Czech negated form: a word of every variety; "R" a
            // Dutch word written as at a hyphenation point, which gets its
            // other spelling offered (SpellerDutch tests them).
            if (v != "N" && v.find(variety) == std::string::npos) continue;
        }
        // A lone "i" is proposed as "I" by rule.
        if (line.empty() || line == "i") continue;
        sp.ClearPrev();
        if (sp.Verify(line) != SPELL_CORRECT && failed.size() < 20) failed.push_back(line);
        ++checked;
    }
    EXPECT_GT(checked, 1000u);
    std::string list;
    for (const std::string& w : failed) list += w + " ";
    EXPECT_TRUE(failed.empty()) << file << ": " << list;
}

struct WordList {
    const char* name;
    const char* file;
    int index;    // the client's language row
    char variety; // 'A' (0x80) or 'B' (0x40) words of a two-variety list
    int step = 1; // every word, or every step-th of a long list
};

class SpellerWordLists : public ::testing::TestWithParam<WordList> {};

TEST_P(SpellerWordLists, EveryWordVerifies) {
    VerifyWholeList(GetParam().file, GetParam().index, GetParam().variety, GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Languages, SpellerWordLists, ::testing::Values(
    WordList{"AmericanEnglish", "en-words.txt", kAmerican, 'A'},
    WordList{"BritishEnglish", "en-words.txt", kBritish, 'B'},
    WordList{"German", "ge-words.txt", kGerman, 'A'},
    WordList{"SwissGerman", "ge-words.txt", kSwissGerman, 'B'},
    WordList{"French", "fr-words.txt", kCanadianFrench, 'A'},
    WordList{"Italian", "it-words.txt", 5, 'A'},
    WordList{"Spanish", "sp-words.txt", 6, 'A'},
    WordList{"Dutch", "du-words.txt", 8, 'A'},
    WordList{"DutchPreferred", "du-words.txt", 23, 'A'},
    WordList{"NorwegianBokmal", "no-words.txt", 9, 'A'},
    WordList{"NorwegianNynorsk", "no-words.txt", 22, 'B'},
    WordList{"Swedish", "sw-words.txt", 10, 'A'},
    WordList{"Danish", "da-words.txt", 11, 'A'},
    WordList{"Portuguese", "po-words.txt", 12, 'A'},
    WordList{"BrazilianPortuguese", "po-words.txt", 17, 'B'},
    WordList{"Catalan", "ct-words.txt", 21, 'A'},
    // hunspell's full forms
    WordList{"Czech", "cz-words.txt", kCzech, 'A'},
    WordList{"Russian", "ru-words.txt", kRussian, 'A'},
    WordList{"RussianWithoutJo", "ru-words.txt", kRussianWithoutJo, 'A'},
    WordList{"Greek", "gr-words.txt", kGreek, 'A'},
    WordList{"Polish", "pl-words.txt", kPolish, 'A', 4}),
    [](const ::testing::TestParamInfo<WordList>& info) { return std::string(info.param.name); });

// Suggestions of the main dictionary: the first call lists what the first
// pass that found anything proposed, ranked.
class SpellerSuggest : public SpellerTest {
protected:
    std::vector<std::string> First(const std::string& word) {
        EXPECT_EQ(SPELL_NOT_FOUND, Fresh(word)) << word;
        return sp.Corrections();
    }
    static bool Has(const std::vector<std::string>& v, const std::string& w) {
        for (const auto& s : v)
            if (s == w) return true;
        return false;
    }
};

TEST_F(SpellerSuggest, EachKindOfSlipFindsTheWordFirst) {
    struct { const char* typed; const char* want; } cases[] = {
        {"Teh", "The"},             // the list of common corrections, re-capitalised
        {"alot", "a lot"},          // a word typed as one
        {"recieve", "receive"},
        {"wierd", "weird"},         // two letters swapped
        {"freind", "friend"},
        {"speling", "spelling"},    // a doubled letter missing
        {"worlld", "world"},        // a letter too many
        {"hapen", "happen"},
        {"bozk", "book"},           // a wrong letter
        {"QUIKC", "QUICK"},         // capitals follow the typed word
        {"Bostn", "Boston"},        // the dictionary's own capitals stay
    };
    for (const auto& c : cases) {
        std::vector<std::string> got = First(c.typed);
        ASSERT_FALSE(got.empty()) << c.typed;
        EXPECT_EQ(c.want, got[0]) << c.typed;
    }
    EXPECT_TRUE(Has(First("elefant"), "elephant")) << "a substitution pair (f for ph)";
}

TEST_F(SpellerSuggest, NearlyEverySuggestionIsAWord) {
    for (const char* typed : {"peple", "jumpd", "thier", "becuase"}) {
        std::vector<std::string> got = First(typed);
        EXPECT_FALSE(got.empty()) << typed;
        for (const auto& s : got) EXPECT_EQ(SPELL_CORRECT, Fresh(s)) << typed << " -> " << s;
    }
}

TEST_F(SpellerSuggest, LaterCallsRunFurtherPassesThenTheUserPasses) {
    sp.Add("Ombra");
    EXPECT_EQ(SPELL_NOT_FOUND, Fresh("Obmra"));
    std::vector<std::string> seen;
    bool user = false;
    for (int call = 0; call < 30 && !user; ++call) {
        std::vector<std::string> got = sp.Corrections();
        user = Has(got, "Ombra");
        seen.insert(seen.end(), got.begin(), got.end());
    }
    EXPECT_TRUE(user) << "the user passes follow the main-dictionary ones";
}

TEST_F(SpellerSuggest, NothingCloseGivesNoSuggestions) {
    EXPECT_EQ(SPELL_NOT_FOUND, Fresh("xqzvkjw"));
    int r = 0;
    EXPECT_TRUE(sp.Corrections(&r).empty());
}

TEST_F(SpellerSuggest, ASecondVerifyStartsAFreshSequence) {
    std::vector<std::string> a = First("wierd");
    First("speling");
    std::vector<std::string> b = First("wierd");
    EXPECT_EQ(a, b);
}

TEST(SpellerSuggestLanguages, GermanFrenchAndCzech) {
    struct { int index; const char* typed; const char* want; } cases[] = {
        {kGerman, "Strasse", "Stra\xDF" "e"},   // a substitution pair
        {kGerman, "vieleicht", "vielleicht"},
        {kGerman, "Hasue", "Hause"},
        {kSwissGerman, "Stra\xDF" "e", "Strasse"},   // Swiss German writes no sharp s
        {kSwissGerman, "Fusball", "Fussball"},
        {kCanadianFrench, "ecole", "\xE9" "cole"},   // accent variants
        {kCanadianFrench, "maisno", "maison"},
        // Czech: a mistyped "ne" before a form, a form after "ne", and a word
        // that only begins with "ne"
        {kCzech, "nmluvit", "nemluvit"},      // the e left out
        {kCzech, "enmluvit", "nemluvit"},     // swapped
        {kCzech, "nemluvt", "nemluvit"},      // the form mistyped
        {kCzech, "Nemluvitt", "Nemluvit"},    // capitals as typed
        {kCzech, "nebp", "nebo"},             // no negation: the whole word
        {kCzech, "nemluvt-li", "nemluvit-li"},   // the conditional stays
        // beginnings that few forms share
        {kCzech, "v\xF9" "d\xE8\xEDhoo", "v\xF9" "d\xE8\xEDho"},   // vůdčího
        {kCzech, "glaoglici", "glagolici"},
        {kCzech, "k\x9Atic\xED\xEDm", "k\x9Atic\xEDm"},       // kšticím
        {kCzech, "ur\xE9mmii", "ur\xE9mii"},                    // urémii
        {kCzech, "ekt\xE1zei", "ekt\xE1zie"},                   // ektázie
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index));
        ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify(c.typed)) << c.typed;
        std::vector<std::string> got = FirstCalls(sp);
        bool found = std::find(got.begin(), got.end(), c.want) != got.end();
        EXPECT_TRUE(found) << c.typed << ": " << (got.empty() ? "(none)" : got[0]);
    }
}

// The other spelling of the sharp s comes first in the first call: ss typed in
// Germany, the sharp s typed in Switzerland, wherever it stands in the word.
TEST(SpellerSuggestLanguages, TheOtherSpellingOfTheSharpSComesFirst) {
    struct { int index; const char* typed; const char* want; } cases[] = {
        {kGerman, "Strasse", "Stra\xDF" "e"},
        {kGerman, "gross", "gro\xDF"},
        {kGerman, "heiss", "hei\xDF"},
        {kGerman, "Fuss", "Fu\xDF"},
        {kGerman, "Spass", "Spa\xDF"},
        {kSwissGerman, "Stra\xDF" "e", "Strasse"},
        {kSwissGerman, "gro\xDF", "gross"},
        {kSwissGerman, "hei\xDF", "heiss"},
        {kSwissGerman, "Fu\xDF", "Fuss"},
        {kSwissGerman, "Spa\xDF", "Spass"},
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index));
        ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify(c.typed)) << c.typed;
        std::vector<std::string> got = sp.Corrections();
        ASSERT_FALSE(got.empty()) << c.typed;
        EXPECT_EQ(c.want, got[0]) << c.typed << " in row " << c.index;
    }
}

// Words the Debian word lists lack and hunspell's dictionaries of the same
// languages hold are in the compiled dictionaries.
TEST(SpellerWordLists, WordsOfHunspellsDictionaries) {
    struct { int index; const char* word; } cases[] = {
        {kAmerican, "pathname"}, {kAmerican, "runtime"}, {kAmerican, "metadata"},
        {kCanadianFrench, "Debian"}, {kCanadianFrench, "mot-cl\xE9"}, {kCanadianFrench, "\x9Cuvre"},
        {kGerman, "Ziel"}, {kGerman, "Liste"},
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index));
        EXPECT_EQ(SPELL_CORRECT, sp.Verify(c.word)) << c.word;
    }
}

// The languages of other code pages: the client writes Czech and Polish in
// Windows-1250, Russian in Windows-1251 and Greek in Windows-1253; capitals of letters the
// upper half of the code page holds (Ž, Ё) are capitals of their small
// letters, and chi (0xD7, 0xF7) is a letter.
TEST(SpellerWordLists, WordsAndMisspellingsInOtherCodePages) {
    struct { int index; const char* word; int verdict; } cases[] = {
        {kCzech, "ko\xE8ka", SPELL_CORRECT},                  // kočka
        {kCzech, "m\xECsto", SPELL_CORRECT},                  // město
        {kCzech, "p\xF8\xEDli\x9A", SPELL_CORRECT},           // příliš
        {kCzech, "\x9Elu\x9Dou\xE8k\xFD", SPELL_CORRECT},     // žluťoučký
        {kCzech, "k\xF9\xF2", SPELL_CORRECT},                 // kůň
        {kCzech, "\x8Aumava", SPELL_CORRECT},                 // Šumava
        {kCzech, "\x8E" "ena", SPELL_CORRECT},                // Žena, capital of žena
        {kCzech, "\x8E" "ENA", SPELL_CORRECT},                // ŽENA
        {kCzech, "\x9Aumava", SPELL_NOT_FOUND},               // a name in small letters
        {kCzech, "ko\xE8kaa", SPELL_NOT_FOUND},               // kočkaa
        {kCzech, "mn\xECsto", SPELL_NOT_FOUND},               // mněsto
        {kCzech, "dekuji", SPELL_NOT_FOUND},                   // děkuji without its háček
        {kCzech, "p\xF8ili\x9A", SPELL_NOT_FOUND},            // přiliš
        {kPolish, "\x9F" "d\x9F" "b\xB3o", SPELL_CORRECT},        // źdźbło
        {kPolish, "\xAF\xF3\xB3w", SPELL_CORRECT},               // Żółw, capital of żółw
        {kPolish, "\xA3\xD3" "D\x8F", SPELL_CORRECT},            // ŁÓDŹ
        {kPolish, "Krak\xF3w", SPELL_CORRECT},                   // Kraków
        {kPolish, "nerw", SPELL_CORRECT},                        // ne- that is no negation
        {kPolish, "z\xF3\xB3w", SPELL_NOT_FOUND},                // zółw
        {kPolish, "g\xEAs\x9C", SPELL_NOT_FOUND},                 // gęsś
        {kPolish, "krakow", SPELL_NOT_FOUND},
        {kRussian, "\xEA\xEE\xF8\xEA\xE0", SPELL_CORRECT},      // кошка
        {kRussian, "\xF1\xEF\xE0\xF1\xE8\xE1\xEE", SPELL_CORRECT},  // спасибо
        {kRussian, "\xCC\xEE\xF1\xEA\xE2\xE0", SPELL_CORRECT},  // Москва
        {kRussian, "\xCC\xCE\xD1\xCA\xC2\xC0", SPELL_CORRECT},  // МОСКВА
        {kRussian, "\xB8\xEB\xEA\xE0", SPELL_CORRECT},         // ёлка
        {kRussian, "\xA8\xEB\xEA\xE0", SPELL_CORRECT},         // Ёлка
        {kRussian, "\xEC\xEE\xF1\xEA\xE2\xE0", SPELL_NOT_FOUND},  // москва
        {kRussian, "\xEA\xEE\xF8\xEA\xE0\xE0", SPELL_NOT_FOUND},  // кошкаа
        {kRussian, "\xF1\xEF\xEE\xF1\xE8\xE1\xEE", SPELL_NOT_FOUND},  // спосибо
        {kGreek, "\xF7\xF1\xFC\xED\xEF\xF2", SPELL_CORRECT},       // χρόνος
        {kGreek, "\xD7\xF1\xFC\xED\xEF\xF2", SPELL_CORRECT},       // Χρόνος
        {kGreek, "\xDD\xF7\xF9", SPELL_CORRECT},                     // έχω
        {kGreek, "\xC5\xEB\xEB\xDC\xE4\xE1", SPELL_CORRECT},       // Ελλάδα
        {kGreek, "\xE8\xDC\xEB\xE1\xF3\xF3\xE1", SPELL_CORRECT},   // θάλασσα
        {kGreek, "\xC1\xE8\xDE\xED\xE1", SPELL_CORRECT},           // Αθήνα
        {kGreek, "\xF3\xF0\xDF\xF4\xE9", SPELL_CORRECT},           // σπίτι
        {kGreek, "\xF3\xF0\xE9\xF4\xE9", SPELL_NOT_FOUND},         // σπιτι, its accent left out
        {kGreek, "\xF7\xF1\xEF\xED\xEF\xF2", SPELL_NOT_FOUND},     // χρονος
        {kGreek, "\xE8\xE1\xEB\xEB\xE1\xF3\xE1", SPELL_NOT_FOUND}, // θαλλασα
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index));
        EXPECT_EQ(c.verdict, sp.Verify(c.word)) << c.index << " " << c.word;
    }
}

// A word of a code page, written here in UTF-8.
std::string InCodePage(const char* utf8, UINT codePage) {
    wchar_t w[128];
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w, 128);
    char out[256] = {};
    WideCharToMultiByte(codePage, 0, w, n, out, sizeof out, nullptr, nullptr);
    return out;
}

// Greek: the letters with tonos are small letters, their capitals capitals; a
// word in capitals is written without its accent and with a plain sigma at
// its end.
TEST(SpellerGreek, CapitalsAccentedInitialsAndFinalSigma) {
    struct { const char* word; int verdict; } cases[] = {
        {u8"άλλα", SPELL_CORRECT}, {u8"Άλλα", SPELL_CORRECT}, {u8"ΆΛΛΑ", SPELL_CORRECT},
        {u8"έχω", SPELL_CORRECT}, {u8"Έχω", SPELL_CORRECT}, {u8"ΕΧΩ", SPELL_CORRECT},
        {u8"Ήπειρος", SPELL_CORRECT}, {u8"Όλυμπος", SPELL_CORRECT}, {u8"Ώρα", SPELL_CORRECT},
        {u8"ΑΘΗΝΑ", SPELL_CORRECT}, {u8"ΧΡΟΝΟΣ", SPELL_CORRECT}, {u8"ΧΡΌΝΟΣ", SPELL_CORRECT},
        {u8"ΘΑΛΑΣΣΑ", SPELL_CORRECT}, {u8"ΠΡΩΤΕΪΝΗ", SPELL_CORRECT}, {u8"ΕΥΡΩΠΗ", SPELL_CORRECT},
        {u8"ΚΑΙ", SPELL_CORRECT},
        {u8"ΧΡΟΝΟΣΣ", SPELL_NOT_FOUND}, {u8"ΑΘΗΝΑΑ", SPELL_NOT_FOUND}, {u8"ΧΡΑΝΟΣ", SPELL_NOT_FOUND},
        {u8"ΧΡΟΝΌΣ", SPELL_NOT_FOUND},        // the accent typed, on the wrong vowel
        {u8"Χρονος", SPELL_NOT_FOUND},        // only capitals leave the accent out
        {u8"χρόνοσ", SPELL_NOT_FOUND},        // a small sigma at the end
        {u8"αθήνα", SPELL_NOT_FOUND},         // a name in small letters
        {u8"όλλα", SPELL_NOT_FOUND},          // not a capital of άλλα
    };
    Speller sp;
    ASSERT_TRUE(sp.Open(kGreek));
    for (const auto& c : cases) {
        sp.ClearPrev();
        EXPECT_EQ(c.verdict, sp.Verify(InCodePage(c.word, 1253))) << c.word;
    }
}

// Single slips in Greek words, the accent left out among them: the word is
// among the first calls' suggestions, capitalised as typed.
TEST(SpellerGreek, SuggestionsForSingleSlips) {
    struct { const char* typed; const char* want; } cases[] = {
        {u8"σπιτι", u8"σπίτι"},           // the accent left out
        {u8"καλημερα", u8"καλημέρα"},
        {u8"Αθηνα", u8"Αθήνα"},
        {u8"χρονος", u8"χρόνος"},
        {u8"θάλασα", u8"θάλασσα"},        // a letter left out
        {u8"ευχαριστώώ", u8"ευχαριστώ"},  // a letter too many
        {u8"οικογένπια", u8"οικογένεια"}, // a wrong letter
        {u8"οικογνέεια", u8"οικογένεια"}, // two letters swapped
        {u8"Ιταλεία", u8"Ιταλία"},        // a sound spelt otherwise
        {u8"Έλλονας", u8"Έλληνας"},       // a wrong letter after an accented capital
        {u8"ΟΙΚΟΓΕΝΕΙΕΑ", u8"ΟΙΚΟΓΕΝΕΙΑ"}, // in capitals, written as capitals write it
        {u8"ΛΟΓΟΥΣΣ", u8"ΛΟΓΟΥΣ"},
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(kGreek));
        std::string typed = InCodePage(c.typed, 1253), want = InCodePage(c.want, 1253);
        ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify(typed)) << c.typed;
        std::vector<std::string> got = FirstCalls(sp);
        bool found = std::find(got.begin(), got.end(), want) != got.end();
        EXPECT_TRUE(found) << c.typed << ": " << got.size() << " suggestions";
    }
}

// Single slips in plain words of every other language of a word list or
// hunspell's full forms, in the language's code page: the word is among the
// first calls' suggestions.
TEST(SpellerSuggestLanguages, SingleSlipsInEveryLanguage) {
    struct { int index; UINT codePage; const char* typed; const char* want; } cases[] = {
        {5, 1252, u8"fienstra", u8"finestra"}, {5, 1252, u8"perchè", u8"perché"},
        {5, 1252, u8"bellisimo", u8"bellissimo"},
        {6, 1252, u8"bentana", u8"ventana"}, {6, 1252, u8"arbol", u8"árbol"},
        {6, 1252, u8"mañanna", u8"mañana"},
        {12, 1252, u8"obrigdo", u8"obrigado"}, {12, 1252, u8"janella", u8"janela"},
        {17, 1252, u8"amnhã", u8"amanhã"},
        {21, 1252, u8"ciutta", u8"ciutat"}, {21, 1252, u8"cotxxe", u8"cotxe"},
        {8, 1252, u8"gezelig", u8"gezellig"}, {8, 1252, u8"ziekenhius", u8"ziekenhuis"},
        {23, 1252, u8"vriendleijk", u8"vriendelijk"},
        {10, 1252, u8"manniska", u8"människa"}, {10, 1252, u8"kärleck", u8"kärlek"},
        {11, 1252, u8"hvodan", u8"hvordan"}, {11, 1252, u8"kærlihed", u8"kærlighed"},
        {9, 1252, u8"kjærlihet", u8"kjærlighet"}, {22, 1252, u8"kvfior", u8"kvifor"},
        {kRussian, 1251, u8"спосибо", u8"спасибо"}, {kRussian, 1251, u8"Моссква", u8"Москва"},
        {kRussian, 1251, u8"хорошл", u8"хорошо"},
        {kPolish, 1250, u8"zółw", u8"żółw"}, {kPolish, 1250, u8"szkola", u8"szkoła"},
        {kPolish, 1250, u8"Warszwa", u8"Warszawa"}, {kPolish, 1250, u8"jezyk", u8"język"},
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index)) << c.index;
        std::string typed = InCodePage(c.typed, c.codePage), want = InCodePage(c.want, c.codePage);
        ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify(typed)) << c.typed;
        std::vector<std::string> got = FirstCalls(sp);
        bool found = std::find(got.begin(), got.end(), want) != got.end();
        EXPECT_TRUE(found) << c.index << " " << c.typed << ": " << got.size() << " suggestions";
    }
}

// Czech negation: "ne" and a form whose entry carries the negation mark;
// "-li" after a hyphen makes a condition of any word.
TEST(SpellerCzech, NegatedFormsAndTheConditional) {
    const Case cases[] = {
        {"nem\xE1m", SPELL_CORRECT},             // nemám: ne + mám
        {"Nem\xE1m", SPELL_CORRECT},
        {"NEM\xC1M", SPELL_CORRECT},
        {"nenechat", SPELL_CORRECT},              // ne + nechat, itself ne + chat
        {"neAltai\x9A" "askost", SPELL_NOT_FOUND}, // neAltaišaskost: no such form
        {"neAltai\x9Askost", SPELL_CORRECT},      // neAltaišskost: a name's capital stays
        {"nebo", SPELL_CORRECT},                  // a word of its own
        {"neko\xE8ka", SPELL_NOT_FOUND},          // nekočka: kočka has no negation
        {"nem\xE1mx", SPELL_NOT_FOUND},
        {"m\xE1te-li", SPELL_CORRECT},            // máte-li
        {"nem\xE1te-li", SPELL_CORRECT},          // nemáte-li
        {"m\xE1tex-li", SPELL_NOT_FOUND},
    };
    Speller sp;
    ASSERT_TRUE(sp.Open(kCzech));
    for (const Case& c : cases) {
        sp.ClearPrev();
        EXPECT_EQ(c.result, sp.Verify(c.word)) << c.word;
    }
    // The conditional is part of the word for the repeated-word check.
    sp.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("m\xE1te-li"));
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("m\xE1te"));
    // A user entry is a word, not a form to negate.
    ASSERT_EQ(1, sp.Add("ombra"));
    sp.ClearPrev();
    EXPECT_EQ(SPELL_NOT_FOUND, sp.Verify("neombra"));
}

// A word not found whose first correction call proposes `want`.
void ExpectFirstCallProposes(Speller& sp, const char* typed, const std::string& want) {
    sp.ClearPrev();
    ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify(typed)) << typed;
    std::vector<std::string> got = sp.Corrections();
    bool found = std::find(got.begin(), got.end(), want) != got.end();
    EXPECT_TRUE(found) << typed << ": " << (got.empty() ? "(none)" : got[0]);
}

// Czech typed without its accents, or with a wrong one: the first call
// proposes the accented words (the accents are the pairs of hunspell-cs's MAP
// lines), and only those; the words hunspell-cs's REP lines correct as a whole
// get their right form.
TEST(SpellerCzech, WordsWithoutTheirAccentsAndCommonCorrections) {
    struct { const char* typed; const char* want; } cases[] = {
        {"prilis", "p\xF8\xEDli\x9A"},                       // příliš
        {"cesky", "\xE8" "esk\xFD"},                         // český (česky too)
        {"Cesky", "\xC8" "esk\xFD"},                         // Český
        {"zlutoucky", "\x9Elu\x9Dou\xE8k\xFD"},             // žluťoučký: four accents
        {"dabelske", "\xEF\xE1" "belsk\xE9"},               // ďábelské
        {"stastny", "\x9A\x9D" "astn\xFD"},                 // šťastný (šťastny too)
        {"upel", "\xFAp\xECl"},                              // úpěl
        {"p\xF8\xEDl\xED\x9A", "p\xF8\xEDli\x9A"},         // přílíš: an accent too many
        {"\xFAp\xE9l", "\xFAp\xECl"},                       // úpél: the wrong accent
        {"nashledanou", "na shledanou"},
        {"Mimojin\xE9", "Mimo jin\xE9"},
    };
    Speller sp;
    ASSERT_TRUE(sp.Open(kCzech));
    for (const auto& c : cases) ExpectFirstCallProposes(sp, c.typed, c.want);
    // Words of other letters wait for the later calls: the first proposes
    // česky, Češky, čéšky, český, Český.
    auto unaccented = [](const std::string& word) {
        wchar_t w[128], folded[256];
        int n = MultiByteToWideChar(1250, 0, word.c_str(), -1, w, 128);
        n = FoldStringW(MAP_COMPOSITE, w, n, folded, 256);
        std::string out;
        for (int i = 0; i < n && folded[i]; ++i)
            if (folded[i] < 0x80) out += static_cast<char>(tolower(folded[i]));
        return out;
    };
    sp.ClearPrev();
    ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify("cesky"));
    std::vector<std::string> first = sp.Corrections();
    EXPECT_EQ(5u, first.size());
    for (const std::string& word : first) EXPECT_EQ("cesky", unaccented(word)) << word;
}

// Polish typed without its accents, or with u for ó: the first call proposes
// the words of hunspell-pl's MAP groups (ó and u are one).
TEST(SpellerPolish, WordsWithoutTheirAccents) {
    struct { const char* typed; const char* want; } cases[] = {
        {"zolw", u8"żółw"}, {"zrodlo", u8"źródło"}, {"krakow", u8"Kraków"}, {"lodz", u8"łódź"},
        {"zazolc", u8"zażółć"}, {"jazn", u8"jaźń"}, {"piesc", u8"pięść"}, {"zab", u8"ząb"},
        {"cma", u8"ćma"}, {"sie", u8"się"}, {"gura", u8"góra"}, {"Mruwka", u8"Mrówka"},
    };
    Speller sp;
    ASSERT_TRUE(sp.Open(kPolish));
    for (const auto& c : cases) ExpectFirstCallProposes(sp, c.typed, InCodePage(c.want, 1250));
}

// A word given to the correction call again keeps its "-li" apart, as the
// verify did: the word before it is corrected and gets it back.
TEST(SpellerCzech, TheConditionalOfAWordGivenToCorrection) {
    struct { const char* typed; const char* want; } cases[] = {
        {"mluvt-li", "mluvit-li"},
        {"nemluvt-li", "nemluvit-li"},
        {"Mluvitt-li", "Mluvit-li"},
        {"cesky-li", "\xE8" "esk\xFD-li"},
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(kCzech));
        ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify("xyzzy")) << "the word verified before is another";
        std::vector<std::string> got;
        for (int call = 0; call < 3 && got.empty(); ++call) {
            int r = 0;
            got = sp.Corrections(&r, call ? nullptr : c.typed);
        }
        bool found = std::find(got.begin(), got.end(), c.want) != got.end();
        EXPECT_TRUE(found) << c.typed << ": " << (got.empty() ? "(none)" : got[0]);
    }
}

// Russian in the variety that judges jo (row 26): a jo typed where the
// dictionary writes e stands, an e typed where it writes jo proposes the jo.
TEST(SpellerRussian, JoInTheVarietyThatJudgesIt) {
    Speller judged, plain;
    ASSERT_TRUE(judged.Open(kRussianWithoutJo));
    ASSERT_TRUE(plain.Open(kRussian));
    EXPECT_EQ(SPELL_CORRECT, judged.Verify("\xEB\xB8\xF1"));     // лёс: лес with jo
    judged.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, judged.Verify("\xCB\xB8\xF1"));     // Лёс
    EXPECT_EQ(SPELL_NOT_FOUND, plain.Verify("\xEB\xB8\xF1"));
    EXPECT_EQ(SPELL_NOT_FOUND, judged.Verify("\xEB\xB8\xF1\xF9"));  // лёсщ
    // The dictionary's jo-only word, here a user's.
    ASSERT_EQ(1, judged.Add("\xEE\xEC\xE1\xF0\xE0\xB8\xEA"));   // омбраёк
    ASSERT_EQ(1, plain.Add("\xEE\xEC\xE1\xF0\xE0\xB8\xEA"));
    judged.ClearPrev();
    EXPECT_EQ(SPELL_NOT_FOUND, judged.Verify("\xCE\xEC\xE1\xF0\xE0\xE5\xEA"));   // Омбраек
    EXPECT_EQ(std::vector<std::string>{"\xCE\xEC\xE1\xF0\xE0\xB8\xEA"}, judged.Corrections());
    EXPECT_EQ(SPELL_NOT_FOUND, plain.Verify("\xEE\xEC\xE1\xF0\xE0\xE5\xEA"));
}

// The first correction call given the word: Russian of that variety corrects
// it with e for jo; a period typed after a word costs no edit.
TEST(SpellerCorrectFirstCall, TheWordAsThePassesSeeIt) {
    struct { int index; const char* typed; const char* first; } cases[] = {
        {kRussianWithoutJo, "\xB8\xEB\xEA\xE0\xE0", "\xE5\xEB\xEA\xE0"},   // ёлкаа: елка
        {kRussian, "\xB8\xEB\xEA\xE0\xE0", "\xB8\xEB\xEA\xE0"},            // ёлкаа: ёлка
        {kAmerican, "recieve.", "receive"},
        {kAmerican, "wierd.", "weird"},
        {kAmerican, "bozk.", "book"},
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index));
        std::vector<std::string> got = sp.Corrections(nullptr, c.typed);
        ASSERT_FALSE(got.empty()) << c.typed;
        EXPECT_EQ(c.first, got[0]) << c.typed;
    }
}

// Dutch: accents of emphasis on a word the list writes without them.
TEST(SpellerDutch, AccentsOfEmphasisProposeThePlainWord) {
    struct { const char* typed; const char* want; } cases[] = {
        {"n\xED" "et", "niet"}, {"h\xE8t", "het"}, {"Z\xEDjn", "Zijn"},
    };
    Speller sp;
    ASSERT_TRUE(sp.Open(8));
    for (const auto& c : cases) {
        sp.ClearPrev();
        ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify(c.typed)) << c.typed;
        EXPECT_EQ(std::vector<std::string>{c.want}, sp.Corrections()) << c.typed;
    }
    sp.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("v\xF3\xF3r")) << "vóór is in the list";
}

// Dutch: a word the list also spells as at its hyphenation point ("mais",
// ma-is, for maïs) gets the word offered; the word itself stands.
TEST(SpellerDutch, SpellingsAtAHyphenationPointOfferTheWord) {
    struct { const char* typed; const char* offered; } cases[] = {
        {"mais", "ma\xEFs"}, {"Maiskolf", "Ma\xEFskolf"}, {"suikermais", "suikerma\xEFs"},
    };
    Speller sp;
    ASSERT_TRUE(sp.Open(8));
    for (const auto& c : cases) {
        sp.ClearPrev();
        ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify(c.typed)) << c.typed;
        EXPECT_EQ(std::vector<std::string>{c.offered}, sp.Corrections()) << c.typed;
    }
    sp.ClearPrev();
    EXPECT_EQ(SPELL_CORRECT, sp.Verify("ma\xEFs"));
}

// Words at a hyphen: an entry written with its hyphen takes it into the word
// (the count includes it); a word of a file without compounds stands before a
// hyphen only so; right parts after a leading hyphen in any capitals, also
// when the word cache knows the word already.
TEST(SpellerHyphens, WordsBeforeAndAfterAHyphen) {
    struct { int index; const char* before; const char* token; int verdict; WORD start, count; } cases[] = {
        {8, "", "nano-", SPELL_CORRECT, 0, 5},         // nano- is a Dutch entry, Nano a name
        {kCanadianFrench, "", "pseudo-", SPELL_CORRECT, 0, 7},
        {kCanadianFrench, "", "maison-", SPELL_NOT_FOUND, 0, 7},
        {kGerman, "", "Haus-", SPELL_CORRECT, 0, 4},  // a left part, written apart
        {kGerman, "Zimmer", "-zimmer", SPELL_CORRECT, 1, 6},
        {kGerman, "Zimmer", "-ZIMMER", SPELL_CORRECT, 1, 6},
        {8, "opslag", "-opslag", SPELL_CORRECT, 0, 7},   // written with its hyphen too
        {8, "", "-cijferig", SPELL_CORRECT, 0, 9},      // written with its hyphen
        {kGerman, "", "UKW-SENDER", SPELL_CORRECT, 0, 10},   // capitals across a hyphen
        {kGerman, "", "ARBEITS-ZIMMER", SPELL_CORRECT, 0, 14},
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index));
        if (c.before[0]) ASSERT_EQ(SPELL_CORRECT, sp.Verify(c.before)) << c.before;
        sp.ClearPrev();
        EXPECT_EQ(c.verdict, sp.Verify(c.token)) << c.token;
        EXPECT_EQ(c.start, sp.start) << c.token;
        EXPECT_EQ(c.count, sp.count) << c.token;
    }
}

// Compounds and elisions through the exports: the verdict a client sees.
TEST(SpellerCompoundsAndClitics, VerdictsThroughTheInterface) {
    struct { int index; const char* word; int verdict; } cases[] = {
        {kGerman, "Donaudampfschiff", SPELL_CORRECT},
        {kGerman, "Arbeitst\xFCr", SPELL_CORRECT},      // joining s
        {kGerman, "Arbeitt\xFCr", SPELL_NOT_FOUND},     // the joining s left out
        {kGerman, "Hausboott", SPELL_NOT_FOUND},
        {kGerman, "Bahnhofsuhr", SPELL_CORRECT},       // parts the word list shows in compounds
        {kGerman, "Autozimmer", SPELL_CORRECT},
        {8, "huisdeurbel", SPELL_CORRECT},                // Dutch, Swedish, Danish and Norwegian
        {10, "datorprogramfil", SPELL_CORRECT},            // compounds of the lists' words
        {10, "sommarhus\xE4gare", SPELL_CORRECT},
        {11, "husd\xF8rklokke", SPELL_CORRECT},
        {9, "biln\xF8kkelring", SPELL_CORRECT},
        {8, "radiooproep", SPELL_NOT_FOUND},               // the seam o-o takes a hyphen
        {8, "huisdeurxyz", SPELL_NOT_FOUND},
        {10, "datorprogramxyz", SPELL_NOT_FOUND},
        {kCanadianFrench, "l'homme", SPELL_CORRECT},
        {kCanadianFrench, "qu'il", SPELL_CORRECT},
        {kCanadianFrench, "jusqu'\xE0", SPELL_CORRECT},
        {kCanadianFrench, "donne-moi", SPELL_CORRECT},
        {kCanadianFrench, "donne-t-il", SPELL_CORRECT},
        {kCanadianFrench, "donne-il", SPELL_NOT_FOUND},   // a verb in -e wants -t-il
        {kCanadianFrench, "n'y", SPELL_CORRECT},          // elision before the adverb y
        {kCanadianFrench, "s'y", SPELL_CORRECT},
        {kCanadianFrench, "l'maison", SPELL_NOT_FOUND},   // no elision before a consonant
        {kCanadianFrench, "maison-moi", SPELL_NOT_FOUND}, // a noun takes no pronoun
        {kItalian, "mangiarlo", SPELL_CORRECT},           // enclitics of the other Romance languages
        {kItalian, "l'abbaino", SPELL_CORRECT},
        {kSpanish, "hacerlo", SPELL_CORRECT},
        {kSpanish, "compr\xE1rmelo", SPELL_CORRECT},
        {kSpanish, "comprarmelo", SPELL_NOT_FOUND},           // the accent the stress wants is missing
        {kPortuguese, "faz\xEA-lo", SPELL_CORRECT},
        {kPortuguese, "cidade-me", SPELL_NOT_FOUND},
        {kCatalan, "fer-ho", SPELL_CORRECT},
        {kCatalan, "l'home", SPELL_CORRECT},
        {kCatalan, "il\x03lusi\xF3", SPELL_CORRECT},      // a soft hyphen stands for the middle dot
        {kCatalan, "Il\x03lusi\xF3", SPELL_CORRECT},
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index));
        EXPECT_EQ(c.verdict, sp.Verify(c.word)) << c.word;
    }
    Speller sp;
    ASSERT_TRUE(sp.Open(kCanadianFrench));
    ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify("lhomme")) << "an elision without its apostrophe";
    std::vector<std::string> got = sp.Corrections();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("l'homme", got[0]);
    // Corrections of the stem behind a clitic must take that clitic: after "l'"
    // only words that begin with a vowel or h.
    Speller fr;
    ASSERT_TRUE(fr.Open(kCanadianFrench));
    ASSERT_EQ(SPELL_NOT_FOUND, fr.Verify("l'maison"));
    got = fr.Corrections();
    EXPECT_FALSE(got.empty());
    for (const std::string& s : got)
        EXPECT_TRUE(s.compare(0, 2, "l'") || strchr("aeiouyh\xE0\xE2\xE9\xE8\xEA\xEE\xF4", s[2])) << s;
    // Capitals: the clitics follow the stem, the stem the dictionary.
    struct { int index; const char* typed; const char* proposed; } caps[] = {
        {kCanadianFrench, "Donne-T-Il", "Donne-t-il"},
        {kCanadianFrench, "l'HOmme", "l'Homme"},
        {kSpanish, "comprarmelo", "compr\xE1rmelo"},
        {kPortuguese, "fazer-o", "faz\xEA-lo"},
    };
    for (const auto& c : caps) {
        Speller s2;
        ASSERT_TRUE(s2.Open(c.index));
        EXPECT_EQ(SPELL_NOT_FOUND, s2.Verify(c.typed)) << c.typed;
        got = s2.Corrections();
        ASSERT_FALSE(got.empty()) << c.typed;
        EXPECT_EQ(c.proposed, got[0]) << c.typed;
    }
}

// Spanish and Italian words are corrected with the pronouns joined to them:
// a stem is a candidate when it and the pronouns are one slip from the word,
// and takes the pronouns.
TEST(SpellerCompoundsAndClitics, CorrectionsKeepTheJoinedPronouns) {
    struct { int index; const char* typed; const char* want; } cases[] = {
        {kSpanish, "vezlo", "verlo"},       // a short stem: the word's length counts
        {kSpanish, "vezlo", "v\xE9" "alo"},  // with the accent the pronoun calls for
        {kSpanish, "casalo", "casarlo"},    // a noun that takes no pronoun
        {kItalian, "leggemelo", "leggermelo"},   // an infinitive joins them without its e
    };
    for (const auto& c : cases) {
        Speller sp;
        ASSERT_TRUE(sp.Open(c.index));
        ASSERT_EQ(SPELL_NOT_FOUND, sp.Verify(c.typed)) << c.typed;
        std::vector<std::string> got = FirstCalls(sp);
        // Given the word, the first call splits it again and keeps the pronouns in it.
        Speller given;
        ASSERT_TRUE(given.Open(c.index));
        std::vector<std::string> more = given.Corrections(nullptr, c.typed), next = FirstCalls(given, 2);
        more.insert(more.end(), next.begin(), next.end());
        EXPECT_NE(more.end(), std::find(more.begin(), more.end(), c.want)) << c.typed << " given";
        got.insert(got.end(), more.begin(), more.end());
        EXPECT_NE(got.end(), std::find(got.begin(), got.end(), c.want)) << c.typed << ": " << got.size() << (got.empty() ? "" : " " + got[0] + (got.size() > 1 ? " " + got[1] : ""));
        for (const std::string& s : got) EXPECT_TRUE(s.size() > 2 && !s.compare(s.size() - 2, 2, "lo")) << c.typed << ": " << s;
    }
}

}  // namespace
