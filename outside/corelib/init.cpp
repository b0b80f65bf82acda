// Start and stop of the library, the module's entry, and where its files live.
#include "dbstore.h"
#include "internal.h"

#include <cstdio>
#include <cstring>

namespace {

HMODULE self;
volatile LONG users;

// Copies `text` into a caller's buffer of `size` bytes (cut, terminated); answers the length.
uint16_t CopyOut(const std::string& text, char* buffer, uint16_t size)
{
    if (!buffer || size == 0)
        return 0;
    size_t length = text.size() < size ? text.size() : size - 1u;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return (uint16_t)length;
}

}  // namespace

namespace core {

HMODULE Self()
{
    return self;
}

bool Started()
{
    return users > 0;
}

std::string ExecutableDirectory()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, length < sizeof path ? length : 0);
    size_t slash = dir.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
}

}  // namespace core

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        self = module;
        core::StaticMemStartup();
        core::MemoryStartup();
        core::PoolStartup();
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // At process exit other threads are gone mid-call; leave the locks be.
        core::PoolShutdown();
        core::MemoryShutdown();
        core::StaticMemShutdown();
    }
    return TRUE;
}

extern "C" {

CoreStatus CORE_API OSInit(uint32_t)
{
    InterlockedIncrement(&users);
    return 0;
}

// The last OSTerm ends the library for everyone: what was opened under it
// goes, so a caller that ends it too early is seen to.
void CORE_API OSTerm(void)
{
    LONG seen = users;
    while (seen > 0) {
        LONG before = InterlockedCompareExchange(&users, seen - 1, seen);
        if (before == seen)
            break;
        seen = before;
    }
    if (seen == 1)
        core::CloseStartedDbHandles();
}

uint16_t CORE_API OSGetDataDirectory(char* buffer, uint16_t size)
{
    char dir[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("OMBRA_DATA", dir, sizeof dir);
    std::string text = length && length < sizeof dir ? std::string(dir, length) : core::ExecutableDirectory();
    while (text.size() > 3 && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return CopyOut(text, buffer, size);
}

uint16_t CORE_API OSGetExecutablePathName(const char* moduleName, char* buffer, uint16_t size)
{
    HMODULE module = nullptr;
    if (moduleName && !(module = GetModuleHandleA(moduleName)))
        return 0;
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return 0;
    return CopyOut(std::string(path, length), buffer, size);
}

}  // extern "C"
