// Recipients of messages being composed and of open messages.
#include "recipients.h"

#include <string.h>

#include <initializer_list>

#include "existing.h"
#include "text.h"
#include "trace.h"

namespace {

// Collects recipients while a message is composed, turns them into recipient items and a router
// record when it is sent, and reads recipient items back from open messages. SetMessageRecipient
// sorts each recipient into lists in the message block: names still to be resolved, texts taken
// literally, and addresses to route. qmcBuildMessageRecipients later merges those lists, so it
// depends on the counts, sizes and hasRecipients flag kept there. Its router record owns memory
// until qmcFreeRouterRecord runs. EnumerateMessageRecipients works separately, on the note's items
// alone.
const char *const kItems[3] = {"SendTo", "CopyTo", "BlindCopyTo"};

// Returns a reference into the raw record, so callers can both read the handle and pass its
// address to an allocator. Handles lie 4 bytes apart: index 2 is at MAIL_ROUTER_ARRAYS + 8. The
// index is not checked here.
MemHandle &RoutingArray(qmcRouterRecord *record, int index)
{
    return *(MemHandle *)(record->bytes + MAIL_ROUTER_ARRAYS + 4 * index);
}

uint16_t &ArrayCount(qmcRouterRecord *record)
{
    return *(uint16_t *)(record->bytes + MAIL_ROUTER_ARRAY_COUNT);
}

MemHandle &Expanded(qmcRouterRecord *record)
{
    return *(MemHandle *)(record->bytes + MAIL_ROUTER_EXPANDED);
}

bool KindOk(uint32_t kind)
{
    return kind == QMC_NAME_KIND || kind == QMC_NAME_KIND_ALT;
}

// Appends to a list of the message and counts it.
CoreStatus AddTo(SCB *session, MemHandle list, uint16_t *size, uint16_t *count, const char *text)
{
    // The old count doubles as the insert position, which makes this an append: with two entries
    // stored, the new one goes to position 2 and the count becomes 3. The count moves only on
    // success, so it keeps matching the list.
    CoreStatus core =
        qmcListAddEntry(session->charSetTable, list, TRUE, TRUE, size, *count, text, (uint16_t)strlen(text));
    if (!core)
        ++*count;
    return core;
}

void FreeLookup(uint8_t *lookup)
{
    // Clearing each handle after freeing it makes a second call on the same buffer harmless.
    for (size_t offset : {0, 12}) {
        MemHandle handle = *(MemHandle *)(lookup + offset);
        if (handle)
            OSMemFree(handle);
        *(MemHandle *)(lookup + offset) = 0;
    }
}

// Gateway classes have no entry and give nullptr, which EnumerateMessageRecipients turns into an
// invalid parameter. Both report classes read the same item.
const char *ItemOfClass(uint32_t recipientClass)
{
    switch (recipientClass) {
    case QMC_CLASS_TO:
        return "SendTo";
    case QMC_CLASS_COPY:
        return "CopyTo";
    case QMC_CLASS_BLIND:
        return "BlindCopyTo";
    case QMC_CLASS_ROUTED:
        return "Recipients";
    case QMC_CLASS_REPORT:
    case QMC_CLASS_REPORT_ALT:
        return "IntendedRecipient";
    }
    return nullptr;
}

}  // namespace

StatusWord SetMessageRecipient(MemHandle handle, uint32_t recipientClass, const qmcRecipient *recipient)
{
    // The address kind matters only when an address is present, so a record with just a name may
    // leave it unset. All of this is checked before the message is locked.
    if (!recipient || !KindOk(recipient->nameKind) || !recipient->name[0] ||
        (recipient->address[0] && !KindOk(recipient->addressKind)))
        return QMC_ERR_INVALID_PARAMETER;
    MCB *message = nullptr;
    StatusWord status = qmcLockMCB(handle, &message);
    if (status)
        return status;
    SCB *session = (SCB *)message->head.parentPtr;
    // n picks the To, Copy or Blind list; it stays -1 for a class that cannot be written, such as
    // QMC_CLASS_ROUTED, and the check after the switch rejects it.
    int n = -1;
    bool gatewayClass = false;
    switch (recipientClass) {
    case QMC_CLASS_TO: n = 0; break;
    case QMC_CLASS_COPY: n = 1; break;
    case QMC_CLASS_BLIND: n = 2; break;
    case QMC_CLASS_GATEWAY_TO: n = 0, gatewayClass = true; break;
    case QMC_CLASS_GATEWAY_COPY: n = 1, gatewayClass = true; break;
    case QMC_CLASS_GATEWAY_BLIND: n = 2, gatewayClass = true; break;
    }
    if (n < 0 || (gatewayClass && !session->gateway)) {
        qmcUnlockMCB(message);
        return QMC_ERR_INVALID_PARAMETER;
    }
    CoreStatus core;
    // A plain name in an ordinary session waits in the lookup list. For QMC_CLASS_COPY, a name
    // without an address goes to lookupLists[1], while one with an address goes to directLists[1]
    // and also to the routing list. In a gateway session the bare name itself takes the address's
    // place.
    if (!recipient->address[0] && !session->gateway) {
        core = AddTo(session, message->lookupLists[n], &message->lookupSizes[n], &message->lookupCounts[n],
                     recipient->name);
    } else {
        const char *text = recipient->address[0] ? recipient->address : recipient->name;
        core = AddTo(session, message->directLists[n], &message->directSizes[n], &message->directCounts[n], text);
        if (!core && !gatewayClass)
            core = AddTo(session, message->routing.list, &message->routing.size, &message->routing.count, text);
    }
    // qmcBuildMessageRecipients refuses a message without this flag, so recipients of gateway
    // classes alone do not make a message sendable there.
    if (!core && !gatewayClass)
        message->hasRecipients = 1;
    qmcUnlockMCB(message);
    return core ? QMC_STATUS(QMC_ERR_GENERAL, core) : (StatusWord)QMC_OK;
}

