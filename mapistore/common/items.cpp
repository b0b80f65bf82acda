// The item list of an open message and the reading of one item into a
// buffer or a file.
#include "existing.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "text.h"
#include "trace.h"

namespace {

// Builds the numbered item list of an open message and delivers single items from it to a buffer
// or a file. BuildItemList puts the rich-text body first, then the attached files, then every item
// whose type is in this table, so that an item's number is its list index plus QMC_FIRST_ITEM.
// GetMessageItem looks a number up and hands the entry to one of three readers by its kind; each
// reader checks the format arguments for itself. Entries hold the note's item and value ids rather
// than data, so the list is valid only while those items stay in the note.
const struct {
    uint16_t type;
    const char *name;
} kTypeNames[] = {
    {1, "OMBRA_TYPE_COMPOSITE"},       {2, "OMBRA_TYPE_COLLATION"},     {3, "OMBRA_TYPE_OBJECT"},
    {4, "OMBRA_TYPE_NOTEREF_LIST"},    {5, "OMBRA_TYPE_VIEW_FORMAT"},   {6, "OMBRA_TYPE_ICON"},
    {7, "OMBRA_TYPE_NOTELINK_LIST"},   {8, "OMBRA_TYPE_SIGNATURE"},     {9, "OMBRA_TYPE_SEAL"},
    {10, "OMBRA_TYPE_SEALDATA"},       {11, "OMBRA_TYPE_SEAL_LIST"},    {12, "OMBRA_TYPE_HIGHLIGHTS"},
    {0x300, "OMBRA_TYPE_NUMBER"},      {0x301, "OMBRA_TYPE_NUMBER_RANGE"}, {0x400, "OMBRA_TYPE_TIME"},
    {0x401, "OMBRA_TYPE_TIME_RANGE"},  {0x500, "OMBRA_TYPE_TEXT"},      {0x501, "OMBRA_TYPE_TEXT_LIST"},
    {0x600, "OMBRA_TYPE_FORMULA"},     {0x601, "OMBRA_TYPE_EXPRESSION"}, {0x700, "OMBRA_TYPE_USERID"},
};

const size_t kFileRecordStart = 2 + sizeof(FILEOBJECT);  // the type word, then the record

// The table belongs to the session, two levels above the message; 0 when a parent on the way is
// missing.
MemHandle TableOf(MACB *message)
{
    MCCB *container = (MCCB *)message->head.parentPtr;
    SCB *session = container ? (SCB *)container->head.parentPtr : nullptr;
    return session ? session->charSetTable : 0;
}

// Walks the items of `name` (null: every item), calling `take` for each; 0
// at the end of the walk, else the core status or the routine's.
template <class Take>
StatusWord Walk(NoteHandle note, const char *name, Take take)
{
    uint16_t length = name ? (uint16_t)strlen(name) : 0;
    BLOCKID item, value;
    uint16_t type;
    uint32_t valueLength;
    CoreStatus core = QSFItemInfo(note, name, length, &item, &type, &value, &valueLength);
    while (!core) {
        // The first status other than 0 ends the walk and goes back unchanged, so a routine can
        // use it to report its own failure.
        if (StatusWord status = take(item, type, value, valueLength))
            return status;
        // The current item's id is the cursor for the next step, so `take` must leave that item in
        // the note.
        core = QSFItemInfoNext(note, item, name, length, &item, &type, &value, &valueLength);
    }
    // Running out of items is the normal end, also when no item matched at all; other core errors
    // are reported.
    return core == CORE_ERR_NO_ITEM ? (StatusWord)QMC_OK : QMC_STATUS(QMC_ERR_GENERAL, core);
}

// The attached file's entry; 0, or 1 with the core error when the value is
// not a whole file record with its name.
StatusWord AttachmentEntry(MACB *message, BLOCKID item, BLOCKID value, uint32_t valueLength, qmcItemEntry *entry)
{
    const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, nullptr);
    if (!bytes)
        return QMC_STATUS(QMC_ERR_GENERAL, CORE_ERR_BADARG);
    FILEOBJECT record;
    // The status starts as a failure, so a value that fails one of the checks below needs no
    // branch of its own.
    StatusWord status = QMC_STATUS(QMC_ERR_GENERAL, CORE_ERR_BADARG);
    // The stored name must lie within the value.
    if (valueLength >= kFileRecordStart && ODSReadItem(bytes + 2, ODS_FILEOBJECT, &record) == 0 &&
        record.nameLength <= valueLength - kFileRecordStart && record.nameLength < 512) {
        // The stored name has no terminator of its own. The limit of 511 characters leaves the
        // last byte for the one added here.
        char stored[512], directory[256] = "", file[256] = "";
        memcpy(stored, bytes + kFileRecordStart, record.nameLength);
        stored[record.nameLength] = 0;
        // The stored name may carry a directory. It is split here into the entry's path and name,
        // which qmcStoredFileName joins again.
        CoreStatus core = OSPathFileName(stored, directory, file);
        if (core) {
            status = QMC_STATUS(QMC_ERR_GENERAL, core);
        } else {
            MemHandle table = TableOf(message);
            entry->desc.kind = QMC_ITEM_ATTACHMENT;
            entry->desc.size = record.fileSize;
            qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, file, QMC_WHOLE_TEXT, entry->desc.name,
                          sizeof entry->desc.name);
            qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, directory, QMC_WHOLE_TEXT, entry->desc.path,
                          sizeof entry->desc.path);
            entry->item = item;
            entry->value = value;
            status = QMC_OK;
        }
    }
    OSUnlockBlock(value);
    return status;
}

