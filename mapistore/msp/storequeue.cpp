// The store's notifications, receive folders and outgoing queue: what the
// spooler and the private notifications between the client's and the
// spooler's store use. Not carried by this store yet: each call answers so.
#include "msp/store.h"

STDMETHODIMP IMS::Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG *)
{
    Trace("Advise");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::Unadvise(ULONG)
{
    Trace("Unadvise");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::SetReceiveFolder(LPTSTR, ULONG, ULONG, LPENTRYID)
{
    Trace("SetReceiveFolder");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::GetReceiveFolder(LPTSTR, ULONG, ULONG *, LPENTRYID *, LPTSTR *)
{
    Trace("GetReceiveFolder");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::GetReceiveFolderTable(ULONG, LPMAPITABLE *)
{
    Trace("GetReceiveFolderTable");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::AbortSubmit(ULONG, LPENTRYID, ULONG)
{
    Trace("AbortSubmit");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::GetOutgoingQueue(ULONG, LPMAPITABLE *)
{
    Trace("GetOutgoingQueue");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::SetLockState(LPMESSAGE, ULONG)
{
    Trace("SetLockState");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::FinishedMsg(ULONG, ULONG, LPENTRYID)
{
    Trace("FinishedMsg");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP IMS::NotifyNewMail(LPNOTIFICATION)
{
    Trace("NotifyNewMail");
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}
