// The windowless OLE container and the OLE storage helpers, against a real
// in-process server ("OmbraTest.Sketch", sketchserver.dll) registered under
// HKEY_CLASSES_ROOT of the test's prefix, storing into notes of a database.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelib.h"
#include "olecontainer.h"
#include "olestorage.h"
#include "oleserver/sketchregistry.h"
#include "testkit.h"

namespace {

using sketch::kDescription;
using sketch::kPlainDescription;
using sketch::kPlainProgId;
using sketch::kProgId;

// One note of a fresh database per test, OLE initialised on the thread.
class Ole : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so all tests of the fixture share the same
    // registry entries. A test that adds keys has to delete them itself.
    static void SetUpTestSuite() { ASSERT_TRUE(sketch::RegisterServer()); }
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        dir_ = testkit::MakeTempDir("ole");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(QSFDbCreate("ole.qsf", 0xFF01, FALSE), 0);
        ASSERT_EQ(QSFDbOpen("ole.qsf", &db_), 0);
        ASSERT_EQ(QSFNoteCreate(db_, &note_), 0);
        source_ = dir_ + "\\drawing.skt";
        HANDLE h = CreateFileA(source_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // 11 is the length of "from a file" without its terminating zero; tests compare the stored
        // stream with exactly these bytes.
        WriteFile(h, "from a file", 11, &written, nullptr);
        CloseHandle(h);
    }
    void TearDown() override
    {
        // The container goes first, because its storage lies in the note, and the note goes before
        // its database. It is null when creation failed or when a test destroyed it and cleared
        // the pointer. OleUninitialize balances SetUp's OleInitialize and comes last, after the
        // OLE objects are released.
        if (container_) {
            container_->Close();
            container_->Destroy();
        }
        QSFNoteClose(note_);
        QSFDbClose(db_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
        OleUninitialize();
    }

    // The text of a stream of the object's storage, read back from the note.
    std::string StoredStream(const char *fileObjectName, const wchar_t *stream)
    {
        // Goes down one level at a time: lock bytes over the note's file object, the compound file
        // on them, a child storage named after the class, then the stream. The text returned on
        // failure tells how far it got.
        ILockBytes *bytes = nullptr;
        if (QSFCreateILockBytesOnFileObject(note_, fileObjectName, &bytes) != 0)
            return "<no lock bytes>";
        // Stays the answer when either the root or the child storage cannot be opened; "<no
        // stream>" means that both were there.
        std::string text = "<no storage>";
        IStorage *root = nullptr, *child = nullptr;
        if (SUCCEEDED(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))) {
            wchar_t wideClass[64];
            MultiByteToWideChar(CP_ACP, 0, kProgId, -1, wideClass, 64);
            if (SUCCEEDED(root->OpenStorage(wideClass, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child))) {
                IStream *s = nullptr;
                text = "<no stream>";
                if (SUCCEEDED(child->OpenStream(stream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) {
                    // One read of at most 1024 bytes, so a longer stream comes back cut. The text
                    // is assigned by the count read, since a stream has no terminating zero.
                    char buffer[1024];
                    ULONG read = 0;
                    s->Read(buffer, sizeof buffer, &read);
                    text.assign(buffer, read);
                    s->Release();
                }
                child->Release();
            }
            root->Release();
        }
        bytes->Release();
        return text;
    }

    // The bytes of an item value after its type word.
    static std::vector<uint8_t> ValueBytes(BLOCKID value, uint32_t length)
    {
        std::vector<uint8_t> bytes;
        uint32_t size = 0;
        // The copy skips the two bytes of the type word and ends at the smaller of the item length
        // and the block size. With length 10 and size 12 it yields 8 bytes; a length below 2
        // yields none.
        const uint8_t *p = (const uint8_t *)OSLockBlock(value, &size);
        if (p && length >= 2)
            bytes.assign(p + 2, p + (length < size ? length : size));
        OSUnlockBlock(value);
        return bytes;
    }

    // Every "$OLEOBJINFO" value of the note.
    std::vector<std::vector<uint8_t>> InfoRecords()
    {
        std::vector<std::vector<uint8_t>> records;
        BLOCKID item, value;
        uint32_t length = 0;
        // 11 is the length of the item name. Each further lookup starts from the item found last,
        // and the first status other than 0 ends the walk, so a note without such items gives an
        // empty list.
        CoreStatus found = QSFItemInfo(note_, "$OLEOBJINFO", 11, &item, nullptr, &value, &length);
        while (found == 0) {
            records.push_back(ValueBytes(value, length));
            found = QSFItemInfoNext(note_, item, "$OLEOBJINFO", 11, &item, nullptr, &value, &length);
        }
        return records;
    }

    // Reads the first item of the name only, and answers an empty vector when there is none.
    std::vector<uint8_t> RichText(const char *itemName)
    {
        BLOCKID value;
        uint32_t length = 0;
        if (QSFItemInfo(note_, itemName, (uint16_t)strlen(itemName), nullptr, nullptr, &value, &length) != 0)
            return {};
        return ValueBytes(value, length);
    }

    std::string dir_;
    // Full path of the small .skt file that SetUp writes; tests pass it to make an object from a
    // file.
    std::string source_;
    DatabaseHandle db_ = 0;
    NoteHandle note_ = 0;
    // Owned by the test and released in TearDown. A test that destroys it early has to set it to
    // null, or TearDown would use it again.
    CNoGuiOLEContainer *container_ = nullptr;
};

// ---- Registry lookups ----

TEST_F(Ole, ClassFromDescriptionIsExactAndCaseSensitive)
{
    // The answer is the length of the class name, and 0 means not found. The second lookup differs
    // only in case and the third is only a beginning of the description. The class name has 16
    // characters, so a buffer of 5 must give 0 and not a shortened name.
    char name[128];
    EXPECT_EQ(OleClassFromDescription(kDescription, name, sizeof name), strlen(kProgId));
    EXPECT_STREQ(name, kProgId);
    EXPECT_EQ(OleClassFromDescription("ombra test sketch", name, sizeof name), 0);
    EXPECT_EQ(OleClassFromDescription("Ombra Test", name, sizeof name), 0);
    EXPECT_EQ(OleClassFromDescription(kDescription, name, 5), 0) << "a cut class name is another class";
}

TEST_F(Ole, ClassLookupGoesPastKeyNamesTooLongForItsBuffer)
{
    // A key whose name does not fit the lookup's buffer sorts before the class.
    std::string longName = "AAAA" + std::string(200, 'L');
    // The long name has 204 characters against a buffer of 128. A lookup that took the failed read
    // for the end of the keys would never reach "AAAB.Found", whose 10 characters are the expected
    // answer.
    ASSERT_TRUE(sketch::SetKey(longName, "Long Named"));
    ASSERT_TRUE(sketch::SetKey("AAAB.Found", "Found Behind A Long Name"));
    char name[128];
    EXPECT_EQ(OleClassFromDescription("Found Behind A Long Name", name, sizeof name), 10);
    EXPECT_STREQ(name, "AAAB.Found");
    // The registry outlives the test, so both keys are removed for the tests that follow.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, longName.c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "AAAB.Found");
}

TEST_F(Ole, VerbsOfAClassAndTheDefaultVerb)
{
    // The default verb is a fallback: a class with verbs of its own gets nothing added even with
    // TRUE. A class without verbs gets "&Edit" with TRUE and an empty list with FALSE, and that
    // call still succeeds with a list to free.
    struct Case {
        const char *className;
        BOOL addDefault;
        std::vector<std::string> verbs;
    } cases[] = {
        {kProgId, TRUE, {"&Open", "&Print"}},
        {kPlainProgId, TRUE, {"&Edit"}},
        {kPlainProgId, FALSE, {}},
    };
    for (const Case &c : cases) {
        MemHandle list = 0;
        ASSERT_EQ(GetOLEObjectVerbs(c.className, &list, c.addDefault), 0) << c.className;
        // The entries are read while the list is locked and copied by length into strings, so the
        // comparison after OSMemFree touches no freed memory.
        const void *p = OSLockObject(list);
        std::vector<std::string> got;
        for (uint16_t i = 0; i < ListGetNumEntries(p, FALSE); ++i) {
            const char *text;
            uint16_t length;
            ASSERT_EQ(ListGetText(p, FALSE, i, &text, &length), 0);
            got.emplace_back(text, length);
        }
        OSUnlockObject(list);
        OSMemFree(list);
        EXPECT_EQ(got, c.verbs) << c.className << " default " << c.addDefault;
    }
}

TEST_F(Ole, VerbReadsStopAtTheirByteBudget)
{
    // Each verb has 100 characters and a terminating zero. Two take 202 bytes, while a third would
    // need 303 of the 256, so the remaining three are left out and the call still answers 0.
    std::string key = std::string(kPlainProgId) + "\\protocol\\StdFileEditing\\verb\\";
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(sketch::SetKey(key + std::to_string(n), std::string(100, (char)('a' + n))));
    MemHandle list = 0;
    ASSERT_EQ(GetOLEObjectVerbs(kPlainProgId, &list, TRUE), 0);
    const void *p = OSLockObject(list);
    EXPECT_EQ(ListGetNumEntries(p, FALSE), 2) << "two verbs of 101 bytes fit 256, a third does not";
    OSUnlockObject(list);
    OSMemFree(list);
    // Left behind, these keys would give the plain class verbs and break the test of the default
    // verb. RegisterServer deletes the same five numbers in case a run ended before this point.
    for (int n = 0; n < 5; ++n)
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (key + std::to_string(n)).c_str());
}

// ---- Small helpers ----

TEST(OleHelpers, ExtensionTypesAndIcons)
{
    // Case does not matter in the extension, and only a dot in the last part of the path counts:
    // "C:\my.txt\noextension" has none. A trailing dot and a null source also give FALSE, and the
    // type is still expected to be OLE_ICON_DEFAULT.
    struct Case {
        const char *source;
        BOOL found;
        uint16_t iconType;
    } cases[] = {
        {"C:\\data\\notes.txt", TRUE, 1}, {"C:\\data\\Notes.Txt", TRUE, 1}, {"C:\\data\\sound.wav", TRUE, 8},
        {"C:\\data\\picture.xyz", FALSE, OLE_ICON_DEFAULT}, {"C:\\my.txt\\noextension", FALSE, OLE_ICON_DEFAULT},
        {"C:\\data\\name.", FALSE, OLE_ICON_DEFAULT}, {nullptr, FALSE, OLE_ICON_DEFAULT},
    };
    for (const Case &c : cases) {
        uint16_t type = 0;
        EXPECT_EQ(GetExtensionType(c.source, &type, nullptr), c.found) << (c.source ? c.source : "(none)");
        EXPECT_EQ(type, c.iconType) << (c.source ? c.source : "(none)");
    }
    uint16_t a = 0, b = 0, d = 0, u = 0;
    // Pointers are compared, not contents, so equal results mean the same block. Type 500 is
    // expected to fall back to the default block.
    const uint8_t *six = GetIconCDS(6, &a), *seven = GetIconCDS(7, &b), *def = GetIconCDS(OLE_ICON_DEFAULT, &d);
    EXPECT_EQ(six, seven) << "types 6 and 7 share one block";
    EXPECT_EQ(GetIconCDS(500, &u), def);
    EXPECT_NE(GetIconCDS(1, &a), def);
    CDHEADER h;
    // Copied out instead of cast, since the byte block need not be aligned for the struct. The
    // length of the first record equals the size of the block, so the default icon is a single
    // record.
    memcpy(&h, def, sizeof h);
    EXPECT_EQ(h.length, d) << "an icon block is a run of whole records";
}

TEST(OleHelpers, ClipboardFormatsAndWideStrings)
{
    // Windows numbers CF_BITMAP 2 and CF_METAFILEPICT 3, so these two change places on the way. 9
    // also becomes a metafile, and 7 comes back unchanged.
    EXPECT_EQ(XlateDDEClipFormatToNative(1), CF_TEXT);
    EXPECT_EQ(XlateDDEClipFormatToNative(2), CF_METAFILEPICT);
    EXPECT_EQ(XlateDDEClipFormatToNative(3), CF_BITMAP);
    EXPECT_EQ(XlateDDEClipFormatToNative(9), CF_METAFILEPICT);
    EXPECT_EQ(XlateDDEClipFormatToNative(7), 7);

    // One pointer serves all the calls: null at first, still null after the empty text, then
    // reused for each longer or shorter string. It is therefore freed once, at the end.
    wchar_t *wide = nullptr;
    EXPECT_EQ(ExportOLEString(&wide, "", TRUE), 0);
    EXPECT_EQ(wide, nullptr) << "empty text does nothing";
    ASSERT_EQ(ExportOLEString(&wide, "Varen", TRUE), 0);
    EXPECT_STREQ(wide, L"Varen");
    ASSERT_EQ(ExportOLEString(&wide, "Ombra host", FALSE), 0) << "grows the same buffer";
    EXPECT_STREQ(wide, L"Ombra host");
    // The table form reads the product's set (code page 1252) whatever the platform's is.
    ASSERT_EQ(ExportOLEString(&wide, "Gr\xFC\xDF" "e \x80", FALSE), 0);
    // In code page 1252 the bytes 0xFC, 0xDF and 0x80 are U+00FC, U+00DF and U+20AC. The source
    // literal is split before the "e", which would otherwise be read as another digit of the hex
    // escape.
    EXPECT_STREQ(wide, L"Gr\u00FC\u00DFe \u20AC");
    OSLocalFree(wide);

    MemHandle table = 0;
    ASSERT_EQ(CLSRead("v_cp1200.cls", &table, 0), 0);
    const void *locked = OSLockObject(table);
    char back[16] = {};
    const wchar_t euro[] = L"\u20AC1";
    // Two UTF-16 units are 4 bytes in and 2 bytes out. The zeroed buffer is offered less its last
    // byte, so the result stays terminated for the string comparison.
    EXPECT_EQ(CLSTranslate((const char *)euro, 4, back, sizeof back - 1, locked, 1), 2) << "UTF-16 back";
    EXPECT_STREQ(back, "\x80" "1");
    OSUnlockObject(table);
    OSMemFree(table);
}

// ---- The container ----

TEST_F(Ole, UnknownDescriptionGivesClassNotFound)
{
    // An empty description and one that differs only in case both match no class, and the caller's
    // pointer must stay null, as TearDown relies on it.
    EXPECT_EQ(CreateNewOLEObject(&container_, note_, FALSE, "", "obj", "Body", nullptr), OLE_ERR_CLASS_NOT_FOUND);
    EXPECT_EQ(CreateNewOLEObject(&container_, note_, FALSE, "OMBRA TEST SKETCH", "obj", "Body", nullptr),
              OLE_ERR_CLASS_NOT_FOUND);
    EXPECT_EQ(container_, nullptr);
}

TEST_F(Ole, ContainerWithoutANoteCannotCreate)
{
    EXPECT_EQ(CreateNewOLEObject(&container_, 0, FALSE, kDescription, "obj", "Body", nullptr), OLE_ERR_NO_NOTE);
    EXPECT_EQ(container_, nullptr);
}

TEST_F(Ole, EmptyContainerAnswersWithoutOle)
{
    // Kept in a local and not in `container_`, so the test has to call Destroy itself.
    CNoGuiOLEContainer *c = NoGuiOleNew();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Init(), 0);
    EXPECT_EQ(c->DoVerb(OLEIVERB_SHOW), OLE_ERR_EMPTY);
    EXPECT_EQ(c->Run(), 0) << "nothing to run";
    EXPECT_FALSE(c->IsLoaded());
    // Starts as a value other than null, so the check below proves that a refused QueryInterface
    // clears the pointer, as COM requires.
    void *p = (void *)1;
    EXPECT_EQ(c->QueryInterface(IID_IOleObject, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    IOleClientSite *site = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_IOleClientSite, (void **)&site), S_OK);
    IUnknown *back = nullptr;
    // The sink is asked for through the site interface, not the container. Each successful
    // QueryInterface adds a reference, so `back` and `site` are both released before Destroy.
    ASSERT_EQ(site->QueryInterface(IID_IAdviseSink, (void **)&back), S_OK) << "the site passes requests on";
    back->Release();
    EXPECT_EQ(site->GetContainer((IOleContainer **)&p), E_NOTIMPL);
    site->Release();
    c->Destroy();
}

