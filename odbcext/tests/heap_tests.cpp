// Tagged heap areas: sizes, first-fit splitting, merging on free, growth by
// segments, and the signature check that guards every pointer.
#include "qtfixture.h"
#include "qtinternal.h"

#include <algorithm>
#include <utility>

using namespace qttest;

namespace {

// Checks the heap behind query objects by reading its bookkeeping directly: each area is preceded
// by a QTAreaHeader, and the free areas of a segment form a list that starts at firstFree. Header
// steps back from a data pointer to that record, Segment finds the segment that holds the test's
// query object, and FreeAreas copies the free list so that states before and after a call can be
// compared. Allocation takes a pointer into the heap as its anchor, here the object qt. The exact
// numbers rest on a header of 56 bytes and on an untouched segment having a single free area.
QTAreaHeader* Header(void* p) { return reinterpret_cast<QTAreaHeader*>(p) - 1; }

// Free areas of a segment as (header address, size), in list order.
std::vector<std::pair<char*, LONG>> FreeAreas(QTHeapHeader* seg)
{
    // The result is a copy, so it keeps describing the old state after later allocations and
    // frees.
    std::vector<std::pair<char*, LONG>> out;
    // firstFree and nextFree point at the data of an area, not at its header, hence the step back
    // through Header each time. The walk ends only at a null link, so a list linked into a circle
    // would hang here.
    for (void* p = seg->firstFree; p; p = Header(p)->nextFree)
        out.emplace_back(reinterpret_cast<char*>(Header(p)), Header(p)->size);
    return out;
}

bool AllZero(const char* p, LONG n)
{
    for (LONG i = 0; i < n; i++)
        if (p[i])
            return false;
    return true;
}

class HeapTest : public QueryTest {
protected:
    // The object is itself an area of the heap, so its own header names the segment.
    QTHeapHeader* Segment() { return Header(qt)->owner; }

    // Leaves exactly one free area of `size` bytes (header included) in the
    // object's segment, by filling the rest.
    void LeaveHole(LONG size)
    {
        // The ASSERT macros leave only this helper when they fail, not the calling test.
        auto areas = FreeAreas(Segment());
        ASSERT_EQ(areas.size(), 1u);
        // The filler takes its own header as well as `fill` bytes, so exactly `size` bytes remain.
        // `size` should be a multiple of four, or rounding the request would change the remainder.
        LONG fill = areas[0].second - size - sizeof(QTAreaHeader);
        ASSERT_NE(_QTMemAlloc(qt, fill, QTK_OBJECT, __FILE__, __LINE__), nullptr);
        areas = FreeAreas(Segment());
        ASSERT_EQ(areas.size(), 1u);
        ASSERT_EQ(areas[0].second, size);
    }
};

TEST_F(HeapTest, RequestsAreRoundedToFourBytesAndAtLeastTwenty)
{
    // Pairs of requested and usable bytes: 1 is raised to the minimum of 20, 21 is rounded up to
    // 24, and 100 already fits.
    const std::pair<LONG, LONG> cases[] = {{0, 20}, {1, 20}, {20, 20}, {21, 24}, {100, 100}, {101, 104}};
    for (auto [request, usable] : cases) {
        void* p = _QTMemAlloc(qt, request, QTK_SQL, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Header(p)->usable, usable) << request;
        EXPECT_EQ(Header(p)->size, usable + (LONG)sizeof(QTAreaHeader)) << request;
        EXPECT_EQ(Header(p)->kind, QTK_SQL);
        EXPECT_EQ(Header(p)->signature, (DWORD)QT_AREA_SIGNATURE);
        _QTMemFree(p);
    }
}

TEST_F(HeapTest, AnAreaLessThanAHeaderAndTwentyBytesLargerIsHandedOutWhole)
{
    // With a header of 56 bytes the split limit is 56 + 20 = 76. A request of 32 needs 88 and
    // leaves 72 of 160, too little for an area of its own, so all 160 bytes are handed out.
    LeaveHole(160);
    char* hole = FreeAreas(Segment())[0].first;
    void* p = _QTMemAlloc(qt, 32, QTK_SQL, __FILE__, __LINE__);  // need 88: 72 left over
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<char*>(Header(p)), hole);
    EXPECT_EQ(Header(p)->size, 160);
    EXPECT_TRUE(FreeAreas(Segment()).empty());
    // With no free area left, largestFree must drop to 0 and not keep the old 160.
    EXPECT_EQ(Segment()->largestFree, 0);
}

TEST_F(HeapTest, AnAreaAHeaderAndTwentyBytesLargerIsSplitFromItsEnd)
{
    LeaveHole(160);
    char* hole = FreeAreas(Segment())[0].first;
    // Four bytes less than in the test above leaves exactly 76, the smallest remainder that is
    // split off.
    void* p = _QTMemAlloc(qt, 28, QTK_SQL, __FILE__, __LINE__);  // need 84: 76 left over
    ASSERT_NE(p, nullptr);
    // The new area is cut from the end, so the free remainder keeps its address and its place in
    // the list.
    EXPECT_EQ(reinterpret_cast<char*>(Header(p)), hole + 76);
    EXPECT_EQ(Header(p)->size, 84);
    auto areas = FreeAreas(Segment());
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], std::make_pair(hole, 76L));
    EXPECT_EQ(Segment()->largestFree, 76);
}

