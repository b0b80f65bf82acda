// Messages being composed: their blocks, lists and notes.
#include "messages.h"

#include "existing.h"
#include "headers.h"
#include "recipients.h"

#include <string.h>

#include "text.h"
#include "trace.h"

// Reported by SaveDraft when ending the body or updating the note fails. The message has been
// dropped by then, so its handle must not be used again.
enum { QMC_ERR_DRAFT = 117 };

StatusWord qmcLockMCB(MemHandle message, MCB **out)
{
    // Functions here that start from a handle go through this lock, and some then reach the
    // session through head.parentPtr. A block fresh from AllocNewMessage was locked with plain
    // OSLockObject instead, so it is released with OSUnlockObject and not with qmcUnlockMCB.
    return qmcLockBlock(message, QMC_MAGIC_MCB, (void **)out);
}

void qmcUnlockMCB(MCB *message)
{
    qmcUnlockBlock(message);
}

StatusWord qmcMessageOpened(SCB *session, MemHandle message)
{
    // The list stores the bytes of the handle itself, and qmcMessageClosed finds the entry again
    // by comparing those bytes.
    return qmcListInsert(&session->composing, &message);
}

void qmcMessageClosed(MemHandle session, MemHandle message)
{
    SCB *scb = nullptr;
    if (qmcLockSCB(session, (void **)&scb))
        return;
    qmcListRemove(&scb->composing, &message);
    qmcUnlockSCB(scb);
}

// Every text list of a message, in the order they are made.
static int ListsOf(MCB *message, MemHandle **lists, uint16_t **sizes)
{
    // The order matters to callers: indexes 0 to 2 are the lookup lists, 3 to 5 the direct lists,
    // 6 routing and 7 the categories. Gateway sessions skip the first group by starting at 3, and
    // clearing recipients stops before the last. The callers' arrays hold exactly these 8, so a
    // further list means enlarging them too.
    int n = 0;
    for (int i = 0; i < 3; i++, n++) {
        lists[n] = &message->lookupLists[i];
        sizes[n] = &message->lookupSizes[i];
    }
    for (int i = 0; i < 3; i++, n++) {
        lists[n] = &message->directLists[i];
        sizes[n] = &message->directSizes[i];
    }
    lists[n] = &message->routing.list;
    sizes[n++] = &message->routing.size;
    lists[n] = &message->categories.list;
    sizes[n++] = &message->categories.size;
    return n;
}

// Frees the lists and the recipient rows' handles; the rows themselves
// belong to the message object.
static void FreeLists(MCB *message)
{
    MemHandle *lists[8];
    uint16_t *sizes[8];
    int n = ListsOf(message, lists, sizes);
    // A list that was never made has handle 0 and is passed over, so this also works on a message
    // whose setup stopped halfway.
    for (int i = 0; i < n; i++)
        if (*lists[i]) {
            OSMemFree(*lists[i]);
            *lists[i] = 0;
        }
    for (QMCRecipientRow *row = message->recipientRows; row; row = row->next)
        if (row->handle) {
            OSMemFree(row->handle);
            row->handle = 0;
        }
}

StatusWord AllocNewMessage(SCB *session, MemHandle *handle, MCB **out)
{
    MemHandle block = 0;
    CoreStatus core = OSMemAlloc(0, sizeof(MCB), &block);
    if (core)
        return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
    MCB *message = (MCB *)OSLockObject(block);
    if (!message) {
        OSMemFree(block);
        return QMC_STATUS(QMC_ERR_NO_MEMORY, CORE_ERR_BADHANDLE);
    }
    // The zero fill must come before the first list is made: FreeNewMessage tells from zero
    // handles what there is to free.
    memset(message, 0, sizeof *message);
    message->head.magic = QMC_MAGIC_MCB;
    message->head.self = block;
    message->head.parent = session->head.self;
    message->keepCopy = 1;
    MemHandle *lists[8];
    uint16_t *sizes[8];
    int n = ListsOf(message, lists, sizes);
    // In gateway mode i starts at 3, which leaves the three lookup handles 0.
    for (int i = session->gateway ? 3 : 0; i < n; i++) {
        core = ListAllocate(0, 0, TRUE, lists[i], nullptr, sizes[i]);
        if (core) {
            FreeNewMessage(block, message);
            return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
        }
    }
    *handle = block;
    *out = message;
    return QMC_OK;
}

