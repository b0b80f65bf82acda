// Address books of a session without a mail database: listing them, and
// finding people and groups by name through the cache of names found.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "addressbooks.h"
#include "maildb.h"
#include "testkit.h"

namespace {

// Makes the text that MakeMailDatabases turns into databases. Notes are numbered from 1 in the
// order of the text, views included: the views are 1 and 2, Sales is 3 and Bo Ek is 4. The lookup
// by note id below relies on that 4, so new notes belong after Bo Ek.
std::string Book(int people)
{
    // Bo Ek's FullName is a list of three spellings, so that a lookup can match one that is not
    // the first.
    std::string text =
        "database names.qsf\n"
        "view ($VIMPeople) form Person sort FullName\n"
        "view ($VIMGroups) form Group sort ListName\n"
        "document\n Form: Group\n Type: Group\n ListName: Sales\n Members[]: Bo Ek; Cy Dahl\nend\n"
        "document\n Form: Person\n Type: Person\n FullName[]: CN=Bo Ek/O=Acme; Bo Ek/Acme; Bo Ek\nend\n";
    for (int i = 0; i < people; i++)
        text += "document\n Form: Person\n Type: Person\n FullName: Person " + std::to_string(i) + "\nend\n";
    return text + "database other.qsf\n";
}

class AddressBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("mapistore-ab");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "Ann Lee"));
        ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", "mail.qsf"));
        std::string error;
        ASSERT_TRUE(MakeMailDatabases(Book(26), &error)) << error;
        // Location.22 names mail.qsf, which Book does not create; the session must therefore be
        // opened without a database.
        ASSERT_EQ(QMC_OK,
                  qmcSessionCreate(FALSE, nullptr, nullptr, nullptr, 0, 0x2C, QMC_SESSION_NO_DATABASE, &session_));
        ASSERT_EQ(QMC_OK, qmcOpenAddressBook(session_, "QMC_PRIVATE", &book_));
        ASSERT_EQ(QMC_OK, qmcLockABCB(book_, &locked_));
    }
    void TearDown() override
    {
        // A failed ASSERT in SetUp ends SetUp but not the test's TearDown, so the lock may be
        // missing here. When there is one, it goes before the session closes the book.
        if (locked_)
            qmcUnlockABCB(locked_);
        // The session closes its books.
        EXPECT_EQ(QMC_OK, qmcCloseSession(session_));
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // Looks a name up with both reference arguments 0, so that the name alone decides. It closes
    // the note it was given, whatever the status, and callers get just the status, the kind and,
    // if wanted, the id.
    StatusWord Lookup(const char *name, uint16_t *kind, NoteId *id = nullptr)
    {
        NoteHandle note = 0;
        NoteId found = 0;
        StatusWord status = qmcOpenABEntryByRefOrName(locked_, 0, 0, name, &note, &found, kind);
        if (note)
            QSFNoteClose(note);
        if (id)
            *id = found;
        return status;
    }
    bool Cached(const char *name)
    {
        // An entry with id 0 counts as empty even if a name is still in it. Case is ignored, as in
        // the lookup of "bo ek/acme".
        for (const qmcNameCacheEntry &entry : locked_->peopleCache)
            if (entry.id && !_stricmp(entry.name, name))
                return true;
        return false;
    }
    std::string dir_;
    MemHandle session_ = 0, book_ = 0;
    ABCB *locked_ = nullptr;
};

