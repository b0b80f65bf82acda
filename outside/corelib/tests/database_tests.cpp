// Databases, notes and items: persistence in the file, locking among handles,
// threads and processes, and the item blocks that callers reach directly.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "corelib.h"
#include "testkit.h"

namespace {

// Adds `count` notes, each with a text item "Writer" naming the writer.
CoreStatus AddNotes(DatabaseHandle db, int count, const char* writer)
{
    // Every note is saved by itself, so when one fails, those before it stay in the database.
    for (int i = 0; i < count; i++) {
        NoteHandle note;
        if (CoreStatus status = QSFNoteCreate(db, &note))
            return status;
        CoreStatus status = QSFItemAppend(note, ITEM_SUMMARY, "Writer", 6, OMBRA_TYPE_TEXT, writer,
                                          (uint32_t)std::strlen(writer));
        if (!status)
            status = QSFNoteUpdate(note, 0);
        // The note is closed before the status is looked at, so a failed append or update leaks no
        // handle.
        QSFNoteClose(note);
        if (status)
            return status;
    }
    return 0;
}

CoreStatus CORE_API CollectId(void* param, NoteId id, uint16_t)
{
    ((std::vector<NoteId>*)param)->push_back(id);
    return 0;
}

}  // namespace

// This stands outside the unnamed namespace because main, in another source file, calls it. The
// returned status becomes the exit code of the child process, so 0 tells the parent test that all
// notes were saved.
int AddNotesAsChild(const char* dataDir, const char* file, int count)
{
    // The directory is set before the library starts and before the bare file name is opened.
    SetEnvironmentVariableA("OMBRA_DATA", dataDir);
    OSInit(0);
    DatabaseHandle db;
    CoreStatus status = QSFDbOpen(file, &db);
    if (!status) {
        status = AddNotes(db, count, "child");
        QSFDbClose(db);
    }
    OSTerm();
    return status;
}

namespace {

// Every test starts with an empty test.qsf in a directory of its own. A test may close db_ and
// open the file again to see what it really holds; TearDown closes whatever handle db_ has then.
class Database : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("corelib-db");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(QSFDbCreate("test.qsf", 0xFF01, FALSE), 0);
        ASSERT_EQ(QSFDbOpen("test.qsf", &db_), 0);
    }
    void TearDown() override
    {
        QSFDbClose(db_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    static std::string StatusText(CoreStatus status)
    {
        char text[256];
        // With no module given, the text is looked up in the program's own table first and then in
        // the library's.
        return OSLoadString(nullptr, CORE_ERR(status), text, sizeof text) ? text : "";
    }
    // Note ids of the database's documents.
    std::vector<NoteId> Documents(DatabaseHandle db)
    {
        std::vector<NoteId> ids;
        QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CollectId, &ids);
        return ids;
    }
    std::string ItemText(NoteHandle note, const char* name)
    {
        uint16_t type;
        BLOCKID value;
        uint32_t length;
        // A missing item gives a marker of its own, so a test can tell it from an item with empty
        // text.
        if (QSFItemInfo(note, name, (uint16_t)std::strlen(name), nullptr, &type, &value, &length))
            return "<none>";
        char text[512];
        QSFItemConvertValueToText(type, value, length, text, sizeof text, ';');
        return text;
    }
    std::string dir_;
    DatabaseHandle db_ = 0;
};

// OSInit calls nest; the last OSTerm ends the library, and the databases
// opened while it was started go with it (the fixture's, opened before any
// OSInit, stays).
TEST_F(Database, TheLastOSTermClosesWhatWasOpenedUnderIt)
{
    // Two starts need two ends: the first OSTerm leaves one user and the handle works, the second
    // leaves none and the handle is gone.
    ASSERT_EQ(OSInit(0), 0);
    ASSERT_EQ(OSInit(0), 0);
    DatabaseHandle opened = 0;
    ASSERT_EQ(QSFDbOpen("test.qsf", &opened), 0);
    TIMEDATE id;
    OSTerm();
    EXPECT_EQ(QSFDbIDGet(opened, &id), 0) << "one caller still holds the library";
    OSTerm();
    EXPECT_EQ(QSFDbIDGet(opened, &id), CORE_ERR_BAD_DBHANDLE) << "the library ended";
    EXPECT_EQ(QSFDbClose(opened), CORE_ERR_BAD_DBHANDLE);
    EXPECT_EQ(QSFDbIDGet(db_, &id), 0);
    OSTerm();  // one too many changes nothing
    EXPECT_EQ(QSFDbIDGet(db_, &id), 0);
    // Had the extra OSTerm taken the count to -1, this start would bring it only to 0 and the next
    // OSTerm would not be the one that ends the library. The handle would then still work.
    ASSERT_EQ(OSInit(0), 0);
    ASSERT_EQ(QSFDbOpen("test.qsf", &opened), 0);
    OSTerm();
    EXPECT_EQ(QSFDbIDGet(opened, &id), CORE_ERR_BAD_DBHANDLE) << "the count starts again from none";
}

