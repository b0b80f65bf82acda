// Recipients of messages: collected for a message being composed, written
// into its recipient items with the router's record, and read back row by row.
#pragma once

#include "headers.h"
#include "messages.h"

enum {
    QMC_CLASS_TO = 97,
    QMC_CLASS_COPY = 10,
    QMC_CLASS_BLIND = 9,
    QMC_CLASS_GATEWAY_TO = 263,  // gateway sessions only: not routed, not counted
    QMC_CLASS_GATEWAY_COPY = 264,
    QMC_CLASS_GATEWAY_BLIND = 265,
    QMC_CLASS_ROUTED = 267,      // "Recipients", read only
    QMC_CLASS_REPORT = 28,       // "IntendedRecipient", read only
    QMC_CLASS_REPORT_ALT = 94,
};
enum { QMC_ERR_NO_RECIPIENTS = 84, QMC_ERR_CANCELLED = 89 };

#pragma pack(push, 1)
// The router's record (see MAIL_ROUTER_* in corelib.h).
struct qmcRouterRecord {
    uint8_t bytes[MAIL_ROUTER_SIZE];
};
struct qmcRecipientPosition {
    uint32_t next;      // one more than the index of the last entry returned; 0: not started
    uint32_t reserved;  // 0
};
#pragma pack(pop)

// Adds a recipient of class `recipientClass` to a message being composed:
// a name without an address is resolved through the address books when the
// message is built, an address (or a name in a gateway session) is taken as
// it is and, for ordinary classes, routed. 5 for a bad record or class; 1
// with the core error.
StatusWord SetMessageRecipient(MemHandle message, uint32_t recipientClass, const qmcRecipient *recipient);
// Resolves the message's recipients and writes "SendTo", "CopyTo",
// "BlindCopyTo" (and "RecipientGroupsExpanded"); the router's record, whose
// routing arrays the caller frees with qmcFreeRouterRecord, goes to *record.
// 84 without recipients, 89 when the lookup was cancelled, 1 with the core error.
StatusWord qmcBuildMessageRecipients(MCB *message, void *unused1, void *unused2, qmcRouterRecord *record);
void qmcFreeRouterRecord(qmcRouterRecord *record);
// Reads up to *rows recipients of class `recipientClass` of an open message
// into the attribute requests (29 the number 1, 30 the failure reason of
// report recipients, 53 the text, 75 a qmcRecipient), `step` 1 forward or -1
// backward from where `position` left off. 5 for bad arguments; 24 with the
// core error when the item cannot be read.
StatusWord EnumerateMessageRecipients(MemHandle message, uint32_t recipientClass, qmcRecipientPosition *position,
                                      int32_t step, uint16_t count, qmcAttrDesc *requests, uint16_t *rows,
                                      uint16_t *more);
