// The Gopher client: menus and CSO phone-book answers rendered as HTML pages,
// documents passed to the stream stack by item type.
#include "www.h"

#include "../src/htext.h"
#include "../src/navlog.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns a gopher URL into one request line, sends it, and renders the answer by the item type in
// the URL's path. HTGopherLoad is the entry: menus and index results go to parse_menu, phone-book
// answers to parse_cso, and other types to HTParseSocket with a MIME type. Both parsers read lines
// through the process-wide reader, so HTInitInput must come before them. They build their page
// directly in an HText, and so do not use the output format or the sink.
const int kLineMax = 1023;
// Longest link parse_menu writes, measured before attribute escaping, which may lengthen it.
const int kUrlMax = 1023;

// Also decides what a menu shows: parse_menu leaves out a linked item whose type gives null here.
const char* IconFor(char type)
{
    switch (type) {
    case '0': return "internal-NAV-text";
    case '1': return "internal-NAV-folder";
    case '2': case '7': return "internal-NAV-index";
    case '4': case '5': case '6': case '9': return "internal-NAV-unknown";
    case ':': case 'I': case 'g': return "internal-NAV-image";
    case ';': return "internal-NAV-mpeg";  // the built-in icon of films
    case '<': case 's': return "internal-NAV-sound";
    case 'w': return "internal-NAV-www-link";
    // Sessions link to their telnet URLs (which the retriever refuses to load).
    case '8': case 'T': return "internal-NAV-unknown";
    default: return nullptr;
    }
}

// Types without a case, '0' among them, are treated as plain text.
const char* DocumentType(char type)
{
    switch (type) {
    case '4': case '5': case '6': case '9': return "application/octet-stream";
    case ':': case 'I': case 'g': return "image/gif";
    case ';': return "video/mpeg";
    case '<': case 's': return "audio/basic";
    case 'h': return "text/html";
    default: return "text/plain";
    }
}

// One line of the process reader, cut at kLineMax characters; false at the end.
bool ReadLine(std::string& line)
{
    // Characters beyond the limit are read and dropped, so the next call starts on a new line. The
    // reader has already removed carriage returns. An empty line returns true with empty text, and
    // a last line without a newline still counts.
    line.clear();
    int c;
    while ((c = HTGetCharacter()) != HT_EOF && c != '\n')
        if ((int)line.size() < kLineMax)
            line += (char)c;
    return c != HT_EOF || !line.empty();
}

std::string Unescaped(const std::string& text)
{
    std::string copy = text;
    HTUnEscape(&copy[0]);
    // Decoding happens in place and shortens the text, so the string must be cut to match: "a%20b"
    // shrinks from 5 characters to 3. A decoded zero byte ends the text there.
    copy.resize(strlen(copy.c_str()));
    return copy;
}

void SearchPage(const char* heading)
{
    if (HText* text = HText_new()) {
        HText_appendText(text, heading);
        HText_endAppend(text);
    }
}

// Stops at a line holding a single dot or at the end of the data. An interrupted menu keeps the
// items read so far, and its text is still ended before the return.
int parse_menu()
{
    HText* text = HText_new();
    if (!text)
        return HT_NOT_LOADED;
    HText_appendText(text, "<H1>Gopher Menu</H1>");
    HText_appendText(text, "<DL>");
    std::string line;
    while (ReadLine(line)) {
        if (line == ".")
            break;
        if (line.size() < 2)
            continue;
        char type = line[0];
        std::string fields[4];
        size_t start = 1;
        int n = 0;
        // Splits display text, selector, host and port at the tabs; n ends as the number of fields
        // found. "1Docs<TAB>/d<TAB>example.org<TAB>70" gives n = 4. Anything after a fourth tab is
        // ignored.
        for (; n < 4; n++) {
            size_t tab = line.find('\t', start);
            fields[n] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            if (tab == std::string::npos) {
                n++;
                break;
            }
            start = tab + 1;
        }
        const std::string& display = fields[0];
        const std::string& selector = fields[1];
        std::string host = fields[2];
        bool hasHost = n >= 3;
        // A missing, empty or "0" port adds nothing, and the URL then carries the host alone.
        if (n >= 4 && !fields[3].empty() && fields[3] != "0")
            host += ":" + fields[3];
        // Every text of the line is the server's: escaped wherever it goes.
        const std::string shown = HTMLEscaped(display);
        // Error items and lines with fewer than three fields have nothing to link to, so they
        // appear as bare text.
        if (type == '3' || !hasHost) {
            HText_appendText(text, shown.c_str());
            continue;
        }
        const char* icon = IconFor(type);
        if (!icon)
            continue;
        std::string url;
        if (type == 'w') {
            url = selector;
        } else if (type == '8' || type == 'T') {
            const char* scheme = type == '8' ? "telnet://" : "tn3270://";
            url = scheme + (selector.empty() ? host : selector + "@" + host) + "/";
        } else {
            char* escaped = HTEscape(selector.c_str(), URL_XPALPHAS);
            // Leaves out the scheme, so the link takes that of the page it is on. Type '1' with
            // selector "/d" on example.org:70 becomes "//example.org:70/1/d".
            url = "//" + host + "/" + type + (escaped ? escaped : "");
            free(escaped);
        }
        // Cut before escaping, because a cut afterwards could split a character entity.
        if ((int)url.size() > kUrlMax)
            url.resize(kUrlMax);
        const std::string href = HTAttributeEscaped(url);
        HText_appendText(text, "<DT></DT>");
        HText_appendText(text, "<DD> ");
        // Menus use these dummy addresses for lines that lead nowhere, so only their text is
        // shown. The comparison needs the unescaped URL.
        if (url == "//error.host:1/0" || url == "//error/0error" || url == "//:/0") {
            HText_appendText(text, shown.c_str());
            continue;
        }
        HText_appendText(text, "<A HREF=\"");
        HText_appendText(text, href.c_str());
        HText_appendText(text, "\">");
        HText_appendText(text, "<IMG SRC=\"");
        HText_appendText(text, HTGetIconName(icon));
        HText_appendText(text, "\"> ");
        HText_appendText(text, shown.c_str());
        HText_appendText(text, "</A>");
    }
    if (HTInputInterrupted) {
        NAVTRACE(NAVTRACE_NET, "Gopher: parse_menu interrupted\n");
        HText_endAppend(text);
        return HT_INTERRUPTED;
    }
    HText_appendText(text, "</DL>");
    HText_endAppend(text);
    HTStatus(0, "Retrieved Gopher menu.");
    return HT_LOADED;
}

