// Formula evaluation for other script components (message 256).
#pragma once

#include "include/objext.h"

namespace objext {

// Kind 33 compiles `text` into the record (through its allocator), 17
// evaluates the record's formula against its document into its result, 34
// does both; other kinds do nothing. 0, or the status (raised).
CoreStatus AOEvaluate(RVsApiInstance* instance, uint16_t kind, const char* text, AOEvalRecord* record);

}  // namespace objext
