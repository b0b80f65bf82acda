// rvsupport.dll: the script language's support services, as the toolkit and the
// script IDE reach them. The library exports three functions by ordinal; each
// service is an object whose first word points at a table of standard-call
// functions that take the object first, reached by method number. Methods a
// service does not offer are null slots.
#pragma once

#include <windows.h>

// Four-character service id, first character in the low byte.
#define VXS_ID(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))

enum : DWORD {
    VXS_MEM = VXS_ID('M', 'E', 'M', ' '),
    VXS_SAM = VXS_ID('S', 'A', 'M', ' '),
    VXS_FILE = VXS_ID('F', 'I', 'L', 'E'),
    VXS_DLIB = VXS_ID('D', 'L', 'I', 'B'),
    VXS_CLS = VXS_ID('C', 'L', 'S', ' '),
};

// Export ordinals of rvsupport.dll.
enum {
    VXS_ORD_SERVICEINIT = 1,
    VXS_ORD_SERVICETERM = 2,
    VXS_ORD_SERVICEGETPTR = 3,
};

struct VXSObject {
    void* const* methods;  // method n is methods[n]
};

// VXSServiceInit (id) -> the service object, its use counted; null for an unknown id.
typedef VXSObject*(WINAPI* VXSServiceInitProc)(DWORD id);
// VXSServiceTerm (id): ends one use; 0, or 1 when the service was not in use.
typedef DWORD(WINAPI* VXSServiceTermProc)(DWORD id);
// VXSServiceGetPtr (id) -> the service object whether in use or not; null for an unknown id.
typedef VXSObject*(WINAPI* VXSServiceGetPtrProc)(DWORD id);

// Entry `ordinal` of the loaded library as a typed pointer; null when absent.
template <typename Proc>
inline Proc VXSEntry(HMODULE module, int ordinal) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
}

// Method numbers shared by every object.
enum { VXS_METHOD_ID = 0, VXS_METHOD_RELEASE = 1 };

// 'MEM ': Alloc (bytes) -> zeroed block or null; Free (block) -> 0; Size (block) -> bytes.
enum { VXSMEM_ALLOC = 5, VXSMEM_FREE = 6, VXSMEM_SIZE = 7 };
// 'SAM ': Open (name, flags 0) -> handle, 0 on failure; Count (handle) -> holders; Close (handle) -> 0.
// A handle names one process-wide entry; opening a name again shares the entry.
enum { VXSSAM_OPEN = 5, VXSSAM_COUNT = 6, VXSSAM_CLOSE = 7 };
// 'FILE': Open (path, write 0/1) -> handle or 0; Read and Write (handle, buffer, bytes) ->
// bytes moved or -1; Close (handle) -> 0.
enum { VXSFILE_OPEN = 5, VXSFILE_READ = 6, VXSFILE_WRITE = 7, VXSFILE_CLOSE = 8 };
// 'DLIB': Load (name) -> module or 0; Proc (module, name or ordinal) -> address or 0;
// Free (module) -> 0.
enum { VXSDLIB_LOAD = 5, VXSDLIB_PROC = 6, VXSDLIB_FREE = 7 };

// Character sets of the set object (the toolkit's client sets share these numbers).
enum RVSCharSet {
    RVS_CS_PLATFORM = 0,  // the platform's ANSI code page, 1-byte terminator
    RVS_CS_UNICODE = 1,   // 16-bit characters, 2-byte terminator
    RVS_CS_MULTIBYTE = 2, // UTF-8, up to 3 bytes a character, 2-byte terminator
    RVS_CS_ASCII = 3,     // 7-bit, 1-byte terminator; other characters become '?'
};

// The character-set object (`RVSCLS`). The 'CLS ' service object is one itself
// and adds method 53, which makes a new one (released with method 1). Strings in
// the methods below are in the object's current set unless a set is passed.
//   5  SetCurrent (set) -> previous set        6  Current () -> set
//   7  Xlate (src, dst, from, to) -> characters written, -1 for a bad set
//   9  XlateN (src, dst, n, from, to): as 7 for at most n source characters
//  14  StrICmp (a, b) -> -1/0/1                15  StrNICmp (a, b, n characters)
//  16  StrEqual (a, b, ignoreCase) -> 1/0      17  StrNEqual (a, b, n characters, ignoreCase)
//  18  StrLwr (s) -> s                         19  StrUpr (s) -> s
//  20  StrCpy (dst, src) -> dst                21  StrNCpy (dst, src, n bytes) -> dst: at most n
//      bytes, no character split, then the terminator (dst holds n + terminator bytes)
//  22  CharCount (s, set)                      24  ByteCount (s, set), terminator excluded
//  39  ToDouble (s, end out or null)           40  ToLong (s)   41  ToInt (s)
//  53  NewSet () -> a new set object (current set 0)
enum {
    RVSCLS_SETCURRENT = 5,
    RVSCLS_CURRENT = 6,
    RVSCLS_XLATE = 7,
    RVSCLS_XLATEN = 9,
    RVSCLS_STRICMP = 14,
    RVSCLS_STRNICMP = 15,
    RVSCLS_STREQUAL = 16,
    RVSCLS_STRNEQUAL = 17,
    RVSCLS_STRLWR = 18,
    RVSCLS_STRUPR = 19,
    RVSCLS_STRCPY = 20,
    RVSCLS_STRNCPY = 21,
    RVSCLS_CHARCOUNT = 22,
    RVSCLS_BYTECOUNT = 24,
    RVSCLS_TODOUBLE = 39,
    RVSCLS_TOLONG = 40,
    RVSCLS_TOINT = 41,
    RVSCLS_NEWSET = 53,
    RVSCLS_METHODS = 54,
};

typedef VXSObject RVSCLS;

// Calls method `n` of `obj` with the object first: VXSCall<int>(obj, RVSCLS_CURRENT).
template <typename R, typename... A>
inline R VXSCall(VXSObject* obj, int n, A... args) {
    typedef R(WINAPI * Method)(VXSObject*, A...);
    return reinterpret_cast<Method>(obj->methods[n])(obj, args...);
}

// ---- Static class libraries (staticlib.cpp) ----
// A library linked into its host rather than loaded from a file: the engine
// asks its resolver for class-control procedures by ordinal.
typedef FARPROC(WINAPI* VXSLMResolveProc)(DWORD unused, DWORD ordinal);
extern "C" {
// Defines (or redefines) the static library `name`; 0, or 1 for a bad argument.
__declspec(dllimport) DWORD WINAPI VXSLMDefineStaticLib(DWORD zero, const char* name, VXSLMResolveProc resolver);
// The procedure `ordinal` of a defined static library; null when it is not defined or has none.
__declspec(dllimport) FARPROC WINAPI VXSLMResolve(const char* name, DWORD ordinal);
}
