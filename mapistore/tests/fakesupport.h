// MAPI's support object as a logon sees it, for the tests and the demo: one
// profile section; every other call answers MAPI_E_NO_SUPPORT.
#pragma once

#include <windows.h>
#include <mapispi.h>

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
    FakeProps section;
    SCODE openFailure = S_OK;
    ULONG refs = 1;
};
