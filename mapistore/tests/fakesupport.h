// MAPI's support object as a logon sees it, for the tests and the demo: one
// profile section, MAPI's allocators, unique ids, and a record of what the
// store told MAPI; every other call answers MAPI_E_NO_SUPPORT.
#pragma once

#include <windows.h>
#include <mapispi.h>

#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "fakeprops.h"
#include "notifyhub.h"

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
    // Notifications go through the hub this support object joined (its own
    // one until a test joins it to another process's).
    NotifyHub &Hub()
    {
        if (!hub)
            hub.reset(new NotifyHub("mapistore-support-" + std::to_string(GetCurrentProcessId()) + "-" +
                                    std::to_string((unsigned long)(ULONG_PTR)this)));
        return *hub;
    }
    // With `keepSinks` every sink is also held here, as MAPI may still hold
    // one it was told to drop while a notification through it is under way.
    STDMETHODIMP Subscribe(LPNOTIFKEY key, ULONG mask, ULONG, LPMAPIADVISESINK sink, ULONG *connection) override
    {
        if (keepSinks && sink) {
            sink->AddRef();
            keptSinks.push_back(sink);
        }
        return Hub().Subscribe(key, mask, sink, connection);
    }
    ~FakeSupport()
    {
        for (LPMAPIADVISESINK sink : keptSinks)
            sink->Release();
    }
    STDMETHODIMP Unsubscribe(ULONG connection) override
    {
        if (onUnsubscribe) {
            auto hook = onUnsubscribe;
            onUnsubscribe = nullptr;
            hook();
        }
        return Hub().Unsubscribe(connection);
    }
    STDMETHODIMP Notify(LPNOTIFKEY key, ULONG count, LPNOTIFICATION notifications, ULONG *flags) override
    {
        if (flags)
            *flags = 0;
        ++notified;
        return Hub().Notify(key, count, notifications);
    }
    STDMETHODIMP PrepareSubmit(LPMESSAGE, ULONG *) override
    {
        ++prepared;
        return S_OK;
    }
    // As MAPI does for the spooler: the sent message goes to the folder its
    // PR_SENTMAIL_ENTRYID names (moved out of its own), and is released.
    STDMETHODIMP DoSentMail(ULONG, LPMESSAGE message) override
    {
        ++sentMail;
        SizedSPropTagArray(3, tags) = {3, {PR_ENTRYID, PR_PARENT_ENTRYID, PR_SENTMAIL_ENTRYID}};
        ULONG count = 0;
        LPSPropValue values = nullptr;
        HRESULT hr = message->GetProps((LPSPropTagArray)&tags, 0, &count, &values);
        message->Release();
        if (FAILED(hr) || !store)
            return FAILED(hr) ? hr : MAPI_E_CALL_FAILED;
        LPMAPIFOLDER from = nullptr, to = nullptr;
        ULONG type = 0;
        if (PROP_TYPE(values[2].ulPropTag) == PT_BINARY && values[2].Value.bin.cb &&
            SUCCEEDED(hr = store->OpenEntry(values[1].Value.bin.cb, (LPENTRYID)values[1].Value.bin.lpb, nullptr,
                                            MAPI_MODIFY, &type, (LPUNKNOWN *)&from)) &&
            SUCCEEDED(hr = store->OpenEntry(values[2].Value.bin.cb, (LPENTRYID)values[2].Value.bin.lpb, nullptr,
                                            MAPI_MODIFY, &type, (LPUNKNOWN *)&to))) {
            ENTRYLIST list = {1, &values[0].Value.bin};
            hr = from->CopyMessages(&list, nullptr, to, 0, nullptr, MESSAGE_MOVE);
        }
        if (from)
            from->Release();
        if (to)
            to->Release();
        MAPIFreeBuffer(values);
        return hr;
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
    ULONG notified = 0, prepared = 0, sentMail = 0;
    std::unique_ptr<NotifyHub> hub;
    LPMDB store = nullptr;  // where DoSentMail moves sent messages (the spooler's store)
    std::vector<Invalidated> invalidated;
    bool keepSinks = false;
    std::vector<LPMAPIADVISESINK> keptSinks;
    std::function<void()> onUnsubscribe;  // run once, at the next Unsubscribe
};
