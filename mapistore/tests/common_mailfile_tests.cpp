// Containers opened on a mail file: their threads' handles, new mail, unread
// marks and the views they keep open.
#include <gtest/gtest.h>

#include <thread>

#include "common_mailfile_fixture.h"
#include "views.h"

namespace {

const char kMail[] =
    "database mail.qsf\n"
    "view ($VIM256)\n"                               // note 1
    "view ($VIM7) form Memo\n"                       // note 2
    "document\n Form: Memo\n Subject: one\n DeliveredDate@: 2026-12-01 10:00\n read\nend\n"  // 3
    "document\n Form: Memo\n Subject: two\n DeliveredDate@: 2026-12-02 10:00\nend\n"         // 4
    "document\n Form: Memo\n Subject: three\nend\n"                                          // 5
    "document\n Form: Notice\n Subject: four\nend\n"                                         // 6
    "view Other form Notice\n";                      // note 7

class Mailfile : public MailFileTest {
protected:
    void SetUp() override { Open(kMail); }
    uint32_t Unread()
    {
        MCCB *container = nullptr;
        EXPECT_EQ(QMC_OK, qmcLockMCCB(container_, &container));
        uint32_t count = 0xFFFF;
        EXPECT_EQ(QMC_OK, qmcUpdateUnreadList(container, 0, &count));
        qmcUnlockMCCB(container);
        return count;
    }
    // The first entry of the container's open collection.
    NoteId FirstEntry(MCCB *container)
    {
        COLLECTIONPOSITION position = {};
        MemHandle buffer = 0;
        uint16_t length = 0;
        uint32_t skipped = 0, returned = 0;
        uint16_t signal = 0;
        EXPECT_EQ(0, QIFReadEntries(container->collection, &position, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 1,
                                    READ_MASK_NOTEID, &buffer, &length, &skipped, &returned, &signal));
        NoteId id = 0;
        if (buffer) {
            id = *(NoteId *)OSLockObject(buffer);
            OSUnlockObject(buffer);
            OSMemFree(buffer);
        }
        return id;
    }
};

TEST_F(Mailfile, UnreadMarksAreTheUsersAndSeenByASecondSession)
{
    EXPECT_EQ(QMC_OK, qmcMarkMessageAsRead(container_, 4, 0, 0));
    MCCB *container = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &container));
    EXPECT_EQ(0, container->collection) << "marking opened the view for itself only";
    qmcUnlockMCCB(container);
    EXPECT_EQ(2u, Unread()) << "one of the four documents was read before";
    EXPECT_EQ(QMC_OK, qmcMarkMessageAsRead(container_, 5, 0, 0));
    EXPECT_EQ(1u, Unread()) << "marked through the open view";

    MemHandle session = 0, other = 0;
    ASSERT_EQ(QMC_OK, qmcSessionCreate(FALSE, nullptr, nullptr, nullptr, 0, 0x2C, QMC_SESSION_MAIL, &session));
    std::thread([&] {
        ASSERT_EQ(QMC_OK, qmcOpenMessageContainer(session, nullptr, GetModuleHandleA(nullptr), &other));
        MCCB *locked = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockMCCB(other, &locked));
        uint32_t count = 0;
        EXPECT_EQ(QMC_OK, qmcUpdateUnreadList(locked, 0, &count));
        EXPECT_EQ(1u, count);
        qmcUnlockMCCB(locked);
        EXPECT_EQ(QMC_OK, qmcCloseTheContainer(other, FALSE));
    }).join();
    EXPECT_EQ(QMC_OK, qmcCloseSession(session));

    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, qmcMarkMessageAsRead(container_, 0, 0, 0));
}

