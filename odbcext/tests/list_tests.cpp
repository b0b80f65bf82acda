// Text lists: storing, inserting, replacing, deleting, walking and locating
// items, and growth past the first buffers.
#include "qtfixture.h"
#include "qtinternal.h"

using namespace qttest;

namespace {

// Exercises text lists through a fixture that creates an empty list in the heap of the query
// object before each test. Fill appends texts and Items reads them all back by index, so most
// tests change the list and then compare its whole content. Indexes start at 0, and a length of 0
// means the whole terminated text. Appending answers an offset or -1, while inserting and deleting
// answer the list or null.
class ListTest : public QueryTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first, because it provides the qt in which the list is
        // created.
        QueryTest::SetUp();
        list = QTListCreate(qt, 0);
        ASSERT_NE(list, nullptr);
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> out;
        // Each text is copied, so the result stays valid when a later change moves the list's
        // buffers.
        for (LONG i = 0; i < QTListCountItems(list); i++)
            out.push_back(QTListGetItemPtr(list, i));
        return out;
    }
    void Fill(std::initializer_list<const char*> items)
    {
        // Offsets start at 0, so 0 is a success and only a negative answer is a failure.
        for (const char* s : items)
            ASSERT_GE(QTListAppendItem(list, s, 0), 0);
    }
    QTLIST* list = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(ListTest, AppendStoresTextsOneAfterAnotherAndAnswersOffsets)
{
    // The answer is the offset of the stored text, terminator included: "abc" fills bytes 0 to 3,
    // so "de" starts at 4 and, taking three bytes, puts "x" at 7.
    EXPECT_EQ(QTListAppendItem(list, "abc", 0), 0);
    EXPECT_EQ(QTListAppendItem(list, "defgh", 2), 4);  // only "de" is stored
    EXPECT_EQ(QTListAppendItem(list, "x", 0), 7);
    // Before any walk the cursor stands at -1, and appending does not move it.
    EXPECT_EQ(list->cursor, -1);
    EXPECT_EQ(Items(), (Texts{"abc", "de", "x"}));
}

TEST_F(ListTest, InsertAtPositionOneAppendsAndAtZeroPrepends)
{
    Fill({"a", "b", "c"});
    // Index 1 is a special case that appends, so "d" lands after "c" and not before "b". Index 2,
    // used below, does insert before the item at that place.
    ASSERT_EQ(QTListInsertItem(list, 1, "d", 0), list);
    EXPECT_EQ(Items(), (Texts{"a", "b", "c", "d"}));
    ASSERT_EQ(QTListInsertItem(list, 0, "first", 0), list);
    ASSERT_EQ(QTListInsertItem(list, 2, "middle", 0), list);
    EXPECT_EQ(Items(), (Texts{"first", "a", "middle", "b", "c", "d"}));
}

TEST_F(ListTest, DeleteMovesLaterItemsDown)
{
    Fill({"a", "b", "new"});
    EXPECT_EQ(QTListDeleteItem(list, 3), list);  // index equal to the count: nothing
    // One past the count is refused with null, whereas the count itself is accepted and changes
    // nothing.
    EXPECT_EQ(QTListDeleteItem(list, 4), nullptr);
    EXPECT_EQ(QTListDeleteItem(list, 0), list);
    EXPECT_EQ(Items(), (Texts{"b", "new"}));
}

TEST_F(ListTest, LocateComparesWholeTextsWithoutRegardToCase)
{
    Fill({"abcd", "abc", "ABX"});
    // "abcd" comes first and begins with the same letters, but only the whole text at index 1
    // matches.
    EXPECT_EQ(QTListLocateItem(list, "ABC", 0), 1);
    EXPECT_EQ(QTListLocateItem(list, "abx", 0), 2);
    EXPECT_EQ(QTListLocateItem(list, "ab", 0), -1);
    EXPECT_EQ(QTListLocateItem(list, "ABCDE", 3), 1);  // length 3: "ABC"
}

TEST_F(ListTest, WalkingPastTheEndParksTheCursorAtTheCount)
{
    Fill({"one", "two"});
    EXPECT_EQ(QTListGetInitialize(list), 2);
    EXPECT_STREQ(QTListGetNextItemPtr(list), "one");
    EXPECT_STREQ(QTListGetNextItemPtr(list), "two");
    EXPECT_EQ(QTListGetNextItemPtr(list), nullptr);
    EXPECT_EQ(list->cursor, 2);
    // A second call at the end must not push the cursor beyond the count.
    EXPECT_EQ(QTListGetNextItemPtr(list), nullptr);
    EXPECT_EQ(list->cursor, 2);
    QTListGetInitialize(list);
    char buffer[3];
    // The answer counts the characters copied, without the terminator.
    EXPECT_EQ(QTListGetNextItem(list, buffer, sizeof(buffer)), 2);
    EXPECT_STREQ(buffer, "on");  // cut to size - 1 and terminated
    // An index out of range empties the buffer, so no text from the call before is left in it.
    EXPECT_EQ(QTListGetItem(list, 5, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ListTest, ListsGrowPastTheirFirstBuffersAndKeepEveryItem)
{
    std::string text(37, 'x');
    // The number makes every text different, which lets the search below find one exact item. With
    // terminators the texts take 39 to 42 bytes each, about 125000 in all.
    for (int i = 0; i < 3000; i++)
        ASSERT_GE(QTListAppendItem(list, (text + std::to_string(i)).c_str(), 0), 0);
    ASSERT_EQ(QTListCountItems(list), 3000);
    EXPECT_EQ(QTListGetItemPtr(list, 0), text + "0");
    EXPECT_EQ(QTListGetItemPtr(list, 2999), text + "2999");
    EXPECT_EQ(QTListLocateItem(list, (text + "1500").c_str(), 0), 1500);
}

TEST_F(ListTest, SortedInsertionKeepsInsertionOrderAndMarksTheList)
{
    ASSERT_EQ(QTListInsertSortedItem(list, "b", 0), list);
    ASSERT_EQ(QTListInsertSortedItem(list, "a", 0), list);
    // A null text is refused and leaves the two items as they were.
    EXPECT_EQ(QTListInsertSortedItem(list, nullptr, 0), nullptr);
    EXPECT_EQ(Items(), (Texts{"b", "a"}));
    EXPECT_TRUE(list->flags & 0x8000);
}

TEST_F(ListTest, FunctionsRefuseWhatIsNotAList)
{
    // A genuine area of the same heap with a valid signature, so the list functions must also look
    // at the kind of the area.
    void* text = _QTMemAlloc(qt, 64, QTK_SQL, __FILE__, __LINE__);
    QTLIST* notList = static_cast<QTLIST*>(text);
    EXPECT_EQ(QTListCountItems(notList), 0);
    EXPECT_EQ(QTListAppendItem(notList, "a", 0), -1);
    EXPECT_EQ(QTListGetItemPtr(notList, 0), nullptr);
    EXPECT_EQ(QTListLocateItem(notList, "a", 0), -1);
    EXPECT_EQ(QTListCountItems(reinterpret_cast<QTLIST*>(list->items)), 0);  // a buffer
    // Given no list, the function makes one and puts the text in it.
    QTLIST* made = QTListExtAppend(qt, nullptr, "first", 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(QTListCountItems(made), 1);
    EXPECT_EQ(QTListCopy(made), nullptr);
    EXPECT_EQ(QTListFree(made), nullptr);
}

}  // namespace
