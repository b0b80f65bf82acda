// OmbraDocument and OmbraItem over a real database: writing items, saving,
// reading them back from another object, late-bound names, removal.
#include "objext_fixture.h"

#include "corelib.h"
#include "objext.h"

#include <cstdio>
#include <cstring>

namespace objext_test {
namespace {

// Takes documents through their life on a docs.qsf made by SetUp: new, filled, saved, found again
// and removed. What has to be in the file is read through a second database object, because db_
// gives back the document object it already holds. Wrap takes the other way in and sends the
// library a message with a note handle made by the test, with or without a user interface
// callback. That callback decides who closes the note in the end.
class Document : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        ASSERT_EQ(QSFDbCreate("docs.qsf", 0xFF01, FALSE), 0);
        db_ = New("OmbraDatabase", {Str(""), Str("docs.qsf")});
    }
    // Element `index` of an array value as text.
    std::string Element(const RVsValue& array, int32_t index)
    {
        // A missing element gets a text of its own, so that it cannot be mistaken for an element
        // holding an empty string, which some tests expect.
        RVsValue element = RVEEmpty();
        if (!RVEArrayElement(engine_, &array, index, &element))
            return "<no element>";
        return Text(element);
    }
    // A document over a note of the caller's, as the user interface hands one over.
    RVsValue Wrap(NoteHandle note, const ObjextUICallback* callback, void** object)
    {
        const GUID* classId = nullptr;
        // The record carries the input, and its last field is the address through which the
        // library gives the class id. The object itself comes back through the second message
        // argument.
        ObjextDocObjectMsg record = {0, db_.v.obj.handle, note, callback, &classId};
        *object = nullptr;
        EXPECT_EQ(RVELibraryMessage(engine_, "objext.dll", RVXMSG_CREATEDOCOBJECT, (uintptr_t)&record,
                                    (uintptr_t)object, nullptr),
                  0);
        // Without both the object and its class id no reference can be built, and the caller gets
        // an empty value. Callers therefore check the object pointer before they use the result.
        RVsValue doc = RVEEmpty();
        if (!*object || !classId)
            return doc;
        doc.type = RVTYPE_OBJECT;
        doc.v.obj.handle = *object;
        doc.v.obj.classId = classId;
        // The reference is put together by hand from a raw handle, so the engine has not counted
        // it. The tests that use Wrap give it back with RVERelease.
        RVEAddRef(engine_, &doc);
        return doc;
    }
    RVsValue session_, db_;
};

TEST_F(Document, SavedItemsAreReadBackThroughTheDatabase)
{
    RVsValue doc = New("OmbraDocument", {db_});
    ASSERT_EQ(doc.type, RVTYPE_OBJECT) << LastError().text;
    EXPECT_NE(Get(doc, "IsNewNote").v.i, 0);
    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("Quarterly report")});
    Call(doc, "AppendItemValue", {Str("Amount"), RVEDouble(1250.5)});
    EXPECT_NE(Call(doc, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0);
    EXPECT_FALSE(LastError().raised) << LastError().text;
    std::string id = Text(Get(doc, "NoteID"));
    EXPECT_NE(id, "0");
    // The universal id is a text of fixed length, which GetDocumentByUNID checks before it looks
    // for a note.
    EXPECT_EQ(Text(Get(doc, "UniversalID")).size(), 32u);

    RVsValue other = New("OmbraDatabase", {Str("Hub"), Str("x.qsf")});
    Call(other, "Open", {Str(""), Str("docs.qsf")});
    RVsValue again = Call(other, "GetDocumentByID", {Str(id.c_str())});
    ASSERT_EQ(again.type, RVTYPE_OBJECT);
    // Written as "Subject" and asked for as "subject": item names match without regard to case.
    EXPECT_EQ(Element(Call(again, "GetItemValue", {Str("subject")}), 0), "Quarterly report");
    RVsValue amount = Call(again, "GetFirstItem", {Str("Amount")});
    EXPECT_EQ(Get(amount, "Type").v.l, OMBRA_TYPE_NUMBER);
    EXPECT_EQ(Text(Get(amount, "Text")), "1250.5");
    // The length is more than the bare number: 8 bytes for the double and 2 more that count with
    // the value.
    EXPECT_EQ(Get(amount, "ValueLength").v.l, 10);
    EXPECT_NE(Get(amount, "IsSummary").v.i, 0) << "appended items are summary items";
    EXPECT_NE(Call(again, "HasItem", {Str("Subject")}).v.i, 0);
    EXPECT_EQ(Call(again, "HasItem", {Str("Missing")}).v.i, 0);
    // An empty name is simply not found, it does not match the first item.
    EXPECT_EQ(Call(again, "HasItem", {Str("")}).v.i, 0);
}

