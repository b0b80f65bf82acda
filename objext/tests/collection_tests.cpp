// OmbraDocumentCollection through the database's AllDocuments: walking in
// note-id order, counting, documents added and removed, refused arguments.
#include "objext_fixture.h"

#include <cstring>

#include "corelib.h"

namespace objext_test {
namespace {

// Creates a database with three documents and a view note through the core calls, then examines
// the document collection that scripts get from it. The fixture keeps one collection, all_, read
// before any test changes the database, so later additions and removals can be compared with
// freshly read ones. SubjectOf turns a document into its subject, or a marker for Nothing, which
// lets walks and lookups be checked as plain strings. Walks pass the current document back in, and
// a null handle ends them.
class Collection : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        ASSERT_EQ(QSFDbCreate("coll.qsf", 0xFF01, FALSE), 0);
        DatabaseHandle db;
        ASSERT_EQ(QSFDbOpen("coll.qsf", &db), 0);
        // A view note between the documents: the collection holds documents only.
        AddNote(db, NOTE_CLASS_DOCUMENT, "one");
        AddNote(db, NOTE_CLASS_VIEW, "a view");
        AddNote(db, NOTE_CLASS_DOCUMENT, "two");
        AddNote(db, NOTE_CLASS_DOCUMENT, "three");
        // The handle used for setup is closed first; from here on the tests reach the file through
        // the script object.
        QSFDbClose(db);
        db_ = New("OmbraDatabase", {Str(""), Str("coll.qsf")});
        // This collection is a snapshot: the tests that save a fourth document rely on it still
        // holding three.
        all_ = Get(db_, "AllDocuments");
    }
    // It returns void because the fatal assertions inside can only leave such a function. The
    // class and the subject are set before the update, which is what writes the note, and the
    // length passed leaves out the terminating zero.
    static void AddNote(DatabaseHandle db, uint16_t noteClass, const char* subject)
    {
        NoteHandle note;
        ASSERT_EQ(QSFNoteCreate(db, &note), 0);
        QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
        QSFItemAppend(note, ITEM_SUMMARY, "Subject", 7, OMBRA_TYPE_TEXT, subject, (uint32_t)std::strlen(subject));
        ASSERT_EQ(QSFNoteUpdate(note, 0), 0);
        QSFNoteClose(note);
    }
    std::string SubjectOf(const RVsValue& document)
    {
        // Both the type and the handle are tested, since Nothing can arrive as an object value
        // with a null handle.
        if (document.type != RVTYPE_OBJECT || !document.v.obj.handle)
            return "<Nothing>";
        return Text(Get(Call(document, "GetFirstItem", {Str("Subject")}), "Text"));
    }
    int32_t Count(const RVsValue& collection) { return Get(collection, "Count").v.l; }
    RVsValue session_, db_, all_;
};