StatusWord TempFile(char *path, uint16_t size)
{
    CoreStatus core = OSCreateTempFile("~QMC", path, size);
    return core ? QMC_STATUS(QMC_ERR_GENERAL, core) : (StatusWord)QMC_OK;
}

// A path of the caller's (native set) in the product set; 5 when it does not fit.
StatusWord ImportPath(MACB *message, const char *path, char *out, uint16_t size)
{
    if (!path || strlen(path) >= size)
        return QMC_ERR_INVALID_PARAMETER;
    // The length is tested before and after the copy because translation can change it.
    qmcStringCopy(TableOf(message), QMC_COPY_IMPORT | QMC_COPY_NAME_TERMINATED | QMC_COPY_TERMINATE, path,
                  QMC_WHOLE_TEXT, out, size);
    // A result that fills the buffer may have been cut, so it is refused too: with a size of 100,
    // 98 characters pass and 99 do not.
    return strlen(out) + 1 >= size ? QMC_ERR_INVALID_PARAMETER : QMC_OK;
}

// Copies a whole file into a buffer of the descriptor's capacity.
StatusWord FileToBuffer(const char *path, qmcBuffFileDesc *data)
{
    FileHandle file = 0;
    CoreStatus core = OSFileOpen(path, 0, &file);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    uint32_t size = 0;
    StatusWord status = QMC_OK;
    // `data->size` is the capacity on entry and the file's length on success. The comparison comes
    // before the first read, so a buffer that is too small is left untouched.
    if ((core = OSFileSize(file, &size)) != 0)
        status = QMC_STATUS(QMC_ERR_GENERAL, core);
    else if (size > data->size)
        status = QMC_ERR_BUFFER_TOO_SMALL;
    for (uint32_t done = 0; !status && done < size;) {
        uint32_t piece = size - done < 32767 ? size - done : 32767, read = 0;
        core = OSFileRead(file, data->buffer + done, piece, &read);
        // Reading nothing before the known size is reached is a failure; without this test the
        // loop would not end.
        if (core || read == 0)
            status = QMC_STATUS(QMC_ERR_READ_FAILED, core);
        done += read;
    }
    OSFileClose(file);
    if (!status)
        data->size = size;
    return status;
}

}  // namespace

