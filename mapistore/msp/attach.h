// ATTACH: the IAttach of one attachment of a message: its number, method,
// rendering position, names and path, and its data through a stream.
#pragma once

#include "msp/message.h"

// Makes the object for attachment `number` of `message` (kept alive by the
// attachment). MAPI_E_INVALID_PARAMETER, MAPI_E_TABLE_TOO_BIG for a number of
// 20 or more, MAPI_E_INTERFACE_NOT_SUPPORTED for an interface other than
// IAttachment, MAPI_E_NOT_ENOUGH_MEMORY.
SCODE NewATCH(MESSAGE *message, ULONG number, LPCIID iid, BOOL create, ATTACH **out);

// The seven properties of an attachment: its default list and the columns
// of the attachment table.
const SPropTagArray *AttachmentColumns();

class ATTACH final : public MapiObject<IAttach> {
public:
    ATTACH(MESSAGE *message, ULONG number, BOOL create);

    STDMETHODIMP QueryInterface(REFIID iid, void **out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error) override;
    STDMETHODIMP SaveChanges(ULONG flags) override;
    STDMETHODIMP GetProps(LPSPropTagArray tags, ULONG flags, ULONG *count, LPSPropValue *values) override;
    STDMETHODIMP GetPropList(ULONG flags, LPSPropTagArray *tags) override;
    STDMETHODIMP OpenProperty(ULONG tag, LPCIID iid, ULONG options, ULONG flags, LPUNKNOWN *out) override;
    STDMETHODIMP SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray *problems) override;
    STDMETHODIMP DeleteProps(LPSPropTagArray tags, LPSPropProblemArray *problems) override;
    STDMETHODIMP CopyTo(ULONG excludedCount, LPCIID excluded, LPSPropTagArray excludedProps, ULONG window,
                        LPMAPIPROGRESS progress, LPCIID iid, LPVOID destination, ULONG flags,
                        LPSPropProblemArray *problems) override;
    STDMETHODIMP CopyProps(LPSPropTagArray included, ULONG window, LPMAPIPROGRESS progress, LPCIID iid,
                           LPVOID destination, ULONG flags, LPSPropProblemArray *problems) override;
    STDMETHODIMP GetNamesFromIDs(LPSPropTagArray *tags, LPGUID set, ULONG flags, ULONG *count,
                                 LPMAPINAMEID **names) override;
    STDMETHODIMP GetIDsFromNames(ULONG count, LPMAPINAMEID *names, ULONG flags, LPSPropTagArray *tags) override;

    // Ends the object for the store that closes.
    void InvalidateATTACH();
    void FinalRelease();

private:
    ~ATTACH();
    qmcItemDesc *Record() { return m_message->AttachmentRecord(m_number); }
    bool GetOneProp(ULONG tag, LPSPropValue base, SPropValue *value);
    SCODE CopyDataTo(LPMAPIPROP destination);

    MESSAGE *m_message;
    MessageHost *m_host;
    ULONG m_number;
    ULONG m_renderingPosition;
    ULONG m_method;
    BOOL m_create;
    bool m_invalid = false;
    bool m_registered = false;  // in the store's list of open attachments
    friend SCODE NewATCH(MESSAGE *, ULONG, LPCIID, BOOL, ATTACH **);
};
