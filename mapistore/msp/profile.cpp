/*
 * Keeps the provider's account, path and password in a MAPI profile section, and packs the same
 * three for the spooler's process. GetProfileCred and SetProfileCred read and write the section,
 * which HrOpenSingleProvider can find from the profile's provider table. GetSpoolSecurity joins
 * the three texts into one block with the password sealed, and DecodeSpoolSecurity takes it apart
 * again, so the order and form of the texts must stay the same in both.
 */
#include "msp/profile.h"

#include <mapiutil.h>
#include <string.h>
#include <wincrypt.h>

#include <new>
#include <string>
#include <vector>

#include "msp/mapibase.h"

const MAPIUID OMBRA_PROVIDER_UID = {{0x39, 0x5D, 0x47, 0x5F, 0xEC, 0xF1, 0xCD, 0x11, 0x93, 0xDC, 0x5A, 0xAB,
                                     0x3C, 0x47, 0x85, 0x38}};

// Copies at most size - 1 characters and always terminates: "abcdef" into 5 bytes gives "abcd".
// `size` must be at least 1, or size - 1 wraps.
void CopyCut(char *to, size_t size, const char *from)
{
    size_t n = strnlen(from, size - 1);
    memcpy(to, from, n);
    to[n] = 0;
}

namespace {
// Laid out like SPropTagArray but with room for N tags, so it can sit on the stack and be cast for
// MAPI calls.
template <ULONG N>
struct Tags {
    ULONG cValues;
    ULONG aulPropTag[N];
};
}

