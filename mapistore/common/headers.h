// Header fields of messages (the numbered selectors the MAPI objects read
// and write) and the note items behind them.
#pragma once

#include <corelib.h>

#include "status.h"

struct MCB;

enum { QMC_ERR_INVALID_SELECTOR = 12, QMC_ERR_UNSUPPORTED = 16 };

#pragma pack(push, 1)
// One field asked for: its selector, the caller's buffer and its size.
struct qmcAttrDesc {
    uint32_t selector;
    uint32_t size;
    void *buffer;
};
static_assert(sizeof(qmcAttrDesc) == 12, "header request is 12 bytes");

#define QMC_RECIPIENT_TAG 101
#define QMC_NAME_KIND 63      // the kind the store writes
#define QMC_NAME_KIND_ALT 55  // also accepted on input
// A recipient as the MAPI objects exchange it.
struct qmcRecipient {
    uint32_t tag;
    uint32_t nameKind;
    char reserved[256];
    char name[512];      // native character set
    uint32_t addressKind;
    char address[512];   // empty when there is none
};
static_assert(sizeof(qmcRecipient) == 1292, "recipient record is 1,292 bytes");
#pragma pack(pop)

// Reads the fields asked for from an open message. Every request is checked
// before any is read: 5 for a null array, count or buffer, or a size that
// does not fit; 12 for an unknown selector; 16 for selector 74; 6 for
// selector 100 with fewer than 33 bytes. Else the message's lock status or 0;
// a missing item gives the field's empty value.
StatusWord GetMessageHeader(MemHandle message, uint16_t count, qmcAttrDesc *requests);
// Writes one field of a message being composed (`composing` 1) or an open
// message (0). 5 for a null value, a wrong size or value, a selector of
// composed messages on an open one, or an unknown selector; 16 for selector
// 25; 10 for the security selectors in a gateway session; 1 with the core error.
StatusWord SetMessageHeader(MemHandle message, uint32_t selector, uint16_t composing, uint16_t size,
                            const void *value);
StatusWord SetFromField(MCB *message, uint16_t size, const qmcRecipient *from);
StatusWord SetPostedDateField(MCB *message, uint16_t size, const void *date);
StatusWord SetMessageCat(MCB *message, const char *category);
// Writes the message's categories into "Categories": an empty text, the one
// entry, or the list. 1 with the core error.
StatusWord qmcAddCategories(MCB *message);

// Replaces the text item `name` (lengths 0xFFFF: NUL-terminated), translating
// the text into the product set through `table` (0: as it is) and, with item
// flag 0x40, canonicalising it as a name.
CoreStatus qmcAddQSFTextItem(MemHandle table, NoteHandle note, uint16_t flags, const char *name, uint16_t nameLength,
                             const char *text, uint16_t textLength);
// A text item, or a text list's first entry, into `buffer` in the native set
// (names abbreviated with `abbreviate`); its length, 0 for a missing item or
// another type.
uint16_t qmcQSFItemGetText(MemHandle table, NoteHandle note, BOOL abbreviate, const char *name, char *buffer,
                           uint16_t size);
// The value's length without its type word; a text list's first entry's length; 0 when missing.
uint32_t qmcGetItemLen(NoteHandle note, const char *name, uint16_t nameLength);
// The entries of a text or text-list item: a text counts 1 unless it is
// empty, a list its entries, except that a list of one empty entry counts 0;
// any other type or a missing item: 0.
uint16_t myQSFItemGetTextListEntries(NoteHandle note, const char *name);
// The message type: "VIM_MAIL" for the forms "Memo" and "Reply", "QMC_DLR",
// "QMC_NDLR", "QMC_RTRC" for reports, another form's own name, or without a
// form the "MessageType" item.
void qmcGetMessageType(NoteHandle note, char *buffer, uint16_t size);
// Value `index` of a collection entry's summary (u16 total, u16 count, the
// lengths, then the values with their type words): 1 with its type, its
// length without the type word and a pointer past it; 0 past the values.
int qmcExtractSummaryValue(const void *summary, uint16_t index, const void **value, uint16_t *length,
                           uint16_t *type);
