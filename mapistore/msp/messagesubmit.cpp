// The message object's copies, submission and read flag.
#include <string.h>

#include "common/containers.h"
#include "common/headers.h"
#include "common/itemwrite.h"
#include "common/messages.h"
#include "common/send.h"
#include "common/session.h"
#include "common/views.h"
#include "msp/message.h"

namespace {

// The store's own error numbers. Those for the body and attachment copies are joined with a core
// status through QMC_STATUS; the other two go to SetErrorStatus as they are.
enum { ERR_BODY_COPY = 2, ERR_NO_RECIPIENTS = 84, ERR_SET_PROPERTIES = 102, ERR_COPY = 53 };

// The recipient columns the submission reads, in the order it reads them.
const MapiTagSet<8> kSubmitColumns = {8, {PR_ROWID, PR_RESPONSIBILITY, PR_ADDRTYPE_A, PR_EMAIL_ADDRESS_A,
                                          PR_SPOOLER_STATUS, PR_TRANSPORT_STATUS, PR_SENDER_NAME_A,
                                          PR_SENDER_ENTRYID}};

// The properties a copy takes over: the default list without the ones that
// name the source itself.
bool CopiedTag(ULONG tag)
{
    // Identity, object type and flags belong to the destination itself. The three display texts
    // are left out because the destination's DisplayTexts call makes them from its own recipients.
    switch (tag) {
    case PR_ENTRYID:
    case PR_RECORD_KEY:
    case PR_SEARCH_KEY:
    case PR_PARENT_ENTRYID:
    case PR_OBJECT_TYPE:
    case PR_MESSAGE_FLAGS:
    case PR_DISPLAY_TO_A:
    case PR_DISPLAY_CC_A:
    case PR_DISPLAY_BCC_A:
        return false;
    }
    return true;
}

}  // namespace

// A message being composed keeps its body in its rich-text builder and its
// recipients in its lists until the note is written: the copy takes the
// builder's content and styles, duplicates of the lists and the recipient
// rows, in place of its own.
SCODE MESSAGE::CopyComposedMessage(MESSAGE *destination)
{
    MCB *from = nullptr, *to = nullptr;
    StatusWord status = qmcLockMCB(m_message, &from);
    if (status)
        return SetErrorStatus(MAPI_E_CALL_FAILED, status);
    // The source is already locked, so it has to be unlocked before this failure returns.
    if ((status = qmcLockMCB(destination->m_message, &to)) != 0) {
        qmcUnlockMCB(from);
        return SetErrorStatus(MAPI_E_CALL_FAILED, status);
    }
    to->bodyStyle = from->bodyStyle;
    to->headerStyle = from->headerStyle;
    to->mail = from->mail;
    to->secure = from->secure;
    to->sign = from->sign;
    to->bodyWritten = from->bodyWritten;
    CoreStatus core = 0;
    // The body is copied only when it has been written and both messages have a builder; otherwise
    // only the styles and marks above go over. The database comes from the session that is the
    // source's parent.
    if (from->bodyWritten && from->body && to->body)
        core = CompoundTextCopy(to->body, from->body, &to->note, ((SCB *)from->head.parentPtr)->database);
    // A failed body copy skips the lists, and both locks are dropped before either error is
    // reported.
    status = core ? 0 : qmcCopyMessageLists(from, to);
    qmcUnlockMCB(to);
    qmcUnlockMCB(from);
    if (core)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(ERR_BODY_COPY, core));
    if (status)
        return SetErrorStatus(MAPI_E_CALL_FAILED, status);
    destination->m_sizeStale = true;
    destination->m_recipients = m_recipients;
    return destination->DisplayTexts();
}