TEST_F(Ole, NewObjectIsLoadedRunsAndTakesVerbs)
{
    // Follows the states of a container: loaded after creation, running after a verb, loaded again
    // after Close. The stream is read before and after Save to show which step writes it.
    ASSERT_EQ(CreateNewOLEObject(&container_, note_, FALSE, kDescription, "My sketch", "Body", nullptr), 0);
    ASSERT_NE(container_, nullptr);
    EXPECT_EQ(container_->state(), OLES_LOADED);
    EXPECT_TRUE(IsEqualCLSID(container_->GetObjClassID(), CLSID_OmbraSketch));
    EXPECT_EQ(strncmp(container_->fileObjectName(), "EXT", 3), 0);
    EXPECT_STREQ(container_->className(), kProgId);
    EXPECT_NE(StoredStream(container_->fileObjectName(), SKETCH_STREAM), SKETCH_NEW_CONTENT)
        << "a new empty object is not saved by its creation";

    EXPECT_EQ(container_->Run(), 0);
    EXPECT_EQ(container_->DoVerb(OLEIVERB_SHOW), 0);
    EXPECT_EQ(container_->state(), OLES_RUNNING);
    EXPECT_TRUE(container_->IsRunning());
    EXPECT_EQ(container_->Run(), 0) << "running already: nothing happens";
    // The object offers no verb 99, and the failure has an answer of its own. The Save that
    // follows still succeeds.
    EXPECT_EQ(container_->DoVerb(99), OLE_ERR_VERB);
    EXPECT_EQ(container_->Save(), 0);
    // Can be read only after Save, which brings the object's streams into the note. OLEIVERB_SHOW
    // is -1, hence "verb:-1", and 3/32 is CF_METAFILEPICT with TYMED_MFPICT.
    std::string trace = StoredStream(container_->fileObjectName(), L"Trace");
    EXPECT_NE(trace.find("host:Varen Ombra/My sketch;"), std::string::npos) << trace;
    EXPECT_NE(trace.find("verb:-1;"), std::string::npos) << trace;
    EXPECT_NE(trace.find("dadvise:3/32;"), std::string::npos) << "metafile by MFPICT: " << trace;
    EXPECT_NE(trace.find("advise;"), std::string::npos) << trace;
    EXPECT_EQ(StoredStream(container_->fileObjectName(), SKETCH_STREAM), SKETCH_NEW_CONTENT);

    EXPECT_EQ(container_->Close(), 0);
    EXPECT_EQ(container_->state(), OLES_LOADED);
    // ObjectUnknown hands out a reference that the caller has to release. It still answers after
    // Close, because the object stays loaded.
    IUnknown *unknown = container_->ObjectUnknown();
    ASSERT_NE(unknown, nullptr);
    unknown->Release();
}

