// Cover over the Windows file calls through which the engine reads its files.
// Every call returns 0 or 8.
#pragma once

#include <windows.h>

#include <cstdint>

enum { SLF_READ = 0, SLF_CREATE = 5 };

// Joins prefix and name into full (capacity bytes); 8 when it does not fit.
int SLfulfspec(const char* prefix, const char* name, char* full, size_t capacity);

// Opens prefix + name for reading (mode SLF_READ) or creates it (SLF_CREATE).
int SLOpen(const char* prefix, const char* name, HANDLE* handle, int mode);
int SLClose(HANDLE handle);

// Moves to offset from the start (0), the current position (1) or the end (2).
int SLSeek(HANDLE handle, int32_t offset, int origin);
int SLFpos(HANDLE handle, uint32_t* position);

// Reads up to count bytes; *got receives how many came. A negative count fails.
int SLRead(HANDLE handle, int32_t count, void* buffer, int32_t* got);
int SLFRead(HANDLE handle, int32_t count, void* buffer, int32_t* got);

// 0 when the two paths name the same file (case-insensitive, either separator).
int SLpthcmp(const char* a, const char* b);
// Copies a path into dst (capacity bytes); 8 when it does not fit.
int SLpthcpy(char* dst, const char* src, size_t capacity);