// The destination must be a message of this store being composed.
SCODE MESSAGE::CopyInto(MESSAGE *destination, LPSPropTagArray tags, LPSPropProblemArray *problems)
{
    // Checked before the first change, so a destination that is refused is left untouched. The
    // steps then follow in order: composed content, properties, recipients of a stored note,
    // attachments. An error ends the copy and leaves the steps already done in place.
    if (!destination->m_create || !destination->m_message || destination->m_host != m_host)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (m_create)
        if (SCODE sc = CopyComposedMessage(destination))
            return sc;
    ULONG count = 0;
    LPSPropValue values = nullptr;
    HRESULT hr = GetProps(tags, 0, &count, &values);
    // The warning means that some properties could not be read. They come back with type PT_ERROR
    // and are dropped below, so the rest can still be copied.
    if (hr != S_OK && hr != MAPI_W_ERRORS_RETURNED)
        return hr;
    // Packs the wanted values to the front of the same array. This works in place because kept
    // never passes i: if the second of five values is an error, values 0, 2, 3 and 4 end up in
    // slots 0 to 3.
    ULONG kept = 0;
    for (ULONG i = 0; i < count; ++i)
        if (PROP_TYPE(values[i].ulPropTag) != PT_ERROR && CopiedTag(values[i].ulPropTag))
            values[kept++] = values[i];
    hr = destination->SetProps(kept, values, problems);
    // Freed only after SetProps, since the strings and binaries in the values point into memory
    // that goes with this block.
    m_mem.free(values);
    if (FAILED(hr))
        return SetErrorStatus(hr, ERR_SET_PROPERTIES);

    // A stored note's recipients are entered one by one, as a client would.
    std::vector<MessageRecipient> rows;
    // For a composed source rows stays empty, because CopyComposedMessage has already taken over
    // its lists and kept rows; entering them again would double the recipients.
    if (!m_create)
        if (SCODE sc = RecipientRows(&rows))
            return sc;
    for (const MessageRecipient &row : rows) {
        MessageRecipient copy = row;
        copy.rowId = (ULONG)destination->m_recipients.size();
        if (SCODE sc = destination->AddRecipientRow(copy, copy.recipientType == MAPI_CC    ? 10
                                                          : copy.recipientType == MAPI_BCC ? 9
                                                                                           : 97))
            return sc;
        destination->m_recipients.push_back(copy);
    }
    // Needed here because CopiedTag held back the source's display texts and the rows above were
    // added without going through ModifyRecipients.
    destination->DisplayTexts();

    // Attachments: the files themselves go with their records, each into a
    // free number of the destination.
    if (SCODE sc = LoadAttachments())
        return sc;
    // The lock lasts for the whole loop, so errors inside it set sc and break; a return there
    // would skip the unlock.
    MCB *target = nullptr;
    StatusWord status = qmcLockMCB(destination->m_message, &target);
    if (status)
        return SetErrorStatus(MAPI_E_CALL_FAILED, status);
    SCODE sc = S_OK;
    for (ULONG i = 0; i < MESSAGE_MAX_ATTACHMENTS && sc == S_OK; ++i) {
        if (!m_attachments[i].used)
            continue;
        // Takes the lowest free number, not the source's. If the source uses 0 and 3 and the
        // destination already has 0, the two become 1 and 2.
        ULONG free = 0;
        while (free < MESSAGE_MAX_ATTACHMENTS && destination->m_attachments[free].used)
            ++free;
        if (free == MESSAGE_MAX_ATTACHMENTS) {
            sc = SetErrorStatus(MAPI_E_TABLE_TOO_BIG, 62);
            break;
        }
        BLOCKID item = {0, 0};
        // Without a file item the record is still copied, and item stays at zero, which the pool
        // test below turns into an empty item in the destination.
        if (FindFileItem(i, &item) == S_OK) {
            CoreStatus core = QSFItemAppendByBLOCKID(target->note, ITEM_SUMMARY, item, "$FILE", 5);
            if (core) {
                sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(ERR_COPY, core));
                break;
            }
        }
        MESSAGE::Attachment &a = destination->m_attachments[free];
        a.desc = m_attachments[i].desc;
        // The copied record still carries the source's number, so it is set to the slot it now
        // occupies.
        a.desc.attachNumber = (uint16_t)free;
        a.used = true;
        // Asks the destination's note for its last file item, which is the one just appended;
        // another append in between would make it name the wrong file.
        a.item = item.pool ? qmcLastFileItem(target->note) : BLOCKID{0, 0};
        ++destination->m_attachCount;
    }
    qmcUnlockMCB(target);
    return sc;
}

// Works for stored and composed sources alike. The checks come before the lock, so their returns
// need no unlock.
STDMETHODIMP MESSAGE::CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID destination,
                             ULONG flags, LPSPropProblemArray *problems)
{
    Trace("CopyTo");
    if (!Live())
        return Gone();
    if (!destination)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)(MAPI_MOVE | MAPI_NOREPLACE | MAPI_DIALOG))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // Only this store's messages can take a copy: they share this object's interface table.
    if (*(void **)destination != *(void **)this)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    m_host->CSLockOut();
    // The pointer arrives as the IMessage interface, so it is cast to that first and then to
    // MESSAGE; a direct cast from void would skip any adjustment between the two. The null tag
    // list asks GetProps for its full list.
    SCODE sc = CopyInto((MESSAGE *)(IMessage *)destination, nullptr, problems);
    m_host->CSUnLock();
    return sc;
}