TEST_F(Database, OpenAndCreateFailuresHaveTexts)
{
    struct Case {
        const char* what;
        CoreStatus status;
        const char* text;
    } cases[] = {
        {"missing.qsf", CORE_ERR_NO_FILE, "File does not exist"},
        {"Nowhere!!test.qsf", CORE_ERR_SERVER_DOWN, "Server not responding"},
        {"garbage.qsf", CORE_ERR_NOT_DATABASE, "The file is not a database"},
    };
    // This file exists but holds no database, which sets its error apart from that of the missing
    // file. The server case fails because no directory was made for that server.
    FILE* garbage = std::fopen((dir_ + "\\garbage.qsf").c_str(), "wb");
    std::fputs("not a database", garbage);
    std::fclose(garbage);
    for (const Case& c : cases) {
        // A value that is not zero shows that a failed open clears the handle itself.
        DatabaseHandle db = 123;
        EXPECT_EQ(QSFDbOpen(c.what, &db), c.status) << c.what;
        EXPECT_EQ(db, 0u) << c.what;
        EXPECT_EQ(StatusText(c.status), c.text);
    }
    EXPECT_EQ(QSFDbCreate("test.qsf", 0xFF01, FALSE), CORE_ERR_FILE_EXISTS);
    EXPECT_EQ(StatusText(CORE_ERR_FILE_EXISTS), "File already exists");
    EXPECT_EQ(QSFDbClose(0xDEAD), CORE_ERR_BAD_DBHANDLE);
}

TEST_F(Database, ServersKeepTheirFilesInTheirOwnDirectory)
{
    // CreateDirectoryA makes one level at a time, so the parent comes first. The directory Hub is
    // what makes the server of that name reachable here.
    CreateDirectoryA((dir_ + "\\servers").c_str(), nullptr);
    CreateDirectoryA((dir_ + "\\servers\\Hub").c_str(), nullptr);
    ASSERT_EQ(QSFDbCreate("Hub!!test.qsf", 0xFF01, FALSE), 0) << "another file than the local test.qsf";
    DatabaseHandle db;
    ASSERT_EQ(QSFDbOpen("Hub!!test.qsf", &db), 0);
    char canonical[256], expanded[256];
    // The first name keeps the form with the server in front, the second is the full path of the
    // file on disk.
    EXPECT_EQ(QSFDbPathGet(db, canonical, expanded), 0);
    EXPECT_STREQ(canonical, "Hub!!test.qsf");
    EXPECT_EQ(std::string(expanded), dir_ + "\\servers\\Hub\\test.qsf");
    QSFDbClose(db);
}

TEST_F(Database, InformationFieldsPersist)
{
    char info[DBINFO_SIZE];
    ASSERT_EQ(QSFDbInfoGet(db_, info), 0);
    EXPECT_STREQ(info, "");
    QSFDbInfoModify(info, INFOPARSE_CATEGORIES, "Sales");
    // The line feed has to come back as a space, because line ends separate the fields within the
    // one buffer.
    QSFDbInfoModify(info, INFOPARSE_TITLE, "Customer\nlist");
    ASSERT_EQ(QSFDbInfoSet(db_, info), 0);
    QSFDbClose(db_);
    // Opened under a name in capitals, the same file is found, and the fields now come from what
    // was stored.
    ASSERT_EQ(QSFDbOpen("TEST.QSF", &db_), 0);
    ASSERT_EQ(QSFDbInfoGet(db_, info), 0);
    char field[DBINFO_SIZE];
    QSFDbInfoParse(info, INFOPARSE_TITLE, field, sizeof field);
    EXPECT_STREQ(field, "Customer list") << "a line end in a field would split it";
    QSFDbInfoParse(info, INFOPARSE_CATEGORIES, field, sizeof field);
    EXPECT_STREQ(field, "Sales");
    QSFDbInfoParse(info, INFOPARSE_DESIGN_CLASS, field, sizeof field);
    EXPECT_STREQ(field, "");
    std::string longTitle(300, 'x');
    // A title of 300 characters does not fit; the buffer is filled to its last byte but one, and
    // the terminator takes that last byte.
    QSFDbInfoModify(info, INFOPARSE_TITLE, longTitle.c_str());
    EXPECT_EQ(std::strlen(info), DBINFO_SIZE - 1u);
}

