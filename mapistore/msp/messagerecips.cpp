// The message object's recipients: the recipient table and ModifyRecipients.
#include <string.h>

#include "common/messages.h"
#include "common/recipients.h"
#include "msp/message.h"
#include "msp/table.h"

namespace {

// The rows of one recipient table, taken when the table is made; the table
// holds the message, so the message outlives every table it handed out.
class RecipientSnapshot final : public MSRowSource {
public:
    // Rows are copied in, so a ModifyRecipients call made while the table is open does not alter
    // what this table lists. The reference taken here is paired with the Release in Gone.
    RecipientSnapshot(MESSAGE *message, std::vector<MessageRecipient> rows) : m_message(message), m_rows(rows)
    {
        m_message->AddRef();
    }
    // The callback a table makes when it goes away, and GetRecipientTable's own cleanup when no
    // table could be made. It must run exactly once per snapshot, since it both drops the message
    // reference and deletes the snapshot.
    static void Gone(void *owner, MSTABLE *)
    {
        RecipientSnapshot *self = (RecipientSnapshot *)owner;
        self->m_message->Release();
        delete self;
    }
    StatusWord CountRows(ULONG *count) override
    {
        *count = (ULONG)m_rows.size();
        return 0;
    }
    StatusWord FillRows(ULONG *, ULONG position, ULONG wanted, _MSCREC *records, ULONG *filled,
                        BOOL *more) override
    {
        // Stops at the wanted count or the end of the rows, whichever comes first. With 5 rows,
        // position 3 and 10 wanted, it fills 2 records and reports no more; a position past the
        // end fills none.
        ULONG n = 0;
        for (; n < wanted && position + n < m_rows.size(); ++n) {
            const MessageRecipient &row = m_rows[position + n];
            _MSCREC &rec = records[n];
            // lstrcpynA cuts a text that is too long for its field and still ends it with a null,
            // so the record shows a shortened name rather than running into the next field.
            lstrcpynA(rec.displayName, row.name.c_str(), sizeof rec.displayName);
            lstrcpynA(rec.emailAddress, row.address.c_str(), sizeof rec.emailAddress);
            if (row.foreign)
                lstrcpynA(rec.addressType, row.addressType.c_str(), sizeof rec.addressType);
            rec.addressKind = row.foreign ? 0x65 : 0x3F;
            rec.rowId = row.rowId;
            rec.recipientType = row.recipientType;
            rec.displayType = row.displayType;
            rec.transportStatus = row.transportStatus;
            rec.spoolerStatus = row.spoolerStatus;
            rec.responsibility = row.responsibility;
            rec.objectType = row.objectType;
        }
        *filled = n;
        *more = position + n < m_rows.size();
        return 0;
    }

private:
    MESSAGE *m_message;
    std::vector<MessageRecipient> m_rows;
};

// MAPI's recipient types as the access layer's classes.
ULONG ClassOf(ULONG type)
{
    // Only the bare flag counts as a gateway recipient. Joined with a type, the flag is masked off
    // below: MAPI_SUBMITTED with MAPI_CC gives the copy class, and types that are neither copy nor
    // blind copy fall through to the To class.
    if (type == MAPI_SUBMITTED)
        return QMC_CLASS_GATEWAY_TO;
    switch (type & ~(ULONG)MAPI_SUBMITTED) {
    case MAPI_CC:
        return QMC_CLASS_COPY;
    case MAPI_BCC:
        return QMC_CLASS_BLIND;
    }
    return QMC_CLASS_TO;
}

}  // namespace