STDMETHODIMP MESSAGE::CopyProps(LPSPropTagArray included, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID destination,
                                ULONG flags, LPSPropProblemArray *problems)
{
    Trace("CopyProps");
    if (!Live())
        return Gone();
    if (!destination)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)(MAPI_MOVE | MAPI_NOREPLACE | MAPI_DIALOG))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // A source still being composed is refused here; CopyTo is the call that copies one.
    if (m_create)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    if (*(void **)destination != *(void **)this)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    // A null list is allowed and then behaves as in CopyTo; only a list that is given has to be
    // readable.
    if (included && !MapiCanReadTags(included))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    m_host->CSLockOut();
    SCODE sc = CopyInto((MESSAGE *)(IMessage *)destination, included, problems);
    m_host->CSUnLock();
    return sc;
}

// Sets the table's columns to the required ones first, in their order, followed by the others the
// table has. Callers can then read the required ones by index. For required A, B, C and a table
// with C, D, A the result is A, PR_NULL, C, D.
SCODE MESSAGE::AddColumns(LPMAPITABLE table, const SPropTagArray *required)
{
    LPSPropTagArray all = nullptr;
    HRESULT hr = table->QueryColumns(TBL_ALL_COLUMNS, &all);
    if (FAILED(hr))
        return hr;
    std::vector<ULONG> tags(required->aulPropTag, required->aulPropTag + required->cValues);
    std::vector<bool> found(tags.size(), false);
    for (ULONG i = 0; i < all->cValues; ++i) {
        ULONG tag = all->aulPropTag[i];
        // The search is bounded by found, which keeps the size of the required list, because tags
        // grows as further columns are appended.
        size_t k = 0;
        while (k < found.size() && required->aulPropTag[k] != tag)
            ++k;
        if (k < found.size())
            found[k] = true;
        else
            tags.push_back(tag);
    }
    // QueryColumns hands this array to the caller, so it is freed here once its tags have been
    // merged.
    m_mem.free(all);
    for (size_t k = 0; k < found.size(); ++k)
        if (!found[k])
            tags[k] = PR_NULL;  // the placeholder: the table has no such column
    LPSPropTagArray set = nullptr;
    if (m_mem.allocate(CbNewSPropTagArray(tags.size()), (void **)&set) != S_OK)
        return SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
    set->cValues = (ULONG)tags.size();
    memcpy(set->aulPropTag, tags.data(), tags.size() * sizeof(ULONG));
    hr = table->SetColumns(set, 0);
    m_mem.free(set);
    return hr;
}

// Each row's properties are an allocation of their own, so they go before the set that points to
// them. Null is accepted, which lets callers pass on the result of a failed query.
void MESSAGE::FreeRows(LPSRowSet rows, LPFREEBUFFER free)
{
    if (!rows)
        return;
    for (ULONG i = 0; i < rows->cRows; ++i)
        free(rows->aRow[i].lpProps);
    free(rows);
}

// The submission's pass over the recipient table: each row's responsibility
// (TRUE for the store's own recipients only, so the others stay the
// spooler's) and statuses go back to the rows kept, by row id.
SCODE MESSAGE::MarkResponsibility(ULONG *rowCount)
{
    // From here on errors are kept in sc so that each path reaches the Release at the end; the
    // table holds a reference on this message until then.
    LPMAPITABLE table = nullptr;
    SCODE sc = GetRecipientTable(0, &table);
    if (sc != S_OK)
        return sc;
    *rowCount = 0;
    sc = table->GetRowCount(0, rowCount);
    // An empty table counts as an error, so SubmitMessage never goes on without recipients.
    if (sc == S_OK && !*rowCount)
        sc = SetErrorStatus(MAPI_E_NO_RECIPIENTS, ERR_NO_RECIPIENTS);
    if (sc == S_OK) {
        table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
        sc = AddColumns(table, (const SPropTagArray *)&kSubmitColumns);
    }
    // Reads in batches of up to 50: 120 rows come as 50, 50 and 20. An empty batch ends the loop
    // even if the count was not reached, as read would otherwise stop growing and the loop would
    // not end.
    for (ULONG read = 0; sc == S_OK && read < *rowCount;) {
        LPSRowSet rows = nullptr;
        if ((sc = table->QueryRows(50, 0, &rows)) != S_OK || !rows->cRows) {
            FreeRows(rows, m_mem.free);
            break;
        }
        for (ULONG r = 0; r < rows->cRows; ++r) {
            LPSPropValue v = rows->aRow[r].lpProps;
            // The code below uses slots 0 to 5 by position, so a shorter row cannot be handled.
            if (rows->aRow[r].cValues < 6)
                continue;
            bool foreign = PROP_TYPE(v[2].ulPropTag) == PT_STRING8 && v[2].Value.lpszA &&
                           lstrcmpiA(v[2].Value.lpszA, "Ombra") != 0;
            // The tag is set along with the value because the slot may hold an error or the
            // placeholder, and ModifyRecipients goes by tag.
            v[1].ulPropTag = PR_RESPONSIBILITY;
            v[1].Value.b = foreign ? FALSE : TRUE;
            static const ULONG kFixed[4] = {PR_ADDRTYPE_A, PR_EMAIL_ADDRESS_A, PR_SPOOLER_STATUS, PR_TRANSPORT_STATUS};
            // ModifyRecipients would pass over a slot tagged PR_NULL, so the real tag is put back
            // with a zero value: slot 4, for instance, becomes a spooler status of 0.
            for (int k = 0; k < 4; ++k) {
                if (v[2 + k].ulPropTag != PR_NULL)
                    continue;
                v[2 + k].ulPropTag = kFixed[k];
                v[2 + k].Value.l = 0;  // a null text, or status 0
            }
        }
        read += rows->cRows;
        // A row set and an address list have the same layout in MAPI, so the cast needs no
        // conversion. The rows are matched by the row id in slot 0, and the display and object
        // types come from the extra columns AddColumns kept, since a modify overwrites those
        // fields too.
        sc = ModifyRecipients(MODRECIP_MODIFY, (LPADRLIST)rows);
        FreeRows(rows, m_mem.free);
    }
    table->Release();
    return sc;
}

