// The last-error record, QueryInterface and reference counting shared by all MAPI objects.
#include <gtest/gtest.h>

#include "msp/mapibase.h"

namespace {

// Exercises the error record, interface lookup and reference counting of MapiObject through Probe,
// a minimal object that forwards to the base's helpers. LastErrorTest loads mapistore.dll for the
// message texts and gives each test a fresh Probe holding one reference. The tests record a
// failure with SetErrorStatus, then check what GetLastError returns and what it leaves recorded.
class Probe final : public MapiObject<IUnknown> {
public:
    // The base gets the address of m_cs before the section is initialized, so its constructor must
    // not enter it.
    explicit Probe(HINSTANCE texts)
        : MapiObject<IUnknown>("PROBE", {MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer}, texts, &m_cs)
    {
        InitializeCriticalSection(&m_cs);
    }
    STDMETHODIMP QueryInterface(REFIID iid, void **out) override { return QueryInterfaceOf(iid, out, nullptr, 0); }
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefOf(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseOf(this); }
    HRESULT GetLastError(HRESULT asked, ULONG flags, LPMAPIERROR *out) { return GetLastErrorOf(asked, flags, out); }
    void FinalRelease()
    {
        DeleteCriticalSection(&m_cs);
        delete this;
    }
    ULONG Refs() const { return m_refs; }

private:
    CRITICAL_SECTION m_cs;
};

class LastErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        texts = LoadLibraryA("mapistore.dll");
        ASSERT_NE(texts, nullptr);
        probe = new Probe(texts);
        ASSERT_NE(probe, nullptr);
    }
    void TearDown() override
    {
        // The probe goes before the library whose handle it was given. It is still null if SetUp
        // stopped at a failed load.
        if (probe)
            probe->Release();
        FreeLibrary(texts);
    }
    HMODULE texts = nullptr;
    Probe *probe = nullptr;
};

TEST_F(LastErrorTest, ExplainsOnlyTheLastRecordedScode)
{
    probe->SetErrorStatus(MAPI_E_INVALID_PARAMETER, 5);
    // Starting from a non-null pointer shows that the call itself clears it.
    LPMAPIERROR error = (LPMAPIERROR)1;
    EXPECT_EQ(probe->GetLastError(MAPI_E_CALL_FAILED, 0, &error), S_OK);
    EXPECT_EQ(error, nullptr);
    error = (LPMAPIERROR)1;
    EXPECT_EQ(probe->GetLastError(0, 0, &error), S_OK);
    EXPECT_EQ(error, nullptr);

    // The two unmatched questions above returned S_OK without an error and did not disturb the
    // record, so the matching code still finds it.
    ASSERT_EQ(probe->GetLastError(MAPI_E_INVALID_PARAMETER, 0, &error), S_OK);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->ulVersion, 0u);
    EXPECT_EQ(error->ulLowLevelError, 5u);
    EXPECT_STREQ((const char *)error->lpszError, "An invalid parameter was specified.");
    EXPECT_EQ(error->lpszComponent, nullptr);
    MAPIFreeBuffer(error);
}

TEST_F(LastErrorTest, WideTextForUnicodeCallers)
{
    probe->SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, 36);
    LPMAPIERROR error = nullptr;
    ASSERT_EQ(probe->GetLastError(MAPI_E_UNKNOWN_FLAGS, MAPI_UNICODE, &error), S_OK);
    ASSERT_NE(error, nullptr);
    // MAPI_UNICODE makes the text wide although the field's type does not change, hence the cast.
    EXPECT_STREQ((const WCHAR *)error->lpszError, L"Unknown Flags.");
    MAPIFreeBuffer(error);
}

TEST_F(LastErrorTest, CoreErrorIsExplainedByTheCoreText)
{
    const StatusWord status = QMC_STATUS(8, 0x103);
    probe->SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    char expected[81] = {0};
    // The expected text is fetched at run time, so the test does not depend on the core's wording.
    ASSERT_TRUE(MapiStatusText(nullptr, status, expected, sizeof expected));
    LPMAPIERROR error = nullptr;
    ASSERT_EQ(probe->GetLastError(MAPI_E_EXTENDED_ERROR, 0, &error), S_OK);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->ulLowLevelError, status);
    EXPECT_STRNE((const char *)error->lpszError, "Insufficient memory.");
    EXPECT_STREQ((const char *)error->lpszError, expected);
    MAPIFreeBuffer(error);
}

TEST_F(LastErrorTest, BadFlagsAndUnknownTextsAreFailuresOfTheirOwn)
{
    LPMAPIERROR error = nullptr;
    EXPECT_EQ(probe->GetLastError(MAPI_E_CALL_FAILED, 0x1, &error), MAPI_E_UNKNOWN_FLAGS);
    // The refusal replaces the earlier record: asking with a bad flag becomes the last error
    // itself.
    EXPECT_EQ(probe->LastScode(), MAPI_E_UNKNOWN_FLAGS);
    EXPECT_EQ(probe->LastStatus(), 36u);
    EXPECT_EQ(probe->GetLastError(MAPI_E_UNKNOWN_FLAGS, 0, nullptr), MAPI_E_INVALID_PARAMETER);

    // Own numbers 126-149 have no text.
    probe->SetErrorStatus(MAPI_E_CALL_FAILED, 140);
    EXPECT_EQ(probe->GetLastError(MAPI_E_CALL_FAILED, 0, &error), MAPI_E_EXTENDED_ERROR);
    EXPECT_EQ(error, nullptr);
    // The scode changes to that of the failed lookup, while the status keeps the 140 that had no
    // text.
    EXPECT_EQ(probe->LastScode(), MAPI_E_EXTENDED_ERROR);
    EXPECT_EQ(probe->LastStatus(), 140u);
}

TEST_F(LastErrorTest, QueryInterfaceKnowsIUnknownOnly)
{
    void *out = (void *)1;
    EXPECT_EQ(probe->QueryInterface(GUID_NULL, &out), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(probe->LastStatus(), 5u);
    EXPECT_EQ(probe->QueryInterface(IID_IMSProvider, &out), MAPI_E_INTERFACE_NOT_SUPPORTED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probe->LastStatus(), 32u);
    ASSERT_EQ(probe->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, (IUnknown *)probe);
    // One reference from construction and one from QueryInterface make 2; releasing one leaves the
    // last for TearDown.
    EXPECT_EQ(probe->Refs(), 2u);
    EXPECT_EQ(probe->Release(), 1u);
}

}
