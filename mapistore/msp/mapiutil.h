// MAPI's table, entry-identifier and idle helpers. They belong to MAPI's
// utility library; a host that plays MAPI itself exports them from its own
// program under MAPI's names, and those are taken first.
#pragma once

#include <windows.h>
#include <mapix.h>
#include <mapiutil.h>

#include "msp/mapibase.h"

typedef SCODE(STDAPICALLTYPE *CreateTableProc)(LPCIID, ALLOCATEBUFFER *, ALLOCATEMORE *, FREEBUFFER *, LPVOID,
                                              ULONG, ULONG, LPSPropTagArray, LPTABLEDATA *);
typedef HRESULT(STDAPICALLTYPE *WrapStoreEntryIDProc)(ULONG, LPTSTR, ULONG, LPENTRYID, ULONG *, LPENTRYID *);
typedef FTG(STDAPICALLTYPE *RegisterIdleProc)(PFNIDLE, LPVOID, short, ULONG, USHORT);
typedef void(STDAPICALLTYPE *DeregisterIdleProc)(FTG);

// The helper of that decorated name ("CreateTable@36"), from the program
// when it exports one, else from mapi32.dll; null when neither has it.
FARPROC MapiUtilProc(const char *decoratedName);

SCODE MapiCreateTable(LPCIID iid, const MapiMemRoutines *mem, ULONG tableType, ULONG indexColumn,
                      LPSPropTagArray columns, LPTABLEDATA *out);
HRESULT MapiWrapStoreEntryID(const char *dllName, ULONG size, LPENTRYID id, ULONG *wrappedSize,
                             LPENTRYID *wrapped);
