// Bodies and items written into messages being composed; item listing.
#include "itemwrite.h"

#include <string.h>

#include <string>
#include <vector>

#include "headers.h"
#include "rtf.h"
#include "text.h"
#include "utilities.h"

namespace {

// Writes bodies and typed items into messages being composed, lists the items of open messages,
// and replaces the body or the files of a message. SetMessageItem chooses the writer by kind and
// format; the body writers add to the rich-text context in `message->body`, while typed items go
// straight to the note. qmcReplaceMessageBody uses the same writers on a scratch message and then
// carries its body items over. The item list of an open message holds ids of the note's items, so
// the routines that change those items close the list and build it again.
const uint32_t kFont = 0x0A000001;
const uint32_t kFromBuffer = 0x0A;  // paragraphs at each line end

// Wraps a core error as a general error that keeps the core code; 0 becomes QMC_OK.
StatusWord Core(CoreStatus core)
{
    return core ? QMC_STATUS(QMC_ERR_GENERAL, core) : (StatusWord)QMC_OK;
}

// A path of the caller's in the product set; 5 when it does not fit 100 bytes.
StatusWord ImportPath(MCB *message, const char *path, char *out)
{
    if (!path || strlen(path) >= 100)
        return QMC_ERR_INVALID_PARAMETER;
    SCB *session = (SCB *)message->head.parentPtr;
    qmcStringCopy(session->charSetTable, QMC_COPY_IMPORT | QMC_COPY_NAME_TERMINATED | QMC_COPY_TERMINATE, path,
                  QMC_WHOLE_TEXT, out, 100);
    // A result of 99 characters may have been cut by the copy, so 98 is the longest path accepted.
    return strlen(out) >= 99 ? QMC_ERR_INVALID_PARAMETER : QMC_OK;
}

CoreStatus ReadWhole(const char *path, std::string &text)
{
    FileHandle file = 0;
    CoreStatus core = OSFileOpen(path, 0, &file);
    if (core)
        return core;
    uint32_t size = 0;
    core = OSFileSize(file, &size);
    text.resize(size);
    uint32_t read = 0;
    // An empty file is not an error: the read is skipped and the text stays empty.
    if (!core && size)
        core = OSFileRead(file, &text[0], size, &read);
    OSFileClose(file);
    return core;
}

}  // namespace

StatusWord SetMailNotePartTEXT(MCB *message, const qmcBuffFileDesc *data, BOOL newMessage)
{
    // Without a rich-text context nothing can be written. The status depends on the caller: a
    // general error with `newMessage`, an invalid handle without it.
    if (!message->body && newMessage)
        return QMC_ERR_GENERAL;
    if (!message->body)
        return QMC_ERR_INVALID_HANDLE;
    SCB *session = (SCB *)message->head.parentPtr;
    std::string text;
    if (data->buffer) {
        text.assign(data->buffer, data->size);
    } else {
        char path[100];
        if (StatusWord status = ImportPath(message, data->file, path))
            return status;
        if (CoreStatus core = ReadWhole(path, text))
            return Core(core);
    }
    // Text from the caller is in its native set.
    std::vector<char> product(text.size() * 6 + 1);
    uint32_t length = (uint32_t)text.size();
    const char *source = text.data();
    // Translation gets six bytes of room for each input byte, and the lengths must fit 16 bits:
    // the longest text admitted, 10,921 bytes, needs 65,527.
    if (session->charSetTable && !text.empty() && text.size() < 0x2AAA) {
        // The copy is not terminated, because the returned length, not a NUL, marks the end for
        // CompoundTextAddText.
        length = qmcStringCopy(session->charSetTable, QMC_COPY_IMPORT, text.data(), (uint16_t)text.size(),
                               product.data(), (uint16_t)product.size());
        source = product.data();
    }
    CoreStatus core =
        CompoundTextAddText(message->body, message->bodyStyle, kFont, source, length, "\r\n", kFromBuffer, nullptr);
    // The mark is set only once text has gone in, so a failed write does not pass for a body.
    if (!core)
        message->bodyWritten = 1;
    return Core(core);
}

StatusWord SetMailNotePartRTF(MCB *message, const qmcBuffFileDesc *data, BOOL newMessage)
{
    if (!message->body && newMessage)
        return QMC_ERR_GENERAL;
    if (!message->body)
        return QMC_ERR_INVALID_HANDLE;
    CoreStatus core;
    // Rich text is handed on without translation through the session's table; only a file's path
    // is translated.
    if (data->buffer) {
        core = AddRTFBuff(message->body, data->buffer, data->size);
    } else {
        char path[100];
        if (StatusWord status = ImportPath(message, data->file, path))
            return status;
        core = AddRTFFile(message->body, path);
    }
    if (!core)
        message->bodyWritten = 1;
    return Core(core);
}

