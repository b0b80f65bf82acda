// Container locks: each thread that locks a container works on its own
// re-opened database handle, and gives it back when it is done.
#include <gtest/gtest.h>

#include <string.h>

#include <thread>
#include <vector>

#include "containers.h"
#include "testkit.h"

namespace {

class Container : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("mapistore-mccb");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(0, QSFDbCreate("mail.nsf", 0xFF01, FALSE));
        ASSERT_EQ(0, OSMemAlloc(0, sizeof(SCB), &session_));
        SCB *scb = (SCB *)OSLockObject(session_);
        scb->head.magic = QMC_MAGIC_SCB;
        scb->head.self = session_;
        scb->creatorThread = GetCurrentThreadId();
        scb->creatorProcess = GetCurrentProcessId();
        qmcSlotsInit(scb);
        OSUnlockObject(session_);

        // The container is opened on another thread than the session's creator.
        std::thread opener([&] {
            opener_ = GetCurrentThreadId();
            ASSERT_EQ(0, OSMemAlloc(0, sizeof(MCCB), &container_));
            MCCB *mccb = (MCCB *)OSLockObject(container_);
            mccb->head.magic = QMC_MAGIC_MCCB;
            mccb->head.self = container_;
            mccb->head.parent = session_;
            ASSERT_EQ(0, QSFDbOpen("mail.nsf", &own_));
            mccb->database = own_;
            SCB *scb = (SCB *)OSLockObject(session_);
            qmcSlotsSetOwner(scb, GetCurrentProcessId(), opener_, own_);
            OSUnlockObject(session_);
            OSUnlockObject(container_);
            // The opener's release keeps its own handle.
            EXPECT_EQ(0u, qmcThreadRelease(container_));
        });
        opener.join();
    }
    void TearDown() override
    {
        SCB *scb = (SCB *)OSLockObject(session_);
        qmcSlotsClose(scb);
        OSUnlockObject(session_);
        QSFDbClose(own_);
        OSMemFree(container_);
        OSMemFree(session_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // The database a fresh thread sees through the container lock; the
    // thread keeps its slot (it never releases).
    StatusWord LockOnThread(DatabaseHandle *db)
    {
        StatusWord status = 0xFFFFFFFF;
        std::thread t([&] {
            MCCB *mccb = nullptr;
            status = qmcLockMCCB(container_, &mccb);
            if (!status) {
                *db = mccb->database;
                qmcUnlockMCCB(mccb);
            }
        });
        t.join();
        return status;
    }
    bool Open(DatabaseHandle db)
    {
        char path[256];
        return QSFDbPathGet(db, path, nullptr) == 0;
    }
    std::string dir_;
    MemHandle session_ = 0, container_ = 0;
    DatabaseHandle own_ = 0;
    uint32_t opener_ = 0;
};

TEST_F(Container, EachThreadLocksTheContainerOntoItsOwnHandle)
{
    DatabaseHandle a = 0, b = 0;
    ASSERT_EQ(0u, LockOnThread(&a));
    ASSERT_EQ(0u, LockOnThread(&b));
    EXPECT_NE(own_, a);
    EXPECT_NE(a, b);
    EXPECT_TRUE(Open(a));
    EXPECT_TRUE(Open(b));
}

TEST_F(Container, AFiftyFirstThreadGets62AndTheContainerKeepsItsHandle)
{
    // Slot 0 is the opener's; the creator's lock takes slot 1.
    MCCB *mccb = nullptr;
    ASSERT_EQ(0u, qmcLockMCCB(container_, &mccb));
    DatabaseHandle mine = mccb->database;
    qmcUnlockMCCB(mccb);
    for (int i = 2; i < QMC_THREAD_SLOTS; i++) {
        DatabaseHandle db = 0;
        ASSERT_EQ(0u, LockOnThread(&db)) << i;
    }
    DatabaseHandle db = 0;
    EXPECT_EQ((StatusWord)QMC_ERR_NO_THREAD_SLOT, LockOnThread(&db));
    // Nothing stays locked after the refusal, and the container is usable.
    EXPECT_FALSE(OSUnlockObject(container_));
    EXPECT_FALSE(OSUnlockObject(session_));
    ASSERT_EQ(0u, qmcLockMCCB(container_, &mccb));
    EXPECT_EQ(mine, mccb->database);
    qmcUnlockMCCB(mccb);
}

TEST_F(Container, AReleasedThreadComesBackToAFreshHandleAndTheOldOneIsClosed)
{
    DatabaseHandle first = 0, second = 0;
    std::thread t([&] {
        MCCB *mccb = nullptr;
        ASSERT_EQ(0u, qmcLockMCCB(container_, &mccb));
        first = mccb->database;
        qmcUnlockMCCB(mccb);
        ASSERT_EQ(0u, qmcThreadRelease(container_));
        ASSERT_EQ(0u, qmcLockMCCB(container_, &mccb));
        second = mccb->database;
        EXPECT_EQ(1, qmcThreadInitialized(mccb, GetCurrentProcessId(), GetCurrentThreadId(), nullptr));
        qmcUnlockMCCB(mccb);
    });
    t.join();
    EXPECT_FALSE(Open(first));
    EXPECT_TRUE(Open(second));
}

TEST_F(Container, TheSessionCreatorKeepsItsSlotOnRelease)
{
    MCCB *mccb = nullptr;
    ASSERT_EQ(0u, qmcLockMCCB(container_, &mccb));
    DatabaseHandle mine = mccb->database;
    qmcUnlockMCCB(mccb);
    EXPECT_EQ(0u, qmcThreadRelease(container_));
    EXPECT_TRUE(Open(mine));
}

TEST_F(Container, TheOpenerKeepsItsOwnHandle)
{
    EXPECT_TRUE(Open(own_));
}

TEST_F(Container, OtherKindsOfHandleAreRefused)
{
    MCCB *mccb = nullptr;
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcLockMCCB(session_, &mccb));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcThreadRelease(session_));
    EXPECT_FALSE(OSUnlockObject(session_));
}

}  // namespace
