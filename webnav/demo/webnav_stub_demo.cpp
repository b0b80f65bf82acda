// usage: webnav_stub_demo.exe
// Shows the retriever as the core runs it: a web database holds one stub
// document naming a page of a small HTTP server on 127.0.0.1; opening the
// stub by its universal id lets webnav.dll fetch the page and write it into
// the document as rich text, with doc links to new stub documents; following
// a link fills that one too, and a page is asked for by its URL. A Gopher
// menu of a second server is stored the same way, its entries with icons.
#include "loopback.h"

#include "corelib.h"

#include <winsock2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Both links are relative, so webnav has to resolve them against the page's own URL. Serve knows
// roses.html; tulips.html would get its 404 reply.
const char kPageA[] =
    "<title>Garden club</title><h1>Garden club</h1><p>This week: <a href=\"roses.html\">roses</a> and "
    "<a href=\"tulips.html\">tulips</a>.<p><img src=\"logo.gif\" alt=\"club logo\">";
const char kPageRoses[] = "<title>Roses</title>Prune them in March. Back to the <a href=\"index.html\">club</a>.";
// The picture holds zero bytes, so its length has to come from sizeof less the closing zero;
// strlen would stop early.
const char kGif[] = "GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00\x02\x00\x02\x00"
                    "\x00\x02\x02\x44\x01\x00;";

SOCKET listener;
// Counts the requests of the HTTP server alone; Gopher requests are not in it. The server thread
// raises it and main reads it between its steps.
int requests;

DWORD WINAPI Serve(void*)
{
    for (SOCKET s; (s = accept(listener, nullptr, nullptr)) != INVALID_SOCKET;) {
        char request[2048];
        // One byte is kept back for the closing zero. A recv that returns 0 or -1 leaves an empty
        // string, which matches no path below and so gets the 404 reply.
        int n = recv(s, request, sizeof request - 1, 0);
        request[n > 0 ? n : 0] = 0;
        requests++;
        std::string type = "text/html", body;
        if (strncmp(request, "GET /index.html", 15) == 0)
            body = kPageA;
        else if (strncmp(request, "GET /roses.html", 15) == 0)
            body = kPageRoses;
        else if (strncmp(request, "GET /logo.gif", 13) == 0)
            type = "image/gif", body.assign(kGif, sizeof kGif - 1);
        // An empty body is the mark for "not found". No Content-Length is sent: as HTTP/1.0
        // allows, the end of the connection marks the end of the body.
        std::string reply = std::string(body.empty() ? "HTTP/1.0 404 Not Found" : "HTTP/1.0 200 OK") +
                            "\r\nContent-Type: " + type + "\r\n\r\n" + (body.empty() ? "Not here." : body);
        send(s, reply.data(), (int)reply.size(), 0);
        shutdown(s, SD_SEND);
        closesocket(s);
    }
    return 0;
}

SOCKET gopherListener;
// Filled in by ListenOnLoopback before the Gopher thread starts, since every menu line carries it.
int gopherPort;

// A Gopher server: every selector gets the same menu, whose entries point back here.
DWORD WINAPI ServeGopher(void*)
{
    for (SOCKET s; (s = accept(gopherListener, nullptr, nullptr)) != INVALID_SOCKET;) {
        char selector[512];
        int n = recv(s, selector, sizeof selector - 1, 0);
        selector[n > 0 ? n : 0] = 0;
        std::string here = "\t127.0.0.1\t" + std::to_string(gopherPort) + "\r\n";
        std::string menu = "0About the club\t/about.txt" + here + "1Seed catalogue\t/seeds" + here +
                           "7Search the catalogue\t/search" + here + "iJust information\t\terror.host\t1\r\n.\r\n";
        send(s, menu.data(), (int)menu.size(), 0);
        shutdown(s, SD_SEND);
        closesocket(s);
    }
    return 0;
}

