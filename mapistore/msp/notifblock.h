// Notifications as blocks of bytes: counted, copied into one block and
// moved to another address (MAPI's ScCountNotifications, ScCopyNotifications
// and ScRelocNotifications, which Wine lacks), and the two private blocks
// by which a client's and the spooler's store keep each other's tables up to
// date. An advise sink over a plain callback stands for HrAllocAdviseSink.
#pragma once

#include <windows.h>
#include <mapix.h>

#include <vector>

// Bytes the notifications take in one block. MAPI_E_INVALID_PARAMETER for an
// event or property type the block cannot carry.
SCODE ScCountNotifs(ULONG count, const NOTIFICATION *notifications, ULONG *size);
// Copies them into `block` (room for *size bytes from ScCountNotifs); their
// pointers then point into the block.
SCODE ScCopyNotifs(ULONG count, const NOTIFICATION *notifications, void *block, ULONG *size);
// The notifications at the head of `block` were copied at `oldBase`: their
// pointers are made to point into `block` instead. *size gets the bytes they
// take; MAPI_E_CORRUPT_DATA when a pointer leaves the `room` bytes.
SCODE ScRelocNotifs(ULONG count, void *block, ULONG room, const void *oldBase, ULONG *size);

// The outgoing-queue block (on the Outbox key) and the table block (on the
// table key): a head, then one notification copied at `base` in the sender.
#pragma pack(push, 1)
struct OutgoingNotifHead {
    BYTE unused[16];
    ULONG base;   // where the sender copied the notification
    ULONG size;   // its bytes
};
struct TableNotifHead {
    ULONG event;  // TABLE_ROW_ADDED, TABLE_ROW_DELETED, TABLE_ROW_MODIFIED
    ULONG base;
    ULONG size;
};
#pragma pack(pop)
static_assert(sizeof(OutgoingNotifHead) == 24, "outgoing-queue block head is 24 bytes");
static_assert(sizeof(TableNotifHead) == 12, "table block head is 12 bytes");

// A block: `head` bytes of head (filled by the caller) and the notification after it.
SCODE BuildNotifBlock(const NOTIFICATION &notification, ULONG headSize, std::vector<BYTE> *block);
// The notification of a received block, made to point into `copy` (which
// holds the block's bytes). MAPI_E_CALL_FAILED for a block that is too short,
// whose size disagrees, or whose notification is not of `expectedType`.
SCODE ReadNotifBlock(const void *block, ULONG blockSize, ULONG headSize, ULONG expectedType,
                     std::vector<BYTE> *copy, NOTIFICATION **notification);

// An advise sink that calls `callback(context, count, notifications)` until
// it is detached. It holds no reference on its context (the owner): MAPI may
// still deliver through a sink it was told to drop, so the owner detaches the
// sink before it goes. DetachCallbackSink makes later notifications do
// nothing and returns once the calls under way on other threads have ended:
// the caller holds no lock those calls wait for.
typedef ULONG (*NotifCallback)(void *context, ULONG count, LPNOTIFICATION notifications);
SCODE NewCallbackSink(NotifCallback callback, void *context, LPMAPIADVISESINK *out);
void DetachCallbackSink(LPMAPIADVISESINK sink);
