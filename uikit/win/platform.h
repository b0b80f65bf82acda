// Platform services: everything the toolkit asks of the platform besides the
// window layer and the display context. Native handles pass as opaque values.
#pragma once

#include <assert.h>

#include "../fctypes.h"

// Key-state word of PS_GetKeyState and PS_GetAsyncKeyState.
enum {
    PS_KEY_SHIFT = 1,
    PS_KEY_ALT = 2,
    PS_KEY_CTRL = 4,
    PS_KEY_NUMLOCK = 8,
    PS_KEY_SCROLLLOCK = 16,
    PS_KEY_CAPSLOCK = 32,
};

// Shows the "ASSERTION FAILED" box and ends the process.
[[noreturn]] void PS_ShowAssertion(const char* expression, const char* file, int line);

// Toolkit assertions: the box above. Window-layer assertions go through the
// run-time library's own assertion report, which ends the process as well.
#define FC_ASSERT(cond, text) ((cond) ? (void)0 : PS_ShowAssertion(text, __FILE__, __LINE__))
#define FCW_ASSERT(cond, text) ((cond) ? (void)0 : _assert(text, __FILE__, __LINE__))

int PS_GetSystemMetrics(int index);
int PS_GetProfileInt(const char* section, const char* key, int defaultValue, const char* file);
int PS_WriteProfileString(const char* section, const char* key, const char* value, const char* file);
HBITMAP PS_LoadBitmap(HINSTANCE module, int id);
void PS_UnloadBitmap(HBITMAP bitmap);
void PS_DeletePalette(HPALETTE palette);
void PS_DestroyFont(HFONT font);
// Font of `points` at the screen's resolution; style 1 bold, 2 italic, 4 underline,
// 8 strike-out; character set 1 means 0. Null on failure.
HFONT PS_CreateFont(int points, int style, int charSet, const char* face);
int PS_GetBitmapSize(_FCSize* out, HBITMAP bitmap);
// Finds, loads and locks resource `id` of numeric `type`; its handle goes to *handle.
// Null on any failure.
void* PS_GetResource(HINSTANCE module, int id, int type, HGLOBAL* handle);
int PS_ReleaseResource(HGLOBAL handle);
int PS_LoadString(HINSTANCE module, int id, char* buffer, int size);
// Measures 16-bit text in the platform code page of the current record's strings.
int PS_GetTextExtent(HDC dc, const WCHAR* text, long* width, long* height);
int PS_IsPtInRect(const _FCPoint* p, const _FCRect* r, HWND window);
void PS_ScreenToClient(HWND window, _FCPoint* p);
void PS_ClientToScreen(HWND window, _FCPoint* p);
int PS_SaveDC(HDC dc);
int PS_RestoreDC(HDC dc, int saved);
int PS_GetUpdateRect(HWND window, _FCRect* out);
// Posts the deferred panel message (WM_USER + 2) and marks it pending in the
// current application record.
void PS_DeferFCMsg(HWND window, WPARAM wParam, LPARAM lParam);
// Posts the deferred application message (WM_USER + 4).
void PS_DeferAppMsg(HWND window, WPARAM wParam, LPARAM lParam);
void PS_GetFontWidthHeight(HFONT font, long* width, long* height);
short PS_GetKeyState();
short PS_GetAsyncKeyState();
// While a mouse event is reported to the control interface, the key functions
// answer the mouse message's word.
void PS_SetMouseState(short keys);
void PS_ResetMouseState();
short PS_MapButtonKeyState(unsigned mouseFlags);
void PS_FreeLibrary(HMODULE module);
HANDLE PS_GetCurrentTask();

// Private messages of the toolkit's windows.
enum {
    FCM_DEFERRED_ACTION = WM_USER + 1,
    FCM_DEFERRED_PANEL = WM_USER + 2,
    FCM_CONTROL_INFO = WM_USER + 3,
    FCM_DEFERRED_APP = WM_USER + 4,
};
