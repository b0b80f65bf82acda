// Writes and reads through a handle opened with a names list: each write is
// what the access list lets those names do, asked at the write; documents
// with Readers items are read only by those they name. A handle of the ID's
// own writes and reads unchecked.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "corelib.h"
#include "testkit.h"

namespace {

// `own_` is opened without a names list and so is not checked. The tests use it to prepare access
// lists and documents and to look at the results, while handles from OpenAs are the ones under
// test.
class WriteRights : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("corelib-rights");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(QSFDbCreate("rights.qsf", 0xFF01, FALSE), 0);
        ASSERT_EQ(QSFDbOpen("rights.qsf", &own_), 0);
    }
    void TearDown() override
    {
        // Handles from OpenAs are closed by the tests themselves; only the ID's own handle is
        // closed here.
        QSFDbClose(own_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // An entry of the list of the database (own_ unless given).
    void Grant(const char* name, uint16_t level, uint16_t flags = 0, DatabaseHandle db = 0)
    {
        if (!db)
            db = own_;
        // The whole list is read, changed in memory and stored again, so earlier entries remain. A
        // failed update is taken to mean that the name has no entry yet, and one is added;
        // granting the same name again therefore changes its level. An ASSERT that fails here
        // leaves only this function, not the test.
        MemHandle acl = 0;
        ASSERT_EQ(QSFDbReadACL(db, &acl), 0);
        if (ACLUpdateEntry(acl, name, ACL_UPDATE_LEVEL | ACL_UPDATE_FLAGS, nullptr, level, nullptr, flags)) {
            ASSERT_EQ(ACLAddEntry(acl, name, level, nullptr, flags), 0);
        }
        ASSERT_EQ(QSFDbStoreACL(db, acl, 0, 0), 0);
        OSMemFree(acl);
    }
    // A handle for a names list: the user, then the user's groups.
    DatabaseHandle OpenAs(const std::vector<std::string>& names, const char* file = "rights.qsf")
    {
        // The list is a zeroed header with the number of names in its first byte, followed by the
        // names, each with its terminator. For "Ed Editor" and "Writers" that is 10 + 8 = 18 bytes
        // after the header. The count is cast to one byte, so it holds up to 255 names.
        std::vector<uint8_t> list(NAMES_LIST_HEADER, 0);
        list[0] = (uint8_t)names.size();
        list[10] = 1;
        for (const std::string& name : names)
            list.insert(list.end(), name.c_str(), name.c_str() + name.size() + 1);
        MemHandle handle = 0;
        EXPECT_EQ(OSMemAlloc(0, (uint32_t)list.size(), &handle), 0);
        std::memcpy(OSLockObject(handle), list.data(), list.size());
        OSUnlockObject(handle);
        DatabaseHandle db = 0;
        EXPECT_EQ(QSFDbOpenExtended(file, 0, handle, nullptr, &db, nullptr, nullptr), 0);
        // The list is freed as soon as the database is open; the handle keeps working for those
        // names without the caller's memory.
        OSMemFree(handle);
        return db;
    }
    // A document written through the ID's own handle, its Authors item naming `authors` (none when empty).
    NoteId Document(const char* authors)
    {
        // The document is written through `own_`, so it can be made whatever the access list says
        // at that moment. With an empty `authors` no Authors item is added at all, which is not
        // the same as adding an empty one.
        NoteHandle note = 0;
        EXPECT_EQ(QSFNoteCreate(own_, &note), 0);
        QSFItemSetText(note, "Subject", "x", 1);
        if (*authors)
            QSFItemAppend(note, ITEM_SUMMARY | ITEM_NAMES | ITEM_READWRITERS, "DocAuthors", 10, OMBRA_TYPE_TEXT,
                          authors, (uint32_t)std::strlen(authors));
        EXPECT_EQ(QSFNoteUpdate(note, 0), 0);
        NoteId id = 0;
        QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
        QSFNoteClose(note);
        return id;
    }
    // Returns the first status that is not 0, whether creating the note in memory or storing it is
    // refused, so a case need not know which step asks the access list. The note is closed whether
    // the update succeeds or not.
    static CoreStatus Create(DatabaseHandle db, uint16_t noteClass)
    {
        NoteHandle note = 0;
        if (CoreStatus status = QSFNoteCreate(db, &note))
            return status;
        QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
        QSFItemSetText(note, "Subject", "new", 3);
        CoreStatus status = QSFNoteUpdate(note, 0);
        QSFNoteClose(note);
        return status;
    }
    // A refused open is returned as it is, so a user who may not read the document gets that
    // status and not one about editing.
    static CoreStatus Edit(DatabaseHandle db, NoteId id)
    {
        NoteHandle note = 0;
        if (CoreStatus status = QSFNoteOpen(db, id, 0, &note))
            return status;
        QSFItemSetText(note, "Subject", "changed", 7);
        CoreStatus status = QSFNoteUpdate(note, 0);
        QSFNoteClose(note);
        return status;
    }
    // The list is stored back unchanged: only the right to store is tested, and later cases find
    // the same entries.
    static CoreStatus StoreAcl(DatabaseHandle db)
    {
        MemHandle acl = 0;
        if (CoreStatus status = QSFDbReadACL(db, &acl))
            return status;
        CoreStatus status = QSFDbStoreACL(db, acl, 0, 0);
        OSMemFree(acl);
        return status;
    }
    std::string dir_;
    DatabaseHandle own_ = 0;
};

// The trace of a failed case shows these as numbers, counted from 0, so W_EDIT appears as "write
// 1".
enum Write {
    W_NEW_DOCUMENT, W_EDIT, W_DELETE, W_NEW_PRIVATE, W_NEW_VIEW, W_STORE_ACL, W_SET_TITLE,
    W_NEW_FOLDER, W_FILE, W_DELETE_FOLDER  // a shared folder; the document put in one
};

TEST_F(WriteRights, EachWriteIsWhatTheLevelAndFlagsAllow)
{
    // The number is the access level, and the flags take single rights away from it. The group
    // "Writers", which every handle below also carries, gets no entry, so it adds no level and
    // matters only where an Authors item names it.
    Grant("Dee Depositor", 1);
    Grant("Rex Reader", 2);
    Grant("Ann Author/Sales", 3);
    Grant("Nick Nocreate", 3, ACL_FLAG_AUTHOR_NOCREATE);
    Grant("Kim Keep", 3, ACL_FLAG_NODELETE);
    Grant("Ed Editor", 4);
    Grant("Eve Keep", 4, ACL_FLAG_NODELETE);
    Grant("Fay Flat", 4, ACL_FLAG_NOCREATE_FOLDER);
    Grant("Des Designer", 5);
    Grant("Mia Manager", 6);
    // Each row is one user, one write and the status expected. Creating and editing are separate
    // rights: level 1 may add documents but not change one that names it as author, while the
    // author with NOCREATE may edit his document but add none. Level 3 edits and deletes only
    // where an Authors item names the user or his group, and names match in the long form with CN=
    // and O= as well as in the short one.
    const struct {
        const char* user;
        Write write;
        const char* authors;  // of the document edited or deleted
        CoreStatus status;
    } cases[] = {
        {"Dee Depositor", W_NEW_DOCUMENT, "", 0},
        {"Dee Depositor", W_EDIT, "Dee Depositor", CORE_ERR_NOT_AUTHORIZED_EDIT},
        {"Dee Depositor", W_NEW_PRIVATE, "", CORE_ERR_NOT_AUTHORIZED_CREATE},
        {"Rex Reader", W_NEW_DOCUMENT, "", CORE_ERR_NOT_AUTHORIZED_CREATE},
        {"Rex Reader", W_EDIT, "Rex Reader", CORE_ERR_NOT_AUTHORIZED_EDIT},
        {"Rex Reader", W_DELETE, "Rex Reader", CORE_ERR_NOT_AUTHORIZED_DELETE},
        {"Rex Reader", W_NEW_PRIVATE, "", 0},
        {"Ann Author/Sales", W_NEW_DOCUMENT, "", 0},
        {"Ann Author/Sales", W_EDIT, "CN=Ann Author/O=Sales", 0},
        {"Ann Author/Sales", W_EDIT, "Writers", 0},  // through her group
        {"Ann Author/Sales", W_EDIT, "Someone Else", CORE_ERR_NOT_AUTHORIZED_EDIT},
        {"Ann Author/Sales", W_EDIT, "", CORE_ERR_NOT_AUTHORIZED_EDIT},
        {"Ann Author/Sales", W_DELETE, "Ann Author/Sales", 0},
        {"Ann Author/Sales", W_DELETE, "", CORE_ERR_NOT_AUTHORIZED_DELETE},
        {"Ann Author/Sales", W_NEW_VIEW, "", CORE_ERR_NOT_AUTHORIZED_DESIGN},
        {"Nick Nocreate", W_NEW_DOCUMENT, "", CORE_ERR_NOT_AUTHORIZED_CREATE},
        {"Nick Nocreate", W_EDIT, "Nick Nocreate", 0},
        {"Kim Keep", W_DELETE, "Kim Keep", CORE_ERR_NOT_AUTHORIZED_DELETE},
        {"Ed Editor", W_EDIT, "", 0},
        {"Ed Editor", W_DELETE, "", 0},
        {"Ed Editor", W_NEW_VIEW, "", CORE_ERR_NOT_AUTHORIZED_DESIGN},
        {"Ed Editor", W_SET_TITLE, "", CORE_ERR_NOT_AUTHORIZED_DESIGN},
        {"Eve Keep", W_DELETE, "", CORE_ERR_NOT_AUTHORIZED_DELETE},
        {"Des Designer", W_NEW_VIEW, "", 0},
        {"Des Designer", W_SET_TITLE, "", 0},
        {"Des Designer", W_STORE_ACL, "", CORE_ERR_NOT_AUTHORIZED_DESIGN},
        {"Mia Manager", W_STORE_ACL, "", 0},
        {"Ed Editor", W_NEW_FOLDER, "", 0},
        {"Ed Editor", W_FILE, "", 0},
        {"Ed Editor", W_DELETE_FOLDER, "", 0},
        {"Fay Flat", W_NEW_FOLDER, "", CORE_ERR_NOT_AUTHORIZED_DESIGN},
        {"Fay Flat", W_FILE, "", 0},
        {"Fay Flat", W_DELETE_FOLDER, "", CORE_ERR_NOT_AUTHORIZED_DESIGN},
        {"Des Designer", W_NEW_FOLDER, "", 0},
        {"Ann Author/Sales", W_NEW_FOLDER, "", CORE_ERR_NOT_AUTHORIZED_DESIGN},
        {"Ann Author/Sales", W_FILE, "Ann Author/Sales", CORE_ERR_NOT_AUTHORIZED_DESIGN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " write " + std::to_string(c.write) + " authors " + c.authors);
        // Each case gets its own document and folder, so a deletion in one row cannot affect the
        // next. The document's id goes into the folder title because a second folder with the same
        // title would be refused.
        NoteId target = Document(c.authors);
        std::string folderName = "Folder " + std::to_string(target);
        NoteId folder = 0;
        ASSERT_EQ(FolderCreate(own_, 0, 0, 0, folderName.c_str(), 0xFFFF, 0, 0, &folder), 0);
        MemHandle filed = 0;
        ASSERT_EQ(IDCreateTable(sizeof(NoteId), &filed), 0);
        IDInsert(filed, target, nullptr);
        // The handle is opened after everything has been prepared through `own_`, so the status
        // checked below comes from the one write under test.
        DatabaseHandle db = OpenAs({c.user, "Writers"});
        ASSERT_NE(db, 0u);
        CoreStatus status = 0;
        switch (c.write) {
        case W_NEW_DOCUMENT: status = Create(db, NOTE_CLASS_DOCUMENT); break;
        case W_EDIT: status = Edit(db, target); break;
        case W_DELETE: status = QSFNoteDelete(db, target, 1); break;
        case W_NEW_PRIVATE: status = Create(db, NOTE_CLASS_PRIVATE); break;
        case W_NEW_VIEW: status = Create(db, NOTE_CLASS_VIEW); break;
        case W_STORE_ACL: status = StoreAcl(db); break;
        case W_SET_TITLE: status = QSFDbInfoSet(db, "New title"); break;
        // On success this replaces the id of the prepared folder, which the case no longer needs.
        // The prefix keeps the title different from the one already created.
        case W_NEW_FOLDER: status = FolderCreate(db, 0, 0, 0, ("New " + folderName).c_str(), 0xFFFF, 0, 0, &folder); break;
        case W_FILE: status = FolderDocAdd(db, 0, folder, filed, 0); break;
        case W_DELETE_FOLDER: status = FolderDeleteIndividual(db, 0, folder, 0); break;
        }
        // The table is released only after the switch, because filing the document reads it.
        IDDestroyTable(filed);
        EXPECT_EQ(status, c.status);
        QSFDbClose(db);
        // The same write through the ID's own handle is never checked.
        if (c.write == W_EDIT) {
            EXPECT_EQ(Edit(own_, target), 0);
        }
    }
}

TEST_F(WriteRights, TheListIsAskedAtEachWriteAndTheWriterIsRecorded)
{
    Grant("Ed Editor", 4);
    // The user's own entry counts before -Default-: he edits at level 4 here, and later, at level
    // 0, he has no access although -Default- would still let him read.
    Grant("-Default-", 2);
    NoteId id = Document("");
    DatabaseHandle db = OpenAs({"Ed Editor"});
    ASSERT_EQ(Edit(db, id), 0);
    NoteHandle note = 0;
    ASSERT_EQ(QSFNoteOpen(own_, id, 0, &note), 0);
    char editor[64] = "", entry[64];
    // The entries are read until the call returns 0, and each overwrites the one before, so
    // `editor` ends up with the last writer recorded. Both buffers have 64 bytes, so the copy
    // fits.
    for (uint16_t i = 0; QSFItemGetTextListEntry(note, "$UpdatedBy", i, entry, sizeof entry); i++)
        std::strcpy(editor, entry);
    QSFNoteClose(note);
    EXPECT_STREQ(editor, "Ed Editor") << "the handle's user edited it last";

    // `db` stays open while the list changes through `own_`, so these checks show that a level is
    // not fixed when the handle is opened. Level 2 may still open the document and fails at the
    // edit; level 0 is refused with a different status.
    Grant("Ed Editor", 2);
    EXPECT_EQ(Edit(db, id), CORE_ERR_NOT_AUTHORIZED_EDIT) << "the lowered level counts at once";
    Grant("Ed Editor", 0);
    EXPECT_EQ(Edit(db, id), CORE_ERR_NO_ACCESS);
    EXPECT_EQ(QSFNoteDelete(db, id, 1), CORE_ERR_NO_ACCESS);
    QSFDbClose(db);
}

// A copy into a database opened with names writes each note it copies.
TEST_F(WriteRights, CopiesAreWritesOfEachNote)
{
    Document("");
    Document("");
    ASSERT_EQ(QSFDbCreate("copy.qsf", 0xFF01, FALSE), 0);
    DatabaseHandle copy = 0;
    ASSERT_EQ(QSFDbOpen("copy.qsf", &copy), 0);
    // The rights are granted in the target database through a handle without names, before any
    // user opens it. The source needs none, since it is read through `own_`.
    Grant("Rex Reader", 2, 0, copy);
    Grant("Ed Editor", 4, 0, copy);
    QSFDbClose(copy);
    uint32_t count = 0;
    // The count starts from 0 on each call and is taken through a fresh handle without names, so
    // it shows what is stored and not what the user may read. The callback captures nothing, as a
    // plain function pointer requires, and gets the counter through its context pointer.
    auto countCopies = [&count]() {
        DatabaseHandle db = 0;
        count = 0;
        EXPECT_EQ(QSFDbOpen("copy.qsf", &db), 0);
        QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, [](void* n, NoteId, uint16_t) CORE_API -> CoreStatus {
            ++*static_cast<uint32_t*>(n);
            return 0;
        }, &count);
        QSFDbClose(db);
    };
    // Both users copy into the same file, so the order matters: the reader comes first and must
    // leave 0 documents, then the editor adds 2. The other way round the reader's count would be
    // 2.
    for (const char* user : {"Rex Reader", "Ed Editor"}) {
        SCOPED_TRACE(user);
        DatabaseHandle target = OpenAs({user}, "copy.qsf");
        bool editor = user[0] == 'E';
        EXPECT_EQ(QSFDbCopy(own_, target, nullptr, NOTE_CLASS_DOCUMENT),
                  editor ? 0 : (CoreStatus)CORE_ERR_NOT_AUTHORIZED_CREATE);
        QSFDbClose(target);
        countCopies();
        EXPECT_EQ(count, editor ? 2u : 0u);
    }
}

