// Service registry and the 'MEM ', 'SAM ', 'FILE' and 'DLIB' services.
// Service objects are static: they exist for the life of the library, and
// VXSServiceInit/Term only count their users.
#include <windows.h>

#include <cstring>

#include "charset.h"
#include "rvsupport.h"

namespace {

// ---- 'MEM ': zeroed blocks from the process heap.
void* WINAPI MemAlloc(VXSObject*, DWORD bytes) {
    // A request for 0 bytes takes a block of one, for which MemSize then answers 1.
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes ? bytes : 1);
}
DWORD WINAPI MemFree(VXSObject*, void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
    return 0;
}
DWORD WINAPI MemSize(VXSObject*, void* block) {
    return block ? (DWORD)HeapSize(GetProcessHeap(), 0, block) : 0;
}

// ---- 'SAM ': named process-wide entries with holder counts. A handle is the
// entry's index plus one, so 0 stays the failure value.
const int kSamEntries = 64;
// Includes the terminator, so the longest name has 63 characters.
const int kSamNameMax = 64;
struct SamEntry {
    char name[kSamNameMax];
    // Zero marks a free slot. The old name stays behind in it, so a name counts only while holders
    // is above 0.
    int holders;
};
SamEntry samTable[kSamEntries];

// Opening a held name again returns the same handle: the first open of a name in an empty table
// gives 1 with one holder, the second gives 1 with two. The length test keeps the strcpy below
// within the entry.
DWORD WINAPI SamOpen(VXSObject*, const char* name, DWORD) {
    if (!name || !*name || strlen(name) >= (size_t)kSamNameMax) return 0;
    int freeSlot = -1;
    for (int i = 0; i < kSamEntries; i++) {
        if (samTable[i].holders > 0 && strcmp(samTable[i].name, name) == 0) {
            samTable[i].holders++;
            return i + 1;
        }
        // The free slot is only noted, as the name may still be held further on. With A in slot 0
        // and B in slot 1, closing A and reopening B must reach slot 1, not create a second B in
        // slot 0.
        if (samTable[i].holders == 0 && freeSlot < 0) freeSlot = i;
    }
    if (freeSlot < 0) return 0;
    strcpy(samTable[freeSlot].name, name);
    samTable[freeSlot].holders = 1;
    return freeSlot + 1;
}
SamEntry* SamFind(DWORD handle) {
    // Handle 0 must be refused before the subtraction, which would wrap around in an unsigned
    // type.
    if (handle < 1 || handle > (DWORD)kSamEntries) return nullptr;
    SamEntry* e = &samTable[handle - 1];
    // Because a closed entry is not found, SamCount answers 0 for it and SamClose cannot take the
    // count below zero.
    return e->holders > 0 ? e : nullptr;
}
DWORD WINAPI SamCount(VXSObject*, DWORD handle) {
    SamEntry* e = SamFind(handle);
    return e ? e->holders : 0;
}
DWORD WINAPI SamClose(VXSObject*, DWORD handle) {
    // The last close frees the slot, and a different name opened later may get the same handle
    // number.
    if (SamEntry* e = SamFind(handle)) e->holders--;
    return 0;
}

// ---- 'FILE': plain files; a handle is the native file handle.
DWORD WINAPI FileOpen(VXSObject*, const char* path, DWORD write) {
    if (!path) return 0;
    // Writing empties an existing file and shares it with nobody while open. Reading needs the
    // file to exist and lets others read it too.
    HANDLE h = write ? CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                     : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // INVALID_HANDLE_VALUE is not zero, so it is turned into the 0 that FileRead, FileWrite and
    // FileClose test for.
    return h == INVALID_HANDLE_VALUE ? 0 : (DWORD)(UINT_PTR)h;
}
LONG WINAPI FileRead(VXSObject*, DWORD handle, void* buffer, DWORD bytes) {
    DWORD done = 0;
    // Failure is -1 because 0 is a valid answer: a read at the end of the file succeeds with no
    // bytes.
    if (!handle || !ReadFile((HANDLE)(UINT_PTR)handle, buffer, bytes, &done, nullptr)) return -1;
    return (LONG)done;
}
LONG WINAPI FileWrite(VXSObject*, DWORD handle, const void* buffer, DWORD bytes) {
    DWORD done = 0;
    if (!handle || !WriteFile((HANDLE)(UINT_PTR)handle, buffer, bytes, &done, nullptr)) return -1;
    return (LONG)done;
}
DWORD WINAPI FileClose(VXSObject*, DWORD handle) {
    if (handle) CloseHandle((HANDLE)(UINT_PTR)handle);
    return 0;
}

