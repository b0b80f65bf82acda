/*
 * Looks up MAPI utility functions by decorated name at run time and calls them through typed
 * pointers, so this code needs no import of them. Both wrappers answer MAPI_E_NO_SUPPORT when the
 * lookup finds nothing.
 */
#include "msp/mapibase.h"
#include "msp/mapiutil.h"

FARPROC MapiUtilProc(const char *decoratedName)
{
    if (FARPROC own = GetProcAddress(GetModuleHandleA(nullptr), decoratedName))
        return own;
    HMODULE mapi = GetModuleHandleA("mapi32.dll");
    // GetModuleHandle finds mapi32.dll when it is already loaded and takes no reference on it.
    return mapi ? GetProcAddress(mapi, decoratedName) : nullptr;
}

SCODE MapiCreateTable(LPCIID iid, const MapiMemRoutines *mem, ULONG tableType, ULONG indexColumn,
                      LPSPropTagArray columns, LPTABLEDATA *out)
{
    CreateTableProc create = (CreateTableProc)(void *)MapiUtilProc("CreateTable@36");
    if (!create)
        return MAPI_E_NO_SUPPORT;
    return create(iid, mem->allocate, mem->allocateMore, mem->free, nullptr, tableType, indexColumn, columns, out);
}

HRESULT MapiWrapStoreEntryID(const char *dllName, ULONG size, LPENTRYID id, ULONG *wrappedSize, LPENTRYID *wrapped)
{
    WrapStoreEntryIDProc wrap = (WrapStoreEntryIDProc)(void *)MapiUtilProc("WrapStoreEntryID@24");
    if (!wrap)
        return MAPI_E_NO_SUPPORT;
    return wrap(0, (LPTSTR)dllName, size, id, wrappedSize, wrapped);
}
