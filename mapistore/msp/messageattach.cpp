// The message object's attachments: its records of the note's "$FILE"
// items, the attachment table, and opening, creating and deleting them.
// An attachment keeps its number for the life of the message: a deletion
// frees its number and never renumbers the others.
#include <string.h>

#include <string>

#include "common/itemwrite.h"
#include "common/messages.h"
#include "msp/attach.h"
#include "msp/rowtable.h"

namespace {

enum { ERR_TABLE_OPERATION = 62, ERR_OPEN_ATTACHMENT = 118, ERR_CREATE_ATTACHMENT = 119 };

// The stored name of a "$FILE" item's file: directory and name as attached.
std::string StoredName(BLOCKID value)
{
    const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, nullptr);
    std::string name;
    if (bytes) {
        FILEOBJECT record;
        if (ODSReadItem(bytes + 2, ODS_FILEOBJECT, &record) == 0)
            name.assign((const char *)bytes + 2 + sizeof record, record.nameLength);
    }
    OSUnlockBlock(value);
    return name;
}

}  // namespace

SCODE MESSAGE::LoadAttachments()
{
    if (m_attachmentsLoaded)
        return S_OK;
    if (m_create || !m_message) {
        m_attachmentsLoaded = true;
        return S_OK;
    }
    qmcItemDesc found[MESSAGE_MAX_ATTACHMENTS + 1];
    uint32_t position = 0, count = MESSAGE_MAX_ATTACHMENTS + 1, kind = QMC_ITEM_ATTACHMENT;
    BOOL more = FALSE;
    StatusWord status =
        EnumerateMessageItems(m_message, &position, 1, &count, found, QMC_SELECT_ITEM_KIND, &kind, &more);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    if (count > MESSAGE_MAX_ATTACHMENTS)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, ERR_TABLE_OPERATION);
    MACB *macb = nullptr;
    if ((status = qmcLockMACB(m_message, &macb)) != 0)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    for (uint32_t i = 0; i < count; ++i) {
        Attachment &a = m_attachments[i];
        a.desc = found[i];
        a.desc.method = ATTACH_BY_VALUE;
        a.desc.attachNumber = (uint16_t)i;
        a.desc.position = m_size + 8;
        a.used = true;
        qmcItemEntry entry;
        a.item = qmcFindItem(macb, found[i].number, &entry) ? entry.item : BLOCKID{0, 0};
    }
    qmcUnlockMACB(macb);
    m_attachCount = count;
    m_attachmentsLoaded = true;
    return S_OK;
}

STDMETHODIMP MESSAGE::GetAttachmentTable(ULONG, LPMAPITABLE *table)
{
    Trace("GetAttachmentTable");
    if (!Live())
        return Gone();
    if (!MapiCanWrite(table, sizeof *table))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *table = nullptr;
    m_host->CSLockOut();
    SCODE sc = LoadAttachments();
    if (sc == S_OK) {
        std::vector<ROWTABLE::Row> rows;
        for (ULONG i = 0; i < MESSAGE_MAX_ATTACHMENTS; ++i) {
            const Attachment &a = m_attachments[i];
            if (!a.used)
                continue;
            rows.push_back({{PR_ATTACH_NUM, i, ""},
                            {PR_RENDERING_POSITION, a.desc.position, ""},
                            {PR_OBJECT_TYPE, MAPI_ATTACH, ""},
                            {PR_ATTACH_METHOD, a.desc.method ? a.desc.method : (ULONG)ATTACH_BY_VALUE, ""},
                            {PR_ATTACH_DATA_BIN, 0, ""},
                            {PR_ATTACH_PATHNAME_A, 0, a.desc.path},
                            {PR_ATTACH_FILENAME_A, 0, a.desc.name}});
        }
        ROWTABLE *made = ROWTABLE::Create(AttachmentColumns(), rows, m_mem, m_instance);
        if (made) {
            *table = made;
            ++m_attachViews;
        } else {
            sc = SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
        }
    }
    m_host->CSUnLock();
    return sc;
}

STDMETHODIMP MESSAGE::OpenAttach(ULONG number, LPCIID iid, ULONG flags, LPATTACH *out)
{
    Trace("OpenAttach");
    if (!Live())
        return Gone();
    if (!MapiCanWrite(out, sizeof *out) || (iid && !MapiCanRead(iid, sizeof(IID))))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *out = nullptr;
    (void)flags;
    if (number >= MESSAGE_MAX_ATTACHMENTS)
        return SetErrorStatus(MAPI_E_TABLE_TOO_BIG, ERR_OPEN_ATTACHMENT);
    m_host->CSLockOut();
    SCODE sc = LoadAttachments();
    if (sc == S_OK && !m_attachments[number].used)
        sc = SetErrorStatus(MAPI_E_NOT_FOUND, ERR_OPEN_ATTACHMENT);
    ATTACH *attach = nullptr;
    if (sc == S_OK) {
        m_currentAttach = number;
        sc = NewATCH(this, number, iid, FALSE, &attach);
        if (sc != S_OK)
            SetErrorStatus(sc, ERR_OPEN_ATTACHMENT);
    }
    m_host->CSUnLock();
    if (sc == S_OK)
        *out = attach;
    return sc;
}

