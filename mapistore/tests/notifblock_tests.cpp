// Notifications carried between store objects as blocks of bytes: what the
// sender copies arrives whole at another address, and damaged blocks are
// refused rather than followed.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "msp/notifblock.h"

namespace {

// Builds MAPI notifications whose pointers lead into the sender's own memory, turns them into
// blocks with BuildNotifBlock and reads them back with ReadNotifBlock from a buffer at another
// address. RowNotification supplies a table row that points at an entry id and a subject inside
// the same object, so it must outlive the build, and a copy of it would still point into the first
// one. Writer and reader must be given the same head size, because the notification begins right
// behind the head.
struct RowNotification {
    BYTE entryId[52];
    char subject[16] = "Quarterly plan";
    SPropValue row[3];
    NOTIFICATION n = {};
    RowNotification()
    {
        for (int i = 0; i < 52; ++i)
            entryId[i] = (BYTE)(i * 3);
        row[0].ulPropTag = PR_INSTANCE_KEY;
        row[0].Value.bin = {sizeof entryId, entryId};
        row[1].ulPropTag = PR_SUBJECT_A;
        row[1].Value.lpszA = subject;
        row[2].ulPropTag = PR_MESSAGE_FLAGS;
        row[2].Value.l = MSGFLAG_SUBMIT;
        n.ulEventType = fnevTableModified;
        n.info.tab.ulTableEvent = TABLE_ROW_ADDED;
        // The index property shares its data pointer with row[0], so the same 52 bytes are reached
        // by two paths and both must be valid after the move.
        n.info.tab.propIndex = row[0];
        n.info.tab.row.cValues = 3;
        n.info.tab.row.lpProps = row;
    }
};

// The block as another process receives it: the same bytes at another address.
std::vector<BYTE> Moved(const std::vector<BYTE> &block)
{
    std::vector<BYTE> elsewhere(block.size() + 64);
    std::vector<BYTE> moved(elsewhere.begin() + 13, elsewhere.begin() + 13 + block.size());
    memcpy(moved.data(), block.data(), block.size());
    return moved;
}

TEST(NotificationBlocks, ATableRowArrivesWholeAtAnotherAddress)
{
    RowNotification sent;
    std::vector<BYTE> block;
    ASSERT_EQ(S_OK, BuildNotifBlock(sent.n, sizeof(OutgoingNotifHead), &block));
    std::vector<BYTE> received = Moved(block);
    std::vector<BYTE> copy;
    NOTIFICATION *n = nullptr;
    ASSERT_EQ(S_OK, ReadNotifBlock(received.data(), (ULONG)received.size(), sizeof(OutgoingNotifHead),
                                   fnevTableModified, &copy, &n));
    const TABLE_NOTIFICATION &t = n->info.tab;
    EXPECT_EQ((ULONG)TABLE_ROW_ADDED, t.ulTableEvent);
    ASSERT_EQ(3u, t.row.cValues);
    EXPECT_EQ(0, memcmp(sent.entryId, t.row.lpProps[0].Value.bin.lpb, 52));
    EXPECT_STREQ("Quarterly plan", t.row.lpProps[1].Value.lpszA);
    EXPECT_EQ(MSGFLAG_SUBMIT, t.row.lpProps[2].Value.l);
    EXPECT_EQ(0, memcmp(sent.entryId, t.propIndex.Value.bin.lpb, 52));
    // The sender is still alive in this process, so its old pointers would pass the content checks
    // above. This range check shows that the text pointer really leads into copy.
    const BYTE *start = copy.data(), *end = copy.data() + copy.size();
    EXPECT_TRUE(t.row.lpProps[1].Value.lpszA >= (const char *)start && t.row.lpProps[1].Value.lpszA < (const char *)end)
        << "points into the receiver's copy";
}

TEST(NotificationBlocks, ObjectAndNewMailNotificationsTravelToo)
{
    BYTE id[52] = {1, 2, 3}, parent[52] = {9, 8, 7};
    NOTIFICATION object = {};
    object.ulEventType = fnevObjectModified;
    // The old id, the old parent id and the property tag list are absent, with zero sizes and null
    // pointers; the block must still be built and read.
    object.info.obj = {sizeof id, (LPENTRYID)id, MAPI_FOLDER, sizeof parent, (LPENTRYID)parent, 0, nullptr, 0, nullptr,
                       nullptr};
    NOTIFICATION mail = {};
    mail.ulEventType = fnevNewMail;
    // Zero flags mark the message class as 8-bit text, so a plain literal can stand behind the
    // LPTSTR cast and the result is compared as char.
    mail.info.newmail = {sizeof id, (LPENTRYID)id, sizeof parent, (LPENTRYID)parent, 0, (LPTSTR) "IPM.Note", 0};
    for (NOTIFICATION *sent : {&object, &mail}) {
        std::vector<BYTE> block;
        ASSERT_EQ(S_OK, BuildNotifBlock(*sent, sizeof(TableNotifHead), &block));
        std::vector<BYTE> received = Moved(block), copy;
        NOTIFICATION *n = nullptr;
        ASSERT_EQ(S_OK, ReadNotifBlock(received.data(), (ULONG)received.size(), sizeof(TableNotifHead),
                                       sent->ulEventType, &copy, &n));
        if (sent == &object) {
            EXPECT_EQ(0, memcmp(parent, n->info.obj.lpParentID, 52));
            EXPECT_EQ((ULONG)MAPI_FOLDER, n->info.obj.ulObjType);
        } else {
            EXPECT_STREQ("IPM.Note", (const char *)n->info.newmail.lpszMessageClass);
            EXPECT_EQ(0, memcmp(id, n->info.newmail.lpEntryID, 52));
        }
    }
}

TEST(NotificationBlocks, DamagedBlocksAreRefused)
{
    RowNotification sent;
    std::vector<BYTE> block;
    ASSERT_EQ(S_OK, BuildNotifBlock(sent.n, sizeof(OutgoingNotifHead), &block));
    // Takes the bytes by value, so each call works on its own buffer and block stays intact for
    // the next kind of damage.
    auto read = [](std::vector<BYTE> bytes, ULONG type = fnevTableModified) {
        std::vector<BYTE> copy;
        NOTIFICATION *n = nullptr;
        return ReadNotifBlock(bytes.data(), (ULONG)bytes.size(), sizeof(OutgoingNotifHead), type, &copy, &n);
    };
    // The undamaged block must pass first; otherwise the refusals below would prove nothing about
    // the damage.
    EXPECT_EQ(S_OK, read(block));
    EXPECT_EQ(MAPI_E_CALL_FAILED, read(block, fnevObjectModified)) << "another kind of notification";
    std::vector<BYTE> shortened(block.begin(), block.end() - 8);
    EXPECT_EQ(MAPI_E_CALL_FAILED, read(shortened)) << "the size disagrees";
    std::vector<BYTE> wild = block;
    NOTIFICATION *n = (NOTIFICATION *)(wild.data() + sizeof(OutgoingNotifHead));
    // Moved as a byte pointer, so the shift is 100000 bytes rather than that many SPropValue
    // elements.
    n->info.tab.row.lpProps = (LPSPropValue)((BYTE *)n->info.tab.row.lpProps + 100000);
    EXPECT_EQ(MAPI_E_CALL_FAILED, read(wild)) << "a pointer out of the block";
    std::vector<BYTE> unterminated = block;
    // The subject needs 15 bytes, 14 characters and a terminator, so overwriting the last 16 takes
    // its end away.
    memset(unterminated.data() + unterminated.size() - 16, 'x', 16);  // the subject, copied last
    EXPECT_EQ(MAPI_E_CALL_FAILED, read(unterminated)) << "a text without its end";
    EXPECT_EQ(MAPI_E_CALL_FAILED, read(std::vector<BYTE>(12, 0))) << "shorter than its head";
}

TEST(NotificationBlocks, AnUnknownEventCannotBeCounted)
{
    NOTIFICATION n = {};
    // The event type tells which member of the info union is in use; for this one the count is
    // refused instead of returning a size.
    n.ulEventType = fnevCriticalError;
    ULONG size = 0;
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, ScCountNotifs(1, &n, &size));
}

}  // namespace
