// What the mail store needs of the core beyond databases and notes: a
// database handle re-opened for another thread, and the registration of the
// threads that use the core, and the two forms of hierarchical user names.
#include "internal.h"
#include "dbstore.h"

#include <windows.h>
#include <wincrypt.h>

// mingw declares it only for Vista and later; Wine's AES provider has it.
#ifndef CALG_SHA_256
#define CALG_SHA_256 0x0000800c
#endif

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

// ---- The ID file, its password and the product character set ----
//
// The current ID's user is the environment's "UserName"; an ID with a
// password keeps only the SHA-256 digest of it, in "IDPasswordDigest" (hex).
// Taking the ID asks the process's signal-9 handler for the password.

namespace {

std::string Digest(const char* text, size_t length)
{
    std::string hex;
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return hex;
    BYTE value[32];
    DWORD size = sizeof value;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) &&
        CryptHashData(hash, (const BYTE*)text, (DWORD)length, 0) &&
        CryptGetHashParam(hash, HP_HASHVAL, value, &size, 0)) {
        static const char digits[] = "0123456789abcdef";
        for (DWORD i = 0; i < size; i++) {
            hex += digits[value[i] >> 4];
            hex += digits[value[i] & 15];
        }
    }
    if (hash)
        CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    return hex;
}

std::string PasswordDigest()
{
    std::string digest;
    core::EnvironmentGet("IDPasswordDigest", digest);
    return digest;
}

// Process-wide, as the core's signal table and ID are.
OSSIGNALPROC gSignalHandlers[OS_SIGNAL_COUNT];
LONG gIDTaken;
LONG gPasswordAccepted;

// Every table the stand-in loads is the product set itself (Windows-1252).
// Character-set tables by file name and the Windows code page each one
// translates the product set (Windows-1252) to and from.
const UINT kProductPage = 1252;
const struct {
    const char* file;
    UINT codePage;
} kTables[] = {
    {"v_cp1252.cls", 1252}, {"v_cp437.cls", 437}, {"v_cp850.cls", 850},   {"v_cp1200.cls", 1200},
    {"v_cp932.cls", 932},   {"v_cpbig5.cls", 950}, {"v_cpks.cls", 949},   {"v_cpgb.cls", 936},
    {"v_cp866.cls", 866},   {"v_cp852.cls", 852},
};

