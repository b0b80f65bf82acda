// Thread slots: each thread gets its own re-opened database handle, at most
// fifty threads at a time, and a handle is closed when its thread is done.
#include <gtest/gtest.h>

#include <string.h>

#include <thread>
#include <vector>

#include "session.h"
#include "slotthreads.h"
#include "testkit.h"

namespace {

// The slot functions are tested on a bare SCB without a real session. A slot belongs to a process
// and thread ID: the thread that runs the test is set as owner and keeps its own database handle,
// and other threads get handles re-opened from it. TakeOnThread uses threads that stay alive, so
// their slots remain taken while the test goes on.
class Slots : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("mapistore-slots");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(0, QSFDbCreate("mail.qsf", 0xFF01, FALSE));
        ASSERT_EQ(0, QSFDbOpen("mail.qsf", &own_));
        // The block is a plain member and holds garbage until it is zeroed. Initialising must come
        // before the owner is set.
        memset(&scb_, 0, sizeof scb_);
        qmcSlotsInit(&scb_);
        qmcSlotsSetOwner(&scb_, GetCurrentProcessId(), GetCurrentThreadId(), own_);
    }
    void TearDown() override
    {
        // The handles of the slots are closed before the one they were opened from.
        qmcSlotsClose(&scb_);
        QSFDbClose(own_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // Takes a slot on a new thread that keeps it taken.
    StatusWord TakeOnThread(DatabaseHandle *db, uint32_t *tid = nullptr)
    {
        // Starts as a failure, so a thread that did not run cannot look like success.
        StatusWord status = 0xFFFFFFFF;
        holders_.Run([&] {
            status = qmcSlotTake(&scb_, GetCurrentProcessId(), GetCurrentThreadId(), own_, db, nullptr);
            if (tid)
                *tid = GetCurrentThreadId();
        });
        return status;
    }
    std::string dir_;
    DatabaseHandle own_ = 0;
    SCB scb_;
    SlotThreads holders_;
};

TEST_F(Slots, TheOwnerUsesItsOwnHandleAndOtherThreadsGetReopenedOnes)
{
    DatabaseHandle db = 0;
    int index = -1;
    ASSERT_EQ(0u, qmcSlotTake(&scb_, GetCurrentProcessId(), GetCurrentThreadId(), own_, &db, &index));
    // The owner sits in slot 0, so other threads get an index above 0.
    EXPECT_EQ(0, index);
    EXPECT_EQ(own_, db);

    DatabaseHandle a = 0, b = 0;
    ASSERT_EQ(0u, TakeOnThread(&a));
    ASSERT_EQ(0u, TakeOnThread(&b));
    EXPECT_NE(own_, a);
    EXPECT_NE(a, b);
    char path[256];
    // A handle of its own, but to the same database.
    ASSERT_EQ(0, QSFDbPathGet(a, path, nullptr));
    EXPECT_STREQ("mail.qsf", path);
}

TEST_F(Slots, AFiftyFirstThreadIsRefusedAndTheOthersKeepTheirHandles)
{
    // The owner already fills one slot. With fifty in all, 49 threads take the rest, and the next
    // one is the fifty-first.
    std::vector<DatabaseHandle> handles(QMC_THREAD_SLOTS - 1);
    for (DatabaseHandle &h : handles)
        ASSERT_EQ(0u, TakeOnThread(&h));
    DatabaseHandle extra = 0x1234;
    EXPECT_EQ((StatusWord)QMC_ERR_NO_THREAD_SLOT, TakeOnThread(&extra));
    // A refusal leaves the caller's variable as it was.
    EXPECT_EQ(0x1234u, extra);
    for (DatabaseHandle h : handles) {
        char path[256];
        EXPECT_EQ(0, QSFDbPathGet(h, path, nullptr)) << "handle still open";
    }
}

TEST_F(Slots, AThreadThatGaveItsSlotUpComesBackToAFreshHandle)
{
    DatabaseHandle first = 0, back = 0, second = 0;
    int index = -1;
    // The steps run inside one thread, because the slot is found by the ID of the thread that
    // calls.
    std::thread t([&] {
        uint32_t pid = GetCurrentProcessId(), tid = GetCurrentThreadId();
        ASSERT_EQ(0u, qmcSlotTake(&scb_, pid, tid, own_, &first, &index));
        EXPECT_GT(index, 0);
        ASSERT_EQ(0u, qmcSlotGiveUp(&scb_, pid, tid, &back));
        EXPECT_EQ(-1, qmcSlotFind(&scb_, pid, tid));
        // Giving up a second time finds no slot and is refused.
        EXPECT_EQ((StatusWord)QMC_ERR_NO_THREAD_SLOT, qmcSlotGiveUp(&scb_, pid, tid, &back));
        ASSERT_EQ(0u, qmcSlotTake(&scb_, pid, tid, own_, &second, nullptr));
    });
    t.join();
    // Giving up a slot hands back the owner's handle in place of the one just closed.
    EXPECT_EQ(own_, back);
    char path[256];
    EXPECT_NE(0, QSFDbPathGet(first, path, nullptr)) << "the given-up handle is closed";
    EXPECT_EQ(0, QSFDbPathGet(second, path, nullptr));
}

TEST_F(Slots, TheOwnerNeverGivesUpItsOwnHandle)
{
    DatabaseHandle db = 0;
    // This succeeds, yet the slot stays in place and the handle stays open, unlike for other
    // threads.
    EXPECT_EQ(0u, qmcSlotGiveUp(&scb_, GetCurrentProcessId(), GetCurrentThreadId(), &db));
    EXPECT_EQ(own_, db);
    EXPECT_EQ(0, qmcSlotFind(&scb_, GetCurrentProcessId(), GetCurrentThreadId()));
    char path[256];
    EXPECT_EQ(0, QSFDbPathGet(own_, path, nullptr));
}

TEST_F(Slots, ThreadsTakingSlotsAtOnceEachGetADistinctHandle)
{
    const int kThreads = 30;
    // The vectors have their full size before a thread starts and each thread writes its own
    // element, so the results need no lock. Thirty threads and the owner fit in the fifty slots.
    std::vector<DatabaseHandle> handles(kThreads);
    std::vector<StatusWord> statuses(kThreads, 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++)
        threads.emplace_back([&, i] {
            statuses[i] = qmcSlotTake(&scb_, GetCurrentProcessId(), GetCurrentThreadId(), own_, &handles[i], nullptr);
        });
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < kThreads; i++) {
        EXPECT_EQ(0u, statuses[i]);
        for (int j = 0; j < i; j++)
            EXPECT_NE(handles[i], handles[j]);
    }
}

TEST_F(Slots, AReopenOfABadHandleTakesNoSlot)
{
    DatabaseHandle db = 0;
    StatusWord status = 0;
    std::thread t([&] {
        // The false handle is used as the one to re-open. The search for a slot has to follow in
        // the same thread, since another would look under its own ID.
        status = qmcSlotTake(&scb_, GetCurrentProcessId(), GetCurrentThreadId(), 0xBAD, &db, nullptr);
        EXPECT_EQ(-1, qmcSlotFind(&scb_, GetCurrentProcessId(), GetCurrentThreadId()));
    });
    t.join();
    // The status holds both the slot error and the core's reason for it, so the two halves are
    // compared apart.
    EXPECT_EQ(QMC_ERR_NO_THREAD_SLOT, QMC_OWN(status));
    EXPECT_EQ(CORE_ERR_BAD_DBHANDLE, QMC_CORE(status));
}

}  // namespace
