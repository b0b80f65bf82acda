// String managers: the buffer pool, sharing and every conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "facet.h"
#include "strmgr.h"

// Checks how string buffers are lent, shared and converted. A manager lends temporary buffers from
// three pool slots and falls back to separate allocations when these are taken or when SM_OWN asks
// for one. A STRMGR adds a client character set and converts between client, platform and internal
// strings. Lent buffers carry a use count, so a conversion within one set can hand back its
// argument with one more holder, while strings from elsewhere are copied. Each loan therefore
// needs its own release. The last test covers reading strings from page data.
TEST(StringPool, FourthTemporaryBufferIsAnOwnAllocation) {
    GLOBSTRMGR m(fc->CharSetObject());
    char* a = m.GetPlatBuf(10, SM_TEMP);
    char* b = m.GetPlatBuf(10, SM_TEMP);
    char* c = m.GetPlatBuf(10, SM_TEMP);
    char* d = m.GetPlatBuf(10, SM_TEMP);
    EXPECT_EQ(GLOBSTRMGR::Kind(a), SMBUF_POOL);
    EXPECT_EQ(m.SlotSize(0), 1000) << "pool buffers hold at least 1000 bytes";
    EXPECT_EQ(GLOBSTRMGR::Kind(d), SMBUF_OWN);
    m.ReleasePlatBuf(d);
    m.ReleasePlatBuf(a);
    m.ReleasePlatBuf(b);
    m.ReleasePlatBuf(c);
    EXPECT_EQ(m.SlotBuffer(0), a) << "pool buffers survive their release";
    EXPECT_EQ(m.GetPlatBuf(5, SM_TEMP), a) << "and serve the next loan";
}

TEST(StringPool, TooSmallFreeSlotIsReplacedByExactSize) {
    GLOBSTRMGR m(fc->CharSetObject());
    char* a = m.GetPlatBuf(10, SM_TEMP);
    char* b = m.GetPlatBuf(10, SM_TEMP);
    char* c = m.GetPlatBuf(10, SM_TEMP);
    m.ReleasePlatBuf(a);
    // Slot 0 is the only free one and its 1000 bytes are too few. The new size is 1499 plus one
    // byte for the terminator, not rounded up any further.
    char* big = static_cast<char*>(m.GetPlatBuf(1499, SM_TEMP));
    EXPECT_EQ(GLOBSTRMGR::Kind(big), SMBUF_POOL);
    EXPECT_EQ(m.SlotBuffer(0), big);
    EXPECT_EQ(m.SlotSize(0), 1500);
    m.ReleasePlatBuf(big);
    m.ReleasePlatBuf(b);
    m.ReleasePlatBuf(c);
    // All three slots are free again here, so the separate allocation comes from SM_OWN and not
    // from a full pool.
    char* own = m.GetPlatBuf(10, SM_OWN);
    EXPECT_EQ(GLOBSTRMGR::Kind(own), SMBUF_OWN);
    m.ReleasePlatBuf(own);
    m.ReleasePlatBuf(nullptr);
}

TEST(StringManagers, ConversionsBetweenEverySet) {
    GLOBSTRMGR& g = *fc->StrMgr();
    WCHAR* w = g.GetIntFromPlat("Hello", SM_TEMP);
    EXPECT_EQ(std::wstring(w), L"Hello");
    char* p = g.GetPlatFromInt(w, SM_TEMP);
    EXPECT_STREQ(p, "Hello");
    EXPECT_EQ(g.IntCharCount(w), 5);
    // Neither count includes the terminator: five characters of two bytes each make 10.
    EXPECT_EQ(g.IntByteCount(w), 10);
    EXPECT_EQ(g.PlatByteCount(p), 5);
    EXPECT_EQ(g.GetPlatFromInt(nullptr, SM_TEMP), nullptr);

    STRMGR utf8(RVS_CS_MULTIBYTE);
    WCHAR euro[] = L"5 \x20ac";
    WCHAR* e = g.GetIntBuf(8, SM_OWN);
    // The three characters and their terminator take 8 bytes, well within the 8 characters asked
    // for.
    memcpy(e, euro, sizeof euro);
    char* c = static_cast<char*>(utf8.GetCliFromInt(e, SM_TEMP));
    EXPECT_STREQ(c, "5 \xe2\x82\xac");
    // The euro sign is one character but three bytes in UTF-8, so the text has 3 characters and 1
    // + 1 + 3 = 5 bytes.
    EXPECT_EQ(utf8.CliCharCount(c), 3);
    EXPECT_EQ(utf8.CliByteCount(c), 5);
    EXPECT_EQ(utf8.CliNullTermSize(), 2);
    WCHAR* back = utf8.GetIntFromCli(c, SM_TEMP);
    EXPECT_EQ(std::wstring(back), std::wstring(euro));
    long size = 4;
    utf8.CalcCliBufSizeFromPlat(&size);
    // The size is replaced in place. 14 equals 4 characters at three bytes each plus the two
    // terminator bytes reported above.
    EXPECT_EQ(size, 14);

    STRMGR ascii(RVS_CS_ASCII);
    char* a = static_cast<char*>(ascii.GetCliFromInt(e, SM_TEMP));
    // ASCII has no euro sign, so a question mark takes its place and the length in characters
    // stays the same.
    EXPECT_STREQ(a, "5 ?");
    STRMGR other(77);
    EXPECT_EQ(other.ClientSet(), RVS_CS_PLATFORM) << "an unknown client set counts as the platform's";
    // One release call serves internal, platform and client buffers alike, whichever manager lent
    // them.
    for (void* buf : {(void*)w, (void*)p, (void*)c, (void*)back, (void*)a}) g.ReleasePlatBuf(static_cast<char*>(buf));
    g.ReleaseIntBuf(e);
}

