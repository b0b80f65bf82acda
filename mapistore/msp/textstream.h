// TEXTSTREAM: the IStream through which MAPI clients read and write a
// message's body (PR_BODY as text, PR_RTF_COMPRESSED as RTF in MAPI's
// compressed-RTF container: compressed when read, either form when written)
// and an attachment's data.
#pragma once

#include <objidl.h>

#include <vector>

#include "common/existing.h"
#include "msp/mapibase.h"

enum { TEXTSTREAM_TEXT = 0, TEXTSTREAM_RTF = 1 };

class TEXTSTREAM final : public MapiObject<IStream> {
public:
    struct Source {
        MemHandle session = 0, container = 0;
        MemHandle message = 0;      // an open message (MACB) or a message being composed (MCB)
        BOOL newMessage = FALSE;    // the message has never been saved
        uint32_t itemKind = QMC_ITEM_BODY;  // or QMC_ITEM_ATTACHMENT
        qmcItemDesc attachment = {};        // the attachment's description (kind 6)
        BLOCKID attachmentItem = {0, 0};    // its "$FILE" item; pool 0 while it has no data
        // Held while the stream lives; told of each "$FILE" item the stream attaches.
        IUnknown *owner = nullptr;
        void (*attached)(IUnknown *owner, uint32_t attachNumber, BLOCKID item, uint32_t size) = nullptr;
        // Told when a commit wrote the body.
        void (*bodyWritten)(IUnknown *owner) = nullptr;
    };

    // 5-like refusals as MAPI_E_INVALID_PARAMETER; MAPI_E_NO_ACCESS when the
    // stream cannot be made over the source (a new message's body opened
    // without MAPI_CREATE or MAPI_MODIFY, an unreadable item list).
    static SCODE Create(void *store, void *messageObject, ULONG mode, ULONG flags, const Source &source,
                        const MapiMemRoutines &mem, HINSTANCE instance, TEXTSTREAM **out);

    STDMETHODIMP QueryInterface(REFIID iid, void **out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Read(void *buffer, ULONG count, ULONG *read) override;
    STDMETHODIMP Write(const void *buffer, ULONG count, ULONG *written) override;
    STDMETHODIMP Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER *position) override;
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override;
    STDMETHODIMP CopyTo(IStream *target, ULARGE_INTEGER count, ULARGE_INTEGER *read, ULARGE_INTEGER *written) override;
    STDMETHODIMP Commit(DWORD flags) override;
    STDMETHODIMP Revert() override;
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    STDMETHODIMP Stat(STATSTG *, DWORD) override;
    STDMETHODIMP Clone(IStream **) override;

    // The size a reader sees (the table object reads message sizes this way).
    ULONG GetMessageSize();
    void FinalRelease();

private:
    TEXTSTREAM(ULONG mode, ULONG flags, const Source &source, const MapiMemRoutines &mem, HINSTANCE instance);
    ~TEXTSTREAM() = default;
    SCODE Load();
    // Finds an attachment's bytes in its item's value; false when they cannot be read in place.
    bool FindDirect(BLOCKID item);
    // The reader's view: `count` bytes from `offset` into `out`; false when the note is gone.
    bool CopyOut(ULONG offset, ULONG count, void *out);
    ULONG ReadableSize() const;
    SCODE Flush();

    ULONG m_mode;
    ULONG m_flags;
    Source m_source;
    bool m_loaded = false;
    std::vector<char> m_data;     // what a reader sees, rendered once
    // A saved attachment is read in place: its bytes in the note's item value.
    BLOCKID m_direct = {0, 0};
    ULONG m_directOffset = 0, m_directSize = 0;
    std::vector<char> m_written;  // what writers put, taken into the message at Commit
    bool m_dirty = false;
    bool m_given = false;         // a commit took what was written into the message
    ULONG m_position = 0;
    void *m_work = nullptr;       // SetSize's buffer
};
