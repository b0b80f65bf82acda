// OmbraDocument members beyond its items: responses and save conflicts,
// item arrays, copies, validation and the send options.
#include "objext_fixture.h"

#include "corelib.h"

namespace objext_test {
namespace {

// Runs each test on a members.qsf that SetUp creates with a core call before it makes the database
// object db_ on it. Saved writes a document through db_. Again reads the same note through a
// second database object, so that a test sees what was stored and not what the first document
// object still holds. Call hands back only a value, so refusals are checked through that value and
// through LastError.
class DocumentMembers : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        ASSERT_EQ(QSFDbCreate("members.qsf", 0xFF01, FALSE), 0);
        db_ = New("OmbraDatabase", {Str(""), Str("members.qsf")});
    }
    // A failed save is reported by an expectation and not an assertion, because the assertion
    // macros return without a value and cannot stand in a function that returns one. The document
    // comes back either way.
    RVsValue Saved(const char* subject)
    {
        RVsValue doc = New("OmbraDocument", {db_});
        Call(doc, "ReplaceItemValue", {Str("Subject"), Str(subject)});
        EXPECT_NE(Call(doc, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0);
        return doc;
    }
    // The same stored document through a database object of its own.
    RVsValue Again(const RVsValue& doc, const char* alias)
    {
        // db_ would give back the document object it already has, so the note is read through a
        // new object. It is made under the alias and only then opened on members.qsf. Callers that
        // need several of them pass a different alias each time.
        RVsValue other = New("OmbraDatabase", {Str("Hub"), Str(alias)});
        Call(other, "Open", {Str(""), Str("members.qsf")});
        std::string id = Text(Get(doc, "NoteID"));
        return Call(other, "GetDocumentByID", {Str(id.c_str())});
    }
    RVsValue session_, db_;
};

TEST_F(DocumentMembers, MakeResponseNamesTheParent)
{
    RVsValue parent = Saved("topic");
    RVsValue reply = New("OmbraDocument", {db_});
    // A document that is no response reads its parent as an empty string and not as an error.
    EXPECT_EQ(Text(Get(reply, "ParentDocumentUNID")), "");
    Call(reply, "MakeResponse", {parent});
    EXPECT_EQ(Text(Get(reply, "ParentDocumentUNID")), Text(Get(parent, "UniversalID")));
    EXPECT_NE(Get(reply, "IsResponse").v.i, 0);
    // An object-typed value without an object behind it is how these tests write Nothing. It
    // passes as an object argument, so MakeResponse itself has to refuse it.
    RVsValue nothing = RVEEmpty();
    nothing.type = RVTYPE_OBJECT;
    Call(reply, "MakeResponse", {nothing});
    EXPECT_EQ(LastError().number, 4187);
}

TEST_F(DocumentMembers, ASaveOverAnotherWriterIsRefusedOrStoredAsResponse)
{
    RVsValue doc = Saved("first");
    // The rival is read before either side writes again, so both start from the same stored state.
    // Its save below then leaves doc behind the file.
    RVsValue rival = Again(doc, "rival.qsf");
    Call(rival, "ReplaceItemValue", {Str("Subject"), Str("rival")});
    ASSERT_NE(Call(rival, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0);

    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("mine")});
    // The second argument of Save asks for a response on conflict. With 0 the refusal shows only
    // in the result 0 and no error is raised, so a caller that ignores the result loses the write
    // unnoticed.
    EXPECT_EQ(Call(doc, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0) << "517 without create response";
    EXPECT_FALSE(LastError().raised);
    // Taken after the refused save and before the next one, since the save as a response moves
    // this same object to another note.
    std::string storedId = Text(Get(doc, "NoteID"));
    EXPECT_NE(Call(doc, "Save", {RVEInteger(0), RVEInteger(1)}).v.i, 0);
    EXPECT_NE(Text(Get(doc, "NoteID")), storedId) << "a new note";
    EXPECT_NE(Get(doc, "IsResponse").v.i, 0);
    // The rival is the first note under another object, so its universal id is that of the
    // document doc was read from.
    EXPECT_EQ(Text(Get(doc, "ParentDocumentUNID")), Text(Get(rival, "UniversalID")));
    // Read through a further database object, which shows that the link to the parent is in the
    // file and not only in memory.
    EXPECT_NE(Call(Again(doc, "third.qsf"), "HasItem", {Str("$REF")}).v.i, 0);
}

TEST_F(DocumentMembers, ItemsListsEveryItemInStoredOrder)
{
    RVsValue doc = New("OmbraDocument", {db_});
    RVsValue first = Call(doc, "ReplaceItemValue", {Str("A"), Str("1")});
    Call(doc, "ReplaceItemValue", {Str("B"), RVEDouble(2)});
    RVsValue items = Get(doc, "Items");
    int32_t lower = -1, upper = -1;
    ASSERT_TRUE(RVEArrayBounds(engine_, &items, &lower, &upper));
    // Both bounds are inclusive. From their start values of -1 the sum would give 1, so bounds
    // left untouched could not pass for two items.
    EXPECT_EQ(upper - lower + 1, 2);
    RVsValue element = RVEEmpty();
    ASSERT_TRUE(RVEArrayElement(engine_, &items, 0, &element));
    // Handles are compared, not contents: the array must hold the very object that
    // ReplaceItemValue returned.
    EXPECT_EQ(element.v.obj.handle, first.v.obj.handle) << "an item keeps its object";
    ASSERT_TRUE(RVEArrayElement(engine_, &items, 1, &element));
    EXPECT_EQ(Text(Get(element, "Name")), "B");
}

TEST_F(DocumentMembers, CopiesOfItemsAndDocuments)
{
    RVsValue doc = Saved("copied");
    RVsValue subject = Call(doc, "GetFirstItem", {Str("Subject")});
    RVsValue copy = Call(doc, "CopyItem", {subject, Str("Title")});
    EXPECT_EQ(Text(Get(copy, "Text")), "copied");
    // An empty new name is an error here, while OmbraItem's CopyItemToDocument takes it to mean
    // the source's own name.
    Call(doc, "CopyItem", {subject, Str("")});
    EXPECT_EQ(LastError().number, 4153);

    ASSERT_EQ(QSFDbCreate("archive.qsf", 0xFF01, FALSE), 0);
    RVsValue archive = New("OmbraDatabase", {Str(""), Str("archive.qsf")});
    RVsValue archived = Call(doc, "CopyToDatabase", {archive});
    ASSERT_NE(archived.v.obj.handle, nullptr) << LastError().text;
    // GetItemValue gives an array even for a single value, so the text is fetched as element 0.
    RVsValue values = Call(archived, "GetItemValue", {Str("Subject")});
    RVsValue text = RVEEmpty();
    ASSERT_TRUE(RVEArrayElement(engine_, &values, 0, &text));
    EXPECT_EQ(Text(text), "copied");
    EXPECT_EQ(Text(Get(Get(archived, "ParentDatabase"), "FileName")), "archive.qsf");
}

TEST_F(DocumentMembers, ValidateChecksTheFormsRequiredFields)
{
    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("members.qsf", &db), 0);
    NoteHandle form = 0;
    ASSERT_EQ(QSFNoteCreate(db, &form), 0);
    // The class is passed by address and therefore needs a variable of its own.
    uint16_t formClass = NOTE_CLASS_FORM;
    QSFNoteSetInfo(form, NOTE_INFO_CLASS, &formClass);
    // The last argument is the length without the terminator: 4 for "Memo", and 7 for "Subject"
    // below.
    QSFItemSetText(form, "$TITLE", "Memo", 4);
    QSFItemSetText(form, "$Required", "Subject", 7);
    // The form has to be stored before its handles are closed, as Validate works through db_ and
    // finds only what is in the file.
    ASSERT_EQ(QSFNoteUpdate(form, 0), 0);
    QSFNoteClose(form);
    QSFDbClose(db);