TEST_F(Collection, WalksEveryDocumentOnceInBothDirections)
{
    ASSERT_EQ(all_.type, RVTYPE_OBJECT) << LastError().text;
    ASSERT_NE(all_.v.obj.handle, nullptr);
    // The file holds four notes, but the view note is not counted.
    EXPECT_EQ(Count(all_), 3);
    RVsValue sorted = Get(all_, "IsSorted");
    EXPECT_EQ(sorted.type, RVTYPE_BOOLEAN);
    EXPECT_EQ(sorted.v.i, 0);
    EXPECT_EQ(Text(Get(all_, "Query")), "");
    // The parent is the very object the collection came from, not a second one over the same file.
    EXPECT_EQ(Get(all_, "Parent").v.obj.handle, db_.v.obj.handle);

    std::vector<std::string> forward;
    for (RVsValue doc = Call(all_, "GetFirstDocument"); doc.v.obj.handle; doc = Call(all_, "GetNextDocument", {doc}))
        forward.push_back(SubjectOf(doc));
    // The order is that in which SetUp wrote the notes.
    EXPECT_EQ(forward, (std::vector<std::string>{"one", "two", "three"}));
    std::vector<std::string> backward;
    for (RVsValue doc = Call(all_, "GetLastDocument"); doc.v.obj.handle; doc = Call(all_, "GetPrevDocument", {doc}))
        backward.push_back(SubjectOf(doc));
    EXPECT_EQ(backward, (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_FALSE(LastError().raised) << LastError().text;
}

TEST_F(Collection, NthCountsFromOneAndAnswersNothingOutside)
{
    // Positions 1 to 3 hit the documents; 0, 4 and -1 test just past both ends and below zero.
    const struct {
        int32_t n;
        const char* subject;
    } cases[] = {{1, "one"}, {2, "two"}, {3, "three"}, {0, "<Nothing>"}, {4, "<Nothing>"}, {-1, "<Nothing>"}};
    for (const auto& c : cases)
        EXPECT_EQ(SubjectOf(Call(all_, "GetNthDocument", {RVELong(c.n)})), c.subject) << "n = " << c.n;
    EXPECT_FALSE(LastError().raised) << "out of range is Nothing, not an error";
}

TEST_F(Collection, ADocumentIsReusedAndWalksFromItsOwnPosition)
{
    RVsValue second = Call(all_, "GetNthDocument", {RVELong(2)});
    EXPECT_EQ(Call(all_, "GetNthDocument", {RVELong(2)}).v.obj.handle, second.v.obj.handle)
        << "one object per document";
    // A document last returned by a larger collection still walks from
    // where it stands in this one.
    RVsValue added = New("OmbraDocument", {db_});
    Call(added, "ReplaceItemValue", {Str("Subject"), Str("four")});
    // Saving puts the new document into the database, so the collection read next has four entries
    // while all_ keeps its three.
    Call(added, "Save", {RVEInteger(0), RVEInteger(0)});
    RVsValue larger = Get(db_, "AllDocuments");
    RVsValue third = Call(larger, "GetNthDocument", {RVELong(3)});
    RVsValue fourth = Call(larger, "GetLastDocument");
    // The third document was fetched through the larger collection but is the last one in all_, so
    // two comes before it and nothing after it.
    EXPECT_EQ(SubjectOf(Call(all_, "GetPrevDocument", {third})), "two");
    EXPECT_EQ(SubjectOf(Call(all_, "GetNextDocument", {third})), "<Nothing>");
    // The fourth document is not in all_ at all. Walking back from it still lands on three, the
    // nearest entry before the place it would take.
    EXPECT_EQ(SubjectOf(Call(all_, "GetPrevDocument", {fourth})), "three") << "a document outside the collection";
    EXPECT_EQ(SubjectOf(Call(all_, "GetNextDocument", {Call(all_, "GetFirstDocument")})), "two");
    EXPECT_EQ(SubjectOf(Call(all_, "GetPrevDocument", {Call(all_, "GetFirstDocument")})), "<Nothing>");
}

TEST_F(Collection, AddedAndRemovedDocumentsShowInTheNextCollection)
{
    RVsValue added = New("OmbraDocument", {db_});
    Call(added, "ReplaceItemValue", {Str("Subject"), Str("four")});
    Call(added, "Save", {RVEInteger(0), RVEInteger(0)});
    EXPECT_EQ(Count(all_), 3) << "a collection is read once";
    // The property has to be asked again to see the saved document; the collection already in hand
    // does not grow.
    RVsValue more = Get(db_, "AllDocuments");
    EXPECT_EQ(Count(more), 4);
    EXPECT_EQ(SubjectOf(Call(more, "GetLastDocument")), "four");

    RVsValue first = Call(more, "GetFirstDocument");
    // A result other than zero reports that the document was removed.
    EXPECT_NE(Call(first, "Remove", {RVEInteger(1)}).v.i, 0);
    RVsValue fewer = Get(db_, "AllDocuments");
    // Four less the removed one gives three, with two now in front.
    EXPECT_EQ(Count(fewer), 3);
    EXPECT_EQ(SubjectOf(Call(fewer, "GetFirstDocument")), "two");
}

TEST_F(Collection, AnEmptyDatabaseGivesAnEmptyCollection)
{
    ASSERT_EQ(QSFDbCreate("empty.qsf", 0xFF01, FALSE), 0);
    RVsValue empty = Get(New("OmbraDatabase", {Str(""), Str("empty.qsf")}), "AllDocuments");
    // An empty database still gives a real collection object; only its lookups answer Nothing.
    ASSERT_NE(empty.v.obj.handle, nullptr);
    EXPECT_EQ(Count(empty), 0);
    EXPECT_EQ(SubjectOf(Call(empty, "GetFirstDocument")), "<Nothing>");
    EXPECT_EQ(SubjectOf(Call(empty, "GetLastDocument")), "<Nothing>");
    EXPECT_EQ(SubjectOf(Call(empty, "GetNthDocument", {RVELong(1)})), "<Nothing>");
    EXPECT_FALSE(LastError().raised) << LastError().text;
}

TEST_F(Collection, ErrorsAreRaised)
{
    // A walk from something that is not a document.
    Call(all_, "GetNextDocument", {db_});
    EXPECT_EQ(LastError().text, "Function requires a valid ADT argument");
    // A database that is not open has no collection.
    RVsValue closed = New("OmbraDatabase", {Str(""), Str("missing.qsf")});
    EXPECT_EQ(Get(closed, "AllDocuments").v.obj.handle, nullptr);
    EXPECT_EQ(LastError().text, "Database missing.qsf has not been opened yet");
    // Nothing else makes a collection.
    RVsValue made = New("OmbraDocumentCollection");
    EXPECT_EQ(made.v.obj.handle, nullptr);
}

}  // namespace
}  // namespace objext_test