TEST_F(Database, NotesAndItemsSurviveAnUpdate)
{
    NoteHandle note;
    ASSERT_EQ(QSFNoteCreate(db_, &note), 0);
    double number = 12.5;
    ASSERT_EQ(QSFItemAppend(note, ITEM_SUMMARY, "Subject", 7, OMBRA_TYPE_TEXT, "Hello", 5), 0);
    ASSERT_EQ(QSFItemAppend(note, 0, "Amount", 6, OMBRA_TYPE_NUMBER, &number, 8), 0);
    // A second item whose name differs only in case is kept beside the first and does not replace
    // it.
    ASSERT_EQ(QSFItemAppend(note, 0, "subject", 7, OMBRA_TYPE_TEXT, "Second", 6), 0);
    NoteId id = 0;
    QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
    EXPECT_EQ(id, 0u) << "no id before the first update";
    ASSERT_EQ(QSFNoteUpdate(note, 0), 0);
    QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
    EXPECT_NE(id, 0u);
    // The universal id is kept to find the same note again further down, when its handle has been
    // closed and opened anew.
    UNIVERSALNOTEID unid;
    QSFNoteGetInfo(note, NOTE_INFO_OID, &unid);
    QSFNoteClose(note);

    ASSERT_EQ(QSFNoteOpen(db_, id, 0, &note), 0);
    EXPECT_EQ(ItemText(note, "SUBJECT"), "Hello") << "names compare without case";
    EXPECT_EQ(ItemText(note, "Amount"), "12.5");
    BLOCKID first, second;
    // The walk finds the items in the order they were added: "Subject", then "subject" in its own
    // spelling, then no more. The previous item says where the search goes on.
    ASSERT_EQ(QSFItemInfo(note, "Subject", 7, &first, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(QSFItemInfoNext(note, first, "Subject", 7, &second, nullptr, nullptr, nullptr), 0);
    char name[32];
    uint16_t flags = 0;
    ASSERT_EQ(QSFItemQuery(second, name, sizeof name, nullptr, &flags, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "subject");
    EXPECT_EQ(QSFItemInfoNext(note, second, "Subject", 7, nullptr, nullptr, nullptr, nullptr), CORE_ERR_NO_ITEM);
    ASSERT_EQ(QSFItemQuery(first, nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(flags, ITEM_SUMMARY);

    NoteId byUnid = 0;
    EXPECT_EQ(QSFDbGetNoteInfoByUNID(db_, &unid, &byUnid, nullptr, nullptr), 0);
    EXPECT_EQ(byUnid, id);
    QSFNoteClose(note);
}

TEST_F(Database, CallersWriteFlagsAndValuesInTheBlocks)
{
    NoteHandle note;
    ASSERT_EQ(QSFNoteCreate(db_, &note), 0);
    ASSERT_EQ(QSFItemAppend(note, 0, "Subject", 7, OMBRA_TYPE_TEXT, "abc", 3), 0);
    BLOCKID item, value;
    uint32_t length;
    ASSERT_EQ(QSFItemInfo(note, "Subject", 7, &item, nullptr, &value, &length), 0);
    // The length counts the 2-byte type word in front of the text: 2 + 3 = 5.
    EXPECT_EQ(length, 5u);
    // The item's descriptor is reached directly: its flags are the word at byte 12, and the 6
    // bytes at 20 name the block with the value. What is written here has to be part of the next
    // save.
    uint8_t* descriptor = (uint8_t*)OSLockBlock(item, nullptr);
    ASSERT_NE(descriptor, nullptr);
    *(uint16_t*)(descriptor + 12) |= ITEM_NAMES;
    EXPECT_EQ(std::memcmp(descriptor + 20, &value, 6), 0) << "the value's block id stands at byte 20";

    // A new value block put into the descriptor replaces the value.
    BLOCKID fresh;
    // The block needs 4 bytes, 2 for the type word and 2 for "xy". The writer has to put the type
    // word in himself.
    ASSERT_EQ(QSFNoteMemAlloc(note, 0, 4, &fresh), 0);
    uint8_t* bytes = (uint8_t*)OSLockBlock(fresh, nullptr);
    uint16_t type = OMBRA_TYPE_TEXT;
    std::memcpy(bytes, &type, 2);
    std::memcpy(bytes + 2, "xy", 2);
    std::memcpy(descriptor + 20, &fresh, 6);
    // The old block is freed only after the descriptor points to the new one, so the item never
    // refers to a freed block.
    EXPECT_EQ(QSFNoteMemFree(value), 0);

    // Resizing keeps the value's leading bytes and zeroes the new ones.
    ASSERT_EQ(QSFItemRealloc(item, &value, 6), 0);
    // The resize has put the block's current id into value, which until then named the freed
    // block. Of the 6 bytes, 2 are the type, 2 are "xy" and 2 are new zeros; going back to 4 drops
    // the zeros before the save.
    bytes = (uint8_t*)OSLockBlock(value, &length);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::memcmp(bytes + 2, "xy\0\0", 4), 0);
    ASSERT_EQ(QSFItemRealloc(item, &value, 4), 0);

    ASSERT_EQ(QSFNoteUpdate(note, 0), 0);
    NoteId id;
    QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
    QSFNoteClose(note);
    ASSERT_EQ(QSFNoteOpen(db_, id, 0, &note), 0);
    EXPECT_EQ(ItemText(note, "Subject"), "xy");
    uint16_t flags;
    ASSERT_EQ(QSFItemInfo(note, "Subject", 7, &item, nullptr, nullptr, nullptr), 0);
    QSFItemQuery(item, nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr);
    // The flag was set only by writing to the descriptor, so finding it after the note is opened
    // again shows that the save took it from there.
    EXPECT_EQ(flags, ITEM_NAMES);
    EXPECT_EQ(QSFItemDelete(item), 0);
    EXPECT_EQ(QSFItemInfo(note, "Subject", 7, nullptr, nullptr, nullptr, nullptr), CORE_ERR_NO_ITEM);
    QSFNoteClose(note);
}

// The first bytes of a large text item as one handle of the note sees them.
std::string LargeValueStart(NoteHandle note)
{
    BLOCKID value;
    uint32_t length = 0;
    // Six bytes are the least that hold the type word and the four characters returned.
    if (QSFItemInfo(note, "Body", 4, nullptr, nullptr, &value, &length) || length < 6)
        return "<none>";
    const char* bytes = (const char*)OSLockBlock(value, nullptr);
    return std::string(bytes + 2, 4);
}

TEST_F(Database, ALargeValueSavedAndThenChangedInTheOpenNoteIsChangedThereOnly)
{
    // The text is longer than a 16-bit length can express, so it is appended with a 32-bit one.
    std::string body(100000, 'a');
    NoteHandle writer, reader;
    ASSERT_EQ(QSFNoteCreate(db_, &writer), 0);
    ASSERT_EQ(QSFItemAppend(writer, 0, "Body", 4, OMBRA_TYPE_TEXT, body.data(), (uint32_t)body.size()), 0);
    ASSERT_EQ(QSFNoteUpdate(writer, 0), 0);
    NoteId id;
    QSFNoteGetInfo(writer, NOTE_INFO_ID, &id);

    // Changed in the open note after the save: the saved note stays as it was.
    EXPECT_EQ(LargeValueStart(writer), "aaaa");
    BLOCKID value;
    ASSERT_EQ(QSFItemInfo(writer, "Body", 4, nullptr, nullptr, &value, nullptr), 0);
    // This address is used again after the next save, so the block must not move. Bytes 0 and 1
    // are the type word, which makes kept[2] the first character and kept[3] the second.
    char* kept = (char*)OSLockBlock(value, nullptr);
    kept[2] = 'b';
    EXPECT_EQ(LargeValueStart(writer), "baaa");
    ASSERT_EQ(QSFNoteOpen(db_, id, 0, &reader), 0);
    EXPECT_EQ(LargeValueStart(reader), "aaaa");
    QSFNoteClose(reader);

    // Saved, then written through the address kept from before the save.
    ASSERT_EQ(QSFNoteUpdate(writer, 0), 0);
    // The open note now begins with "bcaa" while the saved one still has "baaa". If the save had
    // shared the open note's memory, the reader below would see the c as well.
    kept[3] = 'c';
    ASSERT_EQ(QSFNoteOpen(db_, id, 0, &reader), 0);
    EXPECT_EQ(LargeValueStart(reader), "baaa");
    QSFNoteClose(reader);

    // Saved again, then replaced: the saved one stays.
    ASSERT_EQ(QSFNoteUpdate(writer, 0), 0);
    std::string other(60000, 'x');
    ASSERT_EQ(QSFItemSetText(writer, "Body", other.data(), (uint16_t)other.size()), 0);
    ASSERT_EQ(QSFNoteOpen(db_, id, 0, &reader), 0);
    EXPECT_EQ(LargeValueStart(reader), "bcaa");
    QSFNoteClose(reader);
    QSFNoteClose(writer);
    QSFDbClose(db_);
    // The handle is cleared so that TearDown does not close the old one again if the next open
    // fails.
    db_ = 0;
    // What the file holds: the last save.
    ASSERT_EQ(QSFDbOpen("test.qsf", &db_), 0);
    ASSERT_EQ(QSFNoteOpen(db_, id, 0, &reader), 0);
    EXPECT_EQ(LargeValueStart(reader), "bcaa");
    QSFNoteClose(reader);
}

TEST_F(Database, ValuesAsText)
{
    NoteHandle note;
    ASSERT_EQ(QSFNoteCreate(db_, &note), 0);
    // A text list of "a", "" and "bc" (no prefix): count, lengths, bytes.
    const uint8_t list[] = {3, 0, 1, 0, 0, 0, 2, 0, 'a', 'b', 'c'};
    // The list takes 2 + 3 * 2 + 3 = 11 bytes: the count 3, the lengths 1, 0 and 2, then "abc".
    // The empty entry still gets its place in the text, hence the two semicolons in a row.
    ASSERT_EQ(QSFItemAppend(note, 0, "List", 4, OMBRA_TYPE_TEXT_LIST, list, sizeof list), 0);
    uint8_t range[4 + 16];
    // The 4-byte header announces two single numbers, and their 16 bytes follow it, 20 in all.
    RANGE header = {2, 0};
    double numbers[2] = {1, -2.25};
    std::memcpy(range, &header, 4);
    std::memcpy(range + 4, numbers, 16);
    ASSERT_EQ(QSFItemAppend(note, 0, "Numbers", 7, OMBRA_TYPE_NUMBER_RANGE, range, sizeof range), 0);
    TIMEDATE time;
    const char* when = "2026-12-18 10:30:00 GMT";
    ASSERT_EQ(ConvertTextToTIMEDATE(nullptr, nullptr, when, 0xFFFF, &time), 0);
    ASSERT_EQ(QSFItemAppend(note, 0, "When", 4, OMBRA_TYPE_TIME, &time, 8), 0);
    char expected[80];
    // The expected text comes from the library's own conversion, so the test does not depend on
    // how a time is written out.
    ConvertTIMEDATEToText(nullptr, nullptr, &time, expected, sizeof expected, nullptr);
    EXPECT_EQ(ItemText(note, "List"), "a;;bc");
    EXPECT_EQ(ItemText(note, "Numbers"), "1;-2.25");
    EXPECT_EQ(ItemText(note, "When"), expected);
    QSFNoteClose(note);
}

TEST_F(Database, DeletedNotesAreMissingForEveryHandle)
{
    ASSERT_EQ(AddNotes(db_, 1, "me"), 0);
    NoteId id = Documents(db_).at(0);
    DatabaseHandle other;
    ASSERT_EQ(QSFDbOpen("test.qsf", &other), 0);
    // This handle is opened before the note is deleted through the other database handle. Saving
    // it later has to fail, or an old copy in memory would bring the deleted note back.
    NoteHandle stale;
    ASSERT_EQ(QSFNoteOpen(other, id, 0, &stale), 0);
    ASSERT_EQ(QSFNoteDelete(db_, id, 0), 0);
    EXPECT_EQ(QSFNoteDelete(db_, id, 0), CORE_ERR_NOTE_MISSING);
    NoteHandle note;
    EXPECT_EQ(QSFNoteOpen(other, id, 0, &note), CORE_ERR_NOTE_MISSING);
    EXPECT_EQ(QSFNoteUpdate(stale, 0), CORE_ERR_NOTE_MISSING) << "an update must not bring it back";
    EXPECT_TRUE(Documents(other).empty());
    QSFNoteClose(stale);
    QSFDbClose(other);
}

TEST_F(Database, OpenIfModifiedSince)
{
    TIMEDATE data, other;
    ASSERT_EQ(QSFDbModifiedTime(db_, &data, &other), 0);
    DatabaseHandle db = 0;
    // Nothing has changed since the time just read, so the open is refused and the handle stays 0.
    // After one note is added, the same time lets it through.
    EXPECT_EQ(QSFDbOpenExtended("test.qsf", 0, 0, &data, &db, nullptr, nullptr), CORE_ERR_NOT_MODIFIED);
    EXPECT_EQ(db, 0u);
    ASSERT_EQ(AddNotes(db_, 1, "me"), 0);
    TIMEDATE after;
    EXPECT_EQ(QSFDbOpenExtended("test.qsf", 0, 0, &data, &db, &after, nullptr), 0);
    EXPECT_GT(TimeDateCollate(&after, &data), 0);
    QSFDbClose(db);
}

TEST_F(Database, CopyTakesTheClassesAskedFor)
{
    ASSERT_EQ(AddNotes(db_, 2, "me"), 0);
    NoteHandle view;
    ASSERT_EQ(QSFNoteCreate(db_, &view), 0);
    // The class is set before the first save, so the note is stored as a view and the scans for
    // documents pass over it.
    uint16_t viewClass = NOTE_CLASS_VIEW;
    QSFNoteSetInfo(view, NOTE_INFO_CLASS, &viewClass);
    ASSERT_EQ(QSFItemAppend(view, 0, "$TITLE", 6, OMBRA_TYPE_TEXT, "All", 3), 0);
    ASSERT_EQ(QSFNoteUpdate(view, 0), 0);
    QSFNoteClose(view);

    ASSERT_EQ(QSFDbCreate("copy.qsf", 0xFF01, FALSE), 0);
    DatabaseHandle copy;
    ASSERT_EQ(QSFDbOpen("copy.qsf", &copy), 0);
    // The mask is every class but documents, so only the view is copied.
    ASSERT_EQ(QSFDbCopy(db_, copy, nullptr, NOTE_CLASS_ALL & ~NOTE_CLASS_DOCUMENT), 0);
    EXPECT_TRUE(Documents(copy).empty());
    std::vector<NoteId> views;
    QSFDbScanNotes(copy, NOTE_CLASS_VIEW, nullptr, CollectId, &views);
    EXPECT_EQ(views.size(), 1u);
    // The copy runs twice on purpose: with two documents in the source, a copy that did not
    // recognise its earlier notes would end with four.
    ASSERT_EQ(QSFDbCopy(db_, copy, nullptr, NOTE_CLASS_ALL), 0);
    ASSERT_EQ(QSFDbCopy(db_, copy, nullptr, NOTE_CLASS_ALL), 0);
    EXPECT_EQ(Documents(copy).size(), 2u) << "a note already copied is replaced, not doubled";
    QSFDbClose(copy);
    EXPECT_EQ(QSFDbDelete("copy.qsf"), 0);
    EXPECT_EQ(QSFDbDelete("copy.qsf"), CORE_ERR_NO_FILE);
}

TEST_F(Database, ThreadsAndAnotherProcessAddNotesAtOnce)
{
    const int count = 20;
    std::string command = "\"" + testkit::ProgramDir() + "\\corelib_tests.exe\" --db-add-notes \"" + dir_ +
                          "\" test.qsf " + std::to_string(count);
    testkit::ChildResult child;
    std::thread process([&] { child = testkit::RunChild(command); });
    // A start value other than 0 keeps a thread that never got to its work from looking like a
    // success.
    CoreStatus threadStatus = 1;
    std::thread writer([&] {
        DatabaseHandle db;
        threadStatus = QSFDbOpen("test.qsf", &db);
        if (!threadStatus) {
            threadStatus = AddNotes(db, count, "thread");
            QSFDbClose(db);
        }
    });
    // This is an EXPECT because an ASSERT would leave the function at once, and destroying threads
    // that are not joined ends the whole program.
    EXPECT_EQ(AddNotes(db_, count, "main"), 0);
    writer.join();
    process.join();
    // The child's result is written by its thread, so it may be read only after the join above.
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0u);
    EXPECT_EQ(threadStatus, 0);
    std::vector<NoteId> ids = Documents(db_);
    // Main thread, second thread and child process add 20 notes each, so 60 have to be there.
    EXPECT_EQ(ids.size(), 3u * count) << "no write is lost";
    int fromChild = 0;
    for (NoteId id : ids) {
        NoteHandle note;
        ASSERT_EQ(QSFNoteOpen(db_, id, 0, &note), 0);
        // The comparison counts as 1 or 0, so the sum is the number of notes the child wrote.
        fromChild += ItemText(note, "Writer") == "child";
        QSFNoteClose(note);
    }
    EXPECT_EQ(fromChild, count);
}

// The notes of the database, each read whole: how many carry each writer's name.
std::map<std::string, int> Writers(DatabaseHandle db)
{
    std::vector<NoteId> ids;
    QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CollectId, &ids);
    std::map<std::string, int> writers;
    for (NoteId id : ids) {
        NoteHandle note;
        if (QSFNoteOpen(db, id, 0, &note)) {
            // A note that cannot be opened is counted under a name of its own, and one without the
            // item under the empty name. A damaged note therefore adds a key to the map, which the
            // tests notice by its size.
            writers["<unreadable>"]++;
            continue;
        }
        char text[64] = "";
        QSFItemGetText(note, "Writer", text, sizeof text);
        writers[text]++;
        QSFNoteClose(note);
    }
    return writers;
}

std::string FullPath(const std::string& dir, const char* file)
{
    return dir + "\\" + file;
}

TEST_F(Database, AWriterKilledMidWayLosesNothingItSaved)
{
    // A million notes are far more than the test waits for, so the child is still writing when it
    // is stopped.
    std::string command = "\"" + testkit::ProgramDir() + "\\corelib_tests.exe\" --db-add-notes \"" + dir_ +
                          "\" test.qsf 1000000";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    size_t seen = 0;
    // The loop looks every 10 ms and gives up after 3000 rounds, at least 30 seconds, if the child
    // never reaches 300 notes.
    for (int wait = 0; wait < 3000 && seen < 300; wait++) {
        Sleep(10);
        seen = Documents(db_).size();
    }
    TerminateProcess(child.hProcess, 9);
    // TerminateProcess returns before the process is gone, so the test waits; the child must not
    // write while the file is checked.
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    // This check comes after the child has been stopped and its handles closed, so a failure here
    // leaves no process behind.
    ASSERT_GE(seen, 300u) << "the writer did not get going";

    std::map<std::string, int> writers = Writers(db_);
    EXPECT_EQ(writers.size(), 1u) << "every note is whole";
    // The child went on saving between the last look and its end, so there may be more notes than
    // were seen, but not fewer.
    EXPECT_GE((size_t)writers["child"], seen);
    // The database goes on: this process and another one add to it.
    EXPECT_EQ(AddNotes(db_, 5, "after"), 0);
    testkit::ChildResult more = testkit::RunChild("\"" + testkit::ProgramDir() + "\\corelib_tests.exe\" --db-add-notes \"" +
                                                  dir_ + "\" test.qsf 1");
    EXPECT_EQ(more.exitCode, 0u);
    std::map<std::string, int> after = Writers(db_);
    EXPECT_EQ(after["after"], 5);
    EXPECT_EQ(after["child"], writers["child"] + 1);
    EXPECT_EQ(after.size(), 2u);
}

TEST_F(Database, ARecordCutShortEndsWhatIsRead)
{
    ASSERT_EQ(AddNotes(db_, 3, "first"), 0);
    QSFDbClose(db_);
    db_ = 0;
    // What a writer that died in the middle of a record leaves behind.
    HANDLE file = CreateFileA(FullPath(dir_, "test.qsf").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The 10 bytes are the tag, a length of 255 with its low byte first, and 2 bytes more. A
    // record's header alone takes 12, so this one breaks off inside its checksum.
    const char torn[] = "JRNL\xff\x00\x00\x00\x12\x34";
    DWORD written = 0;
    // The terminator that C adds to the literal is left out, so just the 10 bytes are written.
    WriteFile(file, torn, sizeof torn - 1, &written, nullptr);
    CloseHandle(file);

    ASSERT_EQ(QSFDbOpen("test.qsf", &db_), 0);
    EXPECT_EQ(Writers(db_), (std::map<std::string, int>{{"first", 3}}));
    // These notes are saved after the torn record. Opening the file again shows that they can be
    // read and do not stay hidden behind it.
    ASSERT_EQ(AddNotes(db_, 2, "second"), 0);
    QSFDbClose(db_);
    ASSERT_EQ(QSFDbOpen("test.qsf", &db_), 0);
    EXPECT_EQ(Writers(db_), (std::map<std::string, int>{{"first", 3}, {"second", 2}}));

    // A deletion goes through the journal too, with what searches since a time report of it.
    TIMEDATE before;
    // A search reports deletions later than the time it is given, so the time is taken before the
    // note is deleted.
    OSCurrentTIMEDATE(&before);
    NoteId gone = Documents(db_)[0];
    ASSERT_EQ(QSFNoteDelete(db_, gone, 0), 0);
    QSFDbClose(db_);
    ASSERT_EQ(QSFDbOpen("test.qsf", &db_), 0);
    EXPECT_EQ(Documents(db_).size(), 4u);
    std::vector<NoteId> deletions;
    auto collect = [](void* param, const SEARCH_MATCH* match, const void*) CORE_API -> CoreStatus {
        // Changed notes can come through the same callback, so only matches flagged as deletions
        // are kept. Returning 0 lets the search go on.
        if (match->seFlags & SE_DELETED)
            static_cast<std::vector<NoteId>*>(param)->push_back(match->id);
        return 0;
    };
    // The deletion is looked for after the file was closed and opened again, so it has to come
    // from the file. No formula is given, so none is applied.
    ASSERT_EQ(QSFSearch(db_, 0, nullptr, 0, NOTE_CLASS_DOCUMENT, &before, collect, &deletions, nullptr), 0);
    EXPECT_EQ(deletions, std::vector<NoteId>{gone});
}

// The journal records of a file: offset and length of each, found from the
// first record's tag on (the base holds no such text).
std::vector<std::pair<size_t, uint32_t>> JournalRecords(const std::string& bytes)
{
    std::vector<std::pair<size_t, uint32_t>> records;
    // A tag that is not found gives npos, the largest size_t, so the smaller value is the first
    // tag present, or npos if there is none.
    size_t at = std::min(bytes.find("JRN2"), bytes.find("JRNL"));
    while (at != std::string::npos && at + 12 <= bytes.size()) {
        uint32_t length;
        std::memcpy(&length, bytes.data() + at + 4, 4);
        records.push_back({at, length});
        // A header has 12 bytes: the tag, the payload's length at 4 and the checksum at 8. A
        // record at 100 with a payload of 50 is followed by one at 100 + 12 + 50 = 162.
        at += 12 + length;
    }
    return records;
}

std::string ReadFileBytes(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    char chunk[4096];
    // A file that could not be opened skips the loop and gives an empty string.
    for (size_t n; f && (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.append(chunk, n);
    if (f)
        fclose(f);
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this helper and marks the test as failed. It is allowed here
    // because the function returns nothing.
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

TEST_F(Database, JournalRecordsOfTheOlderFormAreStillRead)
{
    ASSERT_EQ(AddNotes(db_, 3, "first"), 0);
    QSFDbClose(db_);
    db_ = 0;
    // The records as files written before "JRN2" hold them: "JRNL" and an
    // FNV-1a checksum of the payload.
    std::string path = FullPath(dir_, "test.qsf"), bytes = ReadFileBytes(path);
    auto records = JournalRecords(bytes);
    // Each of the three saves has written one record.
    ASSERT_EQ(records.size(), 3u);
    for (auto& record : records) {
        uint32_t hash = 2166136261u;
        // For each payload byte the hash is combined by exclusive or and then multiplied, wrapping
        // at 32 bits. The payload starts behind the 12-byte header.
        for (uint32_t i = 0; i < record.second; i++)
            hash = (hash ^ (uint8_t)bytes[record.first + 12 + i]) * 16777619u;
        // The tag and the checksum are replaced by as many bytes as they had, so the offsets found
        // before stay right for the records that follow.
        bytes.replace(record.first, 4, "JRNL");
        bytes.replace(record.first + 8, 4, (const char*)&hash, 4);
    }
    WriteFileBytes(path, bytes);

    ASSERT_EQ(QSFDbOpen("test.qsf", &db_), 0);
    EXPECT_EQ(Writers(db_), (std::map<std::string, int>{{"first", 3}}));
    // Commits go on behind them in the current form.
    ASSERT_EQ(AddNotes(db_, 1, "second"), 0);
    QSFDbClose(db_);
    ASSERT_EQ(QSFDbOpen("test.qsf", &db_), 0);
    EXPECT_EQ(Writers(db_), (std::map<std::string, int>{{"first", 3}, {"second", 1}}));
}

TEST_F(Database, ARecordWhoseBytesChangedIsNotApplied)
{
    ASSERT_EQ(AddNotes(db_, 3, "first"), 0);
    QSFDbClose(db_);
    db_ = 0;
    // One byte of the last note's value changed on the disk: the record still
    // reads as a note, only its checksum tells.
    std::string path = FullPath(dir_, "test.qsf"), bytes = ReadFileBytes(path);
    auto records = JournalRecords(bytes);
    ASSERT_EQ(records.size(), 3u);
    // The search starts at the last record, so the two notes before it are not touched.
    size_t value = bytes.find("first", records.back().first);
    ASSERT_NE(value, std::string::npos);
    // The fifth letter changes, "first" to "firsT". Were the record applied, the map would have a
    // second key with that name; two plain "first" mean that it was dropped and the others were
    // kept.
    bytes[value + 4] = 'T';
    WriteFileBytes(path, bytes);

    ASSERT_EQ(QSFDbOpen("test.qsf", &db_), 0);
    EXPECT_EQ(Writers(db_), (std::map<std::string, int>{{"first", 2}}));
}

TEST_F(Database, ManyUpdatesOfOneNoteKeepTheFileSmall)
{
    ASSERT_EQ(AddNotes(db_, 1, "counter"), 0);
    NoteId id = Documents(db_)[0];
    std::string padding(200, 'x');
    for (int i = 1; i <= 3000; i++) {
        NoteHandle note;
        ASSERT_EQ(QSFNoteOpen(db_, id, 0, &note), 0);
        // Each text begins with the round's number, so the text read back tells which of the saves
        // it came from.
        std::string text = std::to_string(i) + padding;
        QSFItemSetText(note, "Count", text.c_str(), (uint16_t)text.size());
        ASSERT_EQ(QSFNoteUpdate(note, 0), 0) << i;
        QSFNoteClose(note);
    }
    QSFDbClose(db_);
    ASSERT_EQ(QSFDbOpen("test.qsf", &db_), 0);
    NoteHandle note;
    ASSERT_EQ(QSFNoteOpen(db_, id, 0, &note), 0);
    char text[300] = "";
    QSFItemGetText(note, "Count", text, sizeof text);
    // The x after the digits is the start of the padding, so "3000x" shows that the last state was
    // read and not an earlier one.
    EXPECT_EQ(std::string(text).substr(0, 5), "3000x");
    QSFNoteClose(note);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    // The size is taken after closing and opening again, so it includes whatever these did to the
    // file. The low half of the size is enough for a limit of one megabyte.
    ASSERT_TRUE(GetFileAttributesExA(FullPath(dir_, "test.qsf").c_str(), GetFileExInfoStandard, &attributes));
    EXPECT_LT(attributes.nFileSizeLow, 1024u * 1024u) << "three thousand states of one note are not all kept";
}

}  // namespace