TEST_F(Ole, ObjectFromAFileIsSavedAtCreation)
{
    // No Save is called here: with a source file the creation itself stores the object, unlike the
    // empty object of the test above.
    ASSERT_EQ(CreateNewOLEObject(&container_, note_, FALSE, kDescription, "From file", "Body", source_.c_str()), 0);
    EXPECT_EQ(container_->lastResult(), S_OK);
    EXPECT_EQ(StoredStream(container_->fileObjectName(), SKETCH_STREAM), "from a file");
}

// An object whose save fails is not made: no container and no storage left
// in the note that the rich text and "$OLEOBJINFO" would point at.
TEST_F(Ole, ObjectThatCannotBeSavedIsNotMade)
{
    // CREATE_ALWAYS replaces the content SetUp wrote, and `sizeof - 1` leaves out the terminating
    // zero. The creation reads this file, so the failure arises in the save that belongs to it.
    HANDLE h = CreateFileA(source_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, SKETCH_UNSAVABLE_CONTENT, sizeof SKETCH_UNSAVABLE_CONTENT - 1, &written, nullptr);
    CloseHandle(h);
    EXPECT_NE(CreateNewOLEObject(&container_, note_, FALSE, kDescription, "Unsaved", "Body", source_.c_str()), 0);
    EXPECT_EQ(container_, nullptr);
    EXPECT_FALSE(QSFNoteHasObjects(note_, nullptr)) << "no storage left in the note";
}

