// Documents reached through views and folders: the entry's column values,
// saves and removals through the view, and folders filled and emptied.
#include "objext_fixture.h"

#include "corelib.h"
#include "qsfgen.h"

namespace objext_test {
namespace {

// Tests documents reached through a view: the column values of their entries, saving and removing
// them, and putting them into folders. The shop has two orders and two views on them; Orders is
// sorted by subject, so Boxes comes before Crates although it was created later. Tests take
// documents from Orders and check the effect there, in Plain or in a folder. Walk follows the
// documents themselves, while ByPosition asks for one position after the other.
const char kShop[] = R"(
title Shop
document
  Form = "Order"
  Subject = "Crates"
  Count = 12
  Tags = "wood" : "large"
  Due = [2026-03-01]
document
  Form = "Order"
  Subject = "Boxes"
  Count = 3
  Tags = "card"
  Due = [2026-02-01]
view Orders
  select Form = "Order"
  column Subject | Subject | sorted
  column Count | Count
  column Tags | Tags
  column Due | Due
  column Nothing | =""
view Plain
  select Form = "Order"
)";

class ViewDocuments : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        std::string error;
        ASSERT_TRUE(qsfgen::Make("shop.qsf", kShop, &error)) << error;
        db_ = New("OmbraDatabase", {Str(""), Str("shop.qsf")});
        view_ = Call(db_, "GetView", {Str("Orders")});
        ASSERT_NE(view_.v.obj.handle, nullptr) << LastError().text;
    }
    std::string Subject(const RVsValue& document)
    {
        if (document.type != RVTYPE_OBJECT || !document.v.obj.handle)
            return "<Nothing>";
        return Text(Get(Call(document, "GetFirstItem", {Str("Subject")}), "Text"));
    }
    // Suits a view whose documents were reached through that same view, since GetNextDocument is
    // given each document back.
    std::vector<std::string> Walk(const RVsValue& view)
    {
        std::vector<std::string> subjects;
        for (RVsValue doc = Call(view, "GetFirstDocument"); doc.v.obj.handle; doc = Call(view, "GetNextDocument", {doc}))
            subjects.push_back(Subject(doc));
        return subjects;
    }
    // The subjects of a view by position (its documents may belong to another view).
    std::vector<std::string> ByPosition(const RVsValue& view)
    {
        std::vector<std::string> subjects;
        // The loop has no limit of its own: the first position without a document ends it.
        // Positions count from 1, and no document is passed back, so it does not matter which view
        // a document belongs to.
        for (int32_t n = 1;; n++) {
            RVsValue doc = Call(view, "GetNthDocument", {RVELong(n)});
            if (!doc.v.obj.handle)
                return subjects;
            subjects.push_back(Subject(doc));
        }
    }
    RVsValue Element(const RVsValue& array, int32_t index)
    {
        // Starts as Empty, so a failed read is reported with its index and the caller still gets a
        // defined value.
        RVsValue element = RVEEmpty();
        EXPECT_TRUE(RVEArrayElement(engine_, &array, index, &element)) << index;
        return element;
    }
    RVsValue session_, db_, view_;
};

