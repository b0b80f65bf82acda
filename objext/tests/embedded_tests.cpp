// OmbraEmbeddedObject through the engine: files attached to rich text and
// extracted again, OLE objects of the registered sketch server made, run and
// stored, and the objects a stored document's items describe.
#include "objext_fixture.h"

#include <ole2.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "corelib.h"
#include "oleserver/sketchregistry.h"

namespace objext_test {
namespace {

// Embeds files and OLE objects in a rich text item, saves the document and looks at the objects
// again through another database object. Embed makes an object in body_, Stored saves doc_ and
// reads it back, and Elements turns the arrays into vectors. The error table runs on the same
// fixture with one bad argument set per test. OLE has to be initialized around everything the
// engine does, and the sketch server registered before a class can be found by its description.
const int16_t kLink = 1452, kObject = 1453, kAttachment = 1454;

std::string ReadFile(const std::string& path)
{
    // Binary mode, since text mode on Windows would turn line ends into others and stop at a 0x1A
    // byte.
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, which then fails the comparison with the
    // expected bytes.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // library reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

class Embedded : public ObjextTest {
protected:
    // Once for the whole suite is enough, as the registration does not depend on the database of a
    // single test.
    static void SetUpTestSuite() { ASSERT_TRUE(sketch::RegisterServer()); }
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));  // the host's thread, as a script host does
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        ASSERT_EQ(QSFDbCreate("embed.qsf", 0xFF01, FALSE), 0);
        db_ = New("OmbraDatabase", {Str(""), Str("embed.qsf")});
        doc_ = New("OmbraDocument", {db_});
        body_ = New("OmbraRichTextItem", {doc_, Str("Body")});
        // 768 bytes. As 7 and 256 have no common factor, i * 7 runs through all 256 byte values
        // three times, zero and line ends included, so any conversion or cut at a zero would show.
        for (int i = 0; i < 3 * 256; i++)
            bytes_ += (char)(i * 7);
        file_ = dataDir_ + "\\report.bin";
        WriteFile(file_, bytes_);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base class cleans up while OLE is still initialized.
        ObjextTest::TearDown();
        OleUninitialize();
    }
    RVsValue Embed(int16_t type, const char* className, const char* source, const char* name)
    {
        return Call(body_, "EmbedObject", {RVEInteger(type), Str(className), Str(source), Str(name)});
    }
    // The saved document as another database object reads it.
    RVsValue Stored()
    {
        EXPECT_NE(Call(doc_, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0) << LastError().text;
        RVsValue other = New("OmbraDatabase", {Str("Hub"), Str("again.qsf")});
        Call(other, "Open", {Str(""), Str("embed.qsf")});
        // The temporary string lives until the end of the full statement, so its pointer is valid
        // during the call.
        return Call(other, "GetDocumentByID", {Str(Text(Get(doc_, "NoteID")).c_str())});
    }
    std::vector<RVsValue> Elements(RVsValue array)
    {
        std::vector<RVsValue> out;
        int32_t lower = 0, upper = -1;
        // A value that is no array, such as the empty one of a document without objects, gives an
        // empty vector. Check the size before taking an element.
        if (!RVEArrayBounds(engine_, &array, &lower, &upper))
            return out;
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue element = RVEEmpty();
            EXPECT_TRUE(RVEArrayElement(engine_, &array, i, &element));
            out.push_back(element);
        }
        return out;
    }
    RVsValue session_, db_, doc_, body_;
    std::string bytes_, file_;
};

