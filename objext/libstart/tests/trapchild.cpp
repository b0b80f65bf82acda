// usage: libstart_trapchild.exe DLL main|errno
// Loads a probe DLL and springs one of the stub's traps; the exit code tells
// which FatalExit ran (the probe's own return would be 0).
#include <windows.h>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    HMODULE dll = LoadLibraryA(argv[1]);
    if (!dll)
        return 3;
    const char* name = std::strcmp(argv[2], "main") == 0 ? "ProbeCallMain" : "ProbeCallErrno";
    auto trap = reinterpret_cast<int (*)()>(GetProcAddress(dll, name));
    return trap ? trap() : 4;
}
