// Memory handles, static blocks, semaphores, pools, strings and note-id tables.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corelib.h"

namespace {

// Follows one handle through allocating, locking, resizing and freeing, then checks that its old
// value is dead.
TEST(MemoryHandles, LockGivesZeroedBlockAndStaleHandlesAreRefused)
{
    MemHandle handle = 0;
    ASSERT_EQ(OSMemAlloc(0x4000, 100, &handle), 0);
    auto* bytes = static_cast<unsigned char*>(OSLockObject(handle));
    ASSERT_NE(bytes, nullptr);
    // Joining the first and last byte with | gives 0 just when both are 0.
    EXPECT_EQ(bytes[0] | bytes[99], 0);
    std::memset(bytes, 0xAB, 100);
    EXPECT_TRUE(OSUnlockObject(handle));
    // The block is unlocked before it is resized and locked again afterwards, because the old
    // pointer may no longer be valid.
    ASSERT_EQ(OSMemRealloc(handle, 200), 0);
    uint32_t size = 0;
    EXPECT_EQ(OSMemGetSize(handle, &size), 0);
    EXPECT_EQ(size, 200u);
    bytes = static_cast<unsigned char*>(OSLockObject(handle));
    // Byte 99 was the last of the original 100, so finding it intact shows that the contents were
    // carried over.
    EXPECT_EQ(bytes[99], 0xAB);
    OSUnlockObject(handle);
    EXPECT_EQ(OSMemFree(handle), 0);

    // The freed slot is reused; the old handle must not reach the new block.
    MemHandle reused = 0;
    ASSERT_EQ(OSMemAlloc(0, 8, &reused), 0);
    EXPECT_NE(reused, handle);
    // Locking a freed handle gives null, and freeing it again gives an error status.
    EXPECT_EQ(OSLockObject(handle), nullptr);
    EXPECT_EQ(OSMemFree(handle), CORE_ERR_BADHANDLE);
    EXPECT_EQ(OSMemFree(reused), 0);
}

// This call returns just a pointer, so the reason for a null is kept as the thread's last error.
// The later success must set it back to 0.
TEST(LocalBlocks, NoStatusFormKeepsTheThreadsLastError)
{
    void* block = OSLocalAllocNoStatus(0x7FFFFFFF);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(OSLocalGetLastError(), CORE_ERR_TOOBIG);
    block = OSLocalAllocNoStatus(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(OSLocalGetLastError(), 0);
    OSLocalFree(block);
}

// Shared by the test and its second thread. `status` starts at 0xFFFF so that an answer that never
// came is not taken for success.
struct InitRace {
    volatile LONG started = 0;
    void* seen = nullptr;
    CoreStatus status = 0xFFFF;
    DWORD answeredAt = 0;
};

DWORD WINAPI SecondInitialiser(void* arg)
{
    auto* race = static_cast<InitRace*>(arg);
    // Raised before the call that blocks, so the test can tell that this thread is about to ask
    // for the block.
    InterlockedIncrement(&race->started);
    race->status = OSStaticMemBeginInit(0, 9001, 16, &race->seen);
    // Taken once the call has returned, which is the moment this thread was let through.
    race->answeredAt = GetTickCount();
    return 0;
}

// The first caller gets the "created" status and has to finish with OSStaticMemEndInit. A second
// caller with the same id waits until then.
TEST(StaticMemory, CreatorInitialisesWhileOthersWait)
{
    void* block = nullptr;
    ASSERT_EQ(OSStaticMemBeginInit(0, 9001, 16, &block), CORE_STS_STATIC_CREATED);
    ASSERT_NE(block, nullptr);
    InitRace race;
    HANDLE thread = CreateThread(nullptr, 0, SecondInitialiser, &race, 0, nullptr);
    while (!race.started)
        Sleep(1);
    // `started` is set just before the other thread makes its call, so this pause gives it time to
    // get there and wait.
    Sleep(100);
    static_cast<int*>(block)[0] = 42;
    // Read before the release. A second thread that really waited cannot have an earlier time, but
    // one that was let in at once would.
    DWORD endedAt = GetTickCount();
    OSStaticMemEndInit(9001);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    // Status 0 instead of "created" tells the second caller that the block is ready and needs no
    // initialising.
    EXPECT_EQ(race.status, 0);
    EXPECT_EQ(race.seen, block);
    EXPECT_GE(race.answeredAt, endedAt);
    EXPECT_EQ(OSStaticMem(0, 9001), block);
    OSStaticMemDestroy(0, 9001);
    EXPECT_EQ(OSStaticMem(0, 9001), nullptr);
}

// Counters changed by four threads. `readersInside` is the number of readers within the lock at
// the moment, and the other two record what the test checks at the end.
struct RWShared {
    OSRWSEM sem;
    volatile LONG readersInside = 0;
    volatile LONG maxReaders = 0;
    volatile LONG writerSawReaders = 0;
};

DWORD WINAPI Reader(void* arg)
{
    auto* s = static_cast<RWShared*>(arg);
    for (int i = 0; i < 50; i++) {
        OSLockReadSem(&s->sem);
        // Raised after the lock is taken and lowered before it is released, so a count above 0
        // means that a reader holds the lock.
        LONG inside = InterlockedIncrement(&s->readersInside);
        if (inside > s->maxReaders)
            InterlockedExchange(&s->maxReaders, inside);
        // Keeps the lock for a moment so that the readers overlap.
        Sleep(1);
        InterlockedDecrement(&s->readersInside);
        OSUnlockReadSem(&s->sem);
    }
    return 0;
}

DWORD WINAPI Writer(void* arg)
{
    auto* s = static_cast<RWShared*>(arg);
    for (int i = 0; i < 30; i++) {
        OSLockWriteSem(&s->sem);
        // Inside the write lock no reader may be counted. Any that is gets recorded for the test
        // to find.
        if (s->readersInside)
            InterlockedIncrement(&s->writerSawReaders);
        OSUnlockWriteSem(&s->sem);
        // Sleeps outside the lock, which gives the readers a turn.
        Sleep(1);
    }
    return 0;
}

// Three readers and one writer. More than one reader at once shows sharing, and a writer that saw
// none shows exclusion.
TEST(Semaphores, ReadersShareAndWritersExcludeThem)
{
    RWShared shared;
    ASSERT_EQ(OSInitRWSem(&shared.sem), 0);
    HANDLE threads[4];
    for (int i = 0; i < 3; i++)
        threads[i] = CreateThread(nullptr, 0, Reader, &shared, 0, nullptr);
    threads[3] = CreateThread(nullptr, 0, Writer, &shared, 0, nullptr);
    WaitForMultipleObjects(4, threads, TRUE, 20000);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    EXPECT_GT(shared.maxReaders, 1);
    EXPECT_EQ(shared.writerSawReaders, 0);
    // Destroyed after the wait, when the threads are expected to be done with it.
    OSDestroyRWSem(&shared.sem);
}

// A pool of 4096 bytes with id 777, locked for the whole test. The block calls go through lock_,
// not through the pool handle.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(OSCreateVPool(777, 1, 4096, 0, 0, &pool_), 0);
        ASSERT_EQ(OSLockVPool(pool_, &lock_), 0);
    }
    void TearDown() override
    {
        OSUnlockVPool(&lock_);
        // Deleting the pool must succeed even if a test left blocks allocated in it.
        EXPECT_EQ(OSDeleteVPool(pool_), 0);
    }
    VPoolHandle pool_ = 0;
    VPOOLLOCK lock_ = {};
};

