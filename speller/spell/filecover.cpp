// File cover of the engine.
#include "filecover.h"

#include <cstring>

// The prefix is joined as it stands, with no separator added, so it must bring its own. On 8, full
// is left unwritten.
int SLfulfspec(const char* prefix, const char* name, char* full, size_t capacity) {
    size_t p = strlen(prefix), n = strlen(name);
    if (p + n + 1 > capacity) return 8;
    memcpy(full, prefix, p);
    memcpy(full + p, name, n + 1);
    return 0;
}

int SLOpen(const char* prefix, const char* name, HANDLE* handle, int mode) {
    char full[MAX_PATH];
    *handle = INVALID_HANDLE_VALUE;
    if (SLfulfspec(prefix, name, full, sizeof full)) return 8;
    // Creating empties an existing file and shares it with nobody while open; reading lets other
    // readers in but no writers.
    HANDLE h = mode == SLF_CREATE
        ? CreateFileA(full, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr)
        : CreateFileA(full, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 8;
    *handle = h;
    return 0;
}

int SLClose(HANDLE handle) {
    // Both null and the value SLOpen leaves after a failure give 8 without reaching CloseHandle.
    return handle != INVALID_HANDLE_VALUE && handle && CloseHandle(handle) ? 0 : 8;
}

int SLSeek(HANDLE handle, int32_t offset, int origin) {
    static const DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < 0 || origin > 2) return 8;
    LARGE_INTEGER to;
    // Widening keeps the sign, so -4 with origin 2 lands four bytes before the end.
    to.QuadPart = offset;
    return SetFilePointerEx(handle, to, nullptr, kMethods[origin]) ? 0 : 8;
}

int SLFpos(HANDLE handle, uint32_t* position) {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    // A move by zero from the current position changes nothing and reports where the file stands.
    if (!SetFilePointerEx(handle, zero, &at, FILE_CURRENT)) return 8;
    *position = static_cast<uint32_t>(at.QuadPart);
    return 0;
}

int SLRead(HANDLE handle, int32_t count, void* buffer, int32_t* got) {
    *got = 0;
    if (count < 0) return 8;
    DWORD n = 0;
    // Reaching the end of the file is no failure: the result is 0 with a smaller *got, which
    // SFreadBlock compares with the block size.
    if (!ReadFile(handle, buffer, static_cast<DWORD>(count), &n, nullptr)) return 8;
    *got = static_cast<int32_t>(n);
    return 0;
}

int SLFRead(HANDLE handle, int32_t count, void* buffer, int32_t* got) {
    return SLRead(handle, count, buffer, got);
}

int SLpthcmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a == '/' ? '\\' : *a, y = *b == '/' ? '\\' : *b;
        // Only A to Z are folded; accented letters must match byte for byte.
        if (x >= 'A' && x <= 'Z') x += 0x20;
        if (y >= 'A' && y <= 'Z') y += 0x20;
        if (x != y) return 8;
        if (!x) return 0;
    }
}

int SLpthcpy(char* dst, const char* src, size_t capacity) {
    size_t n = strlen(src);
    if (n + 1 > capacity) return 8;
    memcpy(dst, src, n + 1);
    return 0;
}
