// Access-control lists: entries and roles edited in the list block, the block
// read as callers read it, and the list kept in the database.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelib.h"
#include "testkit.h"

namespace {

// Every test gets a fresh directory with one open database and an empty list in memory. The list
// reaches the database only when a test stores it.
class Acl : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("corelib-acl");
        // This has to come before the database is created, since the bare file name is looked up
        // in this directory.
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(QSFDbCreate("acl.qsf", 0xFF01, FALSE), 0);
        ASSERT_EQ(QSFDbOpen("acl.qsf", &db_), 0);
        ASSERT_EQ(ACLCreate(&acl_), 0);
    }
    void TearDown() override
    {
        if (acl_)
            OSMemFree(acl_);
        QSFDbClose(db_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // Words in the block are read low byte first: 43 41 gives 0x4143.
    static uint16_t U16(const uint8_t* at) { return (uint16_t)(at[0] | at[1] << 8); }
    // The entry names of a list, walked as a reader of the block walks it:
    // the buckets in order, each chain from its head.
    std::vector<std::string> WalkNames(MemHandle acl)
    {
        std::vector<std::string> names;
        const uint8_t* block = static_cast<const uint8_t*>(OSLockObject(acl));
        EXPECT_EQ(U16(block), 0x4143);
        EXPECT_EQ(U16(block + 2), 2);
        // Byte 16 holds the number of buckets and word 18 the offset of their table, which has one
        // 16-bit chain head for each. Offsets count from the start of the block. An entry begins
        // with the offset of the next one, and 0 ends the chain.
        for (uint8_t bucket = 0; bucket < block[16]; bucket++)
            for (uint16_t at = U16(block + U16(block + 18) + 2 * bucket); at; at = U16(block + at)) {
                EXPECT_EQ(U16(block + at + 2), 0x4145);
                // An entry has to hang in the bucket its name hashes to, or a lookup by name would
                // miss it.
                EXPECT_EQ(ACLHashName(std::string((const char*)block + at + 20, U16(block + at + 18)).c_str()),
                          bucket);
                names.emplace_back((const char*)block + at + 20, U16(block + at + 18));
            }
        OSUnlockObject(acl);
        return names;
    }
    // Level and flags of an entry, found through its bucket.
    bool Lookup(const char* name, uint16_t* level, uint16_t* flags, uint8_t* roles0)
    {
        const uint8_t* block = static_cast<const uint8_t*>(OSLockObject(acl_));
        bool found = false;
        // Only the chain of the name's own bucket is searched, so an entry left in its old bucket
        // after a rename would not be found. In an entry the level is at 4, the roles start at 6,
        // the flags are at 16, the name's length at 18 and the name at 20.
        for (uint16_t at = U16(block + U16(block + 18) + 2 * ACLHashName(name)); at && !found; at = U16(block + at))
            if (U16(block + at + 18) == strlen(name) && !_strnicmp((const char*)block + at + 20, name, strlen(name))) {
                *level = U16(block + at + 4);
                *flags = U16(block + at + 16);
                *roles0 = block[at + 6];
                found = true;
            }
        OSUnlockObject(acl_);
        return found;
    }
    std::string dir_;
    DatabaseHandle db_ = 0;
    MemHandle acl_ = 0;
};

TEST_F(Acl, EntriesAreAddedRenamedAndDeleted)
{
    ACL_PRIVILEGES roles = {{0x05}};
    ASSERT_EQ(ACLAddEntry(acl_, "Ann Lee/Sales/Acme", 4, &roles, 0x0008), 0);
    ASSERT_EQ(ACLAddEntry(acl_, "-Default-", 2, nullptr, 0), 0);
    ASSERT_EQ(ACLAddEntry(acl_, "LocalDomainServers", 6, nullptr, 0), 0);
    // The same name in another case counts as a duplicate, and the count of three below shows that
    // the refused call added nothing.
    EXPECT_EQ(ACLAddEntry(acl_, "ann lee/sales/acme", 3, nullptr, 0), CORE_ERR_ACL_EXISTS);
    EXPECT_EQ(WalkNames(acl_).size(), 3u);

    uint16_t level = 0, flags = 0;
    uint8_t role0 = 0;
    ASSERT_TRUE(Lookup("ANN LEE/SALES/ACME", &level, &flags, &role0)) << "a name's bucket ignores its case";
    EXPECT_EQ(level, 4);
    EXPECT_EQ(flags, 0x0008);
    EXPECT_EQ(role0, 0x05);

    // Only the name and the level are marked for change, so the 0 passed for the flags is ignored
    // and 0x0008 stays.
    ASSERT_EQ(ACLUpdateEntry(acl_, "ann lee/sales/acme", ACL_UPDATE_NAME | ACL_UPDATE_LEVEL, "Ann Lee/HR/Acme", 5,
                             nullptr, 0),
              0);
    EXPECT_FALSE(Lookup("Ann Lee/Sales/Acme", &level, &flags, &role0));
    ASSERT_TRUE(Lookup("Ann Lee/HR/Acme", &level, &flags, &role0));
    EXPECT_EQ(level, 5);
    EXPECT_EQ(flags, 0x0008) << "what was not named stays";
    // Renaming onto another entry's name is refused just as adding it would be, again without
    // regard to case.
    EXPECT_EQ(ACLUpdateEntry(acl_, "Ann Lee/HR/Acme", ACL_UPDATE_NAME, "-default-", 0, nullptr, 0),
              CORE_ERR_ACL_EXISTS);

    EXPECT_EQ(ACLDeleteEntry(acl_, "-DEFAULT-"), 0);
    EXPECT_EQ(ACLDeleteEntry(acl_, "-Default-"), CORE_ERR_ACL_NO_ENTRY);
    EXPECT_EQ(WalkNames(acl_).size(), 2u);
}

TEST_F(Acl, LevelsAndNamesOutsideTheirRangesAreRefused)
{
    // The table below keeps a pointer into this string, so the string has to outlive it.
    std::string longName(256, 'n');
    struct Case {
        const char* name;
        uint16_t level;
    } cases[] = {{"Ann", 7}, {"Ann", 0xFFFF}, {"", 3}, {longName.c_str(), 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ACLAddEntry(acl_, c.name, c.level, nullptr, 0), CORE_ERR_BADARG) << c.level;
    EXPECT_TRUE(WalkNames(acl_).empty());
    // Level 6 is still accepted, which puts the limit between 6 and 7, for adding and for updating
    // alike.
    ASSERT_EQ(ACLAddEntry(acl_, "Ann", 6, nullptr, 0), 0);
    EXPECT_EQ(ACLUpdateEntry(acl_, "Ann", ACL_UPDATE_LEVEL, nullptr, 7, nullptr, 0), CORE_ERR_BADARG);
}

TEST_F(Acl, RoleSlotsHoldAtMostFifteenCharacters)
{
    ASSERT_EQ(ACLSetPrivName(acl_, 3, "Auditors"), 0);
    // This name has 16 characters, one too many. The slot count used as an index in the next call
    // is the first slot past the end.
    EXPECT_EQ(ACLSetPrivName(acl_, 4, "SixteenCharacter"), CORE_ERR_BADARG);
    EXPECT_EQ(ACLSetPrivName(acl_, ACL_ROLE_SLOTS, "Late"), CORE_ERR_BADARG);
    char name[ACL_ROLE_NAME_SIZE];
    ASSERT_EQ(ACLGetPrivName(acl_, 3, name), 0);
    EXPECT_STREQ(name, "Auditors");
    // The refused name left slot 4 empty, and reading an empty slot succeeds with an empty string.
    // Setting an empty name, as below, clears a slot.
    ASSERT_EQ(ACLGetPrivName(acl_, 4, name), 0);
    EXPECT_STREQ(name, "");
    ASSERT_EQ(ACLSetPrivName(acl_, 3, ""), 0);
    ASSERT_EQ(ACLGetPrivName(acl_, 3, name), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(Acl, TheDatabaseKeepsItsList)
{
    MemHandle empty = 0;
    // Each read hands out a block of its own, which the caller frees.
    ASSERT_EQ(QSFDbReadACL(db_, &empty), 0);
    EXPECT_TRUE(WalkNames(empty).empty()) << "a database without a list reads an empty one";
    OSMemFree(empty);

    ASSERT_EQ(ACLAddEntry(acl_, "Ann", 6, nullptr, 0), 0);
    ASSERT_EQ(ACLSetPrivName(acl_, 0, "Editors"), 0);
    ASSERT_EQ(QSFDbStoreACL(db_, acl_, 0, 0), 0);
    ASSERT_EQ(ACLAddEntry(acl_, "Bob", 2, nullptr, 0), 0);
    ASSERT_EQ(QSFDbStoreACL(db_, acl_, 0, 0), 0) << "storing again replaces the list";

    // Closing and opening again makes the check cover what the database kept, not just the list
    // still held in acl_.
    QSFDbClose(db_);
    ASSERT_EQ(QSFDbOpen("acl.qsf", &db_), 0);
    MemHandle read = 0;
    ASSERT_EQ(QSFDbReadACL(db_, &read), 0);
    std::vector<std::string> names = WalkNames(read);
    // The second store held Ann and Bob, so two names mean that Ann was not kept twice.
    EXPECT_EQ(names.size(), 2u);
    char role[ACL_ROLE_NAME_SIZE];
    ASSERT_EQ(ACLGetPrivName(read, 0, role), 0);
    EXPECT_STREQ(role, "Editors");
    OSMemFree(read);
}

TEST_F(Acl, DamagedBlocksAreRefused)
{
    struct Case {
        // Each case overwrites one byte of a sound block that already has an entry: the low bytes
        // of the two leading words the walk checks, bytes 4 and 5, and the bucket count. A new
        // block for each keeps one damage from hiding another.
        uint32_t offset;
        uint8_t value;
    } cases[] = {{0, 0x00}, {2, 3}, {4, 0xFF}, {5, 0xFF}, {16, 200}};
    for (const Case& c : cases) {
        MemHandle copy = 0;
        ASSERT_EQ(ACLCreate(&copy), 0);
        ASSERT_EQ(ACLAddEntry(copy, "Ann", 3, nullptr, 0), 0);
        static_cast<uint8_t*>(OSLockObject(copy))[c.offset] = c.value;
        OSUnlockObject(copy);
        EXPECT_EQ(ACLAddEntry(copy, "Bob", 3, nullptr, 0), CORE_ERR_ACL_INVALID) << c.offset;
        EXPECT_EQ(QSFDbStoreACL(db_, copy, 0, 0), CORE_ERR_ACL_INVALID) << c.offset;
        OSMemFree(copy);
    }
    // An entry chain that points back into itself is a damaged list, not a loop.
    ASSERT_EQ(ACLAddEntry(acl_, "Ann", 3, nullptr, 0), 0);
    uint8_t* block = static_cast<uint8_t*>(OSLockObject(acl_));
    // Ann is the only entry, so this is her offset. Writing it into her own link, low byte first,
    // makes the chain endless. Since she would also be the first match, the refusal has to come
    // from a check of the chain and not from the search for her name.
    uint16_t head = U16(block + U16(block + 18) + 2 * ACLHashName("Ann"));
    block[head] = (uint8_t)head;
    block[head + 1] = (uint8_t)(head >> 8);
    OSUnlockObject(acl_);
    EXPECT_EQ(ACLDeleteEntry(acl_, "Ann"), CORE_ERR_ACL_INVALID);
}

}  // namespace
