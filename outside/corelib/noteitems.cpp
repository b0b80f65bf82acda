// Note items set and read by value, design notes found by title, fresh
// universal ids: the conveniences over the item calls of notes.cpp.
#include "corelib.h"
#include "dbstore.h"
#include "internal.h"

#include <cstring>
#include <string>
#include <vector>

using core::DbFile;
using core::DbLock;

using core::NameLength;

namespace {

// Removes every item of the name and appends one new item, which therefore moves to the end of the
// item order. A name not yet in the note is no error. `length` leaves out the type word, which
// QSFItemAppend puts in front.
CoreStatus ReplaceItem(NoteHandle note, uint16_t flags, const char* name, uint16_t type, const void* value,
                       uint32_t length)
{
    if (!name)
        return CORE_ERR_BADARG;
    CoreStatus status = QSFItemDeleteByName(note, name);
    if (status && status != CORE_ERR_NO_ITEM)
        return status;
    return QSFItemAppend(note, flags, name, NameLength(name), type, value, length);
}

}  // namespace

// Several items can share a name, and all of them go. CORE_ERR_NO_ITEM comes back when there was
// none to begin with.
CoreStatus CORE_API QSFItemDeleteByName(NoteHandle note, const char* name)
{
    BLOCKID item;
    CoreStatus status = QSFItemInfo(note, name, NameLength(name), &item, nullptr, nullptr, nullptr);
    if (status)
        return status;
    // The search starts again from the front after each delete, because QSFItemInfoNext needs the
    // previous item to still be in the note.
    do {
        if ((status = QSFItemDelete(item)))
            return status;
    } while (QSFItemInfo(note, name, NameLength(name), &item, nullptr, nullptr, nullptr) == 0);
    return 0;
}

CoreStatus CORE_API QSFItemSetText(NoteHandle note, const char* name, const char* text, uint16_t length)
{
    return QSFItemSetTextSummary(note, name, text, length, TRUE);
}

CoreStatus CORE_API QSFItemSetTextSummary(NoteHandle note, const char* name, const char* text, uint16_t length,
                                          BOOL summary)
{
    // Null text is accepted with length 0 and stores an empty text item, whose value is the
    // two-byte type word alone.
    if (!text && length)
        return CORE_ERR_BADARG;
    return ReplaceItem(note, summary ? ITEM_SUMMARY : 0, name, OMBRA_TYPE_TEXT, text, length);
}

CoreStatus CORE_API QSFItemSetTime(NoteHandle note, const char* name, const TIMEDATE* value)
{
    if (!value)
        return CORE_ERR_BADARG;
    return ReplaceItem(note, ITEM_SUMMARY, name, OMBRA_TYPE_TIME, value, sizeof *value);
}

// Takes ownership of `value`: OSMemFree runs on it whether or not the append succeeds, so the
// caller must not use the handle afterwards.
CoreStatus CORE_API QSFItemAppendByHANDLE(NoteHandle note, uint16_t flags, const char* name, uint16_t nameLength,
                                          MemHandle value, uint32_t length)
{
    const uint8_t* bytes = (const uint8_t*)OSLockObject(value);
    uint32_t size = 0;
    CoreStatus status = CORE_ERR_BADHANDLE;
    if (bytes && OSMemGetSize(value, &size) == 0) {
        // The block starts with its type word and `length` counts it, so a number is passed as 2 +
        // 8 = 10 bytes. The block may be larger than `length`, but not smaller.
        if (length < sizeof(uint16_t) || length > size) {
            status = CORE_ERR_BADARG;
        } else {
            uint16_t type;
            memcpy(&type, bytes, sizeof type);
            status = QSFItemAppend(note, flags, name, nameLength, type, bytes + sizeof type, length - sizeof type);
        }
    }
    if (bytes)
        OSUnlockObject(value);
    OSMemFree(value);
    return status;
}

uint16_t CORE_API QSFItemGetText(NoteHandle note, const char* name, char* buffer, uint16_t size)
{
    if (!buffer || !size)
        return 0;
    // Emptied first, so that a missing item leaves a valid empty string behind.
    buffer[0] = 0;
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    if (QSFItemInfo(note, name, NameLength(name), nullptr, &type, &value, &length))
        return 0;
    // Converts the first item of the name; list entries are joined by ';', so "a" and "b" read
    // "a;b" with a result of 3. Longer text is cut to fit the buffer with its closing zero.
    return QSFItemConvertValueToText(type, value, length, buffer, size, ';');
}

CoreStatus CORE_API QSFDbGenerateOID(DatabaseHandle db, UNIVERSALNOTEID* oid)
{
    // The id pairs the replica id of the database with a fresh unique time, the same two halves
    // that QSFNoteUpdate gives a note without one.
    if (!oid)
        return CORE_ERR_BADARG;
    // Called once per new link of a page: the replica id needs no file read.
    if (CoreStatus status = core::DbReplicaId(db, &oid->file))
        return status;
    oid->note = core::UniqueTimeDate();
    return 0;
}

CoreStatus CORE_API QIFFindDesignNote(DatabaseHandle db, const char* name, uint16_t classMask, NoteId* id)
{
    // The same lookup by "$TITLE" as the design-name search, with this call's
    // own status for a name that no design note has.
    CoreStatus status = DesignLookupNameBE(db, classMask, 0, name, 0xFFFF, 0, id, nullptr);
    return status == CORE_ERR_NO_DESIGN_NOTE ? (CoreStatus)CORE_ERR_NOTE_MISSING : status;
}

// Gathers the entries of all text items of the name in item order: a text item "A" followed by a
// list "B", "C" gives three entries. Other types add nothing. An empty text item adds an empty
// string, so callers test the first entry as well as the list.
std::vector<std::string> core::TextItemEntries(NoteHandle note, const char* name)
{
    std::vector<std::string> entries;
    uint16_t type = 0;
    BLOCKID item, value;
    uint32_t length = 0;
    for (CoreStatus more = QSFItemInfo(note, name, NameLength(name), &item, &type, &value, &length); !more;
         more = QSFItemInfoNext(note, item, name, NameLength(name), &item, &type, &value, &length)) {
        // Locking marks the value block as exposed, so later updates of this open note copy its
        // bytes instead of lending them.
        const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
        if (!bytes)
            continue;
        // `length` includes the type word, hence the two bytes skipped in front of the text.
        if (length >= 2 && type == OMBRA_TYPE_TEXT) {
            entries.emplace_back((const char*)bytes + 2, length - 2);
        } else if (length >= 2 && type == OMBRA_TYPE_TEXT_LIST) {
            uint16_t count = ListGetNumEntries(bytes + 2, FALSE);
            for (uint16_t i = 0; i < count; i++) {
                const char* text;
                uint16_t textLength;
                if (ListGetText(bytes + 2, FALSE, i, &text, &textLength) == 0)
                    entries.emplace_back(text, textLength);
            }
        }
        OSUnlockBlock(value);
    }
    return entries;
}
