// Sealed notes: the values of a note's encryptable items are stored
// encrypted (AES-256) with a key of the note's own; that key is kept in the
// note's "$Seal" item once for each reader: encrypted with the reader's
// public RSA key (published in the address book) or with a named secret key
// of the reader's ID. An open note that was decrypted stays readable in
// memory and is sealed again, with the same key, whenever it is written.
#include "dbstore.h"
#include "internal.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace core {
// Returns 0 on failure. A provider it returns is released by the caller with CryptReleaseContext.
// Here, create is true only when exporting the public half.
HCRYPTPROV UserKeys(const char* user, DWORD keySpec, bool create);  // signing.cpp
CoreStatus DuplicateNote(NoteHandle note, NoteHandle* copy);        // notes.cpp
// Sets a text item of the person document of `name` (mail.cpp).
CoreStatus PersonSetText(const std::string& name, const char* item, const std::string& text);
}  // namespace core

namespace {

// As an array its sizeof counts the terminating zero, hence the "sizeof kSealItem - 1" (5)
// wherever a length is needed.
const char kSealItem[] = "$Seal";
// 32 bytes are the 256 bits of an AES-256 key. Both note keys and named secret keys have this
// size, and opened keys of another size are rejected.
const size_t kKeySize = 32;
// The AES block, which is also the length of the IV stored in front of each cipher text.
const size_t kBlockSize = 16;
// These values are written into stored reader lists, so changing them would make notes that are
// already sealed unreadable.
enum : uint8_t { READER_PUBLIC_KEY = 1, READER_SECRET_KEY = 2 };

typedef std::vector<uint8_t> Bytes;

// The key and reader list of each open note that was sealed or decrypted.
struct SealState {
    // Always kKeySize bytes for an entry in gStates; SealStoredItems relies on an empty key
    // meaning that the note has no entry.
    Bytes key;
    // A two-byte count, then for each reader a kind byte, the sized name and the sized wrapped
    // key.
    Bytes readers;  // the "$Seal" value after its type word
};
// Guards gStates. It is held just for the map access, never during encryption or calls that open
// keys.
std::mutex gLock;
// Entries are found by handle alone, so ForgetSeal has to run when a note goes away; a stale entry
// would apply to a later note given the same handle.
std::map<NoteHandle, SealState> gStates;

HCRYPTPROV VerifyContext()
{
    // CRYPT_VERIFYCONTEXT gives a temporary provider without a stored key container, enough for
    // random bytes and imported keys. The caller releases it; 0 means failure.
    HCRYPTPROV provider = 0;
    return CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) ? provider : 0;
}

bool Random(Bytes& out, size_t size)
{
    out.assign(size, 0);
    HCRYPTPROV provider = VerifyContext();
    bool ok = provider && CryptGenRandom(provider, (DWORD)size, out.data());
    if (provider)
        CryptReleaseContext(provider, 0);
    return ok;
}