StatusWord qmcClearMessageRecipients(MemHandle handle)
{
    MCB *message = nullptr;
    StatusWord status = qmcLockMCB(handle, &message);
    if (status)
        return status;
    SCB *session = (SCB *)message->head.parentPtr;
    MemHandle *lists[8];
    uint16_t *sizes[8];
    // ListsOf gives 8, so n is 7 and the loop ends with the routing list at index 6.
    int n = ListsOf(message, lists, sizes) - 1;  // the categories stay
    CoreStatus core = 0;
    for (int i = session->gateway ? 3 : 0; i < n && !core; i++) {
        // The handle is zeroed before the new list is requested. If ListAllocate fails, a later
        // FreeLists then does not free the old list a second time.
        if (*lists[i])
            OSMemFree(*lists[i]);
        *lists[i] = 0;
        *sizes[i] = 0;
        core = ListAllocate(0, 0, TRUE, lists[i], nullptr, sizes[i]);
    }
    for (int i = 0; i < 3; i++)
        message->lookupCounts[i] = message->directCounts[i] = 0;
    message->routing.count = 0;
    message->hasRecipients = 0;
    qmcUnlockMCB(message);
    return core ? QMC_STATUS(QMC_ERR_NO_MEMORY, core) : (StatusWord)QMC_OK;
}

StatusWord qmcCopyMessageLists(MCB *from, MCB *to)
{
    MemHandle *source[8], *target[8];
    uint16_t *sourceSizes[8], *targetSizes[8];
    int n = ListsOf(from, source, sourceSizes);
    ListsOf(to, target, targetSizes);
    // The copies are gathered here first and start as 0, so the failure path can tell which were
    // made. A list the source lacks stays 0 and leaves the destination without that list as well.
    MemHandle copies[8] = {};
    CoreStatus core = 0;
    for (int i = 0; i < n && !core; i++)
        if (*source[i])
            core = ListDuplicate(*source[i], TRUE, &copies[i]);
    if (core) {
        for (int i = 0; i < n; i++)
            if (copies[i])
                OSMemFree(copies[i]);
        return QMC_STATUS(QMC_ERR_STORE_CALL, core);
    }
    // Nothing of the destination's is lost unless every copy was made.
    for (int i = 0; i < n; i++) {
        if (*target[i])
            OSMemFree(*target[i]);
        *target[i] = copies[i];
        *targetSizes[i] = *sourceSizes[i];
    }
    for (int i = 0; i < 3; i++) {
        to->lookupCounts[i] = from->lookupCounts[i];
        to->directCounts[i] = from->directCounts[i];
    }
    to->routing.count = from->routing.count;
    to->categories.count = from->categories.count;
    to->hasRecipients = from->hasRecipients;
    return QMC_OK;
}

void FreeNewMessage(MemHandle handle, MCB *message)
{
    // The lists go first because their handles are read from the block, which must still be
    // locked. The note and the body are not touched here; CreateMessage releases them before
    // calling this.
    FreeLists(message);
    OSUnlockObject(handle);
    OSMemFree(handle);
}

// Fills the new note; the message is locked, its session too.
// A new body builder for the note, with the body's style "NoteText".
static CoreStatus StartBody(MCB *message)
{
    CoreStatus core = CompoundTextCreate(message->note, "Body", &message->body);
    // A failed create leaves body at 0, so cleanup code does not discard a builder that does not
    // exist. If defining the style fails instead, body stays set and the caller's cleanup has to
    // discard it.
    if (core) {
        message->body = 0;
        return core;
    }
    COMPOUNDSTYLE style;
    CompoundTextInitStyle(&style);
    return CompoundTextDefineStyle(message->body, "NoteText", &style, &message->bodyStyle);
}

StatusWord qmcRestartMessageBody(MemHandle handle)
{
    MCB *message = nullptr;
    StatusWord status = qmcLockMCB(handle, &message);
    if (status)
        return status;
    // What the builder held is dropped without being written, while "Body" items already in the
    // note stay until the next write replaces them. If StartBody cannot create a new builder, body
    // remains 0 and later writes leave the note's body alone.
    if (message->body)
        CompoundTextDiscard(message->body);
    message->body = 0;
    message->bodyWritten = 0;
    CoreStatus core = StartBody(message);
    qmcUnlockMCB(message);
    return core ? QMC_STATUS(QMC_ERR_GENERAL, core) : (StatusWord)QMC_OK;
}

