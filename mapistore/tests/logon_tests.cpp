// The provider's Logon: the profile's credentials, the session they open, the
// password dialog while they are refused, the failures, and the logon and
// store objects a good password gives.
#include <gtest/gtest.h>

#include <mapiutil.h>

#include <string>

#include "corelib.h"
#include "fakeprops.h"
#include "fakesupport.h"
#include "spoolsecurity.h"
#include "msp/dialogs.h"
#include "msp/profile.h"
#include "testkit.h"

namespace {

// The address from GetProcAddress is cast to this type unchecked, so the calling convention and
// parameter list must match the library's export exactly.
typedef HRESULT(__cdecl *InitProc)(HINSTANCE, LPMALLOC, LPALLOCATEBUFFER, LPALLOCATEMORE, LPFREEBUFFER, ULONG,
                                   ULONG, ULONG *, LPMSPROVIDER *);

// SHA-256 of "secret", as an ID with that password keeps it.
const char kSecretDigest[] = "2bb1b87d13acad6621975845e70f331de99e587ba9d7a8235e210fccde5a0411";

// Each test gets a fresh provider, profile section and mail database. SetUp leaves the password
// out of the profile, so a test that wants one saved there puts it in itself.
class LogonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testkit::MakeTempDir("mapistore-logon");
        SetEnvironmentVariableA("OMBRA_DATA", dir.c_str());
        dll = LoadLibraryA("mapistore.dll");
        ASSERT_NE(dll, nullptr);
        InitProc init = (InitProc)(void *)GetProcAddress(dll, "MSProviderInit");
        ASSERT_NE(init, nullptr);
        ULONG version = 0;
        ASSERT_EQ(init(dll, MAPIGetDefaultMalloc(), MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer, 0,
                       0x10010, &version, &provider),
                  S_OK);
        ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "CN=Ann Lee/O=Acme"));
        ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", "mail.qsf"));
        ASSERT_EQ(0, OSSetEnvironmentVariable("IDPasswordDigest", kSecretDigest));
        ASSERT_EQ(0, QSFDbCreate("mail.qsf", 0xFF01, FALSE));
        Put(PR_OMBRA_ACCOUNT, "Ann Lee/Acme");
        Put(PR_OMBRA_PATH, "mail.qsf");
        Put(PR_PROVIDER_DLL_NAME_A, "mapistore.dll");
    }
    void TearDown() override
    {
        // Order matters: the store, logon and provider objects run code inside the library, so all
        // are released before FreeLibrary unmaps it. The provider may be null here, because gtest
        // runs TearDown even after a failed ASSERT in SetUp.
        ReleaseLogon();
        if (provider)
            provider->Release();
        FreeLibrary(dll);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    void Put(ULONG tag, const char *text)
    {
        SPropValue value = {};
        value.ulPropTag = tag;
        value.Value.lpszA = (char *)text;
        support.section.Put(value);
    }
    // Runs one logon with the outputs primed with junk, checks what every outcome must leave in
    // them, and returns the code for the test to compare.
    SCODE Logon(ULONG flags, ULONG entryIdSize = sizeof entryId)
    {
        // Must come before the members are overwritten below, or the previous logon's objects
        // would leak.
        ReleaseLogon();
        // A size of 7 and non-null pointers to a local are deliberately wrong values: the checks
        // after a failure pass only if the provider itself cleared them.
        ULONG spoolSize = 7;
        LPBYTE spool = (LPBYTE)&spoolSize;
        logon = (LPMSLOGON)&spoolSize;
        store = (LPMDB)&spoolSize;
        SCODE sc = provider->Logon(&support, 0, (LPTSTR) "Outlook", entryIdSize, (LPENTRYID)entryId, flags,
                                   nullptr, &spoolSize, &spool, nullptr, &logon, &store);
        // Tells ReleaseLogon whether the pointers are real. After MAPI_E_BAD_CHARWIDTH they may
        // still hold the junk address, and calling Release through it would crash.
        lastLogon = sc;
        if (FAILED(sc) && sc != MAPI_E_BAD_CHARWIDTH) {  // refused before the outputs are touched
            EXPECT_EQ(spoolSize, 0u);
            EXPECT_EQ(spool, nullptr);
            EXPECT_EQ(logon, nullptr);
            EXPECT_EQ(store, nullptr);
        }
        if (SUCCEEDED(sc)) {
            EXPECT_NE(logon, nullptr);
            EXPECT_NE(store, nullptr);
            // The length is spelled out because the text holds NULs: 8+1 for the path, 12+1 for
            // the account and 6+1 for the password make 29.
            EXPECT_EQ(OpenSpoolSecurity(spool, spoolSize), std::string("mail.qsf\0Ann Lee/Acme\0secret\0", 29));
            MAPIFreeBuffer(spool);
        }
        return sc;
    }
    // Lets go of a logon's store and logon objects.
    void ReleaseLogon()
    {
        // Nulling both pointers afterwards makes a second call harmless, so a test may release
        // early and TearDown can still call this.
        if (SUCCEEDED(lastLogon) && store && logon) {
            store->Release();
            logon->Release();
        }
        store = nullptr;
        logon = nullptr;
    }
    ULONG SectionRefs()
    {
        // Release returns the count left, so the pair reads the count without changing it. A
        // result of 1 means that only the fixture's own reference remains.
        support.section.AddRef();
        return support.section.Release();
    }
    std::string dir;
    HMODULE dll = nullptr;
    LPMSPROVIDER provider = nullptr;
    FakeSupport support;
    BYTE entryId[52] = {};
    LPMSLOGON logon = nullptr;
    LPMDB store = nullptr;
    // Starts as a failure so that the first ReleaseLogon touches nothing.
    SCODE lastLogon = E_FAIL;
};