// Frees the routing arrays and the expanded-groups block, then zeroes the record. A zeroed record
// has count 0 and no handles, so calling this again does nothing. A block handed to someone else
// must have its handle cleared in the record first.
void qmcFreeRouterRecord(qmcRouterRecord *record)
{
    uint16_t count = ArrayCount(record);
    // The bound of 200 keeps the walk limited whatever count the record carries.
    for (uint16_t i = 0; i < count && i < 200; i++)
        if (RoutingArray(record, i))
            OSMemFree(RoutingArray(record, i));
    if (Expanded(record))
        OSMemFree(Expanded(record));
    memset(record, 0, sizeof *record);
}

// Works on local copies: the results lists start as duplicates of the lookup lists, so the
// message's own lists survive a failure and the build can be repeated. Each step runs only while
// core is 0, which brings every failure after the first allocation to the single cleanup at the
// end. *out is written only on success.
StatusWord qmcBuildMessageRecipients(MCB *message, void *, void *, qmcRouterRecord *out)
{
    if (!message->hasRecipients)
        return QMC_ERR_NO_RECIPIENTS;
    SCB *session = (SCB *)message->head.parentPtr;
    uint8_t lookup[MAIL_LOOKUP_SIZE] = {};
    qmcRouterRecord record = {};
    MemHandle results[3] = {};
    uint16_t sizes[3] = {}, counts[3] = {};
    if (message->secure || message->sign || OSGetEnvironmentLong("SecureMail"))
        *(uint32_t *)(record.bytes + MAIL_ROUTER_SECURE) = 1;
    CoreStatus core = OSDArrayAlloc(16, 2, 4, 128, &RoutingArray(&record, 0), nullptr);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    OSUnlockObject(RoutingArray(&record, 0));
    // Set as soon as array 0 exists, because qmcFreeRouterRecord frees only as many arrays as this
    // count says.
    ArrayCount(&record) = 1;
    // Holds the status to return. While it stays QMC_ERR_GENERAL, the core error is packed with
    // it; any other value is returned alone.
    uint16_t own = QMC_ERR_GENERAL;
    for (int n = 0; n < 3 && !core; n++) {
        // Gateway sessions have no lookup lists: their results start empty.
        if (message->lookupLists[n]) {
            const uint8_t *list = (const uint8_t *)OSLockObject(message->lookupLists[n]);
            // Skips the two bytes in front of the list, so the length passed is two less than the
            // stored size: a size of 50 gives 48.
            core = AddRecipients(lookup, &record, list + 2, message->lookupSizes[n] - 2u, OMBRA_TYPE_TEXT_LIST);
            OSUnlockObject(message->lookupLists[n]);
            if (!core)
                core = ListDuplicate(message->lookupLists[n], TRUE, &results[n]);
            sizes[n] = message->lookupSizes[n];
            counts[n] = message->lookupCounts[n];
        } else {
            core = ListAllocate(0, 0, TRUE, &results[n], nullptr, &sizes[n]);
        }
    }
    // The address book lookup runs only when AddRecipients left names unresolved; otherwise the
    // duplicated lists are used as they are.
    if (!core && *(uint16_t *)(lookup + MAIL_LOOKUP_UNRESOLVED)) {
        char user[QMC_NAME_BUFFER];
        qmcCanonicalize(session->userName, QMC_WHOLE_TEXT, TRUE, user, sizeof user);
        uint16_t cancel = 0;
        core = MailLookupNames(lookup, &record, session->mailServer, user, 3, kItems, results, sizes, 0, &cancel, 0,
                               0, 0, 0);
        // A cancelled lookup is no core error, so a placeholder core value is set to skip the
        // remaining steps while own carries the real answer.
        if (!core && cancel)
            own = QMC_ERR_CANCELLED, core = CORE_ERR_BADARG;
        // The lookup may have changed the lists, so counts and sizes are read again from the lists
        // themselves. The appends below use counts[n] as the position of the next entry.
        for (int n = 0; n < 3 && !core; n++) {
            const void *list = OSLockObject(results[n]);
            counts[n] = ListGetNumEntries(list, TRUE);
            sizes[n] = ListGetSize(list, TRUE);
            OSUnlockObject(results[n]);
        }
    }
    // Direct entries join after the lookup, so they are never resolved against the address books.
    // They follow the resolved names: with 3 of those, the first direct entry goes to position 3.
    for (int n = 0; n < 3 && !core; n++) {
        const uint8_t *direct = (const uint8_t *)OSLockObject(message->directLists[n]);
        for (uint16_t i = 0; direct && i < message->directCounts[n] && !core; i++) {
            const char *text;
            uint16_t length;
            if ((core = ListGetText(direct, TRUE, i, &text, &length)) == 0 &&
                (core = ListAddEntry(results[n], TRUE, &sizes[n], counts[n], text, length)) == 0)
                counts[n]++;
        }
        if (direct)
            OSUnlockObject(message->directLists[n]);
    }
    // hasRecipients only says that something was added once; this checks that entries are really
    // there after the lookup.
    if (!core && counts[0] + counts[1] + counts[2] == 0)
        own = QMC_ERR_NO_RECIPIENTS, core = CORE_ERR_BADARG;
    // Addresses for the router come from the routing list, not from the direct lists, which only
    // feed the visible items.
    const uint8_t *routing = core ? nullptr : (const uint8_t *)OSLockObject(message->routing.list);
    for (uint16_t i = 0; routing && i < message->routing.count && !core; i++) {
        const char *text;
        uint16_t length;
        if ((core = ListGetText(routing, TRUE, i, &text, &length)) == 0)
            core = AddAddress(&record, text, length, 0, 0);
    }
    if (routing)
        OSUnlockObject(message->routing.list);
    // The old item is deleted even when the new list is empty, so a class without recipients
    // leaves no item behind. An empty result has no new owner and is freed here.
    for (int n = 0; n < 3 && !core; n++) {
        QSFItemDeleteByName(message->note, kItems[n]);
        if (counts[n]) {
            core = QSFItemAppendByHANDLE(message->note, ITEM_SUMMARY, kItems[n], (uint16_t)strlen(kItems[n]),
                                         results[n], sizes[n]);
        } else {
            OSMemFree(results[n]);
        }
        results[n] = 0;  // the note owns the block now, also after a failure
    }
    if (!core && Expanded(&record)) {
        QSFItemDeleteByName(message->note, "RecipientGroupsExpanded");
        core = QSFItemAppendByHANDLE(message->note, ITEM_SUMMARY, "RecipientGroupsExpanded", 23, Expanded(&record),
                                     *(uint16_t *)(record.bytes + MAIL_ROUTER_EXPANDED_SIZE));
        // The note has taken this block too; a handle left in the record would make
        // qmcFreeRouterRecord free it a second time.
        Expanded(&record) = 0;
    }
    FreeLookup(lookup);
    if (core) {
        // Only lists not yet handed to the note still have a handle here. If appending "CopyTo"
        // fails, results[0] and results[1] are already 0 and only results[2] is freed.
        for (MemHandle result : results)
            if (result)
                OSMemFree(result);
        qmcFreeRouterRecord(&record);
        return own == QMC_ERR_GENERAL ? QMC_STATUS(own, core) : own;
    }
    *out = record;
    return QMC_OK;
}

