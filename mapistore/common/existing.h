// Open messages: existing notes of a container opened for reading and
// changing, with the list of their parts, and the parts handed out (items).
#pragma once

#include <string>

#include "containers.h"
#include "descriptor.h"

#define QMC_ITEM_BODY 62        // the rich-text body
#define QMC_ITEM_ATTACHMENT 6   // an attached file
#define QMC_ITEM_APPLICATION 4  // any item of the note
#define QMC_FIRST_ITEM 1234     // number of the first entry of an item list
#define QMC_ATTACHMENT_FORMAT 55

#pragma pack(push, 1)
// One part of a message as callers see it.
struct qmcItemDesc {
    uint32_t kind;        // QMC_ITEM_*
    char format[64];      // "VIM_RTF" for the body, the type name of an item, empty for a file
    char name[256];       // item name, or the file name without its directory (native set)
    char path[256];       // directory of an attached file's stored name
    uint32_t size;        // body length, file size, or value length without the type word
    uint32_t number;      // QMC_FIRST_ITEM + position in the list
    uint32_t reserved1;
    uint16_t attachNumber;  // kept by the message object
    uint16_t method;
    uint32_t position;
};
static_assert(sizeof(qmcItemDesc) == 600, "item description is 600 bytes");

// An item-list entry: the description and where the item and its value are.
struct qmcItemEntry {
    qmcItemDesc desc;
    BLOCKID item;
    BLOCKID value;
};
static_assert(sizeof(qmcItemEntry) == 612, "item-list entry is 612 bytes");

// Open message (magic QMC_MAGIC_MACB, parent: the container).
struct MACB {
    QMCChildHeader head;
    NoteId noteId;
    UNIVERSALNOTEID unid;
    NoteHandle note;
    QMCLIST items;      // qmcItemEntry
    QMCLIST openItems;  // ICB handles
};

// Open item (magic QMC_MAGIC_ICB, parent: the open message).
struct ICB {
    QMCChildHeader head;
    uint32_t size;
    uint32_t inFile;     // 1: the data is in `file`
    char file[100];
    BLOCKID value;       // else: the note's value (after its type word)
    FileHandle open;     // `file` while reads go on (0 until the first)
};
#pragma pack(pop)

StatusWord qmcLockMACB(MemHandle message, MACB **out);
void qmcUnlockMACB(MACB *message);
StatusWord qmcLockICB(MemHandle item, ICB **out);
void qmcUnlockICB(ICB *item);

StatusWord qmcExistingMessageOpened(MCCB *container, MemHandle message);
void qmcExistingMessageClosed(MemHandle container, MemHandle message);
StatusWord qmcItemOpened(MACB *message, MemHandle item);
void qmcItemClosed(MemHandle message, MemHandle item);

// Opens note `noteId` of the container with its item list. 5 when both ids
// are 0, `reserved` is not 0 or `out` is null; the container's lock status;
// 8 for memory; 22 with the core error when the note does not open; the
// item list's status.
StatusWord OpenMessage(MemHandle container, NoteId noteId, uint32_t reference, uint32_t reserved, MemHandle *out);
// Closes a locked open message: its note, item list and open items; unless
// `automatic` it leaves its container's list. Frees the block; 0.
StatusWord qmcCloseExistingMessage(MACB *message, MemHandle handle, BOOL automatic);
void qmcAutoCloseExistingMsg(void *entry);
// Closes a locked open item (deleting its temporary file); unless
// `automatic` it leaves its message's list. Frees the block; 0.
StatusWord qmcCloseItem(ICB *item, MemHandle handle, BOOL automatic);
void qmcAutoCloseItem(void *entry);

// The bytes of the rich-text records in every item `name` of the note, and
// whether it has one. 0, or 1 with the core error.
StatusWord qmcRichTextSize(NoteHandle note, const char *name, uint32_t *size, BOOL *found);
// Fills the item list of a locked open message: the rich-text body (one
// entry for all its items), each attached file, then every item of a known
// type. 1 with the core error, or the list's status.
StatusWord BuildItemList(MACB *message);
// The entry of item `number`; FALSE when the list has none.
BOOL qmcFindItem(MACB *message, uint32_t number, qmcItemEntry *entry);
// The format name of an item type ("OMBRA_TYPE_TEXT"), null for a type not listed.
const char *qmcItemTypeName(uint16_t type);

// The item `number` of the open message into the descriptor: the body as
// "VIM_TEXT", "QMC_UNWRAPPED_TEXT" or "VIM_RTF" (format code 0); an attached
// file into a file (format code 55); an item's value bytes (no format). 5 for
// a bad request or number; 6 buffer too small; 7 unknown body format; 24/27
// file read/write failures; 1 with the core error.
StatusWord GetMessageItem(MemHandle message, uint32_t number, uint32_t reference, const char *format,
                          uint32_t formatCode, qmcBuffFileDesc *data);
StatusWord GetNotePartItem(MACB *message, const qmcItemEntry *entry, const char *format, uint32_t formatCode,
                           qmcBuffFileDesc *data);
StatusWord GetAttachmentItem(MACB *message, const qmcItemEntry *entry, const char *format, uint32_t formatCode,
                             qmcBuffFileDesc *data);
StatusWord GetAppDefinedItem(MACB *message, const qmcItemEntry *entry, const char *format, uint32_t formatCode,
                             qmcBuffFileDesc *data);
// The body as an RTF file at `path`; its size.
CoreStatus qmcMailGetMessageBodyRTF(NoteHandle note, const char *path, uint32_t *size);
// The body as unwrapped plain text in memory, as "QMC_UNWRAPPED_TEXT" gives
// it (every rich-text "Body" item, lines joined by CR LF; without one the
// text item), appended to `text`. The core status.
CoreStatus qmcMessageBodyText(NoteHandle note, std::string *text);

// Opens item `number` for reading in pieces: a body or attached file through
// a temporary file in the format asked for, any other item from its value.
// Its length and handle. 5 for a bad number; 8 memory; 1 with the core error.
StatusWord OpenMessageItem(MemHandle message, uint32_t number, uint32_t reference, const char *format,
                           uint32_t formatCode, uint32_t *length, MemHandle *item);
#pragma pack(push, 1)
struct qmcReadRequest {
    uint32_t count;     // in: bytes wanted; out: bytes copied
    char *buffer;
    uint32_t position;  // advanced by the bytes copied
    uint32_t reserved;  // 0
};
#pragma pack(pop)
// Copies bytes of an open item from the request's position. 5 for a bad
// request or a position at or past the end (count 0); 1/24 with the core
// error when the file cannot be read.
StatusWord ReadItemStream(MemHandle item, qmcReadRequest *request);
// 10 when the handle is not an open item.
StatusWord CloseMessageItem(MemHandle item);
