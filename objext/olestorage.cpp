// OLE objects in documents: creation, rich-text and "$OLEOBJINFO" records,
// registry lookups and wide-string conversion.
#include "olestorage.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char kInfoItem[] = "$OLEOBJINFO";
const uint16_t kInfoItemFlags = 4;
const uint16_t kClassNameSize = 128;   // ProgIDs of at most 127 bytes
const uint16_t kVerbBudget = 256;      // bytes of verb names read per class
const uint16_t kTextVerbKey = 3120;    // core text: the verb key below a class
const uint16_t kTextDefaultVerb = 3127;
const char kWideTable[] = "v_cp1200.cls";  // the product set to code page 1200

// File types with an icon of their own: {extension, class name, icon type}.
struct ExtensionRow {
    // Upper case and at most three letters, because GetExtensionType cuts and upper-cases the
    // file's extension before comparing: "docx" finds the DOC row.
    const char *extension;
    const char *className;
    uint16_t iconType;
};
const ExtensionRow kExtensions[] = {
    {"TXT", "txtfile", 1}, {"RTF", "rtffile", 2}, {"DOC", "", 3},   {"XLS", "", 4},
    {"PPT", "", 5},        {"BMP", "Paint.Picture", 6}, {"WAV", "SoundRec", 8}, {"HTM", "htmlfile", 9},
    {"ZIP", "", 10},       {"PDF", "", 11},
};

// An icon block: one graphic record, a 32 by 32 picture of the type's colour.
std::vector<uint8_t> MakeIcon(uint16_t iconType)
{
    // The products wrap to a byte, which spreads the types over different colours: type 8 gives
    // 296, 728 and 424, stored as 40, 216 and 168.
    const uint8_t r = (uint8_t)(iconType * 37), g = (uint8_t)(iconType * 91), b = (uint8_t)(iconType * 53);
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, r, g, b, 0, 0, 0,
                           0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
    const uint16_t size[2] = {32, 32};
    // The record length counts the header, the two size words and the picture together.
    CDHEADER header = {CDSIG_GRAPHIC, (uint16_t)(sizeof header + sizeof size + sizeof gif)};
    std::vector<uint8_t> block((const uint8_t *)&header, (const uint8_t *)&header + sizeof header);
    block.insert(block.end(), (const uint8_t *)size, (const uint8_t *)size + sizeof size);
    block.insert(block.end(), gif, gif + sizeof gif);
    return block;
}

void Append(std::vector<uint8_t> &block, const void *bytes, size_t length)
{
    block.insert(block.end(), (const uint8_t *)bytes, (const uint8_t *)bytes + length);
}

// A name with its padding byte to an even length.
void AppendPadded(std::vector<uint8_t> &block, const char *text, size_t length)
{
    Append(block, text, length);
    // The pad byte is not part of the length stored in the record: a 5-byte name is recorded as 5
    // and takes 6 bytes.
    if (length & 1)
        block.push_back(0);
}

// Counts a null text as empty, since the container's getters return null for a text that was not
// set.
size_t Length(const char *text)
{
    return text ? strlen(text) : 0;
}

// The file-object name of a stored "$OLEOBJINFO" value (after its type word),
// or null when the record is not whole: its lengths are checked against the
// bytes actually stored.
const char *StoredFileObjectName(const uint8_t *value, uint32_t length, uint16_t *nameLength)
{
    CDOLEOBJINFO info;
    if (length < sizeof info)
        return nullptr;
    // Copied out because the record sits at an arbitrary address inside the item's block and may
    // not be aligned for the structure.
    memcpy(&info, value, sizeof info);
    // The sum is made in 32 bits: three 16-bit lengths could wrap if added in 16.
    if (info.header.signature != CDSIG_OLEOBJINFO || info.header.length > length ||
        (uint32_t)sizeof info + info.fileObjectNameLength + info.descriptionLength + info.fieldNameLength > length)
        return nullptr;
    *nameLength = info.fileObjectNameLength;
    // Points into the caller's block and has no terminator: compare it by nameLength, and before
    // the block is unlocked.
    return (const char *)value + sizeof info;
}

}  // namespace

