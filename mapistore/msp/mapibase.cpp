/*
 * Common ground for the MAPI objects: allocation through MAPI's own buffers, trace lines, pointer
 * checks and the building of the MAPIERROR record that explains a status. Allocation failures are
 * not thrown but kept as an SCODE for the whole process. Error texts come from either the core
 * library or the module's string table, depending on which part of the status is set.
 */
#include "msp/mapibase.h"

#include <string.h>

#include "corelib.h"
#include "common/trace.h"

namespace {
// SCODE of the last allocation made by operator new; one per process by design.
SCODE g_lastNewError = S_OK;

// The working buffer of GetLastError: one line of text.
const size_t kErrorTextSize = 81;
}

// Being noexcept, a null result makes the new expression give null without running the
// constructor, so callers must test the pointer.
void *CMapiOmbraBaseClass::operator new(size_t size) noexcept
{
    void *block = nullptr;
    g_lastNewError = MAPIAllocateBuffer((ULONG)size, &block);
    return g_lastNewError == S_OK ? block : nullptr;
}

void CMapiOmbraBaseClass::operator delete(void *block) noexcept
{
    if (block)
        MAPIFreeBuffer(block);
}

// Ask right after a failed new: the next one, on any thread, overwrites the value.
SCODE MAPIGetLastNewError()
{
    return g_lastNewError;
}

void MapiTrace(const char *name)
{
    char line[128];
    // At most 126 characters are kept, leaving room for the line feed and the final zero.
    size_t n = strlen(name);
    if (n > sizeof line - 2)
        n = sizeof line - 2;
    memcpy(line, name, n);
    line[n] = '\n';
    line[n + 1] = 0;
    qmcTrace(line);
}

void MapiTraceMethod(const char *cls, const char *method)
{
    char name[120];
    // The cuts keep the result within the buffer: 50 + 2 + 60 characters and the zero make 113 of
    // 120 bytes.
    size_t c = strlen(cls), m = strlen(method);
    if (c > 50)
        c = 50;
    if (m > 60)
        m = 60;
    memcpy(name, cls, c);
    memcpy(name + c, "::", 2);
    memcpy(name + c + 2, method, m);
    name[c + 2 + m] = 0;
    MapiTrace(name);
}

// Null is refused even for size 0.
bool MapiCanRead(const void *p, size_t size)
{
    return p && !IsBadReadPtr(p, size);
}

bool MapiCanWrite(void *p, size_t size)
{
    return p && !IsBadWritePtr(p, size);
}

bool MapiStatusText(HINSTANCE instance, StatusWord status, char *text, size_t size)
{
    if (!text || size == 0)
        return false;
    text[0] = 0;
    int length;
    // A core part in the status takes precedence over the own part.
    if (QMC_CORE(status) != 0)
        length = OSLoadString(0, QMC_CORE(status), text, (uint16_t)(size > 0xFFFF ? 0xFFFF : size));
    else
        length = LoadStringA(instance, QMC_OWN(status), text, (int)size);
    return length > 0;
}

// On success the caller owns *out and frees it as one block. *workText points at the local buffer
// only while the text is in use and is null again on return from there.
HRESULT MapiBuildLastError(const MapiMemRoutines &mem, HINSTANCE instance, StatusWord status, ULONG flags,
                           LPMAPIERROR *out, SCODE *failure, StatusWord *failureStatus, char **workText)
{
    *out = nullptr;
    MAPIERROR *record = nullptr;
    SCODE sc = mem.allocate(sizeof(MAPIERROR), (void **)&record);
    if (sc != S_OK) {
        *failure = sc;
        *failureStatus = QMC_ERR_NO_MEMORY;
        return sc;
    }
    memset(record, 0, sizeof *record);
    record->ulVersion = 0;
    record->ulLowLevelError = status;

    char text[kErrorTextSize];
    *workText = text;
    bool found = MapiStatusText(instance, status, text, sizeof text);
    if (!found) {
        *workText = nullptr;
        mem.free(record);
        *failure = MAPI_E_EXTENDED_ERROR;
        *failureStatus = status;
        return MAPI_E_EXTENDED_ERROR;
    }

    size_t length = strlen(text);
    if (flags & MAPI_UNICODE) {
        // With length -1 the count includes the final zero.
        int wide = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        WCHAR *wtext = nullptr;
        sc = mem.allocateMore((ULONG)(wide * sizeof(WCHAR)), record, (void **)&wtext);
        if (sc == S_OK) {
            MultiByteToWideChar(CP_ACP, 0, text, -1, wtext, wide);
            record->lpszError = (LPTSTR)wtext;
        }
    } else {
        char *copy = nullptr;
        // Allocated on the record, so freeing the record frees the text with it.
        sc = mem.allocateMore((ULONG)(length + 1), record, (void **)&copy);
        if (sc == S_OK) {
            memcpy(copy, text, length + 1);
            record->lpszError = (LPTSTR)copy;
        }
    }
    *workText = nullptr;
    if (sc != S_OK) {
        mem.free(record);
        *failure = sc;
        *failureStatus = QMC_ERR_NO_MEMORY;
        return sc;
    }
    *out = record;
    return S_OK;
}
