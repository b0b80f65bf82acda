// Platform services.
#include "platform.h"

#include <cstdio>
#include <cstdlib>

#include "../facet.h"
#include "../geometry.h"

namespace {
// The mouse key-state override, set while a mouse event is reported.
bool mouseOverride = false;
// Meaningful while mouseOverride is true; PS_ResetMouseState leaves the old value here unused.
short mouseKeys = 0;
char assertionText[256];

// Builds the key word from the given key function. The high bit says that a key is down. Toggle
// states come from GetKeyState whichever function is passed, because the low bit of
// GetAsyncKeyState does not tell whether a toggle is on.
short KeyWord(SHORT (WINAPI *down)(int), bool toggles) {
    short keys = 0;
    if (down(VK_SHIFT) & 0x8000) keys |= PS_KEY_SHIFT;
    if (down(VK_MENU) & 0x8000) keys |= PS_KEY_ALT;
    if (down(VK_CONTROL) & 0x8000) keys |= PS_KEY_CTRL;
    if (toggles) {
        if (GetKeyState(VK_NUMLOCK) & 1) keys |= PS_KEY_NUMLOCK;
        if (GetKeyState(VK_SCROLL) & 1) keys |= PS_KEY_SCROLLLOCK;
        if (GetKeyState(VK_CAPITAL) & 1) keys |= PS_KEY_CAPSLOCK;
    }
    return keys;
}
}  // namespace

void PS_ShowAssertion(const char* expression, const char* file, int line) {
    // Text longer than 255 characters is cut, and the result stays terminated.
    snprintf(assertionText, sizeof assertionText, "Expression %s, File %s, Line %d\n", expression, file, line);
    MessageBoxA(nullptr, assertionText, "ASSERTION FAILED", MB_TASKMODAL | MB_ICONSTOP | MB_OK);
    abort();
}

int PS_GetSystemMetrics(int index) { return GetSystemMetrics(index); }

int PS_GetProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
    return GetPrivateProfileIntA(section, key, defaultValue, file);
}

int PS_WriteProfileString(const char* section, const char* key, const char* value, const char* file) {
    return WritePrivateProfileStringA(section, key, value, file);
}

HBITMAP PS_LoadBitmap(HINSTANCE module, int id) { return LoadBitmapA(module, MAKEINTRESOURCEA(id)); }
// Like the palette and font functions below, this accepts null. The object must not be selected in
// a device context when it is deleted.
void PS_UnloadBitmap(HBITMAP bitmap) {
    if (bitmap) DeleteObject(bitmap);
}
void PS_DeletePalette(HPALETTE palette) {
    if (palette) DeleteObject(palette);
}
void PS_DestroyFont(HFONT font) {
    if (font) DeleteObject(font);
}

HFONT PS_CreateFont(int points, int style, int charSet, const char* face) {
    HDC screen = GetDC(nullptr);
    // Points are 1/72 inch, so 12 points at 96 dots per inch give 12 * 96 / 72 = 16. The minus
    // sign asks for that character height rather than a cell height that includes internal
    // leading.
    int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    LOGFONTA lf = {};
    lf.lfHeight = height;
    lf.lfWeight = (style & 0x1) ? 700 : 400;
    lf.lfItalic = (style & 0x2) != 0;
    lf.lfUnderline = (style & 0x4) != 0;
    lf.lfStrikeOut = (style & 0x8) != 0;
    lf.lfCharSet = (BYTE)(charSet == 1 ? 0 : charSet);
    // Copies at most LF_FACESIZE - 1 characters and the terminator. Without a face name the field
    // stays empty and the system picks a font by the other attributes.
    if (face) lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}

// On a null or unreadable bitmap the size is set to 0 x 0, so the caller can use it without
// testing the result.
int PS_GetBitmapSize(_FCSize* out, HBITMAP bitmap) {
    BITMAP info;
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) {
        out->width = out->height = 0;
        return 0;
    }
    out->width = info.bmWidth;
    out->height = info.bmHeight;
    return 1;
}

void* PS_GetResource(HINSTANCE module, int id, int type, HGLOBAL* handle) {
    *handle = nullptr;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(type));
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return nullptr;
    void* data = LockResource(loaded);
    if (!data) return nullptr;
    *handle = loaded;
    return data;
}

int PS_ReleaseResource(HGLOBAL handle) {
    // FreeResource does nothing for Win32 resources; the data stays mapped as long as its module
    // is loaded.
    if (handle) FreeResource(handle);
    return 0;
}

