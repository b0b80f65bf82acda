// The text stream over a message's body or an attachment's data.
#include "msp/textstream.h"

#include <string.h>

#include <algorithm>

#include <string>

#include "common/compressedrtf.h"
#include "common/headers.h"
#include "common/itemwrite.h"

// Presents a message's body or an attachment's data as one seekable stream. A read first goes
// through Load, which either renders the part into m_data or notes in m_direct where an
// attachment's bytes lie. The first Write copies that view into m_written, or starts empty, and
// sets m_dirty; from then on reads and sizes come from m_written. Flush, run by Commit and by the
// final release, hands m_written to the message and makes it the new m_data. Read, Write, Seek and
// CopyTo share the single m_position. Mode 2 is stored as TEXTSTREAM_RTF, so later code compares
// against two modes only.
TEXTSTREAM::TEXTSTREAM(ULONG mode, ULONG flags, const Source &source, const MapiMemRoutines &mem, HINSTANCE instance)
    : MapiObject("TEXTSTREAM", mem, instance, nullptr), m_mode(mode == 2 ? (ULONG)TEXTSTREAM_RTF : mode), m_flags(flags),
      m_source(source)
{
}

SCODE TEXTSTREAM::Create(void *store, void *messageObject, ULONG mode, ULONG flags, const Source &source,
                         const MapiMemRoutines &mem, HINSTANCE instance, TEXTSTREAM **out)
{
    // These refusals leave *out untouched, while the access refusal further down comes after *out
    // was set to null.
    if (!MapiCanWrite(out, sizeof *out) || !MapiCanRead(store, 1) || !source.session || !source.container ||
        mode > 2)
        return MAPI_E_INVALID_PARAMETER;
    (void)messageObject;
    *out = nullptr;
    // A new message's body exists only for writing.
    if (source.newMessage && source.itemKind == QMC_ITEM_BODY && !(flags & (MAPI_CREATE | MAPI_MODIFY)))
        return MAPI_E_NO_ACCESS;
    TEXTSTREAM *stream = new TEXTSTREAM(mode, flags, source, mem, instance);
    if (!stream)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    // The stream keeps its own reference on the owner because Flush passes it to the callbacks;
    // FinalRelease gives it back.
    if (source.owner)
        source.owner->AddRef();
    *out = stream;
    return S_OK;
}

// Renders the part once: a body as text or as RTF in its container, an
// attachment's bytes. A saved message without a body reads as empty.
SCODE TEXTSTREAM::Load()
{
    if (m_loaded)
        return S_OK;
    m_loaded = true;
    bool attachment = m_source.itemKind == QMC_ITEM_ATTACHMENT;
    uint32_t number = attachment ? m_source.attachment.number : 0;
    // An attachment's value is found through its item id: the one in m_source if it has a pool,
    // otherwise the one the message lists under the attachment's number. If the lock or the lookup
    // fails, item.pool stays 0 and the part is opened by number further down.
    if (attachment) {
        BLOCKID item = m_source.attachmentItem;
        MACB *message = nullptr;
        qmcItemEntry entry;
        if (!item.pool && number && qmcLockMACB(m_source.message, &message) == QMC_OK) {
            if (qmcFindItem(message, number, &entry))
                item = entry.item;
            qmcUnlockMACB(message);
        }
        // Read in place, the attachment leaves m_data empty; ReadableSize and CopyOut go by
        // m_direct instead.
        if (item.pool && FindDirect(item))
            return S_OK;
        if (!number || m_source.newMessage)
            return S_OK;  // no data yet
    } else if (m_source.newMessage) {
        return S_OK;
    }
    // Only a body gets here with number 0, since an attachment without a number has returned
    // above. The enumeration asks for a single item of the body kind and takes its number.
    if (!number) {
        uint32_t position = 0, count = 1, kind = QMC_ITEM_BODY;
        BOOL more = FALSE;
        qmcItemDesc body;
        StatusWord status = EnumerateMessageItems(m_source.message, &position, 1, &count, &body,
                                                  QMC_SELECT_ITEM_KIND, &kind, &more);
        if (status)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        if (!count)
            return S_OK;
        number = body.number;
    }
    // An attachment is opened by format code with no format name; a body is opened by name with
    // code 0, as RTF or as unwrapped text depending on the mode.
    const char *format = m_source.itemKind == QMC_ITEM_ATTACHMENT ? nullptr
                         : m_mode == (ULONG)TEXTSTREAM_RTF          ? "VIM_RTF"
                                                                    : "QMC_UNWRAPPED_TEXT";
    uint32_t formatCode = m_source.itemKind == QMC_ITEM_ATTACHMENT ? (uint32_t)QMC_ATTACHMENT_FORMAT : 0;
    uint32_t length = 0;
    MemHandle item = 0;
    StatusWord status = OpenMessageItem(m_source.message, number, 0, format, formatCode, &length, &item);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    std::vector<char> data(length);
    qmcReadRequest request = {length, data.data(), 0, 0};
    // An empty item is not read at all. The item is closed before the status is looked at, so a
    // failed read releases it too.
    status = length ? ReadItemStream(item, &request) : (StatusWord)QMC_OK;
    CloseMessageItem(item);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    // Sizes and offsets for an RTF body therefore count compressed bytes. The test on the kind
    // keeps attachment data as it is even when the stream's mode is RTF.
    if (m_mode == TEXTSTREAM_RTF && m_source.itemKind == QMC_ITEM_BODY)
        m_data = qmcCompressRTF(data.data(), data.size());
    else
        m_data.swap(data);
    return S_OK;
}

