// Spool security as tests write and read it: three texts joined by NULs, the
// password in the clear (the provider seals it in between).
#pragma once

#include <string>

#include "msp/profile.h"

inline std::string OpenSpoolSecurity(const BYTE *data, ULONG size)
{
    char path[OMBRA_PATH_SIZE], account[OMBRA_ACCOUNT_SIZE], password[OMBRA_PASSWORD_SIZE];
    if (FAILED(DecodeSpoolSecurity(size, data, path, account, password)))
        return "(refused)";
    return std::string(path) + '\0' + account + '\0' + password + '\0';
}

inline std::string SealSpoolSecurity(const char *path, const char *account, const char *password)
{
    ULONG size = 0;
    BYTE *data = nullptr;
    if (FAILED(GetSpoolSecurity(MAPIAllocateBuffer, path, account, password, &size, &data)))
        return "";
    std::string sealed((const char *)data, size);
    MAPIFreeBuffer(data);
    return sealed;
}