// Null for a type outside the table, which BuildItemList takes as the sign to leave the item out.
const char *qmcItemTypeName(uint16_t type)
{
    for (const auto &entry : kTypeNames)
        if (entry.type == type)
            return entry.name;
    return nullptr;
}

BOOL qmcFindItem(MACB *message, uint32_t number, qmcItemEntry *entry)
{
    // The range test must come first: a smaller number would wrap in the unsigned subtraction and
    // become a huge index.
    return number >= QMC_FIRST_ITEM && qmcListReturn(&message->items, number - QMC_FIRST_ITEM, entry);
}

StatusWord qmcRichTextSize(NoteHandle note, const char *name, uint32_t *size, BOOL *found)
{
    *size = 0;
    if (found)
        *found = FALSE;
    // One body can be spread over several items of the same name, so their lengths are summed
    // without the type words: values of 1002 and 502 bytes give 1500. `found` tells an empty
    // rich-text body from none at all.
    return Walk(note, name, [&](BLOCKID, uint16_t type, BLOCKID, uint32_t length) -> StatusWord {
        if (type != OMBRA_TYPE_COMPOSITE)
            return QMC_OK;
        if (found)
            *found = TRUE;
        // The records' bytes, as the body's rich-text file holds them.
        *size += length >= 2 ? length - 2 : 0;
        return QMC_OK;
    });
}

StatusWord BuildItemList(MACB *message)
{
    qmcTrace("BuildItemList\n");
    StatusWord status = qmcListInit(&message->items, 10, sizeof(qmcItemEntry));
    if (status)
        return status;
    MemHandle table = TableOf(message);
    qmcItemEntry body = {};
    BOOL hasBody = FALSE;
    // Only rich text counts as the body here. A "Body" item of plain text gets no body entry and
    // appears just among the application items below.
    status = qmcRichTextSize(message->note, "Body", &body.desc.size, &hasBody);
    if (!status && hasBody) {
        body.desc.kind = QMC_ITEM_BODY;
        qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_NAME_TERMINATED | QMC_COPY_TERMINATE, "VIM_RTF",
                      QMC_WHOLE_TEXT, body.desc.format, sizeof body.desc.format);
        body.desc.number = QMC_FIRST_ITEM;
        status = qmcListInsert(&message->items, &body);
    }
    // One damaged file record ends the walk and fails the whole list, so callers never see a list
    // with attachments silently left out.
    if (!status)
        status = Walk(message->note, "$FILE", [&](BLOCKID item, uint16_t type, BLOCKID value, uint32_t length) {
            if (type != OMBRA_TYPE_OBJECT)
                return (StatusWord)QMC_OK;
            qmcItemEntry entry = {};
            StatusWord taken = AttachmentEntry(message, item, value, length, &entry);
            if (taken)
                return taken;
            // The total before the insertion is the new entry's index. After a body the first
            // attachment gets QMC_FIRST_ITEM + 1, without one QMC_FIRST_ITEM.
            entry.desc.number = QMC_FIRST_ITEM + message->items.total;
            return qmcListInsert(&message->items, &entry);
        });
    // The walk without a name meets the "Body" and "$FILE" items again, so they are listed a
    // second time as application items, through which their raw values can be read.
    if (!status)
        status = Walk(message->note, nullptr, [&](BLOCKID item, uint16_t type, BLOCKID value, uint32_t length) {
            const char *typeName = qmcItemTypeName(type);
            if (!typeName)
                return (StatusWord)QMC_OK;
            qmcItemEntry entry = {};
            entry.desc.kind = QMC_ITEM_APPLICATION;
            entry.desc.number = QMC_FIRST_ITEM + message->items.total;
            entry.desc.size = length >= 2 ? length - 2 : 0;
            // For an application item the format field carries the name of its type, while the
            // name field gets the item's own name.
            qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_NAME_TERMINATED | QMC_COPY_TERMINATE, typeName,
                          QMC_WHOLE_TEXT, entry.desc.format, sizeof entry.desc.format);
            uint16_t nameLength = 0;
            QSFItemQuery(item, entry.desc.name, 255, &nameLength, nullptr, nullptr, nullptr, nullptr);
            entry.item = item;
            entry.value = value;
            return qmcListInsert(&message->items, &entry);
        });
    // A list built halfway is closed here, so after a failure the caller has none to close.
    if (status)
        qmcListClose(&message->items, nullptr);
    return status;
}

