// Presentations: the file writer saves a body to a file; a format with an
// outside viewer is saved and dropped, never handed to a command.
#include "www.h"

#include "../src/htext.h"
#include "../src/navlog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

struct FileWriter {
    HTStream base;
    FILE* file;
    std::string name;
    std::string endCommand;   // what runs the viewer, or the internal reference
    bool writeError;
    bool interrupted;
    bool dump;                // DumpToFile: the body is the caller's file
};

FileWriter* Me(HTStream* s)
{
    return (FileWriter*)s;
}

void PutBlock(HTStream* s, const char* b, int length)
{
    FileWriter* me = Me(s);
    if (!me->file || me->writeError || me->interrupted || length <= 0)
        return;
    if (fwrite(b, 1, (size_t)length, me->file) != (size_t)length) {
        me->writeError = true;
        HTStatus(0, "Error writing to temporary file.");
    }
}

void PutCharacter(HTStream* s, char c)
{
    PutBlock(s, &c, 1);
}

void PutString(HTStream* s, const char* str)
{
    PutBlock(s, str, (int)strlen(str));
}

void EndDocument(HTStream* s)
{
    FileWriter* me = Me(s);
    if (me->file && !me->interrupted && fflush(me->file) != 0 && !me->writeError) {
        me->writeError = true;
        HTStatus(0, "Error writing to temporary file.");
    }
}

void Free(HTStream* s)
{
    FileWriter* me = Me(s);
    if (me->file) {
        fclose(me->file);
        me->file = nullptr;
        if (me->writeError) {
            remove(me->name.c_str());
            HTStatus(0, "Insufficient temporary disk space; could not transfer data.");
        } else if (!me->dump) {
            // A server decides what it labels a page, so no command ever runs on
            // what it sent: every viewer is taken as "internal-dump", and the
            // file, which nobody will open, goes.
            bool reference = me->endCommand.find("internal-reference") != std::string::npos;
            if (!reference) {
                if (me->endCommand.find("internal-dump") == std::string::npos)
                    HTStatus(0, "No external viewer is started: the data is not shown.");
                remove(me->name.c_str());
            }
            if (HText* text = HText_new()) {
                HText_appendText(text, reference ? me->endCommand.c_str() : "<access-override>");
                HText_endAppend(text);
            }
        }
    }
    delete me;
}

void Interrupt(HTStream* s)
{
    FileWriter* me = Me(s);
    if (me->file) {
        fclose(me->file);
        me->file = nullptr;
        remove(me->name.c_str());
        NAVTRACE(NAVTRACE_URL, "HTFWriter interrupted, removing file\n");
    }
    me->interrupted = true;
}

const HTStreamClass kFileWriter = {"FileWriter", PutCharacter, PutString, PutBlock, EndDocument, Free, Interrupt};

// A fresh file name in the temporary directory with the format's suffix. The
// name is reserved by creating it, so no other process can take it meanwhile.
std::string TemporaryName(const char* suffix)
{
    char dir[MAX_PATH], base[MAX_PATH];
    DWORD length = GetTempPathA(sizeof dir, dir);
    if (length == 0 || length >= sizeof dir || !GetTempFileNameA(dir, "nav", 0, base))
        return std::string();
    if (!*suffix)
        return base;
    std::string name = std::string(base) + suffix;
    // The suffixed name is the file in use; the reservation goes once it is made.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DeleteFileA(base);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    CloseHandle(h);
    return name;
}

// What the presentation does with the complete file: its reference for
// "internal-reference", else the viewer command (kept for the trace only).
std::string EndCommand(const char* command, const std::string& file)
{
    if (!command)
        return "internal-dump";
    if (strstr(command, "internal-reference")) {
        char buffer[2048];
        snprintf(buffer, sizeof buffer, "<%s \"%s\">\n", "internal-reference", file.c_str());
        return buffer;
    }
    return command;
}

}  // namespace

HTStream* HTSaveAndExecute(HTPresentation* entry, HTParentAnchor* anchor, HTStream* sink, HTFormat input,
                           int compressed)
{
    FileWriter* me = new (std::nothrow) FileWriter();
    if (!me) {
        NAVLogOutOfMemory("wwwlib\\fwriter", "HTSaveAndExecute: command malloc");
        return nullptr;
    }
    me->base.isa = &kFileWriter;
    me->dump = DumpToFile != 0;
    if (me->dump && DumpToFilename)
        me->name = DumpToFilename;
    else
        me->name = TemporaryName(HTFileSuffix(input));
    me->file = me->name.empty() ? nullptr : fopen(me->name.c_str(), "wb");
    if (!me->file)
        HTStatus(13117, me->name.c_str());
    if (!me->dump)
        me->endCommand = EndCommand(entry ? entry->command : nullptr, me->name);
    return &me->base;
}
