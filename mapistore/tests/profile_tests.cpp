// Credentials in the provider's profile section and the spool security.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "msp/profile.h"
#include "tests/fakeprops.h"

namespace {

// Checks how account, path and password go into a profile section and come back, and how the same
// three texts are packed for the spooler. The profile half works on a FakeProps section filled
// through Text, which borrows its string, and reads it with GetProfileCred or fills it with
// SetProfileCred. The spool half packs with GetSpoolSecurity and unpacks with DecodeSpoolSecurity,
// in the order path, account, password, whereas GetProfileCred takes account, password, path.
SPropValue Text(ULONG tag, const char *text)
{
    SPropValue v;
    memset(&v, 0, sizeof v);
    v.ulPropTag = tag;
    v.Value.lpszA = (LPSTR)text;
    return v;
}

struct Creds {
    char account[OMBRA_ACCOUNT_SIZE];
    char password[OMBRA_PASSWORD_SIZE];
    char path[OMBRA_PATH_SIZE];
    // Neither TRUE nor FALSE, so a function that forgets to set it is noticed.
    BOOL save = 7;
};

TEST(ProfileCredTests, SavedPasswordFromTheSecureOrTheOldPlainProperty)
{
    // A null column means the property is absent from the section. The last row has 19 characters
    // and comes back as 15, which with the terminator makes 16 bytes: a long password is cut, not
    // refused.
    struct Case {
        const char *name;
        const char *secure;
        const char *plain;
        const char *password;
        BOOL save;
    } cases[] = {
        {"secure", "s3cret", nullptr, "s3cret", TRUE},
        {"old plain", nullptr, "oldpw", "oldpw", TRUE},
        {"secure wins", "new", "old", "new", TRUE},
        {"none", nullptr, nullptr, "", FALSE},
        {"cut to the buffer", "0123456789abcdefXYZ", nullptr, "0123456789abcde", TRUE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new section for each case, so no password is left over from the one before.
        FakeProps section;
        section.Put(Text(PR_OMBRA_ACCOUNT, "Ann Smith/Sales"));
        section.Put(Text(PR_OMBRA_PATH, "mail\\asmith.qsf"));
        if (c.secure)
            section.Put(Text(PR_OMBRA_PASSWORD, c.secure));
        if (c.plain)
            section.Put(Text(PR_OMBRA_PASSWORD_PLAIN, c.plain));
        Creds got;
        ASSERT_EQ(GetProfileCred(&section, got.account, got.password, got.path, 0, &got.save), S_OK);
        EXPECT_STREQ(got.account, "Ann Smith/Sales");
        EXPECT_STREQ(got.path, "mail\\asmith.qsf");
        EXPECT_STREQ(got.password, c.password);
        EXPECT_EQ(got.save, c.save);
    }
}

// An empty section is no error: the call succeeds, the texts are empty and save is cleared.
TEST(ProfileCredTests, MissingValuesAreEmpty)
{
    FakeProps section;
    Creds got;
    ASSERT_EQ(GetProfileCred(&section, got.account, got.password, got.path, 0, &got.save), S_OK);
    EXPECT_STREQ(got.account, "");
    EXPECT_STREQ(got.path, "");
    EXPECT_FALSE(got.save);
}

class SetCredTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        texts = LoadLibraryA("mapistore.dll");
        ASSERT_NE(texts, nullptr);
        // Leaves an old plain password in place, so the test can see the next write remove it.
        section.Put(Text(PR_OMBRA_PASSWORD_PLAIN, "oldpw"));
    }
    void TearDown() override { FreeLibrary(texts); }
    // Only save varies between calls, and both writes go to the same section, so the second shows
    // what happens to values the first one stored.
    SCODE Write(BOOL save)
    {
        const BYTE eid[52] = {0, 0, 0, 0, 0xAB};
        const BYTE uid[16] = {1, 2, 3};
        StatusWord status = 0;
        return SetProfileCred(&section, texts, "Ann Smith/Sales", "pw1", "mail\\asmith.qsf", save, sizeof eid,
                              (const ENTRYID *)eid, uid, &status);
    }
    HMODULE texts = nullptr;
    FakeProps section;
};

TEST_F(SetCredTest, PasswordKeptOnlyWhenAskedAndNeverInTheClear)
{
    ASSERT_EQ(Write(TRUE), S_OK);
    ASSERT_NE(section.Find(PR_OMBRA_PASSWORD), nullptr);
    EXPECT_STREQ(section.Find(PR_OMBRA_PASSWORD)->Value.lpszA, "pw1");
    EXPECT_EQ(section.Find(PR_OMBRA_PASSWORD_PLAIN), nullptr) << "the old plain copy goes at the next write";
    EXPECT_STREQ(section.Find(PR_DISPLAY_NAME_A)->Value.lpszA, "Varen Ombra Message Store at: mail\\asmith.qsf");
    EXPECT_STREQ(section.Find(PR_PROVIDER_DISPLAY_A)->Value.lpszA, "Ombra Message Store");
    EXPECT_EQ(section.Find(PR_MDB_PROVIDER)->Value.bin.cb, 16u);
    EXPECT_EQ(section.Find(PR_MDB_PROVIDER)->Value.bin.lpb[0], 0x39);
    EXPECT_EQ(section.Find(PR_ENTRYID)->Value.bin.cb, 52u);
    // The third byte of uid is 3, which shows that the record key comes from the uid passed in
    // Write.
    EXPECT_EQ(section.Find(PR_RECORD_KEY)->Value.bin.lpb[2], 3);

    // Writing without save must delete the password stored above, not merely leave it out, while
    // the account stays.
    ASSERT_EQ(Write(FALSE), S_OK);
    EXPECT_EQ(section.Find(PR_OMBRA_PASSWORD), nullptr);
    EXPECT_STREQ(section.Find(PR_OMBRA_ACCOUNT)->Value.lpszA, "Ann Smith/Sales");
}