// AES-256-CBC under `key`: encrypting gives a random IV and the cipher text,
// decrypting takes them.
bool Aes(const Bytes& key, bool encrypt, const uint8_t* in, size_t size, Bytes& out)
{
    // When decrypting, the input must hold at least the IV; otherwise the subtraction of
    // kBlockSize further down would wrap around.
    if (key.size() != kKeySize || (!encrypt && size < kBlockSize))
        return false;
    HCRYPTPROV provider = VerifyContext();
    if (!provider)
        return false;
    // The layout CryptImportKey expects for a plain key: an 8-byte header, a 4-byte key length and
    // the key itself, 44 bytes without padding.
    struct {
        BLOBHEADER header;
        DWORD size;
        BYTE key[kKeySize];
    } blob = {{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, CALG_AES_256}, (DWORD)kKeySize, {}};
    std::memcpy(blob.key, key.data(), kKeySize);
    HCRYPTKEY handle = 0;
    Bytes iv;
    bool ok = CryptImportKey(provider, (const BYTE*)&blob, sizeof blob, 0, 0, &handle) != 0;
    // The provider has its own copy by now, so the plain key is wiped from the stack whether or
    // not the import worked.
    SecureZeroMemory(blob.key, sizeof blob.key);
    // Each encryption draws a new IV, so equal values sealed with the same note key still give
    // different cipher texts.
    if (ok && encrypt)
        ok = Random(iv, kBlockSize);
    else if (ok)
        iv.assign(in, in + kBlockSize);
    ok = ok && CryptSetKeyParam(handle, KP_IV, iv.data(), 0);
    if (ok) {
        const uint8_t* data = encrypt ? in : in + kBlockSize;
        DWORD length = (DWORD)(encrypt ? size : size - kBlockSize);
        Bytes buffer(data, data + length);
        // Encryption works in place and pads with 1 to 16 bytes, so one spare block is always
        // enough. A 32-byte key grows to 48 bytes, and to 64 with the IV in front.
        buffer.resize(length + kBlockSize);
        ok = encrypt ? CryptEncrypt(handle, 0, TRUE, 0, buffer.data(), &length, (DWORD)buffer.size()) != 0
                     : CryptDecrypt(handle, 0, TRUE, 0, buffer.data(), &length) != 0;
        // CryptEncrypt and CryptDecrypt set length to the real output size; this cuts off the
        // spare room and, after decrypting, the padding.
        buffer.resize(length);
        out = encrypt ? iv : Bytes();
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    if (handle)
        CryptDestroyKey(handle);
    CryptReleaseContext(provider, 0);
    return ok;
}

// The public half of the user's encryption key (made on first use).
bool UserPublicKey(const char* user, Bytes& blob)
{
    HCRYPTPROV provider = core::UserKeys(user, AT_KEYEXCHANGE, true);
    if (!provider)
        return false;
    HCRYPTKEY key = 0;
    DWORD size = 0;
    // The first export, without a buffer, only asks for the size; the second one below fills the
    // blob.
    bool ok = CryptGetUserKey(provider, AT_KEYEXCHANGE, &key) &&
              CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &size);
    if (ok) {
        blob.resize(size);
        ok = CryptExportKey(key, 0, PUBLICKEYBLOB, 0, blob.data(), &size) != 0;
    }
    if (key)
        CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);
    return ok;
}

// `data` encrypted for the holder of a public key (CryptoAPI's byte order).
bool RsaWrap(const Bytes& publicKey, const Bytes& data, Bytes& out)
{
    HCRYPTPROV provider = VerifyContext();
    if (!provider)
        return false;
    HCRYPTKEY key = 0;
    DWORD length = (DWORD)data.size();
    out = data;
    // The cipher text is as long as the RSA modulus, not the data: 32 bytes in give 256 bytes out
    // with a 2048-bit key. 512 bytes leave room for keys of up to 4096 bits.
    out.resize(512);
    bool ok = CryptImportKey(provider, publicKey.data(), (DWORD)publicKey.size(), 0, 0, &key) &&
              CryptEncrypt(key, 0, TRUE, 0, out.data(), &length, (DWORD)out.size());
    out.resize(ok ? length : 0);
    if (key)
        CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);
    return ok;
}

// Decrypts with the user's private key; false when the user does not hold it.
bool RsaUnwrap(const char* user, const uint8_t* in, size_t size, Bytes& out)
{
    // No key pair is created here, since a new one could not open anything wrapped earlier for the
    // user.
    HCRYPTPROV provider = core::UserKeys(user, AT_KEYEXCHANGE, false);
    if (!provider)
        return false;
    HCRYPTKEY key = 0;
    out.assign(in, in + size);
    DWORD length = (DWORD)size;
    bool ok = CryptGetUserKey(provider, AT_KEYEXCHANGE, &key) && CryptDecrypt(key, 0, TRUE, 0, out.data(), &length);
    // Decryption is done in place. On failure the buffer is emptied, so callers never see leftover
    // cipher text as a key.
    out.resize(ok ? length : 0);
    if (key)
        CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);
    return ok;
}

std::string Hex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; i++) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// Accepts digits in either case; "4f" gives 4 * 16 + 15 = 79. An empty text succeeds with an empty
// result, so callers that need data must check for that.
bool Unhex(const std::string& text, Bytes& out)
{
    out.clear();
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        for (size_t j = i; j < i + 2; j++) {
            char c = text[j];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + (unsigned)digit;
        }
        out.push_back((uint8_t)value);
    }
    return true;
}

// The ID keeps each secret key encrypted with the user's own public key.
std::string SecretKeyVariable(const char* name)
{
    // Lower case makes key names independent of case, and hex keeps odd characters out of the
    // variable name: "Key" becomes "IDSecretKey.6b6579".
    std::string lower = name;
    CharLowerBuffA(&lower[0], (DWORD)lower.size());
    return "IDSecretKey." + Hex((const uint8_t*)lower.data(), lower.size());
}

