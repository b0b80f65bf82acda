// Data sources of the query-interface tests.
#include "qtfixture.h"

#include <stdlib.h>

namespace qttest {

namespace {

std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "";
}

// Unix path for a Windows path of the prefix (Z: maps the root).
std::string UnixPath(const std::string& windows)
{
    char full[MAX_PATH];
    GetFullPathNameA(windows.c_str(), MAX_PATH, full, nullptr);
    // wine_get_unix_file_name is not importable by name from mingw; the temp
    // directory of the tests lies under the prefix's C: drive.
    typedef char*(CDECL * ToUnix)(const WCHAR*);
    static ToUnix toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, full, -1, wide, MAX_PATH);
    char* unix = toUnix ? toUnix(wide) : nullptr;
    std::string out = unix ? unix : full;
    if (unix)
        HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

// Names of the sources this run registered; removed from odbc.ini at the end.
std::vector<std::string>& Registered()
{
    static std::vector<std::string> names;
    return names;
}

// A fresh source name: a stale section of the same name (Wine reuses process
// ids) is removed first, so that the registration below is this run's.
std::string FreshName(const char* stem)
{
    static int serial = 0;
    std::string name = std::string(stem) + std::to_string(GetCurrentProcessId()) + "_" +
                       std::to_string(++serial);
    WritePrivateProfileStringA(name.c_str(), nullptr, nullptr, "odbc.ini");
    WritePrivateProfileStringA("ODBC Data Sources", name.c_str(), nullptr, "odbc.ini");
    Registered().push_back(name);
    return name;
}

class SourceCleanup : public ::testing::Environment {
public:
    void TearDown() override
    {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        for (const std::string& name : Registered()) {
            DeleteFileA((std::string(dir) + name + ".qsf").c_str());
            WritePrivateProfileStringA(name.c_str(), nullptr, nullptr, "odbc.ini");
            WritePrivateProfileStringA("ODBC Data Sources", name.c_str(), nullptr, "odbc.ini");
        }
    }
};

::testing::Environment* const kCleanup = ::testing::AddGlobalTestEnvironment(new SourceCleanup);

}  // namespace

Source SqliteSource(const std::string&)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string name = FreshName("QtTest");
    std::string file = std::string(dir) + name + ".qsf";
    DeleteFileA(file.c_str());
    return Source(name.substr(0, 31), "Driver=SQLite3;Database=" + UnixPath(file));
}

bool HavePostgres() { return !Env("OMBRA_PG_PORT").empty(); }

Source PostgresSource(bool withLogin)
{
    if (!HavePostgres())
        return Source("");
    std::string name = FreshName("QtPg");
    std::string pairs = "Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=" + Env("OMBRA_PG_PORT") +
                        ";Database=" + Env("OMBRA_PG_DATABASE");
    if (!withLogin)
        return Source(name, pairs);
    return Source(name, pairs, Env("OMBRA_PG_USER"), Env("OMBRA_PG_PASSWORD"));
}

}  // namespace qttest
