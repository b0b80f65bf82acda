// String functions on internal strings.
#include <gtest/gtest.h>

#include <string>

#include "facet.h"
#include "unistr.h"

// Checks the UNI string functions on two-byte internal strings held in plain local arrays. Copies
// write into the caller's buffer, and searches return pointers into the string they were given, so
// most results are checked as offsets. The functions for case and numbers also take the toolkit's
// character set object, whose current set is shared state that they must leave as they found it.
// Translations move text between internal, platform and explicitly named sets.
TEST(UniStrings, CopyAndSearch) {
    WCHAR d[32];
    EXPECT_EQ(UNIstrlen(L"abc"), 3);
    EXPECT_EQ(UNIstrlenb(L"abc"), 6);
    UNIstrcpy(d, L"ab");
    EXPECT_EQ(std::wstring(UNIstrcat(d, L"cd")), L"abcd");
    WCHAR* end = UNIstrcatEnd(d, L"ef");
    // The result points at the new terminator, 4 + 2 = 6 characters in, so a further append can
    // start there without a search.
    EXPECT_EQ(end, d + 6);
    EXPECT_EQ(*end, 0);
    WCHAR n[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 0};
    UNIstrncpy(n, L"abc", 2);
    EXPECT_EQ(std::wstring(n), L"abxxxxx") << "no terminator at n";
    UNIstrncpy(n, L"ab", 5);
    EXPECT_EQ(n[3], 'x') << "no padding after the terminator";
    UNIstrcpyASC(d, "asc");
    EXPECT_EQ(std::wstring(d), L"asc");
    // The source comes first here, while UNIstrcpyASC just above takes the destination first.
    UNIstrxlateASC("xl", d);
    EXPECT_EQ(std::wstring(d), L"xl");

    const WCHAR* s = L"hello world";
    EXPECT_EQ(UNIstrchr(s, 'o'), s + 4);
    // Unlike the C library's strchr, a search for the terminator finds nothing.
    EXPECT_EQ(UNIstrchr(s, 0), nullptr);
    EXPECT_EQ(UNIstrchr(L"", 'a'), nullptr);
    // The earliest match in the text wins, not the first in the set: w is at 6, r at 8.
    EXPECT_EQ(UNIstrpbrk(s, L"wr"), s + 6);
    EXPECT_EQ(UNIstrpbrk(s, L"z"), nullptr);
    EXPECT_EQ(UNIstrcspn(s, L" "), 5);
    EXPECT_EQ(UNIstrspn(s, L"leh"), 4);
    EXPECT_EQ(UNIstrspn(s, L""), 0);
    EXPECT_EQ(UNIstrstr(s, L"wor"), s + 6);
    EXPECT_EQ(UNIstrstr(s, L""), s);
    EXPECT_EQ(UNIstrstr(L"", L"a"), nullptr);
    WCHAR set[4];
    UNIstrset(set, 'z', 3);
    // UNIstrset fills exactly the three characters asked for, so the terminator has to be added by
    // hand.
    set[3] = 0;
    EXPECT_EQ(std::wstring(set), L"zzz");
}

TEST(UniStrings, Comparisons) {
    // cmp is the result for whole strings, ncmp that for the first n characters. "abc" and "abd"
    // differ only in the third, so with n = 2 they are equal, and with n = 0 any two strings are.
    struct {
        const WCHAR *a, *b;
        long n;
        int cmp, ncmp;
    } cases[] = {
        {L"abc", L"abc", 10, 0, 0}, {L"abc", L"abd", 2, -1, 0}, {L"b", L"a", 1, 1, 1},
        {L"\x00e9", L"z", 1, 1, 1} /* unsigned */, {L"ab", L"abc", 3, -1, -1}, {L"x", L"y", 0, -1, 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(UNIstrcmp(c.a, c.b), c.cmp);
        EXPECT_EQ(UNIstrncmp(c.a, c.b, c.n), c.ncmp);
    }
    EXPECT_EQ(UNIstricmp(L"HeLLo", L"hello"), 0);
    EXPECT_EQ(UNIstrnicmp(L"ABCx", L"abcy", 3), 0);
    EXPECT_EQ(UNIstrequal(L"abc", L"ABC"), 0);
    // The 1 asks for a comparison without regard to case; the call above, without it, tells the
    // two apart.
    EXPECT_EQ(UNIstrequal(L"abc", L"ABC", 1, nullptr), 1);
    EXPECT_EQ(UNIstrnequal(L"abX", L"abY", 2, 0), 1);
}

TEST(UniStrings, TokensTakeNoStateBetweenCalls) {
    WCHAR s[] = L"  ab cd";
    WCHAR* t = UNIstrtok(s, L" ");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::wstring(t), L"ab");
    EXPECT_EQ(t, s + 2);
    EXPECT_EQ(s[4], 0) << "the blank after the token ends it";
    // No position is remembered, so the caller goes on itself, one past the terminator written at
    // index 4.
    EXPECT_EQ(std::wstring(UNIstrtok(s + 5, L" ")), L"cd");
    WCHAR blanks[] = L"   ";
    EXPECT_EQ(UNIstrtok(blanks, L" "), nullptr);
    WCHAR empty[] = L"";
    EXPECT_EQ(UNIstrtok(empty, L" "), nullptr);
    WCHAR whole[] = L"abc";
    EXPECT_EQ(UNIstrtok(whole, L""), whole);
}