TEST_F(HeapTest, FreeingAdjacentAreasInAnyOrderMergesThemZeroFilled)
{
    // Areas are cut from the end, so area 0 lies highest and area 2 borders the remaining free
    // space. Order 0, 1, 2 merges with the neighbour above, order 2, 1, 0 with the one below, and
    // in 2, 0, 1 the last free joins both sides at once.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}, {2, 0, 1}};
    for (const auto& order : orders) {
        LONG before = FreeAreas(Segment())[0].second;
        void* areas[3];
        for (void*& a : areas) {
            a = _QTMemAlloc(qt, 100, QTK_SQL, __FILE__, __LINE__);
            // The pattern makes leftovers visible: without clearing on free, the zero checks below
            // would find 0xAB.
            memset(a, 0xAB, 100);
        }
        for (int i : order)
            _QTMemFree(areas[i]);
        auto free = FreeAreas(Segment());
        ASSERT_EQ(free.size(), 1u) << order[0] << order[1] << order[2];
        EXPECT_EQ(free[0].second, before);
        char* data = free[0].first + sizeof(QTAreaHeader);
        // This range also covers the places where the headers of the merged areas stood, so those
        // must be cleared too.
        EXPECT_TRUE(AllZero(data, free[0].second - sizeof(QTAreaHeader)));
        void* again = _QTMemAlloc(qt, 100, QTK_SQL, __FILE__, __LINE__);
        EXPECT_TRUE(AllZero(static_cast<char*>(again), 100));
        _QTMemFree(again);
    }
}

TEST_F(HeapTest, ARequestBeyondEveryFreeAreaChainsASegmentOfAtLeastItsSize)
{
    ASSERT_EQ(Segment()->next, nullptr);
    void* big = _QTMemAlloc(qt, 100000, QTK_ROW, __FILE__, __LINE__);
    ASSERT_NE(big, nullptr);
    QTHeapHeader* added = Segment()->next;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Header(big)->owner, added);
    // The new segment must hold its own header, the header of the area and the 100000 bytes.
    EXPECT_GE(added->size - (LONG)sizeof(QTHeapHeader), 100000 + (LONG)sizeof(QTAreaHeader));
    void* small = _QTMemAlloc(qt, 45000, QTK_ROW, __FILE__, __LINE__);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(Header(small)->owner, Segment());  // the first segment lacks the room
}

TEST_F(HeapTest, FreeingAnythingButAnAreaIsRefused)
{
    // The header would start 56 bytes before local + 60, at local + 4, so the signature is read
    // from zeroed bytes inside the array and cannot match.
    char local[64] = {};
    EXPECT_EQ(_QTMemFree(local + 60), nullptr);
    EXPECT_EQ(_QTMemFree(nullptr), nullptr);
    EXPECT_EQ(_QTMemAlloc(local + 60, 10, QTK_SQL, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(QTFree(local + 60), QT_BADP);
    // Nothing is mapped at so low an address, so the call must notice that the header cannot be
    // read instead of faulting.
    EXPECT_EQ(QTFree(reinterpret_cast<void*>(0x10)), QT_BADP);
}

TEST_F(HeapTest, AnAreaFreedTwiceIsRefusedTheSecondTime)
{
    // Between two areas in use, so that the freed one stays a free area of its own.
    void* before = _QTMemAlloc(qt, 40, QTK_SQL, __FILE__, __LINE__);
    void* area = _QTMemAlloc(qt, 40, QTK_CONVERTED, __FILE__, __LINE__);
    void* after = _QTMemAlloc(qt, 40, QTK_SQL, __FILE__, __LINE__);
    ASSERT_TRUE(before && area && after);
    auto freeBefore = FreeAreas(Segment());
    EXPECT_EQ(QTFree(area), QT_SUCCESS);
    EXPECT_EQ(QTFree(area), QT_BADP);
    EXPECT_EQ(_QTMemFree(area), nullptr);
    EXPECT_EQ(FreeAreas(Segment()).size(), freeBefore.size() + 1);  // listed once, no loop
    auto areas = FreeAreas(Segment());
    EXPECT_EQ(std::count_if(areas.begin(), areas.end(),
                            [&](const std::pair<char*, LONG>& a) { return a.first == (char*)Header(area); }),
              1);
    // An area listed twice could be handed to two owners, so two requests of the same size must
    // get different addresses.
    void* first = _QTMemAlloc(qt, 40, QTK_SQL, __FILE__, __LINE__);
    void* second = _QTMemAlloc(qt, 40, QTK_SQL, __FILE__, __LINE__);
    EXPECT_NE(second, first);
}

TEST_F(HeapTest, QTFreeKeepsObjectsAndRowsButFreesTextsAndLists)
{
    // The signature is valid here; it is the kind of the area that makes QTFree refuse, and inUse
    // must stay set.
    EXPECT_EQ(QTFree(qt), QT_BADP);
    EXPECT_EQ(Header(qt)->inUse, 1);
    void* row = _QTMemAlloc(qt, 64, QTK_ROW, __FILE__, __LINE__);
    EXPECT_EQ(QTFree(row), QT_BADP);
    EXPECT_EQ(Header(row)->inUse, 1);
    void* text = _QTMemAlloc(qt, 64, QTK_CONVERTED, __FILE__, __LINE__);
    EXPECT_EQ(QTFree(text), QT_SUCCESS);
    QTLIST* list = QTListCreate(qt, 0);
    ASSERT_NE(list, nullptr);
    // Measured while the list still exists, so the growth must come from freeing it.
    LONG freeBefore = Segment()->largestFree;
    EXPECT_EQ(QTFree(list), QT_SUCCESS);
    EXPECT_GT(Segment()->largestFree, freeBefore);  // record and both buffers went
}

}  // namespace