TEST_F(PoolTest, RefusesBeyondItsLimitAndReusesFreedBlocks)
{
    std::vector<VBlock> blocks;
    VBlock block = 0;
    // Fills the pool until an allocation fails. The handles are kept so that neighbours can be
    // picked below.
    while (OSAllocVBlock(&lock_, 100, &block) == 0)
        blocks.push_back(block);
    EXPECT_EQ(OSAllocVBlock(&lock_, 100, &block), CORE_ERR_POOL_FULL);
    EXPECT_EQ(block, 0u);
    // A block of 100 bytes takes 112 with its header and rounding: 36 fit in 4096.
    EXPECT_EQ(blocks.size(), 36u);
    OSFreeVBlock(&lock_, blocks[3]);
    OSFreeVBlock(&lock_, blocks[4]);
    // Neither a single freed block nor the 64 bytes at the end can hold 200 bytes. The two freed
    // ones together have 224.
    ASSERT_EQ(OSAllocVBlock(&lock_, 200, &block), 0) << "two freed neighbours merge";
    // The merged space begins at the first of the two, so its old handle comes back.
    EXPECT_EQ(block, blocks[3]);
}

TEST_F(PoolTest, AddressesMapBackToBlocksAndStrayAddressesDoNot)
{
    VBlock block = 0;
    ASSERT_EQ(OSAllocVBlock(&lock_, 32, &block), 0);
    auto* address = static_cast<char*>(OSVBlockAddr(&lock_, block));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(OSVBlockHandle(&lock_, address), block);
    // An address inside a block is not accepted, just the one at its start.
    EXPECT_EQ(OSVBlockHandle(&lock_, address + 8), 0u);
    int outside = 0;
    EXPECT_EQ(OSVBlockHandle(&lock_, &outside), 0u);
    OSFreeVBlock(&lock_, block);
    // After the free, the lookup fails in both directions.
    EXPECT_EQ(OSVBlockHandle(&lock_, address), 0u);
    EXPECT_EQ(OSVBlockAddr(&lock_, block), nullptr);
}

