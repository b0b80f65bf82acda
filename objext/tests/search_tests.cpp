// Database searches: formula searches, the full-text index and full-text
// searches into collections, and the database's list of views.
#include "objext_fixture.h"

#include "corelib.h"
#include "qsfgen.h"

namespace objext_test {
namespace {

// Builds a small database from text and runs formula and full-text searches on it through the
// script engine. The fixture makes the session, the file and the database object afresh for each
// test, so a test starts with three documents and no full-text index. Tests that expect full-text
// hits must therefore call UpdateFTIndex with 1 before FTSearch. Walk turns a collection into its
// subjects in collection order, so one comparison checks both which documents were found and how
// they are ranked.
const char kLibrary[] = R"(
title Library
document
  Form = "Book"
  Subject = "Gardening with apple trees"
  Year = 1990
document
  Form = "Book"
  Subject = "Apple cider and apple pie"
  Year = 2005
document
  Form = "Review"
  Subject = "On pears"
  Year = 2010
view Books
  select Form = "Book"
  column Subject | Subject | sorted
view Reviews
  select Form = "Review"
)";

class Search : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        std::string error;
        ASSERT_TRUE(qsfgen::Make("library.qsf", kLibrary, &error)) << error;
        db_ = New("OmbraDatabase", {Str(""), Str("library.qsf")});
    }
    // Answers "<Nothing>" for a null handle or a value that is no object, so a test can compare
    // the end of a walk as plain text without calling a method on no object.
    std::string Subject(const RVsValue& document)
    {
        if (document.type != RVTYPE_OBJECT || !document.v.obj.handle)
            return "<Nothing>";
        return Text(Get(Call(document, "GetFirstItem", {Str("Subject")}), "Text"));
    }
    std::vector<std::string> Walk(const RVsValue& collection)
    {
        std::vector<std::string> subjects;
        // Each step hands the current document back to the collection, and the first null handle
        // ends the loop.
        for (RVsValue doc = Call(collection, "GetFirstDocument"); doc.v.obj.handle;
             doc = Call(collection, "GetNextDocument", {doc}))
            subjects.push_back(Subject(doc));
        return subjects;
    }
    RVsValue session_, db_;
};

TEST_F(Search, FormulaSearchCollectsTheSelectedDocuments)
{
    // Both conditions must hold: the books are of 1990 and 2005, and the 2010 document is a
    // Review, so one document remains. The Empty time and the maximum 0 set no limits.
    RVsValue found = Call(db_, "Search", {Str("Form = \"Book\" & Year > 2000"), RVEEmpty(), RVEInteger(0)});
    ASSERT_NE(found.v.obj.handle, nullptr) << LastError().text;
    EXPECT_EQ(Get(found, "Count").v.l, 1);
    EXPECT_EQ(Text(Get(found, "Query")), "Form = \"Book\" & Year > 2000");
    EXPECT_EQ(Get(found, "IsSorted").v.i, 0);
    EXPECT_EQ(Walk(found), (std::vector<std::string>{"Apple cider and apple pie"}));

    EXPECT_EQ(Get(Call(db_, "Search", {Str("@All"), RVEEmpty(), RVEInteger(0)}), "Count").v.l, 3);
    // A maximum of 2 keeps the first two documents in the order they were created.
    RVsValue two = Call(db_, "Search", {Str("@All"), RVEEmpty(), RVEInteger(2)});
    EXPECT_EQ(Get(two, "Count").v.l, 2) << "the maximum";
    EXPECT_EQ(Walk(two), (std::vector<std::string>{"Gardening with apple trees", "Apple cider and apple pie"}));
    // A valid formula that matches nothing gives an empty collection and no error, while the
    // malformed one below gives Nothing and raises an error.
    EXPECT_EQ(Get(Call(db_, "Search", {Str("Year = 1"), RVEEmpty(), RVEInteger(0)}), "Count").v.l, 0);
    EXPECT_FALSE(LastError().raised) << LastError().text;

    RVsValue bad = Call(db_, "Search", {Str("Year = "), RVEEmpty(), RVEInteger(0)});
    EXPECT_EQ(bad.v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, 4044);
    EXPECT_EQ(LastError().text, "Invalid formula (Year = )");
}

TEST_F(Search, FormulaSearchSinceATimeTakesOnlyLaterChanges)
{
    // The time must be taken after SetUp made the file and before the save below, so that one
    // document counts as changed since then.
    RVsValue since = New("OmbraDateTime", {Str("")});
    Call(since, "SetNow");
    RVsValue later = Call(Get(db_, "AllDocuments"), "GetFirstDocument");
    Call(later, "ReplaceItemValue", {Str("Year"), RVEDouble(1991)});
    ASSERT_NE(Call(later, "Save", {RVEInteger(1), RVEInteger(0)}).v.i, 0) << LastError().text;

    RVsValue changed = Call(db_, "Search", {Str("@All"), since, RVEInteger(0)});
    ASSERT_NE(changed.v.obj.handle, nullptr) << LastError().text;
    EXPECT_EQ(Walk(changed), (std::vector<std::string>{"Gardening with apple trees"}));
    // The formula and the time must both be met. The changed document now has the year 1991, so it
    // passes here; those of 2005 and 2010 would pass the next formula but were not changed.
    EXPECT_EQ(Get(Call(db_, "Search", {Str("Year < 2000"), since, RVEInteger(0)}), "Count").v.l, 1);
    EXPECT_EQ(Get(Call(db_, "Search", {Str("Year > 2000"), since, RVEInteger(0)}), "Count").v.l, 0);

    RVsValue unset = New("OmbraDateTime", {Str("")});
    EXPECT_EQ(Get(Call(db_, "Search", {Str("@All"), unset, RVEInteger(0)}), "Count").v.l, 3)
        << "a time never set is no limit";
}

