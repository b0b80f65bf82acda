// Control blocks of the access layer. Every access-layer object is a core
// memory block named by its MemHandle and starts with one of the two headers
// below; the kind-specific fields follow. A lock lasts for one operation:
// a qmc function locks the handle it receives on entry and unlocks it on
// every way out.
#pragma once

#include <corelib.h>

#include "status.h"

// Block kinds (the 16-bit magic at offset 0) and the parent each one has.
enum {
    QMC_MAGIC_SCB = 0x4D9,   // session: no parent
    QMC_MAGIC_MCB = 0x4DA,   // message being composed: session
    QMC_MAGIC_MCCB = 0x4DB,  // message container: session
    QMC_MAGIC_MACB = 0x4DC,  // open message: container
    QMC_MAGIC_ICB = 0x4DD,   // open item: message
    QMC_MAGIC_ABCB = 0x4DE,  // address book: session
};

#pragma pack(push, 1)
// Head of the session block, which has no parent.
struct QMCSessionHeader {
    uint16_t magic;
    MemHandle self;  // lets a holder of the locked pointer unlock it
};
static_assert(sizeof(QMCSessionHeader) == 6, "session header is 6 bytes");

// Head of every other block. `parentPtr` is valid only while the block is
// locked through qmcLockBlock, which locks the whole chain up to the session.
struct QMCChildHeader {
    uint16_t magic;
    MemHandle self;
    MemHandle parent;
    void *parentPtr;
};
static_assert(sizeof(QMCChildHeader) == 14, "child header is 14 bytes");
#pragma pack(pop)

// The magic of the parent of a block kind; 0 for the session or an unknown kind.
uint16_t qmcParentMagic(uint16_t magic);

// Locks a block of kind `magic` and, for a child kind, its parents up to the
// session, storing each parent's pointer in its child's header.
// 10 (QMC_ERR_INVALID_HANDLE) when the handle is 0, freed, of another kind, or
// a parent in the chain is; nothing stays locked then. Else 0 and *out.
StatusWord qmcLockBlock(MemHandle handle, uint16_t magic, void **out);
// Unlocks a block locked by qmcLockBlock: its ancestors first, from the
// highest one down, then the block itself. A null pointer is ignored.
void qmcUnlockBlock(void *block);

// The session pair; the other kinds have theirs beside their records.
StatusWord qmcLockSCB(MemHandle session, void **out);
void qmcUnlockSCB(void *session);