TEST_F(Document, FoundByItsUniversalId)
{
    RVsValue doc = New("OmbraDocument", {db_});
    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("by unid")});
    Call(doc, "Save", {RVEInteger(0), RVEInteger(0)});
    std::string unid = Text(Get(doc, "UniversalID"));
    RVsValue same = Call(db_, "GetDocumentByUNID", {Str(unid.c_str())});
    EXPECT_EQ(same.v.obj.handle, doc.v.obj.handle) << "the database's document object is reused";

    RVsValue other = New("OmbraDatabase", {Str("Hub"), Str("z.qsf")});
    Call(other, "Open", {Str(""), Str("docs.qsf")});
    RVsValue found = Call(other, "GetDocumentByUNID", {Str(unid.c_str())});
    ASSERT_NE(found.v.obj.handle, nullptr);
    // Each database object has its own document object, so the two are compared by note id and not
    // by handle.
    EXPECT_EQ(Text(Get(found, "NoteID")), Text(Get(doc, "NoteID")));

    // One character short of 32, so the text itself is refused and quoted in the message.
    std::string shortText = unid.substr(0, 31);
    Call(other, "GetDocumentByUNID", {Str(shortText.c_str())});
    EXPECT_EQ(LastError().text, "Invalid universal id (" + shortText + ")");
    // This one has the full 32 characters and passes as an id, but no note carries it. The failure
    // therefore comes from the search and not from the form of the text.
    std::string unknown(32, '0');
    unknown[31] = '1';
    EXPECT_EQ(Call(other, "GetDocumentByUNID", {Str(unknown.c_str())}).v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, CORE_ERR_NOTE_MISSING) << "the core's text goes first";
}

TEST_F(Document, SaveWithoutChangesWritesNothing)
{
    RVsValue doc = New("OmbraDocument", {db_});
    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("once")});
    ASSERT_NE(Call(doc, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0);
    std::string id = Text(Get(doc, "NoteID"));
    RVsValue fresh = New("OmbraDatabase", {Str("Hub"), Str("y.qsf")});
    Call(fresh, "Open", {Str(""), Str("docs.qsf")});
    RVsValue stored = Call(fresh, "GetDocumentByID", {Str(id.c_str())});
    // The result 0 does not always mean a failure: a document read and left unchanged has nothing
    // to write.
    EXPECT_EQ(Call(stored, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0);
}

TEST_F(Document, LateBoundNamesReadAndWriteItems)
{
    RVsValue doc = New("OmbraDocument", {db_});
    // The document has no member of this name, so the engine passes it on as an item name. The
    // value comes back as an array, as from GetItemValue.
    RVsValue absent = Get(doc, "Colour");
    EXPECT_EQ(Element(absent, 0), "") << "a missing item reads as one empty string";
    EXPECT_EQ(Set(doc, "Colour", Str("blue")), 0);
    EXPECT_EQ(Element(Get(doc, "Colour"), 0), "blue");
    EXPECT_EQ(Element(Call(doc, "GetItemValue", {Str("Colour")}), 0), "blue");
}

TEST_F(Document, ReplaceKeepsOneItemAndRemoveItemDropsAll)
{
    RVsValue doc = New("OmbraDocument", {db_});
    // Appending never merges: two calls give two items of the same name, which GetNextItem then
    // walks in the order they were made.
    Call(doc, "AppendItemValue", {Str("Tag"), Str("a")});
    Call(doc, "AppendItemValue", {Str("Tag"), Str("b")});
    RVsValue first = Call(doc, "GetFirstItem", {Str("Tag")});
    RVsValue second = Call(doc, "GetNextItem", {first});
    EXPECT_EQ(Element(Get(second, "Values"), 0), "b");
    // Replacing takes the place of both items, so afterwards "c" stands alone and GetNextItem
    // finds no follower.
    Call(doc, "ReplaceItemValue", {Str("Tag"), Str("c")});
    RVsValue only = Call(doc, "GetFirstItem", {Str("Tag")});
    EXPECT_EQ(Element(Get(only, "Values"), 0), "c");
    RVsValue none = Call(doc, "GetNextItem", {only});
    EXPECT_EQ(none.v.obj.handle, nullptr);
    Call(doc, "RemoveItem", {Str("Tag")});
    EXPECT_EQ(Call(doc, "HasItem", {Str("Tag")}).v.i, 0);
    // Asked for by method, a missing item is an error, unlike the late-bound read, which gives an
    // empty string.
    Call(doc, "GetItemValue", {Str("Tag")});
    EXPECT_EQ(LastError().text, "Could not find item Tag in note");
}

TEST_F(Document, NewNeedsAnOpenDatabaseAndRemoveDeletesTheNote)
{
    // Making a database object for a file that does not exist succeeds and leaves it unopened.
    // Only the document made on it fails, with a status for the caller and an error text.
    RVsValue closed = New("OmbraDatabase", {Str(""), Str("missing.qsf")});
    uint16_t status = 0;
    New("OmbraDocument", {closed}, &status);
    EXPECT_EQ(status, 0x17);
    EXPECT_EQ(LastError().text, "Database missing.qsf has not been opened yet");

    RVsValue doc = New("OmbraDocument", {db_});
    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("short-lived")});
    Call(doc, "Save", {RVEInteger(0), RVEInteger(0)});
    // The id is kept before Remove, so that the lookup afterwards does not depend on the removed
    // document.
    std::string id = Text(Get(doc, "NoteID"));
    EXPECT_NE(Call(doc, "Remove", {RVEInteger(1)}).v.i, 0);
    RVsValue gone = Call(db_, "GetDocumentByID", {Str(id.c_str())});
    EXPECT_EQ(gone.v.obj.handle, nullptr) << "a deleted note gives Nothing";
}