// Types `password` into the password dialog and presses `button`.
testkit::BoxAnswer Type(const char *password, int button)
{
    // Captures by value because the watcher calls this after Type has returned. Only the pointer
    // is copied, so the password text must outlive the watcher; string literals do.
    return [=](const testkit::Box &box) {
        SetDlgItemTextA(box.window, IDC_PASSWORD, password);
        return button;
    };
}

TEST_F(LogonTest, ProfileFailuresComeBeforeAnySession)
{
    EXPECT_EQ(Logon(0, 0), MAPI_E_INVALID_ENTRYID);
    EXPECT_EQ(Logon(0, 4), MAPI_E_INVALID_ENTRYID);
    ULONG spoolSize = 0;
    LPBYTE spool = nullptr;
    // Called directly because the helper always passes a non-null entry id. A null id gives a
    // different error from the short ones above.
    EXPECT_EQ(provider->Logon(&support, 0, nullptr, 0, nullptr, 0, nullptr, &spoolSize, &spool, nullptr, &logon,
                              &store),
              MAPI_E_UNCONFIGURED)
        << "a provider without an entry id is not configured";
    EXPECT_EQ(Logon(MAPI_UNICODE), MAPI_E_BAD_CHARWIDTH);
    support.openFailure = MAPI_E_NOT_FOUND;
    EXPECT_EQ(Logon(0), MAPI_E_NOT_FOUND);
    EXPECT_EQ(SectionRefs(), 1u) << "every opened section is released";
}

TEST_F(LogonTest, SavedPasswordLogsOnWithoutAsking)
{
    Put(PR_OMBRA_PASSWORD, "secret");
    // The watcher would answer with the right password, so the empty list, not the result alone,
    // proves that no dialog appeared.
    testkit::BoxWatcher watcher(Type("secret", IDOK));
    EXPECT_EQ(Logon(0), S_OK);
    EXPECT_TRUE(watcher.Stop().empty());
    EXPECT_EQ(SectionRefs(), 1u);
    ReleaseLogon();
    // The first logon's objects are gone: a second logon opens its own.
    EXPECT_EQ(Logon(MDB_NO_DIALOG), S_OK);
}

