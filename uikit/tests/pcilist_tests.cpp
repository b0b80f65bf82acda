// Caller-filled item lists: values given by default, order (sorted and not), the
// cursor, and entry texts handed back in the caller's character set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "facet.h"
#include "pcilist.h"

namespace {

// A connection of character set `set` whose record is current, with one list.
class ListTest : public ::testing::Test {
protected:
    // The record is made current before the list is created. The flags choose sorting and multiple
    // selection, and can be given only here, so a test that needs others calls Reopen.
    void Open(int set, unsigned short flags) {
        connection = KELDConnect(1, nullptr, set);
        ASSERT_NE(connection, nullptr);
        connection->SetContext();
        list = connection->CreateList(flags);
        ASSERT_NE(list, nullptr);
    }
    void SetUp() override { Open(0, 0); }
    void TearDown() override {
        // A list does not go with its connection, so it is destroyed on its own, and first, while
        // the connection it takes its character set from still exists.
        FCDestroyItemList(list);
        connection->Disconnect();
    }
    // The entries' texts (set 0) in list order.
    std::vector<std::string> Texts() {
        // Moves the list's cursor and leaves it with no current entry, so a test that needs one
        // must set it again afterwards. The loop assigns current itself because Next() stays on
        // the last entry and would never end the walk.
        std::vector<std::string> out;
        for (list->First(); list->Current(); list->current = list->current->next) {
            char buf[64];
            // Set anew for each entry, since GetItemText replaces the room with the length of the
            // text.
            unsigned short size = sizeof buf;
            EXPECT_EQ(list->GetItemText(buf, &size), KELD_OK);
            out.push_back(buf);
        }
        return out;
    }
    // Follows the links and leaves the cursor alone, so the current entry can still be checked
    // afterwards. It reads no text and so works in any character set.
    std::vector<long> Values() {
        std::vector<long> out;
        for (PCIListItem* e = list->first; e; e = e->next) out.push_back(static_cast<FCItem*>(e)->GetValue());
        return out;
    }
    // SetUp has already opened a list of set 0 without flags; that one is released before list and
    // connection are overwritten.
    void Reopen(int set, unsigned short flags) {
        TearDown();
        Open(set, flags);
    }