int PS_LoadString(HINSTANCE module, int id, char* buffer, int size) {
    // A missing string leaves an empty, terminated buffer. The return value is 0 either way, so
    // callers must look at the buffer.
    if (LoadStringA(module, id, buffer, size) == 0 && size > 0) buffer[0] = 0;
    return 0;
}

int PS_GetTextExtent(HDC dc, const WCHAR* text, long* width, long* height) {
    *width = *height = 0;
    // Without a current record or text the extent stays 0 x 0, as set above.
    GLOBSTRMGR* strings = fc ? fc->CurrentStrings() : nullptr;
    if (!strings || !text) return 0;
    char* plat = strings->GetPlatFromInt(text, SM_TEMP);
    SIZE size = {0, 0};
    // The length is in bytes, as the ANSI function expects, so it is taken from the converted text
    // and not from the 16-bit original. The converted buffer must be released after measuring.
    GetTextExtentPoint32A(dc, plat, lstrlenA(plat), &size);
    strings->ReleasePlatBuf(plat);
    *width = size.cx;
    *height = size.cy;
    return 0;
}

int PS_IsPtInRect(const _FCPoint* p, const _FCRect* r, HWND) {
    RECT rc;
    POINT pt;
    FCCtoMSW(r, &rc);
    FCCtoMSW(p, &pt);
    // Points on the left and top edges count as inside, those on the right and bottom edges do
    // not.
    return PtInRect(&rc, pt);
}

void PS_ScreenToClient(HWND window, _FCPoint* p) {
    POINT pt;
    FCCtoMSW(p, &pt);
    ScreenToClient(window, &pt);
    MSWtoFCC(&pt, p);
}

void PS_ClientToScreen(HWND window, _FCPoint* p) {
    POINT pt;
    FCCtoMSW(p, &pt);
    ClientToScreen(window, &pt);
    MSWtoFCC(&pt, p);
}

int PS_SaveDC(HDC dc) { return SaveDC(dc); }
int PS_RestoreDC(HDC dc, int saved) { return RestoreDC(dc, saved); }

int PS_GetUpdateRect(HWND window, _FCRect* out) {
    RECT rc;
    // FALSE leaves the background unerased. The update region is not validated either, so the
    // paint message still comes.
    int any = GetUpdateRect(window, &rc, FALSE);
    MSWtoFCC(&rc, out);
    return any;
}

void PS_DeferFCMsg(HWND window, WPARAM wParam, LPARAM lParam) {
    // Posted rather than sent, so the caller finishes before the message is handled.
    PostMessageA(window, FCM_DEFERRED_PANEL, wParam, lParam);
    if (fc && fc->CurrentApp()) fc->CurrentApp()->flags |= AF_DEFERREDMSG;
}

void PS_DeferAppMsg(HWND window, WPARAM wParam, LPARAM lParam) {
    PostMessageA(window, FCM_DEFERRED_APP, wParam, lParam);
}

void PS_GetFontWidthHeight(HFONT font, long* width, long* height) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(screen, &tm);
    // The old font goes back before the context is released, so the caller's font is not left
    // selected and can be deleted.
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    *width = tm.tmAveCharWidth;
    *height = tm.tmHeight;
}

short PS_GetKeyState() { return mouseOverride ? mouseKeys : KeyWord(GetKeyState, true); }
short PS_GetAsyncKeyState() { return mouseOverride ? mouseKeys : KeyWord(GetAsyncKeyState, true); }

void PS_SetMouseState(short keys) {
    mouseOverride = true;
    mouseKeys = keys;
}

void PS_ResetMouseState() { mouseOverride = false; }

// Mouse messages carry no Alt or toggle bits, so while a word made here is the override, those
// keys read as up or off.
short PS_MapButtonKeyState(unsigned mouseFlags) {
    short keys = 0;
    if (mouseFlags & MK_SHIFT) keys |= PS_KEY_SHIFT;
    if (mouseFlags & MK_CONTROL) keys |= PS_KEY_CTRL;
    return keys;
}

void PS_FreeLibrary(HMODULE module) {
    if (module) FreeLibrary(module);
}

// This is a pseudo-handle: it needs no closing and means "this process" in whichever process uses
// it.
HANDLE PS_GetCurrentTask() { return GetCurrentProcess(); }
