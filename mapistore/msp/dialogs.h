// The two dialogs through which the store asks the user for credentials.
// Both are modal, from the store's module; neither keeps a password beyond the call.
#pragma once

#include <windows.h>
#include <mapix.h>
#include <mapispi.h>

#include "msp/profile.h"

// Control ids of the dialogs.
enum {
    IDC_SAVE_PASSWORD = 105,
    IDC_PATH = 106,
    IDC_ACCOUNT = 107,
    IDC_PASSWORD = 108,
    IDC_FURTHER_CHECK = 109,
    IDC_PROMPT = 141,
};

// Logon dialog: shows `path`, asks for account name and password. On OK the
// account (up to 255 characters), the password (up to 15) and the flags are
// copied out; buffers that are null are not asked for (their controls are
// disabled). MAPI_E_USER_CANCEL on Cancel (the buffers are left as they were),
// MAPI_E_CALL_FAILED when the dialog cannot be shown.
SCODE GetLogonDlgCred(HINSTANCE module, HWND parent, const char *path, char account[OMBRA_ACCOUNT_SIZE],
                      char password[OMBRA_PASSWORD_SIZE], BOOL *check, BOOL *save);

// Password dialog with `prompt` (the path) above the field; results as GetLogonDlgCred.
SCODE HrGetPassword(HWND parent, const char *prompt, char password[OMBRA_PASSWORD_SIZE], HINSTANCE module,
                    LPMAPISUP support, ULONG unicode, BOOL *save);