StatusWord SetItem(MCB *message, const char *type, const char *itemName, const qmcBuffFileDesc *data)
{
    // Typed items are taken from a buffer only; a descriptor that names a file is refused.
    if (!type || !*type || !itemName || !*itemName || !data->buffer)
        return QMC_ERR_INVALID_PARAMETER;
    SCB *session = (SCB *)message->head.parentPtr;
    // The length is held to 0xFFFE because 0xFFFF would mean NUL-terminated text, and the caller's
    // buffer need not have a terminator. Longer text is cut.
    if (!strcmp(type, "OMBRA_TYPE_TEXT"))
        return Core(qmcAddQSFTextItem(session->charSetTable, message->note, ITEM_SUMMARY, itemName, QMC_WHOLE_TEXT,
                                      data->buffer, (uint16_t)(data->size > 0xFFFE ? 0xFFFE : data->size)));
    if (!strcmp(type, "OMBRA_TYPE_NUMBER")) {
        if (data->size != sizeof(double))
            return QMC_ERR_INVALID_PARAMETER;
        double number;
        // Copying the bytes avoids reading a double through a pointer that may not be aligned for
        // it.
        memcpy(&number, data->buffer, sizeof number);
        return Core(QSFItemSetNumber(message->note, itemName, &number));
    }
    if (!strcmp(type, "OMBRA_TYPE_TIME")) {
        TIME t;
        // The size is tested first, so the conversion never reads past a short buffer; a date it
        // cannot convert is refused as well.
        if (data->size != sizeof(qmcDate) || !qmcConvertQMCDate((const qmcDate *)data->buffer, &t))
            return QMC_ERR_INVALID_PARAMETER;
        return Core(QSFItemSetTime(message->note, itemName, &t.GM));
    }
    return QMC_ERR_UNSUPPORTED_TYPE;
}

StatusWord SetMessageItem(MemHandle handle, uint32_t kind, const char *format, uint32_t formatCode,
                          const char *itemName, const qmcBuffFileDesc *data, BOOL newMessage)
{
    if (!data || !qmcCheckBuffFileDesc(data))
        return QMC_ERR_INVALID_PARAMETER;
    MCB *message = nullptr;
    StatusWord status = qmcLockMCB(handle, &message);
    if (status)
        return status;
    // For an application item `format` carries the type's name, such as "OMBRA_TYPE_TEXT", and for
    // a body the text format. `itemName` matters only to the former.
    if (kind == QMC_ITEM_APPLICATION) {
        status = SetItem(message, format, itemName, data);
    } else if (kind != QMC_ITEM_BODY || formatCode || !format) {
        status = QMC_ERR_INVALID_PARAMETER;
    } else if (!strcmp(format, "VIM_TEXT") || !strcmp(format, "QMC_UNWRAPPED_TEXT")) {
        status = SetMailNotePartTEXT(message, data, newMessage);
    } else if (!strcmp(format, "VIM_RTF")) {
        status = SetMailNotePartRTF(message, data, newMessage);
    } else {
        status = QMC_ERR_UNSUPPORTED_TYPE;
    }
    qmcUnlockMCB(message);
    return status;
}