// Lines starting with '-' carry results, and the first line starting with '2' or '5' ends the
// answer. For '5', the text after the three-digit code and its separator is shown: "501:No match"
// gives "No match".
int parse_cso()
{
    HText* text = HText_new();
    if (!text)
        return HT_NOT_LOADED;
    HText_appendText(text, "<H1>CSO Search Results</H1><PRE>");
    std::string line;
    char lastIndex = 0;
    while (ReadLine(line)) {
        if (line.empty())
            continue;
        if (line[0] == '2' || line[0] == '5') {
            if (line[0] == '5' && line.size() > 4) {
                HText_appendText(text, "<H2>");
                HText_appendText(text, HTMLEscaped(line.substr(4)).c_str());
                HText_appendText(text, "</H2>");
            }
            break;
        }
        if (line[0] != '-')
            continue;
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        // The character before the second colon tells entries apart. In "-200:1: name: x" the
        // colons are at 4 and 6, so index is '1'. A change from the previous line starts a new
        // entry, whose first field becomes the heading.
        char index = second > 0 ? line[second - 1] : 0;
        bool heading = index != lastIndex;
        lastIndex = index;
        if (heading)
            HText_appendText(text, "</PRE><H2>");
        HText_appendText(text, HTMLEscaped(line.substr(second + 1)).c_str());
        // Reopens the PRE closed for the heading, so the closing tag after the loop has a partner.
        HText_appendText(text, heading ? "</H2><PRE>" : "\n");
    }
    if (HTInputInterrupted) {
        HText_endAppend(text);
        return HT_INTERRUPTED;
    }
    HText_appendText(text, "</PRE>");
    HText_endAppend(text);
    HTStatus(0, "Retrieved CSO search results.");
    return HT_LOADED;
}

}  // namespace

// Names pass through unchanged, so the "internal-NAV-" strings end up as they are in the IMG tags
// of menus.
const char* HTGetIconName(const char* name)
{
    return name;
}

int HTGopherLoad(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink)
{
    if (!address)
        return -3;
    if (!*address)
        return -2;
    char* parsed = HTParse(address, "", PARSE_PATH | PARSE_PUNCTUATION);
    if (!parsed)
        return HT_NOT_LOADED;
    std::string path = parsed;
    free(parsed);
    // A path too short to hold a type, such as "/", asks for the server's top menu with an empty
    // selector.
    char type = '1';
    std::string selector;
    if (path.size() >= 2 && path[0] == '/') {
        type = path[1];
        selector = path.substr(2);
    }
    std::string command;
    if (type == '7' || type == '2') {
        size_t query = selector.find('?');
        // Without search words there is nothing to send, so a page with a search field is shown
        // and no connection is made.
        if (query == std::string::npos) {
            SearchPage(type == '7' ? "<H1>Searchable Gopher Index</H1><ISINDEX>"
                                   : "<H1>Searchable CSO Phonebook</H1><ISINDEX>");
            return HT_LOADED;
        }
        std::string words = Unescaped(selector.substr(query + 1));
        // Split at the first '?' before decoding, so an escaped %3F stays part of its side.
        // "/7/find?red%20car" sends "/find", a tab and "red car".
        command = type == '7' ? Unescaped(selector.substr(0, query)) + "\t" + words : "query " + words;
    } else {
        command = Unescaped(selector);
    }
    // Decoding may have produced line breaks, which would split the request in two. They become
    // spaces before the real terminator is added.
    for (char& c : command)
        if (c == '\r' || c == '\n')
            c = ' ';
    command += "\r\n";

    SOCKET s = INVALID_SOCKET;
    int status = HTDoConnect(address, "Gopher", 70, &s);
    if (status < 0) {
        HTStatus(0, "Connection interrupted.");
        return status == HT_INTERRUPTED ? HT_INTERRUPTED : HT_NOT_LOADED;
    }
    NAVTRACE(NAVTRACE_NET, "HTGL: Sending <%s>\n", command.c_str());
    // A partial send counts as a failure too, since the server would wait for the rest of the
    // line.
    if (send(s, command.data(), (int)command.size(), 0) != (int)command.size()) {
        NAVTRACE(NAVTRACE_NET, "HTGL: Error %05d sending command\n", WSAGetLastError());
        closesocket(s);
        return HT_NOT_LOADED;
    }
    if (type == '1' || type == '7') {
        HTInitInput(s);
        status = parse_menu();
    } else if (type == '2') {
        HTInitInput(s);
        status = parse_cso();
    } else {
        status = HTParseSocket(HTNodeCreate(DocumentType(type)), output, anchor, s, sink);
        s = INVALID_SOCKET;  // closed by HTParseSocket
    }
    HTCloseSocket(&s);
    if (status == HT_INTERRUPTED) {
        HTStatus(0, "Connection interrupted.");
        return HT_INTERRUPTED;
    }
    return status == HT_NOT_LOADED ? HT_NOT_LOADED : HT_LOADED;
}
