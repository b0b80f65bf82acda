// usage: webnav_demo.exe
// Shows the retriever's web access library and HTML front end at work: a small
// HTTP server on 127.0.0.1 serves a page behind a redirect; the page is
// retrieved, its text collected, cut into HTML markers, repaired and built
// into the styled elements that the rich-text writer takes.
#include "libhtml/HTMLFormat.h"
#include "libhtml/HTMLLegal.h"
#include "libhtml/HTMLParse.h"
#include "src/htext.h"
#include "src/navglobals.h"
#include "src/page.h"
#include "wwwlib/www.h"

#include "loopback.h"

#include "corelib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Plays both ends of a page load: a thread answers requests on a local socket while main fetches
// the page and prints what each stage makes of it. Main first runs parsing and repair by hand to
// list the markers, then gives the same text to HTMLSetText, whose elements come back through
// ShowElements. The page opens no list and leaves items unclosed, so the repair has work to do.
// The data directory must be set before the library starts, and the socket must listen before the
// thread runs.
const char kPage[] =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
    "<title>Demo page</title>\n<h1>Caf&eacute; menu</h1>\n"
    "<li>Coffee &amp; cake\n<li>Tea\n<p>See <a href=\"prices.html\">the prices</a>.";

// Set by main before the thread starts; closing it makes accept fail, which ends the thread.
SOCKET listener;

// Answers each connection: the old address redirects, the new one has the page.
DWORD WINAPI Serve(void*)
{
    for (;;) {
        SOCKET s = accept(listener, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            return 0;
        char request[2048];
        // One byte stays free for the terminator. If recv returns 0 or -1, the request becomes an
        // empty string and is answered with the page.
        int n = recv(s, request, sizeof request - 1, 0);
        request[n > 0 ? n : 0] = 0;
        std::string reply;
        // Compares just the 13 characters of method and path, so the rest of the request line does
        // not matter.
        if (strncmp(request, "GET /old.html", 13) == 0) {
            sockaddr_in self;
            int size = sizeof self;
            // The system chose the port, so it is read back from the socket to build the absolute
            // address.
            getsockname(listener, (sockaddr*)&self, &size);
            reply = "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(ntohs(self.sin_port)) +
                    "/menu.html\r\n\r\n";
        } else {
            reply = kPage;
        }
        send(s, reply.data(), (int)reply.size(), 0);
        // The reply carries no length, so the end of the stream tells the client that the page is
        // complete.
        shutdown(s, SD_SEND);
        closesocket(s);
    }
}

// M_NONE is tested first, because a dropped marker no longer shows its kind in its type; only its
// text pointer tells text from tag.
const char* KindOf(const MarkInfo* m)
{
    if (m->type == M_NONE)
        return m->text ? "dropped text" : "dropped tag";
    if (m->type == M_TEXT)
        return "text";
    return m->is_end ? "end tag" : "tag";
}

// Shows the element list that the rich-text writer would receive.
void ShowElements(HTMLPage* page)
{
    printf("\nThe page as styled elements (title \"%s\"):\n", page->title ? page->title : "");
    for (const ElementInfo* e = page->elements; e; e = e->next) {
        // Indexed by the element's type, so the order must follow the type numbers; the empty
        // strings hold the places of types 0 and 5.
        static const char* const kKinds[] = {"", "text", "bullet", "line feed", "image", "", "rule"};
        // The top byte of the font word is the size: 0x0A000004 >> 24 gives 10. The style flags
        // are tested in the same word.
        printf("  %-9s size %2u pt%s%s indent %d", kKinds[e->type], e->font >> 24, e->font & FONT_BOLD ? " bold" : "",
               e->font & FONT_UNDERLINE ? " underlined" : "", e->indent);
        if (e->text)
            printf("  \"%s\"", e->text);
        if (e->link)
            printf("  -> %s", e->link);
        printf("\n");
    }
}

}  // namespace

