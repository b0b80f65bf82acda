// Sending and forwarding messages being composed.
#include "send.h"

#include <stdio.h>
#include <string.h>

#include "headers.h"
#include "recipients.h"
#include "trace.h"

namespace {

// Sends composed messages through the core's router or into a gateway's mailbox, and copies a
// forwarded note into the body. Both send paths write categories, recipients and body into the
// note first, and call Finish only once everything has succeeded. Blocks appended to the note
// become its property, so their handles are cleared in the message before Finish frees what is
// left.
const uint32_t kFont = 0x0A000001;
const uint32_t kWorkSize = 65406;

// Frees what the message holds besides its block, once its note is closed.
void Finish(MCB *message, MemHandle handle)
{
    // Zeroing the note and list handles leaves nothing in the message block that a later cleanup
    // could free again. Lists already handed to the note are 0 and are skipped.
    QSFNoteClose(message->note);
    message->note = 0;
    MemHandle *lists[] = {&message->lookupLists[0], &message->lookupLists[1], &message->lookupLists[2],
                          &message->directLists[0], &message->directLists[1], &message->directLists[2],
                          &message->routing.list,   &message->categories.list};
    for (MemHandle *list : lists) {
        if (*list)
            OSMemFree(*list);
        *list = 0;
    }
    qmcMessageClosed(message->head.parent, handle);
}

StatusWord Core(CoreStatus core)
{
    return core ? QMC_STATUS(QMC_ERR_GENERAL, core) : (StatusWord)QMC_OK;
}

}  // namespace

// Once the recipients are built, the record owns routing arrays, so each return below has to free
// it first.
StatusWord qmcSendMessage(MCB *message, void *, void *)
{
    qmcTrace("qmcSendMessage\n");
    SCB *session = (SCB *)message->head.parentPtr;
    qmcRouterRecord record = {};
    StatusWord status = qmcBuildMessageRecipients(message, nullptr, nullptr, &record);
    if (status)
        return status;
    if ((status = qmcAddCategories(message)) != 0) {
        qmcFreeRouterRecord(&record);
        return status;
    }
    NoteHandle forwarded = (NoteHandle)message->forwarding[3];
    // Forwards when forwarding[0] is set, or when forwarding[1] is set together with bit 2 of
    // forwarding[2]. In the first case bit 1 of forwarding[2] decides on the header; in the second
    // the header is always written. So {1, 0, 2} forwards without a header and {0, 1, 2} with one.
    if (forwarded && (message->forwarding[0] || (message->forwarding[1] && (message->forwarding[2] & 2)))) {
        status = qmcForwardMessage(message, message->forwarding[0] ? (message->forwarding[2] & 1) : TRUE);
        if (status) {
            qmcFreeRouterRecord(&record);
            return status;
        }
        QSFNoteClose(forwarded);
        // Clearing the handle keeps a later send of this message from forwarding the note again.
        message->forwarding[3] = 0;
    }
    // Must follow the forwarding, which still appends to the open body.
    CoreStatus core = qmcCloseMessageBody(message);
    uint16_t arrays = *(uint16_t *)(record.bytes + MAIL_ROUTER_ARRAY_COUNT);
    // The same note is submitted once for each routing array, stopping at the first failure.
    for (uint16_t i = 0; i < arrays && !core; i++) {
        MemHandle routing = *(MemHandle *)(record.bytes + MAIL_ROUTER_ARRAYS + 4 * i);
        core = MailSubmitMessage(message->note, message->sign, message->secure, 0, routing, session->mailServer, 0, 0,
                                 0, 0);
    }
    // Freed before core is examined, so success and failure share it.
    qmcFreeRouterRecord(&record);
    if (core)
        return Core(core);
    if (message->keepCopy) {
        // The sent copy is kept in the mail database.
        if ((core = QSFNoteUpdate(message->note, 0)) != 0)
            return Core(core);
    }
    Finish(message, message->head.self);
    return QMC_OK;
}

StatusWord qmcSendMessageGateway(MCB *message)
{
    qmcTrace("qmcSendMessageGateway\n");
    StatusWord status = qmcAddCategories(message);
    if (status)
        return status;
    CoreStatus core = qmcCloseMessageBody(message);
    static const struct {
        const char *name;
        uint16_t length;
    } kItems[3] = {{"SendTo", 6}, {"CopyTo", 6}, {"BlindCopyTo", 11}};
    // In place of what a save while composing wrote.
    static const char *const kWritten[] = {"SendTo", "CopyTo", "BlindCopyTo", "Recipients"};
    for (const char *item : kWritten)
        QSFItemDeleteByName(message->note, item);
    for (int n = 0; n < 3 && !core; n++) {
        // An empty class gets no item; its list stays with the message and Finish frees it.
        if (!message->directCounts[n])
            continue;
        core = QSFItemAppendByHANDLE(message->note, 0x44, kItems[n].name, kItems[n].length, message->directLists[n],
                                     message->directSizes[n]);
        message->directLists[n] = 0;  // the note owns the block now
        message->directCounts[n] = 0;
    }
    if (!core) {
        // Unlike the three visible items, "Recipients" is written even when the routing list is
        // empty.
        core = QSFItemAppendByHANDLE(message->note, 0x44, "Recipients", 10, message->routing.list,
                                     message->routing.size);
        message->routing.list = 0;
        message->routing.count = 0;
    }
    if (!core)
        core = QSFNoteUpdate(message->note, 1);
    // A failed store leaves the message open: its holder closes it once.
    if (core)
        return Core(core);
    Finish(message, message->head.self);
    return QMC_OK;
}

// Needs an open body. The optional header is built line by line in one work block, each line
// becoming a paragraph, and the forwarded body follows.
StatusWord qmcForwardMessage(MCB *message, BOOL header)
{
    qmcTrace("qmcForwardMessage\n");
    NoteHandle forwarded = (NoteHandle)message->forwarding[3];
    if (!message->body)
        return QMC_ERR_INVALID_HANDLE;
    if (header) {
        MemHandle block = 0;
        CoreStatus core = OSMemAlloc(0, kWorkSize, &block);
        if (core)
            return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
        char *work = (char *)OSLockObject(block);
        HMODULE self = GetModuleHandleA("mapistore");
        static const char *const kItems[3] = {"SendTo", "CopyTo", "BlindCopyTo"};
        for (int line = 0; line < 4 && !core; line++) {
            uint32_t length = OSLoadString(self, (uint16_t)(150 + line), work, 256);
            if (line < 3) {
                uint16_t count = myQSFItemGetTextListEntries(forwarded, kItems[line]);
                for (uint16_t i = 0; i < count; i++) {
                    char entry[256];
                    uint16_t n = QSFItemGetTextListEntry(forwarded, kItems[line], i, entry, sizeof entry);
                    // The line ends with the entries that fit the work block.
                    if (length + n + 3 > kWorkSize - 1)
                        break;
                    length += (uint32_t)snprintf(work + length, kWorkSize - length, i ? ", %s" : "%s", entry);
                }
            } else {
                length += QSFItemGetText(forwarded, "Subject", work + length, (uint16_t)(kWorkSize - length - 1));
            }
            core = CompoundTextAddParagraph(message->body, message->headerStyle, kFont, work, length, nullptr);
        }
        // An empty paragraph in the body style separates the header from the forwarded text.
        if (!core)
            core = CompoundTextAddParagraph(message->body, message->bodyStyle, kFont, work, 0, nullptr);
        OSUnlockObject(block);
        OSMemFree(block);
        if (core)
            return Core(core);
    }
    return Core(CompoundTextAssimilateItem(message->body, forwarded, "Body", 0));
}