TEST_F(Ole, FailedSaveAnswersTheSaveFailure)
{
    ASSERT_EQ(CreateNewOLEObject(&container_, note_, FALSE, kDescription, "Spoilt", "Body", nullptr), 0);
    ASSERT_EQ(container_->DoVerb(OLEIVERB_SHOW), 0);
    // A good save comes first, so there is a stored state to compare with. The spoil verb then
    // makes the second Save fail, and the stream must still hold what the first one wrote.
    ASSERT_EQ(container_->Save(), 0);
    ASSERT_EQ(container_->DoVerb(SKETCH_VERB_SPOIL), 0);
    EXPECT_EQ(container_->Save(), OLE_ERR_SAVE);
    EXPECT_EQ(StoredStream(container_->fileObjectName(), SKETCH_STREAM), SKETCH_NEW_CONTENT)
        << "the stored storage stays as the last good save left it";
}

// The storage is an object item of its file object's name: an attached-file
// record of an OLE host, the name, then the compound file.
TEST_F(Ole, StorageIsAnOleFileObjectOfTheNote)
{
    ASSERT_EQ(CreateNewOLEObject(&container_, note_, FALSE, kDescription, "Kept", "Body", source_.c_str()), 0);
    std::string name = container_->fileObjectName();
    BLOCKID item, value;
    uint16_t type = 0;
    uint32_t length = 0;
    // The value is the 2-byte type word, a 36-byte record, the name without a terminating zero,
    // then the compound file. The name therefore starts at offset 38, and the file size is
    // whatever remains.
    ASSERT_EQ(QSFItemInfo(note_, name.c_str(), (uint16_t)name.size(), &item, &type, &value, &length), 0);
    EXPECT_EQ(type, OMBRA_TYPE_OBJECT);
    const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, nullptr);
    ASSERT_NE(bytes, nullptr);
    // Checked before the reads below, which go as far as the end of the name; it also asks for at
    // least one byte of file content.
    ASSERT_GT(length, 2 + 36 + name.size());
    FILEOBJECT record;
    memcpy(&record, bytes + 2, sizeof record);
    EXPECT_EQ(record.objectType & OBJECT_TYPE_MASK, OBJECT_FILE);
    // Put together byte by byte, low byte first, so the stored layout is checked apart from the
    // struct. The extra 2 in each index steps over the type word.
    EXPECT_EQ(bytes[2 + 6] | bytes[2 + 7] << 8, (int)name.size()) << "name length in the seventh and eighth bytes";
    EXPECT_EQ(bytes[2 + 8] | bytes[2 + 9] << 8, HOST_OLE) << "host in the ninth and tenth bytes";
    EXPECT_EQ(std::string((const char *)bytes + 2 + 36, name.size()), name) << "name from the 37th byte";
    EXPECT_EQ(record.fileSize, length - 2 - 36 - name.size());
    OSUnlockBlock(value);
}

