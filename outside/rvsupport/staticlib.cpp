// Static class libraries: names and resolvers, process-wide.
#include <windows.h>

#include <map>
#include <string>

// Keeps one process-wide map from library name to resolver function. Defining a name stores its
// resolver, and resolving a name passes the ordinal on to it.
typedef FARPROC(WINAPI* VXSLMResolveProc)(DWORD unused, DWORD ordinal);

namespace {
std::map<std::string, VXSLMResolveProc>& Libraries()
{
    static std::map<std::string, VXSLMResolveProc> libraries;
    return libraries;
}
}  // namespace

extern "C" DWORD WINAPI VXSLMDefineStaticLib(DWORD, const char* name, VXSLMResolveProc resolver)
{
    if (!name || !*name || !resolver)
        return 1;
    // Defining a name again replaces its earlier resolver.
    Libraries()[name] = resolver;
    return 0;
}

extern "C" FARPROC WINAPI VXSLMResolve(const char* name, DWORD ordinal)
{
    if (!name)
        return nullptr;
    auto it = Libraries().find(name);
    // An undefined name gives null, just like a null name.
    return it == Libraries().end() ? nullptr : it->second(0, ordinal);
}