STDMETHODIMP MESSAGE::CreateAttach(LPCIID iid, ULONG flags, ULONG *number, LPATTACH *out)
{
    Trace("CreateAttach");
    if (!Live())
        return Gone();
    if (!MapiCanWrite(number, sizeof *number) || !MapiCanWrite(out, sizeof *out) ||
        (iid && !MapiCanRead(iid, sizeof(IID))))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *out = nullptr;
    (void)flags;
    m_host->CSLockOut();
    SCODE sc = LoadAttachments();
    ULONG free = 0;
    while (sc == S_OK && free < MESSAGE_MAX_ATTACHMENTS && m_attachments[free].used)
        ++free;
    if (sc == S_OK && free == MESSAGE_MAX_ATTACHMENTS)
        sc = SetErrorStatus(MAPI_E_TABLE_TOO_BIG, ERR_CREATE_ATTACHMENT);
    ATTACH *attach = nullptr;
    if (sc == S_OK) {
        Attachment &a = m_attachments[free];
        memset(&a.desc, 0, sizeof a.desc);
        a.desc.kind = QMC_ITEM_ATTACHMENT;
        a.desc.method = ATTACH_BY_VALUE;
        a.desc.attachNumber = (uint16_t)free;
        a.item = {0, 0};
        sc = NewATCH(this, free, iid, TRUE, &attach);
        if (sc == S_OK) {
            a.used = true;
            ++m_attachCount;
            m_currentAttach = free;
            *number = free;
        } else {
            SetErrorStatus(sc, ERR_CREATE_ATTACHMENT);
        }
    }
    m_host->CSUnLock();
    if (sc == S_OK)
        *out = attach;
    return sc;
}

// The "$FILE" item of attachment `number`: the one read at opening, or the
// one attached since under the record's name.
SCODE MESSAGE::FindFileItem(ULONG number, BLOCKID *item)
{
    const Attachment &a = m_attachments[number];
    NoteHandle note = 0;
    MCB *mcb = nullptr;
    MACB *macb = nullptr;
    StatusWord status = m_create ? qmcLockMCB(m_message, &mcb) : qmcLockMACB(m_message, &macb);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    note = mcb ? mcb->note : macb->note;
    std::string stored = a.desc.path[0] ? std::string(a.desc.path) + "\\" + a.desc.name : std::string(a.desc.name);
    BLOCKID current, value;
    uint16_t type;
    uint32_t length;
    SCODE sc = MAPI_E_NOT_FOUND;
    for (CoreStatus core = QSFItemInfo(note, "$FILE", 5, &current, &type, &value, &length); !core;
         core = QSFItemInfoNext(note, current, "$FILE", 5, &current, &type, &value, &length)) {
        bool same = a.item.pool ? current.pool == a.item.pool && current.block == a.item.block
                                : StoredName(value) == stored;
        if (same) {
            *item = current;
            sc = S_OK;
            break;
        }
    }
    if (mcb)
        qmcUnlockMCB(mcb);
    else
        qmcUnlockMACB(macb);
    return sc;
}

STDMETHODIMP MESSAGE::DeleteAttach(ULONG number, ULONG, LPMAPIPROGRESS, ULONG)
{
    Trace("DeleteAttach");
    if (!Live())
        return Gone();
    m_host->CSLockOut();
    SCODE sc = LoadAttachments();
    if (sc == S_OK && (number >= MESSAGE_MAX_ATTACHMENTS || !m_attachments[number].used))
        sc = SetErrorStatus(MAPI_E_NOT_FOUND, ERR_TABLE_OPERATION);
    BLOCKID item = {0, 0};
    // An attachment whose data was never written has no item: only its record goes.
    SCODE found = sc == S_OK ? FindFileItem(number, &item) : sc;
    if (found == S_OK) {
        CoreStatus core = QSFItemDelete(item);
        if (core)
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(QMC_ERR_GENERAL, core));
    } else if (found != MAPI_E_NOT_FOUND) {
        sc = found;
    }
    if (sc == S_OK) {
        memset(&m_attachments[number], 0, sizeof m_attachments[number]);
        --m_attachCount;
        m_currentAttach = number;
    }
    m_host->CSUnLock();
    return sc;
}
