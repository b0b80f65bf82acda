// File objects of a note: names for new ones, and an ILockBytes whose bytes
// are the value of the note item named after the file object.
#include "corelib.h"
#include "internal.h"

#include <windows.h>
#include <objidl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Bytes in memory; Flush (called by a storage's commit) rewrites the item.
class NoteLockBytes final : public ILockBytes {
public:
    // The note handle is borrowed and not closed here, so the note must stay open for as long as
    // Flush may be called. Load has to follow construction, as the constructor reads nothing from
    // the note.
    NoteLockBytes(NoteHandle note, const char *name) : note_(note), name_(name) {}

    // Fills bytes_ from the item's current value. A missing item is a valid empty object, whereas
    // an item of another type, or one whose record does not parse, is refused, so that a later
    // Flush cannot replace something that was not a file object.
    CoreStatus Load()
    {
        BLOCKID value;
        uint32_t length = 0;
        uint16_t type = 0;
        if (QSFItemInfo(note_, name_.c_str(), (uint16_t)name_.size(), nullptr, &type, &value, &length) != 0)
            return 0;  // a new file object starts empty
        if (type != OMBRA_TYPE_OBJECT || length < sizeof(uint16_t))
            return CORE_ERR_BADARG;
        uint32_t size = 0;
        const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, &size);
        if (!bytes)
            return CORE_ERR_BADHANDLE;
        // The length from the item is capped by the size of the locked block, so the parser is not
        // told of bytes beyond the block.
        if (length > size)
            length = size;
        FILEOBJECT record;
        const uint8_t *data = nullptr;
        // The record starts after a two-byte prefix of the item value. The data pointer leads into
        // the locked block, which is why the bytes are copied before the unlock.
        bool parsed = core::FileObjectParse(bytes + sizeof(uint16_t), length - sizeof(uint16_t), &record, nullptr, &data);
        if (parsed)
            bytes_.assign(data, data + record.fileSize);
        OSUnlockBlock(value);
        return parsed ? 0 : CORE_ERR_BADARG;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ILockBytes)) {
            *out = static_cast<ILockBytes *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void *buffer, ULONG count, ULONG *read) override
    {
        ULONG done = 0;
        // A read past the end is shortened, not failed: with 10 bytes held, a read of 8 at offset
        // 6 copies 4, and a read at offset 10 copies 0, both with S_OK. Callers learn of the end
        // from the count.
        if (offset.QuadPart < bytes_.size()) {
            uint64_t left = bytes_.size() - offset.QuadPart;
            done = (ULONG)(left < count ? left : count);
            memcpy(buffer, bytes_.data() + offset.QuadPart, done);
        }
        if (read)
            *read = done;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void *buffer, ULONG count, ULONG *written) override
    {
        uint64_t end = offset.QuadPart + count;
        if (end > 0x7FFFFFFF)
            return STG_E_MEDIUMFULL;
        // Writing beyond the end grows the array, and resize fills the gap with zeros: with 10
        // bytes held, 4 bytes written at offset 20 give a size of 24 with zeros at 10 to 19.
        if (end > bytes_.size())
            bytes_.resize((size_t)end);
        memcpy(bytes_.data() + offset.QuadPart, buffer, count);
        if (written)
            *written = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Flush() override
    {
        BLOCKID item;
        // One name can belong to several items, so deletion repeats until the lookup finds none;
        // otherwise an old value would remain beside the new one.
        while (QSFItemInfo(note_, name_.c_str(), (uint16_t)name_.size(), &item, nullptr, nullptr, nullptr) == 0)
            if (QSFItemDelete(item) != 0)
                return STG_E_WRITEFAULT;
        // This changes the items of the open note; Flush makes no call to update the note itself.
        if (core::FileObjectAppend(note_, 0, name_.c_str(), (uint16_t)name_.size(), name_.c_str(), HOST_OLE, 0,
                                   bytes_.data(), bytes_.size()) != 0)
            return STG_E_WRITEFAULT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        if (size.QuadPart > 0x7FFFFFFF)
            return STG_E_MEDIUMFULL;
        bytes_.resize((size_t)size.QuadPart);
        return S_OK;
    }
    // Region locks are accepted without effect, as the bytes are private to this object.
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG *stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        memset(stat, 0, sizeof *stat);
        stat->type = STGTY_LOCKBYTES;
        stat->cbSize.QuadPart = bytes_.size();
        return S_OK;
    }

private:
    // Private, so that the object can end just through Release and not by a delete or a local
    // variable elsewhere.
    ~NoteLockBytes() = default;
    // Starts at one: that reference belongs to the creator and passes to the caller of
    // QSFCreateILockBytesOnFileObject.
    std::atomic<ULONG> refs_{1};
    NoteHandle note_;
    std::string name_;
    std::vector<uint8_t> bytes_;
};

}  // namespace

CoreStatus CORE_API QSFCreateILockBytesOnFileObject(NoteHandle note, const char *name, ILockBytes **lockBytes)
{
    if (!lockBytes)
        return CORE_ERR_BADARG;
    *lockBytes = nullptr;
    // Name lengths are later cast to uint16_t; a name of 65536 characters would become length 0.
    if (!note || !name || !*name || strlen(name) > 0xFFFF)
        return CORE_ERR_BADARG;
    NoteLockBytes *made = new (std::nothrow) NoteLockBytes(note, name);
    if (!made)
        return CORE_ERR_NOMEMORY;
    CoreStatus status = made->Load();
    if (status != 0) {
        // Drops the sole reference, which deletes the object; the caller's pointer is still null.
        made->Release();
        return status;
    }
    *lockBytes = made;
    return 0;
}

CoreStatus CORE_API QSFGenExtFileObjName(char *buffer, uint16_t size)
{
    // Shared by the threads of the process, so two calls within the same clock tick still get
    // different last digits.
    static std::atomic<uint32_t> counter{0};
    if (!buffer || size < 13)
        return CORE_ERR_BADARG;
    // Process, time and a counter: unique within the note and across processes.
    snprintf(buffer, size, "OBJ%04lX%04lX%04lX", (unsigned long)(GetCurrentProcessId() & 0xFFFF),
             (unsigned long)(GetTickCount() & 0xFFFF), (unsigned long)(++counter & 0xFFFF));
    return 0;
}
