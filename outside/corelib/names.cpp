// Address books of this machine and of servers.
#include "internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Cuts the text at commas, trims spaces (not tabs) from both ends of each piece and drops pieces
// that are blank. " a.qsf, ,b.qsf" gives "a.qsf" and "b.qsf"; empty text gives an empty list.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t first = item.find_first_not_of(' ');
        size_t last = item.find_last_not_of(' ');
        if (first != std::string::npos)
            items.push_back(item.substr(first, last - first + 1));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

}  // namespace

extern "C" {

CoreStatus CORE_API NAMEGetAddressBooks(const char* server, uint16_t, uint16_t* count, MemHandle* paths)
{
    if (!count || !paths)
        return CORE_ERR_BADARG;
    *count = 0;
    *paths = 0;
    std::string list;
    bool local = !server || !*server;
    if (local) {
        if (!core::EnvironmentGet("NAMES", list))
            list = "names.qsf";
    } else if (!core::EnvironmentGet((std::string("NAMES@") + server).c_str(), list)) {
        return CORE_ERR_SERVER_DOWN;
    }
    std::vector<std::string> books = SplitList(list);
    // A machine without books is a success with a count of 0, while a server without books is an
    // error that carries the remote bit.
    if (books.empty())
        return local ? 0 : (CoreStatus)(CORE_ERR_NO_SERVER_BOOKS | CORE_STS_REMOTE);
    std::string joined;
    // Each path ends in its own zero byte and no extra zero closes the list, so the count is
    // needed to walk it: "a.qsf" and "b.qsf" make 12 bytes and a count of 2.
    for (const std::string& book : books)
        joined.append(book).push_back('\0');
    CoreStatus status = OSMemAlloc(0, (uint32_t)joined.size(), paths);
    if (status)
        return status;
    std::memcpy(OSLockObject(*paths), joined.data(), joined.size());
    OSUnlockObject(*paths);
    *count = (uint16_t)books.size();
    return 0;
}

}  // extern "C"