// Walks the keys of HKEY_CLASSES_ROOT and returns the first whose default value equals the
// description, with case counting. The result is the length of the name, or 0 when there is no
// match or the name does not fit.
uint16_t OleClassFromDescription(const char *description, char *className, uint16_t size)
{
    if (!description || !*description || !className || size == 0)
        return 0;
    className[0] = 0;
    char name[kClassNameSize];
    char value[kClassNameSize];
    for (DWORD index = 0;; ++index) {
        LONG result = RegEnumKeyA(HKEY_CLASSES_ROOT, index, name, sizeof name);
        if (result == ERROR_MORE_DATA)
            continue;  // a name too long to be a class name here; the rest may still match
        if (result != ERROR_SUCCESS)
            return 0;
        // Reset on each round, as RegQueryValueA overwrites it with the size it found. A value
        // longer than the buffer makes the query fail, and the key is skipped.
        LONG valueSize = sizeof value;
        if (RegQueryValueA(HKEY_CLASSES_ROOT, name, value, &valueSize) != ERROR_SUCCESS || valueSize <= 0)
            continue;
        // Registry strings may come without a terminator, so one is set after the data: at index
        // 20 for 20 bytes, at 127 when the buffer is full.
        value[valueSize < (LONG)sizeof value ? valueSize : (LONG)sizeof value - 1] = 0;
        if (strcmp(value, description) != 0)
            continue;
        size_t length = strlen(name);
        if (length >= size)
            return 0;  // a cut name would be another class
        memcpy(className, name, length + 1);
        return (uint16_t)length;
    }
}

// Finds the class by its description, makes a container, gives it a fresh file object name and
// creates the object. On success the caller owns the container and ends it with Destroy; on
// failure *container is null.
CoreStatus CreateNewOLEObject(CNoGuiOLEContainer **container, NoteHandle note, BOOL link, const char *description,
                              const char *objectName, const char *fieldName, const char *source)
{
    if (!container)
        return CORE_ERR_BADARG;
    *container = nullptr;
    // A description above 127 bytes could not match, since the registry values are read into a
    // buffer of 128 with its terminator.
    if (!description || !*description || strlen(description) > kClassNameSize - 1)
        return OLE_ERR_CLASS_NOT_FOUND;
    char className[kClassNameSize];
    if (OleClassFromDescription(description, className, sizeof className) == 0)
        return OLE_ERR_CLASS_NOT_FOUND;

    CNoGuiOLEContainer *made = NoGuiOleNew();
    if (!made)
        return OSLocalGetLastError();
    CoreStatus status = made->Init();
    if (status != 0) {
        made->Destroy();
        return status;
    }
    char fileObjectName[99];
    status = QSFGenExtFileObjName(fileObjectName, sizeof fileObjectName);
    if (status == 0) {
        // Overwrites the first three characters and copies no terminator, so the rest of the
        // generated name stays: "abc12345" becomes "EXT12345".
        memcpy(fileObjectName, "EXT", 3);
        // objectName goes in as the user description, so it is also the host object name that Run
        // passes to the object.
        status = made->InitContext(note, fileObjectName, source, className, description, objectName, fieldName, 2);
    }
    if (status == 0)
        status = made->CreateNew(link);
    if (status != 0) {
        made->Destroy();
        return status;
    }
    *container = made;
    return 0;
}

