// The current user, the current location and the process-wide switches.
#include "internal.h"

#include <cstdio>
#include <cstring>

namespace {

// Cuts a text that is too long and always ends it with a zero. `size` must be at least 1; the
// callers below pass 256, so their own callers must supply that many bytes.
CoreStatus CopyText(const std::string& text, char* buffer, size_t size)
{
    size_t length = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return 0;
}

}  // namespace

extern "C" {

CoreStatus CORE_API SECKFMGetUserName(char* buffer)
{
    if (!buffer)
        return CORE_ERR_BADARG;
    buffer[0] = 0;
    // A non-empty "UserName" setting wins over the Windows logon name.
    std::string name;
    if (core::EnvironmentGet("UserName", name) && !name.empty())
        return CopyText(name, buffer, 256);
    char user[256];
    DWORD size = sizeof user;
    if (!GetUserNameA(user, &size) || user[0] == 0)
        return CORE_ERR_NO_USER;
    return CopyText(user, buffer, 256);
}

CoreStatus CORE_API LocGetInfo(uint16_t item, char* buffer)
{
    if (!buffer)
        return CORE_ERR_BADARG;
    buffer[0] = 0;
    char name[32];
    // Each item is a setting of its own: item 3 is read from "Location.3".
    std::snprintf(name, sizeof name, "Location.%u", item);
    std::string value;
    if (!core::EnvironmentGet(name, value) || value.empty())
        return CORE_ERR_NO_LOCATION_ITEM;
    return CopyText(value, buffer, 256);
}

uint16_t CORE_API OSStaticGlobalIsInitialized(uint32_t, uint16_t id)
{
    if (id != STATIC_GLOBAL_SERVER)
        return 0;
    char value[8];
    DWORD length = GetEnvironmentVariableA("OMBRA_ON_SERVER", value, sizeof value);
    // The length leaves out the terminating zero, so only the exact value "1" counts; "10" or an
    // unset variable gives 0.
    return length == 1 && value[0] == '1';
}

}  // extern "C"