STDMETHODIMP MESSAGE::GetRecipientTable(ULONG, LPMAPITABLE *table)
{
    Trace("GetRecipientTable");
    if (!Live())
        return Gone();
    if (!MapiCanWrite(table, sizeof *table))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    // Held from here to the single unlock at the end, so the branches below record their result in
    // sc instead of returning.
    m_host->CSLockOut();
    *table = nullptr;
    SCODE sc = S_OK;
    // A shared table is handed out through QueryInterface, which gives the caller a reference of
    // its own; otherwise each call builds a new table over a fresh snapshot.
    if (m_sharedRecipients) {
        sc = m_sharedRecipients->QueryInterface(IID_IMAPITable, (void **)table);
    } else {
        std::vector<MessageRecipient> rows;
        sc = RecipientRows(&rows);
        RecipientSnapshot *source = sc == S_OK ? new RecipientSnapshot(this, rows) : nullptr;
        if (sc == S_OK && source) {
            MSTableContext c = {};
            c.kind = MSTABLE_RECIPIENTS;
            c.source = source;
            c.support = m_support;
            c.mem = m_mem;
            c.instance = m_instance;
            memcpy(c.storeUid, m_host->ResourceUid(), 16);
            c.parentId = &m_eid;
            c.toCount = (ULONG)rows.size();
            // Owner and callback tie the snapshot's life to the table: from a successful
            // NewMSTable on, the table is what ends it.
            c.owner = source;
            c.ownerGone = RecipientSnapshot::Gone;
            MSTABLE *made = nullptr;
            sc = NewMSTable(c, &made);
            // With no table to make the callback, the snapshot is ended here; without this the
            // message would keep a reference nobody releases.
            if (sc != S_OK) {
                RecipientSnapshot::Gone(source, nullptr);
                SetErrorStatus(sc, 93);
            }
            *table = made;
        } else if (sc == S_OK) {
            sc = SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
        }
    }
    if (sc == S_OK)
        ++m_recipientViews;
    m_host->CSUnLock();
    return sc;
}

// A row that is not foreign goes into the note's recipient lists.
SCODE MESSAGE::AddRecipientRow(const MessageRecipient &row, ULONG recipientClass)
{
    // Foreign rows count as success, so the caller still keeps them in m_recipients; SubmitMessage
    // later writes them to the note in a form of their own.
    if (row.foreign)
        return S_OK;
    qmcRecipient record = {};
    record.tag = row.objectType == MAPI_DISTLIST ? 38 : row.objectType == MAPI_MAILUSER ? 26 : 101;
    record.nameKind = record.addressKind = QMC_NAME_KIND;
    lstrcpynA(record.name, row.name.c_str(), sizeof record.name);
    lstrcpynA(record.address, row.address.c_str(), sizeof record.address);
    StatusWord status = SetMessageRecipient(m_message, recipientClass, &record);
    // An invalid-parameter status is passed over and the row is still kept by the caller; other
    // failures stop the call.
    if (status && status != QMC_ERR_INVALID_PARAMETER)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    return S_OK;
}

// The recipient lists anew from the rows kept, after a removal.
SCODE MESSAGE::RebuildRecipientLists()
{
    // Clears first and then adds in the order of m_recipients. A failure midway leaves the note's
    // lists partly filled, while the kept rows stay whole.
    StatusWord status = qmcClearMessageRecipients(m_message);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    for (const MessageRecipient &row : m_recipients)
        if (SCODE sc = AddRecipientRow(row, ClassOf(row.recipientType)))
            return sc;
    return S_OK;
}