StatusWord EnumerateMessageItems(MemHandle handle, uint32_t *position, int32_t direction, uint32_t *count,
                                 qmcItemDesc *descriptions, uint32_t selector, const uint32_t *kind, BOOL *more)
{
    if (!position || !count || !*count || !descriptions || !more ||
        (selector != QMC_SELECT_ALL_ITEMS && selector != QMC_SELECT_ITEM_KIND) ||
        (selector == QMC_SELECT_ITEM_KIND && !kind) || (direction != 1 && direction != -1))
        return QMC_ERR_INVALID_PARAMETER;
    MACB *message = nullptr;
    StatusWord status = qmcLockMACB(handle, &message);
    if (status)
        return status;
    int32_t total = (int32_t)message->items.total;
    // Position 0 starts at the end from which the direction leads; any other value is the 1-based
    // place of the last entry visited. With 5 items and position 2, direction 1 goes on at index 2
    // and direction -1 at index 0.
    int32_t index = *position == 0 ? (direction > 0 ? 0 : total - 1) : (int32_t)*position - 1 + direction;
    uint32_t found = 0;
    // An empty list is a success with nothing found, and has to be handled before the range test,
    // which would reject any index.
    if (total == 0) {
        *count = 0;
        *more = FALSE;
        qmcUnlockMACB(message);
        return QMC_OK;
    }
    // Going on after the last entry is an error, so callers should stop when `more` is false.
    if (index < 0 || index >= total) {
        qmcUnlockMACB(message);
        return QMC_ERR_INVALID_PARAMETER;
    }
    for (; index >= 0 && index < total; index += direction) {
        qmcItemEntry entry;
        qmcListReturn(&message->items, (uint32_t)index, &entry);
        if (selector == QMC_SELECT_ALL_ITEMS || entry.desc.kind == *kind)
            descriptions[found++] = entry.desc;
        // Stopping before the step leaves `index` on the last entry taken, which is what the
        // position records. It also keeps the writes within the caller's array.
        if (found == *count)
            break;
    }
    // `more` says that entries remain, not that they are of the kind asked for: a further call
    // with a kind filter can succeed and return a count of 0.
    if (index < 0 || index >= total)
        index -= direction;  // the walk took the last entry
    *count = found;
    *position = (uint32_t)index + 1;
    *more = direction > 0 ? index < total - 1 : index > 0;
    qmcUnlockMACB(message);
    return QMC_OK;
}

namespace {

// Moves the "Body" items of `from` into `to` in place of its own; the old
// items go only once all the new ones are in.
CoreStatus MoveBody(NoteHandle from, NoteHandle to)
{
    std::vector<BLOCKID> old;
    BLOCKID item;
    // The old ids are collected before anything is appended. Afterwards old and new items share
    // the name "Body", and a walk could no longer tell which ones to delete.
    for (CoreStatus more = QSFItemInfo(to, "Body", 4, &item, nullptr, nullptr, nullptr); !more;
         more = QSFItemInfoNext(to, item, "Body", 4, &item, nullptr, nullptr, nullptr))
        old.push_back(item);
    CoreStatus core = 0;
    // `more` ends the walk and `core` holds a failed copy; kept apart, the normal end of the items
    // is not mistaken for an error.
    for (CoreStatus more = QSFItemInfo(from, "Body", 4, &item, nullptr, nullptr, nullptr); !more && !core;
         more = QSFItemInfoNext(from, item, "Body", 4, &item, nullptr, nullptr, nullptr)) {
        uint16_t flags = 0, nameLength = 0;
        char name[8];
        // The flags are read so that each copy keeps those of its source.
        core = QSFItemQuery(item, name, sizeof name, &nameLength, &flags, nullptr, nullptr, nullptr);
        if (!core)
            core = QSFItemAppendByBLOCKID(to, flags, item, "Body", 4);
    }
    // Leaving before the deletions keeps the old body in the note when a copy failed.
    if (core)
        return core;
    for (BLOCKID gone : old)
        QSFItemDelete(gone);
    return 0;
}

}  // namespace

StatusWord qmcReplaceMessageBody(MemHandle handle, const char *format, const qmcBuffFileDesc *data)
{
    if (!format || !data || (!data->buffer && !data->file))
        return QMC_ERR_INVALID_PARAMETER;
    MACB *message = nullptr;
    StatusWord status = qmcLockMACB(handle, &message);
    if (status)
        return status;
    // The session and note handles are taken while the message is locked. It is then unlocked for
    // the time the scratch message is composed, and locked again to rebuild the list.
    MemHandle session = ((MCCB *)message->head.parentPtr)->head.parent;
    NoteHandle note = message->note;
    qmcUnlockMACB(message);
    MemHandle scratch = 0;
    if ((status = CreateMessage(session, "VIM_MAIL", &scratch)) != 0)
        return status;
    // The new body is written to the scratch message first, so a bad format or an unreadable file
    // leaves the real one unchanged.
    status = SetMessageItem(scratch, QMC_ITEM_BODY, format, 0, nullptr, data, FALSE);
    MCB *composed = nullptr;
    if (qmcLockMCB(scratch, &composed))
        return status ? status : (StatusWord)QMC_ERR_INVALID_HANDLE;
    if (!status) {
        // The context is closed before the scratch note's items are walked, and the field is
        // cleared at once because the handle is no longer usable.
        CoreStatus core = CompoundTextClose(composed->body);
        composed->body = 0;
        status = Core(core ? core : MoveBody(composed->note, note));
    }
    // The scratch message is disposed of on success and on failure alike.
    qmcKillOrCloseNewMessage(composed, scratch, FALSE);
    if (status || (status = qmcLockMACB(handle, &message)) != 0)
        return status;
    // Item numbers can shift here: if the message had no rich-text body before, the new one takes
    // the first number and each attachment moves up by one.
    qmcListClose(&message->items, nullptr);
    status = BuildItemList(message);
    qmcUnlockMACB(message);
    return status;
}

