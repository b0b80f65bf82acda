// Doc-link lists and their "$URL" companions: adding and removing entries.
#include "src/linklist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds an otherwise zeroed link whose first note word holds n. That number is the tag by which
// Notes recognises the entry later.
NOTELINK Link(uint32_t n)
{
    NOTELINK link = {};
    link.note.note.word[0] = n;
    return link;
}

// Returns the tags in list order. There is no count to go by: the loop ends at the first index for
// which LinkListGetEntry reports an error. The list is locked only while it is read.
std::vector<uint32_t> Notes(MemHandle list)
{
    std::vector<uint32_t> notes;
    const void* locked = OSLockObject(list);
    NOTELINK link;
    for (uint16_t i = 0; LinkListGetEntry(locked, TRUE, i, &link) == 0; i++)
        notes.push_back(link.note.note.word[0]);
    OSUnlockObject(list);
    return notes;
}

TEST(LinkLists, EntriesAreRemovedOneByOneOrAllAtOnce)
{
    MemHandle list;
    uint32_t size;
    ASSERT_EQ(0, LinkListAllocate(0, TRUE, &list, nullptr, &size));
    for (uint32_t n = 1; n <= 4; n++) {
        NOTELINK link = Link(n);
        // Index 99 is far past the end, which means append, so the tags end up in the order 1, 2,
        // 3, 4.
        ASSERT_EQ(0, LinkListAddEntry(list, TRUE, &size, 99, &link));
    }
    // The list takes 4 bytes at its head and 40 for each link: 164 bytes with four links, 124
    // after one removal.
    EXPECT_EQ(4u + 4 * 40, size);
    ASSERT_EQ(0, LinkListRemoveEntry(list, TRUE, &size, 1));
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 4}), Notes(list));
    EXPECT_EQ(4u + 3 * 40, size);
    // Later entries move up after a removal, so index 2 now means tag 4. Once that is gone two
    // entries are left, and the same index is refused.
    ASSERT_EQ(0, LinkListRemoveEntry(list, TRUE, &size, 2));
    EXPECT_EQ((std::vector<uint32_t>{1, 3}), Notes(list));
    EXPECT_EQ(ERR_LINK_INDEX, LinkListRemoveEntry(list, TRUE, &size, 2));
    ASSERT_EQ(0, LinkListRemoveAllEntries(list, TRUE, &size));
    EXPECT_EQ(4u, size);
    EXPECT_TRUE(Notes(list).empty());
    const uint16_t* words = (const uint16_t*)OSLockObject(list);
    EXPECT_EQ(OMBRA_TYPE_NOTELINK_LIST, words[0]) << "the type word stays";
    OSUnlockObject(list);
    OSMemFree(list);
}

TEST(LinkLists, AUrlEntryIsRemovedFromItsTextList)
{
    MemHandle urls;
    uint16_t size;
    ASSERT_EQ(0, ListAllocate(0, 0, TRUE, &urls, nullptr, &size));
    // The lengths 9 and 10 count the characters without the terminator, so the text has to be read
    // back by pointer and length, as is done below.
    ListAddEntry(urls, TRUE, &size, 0, "http://a/", 9);
    ListAddEntry(urls, TRUE, &size, 1, "http://bb/", 10);
    ASSERT_EQ(0, LinkListRemoveURLEntry(urls, &size, 0));
    const void* locked = OSLockObject(urls);
    ASSERT_EQ(1, ListGetNumEntries(locked, TRUE));
    const char* text;
    uint16_t length;
    ListGetText(locked, TRUE, 0, &text, &length);
    EXPECT_EQ("http://bb/", std::string(text, length));
    // The size kept by the caller has to agree with the size worked out from the list itself after
    // the removal.
    EXPECT_EQ(ListGetSize(locked, TRUE), size);
    OSUnlockObject(urls);
    OSMemFree(urls);
}

}  // namespace
