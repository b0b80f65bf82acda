// Helpers the MAPI objects share: the lists of open objects and single-property
// reads and writes on any IMAPIProp.
#pragma once

#include <windows.h>
#include <mapix.h>

// Open-object list: singly linked 8-byte nodes, each from MAPIAllocateBuffer.
struct CONS {
    void *object;
    CONS *next;
};
static_assert(sizeof(CONS) == 8, "list node is 8 bytes");

// Puts a node for `object` first; on allocation failure the list is unchanged.
SCODE AddCONSNode(CONS **head, void *object);
// Unlinks and frees the first node holding `object`; MAPI_E_NOT_FOUND when none does.
SCODE DeleteCONSNode(CONS **head, void *object);

// `count` zeroed property values (MAPIAllocateBuffer); HrFreePropArrays frees and clears.
SCODE HrAllocPropArrays(ULONG count, LPSPropValue *out);
void HrFreePropArrays(LPSPropValue *values);

// Reads one property; the caller frees *out with `freeBuffer`. A property
// that comes back as an error answers that error and gives no value.
SCODE HrGetOnePval(LPMAPIPROP object, LPFREEBUFFER freeBuffer, ULONG tag, LPSPropValue *out);
// Reads one scalar property into `out` by its type (16, 32 or 64 bits);
// a missing property answers the error held in the value and leaves `out` alone.
SCODE HrGetSingleProp(LPMAPIPROP object, LPFREEBUFFER freeBuffer, ULONG tag, void *out);
// Writes one property built from `value` by the tag's type; a write that
// succeeds with problems answers the first problem's SCODE.
SCODE HrSetSingleProp(LPMAPIPROP object, LPFREEBUFFER freeBuffer, ULONG tag, const void *value);

// TRUE when the message's PR_SUBMIT_FLAGS has SUBMITFLAG_LOCKED. Without a
// message it is opened through `store` by `eid` (a message that cannot be
// opened counts as locked) and released again.
BOOL FIsLockedMessage(LPMESSAGE message, ULONG eidSize, LPENTRYID eid, LPMDB store);

// MAPI_E_INVALID_OBJECT without a store, else S_OK; nothing else.
SCODE ScLockStore(void *, void *, void *store);

// The store's identity as GetProps results show it.
struct StoreIdentity {
    const BYTE *resourceUid; // 16 bytes
    ULONG entryIdSize;
    const BYTE *entryId;     // the store's (wrapped) entry identifier
};

// Post-processes a GetProps result (S_OK or MAPI_W_ERRORS_RETURNED; others pass
// unchanged) from the last value to the first: content counts re-read after
// opening the container's contents table, the store's record key and entry
// identifiers put in (allocated more on `values`), unsaved PR_ENTRYIDs turned
// into MAPI_E_NOT_FOUND. Answers S_OK when no value is an error.
HRESULT HrWrap_GetProps(HRESULT result, const StoreIdentity &store, LPMAPICONTAINER container, LPMAPIPROP object,
                        ULONG *count, LPSPropValue *values, BOOL storeFlag);
