// The message object's attachments: its records of the note's "$FILE"
// items, the attachment table, and opening, creating and deleting them.
// An attachment keeps its number for the life of the message: a deletion
// frees its number and never renumbers the others.
#include <string.h>

#include <string>

#include "common/itemwrite.h"
#include "common/messages.h"
#include "msp/attach.h"
#include "msp/mapiutil.h"

namespace {

// Keeps one record per attachment number in a fixed array and serves the client's calls from it.
// LoadAttachments fills the records from the saved note on first need, so the calls that open,
// create, delete or list attachments run it first, under the host's lock. A record's item says
// where its data is stored and stays zero until there is data; AttachmentWritten and
// WriteAttachmentNames replace it, and RenumberAttachments then brings the item numbers in line
// with the note's list. The table is built from the records only when a client asks for it, and
// from then on PutAttachmentRow and DeleteAttach change its rows.
enum { ERR_TABLE_OPERATION = 62, ERR_OPEN_ATTACHMENT = 118, ERR_CREATE_ATTACHMENT = 119 };

}  // namespace

SCODE MESSAGE::LoadAttachments()
{
    // Each failure below returns with this flag still false, so the next call tries again.
    if (m_attachmentsLoaded)
        return S_OK;
    if (m_create || !m_message) {
        m_attachmentsLoaded = true;
        return S_OK;
    }
    // One entry more than the limit is asked for, so a note with too many attachments is noticed:
    // at the limit the count passes the test below, one above it is an error instead of a list cut
    // short.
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
        // The BLOCKID names the stored item itself, while desc.number is only its place in the
        // note's list; RenumberAttachments uses the first to find the second again. When the
        // lookup fails, the zero BLOCKID makes FindFileItem answer MAPI_E_NOT_FOUND.
        a.item = qmcFindItem(macb, found[i].number, &entry) ? entry.item : BLOCKID{0, 0};
    }
    qmcUnlockMACB(macb);
    m_attachCount = count;
    m_attachmentsLoaded = true;
    return S_OK;
}

// The table row of attachment `number` as its record and object show it.
SCODE MESSAGE::PutAttachmentRow(ULONG number, ULONG method, ULONG position)
{
    // Callers need not ask whether a table exists: if it is built later, BuildAttachmentTable
    // takes its rows from the records.
    if (!m_attachTable)
        return S_OK;
    const qmcItemDesc &desc = m_attachments[number].desc;
    SPropValue values[7] = {};
    const ULONG *tags = AttachmentColumns()->aulPropTag;
    // Values are filled by position, so the indexes below must follow the column order of
    // AttachmentColumns. A value not set below stays zero from the initializer.
    for (int i = 0; i < 7; ++i)
        values[i].ulPropTag = tags[i];
    values[0].Value.l = number;
    values[1].Value.l = position;
    values[2].Value.l = MAPI_ATTACH;
    values[3].Value.l = method ? method : (ULONG)ATTACH_BY_VALUE;
    values[5].Value.lpszA = (LPSTR)desc.path;
    values[6].Value.lpszA = (LPSTR)desc.name;
    SRow row = {0, 7, values};
    // PR_ATTACH_NUM is the table's index column: a number already present has its row replaced, a
    // new number adds a row.
    SCODE sc = m_attachTable->HrModifyRow(&row);
    return sc == S_OK ? S_OK : SetErrorStatus(sc, ERR_TABLE_OPERATION);
}