// Wine's OleCreateLinkToFile is a stub (E_NOTIMPL): a link fails cleanly,
// leaving no container and nothing in the note.
TEST_F(Ole, FailedLinkLeavesNoContainer)
{
    // The call differs from the embedding tests only in TRUE for the third argument, which asks
    // for a link to the file.
    EXPECT_EQ(CreateNewOLEObject(&container_, note_, TRUE, kDescription, "Linked", "Body", source_.c_str()),
              OLE_ERR_CREATE);
    EXPECT_EQ(container_, nullptr);
    EXPECT_TRUE(InfoRecords().empty());
}

TEST_F(Ole, ObjectsCloseNotificationLeavesItLoaded)
{
    ASSERT_EQ(CreateNewOLEObject(&container_, note_, FALSE, kDescription, "Closing", "Body", nullptr), 0);
    ASSERT_EQ(container_->DoVerb(OLEIVERB_SHOW), 0);
    IAdviseSink *sink = nullptr;
    ASSERT_EQ(container_->QueryInterface(IID_IAdviseSink, (void **)&sink), S_OK);
    // The test plays the object's part and sends the notification itself. The container must fall
    // back to loaded without a call of Close, and a later verb must bring it to running again.
    sink->OnClose();
    sink->Release();
    EXPECT_EQ(container_->state(), OLES_LOADED);
    EXPECT_EQ(container_->DoVerb(OLEIVERB_SHOW), 0) << "advises are set up again";
    EXPECT_EQ(container_->state(), OLES_RUNNING);
}

