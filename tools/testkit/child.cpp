// Running programs of ours as child processes, and the file chores around it.
#include "testkit.h"

#include <cstdio>

namespace testkit {

namespace {

// The parent's environment block with `extra` entries added (replacing same names).
std::vector<char> EnvironmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    char* block = GetEnvironmentStringsA();
    for (const char* p = block; *p; p += strlen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsA(block);
    for (const std::string& e : extra) {
        // The name keeps its '=', so "PATH=x" replaces "PATH=..." but leaves "PATHEXT=..." alone.
        // The comparison below ignores case, as Windows does for variable names.
        std::string name = e.substr(0, e.find('=') + 1);
        for (auto it = entries.begin(); it != entries.end();) {
            if (_strnicmp(it->c_str(), name.c_str(), name.size()) == 0)
                it = entries.erase(it);
            else
                ++it;
        }
        entries.push_back(e);
    }
    std::vector<char> out;
    // Each entry is copied with its terminator, and one more null ends the block: "A=1" and "B=2"
    // become A=1\0B=2\0\0.
    for (const std::string& e : entries) out.insert(out.end(), e.c_str(), e.c_str() + e.size() + 1);
    out.push_back('\0');
    return out;
}

}  // namespace

ChildResult RunChild(const std::string& commandLine, const ChildOptions& options) {
    ChildResult result;
    // CreateProcessA takes a non-const command line, so it gets a writable, null-terminated copy.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    std::vector<char> env;
    // With no extra entries env stays empty, and the null passed below makes the child inherit
    // this process's environment.
    if (!options.environment.empty()) env = EnvironmentWith(options.environment);

    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (options.showWindow >= 0) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = static_cast<WORD>(options.showWindow);
    }
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, env.empty() ? nullptr : env.data(),
                        options.workingDir.empty() ? nullptr : options.workingDir.c_str(), &si, &pi))
        return result;
    result.started = true;

    BoxScanner scanner(pi.dwProcessId, options.answer);
    DWORD start = GetTickCount();
    for (;;) {
        // Waiting on the process also paces the polling: an exit is noticed at once, otherwise
        // boxes are driven about every 50 ms.
        if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
        std::vector<Box> boxes = scanner.Scan();
        result.boxes.insert(result.boxes.end(), boxes.begin(), boxes.end());
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives
        // 0x20, or 32 ms.
        if (GetTickCount() - start > options.timeoutMs) {
            TerminateProcess(pi.hProcess, 0xDEAD);
            // TerminateProcess only starts the ending, so this wait is needed before the exit code
            // is final.
            WaitForSingleObject(pi.hProcess, INFINITE);
            result.timedOut = true;
            break;
        }
    }
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

std::string ProgramDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, n);
    size_t cut = dir.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : dir.substr(0, cut);
}

std::string MakeTempDir(const std::string& stem) {
    // Shared by all calls in this process; the process id in the name separates concurrent test
    // programs.
    static LONG counter = 0;
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    for (;;) {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%s%s-%lu-%ld", base, stem.c_str(), GetCurrentProcessId(),
                 InterlockedIncrement(&counter));
        if (CreateDirectoryA(name, nullptr)) return name;
        // Only a name already taken is retried, with the next counter value; another error would
        // repeat forever, so it returns an empty string.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
    }
}

bool CopyInto(const std::string& fromDir, const std::string& file, const std::string& toDir) {
    // FALSE lets the copy overwrite a file already there.
    return CopyFileA((fromDir + "\\" + file).c_str(), (toDir + "\\" + file).c_str(), FALSE) != 0;
}

std::string ReadFileText(const std::string& path) {
    std::string text;
    // Binary mode keeps line endings as they are in the file.
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    return text;
}

}  // namespace testkit