bool SecretKey(const char* user, const char* name, Bytes& key)
{
    std::string stored;
    Bytes wrapped;
    // Looks up the stored text, decodes it and opens it with the user's private key, stopping at
    // the first step that fails. Callers run core::UnlockID beforehand.
    return core::EnvironmentGet(SecretKeyVariable(name).c_str(), stored) && Unhex(stored, wrapped) &&
           RsaUnwrap(user, wrapped.data(), wrapped.size(), key) && key.size() == kKeySize;
}

bool IsSealItem(const char* name, size_t length)
{
    // The length is compared first, so the name needs no terminating zero and a longer name
    // starting with "$Seal" does not match.
    return length == sizeof kSealItem - 1 && _strnicmp(name, kSealItem, length) == 0;
}

bool IsSealable(const std::string& name)
{
    // The reader list must stay readable to open the note at all, and "$Signature" is likewise
    // left out even if it carries the seal flag.
    return !IsSealItem(name.data(), name.size()) && _stricmp(name.c_str(), "$Signature") != 0;
}

// Flags the body and the attached files for sealing when no item is flagged; false when
// the note then has nothing to seal.
bool ChooseSealedItems(NoteHandle note)
{
    bool flagged = false;
    BLOCKID item;
    char name[256];
    uint16_t flags = 0;
    for (CoreStatus more = QSFItemInfo(note, nullptr, 0, &item, nullptr, nullptr, nullptr); !more;
         more = QSFItemInfoNext(note, item, nullptr, 0, &item, nullptr, nullptr, nullptr)) {
        QSFItemQuery(item, name, sizeof name, nullptr, &flags, nullptr, nullptr, nullptr);
        // A flagged item that may not be sealed does not count, so a note with only such flags
        // still falls back to the default choice below.
        flagged = flagged || ((flags & ITEM_SEAL) && IsSealable(name));
    }
    if (flagged)
        return true;
    for (const char* chosen : {"Body", "$FILE"}) {
        uint16_t length = (uint16_t)std::strlen(chosen);
        for (CoreStatus more = QSFItemInfo(note, chosen, length, &item, nullptr, nullptr, nullptr); !more;
             more = QSFItemInfoNext(note, item, chosen, length, &item, nullptr, nullptr, nullptr)) {
            if (ITEMDESC* desc = (ITEMDESC*)OSLockBlock(item, nullptr)) {
                // The flag is set on the note's item itself, which is how SealStoredItems later
                // recognises what to encrypt. Each item of that name is flagged, so several
                // attachments are all covered.
                desc->flags |= ITEM_SEAL;
                OSUnlockBlock(item);
                flagged = true;
            }
        }
    }
    return flagged;
}

// The note's own key from its reader list, opened with the current user's
// keys; CORE_ERR_NO_KEY when none of them is a reader's.
CoreStatus OpenKey(const Bytes& readers, Bytes& key)
{
    key.clear();
    // Anything shorter than the count cannot name a reader.
    if (readers.size() < 2)
        return CORE_ERR_NO_KEY;
    char user[256];
    if (CoreStatus status = SECKFMGetUserName(user))
        return status;
    if (CoreStatus status = core::UnlockID())
        return status;
    const uint8_t *at = readers.data() + 2, *end = readers.data() + readers.size();
    uint16_t count = 0;
    std::memcpy(&count, readers.data(), 2);
    // The count comes from stored data, so the end of the buffer limits the loop as well; a count
    // that is too high simply runs out of entries.
    for (uint16_t i = 0; i < count && at < end; i++) {
        uint8_t kind = *at++;
        const uint8_t *name, *wrapped;
        uint16_t nameLength, wrappedLength;
        if (!core::GetSized(at, end, &name, &nameLength) || !core::GetSized(at, end, &wrapped, &wrappedLength))
            break;
        Bytes opened, secret;
        // A public key entry is tried whatever name it carries: what decides is whether the user's
        // private key opens it. For a secret key the name picks the key. Unknown kinds are passed
        // over.
        bool ok = kind == READER_PUBLIC_KEY
                      ? RsaUnwrap(user, wrapped, wrappedLength, opened)
                      : kind == READER_SECRET_KEY &&
                            SecretKey(user, std::string((const char*)name, nameLength).c_str(), secret) &&
                            Aes(secret, false, wrapped, wrappedLength, opened);
        // Decrypting with the wrong key can now and then yield well-formed padding, so the size is
        // checked too before the result is taken as the note's key.
        if (ok && opened.size() == kKeySize) {
            key = opened;
            return 0;
        }
    }
    return CORE_ERR_NO_KEY;
}