TEST_F(Search, FullTextSearchNeedsAnIndexAndRanksItsHits)
{
    EXPECT_EQ(Get(db_, "IsFTIndexed").v.i, 0);
    RVsValue none = Call(db_, "FTSearch", {Str("apple"), RVEInteger(0)});
    EXPECT_EQ(none.v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, 4040);
    EXPECT_EQ(LastError().text, "Database library.qsf has no full text index");

    Call(db_, "UpdateFTIndex", {RVEInteger(0)});
    EXPECT_EQ(Get(db_, "IsFTIndexed").v.i, 0) << "without create nothing is indexed";
    Call(db_, "UpdateFTIndex", {RVEInteger(1)});
    EXPECT_NE(Get(db_, "IsFTIndexed").v.i, 0);
    // LastIndexed is a date counted in days, and 40000 falls in 2009, so a date left at zero would
    // fail here.
    EXPECT_GT(Get(db_, "LastIndexed").v.d, 40000.0);

    RVsValue hits = Call(db_, "FTSearch", {Str("apple"), RVEInteger(0)});
    ASSERT_NE(hits.v.obj.handle, nullptr) << LastError().text;
    EXPECT_EQ(Get(hits, "Count").v.l, 2);
    // Full-text hits come ranked and report themselves sorted, unlike the formula search, which
    // answered 0.
    EXPECT_NE(Get(hits, "IsSorted").v.i, 0);
    EXPECT_EQ(Text(Get(hits, "Query")), "apple");
    // The cider document has the word twice, once as "Apple", and the gardening document once. The
    // ranking thus reverses the order of creation, which shows that the hits are not simply in
    // file order.
    EXPECT_EQ(Walk(hits), (std::vector<std::string>{"Apple cider and apple pie", "Gardening with apple trees"}))
        << "the most occurrences first";
    RVsValue first = Call(hits, "GetFirstDocument");
    EXPECT_EQ(Subject(Call(hits, "GetPrevDocument", {first})), "<Nothing>");
    // Positions count from 1, so 2 is the last of the two hits and 0 is no position.
    EXPECT_EQ(Subject(Call(hits, "GetNthDocument", {RVELong(2)})), "Gardening with apple trees");
    EXPECT_EQ(Subject(Call(hits, "GetNthDocument", {RVELong(0)})), "<Nothing>");
    EXPECT_EQ(Subject(Call(hits, "GetLastDocument")), "Gardening with apple trees");

    EXPECT_EQ(Get(Call(db_, "FTSearch", {Str("apple"), RVEInteger(1)}), "Count").v.l, 1) << "the maximum";
    RVsValue nothing = Call(db_, "FTSearch", {Str("plum"), RVEInteger(0)});
    EXPECT_EQ(Get(nothing, "Count").v.l, 0);
    EXPECT_EQ(Subject(Call(nothing, "GetFirstDocument")), "<Nothing>");
    EXPECT_FALSE(LastError().raised) << "no hits is no error";
}

TEST_F(Search, InterleavedWalksOfTwoCollectionsKeepTheirOwnPlaces)
{
    Call(db_, "UpdateFTIndex", {RVEInteger(1)});
    RVsValue hits = Call(db_, "FTSearch", {Str("apple"), RVEInteger(0)});
    RVsValue all = Get(db_, "AllDocuments");
    RVsValue a = Call(hits, "GetFirstDocument");  // "Apple cider", the second note
    RVsValue b = Call(all, "GetFirstDocument");   // "Gardening", the first note
    // The same document objects are shared; each collection finds its own place.
    EXPECT_EQ(Subject(Call(all, "GetNextDocument", {a})), "On pears");
    // In the hits the cider document comes first and is followed by the gardening one, while among
    // all documents it is followed by the pears.
    EXPECT_EQ(Subject(Call(hits, "GetNextDocument", {a})), "Gardening with apple trees");
    // This document was reached through the other collection but is still found among the hits,
    // where it is the last.
    EXPECT_EQ(Subject(Call(hits, "GetNextDocument", {b})), "<Nothing>");
}

TEST_F(Search, ViewsListsEveryViewOnce)
{
    RVsValue views = Get(db_, "Views");
    ASSERT_EQ(views.type, RVTYPE_ARRAY | RVTYPE_OBJECT) << LastError().text;
    int32_t lower = 0, upper = -1;
    ASSERT_TRUE(RVEArrayBounds(engine_, &views, &lower, &upper));
    // Counting from both bounds keeps the check free of the array's lower bound.
    EXPECT_EQ(upper - lower + 1, 2);
    RVsValue first;
    ASSERT_TRUE(RVEArrayElement(engine_, &views, lower, &first));
    EXPECT_EQ(Text(Get(first, "Name")), "Books");
    // The lower-case name finds the object that the Views array already holds, so the lookup
    // ignores case and makes no second object.
    EXPECT_EQ(Call(db_, "GetView", {Str("books")}).v.obj.handle, first.v.obj.handle) << "one object per view";
}

}  // namespace
}  // namespace objext_test