StatusWord GetMessageItem(MemHandle handle, uint32_t number, uint32_t reference, const char *format,
                          uint32_t formatCode, qmcBuffFileDesc *data)
{
    if ((!number && !reference) || !data || !qmcCheckBuffFileDesc(data))
        return QMC_ERR_INVALID_PARAMETER;
    MACB *message = nullptr;
    StatusWord status = qmcLockMACB(handle, &message);
    if (status)
        return status;
    qmcItemEntry entry;
    if (!qmcFindItem(message, number, &entry)) {
        status = QMC_ERR_INVALID_PARAMETER;
    } else if (entry.desc.kind == QMC_ITEM_APPLICATION) {
        // An application item is handed over as stored, an attachment is extracted, and what
        // remains is the body, since BuildItemList creates just these three kinds.
        status = GetAppDefinedItem(message, &entry, format, formatCode, data);
    } else if (entry.desc.kind == QMC_ITEM_ATTACHMENT) {
        status = GetAttachmentItem(message, &entry, format, formatCode, data);
    } else {
        status = GetNotePartItem(message, &entry, format, formatCode, data);
    }
    qmcUnlockMACB(message);
    return status;
}

CoreStatus qmcMessageBodyText(NoteHandle note, std::string *text)
{
    int found = 0;
    BLOCKID item, value;
    uint16_t type;
    uint32_t valueLength;
    CoreStatus status = QSFItemInfo(note, "Body", 4, &item, &type, &value, &valueLength);
    // The step to the next item stands in the loop head so that `continue` on an item of another
    // type still advances.
    for (; !status; status = QSFItemInfoNext(note, item, "Body", 4, &item, &type, &value, &valueLength)) {
        if (type != OMBRA_TYPE_COMPOSITE)
            continue;
        MemHandle rendered = 0;
        uint32_t length = 0;
        // A failure returns at once; the text of the items before it has already been appended to
        // `text`.
        if (CoreStatus failed = ConvertItemToText(value, valueLength, "\r\n", 0xFFFF, &rendered, &length, TRUE))
            return failed;
        // The separator goes between items, not after them: three rich-text items give two line
        // ends.
        if (found++)
            text->append("\r\n");
        text->append((const char *)OSLockObject(rendered), length);
        OSUnlockObject(rendered);
        OSMemFree(rendered);
    }
    if (status != CORE_ERR_NO_ITEM)
        return status;
    // Plain text is read only when no rich-text item was found, so the two forms are never mixed.
    // It is limited by the buffer of 0x8000 bytes.
    if (!found) {
        std::vector<char> plain(0x8000);
        text->append(plain.data(), QSFItemGetText(note, "Body", plain.data(), (uint16_t)plain.size()));
    }
    return 0;
}

