// How a folder gets a message object: the message object's maker, which the
// folder calls for CreateMessage and the store for OpenEntry of a message.
#pragma once

#include <windows.h>
#include <mapix.h>

#include "msp/eid.h"

class FLDR;

// Makes the message object of `folder` named by `eid` (52 bytes; for a new
// message the identifier NewEID gave it) and sets its initial properties.
// `created` is TRUE for CreateMessage. `openFlags` are the caller's
// (MAPI_MODIFY asks for a writable message). `iid` may be null. On success
// *out holds the message with one reference; on failure *out is null and the
// SCODE says why (the folder records it).
SCODE NewMessageObject(FLDR *folder, const EID *eid, ULONG openFlags, BOOL created, LPCIID iid, LPMESSAGE *out);

// The store closes: an open message or attachment (as the store's list holds
// it) gives back what it holds and answers MAPI_E_INVALID_OBJECT from then on.
void InvalidateMessageObject(LPUNKNOWN object);
