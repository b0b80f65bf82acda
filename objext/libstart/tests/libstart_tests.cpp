// The start stub, seen from DLLs that link it: module handle, runtime start,
// entry-point wiring, WEP and the traps.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testkit.h"

namespace {

// The destructor unloads the DLL so that a later LoadLibraryA attaches it anew. The failing-start
// test depends on this: loading a DLL that is still in the process only raises its reference count
// and does not run DllMain again.
struct Probe {
    explicit Probe(const char* name) : module(LoadLibraryA(name)) {}
    ~Probe()
    {
        if (module)
            FreeLibrary(module);
    }
    template <typename T>
    T Get(const char* name) const
    {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    HMODULE module;
};

// Address of the image's entry point, read from its PE headers.
void* EntryPoint(HMODULE module)
{
    auto base = reinterpret_cast<BYTE*>(module);
    auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    // The header field is an offset from the load address: base 0x10000000 and offset 0x1400 give
    // 0x10001400.
    return base + nt->OptionalHeader.AddressOfEntryPoint;
}

class StartStub : public ::testing::TestWithParam<const char*> {};

TEST_P(StartStub, RecordsModuleHandleAfterRuntimeStart)
{
    Probe probe(GetParam());
    ASSERT_NE(probe.module, nullptr);
    EXPECT_EQ(probe.Get<HINSTANCE (*)()>("ProbeInstance")(), probe.module);
    EXPECT_EQ(probe.Get<int (*)()>("ProbeStaticValue")(), 0x5EED);
    EXPECT_EQ(probe.Get<int (*)()>("ProbeWEP")(), 1);
}

TEST_P(StartStub, TrapsEndTheProcessWithTheirCodes)
{
    // FatalExit ends the process it runs in, so each trap is sprung in a child and judged by its
    // exit code.
    std::string child = testkit::ProgramDir() + "\\libstart_trapchild.exe " + GetParam();
    testkit::ChildResult mainTrap = testkit::RunChild(child + " main");
    ASSERT_TRUE(mainTrap.started);
    EXPECT_EQ(mainTrap.exitCode, 1234u);
    testkit::ChildResult errnoTrap = testkit::RunChild(child + " errno");
    EXPECT_EQ(errnoTrap.exitCode, 123u);
}

INSTANTIATE_TEST_SUITE_P(Variants, StartStub, ::testing::Values("probe_plain.dll", "probe_crt.dll"));

TEST(StartStub, PlainVariantKeepsTheToolchainEntry)
{
    Probe probe("probe_plain.dll");
    ASSERT_NE(probe.module, nullptr);
    EXPECT_NE(EntryPoint(probe.module), probe.Get<void* (*)()>("ProbeLibMain")());
}

TEST(StartStub, CrtVariantEntersThroughLibMainAndStartsTheRuntimeFirst)
{
    Probe probe("probe_crt.dll");
    ASSERT_NE(probe.module, nullptr);
    EXPECT_EQ(EntryPoint(probe.module), probe.Get<void* (*)()>("ProbeLibMain")());
    // The probe's DllMain records 1 only if hMyInstance was already stored and the static object
    // already constructed, so this checks the order of the start.
    EXPECT_EQ(probe.Get<int (*)()>("ProbeDllMainSawInstance")(), 1);
}

TEST(StartStub, CrtVariantFailsTheLoadWhenTheRuntimeStartFails)
{
    // With the variable set, the probe's DllMain returns FALSE on attach. It is removed right
    // after the load so that later loads in this process succeed.
    SetEnvironmentVariableA("PROBE_FAIL_INIT", "1");
    HMODULE module = LoadLibraryA("probe_crt.dll");
    SetEnvironmentVariableA("PROBE_FAIL_INIT", nullptr);
    EXPECT_EQ(module, nullptr);
    if (module)
        FreeLibrary(module);
}

}  // namespace
