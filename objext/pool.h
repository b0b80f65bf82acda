// The memory pool that every object of the library comes from, shared by all
// engine instances of the process (core static blocks 37299, 37301, 37303).
#pragma once

#include <stddef.h>

#include "corelib.h"
#include "rvprotocol.h"

namespace objext {

// Joins the pool (creating it for the first instance). A status on failure.
CoreStatus RVBEMemInit();
// Leaves the pool; the last instance deletes it.
void RVBEMemTerm();
// A zeroed block from the pool (or the process heap while there is no pool).
// On failure raises 4001 into `raiseInto` (when not null) and answers null.
void* RVBEAlloc(RVsApiInstance* raiseInto, size_t size);
// Frees a block of RVBEAlloc; null is ignored.
void RVBEFree(void* block);
// A pool copy of the text; null for a null or empty text (and on failure, raised).
char* RVBEStrDup(RVsApiInstance* raiseInto, const char* text);

// Static block ids of the process-wide state.
enum : uint16_t {
    BLOCK_SESSION_LIST_SEM = 37297,
    BLOCK_POOL_RECORD = 37299,
    POOL_ID = 37300,
    BLOCK_POOL_SEM = 37301,
    BLOCK_MODULE = 37302,
    BLOCK_POOL_LOCK = 37303
};

}  // namespace objext