// Returns a copy, so several calls can stand in one printf: each temporary string lives until that
// printf is done.
std::string Text(NoteHandle note, const char* item)
{
    char text[512];
    QSFItemGetText(note, item, text, sizeof text);
    return text;
}

// Prints the document's fields and its rich text, links marked; its doc links to *links.
void Show(NoteHandle note, std::string* links)
{
    printf("  Title \"%s\", URL %s, Stub \"%s\"\n", Text(note, "Title").c_str(), Text(note, "URL").c_str(),
           Text(note, "Stub").c_str());
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    std::string shown;
    if (QSFItemInfo(note, "CD_TEXT", 7, nullptr, &type, &value, &length) == 0) {
        // The value starts with two bytes that are not part of a record, so the walk begins after
        // them and is bounded by length - 2.
        const uint8_t* p = (const uint8_t*)OSLockBlock(value, nullptr) + 2;
        for (uint32_t at = 0; at + 4 <= length - 2;) {
            CDHEADER h;
            // The header is copied out rather than read in place, so its alignment in the value
            // does not matter. h.length counts the whole record: a text record of length 12 has 4
            // characters from offset 8, and the next record begins 12 bytes on.
            memcpy(&h, p + at, sizeof h);
            if (h.signature == CDSIG_PARAGRAPH && !shown.empty())
                shown += "\n    ";
            else if (h.signature == CDSIG_TEXT)
                shown.append((const char*)p + at + 8, h.length - 8);
            else if (h.signature == CDSIG_LINKBEGIN)
                shown += "[";
            else if (h.signature == CDSIG_LINKEND)
                shown += "]";
            else if (h.signature == CDSIG_GRAPHIC)
                shown += "<picture " + std::to_string(p[at + 4]) + " x " + std::to_string(p[at + 6]) + ">";
            at += h.length;
        }
    }
    printf("  Rich text (doc links in brackets):\n    %s\n", shown.c_str());
    // Cleared first, so a document without links does not leave those of the document shown before
    // it.
    links->clear();
    // Past its first four bytes the value is kept as raw bytes; main copies the first NOTELINK out
    // of them.
    if (QSFItemInfo(note, "$Links", 6, nullptr, &type, &value, &length) == 0)
        links->assign((const char*)OSLockBlock(value, nullptr) + 4, length - 4);
    printf("  Its links lead to: %s\n", Text(note, "$URL").c_str());
}

}  // namespace

