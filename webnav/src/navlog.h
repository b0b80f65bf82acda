// Logging of the retriever: numbered messages of this library's string table
// through the core's log, trace lines gated by DebugFlag.
#pragma once

#include "navglobals.h"

#include <stdint.h>

// Message ids of this library's string table used by more than one module.
enum {
    MSG_OUT_OF_MEMORY = 13114,  // "WEBNAV: %s %s: OUT OF MEMORY. Aborting!"
    MSG_TRACE_TWO = 13216,      // "[%s] %s"
    MSG_TRACE_NUMBER = 13217    // "[%s] %s %d"
};

// Logs message `id` of this library's table with up to six argument words.
void NAVLogMessage(uint16_t id, uint16_t status, ...);
// Logs 13114 naming the source module (e.g. "wwwlib\\parse") and the operation.
void NAVLogOutOfMemory(const char* module, const char* operation);
// Writes a trace line (printf format) to the debugger output.
void xprintf(const char* format, ...);

#define NAVTRACE_ON(bit) ((DebugFlag & (bit)) != 0)
// Trace line written only when its class is switched on.
#define NAVTRACE(bit, ...)          \
    do {                            \
        if (NAVTRACE_ON(bit))       \
            xprintf(__VA_ARGS__);   \
    } while (0)
// Numbered log line written only when its class is switched on.
#define NAVLOG_IF(bit, ...)             \
    do {                                \
        if (NAVTRACE_ON(bit))           \
            NAVLogMessage(__VA_ARGS__); \
    } while (0)
