// A categorised view: its category rows are skipped by every walk, its
// documents come in category and then sort order with the values of their
// entry's columns, and its columns describe themselves.
#include "objext_fixture.h"

#include "corelib.h"
#include "qsfgen.h"

namespace objext_test {
namespace {

// Generates a small library database from this script and checks what its categorised view hands
// to scripts. The fixture opens the database and keeps the view; Row flattens a document's column
// values into one string, so whole walks can be compared as lists. A walk passes the last document
// back in to get the next one and ends at an object with a null handle. The documents are written
// in neither category nor title order, so the expected order can only come from the view.
const char kLibrary[] = R"(
document
  Form = "Book"
  Genre = "Novels"
  Title = "The lighthouse"
  Year = 1927
document
  Form = "Book"
  Genre = "Gardening"
  Title = "The kitchen garden"
  Year = 1911
document
  Form = "Book"
  Genre = "Novels"
  Title = "A house by the sea"
  Year = 1998
document
  Form = "Book"
  Genre = "Gardening"
  Title = "Apple trees"
  Year = 2004
view By genre
  select Form = "Book"
  column Genre | Genre | category
  column Title | Title | sorted
  column Year | Year
  column Decade | =@Text(Year) | hidden
)";

class Categories : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        std::string error;
        // The file has to be generated before the database object below can open it.
        ASSERT_TRUE(qsfgen::Make("library.qsf", kLibrary, &error)) << error;
        db_ = New("OmbraDatabase", {Str(""), Str("library.qsf")});
        view_ = Call(db_, "GetView", {Str("By genre")});
        ASSERT_NE(view_.v.obj.handle, nullptr) << LastError().text;
    }
    RVsValue Element(const RVsValue& array, int32_t index)
    {
        // Starting from an empty value gives the caller something defined even when the index lies
        // outside the array.
        RVsValue element = RVEEmpty();
        RVEArrayElement(engine_, &array, index, &element);
        return element;
    }
    // "Genre | Title | Year" of a document's entry.
    std::string Row(const RVsValue& document)
    {
        if (!document.v.obj.handle)
            return "<Nothing>";
        RVsValue values = Get(document, "ColumnValues");
        // Indexes count from 0 in column order, so 2 is Year; its double is cut to a whole number,
        // which prints 2004 without decimals.
        RVsValue year = Element(values, 2);
        return Text(Element(values, 0)) + " | " + Text(Element(values, 1)) + " | " +
               std::to_string((long)year.v.d);
    }
    RVsValue session_, db_, view_;
};

TEST_F(Categories, WalksSkipTheCategoryRows)
{
    std::vector<std::string> forward;
    for (RVsValue doc = Call(view_, "GetFirstDocument"); doc.v.obj.handle; doc = Call(view_, "GetNextDocument", {doc}))
        forward.push_back(Row(doc));
    EXPECT_EQ(forward, (std::vector<std::string>{"Gardening | Apple trees | 2004", "Gardening | The kitchen garden | 1911",
                                                 "Novels | A house by the sea | 1998", "Novels | The lighthouse | 1927"}));
    std::vector<std::string> backward;
    for (RVsValue doc = Call(view_, "GetLastDocument"); doc.v.obj.handle; doc = Call(view_, "GetPrevDocument", {doc}))
        backward.push_back(Row(doc));
    // Walking back must give exactly the forward list reversed, so a category row that slipped
    // into one direction would show up.
    EXPECT_EQ(backward, (std::vector<std::string>(forward.rbegin(), forward.rend())));
    // The n-th entry of the top level is a category here: its first document comes.
    EXPECT_EQ(Row(Call(view_, "GetNthDocument", {RVELong(2)})), "Novels | A house by the sea | 1998");
    // The top level has two entries, Gardening and Novels, so 3 is already outside although the
    // view holds four documents.
    EXPECT_EQ(Row(Call(view_, "GetNthDocument", {RVELong(3)})), "<Nothing>") << "beyond the top level";
    EXPECT_FALSE(LastError().raised) << LastError().text;
}

TEST_F(Categories, ColumnsDescribeTheFormat)
{
    RVsValue columns = Get(view_, "Columns");
    int32_t lower = 0, upper = -1;
    ASSERT_TRUE(RVEArrayBounds(engine_, &columns, &lower, &upper));
    // The hidden Decade column is counted along with the three visible ones.
    ASSERT_EQ(upper - lower + 1, 4);
    struct Expected {
        const char* title;
        const char* item;
        // Genre is expected to be sorted although its script line says only category: grouping by
        // a column implies sorting on it.
        bool sorted, category, hidden;
    } expected[] = {{"Genre", "Genre", true, true, false},
                    {"Title", "Title", true, false, false},
                    {"Year", "Year", false, false, false},
                    {"Decade", nullptr, false, false, true}};
    for (int32_t i = 0; i < 4; i++) {
        // Adding the lower bound keeps the loop right whatever index the array starts at.
        RVsValue column = Element(columns, lower + i);
        EXPECT_EQ(Text(Get(column, "Title")), expected[i].title) << i;
        RVsValue item = Get(column, "ItemName");
        // A null item stands for a column computed by a formula, where the property has to be
        // Empty rather than an empty string.
        if (expected[i].item) {
            EXPECT_EQ(Text(item), expected[i].item) << i;
        } else {
            EXPECT_EQ(RVEBaseType(&item), RVTYPE_EMPTY) << "a formula column names no item";
        }
        EXPECT_EQ(Get(column, "Position").v.i, i + 1) << i;
        // The flags are compared as zero or not zero, so the test does not depend on which number
        // stands for true.
        EXPECT_EQ(Get(column, "IsSorted").v.i != 0, expected[i].sorted) << i;
        EXPECT_EQ(Get(column, "IsCategory").v.i != 0, expected[i].category) << i;
        EXPECT_EQ(Get(column, "IsHidden").v.i != 0, expected[i].hidden) << i;
    }
    // Decade is the last column, at offset 3, and its formula comes back without the equals sign
    // that introduces it in the script.
    EXPECT_EQ(Text(Get(Element(columns, lower + 3), "Formula")), "@Text(Year)");
}

}  // namespace
}  // namespace objext_test
