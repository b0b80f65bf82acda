// The memory pool and the session list that every engine instance of the
// process shares.
#include "corelib.h"
#include "objext_fixture.h"

namespace objext_test {
namespace {

// Follows the pool through the static memory blocks behind it, looked up by the numbers below. The
// tests start and destroy engines with the library loaded, in sequence and on several threads, and
// check the user count and which blocks remain. The last one fills the pool through one instance
// while a second one watches that no error reaches it.
const uint16_t kPoolRecord = 37299, kPoolSemaphore = 37301, kModuleBlock = 37302, kPoolLock = 37303;

// Reads the user count straight from the pool's record at byte 52. A missing record counts as 0
// users, so the function also works when there is no pool.
uint32_t PoolUsers()
{
    auto* record = static_cast<const uint8_t*>(OSStaticMem(0, kPoolRecord));
    return record ? *reinterpret_cast<const uint32_t*>(record + 52) : 0;
}

TEST_F(ObjextTest, TwoInstancesShareOnePool)
{
    // The fixture's own engine is already the first user.
    EXPECT_EQ(PoolUsers(), 1u);
    RVEngine* other = RVECreateEngine();
    ASSERT_EQ(RVELoadLibrary(other, "objext.dll"), 0);
    EXPECT_EQ(PoolUsers(), 2u);
    RVEDestroyEngine(other);
    EXPECT_EQ(PoolUsers(), 1u);
    EXPECT_NE(OSStaticMem(0, kPoolLock), nullptr);
}

// Written without the fixture, whose engine would keep the pool alive past the two destroyed here.
TEST(Pool, IsGoneAfterTheLastInstanceButItsSemaphoreStays)
{
    RVEngine* first = RVECreateEngine();
    RVEngine* second = RVECreateEngine();
    ASSERT_EQ(RVELoadLibrary(first, "objext.dll"), 0);
    ASSERT_EQ(RVELoadLibrary(second, "objext.dll"), 0);
    RVEDestroyEngine(first);
    RVEDestroyEngine(second);
    EXPECT_EQ(OSStaticMem(0, kPoolRecord), nullptr);
    EXPECT_EQ(OSStaticMem(0, kPoolLock), nullptr);
    EXPECT_NE(OSStaticMem(0, kPoolSemaphore), nullptr) << "another instance may be waiting on it";
    EXPECT_NE(OSStaticMem(0, kModuleBlock), nullptr) << "the module handle is kept for the process";
}

// Thread body for the test below. It counts failures instead of asserting, with interlocked
// increments because the threads share the counter.
DWORD WINAPI StartAndStop(void* arg)
{
    auto* failures = static_cast<volatile LONG*>(arg);
    for (int i = 0; i < 40; i++) {
        RVEngine* engine = RVECreateEngine();
        if (RVELoadLibrary(engine, "objext.dll") != 0)
            InterlockedIncrement(failures);
        RVsValue session = RVEEmpty();
        // A status of 0 is not enough: success without an object counts as a failure too.
        if (RVENew(engine, "OmbraSession", nullptr, 0, &session) != 0 || !session.v.obj.handle)
            InterlockedIncrement(failures);
        RVEDestroyEngine(engine);
    }
    return 0;
}

TEST(Pool, InstancesStartAndStopOnSeveralThreads)
{
    // Three threads with 40 rounds each make 120 starts and stops, which lets one thread's last
    // release of the pool meet another's first use.
    volatile LONG failures = 0;
    HANDLE threads[3];
    for (HANDLE& thread : threads)
        thread = CreateThread(nullptr, 0, StartAndStop, (void*)&failures, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    EXPECT_EQ(failures, 0);
    // Checked after the threads have ended: whichever instance stopped last must have removed the
    // record.
    EXPECT_EQ(OSStaticMem(0, kPoolRecord), nullptr);
}

// The pool holds 1 MB: creation beyond it raises 4001 into the creating
// instance and answers failure, never success without an object.
TEST_F(ObjextTest, CreationBeyondThePoolRaisesOutOfMemory)
{
    RVEngine* bystander = RVECreateEngine();
    ASSERT_EQ(RVELoadLibrary(bystander, "objext.dll"), 0);
    RVsValue otherSession = RVEEmpty();
    ASSERT_EQ(RVENew(bystander, "OmbraSession", nullptr, 0, &otherSession), 0);

    RVsValue empty = Str("");
    std::vector<RVsValue> made;
    uint16_t status = 0;
    RVsValue last = RVEEmpty();
    // The objects are kept in the vector so that their memory stays taken. The bound ends the loop
    // even if creation never fails, and the size check below then reports it.
    for (int i = 0; i < 100000; i++) {
        // Emptied before each call, so the type check after the loop sees what the failing call
        // left, not the previous object.
        last = RVEEmpty();
        status = RVENew(engine_, "OmbraDateTime", &empty, 1, &last);
        if (status)
            break;
        made.push_back(last);
    }
    EXPECT_EQ(status, 0x17);
    EXPECT_EQ(last.type, RVTYPE_EMPTY);
    EXPECT_GT(made.size(), 1000u);
    EXPECT_LT(made.size(), 100000u);
    Raised raised = LastError();
    EXPECT_EQ(raised.number, 4001);
    EXPECT_EQ(raised.text, "Out of memory");
    EXPECT_EQ(RVEErrorCount(bystander), 0u) << "the other instance sees nothing";

    for (size_t i = 0; i < 10; i++)
        RVERelease(engine_, &made[i]);
    EXPECT_EQ(RVENew(engine_, "OmbraDateTime", &empty, 1, &last), 0) << "room again after releases";
    RVEDestroyEngine(bystander);
}

}  // namespace
}  // namespace objext_test