TEST_F(PoolTest, ABlockOfADeletedPoolIsNoLongerReached)
{
    VBlock kept = 0, gone = 0;
    ASSERT_EQ(OSAllocVBlock(&lock_, 32, &kept), 0);
    VPoolHandle other = 0;
    VPOOLLOCK otherLock = {};
    ASSERT_EQ(OSCreateVPool(778, 1, 4096, 0, 0, &other), 0);
    ASSERT_EQ(OSLockVPool(other, &otherLock), 0);
    ASSERT_EQ(OSAllocVBlock(&otherLock, 32, &gone), 0);
    ASSERT_NE(OSVBlockAddr(&otherLock, gone), nullptr);
    // Deleted while otherLock is still held, which leaves that lock pointing to a pool that is
    // gone.
    ASSERT_EQ(OSDeleteVPool(other), 0);
    EXPECT_EQ(OSVBlockAddr(&otherLock, gone), nullptr) << "the lock outlived its pool";
    EXPECT_EQ(OSAllocVBlock(&otherLock, 32, &gone), CORE_ERR_BADHANDLE);
    EXPECT_NE(OSVBlockAddr(&lock_, kept), nullptr) << "the other pool's blocks are still there";
}

TEST_F(PoolTest, IdOfALivePoolIsNotReused)
{
    // The fixture's own pool already has id 777.
    VPoolHandle second = 0;
    EXPECT_EQ(OSCreateVPool(777, 1, 4096, 0, 0, &second), CORE_ERR_POOL_EXISTS);
}