// Appends one run of records to the rich text (begin record with its two names, icon, end record)
// and then, from OLE version 2 on, writes the "$OLEOBJINFO" item that describes the same object.
CoreStatus SaveOLEObject(CNoGuiOLEContainer *container, HCOMPOUND compound)
{
    if (!container || !container->IsLoaded())
        return CORE_ERR_BADARG;
    // A running object may have changes its storage lacks, so it is saved first; if that fails the
    // rich text is not touched.
    if (container->IsRunning()) {
        CoreStatus status = container->Save();
        if (status != 0)
            return status;
    }
    CLSID classId = container->GetObjClassID();

    const char *fileObjectName = container->fileObjectName();
    const char *className = container->className();
    size_t fileObjectLength = Length(fileObjectName), classLength = Length(className);
    uint16_t flags = container->flags();
    uint16_t recordFlags = OLEREC_EMBEDDED;
    // OLECF_LINK_ALT counts only together with OLECF_LINK; without the latter the object is
    // recorded as embedded.
    if (flags & OLECF_LINK)
        recordFlags = (flags & OLECF_LINK_ALT) ? OLEREC_LINK_ALT : OLEREC_LINK;
    if (flags & OLECF_CONTROL)
        recordFlags |= OLEREC_CONTROL;
    // Includes the pad bytes: names of 13 and 7 bytes add 14 and 8. The total has to fit the
    // 16-bit length in the record header.
    size_t beginLength = sizeof(CDOLEBEGIN) + fileObjectLength + (fileObjectLength & 1) + classLength + (classLength & 1);
    if (beginLength > 0xFFFF)
        return CORE_ERR_TOOBIG;
    CDOLEBEGIN begin = {{CDSIG_OLE_BEGIN, (uint16_t)beginLength}, container->oleVersion(), recordFlags,
                        container->displayFormat(), (uint16_t)fileObjectLength, (uint16_t)classLength, 0};
    std::vector<uint8_t> records;
    records.reserve(512);
    Append(records, &begin, sizeof begin);
    AppendPadded(records, fileObjectName, fileObjectLength);
    AppendPadded(records, className, classLength);

    uint16_t iconType = OLE_ICON_DEFAULT, iconLength = 0;
    // The result can be ignored, because iconType is set to the default when the source is null or
    // its extension unknown.
    GetExtensionType(container->source(), &iconType, nullptr);
    const uint8_t *icon = GetIconCDS(iconType, &iconLength);
    Append(records, icon, iconLength);
    CDOLEEND end = {{CDSIG_OLE_END, sizeof(CDOLEEND)}, 0};
    Append(records, &end, sizeof end);

    CoreStatus status = CompoundTextAddCDRecords(compound, records.data(), (uint32_t)records.size());
    if (status != 0 || container->oleVersion() < 2)
        return status;
    // The class id is passed on as four 32-bit words, copied byte for byte.
    uint32_t words[4];
    memcpy(words, &classId, sizeof words);
    return WriteOLEInfoItem(fileObjectName, container->userDescription(), container->fieldName(), words, flags,
                            container->displayFormat(), container->note(), FALSE);
}

// Replaces the item of one file object. The note may hold several items of this name, so the
// stored file object name picks the one to delete before the new one is appended; deleteOnly stops
// after the deletion.
CoreStatus WriteOLEInfoItem(const char *fileObjectName, const char *description, const char *fieldName,
                            const uint32_t classId[4], uint16_t containerWord, uint16_t displayFormat, NoteHandle note,
                            BOOL deleteOnly)
{
    size_t nameLength = Length(fileObjectName), descriptionLength = Length(description),
           fieldLength = Length(fieldName);
    BLOCKID item, value;
    uint32_t valueLength = 0;
    CoreStatus found = QSFItemInfo(note, kInfoItem, sizeof kInfoItem - 1, &item, nullptr, &value, &valueLength);
    while (found == 0) {
        uint32_t size = 0;
        const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, &size);
        bool same = false;
        if (bytes) {
            // Takes the smaller of the item's length and the block's real size, so that the parser
            // stays inside the block.
            uint32_t length = valueLength < size ? valueLength : size;
            uint16_t storedLength = 0;
            // The value starts with its type word, which is skipped; a value no longer than that
            // word holds no record.
            const char *stored = length > sizeof(uint16_t)
                                     ? StoredFileObjectName(bytes + sizeof(uint16_t), length - sizeof(uint16_t),
                                                            &storedLength)
                                     : nullptr;
            same = stored && storedLength == nameLength && memcmp(stored, fileObjectName, nameLength) == 0;
            OSUnlockBlock(value);
        }
        if (same) {
            CoreStatus status = QSFItemDelete(item);
            if (status != 0)
                return status;
            // The search steps on from the current item, which no longer exists after the
            // deletion, so it ends here.
            break;
        }
        found = QSFItemInfoNext(note, item, kInfoItem, sizeof kInfoItem - 1, &item, nullptr, &value, &valueLength);
    }
    // Running out of items is the normal end of the search. After another error an older record
    // might still be there, and appending would leave two for one object.
    if (found != 0 && found != CORE_ERR_NO_ITEM)
        return found;
    if (deleteOnly)
        return 0;

    size_t total = sizeof(CDOLEOBJINFO) + nameLength + descriptionLength + fieldLength;
    // Rounded up to an even length: texts of 13, 0 and 8 bytes take 22 instead of 21. The vector
    // is zero-filled, so the pad byte is 0.
    total += total & 1;
    if (total > 0xFFFF)
        return CORE_ERR_TOOBIG;
    std::vector<uint8_t> record(total, 0);
    CDOLEOBJINFO info = {};
    info.header = {CDSIG_OLEOBJINFO, (uint16_t)total};
    info.fileObjectNameLength = (uint16_t)nameLength;
    info.descriptionLength = (uint16_t)descriptionLength;
    info.fieldNameLength = (uint16_t)fieldLength;
    memcpy(info.classId, classId, sizeof info.classId);
    info.containerWord = containerWord;
    info.displayFormat = displayFormat;
    uint8_t *at = record.data();
    memcpy(at, &info, sizeof info);
    at += sizeof info;
    // The texts follow the fixed part in the order of their lengths in it. StoredFileObjectName
    // relies on the file object name coming first.
    for (auto &text : {std::make_pair(fileObjectName, nameLength), std::make_pair(description, descriptionLength),
                       std::make_pair(fieldName, fieldLength)}) {
        // A text of length 0 may be a null pointer, which memcpy must not be given.
        if (text.second)
            memcpy(at, text.first, text.second);
        at += text.second;
    }
    return QSFItemAppend(note, kInfoItemFlags, kInfoItem, sizeof kInfoItem - 1, OMBRA_TYPE_COMPOSITE, record.data(),
                         (uint32_t)record.size());
}

