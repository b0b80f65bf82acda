// Entry traces, sent only where a receiver can exist.
#include "trace.h"

#include <windows.h>

namespace {

// Wine's record of a debug channel, as its ntdll reads it.
struct WineChannel {
    unsigned char flags;
    char name[15];
};
const unsigned char kWineWarnClass = 1 << 2;  // OutputDebugStringA logs at the warning class

// Wine's channel settings are fixed when the process starts.
bool WineChannelOn()
{
    static const bool on = [] {
        typedef unsigned char(__cdecl * ChannelFlags)(WineChannel *);
        HMODULE ntdll = GetModuleHandleA("ntdll");
        ChannelFlags flags = ntdll ? (ChannelFlags)(void *)GetProcAddress(ntdll, "__wine_dbg_get_channel_flags") : nullptr;
        WineChannel channel = {0xFF, "debugstr"};
        return flags && (flags(&channel) & kWineWarnClass) != 0;
    }();
    return on;
}

// A monitor announces itself by the shared buffer of the debug-output
// protocol; one that starts later is seen within a tenth of a second.
bool MonitorListening()
{
    static volatile LONG checkedAt = 0, listening = -1;
    DWORD now = GetTickCount();
    if (listening >= 0 && now - (DWORD)checkedAt < 100)
        return listening != 0;
    HANDLE buffer = OpenFileMappingA(FILE_MAP_READ, FALSE, "DBWIN_BUFFER");
    if (buffer)
        CloseHandle(buffer);
    InterlockedExchange(&checkedAt, (LONG)now);
    InterlockedExchange(&listening, buffer ? 1 : 0);
    return buffer != nullptr;
}

}  // namespace

void qmcTrace(const char *line)
{
    if (IsDebuggerPresent() || WineChannelOn() || MonitorListening())
        OutputDebugStringA(line);
}