StatusWord qmcReadFileItem(BLOCKID item, std::string *storedName, std::vector<char> *data)
{
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    CoreStatus core = QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    // The value consists of the type word, the file record, the name and then the file's bytes.
    // The length must cover the first two before the record is read.
    if (type != OMBRA_TYPE_OBJECT || length < 2 + sizeof(FILEOBJECT))
        return QMC_ERR_INVALID_PARAMETER;
    const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, nullptr);
    FILEOBJECT record;
    StatusWord status = QMC_ERR_INVALID_PARAMETER;
    if (bytes && ODSReadItem(bytes + 2, ODS_FILEOBJECT, &record) == 0) {
        uint32_t offset = 2 + sizeof record + record.nameLength;
        // The offset is tested first so that `length - offset` cannot wrap. A record with an
        // 8-byte name and 100 bytes of data needs 108 bytes after the record.
        if (offset <= length && record.fileSize <= length - offset) {
            storedName->assign((const char *)bytes + 2 + sizeof record, record.nameLength);
            // A caller that wants just the name passes null for `data`; the extent of the data is
            // checked all the same.
            if (data)
                data->assign((const char *)bytes + offset, (const char *)bytes + offset + record.fileSize);
            status = QMC_OK;
        }
    }
    OSUnlockBlock(value);
    return status;
}

std::string qmcStoredFileName(const qmcItemDesc *desc)
{
    // Path "C:\docs" and name "a.txt" give "C:\docs\a.txt"; with an empty path the name stands
    // alone.
    return desc->path[0] ? std::string(desc->path) + "\\" + desc->name : std::string(desc->name);
}

BLOCKID qmcLastFileItem(NoteHandle note)
{
    // A note without "$FILE" items gives the zero id, whose `pool` of 0 means no item, as in the
    // test of `replaced` below.
    BLOCKID last = {0, 0}, item;
    for (CoreStatus more = QSFItemInfo(note, "$FILE", 5, &item, nullptr, nullptr, nullptr); !more;
         more = QSFItemInfoNext(note, item, "$FILE", 5, &item, nullptr, nullptr, nullptr))
        last = item;
    return last;
}

StatusWord qmcAttachMessageFile(MemHandle handle, const qmcItemDesc *desc, BLOCKID replaced, const void *data,
                                uint32_t size, BLOCKID *item)
{
    if (!desc || !desc->name[0] || !item || (size && !data))
        return QMC_ERR_INVALID_PARAMETER;
    MACB *existing = nullptr;
    MCB *composed = nullptr;
    // The handle may be of an open message or of one being composed. The open kind is tried first,
    // and just one of the two pointers is set from here on.
    StatusWord status = qmcLockMACB(handle, &existing);
    if (status && (status = qmcLockMCB(handle, &composed)) != 0)
        return status;
    NoteHandle note = existing ? existing->note : composed->note;
    std::string stored = qmcStoredFileName(desc);
    char path[MAX_PATH];
    FileHandle file = 0;
    CoreStatus core = OSCreateTempFile("~QMC", path, 100);
    if (!core && (core = OSFileCreate(path, 1, &file)) == 0) {
        // An empty file is allowed: it is created, but no write is made.
        core = size ? OSFileWrite(file, data, size) : 0;
        OSFileClose(file);
    }
    if (!core)
        core = QSFNoteAttachFile(note, "$FILE", 5, path, stored.c_str(), 1);
    OSFileDelete(path);
    if (!core) {
        *item = qmcLastFileItem(note);
        // The old file goes only after the new one is attached, so a failure keeps it. The new
        // item's id is looked up before this, as the last "$FILE" item; a zero `replaced` adds
        // without removing.
        if (replaced.pool)
            QSFItemDelete(replaced);
    }
    if (existing) {
        // Only an open message has its list rebuilt here, and only if the note was changed.
        if (!core) {
            qmcListClose(&existing->items, nullptr);
            status = BuildItemList(existing);
        }
        qmcUnlockMACB(existing);
    } else {
        qmcUnlockMCB(composed);
    }
    // A core error comes before the list's status; without one, a failed rebuild is still reported
    // although the file is attached.
    return core ? QMC_STATUS(119, core) : status;
}