TEST_F(Embedded, AttachmentIsStoredAndExtractedByteForByte)
{
    RVsValue attached = Embed(kAttachment, "", file_.c_str(), "");
    ASSERT_EQ(attached.type, RVTYPE_OBJECT) << LastError().text;
    EXPECT_EQ(Get(attached, "Type").v.i, kAttachment);
    EXPECT_EQ(Text(Get(attached, "Name")), "report.bin") << "named after the file";
    EXPECT_EQ(Text(Get(attached, "Source")), file_);
    EXPECT_EQ(Get(attached, "FileSize").v.l, (int32_t)bytes_.size());
    EXPECT_EQ(Get(attached, "Parent").v.obj.handle, body_.v.obj.handle);
    // The array mark is one part of the type beside the element type, so it is masked out and not
    // compared with the whole.
    EXPECT_EQ(Get(body_, "EmbeddedObjects").type & RVTYPE_ARRAY, RVTYPE_ARRAY);
    // The name is found regardless of case, and the result is the object made above and not a
    // second one.
    EXPECT_EQ(Call(body_, "GetEmbeddedObject", {Str("REPORT.BIN")}).v.obj.handle, attached.v.obj.handle);

    RVsValue stored = Stored();
    EXPECT_NE(Get(stored, "HasEmbedded").v.i, 0);
    std::vector<RVsValue> objects = Elements(Get(stored, "EmbeddedObjects"));
    ASSERT_EQ(objects.size(), 1u);
    RVsValue read = objects[0];
    EXPECT_EQ(Get(read, "Type").v.i, kAttachment);
    EXPECT_EQ(Text(Get(read, "Name")), "report.bin");
    EXPECT_EQ(Get(read, "Parent").v.obj.handle, nullptr) << "objects read from a note have no parent";
    EXPECT_EQ(Get(read, "FileSize").v.l, (int32_t)bytes_.size());
    // A path of its own: equal bytes must then come out of the stored document and cannot be the
    // source file left in place.
    std::string out = dataDir_ + "\\extracted.bin";
    Call(read, "ExtractFile", {Str(out.c_str())});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(ReadFile(out), bytes_);
    EXPECT_EQ(Elements(Get(stored, "EmbeddedObjects"))[0].v.obj.handle, read.v.obj.handle) << "an object is kept";

    // An attachment has no OLE object behind it.
    RVsValue activated = Call(read, "Activate", {RVEInteger(1)});
    // The type still says OLE, but the pointer is null and no error is raised, so a caller has to
    // test the pointer.
    EXPECT_EQ(activated.type, RVTYPE_OLE);
    EXPECT_EQ(activated.v.p, nullptr);
    EXPECT_FALSE(LastError().raised);
    // Asking for verbs raises an error, whereas Activate and Object just give nothing.
    Get(read, "Verbs");
    EXPECT_EQ(LastError().number, 4246);
    EXPECT_EQ(Get(read, "Object").type, RVTYPE_EMPTY);
}