int main()
{
    WSADATA data;
    // Winsock must be started before ListenOnLoopback can create a socket.
    WSAStartup(MAKEWORD(1, 1), &data);
    hMyInstance = GetModuleHandleA(nullptr);
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string dataDir = std::string(dir) + "webnav-demo";
    CreateDirectoryA(dataDir.c_str(), nullptr);
    SetEnvironmentVariableA("OMBRA_DATA", dataDir.c_str());
    // An old log is removed so that the listing at the end shows this run alone.
    DeleteFileA((dataDir + "\\log.txt").c_str());
    init_globals();
    DebugFlag = NAVTRACE_LOAD | NAVTRACE_CONVERT;  // log load attempts, redirects and outcomes

    int port;
    // The socket already listens when the thread starts, so an early connection simply waits in
    // its queue.
    listener = ListenOnLoopback(&port);
    CreateThread(nullptr, 0, Serve, nullptr, 0, nullptr);
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/old.html";
    printf("A small web server listens on 127.0.0.1:%d.\n", port);

    printf("\nRetrieving %s (the server redirects it) ...\n", url.c_str());
    char* text = nullptr;
    int status = LoadURLToBuffer(url.c_str(), &text);
    printf("Load status %d (%s).\n", status, status == HT_LOADED ? "loaded" : "not loaded");
    if (AlternateURL)
        printf("The redirect was followed to %s.\n", AlternateURL);
    char* title = MakeTitle(AlternateURL ? AlternateURL : url.c_str());
    printf("A title made from the URL, for pages without one: \"%s\".\n", title);
    free(title);

    printf("\nThe page text collected for conversion:\n%s\n", text ? text : "(none)");

    printf("\nThe HTML cut into markers and repaired (a list opened for the stray items,\n"
           "headings and items closed, entities expanded):\n");
    MarkInfo* marks = HTMLParse(nullptr, text);
    // Relative links are resolved against the address that really delivered the page, hence the
    // redirect's target if there was one.
    HTSACopy(&cached_url, AlternateURL ? AlternateURL : url.c_str());
    // Takes the address of the list pointer, so the repair can put a new marker at the head.
    LegalizeHTML(&marks);
    for (const MarkInfo* m = marks; m; m = m->next) {
        const char* body = m->text ? m->text : m->is_end ? m->end : m->start;
        printf("  %-12s %s\n", KindOf(m), body);
    }
    for (const MarkInfo* m = marks; m; m = m->next)
        if (m->type == M_ANCHOR && !m->is_end) {
            char* href = ParseMarkTag(m->start, "a", "href");
            // With the base ending in /menu.html, "prices.html" becomes /prices.html on the same
            // host and port. Both strings are freed here.
            char* target = url_canonicalize(href, cached_url);
            printf("The link \"%s\" leads to %s.\n", href, target);
            free(href);
            free(target);
        }
    FreeObjList(marks);

    // The converter's middle stage with the fonts the page loader passes.
    HTMLInitialize(cached_url, 0x0A000000, 0x0A000004, 0x0A000000, 0x0A000000, 0x0A000000, 0x0A000000, 0x0A000000,
                   0x0A000000, 0x0A000004, 0x0A000004, 0x0A000004);
    // Installed before the text is handed over, so the conversion finds its receiver.
    html_writer = ShowElements;
    HTMLSetText(text, nullptr, nullptr);  // takes the text over

    printf("\nWhat the core's log received:\n");
    FILE* log = fopen((dataDir + "\\log.txt").c_str(), "r");
    char line[512];
    while (log && fgets(line, sizeof line, log))
        printf("  %s", line);
    if (log)
        fclose(log);
    printf("\nStatus notifications posted to the client:\n");
    uint32_t kind;
    int shown = 0;
    // Reads until no notification is left but prints only the first eight. The line[0] test keeps
    // an empty line from being indexed at -1.
    while (NetGetNotification(&kind, line, sizeof line))
        if (shown++ < 8)
            printf("  %s%s", line, line[0] && line[strlen(line) - 1] == '\n' ? "" : "\n");
    closesocket(listener);
    // The exit code reflects the load alone, not the conversion.
    return status == HT_LOADED ? 0 : 1;
}
