// The event queue of a server: events are appended as text lines to
// <data directory>\events.txt, one line each in one append, which every
// process of the data directory shares.
#include "internal.h"

#include <windows.h>

#include <cstdio>
#include <string>

extern "C" {

CoreStatus CORE_API EventQueuePut(const char* queue, uint16_t, uint16_t type, uint16_t severity, const TIMEDATE* time,
                                  uint16_t, uint16_t length, const char* text)
{
    if (!queue || !text || !time)
        return CORE_ERR_BADARG;
    char when[80] = "";
    uint16_t whenLength = 0;
    ConvertTIMEDATEToText(nullptr, nullptr, time, when, sizeof when - 1, &whenLength);
    when[whenLength] = 0;
    char head[160];
    std::snprintf(head, sizeof head, "%s %s type=%u severity=%u: ", when, queue, type, severity);
    std::string line = head;
    for (uint16_t i = 0; i < length && text[i]; i++)
        line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    line += "\r\n";
    char dir[MAX_PATH];
    OSGetDataDirectory(dir, sizeof dir);
    HANDLE file = CreateFileA((std::string(dir) + "\\events.txt").c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return CORE_ERR_EVENT_WRITE;
    DWORD written = 0;
    BOOL ok = WriteFile(file, line.data(), (DWORD)line.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == line.size() ? 0 : (CoreStatus)CORE_ERR_EVENT_WRITE;
}

}  // extern "C"