    iKELDConnection* connection = nullptr;
    iPCIList* list = nullptr;
};

TEST_F(ListTest, AppendedEntriesCountOnFromTheCurrentValue) {
    EXPECT_EQ(list->AddItem("a", 0, PCIA_CONVERT), KELD_OK);
    EXPECT_EQ(list->AddItem("b", 0, PCIA_CONVERT), KELD_OK);
    EXPECT_EQ(list->AddItem("c", 10, PCIA_CONVERT), KELD_OK);
    EXPECT_EQ(list->AddItem("d", 0, PCIA_CONVERT), KELD_OK);
    // A value of 0 asks for a default: 0 in the empty list, then one above the current entry. So
    // "b" gets 0 + 1 = 1, "c" keeps its 10 and "d" gets 10 + 1 = 11.
    EXPECT_EQ(Values(), (std::vector<long>{0, 1, 10, 11}));
    unsigned short at = 99;
    EXPECT_EQ(list->GetCurrent(&at), KELD_OK);
    EXPECT_EQ(at, 3);  // the newest entry is current
    EXPECT_EQ(list->AddItem(nullptr, 0, 0), KELD_NOTEXT);
    // The refused entry without a text was not counted.
    EXPECT_EQ(list->count, 4u);
}

TEST_F(ListTest, FrontFlagAndSelectedFlag) {
    list->AddItem("b", 1, PCIA_CONVERT);
    list->AddItem("a", 2, PCIA_CONVERT | PCIA_FRONT | PCIA_SELECTED);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b"}));
    // Texts() has left no current entry, so the cursor goes back to "a" before its state is read.
    list->First();
    EXPECT_TRUE(list->ItemIsSelected());
    list->Next();
    EXPECT_FALSE(list->ItemIsSelected());
}

TEST_F(ListTest, InsertAtIndexGoesAfterThatEntryAndChecksTheIndex) {
    list->AddItem(0, "a", 0, PCIA_CONVERT);  // only entry of an empty list
    list->AddItem(1, "c", 0, PCIA_CONVERT);  // index == count appends
    list->AddItem(0, "b", 0, PCIA_CONVERT);  // after entry 0
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b", "c"}));
    // In order of adding, "a" found 0 entries, "c" found 1 and "b" found 2. Read in list order a,
    // b, c that gives 0, 2, 1. This differs from appending without an index, where the default
    // follows the current entry's value.
    EXPECT_EQ(Values(), (std::vector<long>{0, 2, 1}));  // value 0 becomes the count before
    // With three entries, index 3 would still append; 4 is the first one refused.
    EXPECT_EQ(list->AddItem(4, "x", 0, PCIA_CONVERT), KELD_NOELEMENT);
    EXPECT_EQ(list->AddItem(0, nullptr, 0, 0), KELD_NOTEXT);
    EXPECT_EQ(list->count, 3u);
}

TEST_F(ListTest, SortedListsPlaceEntriesBySort) {
    struct Case {
        unsigned short flags;
        std::vector<std::string> expected;
    } cases[] = {
        {PCIL_ASCENDING, {"a", "b", "c"}},
        {PCIL_DESCENDING, {"c", "b", "a"}},
        {0, {"c", "a", "b"}},
    };
    for (const Case& k : cases) {
        Reopen(0, k.flags);
        // Added in an order that is neither ascending nor descending, so each of the three
        // expected results differs from the others.
        for (const char* t : {"c", "a", "b"}) list->AddItem(t, 0, PCIA_CONVERT);
        EXPECT_EQ(Texts(), k.expected) << "flags " << k.flags;
    }
}

TEST_F(ListTest, SortSwitches) {
    unsigned short order = 99;
    char on = 9;
    // No order has been chosen yet, so switching sorting on picks ascending.
    list->SetSort(1);
    list->GetSortOrder(&order);
    EXPECT_EQ(order, PCIL_ASCENDING);
    list->SetSort(0);
    list->GetSort(&on);
    EXPECT_EQ(on, 0);
    list->SetSortOrder(PCIL_DESCENDING);
    list->SetSort(1);  // descending already set: stays descending
    list->GetSortOrder(&order);
    EXPECT_EQ(order, PCIL_DESCENDING);
    list->GetSort(&on);
    EXPECT_EQ(on, 1);
    EXPECT_FALSE(list->IsMultipleSel());
}

TEST_F(ListTest, CursorStaysWhereItCannotMove) {
    unsigned short at = 7;
    // The 7 put in at must be replaced by 0 even though the call reports no current entry.
    EXPECT_EQ(list->GetCurrent(&at), KELD_NOCURRENT);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(list->SetCurrent(0), KELD_NOELEMENT);  // empty list
    EXPECT_EQ(list->Next(), KELD_NOCURRENT);
    // Each added entry becomes the current one, which leaves the cursor on "c" at index 2.
    for (const char* t : {"a", "b", "c"}) list->AddItem(t, 0, PCIA_CONVERT);
    EXPECT_EQ(list->Next(), KELD_NOCURRENT);  // on the last entry
    list->GetCurrent(&at);
    EXPECT_EQ(at, 2);
    list->First();
    EXPECT_EQ(list->Prev(), KELD_NOCURRENT);
    EXPECT_EQ(list->SetCurrent(1), KELD_OK);
    long value = -1;
    list->GetItemValue(&value);
    EXPECT_EQ(value, 1);
    // One above the count is refused and leaves the cursor alone, while the count itself is
    // accepted below and clears it.
    EXPECT_EQ(list->SetCurrent(4), KELD_NOELEMENT);
    EXPECT_EQ(list->SetCurrent(3), KELD_OK);  // the count: no current entry
    EXPECT_EQ(list->GetCurrent(&at), KELD_NOCURRENT);
    EXPECT_EQ(at, 0);
    // Without a current entry the readers give neutral answers, 0 and false, instead of failing.
    list->GetItemValue(&value);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(list->ItemIsSelected());
    EXPECT_EQ(list->SetItemText("z"), KELD_OK);  // nothing to change
}

TEST_F(ListTest, RemovingTheCurrentEntryMovesTheCursorOn) {
    for (const char* t : {"a", "b", "c"}) list->AddItem(t, 0, PCIA_CONVERT);
    list->SetCurrent(1);
    // "c" moves up to index 1 and becomes current, which its value 2 shows.
    EXPECT_EQ(list->RemoveItem(1), KELD_OK);
    long value = -1;
    list->GetItemValue(&value);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(list->RemoveItem(1), KELD_OK);  // the last: no current entry after
    unsigned short at;
    EXPECT_EQ(list->GetCurrent(&at), KELD_NOCURRENT);
    // One entry is left, so index 1 now equals the count. AddItem accepts such an index,
    // RemoveItem does not.
    EXPECT_EQ(list->RemoveItem(1), KELD_NOELEMENT);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a"}));
}

TEST_F(ListTest, EntryStatesFollowTheCurrentEntry) {
    Reopen(0, PCIL_MULTI);
    EXPECT_TRUE(list->IsMultipleSel());
    list->AddItem("a", 0, PCIA_CONVERT);
    // The pointer is kept so that the changes made through the list below can be checked on the
    // entry itself. The entry also reports the multiple selection its list was created with.
    FCTextItem* item = list->Current();
    EXPECT_TRUE(item->IsMultiSelect());
    list->Select(1);
    list->SetMixed(1);
    list->SetEnabled(0);
    EXPECT_TRUE(list->ItemIsSelected());
    EXPECT_TRUE(item->IsMixed());
    EXPECT_FALSE(item->IsEnabled());
}

TEST_F(ListTest, TextsComeBackInTheCallersSetAndAreCutToTheBuffer) {
    list->AddItem("hello", 0, PCIA_CONVERT);
    char buf[8];
    unsigned short size = 6;  // text and terminator fit exactly
    EXPECT_EQ(list->GetItemText(buf, &size), KELD_OK);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(size, 5);
    // One byte short: four characters and the terminator fit. The size that comes back is again 5,
    // the length of the whole text, so the return code alone tells that it was cut.
    size = 5;
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(list->GetItemText(buf, &size), KELD_BUFFERSMALL);
    EXPECT_STREQ(buf, "hell");
    EXPECT_EQ(size, 5);
    // A null text is refused, but an empty one is valid, as the entry added below shows.
    EXPECT_EQ(list->SetItemText(nullptr), KELD_NOTEXT);
    EXPECT_EQ(list->SetItemText("bye"), KELD_OK);
    size = sizeof buf;
    list->GetItemText(buf, &size);
    EXPECT_STREQ(buf, "bye");
    list->AddItem("", 0, PCIA_CONVERT);
    size = sizeof buf;
    EXPECT_EQ(list->GetItemText(buf, &size), KELD_OK);
    EXPECT_EQ(size, 0);
}

TEST_F(ListTest, TwoByteSetReportsShortBufferByBytes) {
    Reopen(RVS_CS_UNICODE, 0);
    list->AddItem(L"hello", 0, 0);  // a two-byte set is converted even without the flag
    // The entry holds a text of its own and does not point at the caller's literal.
    EXPECT_NE(list->Current()->GetText(), (WCHAR*)L"hello");
    WCHAR buf[8];
    unsigned short size = 8;  // above the length in characters, short of 12 bytes
    EXPECT_EQ(list->GetItemText(buf, &size), KELD_BUFFERSMALL);
    EXPECT_EQ(size, 10);  // bytes, enough to size a buffer
    // Eight bytes hold three two-byte characters and a two-byte terminator.
    EXPECT_EQ(std::wstring(buf), L"hel");
    WCHAR whole[8];
    // Exactly enough: 5 * 2 bytes of text and 2 for the terminator.
    size = 12;
    EXPECT_EQ(list->GetItemText(whole, &size), KELD_OK);
    EXPECT_EQ(std::wstring(whole), L"hello");
    size = 1;  // below the terminator: nothing written
    buf[0] = L'x';
    EXPECT_EQ(list->GetItemText(buf, &size), KELD_BUFFERSMALL);
    EXPECT_EQ(buf[0], L'x');
    EXPECT_EQ(size, 10);
}

TEST_F(ListTest, UnflaggedTextOfSetZeroIsConvertedAndCopied) {
    char text[] = "mine";
    list->AddItem(text, 0, 0);  // set 0, no conversion flag
    // A different address means the text was copied, so overwriting the caller's array below
    // cannot reach the entry.
    EXPECT_NE((void*)list->Current()->GetText(), (void*)text);
    strcpy(text, "gone");  // the caller's string changes or goes away
    EXPECT_EQ(Texts(), (std::vector<std::string>{"mine"}));
}

TEST_F(ListTest, TextsUseTheListsConnectionWhateverRecordIsCurrent) {
    Reopen(RVS_CS_UNICODE, 0);
    iKELDConnection* other = KELDConnect(2, nullptr, 0);
    other->SetContext();  // another caller's 8-bit record is current
    // Read by the current 8-bit record, the wide string would end at the zero byte after its first
    // letter.
    EXPECT_EQ(list->AddItem(L"wide", 0, 0), KELD_OK);
    WCHAR buf[8];
    unsigned short size = sizeof buf;
    EXPECT_EQ(list->GetItemText(buf, &size), KELD_OK);
    EXPECT_EQ(std::wstring(buf), L"wide");
    other->Disconnect();  // no record is current now
    size = sizeof buf;
    EXPECT_EQ(list->GetItemText(buf, &size), KELD_OK);
    // Four characters of two bytes each, still measured in the list's own set.
    EXPECT_EQ(size, 8);
}

TEST_F(ListTest, AListKeptPastItsConnectionUsesTheCurrentRecord) {
    iKELDConnection* own = KELDConnect(2, nullptr, RVS_CS_UNICODE);
    iPCIList* kept = own->CreateList(0);
    kept->AddItem(L"kept", 0, 0);
    // The list outlives the connection that made it. With its own set gone, the wide text it was
    // given is handed back as 8-bit, following the record made current next.
    own->Disconnect();
    connection->SetContext();  // set 0
    char buf[8];
    unsigned short size = sizeof buf;
    EXPECT_EQ(kept->GetItemText(buf, &size), KELD_OK);
    EXPECT_STREQ(buf, "kept");
    // TearDown knows only the fixture's own list, so this one is destroyed here.
    FCDestroyItemList(kept);
}

}  // namespace