TEST_F(LogonTest, WrongPasswordWithoutDialogIsUnconfigured)
{
    Put(PR_OMBRA_PASSWORD, "guess");
    // Had a dialog come up, this answer would have turned the expected failure into a success.
    testkit::BoxWatcher watcher(Type("secret", IDOK));
    EXPECT_EQ(Logon(MDB_NO_DIALOG), MAPI_E_UNCONFIGURED);
    EXPECT_TRUE(watcher.Stop().empty()) << "MDB_NO_DIALOG shows nothing";
}

TEST_F(LogonTest, RefusedPasswordAsksUntilRightOrCancelled)
{
    Put(PR_OMBRA_PASSWORD, "guess");
    testkit::BoxWatcher right(Type("secret", IDOK));
    EXPECT_EQ(Logon(0), S_OK) << "the typed password opened the store";
    ReleaseLogon();
    std::vector<testkit::Box> boxes = right.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Varen Ombra MAPI Password");
    EXPECT_NE(boxes[0].text.find("mail.qsf"), std::string::npos) << "the prompt names the database";

    // The profile still holds the wrong password, so the dialog returns despite the earlier
    // success. The right text is typed, yet the button decides.
    testkit::BoxWatcher cancel(Type("secret", IDCANCEL));
    EXPECT_EQ(Logon(0), MAPI_E_USER_CANCEL);
    EXPECT_EQ(cancel.Stop().size(), 1u);
}

TEST_F(LogonTest, MissingMailDatabaseIsUnconfigured)
{
    Put(PR_OMBRA_PASSWORD, "secret");
    // Replaces the location from SetUp with a database that was never created, while the password
    // stays right.
    ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", "absent.qsf"));
    testkit::BoxWatcher watcher(Type("secret", IDCANCEL));
    EXPECT_EQ(Logon(0), MAPI_E_UNCONFIGURED);
    EXPECT_TRUE(watcher.Stop().empty()) << "only a refused password asks again";
}

TEST_F(LogonTest, SpoolerLogsOnWithTheSpoolSecurityAndNeverAsks)
{
    testkit::BoxWatcher watcher(Type("secret", IDOK));
    // No password is put in the profile here, so the credentials can come only from the security
    // bytes. The last case is 8+1+3 = 12 bytes: it stops inside the account, with no password
    // part.
    const struct {
        const char *name;
        std::string security;
        SCODE expected;
    } cases[] = {
        {"the client's credentials", SealSpoolSecurity("mail.qsf", "Ann Lee/Acme", "secret"), S_OK},
        {"a wrong password", SealSpoolSecurity("mail.qsf", "Ann Lee/Acme", "guess"), MAPI_E_LOGON_FAILED},
        {"a password not sealed", std::string("mail.qsf\0Ann Lee/Acme\0secret\0", 29), MAPI_E_INVALID_PARAMETER},
        {"a part missing", std::string("mail.qsf\0Ann", 12), MAPI_E_INVALID_PARAMETER},
    };
    for (const auto &c : cases) {
        // Junk again, so the null checks on failure show that SpoolerLogon cleared both outputs.
        logon = (LPMSLOGON)&c;
        store = (LPMDB)&c;
        EXPECT_EQ(provider->SpoolerLogon(&support, 0, nullptr, sizeof entryId, (LPENTRYID)entryId, 0, nullptr,
                                         (ULONG)c.security.size(), (LPBYTE)c.security.data(), nullptr, &logon,
                                         &store),
                  c.expected)
            << c.name;
        if (c.expected == S_OK) {
            ASSERT_NE(store, nullptr);
            ASSERT_NE(logon, nullptr);
            EXPECT_EQ(support.providerUids, 1u) << "the spooler's store tells MAPI its uid";
            store->Release();
            logon->Release();
        } else {
            EXPECT_EQ(logon, nullptr) << c.name;
            EXPECT_EQ(store, nullptr) << c.name;
        }
        // This loop releases its own objects, so the members are cleared before the fixture can
        // see stale pointers.
        logon = nullptr;
        store = nullptr;
    }
    EXPECT_TRUE(watcher.Stop().empty());
    EXPECT_EQ(SectionRefs(), 1u);
}

}  // namespace