StatusWord EnumerateMessageRecipients(MemHandle handle, uint32_t recipientClass, qmcRecipientPosition *position,
                                      int32_t step, uint16_t count, qmcAttrDesc *requests, uint16_t *rows,
                                      uint16_t *more)
{
    qmcTrace("EnumerateMessageRecipients\n");
    // Asking for no rows succeeds before the other arguments are looked at.
    if (!rows || !*rows)
        return QMC_OK;
    const char *item = ItemOfClass(recipientClass);
    if (!position || !requests || !more || !item || !count)
        return QMC_ERR_INVALID_PARAMETER;
    // Each buffer is an array with one slot of r.size bytes per row, so it must hold *rows slots.
    // Only the slot size can be checked here. The failure reason needs at least 2 bytes and is
    // limited to QMC_CLASS_REPORT.
    for (uint16_t a = 0; a < count; a++) {
        const qmcAttrDesc &r = requests[a];
        bool fits = r.buffer && ((r.selector == 29 && r.size == 4) ||
                                 (r.selector == 30 && recipientClass == QMC_CLASS_REPORT && r.size >= 2) ||
                                 (r.selector == 53 && r.size > 0) || (r.selector == 75 && r.size == sizeof(qmcRecipient)));
        if (!fits)
            return QMC_ERR_INVALID_PARAMETER;
    }
    MACB *message = nullptr;
    StatusWord status = qmcLockMACB(handle, &message);
    if (status)
        return status;
    MCCB *container = (MCCB *)message->head.parentPtr;
    MemHandle table = ((SCB *)container->head.parentPtr)->charSetTable;
    int32_t entries = myQSFItemGetTextListEntries(message->note, item);
    if (!entries) {
        *rows = 0;
        position->next = position->reserved = 0;
        qmcUnlockMACB(message);
        return QMC_OK;
    }
    int32_t index;
    // A zeroed position means a fresh start: at the first entry for step 1, at the last for step
    // -1.
    if (!position->next && !position->reserved) {
        if (step != 1 && step != -1) {
            qmcUnlockMACB(message);
            return QMC_ERR_INVALID_PARAMETER;
        }
        index = step < 0 ? entries - 1 : 0;
    } else {
        // next is one more than the last index returned. After index 4 next is 5, so step 1
        // resumes at 5 and step -1 at 3. Stepping past either end is an error, so callers should
        // stop when *more is 0.
        index = (int32_t)position->next - 1 + step;
        if (index < 0 || index >= entries) {
            qmcUnlockMACB(message);
            return QMC_ERR_INVALID_PARAMETER;
        }
    }
    // Only the sign of step counts from here on. A step of 3 moves the first row by three, and the
    // following rows are then consecutive.
    int32_t direction = step >= 0 ? 1 : -1, last = direction > 0 ? entries - 1 : 0;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    CoreStatus core = QSFItemInfo(message->note, item, (uint16_t)strlen(item), nullptr, &type, &value, &length);
    if (core) {
        qmcUnlockMACB(message);
        return QMC_STATUS(QMC_ERR_READ_FAILED, core);
    }
    char reason[256] = "";
    const char *bytes = (const char *)OSLockBlock(value, nullptr);
    uint16_t filled = 0;
    for (;;) {
        // These defaults serve an item that is not a text list: its whole value, after the two
        // leading bytes, is the row's text.
        const char *text = bytes + 2;
        uint16_t textLength = (uint16_t)(length - 2);
        // An entry that cannot be read still yields a row, with text length 0, so rows and indexes
        // stay in step.
        if (type == OMBRA_TYPE_TEXT_LIST && ListGetText(bytes + 2, FALSE, (uint16_t)index, &text, &textLength))
            textLength = 0;
        for (uint16_t a = 0; a < count; a++) {
            const qmcAttrDesc &r = requests[a];
            // Row 3 of a request with 32-byte slots starts at byte 96 of its buffer.
            char *slot = (char *)r.buffer + (size_t)r.size * filled;
            switch (r.selector) {
            case 29:
                *(uint32_t *)slot = 1;
                break;
            case 30:
                // The reason belongs to the message, not the row, so once a text has been read it
                // is reused for later rows.
                if (!reason[0])
                    qmcQSFItemGetText(table, message->note, FALSE, "FailureReason", reason, sizeof reason);
                // Copies at most r.size - 2 characters and ends the text at the shorter of that
                // limit and the reason. With 10 bytes, a 20-character reason is cut to 8 and a
                // 5-character one ends at 5.
                strncpy(slot, reason, r.size - 2);
                slot[r.size - 2 < strlen(reason) ? r.size - 2 : strlen(reason)] = 0;
                break;
            case 53:
                // The size is passed as 16 bits; without the clamp, a slot of 65,536 bytes would
                // be passed as 0.
                qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE | QMC_COPY_NAME, text, textLength, slot,
                              (uint16_t)(r.size > 0xFFFF ? 0xFFFF : r.size));
                break;
            case 75: {
                qmcRecipient *row = (qmcRecipient *)slot;
                // The source has no separate address, so the address stays empty after this
                // clearing.
                memset(row, 0, sizeof *row);
                row->tag = QMC_RECIPIENT_TAG;
                row->nameKind = row->addressKind = QMC_NAME_KIND;
                qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE | QMC_COPY_NAME, text, textLength,
                              row->name, 512);
                break;
            }
            }
        }
        filled++;
        // Tested before the index moves, so index still names the last row returned when the
        // position and *more are set from it.
        if (filled == *rows || index == last)
            break;
        index += direction;
    }
    OSUnlockBlock(value);
    *rows = filled;
    // Storing index + 1 keeps 0 free to mean not started. With 5 entries and 2 rows per call, the
    // first call returns indexes 0 and 1 and leaves next at 2 and *more at 1.
    position->next = (uint32_t)index + 1;
    position->reserved = 0;
    *more = index != last;
    qmcUnlockMACB(message);
    return QMC_OK;
}
