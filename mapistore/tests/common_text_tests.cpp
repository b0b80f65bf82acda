// Text copies, user names in both forms, list entries and the current user.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "testkit.h"
#include "session.h"
#include "text.h"

namespace {

// Checks the text helpers against fixed results: copies cut to their room, translated by a table
// or converted as names, then list entries, the current user, descriptors and file sizes. The copy
// tests run tables of cases, and CopyCase holds one call's arguments with the text and byte count
// it must give. The tests of the current user share a fixture that points OMBRA_DATA at a new
// directory, where each sets the UserName it expects back.
struct CopyCase {
    uint16_t mode;
    const char *source;
    uint16_t length;
    uint16_t size;
    const char *expected;
    uint16_t written;
};

TEST(StringCopy, CutsToTheRoomAndTerminatesWhenAsked)
{
    // With QMC_COPY_TERMINATE the terminator takes one byte of the room but is not counted: size 5
    // yields "0123" and 4, size 1 yields an empty text and 0. Without it, size 4 is filled
    // completely. Names are converted before they are cut, so "Ann Lee/Acme" in 10 bytes becomes
    // the first 9 of "CN=Ann Lee/O=Acme".
    const CopyCase cases[] = {
        {QMC_COPY_TERMINATE, "0123456789", 10, 5, "0123", 4},
        {QMC_COPY_TERMINATE, "abc", QMC_WHOLE_TEXT, 16, "abc", 3},
        {QMC_COPY_TERMINATE | QMC_COPY_EXPORT, "abc", 2, 16, "ab", 2},
        {QMC_COPY_TERMINATE, "x", 1, 1, "", 0},
        {0, "0123456789", 10, 4, "0123", 4},
        {QMC_COPY_TERMINATE | QMC_COPY_EXPORT | QMC_COPY_NAME, "CN=Ann Lee/OU=Sales/O=Acme", QMC_WHOLE_TEXT, 64,
         "Ann Lee/Sales/Acme", 18},
        {QMC_COPY_TERMINATE | QMC_COPY_IMPORT | QMC_COPY_NAME, "Ann Lee/Acme", 12, 64, "CN=Ann Lee/O=Acme", 17},
        {QMC_COPY_TERMINATE | QMC_COPY_IMPORT | QMC_COPY_NAME, "Ann Lee/Acme", 12, 10, "CN=Ann Le", 9},
    };
    for (const CopyCase &c : cases) {
        char out[64];
        // The filler shows whether the byte after the result was written: it must be the
        // terminator when one was asked for and still '#' otherwise.
        memset(out, '#', sizeof out);
        EXPECT_EQ(c.written, qmcStringCopy(0, c.mode, c.source, c.length, out, c.size)) << c.source;
        // The returned count bounds the text, because rows without a terminator cannot be read as
        // C strings.
        EXPECT_EQ(std::string(c.expected), std::string(out, c.written)) << c.source;
        if (c.mode & QMC_COPY_TERMINATE)
            EXPECT_EQ(0, out[c.written]) << c.source;
        else
            EXPECT_EQ('#', out[c.written]) << "nothing written past the room";
    }
}

TEST(StringCopy, TranslatesThroughTheTableAndRefusesABadOne)
{
    MemHandle table = 0;
    ASSERT_EQ(0, CLSRead("v_cp1252.cls", &table, 0));
    char out[16] = "old";
    EXPECT_EQ(4, qmcStringCopy(table, QMC_COPY_TERMINATE | QMC_COPY_IMPORT, "text and more", 13, out, 5));
    EXPECT_STREQ("text", out);
    OSMemFree(table);
    // The handle is no longer valid after the free. The copy must then give an empty text in place
    // of the earlier "text", not an untranslated copy.
    EXPECT_EQ(0, qmcStringCopy(table, QMC_COPY_TERMINATE | QMC_COPY_EXPORT, "text", 4, out, sizeof out));
    EXPECT_STREQ("", out);
}

// Each table turns the product set's characters into its native set's bytes
// on export and back on import, whole characters only.
TEST(StringCopy, TablesTranslateEachWayAndCutAtWholeCharacters)
{
    // The strings carry their own lengths because the v_cp1200.cls row contains zero bytes:
    // "\xE9!" becomes E9 00 21 00, and without the explicit 4 the literal would end at its first
    // zero.
    const struct {
        const char *file;
        std::string product, native;
    } cases[] = {
        {"v_cp1252.cls", "caf\xE9", "caf\xE9"},
        {"v_cp850.cls", "caf\xE9", "caf\x82"},
        {"v_cp437.cls", "\xFC ber", "\x81 ber"},
        {"v_cp852.cls", "\xE9t\xE9", "\x82t\x82"},
        {"v_cp1200.cls", "\xE9!", std::string("\xE9\0!\0", 4)},
    };
    for (const auto &c : cases) {
        MemHandle table = 0;
        ASSERT_EQ(0, CLSRead(c.file, &table, 0)) << c.file;
        char out[32];
        uint16_t n = qmcStringCopy(table, QMC_COPY_EXPORT, c.product.data(), (uint16_t)c.product.size(), out,
                                   sizeof out);
        EXPECT_EQ(c.native, std::string(out, n)) << c.file << " export";
        n = qmcStringCopy(table, QMC_COPY_IMPORT, c.native.data(), (uint16_t)c.native.size(), out, sizeof out);
        EXPECT_EQ(c.product, std::string(out, n)) << c.file << " import";
        OSMemFree(table);
    }
    MemHandle wide = 0;
    ASSERT_EQ(0, CLSRead("v_cp1200.cls", &wide, 0));
    char cut[4];
    // The count is in bytes, not characters: with a terminator to fit in, four bytes have room for
    // one two-byte character.
    EXPECT_EQ(2, qmcStringCopy(wide, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, "ab", QMC_WHOLE_TEXT, cut, sizeof cut))
        << "the second two-byte character does not fit whole";
    OSMemFree(wide);
    MemHandle none = 0;
    EXPECT_EQ(CORE_ERR_NO_FILE, CLSRead("v_cp9999.cls", &none, 0));
}

// A cut goes back to the last whole character of the table's set.
TEST(StringCopy, CutsGoBackToAWholeCharacterOfTheTablesSet)
{
    // cut is the offset asked for and whole the offset expected back. In "x\xB0\xA1\xB0\xA1" the
    // pairs start at 1 and 3, so a cut at 4 splits the second pair and goes back to 3. A cut
    // already on a boundary stays where it is.
    const struct {
        const char *file;  // null: the product set's own table
        std::string text;
        uint16_t cut, whole;
    } cases[] = {
        {"v_cp932.cls", "a\x82\xA0", 2, 1},  // the double-byte character would be split
        {"v_cp932.cls", "a\x82\xA0", 3, 3},
        {"v_cp932.cls", "\xB1\xB2", 1, 1},   // half-width katakana are single bytes
        {"v_cpbig5.cls", "\xA4\x40x", 1, 0},
        {"v_cpgb.cls", "x\xB0\xA1\xB0\xA1", 4, 3},
        {"v_cp1200.cls", std::string("a\0b\0", 4), 3, 2},
        {"v_cp850.cls", "\x82\x82", 1, 1},
        {nullptr, "caf\xE9s", 4, 4},
    };
    for (const auto &c : cases) {
        MemHandle table = 0;
        // The product set's table comes as a pointer without a handle, so table stays 0 and the
        // cleanup below skips it. Only a table read from a file is unlocked and then freed.
        const void *locked = OSGetVMBCSCLS();
        if (c.file) {
            ASSERT_EQ(0, CLSRead(c.file, &table, 0)) << c.file;
            locked = OSLockObject(table);
        }
        EXPECT_EQ(c.whole, VNL_align_on_char_boundary(locked, c.text.data(), c.cut))
            << (c.file ? c.file : "product set") << " cut at " << c.cut;
        if (table) {
            OSUnlockObject(table);
            OSMemFree(table);
        }
    }
}

TEST(UserNames, AbbreviateAndCanonicalizeStretchesAndLongNames)
{
    char out[64];
    // Only the first 10 bytes, "CN=Ann Lee", are converted; the rest of the text must not show in
    // the result.
    EXPECT_EQ(7u, qmcAbbreviate("CN=Ann Lee/O=Acme trailing", 10, FALSE, out, sizeof out));
    EXPECT_STREQ("Ann Lee", out);
    // Here the text is taken to its end. The first part gets CN=, the last O= and the one between
    // OU=, so 18 characters grow to 26.
    EXPECT_EQ(26u, qmcCanonicalize("Ann Lee/Sales/Acme", 0, TRUE, out, sizeof out));
    EXPECT_STREQ("CN=Ann Lee/OU=Sales/O=Acme", out);
    // A name without a slash has no parts to label and comes back unchanged.
    EXPECT_EQ(4u, qmcCanonicalize("Flat", 0, TRUE, out, sizeof out));
    EXPECT_STREQ("Flat", out);
    // A result that does not fit is refused whole, never cut.
    EXPECT_EQ(0u, qmcCanonicalize("Ann Lee/Acme", 0, TRUE, out, 8));
    EXPECT_STREQ("", out);
    // Names past 255 bytes are cut before conversion, not read past.
    std::string longName(400, 'n');
    // The buffer is larger than 256 bytes, so the 255 below comes from the limit on names and not
    // from the room for the result.
    char big[300];
    EXPECT_EQ(255u, qmcAbbreviate(longName.c_str(), (uint16_t)longName.size(), FALSE, big, sizeof big));
}

TEST(ListEntries, CanonicalisedOnRequestAndLongTextsInABlock)
{
    MemHandle list = 0;
    uint16_t size = 0;
    ASSERT_EQ(0, ListAllocate(0, 0, FALSE, &list, nullptr, &size));
    // The fourth argument asks for the canonical form. Entries 0 and 1 get the same text and
    // differ only in this flag, so entry 1 must come back as it was given.
    ASSERT_EQ(0, qmcListAddEntry(0, list, FALSE, TRUE, &size, 0, "Ann Lee/Acme", 12));
    ASSERT_EQ(0, qmcListAddEntry(0, list, FALSE, FALSE, &size, 1, "Ann Lee/Acme", 12));
    std::string longText(1000, 'x');
    ASSERT_EQ(0, qmcListAddEntry(0, list, FALSE, TRUE, &size, 2, longText.c_str(), (uint16_t)longText.size()));
    const void *locked = OSLockObject(list);
    ASSERT_NE(nullptr, locked);
    ASSERT_EQ(3u, ListGetNumEntries(locked, FALSE));
    const char *text;
    uint16_t length;
    ASSERT_EQ(0, ListGetText(locked, FALSE, 0, &text, &length));
    EXPECT_EQ("CN=Ann Lee/O=Acme", std::string(text, length));
    ASSERT_EQ(0, ListGetText(locked, FALSE, 1, &text, &length));
    EXPECT_EQ("Ann Lee/Acme", std::string(text, length));
    ASSERT_EQ(0, ListGetText(locked, FALSE, 2, &text, &length));
    EXPECT_EQ(255u, length) << "a name is processed in a 256-byte buffer";
    OSUnlockObject(list);
    OSMemFree(list);
}

// OMBRA_DATA is set before a test's first call that reads or writes UserName, so that each test
// starts from its own directory.
class CurrentUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("mapistore-user");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
    }
    // A null value deletes the variable, so later tests do not inherit the directory.
    void TearDown() override { SetEnvironmentVariableA("OMBRA_DATA", nullptr); }
    std::string dir_;
};

