// Folders: membership instead of selection, paths as titles, copies, and the
// design collection's named summaries that tell folders from views.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "corelib.h"
#include "testkit.h"

namespace {

// Builds a small database with three documents and two empty folders, Work and Plans, for each
// Folders test, then checks the folder calls by reading the results back. Membership is read
// through Members, which opens the folder as a collection, and names through Title, which reads
// the folder's own note. Tests pass documents to the folder calls as id tables built by Ids. The
// design collection and the flag patterns have their own tests, the patterns without a database.
class Folders : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("corelib-folders");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(QSFDbCreate("folders.qsf", 0xFF01, FALSE), 0);
        ASSERT_EQ(QSFDbOpen("folders.qsf", &db_), 0);
        for (int i = 0; i < 3; i++)
            docs_.push_back(AddDocument(("doc " + std::to_string(i)).c_str()));
        ASSERT_EQ(FolderCreate(db_, 0, 0, 0, "Work", 4, 0, 0, &work_), 0);
        ASSERT_EQ(FolderCreate(db_, 0, 0, 0, "Plans", 5, 0, 0, &plans_), 0);
    }
    void TearDown() override
    {
        QSFDbClose(db_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    NoteId AddDocument(const char *subject)
    {
        NoteHandle note;
        EXPECT_EQ(QSFNoteCreate(db_, &note), 0);
        QSFItemSetText(note, "Subject", subject, (uint16_t)strlen(subject));
        EXPECT_EQ(QSFNoteUpdate(note, 0), 0);
        NoteId id = 0;
        QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
        QSFNoteClose(note);
        return id;
    }
    // The caller owns the table and has to release it with IDDestroyTable.
    MemHandle Ids(std::vector<NoteId> ids)
    {
        MemHandle table = 0;
        EXPECT_EQ(IDCreateTable(4, &table), 0);
        for (NoteId id : ids)
            IDInsert(table, id, nullptr);
        return table;
    }
    // The documents of a folder's collection.
    std::set<NoteId> Members(NoteId folder)
    {
        CollectionHandle collection = 0;
        std::set<NoteId> ids;
        EXPECT_EQ(QIFOpenCollection(db_, db_, folder, 0, 0, &collection, nullptr, nullptr, nullptr, nullptr), 0);
        uint32_t count = 0;
        EXPECT_EQ(QIFFolderCount(collection, &count), 0);
        // A zeroed position stands before the first entry, so the read steps one peer forward to
        // reach it and then returns up to 100 entries, each a bare note id because the mask asks
        // for nothing else.
        COLLECTIONPOSITION at = {};
        MemHandle buffer = 0;
        uint32_t returned = 0;
        EXPECT_EQ(QIFReadEntries(collection, &at, NAVIGATE_FIRST_PEER, 1, NAVIGATE_NEXT_PEER, 100, READ_MASK_NOTEID,
                                 &buffer, nullptr, nullptr, &returned, nullptr),
                  0);
        for (uint32_t i = 0; buffer && i < returned; i++)
            ids.insert(((NoteId *)OSLockObject(buffer))[i]);
        if (buffer)
            OSMemFree(buffer);
        // The set drops repeated ids, so a document listed twice would make it smaller than the
        // folder's own count and fail here.
        EXPECT_EQ(count, ids.size());
        QIFCloseCollection(collection);
        return ids;
    }
    // Stays empty when the note cannot be opened, so a comparison with an expected title fails
    // without a separate check.
    std::string Title(NoteId id)
    {
        NoteHandle note;
        char title[256] = "";
        if (QSFNoteOpen(db_, id, 0, &note) == 0) {
            QSFItemGetText(note, "$TITLE", title, sizeof title);
            QSFNoteClose(note);
        }
        return title;
    }
    std::string dir_;
    DatabaseHandle db_ = 0;
    std::vector<NoteId> docs_;
    NoteId work_ = 0, plans_ = 0;
};

TEST_F(Folders, DocumentsJoinAndLeaveWithoutBeingTouched)
{
    MemHandle two = Ids({docs_[0], docs_[2]});
    ASSERT_EQ(FolderDocAdd(db_, 0, work_, two, 0), 0);
    EXPECT_EQ(Members(work_), (std::set<NoteId>{docs_[0], docs_[2]}));
    uint32_t count = 0;
    ASSERT_EQ(FolderDocCount(db_, 0, work_, 0, &count), 0);
    EXPECT_EQ(count, 2u);
    MemHandle one = Ids({docs_[0]});
    ASSERT_EQ(FolderDocRemove(db_, 0, work_, one, 0), 0);
    EXPECT_EQ(Members(work_), (std::set<NoteId>{docs_[2]}));
    NoteHandle note;
    EXPECT_EQ(QSFNoteOpen(db_, docs_[0], 0, &note), 0) << "a document that leaves a folder stays";
    QSFNoteClose(note);
    // A deleted document no longer counts.
    ASSERT_EQ(FolderDocAdd(db_, 0, work_, two, 0), 0);
    // Adding both again put document 0 back beside document 2; deleting 2 leaves a count of 1.
    ASSERT_EQ(QSFNoteDelete(db_, docs_[2], 0), 0);
    ASSERT_EQ(FolderDocCount(db_, 0, work_, 0, &count), 0);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(FolderDocRemoveAll(db_, 0, work_, 0), 0);
    EXPECT_TRUE(Members(work_).empty());
    IDDestroyTable(two);
    IDDestroyTable(one);
    EXPECT_EQ(FolderDocAdd(db_, 0, docs_[1], one, 0), CORE_ERR_NOT_FOLDER) << "a document is no folder";
}

TEST_F(Folders, MovesRenameTheWholeSubtreeAndCopiesAreNewFolders)
{
    NoteId sub = 0;
    ASSERT_EQ(FolderCreate(db_, 0, 0, 0, "Q1", 2, 0, 0, &sub), 0);
    ASSERT_EQ(FolderMove(db_, 0, sub, 0, work_, 0), 0);
    EXPECT_EQ(Title(sub), "Work\\Q1");
    ASSERT_EQ(FolderMove(db_, 0, work_, 0, plans_, 0), 0);
    EXPECT_EQ(Title(work_), "Plans\\Work");
    EXPECT_EQ(Title(sub), "Plans\\Work\\Q1") << "folders under a moved folder move with it";
    // At this point Q1 lies under Work and Work under Plans, so this move would close a loop.
    EXPECT_EQ(FolderMove(db_, 0, plans_, 0, sub, 0), CORE_ERR_BADARG) << "a folder never goes under itself";
    ASSERT_EQ(FolderMove(db_, 0, work_, 0, 0, 0), 0);
    EXPECT_EQ(Title(work_), "Work");

    MemHandle one = Ids({docs_[1]});
    ASSERT_EQ(FolderDocAdd(db_, 0, work_, one, 0), 0);
    NoteId copy = 0;
    ASSERT_EQ(FolderCopy(db_, 0, work_, "Work copy", 9, 0, &copy), 0);
    EXPECT_EQ(Title(copy), "Work copy");
    EXPECT_EQ(Members(copy), (std::set<NoteId>{docs_[1]}));
    ASSERT_EQ(FolderDeleteIndividual(db_, 0, copy, 0), 0);
    EXPECT_EQ(Members(work_), (std::set<NoteId>{docs_[1]})) << "the original keeps its documents";
    IDDestroyTable(one);
}

TEST_F(Folders, DesignEntriesNameTheirTitleAndFlags)
{
    CollectionHandle design = 0;
    ASSERT_EQ(QIFOpenCollection(db_, db_, VIEW_DESIGN_COLLECTION, 0, 0, &design, nullptr, nullptr, nullptr, nullptr),
              0);
    COLLECTIONPOSITION at = {};
    // Tumbler 1 is the first entry itself, so the read starts there with no skip, unlike the one
    // in Members.
    at.tumbler[0] = 1;
    MemHandle buffer = 0;
    uint32_t returned = 0;
    ASSERT_EQ(QIFReadEntries(design, &at, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, 100,
                             READ_MASK_NOTEID | READ_MASK_NOTECLASS | READ_MASK_ITEM_TABLE, &buffer, nullptr, nullptr,
                             &returned, nullptr),
              0);
    ASSERT_EQ(returned, 2u);
    const BYTE *p = (const BYTE *)OSLockObject(buffer);
    std::vector<std::string> seen;
    // Entries are packed in variable lengths: a 4-byte note id, a 2-byte class, then the item
    // table, whose first two bytes give its length. That length counts itself, so the next entry
    // starts 6 + length bytes on.
    for (uint32_t i = 0; i < returned; i++) {
        uint16_t noteClass, length;
        // Copied instead of read through a typed pointer, as an entry may start at an unaligned
        // address.
        memcpy(&noteClass, p + 4, 2);
        memcpy(&length, p + 6, 2);
        EXPECT_EQ(noteClass, NOTE_CLASS_VIEW);
        const void *value = nullptr;
        uint16_t size = 0, type = 0;
        ASSERT_TRUE(QSFLocateSummaryValue(p + 6, "$title", &value, &size, &type));
        EXPECT_EQ(type, OMBRA_TYPE_TEXT);
        // The text is taken by its size, and copied out before the next lookup reuses value and
        // size.
        std::string title((const char *)value, size);
        ASSERT_TRUE(QSFLocateSummaryValue(p + 6, "$Flags", &value, &size, &type));
        EXPECT_TRUE(CmemflagTestMultiple((const char *)value, size, "(+-4*F")) << title;
        EXPECT_FALSE(QSFLocateSummaryValue(p + 6, "$FORMULA", &value, &size, &type));
        seen.push_back(title);
        p += 6 + length;
    }
    // Entries come in the order SetUp created the folders; by title Plans would be first.
    EXPECT_EQ(seen, (std::vector<std::string>{"Work", "Plans"}));
    OSMemFree(buffer);
    QIFCloseCollection(design);
}

TEST(FolderFlags, PatternsAskForAnyOfTheirLetters)
{
    // The two patterns pull different ways: (+-4*F accepts F or 4 and rejects V, while -G4 accepts
    // flags with neither G nor 4, so P4 fails on its 4 although P is not named.
    const struct {
        const char *flags, *pattern;
        BOOL expected;
    } cases[] = {
        {"F", "(+-4*F", TRUE}, {"V", "(+-4*F", FALSE}, {"4", "(+-4*F", TRUE},
        {"F", "-G4", TRUE},    {"V", "-G4", TRUE},     {"G", "-G4", FALSE}, {"P4", "-G4", FALSE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CmemflagTestMultiple(c.flags, (uint16_t)strlen(c.flags), c.pattern), c.expected)
            << c.flags << " " << c.pattern;
}

}  // namespace