// The item's value must be an object holding two leading bytes, a FILEOBJECT record, a name of
// nameLength bytes and then the file's bytes. With a name of 8 bytes the data starts at sizeof
// record + 10. On false the m_direct fields are unchanged and Load goes on to its other ways.
bool TEXTSTREAM::FindDirect(BLOCKID item)
{
    bool found = false;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length) == 0 && type == OMBRA_TYPE_OBJECT &&
        length >= 2 + sizeof(FILEOBJECT)) {
        const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, nullptr);
        FILEOBJECT record;
        if (bytes && ODSReadItem(bytes + 2, ODS_FILEOBJECT, &record) == 0) {
            ULONG offset = 2 + sizeof record + record.nameLength;
            // Offset is compared with length first, so that length - offset cannot wrap below zero
            // before it bounds fileSize.
            if (offset <= length && record.fileSize <= length - offset) {
                m_direct = value;
                m_directOffset = offset;
                m_directSize = record.fileSize;
                found = true;
            }
        }
        OSUnlockBlock(value);
    }
    return found;
}

// The order matters: uncommitted writes hide the stored bytes, and bytes read in place come before
// m_data, which is empty then. CopyOut picks its source by the same order, and the two must stay
// in step.
ULONG TEXTSTREAM::ReadableSize() const
{
    return m_dirty ? (ULONG)m_written.size() : m_direct.pool ? m_directSize : (ULONG)m_data.size();
}

// Nothing is checked against the end here, so callers keep offset + count within ReadableSize. The
// block is locked only for the length of the copy.
bool TEXTSTREAM::CopyOut(ULONG offset, ULONG count, void *out)
{
    if (m_dirty || !m_direct.pool) {
        const std::vector<char> &data = m_dirty ? m_written : m_data;
        memcpy(out, data.data() + offset, count);
        return true;
    }
    const uint8_t *bytes = (const uint8_t *)OSLockBlock(m_direct, nullptr);
    if (bytes)
        memcpy(out, bytes + m_directOffset + offset, count);
    OSUnlockBlock(m_direct);
    return bytes != nullptr;
}

// Only IID_IStream is listed; IUnknown is answered by QueryInterfaceOf without being in the list.
STDMETHODIMP TEXTSTREAM::QueryInterface(REFIID iid, void **out)
{
    static const IID *const kIds[] = {&IID_IStream};
    return QueryInterfaceOf(iid, out, kIds, 1);
}

STDMETHODIMP_(ULONG) TEXTSTREAM::AddRef()
{
    return AddRefOf();
}

STDMETHODIMP_(ULONG) TEXTSTREAM::Release()
{
    return ReleaseOf(this);
}

// Writes not yet committed go into the message here. Flush has to run before the owner is
// released, because its callbacks receive the owner, and the delete comes last.
void TEXTSTREAM::FinalRelease()
{
    Flush();
    if (m_work)
        m_mem.free(m_work);
    if (m_source.owner)
        m_source.owner->Release();
    delete this;
}

// With writes pending there is nothing to load: Write has already copied the view or started
// afresh.
ULONG TEXTSTREAM::GetMessageSize()
{
    if (!m_dirty)
        Load();
    return ReadableSize();
}

