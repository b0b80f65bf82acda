// Message bodies as RTF: exported through rtfexport, imported through
// rtfimport into a body being built.
#include "existing.h"
#include "rtf.h"

#include <rtfconv.h>
#include <string.h>

// Converts between message bodies and RTF, passing composite records through temporary files
// because the converters work on file paths. Export writes the body's records to a temporary file,
// converts that into the caller's path and reports the size. Import runs the other way: AddRTFBuff
// puts its bytes in a file and hands it to AddRTFFile, which appends the converted records to the
// body.
CoreStatus qmcMailGetMessageBodyRTF(NoteHandle note, const char *path, uint32_t *size)
{
    char records[MAX_PATH] = "";
    CoreStatus core = OSCreateTempFile("~QMC", records, 100);
    if (core)
        return core;
    if ((core = MailGetMessageBodyComposite(note, nullptr, records, nullptr)) != 0) {
        OSFileDelete(records);
        return core;
    }
    CD2RTFPARAMS params = {};
    uint16_t result = CORE_ERR_BADARG;
    if (strlen(records) < sizeof params.input && strlen(path) < sizeof params.output) {
        strcpy(params.input, records);
        strcpy(params.output, path);
        result = CD2RTF(&params);
    }
    OSFileDelete(records);
    if (result)
        return result;
    return qmcGetFileSize(path, size);
}

CoreStatus AddRTFFile(HCOMPOUND body, const char *rtfPath)
{
    // The limit keeps the path within what is copied into the converter's fixed input field.
    if (!rtfPath || strlen(rtfPath) >= 99)
        return CORE_ERR_BADARG;
    char records[MAX_PATH] = "";
    CoreStatus core = OSCreateTempFile("CD", records, 99);
    if (core)
        return core;
    RTF2CDPARAMS params = {};
    strcpy(params.input, rtfPath);
    strcpy(params.output, records);
    params.version = 1;
    params.flags = 3;
    uint16_t result = RTF2CD(&params);
    // A converter failure wins, and the body is then left untouched.
    core = result ? result : CompoundTextAssimilateFile(body, records, nullptr);
    OSFileDelete(records);
    return core;
}

CoreStatus AddRTFBuff(HCOMPOUND body, const char *rtf, uint32_t length)
{
    char input[MAX_PATH] = "";
    CoreStatus core = OSCreateTempFile("CD", input, 99);
    if (core)
        return core;
    FileHandle file = 0;
    if ((core = OSFileCreate(input, 1, &file)) == 0) {
        core = OSFileWrite(file, rtf, length);
        // Closed even after a failed write, and before AddRTFFile lets the converter open the file
        // by name.
        OSFileClose(file);
    }
    if (!core)
        core = AddRTFFile(body, input);
    OSFileDelete(input);
    return core;
}