// ---- 'DLIB': libraries by name.
DWORD WINAPI DlibLoad(VXSObject*, const char* name) {
    return name ? (DWORD)(UINT_PTR)LoadLibraryA(name) : 0;
}
DWORD WINAPI DlibProc(VXSObject*, DWORD module, const char* nameOrOrdinal) {
    if (!module) return 0;
    // GetProcAddress also accepts an ordinal in the low word of the pointer, so nameOrOrdinal must
    // not be read as a string here.
    return (DWORD)(UINT_PTR)GetProcAddress((HMODULE)(UINT_PTR)module, nameOrOrdinal);
}
DWORD WINAPI DlibFree(VXSObject*, DWORD module) {
    if (module) FreeLibrary((HMODULE)(UINT_PTR)module);
    return 0;
}

// The objects hold no id of their own, so each service gets its own instance of this function with
// the id built in.
template <DWORD Id>
DWORD WINAPI ServiceId(VXSObject*) {
    return Id;
}

// The position in the array is the slot number. Slots 1 to 4 are empty, which puts MemAlloc at 5,
// MemFree at 6 and MemSize at 7; inserting an entry would shift those after it.
void* const memMethods[] = {(void*)ServiceId<VXS_MEM>, nullptr, nullptr, nullptr, nullptr,
                            (void*)MemAlloc, (void*)MemFree, (void*)MemSize};
void* const samMethods[] = {(void*)ServiceId<VXS_SAM>, nullptr, nullptr, nullptr, nullptr,
                            (void*)SamOpen, (void*)SamCount, (void*)SamClose};
void* const fileMethods[] = {(void*)ServiceId<VXS_FILE>, nullptr, nullptr, nullptr, nullptr,
                             (void*)FileOpen, (void*)FileRead, (void*)FileWrite, (void*)FileClose};
void* const dlibMethods[] = {(void*)ServiceId<VXS_DLIB>, nullptr, nullptr, nullptr, nullptr,
                             (void*)DlibLoad, (void*)DlibProc, (void*)DlibFree};

VXSObject memService = {memMethods};
VXSObject samService = {samMethods};
VXSObject fileService = {fileMethods};
VXSObject dlibService = {dlibMethods};

struct Service {
    DWORD id;
    VXSObject* object;
    int users;
};
Service services[] = {
    {VXS_MEM, &memService, 0}, {VXS_SAM, &samService, 0}, {VXS_FILE, &fileService, 0},
    {VXS_DLIB, &dlibService, 0}, {VXS_CLS, nullptr, 0},
};

Service* FindService(DWORD id) {
    for (Service& s : services) {
        if (s.id == id) {
            // The table starts with null for VXS_CLS, whose object lives in charset.cpp. The first
            // lookup, from whichever of the functions below, fills it in.
            if (!s.object) s.object = ClsServiceObject();
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

VXSObject* WINAPI VXSServiceInit(DWORD id) {
    Service* s = FindService(id);
    if (!s) return nullptr;
    s->users++;
    return s->object;
}

// Returns 0 on success and 1 for an unknown id or a service without users, so the count cannot go
// negative.
DWORD WINAPI VXSServiceTerm(DWORD id) {
    Service* s = FindService(id);
    if (!s || s->users == 0) return 1;
    s->users--;
    return 0;
}

// Does not count a user, so it needs no matching VXSServiceTerm and works even before
// VXSServiceInit.
VXSObject* WINAPI VXSServiceGetPtr(DWORD id) {
    Service* s = FindService(id);
    return s ? s->object : nullptr;
}

}  // extern "C"
