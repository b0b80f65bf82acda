// Temporary files that live until the process ends, and extension libraries
// loaded with their main entry.
#include "corelib.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Files registered for deletion; deleted when this library leaves the process.
struct Registered {
    std::mutex lock;
    std::vector<std::string> paths;
    // This runs as the library's static objects are destroyed and takes no lock; a file that
    // cannot be deleted is passed over.
    ~Registered()
    {
        for (const std::string& path : paths)
            DeleteFileA(path.c_str());
    }
};

Registered& TheRegistered()
{
    // Built on the first call, which C++ guards against two threads arriving together.
    static Registered registered;
    return registered;
}

}  // namespace

CoreStatus CORE_API OSCreateTempFile(const char* prefix, char* path, uint16_t size)
{
    if (!path || !size)
        return CORE_ERR_BADARG;
    path[0] = 0;
    char dir[MAX_PATH], file[MAX_PATH];
    DWORD length = GetTempPathA(sizeof dir, dir);
    if (length == 0 || length >= sizeof dir || !GetTempFileNameA(dir, prefix ? prefix : "~", 0, file))
        return CORE_ERR_NO_FILE;
    // The name needs room for its terminator too. GetTempFileNameA has already created the file,
    // so it is removed when its name cannot be returned. On success the file stays until the
    // caller deletes or registers it.
    if (strlen(file) >= size) {
        DeleteFileA(file);
        return CORE_ERR_TOOBIG;
    }
    strcpy(path, file);
    return 0;
}

CoreStatus CORE_API OSRegisterTempFile(const char* path)
{
    if (!path || !*path)
        return CORE_ERR_BADARG;
    Registered& registered = TheRegistered();
    std::lock_guard<std::mutex> guard(registered.lock);
    registered.paths.push_back(path);
    return 0;
}

CoreStatus CORE_API OSLoadLibrary(const char* name, uint32_t, HMODULE* module, FARPROC* entry)
{
    if (!name || !module || !entry)
        return CORE_ERR_BADARG;
    *entry = nullptr;
    *module = LoadLibraryA(name);
    if (!*module)
        return CORE_ERR_NO_FILE;
    *entry = GetProcAddress(*module, (LPCSTR)1);
    // The entry is the export with ordinal 1. A library without one is unloaded again, so the
    // caller gets either both results or neither.
    if (!*entry) {
        FreeLibrary(*module);
        *module = nullptr;
        return CORE_ERR_NO_ENTRY;
    }
    return 0;
}
