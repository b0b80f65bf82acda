// Files in notes: attached files ("$FILE" object items) and the file objects
// that hold OLE storage, both an attached-file record, a name and the bytes.
#include "corelib.h"
#include "internal.h"

#include <cstring>
#include <vector>

namespace core {

// Moves whole files between disk and note items. Attaching reads a file into memory, then builds
// one value from a fixed record, the stored name and the bytes, and appends it to the note as an
// object item. Extracting locks such a value, checks its lengths against the space it really has
// and writes the bytes to a new file. The append and parse functions must agree on that layout,
// since each works out the positions of name and data by itself.
CoreStatus ReadFileBytes(const char* path, std::vector<uint8_t>& bytes)
{
    FileHandle file = 0;
    if (CoreStatus status = OSFileOpen(path, 0, &file))
        return status;
    uint32_t size = 0;
    CoreStatus status = OSFileSize(file, &size);
    if (!status) {
        bytes.resize(size);
        uint32_t read = 0;
        // An empty file skips the read, as there is no buffer to read into; the sizes then match
        // at 0.
        status = size ? OSFileRead(file, bytes.data(), size, &read) : 0;
        // A short read counts as a failure, so a file cut short is not attached as if it were
        // complete.
        if (!status && read != size)
            status = CORE_ERR_FILE_OPEN;
    }
    OSFileClose(file);
    return status;
}

CoreStatus WriteFileBytes(const char* path, const void* data, uint32_t length)
{
    FileHandle file = 0;
    if (CoreStatus status = OSFileCreate(path, 1, &file))
        return status;
    CoreStatus status = OSFileWrite(file, data, length);
    // Closed before the delete below, so that our own handle does not stand in its way; a failed
    // write leaves no partial file.
    OSFileClose(file);
    if (status)
        OSFileDelete(path);
    return status;
}

CoreStatus FileObjectAppend(NoteHandle note, uint16_t flags, const char* itemName, uint16_t itemNameLength,
                            const char* storedName, uint16_t host, uint16_t encoding, const uint8_t* data,
                            size_t size)
{
    size_t nameLength = strlen(storedName);
    // The name length must fit the record's 16-bit field. The size limit is tested by subtraction
    // so that the sum of record, name and data cannot overflow.
    if (nameLength > 0xFFFF || size > 0x7FFFFFFF - sizeof(FILEOBJECT) - nameLength)
        return CORE_ERR_TOOBIG;
    FILEOBJECT record = {};
    record.objectType = OBJECT_FILE;
    record.nameLength = (uint16_t)nameLength;
    record.hostType = host;
    record.compression = encoding;
    record.fileSize = (uint32_t)size;
    OSCurrentTIMEDATE(&record.created);
    record.modified = record.created;
    // The name is stored without a terminating zero: "a.txt" with 10 bytes of data takes the
    // record's size plus 15.
    std::vector<uint8_t> value(sizeof record + nameLength + size);
    memcpy(value.data(), &record, sizeof record);
    memcpy(value.data() + sizeof record, storedName, nameLength);
    if (size)
        memcpy(value.data() + sizeof record + nameLength, data, size);
    return QSFItemAppend(note, flags, itemName, itemNameLength, OMBRA_TYPE_OBJECT, value.data(),
                         (uint32_t)value.size());
}

// Returns pointers into `value`, so they last only as long as it does, and `name` must be read by
// record->nameLength. Either output may be null.
bool FileObjectParse(const uint8_t* value, uint32_t length, FILEOBJECT* record, const uint8_t** name,
                     const uint8_t** data)
{
    if (length < sizeof(FILEOBJECT))
        return false;
    memcpy(record, value, sizeof *record);
    uint32_t room = length - sizeof *record;
    // The name is checked before it is subtracted, so the difference cannot wrap. With room for 20
    // bytes and a name of 5, up to 15 bytes of data are accepted.
    if ((record->objectType & OBJECT_TYPE_MASK) != OBJECT_FILE || record->nameLength > room ||
        record->fileSize > room - record->nameLength)
        return false;
    if (name)
        *name = value + sizeof *record;
    if (data)
        *data = value + sizeof *record + record->nameLength;
    return true;
}

}  // namespace core

CoreStatus CORE_API QSFNoteAttachFile(NoteHandle note, const char* itemName, uint16_t itemNameLength,
                                      const char* path, const char* storedName, uint16_t encoding)
{
    if (!itemName || !path || !*path)
        return CORE_ERR_BADARG;
    std::vector<uint8_t> data;
    if (CoreStatus status = core::ReadFileBytes(path, data))
        return status;
    const char* name = storedName && *storedName ? storedName : path;
    // Without a stored name the part after the last separator is used: "C:\data\a.txt" and
    // "C:a.txt" both give "a.txt".
    if (!storedName || !*storedName)
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/' || *p == ':')
                name = p + 1;
    return core::FileObjectAppend(note, ITEM_SUMMARY, itemName, itemNameLength, name, HOST_MSDOS, encoding,
                                  data.data(), data.size());
}

CoreStatus CORE_API QSFNoteExtractFile(NoteHandle note, BLOCKID item, const char* path, uint32_t)
{
    (void)note;
    if (!path || !*path)
        return CORE_ERR_BADARG;
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    if (CoreStatus status = QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length))
        return status;
    if (type != OMBRA_TYPE_OBJECT || length < 2)
        return CORE_ERR_BADARG;
    const uint8_t* p = (const uint8_t*)OSLockBlock(value, nullptr);
    if (!p)
        return CORE_ERR_BADARG;
    FILEOBJECT record;
    const uint8_t* data = nullptr;
    CoreStatus status = CORE_ERR_BADARG;
    // The value's two-byte type word comes before the record and is skipped. If parsing fails, the
    // initial CORE_ERR_BADARG is returned.
    if (core::FileObjectParse(p + 2, length - 2, &record, nullptr, &data))
        status = core::WriteFileBytes(path, data, record.fileSize);
    // Unlocked only after the write, because `data` points into the block.
    OSUnlockBlock(value);
    return status;
}