TEST_F(Ole, ObjectStorageLivesInTheStoredDocument)
{
    ASSERT_EQ(CreateNewOLEObject(&container_, note_, FALSE, kDescription, "Kept", "Body", source_.c_str()), 0);
    // Copied into a string, because the container that holds the name is destroyed before the name
    // is used.
    std::string name = container_->fileObjectName();
    // The note has to be written before it is closed, or reopening it by id would not show the
    // stored storage.
    ASSERT_EQ(QSFNoteUpdate(note_, 0), 0);
    NoteId id = 0;
    ASSERT_EQ(QSFNoteGetInfo(note_, NOTE_INFO_ID, &id), 0);
    container_->Close();
    container_->Destroy();
    // Cleared so that TearDown does not close and destroy the container a second time. The note is
    // reopened into `note_`, which leaves TearDown a valid handle to close.
    container_ = nullptr;
    ASSERT_EQ(QSFNoteClose(note_), 0);
    ASSERT_EQ(QSFNoteOpen(db_, id, 0, &note_), 0);
    EXPECT_EQ(StoredStream(name.c_str(), SKETCH_STREAM), "from a file");
}

TEST_F(Ole, LockBytesRefuseAnItemThatIsNoStorage)
{
    // The item exists but is of text type, so finding the name is not enough. The pointer starts
    // as 1 to prove that the refusal sets it to null.
    ASSERT_EQ(QSFItemSetText(note_, "EXTTEXT", "plain", 5), 0);
    ILockBytes *bytes = (ILockBytes *)1;
    EXPECT_EQ(QSFCreateILockBytesOnFileObject(note_, "EXTTEXT", &bytes), CORE_ERR_BADARG);
    EXPECT_EQ(bytes, nullptr);
}