TEST_F(Mailfile, NewMailIsDeliveredUnfiledDocumentsSinceTheLastLook)
{
    MCCB *container = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &container));
    uint16_t flag = 9;
    EXPECT_EQ(QMC_OK, qmcNewMessages(container, &flag, nullptr));
    EXPECT_EQ(0, flag) << "nothing changed since the container opened";
    qmcUnlockMCCB(container);

    Sleep(20);
    AddDocument("Form: Memo\nSubject: filed\nDeliveredDate@: 2026-12-03 10:00\nCategories: Work");
    AddDocument("Form: Memo\nSubject: draft");
    ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &container));
    EXPECT_EQ(QMC_OK, qmcNewMessages(container, &flag, nullptr));
    EXPECT_EQ(0, flag) << "a filed document and one never delivered are no new mail";
    qmcUnlockMCCB(container);

    Sleep(20);
    AddDocument("Form: Memo\nSubject: new\nDeliveredDate@: 2026-12-03 11:00");
    ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &container));
    EXPECT_EQ(QMC_OK, qmcNewMessages(container, &flag, nullptr));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(QMC_OK, qmcNewMessages(container, &flag, nullptr));
    EXPECT_EQ(0, flag) << "the mark moved past it";
    qmcUnlockMCCB(container);
}

TEST_F(Mailfile, AContainerWithoutItsFormulaDoesNotOpen)
{
    MemHandle other = 0;
    // This module's own table has no text 178 when loaded from a module without it.
    HMODULE kernel = GetModuleHandleA("kernel32");
    StatusWord status = qmcOpenMessageContainer(session_, nullptr, (HINSTANCE)kernel, &other);
    EXPECT_EQ(QMC_ERR_GENERAL, QMC_OWN(status));
    EXPECT_EQ(CORE_ERR_FORMULA, QMC_CORE(status));
    EXPECT_EQ(0u, other);
    StatusWord missing = qmcOpenMessageContainer(session_, "nothere.qsf", GetModuleHandleA(nullptr), &other);
    EXPECT_EQ(QMC_STATUS(QMC_ERR_GENERAL, CORE_ERR_NO_FILE), missing);
}

TEST_F(Mailfile, AViewNoteIdIsNotTakenForTheViewOfTheSameNumber)
{
    MCCB *container = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &container));
    ASSERT_EQ(QMC_OK, qmcAccessCollection(container, 7, FALSE, 0));
    EXPECT_EQ(3u, FirstEntry(container)) << "($VIM7) shows the memos";
    ASSERT_EQ(QMC_OK, qmcAccessCollection(container, 0, FALSE, 7));
    EXPECT_EQ(6u, FirstEntry(container)) << "view note 7 shows the notices";
    qmcUnlockMCCB(container);
}

TEST_F(Mailfile, ANewThreadStartsOnTheDefaultViewOfItsOwnHandle)
{
    MCCB *container = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &container));
    ASSERT_EQ(QMC_OK, qmcAccessCollection(container, 7, FALSE, 0));
    CollectionHandle mine = container->collection;
    qmcUnlockMCCB(container);
    std::thread([&] {
        MCCB *locked = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &locked));
        EXPECT_NE(0, locked->collection);
        EXPECT_NE(mine, locked->collection);
        EXPECT_EQ((uint32_t)QMC_DEFAULT_VIEW, locked->viewKey);
        qmcUnlockMCCB(locked);
    }).join();
    ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &container));
    EXPECT_EQ(mine, container->collection) << "the other thread left this one's view alone";
    EXPECT_EQ(7u, container->viewKey);
    qmcUnlockMCCB(container);
}

TEST_F(Mailfile, ClosingFromAnotherThreadClosesEveryThreadsHandle)
{
    DatabaseHandle own = 0, theirs = 0;
    MCCB *container = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &container));
    own = container->database;
    qmcUnlockMCCB(container);
    std::thread([&] {
        MCCB *locked = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockMCCB(container_, &locked));
        theirs = locked->database;
        qmcUnlockMCCB(locked);
    }).join();
    ASSERT_NE(own, theirs);
    std::thread([&] { EXPECT_EQ(QMC_OK, qmcCloseTheContainer(container_, FALSE)); }).join();
    container_ = 0;
    char path[256];
    EXPECT_NE(0, QSFDbPathGet(own, path, nullptr)) << "the opener's handle is closed";
    EXPECT_NE(0, QSFDbPathGet(theirs, path, nullptr)) << "so is the other thread's";
    SCB *session = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockSCB(session_, (void **)&session));
    EXPECT_EQ(0u, session->containers.total);
    qmcUnlockSCB(session);
}

}  // namespace
