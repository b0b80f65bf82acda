// OmbraView: finding a view by name and walking its documents.
#include "objext_fixture.h"

#include <cstring>

#include "corelib.h"

namespace objext_test {
namespace {

// Tests finding a view by name and stepping through its documents. The setup writes the notes
// directly through the core's database calls, closes its handle, and only then opens the file
// through the script objects. The view under test is sorted by subject; a second view has no sort
// item and supplies documents of foreign origin. A walk passes each returned document back to the
// view that gave it, because the view refuses documents reached through another one.
class View : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        ASSERT_EQ(QSFDbCreate("walk.qsf", 0xFF01, FALSE), 0);
        DatabaseHandle db;
        ASSERT_EQ(QSFDbOpen("walk.qsf", &db), 0);
        // The order of creation differs from the sorted order apple, fig, pear, so a walk in file
        // order would fail.
        for (const char* subject : {"pear", "apple", "fig"})
            AddNote(db, NOTE_CLASS_DOCUMENT, {{"Form", "Fruit"}, {"Subject", subject}});
        AddNote(db, NOTE_CLASS_VIEW, {{"$TITLE", "By subject"}, {"$SortItem", "Subject"}});
        AddNote(db, NOTE_CLASS_VIEW, {{"$TITLE", "Other"}});
        QSFDbClose(db);
        db_ = New("OmbraDatabase", {Str(""), Str("walk.qsf")});
        view_ = Call(db_, "GetView", {Str("by SUBJECT")});
    }
    // Writes one note of the given class with its items as summary text. Lengths are passed
    // explicitly and leave out the terminating zero. A failed ASSERT leaves just this helper, not
    // the SetUp that called it.
    static void AddNote(DatabaseHandle db, uint16_t noteClass, std::vector<std::pair<const char*, const char*>> items)
    {
        NoteHandle note;
        ASSERT_EQ(QSFNoteCreate(db, &note), 0);
        QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
        for (const auto& item : items)
            QSFItemAppend(note, ITEM_SUMMARY, item.first, (uint16_t)std::strlen(item.first), OMBRA_TYPE_TEXT,
                          item.second, (uint32_t)std::strlen(item.second));
        ASSERT_EQ(QSFNoteUpdate(note, 0), 0);
        QSFNoteClose(note);
    }
    std::string Subject(const RVsValue& document)
    {
        if (document.type != RVTYPE_OBJECT || !document.v.obj.handle)
            return "<Nothing>";
        RVsValue item = Call(document, "GetFirstItem", {Str("Subject")});
        return Text(Get(item, "Text"));
    }
    RVsValue session_, db_, view_;
};

TEST_F(View, WalksTheDocumentsInTheViewsOrder)
{
    ASSERT_EQ(view_.type, RVTYPE_OBJECT);
    ASSERT_NE(view_.v.obj.handle, nullptr);
    // The name comes back as it was spelled in GetView, not as the stored title "By subject".
    EXPECT_EQ(Text(Get(view_, "Name")), "by SUBJECT");
    RVsValue doc = Call(view_, "GetFirstDocument");
    EXPECT_EQ(Subject(doc), "apple");
    doc = Call(view_, "GetNextDocument", {doc});
    EXPECT_EQ(Subject(doc), "fig");
    RVsValue parent = Get(doc, "ParentView");
    EXPECT_EQ(parent.v.obj.handle, view_.v.obj.handle);
    doc = Call(view_, "GetNextDocument", {doc});
    EXPECT_EQ(Subject(doc), "pear");
    EXPECT_EQ(Subject(Call(view_, "GetNextDocument", {doc})), "<Nothing>") << "past the last: Nothing, no error";
    EXPECT_FALSE(LastError().raised);
    EXPECT_EQ(Subject(Call(view_, "GetPrevDocument", {doc})), "fig");
    EXPECT_EQ(Subject(Call(view_, "GetLastDocument")), "pear");
    EXPECT_EQ(Subject(Call(view_, "GetNthDocument", {RVELong(2)})), "fig");
    EXPECT_EQ(Subject(Call(view_, "GetNthDocument", {RVELong(0)})), "<Nothing>");
    EXPECT_EQ(Subject(Call(view_, "GetNthDocument", {RVELong(9)})), "<Nothing>");
    // The ID is four 32-bit words of eight hex digits each, 32 characters in all.
    EXPECT_EQ(Text(Get(view_, "UniversalID")).size(), 32u);
}

TEST_F(View, ADocumentOfAnotherViewIsRefused)
{
    RVsValue other = Call(db_, "GetView", {Str("Other")});
    RVsValue fromOther = Call(other, "GetFirstDocument");
    ASSERT_NE(fromOther.v.obj.handle, nullptr);
    // The note itself is in both views, but this object was reached through Other, and that is
    // what the view checks.
    Call(view_, "GetNextDocument", {fromOther});
    EXPECT_EQ(LastError().text, "The Document is not in View by SUBJECT");
    EXPECT_EQ(Call(db_, "GetView", {Str("No such view")}).v.obj.handle, nullptr);
}

TEST_F(View, AWalkSeesDocumentsSavedMeanwhile)
{
    RVsValue first = Call(view_, "GetFirstDocument");
    RVsValue doc = New("OmbraDocument", {db_});
    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("banana")});
    Call(doc, "Save", {RVEInteger(0), RVEInteger(0)});
    // "banana" sorts between "apple" and "fig", so it is the next document only if the view looks
    // up its place after the save rather than in an older list.
    EXPECT_EQ(Subject(Call(view_, "GetNextDocument", {first})), "banana");
}

}  // namespace
}  // namespace objext_test