TEST_F(Embedded, RemovedAttachmentLeavesTheDocument)
{
    Embed(kAttachment, "", file_.c_str(), "");
    RVsValue stored = Stored();
    RVsValue read = Elements(Get(stored, "EmbeddedObjects"))[0];
    Call(read, "Remove");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_NE(Call(stored, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0) << "removing changes the document";
    // The script's reference outlives the removal. The object still answers, but with an error in
    // place of a file.
    Call(read, "ExtractFile", {Str((dataDir_ + "\\gone.bin").c_str())});
    EXPECT_EQ(LastError().number, 4246);
    doc_ = stored;
    // Without objects the property is an empty value, not an array of length 0.
    EXPECT_EQ(Get(Stored(), "EmbeddedObjects").type, RVTYPE_EMPTY);
}

// One row holds the arguments for EmbedObject and the error number they must raise. The directory
// is written as a marker because the table is built before SetUp, when dataDir_ is not yet known.
struct BadEmbedding {
    int16_t type;
    const char* className;
    const char* source;  // "<dir>" for the data directory
    uint16_t number;
};

// Each row runs as a test of its own with a new database and rich text item, so a failed row
// leaves nothing behind for the next.
class EmbeddingErrors : public Embedded, public ::testing::WithParamInterface<BadEmbedding> {};

TEST_P(EmbeddingErrors, RaiseAndGiveNothing)
{
    const BadEmbedding& bad = GetParam();
    std::string source = std::string(bad.source) == "<dir>" ? dataDir_ : bad.source;
    RVsValue made = Embed(bad.type, bad.className, source.c_str(), "Named");
    // A failed call still gives an object-typed value, only without a handle. The type alone does
    // not tell success from failure.
    EXPECT_EQ(made.type, RVTYPE_OBJECT);
    EXPECT_EQ(made.v.obj.handle, nullptr);
    Raised raised = LastError();
    EXPECT_EQ(raised.number, bad.number);
    EXPECT_FALSE(raised.text.empty()) << "every failure has a text";
    EXPECT_EQ(Get(body_, "EmbeddedObjects").type, RVTYPE_EMPTY) << "no object is left";
}

// The first row uses a type that is none of the three. An attachment without a source has its own
// number, while a directory and a missing file share 4225. An unknown class fails with 4247.
INSTANTIATE_TEST_SUITE_P(
    Table, EmbeddingErrors,
    ::testing::Values(BadEmbedding{0, "", "", 4223}, BadEmbedding{kAttachment, "", "", 4224},
                      BadEmbedding{kAttachment, "", "<dir>", 4225}, BadEmbedding{kAttachment, "", "missing.bin", 4225},
                      BadEmbedding{kObject, "No Such Class", "", 4247},
                      // Wine's OleCreateLinkToFile is a stub: the core's text for the container's status.
                      BadEmbedding{kLink, sketch::kDescription, "C:\\windows\\win.ini", 13442}));

TEST_F(Embedded, OleObjectIsMadeRunAndStored)
{
    // The class is given by its description, not by its program id.
    RVsValue sketch = Embed(kObject, sketch::kDescription, "", "My sketch");
    ASSERT_NE(sketch.v.obj.handle, nullptr) << LastError().text;
    EXPECT_EQ(Get(sketch, "Type").v.i, kObject);
    EXPECT_EQ(Text(Get(sketch, "Name")), "My sketch");
    EXPECT_EQ(Text(Get(sketch, "Class")), sketch::kDescription);
    std::vector<RVsValue> verbs = Elements(Get(sketch, "Verbs"));
    ASSERT_EQ(verbs.size(), 2u);
    // Verbs come with the ampersand of their menu text. DoVerb below finds "&Print" from "print",
    // so it disregards both the ampersand and the case.
    EXPECT_EQ(Text(verbs[0]), "&Open");
    EXPECT_EQ(Text(verbs[1]), "&Print");

    RVsValue object = Get(sketch, "Object");
    ASSERT_EQ(object.type, RVTYPE_OLE);
    ASSERT_NE(object.v.p, nullptr);
    IOleObject* ole = nullptr;
    EXPECT_EQ(static_cast<IUnknown*>(object.v.p)->QueryInterface(IID_IOleObject, (void**)&ole), S_OK)
        << "the object itself, not the container";
    // QueryInterface leaves the pointer null when it fails, so the release depends on it.
    if (ole)
        ole->Release();
    // The value read from Object carries a reference that the test has to give back. The same goes
    // for the one from Activate.
    static_cast<IUnknown*>(object.v.p)->Release();

    RVsValue shown = Call(sketch, "Activate", {RVEInteger(1)});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    ASSERT_NE(shown.v.p, nullptr);
    static_cast<IUnknown*>(shown.v.p)->Release();
    Call(sketch, "DoVerb", {Str("print")});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    Call(sketch, "DoVerb", {Str("Fly")});
    EXPECT_EQ(LastError().number, 4259);

    // The stored document holds the object's storage, its info item and its rich text.
    RVsValue stored = Stored();
    EXPECT_NE(Call(stored, "HasItem", {Str("$OLEOBJINFO")}).v.i, 0);
    std::vector<RVsValue> objects = Elements(Get(stored, "EmbeddedObjects"));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Get(objects[0], "Type").v.i, kObject);
    // The given name "My sketch" does not come back from the stored document, the name begins with
    // "EXT" instead.
    EXPECT_EQ(Text(Get(objects[0], "Name")).compare(0, 3, "EXT"), 0) << "named after its file object";
    std::string out = dataDir_ + "\\sketch.stg";
    Call(objects[0], "ExtractFile", {Str(out.c_str())});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    wchar_t wide[MAX_PATH];
    // The storage functions take wide strings only. With -1 the terminator is converted too.
    MultiByteToWideChar(CP_ACP, 0, out.c_str(), -1, wide, MAX_PATH);
    IStorage* root = nullptr;
    ASSERT_EQ(StgOpenStorage(wide, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
    // The extracted file is a compound file: below its root lies a storage named after the program
    // id, and in that the server's own stream.
    IStorage* child = nullptr;
    wchar_t progId[64];
    MultiByteToWideChar(CP_ACP, 0, sketch::kProgId, -1, progId, 64);
    ASSERT_EQ(root->OpenStorage(progId, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(child->OpenStream(SKETCH_STREAM, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    // Zeroed, and read with one byte less than its size, so the text is terminated whatever the
    // stream holds.
    char text[64] = {};
    ULONG read = 0;
    stream->Read(text, sizeof text - 1, &read);
    EXPECT_STREQ(text, SKETCH_NEW_CONTENT) << "saved with the document";
    // Released from the inside out: stream, inner storage, root.
    stream->Release();
    child->Release();
    root->Release();
}

TEST_F(Embedded, ObjectFromAFileTakesItsContent)
{
    std::string drawing = dataDir_ + "\\drawing.skt";
    WriteFile(drawing, "drawn");
    RVsValue sketch = Embed(kObject, sketch::kDescription, drawing.c_str(), "");
    ASSERT_NE(sketch.v.obj.handle, nullptr) << LastError().text;
    EXPECT_EQ(Text(Get(sketch, "Source")), drawing);
    // The size is known although the document has not been saved yet.
    EXPECT_GT(Get(sketch, "FileSize").v.l, 0) << "saved at creation";
}

}  // namespace
}  // namespace objext_test
