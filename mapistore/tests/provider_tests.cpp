// mapistore.dll as MAPI loads it: MSProviderInit and the provider object.
#include <gtest/gtest.h>

#include <mapiutil.h>

#include "msp/eid.h"
#include "msp/mapibase.h"

namespace {

// Loads mapistore.dll as MAPI would and calls it through its exported entry points. ProviderTest
// finds MSProviderInit, and its tests use the provider object that Init returns for interface
// queries, shutdown and store id comparison. A second part calls ServiceEntry directly with
// different contexts and flags. A provider must be released before the fixture unloads the DLL,
// because its code lives there.
typedef HRESULT(__cdecl *InitProc)(HINSTANCE, LPMALLOC, LPALLOCATEBUFFER, LPALLOCATEMORE, LPFREEBUFFER, ULONG,
                                   ULONG, ULONG *, LPMSPROVIDER *);

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dll = LoadLibraryA("mapistore.dll");
        ASSERT_NE(dll, nullptr);
        init = (InitProc)(void *)GetProcAddress(dll, "MSProviderInit");
        ASSERT_NE(init, nullptr);
        // A number in place of the name asks for an export by ordinal, so both the name and
        // ordinal 100 must lead to the same function.
        ASSERT_EQ((void *)GetProcAddress(dll, (LPCSTR)100), (void *)init);
        malloc = MAPIGetDefaultMalloc();
        ASSERT_NE(malloc, nullptr);
    }
    void TearDown() override { FreeLibrary(dll); }
    HRESULT Init(ULONG version, ULONG *providerVersion, LPMSPROVIDER *out)
    {
        return init(dll, malloc, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer, 0, version, providerVersion,
                    out);
    }
    HMODULE dll = nullptr;
    InitProc init = nullptr;
    LPMALLOC malloc = nullptr;
};

TEST_F(ProviderTest, InitRefusesOldMapiAndBadOutputs)
{
    ULONG version = 0;
    LPMSPROVIDER provider = nullptr;
    // 0x10009 is refused and 0x10010 accepted in the tests below, so the lowest accepted version
    // lies between the two.
    EXPECT_EQ(Init(0x10009, &version, &provider), MAPI_E_VERSION);
    EXPECT_EQ(provider, nullptr);
    // The version is acceptable here, so the missing output alone causes the refusal.
    EXPECT_EQ(Init(0x10010, nullptr, &provider), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(Init(0x10010, &version, nullptr), MAPI_E_INVALID_PARAMETER);
}

TEST_F(ProviderTest, ProviderAnswersItsInterfaceAndShutsDown)
{
    ULONG version = 0;
    LPMSPROVIDER provider = nullptr;
    ASSERT_EQ(Init(0x10010, &version, &provider), S_OK);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(version, 0x10010u);

    void *same = nullptr;
    ASSERT_EQ(provider->QueryInterface(IID_IMSProvider, &same), S_OK);
    EXPECT_EQ(same, provider);
    // Init gave one reference and QueryInterface a second, so this release leaves 1. The failed
    // query that follows adds none, and the final Release reaches 0.
    EXPECT_EQ(provider->Release(), 1u);
    EXPECT_EQ(provider->QueryInterface(IID_IMsgStore, &same), MAPI_E_INTERFACE_NOT_SUPPORTED);

    ULONG flags = 1;
    // Refused flags leave the provider usable: the next call shuts it down normally.
    EXPECT_EQ(provider->Shutdown(&flags), MAPI_E_INVALID_PARAMETER);
    flags = 0;
    EXPECT_EQ(provider->Shutdown(&flags), S_OK);
    EXPECT_EQ(provider->Release(), 0u);
}

TEST_F(ProviderTest, StoreIdsCompareWithoutParentReferences)
{
    ULONG version = 0;
    LPMSPROVIDER provider = nullptr;
    ASSERT_EQ(Init(0x10010, &version, &provider), S_OK);
    const uint8_t uid[16] = {9, 8, 7};
    EID *a = nullptr, *b = nullptr;
    ASSERT_EQ(HrConstructID(uid, EID_TYPE_STORE, {0, 0}, &a), S_OK);
    ASSERT_EQ(HrConstructID(uid, EID_TYPE_STORE, {0, 0}, &b), S_OK);
    // Neither TRUE nor FALSE, so the first comparison must really write its answer.
    ULONG same = 7;
    // The parents now differ, {0, 0} against {4, 4}, and the ids must still compare equal.
    b->parent = {4, 4};
    EXPECT_EQ(provider->CompareStoreIDs(52, (LPENTRYID)a, 52, (LPENTRYID)b, 0, &same), S_OK);
    EXPECT_EQ(same, (ULONG)TRUE);
    // Changes the last of the 16 bytes, so a comparison that stopped early would miss it. It is
    // put back before the version check, leaving the version as the sole reason for the next
    // FALSE.
    b->storeUid[15] = 1;
    EXPECT_EQ(provider->CompareStoreIDs(52, (LPENTRYID)a, 52, (LPENTRYID)b, 0, &same), S_OK);
    EXPECT_EQ(same, (ULONG)FALSE);
    b->storeUid[15] = 0;
    a->version = b->version = 2;
    EXPECT_EQ(provider->CompareStoreIDs(52, (LPENTRYID)a, 52, (LPENTRYID)b, 0, &same), S_OK);
    EXPECT_EQ(same, (ULONG)FALSE) << "only version 1 identifiers are the store's";
    EXPECT_EQ(provider->CompareStoreIDs(52, (LPENTRYID)a, 52, (LPENTRYID)b, 0, nullptr), MAPI_E_INVALID_PARAMETER);
    MAPIFreeBuffer(a);
    MAPIFreeBuffer(b);
    ULONG flags = 0;
    provider->Shutdown(&flags);
    provider->Release();
}

}