TEST_F(CurrentUser, IsTheIDsUserAbbreviated)
{
    ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "CN=Ann Lee/OU=Sales/O=Acme"));
    char out[257];
    ASSERT_EQ(QMC_OK, qmcUsername(out, sizeof out));
    EXPECT_STREQ("Ann Lee/Sales/Acme", out);
    // The name needs 19 bytes with its terminator. A buffer that is too small gets an error and an
    // empty text, never part of a name.
    char small[8];
    EXPECT_EQ((StatusWord)QMC_ERR_UNCONFIGURED, qmcUsername(small, sizeof small));
    EXPECT_STREQ("", small);
}

}  // namespace

namespace {

TEST_F(CurrentUser, EntityNameIsTheSessionsUserOrTheIDsWithoutASession)
{
    ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "CN=Ann Lee/O=Acme"));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, qmcGetEntityName(0, nullptr));

    QMCEntityName entity;
    // The fill makes sure that the kind and the 256 zero bytes of reserved are written by the call
    // and were not there by chance.
    memset(&entity, 0xAA, sizeof entity);
    ASSERT_EQ(QMC_OK, qmcGetEntityName(0, &entity));
    EXPECT_EQ((uint32_t)QMC_ENTITY_USER, entity.kind);
    EXPECT_EQ(std::string(256, '\0'), std::string(entity.reserved, sizeof entity.reserved));
    EXPECT_STREQ("Ann Lee/Acme", entity.name);

    // A session block made by hand: zeroed, then given the magic, its own handle and a user other
    // than UserName, so the name returned tells which source was used.
    MemHandle session = 0;
    ASSERT_EQ(0, OSMemAlloc(0, sizeof(SCB), &session));
    SCB *scb = (SCB *)OSLockObject(session);
    memset(scb, 0, sizeof *scb);
    scb->head.magic = QMC_MAGIC_SCB;
    scb->head.self = session;
    strcpy(scb->userName, "Bo Berg/Acme");
    OSUnlockObject(session);
    ASSERT_EQ(QMC_OK, qmcGetEntityName(session, &entity));
    EXPECT_STREQ("Bo Berg/Acme", entity.name);
    OSMemFree(session);
    // A stale session handle is an error. Only a session of 0 falls back to the ID's user.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcGetEntityName(session, &entity));
}