// Each handle reads the documents whose Readers items name it (the user, a
// group of its list, a role of its access-list entry) or whose Authors items
// do, and those without Readers entries; opened, scanned, searched or copied.
TEST_F(WriteRights, DocumentsWithReadersAreReadByThoseTheyName)
{
    MemHandle acl = 0;
    ASSERT_EQ(QSFDbReadACL(own_, &acl), 0);
    ACL_PRIVILEGES auditor = {};
    // Bit 3 stands for role number 3, the one named "Auditors" in the next call. Grant passes no
    // roles, so this entry is added by hand; the grants that follow read the stored list again and
    // keep it.
    auditor.bits[0] = 1 << 3;
    ASSERT_EQ(ACLSetPrivName(acl, 3, "Auditors"), 0);
    ASSERT_EQ(ACLAddEntry(acl, "Rita Role", ACL_LEVEL_READER, &auditor, 0), 0);
    ASSERT_EQ(QSFDbStoreACL(own_, acl, 0, 0), 0);
    OSMemFree(acl);
    Grant("Rex Reader", ACL_LEVEL_READER);
    Grant("Gil Group", ACL_LEVEL_READER);
    Grant("Ann Author/Sales", ACL_LEVEL_AUTHOR);
    Grant("Mia Manager", ACL_LEVEL_MANAGER);
    Grant("Ed Editor", ACL_LEVEL_EDITOR);
    // The documents: Readers entries, then Authors entries ("" for none).
    const struct {
        std::vector<std::string> readers;
        const char* authors;
    } documents[] = {
        {{}, ""},
        {{"CN=Rex Reader"}, ""},
        {{"Sales Team", "Nobody Else"}, ""},
        {{"[Auditors]"}, ""},
        {{"Nobody Else"}, "Ann Author/Sales"},
        {{""}, ""},  // an empty Readers item limits no one
    };
    std::vector<NoteId> ids;
    for (const auto& d : documents) {
        NoteId id = Document(d.authors);
        NoteHandle note = 0;
        ASSERT_EQ(QSFNoteOpen(own_, id, 0, &note), 0);
        // Each reader becomes an item of its own under the same name, so document 2 has two of
        // them, and being named in one is enough to read it.
        for (const std::string& reader : d.readers)
            QSFItemAppend(note, ITEM_SUMMARY | ITEM_NAMES | ITEM_READERS, "DocReaders", 10, OMBRA_TYPE_TEXT,
                          reader.c_str(), (uint32_t)reader.size());
        ASSERT_EQ(QSFNoteUpdate(note, 0), 0);
        QSFNoteClose(note);
        ids.push_back(id);
    }
    // Documents 0 and 5 limit nobody and appear in each row. The others need a match: the reader's
    // name opens 1, the group "Sales Team" 2, the role "[Auditors]" 3 and the Authors item 4.
    // Level alone opens none of them, as the manager and editor rows show.
    const struct {
        std::vector<std::string> names;  // none: the ID's own handle
        std::vector<size_t> read;        // the documents read
    } cases[] = {
        {{}, {0, 1, 2, 3, 4, 5}},
        {{"Rex Reader"}, {0, 1, 5}},
        {{"Gil Group", "Sales Team"}, {0, 2, 5}},
        {{"Rita Role"}, {0, 3, 5}},
        {{"Ann Author/Sales"}, {0, 4, 5}},
        {{"Mia Manager"}, {0, 5}},  // managing the database reads no more
        {{"Ed Editor"}, {0, 5}},
    };
    auto collect = [](void* found, NoteId id, uint16_t) CORE_API -> CoreStatus {
        static_cast<std::vector<NoteId>*>(found)->push_back(id);
        return 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.empty() ? std::string("own handle") : c.names[0]);
        DatabaseHandle db = c.names.empty() ? own_ : OpenAs(c.names);
        // The expected ids follow the order in which the documents were created. The comparisons
        // below check that order too, not just which documents are found.
        std::vector<NoteId> expected;
        for (size_t i : c.read)
            expected.push_back(ids[i]);
        for (size_t i = 0; i < ids.size(); i++) {
            // The handle starts as 0 so that after a refused open there is nothing to close.
            NoteHandle note = 0;
            bool reads = std::find(c.read.begin(), c.read.end(), i) != c.read.end();
            EXPECT_EQ(QSFNoteOpen(db, ids[i], 0, &note), reads ? 0 : (CoreStatus)CORE_ERR_NOT_AUTHORIZED_READ)
                << "document " << i;
            if (note)
                QSFNoteClose(note);
        }
        std::vector<NoteId> scanned, searched;
        EXPECT_EQ(QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, collect, &scanned), 0);
        EXPECT_EQ(scanned, expected);
        EXPECT_EQ(QSFSearch(db, 0, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr,
                            [](void* found, const SEARCH_MATCH* match, const void*) CORE_API -> CoreStatus {
                                static_cast<std::vector<NoteId>*>(found)->push_back(match->id);
                                return 0;
                            },
                            &searched, nullptr),
                  0);
        // A kept document is left out of the scan and the search without an error: both return 0
        // and do not reveal that something was skipped.
        EXPECT_EQ(searched, expected);
        // A copy takes what the source handle reads.
        QSFDbDelete("read.qsf");
        // Each case copies into a new, empty file. The delete before it has its status ignored,
        // since in the first round there is no file yet.
        ASSERT_EQ(QSFDbCreate("read.qsf", 0xFF01, FALSE), 0);
        DatabaseHandle copy = 0;
        ASSERT_EQ(QSFDbOpen("read.qsf", &copy), 0);
        EXPECT_EQ(QSFDbCopy(db, copy, nullptr, NOTE_CLASS_DOCUMENT), 0);
        std::vector<NoteId> copied;
        QSFDbScanNotes(copy, NOTE_CLASS_DOCUMENT, nullptr, collect, &copied);
        // Only the number of documents is compared, because ids are not expected to carry over
        // into another database.
        EXPECT_EQ(copied.size(), expected.size());
        QSFDbClose(copy);
        // `own_` is used again by the preparation and by TearDown, so only handles opened for this
        // case are closed.
        if (db != own_)
            QSFDbClose(db);
    }
    // Nor does an editor delete a document kept from him.
    DatabaseHandle editor = OpenAs({"Ed Editor"});
    // The editor's level would allow the deletion, but document 1 names another reader, so it is
    // refused with the delete status. Document 5, with its empty Readers item, may go.
    EXPECT_EQ(QSFNoteDelete(editor, ids[1], 0), (CoreStatus)CORE_ERR_NOT_AUTHORIZED_DELETE);
    EXPECT_EQ(QSFNoteDelete(editor, ids[5], 0), 0);
    QSFDbClose(editor);
    // The refused document is opened through `own_` to show that it is still there; through the
    // editor's handle it could not be read in any case.
    NoteHandle kept = 0;
    EXPECT_EQ(QSFNoteOpen(own_, ids[1], 0, &kept), 0);
    QSFNoteClose(kept);
}

}  // namespace