TEST(SpoolSecurityTests, ThreeTextsBackToBack)
{
    ULONG size = 0;
    BYTE *data = nullptr;
    ASSERT_EQ(GetSpoolSecurity(MAPIAllocateBuffer, "a.qsf", "Ann", "", &size, &data), S_OK);
    // "a.qsf" with its terminator takes 6 bytes, the account 4 and the empty password 1, so an
    // empty password adds nothing but its terminator.
    ASSERT_EQ(size, 11u);
    // The literal holds 10 characters and the compiler adds the eleventh byte, the empty
    // password's terminator.
    EXPECT_EQ(memcmp(data, "a.qsf\0Ann\0", 11), 0);
    Creds got;
    ASSERT_EQ(DecodeSpoolSecurity(size, data, got.path, got.account, got.password), S_OK);
    EXPECT_STREQ(got.path, "a.qsf");
    EXPECT_STREQ(got.account, "Ann");
    EXPECT_STREQ(got.password, "");
    MAPIFreeBuffer(data);
}

TEST(SpoolSecurityTests, DecodingStaysInsideTheData)
{
    Creds got;
    // The third text has no terminator before the data ends, so the whole is refused and the
    // password buffer is left empty.
    const BYTE cut[] = {'a', 0, 'b', 0, 'p', 'w'};
    EXPECT_EQ(DecodeSpoolSecurity(sizeof cut, cut, got.path, got.account, got.password), MAPI_E_INVALID_PARAMETER);
    EXPECT_STREQ(got.password, "");

    ULONG size = 0;
    BYTE *data = nullptr;
    // Forty characters survive the packing; the cut to the buffer, terminator included, happens on
    // decoding.
    ASSERT_EQ(GetSpoolSecurity(MAPIAllocateBuffer, "p", "a", std::string(40, 'x').c_str(), &size, &data), S_OK);
    ASSERT_EQ(DecodeSpoolSecurity(size, data, got.path, got.account, got.password), S_OK);
    EXPECT_EQ(std::string(got.password), std::string(OMBRA_PASSWORD_SIZE - 1, 'x'));
    MAPIFreeBuffer(data);
}

// The spool security crosses to the spooler's process through MAPI: the
// password in it is sealed, and only what this user sealed opens.
TEST(SpoolSecurityTests, ThePasswordTravelsSealed)
{
    ULONG size = 0;
    BYTE *data = nullptr;
    ASSERT_EQ(GetSpoolSecurity(MAPIAllocateBuffer, "a.qsf", "Ann", "secret77", &size, &data), S_OK);
    ASSERT_GT(size, 10u);
    // Path and account stay readable and take the first 10 bytes, 6 + 4; what follows is the
    // sealed password.
    EXPECT_EQ(memcmp(data, "a.qsf\0Ann\0", 10), 0);
    std::string bytes((const char *)data, size);
    EXPECT_EQ(bytes.find("secret77"), std::string::npos);
    EXPECT_EQ(bytes.back(), '\0');

    Creds got;
    ASSERT_EQ(DecodeSpoolSecurity(size, data, got.path, got.account, got.password), S_OK);
    EXPECT_STREQ(got.password, "secret77");

    // The sealed text lies between the 10 leading bytes and the final terminator, so it is size -
    // 11 long. The second case takes size - 13 from offset 10, two characters fewer.
    struct Tampered {
        const char *what;
        std::string sealed;
    } cases[] = {
        {"as long, all zeros", std::string(size - 11, '0')},
        {"cut by one byte", bytes.substr(10, size - 13)},
        {"the password itself", "secret77"},
    };
    for (const Tampered &t : cases) {
        // Path, account and terminators are correct, so a refusal can come only from the sealed
        // part. The zeros are added as single characters because a literal would end at them.
        std::string forged = std::string("a.qsf") + '\0' + "Ann" + '\0' + t.sealed + '\0';
        EXPECT_EQ(DecodeSpoolSecurity((ULONG)forged.size(), (const BYTE *)forged.data(), got.path, got.account,
                                      got.password),
                  MAPI_E_INVALID_PARAMETER)
            << t.what;
        // got still held the password decoded above, so an empty text shows that a refused decode
        // clears the buffer.
        EXPECT_STREQ(got.password, "") << t.what;
    }
    MAPIFreeBuffer(data);
}

}
