// The process-wide list of session objects, one per engine instance, guarded
// by the read/write semaphore in core static block 37297.
#pragma once

#include "rvprotocol.h"

namespace objext {

class AOSession;

// The session of `instance`; with a null instance the most recently added one.
AOSession* AOFindSession(RVsApiInstance* instance);
// Makes the session the head of the list (its constructor calls this).
void AOAddSession(AOSession* session);
// Takes the session out of the list (its destructor calls this).
void AORemoveSession(AOSession* session);

}  // namespace objext
