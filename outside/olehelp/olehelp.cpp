// OLE helpers of the container: is an object a link, commit a storage.
#include "olehelp.h"

BOOL WINAPI OleStdIsOleLink(IUnknown *object)
{
    if (!object)
        return FALSE;
    IOleLink *link = nullptr;
    if (FAILED(object->QueryInterface(IID_IOleLink, (void **)&link)) || !link)
        return FALSE;
    link->Release();
    return TRUE;
}

BOOL WINAPI OleStdCommitStorage(IStorage *storage)
{
    return storage && SUCCEEDED(storage->Commit(STGC_DEFAULT));
}