// Recipients the store serves are sent through the router; the others are
// the spooler's: the message is saved marked for submission and joins the
// outgoing queue through its folder.
STDMETHODIMP MESSAGE::SubmitMessage(ULONG flags)
{
    Trace("SubmitMessage");
    if (!Live())
        return Gone();
    if (flags & ~(ULONG)FORCE_SUBMIT)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (!m_hasEid)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    // The lock is taken again inside MarkResponsibility's calls to GetRecipientTable and
    // ModifyRecipients, so it has to allow nesting. Each early return below must undo this one.
    m_host->CSLockOut();
    ULONG rowCount = 0;
    SCODE sc = S_OK;
    if (!m_create || !m_message)
        sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_INVALID_HANDLE);
    else
        sc = MarkResponsibility(&rowCount);
    if (sc != S_OK) {
        m_host->CSUnLock();
        return sc;
    }
    // The rows the store does not serve are the spooler's.
    size_t foreign = 0;
    // Has to follow MarkResponsibility, which has just brought the responsibility marks up to
    // date. With two recipients of the store and one SMTP recipient the count is 1.
    for (const MessageRecipient &row : m_recipients)
        foreign += row.responsibility == 0;
    ULONG submitFlags = (flags & FORCE_SUBMIT) ? 0 : 1;
    // The spooler is asked only when it has something to send, and before the message is changed,
    // so a refusal leaves flags, time and note as they were.
    if (foreign && m_support) {
        sc = m_support->PrepareSubmit(this, &submitFlags);
        if (sc == S_OK && (submitFlags & 0x10000))
            sc = MAPI_E_NON_STANDARD;
        if (sc != S_OK) {
            m_host->CSUnLock();
            return SetErrorStatus(sc, QMC_ERR_STORE_CALL);
        }
    }
    SYSTEMTIME now;
    GetSystemTime(&now);
    SystemTimeToFileTime(&now, &m_submitted);
    // The flag is set when at least one row is the spooler's and cleared otherwise, so a mark left
    // from before does not put a message in the outgoing queue.
    if (foreign)
        m_messageFlags |= MSGFLAG_SUBMIT;
    else
        m_messageFlags &= ~(ULONG)MSGFLAG_SUBMIT;
    m_submitFlags = 0;
    uint32_t written = m_messageFlags;
    StatusWord status = SetMessageHeader(m_message, 277, 1, 4, &written);
    if (status)
        sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    if (sc == S_OK && foreign) {
        // The spooler reads the foreign rows from the note.
        MCB *mcb = nullptr;
        if ((status = qmcLockMCB(m_message, &mcb)) == 0) {
            CoreStatus core = 0;
            // The router names the sender of what it sends; for the spooler the note does.
            SCB *session = (SCB *)mcb->head.parentPtr;
            // Written only when the note has no such item yet, so a sender already present stays.
            if (QSFItemInfo(mcb->note, "From", 4, nullptr, nullptr, nullptr, nullptr) == CORE_ERR_NO_ITEM)
                core = QSFItemSetText(mcb->note, "From", session->userName, (uint16_t)strlen(session->userName));
            for (const MessageRecipient &row : m_recipients) {
                // After a failure the remaining rows are passed over without leaving the loop's
                // block, so the unlock below is still reached.
                if (!row.foreign || core)
                    continue;
                // One entry per recipient: name, address type and address with tabs between them,
                // as in name, tab, "SMTP", tab, address. The 22 below is the length of the item
                // name without its terminating null.
                std::string entry = row.name + "\t" + row.addressType + "\t" + row.address;
                core = QSFItemAppend(mcb->note, ITEM_SUMMARY, "$MapiForeignRecipients", 22, OMBRA_TYPE_TEXT,
                                     entry.data(), (uint32_t)entry.size());
            }
            qmcUnlockMCB(mcb);
            if (core)
                sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(QMC_ERR_GENERAL, core));
        } else {
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        }
    }
    // Saving comes after the header flag and the foreign entries, so the stored note carries both.
    if (sc == S_OK && (sc = SaveNote(KEEP_OPEN_READWRITE)) != S_OK)
        SetErrorStatus(sc, QMC_ERR_STORE_CALL);
    // If the spooler has all the recipients, the work ends here: 3 of 3 return, while 1 of 3 goes
    // on so that the router can serve the other two.
    if (sc != S_OK || foreign == m_recipients.size()) {
        m_host->CSUnLock();
        return sc;
    }

    MCCB *container = nullptr;
    status = qmcLockMCCB(m_container, &container);
    if (status) {
        m_host->CSUnLock();
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    }
    SCB *session = nullptr;
    BOOL gateway = FALSE;
    // Failing to lock the session is no error here; gateway stays FALSE and the ordinary send is
    // used.
    if (qmcLockSCB(m_session, (void **)&session) == 0) {
        gateway = session->gateway != 0;
        qmcUnlockSCB(session);
    }
    MCB *mcb = nullptr;
    StatusWord sent = qmcLockMCB(m_message, &mcb);
    if (!sent) {
        sent = gateway ? qmcSendMessageGateway(mcb) : qmcSendMessage(mcb, nullptr, nullptr);
        qmcUnlockMCB(mcb);
        // A message with the spooler's recipients too stays in its folder for the spooler.
        if (!sent) {
            // Only after a successful send, and after the unlock, since the handle must not be
            // freed while locked. With m_message at zero, a second SubmitMessage fails and
            // ModifyRecipients does nothing. A failed send keeps the handle.
            OSMemFree(m_message);
            m_message = 0;
        }
    }
    qmcUnlockMCCB(container);
    status = qmcThreadRelease(m_container);
    m_host->CSUnLock();
    // Both results are held back until the container and the host are unlocked. The send error is
    // reported first, as it tells whether the message went out.
    if (sent)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, sent);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    return S_OK;
}