TEST_F(ViewDocuments, ColumnValuesAreTheViewEntrysValues)
{
    RVsValue boxes = Call(view_, "GetFirstDocument");
    ASSERT_EQ(Subject(boxes), "Boxes");
    RVsValue values = Get(boxes, "ColumnValues");
    // Starting at -1 makes the lower bound 0 a proof that the call filled it in.
    int32_t lower = -1, upper = -1;
    ASSERT_TRUE(RVEArrayBounds(engine_, &values, &lower, &upper));
    EXPECT_EQ(lower, 0);
    // Five columns with a lower bound of 0 end at 4.
    EXPECT_EQ(upper, 4) << "one value per column";
    EXPECT_EQ(Text(Element(values, 0)), "Boxes");
    RVsValue count = Element(values, 1);
    EXPECT_EQ(RVEBaseType(&count), RVTYPE_DOUBLE);
    EXPECT_EQ(count.v.d, 3.0);
    RVsValue tags = Element(values, 2);
    EXPECT_EQ(Text(tags), "card") << "a one-entry text is a String";
    RVsValue due = Element(values, 3);
    // The first ten characters are the date; the time of day is left out of the comparison.
    EXPECT_EQ(DateText(due).substr(0, 10), "2026-02-01");
    RVsValue nothing = Element(values, 4);
    EXPECT_EQ(RVEBaseType(&nothing), RVTYPE_EMPTY) << "a value of its type word only";

    RVsValue crates = Call(view_, "GetNextDocument", {boxes});
    // Crates has two tags, so its third column value is itself an array, where Boxes with a single
    // tag gave a plain String.
    RVsValue list = Element(Get(crates, "ColumnValues"), 2);
    ASSERT_TRUE(RVEArrayBounds(engine_, &list, &lower, &upper)) << "a text list is an array of Strings";
    EXPECT_EQ(upper - lower, 1);
    EXPECT_EQ(Text(Element(list, 0)), "wood");
    EXPECT_EQ(Text(Element(list, 1)), "large");

    RVsValue none = Get(New("OmbraDocument", {db_}), "ColumnValues");
    EXPECT_EQ(RVEBaseType(&none), RVTYPE_EMPTY) << "a document of no view entry";
}

TEST_F(ViewDocuments, SavesAndRemovalsGoThroughTheView)
{
    RVsValue boxes = Call(view_, "GetFirstDocument");
    // The new subject sorts behind "Crates", so the walk below shows that the save also moved the
    // view's entry.
    Call(boxes, "ReplaceItemValue", {Str("Subject"), Str("Zinc boxes")});
    EXPECT_NE(Call(boxes, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0) << LastError().text;
    EXPECT_EQ(Walk(view_), (std::vector<std::string>{"Crates", "Zinc boxes"}));
    RVsValue crates = Call(view_, "GetFirstDocument");
    EXPECT_NE(Call(crates, "Remove", {RVEInteger(0)}).v.i, 0) << LastError().text;
    EXPECT_EQ(Walk(view_), (std::vector<std::string>{"Zinc boxes"}));
    // Plain selects the same documents independently of Orders. Had the removal touched the entry
    // in Orders alone, two documents would still be here.
    EXPECT_EQ(Walk(Call(db_, "GetView", {Str("Plain")})).size(), 1u) << "gone from the database";
}

TEST_F(ViewDocuments, FoldersHoldTheDocumentsPutInThem)
{
    RVsValue boxes = Call(view_, "GetFirstDocument");
    RVsValue crates = Call(view_, "GetNextDocument", {boxes});
    // Crates goes in first, against the order of the Orders view, so the check below shows that
    // the folder keeps the order in which it was filled.
    Call(crates, "PutInFolder", {Str("Urgent")});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    // The other spelling must find the folder just made instead of making a second one.
    Call(boxes, "PutInFolder", {Str("urgent")});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    RVsValue urgent = Call(db_, "GetView", {Str("Urgent")});
    ASSERT_NE(urgent.v.obj.handle, nullptr) << "the folder was made: " << LastError().text;
    EXPECT_EQ(ByPosition(urgent), (std::vector<std::string>{"Crates", "Boxes"}));

    Call(crates, "RemoveFromFolder", {Str("Urgent")});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    // The folder object was fetched before the removal and still shows the change.
    EXPECT_EQ(ByPosition(urgent), (std::vector<std::string>{"Boxes"}));
    EXPECT_EQ(Walk(view_).size(), 2u) << "the documents themselves stay";

    // Taking a document out of a folder that does not exist makes no folder.
    Call(boxes, "RemoveFromFolder", {Str("Archive")});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Call(db_, "GetView", {Str("Archive")}).v.obj.handle, nullptr);

    // PutInFolder refuses an empty name, and also the name of an existing view that is no folder.
    Call(boxes, "PutInFolder", {Str("")});
    EXPECT_EQ(LastError().number, 4229);
    Call(boxes, "PutInFolder", {Str("Orders")});
    EXPECT_EQ(LastError().text, "The view is not a folder (Orders)");
    RVsValue fresh = New("OmbraDocument", {db_});
    Call(fresh, "PutInFolder", {Str("Urgent")});
    EXPECT_TRUE(LastError().raised) << "a document never saved";
}

}  // namespace
}  // namespace objext_test
