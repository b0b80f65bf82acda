// Network paths: a server and a file joined as "server!!file".
#include "internal.h"

#include <cstring>

namespace {

const char kSeparator[] = "!!";
// Callers of both functions must supply output buffers of this size, as no length is passed in.
const size_t kPathSize = 256;

void CopyCut(char* out, const char* text, size_t length)
{
    // A longer text is cut to 255 bytes, which leaves room for the terminator.
    if (length >= kPathSize)
        length = kPathSize - 1;
    std::memcpy(out, text, length);
    out[length] = 0;
}

}  // namespace

extern "C" {

CoreStatus CORE_API OSPathNetConstruct(const char*, const char* server, const char* file, char* path)
{
    if (!path || !file)
        return CORE_ERR_BADARG;
    // Without a server the path is the file alone, which OSPathNetParse reads back with an empty
    // server.
    std::string joined = server && *server ? std::string(server) + kSeparator + file : std::string(file);
    CopyCut(path, joined.c_str(), joined.size());
    return 0;
}

CoreStatus CORE_API OSPathNetParse(const char* path, char* port, char* server, char* file)
{
    if (!path || !server || !file)
        return CORE_ERR_BADARG;
    if (port)
        port[0] = 0;
    // The first separator splits: "a!!b!!c" gives server "a" and file "b!!c".
    const char* separator = std::strstr(path, kSeparator);
    if (separator) {
        CopyCut(server, path, separator - path);
        path = separator + 2;
    } else {
        server[0] = 0;
    }
    CopyCut(file, path, std::strlen(path));
    return 0;
}

}  // extern "C"