SCODE GetProfileCred(LPMAPIPROP section, char account[OMBRA_ACCOUNT_SIZE], char password[OMBRA_PASSWORD_SIZE],
                     char path[OMBRA_PATH_SIZE], ULONG, BOOL *save)
{
    MapiTrace("GetProfileCred");
    // Cleared first, so every failure leaves empty texts.
    account[0] = password[0] = path[0] = 0;
    *save = FALSE;
    // GetProps answers in the order asked, so the indexes used below follow this list.
    Tags<4> tags = {4, {PR_OMBRA_ACCOUNT, PR_OMBRA_PASSWORD, PR_OMBRA_PATH, PR_OMBRA_PASSWORD_PLAIN}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    HRESULT hr = section->GetProps((LPSPropTagArray)&tags, 0, &count, &values);
    if (FAILED(hr) || count != tags.cValues || !values) {
        if (values)
            MAPIFreeBuffer(values);
        return MAPI_E_CALL_FAILED;
    }
    // GetProps can succeed with properties absent; such an entry comes back with an error type in
    // its tag, so each tag is compared before its value is used.
    if (values[0].ulPropTag == PR_OMBRA_ACCOUNT && values[0].Value.lpszA)
        CopyCut(account, OMBRA_ACCOUNT_SIZE, values[0].Value.lpszA);
    if (values[2].ulPropTag == PR_OMBRA_PATH && values[2].Value.lpszA)
        CopyCut(path, OMBRA_PATH_SIZE, values[2].Value.lpszA);
    // The secure property wins; the plain one is read only when the other is absent.
    const SPropValue *saved = values[1].ulPropTag == PR_OMBRA_PASSWORD ? &values[1]
                              : values[3].ulPropTag == PR_OMBRA_PASSWORD_PLAIN ? &values[3]
                                                                             : nullptr;
    if (saved && saved->Value.lpszA) {
        CopyCut(password, OMBRA_PASSWORD_SIZE, saved->Value.lpszA);
        *save = TRUE;
        // Wiped while the buffer is still owned, since freeing it would leave the password in
        // memory.
        SecureZeroMemory(saved->Value.lpszA, strlen(saved->Value.lpszA));
    }
    MAPIFreeBuffer(values);
    return S_OK;
}

SCODE SetProfileCred(LPMAPIPROP section, HINSTANCE instance, const char *account, const char *password,
                     const char *path, BOOL save, ULONG entryIdSize, const ENTRYID *entryId,
                     const BYTE resourceUid[16], StatusWord *status)
{
    MapiTrace("SetProfileCred");
    *status = 0;
    // Holds a prefix of up to 80 characters, a path that fits OMBRA_PATH_SIZE, and the terminator;
    // a longer path is cut.
    char comment[81], prefix[81], display[81 + OMBRA_PATH_SIZE];
    if (!LoadStringA(instance, QMC_TEXT_SERVICE_COMMENT, comment, sizeof comment) ||
        !LoadStringA(instance, QMC_TEXT_DISPLAY_PREFIX, prefix, sizeof prefix)) {
        *status = QMC_TEXT_DISPLAY_PREFIX;
        return MAPI_E_EXTENDED_ERROR;
    }
    lstrcpynA(display, prefix, sizeof display);
    lstrcpynA(display + strlen(display), path, (int)(sizeof display - strlen(display)));

    // The plain password property goes at every write; the secure one unless the password is to be kept.
    Tags<2> gone = {save ? 1u : 2u, {PR_OMBRA_PASSWORD_PLAIN, PR_OMBRA_PASSWORD}};
    // The result is not looked at, so a section that has neither property is written all the same.
    section->DeleteProps((LPSPropTagArray)&gone, nullptr);

    // Seven properties are always set and the password makes the eighth. The entries only point at
    // the caller's data, which must last until SetProps returns.
    SPropValue values[8];
    memset(values, 0, sizeof values);
    ULONG n = 0;
    values[n].ulPropTag = PR_OMBRA_ACCOUNT;
    values[n++].Value.lpszA = (LPSTR)account;
    values[n].ulPropTag = PR_OMBRA_PATH;
    values[n++].Value.lpszA = (LPSTR)path;
    values[n].ulPropTag = PR_PROVIDER_DISPLAY_A;
    values[n++].Value.lpszA = comment;
    values[n].ulPropTag = PR_DISPLAY_NAME_A;
    values[n++].Value.lpszA = display;
    values[n].ulPropTag = PR_ENTRYID;
    values[n].Value.bin.cb = entryIdSize;
    values[n++].Value.bin.lpb = (LPBYTE)entryId;
    values[n].ulPropTag = PR_MDB_PROVIDER;
    values[n].Value.bin.cb = sizeof OMBRA_PROVIDER_UID;
    values[n++].Value.bin.lpb = (LPBYTE)&OMBRA_PROVIDER_UID;
    values[n].ulPropTag = PR_RECORD_KEY;
    values[n].Value.bin.cb = 16;
    values[n++].Value.bin.lpb = (LPBYTE)resourceUid;
    if (save) {
        values[n].ulPropTag = PR_OMBRA_PASSWORD;
        values[n++].Value.lpszA = (LPSTR)password;
    }
    LPSPropProblemArray problems = nullptr;
    HRESULT hr = section->SetProps(n, values, &problems);
    if (problems)
        MAPIFreeBuffer(problems);
    if (FAILED(hr)) {
        *status = 102;
        return MAPI_E_CALL_FAILED;
    }
    return S_OK;
}

SCODE HrOpenSingleProvider(LPPROVIDERADMIN admin, LPPROFSECT *section)
{
    MapiTrace("HrOpenSingleProvider");
    *section = nullptr;
    LPMAPITABLE table = nullptr;
    HRESULT hr = admin->GetProviderTable(0, &table);
    if (FAILED(hr))
        return hr;
    // With a single column, the UID is the first property of the row.
    Tags<1> columns = {1, {PR_PROVIDER_UID}};
    LPSRowSet rows = nullptr;
    hr = table->SetColumns((LPSPropTagArray)&columns, 0);
    if (SUCCEEDED(hr))
        hr = table->QueryRows(1, 0, &rows);
    if (SUCCEEDED(hr)) {
        // An empty table, a missing UID or one of the wrong length all end as MAPI_E_NOT_FOUND.
        if (rows && rows->cRows > 0 && rows->aRow[0].cValues > 0 &&
            rows->aRow[0].lpProps[0].ulPropTag == PR_PROVIDER_UID &&
            rows->aRow[0].lpProps[0].Value.bin.cb == sizeof(MAPIUID))
            hr = admin->OpenProfileSection((LPMAPIUID)rows->aRow[0].lpProps[0].Value.bin.lpb, nullptr,
                                           MAPI_MODIFY, section);
        else
            hr = MAPI_E_NOT_FOUND;
    }
    // Freed only now, because the UID given to OpenProfileSection lies in these rows.
    if (rows)
        FreeProws(rows);
    table->Release();
    return hr;
}

namespace {
const char HEX_DIGITS[] = "0123456789ABCDEF";

// The password travels to the spooler's process through MAPI: it goes sealed
// for this user (the platform's data protection), as hexadecimal text so the
// spool security stays three NUL-terminated texts.
SCODE SealPassword(const char *password, std::string *sealed)
{
    // An empty password stays an empty text, which UnsealPassword reads back as empty without
    // calling the platform.
    if (!*password)
        return S_OK;
    DATA_BLOB plain = {(DWORD)strlen(password), (BYTE *)password};
    DATA_BLOB blob = {0, nullptr};
    if (!CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &blob))
        return MAPI_E_CALL_FAILED;
    SCODE sc = S_OK;
    // The exception is caught here so that the blob is still freed below.
    try {
        sealed->reserve(blob.cbData * 2);
        // High half first: byte 0x3F becomes "3F".
        for (DWORD i = 0; i < blob.cbData; ++i) {
            *sealed += HEX_DIGITS[blob.pbData[i] >> 4];
            *sealed += HEX_DIGITS[blob.pbData[i] & 15];
        }
    } catch (const std::bad_alloc &) {
        sc = MAPI_E_NOT_ENOUGH_MEMORY;
    }
    LocalFree(blob.pbData);
    return sc;
}

int HexValue(BYTE c)
{
    // strchr would match a zero byte with the string's own terminator and give 16, so zero is
    // ruled out first. Lowercase digits are not accepted.
    const char *at = c ? strchr(HEX_DIGITS, c) : nullptr;
    return at ? (int)(at - HEX_DIGITS) : -1;
}

// Opens what SealPassword made into `password` (cut to its buffer); false for
// anything this user did not seal.
bool UnsealPassword(const BYTE *text, ULONG length, char password[OMBRA_PASSWORD_SIZE])
{
    password[0] = 0;
    if (length == 0)
        return true;
    if (length % 2)
        return false;
    std::vector<BYTE> bytes;
    try {
        bytes.resize(length / 2);
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (ULONG i = 0; i < length; i += 2) {
        int high = HexValue(text[i]), low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The reverse of sealing: '3' and 'F' give 3 << 4 | 15 = 0x3F.
        bytes[i / 2] = (BYTE)(high << 4 | low);
    }
    DATA_BLOB blob = {(DWORD)bytes.size(), bytes.data()};
    DATA_BLOB plain = {0, nullptr};
    if (!CryptUnprotectData(&blob, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain))
        return false;
    size_t n = plain.cbData < OMBRA_PASSWORD_SIZE - 1 ? plain.cbData : OMBRA_PASSWORD_SIZE - 1;
    memcpy(password, plain.pbData, n);
    password[n] = 0;
    // The opened password is wiped before its memory goes back to the system.
    SecureZeroMemory(plain.pbData, plain.cbData);
    LocalFree(plain.pbData);
    return true;
}
}

SCODE GetSpoolSecurity(LPALLOCATEBUFFER allocate, const char *path, const char *account, const char *password,
                       ULONG *size, BYTE **data)
{
    MapiTrace("GetSpoolSecurity");
    *size = 0;
    *data = nullptr;
    std::string sealed;
    // Sealing comes before the allocation, so a failure here leaves no block to free.
    SCODE sc = SealPassword(password, &sealed);
    if (sc != S_OK)
        return sc;
    const char *parts[] = {path, account, sealed.c_str()};
    ULONG total = 0;
    // Each text counts with its terminator: a 4-character path, a 3-character account and no
    // password take 5 + 4 + 1 = 10 bytes.
    for (const char *p : parts)
        total += (ULONG)strlen(p) + 1;
    BYTE *block = nullptr;
    // The block comes from the caller's allocator, so it must be freed by the function that goes
    // with that one.
    sc = allocate(total, (void **)&block);
    if (sc != S_OK)
        return sc;
    BYTE *at = block;
    for (const char *p : parts) {
        size_t n = strlen(p) + 1;
        memcpy(at, p, n);
        at += n;
    }
    *size = total;
    *data = block;
    return S_OK;
}

SCODE DecodeSpoolSecurity(ULONG size, const BYTE *data, char path[OMBRA_PATH_SIZE],
                          char account[OMBRA_ACCOUNT_SIZE], char password[OMBRA_PASSWORD_SIZE])
{
    MapiTrace("DecodeSpoolSecurity");
    char *parts[] = {path, account, password};
    const size_t sizes[] = {OMBRA_PATH_SIZE, OMBRA_ACCOUNT_SIZE, OMBRA_PASSWORD_SIZE};
    for (char *p : parts)
        p[0] = 0;
    if (!data)
        return MAPI_E_INVALID_PARAMETER;
    ULONG at = 0;
    for (int i = 0; i < 3; ++i) {
        // `at` never passes `size`, since each step ends just behind a terminator found inside the
        // data. If the data runs out early, the search covers 0 bytes and fails.
        const BYTE *end = (const BYTE *)memchr(data + at, 0, size - at);
        ULONG length = end ? (ULONG)(end - (data + at)) : 0;
        // The third text is not copied but opened straight into `password`.
        if (!end || (i == 2 && !UnsealPassword(data + at, length, password))) {
            // All three are emptied again, so a bad third text does not leave the path and account
            // filled in.
            for (char *p : parts)
                p[0] = 0;
            return MAPI_E_INVALID_PARAMETER;
        }
        if (i < 2) {
            // Longer texts are cut to their buffers, not refused, while `at` still moves by the
            // full length.
            size_t n = length < sizes[i] - 1 ? length : sizes[i] - 1;
            memcpy(parts[i], data + at, n);
            parts[i][n] = 0;
        }
        at += length + 1;
    }
    return S_OK;
}
