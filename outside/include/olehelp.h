/* olehelp: OLE helpers outside the system (olehelp.dll). */
#pragma once
#include <windows.h>
#include <ole2.h>

#ifdef __cplusplus
extern "C" {
#endif
/* TRUE when the object answers IOleLink (a linked object). */
BOOL WINAPI OleStdIsOleLink(IUnknown *object);
/* Commits the storage (STGC_DEFAULT); TRUE on success. */
BOOL WINAPI OleStdCommitStorage(IStorage *storage);
#ifdef __cplusplus
}
#endif
