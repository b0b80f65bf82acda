// MAPI's support object as a logon sees it, for the tests and the demo: one
// profile section, MAPI's allocators, unique ids, and a record of what the
// store told MAPI; every other call answers MAPI_E_NO_SUPPORT.
#pragma once

#include <windows.h>
#include <mapispi.h>

#include <vector>

#include "fakeprops.h"

// Every support call the logon does not make answers MAPI_E_NO_SUPPORT.
#define FAKE_METHOD override { return MAPI_E_NO_SUPPORT; }
class SupportBase : public IMAPISupport {
public:
    MAPI_IMAPISUPPORT_METHODS1(FAKE_METHOD)
    MAPI_IMAPISUPPORT_METHODS2(FAKE_METHOD)
    MAPI_IMAPISUPPORT_METHODS3(FAKE_METHOD)
};
#undef FAKE_METHOD

// MAPI's support object as the logon sees it: one profile section.
class FakeSupport final : public SupportBase {
public:
    STDMETHODIMP QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP OpenProfileSection(LPMAPIUID, ULONG, LPPROFSECT *out) override
    {
        if (FAILED(openFailure))
            return openFailure;
        section.AddRef();
        *out = (LPPROFSECT)(IMAPIProp *)&section;
        return S_OK;
    }
    STDMETHODIMP GetMemAllocRoutines(LPALLOCATEBUFFER *allocate, LPALLOCATEMORE *more,
                                     LPFREEBUFFER *free) override
    {
        *allocate = MAPIAllocateBuffer;
        *more = MAPIAllocateMore;
        *free = MAPIFreeBuffer;
        return S_OK;
    }
    STDMETHODIMP SetProviderUID(LPMAPIUID uid, ULONG) override
    {
        providerUid = *uid;
        ++providerUids;
        return S_OK;
    }
    STDMETHODIMP ModifyProfile(ULONG) override
    {
        ++profileChanges;
        return S_OK;
    }
    STDMETHODIMP StoreLogoffTransports(ULONG *) override
    {
        ++logoffs;
        return S_OK;
    }
    STDMETHODIMP NewUID(LPMAPIUID uid) override
    {
        memset(uid, 0, sizeof *uid);
        ULONG n = ++uids;
        memcpy(uid->ab, &n, sizeof n);
        return S_OK;
    }
    // Objects still held when the store closes: MAPI would answer their calls.
    STDMETHODIMP MakeInvalid(ULONG, LPVOID object, ULONG refs, ULONG methods) override
    {
        invalidated.push_back({object, refs, methods});
        return S_OK;
    }
    STDMETHODIMP CopyMessages(LPCIID, LPVOID, LPENTRYLIST, LPCIID, LPVOID, ULONG, LPMAPIPROGRESS, ULONG) override
    {
        ++crossStoreCopies;
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP CopyFolder(LPCIID, LPVOID, ULONG, LPENTRYID, LPCIID, LPVOID, LPTSTR, ULONG, LPMAPIPROGRESS,
                            ULONG) override
    {
        ++crossStoreCopies;
        return MAPI_E_NO_SUPPORT;
    }
    struct Invalidated {
        LPVOID object;
        ULONG refs, methods;
    };
    FakeProps section;
    SCODE openFailure = S_OK;
    ULONG refs = 1;
    MAPIUID providerUid = {};
    ULONG providerUids = 0, profileChanges = 0, logoffs = 0, uids = 0, crossStoreCopies = 0;
    std::vector<Invalidated> invalidated;
};
