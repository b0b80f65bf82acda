// OLE objects in documents: creation from a user-visible class name, their
// rich-text records and "$OLEOBJINFO" item, verbs from the registry, and
// text for OLE's wide strings.
#pragma once

#include "corelib.h"
#include "olecontainer.h"

enum : CoreStatus {
    OLE_ERR_CLASS_NOT_FOUND = 4247,  // own message: "Embedded object class not found in registry"
    OLE_ERR_CONVERSION = 0x3F83
};

enum : uint16_t {
    CDSIG_OLE_BEGIN = 0xFFA7,  // core record type 218
    CDSIG_OLE_END = 0xFFA8,
    CDSIG_OLEOBJINFO = 0xFFC1,  // core record type 379
    OLE_ICON_DEFAULT = 12       // icon type of a file type not in the extension table
};

#pragma pack(push, 1)
// Rich text: begins an OLE object; followed by the file-object name and the
// class name, each padded with a zero byte to an even length. The header's
// length counts everything written, padding included.
struct CDOLEBEGIN {
    CDHEADER header;
    uint16_t version;  // 1 OLE1, 2 OLE2
    uint16_t flags;    // OLEREC_*
    uint16_t displayFormat;
    uint16_t fileObjectNameLength;
    uint16_t classNameLength;
    uint32_t reserved;
};
struct CDOLEEND {
    CDHEADER header;
    uint32_t reserved;
};
// The value of a "$OLEOBJINFO" item; the three names follow, then a zero
// byte when their lengths make the total odd.
struct CDOLEOBJINFO {
    CDHEADER header;  // length: the whole record rounded up to even
    uint16_t fileObjectNameLength;
    uint16_t descriptionLength;
    uint16_t fieldNameLength;
    uint16_t zero;
    uint32_t classId[4];
    uint16_t containerWord;
    uint16_t displayFormat;
    uint8_t reserved[16];
};
#pragma pack(pop)
static_assert(sizeof(CDOLEBEGIN) == 18, "CDOLEBEGIN");
static_assert(sizeof(CDOLEEND) == 8, "CDOLEEND");
static_assert(sizeof(CDOLEOBJINFO) == 48, "CDOLEOBJINFO");

// OLE-begin record flags.
enum : uint16_t { OLEREC_EMBEDDED = 1, OLEREC_LINK = 10, OLEREC_LINK_ALT = 6, OLEREC_CONTROL = 0x40 };

// A new container holding a new object of the class whose registered
// description is `description`, stored in a new file object of the note.
// 4247 when no class has that description; else the container's status.
// On success *container is the caller's (Close, then Destroy).
CoreStatus CreateNewOLEObject(CNoGuiOLEContainer **container, NoteHandle note, BOOL link, const char *description,
                              const char *objectName, const char *fieldName, const char *source);

// The ProgID under HKEY_CLASSES_ROOT whose default value is exactly the
// description (case-sensitive), into `className` (size bytes). Its length,
// 0 when none fits.
uint16_t OleClassFromDescription(const char *description, char *className, uint16_t size);

// Writes the object's rich-text records (begin, icon, end) into the compound
// text and, for an OLE2 object, its "$OLEOBJINFO" record into the note.
CoreStatus SaveOLEObject(CNoGuiOLEContainer *container, HCOMPOUND compound);

// Deletes the note's "$OLEOBJINFO" record of the file object and, unless
// `deleteOnly`, appends a new one.
CoreStatus WriteOLEInfoItem(const char *fileObjectName, const char *description, const char *fieldName,
                            const uint32_t classId[4], uint16_t containerWord, uint16_t displayFormat, NoteHandle note,
                            BOOL deleteOnly);

// The class's registered verbs as a new text list (the caller frees it with
// OSMemFree); with `addDefault` a class without verbs gets the core's default.
CoreStatus GetOLEObjectVerbs(const char *className, MemHandle *verbs, BOOL addDefault);

// `text` as a wide string in *wide (core local memory, allocated or grown;
// the caller frees it with OSLocalFree). Empty text leaves *wide as it is.
// 0x3F83 when the conversion fails.
CoreStatus ExportOLEString(wchar_t **wide, const char *text, BOOL platform);

// The clipboard format of a display format.
uint16_t XlateDDEClipFormatToNative(uint16_t displayFormat);

// 1 when the source's file type is in the extension table: its icon type
// (else OLE_ICON_DEFAULT) and, when asked, its class name (may be empty).
BOOL GetExtensionType(const char *source, uint16_t *iconType, const char **className);

// The rich-text records that show an object of the icon type; their length.
const uint8_t *GetIconCDS(uint16_t iconType, uint16_t *length);