TEST(UniStrings, CaseAndNumbersRestoreTheCurrentSet) {
    RVSCLS* cls = fc->CharSetObject();
    // Selects a set other than the platform's, so that the check further down would notice a
    // function that leaves its own set behind.
    VXSCall<int>(cls, RVSCLS_SETCURRENT, (int)RVS_CS_MULTIBYTE);
    WCHAR s[] = L"mixed \x00e9";
    EXPECT_EQ(std::wstring(UNIstrupr(s, cls)), L"MIXED \x00c9");
    EXPECT_EQ(std::wstring(UNIstrlwr(s, cls)), L"mixed \x00e9");
    EXPECT_EQ(UNIchrupr('q', cls), 'Q');
    WCHAR runs[] = {'a', 'b', 0, 'c', 'd', 'e', 0};
    // The count decides, not the terminator: the 4 characters are a, b, the zero and c.
    UNImemupr(runs, 4, cls);
    EXPECT_EQ(runs[0], 'A');
    EXPECT_EQ(runs[3], 'C');
    EXPECT_EQ(runs[4], 'd') << "nothing beyond the first n characters";
    EXPECT_EQ(UNIatoi(L"123", cls), 123);
    EXPECT_EQ(UNIatol(L"-99999", cls), -99999);
    WCHAR* end = nullptr;
    const WCHAR* num = L"2.5x";
    EXPECT_DOUBLE_EQ(UNIatof(num, &end, cls), 2.5);
    EXPECT_EQ(end, num + 3);
    EXPECT_EQ(VXSCall<int>(cls, RVSCLS_CURRENT), RVS_CS_MULTIBYTE);
    // The object belongs to the toolkit and outlives this test, so the platform's set is put back.
    VXSCall<int>(cls, RVSCLS_SETCURRENT, (int)RVS_CS_PLATFORM);
    EXPECT_NE(UNIispunct('!'), 0);
    EXPECT_EQ(UNIispunct('a'), 0);
    EXPECT_EQ(UNIispunct(0x00BF), 0) << "only characters up to 0x7F can be punctuation";
}

TEST(UniStrings, TranslationsAndFixedPoint) {
    WCHAR w[16];
    UNIstrxlate("plat", w);
    EXPECT_EQ(std::wstring(w), L"plat");
    char p[16];
    UNIstrnxlate(L"abcdef", p, 3);
    // A terminator follows the 3 characters, which UNIstrncpy would not write.
    EXPECT_STREQ(p, "abc");
    UNIstrnxlate("xyz", w, 2);
    EXPECT_EQ(std::wstring(w), L"xy");
    char u[16];
    UNIstrxlate(L"\x00e9", u, RVS_CS_UNICODE, RVS_CS_MULTIBYTE);
    EXPECT_STREQ(u, "\xc3\xa9");
    int decimal = 0, sign = 0;
    UNIfcvt(w, -3.14159, 2, &decimal, &sign);
    // Only the digits are written. The decimal point belongs after the first one, and the minus is
    // reported through sign.
    EXPECT_EQ(std::wstring(w), L"314");
    EXPECT_EQ(decimal, 1);
    EXPECT_NE(sign, 0);
}