// Seals the open note for the readers: its encryptable items are written
// sealed from now on.
CoreStatus Seal(NoteHandle note, const std::vector<std::pair<std::string, Bytes>>& publicKeys,
                const std::vector<std::pair<std::string, Bytes>>& secretKeys)
{
    // Comes first so that a note without anything to seal gets no key and no entry. When it
    // succeeds, items may already have been flagged in the note.
    if (!ChooseSealedItems(note))
        return CORE_ERR_NOTHING_TO_SEAL;
    SealState state;
    if (!Random(state.key, kKeySize))
        return CORE_ERR_KEY_FILE;
    uint16_t count = (uint16_t)(publicKeys.size() + secretKeys.size());
    state.readers.assign((const uint8_t*)&count, (const uint8_t*)&count + 2);
    for (const auto& reader : publicKeys) {
        Bytes wrapped;
        // The same note key is wrapped once per reader, so any single reader can open the note
        // alone. One failure stops the sealing rather than leaving a reader out.
        if (!RsaWrap(reader.second, state.key, wrapped))
            return CORE_ERR_KEY_FILE;
        state.readers.push_back(READER_PUBLIC_KEY);
        core::PutSized(state.readers, reader.first.data(), reader.first.size());
        core::PutSized(state.readers, wrapped.data(), wrapped.size());
    }
    for (const auto& reader : secretKeys) {
        Bytes wrapped;
        if (!Aes(reader.second, true, state.key.data(), state.key.size(), wrapped))
            return CORE_ERR_KEY_FILE;
        state.readers.push_back(READER_SECRET_KEY);
        core::PutSized(state.readers, reader.first.data(), reader.first.size());
        core::PutSized(state.readers, wrapped.data(), wrapped.size());
    }
    std::lock_guard<std::mutex> guard(gLock);
    // Stored only when the list is complete. No value has been encrypted yet; that happens in
    // SealStoredItems, which finds this entry by the note's handle.
    gStates[note] = std::move(state);
    return 0;
}

}  // namespace

