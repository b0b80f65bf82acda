// Engine instances and the libraries they load.
#include <cstring>

#include "engine.h"

namespace {

// Creates and destroys engines and manages the script libraries loaded into them. RVELoadLibrary
// has a library fill in its entry, lists it and sends it the initialize message; RVELibraryMessage
// forwards later messages, and RVEDestroyEngine sends the terminate message before unloading.
// Libraries are found by file name as it was given at loading, ignoring case, so two spellings of
// one path count as two libraries.
rve::Library* FindLibrary(RVEngine* engine, const char* file)
{
    for (auto& library : engine->libraries)
        if (file && _stricmp(library->file.c_str(), file) == 0)
            return library.get();
    return nullptr;
}

}  // namespace

namespace rve {

RVEngine* EngineOf(RVsApiInstance* instance)
{
    // Works only while instance lies at the very start of RVEngine; a member placed before it
    // would make this pointer wrong.
    return reinterpret_cast<RVEngine*>(instance);
}

}  // namespace rve

extern "C" {

RVEngine* RVE_API RVECreateEngine(void)
{
    RVEngine* engine = new RVEngine();
    // Has to come before the services pointer is set, or it would wipe that pointer.
    std::memset(&engine->instance, 0, sizeof engine->instance);
    engine->services.ops = &rve::ServiceTable();
    engine->instance.services = &engine->services;
    return engine;
}

void RVE_API RVEDestroyEngine(RVEngine* engine)
{
    if (!engine)
        return;
    // The last library loaded goes first, and each gets its message while its code is still mapped
    // and the engine still exists.
    for (auto library = engine->libraries.rbegin(); library != engine->libraries.rend(); ++library) {
        (*library)->entry.msgProc(RVXMSG_TERMINATE, (uintptr_t)&engine->instance, 0);
        FreeLibrary((*library)->module);
    }
    delete engine;
}

RVsApiInstance* RVE_API RVEInstanceOf(RVEngine* engine)
{
    return &engine->instance;
}

int32_t RVE_API RVELoadLibrary(RVEngine* engine, const char* file)
{
    if (!engine || !file)
        return RVE_ERR_LOAD;
    // Loading a library again succeeds without a second initialize message.
    if (FindLibrary(engine, file))
        return 0;
    HMODULE module = LoadLibraryA(file);
    if (!module)
        return RVE_ERR_LOAD;
    auto entryPoint = reinterpret_cast<RVMainEntryPointFn>(reinterpret_cast<void*>(GetProcAddress(module, "MainEntryPoint")));
    auto library = std::make_unique<rve::Library>();
    library->file = file;
    library->module = module;
    library->entry.reserved = 0xE5E5E5E5;
    // The entry point must return the very structure it was handed, with the matching interface
    // version and a message procedure; otherwise the module is unloaded and never listed.
    if (!entryPoint || entryPoint(&library->entry, 0) != &library->entry || library->entry.version != RV_INTERFACE_VERSION ||
        !library->entry.msgProc) {
        FreeLibrary(module);
        return RVE_ERR_ENTRY;
    }
    // Taken before the move empties the pointer. The library is listed before it is initialized
    // and stays listed whatever the message returns.
    rve::Library* loaded = library.get();
    engine->libraries.push_back(std::move(library));
    engine->errorPending = false;
    return loaded->entry.msgProc(RVXMSG_INITIALIZE, (uintptr_t)&engine->instance, (uintptr_t)loaded);
}

int32_t RVE_API RVELibraryMessage(RVEngine* engine, const char* file, uint32_t message, uintptr_t arg1, uintptr_t arg2,
                                  BOOL* sent)
{
    rve::Library* library = engine ? FindLibrary(engine, file) : nullptr;
    // Lets the caller tell a library's own result of 0 from a library that was not found.
    if (sent)
        *sent = library != nullptr;
    if (!library)
        return 0;
    engine->errorPending = false;
    return library->entry.msgProc(message, arg1, arg2);
}

BOOL RVE_API RVELibraryEntry(RVEngine* engine, const char* file, RVsLibEntry* entry)
{
    rve::Library* library = engine ? FindLibrary(engine, file) : nullptr;
    if (!library || !entry)
        return FALSE;
    *entry = library->entry;
    return TRUE;
}

void RVE_API RVESetVariantByReference(RVEngine* engine, BOOL byReference)
{
    engine->variantByReference = byReference != FALSE;
}

BOOL RVE_API RVELastError(RVEngine* engine, uint16_t* number, char* text, uint32_t size)
{
    if (!engine->errorPending)
        return FALSE;
    if (number)
        *number = engine->errorNumber;
    if (text && size) {
        // Leaves room for the terminator: a five-character text with size 4 is cut to three.
        // Reading the error does not clear it.
        size_t length = engine->errorText.size() < size ? engine->errorText.size() : size - 1;
        std::memcpy(text, engine->errorText.data(), length);
        text[length] = 0;
    }
    return TRUE;
}

uint32_t RVE_API RVEErrorCount(RVEngine* engine)
{
    return engine->errorCount;
}

// Returns the full number of events and then forgets them all. With five events and size 3, three
// ids are copied, 5 is returned and the other two are lost; a null ids just counts and clears.
uint32_t RVE_API RVERaisedEvents(RVEngine* engine, uint32_t* ids, uint32_t size)
{
    uint32_t count = static_cast<uint32_t>(engine->events.size());
    for (uint32_t i = 0; ids && i < size && i < count; i++)
        ids[i] = engine->events[i];
    engine->events.clear();
    return count;
}

}  // extern "C"