STDMETHODIMP TEXTSTREAM::Read(void *buffer, ULONG count, ULONG *read)
{
    Trace("Read");
    if (read)
        *read = 0;
    if (!buffer && count)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (SCODE sc = Load())
        return sc;
    ULONG size = ReadableSize();
    if (m_position >= size) {
        m_position = 0;  // the next read starts again
        return S_OK;
    }
    // Subtracting rather than adding keeps the sum from overflowing. With size 10, position 7 and
    // count 8, three bytes are read and the position becomes 10.
    ULONG n = size - m_position < count ? size - m_position : count;
    if (!CopyOut(m_position, n, buffer))
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_READ_FAILED);
    m_position += n;
    if (read)
        *read = n;
    return S_OK;
}

STDMETHODIMP TEXTSTREAM::Write(const void *buffer, ULONG count, ULONG *written)
{
    Trace("Write");
    if (written)
        *written = 0;
    // A write of no bytes succeeds even with a null buffer, and does not make the stream dirty.
    if (!count)
        return S_OK;
    if (!buffer)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    // A saved body and every attachment's data are written only when asked for.
    bool saved = m_source.itemKind == QMC_ITEM_ATTACHMENT || !m_source.newMessage;
    if (saved && !(m_flags & (MAPI_CREATE | MAPI_MODIFY)))
        return SetErrorStatus(MAPI_E_NO_ACCESS, QMC_ERR_INVALID_PARAMETER);
    if (!m_dirty) {
        // MAPI_CREATE starts afresh; MAPI_MODIFY changes what there is.
        if (saved && (m_flags & MAPI_CREATE)) {
            m_written.clear();
        } else if (SCODE sc = Load()) {
            return sc;
        } else {
            m_written.resize(ReadableSize());
            if (!m_written.empty() && !CopyOut(0, (ULONG)m_written.size(), m_written.data()))
                return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_READ_FAILED);
        }
        // Set only once the copy has succeeded, so a failed load or copy leaves readers on the
        // stored view.
        m_dirty = true;
    }
    // Writes land at the position, replacing or extending what is there.
    if (m_written.size() < (size_t)m_position + count)
        m_written.resize((size_t)m_position + count);
    // With 10 bytes held, position 8 and count 5, the vector has grown to 13 and bytes 8 to 12 are
    // taken from the buffer. A gap left by seeking past the end is filled with zeros by resize.
    memcpy(m_written.data() + m_position, buffer, count);
    m_position += count;
    if (written)
        *written = count;
    return S_OK;
}

STDMETHODIMP TEXTSTREAM::Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER *position)
{
    Trace("Seek");
    // Seeking from the end may load the part, as its size must be known: size 10 and offset -4
    // give position 6. An unknown origin also takes this branch but is refused just below.
    LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? (LONGLONG)m_position
                                                                             : (LONGLONG)GetMessageSize();
    if (origin > STREAM_SEEK_END)
        return SetErrorStatus(STG_E_INVALIDFUNCTION, QMC_ERR_INVALID_PARAMETER);
    LONGLONG to = base + offset.QuadPart;
    // The position is a ULONG, so the target must fit in 32 bits. It may lie beyond the end.
    if (to < 0 || to > 0xFFFFFFFFLL)
        return SetErrorStatus(STG_E_INVALIDFUNCTION, QMC_ERR_INVALID_PARAMETER);
    m_position = (ULONG)to;
    if (position)
        position->QuadPart = m_position;
    return S_OK;
}

STDMETHODIMP TEXTSTREAM::SetSize(ULARGE_INTEGER size)
{
    Trace("SetSize");
    void *work = nullptr;
    // The new buffer is obtained before the old one is freed, so a failed allocation leaves m_work
    // as it was. The stream's contents, size and position do not change.
    if (m_mem.allocate((ULONG)size.QuadPart, &work))
        return SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
    if (m_work)
        m_mem.free(m_work);
    m_work = work;
    return S_OK;
}

