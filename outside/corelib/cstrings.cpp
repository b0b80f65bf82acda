// C string helpers, the internal-check report and the program directory.
#include "internal.h"

#include <cstdio>
#include <cstring>

namespace {
// Reports of failed checks, for the debugger output and for tests.
CRITICAL_SECTION *AssertLock()
{
    // The first caller moves ready from 0 to 1 and sets up the section. Any other caller waits
    // below until ready is 2, so none gets a section that is still being initialised.
    static CRITICAL_SECTION lock;
    static LONG ready = 0;
    if (InterlockedCompareExchange(&ready, 1, 0) == 0) {
        InitializeCriticalSection(&lock);
        InterlockedExchange(&ready, 2);
    }
    while (ready != 2)
        Sleep(0);
    return &lock;
}
uint32_t assertCount;
char assertLast[256];
} // namespace

extern "C" {

char *CORE_API Cstrcat(char *dst, const char *src)
{
    if (dst && src)
        strcat(dst, src);
    return dst;
}

// Answers the number of digits written without the terminating zero: 255 gives "ff" and 2. The
// buffer needs room for 9 bytes.
uint16_t CORE_API Chtoa(uint32_t value, char *buffer)
{
    return buffer ? (uint16_t)sprintf(buffer, "%lx", (unsigned long)value) : 0;
}

uint16_t CORE_API Cltoa(int32_t value, char *buffer)
{
    return buffer ? (uint16_t)sprintf(buffer, "%ld", (long)value) : 0;
}

int32_t CORE_API Cstrnum(const char *text)
{
    if (!text)
        return 0;
    // Stops at the first character that is no digit: "12ab" gives 12, "ab" gives 0.
    return (int32_t)strtol(text, nullptr, 10);
}

BOOL CORE_API Cmemeql(const void *a, const void *b, uint32_t length)
{
    // Null equals nothing, not even another null; two non-null blocks of length 0 are equal.
    return a && b && memcmp(a, b, length) == 0;
}

void CORE_API AssertFailed(const char *text, const char *module)
{
    char line[256];
    snprintf(line, sizeof line, "%s (%s)", text ? text : "", module ? module : "");
    OutputDebugStringA(line);
    EnterCriticalSection(AssertLock());
    assertCount++;
    memcpy(assertLast, line, sizeof assertLast);
    LeaveCriticalSection(AssertLock());
}

uint32_t CORE_API OSAssertCount(void)
{
    return assertCount;
}

void CORE_API OSAssertLast(char *buffer, uint16_t size)
{
    if (!buffer || !size)
        return;
    EnterCriticalSection(AssertLock());
    snprintf(buffer, size, "%s", assertLast);
    LeaveCriticalSection(AssertLock());
}

void CORE_API OSGetExecutableDirectory(char *path)
{
    if (!path)
        return;
    char full[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, full, sizeof full);
    // An answer as large as the buffer means the path was cut.
    if (n == 0 || n >= sizeof full) {
        path[0] = 0;
        return;
    }
    char *slash = strrchr(full, '\\');
    // Cuts after the last backslash and keeps it: "C:\app\tool.exe" becomes "C:\app\".
    if (slash)
        slash[1] = 0;
    snprintf(path, 256, "%s", full);
}

} // extern "C"