STDMETHODIMP MESSAGE::ModifyRecipients(ULONG flags, LPADRLIST list)
{
    Trace("ModifyRecipients");
    if (!Live())
        return Gone();
    // The order matters: the count must be readable before it is used, and its limit keeps the
    // size from overflowing. With 12-byte entries in a 32-bit build, 0x0FFFFFFF entries come to
    // 0xBFFFFFF4 bytes, which still fits.
    if (!MapiCanRead(list, 4) || list->cEntries > 0x0FFFFFFF || !MapiCanRead(list, CbADRLIST(list)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)(MODRECIP_ADD | MODRECIP_MODIFY | MODRECIP_REMOVE))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // Recipients change only on a message being composed.
    if (!m_create || !m_message)
        return S_OK;
    m_host->CSLockOut();
    SCODE sc = S_OK;
    bool removed = false;
    for (ULONG e = 0; e < list->cEntries && sc == S_OK; ++e) {
        ADRENTRY &entry = list->aEntries[e];
        // An entry without readable properties is skipped and does not fail the rest of the list.
        if (!entry.cValues || !MapiCanRead(entry.rgPropVals, entry.cValues * sizeof(SPropValue)))
            continue;
        MessageRecipient row;
        bool hasRowId = false, hasType = false;
        for (ULONG v = 0; v < entry.cValues; ++v) {
            SPropValue &value = entry.rgPropVals[v];
            // Text that is missing or unreadable becomes an empty string, so the string cases
            // below need no null test of their own.
            const char *text = PROP_TYPE(value.ulPropTag) == PT_STRING8 && MapiCanRead(value.Value.lpszA, 1)
                                   ? value.Value.lpszA
                                   : "";
            switch (value.ulPropTag) {
            case PR_RECIPIENT_TYPE:
                row.recipientType = value.Value.l;
                hasType = true;
                break;
            case PR_OBJECT_TYPE:
                row.objectType = value.Value.l;
                break;
            case PR_DISPLAY_NAME_A:
                row.name = text;
                break;
            case PR_ADDRTYPE_A:
                row.addressType = text;
                // The comparison ignores case: "OMBRA" is the store's own type, "SMTP" is foreign.
                row.foreign = lstrcmpiA(text, "Ombra") != 0;
                break;
            // Uses the foreign mark and name read so far, so the address type and display name
            // have to come before the address in the entry.
            case PR_EMAIL_ADDRESS_A:
                // The store's own recipients are addressed by name.
                row.address = !*text ? "" : row.foreign ? text : row.name;
                row.responsibility = 1;
                break;
            case PR_SENT_REPRESENTING_EMAIL_ADDRESS_A:
                row.address = text;
                break;
            case PR_RESPONSIBILITY:
                if (row.foreign)
                    value.Value.b = FALSE;
                row.responsibility = value.Value.b ? 1 : 0;
                break;
            case PR_ROWID:
                row.rowId = value.Value.l;
                hasRowId = true;
                break;
            case PR_SPOOLER_STATUS:
                row.spoolerStatus = value.Value.l;
                break;
            case PR_TRANSPORT_STATUS:
                row.transportStatus = value.Value.l;
                break;
            case PR_DISPLAY_TYPE:
                row.displayType = value.Value.l;
                break;
            }
        }
        // A foreign recipient stays the spooler's whatever the caller said.
        if (row.foreign)
            row.responsibility = 0;
        // Matches by row id, and an entry without one changes nothing. Name, address and recipient
        // type stay as they were, so the note's lists need no rebuild.
        if (flags & MODRECIP_MODIFY) {
            for (MessageRecipient &kept : m_recipients) {
                if (!hasRowId || kept.rowId != row.rowId)
                    continue;
                kept.responsibility = kept.foreign ? 0 : row.responsibility;
                kept.displayType = row.displayType;
                kept.transportStatus = row.transportStatus;
                kept.spoolerStatus = row.spoolerStatus;
                kept.objectType = row.objectType;
            }
        } else if (flags & MODRECIP_REMOVE) {
            for (size_t i = 0; hasRowId && i < m_recipients.size(); ++i)
                if (m_recipients[i].rowId == row.rowId) {
                    // The loop ends right after the erase, so the shifted indexes are not used
                    // again.
                    m_recipients.erase(m_recipients.begin() + (ptrdiff_t)i);
                    removed = true;
                    break;
                }
        } else {
            if (row.name.empty())
                continue;
            if (!hasType)
                row.recipientType = MAPI_TO;
            // One above the highest id kept: ids 0, 2 and 5 give 6, an empty list gives 0. Rows
            // added earlier in the same call are already counted, so several new entries get
            // different ids.
            if (!hasRowId) {
                ULONG next = 0;
                for (const MessageRecipient &kept : m_recipients)
                    if (kept.rowId >= next)
                        next = kept.rowId + 1;
                row.rowId = next;
            }
            // The note comes first: a row the note fails to take is not kept, so the two do not
            // drift apart.
            sc = AddRecipientRow(row, ClassOf(row.recipientType));
            if (sc == S_OK)
                m_recipients.push_back(row);
        }
    }
    // Done once after the loop, however many rows went. The flags hold for the whole call, so a
    // removing call adds nothing and arrives here with sc still S_OK.
    if (sc == S_OK && removed)
        sc = RebuildRecipientLists();
    if (sc == S_OK)
        sc = DisplayTexts();
    m_host->CSUnLock();
    return sc;
}