TEST_F(CurrentUser, DefaultSessionInfoNeedsBothBuffers)
{
    ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "CN=Ann Lee/O=Acme"));
    // name starts out filled so that the empty text expected after the successful call proves it
    // was cleared.
    char name[32] = "server", user[64] = "";
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, qmcGetDefaultSessionInfo(sizeof name, name, 0, user));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, qmcGetDefaultSessionInfo(sizeof name, nullptr, sizeof user, user));
    ASSERT_EQ(QMC_OK, qmcGetDefaultSessionInfo(sizeof name, name, sizeof user, user));
    EXPECT_STREQ("", name);
    EXPECT_STREQ("Ann Lee/Acme", user);
}

}  // namespace

#include "descriptor.h"

namespace {

TEST(BuffFileDesc, NamesABufferOrAFile)
{
    char buffer[4];
    // A size without a buffer or a file name is not enough, while a file name alone is, even with
    // size 0.
    const qmcBuffFileDesc none = {4, nullptr, 0, nullptr}, inMemory = {4, buffer, 0, nullptr},
                          inFile = {0, nullptr, 0, "C:\\out.txt"};
    EXPECT_FALSE(qmcCheckBuffFileDesc(nullptr));
    EXPECT_FALSE(qmcCheckBuffFileDesc(&none));
    EXPECT_TRUE(qmcCheckBuffFileDesc(&inMemory));
    EXPECT_TRUE(qmcCheckBuffFileDesc(&inFile));
}

TEST(FileSize, OfAWrittenFileAndOfNone)
{
    std::string dir = testkit::MakeTempDir("mapistore-size");
    std::string path = dir + "\\item.bin";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));
    // The file was opened without sharing, so it has to be closed before other calls can open or
    // delete it.
    CloseHandle(file);
    uint32_t size = 0;
    EXPECT_EQ(0, qmcGetFileSize(path.c_str(), &size));
    EXPECT_EQ(10u, size);
    EXPECT_EQ(0, OSFileDelete(path.c_str()));
    // Once the file is deleted, both asking for its size and deleting it again report that there
    // is no file.
    EXPECT_EQ(CORE_ERR_NO_FILE, qmcGetFileSize(path.c_str(), &size));
    EXPECT_EQ(CORE_ERR_NO_FILE, OSFileDelete(path.c_str()));
}

}  // namespace