namespace core {

CoreStatus SealForRecipients(NoteHandle note, const std::vector<std::pair<std::string, std::string>>& keys)
{
    std::vector<std::pair<std::string, Bytes>> readers;
    for (const auto& key : keys) {
        Bytes blob;
        // The keys arrive as hex text, the form SECKFMPublishPublicKey writes. One recipient
        // without a usable key fails the whole call before the note is touched.
        if (!Unhex(key.second, blob) || blob.empty())
            return CORE_ERR_NO_PUBLIC_KEY;
        readers.emplace_back(key.first, blob);
    }
    return Seal(note, readers, {});
}

CoreStatus SealStoredItems(NoteHandle note, std::vector<StoredItem>& items)
{
    SealState state;
    {
        // The state is copied under the lock, so the encryption below can run without holding it.
        std::lock_guard<std::mutex> guard(gLock);
        auto found = gStates.find(note);
        if (found != gStates.end())
            state = found->second;
    }
    if (state.key.empty()) {
        // A note still sealed: an encryptable item given a new value is
        // sealed with the note's key, which the user must be able to open.
        auto readers = items.end();
        bool changed = false;
        for (auto it = items.begin(); it != items.end(); ++it) {
            // The first two bytes of a value are its type word. A value too short to have one
            // keeps type 0 and so counts as not yet sealed.
            uint16_t type = 0;
            if (it->value.size() >= 2)
                std::memcpy(&type, it->value.data(), 2);
            if (IsSealItem(it->name.data(), it->name.size()))
                readers = it;
            else if ((it->flags & ITEM_SEAL) && IsSealable(it->name) && type != OMBRA_TYPE_SEALED)
                changed = true;
        }
        // Without a reader list the note is not sealed, and without a new clear value there is
        // nothing to encrypt. Either way the items are stored as they are and the user needs no
        // key.
        if (readers == items.end() || !changed)
            return 0;
        if (readers->value.size() < 2)
            return CORE_ERR_NO_KEY;
        // Skips the type word, so the list has the same form as in SealState and starts with the
        // reader count.
        state.readers.assign(readers->value.begin() + 2, readers->value.end());
        if (CoreStatus status = OpenKey(state.readers, state.key))
            return status;
    }
    // No error is returned from here on. That matters because the loop moves items out of the
    // caller's vector, which is replaced only at the end.
    std::vector<StoredItem> sealed;
    for (StoredItem& item : items) {
        if (IsSealItem(item.name.data(), item.name.size()))
            continue;  // replaced by the note's own reader list
        uint16_t stored = 0;
        if (item.value.size() >= 2)
            std::memcpy(&stored, item.value.data(), 2);
        // Values that are already sealed are kept byte for byte; encrypting them again would leave
        // cipher text behind after one decryption.
        if ((item.flags & ITEM_SEAL) && IsSealable(item.name) && stored != OMBRA_TYPE_SEALED) {
            Bytes cipher;
            std::vector<uint8_t> value;  // empty when it cannot be sealed: never stored in the clear
            // The value is encrypted together with its own type word, which lets QSFNoteDecrypt
            // restore the original type. The stored form is the sealed type word, the IV and the
            // cipher text.
            if (Aes(state.key, true, item.value.data(), item.value.size(), cipher)) {
                uint16_t type = OMBRA_TYPE_SEALED;
                value.assign((const uint8_t*)&type, (const uint8_t*)&type + 2);
                value.insert(value.end(), cipher.begin(), cipher.end());
            }
            item.value = std::move(value);
        }
        sealed.push_back(std::move(item));
    }
    StoredItem readers;
    readers.name = kSealItem;
    readers.flags = 0;
    uint16_t type = OMBRA_TYPE_SEALED;
    std::vector<uint8_t> list((const uint8_t*)&type, (const uint8_t*)&type + 2);
    list.insert(list.end(), state.readers.begin(), state.readers.end());
    readers.value = std::move(list);
    // Old reader lists were skipped above, so the note ends up with exactly one.
    sealed.push_back(std::move(readers));
    items = std::move(sealed);
    return 0;
}

// The copy gets the same key and reader list and is sealed again when written. If the source has
// no entry, nothing changes for the target.
CoreStatus CopySeal(NoteHandle from, NoteHandle to)
{
    std::lock_guard<std::mutex> guard(gLock);
    auto found = gStates.find(from);
    if (found != gStates.end())
        gStates[to] = found->second;
    return 0;
}

void ForgetSeal(NoteHandle note)
{
    // Erasing a handle without an entry does nothing, so this can be called for notes that were
    // never sealed.
    std::lock_guard<std::mutex> guard(gLock);
    gStates.erase(note);
}

}  // namespace core