// Changes the flag in the note, then the receipt header, saves, and tells the host last, so that
// the unread count moves only for a change that was stored.
STDMETHODIMP MESSAGE::SetReadFlag(ULONG flags)
{
    Trace("SetReadFlag");
    if (!Live())
        return Gone();
    if (flags & ~(ULONG)(SUPPRESS_RECEIPT | CLEAR_READ_FLAG | MAPI_DEFERRED_ERRORS))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    m_host->CSLockOut();
    bool read = (m_messageFlags & MSGFLAG_READ) != 0;
    bool clear = (flags & CLEAR_READ_FLAG) != 0;
    // Unequal means the message is already as asked: read and not to be cleared, or unread and to
    // be cleared. Returning here keeps a repeated call from asking for another receipt or moving
    // the unread count twice.
    if (read != clear) {
        m_host->CSUnLock();
        return S_OK;
    }
    // Both ways go through the note: the flag bit and the user's unread mark.
    SCODE sc = SetMessageFlags(clear ? 0 : 2, PR_MESSAGE_FLAGS, MSGFLAG_READ);
    // Reached only when the message goes from unread to read, and then only if a receipt was
    // requested and the caller did not suppress it.
    if (sc == S_OK && !clear && !(flags & SUPPRESS_RECEIPT) && m_readReceipt) {
        uint16_t one = 1;
        StatusWord status = SetMessageHeader(m_message, 79, (uint16_t)m_create, 2, &one);
        if (status)
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    }
    if (sc == S_OK)
        sc = SaveNote(KEEP_OPEN_READWRITE);
    // Marking as read lowers the folder's unread count by 1, clearing the mark raises it by 1. A
    // message still being composed or without an entry id is not reported.
    if (sc == S_OK && m_hasEid && !m_create)
        m_host->UnreadChanged(m_folderId, m_eid.own.a, clear ? 1 : -1);
    m_host->CSUnLock();
    return sc;
}
