// Presentations: the file writer saves a body to a file and, for a format with
// an outside viewer, hands the file to the viewer command.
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
            const std::string& command = me->endCommand;
            bool reference = command.find("internal-reference") != std::string::npos;
            if (command.find("internal-dump") == std::string::npos && !reference) {
                HTStatus(0, "Spawning external viewer.");
                system(command.c_str());
            }
            if (HText* text = HText_new()) {
                HText_appendText(text, reference ? command.c_str() : "<access-override>");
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

// The command that runs after the file is complete.
std::string EndCommand(const char* command, const std::string& file)
{
    std::string result;
    if (!command)
        command = "internal-dump";
    char buffer[2048];
    if (strstr(command, "internal-reference")) {
        snprintf(buffer, sizeof buffer, "<%s \"%s\">\n", "internal-reference", file.c_str());
        return buffer;
    }
    if (strstr(command, "%s") || strstr(command, "internal")) {
        // Every conversion of the command is a "%s"; anything else is written as it is.
        std::string formatted;
        int uses = 0;
        for (const char* p = command; *p; p++) {
            if (p[0] == '%' && p[1] == 's' && uses < 3) {
                formatted += file;
                uses++;
                p++;
            } else if (p[0] == '%' && p[1] == '%') {
                formatted += '%';
                p++;
            } else {
                formatted += *p;
            }
        }
        return formatted + " | del " + file;
    }
    return "type " + file + " | " + command + " | del " + file;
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