TEST(StringLoader, ModuleZeroReadsTheProgramsTableBeforeTheCores)
{
    char text[256];
    // This number has a text of the test program's own, which must win. The next one is found in
    // the core's table.
    EXPECT_GT(OSLoadString(nullptr, CORE_ERR_END_OF_LIST, text, sizeof text), 0);
    EXPECT_STREQ(text, "End of the test's list");
    EXPECT_GT(OSLoadString(nullptr, CORE_ERR_TD_CONV, text, sizeof text), 0);
    EXPECT_STREQ(text, "Unable to interpret time or date");
    // An unknown number returns 0 and empties the buffer, so the previous text does not remain.
    EXPECT_EQ(OSLoadString(nullptr, 4321, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // The size includes the terminator, so 7 leaves room for the 6 letters of "Unable".
    EXPECT_EQ(OSLoadString(nullptr, CORE_ERR_TD_CONV, text, 7), 6);
    EXPECT_STREQ(text, "Unable");
}

TEST(StringLoader, TranslateFoldsCaseWithinTheBuffer)
{
    char out[6];
    // Six bytes hold five characters and the terminator, so the text is cut there and 5 is
    // returned. 0xFFFF again replaces a length.
    EXPECT_EQ(OSTranslate(OS_TRANSLATE_UPPER, "Server/One", 0xFFFF, out, sizeof out), 5);
    EXPECT_STREQ(out, "SERVE");
    // An explicit length of 3 stops before "DEF".
    EXPECT_EQ(OSTranslate(OS_TRANSLATE_LOWER, "ABCDEF", 3, out, sizeof out), 3);
    EXPECT_STREQ(out, "abc");
}

TEST(NoteIdTables, KeepIdsSortedAndUnique)
{
    MemHandle table = 0;
    ASSERT_EQ(IDCreateTable(4, &table), 0);
    BOOL inserted = FALSE;
    for (NoteId id : {30u, 10u, 20u}) {
        EXPECT_EQ(IDInsert(table, id, &inserted), 0);
        EXPECT_TRUE(inserted);
    }
    // Inserting an id again is not an error: the status is 0 and the flag says that nothing was
    // added.
    EXPECT_EQ(IDInsert(table, 20, &inserted), 0);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(IDEntries(table), 3u);
    std::vector<NoteId> seen;
    NoteId id = 0;
    // TRUE starts the scan and FALSE goes on from the id passed in, so `id` must not be changed
    // between calls.
    for (BOOL more = IDScan(table, TRUE, &id); more; more = IDScan(table, FALSE, &id))
        seen.push_back(id);
    EXPECT_EQ(seen, (std::vector<NoteId>{10, 20, 30}));
    BOOL deleted = FALSE;
    EXPECT_EQ(IDDelete(table, 20, &deleted), 0);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IDIsPresent(table, 20));
    EXPECT_EQ(IDDestroyTable(table), 0);
}

}  // namespace

