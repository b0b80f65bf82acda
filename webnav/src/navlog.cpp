// Logging of the retriever through the core's log.
#include "navlog.h"

#include "corelib.h"

#include <cstdarg>
#include <cstdio>

void NAVLogMessage(uint16_t id, uint16_t status, ...)
{
    // Six argument words are all any message takes; pass them on as they came.
    va_list args;
    va_start(args, status);
    uint32_t word[6];
    for (uint32_t& w : word)
        w = va_arg(args, uint32_t);
    va_end(args);
    LogEvent(id, hMyInstance, status, word[0], word[1], word[2], word[3], word[4], word[5]);
}

void NAVLogOutOfMemory(const char* module, const char* operation)
{
    NAVLogMessage(MSG_OUT_OF_MEMORY, 0, module, operation);
}

void xprintf(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    OutputDebugStringA(line);
}
