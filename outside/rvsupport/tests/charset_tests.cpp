// The character-set object: translation, counts, case, comparison, numbers.
#include <cstring>
#include <string>

#include "rvsupport_fixture.h"

// Exercises the character-set object through its numbered methods. The fixture takes the class
// service from the DLL, asks it for a new set object and releases that object before the base lets
// go of the library. The tests judge translation, counting, case, comparison and number reading by
// returned values and filled buffers. Tests whose calls carry no set argument choose the current
// set first.
class CharSetObject : public RvSupport {
protected:
    void SetUp() override {
        RvSupport::SetUp();
        VXSObject* service = init_(VXS_CLS);
        ASSERT_NE(service, nullptr);
        cls_ = VXSCall<VXSObject*>(service, RVSCLS_NEWSET);
        ASSERT_NE(cls_, nullptr);
        // The service's use is given back at once, while the tests go on calling cls_, so the set
        // object has to work without it.
        term_(VXS_CLS);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when cls_ may still be null. The release has to
        // come before the base frees the DLL.
        if (cls_) VXSCall<DWORD>(cls_, VXS_METHOD_RELEASE);
        RvSupport::TearDown();
    }
    long Xlate(const void* src, void* dst, int from, int to) {
        return VXSCall<long>(cls_, RVSCLS_XLATE, src, dst, from, to);
    }
    VXSObject* cls_ = nullptr;
};

TEST_F(CharSetObject, TranslatesBetweenEverySet) {
    const WCHAR text[] = L"Caf\x00e9 \x20ac";  // e acute and the euro sign
    char utf8[32];
    // Six counts the source characters, not the output: the UTF-8 text takes 3 + 2 + 1 + 3 = 9
    // bytes.
    EXPECT_EQ(Xlate(text, utf8, RVS_CS_UNICODE, RVS_CS_MULTIBYTE), 6);
    EXPECT_STREQ(utf8, "Caf\xc3\xa9 \xe2\x82\xac");
    // The text's own terminator is at index 9, so this looks at index 10.
    EXPECT_EQ(utf8[strlen(utf8) + 1], 0) << "a multi-byte string ends with two zero bytes";
    char ascii[32];
    Xlate(text, ascii, RVS_CS_UNICODE, RVS_CS_ASCII);
    EXPECT_STREQ(ascii, "Caf? ?");
    WCHAR back[32];
    Xlate(utf8, back, RVS_CS_MULTIBYTE, RVS_CS_UNICODE);
    EXPECT_EQ(std::wstring(back), std::wstring(text));
    char plat[32];
    Xlate(L"plain", plat, RVS_CS_UNICODE, RVS_CS_PLATFORM);
    EXPECT_STREQ(plat, "plain");
    EXPECT_EQ(Xlate(L"x", plat, RVS_CS_UNICODE, 7), -1);
    WCHAR some[8];
    // Three of the six characters are asked for. The buffer starts unset, so the comparison below
    // also needs a terminator after them.
    EXPECT_EQ(VXSCall<long>(cls_, RVSCLS_XLATEN, (const void*)"abcdef", (void*)some, 3L, 0, 1), 3);
    EXPECT_EQ(std::wstring(some), L"abc");
}

TEST_F(CharSetObject, CountsCharactersAndBytesPerSet) {
    // Byte counts leave out the terminator: three wide characters are 6 bytes, and the multi-byte
    // row is 1 + 2 + 3 = 6 bytes for 3 characters.
    struct {
        const void* s;
        int set;
        long chars, bytes;
    } cases[] = {
        {L"abc", RVS_CS_UNICODE, 3, 6},
        {"abc", RVS_CS_PLATFORM, 3, 3},
        {"a\xc3\xa9\xe2\x82\xac", RVS_CS_MULTIBYTE, 3, 6},
        {"", RVS_CS_ASCII, 0, 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(VXSCall<long>(cls_, RVSCLS_CHARCOUNT, c.s, c.set), c.chars);
        EXPECT_EQ(VXSCall<long>(cls_, RVSCLS_BYTECOUNT, c.s, c.set), c.bytes);
    }
}

TEST_F(CharSetObject, CaseAndComparisonWorkInTheCurrentSet) {
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_CURRENT), RVS_CS_PLATFORM);
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_SETCURRENT, (int)RVS_CS_UNICODE), RVS_CS_PLATFORM);
    WCHAR s[] = L"Mixed \x00e9";
    VXSCall<void*>(cls_, RVSCLS_STRUPR, (void*)s);
    EXPECT_EQ(std::wstring(s), L"MIXED \x00c9");
    VXSCall<void*>(cls_, RVSCLS_STRLWR, (void*)s);
    EXPECT_EQ(std::wstring(s), L"mixed \x00e9");
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_STRICMP, (const void*)L"ABC", (const void*)L"abd"), -1);
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_STRICMP, (const void*)L"abc", (const void*)L"ABC"), 0);
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_STRNICMP, (const void*)L"abcX", (const void*)L"ABCy", 3L), 0);
    // The last argument decides about case: 0 keeps abc and ABC apart, 1 makes them equal.
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_STREQUAL, (const void*)L"abc", (const void*)L"ABC", 0), 0);
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_STREQUAL, (const void*)L"abc", (const void*)L"ABC", 1), 1);
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_STRNEQUAL, (const void*)L"abq", (const void*)L"abz", 2L, 0), 1);
    VXSCall<int>(cls_, RVSCLS_SETCURRENT, 9);
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_CURRENT), RVS_CS_PLATFORM) << "an unknown set counts as the platform's";
}

TEST_F(CharSetObject, CopiesKeepWholeCharacters) {
    VXSCall<int>(cls_, RVSCLS_SETCURRENT, (int)RVS_CS_MULTIBYTE);
    char dst[16];
    // With x everywhere beforehand, a zero at index 2 proves that the copy wrote it.
    memset(dst, 'x', sizeof dst);
    VXSCall<void*>(cls_, RVSCLS_STRNCPY, (void*)dst, (const void*)"a\xe2\x82\xac", 3L);
    EXPECT_STREQ(dst, "a") << "the euro sign does not fit into three bytes after the a";
    EXPECT_EQ(dst[2], 0);
    VXSCall<void*>(cls_, RVSCLS_STRCPY, (void*)dst, (const void*)"a\xe2\x82\xac");
    EXPECT_STREQ(dst, "a\xe2\x82\xac");
}

TEST_F(CharSetObject, ReadsNumbers) {
    VXSCall<int>(cls_, RVSCLS_SETCURRENT, (int)RVS_CS_UNICODE);
    const WCHAR* s = L"12.5rest";
    const void* end = nullptr;
    EXPECT_DOUBLE_EQ(VXSCall<double>(cls_, RVSCLS_TODOUBLE, (const void*)s, &end), 12.5);
    // The end pointer stops at the r, four characters in.
    EXPECT_EQ(end, (const void*)(s + 4));
    // The value lies outside 16 bits, so a result cut to a short would show.
    EXPECT_EQ(VXSCall<long>(cls_, RVSCLS_TOLONG, (const void*)L"-70000"), -70000L);
    EXPECT_EQ(VXSCall<int>(cls_, RVSCLS_TOINT, (const void*)L" 42"), 42);
}
