// Signed notes: a SHA-256 digest of the note's items signed with the
// current user's RSA signature key. The private key stays in the user's
// CryptoAPI key container (never in a file of ours); the signature item
// carries the signer's name and public key so that anyone can verify it.
#include "corelib.h"
#include "internal.h"

#include <windows.h>
#include <wincrypt.h>

#ifndef CALG_SHA_256
#define CALG_SHA_256 0x0000800c
#endif

#include <cstring>
#include <string>
#include <vector>

namespace {

// This stays an array because its length is taken as sizeof minus one, 11 - 1 = 10; a pointer
// would give its own size instead.
const char kSignatureItem[] = "$Signature";

// Hashes every item but the signature: name, type, length and value bytes.
bool HashItems(NoteHandle note, HCRYPTHASH hash)
{
    BLOCKID item, value;
    uint16_t type = 0;
    uint32_t length = 0;
    // The digest depends on the order of the items, so signing and verifying both go through this
    // walk. Each step hands in the current item and gets the next one back in the same variable.
    for (CoreStatus more = QSFItemInfo(note, nullptr, 0, &item, &type, &value, &length); !more;
         more = QSFItemInfoNext(note, item, nullptr, 0, &item, &type, &value, &length)) {
        char name[256];
        uint16_t nameLength = 0;
        if (QSFItemQuery(item, name, sizeof name, &nameLength, nullptr, nullptr, nullptr, nullptr))
            return false;
        // The signature itself, the keys of a sealed note and the editors
        // the core adds on every save are not signed.
        if ((nameLength == sizeof kSignatureItem - 1 && memcmp(name, kSignatureItem, nameLength) == 0) ||
            (nameLength == 5 && memcmp(name, "$Seal", 5) == 0) ||
            (nameLength == 10 && _strnicmp(name, "$UpdatedBy", 10) == 0))
            continue;
        const BYTE* bytes = static_cast<const BYTE*>(OSLockBlock(value, nullptr));
        // These three 32-bit words put the type and both lengths into the digest, so a changed
        // type shows even where the bytes stay the same.
        uint32_t header[3] = {nameLength, type, length};
        bool ok = bytes && CryptHashData(hash, (const BYTE*)name, nameLength, 0) &&
                  CryptHashData(hash, (const BYTE*)header, sizeof header, 0) &&
                  CryptHashData(hash, bytes, length, 0);
        if (bytes)
            OSUnlockBlock(value);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

namespace core {

void PutSized(std::vector<uint8_t>& out, const void* data, size_t length)
{
    // The length goes in front as 16 bits, so a field has to be shorter than 65536 bytes. "Ann"
    // becomes 03 00 41 6E 6E.
    uint16_t size = (uint16_t)length;
    out.insert(out.end(), (const uint8_t*)&size, (const uint8_t*)&size + 2);
    out.insert(out.end(), (const uint8_t*)data, (const uint8_t*)data + length);
}

bool GetSized(const uint8_t*& at, const uint8_t* end, const uint8_t** data, uint16_t* length)
{
    // Both checks count the bytes that are left, so a field cut short is refused before anything
    // past end is read. After a success, at stands behind the field, ready for the next call. The
    // data pointer reaches into the caller's buffer and lives only as long as that does.
    if (end - at < 2)
        return false;
    memcpy(length, at, 2);
    at += 2;
    if (end - at < *length)
        return false;
    *data = at;
    at += *length;
    return true;
}

HCRYPTPROV UserKeys(const char* user, DWORD keySpec, bool create)
{
    std::string container = std::string("Ombra ID ") + user;
    HCRYPTPROV provider = 0;
    // An existing container is tried first; a new one is made only when create is set. The caller
    // owns the returned context and has to release it; 0 means failure.
    if (!CryptAcquireContextA(&provider, container.c_str(), nullptr, PROV_RSA_AES, 0)) {
        if (!create || !CryptAcquireContextA(&provider, container.c_str(), nullptr, PROV_RSA_AES, CRYPT_NEWKEYSET))
            return 0;
    }
    HCRYPTKEY key = 0;
    // The handle only shows that such a key exists; destroying it leaves the key in the container.
    // A new key's length stands in the upper 16 bits of the flags, here 2048.
    if (CryptGetUserKey(provider, keySpec, &key) || (create && CryptGenKey(provider, keySpec, (2048u << 16), &key))) {
        CryptDestroyKey(key);
        return provider;
    }
    CryptReleaseContext(provider, 0);
    return 0;
}

}  // namespace core

extern "C" {

CoreStatus CORE_API QSFNoteSign(NoteHandle note)
{
    char user[256];
    if (CoreStatus status = SECKFMGetUserName(user))
        return status;
    if (CoreStatus status = core::UnlockID())
        return status;
    HCRYPTPROV provider = core::UserKeys(user, AT_SIGNATURE, true);
    if (!provider)
        return CORE_ERR_KEY_FILE;
    // This status holds until the item is appended, so a step that fails below falls through to
    // the cleanup with it.
    CoreStatus status = CORE_ERR_KEY_FILE;
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    std::vector<BYTE> publicKey, signature;
    DWORD size = 0;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) && HashItems(note, hash) &&
        CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, nullptr, &size)) {
        signature.resize(size);
        bool signed_ = CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, signature.data(), &size);
        signature.resize(size);
        if (signed_ && CryptGetUserKey(provider, AT_SIGNATURE, &key) &&
            CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &size)) {
            publicKey.resize(size);
            if (CryptExportKey(key, 0, PUBLICKEYBLOB, 0, publicKey.data(), &size)) {
                // The value is three sized fields: name, public key blob, signature. With a
                // 2048-bit key and a 7-letter name that is (2 + 7) + (2 + 276) + (2 + 256) = 545
                // bytes. Verifying reads them in the same order.
                std::vector<uint8_t> value;
                core::PutSized(value, user, strlen(user));
                core::PutSized(value, publicKey.data(), publicKey.size());
                core::PutSized(value, signature.data(), signature.size());
                // The old signature goes only now, so a failure in the steps before leaves it in
                // place. The new one is in the open note only; the caller still has to save the
                // note.
                QSFItemDeleteByName(note, kSignatureItem);
                status = QSFItemAppend(note, ITEM_SUMMARY, kSignatureItem, sizeof kSignatureItem - 1,
                                       OMBRA_TYPE_SIGNATURE, value.data(), (uint32_t)value.size());
            }
        }
    }
    if (key)
        CryptDestroyKey(key);
    if (hash)
        CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    return status;
}

