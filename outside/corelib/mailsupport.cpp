// What the mail store needs of the core beyond databases and notes: a
// database handle re-opened for another thread, and the registration of the
// threads that use the core, and the two forms of hierarchical user names.
#include "internal.h"
#include "dbstore.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The components of a name split at '/', blanks around each removed.
std::vector<std::string> NameParts(const char* name)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* c = name;; c++) {
        if (*c == '/' || *c == 0) {
            size_t first = part.find_first_not_of(' ');
            size_t last = part.find_last_not_of(' ');
            parts.push_back(first == std::string::npos ? std::string() : part.substr(first, last - first + 1));
            part.clear();
            if (!*c)
                break;
        } else {
            part += *c;
        }
    }
    return parts;
}

CoreStatus PutName(const std::string& text, char* output, uint16_t size, uint16_t* length)
{
    if (length)
        *length = 0;
    if (text.size() >= size) {
        output[0] = 0;
        return CORE_ERR_TOOBIG;
    }
    std::memcpy(output, text.c_str(), text.size() + 1);
    if (length)
        *length = (uint16_t)text.size();
    return 0;
}

}  // namespace

extern "C" {

CoreStatus CORE_API QSFDbReopen(DatabaseHandle handle, DatabaseHandle* reopened)
{
    if (!reopened)
        return CORE_ERR_BADARG;
    *reopened = 0;
    std::string openPath;
    if (!core::DbHandleFile(handle, &openPath))
        return CORE_ERR_BAD_DBHANDLE;
    return core::OpenDbHandle(openPath.c_str(), reopened);
}

// The stand-in keeps no state per thread: every call may come from any thread.
CoreStatus CORE_API OSInitThread(void)
{
    return 0;
}

void CORE_API OSTermThread(void) {}

CoreStatus CORE_API DNAbbreviate(uint32_t, const char*, const char* name, char* output, uint16_t size,
                                 uint16_t* length)
{
    if (!name || !output || !size)
        return CORE_ERR_BADARG;
    std::string text;
    bool first = true;
    for (const std::string& part : NameParts(name)) {
        size_t equals = part.find('=');
        if (!first)
            text += '/';
        first = false;
        text += equals == std::string::npos ? part : part.substr(equals + 1);
    }
    return PutName(text, output, size, length);
}

CoreStatus CORE_API DNCanonicalize(uint32_t, const char*, const char* name, char* output, uint16_t size,
                                   uint16_t* length)
{
    if (!name || !output || !size)
        return CORE_ERR_BADARG;
    std::vector<std::string> parts = NameParts(name);
    // A flat name, or one already canonical, stays as it is.
    if (parts.size() < 2 || std::strchr(name, '='))
        return PutName(name, output, size, length);
    std::string text;
    for (size_t i = 0; i < parts.size(); i++) {
        if (i)
            text += '/';
        text += i == 0 ? "CN=" : i + 1 < parts.size() ? "OU=" : "O=";
        text += parts[i];
    }
    return PutName(text, output, size, length);
}

}  // extern "C"