TEST_F(AddressBooks, PeopleAndGroupsAreFoundByName)
{
    uint16_t kind = 9;
    EXPECT_EQ(QMC_OK, Lookup("bo ek/acme", &kind));
    EXPECT_EQ(QMC_AB_PERSON, kind);
    EXPECT_EQ(QMC_OK, Lookup("Sales", &kind));
    EXPECT_EQ(QMC_AB_GROUP, kind);
    EXPECT_EQ(QMC_STATUS(QMC_ERR_GENERAL, 0x404), Lookup("Nobody", &kind));
    NoteHandle note = 0;
    NoteId id = 0;
    // With neither an id nor a name there is nothing to look for; with id 4 the missing name does
    // no harm.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, qmcOpenABEntryByRefOrName(locked_, 0, 0, nullptr, &note, &id, &kind));
    EXPECT_EQ(QMC_OK, qmcOpenABEntryByRefOrName(locked_, 4, 0, nullptr, &note, &id, &kind)) << "by note id";
    EXPECT_EQ(QMC_AB_PERSON, kind);
    QSFNoteClose(note);
}

TEST_F(AddressBooks, TheCacheKeepsTheLast25Names)
{
    uint16_t kind = 0;
    // Looks up 26 different names, one more than the cache keeps, so Person 0 drops out and Person
    // 1 is the oldest left.
    for (int i = 0; i < 26; i++)
        ASSERT_EQ(QMC_OK, Lookup(("Person " + std::to_string(i)).c_str(), &kind));
    EXPECT_FALSE(Cached("Person 0"));
    EXPECT_TRUE(Cached("Person 1"));
    EXPECT_TRUE(Cached("Person 25"));
    EXPECT_STREQ("Person 25", locked_->peopleCache[0].name) << "the newest first";
}

TEST_F(AddressBooks, ACachedNameWhoseNoteIsGoneIsLookedUpAgain)
{
    uint16_t kind = 0;
    NoteId id = 0;
    ASSERT_EQ(QMC_OK, Lookup("Person 3", &kind, &id));
    ASSERT_TRUE(Cached("Person 3"));
    // Deletes the note behind the cache's back. The entry still holds its id, so the second lookup
    // must notice that the note is gone and report 0x404 instead of success.
    ASSERT_EQ(0, QSFNoteDelete(locked_->database, id, 0));
    EXPECT_EQ(QMC_STATUS(QMC_ERR_GENERAL, 0x404), Lookup("Person 3", &kind));
}

TEST_F(AddressBooks, BooksAreListedFromTheLocation)
{
    ASSERT_EQ(0, OSSetEnvironmentVariable("NAMES", "names.qsf,other.qsf"));
    char paths[2][64];
    uint32_t kinds[2];
    // Each attribute is a column: its size is that of one row, so row 1 of the paths starts 64
    // bytes after row 0.
    qmcAttrDesc attributes[2] = {{53, sizeof paths[0], paths}, {98, 4, kinds}};
    qmcBookPosition position = {};
    uint16_t rows = 5, more = 9;
    // A zeroed position with step -1 starts at the last book, so other.qsf fills row 0 and
    // names.qsf row 1. The row count goes in as 5 and comes back as 2.
    ASSERT_EQ(QMC_OK, qmcEnumerateAddressBooks(session_, &position, -1, 2, attributes, &rows, &more));
    EXPECT_EQ(2, rows);
    EXPECT_STREQ("other.qsf", paths[0]) << "backwards from the last";
    EXPECT_STREQ("names.qsf", paths[1]);
    EXPECT_EQ(63u, kinds[0]);
    EXPECT_EQ(1u, position.next);
    EXPECT_EQ(0, more);
    qmcAttrDesc small = {86, 2, kinds};
    position = {};
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, qmcEnumerateAddressBooks(session_, &position, 1, 1, &small, &rows, &more));
    MemHandle missing = 0;
    // The status also carries a core error in its upper half; QMC_OWN compares the lower part
    // alone.
    EXPECT_EQ(QMC_ERR_GENERAL, QMC_OWN(qmcOpenAddressBook(session_, "QMC_PUBLIC", &missing)))
        << "without a mail server the name is a path";
    EXPECT_EQ(0u, missing);
    // TearDown leaves NAMES as it is, so the test empties it for those that follow.
    ASSERT_EQ(0, OSSetEnvironmentVariable("NAMES", ""));
}

}  // namespace
