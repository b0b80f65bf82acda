// What the mail store reads and writes in mail notes: numbers and text-list
// entries, attached files ($FILE objects), and a message body rendered as
// plain text or as its rich-text records.
#include "corelib.h"
#include "internal.h"

#include <cstring>
#include <string>
#include <vector>

using core::NameLength;

namespace {

// The value bytes (after the type word) of every item `name` of type `type`, one after another.
CoreStatus ItemValues(NoteHandle note, const char* name, uint16_t type, std::vector<uint8_t>& out, int* found)
{
    // Several items may share one name, as a long rich-text body does, so the walk goes on to the
    // last of them and joins their values without the type words. Items of another type are passed
    // over and not counted in `found`.
    uint16_t length = NameLength(name);
    BLOCKID item, value;
    uint16_t itemType;
    uint32_t valueLength;
    CoreStatus status = QSFItemInfo(note, name, length, &item, &itemType, &value, &valueLength);
    *found = 0;
    while (!status) {
        if (itemType == type) {
            const uint8_t* p = (const uint8_t*)OSLockBlock(value, nullptr);
            if (p && valueLength >= 2)
                out.insert(out.end(), p + 2, p + valueLength);
            OSUnlockBlock(value);
            ++*found;
        }
        status = QSFItemInfoNext(note, item, name, length, &item, &itemType, &value, &valueLength);
    }
    // Running out of items is the normal end of the walk, so a note with no such item succeeds
    // with nothing added.
    return status == CORE_ERR_NO_ITEM ? 0 : status;
}

}  // namespace

