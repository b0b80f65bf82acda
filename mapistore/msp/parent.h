// Finding an object's parent folder, and what the store does to each open
// object when it closes.
#pragma once

#include "msp/eid.h"

class IMS;
class FLDR;

// The identifier of the folder holding `eid` (MAPIAllocateBuffer; the caller
// frees it). A folder's parent is the record its parent references name; a
// message's is the folder its own identifier names. MAPI_E_INVALID_ENTRYID
// when the store has no such folder.
SCODE HrGetParentEID(IMS *store, const EID *eid, EID **parent);
// Opens the parent folder through the store's OpenEntry.
SCODE HrOpenParent(IMS *store, const EID *eid, ULONG flags, LPUNKNOWN *out);

void InvalidateThisFolder(FLDR *folder);
void InvalidateThisMessage(LPMESSAGE message);
void InvalidateThisAttach(void *attach);
