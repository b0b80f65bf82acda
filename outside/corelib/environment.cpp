// The environment: named text variables kept in <data directory>\ombra.ini,
// one "name=value" line each, shared by every process and thread that uses
// the same data directory. Each call reads (and a set rewrites) the file under
// a named mutex, so a change is seen at once by the other processes.
#include "internal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string EnvironmentFile()
{
    char dir[MAX_PATH];
    uint16_t length = OSGetDataDirectory(dir, sizeof dir);
    return std::string(dir, length) + "\\ombra.ini";
}

// Serialises access to one environment file among processes.
class FileLock {
public:
    explicit FileLock(const std::string& path)
    {
        std::string name = "Local\\ombra-env-";
        unsigned long hash = 5381;
        for (char c : path)
            hash = hash * 33 + (unsigned char)std::tolower((unsigned char)c);
        name += std::to_string(hash);
        mutex_ = CreateMutexA(nullptr, FALSE, name.c_str());
        if (mutex_)
            WaitForSingleObject(mutex_, INFINITE);
    }
    ~FileLock()
    {
        if (mutex_) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    HANDLE mutex_;
};

Lines ReadLines(const std::string& path)
{
    Lines lines;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return lines;
    std::string line;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += (char)c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    std::fclose(file);
    return lines;
}

// Writes a new file beside the old one and moves it over, so a reader never sees half a file.
bool WriteLines(const std::string& path, const Lines& lines)
{
    std::string temp = path + ".new";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return false;
    bool ok = true;
    for (const std::string& line : lines)
        ok = ok && std::fprintf(file, "%s\r\n", line.c_str()) >= 0;
    ok = std::fclose(file) == 0 && ok;
    return ok && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Index of the variable's line, or -1.
int FindLine(const Lines& lines, const char* name)
{
    size_t nameLength = std::strlen(name);
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& line = lines[i];
        if (line.size() > nameLength && line[nameLength] == '=' &&
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, line.c_str(), (int)nameLength, name,
                           (int)nameLength) == CSTR_EQUAL)
            return (int)i;
    }
    return -1;
}

bool ValidName(const char* name)
{
    return name && *name && !std::strpbrk(name, "=\r\n");
}

}  // namespace

namespace core {

bool EnvironmentGet(const char* name, std::string& value)
{
    if (!ValidName(name))
        return false;
    std::string path = EnvironmentFile();
    FileLock lock(path);
    Lines lines = ReadLines(path);
    int at = FindLine(lines, name);
    if (at < 0)
        return false;
    value = lines[at].substr(std::strlen(name) + 1);
    return true;
}

}  // namespace core

extern "C" {

BOOL CORE_API OSGetEnvironmentString(const char* name, char* buffer, uint16_t size)
{
    std::string value;
    if (buffer && size)
        buffer[0] = 0;
    if (!core::EnvironmentGet(name, value))
        return FALSE;
    if (buffer && size) {
        size_t length = value.size() < size ? value.size() : size - 1u;
        std::memcpy(buffer, value.data(), length);
        buffer[length] = 0;
    }
    return TRUE;
}

int32_t CORE_API OSGetEnvironmentLong(const char* name)
{
    std::string value;
    return core::EnvironmentGet(name, value) ? (int32_t)std::strtol(value.c_str(), nullptr, 10) : 0;
}

CoreStatus CORE_API OSSetEnvironmentVariable(const char* name, const char* value)
{
    if (!ValidName(name) || (value && std::strpbrk(value, "\r\n")))
        return CORE_ERR_BADARG;
    std::string path = EnvironmentFile();
    FileLock lock(path);
    Lines lines = ReadLines(path);
    // A variable keeps the spelling of its name from when it was created.
    int at = FindLine(lines, name);
    if (at >= 0)
        lines[at] = lines[at].substr(0, std::strlen(name) + 1) + (value ? value : "");
    else
        lines.push_back(std::string(name) + "=" + (value ? value : ""));
    return WriteLines(path, lines) ? 0 : CORE_ERR_ENV_WRITE;
}

CoreStatus CORE_API OSSetEnvironmentInt(const char* name, int32_t value)
{
    return OSSetEnvironmentVariable(name, std::to_string(value).c_str());
}

}  // extern "C"