extern "C" {

CoreStatus CORE_API QSFNoteCopyAndEncrypt(NoteHandle note, uint16_t flags, NoteHandle* copy)
{
    if (!copy)
        return CORE_ERR_BADARG;
    *copy = 0;
    char user[256];
    if (CoreStatus status = SECKFMGetUserName(user))
        return status;
    if (CoreStatus status = core::UnlockID())
        return status;
    std::vector<std::pair<std::string, Bytes>> publicKeys, secretKeys;
    // The flag chooses between the user's own public key and the secret keys named in the note;
    // the two are not combined.
    if (flags & ENCRYPT_WITH_USER_PUBLIC_KEY) {
        Bytes blob;
        if (!UserPublicKey(user, blob))
            return CORE_ERR_KEY_FILE;
        publicKeys.emplace_back(user, blob);
    } else {
        std::vector<std::string> names = core::TextItemEntries(note, "SecretEncryptionKeys");
        for (const std::string& name : names) {
            if (name.empty())
                continue;
            Bytes key;
            // Each named key must be one the user holds. A missing one fails the call, so the copy
            // is never sealed for fewer readers than the note asks for.
            if (!SecretKey(user, name.c_str(), key))
                return CORE_ERR_NO_SECRET_KEY;
            secretKeys.emplace_back(name, key);
        }
        if (secretKeys.empty())
            return CORE_ERR_NO_SECRET_KEY;
    }
    NoteHandle sealed = 0;
    // Sealing is applied to a duplicate, which leaves the caller's note readable and unflagged. If
    // it fails, the duplicate is closed and *copy stays 0.
    if (CoreStatus status = core::DuplicateNote(note, &sealed))
        return status;
    if (CoreStatus status = Seal(sealed, publicKeys, secretKeys)) {
        QSFNoteClose(sealed);
        return status;
    }
    *copy = sealed;
    return 0;
}

CoreStatus CORE_API QSFNoteDecrypt(NoteHandle note, uint16_t, void*)
{
    BLOCKID sealItem, value;
    uint16_t type = 0;
    uint32_t length = 0;
    if (QSFItemInfo(note, kSealItem, sizeof kSealItem - 1, &sealItem, &type, &value, &length))
        return 0;  // nothing sealed
    // Four bytes are the least a usable value can have: the type word and the reader count.
    if (type != OMBRA_TYPE_SEALED || length < 4)
        return CORE_ERR_NO_KEY;
    const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
    if (!bytes)
        return CORE_ERR_BADHANDLE;
    SealState state;
    state.readers.assign(bytes + 2, bytes + length);
    OSUnlockBlock(value);
    // The key is opened before any item is changed, so a user who is not a reader gets the note
    // back untouched.
    if (CoreStatus status = OpenKey(state.readers, state.key))
        return status;
    // Every sealed value back as it was, then the reader list leaves the open note.
    BLOCKID item;
    for (CoreStatus more = QSFItemInfo(note, nullptr, 0, &item, &type, &value, &length); !more;
         more = QSFItemInfoNext(note, item, nullptr, 0, &item, &type, &value, &length)) {
        char name[256];
        uint16_t nameLength = 0;
        QSFItemQuery(item, name, sizeof name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (type != OMBRA_TYPE_SEALED || IsSealItem(name, nameLength))
            continue;
        const uint8_t* cipher = (const uint8_t*)OSLockBlock(value, nullptr);
        Bytes plain;
        // The cipher text starts after the type word. The result must have at least two bytes,
        // since a restored value begins with its own type word.
        bool ok = cipher && Aes(state.key, false, cipher + 2, length - 2, plain) && plain.size() >= 2;
        if (cipher)
            OSUnlockBlock(value);
        if (!ok)
            return CORE_ERR_NO_KEY;
        BLOCKID resized;
        // The value shrinks back to its first size: 10 bytes were stored as 2 + 16 + 16 = 34. The
        // block may change in the process, so only resized is used afterwards.
        if (CoreStatus status = QSFItemRealloc(item, &resized, (uint32_t)plain.size()))
            return status;
        std::memcpy(OSLockBlock(resized, nullptr), plain.data(), plain.size());
        OSUnlockBlock(resized);
    }
    QSFItemDelete(sealItem);
    std::lock_guard<std::mutex> guard(gLock);
    // Keeping the key and list lets SealStoredItems seal the note again for the same readers,
    // although "$Seal" is no longer among its items.
    gStates[note] = std::move(state);
    return 0;
}

CoreStatus CORE_API SECKFMCreateSecretKey(const char* name)
{
    // The limit bounds the variable's name: 64 characters become 128 hex digits after the
    // 12-character prefix.
    if (!name || !*name || std::strlen(name) > 64)
        return CORE_ERR_BADARG;
    char user[256];
    if (CoreStatus status = SECKFMGetUserName(user))
        return status;
    if (CoreStatus status = core::UnlockID())
        return status;
    std::string stored;
    // An existing key is never overwritten, because notes sealed with it could no longer be
    // opened. An empty value counts as no key.
    if (core::EnvironmentGet(SecretKeyVariable(name).c_str(), stored) && !stored.empty())
        return CORE_ERR_SECRET_KEY_EXISTS;
    Bytes key, own, wrapped;
    if (!Random(key, kKeySize) || !UserPublicKey(user, own) || !RsaWrap(own, key, wrapped))
        return CORE_ERR_KEY_FILE;
    // Only the wrapped form is kept from here on; SecretKey recovers the plain key from it with
    // the user's private key.
    SecureZeroMemory(key.data(), key.size());
    return OSSetEnvironmentVariable(SecretKeyVariable(name).c_str(), Hex(wrapped.data(), wrapped.size()).c_str());
}

CoreStatus CORE_API SECKFMPublishPublicKey(void)
{
    char user[256];
    if (CoreStatus status = SECKFMGetUserName(user))
        return status;
    if (CoreStatus status = core::UnlockID())
        return status;
    Bytes blob;
    if (!UserPublicKey(user, blob))
        return CORE_ERR_KEY_FILE;
    // Only the public half is exported, as hex text that SealForRecipients can decode.
    return core::PersonSetText(user, "PublicKey", Hex(blob.data(), blob.size()));
}

}  // extern "C"
