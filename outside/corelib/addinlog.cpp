// The add-in log and status line. The product logs to a database; this stand-in
// appends one text line per event to <data directory>\log.txt, which every
// process of the data directory shares (each line is written in one append).
#include "internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex statusLock;
std::string statusLine;

std::string LogPath()
{
    char dir[MAX_PATH];
    OSGetDataDirectory(dir, sizeof dir);
    return std::string(dir) + "\\log.txt";
}

// The text of `id` from `module`'s string table (the core's own for null); a
// placeholder naming the id when the table has no such string.
std::string MessageText(HMODULE module, uint16_t id)
{
    char text[1024];
    if (OSLoadString(module, id, text, sizeof text) == 0)
        snprintf(text, sizeof text, "<message %u>", id);
    return text;
}

// The module whose code lies at `address` (the caller of a log call).
HMODULE ModuleOf(void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)address, &module))
        return nullptr;
    return module;
}

// Formats the message and the status's text and appends the line.
void Append(HMODULE module, uint16_t id, CoreStatus status, va_list args)
{
    char body[2048];
    vsnprintf(body, sizeof body, MessageText(module, id).c_str(), args);
    // One line per event, however the message text ends.
    size_t length = strlen(body);
    while (length && (body[length - 1] == '\n' || body[length - 1] == '\r'))
        body[--length] = 0;
    std::string line;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    line = stamp;
    line += body;
    if (CORE_ERR(status)) {
        line += ": ";
        line += MessageText(nullptr, CORE_ERR(status));
    }
    line += "\r\n";
    HANDLE file = CreateFileA(LogPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), (DWORD)line.size(), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" {

void __cdecl LogEvent(uint16_t id, HMODULE module, CoreStatus status, ...)
{
    va_list args;
    va_start(args, status);
    Append(module, id, status, args);
    va_end(args);
}

void __cdecl AddInLogMessage(uint16_t id, CoreStatus status, ...)
{
    HMODULE caller = ModuleOf(__builtin_return_address(0));
    va_list args;
    va_start(args, status);
    Append(caller, id, status, args);
    va_end(args);
}

// Written as a function of its own (not through AddInLogMessage) so that the
// caller's module is found from this frame's return address.
static void LogErrorFrom(HMODULE caller, uint16_t id, CoreStatus status, ...)
{
    va_list args;
    va_start(args, status);
    Append(caller, id, status, args);
    va_end(args);
}

void CORE_API AddInLogError(uint16_t id, CoreStatus status, const char* text)
{
    LogErrorFrom(ModuleOf(__builtin_return_address(0)), id, status, text ? text : "");
}

void CORE_API AddInSetStatus(uint16_t id)
{
    HMODULE caller = ModuleOf(__builtin_return_address(0));
    std::string text = MessageText(caller, id);
    std::lock_guard<std::mutex> hold(statusLock);
    statusLine = text;
}

uint16_t CORE_API AddInGetStatus(char* buffer, uint16_t size)
{
    if (!buffer || size == 0)
        return 0;
    std::lock_guard<std::mutex> hold(statusLock);
    size_t length = statusLine.size() < (size_t)size - 1 ? statusLine.size() : (size_t)size - 1;
    memcpy(buffer, statusLine.data(), length);
    buffer[length] = 0;
    return (uint16_t)length;
}

}  // extern "C"
