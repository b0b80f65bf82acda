// The provider's profile properties, the credentials kept in them and the
// spool security that lets the spooler's process log on without asking.
#pragma once

#include <windows.h>
#include <mapix.h>
#include <mapispi.h>

#include "common/status.h"

// Profile properties of the provider's section.
#define PR_OMBRA_ACCOUNT 0x6701001EUL
#define PR_OMBRA_PATH 0x6702001EUL
// The saved password lives in MAPI's secure property range, which MAPI keeps protected.
#define PR_OMBRA_PASSWORD 0x67F0001EUL
// Where older profiles kept the password in the clear; still read, deleted at the next write.
#define PR_OMBRA_PASSWORD_PLAIN 0x6706001EUL
#define PR_OMBRA_SAVE_PASSWORD 0x6707000BUL
#define PR_OMBRA_UNUSED_FLAG 0x6708000BUL

// Sizes of the credential buffers, terminator included.
const size_t OMBRA_ACCOUNT_SIZE = 260;
const size_t OMBRA_PASSWORD_SIZE = 16;
const size_t OMBRA_PATH_SIZE = 100;

// The provider's 16-byte uid (PR_MDB_PROVIDER).
extern const MAPIUID OMBRA_PROVIDER_UID;

// Copies a NUL-terminated text into `size` bytes, cut to fit.
void CopyCut(char *to, size_t size, const char *from);

// Reads account name, saved password and path (each cut to its buffer; a
// missing one is empty). *save is TRUE exactly when a saved password was found.
// MAPI_E_CALL_FAILED when the section cannot be read.
SCODE GetProfileCred(LPMAPIPROP section, char account[OMBRA_ACCOUNT_SIZE], char password[OMBRA_PASSWORD_SIZE],
                     char path[OMBRA_PATH_SIZE], ULONG unicode, BOOL *save);

// Writes the store's identity and the credentials: account, path, the service's
// texts (172, 173 + path, from `instance`), the wrapped entry identifier, the
// provider uid and the store's record key; the password only when `save` is
// set (and then only in its secure property), otherwise any saved one is deleted.
// Failures give their SCODE and the own status to record in *status.
SCODE SetProfileCred(LPMAPIPROP section, HINSTANCE instance, const char *account, const char *password,
                     const char *path, BOOL save, ULONG entryIdSize, const ENTRYID *entryId,
                     const BYTE resourceUid[16], StatusWord *status);

// Opens the profile section of the service's single provider (MAPI_MODIFY);
// MAPI_E_NOT_FOUND when the provider table has no provider uid.
SCODE HrOpenSingleProvider(LPPROVIDERADMIN admin, LPPROFSECT *section);

// Spool security: path, account and password, each NUL-terminated, back to
// back; size = the three lengths + 3. The password is sealed for this user
// (hexadecimal text; empty stays empty). Allocated with `allocate`.
SCODE GetSpoolSecurity(LPALLOCATEBUFFER allocate, const char *path, const char *account, const char *password,
                       ULONG *size, BYTE **data);
// Splits spool security into the three buffers, each cut to its size, the
// password unsealed; never reads past `size`. MAPI_E_INVALID_PARAMETER when a
// part is missing or the password was not sealed by this user.
SCODE DecodeSpoolSecurity(ULONG size, const BYTE *data, char path[OMBRA_PATH_SIZE],
                          char account[OMBRA_ACCOUNT_SIZE], char password[OMBRA_PASSWORD_SIZE]);