CoreStatus CORE_API QSFNoteVerifySignature(NoteHandle note, char* signer, char* verifier)
{
    // Both names are emptied first and filled only after the signature has proved valid, so a
    // failure leaves empty strings.
    if (signer)
        signer[0] = 0;
    if (verifier)
        verifier[0] = 0;
    BLOCKID value;
    uint32_t length = 0;
    uint16_t type = 0;
    if (QSFItemInfo(note, kSignatureItem, sizeof kSignatureItem - 1, nullptr, &type, &value, &length) ||
        type != OMBRA_TYPE_SIGNATURE || length < 2)
        return CORE_ERR_NOT_SIGNED;
    const uint8_t* bytes = static_cast<const uint8_t*>(OSLockBlock(value, nullptr));
    if (!bytes)
        return CORE_ERR_NOT_SIGNED;
    // The copy skips the value's 2-byte type word, which is why a length below 2 was turned away
    // above. The field pointers taken next reach into this copy and outlast the unlock.
    std::vector<uint8_t> stored(bytes + 2, bytes + length);
    OSUnlockBlock(value);
    const uint8_t *at = stored.data(), *end = stored.data() + stored.size();
    const uint8_t *name, *publicKey, *signature;
    uint16_t nameLength, keyLength, signatureLength;
    if (!core::GetSized(at, end, &name, &nameLength) || !core::GetSized(at, end, &publicKey, &keyLength) ||
        !core::GetSized(at, end, &signature, &signatureLength) || nameLength > 255)
        return CORE_ERR_BAD_SIGNATURE;
    HCRYPTPROV provider = 0;
    // Verifying uses the public key stored in the item, so a context without a key container is
    // enough.
    if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return CORE_ERR_KEY_FILE;
    HCRYPTKEY key = 0;
    HCRYPTHASH hash = 0;
    bool valid = CryptImportKey(provider, publicKey, keyLength, 0, 0, &key) &&
                 CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) && HashItems(note, hash) &&
                 CryptVerifySignatureA(hash, signature, signatureLength, key, nullptr, 0);
    if (hash)
        CryptDestroyHash(hash);
    if (key)
        CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);
    if (!valid)
        return CORE_ERR_BAD_SIGNATURE;
    // The name has at most 255 bytes, so signer needs room for 256 with the terminator.
    if (signer) {
        memcpy(signer, name, nameLength);
        signer[nameLength] = 0;
    }
    if (verifier && SECKFMGetUserName(verifier))
        verifier[0] = 0;
    return 0;
}

}  // extern "C"