namespace {

// Copies a list into strings. `prefixed` says whether a type word stands before it. It locks and
// unlocks the list itself, and the copies stay valid after that.
std::vector<std::string> Entries(MemHandle list, BOOL prefixed)
{
    std::vector<std::string> out;
    const void* locked = OSLockObject(list);
    for (uint16_t i = 0; i < ListGetNumEntries(locked, prefixed); i++) {
        const char* text = nullptr;
        uint16_t length = 0;
        EXPECT_EQ(ListGetText(locked, prefixed, i, &text, &length), 0);
        out.emplace_back(text, length);
    }
    OSUnlockObject(list);
    return out;
}

TEST(TextLists, EntriesGoWhereTheyAreInsertedBehindTheTypeWord)
{
    MemHandle list = 0;
    uint16_t size = 0;
    ASSERT_EQ(ListAllocate(0, 0, TRUE, &list, nullptr, &size), 0);
    static_cast<uint16_t*>(OSLockObject(list))[0] = 0x501;
    OSUnlockObject(list);
    // An empty list is the type word and the count, two bytes each. The caller writes the type
    // word.
    EXPECT_EQ(size, 4);
    ASSERT_EQ(ListAddEntry(list, TRUE, &size, 0, "cc", 2), 0);
    // Goes in at index 0, before "cc". The next one goes between them at index 1.
    ASSERT_EQ(ListAddEntry(list, TRUE, &size, 0, "a", 1), 0);
    ASSERT_EQ(ListAddEntry(list, TRUE, &size, 1, "bb", 2), 0);
    EXPECT_EQ(ListAddEntry(list, TRUE, &size, 9, "x", 1), CORE_ERR_BADARG);
    EXPECT_EQ(Entries(list, TRUE), (std::vector<std::string>{"a", "bb", "cc"}));
    const auto* locked = static_cast<const uint16_t*>(OSLockObject(list));
    EXPECT_EQ(locked[0], 0x501) << "the type word stays in front";
    EXPECT_EQ(ListGetSize(locked, TRUE), size);
    // Type word, count, three length words and five characters make 15 bytes.
    EXPECT_EQ(size, 2 + 2 + 3 * 2 + 5);
    const char* text = nullptr;
    // Indexes run from 0, so 3 is already past the last of three entries.
    EXPECT_EQ(ListGetText(locked, TRUE, 3, &text, nullptr), CORE_ERR_BADARG);
    OSUnlockObject(list);
    OSMemFree(list);
}

TEST(TextLists, RemovedEntriesCloseTheirGaps)
{
    MemHandle list = 0;
    uint16_t size = 0;
    ASSERT_EQ(ListAllocate(0, 0, TRUE, &list, nullptr, &size), 0);
    uint16_t at = 0;
    // An index equal to the number of entries appends. The empty string counts as an entry with
    // length 0.
    for (const char* text : {"one", "", "three", "fo"})
        ASSERT_EQ(ListAddEntry(list, TRUE, &size, at++, text, (uint16_t)strlen(text)), 0);
    ASSERT_EQ(ListRemoveEntry(list, TRUE, &size, 2), 0);
    EXPECT_EQ(Entries(list, TRUE), (std::vector<std::string>{"one", "", "fo"}));
    ASSERT_EQ(ListRemoveEntry(list, TRUE, &size, 0), 0);
    EXPECT_EQ(Entries(list, TRUE), (std::vector<std::string>{"", "fo"}));
    // Two entries remain with two characters between them, so 2 + 2 + 4 + 2 = 10.
    EXPECT_EQ(size, 2 + 2 + 2 * 2 + 2);
    EXPECT_EQ(ListGetSize(OSLockObject(list), TRUE), size);
    OSUnlockObject(list);
    EXPECT_EQ(ListRemoveEntry(list, TRUE, &size, 2), CORE_ERR_BADARG);
    ASSERT_EQ(ListRemoveEntry(list, TRUE, &size, 1), 0);
    ASSERT_EQ(ListRemoveEntry(list, TRUE, &size, 0), 0);
    EXPECT_EQ(Entries(list, TRUE), std::vector<std::string>{});
    // Removing the last entry leaves the type word and a zero count, not an empty block.
    EXPECT_EQ(size, 4);
    OSMemFree(list);
}

// One server and file with the path they should join to. A null server means no server.
struct PathCase {
    const char* server;
    const char* file;
    const char* path;
};

class NetworkPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(NetworkPaths, JoinAndSplit)
{
    char path[256], server[256], file[256];
    ASSERT_EQ(OSPathNetConstruct(nullptr, GetParam().server, GetParam().file, path), 0);
    EXPECT_STREQ(path, GetParam().path);
    ASSERT_EQ(OSPathNetParse(path, nullptr, server, file), 0);
    // Parsing writes an empty string when there is no server, so a null in the table is compared
    // as "".
    EXPECT_STREQ(server, GetParam().server ? GetParam().server : "");
    EXPECT_STREQ(file, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkPaths,
    ::testing::Values(PathCase{"Hub/Sales", "mail\\anna.qsf", "Hub/Sales!!mail\\anna.qsf"},
                      PathCase{nullptr, "names.qsf", "names.qsf"}, PathCase{"", "local.qsf", "local.qsf"}));

}  // namespace