int main()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string data = std::string(dir) + "webnav-stub-demo";
    CreateDirectoryA(data.c_str(), nullptr);
    SetEnvironmentVariableA("OMBRA_DATA", data.c_str());
    WSADATA wsa;
    // Winsock has to be started before ListenOnLoopback can make a socket.
    WSAStartup(MAKEWORD(1, 1), &wsa);
    int port;
    listener = ListenOnLoopback(&port);
    CreateThread(nullptr, 0, Serve, nullptr, 0, nullptr);
    gopherListener = ListenOnLoopback(&gopherPort);
    CreateThread(nullptr, 0, ServeGopher, nullptr, 0, nullptr);
    std::string site = "http://127.0.0.1:" + std::to_string(port);
    std::string index = site + "/index.html";

    printf("A web database \"web.qsf\" with the view \"The Web\" and one stub document for\n  %s\n", index.c_str());
    // Removes what an earlier run left, so the database holds just the view and the stub made
    // here. The result is ignored, as on a first run there is nothing to delete.
    QSFDbDelete("web.qsf");
    QSFDbCreate("web.qsf", 0, FALSE);
    DatabaseHandle db;
    QSFDbOpen("web.qsf", &db);
    NoteHandle view, stub;
    QSFNoteCreate(db, &view);
    uint16_t viewClass = NOTE_CLASS_VIEW;
    QSFNoteSetInfo(view, NOTE_INFO_CLASS, &viewClass);
    QSFItemSetText(view, "$TITLE", "The Web", 7);
    QSFNoteUpdate(view, 0);
    QSFNoteClose(view);
    QSFNoteCreate(db, &stub);
    QSFItemSetText(stub, "Form", "HTMLForm", 8);
    QSFItemSetText(stub, "URL", index.c_str(), (uint16_t)index.size());
    QSFItemSetText(stub, "Stub", "1", 1);
    QSFNoteUpdate(stub, 0);
    UNIVERSALNOTEID unid;
    // The id outlives the closed note: the stub is later opened by it, and compared by it with
    // what byUrl finds.
    QSFNoteGetInfo(stub, NOTE_INFO_OID, &unid);
    QSFNoteClose(stub);

    // Has to be set before init runs, as that is when webnav reads the database.
    OSSetEnvironmentVariable("WEBNAV_DATABASE", "web.qsf");
    HMODULE dll = LoadLibraryA("webnav.dll");
    typedef CoreStatus(__stdcall * Init)();
    typedef CoreStatus(__stdcall * ByUrl)(const char*, void*, void*, UNIVERSALNOTEID*);
    // Both entry points are taken by ordinal, 1 and 3, not by name. A failed load leaves both
    // null, so the one test below covers a missing DLL and a missing entry.
    Init init = dll ? reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(dll, (LPCSTR)1))) : nullptr;
    ByUrl byUrl = dll ? reinterpret_cast<ByUrl>(reinterpret_cast<void*>(GetProcAddress(dll, (LPCSTR)3))) : nullptr;
    if (!init || !byUrl) {
        printf("webnav.dll could not be loaded\n");
        return 1;
    }
    // init runs while the arguments are evaluated, so the line is printed only after webnav has
    // started.
    printf("webnav.dll loaded and started (status %u): it read the database into its URL cache\n"
           "and asked the core to tell it whenever a document is opened by universal id.\n\n",
           init());

    printf("Opening the stub document, as a user clicking it would:\n");
    NoteHandle note;
    CoreStatus status = QSFNoteOpenByUNID(db, &unid, 0, &note);
    std::string links;
    if (status == 0) {
        Show(note, &links);
        QSFNoteClose(note);
    }
    printf("  (the server answered %d requests: the page and its picture)\n\n", requests);

    // The size test guards the memcpy: a page without links leaves fewer bytes than one NOTELINK.
    if (links.size() >= sizeof(NOTELINK)) {
        NOTELINK link;
        memcpy(&link, links.data(), sizeof link);
        printf("Following the first doc link: its document did not exist yet; webnav fetches it now:\n");
        if (QSFNoteOpenByUNID(db, &link.note, 0, &note) == 0) {
            Show(note, &links);
            QSFNoteClose(note);
        }
        printf("\n");
    }
    // The difference after the call tells whether the server was needed: 0 means the document was
    // found without a new request.
    int before = requests;
    UNIVERSALNOTEID found;
    status = byUrl(index.c_str(), nullptr, nullptr, &found);
    printf("Asking webnav for the document of %s: status %u, %s, %d new requests.\n", index.c_str(), status,
           memcmp(&found, &unid, sizeof found) == 0 ? "the filled stub" : "another document", requests - before);

    // In a Gopher URL the character after the host's slash is the item type, here 1 for a menu;
    // the selector that follows is "/".
    std::string menu = "gopher://127.0.0.1:" + std::to_string(gopherPort) + "/1/";
    printf("\nAsking for the Gopher menu %s: webnav fetches it and stores it as a document,\n"
           "each entry an icon (the pictures) and a doc link:\n", menu.c_str());
    status = byUrl(menu.c_str(), nullptr, nullptr, &found);
    if (status == 0 && QSFNoteOpenByUNID(db, &found, 0, &note) == 0) {
        Show(note, &links);
        QSFNoteClose(note);
    } else {
        printf("  status %u\n", status);
    }
    OSSetEnvironmentVariable("WEBNAV_DATABASE", "");
    QSFDbClose(db);
    // Closing the listeners makes the pending accept calls fail, which ends the loops of the two
    // server threads.
    closesocket(listener);
    closesocket(gopherListener);
    return 0;
}