// Reads the numbered verb keys of a class from 0 up to the first gap and adds each value to a text
// list. The caller owns the list in *verbs; on failure it is freed here and *verbs stays 0.
CoreStatus GetOLEObjectVerbs(const char *className, MemHandle *verbs, BOOL addDefault)
{
    if (!className || !*className || !verbs)
        return CORE_ERR_BADARG;
    *verbs = 0;
    uint16_t listSize = 0;
    MemHandle list = 0;
    CoreStatus status = ListAllocate(0, 0, FALSE, &list, nullptr, &listSize);
    if (status != 0)
        return status;
    char verbKey[64];
    OSLoadString(nullptr, kTextVerbKey, verbKey, sizeof verbKey);
    char key[MAX_PATH];
    char value[kVerbBudget];
    LONG budget = kVerbBudget;
    uint16_t count = 0;
    // The names share one budget of 256 bytes: values of 7 and 6 bytes leave 249 and then 243. A
    // value larger than what is left fails to read and ends the list.
    for (int n = 0; budget > 1; ++n) {
        if (snprintf(key, sizeof key, "%s%s%d", className, verbKey, n) >= (int)sizeof key)
            break;  // no such key can exist
        LONG size = budget;
        if (RegQueryValueA(HKEY_CLASSES_ROOT, key, value, &size) != ERROR_SUCCESS || size <= 0)
            break;
        size_t length = strnlen(value, (size_t)size);  // registry data need not be terminated
        status = ListAddEntry(list, FALSE, &listSize, count, value, (uint16_t)length);
        if (status != 0) {
            OSMemFree(list);
            return status;
        }
        ++count;
        budget -= size;
    }
    // The default verb is added just when the registry gave none, so it takes entry 0.
    if (count == 0 && addDefault) {
        char text[64];
        uint16_t length = OSLoadString(nullptr, kTextDefaultVerb, text, sizeof text);
        status = ListAddEntry(list, FALSE, &listSize, 0, text, length);
        if (status != 0) {
            OSMemFree(list);
            return status;
        }
    }
    *verbs = list;
    return 0;
}