// ---- Saving into rich text and "$OLEOBJINFO" ----

TEST_F(Ole, SaveWritesRecordsAndOneInfoItemPerFileObject)
{
    ASSERT_EQ(CreateNewOLEObject(&container_, note_, FALSE, kDescription, "Sketch one", "Body", source_.c_str()), 0);
    HCOMPOUND compound = 0;
    ASSERT_EQ(CompoundTextCreate(note_, "Body", &compound), 0);
    // The same container is saved twice into one compound text: the rich text must receive both
    // runs of records, while "$OLEOBJINFO" keeps a single item. The text is closed before "Body"
    // is read back from the note.
    ASSERT_EQ(SaveOLEObject(container_, compound), 0);
    ASSERT_EQ(SaveOLEObject(container_, compound), 0) << "the same file object twice";
    ASSERT_EQ(CompoundTextClose(compound), 0);

    // Rich text: begin (names padded, length counting them), the default icon
    // (SKT is not in the extension table), end; twice.
    std::vector<uint8_t> text = RichText("Body");
    std::vector<uint16_t> signatures;
    for (size_t at = 0; at + sizeof(CDHEADER) <= text.size();) {
        CDHEADER h;
        memcpy(&h, &text[at], sizeof h);
        // A length below the header size would keep the walk from moving on, or land it inside a
        // record, so it stops the test.
        ASSERT_GE(h.length, sizeof h);
        signatures.push_back(h.signature);
        if (h.signature == CDSIG_OLE_BEGIN) {
            CDOLEBEGIN begin;
            memcpy(&begin, &text[at], sizeof begin);
            EXPECT_EQ(begin.version, 2);
            EXPECT_EQ(begin.flags, OLEREC_EMBEDDED);
            EXPECT_EQ(begin.displayFormat, OLEDF_METAFILE);
            EXPECT_EQ(begin.fileObjectNameLength, strlen(container_->fileObjectName()));
            EXPECT_EQ(begin.classNameLength, strlen(kProgId));
            // Each name is rounded up to an even size on its own: 16 characters stay 16, while 11
            // would take 12. The length fields hold the sizes without padding, but the record
            // length counts it.
            size_t padded = (begin.fileObjectNameLength + 1) / 2 * 2 + (begin.classNameLength + 1) / 2 * 2;
            EXPECT_EQ(h.length, sizeof begin + padded);
            EXPECT_EQ(std::string((const char *)&text[at + sizeof begin], begin.fileObjectNameLength),
                      container_->fileObjectName());
        }
        at += h.length;
    }
    uint16_t iconLength = 0;
    const uint8_t *icon = GetIconCDS(OLE_ICON_DEFAULT, &iconLength);
    // The begin record is the first in the text, so its size with both padded names is the offset
    // of the icon.
    size_t iconAt = sizeof(CDOLEBEGIN) + (strlen(container_->fileObjectName()) + 1) / 2 * 2 + (strlen(kProgId) + 1) / 2 * 2;
    ASSERT_GE(text.size(), iconAt + iconLength);
    EXPECT_EQ(memcmp(&text[iconAt], icon, iconLength), 0);
    std::vector<uint16_t> once = {CDSIG_OLE_BEGIN, CDSIG_GRAPHIC, CDSIG_OLE_END};
    std::vector<uint16_t> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(signatures, twice);

    auto records = InfoRecords();
    ASSERT_EQ(records.size(), 1u);
    CDOLEOBJINFO info;
    ASSERT_GE(records[0].size(), sizeof info);
    memcpy(&info, records[0].data(), sizeof info);
    EXPECT_EQ(info.header.signature, CDSIG_OLEOBJINFO);
    // The record length is even and equals the size of the value without its type word, which
    // ValueBytes has already taken off.
    EXPECT_EQ(info.header.length % 2, 0);
    EXPECT_EQ(info.header.length, records[0].size());
    EXPECT_EQ(info.descriptionLength, strlen("Sketch one"));
    EXPECT_EQ(info.fieldNameLength, 4);
    EXPECT_EQ(memcmp(info.classId, &CLSID_OmbraSketch, 16), 0);
    EXPECT_EQ(info.displayFormat, OLEDF_METAFILE);
    // The three names follow the fixed part back to back, in the order file object, description,
    // field, with no zeros or padding between them; only the stored lengths tell them apart.
    std::string names((const char *)records[0].data() + sizeof info,
                      info.fileObjectNameLength + info.descriptionLength + info.fieldNameLength);
    EXPECT_EQ(names, std::string(container_->fileObjectName()) + "Sketch one" + "Body");

    EXPECT_EQ(QSFNoteUpdate(note_, 0), 0);
    EXPECT_EQ(StoredStream(container_->fileObjectName(), SKETCH_STREAM), "from a file");
}