TEST(StringManagers, SameSetConversionsShareTheirArgument) {
    STRMGR wide(RVS_CS_UNICODE);
    WCHAR* s = wide.GetIntBuf(4, SM_OWN);
    memcpy(s, L"abc", 8);
    // Internal strings are already Unicode, so a Unicode client needs no conversion and gets the
    // same pointer with a second holder.
    void* cli = wide.GetCliFromInt(s, SM_TEMP);
    EXPECT_EQ(cli, (void*)s);
    EXPECT_EQ(GLOBSTRMGR::UseCount(s), 2);
    wide.ReleaseCliBuf(cli);
    EXPECT_EQ(GLOBSTRMGR::UseCount(s), 1) << "releasing once leaves the argument alive";
    EXPECT_EQ(std::wstring(s), L"abc");
    wide.ReleaseIntBuf(s);

    STRMGR plat(RVS_CS_PLATFORM);
    char* p = plat.GetPlatBuf(3, SM_OWN);
    strcpy(p, "xyz");
    EXPECT_EQ(plat.GetCliFromPlat(p, SM_TEMP), (void*)p);
    EXPECT_EQ(GLOBSTRMGR::UseCount(p), 2);
    // The conversion made two holders of one buffer, so it takes two releases, one under each
    // role.
    plat.ReleaseCliBuf(p);
    plat.ReleasePlatBuf(p);
}

TEST(StringManagers, StringsTheManagersDidNotLendAreCopiedNotShared) {
    STRMGR wide(RVS_CS_UNICODE);
    STRMGR plat(RVS_CS_PLATFORM);
    // The caller's own strings, with the bytes before them watched.
    struct {
        // These words lie directly before the text, so a write in front of the caller's string
        // would change them.
        WORD before[4];
        WCHAR text[4];
    } w = {{0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA}, {'a', 'b', 'c', 0}};
    struct {
        char before[8];
        char text[4];
    } c = {{'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, "xyz"};
    void* wc = wide.GetCliFromInt(w.text, SM_TEMP);
    void* pc = plat.GetCliFromPlat(c.text, SM_TEMP);
    EXPECT_NE(wc, (void*)w.text) << "a copy";
    EXPECT_NE(pc, (void*)c.text);
    EXPECT_EQ(std::wstring(static_cast<WCHAR*>(wc)), L"abc");
    EXPECT_STREQ(static_cast<char*>(pc), "xyz");
    for (WORD b : w.before) EXPECT_EQ(b, 0xAAAA) << "nothing written before the caller's string";
    EXPECT_EQ(std::string(c.before, 8), "xxxxxxxx");
    wide.ReleaseCliBuf(wc);
    plat.ReleaseCliBuf(pc);
    wide.ReleaseCliBuf(w.text);  // not lent: nothing happens to it
    EXPECT_EQ(std::wstring(w.text), L"abc");
}

TEST(StringManagers, ABufferWithAllTheHoldersItCountsIsCopied) {
    STRMGR wide(RVS_CS_UNICODE);
    WCHAR* s = wide.GetIntBuf(3, SM_OWN);
    memcpy(s, L"abc", 8);
    // The buffer starts with one holder and the loop adds 0xFFFE more, which brings the count to
    // its limit of 0xFFFF.
    for (int i = 1; i < 0xFFFF; i++) ASSERT_EQ(wide.GetCliFromInt(s, SM_TEMP), (void*)s);
    EXPECT_EQ(GLOBSTRMGR::UseCount(s), 0xFFFF);
    void* more = wide.GetCliFromInt(s, SM_TEMP);
    EXPECT_NE(more, (void*)s) << "no count wraps round to free a live buffer";
    EXPECT_EQ(GLOBSTRMGR::UseCount(s), 0xFFFF);
    wide.ReleaseCliBuf(more);
    // Gives back just the loop's loans, leaving the first holder, whose release below is the last.
    for (int i = 0; i < 0xFFFE; i++) wide.ReleaseCliBuf(s);
    EXPECT_EQ(GLOBSTRMGR::UseCount(s), 1);
    EXPECT_EQ(std::wstring(s), L"abc");
    wide.ReleaseIntBuf(s);
}

TEST(StringManagers, ClientCopiesRunInTheClientsSet) {
    STRMGR utf8(RVS_CS_MULTIBYTE);
    STRMGR plat(RVS_CS_PLATFORM);  // switches the shared set object to set 0
    char dst[8];
    // The limit of 3 bytes would cut the euro sign after two of its three bytes, so the whole
    // character is left out. Seeing that takes the client's own set, not the one that plat has
    // just selected.
    utf8.CliStrncpy(dst, "a\xe2\x82\xac", 3);
    EXPECT_STREQ(dst, "a");
    utf8.CliStrcpy(dst, "\xe2\x82\xac");
    EXPECT_STREQ(dst, "\xe2\x82\xac");
}

TEST(PageData, ReadStringAdvancesPastTheTerminator) {
    const BYTE data[] = "first\0second";
    const BYTE* cursor = data;
    char out[16];
    char* next = TPCReadString(&cursor, out);
    EXPECT_EQ(next, out + 6);
    // "first" and its terminator are 6 bytes. Cursor and output both move past them, so the next
    // call can continue from the two pointers.
    EXPECT_EQ(cursor, data + 6);
    EXPECT_STREQ(out, "first");
    TPCReadString(&cursor, next);
    EXPECT_STREQ(next, "second");
    EXPECT_EQ(cursor, data + 13);
}