    RVsValue doc = New("OmbraDocument", {db_});
    Call(doc, "ReplaceItemValue", {Str("Form"), Str("Memo")});
    // The second argument decides how a failure is told: 0 gives just the result 0, 1 raises the
    // error as well.
    EXPECT_EQ(Call(doc, "Validate", {RVEInteger(0), RVEInteger(0)}).v.i, 0);
    EXPECT_FALSE(LastError().raised);
    Call(doc, "Validate", {RVEInteger(0), RVEInteger(1)});
    EXPECT_EQ(LastError().text, "A field the form requires is empty");
    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("filled")});
    EXPECT_NE(Call(doc, "Validate", {RVEInteger(0), RVEInteger(1)}).v.i, 0);
}

TEST_F(DocumentMembers, AuthorsAreTheUsersWhoSavedTheDocument)
{
    RVsValue doc = Saved("shared");
    auto authors = [&](const RVsValue& document) {
        std::vector<std::string> names;
        RVsValue list = Get(document, "Authors");
        // With these start values the loop does not run if the bounds cannot be read, and the list
        // of names stays empty.
        int32_t lower = 0, upper = -1;
        RVEArrayBounds(engine_, &list, &lower, &upper);
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue name = RVEEmpty();
            RVEArrayElement(engine_, &list, i, &name);
            names.push_back(Text(name));
        }
        return names;
    };
    // The list then has one empty name, not zero elements.
    EXPECT_EQ(authors(New("OmbraDocument", {db_})), (std::vector<std::string>{""})) << "never saved";
    EXPECT_EQ(authors(Again(doc, "a1.qsf")), (std::vector<std::string>{"Anna Berg/Sales"}));
    Call(doc, "Save", {RVEInteger(1), RVEInteger(0)});
    EXPECT_EQ(authors(Again(doc, "a2.qsf")), (std::vector<std::string>{"Anna Berg/Sales"})) << "once for each turn";
    // From here on saves are made under the second user. The document is read again after the
    // change, so edit and save both belong to that user.
    SetEnvironment("UserName", "Bo Ek/Sales");
    RVsValue edited = Again(doc, "a3.qsf");
    Call(edited, "ReplaceItemValue", {Str("Subject"), Str("shared, edited")});
    Call(edited, "Save", {RVEInteger(1), RVEInteger(0)});
    // The names stand in the order in which the users saved.
    EXPECT_EQ(authors(Again(doc, "a4.qsf")), (std::vector<std::string>{"Anna Berg/Sales", "Bo Ek/Sales"}));
}