// The user interface's note, handed to the library as a document.
struct Interface {
    ObjextUICallback record{&Interface::Changed, 0};
    // The callback is a plain function pointer without an object, so the count is static. It is
    // shared by all users of the struct and has to be set to 0 before a test counts.
    static int changes;
    static void __stdcall Changed(ObjextUICallback*) { changes++; }
};
int Interface::changes = 0;

TEST_F(Document, AUserInterfaceDocumentWrapsItsNoteAndReportsChanges)
{
    // The test opens the file itself, beside db_, since the note has to belong to the caller and
    // not to the library.
    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("docs.qsf", &db), 0);
    NoteHandle note = 0;
    ASSERT_EQ(QSFNoteCreate(db, &note), 0);
    Interface ui;
    Interface::changes = 0;
    void* object = nullptr;
    RVsValue doc = Wrap(note, &ui.record, &object);
    ASSERT_NE(object, nullptr);

    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("typed in the form")});
    // Only a lower bound is checked, as one replace may report more than one change.
    EXPECT_GE(Interface::changes, 1) << "the user interface hears of the change";
    char subject[64] = "";
    // Read from the note handle before any save, so the text can only be there if the document
    // writes into that same note.
    QSFItemGetText(note, "Subject", subject, sizeof subject);
    EXPECT_STREQ(subject, "typed in the form") << "the same note";
    // Deleting and encrypting are refused for such a document, each with its own number, while
    // saving it below is allowed.
    EXPECT_EQ(Call(doc, "Remove", {RVEInteger(1)}).v.i, 0);
    EXPECT_EQ(LastError().number, 4241);
    Call(doc, "Encrypt");
    EXPECT_EQ(LastError().number, 4242);
    EXPECT_NE(Call(doc, "Save", {RVEInteger(1), RVEInteger(0)}).v.i, 0) << LastError().text;

    // The library lets go of the document before the note is closed. A close that succeeds shows
    // that the handle had been left open.
    EXPECT_EQ(RVELibraryMessage(engine_, "objext.dll", RVXMSG_DESTROYUIDOCUMENT, (uintptr_t)object, 0, nullptr), 0);
    EXPECT_EQ(QSFNoteClose(note), 0) << "the note stays the user interface's";
    RVERelease(engine_, &doc);
    QSFDbClose(db);

    ObjextDocObjectMsg none = {0, nullptr, note, nullptr, nullptr};
    // The result starts as a pointer that is not null, so the null found below must have been
    // written by the library.
    object = &none;
    RVELibraryMessage(engine_, "objext.dll", RVXMSG_CREATEDOCOBJECT, (uintptr_t)&none, (uintptr_t)&object, nullptr);
    EXPECT_EQ(object, nullptr) << "no database object, no document";
}

TEST_F(Document, RichTextThatCannotBeWrittenFailsTheSave)
{
    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("docs.qsf", &db), 0);
    NoteHandle note = 0;
    ASSERT_EQ(QSFNoteCreate(db, &note), 0);
    // A note so full that one more item finds no room once "Body" is made.
    while (QSFItemAppend(note, 0, "F", 1, OMBRA_TYPE_TEXT, "x", 1) == 0) {
    }
    BLOCKID first{};
    // The loop has filled the note with items "F". Removing one of them frees room for one small
    // item, which "Body" takes up when it is made, so nothing is left for its text.
    ASSERT_EQ(QSFItemInfo(note, "F", 1, &first, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(QSFItemDelete(first), 0);
    void* object = nullptr;
    RVsValue doc = Wrap(note, nullptr, &object);
    ASSERT_NE(object, nullptr);
    RVsValue body = New("OmbraRichTextItem", {doc, Str("Body")});
    Call(body, "AppendText", {Str("never stored")});
    // AppendText only keeps the text pending. The lack of room comes to light when Save writes it
    // out.
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Call(doc, "Save", {RVEInteger(1), RVEInteger(0)}).v.i, 0) << "the pending text is lost";
    EXPECT_EQ(LastError().text, "Insufficient memory (Body)");
    RVERelease(engine_, &doc);  // the document owns the note it was given without a user interface
    // The file is closed last, after the release above has given up the document and with it the
    // note.
    QSFDbClose(db);
}

}  // namespace
}  // namespace objext_test