STDMETHODIMP TEXTSTREAM::CopyTo(IStream *target, ULARGE_INTEGER count, ULARGE_INTEGER *read, ULARGE_INTEGER *written)
{
    Trace("CopyTo");
    if (!target)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    // One call copies at most 0x7FFFFFFF bytes, and no more than remain after the position. The
    // bytes pass through a buffer of that size.
    ULONG want = count.QuadPart > 0x7FFFFFFF ? 0x7FFFFFFF : (ULONG)count.QuadPart;
    ULONG have = GetMessageSize() > m_position ? GetMessageSize() - m_position : 0;
    std::vector<char> bytes(want < have ? want : have);
    ULONG got = 0, put = 0;
    // Skipping Read when nothing remains also keeps the position, which Read would set back to 0
    // at the end.
    HRESULT hr = bytes.empty() ? S_OK : Read(bytes.data(), (ULONG)bytes.size(), &got);
    if (FAILED(hr))
        return SetErrorStatus(hr, QMC_ERR_READ_FAILED);
    // The position has already moved by got, even if the target takes fewer; put reports what the
    // target said it wrote.
    hr = got ? target->Write(bytes.data(), got, &put) : S_OK;
    if (read)
        read->QuadPart = got;
    if (written)
        written->QuadPart = put;
    return hr;
}

// Takes what was written into the message: body text appended, RTF
// converted, attachment data attached.
SCODE TEXTSTREAM::Flush()
{
    if (!m_dirty)
        return S_OK;
    StatusWord status = QMC_OK;
    if (m_source.itemKind == QMC_ITEM_ATTACHMENT) {
        if (!m_source.attachment.name[0])
            return SetErrorStatus(MAPI_E_CORRUPT_DATA, QMC_ERR_WRITE_FAILED);
        // Each commit's data takes the place of what the attachment had.
        BLOCKID item = {0, 0};
        status = qmcAttachMessageFile(m_source.message, &m_source.attachment, m_source.attachmentItem,
                                      m_written.data(), (uint32_t)m_written.size(), &item);
        if (status)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        // The new item is remembered so that the next commit replaces this one, and the owner is
        // told of it and its size.
        m_source.attachmentItem = item;
        if (m_source.attached)
            m_source.attached(m_source.owner, m_source.attachment.attachNumber, item, (uint32_t)m_written.size());
    } else {
        std::vector<char> text;
        const char *format = "VIM_TEXT";
        if (m_mode == TEXTSTREAM_RTF) {
            if (!qmcDecompressRTF(m_written.data(), m_written.size(), &text))
                return SetErrorStatus(MAPI_E_CORRUPT_DATA, QMC_ERR_WRITE_FAILED);
            format = "VIM_RTF";
        } else {
            text = m_written;
        }
        // A new message's body is built by adding to it: a later commit adds
        // what this stream holds beyond what it gave, or, when the stream
        // rewrote that, the body starts again with all the stream holds.
        if (m_source.newMessage && m_given) {
            // If the stream gave "abc" and now holds "abcde", only "de" is added; if it holds
            // "abX", the body is restarted and gets all three. RTF never counts as an extension
            // and restarts each time.
            bool extends = m_mode == TEXTSTREAM_TEXT && m_written.size() >= m_data.size() &&
                           std::equal(m_data.begin(), m_data.end(), m_written.begin());
            if (extends)
                text.erase(text.begin(), text.begin() + (ptrdiff_t)m_data.size());
            else if ((status = qmcRestartMessageBody(m_source.message)) != 0)
                return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        }
        // An empty vector may have a null data pointer, so an empty string stands in for it.
        qmcBuffFileDesc data = {(uint32_t)text.size(), text.empty() ? (char *)"" : text.data(), 0, nullptr};
        status = m_source.newMessage
                     ? SetMessageItem(m_source.message, QMC_ITEM_BODY, format, 0, nullptr, &data, TRUE)
                     : qmcReplaceMessageBody(m_source.message, format, &data);
        if (status)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        if (m_source.bodyWritten)
            m_source.bodyWritten(m_source.owner);
    }
    m_dirty = false;
    m_given = true;
    m_data = m_written;
    // The old place is dropped; otherwise ReadableSize and CopyOut would still prefer it to the
    // new m_data.
    m_direct = {0, 0};
    m_written.clear();
    return S_OK;
}

// The commit flags are ignored.
STDMETHODIMP TEXTSTREAM::Commit(DWORD)
{
    Trace("Commit");
    return Flush();
}

STDMETHODIMP TEXTSTREAM::Revert()
{
    return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP TEXTSTREAM::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP TEXTSTREAM::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
}

// Callers can learn the size by seeking to STREAM_SEEK_END instead.
STDMETHODIMP TEXTSTREAM::Stat(STATSTG *, DWORD)
{
    return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP TEXTSTREAM::Clone(IStream **)
{
    return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
}
