/*
 * Runs the two modal credential prompts and hands back what the user entered. Each entry point
 * zeroes a record on its own stack, passes its address through DialogBoxParamA and reads it once
 * the dialog has closed. The dialog procedure keeps that address in DWLP_USER from WM_INITDIALOG
 * on and writes the fields or the cancel mark into it before EndDialog. The caller's buffers are
 * written on OK alone, and the record's password is wiped whatever the outcome.
 */
#include "msp/dialogs.h"

#include <string.h>

#include "msp/mapibase.h"

namespace {
// Mask bits of the logon dialog: the fields it shows.
enum : ULONG {
    FIELD_PATH = 0x1,
    FIELD_ACCOUNT = 0x2,
    FIELD_PASSWORD = 0x4,
    FIELD_CHECK = 0x10,
    FIELD_SAVE = 0x100,
};

// The longest password and account name the store keeps, without terminator.
const int kPasswordChars = (int)OMBRA_PASSWORD_SIZE - 1;
const int kAccountChars = 255;

// Carries values both ways: path, account and password prefill the controls, and on OK the last
// two come back with the flags. mask says which controls are live, so a buffer the caller left
// null shows as a disabled field.
struct LogonDlgRecord {
    ULONG mask;
    char path[OMBRA_PATH_SIZE];
    char account[256];
    char password[256];
    BOOL check;
    BOOL save;
    BOOL cancel;
};

struct PasswordDlgRecord {
    char prompt[260];
    char password[OMBRA_PASSWORD_SIZE];
    LPMAPISUP support;
    BOOL save;
    BOOL cancel;
};

// The three-dimensional look, when CTL3D32 is there; the dialog works without it.
void Give3dLook(HWND dialog)
{
    typedef BOOL(WINAPI * SubclassProc)(HWND, DWORD);
    HMODULE ctl3d = GetModuleHandleA("ctl3d32.dll");
    // A copy already in the process is taken first, without raising its load count. The library is
    // not freed after use, since the subclassed windows go on calling into it.
    if (!ctl3d)
        ctl3d = LoadLibraryA("ctl3d32.dll");
    if (!ctl3d)
        return;
    auto subclass = (SubclassProc)(void *)GetProcAddress(ctl3d, "Ctl3dSubclassDlgEx");
    if (subclass)
        subclass(dialog, 0xFFFF);
}

void BringForward(HWND dialog)
{
    SetForegroundWindow(dialog);
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Reads an edit control's text into `size` bytes, at most `chars` characters.
void ReadField(HWND dialog, int id, char *to, size_t size, int chars)
{
    // GetDlgItemTextA counts the terminator in its limit and cuts longer text. The logon password
    // has a 256-byte buffer but a limit of 15 characters, so room is min(256, 16) = 16; the
    // account gets min(256, 256) = 256.
    int room = (int)size < chars + 1 ? (int)size : chars + 1;
    GetDlgItemTextA(dialog, id, to, room);
}

// Clears an edit control that held a password, so no copy stays in the window.
void ClearField(HWND dialog, int id)
{
    SetDlgItemTextA(dialog, id, "");
}

INT_PTR CALLBACK LogonDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // DWLP_USER is still zero for messages that come before WM_INITDIALOG, so rec can be null
    // here; only the cases below use it, once it has been set.
    LogonDlgRecord *rec = (LogonDlgRecord *)GetWindowLongPtrA(dialog, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG:
        MapiTrace("LogonDlgProc");
        rec = (LogonDlgRecord *)lParam;
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)rec);
        Give3dLook(dialog);
        // EM_LIMITTEXT holds back what the user types or pastes but does not cut text the program
        // sets, so ReadField applies the limits again.
        SendDlgItemMessageA(dialog, IDC_ACCOUNT, EM_LIMITTEXT, kAccountChars, 0);
        SendDlgItemMessageA(dialog, IDC_PASSWORD, EM_LIMITTEXT, kPasswordChars, 0);
        SetDlgItemTextA(dialog, IDC_PATH, rec->path);
        EnableWindow(GetDlgItem(dialog, IDC_PATH), FALSE);
        if (rec->mask & FIELD_ACCOUNT)
            SetDlgItemTextA(dialog, IDC_ACCOUNT, rec->account);
        else
            EnableWindow(GetDlgItem(dialog, IDC_ACCOUNT), FALSE);
        if (rec->mask & FIELD_PASSWORD)
            SetDlgItemTextA(dialog, IDC_PASSWORD, rec->password);
        else
            EnableWindow(GetDlgItem(dialog, IDC_PASSWORD), FALSE);
        if (!(rec->mask & FIELD_CHECK))
            EnableWindow(GetDlgItem(dialog, IDC_FURTHER_CHECK), FALSE);
        if (!(rec->mask & FIELD_SAVE))
            EnableWindow(GetDlgItem(dialog, IDC_SAVE_PASSWORD), FALSE);
        CheckDlgButton(dialog, IDC_SAVE_PASSWORD, BST_UNCHECKED);
        BringForward(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            ReadField(dialog, IDC_ACCOUNT, rec->account, sizeof rec->account, kAccountChars);
            ReadField(dialog, IDC_PASSWORD, rec->password, sizeof rec->password, kPasswordChars);
            rec->check = IsDlgButtonChecked(dialog, IDC_FURTHER_CHECK) == BST_CHECKED;
            rec->save = IsDlgButtonChecked(dialog, IDC_SAVE_PASSWORD) == BST_CHECKED;
            ClearField(dialog, IDC_PASSWORD);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // The fields are not read back; the caller sees the mark and copies nothing out.
            rec->cancel = TRUE;
            ClearField(dialog, IDC_PASSWORD);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Follows the steps of LogonDlgProc, but no field is optional, so there is no mask, and the
// password field starts empty.
INT_PTR CALLBACK PasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    PasswordDlgRecord *rec = (PasswordDlgRecord *)GetWindowLongPtrA(dialog, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG:
        MapiTrace("PasswordDlgProc");
        rec = (PasswordDlgRecord *)lParam;
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)rec);
        Give3dLook(dialog);
        SendDlgItemMessageA(dialog, IDC_PASSWORD, EM_LIMITTEXT, kPasswordChars, 0);
        SetDlgItemTextA(dialog, IDC_PROMPT, rec->prompt);
        CheckDlgButton(dialog, IDC_SAVE_PASSWORD, BST_UNCHECKED);
        BringForward(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            ReadField(dialog, IDC_PASSWORD, rec->password, sizeof rec->password, kPasswordChars);
            rec->save = IsDlgButtonChecked(dialog, IDC_SAVE_PASSWORD) == BST_CHECKED;
            ClearField(dialog, IDC_PASSWORD);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            rec->cancel = TRUE;
            ClearField(dialog, IDC_PASSWORD);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
}

SCODE GetLogonDlgCred(HINSTANCE module, HWND parent, const char *path, char account[OMBRA_ACCOUNT_SIZE],
                      char password[OMBRA_PASSWORD_SIZE], BOOL *check, BOOL *save)
{
    MapiTrace("GetLogonDlgCred");
    LogonDlgRecord rec;
    memset(&rec, 0, sizeof rec);
    if (path)
        CopyCut(rec.path, sizeof rec.path, path);
    if (account) {
        CopyCut(rec.account, sizeof rec.account, account);
        rec.mask |= FIELD_ACCOUNT;
    }
    if (password) {
        CopyCut(rec.password, OMBRA_PASSWORD_SIZE, password);
        // The box for saving goes with the password: when no password is asked for, both controls
        // are disabled.
        rec.mask |= FIELD_PASSWORD | FIELD_SAVE;
    }
    if (check)
        rec.mask |= FIELD_CHECK;
    INT_PTR result = DialogBoxParamA(module, "LOGONDIALOGBOX", parent, LogonDlgProc, (LPARAM)&rec);
    SCODE sc = S_OK;
    // DialogBoxParamA returns -1 on failure and 0 for an invalid parent window. Otherwise it
    // returns what EndDialog was given, IDOK or IDCANCEL, and neither of these is 0 or -1.
    if (result == -1 || result == 0)
        sc = MAPI_E_CALL_FAILED;
    else if (rec.cancel)
        sc = MAPI_E_USER_CANCEL;
    else {
        if (account)
            CopyCut(account, OMBRA_ACCOUNT_SIZE, rec.account);
        if (password)
            CopyCut(password, OMBRA_PASSWORD_SIZE, rec.password);
        if (check)
            *check = rec.check;
        if (save)
            *save = rec.save;
    }
    // Needed after Cancel too, since the record was prefilled with the caller's password. Unlike a
    // plain memset before return, SecureZeroMemory is not optimized away.
    SecureZeroMemory(rec.password, sizeof rec.password);
    return sc;
}

SCODE HrGetPassword(HWND parent, const char *prompt, char password[OMBRA_PASSWORD_SIZE], HINSTANCE module,
                    LPMAPISUP support, ULONG, BOOL *save)
{
    MapiTrace("HrGetPassword");
    PasswordDlgRecord rec;
    memset(&rec, 0, sizeof rec);
    if (prompt)
        CopyCut(rec.prompt, sizeof rec.prompt, prompt);
    rec.support = support;
    INT_PTR result = DialogBoxParamA(module, "PSWDDIALOGBOX", parent, PasswordDlgProc, (LPARAM)&rec);
    SCODE sc = S_OK;
    if (result == -1 || result == 0)
        sc = MAPI_E_CALL_FAILED;
    else if (rec.cancel)
        sc = MAPI_E_USER_CANCEL;
    else {
        // This dialog asks for a password in any case, so the buffer is required; prompt and save
        // may be null.
        CopyCut(password, OMBRA_PASSWORD_SIZE, rec.password);
        if (save)
            *save = rec.save;
    }
    SecureZeroMemory(rec.password, sizeof rec.password);
    return sc;
}
