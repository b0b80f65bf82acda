// Text copies between character sets, user names and text-list entries.
#include "text.h"

#include <string.h>

// Moves text between the product set and the native set and brings user names into abbreviated or
// canonical form. qmcStringCopy is the centre: it converts a name first if asked, then either
// translates through the table or hands over to CopyPlain. qmcListAddEntry runs it into a work
// area before inserting the result in a list, and qmcUsername uses only the name conversion.
// Lengths are 16-bit byte counts without the terminator, and 0 can mean failure as well as empty
// text.
typedef CoreStatus(CORE_API *NameForm)(uint32_t, const char *, const char *, char *, uint16_t, uint16_t *);

// A name in the form `form` gives: the name is terminated in a bounded
// buffer of its own first, so a stretch of a longer text can be passed.
static uint16_t ConvertName(NameForm form, const char *name, uint16_t length, BOOL terminated, char *output,
                            uint16_t size)
{
    if (!output || !size)
        return 0;
    output[0] = 0;
    if (!name)
        return 0;
    char buffer[QMC_NAME_BUFFER];
    size_t have = terminated ? strlen(name) : length;
    // A name longer than 255 bytes is cut here without an error, leaving one byte for the
    // terminator.
    if (have > sizeof buffer - 1)
        have = sizeof buffer - 1;
    memcpy(buffer, name, have);
    buffer[have] = 0;
    uint16_t written = 0;
    if (form(0, nullptr, buffer, output, size, &written))
        return 0;
    return written;
}

uint16_t qmcAbbreviate(const char *name, uint16_t length, BOOL terminated, char *output, uint16_t size)
{
    return ConvertName(DNAbbreviate, name, length, terminated, output, size);
}

uint16_t qmcCanonicalize(const char *name, uint16_t length, BOOL terminated, char *output, uint16_t size)
{
    return ConvertName(DNCanonicalize, name, length, terminated, output, size);
}

// Copies without translation, cut to the room the mode leaves.
static uint16_t CopyPlain(uint16_t mode, const char *source, size_t length, char *destination, uint16_t size)
{
    // With QMC_COPY_TERMINATE a size of 10 leaves 9 bytes for text, otherwise all 10. The
    // subtraction cannot wrap, because qmcStringCopy has already turned away size 0.
    size_t room = (mode & QMC_COPY_TERMINATE) ? size - 1u : size;
    // Cut back to the last whole character of the product set.
    if (length > room)
        length = VNL_align_on_char_boundary(OSGetVMBCSCLS(), source, (uint16_t)room);
    memcpy(destination, source, length);
    if (mode & QMC_COPY_TERMINATE)
        destination[length] = 0;
    return (uint16_t)length;
}

uint16_t qmcStringCopy(MemHandle table, uint16_t mode, const char *source, uint16_t sourceLength, char *destination,
                       uint16_t size)
{
    if (!destination || !size)
        return 0;
    // Done before anything can fail, so the early returns below leave an empty string rather than
    // old contents.
    if (mode & QMC_COPY_TERMINATE)
        destination[0] = 0;
    if (!source)
        return 0;
    bool exporting = mode & QMC_COPY_EXPORT, importing = mode & QMC_COPY_IMPORT;
    size_t length = sourceLength == QMC_WHOLE_TEXT ? strlen(source) : sourceLength;
    char name[QMC_NAME_BUFFER];
    if ((mode & QMC_COPY_NAME) && exporting) {
        // On export the source is in the product set already, so the name is abbreviated before
        // translation. If that fails, the length is 0 and the result is empty.
        BOOL terminated = (mode & QMC_COPY_NAME_TERMINATED) || sourceLength == QMC_WHOLE_TEXT;
        length = qmcAbbreviate(source, (uint16_t)length, terminated, name, sizeof name);
        source = name;
    } else if ((mode & QMC_COPY_NAME) && importing) {
        // FALSE is right even for QMC_WHOLE_TEXT, since `length` already holds the measured
        // length.
        length = qmcCanonicalize(source, (uint16_t)length, FALSE, name, sizeof name);
        source = name;
    }
    if (!table || !(exporting || importing))
        return CopyPlain(mode, source, length, destination, size);
    const void *locked = OSLockObject(table);
    if (!locked)
        return 0;
    size_t room = (mode & QMC_COPY_TERMINATE) ? size - 1u : size;
    if (length > 0xFFFF)
        length = 0xFFFF;
    uint16_t written = CLSTranslate(source, (uint16_t)length, destination, (uint16_t)room, locked, exporting ? 0 : 1);
    OSUnlockObject(table);
    if (mode & QMC_COPY_TERMINATE)
        destination[written] = 0;
    return written;
}

// Work areas of translation: six bytes per source byte, within these bounds.
#define QMC_WORK_STACK 1536u
#define QMC_WORK_MAX 65406u

CoreStatus qmcListAddEntry(MemHandle table, MemHandle list, BOOL prefixed, BOOL canonicalise, uint16_t *listSize,
                           uint16_t index, const char *text, uint16_t length)
{
    if (!table && !canonicalise)
        return ListAddEntry(list, prefixed, listSize, index, text, length);
    if (!text)
        return CORE_ERR_BADARG;
    // 100 bytes ask for 600 and are raised to 1536, which the stack area holds; 300 ask for 1800
    // and get an allocated block; 20000 ask for 120000 and are held to 65406, which still fits the
    // 16-bit size passed to qmcStringCopy.
    uint32_t need = (uint32_t)length * 6;
    if (need < QMC_WORK_STACK)
        need = QMC_WORK_STACK;
    if (need > QMC_WORK_MAX)
        need = QMC_WORK_MAX;
    char stackArea[QMC_WORK_STACK];
    char *area = stackArea;
    MemHandle block = 0;
    if (need > sizeof stackArea) {
        CoreStatus core = OSMemAlloc(0, need, &block);
        if (core)
            return core;
        area = (char *)OSLockObject(block);
        if (!area) {
            OSMemFree(block);
            return CORE_ERR_BADHANDLE;
        }
    }
    uint16_t mode = QMC_COPY_IMPORT;
    if (canonicalise)
        mode |= QMC_COPY_NAME;
    uint16_t written = qmcStringCopy(table, mode, text, length, area, (uint16_t)need);
    CoreStatus core = CORE_ERR_BADARG;
    // An empty source is a valid empty entry. Nothing written from a non-empty one means the
    // conversion failed, and CORE_ERR_BADARG stands.
    if (written || !length)
        core = ListAddEntry(list, prefixed, listSize, index, area, written);
    if (block) {
        OSUnlockObject(block);
        OSMemFree(block);
    }
    return core;
}

StatusWord qmcUsername(char *output, uint16_t size)
{
    if (!output || !size)
        return QMC_ERR_INVALID_PARAMETER;
    output[0] = 0;
    char name[QMC_NAME_BUFFER];
    CoreStatus core = SECKFMGetUserName(name);
    if (core)
        return QMC_STATUS(QMC_ERR_UNCONFIGURED, core);
    // A length of 0 is an error only if the ID's name was not empty itself.
    if (!qmcAbbreviate(name, 0, TRUE, output, size) && name[0])
        return QMC_ERR_UNCONFIGURED;
    return QMC_OK;
}
