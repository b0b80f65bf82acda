// The segmented entry list: growth across segments, removal, lookup, close.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "qmclist.h"

namespace {

// A 612-byte entry as the item list keeps them, tagged with a number.
struct Wide {
    uint32_t tag;
    char rest[608];
};
static_assert(sizeof(Wide) == 612, "item-list entry");

Wide Entry(uint32_t tag)
{
    Wide w;
    memset(&w, 0, sizeof w);
    w.tag = tag;
    return w;
}

TEST(EntryList, WideEntriesFillSegmentZeroWithAHundredAndGoOnInSegmentOne)
{
    QMCLIST list;
    ASSERT_EQ(0u, qmcListInit(&list, 10, sizeof(Wide)));
    EXPECT_EQ(1, list.segments);
    for (uint32_t i = 0; i < 130; i++) {
        Wide w = Entry(i);
        ASSERT_EQ(0u, qmcListInsert(&list, &w)) << i;
    }
    EXPECT_EQ(100, list.count[0]);
    EXPECT_EQ(30, list.count[1]);
    EXPECT_EQ(2, list.segments);
    EXPECT_EQ(130u, list.total);

    Wide out;
    for (uint32_t i : {0u, 99u, 100u, 129u}) {
        ASSERT_EQ(1, qmcListReturn(&list, i, &out));
        EXPECT_EQ(i, out.tag);
    }
    EXPECT_EQ(0, qmcListReturn(&list, 130, &out));

    // Removing from both segments keeps the order of the rest.
    Wide k50 = Entry(50), k110 = Entry(110);
    EXPECT_EQ(1, qmcListRemove(&list, &k50));
    EXPECT_EQ(1, qmcListRemove(&list, &k110));
    EXPECT_EQ(128u, list.total);
    ASSERT_EQ(1, qmcListReturn(&list, 50, &out));
    EXPECT_EQ(51u, out.tag);
    ASSERT_EQ(1, qmcListReturn(&list, 108, &out));
    EXPECT_EQ(109u, out.tag);
    ASSERT_EQ(1, qmcListReturn(&list, 109, &out));
    EXPECT_EQ(111u, out.tag);
    qmcListClose(&list, nullptr);
}

TEST(EntryList, RemovesOnlyTheFirstOfTwoEqualEntriesAndNothingForAnAbsentKey)
{
    QMCLIST list;
    ASSERT_EQ(0u, qmcListInit(&list, 10, 4));
    for (uint32_t v : {7u, 8u, 7u}) {
        ASSERT_EQ(0u, qmcListInsert(&list, &v));
    }
    uint32_t seven = 7, nine = 9, out = 0;
    EXPECT_EQ(1, qmcListRemove(&list, &seven));
    EXPECT_EQ(0, qmcListRemove(&list, &nine));
    EXPECT_EQ(2u, list.total);
    ASSERT_EQ(1, qmcListReturn(&list, 0, &out));
    EXPECT_EQ(8u, out);
    ASSERT_EQ(1, qmcListReturn(&list, 1, &out));
    EXPECT_EQ(7u, out);
    qmcListClose(&list, nullptr);
}

TEST(EntryList, AllTenSegmentsFullAnswersInsufficientMemoryAndKeepsTheEntries)
{
    // 6,000-byte entries: ten per segment, a hundred in all.
    QMCLIST list;
    ASSERT_EQ(0u, qmcListInit(&list, 10, 6000));
    std::vector<char> entry(6000, 'x');
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(0u, qmcListInsert(&list, entry.data())) << i;
    EXPECT_EQ((StatusWord)QMC_ERR_NO_MEMORY, qmcListInsert(&list, entry.data()));
    EXPECT_EQ(100u, list.total);
    EXPECT_EQ(10, list.segments);
    qmcListClose(&list, nullptr);
}

std::vector<uint32_t> *closed;
void RecordClose(void *entry)
{
    closed->push_back(*(uint32_t *)entry);
}

TEST(EntryList, CloseVisitsEveryEntryInOrderFreesTheBlocksAndZeroesTheList)
{
    QMCLIST list;
    ASSERT_EQ(0u, qmcListInit(&list, 10, 4));
    for (uint32_t v = 1; v <= 25; v++)
        ASSERT_EQ(0u, qmcListInsert(&list, &v));
    MemHandle first = list.blocks[0];
    std::vector<uint32_t> seen;
    closed = &seen;
    qmcListClose(&list, RecordClose);
    ASSERT_EQ(25u, seen.size());
    for (uint32_t v = 1; v <= 25; v++)
        EXPECT_EQ(v, seen[v - 1]);
    QMCLIST zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(0, memcmp(&zero, &list, sizeof list));
    EXPECT_EQ(nullptr, OSLockObject(first));
}

}  // namespace