TEST_F(Ole, InfoItemsOfOtherObjectsStayAndBrokenRecordsAreSkipped)
{
    const uint32_t id[4] = {1, 2, 3, 4};
    ASSERT_EQ(WriteOLEInfoItem("EXTA", "first", "Body", id, 0, 2, note_, FALSE), 0);
    ASSERT_EQ(WriteOLEInfoItem("EXTB", "second", "Body", id, 0, 2, note_, FALSE), 0);
    // A record whose stored name length runs past its bytes.
    CDOLEOBJINFO broken = {};
    // The stated record length is right, since four name bytes follow. Only the name length of
    // 4000 is wrong, and the bytes spell "EXTA", so a comparison that ignored the bounds could
    // take it for the record to replace.
    broken.header = {CDSIG_OLEOBJINFO, (uint16_t)(sizeof broken + 4)};
    broken.fileObjectNameLength = 4000;
    std::vector<uint8_t> bytes((const uint8_t *)&broken, (const uint8_t *)&broken + sizeof broken);
    bytes.insert(bytes.end(), {'E', 'X', 'T', 'A'});
    ASSERT_EQ(QSFItemAppend(note_, 4, "$OLEOBJINFO", 11, OMBRA_TYPE_COMPOSITE, bytes.data(), (uint32_t)bytes.size()), 0);
    ASSERT_EQ(InfoRecords().size(), 3u);

    // Removes the first "EXTA" item and adds the new one, so the count stays 3: "EXTB", the broken
    // record and the new "EXTA".
    ASSERT_EQ(WriteOLEInfoItem("EXTA", "again", "Body", id, 0, 2, note_, FALSE), 0);
    ASSERT_EQ(InfoRecords().size(), 3u) << "the old EXTA record is replaced";
    // The last argument asks for deletion only, so the description and field name can be null.
    ASSERT_EQ(WriteOLEInfoItem("EXTB", nullptr, nullptr, id, 0, 2, note_, TRUE), 0);
    auto records = InfoRecords();
    ASSERT_EQ(records.size(), 2u) << "delete-only removes EXTB and adds nothing";
    // The broken record now comes first, because the new "EXTA" item was added after it. The 9
    // characters compared below are "EXTA" and "again"; the field name behind them is left out.
    EXPECT_EQ(records[0], bytes) << "the broken record is left alone";
    EXPECT_EQ(std::string((const char *)records[1].data() + sizeof(CDOLEOBJINFO), 9), "EXTAagain");
}

TEST_F(Ole, CompoundTextTakesOnlyWholeRecords)
{
    HCOMPOUND compound = 0;
    ASSERT_EQ(CompoundTextCreate(note_, "Body", &compound), 0);
    // Bytes three and four hold the record length, low byte first. The same eight bytes are
    // refused when they state 12 and accepted when they state 8.
    uint8_t cut[] = {0xA8, 0xFF, 12, 0, 0, 0, 0, 0};  // says 12 bytes, holds 8
    EXPECT_EQ(CompoundTextAddCDRecords(compound, cut, sizeof cut), CORE_ERR_BADARG);
    uint8_t whole[] = {0xA8, 0xFF, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(CompoundTextAddCDRecords(compound, whole, sizeof whole), 0);
    // Discarded and not closed, as only the answers matter here; it releases the context that the
    // refused call left usable.
    CompoundTextDiscard(compound);
}

}  // namespace