TEST_F(DocumentMembers, SendOptionsKeysAndTimes)
{
    RVsValue doc = Saved("options");
    const char* options[] = {"EncryptOnSend", "SignOnSend", "SaveMessageOnSend"};
    for (const char* option : options) {
        EXPECT_EQ(Get(doc, option).v.i, 0) << option;
        Set(doc, option, RVEBoolean(1));
        EXPECT_NE(Get(doc, option).v.i, 0) << option;
    }
    RVsValue keys = Get(doc, "EncryptionKeys");
    RVsValue key = RVEEmpty();
    ASSERT_TRUE(RVEArrayElement(engine_, &keys, 0, &key));
    EXPECT_EQ(Text(key), "") << "no keys read as one empty string";
    // A single string is accepted for the list, and it reads back as an array with that one
    // element.
    Set(doc, "EncryptionKeys", Str("Project"));
    keys = Get(doc, "EncryptionKeys");
    ASSERT_TRUE(RVEArrayElement(engine_, &keys, 0, &key));
    EXPECT_EQ(Text(key), "Project");
    RVsValue accessed = Get(doc, "LastAccessed");
    EXPECT_EQ(RVEBaseType(&accessed), RVTYPE_DATE);
    EXPECT_EQ(Get(doc, "HasEmbedded").v.i, 0);
    RVsValue columns = Get(doc, "ColumnValues");
    EXPECT_EQ(RVEBaseType(&columns), RVTYPE_EMPTY);
}

}  // namespace
}  // namespace objext_test