static StatusWord FillNote(SCB *session, MCB *message, const char *type)
{
    // On failure nothing is undone here: note and body are either 0 or valid, and CreateMessage
    // releases whatever is set.
    CoreStatus core = QSFNoteCreate(session->database, &message->note);
    if (core) {
        message->note = 0;
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    if ((core = StartBody(message)) != 0)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    // The comparison is exact and case-sensitive. Any type other than "VIM_MAIL" is stored as text
    // in "MessageType", and the note gets no "Form" item.
    message->mail = strcmp(type, "VIM_MAIL") == 0;
    if (message->mail) {
        core = QSFItemSetText(message->note, "Form", "Memo", 4);
    } else {
        core = qmcAddQSFTextItem(session->charSetTable, message->note, ITEM_SUMMARY, "MessageType", 11, type,
                                 QMC_WHOLE_TEXT);
    }
    if (!core)
        core = QSFItemSetText(message->note, "DeliveryPriority", "N", 1);
    if (!core)
        core = QSFItemSetText(message->note, "DeliveryReport", "B", 1);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    return QMC_OK;
}

StatusWord CreateMessage(MemHandle session, const char *type, MemHandle *out)
{
    if (!type || !out)
        return QMC_ERR_INVALID_PARAMETER;
    *out = 0;
    SCB *scb = nullptr;
    StatusWord status = qmcLockSCB(session, (void **)&scb);
    if (status)
        return status;
    MemHandle handle = 0;
    MCB *message = nullptr;
    if ((status = AllocNewMessage(scb, &handle, &message)) != 0) {
        qmcUnlockSCB(scb);
        return status;
    }
    // The message enters the session's list only after its note is complete, so a failed creation
    // leaves no entry to remove. A failed insert takes the same cleanup path below.
    status = FillNote(scb, message, type);
    if (!status)
        status = qmcMessageOpened(scb, handle);
    qmcUnlockSCB(scb);
    if (status) {
        // The block is still locked, so its fields can be read although the session is already
        // unlocked. The builder is discarded before the note it was created on is closed.
        if (message->body)
            CompoundTextDiscard(message->body);
        if (message->note)
            QSFNoteClose(message->note);
        FreeNewMessage(handle, message);
        return status;
    }
    OSUnlockObject(handle);
    *out = handle;
    return QMC_OK;
}

StatusWord qmcKillOrCloseNewMessage(MCB *message, MemHandle handle, BOOL automatic)
{
    if (message->body)
        CompoundTextDiscard(message->body);
    if (message->note)
        QSFNoteClose(message->note);
    FreeLists(message);
    // The parent handle is copied out now because the block may not be read once it is unlocked.
    MemHandle session = message->head.parent;
    // Unlocks the chain taken by qmcLockMCB; the block itself is freed below.
    qmcUnlockMCB(message);
    // With `automatic` set, the call comes from qmcListClose walking the session's list. Removing
    // the entry then would shift the following ones under the walk, and some messages would be
    // skipped.
    if (!automatic)
        qmcMessageClosed(session, handle);
    OSMemFree(handle);
    return QMC_OK;
}

void qmcAutoAbortMessage(void *entry)
{
    MemHandle handle;
    // The entry is raw bytes inside a list segment, so it is copied out instead of being read
    // through a cast pointer.
    memcpy(&handle, entry, sizeof handle);
    MCB *message = nullptr;
    if (qmcLockMCB(handle, &message) == 0)
        qmcKillOrCloseNewMessage(message, handle, TRUE);
}

// The recipients (resolved) and categories of a locked message being
// composed, written into its note; a message without recipients keeps none
// there from an earlier write.
static StatusWord WriteRecipientsAndCategories(MCB *message)
{
    StatusWord status = QMC_OK;
    if (message->hasRecipients) {
        // The record is needed just for the call and is released even when resolving fails; what
        // counts here is the effect on the note.
        qmcRouterRecord record = {};
        status = qmcBuildMessageRecipients(message, nullptr, nullptr, &record);
        qmcFreeRouterRecord(&record);
    } else {
        // The results are ignored, since a note that never had these items is the normal case.
        for (const char *item : {"SendTo", "CopyTo", "BlindCopyTo"})
            QSFItemDeleteByName(message->note, item);
    }
    return status ? status : qmcAddCategories(message);
}

// A copy of what the body builder of a locked message holds, written into
// its note as the items `name` in place of the earlier ones; the builder
// itself stays open for more.
static CoreStatus WriteBodyCopy(MCB *message, const char *name)
{
    SCB *session = (SCB *)message->head.parentPtr;
    HCOMPOUND copy = 0;
    // The message must have an open builder. The old items are deleted only once the copy has been
    // filled, so a failure up to that point keeps them, and closing the copy then puts the new
    // ones in their place. Having no old items is not an error.
    CoreStatus core = CompoundTextCreate(message->note, name, &copy);
    if (!core && (core = CompoundTextCopy(copy, message->body, nullptr, session->database)) == 0 &&
        (core = QSFItemDeleteByName(message->note, name)) == CORE_ERR_NO_ITEM)
        core = 0;
    if (!core)
        core = CompoundTextClose(copy);
    else if (copy)
        CompoundTextDiscard(copy);
    return core;
}

StatusWord qmcWriteComposedMessage(MCB *message)
{
    StatusWord status = WriteRecipientsAndCategories(message);
    // Without a builder the body was already closed into the note, so there is nothing newer to
    // write.
    if (status || !message->body)
        return status;
    CoreStatus core = WriteBodyCopy(message, "Body");
    return core ? QMC_STATUS(QMC_ERR_GENERAL, core) : (StatusWord)QMC_OK;
}

StatusWord qmcComposedBodySize(MemHandle handle, uint32_t *size)
{
    *size = 0;
    MCB *message = nullptr;
    StatusWord status = qmcLockMCB(handle, &message);
    if (status)
        return status;
    // The builder's records are measured as the note would hold them: a
    // copy written for the measure goes again at once. A closed body is
    // the note's.
    static const char kMeasured[] = "$BodyMeasured";
    // An open builder is measured under a temporary item name, so that the note's real "Body" is
    // not replaced by asking for a size.
    const char *name = message->body ? kMeasured : "Body";
    CoreStatus core = message->body ? WriteBodyCopy(message, kMeasured) : 0;
    if (!core)
        status = qmcRichTextSize(message->note, name, size, nullptr);
    // The temporary item is deleted even when measuring failed; otherwise it would be saved along
    // with the note.
    if (!core && message->body)
        QSFItemDeleteByName(message->note, kMeasured);
    qmcUnlockMCB(message);
    return core ? QMC_STATUS(QMC_ERR_GENERAL, core) : status;
}

CoreStatus qmcCloseMessageBody(MCB *message)
{
    if (!message->body)
        return 0;
    // The earlier items must go before the builder is closed, or the note would hold the old body
    // and the new one together. If the delete fails for another reason than a missing item, the
    // builder stays open and the caller still has to end it.
    CoreStatus core = QSFItemDeleteByName(message->note, "Body");
    if (core && core != CORE_ERR_NO_ITEM)
        return core;
    core = CompoundTextClose(message->body);
    // The builder counts as gone whatever closing it returned, so later cleanup does not discard
    // it.
    message->body = 0;
    return core;
}

// Saves a locked message being composed as a draft. A failure before the
// note is written leaves the message open (unlocked); a failure writing it
// drops the message. A draft needs no recipients yet.
static StatusWord SaveDraft(MCB *message, MemHandle handle)
{
    StatusWord status = WriteRecipientsAndCategories(message);
    if (status) {
        qmcUnlockMCB(message);
        return status;
    }
    CoreStatus core = qmcCloseMessageBody(message);
    if (!core)
        core = QSFNoteUpdate(message->note, 0);
    if (core) {
        // This unlocks and frees the message, so neither the pointer nor the handle may be used
        // after it. On success the message stays locked for CloseMessage to drop.
        qmcKillOrCloseNewMessage(message, handle, FALSE);
        return QMC_STATUS(QMC_ERR_DRAFT, core);
    }
    return QMC_OK;
}

StatusWord CloseMessage(MemHandle handle)
{
    qmcTrace("CloseMessage\n");
    MACB *existing = nullptr;
    // An open message is tried first; when the handle does not lock as one, it is tried as a
    // message being composed.
    if (qmcLockMACB(handle, &existing) == QMC_OK)
        return qmcCloseExistingMessage(existing, handle, FALSE);
    MCB *message = nullptr;
    StatusWord status = qmcLockMCB(handle, &message);
    if (status)
        return status;
    if (message->saveOnClose) {
        // On failure SaveDraft has already unlocked or freed the message, so returning at once is
        // the only correct step.
        status = SaveDraft(message, handle);
        if (status)
            return status;
    }
    return qmcKillOrCloseNewMessage(message, handle, FALSE);
}