// The table data lives while the message does and is kept in step with the
// records, so every view (and its sinks) sees attachments come, change and go.
SCODE MESSAGE::BuildAttachmentTable()
{
    if (m_attachTable)
        return S_OK;
    SCODE sc = LoadAttachments();
    if (sc != S_OK)
        return sc;
    sc = MapiCreateTable(&IID_IMAPITableData, &m_mem, TBLTYPE_DYNAMIC, PR_ATTACH_NUM,
                         (LPSPropTagArray)AttachmentColumns(), &m_attachTable);
    if (sc != S_OK) {
        m_attachTable = nullptr;
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    }
    for (ULONG i = 0; i < MESSAGE_MAX_ATTACHMENTS && sc == S_OK; ++i)
        if (m_attachments[i].used)
            sc = PutAttachmentRow(i, m_attachments[i].desc.method, m_attachments[i].desc.position);
    // A half-filled table must not stay, because the test at the top takes any table it finds as
    // complete. Releasing it makes the next call start over.
    if (sc != S_OK) {
        m_attachTable->Release();
        m_attachTable = nullptr;
    }
    return sc;
}

// Runs when a view is released and undoes what GetAttachmentTable did for it: the view count and
// the reference. An invalidated message leaves the host and its lock alone but still gives up the
// reference.
void STDAPICALLTYPE MESSAGE::AttachViewRelease(ULONG messageData, LPTABLEDATA data, LPMAPITABLE)
{
    MESSAGE *message = (MESSAGE *)(ULONG_PTR)messageData;
    if (!message->m_invalid) {
        message->m_host->CSLockOut();
        if (data == message->m_attachTable && message->m_attachViews)
            --message->m_attachViews;
        message->m_host->CSUnLock();
    }
    // This may be the last reference, so it goes after the unlock, which still reads the message's
    // host.
    message->Release();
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
    SCODE sc = BuildAttachmentTable();
    if (sc == S_OK) {
        sc = m_attachTable->HrGetView(nullptr, AttachViewRelease, (ULONG)(ULONG_PTR)this, table);
        if (sc == S_OK) {
            // Only a view that exists will run the callback. Taken before HrGetView, the count and
            // the reference would both stay too high after a failure.
            ++m_attachViews;
            AddRef();  // the view's callback names this message
        } else {
            *table = nullptr;
            SetErrorStatus(sc, ERR_TABLE_OPERATION);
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
    // A number at or above the limit gives MAPI_E_TABLE_TOO_BIG, an unused one below it
    // MAPI_E_NOT_FOUND; this test also keeps the index within the array.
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
    // The lowest free number is taken: with 0, 1 and 2 in use and 1 deleted, the next attachment
    // becomes 1, not 3.
    while (sc == S_OK && free < MESSAGE_MAX_ATTACHMENTS && m_attachments[free].used)
        ++free;
    if (sc == S_OK && free == MESSAGE_MAX_ATTACHMENTS)
        sc = SetErrorStatus(MAPI_E_TABLE_TOO_BIG, ERR_CREATE_ATTACHMENT);
    ATTACH *attach = nullptr;
    if (sc == S_OK) {
        Attachment &a = m_attachments[free];
        // The record is prepared before NewATCH gets its number but marked used only afterwards,
        // so a failed NewATCH leaves the number free and the count unchanged.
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
            if ((sc = PutAttachmentRow(free, a.desc.method, a.desc.position)) != S_OK) {
                attach->Release();
                attach = nullptr;
            }
        } else {
            SetErrorStatus(sc, ERR_CREATE_ATTACHMENT);
        }
    }
    m_host->CSUnLock();
    if (sc == S_OK)
        *out = attach;
    return sc;
}

// The "$FILE" item of attachment `number`: the one read at opening or the
// one its data was attached as since; MAPI_E_NOT_FOUND while it has no data.
SCODE MESSAGE::FindFileItem(ULONG number, BLOCKID *item)
{
    const Attachment &a = m_attachments[number];
    if (!a.used || !a.item.pool)
        return MAPI_E_NOT_FOUND;
    *item = a.item;
    return S_OK;
}

// An open message's records follow its item list, read again after a change.
SCODE MESSAGE::RenumberAttachments(bool reread)
{
    if (m_create || !m_message)
        return S_OK;
    MACB *macb = nullptr;
    StatusWord status = qmcLockMACB(m_message, &macb);
    if (!status && reread) {
        // A deletion has changed the stored items, so the list held in the locked MACB is closed
        // and built anew; without reread it is taken as it stands.
        qmcListClose(&macb->items, nullptr);
        status = BuildItemList(macb);
    }
    for (ULONG i = 0; !status && i < MESSAGE_MAX_ATTACHMENTS; ++i) {
        Attachment &a = m_attachments[i];
        // Pool and block must both match, and a record whose item is not in the list keeps its old
        // item number. If attachments 0, 1 and 2 have items 4, 5 and 6 and attachment 1 goes,
        // attachment 2 keeps its own number while its desc.number may become 5.
        for (uint32_t k = 0; a.used && a.item.pool && k < macb->items.total; ++k) {
            qmcItemEntry entry;
            if (qmcListReturn(&macb->items, k, &entry) && entry.item.pool == a.item.pool &&
                entry.item.block == a.item.block)
                a.desc.number = entry.desc.number;
        }
    }
    // The pointer is still null when the lock failed; in other cases, a failed BuildItemList
    // included, the note must be unlocked here.
    if (macb)
        qmcUnlockMACB(macb);
    return status ? SetErrorStatus(MAPI_E_EXTENDED_ERROR, status) : S_OK;
}

SCODE MESSAGE::WriteAttachmentNames()
{
    bool renamed = false;
    for (ULONG i = 0; i < MESSAGE_MAX_ATTACHMENTS; ++i) {
        Attachment &a = m_attachments[i];
        if (!a.used || !a.item.pool || !a.desc.name[0])
            continue;
        std::string stored;
        std::vector<char> data;
        // Only the name is read at first; the data follows when the names differ. A failed read
        // skips the steps in between through status and ends in the error return.
        StatusWord status = qmcReadFileItem(a.item, &stored, nullptr);
        if (!status && stored == qmcStoredFileName(&a.desc))
            continue;
        BLOCKID item = {0, 0};
        if (!status)
            status = qmcReadFileItem(a.item, &stored, &data);
        if (!status)
            status = qmcAttachMessageFile(m_message, &a.desc, a.item, data.data(), (uint32_t)data.size(), &item);
        if (status)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        a.item = item;
        renamed = true;
    }
    return renamed ? RenumberAttachments(false) : S_OK;
}

void MESSAGE::AttachmentWritten(IUnknown *owner, uint32_t number, BLOCKID item, uint32_t size)
{
    // The cast goes back through IMessage, the interface the owner pointer must have been made
    // from; another base of the object could lie at a different address.
    MESSAGE *message = (MESSAGE *)(IMessage *)owner;
    if (message->m_invalid || number >= MESSAGE_MAX_ATTACHMENTS)
        return;
    message->m_host->CSLockOut();
    Attachment &a = message->m_attachments[number];
    if (a.used) {
        a.item = item;
        a.desc.size = size;
    }
    message->RenumberAttachments(false);
    message->m_host->CSUnLock();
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
    // The stored item goes before the record: if its deletion fails, the record, its table row and
    // the count all stay.
    if (found == S_OK) {
        CoreStatus core = QSFItemDelete(item);
        if (core)
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(QMC_ERR_GENERAL, core));
    }
    if (sc == S_OK) {
        // Clearing the whole record resets used and item, so RenumberAttachments passes over it
        // and CreateAttach can give the number out again.
        memset(&m_attachments[number], 0, sizeof m_attachments[number]);
        --m_attachCount;
        m_currentAttach = number;
        if (found == S_OK)
            sc = RenumberAttachments(true);
        if (m_attachTable) {
            SPropValue key = {};
            key.ulPropTag = PR_ATTACH_NUM;
            key.Value.l = number;
            SCODE removed = m_attachTable->HrDeleteRow(&key);
            if (removed != S_OK && removed != MAPI_E_NOT_FOUND)
                sc = SetErrorStatus(removed, ERR_TABLE_OPERATION);
        }
    }
    m_host->CSUnLock();
    return sc;
}
