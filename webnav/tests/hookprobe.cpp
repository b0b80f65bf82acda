// A host process for the retriever, as the core runs it: loads webnav.dll,
// starts it, then opens notes of the web database through the core's
// open-note event and asks for notes by URL. The tests read what it prints.
//
//   webnav_hookprobe <output file> <database> <command>...
//     open <32 hex digits>  open the note of that universal id
//     follow <n>            open the target of doc link n of the last opened note
//     url <url>             GetNoteInfoByURL
// Each command prints one line to the output file: "open <status> <title>|<stub>|<links>",
// "url <status> <universal id>".
#include "corelib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

typedef CoreStatus(__stdcall* InitProc)();
typedef CoreStatus(__stdcall* ByUrlProc)(const char*, void*, void*, UNIVERSALNOTEID*);

std::string Hex(const UNIVERSALNOTEID& id)
{
    char text[33];
    const uint8_t* b = (const uint8_t*)&id;
    for (int i = 0; i < 16; i++)
        snprintf(text + 2 * i, 3, "%02x", b[i]);
    return text;
}

bool FromHex(const char* text, UNIVERSALNOTEID* id)
{
    if (strlen(text) != 32)
        return false;
    uint8_t* b = (uint8_t*)id;
    for (int i = 0; i < 16; i++) {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        b[i] = (uint8_t)strtoul(pair, nullptr, 16);
    }
    return true;
}

// Opens a note by universal id and prints its title, stub flag and link count;
// the doc links of the note go to *links.
void Open(DatabaseHandle db, const UNIVERSALNOTEID& unid, std::string* links)
{
    NoteHandle note;
    CoreStatus status = QSFNoteOpenByUNID(db, &unid, 0, &note);
    if (status) {
        printf("open %u\n", status);
        return;
    }
    char title[256], stub[8];
    QSFItemGetText(note, "Title", title, sizeof title);
    QSFItemGetText(note, "Stub", stub, sizeof stub);
    links->clear();
    BLOCKID value;
    uint16_t type;
    uint32_t length;
    if (QSFItemInfo(note, "$Links", 6, nullptr, &type, &value, &length) == 0) {
        const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
        links->assign((const char*)bytes + 4, length - 4);
    }
    printf("open 0 %s|%s|%u\n", title, stub, (unsigned)(links->size() / sizeof(NOTELINK)));
    QSFNoteClose(note);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || !freopen(argv[1], "wb", stdout))
        return 2;
    setvbuf(stdout, nullptr, _IONBF, 0);
    HMODULE dll = LoadLibraryA("webnav.dll");
    InitProc init = dll ? reinterpret_cast<InitProc>(reinterpret_cast<void*>(GetProcAddress(dll, (LPCSTR)1))) : nullptr;
    ByUrlProc byUrl = dll ? reinterpret_cast<ByUrlProc>(reinterpret_cast<void*>(GetProcAddress(dll, (LPCSTR)3))) : nullptr;
    if (!init || !byUrl)
        return 3;
    printf("init %u\n", init());
    DatabaseHandle db;
    if (QSFDbOpen(argv[2], &db))
        return 4;
    std::string links;
    for (int i = 3; i + 1 < argc; i += 2) {
        std::string command = argv[i];
        const char* arg = argv[i + 1];
        if (command == "open") {
            UNIVERSALNOTEID unid;
            if (FromHex(arg, &unid))
                Open(db, unid, &links);
        } else if (command == "follow") {
            size_t n = strtoul(arg, nullptr, 10);
            if ((n + 1) * sizeof(NOTELINK) <= links.size()) {
                NOTELINK link;
                memcpy(&link, links.data() + n * sizeof link, sizeof link);
                Open(db, link.note, &links);
            } else {
                printf("follow none\n");
            }
        } else if (command == "url") {
            UNIVERSALNOTEID unid = {};
            CoreStatus status = byUrl(arg, nullptr, nullptr, &unid);
            printf("url %u %s\n", status, Hex(unid).c_str());
        }
    }
    QSFDbClose(db);
    return 0;
}
