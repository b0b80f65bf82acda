// Container locks: each thread that locks a container works on its own
// re-opened database handle, and gives it back when it is done.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "containers.h"
#include "maildb.h"
#include "slotthreads.h"
#include "testkit.h"

namespace {

// "mail.qsf" of the data directory with the default view, which every
// thread's first container lock opens.
void MakeMailFile()
{
    std::string error;
    ASSERT_TRUE(MakeMailDatabases("database mail.qsf\nview ($VIM256)\n", &error)) << error;
}

// A session block with free slots, created by the calling thread.
MemHandle MakeSession()
{
    MemHandle session = 0;
    EXPECT_EQ(0, OSMemAlloc(0, sizeof(SCB), &session));
    SCB *scb = (SCB *)OSLockObject(session);
    scb->head.magic = QMC_MAGIC_SCB;
    scb->head.self = session;
    scb->creatorThread = GetCurrentThreadId();
    scb->creatorProcess = GetCurrentProcessId();
    qmcSlotsInit(scb);
    OSUnlockObject(session);
    return session;
}

// A container of the session opened by the calling thread on "mail.qsf",
// which becomes slot 0's handle; its handle into *own.
MemHandle MakeContainer(MemHandle session, DatabaseHandle *own)
{
    MemHandle container = 0;
    EXPECT_EQ(0, OSMemAlloc(0, sizeof(MCCB), &container));
    MCCB *mccb = (MCCB *)OSLockObject(container);
    mccb->head.magic = QMC_MAGIC_MCCB;
    mccb->head.self = container;
    mccb->head.parent = session;
    EXPECT_EQ(0, QSFDbOpen("mail.qsf", own));
    mccb->database = *own;
    SCB *scb = (SCB *)OSLockObject(session);
    qmcSlotsSetOwner(scb, GetCurrentProcessId(), GetCurrentThreadId(), *own);
    OSUnlockObject(session);
    OSUnlockObject(container);
    return container;
}

// Frees both blocks and closes every handle of the slots.
void CloseAll(MemHandle session, MemHandle container, DatabaseHandle own)
{
    SCB *scb = (SCB *)OSLockObject(session);
    qmcSlotsClose(scb);
    OSUnlockObject(session);
    QSFDbClose(own);
    OSMemFree(container);
    OSMemFree(session);
}

class Container : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("mapistore-mccb");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        MakeMailFile();
        session_ = MakeSession();
        // The container is opened on another thread than the session's creator.
        holders_.Run([&] {
            container_ = MakeContainer(session_, &own_);
            // The opener's release keeps its own handle.
            EXPECT_EQ(0u, qmcThreadRelease(container_));
        });
    }
    void TearDown() override
    {
        CloseAll(session_, container_, own_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // The database a fresh thread sees through the container lock; the
    // thread keeps its slot (it never releases).
    StatusWord LockOnThread(DatabaseHandle *db)
    {
        StatusWord status = 0xFFFFFFFF;
        holders_.Run([&] {
            MCCB *mccb = nullptr;
            status = qmcLockMCCB(container_, &mccb);
            if (!status) {
                *db = mccb->database;
                qmcUnlockMCCB(mccb);
            }
        });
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
    SlotThreads holders_;  // the opener and the threads that lock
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

// Threads of the store and of its tables lock one container at the same
// time: each works on its own handle from its lock to its unlock.
TEST_F(Container, ConcurrentLocksKeepTheirOwnHandleUntilTheyUnlock)
{
    const int kThreads = 4, kRounds = 200;
    std::atomic<int> rebound{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&] {
            DatabaseHandle mine = 0;
            for (int round = 0; round < kRounds; round++) {
                MCCB *mccb = nullptr;
                if (qmcLockMCCB(container_, &mccb)) {
                    failures++;
                    return;
                }
                if (!mine)
                    mine = mccb->database;
                for (int i = 0; i < 3; i++) {
                    if (mccb->database != mine)
                        rebound++;
                    Sleep(0);
                }
                qmcUnlockMCCB(mccb);
            }
            if (qmcThreadRelease(container_))
                failures++;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, rebound.load()) << "another thread's lock rebound a locked container";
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

// Client and spooler: two processes, each with its session and container on
// one mail database, write through their threads' handles at the same time.
const char kSpoolerDir[] = "MAPISTORE_SPOOLER_DIR";
const int kWriters = 8;

CoreStatus CORE_API CountNote(void *param, NoteId, uint16_t)
{
    ++*(int *)param;
    return 0;
}

int CountNotes(DatabaseHandle db)
{
    int count = 0;
    EXPECT_EQ(0, QSFDbScanNotes(db, 0xFFFF, nullptr, CountNote, &count));
    return count;
}

// Session and container blocks over "mail.qsf" of the data directory, and
// kWriters threads each saving one note through its own handle.
void WriteFromThreads()
{
    MemHandle session = MakeSession();
    DatabaseHandle own = 0;
    MemHandle container = MakeContainer(session, &own);

    std::atomic<int> failures{0};
    std::mutex storeLock;
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; i++)
        writers.emplace_back([&] {
            MCCB *locked = nullptr;
            // The store's critical section: container locks of one store are serialised.
            std::lock_guard<std::mutex> store(storeLock);
            if (qmcLockMCCB(container, &locked)) {
                failures++;
                return;
            }
            NoteHandle note = 0;
            if (QSFNoteCreate(locked->database, &note) || QSFItemSetText(note, "Subject", "hello", 5) ||
                QSFNoteUpdate(note, 0))
                failures++;
            if (note)
                QSFNoteClose(note);
            qmcUnlockMCCB(locked);
            if (qmcThreadRelease(container))
                failures++;
        });
    for (std::thread &t : writers)
        t.join();
    EXPECT_EQ(0, failures.load());

    CloseAll(session, container, own);
}

// Runs only as the spooler process that the test below starts.
TEST(TwoProcesses, SpoolerSide)
{
    char dir[MAX_PATH];
    if (!GetEnvironmentVariableA(kSpoolerDir, dir, sizeof dir))
        GTEST_SKIP() << "started by ClientAndSpoolerWriteTheSameDatabase";
    SetEnvironmentVariableA("OMBRA_DATA", dir);
    WriteFromThreads();
}

TEST(TwoProcesses, ClientAndSpoolerWriteTheSameDatabase)
{
    std::string dir = testkit::MakeTempDir("mapistore-2proc");
    SetEnvironmentVariableA("OMBRA_DATA", dir.c_str());
    MakeMailFile();
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    int before = CountNotes(db);

    testkit::ChildOptions options;
    options.environment.push_back(std::string(kSpoolerDir) + "=" + dir);
    options.timeoutMs = 60000;
    testkit::ChildResult child;
    std::thread spooler([&] {
        child = testkit::RunChild("\"" + testkit::ProgramDir() +
                                  "\\mapistore_common_tests.exe\" --gtest_filter=TwoProcesses.SpoolerSide",
                                  options);
    });
    WriteFromThreads();
    spooler.join();
    ASSERT_TRUE(child.started);
    EXPECT_FALSE(child.timedOut);
    EXPECT_EQ(0u, child.exitCode);
    EXPECT_EQ(before + 2 * kWriters, CountNotes(db));
    QSFDbClose(db);
    SetEnvironmentVariableA("OMBRA_DATA", nullptr);
}

}  // namespace
