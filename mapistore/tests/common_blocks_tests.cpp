// Control-block locking: kinds checked, parent chains locked and released.
#include <gtest/gtest.h>

#include "blocks.h"

namespace {

// Allocates a zeroed block of `size` bytes with the header of `magic`.
MemHandle MakeBlock(uint16_t magic, uint32_t size, MemHandle parent = 0)
{
    MemHandle handle = 0;
    EXPECT_EQ(0, OSMemAlloc(0, size, &handle));
    void *at = OSLockObject(handle);
    // Kinds with a parent start with a different header from a session's, so the fields must be
    // written through the matching type. For a kind without a parent the `parent` argument is
    // ignored.
    if (qmcParentMagic(magic)) {
        QMCChildHeader *head = (QMCChildHeader *)at;
        head->magic = magic;
        head->self = handle;
        head->parent = parent;
    } else {
        QMCSessionHeader *head = (QMCSessionHeader *)at;
        head->magic = magic;
        head->self = handle;
    }
    // The block must start with no lock on it, or the StillLocked checks would report this one.
    OSUnlockObject(handle);
    return handle;
}

// True while the block has a lock on it: one more unlock then succeeds.
bool StillLocked(MemHandle handle)
{
    // Asking takes a lock away if there is one, so a second call for the same block may answer
    // differently.
    return OSUnlockObject(handle) != FALSE;
}

// A session, a container, a message and an item, each the parent of the next. Members are
// initialised in the order they are declared, so that order must stay: each block needs its
// parent's handle.
struct Chain : ::testing::Test {
    MemHandle session = MakeBlock(QMC_MAGIC_SCB, 32);
    MemHandle container = MakeBlock(QMC_MAGIC_MCCB, 32, session);
    MemHandle message = MakeBlock(QMC_MAGIC_MACB, 32, container);
    MemHandle item = MakeBlock(QMC_MAGIC_ICB, 32, message);
    void TearDown() override
    {
        for (MemHandle h : {item, message, container, session})
            OSMemFree(h);
    }
};

TEST_F(Chain, LockingAnItemLocksEveryAncestorAndUnlockReleasesThemAll)
{
    void *p = nullptr;
    // Locking fills in parentPtr at each level, so the chain can be walked by pointer up to the
    // session.
    ASSERT_EQ(0u, qmcLockBlock(item, QMC_MAGIC_ICB, &p));
    QMCChildHeader *head = (QMCChildHeader *)p;
    QMCChildHeader *msg = (QMCChildHeader *)head->parentPtr;
    ASSERT_NE(nullptr, msg);
    EXPECT_EQ(message, msg->self);
    QMCChildHeader *mccb = (QMCChildHeader *)msg->parentPtr;
    ASSERT_NE(nullptr, mccb);
    EXPECT_EQ(container, mccb->self);
    EXPECT_EQ(session, ((QMCSessionHeader *)mccb->parentPtr)->self);
    // One unlock of the item has to undo all four locks.
    qmcUnlockBlock(p);
    for (MemHandle h : {item, message, container, session})
        EXPECT_FALSE(StillLocked(h)) << h;
}

TEST_F(Chain, AHandleOfAnotherKindIsRefusedAndLeftUnlocked)
{
    // Starts as a non-null pointer, so that the null below proves the refusal cleared it.
    void *p = (void *)1;
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcLockSCB(message, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_FALSE(StillLocked(message));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcLockBlock(0, QMC_MAGIC_SCB, &p));
}

TEST_F(Chain, ABrokenParentFailsTheLockAndUnlocksWhatWasTaken)
{
    // The container names a message as its parent, which is not a session.
    MemHandle bad = MakeBlock(QMC_MAGIC_MCCB, 32, message);
    void *p = nullptr;
    // The container itself is of the right kind and gets locked; its parent then fails the check,
    // and both locks must be undone.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcLockBlock(bad, QMC_MAGIC_MCCB, &p));
    EXPECT_FALSE(StillLocked(bad));
    EXPECT_FALSE(StillLocked(message));
    OSMemFree(bad);
}

TEST_F(Chain, AFreedHandleIsRefused)
{
    MemHandle gone = MakeBlock(QMC_MAGIC_SCB, 16);
    OSMemFree(gone);
    void *p = nullptr;
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, qmcLockSCB(gone, &p));
}

TEST(StatusWord, CoreErrorsKeepFourteenBitsAboveTheOwnNumber)
{
    // 0x4105 cut to fourteen bits is 0x0105; moved up 16 bits and joined with the own number 8 it
    // gives 0x01050008. The two top bits stay clear.
    StatusWord s = QMC_STATUS(QMC_ERR_NO_MEMORY, 0x4105);
    EXPECT_EQ(0x01050008u, s);
    EXPECT_EQ(0x0105, QMC_CORE(s));
    EXPECT_EQ(8, QMC_OWN(s));
    EXPECT_EQ(0u, s & 0xC0000000u);
}

}  // namespace