// *wide must be null or a string from an earlier call: a successful conversion frees it and puts
// the new one in place. An empty text returns 0 and leaves *wide alone, so callers have to expect
// null. `platform` picks the Windows ANSI code page over the product's character set.
CoreStatus ExportOLEString(wchar_t **wide, const char *text, BOOL platform)
{
    if (!wide)
        return CORE_ERR_BADARG;
    if (!text || !*text)
        return 0;
    size_t length = strlen(text);
    // Keeps the byte count below within 32 bits and the length within an int.
    if (length > 0x3FFFFFFF / sizeof(wchar_t))
        return CORE_ERR_TOOBIG;
    // Four bytes for each source byte and for the terminator: "abc" gets 16 bytes, room for 8 wide
    // characters, of which 7 are offered to the conversion and one is kept for the final zero.
    uint32_t bytes = (uint32_t)((length + 1) * 4);
    void *buffer = OSLocalAllocNoStatus(bytes);
    if (!buffer)
        return OSLocalGetLastError();
    int made = 0;
    if (platform) {
        made = MultiByteToWideChar(CP_ACP, 0, text, (int)length, (wchar_t *)buffer, (int)(bytes / sizeof(wchar_t)) - 1);
    } else {
        // The product's character set through its table to code page 1200.
        MemHandle table = 0;
        const void *locked = nullptr;
        // CLSTranslate takes 16-bit sizes, so a longer text is refused and the output size is
        // capped. Its result is in bytes and is divided down to wide characters.
        if (length <= 0xFFFF && CLSRead(kWideTable, &table, 0) == 0 && (locked = OSLockObject(table)) != nullptr)
            made = CLSTranslate(text, (uint16_t)length, (char *)buffer,
                                (uint16_t)(bytes - sizeof(wchar_t) > 0xFFFF ? 0xFFFF : bytes - sizeof(wchar_t)),
                                locked, 0) / (int)sizeof(wchar_t);
        if (locked)
            OSUnlockObject(table);
        if (table)
            OSMemFree(table);
    }
    // A non-empty text that yields no characters counts as a failure; the caller's old string is
    // still untouched here.
    if (made <= 0) {
        OSLocalFree(buffer);
        return OLE_ERR_CONVERSION;
    }
    ((wchar_t *)buffer)[made] = 0;
    if (*wide)
        OSLocalFree(*wide);
    *wide = (wchar_t *)buffer;
    return 0;
}

// Formats 2 and 3 are in the opposite order to Windows, where CF_BITMAP is 2 and CF_METAFILEPICT
// is 3. Icons (9) are drawn as metafiles. Other values pass through as clipboard format numbers.
uint16_t XlateDDEClipFormatToNative(uint16_t displayFormat)
{
    switch (displayFormat) {
    case 1: return CF_TEXT;
    case 2: return CF_METAFILEPICT;
    case 3: return CF_BITMAP;
    case 9: return CF_METAFILEPICT;
    default: return displayFormat;
    }
}

// Sets both outputs to their defaults before looking, so they are usable whatever the result.
// "C:\docs\Report.html" is cut to "HTM" and gives icon type 9; "C:\my.files\readme" has no
// extension and gives FALSE.
BOOL GetExtensionType(const char *source, uint16_t *iconType, const char **className)
{
    if (iconType)
        *iconType = OLE_ICON_DEFAULT;
    if (className)
        *className = "";
    if (!source)
        return FALSE;
    const char *file = source;
    for (const char *p = source; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            file = p + 1;
    const char *dot = strrchr(file, '.');  // the file type's dot, not one of a folder's name
    if (!dot || !dot[1])
        return FALSE;
    char extension[4];
    uint16_t length = (uint16_t)strnlen(dot + 1, 3);
    OSTranslate(OS_TRANSLATE_UPPER, dot + 1, length, extension, sizeof extension);
    // The translation is given just the letters, without a terminator, so it is added here; with
    // at most three letters it fits the fourth byte.
    extension[length] = 0;
    for (const ExtensionRow &row : kExtensions) {
        if (strcmp(row.extension, extension) != 0)
            continue;
        if (iconType)
            *iconType = row.iconType;
        if (className)
            *className = row.className;
        return TRUE;
    }
    return FALSE;
}

// The blocks are built on the first call and last as long as the program, so the caller must not
// free the pointer.
const uint8_t *GetIconCDS(uint16_t iconType, uint16_t *length)
{
    // One block per icon type; types 6 and 7 share one, unknown types the default.
    static const std::vector<uint8_t> icons[] = {
        MakeIcon(OLE_ICON_DEFAULT), MakeIcon(1), MakeIcon(2), MakeIcon(3), MakeIcon(4), MakeIcon(5),
        MakeIcon(6),                MakeIcon(8), MakeIcon(9), MakeIcon(10), MakeIcon(11)};
    // Maps the icon type to its place in `icons`, which has no entry for type 7: type 8 is at 7
    // and type 11 at 10, while 12 and above fall back to 0.
    static const uint8_t kSlot[] = {0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10};
    const std::vector<uint8_t> &icon = icons[iconType < sizeof kSlot ? kSlot[iconType] : 0];
    if (length)
        *length = (uint16_t)icon.size();
    return icon.data();
}