namespace {

// WINAPI here but __cdecl for MSProviderInit: on 32-bit x86 the two differ in who clears the
// stack, so the types must not be swapped.
typedef HRESULT(WINAPI *ServiceProc)(HINSTANCE, LPMALLOC, LPMAPISUP, ULONG, ULONG, ULONG, ULONG, LPSPropValue,
                                     LPPROVIDERADMIN, LPMAPIERROR *);

TEST(ServiceEntryTests, ContextsAndFlags)
{
    HMODULE dll = LoadLibraryA("mapistore.dll");
    ASSERT_NE(dll, nullptr);
    auto entry = (ServiceProc)(void *)GetProcAddress(dll, "ServiceEntry");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((void *)GetProcAddress(dll, (LPCSTR)40), (void *)entry);
    // Only read for its presence before any configuration.
    void *support[4] = {};
    // Four null pointers stand in for the object, so a method call through it would fail; the
    // contexts below must do no more than check that it is there.
    LPMAPISUP sup = (LPMAPISUP)support;
    // The flag cases use the install context, which succeeds with zero flags, so their errors come
    // from the flags. A Unicode request has its own error, apart from unknown flags.
    struct Case {
        ULONG flags;
        ULONG context;
        HRESULT result;
    } cases[] = {
        {0, MSG_SERVICE_INSTALL, S_OK},
        {0, MSG_SERVICE_DELETE, S_OK},
        {0, MSG_SERVICE_UNINSTALL, S_OK},
        {0, 6, MAPI_E_NO_SUPPORT},
        {0x1, MSG_SERVICE_INSTALL, MAPI_E_UNKNOWN_FLAGS},
        {MAPI_UNICODE, MSG_SERVICE_INSTALL, MAPI_E_BAD_CHARWIDTH},
        {SERVICE_UI_ALLOWED, MSG_SERVICE_INSTALL, S_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.context);
        EXPECT_EQ(entry(dll, nullptr, sup, 0, c.flags, c.context, 0, nullptr, nullptr, nullptr), c.result);
    }
    // The same install call succeeds above with a support object, so the null pointer is what is
    // refused.
    EXPECT_EQ(entry(dll, nullptr, nullptr, 0, 0, MSG_SERVICE_INSTALL, 0, nullptr, nullptr, nullptr),
              MAPI_E_INVALID_PARAMETER);
    FreeLibrary(dll);
}

}