// Text of code page `page` as UTF-16 (1200 is UTF-16 itself).
std::wstring Widen(UINT page, const char* text, int length)
{
    if (page == 1200)
        return std::wstring((const wchar_t*)text, (size_t)length / 2);
    int n = MultiByteToWideChar(page, 0, text, length, nullptr, 0);
    std::wstring wide((size_t)(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(page, 0, text, length, &wide[0], n);
    return wide;
}

// UTF-16 into code page `page`, whole characters only, at most `room` bytes.
uint16_t Narrow(UINT page, const std::wstring& wide, char* out, uint16_t room)
{
    uint16_t written = 0;
    for (size_t i = 0; i < wide.size();) {
        size_t units = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() ? 2 : 1;
        char bytes[8];
        int n;
        if (page == 1200) {
            n = (int)(units * 2);
            memcpy(bytes, &wide[i], (size_t)n);
        } else {
            n = WideCharToMultiByte(page, 0, &wide[i], (int)units, bytes, sizeof bytes, nullptr, nullptr);
        }
        if (n <= 0 || written + n > room)
            break;
        memcpy(out + written, bytes, (size_t)n);
        written = (uint16_t)(written + n);
        i += units;
    }
    return written;
}

}  // namespace

extern "C" {

OSSIGNALPROC CORE_API OSSetSignalHandler(uint16_t signal, OSSIGNALPROC handler)
{
    if (signal >= OS_SIGNAL_COUNT)
        return nullptr;
    return (OSSIGNALPROC)InterlockedExchangePointer((void**)&gSignalHandlers[signal], (void*)handler);
}

CoreStatus CORE_API SECKFMFileRead(uint32_t* context, uint32_t, uint32_t, uint32_t, uint32_t)
{
    if (!context)
        return CORE_ERR_BADARG;
    *context = 0;
    char user[256];
    CoreStatus status = SECKFMGetUserName(user);
    if (status)
        return status;
    *context = 1;
    return 0;
}

CoreStatus CORE_API SECKFMAccess(uint16_t request, uint32_t context, void* record, uint32_t)
{
    switch (request) {
    case SECKFM_ACCESS_USER_NAME:
        if (!context || !record)
            return CORE_ERR_BADARG;
        return SECKFMGetUserName((char*)record);
    case SECKFM_ACCESS_INFO: {
        if (!context || !record)
            return CORE_ERR_BADARG;
        std::memset(record, 0, SECKFM_INFO_SIZE);
        uint32_t hasPassword = !PasswordDigest().empty();
        std::memcpy((char*)record + 4, &hasPassword, sizeof hasPassword);
        return 0;
    }
    case SECKFM_ACCESS_FORGET:
        InterlockedExchange(&gIDTaken, 0);
        InterlockedExchange(&gPasswordAccepted, 0);
        return 0;
    default:
        return CORE_ERR_BADARG;
    }
}

CoreStatus CORE_API SECKFMKfcTearDown(uint32_t* context)
{
    if (context)
        *context = 0;
    return 0;
}

CoreStatus CORE_API KFMSetPasswordFromPrompt(KFMPROMPT* prompt, const char* password, uint16_t length)
{
    if (!prompt || !password)
        return CORE_ERR_BADARG;
    std::string digest = PasswordDigest();
    bool right = !digest.empty() && Digest(password, length) == digest;
    InterlockedExchange(&gPasswordAccepted, right);
    return right ? 0 : CORE_ERR_BAD_PASSWORD;
}

CoreStatus CORE_API SECKFMUserInfo(uint16_t request, void*, void*)
{
    if (request == SECKFM_INFO_RELEASE) {
        InterlockedExchange(&gIDTaken, 0);
        InterlockedExchange(&gPasswordAccepted, 0);
        return 0;
    }
    if (request != SECKFM_INFO_TAKE)
        return CORE_ERR_BADARG;
    char user[256];
    CoreStatus status = SECKFMGetUserName(user);
    if (status)
        return status;
    if (!PasswordDigest().empty()) {
        OSSIGNALPROC handler = gSignalHandlers[OS_SIGNAL_GET_PASSWORD];
        InterlockedExchange(&gPasswordAccepted, 0);
        KFMPROMPT prompt = {CORE_ERR_BAD_PASSWORD, 0};
        if (handler)
            handler(&prompt);
        if (prompt.result || !gPasswordAccepted)
            return CORE_ERR_BAD_PASSWORD;
    }
    InterlockedExchange(&gIDTaken, 1);
    return 0;
}

}  // extern "C"

namespace core {

CoreStatus UnlockID()
{
    if (PasswordDigest().empty() || (gIDTaken && gPasswordAccepted))
        return 0;
    return SECKFMUserInfo(SECKFM_INFO_TAKE, nullptr, nullptr);
}

}  // namespace core

extern "C" {

CoreStatus CORE_API CLSRead(const char* name, MemHandle* table, uint32_t)
{
    if (!name || !table)
        return CORE_ERR_BADARG;
    *table = 0;
    for (const auto& known : kTables)
        if (lstrcmpiA(known.file, name) == 0) {
            if (CoreStatus status = OSMemAlloc(0, sizeof known.codePage, table))
                return status;
            memcpy(OSLockObject(*table), &known.codePage, sizeof known.codePage);
            OSUnlockObject(*table);
            return 0;
        }
    return CORE_ERR_NO_FILE;
}

uint16_t CORE_API CLSTranslate(const char* source, uint16_t length, char* destination, uint16_t room,
                               const void* table, uint16_t direction)
{
    if (!source || !destination || !table)
        return 0;
    UINT page;
    memcpy(&page, table, sizeof page);
    // Direction 0: product set to the table's set; 1: back.
    std::wstring wide = direction == 0 ? Widen(kProductPage, source, length) : Widen(page, source, length);
    return Narrow(direction == 0 ? page : kProductPage, wide, destination, room);
}

const void* CORE_API OSGetVMBCSCLS(void)
{
    return &kProductPage;
}

uint16_t CORE_API VNL_align_on_char_boundary(const void* table, const char* text, uint16_t length)
{
    if (!text)
        return 0;
    UINT page = kProductPage;
    if (table)
        memcpy(&page, table, sizeof page);
    if (page == 1200)
        return (uint16_t)(length & ~1u);
    CPINFO info;
    if (!GetCPInfo(page, &info) || info.MaxCharSize < 2)
        return length;  // one byte a character: any cut is whole
    // Walk whole characters up to the cut; one that straddles it is left out.
    uint16_t at = 0;
    while (at < length) {
        uint16_t size = IsDBCSLeadByteEx(page, (BYTE)text[at]) ? 2 : 1;
        if (at + size > length)
            break;
        at = (uint16_t)(at + size);
    }
    return at;
}

// ---- Plain files ----

CoreStatus CORE_API OSFileDelete(const char* path)
{
    if (!path)
        return CORE_ERR_BADARG;
    return DeleteFileA(path) ? 0 : CORE_ERR_NO_FILE;
}

}  // extern "C"
