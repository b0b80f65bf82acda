// Writing parts of messages being composed: the body as text or RTF, an
// item by type, and listing an open message's parts for the text stream.
#pragma once

#include <string>
#include <vector>

#include "existing.h"
#include "messages.h"

enum { QMC_SELECT_ALL_ITEMS = 0x3A, QMC_SELECT_ITEM_KIND = 0x0D };

// Kind QMC_ITEM_APPLICATION: SetItem; kind QMC_ITEM_BODY: the body as
// "VIM_TEXT" or "QMC_UNWRAPPED_TEXT" (appended as text) or "VIM_RTF"
// (converted through rtfimport), format code 0. 5 for a descriptor without
// data or a bad kind, 25 for another format.
StatusWord SetMessageItem(MemHandle message, uint32_t kind, const char *format, uint32_t formatCode,
                          const char *itemName, const qmcBuffFileDesc *data, BOOL newMessage);
StatusWord SetMailNotePartTEXT(MCB *message, const qmcBuffFileDesc *data, BOOL newMessage);
StatusWord SetMailNotePartRTF(MCB *message, const qmcBuffFileDesc *data, BOOL newMessage);
// "OMBRA_TYPE_TEXT", "OMBRA_TYPE_NUMBER" (8 bytes) or "OMBRA_TYPE_TIME" (a
// 12-byte qmcDate) from the descriptor's buffer into item `itemName`.
StatusWord SetItem(MCB *message, const char *type, const char *itemName, const qmcBuffFileDesc *data);
// Copies up to *count descriptions of the open message's items (all of them,
// or those of *kind with QMC_SELECT_ITEM_KIND) walking from `position` in
// `direction` (1 or -1); *position becomes the 1-based index of the last
// entry visited and *more tells whether entries remain. 5 for bad arguments.
StatusWord EnumerateMessageItems(MemHandle message, uint32_t *position, int32_t direction, uint32_t *count,
                                 qmcItemDesc *descriptions, uint32_t selector, const uint32_t *kind, BOOL *more);
// Replaces the body of an open (saved) message with text ("VIM_TEXT",
// "QMC_UNWRAPPED_TEXT") or RTF ("VIM_RTF") from the descriptor, composed as
// a new message's body is; the note keeps it from its next update, and the
// item list shows it at once. The old body stays when any step fails: 5 or
// 25 as SetMessageItem, the message's lock status, 1 with the core error.
StatusWord qmcReplaceMessageBody(MemHandle message, const char *format, const qmcBuffFileDesc *data);
// Attaches `size` bytes as the file of the attachment `desc` describes (its
// path and name make the stored name) to a message being composed or an
// open message, in place of the "$FILE" item `replaced` when its pool is not
// 0; the new item to *item. An open message's item list shows it at once;
// its note keeps it from its next update. 5 for a nameless attachment, the
// message's lock status, 119 with the core error.
StatusWord qmcAttachMessageFile(MemHandle message, const qmcItemDesc *desc, BLOCKID replaced, const void *data,
                                uint32_t size, BLOCKID *item);
// The stored name (directory and name) and the data of a "$FILE" item; the
// data only when `data` is given. 1 with the core error; 5 for an item that
// holds no file.
StatusWord qmcReadFileItem(BLOCKID item, std::string *storedName, std::vector<char> *data);
// The stored name of the attachment's file: its path, a backslash and its name.
std::string qmcStoredFileName(const qmcItemDesc *desc);
// The last "$FILE" item of the note (the one attached last); pool 0 for none.
BLOCKID qmcLastFileItem(NoteHandle note);