extern "C" {

// The old item is deleted first, because appending alone would leave two items of the same name.
// That there was none to delete is no error.
CoreStatus CORE_API QSFItemSetNumber(NoteHandle note, const char* name, const double* value)
{
    if (!name || !value)
        return CORE_ERR_BADARG;
    CoreStatus status = QSFItemDeleteByName(note, name);
    if (status && status != CORE_ERR_NO_ITEM)
        return status;
    return QSFItemAppend(note, ITEM_SUMMARY, name, NameLength(name), OMBRA_TYPE_NUMBER, value, sizeof *value);
}

// Copies one entry into the caller's buffer, cut to fit and terminated, and answers its length.
// "Ann Lee/Acme" in a buffer of 8 gives "Ann Lee" and 7. A missing item, a wrong type or an index
// past the end gives an empty string and 0.
uint16_t CORE_API QSFItemGetTextListEntry(NoteHandle note, const char* name, uint16_t index, char* buffer,
                                          uint16_t size)
{
    if (!buffer || !size)
        return 0;
    *buffer = 0;
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    if (!name || QSFItemInfo(note, name, NameLength(name), nullptr, &type, &value, &length))
        return 0;
    const uint8_t* p = (const uint8_t*)OSLockBlock(value, nullptr);
    uint16_t written = 0;
    if (p && length >= 2) {
        const char* text = nullptr;
        uint16_t textLength = 0;
        // A plain text item counts as a list with one entry, so only index 0 finds it.
        if (type == OMBRA_TYPE_TEXT && index == 0) {
            text = (const char*)p + 2;
            textLength = (uint16_t)(length - 2 > 0xFFFF ? 0xFFFF : length - 2);
        } else if (type == OMBRA_TYPE_TEXT_LIST && ListGetText(p + 2, FALSE, index, &text, &textLength)) {
            text = nullptr;
        }
        if (text) {
            written = textLength < size - 1 ? textLength : (uint16_t)(size - 1);
            memcpy(buffer, text, written);
            buffer[written] = 0;
        }
    }
    OSUnlockBlock(value);
    return written;
}

// Walks all items of the note. One signature item or one item flagged as signed makes the note
// signed; one flagged as sealed makes it sealed. Either result pointer may be null.
CoreStatus CORE_API QSFNoteIsSignedOrSealed(NoteHandle note, BOOL* isSigned, BOOL* isSealed)
{
    BOOL sign = FALSE, seal = FALSE;
    BLOCKID item;
    uint16_t type, flags = 0;
    CoreStatus status = QSFItemInfo(note, nullptr, 0, &item, &type, nullptr, nullptr);
    for (; !status; status = QSFItemInfoNext(note, item, nullptr, 0, &item, &type, nullptr, nullptr)) {
        QSFItemQuery(item, nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr);
        sign = sign || type == OMBRA_TYPE_SIGNATURE || (flags & ITEM_SIGN);
        seal = seal || (flags & ITEM_SEAL);
    }
    // Any end other than running out of items is an error, and the results are then left unset.
    if (status != CORE_ERR_NO_ITEM)
        return status;
    if (isSigned)
        *isSigned = sign;
    if (isSealed)
        *isSealed = seal;
    return 0;
}

// Only the file object record can be read. It is copied as it lies in memory, so `pointer` must
// have a full FILEOBJECT behind it; the stored name and the file's bytes that follow are not
// touched.
CoreStatus CORE_API ODSReadItem(const void* pointer, uint16_t odsType, void* record)
{
    if (!pointer || !record || odsType != ODS_FILEOBJECT)
        return CORE_ERR_BADARG;
    memcpy(record, pointer, sizeof(FILEOBJECT));
    return 0;
}

// Splits at the last separator, which goes into neither part: "C:\mail\ann.txt" gives "C:\mail"
// and "ann.txt", and "C:ann.txt" gives "C" and "ann.txt". Without a separator the directory is
// empty. Each part may have 255 characters, so each buffer needs 256 bytes.
CoreStatus CORE_API OSPathFileName(const char* path, char* directory, char* file)
{
    if (!path)
        return CORE_ERR_BADARG;
    const char* slash = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            slash = p;
    size_t split = slash ? (size_t)(slash - path) : 0;
    const char* name = slash ? slash + 1 : path;
    if (split > 255 || strlen(name) > 255)
        return CORE_ERR_TOOBIG;
    if (directory) {
        memcpy(directory, path, split);
        directory[split] = 0;
    }
    if (file)
        strcpy(file, name);
    return 0;
}

// Renders each rich-text item of the given name, "Body" by default, and writes the joined text to
// a file. The size is set only once the file is written.
CoreStatus CORE_API MailGetMessageBodyText(NoteHandle note, const char* itemName, const char* lineDelim,
                                           uint16_t lineLength, BOOL stripTabs, const char* path, uint32_t* size)
{
    if (!path || !*path)
        return CORE_ERR_BADARG;
    const char* name = itemName && *itemName ? itemName : "Body";
    const char* delim = lineDelim ? lineDelim : "\r\n";
    uint16_t nameLength = NameLength(name);
    std::string text;
    int found = 0;
    BLOCKID item, value;
    uint16_t type;
    uint32_t valueLength;
    CoreStatus status = QSFItemInfo(note, name, nameLength, &item, &type, &value, &valueLength);
    for (; !status; status = QSFItemInfoNext(note, item, name, nameLength, &item, &type, &value, &valueLength)) {
        if (type != OMBRA_TYPE_COMPOSITE)
            continue;
        MemHandle rendered = 0;
        uint32_t length = 0;
        if (CoreStatus failed = ConvertItemToText(value, valueLength, delim, lineLength, &rendered, &length, stripTabs))
            return failed;
        // The delimiter goes between items, so none stands before the first or after the last.
        if (found++)
            text += delim;
        text.append((const char*)OSLockObject(rendered), length);
        OSUnlockObject(rendered);
        OSMemFree(rendered);
    }
    if (status != CORE_ERR_NO_ITEM)
        return status;
    // With no rich-text item, the body is read as a plain text item instead, up to what this
    // buffer holds.
    if (!found) {
        char plain[0x8000];
        text.assign(plain, QSFItemGetText(note, name, plain, sizeof plain));
    }
    if (CoreStatus failed = core::WriteFileBytes(path, text.data(), (uint32_t)text.size()))
        return failed;
    if (size)
        *size = (uint32_t)text.size();
    return 0;
}

// Writes the rich-text records as they are stored, with the items joined and their type words left
// out. A note with no such item gives an empty file and a size of 0.
CoreStatus CORE_API MailGetMessageBodyComposite(NoteHandle note, const char* itemName, const char* path,
                                                uint32_t* size)
{
    if (!path || !*path)
        return CORE_ERR_BADARG;
    std::vector<uint8_t> records;
    int found = 0;
    if (CoreStatus status = ItemValues(note, itemName && *itemName ? itemName : "Body", OMBRA_TYPE_COMPOSITE,
                                       records, &found))
        return status;
    if (CoreStatus status = core::WriteFileBytes(path, records.data(), (uint32_t)records.size()))
        return status;
    if (size)
        *size = (uint32_t)records.size();
    return 0;
}

}  // extern "C"