StatusWord GetNotePartItem(MACB *message, const qmcItemEntry *, const char *format, uint32_t formatCode,
                           qmcBuffFileDesc *data)
{
    // Body formats are chosen by name alone; a format code is refused, as it applies to
    // attachments.
    if (formatCode || !format)
        return QMC_ERR_INVALID_PARAMETER;
    char path[MAX_PATH] = "";
    // The body is always rendered into a file. For a caller's buffer that is a temporary one,
    // copied and deleted at the end; otherwise it is the caller's own path.
    StatusWord status = data->buffer ? TempFile(path, 100) : ImportPath(message, data->file, path, 100);
    if (status)
        return status;
    uint32_t size = 0;
    CoreStatus core;
    // Both text formats go through the same routine and differ only in the number passed, 80 or
    // 0xFFFF.
    if (!strcmp(format, "VIM_TEXT")) {
        core = MailGetMessageBodyText(message->note, nullptr, "\r\n", 80, TRUE, path, &size);
    } else if (!strcmp(format, "QMC_UNWRAPPED_TEXT")) {
        core = MailGetMessageBodyText(message->note, nullptr, "\r\n", 0xFFFF, TRUE, path, &size);
    } else if (!strcmp(format, "VIM_RTF")) {
        core = qmcMailGetMessageBodyRTF(message->note, path, &size);
    } else {
        OSFileDelete(path);
        return QMC_ERR_NO_CONVERSION;
    }
    if (core) {
        // No partial output stays behind, whether the path is temporary or the caller's.
        OSFileDelete(path);
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    // With a file of the caller's the output is already in place, and only its size remains to be
    // reported.
    if (!data->buffer) {
        data->size = size;
        return QMC_OK;
    }
    status = FileToBuffer(path, data);
    OSFileDelete(path);
    return status;
}

StatusWord GetAttachmentItem(MACB *message, const qmcItemEntry *entry, const char *, uint32_t formatCode,
                             qmcBuffFileDesc *data)
{
    // Attachments are delivered to a file and selected by format code, the reverse of the body's
    // rule; the format name is not looked at.
    if (formatCode != QMC_ATTACHMENT_FORMAT || data->buffer || !data->file)
        return QMC_ERR_INVALID_PARAMETER;
    char path[MAX_PATH] = "";
    if (StatusWord status = ImportPath(message, data->file, path, 100))
        return status;
    // The item id picks the attachment, so two files with the same name are still told apart.
    CoreStatus core = QSFNoteExtractFile(message->note, entry->item, path, 0);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    // The size reported is that of the file just written, not the one in the list entry. If it
    // cannot be found, the file is removed again.
    if ((core = qmcGetFileSize(path, &data->size)) != 0) {
        OSFileDelete(path);
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    return QMC_OK;
}

StatusWord GetAppDefinedItem(MACB *, const qmcItemEntry *entry, const char *format, uint32_t formatCode,
                             qmcBuffFileDesc *data)
{
    // The value is given out unconverted, so asking for a format is an error; a null and an empty
    // format both mean none.
    if ((format && *format) || formatCode)
        return QMC_ERR_INVALID_PARAMETER;
    uint32_t blockSize = 0;
    const uint8_t *bytes = (const uint8_t *)OSLockBlock(entry->value, &blockSize);
    // The block must hold the type word and the whole value. The 64-bit sum cannot wrap for a very
    // large size.
    if (!bytes || blockSize < 2 + (uint64_t)entry->desc.size) {
        OSUnlockBlock(entry->value);
        return QMC_STATUS(QMC_ERR_GENERAL, CORE_ERR_BADARG);
    }
    StatusWord status = QMC_OK;
    if (!data->buffer) {
        FileHandle file = 0;
        CoreStatus core = OSFileCreate(data->file, 1, &file);
        if (core) {
            status = QMC_STATUS(QMC_ERR_GENERAL, core);
        } else {
            core = OSFileWrite(file, bytes + 2, entry->desc.size);
            OSFileClose(file);
            // A file written only in part is deleted, so that it cannot be taken for the item.
            if (core) {
                OSFileDelete(data->file);
                status = QMC_STATUS(QMC_ERR_WRITE_FAILED, core);
            }
        }
    } else if (data->size < entry->desc.size) {
        // Nothing is copied when the buffer is too small, and `data->size` still holds the
        // capacity the caller gave.
        status = QMC_ERR_BUFFER_TOO_SMALL;
    } else {
        memcpy(data->buffer, bytes + 2, entry->desc.size);
    }
    if (!status)
        data->size = entry->desc.size;
    OSUnlockBlock(entry->value);
    return status;
}
