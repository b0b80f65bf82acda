// View collections: selection, order, navigation and the change signal.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelib.h"
#include "testkit.h"

namespace {

// Every test gets a new database with an open view on it. The documents are added out of sort
// order, so a right reading order can only come from the view, and one has the form in lower case
// to show that selection ignores case.
class Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of steps counts: the data directory is set before the database is named, and
        // the notes are stored before the collection is opened, because an open collection does
        // not take up later notes by itself.
        dir_ = testkit::MakeTempDir("corelib-views");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(QSFDbCreate("views.qsf", 0xFF01, FALSE), 0);
        ASSERT_EQ(QSFDbOpen("views.qsf", &db_), 0);
        cherry_ = AddNote(NOTE_CLASS_DOCUMENT, {{"Form", "Order"}, {"Subject", "cherry"}});
        apple_ = AddNote(NOTE_CLASS_DOCUMENT, {{"Form", "order"}, {"Subject", "Apple"}});
        AddNote(NOTE_CLASS_DOCUMENT, {{"Form", "Memo"}, {"Subject", "banana"}});
        banana_ = AddNote(NOTE_CLASS_DOCUMENT, {{"Form", "Order"}, {"Subject", "banana"}});
        view_ = AddNote(NOTE_CLASS_VIEW, {{"$TITLE", "Orders"}, {"$SelectForm", "Order"}, {"$SortItem", "Subject"}});
        ASSERT_EQ(QIFOpenCollection(db_, db_, view_, 0, 0, &collection_, nullptr, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        // The collection is closed before the database it reads. Passing nullptr removes the
        // variable from the process, so later tests do not inherit this directory.
        QIFCloseCollection(collection_);
        QSFDbClose(db_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // Returns the id of the stored note, asked for after the update. Names and values are passed
    // with their lengths and without terminators. The checks are EXPECTs since the function
    // returns a value.
    NoteId AddNote(uint16_t noteClass, std::vector<std::pair<const char*, const char*>> items)
    {
        NoteHandle note;
        EXPECT_EQ(QSFNoteCreate(db_, &note), 0);
        QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
        for (const auto& item : items)
            QSFItemAppend(note, ITEM_SUMMARY, item.first, (uint16_t)std::strlen(item.first), OMBRA_TYPE_TEXT,
                          item.second, (uint32_t)std::strlen(item.second));
        EXPECT_EQ(QSFNoteUpdate(note, 0), 0);
        NoteId id = 0;
        QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
        QSFNoteClose(note);
        return id;
    }
    // The note id reached from `position` (0 when nothing was read).
    NoteId Read(COLLECTIONPOSITION& position, uint16_t navigator, uint32_t skip, uint16_t* signal = nullptr)
    {
        // One entry is requested, with nothing but its note id, so the buffer begins with the id's
        // 4 bytes. The call moves `position`, which lets a caller chain reads. The handle is
        // locked only when an entry was read and freed only when one was given.
        MemHandle buffer = 0;
        uint32_t count = 0;
        EXPECT_EQ(QIFReadEntries(collection_, &position, navigator, skip, NAVIGATE_NEXT, 1, READ_MASK_NOTEID, &buffer,
                                 nullptr, nullptr, &count, signal),
                  0);
        NoteId id = 0;
        if (count)
            std::memcpy(&id, OSLockObject(buffer), 4);
        if (buffer)
            OSMemFree(buffer);
        return id;
    }
    static COLLECTIONPOSITION First()
    {
        COLLECTIONPOSITION position = {};
        // Positions count from 1 at each level. The levels below stay 0, so this is the first
        // top-level entry.
        position.tumbler[0] = 1;
        return position;
    }
    std::string dir_;
    DatabaseHandle db_ = 0;
    CollectionHandle collection_ = 0;
    NoteId apple_ = 0, banana_ = 0, cherry_ = 0, view_ = 0;
};

TEST_F(Views, SelectedDocumentsInSortOrder)
{
    NoteId found = 0;
    // The length 6 cuts the name to "ORDERS", which matches the title "Orders" regardless of case.
    // The same title asked for among forms finds nothing, since the class must match too.
    EXPECT_EQ(DesignLookupNameBE(db_, NOTE_CLASS_VIEW, 0, "ORDERS and more", 6, 4, &found, nullptr), 0);
    EXPECT_EQ(found, view_);
    EXPECT_EQ(DesignLookupNameBE(db_, NOTE_CLASS_FORM, 0, "Orders", 0xFFFF, 4, &found, nullptr),
              CORE_ERR_NO_DESIGN_NOTE);
    COLLECTIONPOSITION position = First();
    // NAVIGATE_CURRENT reads the entry at the position itself, so the skip of 1 does not move past
    // the first entry.
    EXPECT_EQ(Read(position, NAVIGATE_CURRENT, 1), apple_);
    EXPECT_EQ(Read(position, NAVIGATE_NEXT, 1), banana_) << "the memo is not selected";
    EXPECT_EQ(Read(position, NAVIGATE_NEXT, 1), cherry_);
    EXPECT_EQ(Read(position, NAVIGATE_NEXT, 1), 0u) << "past the last entry nothing is read";
    EXPECT_EQ(position.tumbler[0], 3u) << "a failed move leaves the position";
    // The failed move left the position at 3, so two steps back reach entry 1.
    EXPECT_EQ(Read(position, NAVIGATE_PREV, 2), apple_);
    COLLECTIONPOSITION last = First();
    // NAVIGATE_CONTINUE turns a skip beyond the end into a stop at the last entry; without it, the
    // move past the end above read nothing.
    EXPECT_EQ(Read(last, NAVIGATE_NEXT | NAVIGATE_CONTINUE, 0xFFFFFFFF), cherry_);
    EXPECT_EQ(Read(last, NAVIGATE_CHILD, 1), 0u) << "a flat view has no children";
}

TEST_F(Views, LocateAndRefreshAfterAChange)
{
    COLLECTIONPOSITION position;
    // Locating fills the position from a note id: cherry sorts third after Apple and banana. The
    // view's own note exists in the database but is no entry of the collection, so it counts as
    // missing.
    ASSERT_EQ(QIFLocateNote(collection_, &position, cherry_), 0);
    EXPECT_EQ(position.tumbler[0], 3u);
    EXPECT_EQ(QIFLocateNote(collection_, &position, view_), CORE_ERR_NOTE_MISSING);

    // "avocado" sorts between Apple and banana, so it must become entry 2 once the collection is
    // brought up to date.
    NoteId avocado = AddNote(NOTE_CLASS_DOCUMENT, {{"Form", "Order"}, {"Subject", "avocado"}});
    COLLECTIONPOSITION first = First();
    uint16_t signal = 0;
    EXPECT_EQ(Read(first, NAVIGATE_CURRENT, 1, &signal), apple_) << "the collection is a snapshot";
    EXPECT_EQ(signal & SIGNAL_COLLECTION_CHANGED, SIGNAL_COLLECTION_CHANGED);
    // The update takes the new note into the collection and ends the change signal, so the next
    // read gives avocado with signal 0. The position is set again because it was used before the
    // update.
    ASSERT_EQ(QIFUpdateCollection(collection_), 0);
    first = First();
    EXPECT_EQ(Read(first, NAVIGATE_NEXT, 1, &signal), avocado);
    EXPECT_EQ(signal, 0);
}

}  // namespace

namespace {

// Every note id of a collection, walked from its first entry.
std::vector<NoteId> Walk(CollectionHandle collection)
{
    std::vector<NoteId> ids;
    // An all-zero position lies before the first entry, so the same NAVIGATE_NEXT serves for the
    // first read and for the rest.
    COLLECTIONPOSITION position = {};
    uint16_t navigator = NAVIGATE_NEXT;
    for (;;) {
        MemHandle buffer = 0;
        uint32_t count = 0;
        // An error status and a count of 0 both end the walk, and the ids gathered until then are
        // returned.
        if (QIFReadEntries(collection, &position, navigator, 1, NAVIGATE_NEXT, 1, READ_MASK_NOTEID, &buffer, nullptr,
                           nullptr, &count, nullptr) ||
            !count)
            break;
        NoteId id = 0;
        std::memcpy(&id, OSLockObject(buffer), 4);
        OSMemFree(buffer);
        ids.push_back(id);
    }
    return ids;
}

TEST_F(Views, FoldersHoldWhatIsPutInThemInTheFormatsOrder)
{
    NoteId folder = 0;
    // The view is given as the format, so the folder takes over its sorting but not its selection.
    // Folder titles must be unique regardless of case: "later" is refused after "Later".
    ASSERT_EQ(FolderCreate(db_, 0, view_, 0, "Later", 0xFFFF, 0, 0, &folder), 0);
    NoteId again = 0;
    EXPECT_EQ(FolderCreate(db_, 0, 0, 0, "later", 0xFFFF, 0, 0, &again), CORE_ERR_DESIGN_EXISTS);
    NoteId found = 0;
    // A folder is found under the view class, so the usual lookup and collection calls serve for
    // it too.
    ASSERT_EQ(DesignLookupNameBE(db_, NOTE_CLASS_VIEW, 0, "LATER", 0xFFFF, 4, &found, nullptr), 0);
    EXPECT_EQ(found, folder);
    CollectionHandle later = 0;
    ASSERT_EQ(QIFOpenCollection(db_, db_, found, 0, 0, &later, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(Walk(later).empty()) << "a new folder is empty";

    MemHandle table = 0;
    ASSERT_EQ(IDCreateTable(4, &table), 0);
    // The ids go in as cherry, then apple, so the expected order below can only come from sorting
    // by subject.
    IDInsert(table, cherry_, nullptr);
    IDInsert(table, apple_, nullptr);
    ASSERT_EQ(QIFUpdateUNIDTable(later, table), 0);
    EXPECT_EQ(Walk(later), (std::vector<NoteId>{apple_, cherry_})) << "sorted as the format view sorts";
    IDDestroyTable(table);

    ASSERT_EQ(IDCreateTable(4, &table), 0);
    IDInsert(table, banana_, nullptr);
    // A plain id adds the document, and an id with FOLDER_REMOVE_BIT takes it out, both in one
    // call: apple and cherry become banana and cherry.
    IDInsert(table, apple_ | FOLDER_REMOVE_BIT, nullptr);
    ASSERT_EQ(QIFUpdateUNIDTable(later, table), 0);
    EXPECT_EQ(Walk(later), (std::vector<NoteId>{banana_, cherry_}));
    // The view's entries come from its selection and cannot be put in by hand, so the same table
    // is refused there.
    EXPECT_EQ(QIFUpdateUNIDTable(collection_, table), CORE_ERR_NOT_FOLDER);
    IDDestroyTable(table);
    QIFCloseCollection(later);

    // The members are stored with the folder; another collection of it sees the change.
    ASSERT_EQ(QIFOpenCollection(db_, db_, folder, 0, 0, &later, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Walk(later), (std::vector<NoteId>{banana_, cherry_}));
    CollectionHandle other = 0;
    ASSERT_EQ(QIFOpenCollection(db_, db_, folder, 0, 0, &other, nullptr, nullptr, nullptr, nullptr), 0);
    Sleep(20);  // a later time of day than the collection's snapshot
    ASSERT_EQ(IDCreateTable(4, &table), 0);
    IDInsert(table, cherry_ | FOLDER_REMOVE_BIT, nullptr);
    ASSERT_EQ(QIFUpdateUNIDTable(other, table), 0);
    IDDestroyTable(table);
    COLLECTIONPOSITION position = First();
    uint16_t signal = 0;
    // Read works on `collection_`, so the folder's collection takes its place for one call. The
    // second swap must follow, or TearDown would close the wrong handle and the view's would stay
    // open.
    std::swap(collection_, later);
    Read(position, NAVIGATE_CURRENT, 0, &signal);
    std::swap(collection_, later);
    EXPECT_NE(signal & SIGNAL_COLLECTION_CHANGED, 0);
    QIFCloseCollection(other);
    QIFCloseCollection(later);
}

}  // namespace
