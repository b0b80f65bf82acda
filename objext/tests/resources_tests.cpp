// The library's string table through its module handle, which the process keeps
// in a static block; a handle left there by an unloaded library is looked up anew.
#include <windows.h>

#include <gtest/gtest.h>

#include "corelib.h"
#include "pool.h"
#include "resources.h"

namespace {

struct Filler {
    HANDLE created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HMODULE module = nullptr;
};

// Plays the thread that makes the block: created, then filled in a moment later.
DWORD WINAPI FillSlowly(void* arg)
{
    auto* filler = static_cast<Filler*>(arg);
    HMODULE* stored = nullptr;
    if (OSStaticMemBeginInit(0, objext::BLOCK_MODULE, sizeof(HMODULE), reinterpret_cast<void**>(&stored)) !=
        CORE_STS_STATIC_CREATED)
        return 1;
    SetEvent(filler->created);
    Sleep(200);
    *stored = filler->module;
    OSStaticMemEndInit(objext::BLOCK_MODULE);
    return 0;
}

TEST(Resources, AStringIsReadOnceTheModuleBlockIsFilledIn)
{
    HMODULE library = LoadLibraryA("objext.dll");
    ASSERT_NE(library, nullptr);
    OSStaticMemDestroy(0, objext::BLOCK_MODULE);
    Filler filler;
    filler.module = library;
    HANDLE thread = CreateThread(nullptr, 0, FillSlowly, &filler, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(filler.created, 5000), WAIT_OBJECT_0);

    char text[64];
    uint16_t length = objext::RMLoadString(1050, text, sizeof text);
    EXPECT_GT(length, 0) << "read while the block was still being filled in";
    char expected[64];
    EXPECT_EQ(length, OSLoadString(library, 1050, expected, sizeof expected));

    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(filler.created);
    OSStaticMemDestroy(0, objext::BLOCK_MODULE);
    FreeLibrary(library);
}

TEST(Resources, AStaleModuleHandleIsLookedUpAgain)
{
    HMODULE library = LoadLibraryA("objext.dll");
    ASSERT_NE(library, nullptr);
    OSStaticMemDestroy(0, objext::BLOCK_MODULE);
    HMODULE* stored = nullptr;
    ASSERT_EQ(OSStaticMemBeginInit(0, objext::BLOCK_MODULE, sizeof(HMODULE), reinterpret_cast<void**>(&stored)),
              CORE_STS_STATIC_CREATED);
    *stored = reinterpret_cast<HMODULE>(0x7AB00000);  // where an unloaded copy of the library was
    OSStaticMemEndInit(objext::BLOCK_MODULE);

    char text[64], expected[64];
    uint16_t length = objext::RMLoadString(1050, text, sizeof text);
    EXPECT_GT(length, 0);
    EXPECT_EQ(length, OSLoadString(library, 1050, expected, sizeof expected));
    EXPECT_EQ(objext::RMInit(), library);
    OSStaticMemDestroy(0, objext::BLOCK_MODULE);
    FreeLibrary(library);
}

}  // namespace
