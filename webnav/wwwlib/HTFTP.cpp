// The FTP client: login, an active data connection (PORT), RETR of a file or
// LIST of a directory rendered as an HTML page.
#include "www.h"

#include "../src/htext.h"
#include "../src/navlog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int kLineMax = 1024;
const int kListingLineMax = 512;
const int kDataBuffer = 2048;

// One transfer at a time per process; every socket is reset after use.
SOCKET control = INVALID_SOCKET;
SOCKET master = INVALID_SOCKET;
SOCKET readerOn = INVALID_SOCKET;  // the control socket the process reader was started on
char replyText[kLineMax + 1];

void CloseControl()
{
    HTCloseSocket(&control);
    readerOn = INVALID_SOCKET;
}

// Sends `command` (when given), then reads one reply. Answers the reply class
// (1-5), -1 for 421 or a read error, -10 when interrupted, minus the WinSock
// error when the command could not be sent.
int response(const char* command)
{
    if (control == INVALID_SOCKET)
        return -99;
    if (command) {
        // The password never goes to the trace.
        NAVTRACE(NAVTRACE_HEADERS, "response: Output buffer is\n%s\n",
                 strncmp(command, "PASS ", 5) == 0 ? "PASS ********" : command);
        int length = (int)strlen(command);
        if (send(control, command, length, 0) != length) {
            int error = WSAGetLastError();
            CloseControl();
            return -error;
        }
    }
    // Bytes of a later reply may already sit in the reader: start it once per connection.
    if (readerOn != control) {
        HTInitInput(control);
        readerOn = control;
    }
    int code = 0;
    bool continued = false;
    for (;;) {
        int length = 0;
        int c;
        while ((c = HTGetCharacter()) != HT_EOF && c != '\n')
            if (length < kLineMax)
                replyText[length++] = (char)c;
        replyText[length] = 0;
        if (c == HT_EOF) {
            if (HTInputInterrupted) {
                CloseControl();
                return HT_INTERRUPTED;
            }
            snprintf(replyText, sizeof replyText, "000 *** TCP read error on response\n");
            CloseControl();
            return -1;
        }
        NAVTRACE(NAVTRACE_HEADERS, "response: Input buffer is\n%s\n", replyText);
        int lineCode = 0;
        char next = 0;
        int fields = sscanf(replyText, "%d%c", &lineCode, &next);
        if (!continued) {
            if (fields < 1)
                continue;
            code = lineCode;
            if (fields == 2 && next == '-') {
                continued = true;
                continue;
            }
            break;
        }
        // A continued reply ends at "<same code> ".
        if (fields == 2 && lineCode == code && next == ' ' && replyText[0] >= '0' && replyText[0] <= '9')
            break;
    }
    if (code == 421) {
        CloseControl();
        return -1;
    }
    return code / 100;
}

int Command(const char* format, const char* argument = nullptr)
{
    char command[kLineMax + 16];
    snprintf(command, sizeof command, format, argument ? argument : "");
    return response(command);
}

// A text that goes into a command line must not end it early.
bool SafeInCommand(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

// Logs in; answers 0 with `control` connected, or a negative status.
int get_connection(const char* address)
{
    char* hostPart = HTParse(address, "", PARSE_HOST);
    if (!hostPart)
        return -1;
    std::string host = hostPart, user, password;
    bool hasUser = false, hasPassword = false;
    free(hostPart);
    size_t at = host.rfind('@');
    if (at != std::string::npos) {
        user = host.substr(0, at);
        hasUser = true;
        size_t colon = user.find(':');
        if (colon != std::string::npos) {
            password = user.substr(colon + 1);
            user.resize(colon);
            hasPassword = true;
        }
        HTUnEscape(&user[0]);
        user.resize(strlen(user.c_str()));
        if (hasPassword) {
            HTUnEscape(&password[0]);
            password.resize(strlen(password.c_str()));
        }
    }
    if (!SafeInCommand(user) || !SafeInCommand(password))
        return -1;

    int status = HTDoConnect(address, "FTP", 21, &control);
    if (status < 0) {
        if (status == HT_INTERRUPTED)
            HTStatus(0, "Connection interrupted.");
        HTStatus(0, "Unable to connect to remote host.");
        return status;
    }
    const char* localHost = *machine_with_domain ? machine_with_domain : HTHostName();
    int reply = response(nullptr);
    if (reply == 2)
        reply = hasUser ? Command("USER %s\r\n", user.c_str()) : response("USER anonymous\r\n");
    if (reply == 3) {
        std::string pass;
        if (hasPassword)
            pass = "PASS " + password + "\r\n";
        else if (hasUser)
            pass = "PASS " + user + "@" + localHost + "\r\n";
        else
            pass = std::string("PASS ") + anonymous_identity + "@" + localHost + "\r\n";
        reply = response(pass.c_str());
    }
    if (reply == 3)
        reply = response("ACCT noaccount\r\n");
    if (reply == HT_INTERRUPTED) {
        HTStatus(0, "Connection interrupted.");
        return HT_INTERRUPTED;
    }
    if (reply != 2) {
        CloseControl();
        return reply < 0 ? reply : -1;
    }
    NAVTRACE(NAVTRACE_NET, "get_connection: Logged in using FTP\n");
    return 0;
}

// Opens the listen socket on the control connection's local interface and
// announces it with PORT. Answers the reply class or a negative status.
int get_listen_socket()
{
    struct sockaddr_in local;
    int size = sizeof local;
    if (getsockname(control, (struct sockaddr*)&local, &size) != 0)
        return -WSAGetLastError();
    HTCloseSocket(&master);
    master = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (master == INVALID_SOCKET)
        return -WSAGetLastError();
    local.sin_port = 0;
    size = sizeof local;
    if (bind(master, (struct sockaddr*)&local, sizeof local) != 0 ||
        getsockname(master, (struct sockaddr*)&local, &size) != 0 || listen(master, 1) != 0) {
        int error = WSAGetLastError();
        HTCloseSocket(&master);
        return -error;
    }
    const unsigned char* a = (const unsigned char*)&local.sin_addr;
    unsigned port = ntohs(local.sin_port);
    char command[64];
    snprintf(command, sizeof command, "PORT %d,%d,%d,%d,%d,%d%c%c", a[0], a[1], a[2], a[3], port >> 8, port & 0xFF,
             '\r', '\n');
    return response(command);
}

// Accepts the server's data connection. Only the server's own address may
// connect: anybody else reaching the port could otherwise feed the page.
SOCKET AcceptData()
{
    struct sockaddr_in server;
    int size = sizeof server;
    if (getpeername(control, (struct sockaddr*)&server, &size) != 0)
        return INVALID_SOCKET;
    for (int waited = 0; waited < HT_READ_IDLE_SECONDS * 10 && HTTransferMillisecondsLeft() > 0; waited++) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(master, &readable);
        struct timeval wait = {0, 100000};
        int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready < 0)
            return INVALID_SOCKET;
        if (ready == 0)
            continue;
        struct sockaddr_in peer;
        size = sizeof peer;
        SOCKET data = accept(master, (struct sockaddr*)&peer, &size);
        if (data == INVALID_SOCKET)
            return INVALID_SOCKET;
        if (peer.sin_addr.s_addr == server.sin_addr.s_addr)
            return data;
        NAVTRACE(NAVTRACE_NET, "HTFTPLoad: Refused data connection from %s\n", HTInetString(&peer));
        closesocket(data);
    }
    return INVALID_SOCKET;
}

void Append(HText* text, const char* a, const char* b = nullptr, const char* c = nullptr)
{
    HText_appendText(text, a);
    if (b)
        HText_appendText(text, b);
    if (c)
        HText_appendText(text, c);
}

// The name of a long-format listing line: everything after the eight fields
// before it (permissions, links, owner, group, size, month, day, time or
// year), blanks inside it kept; the last word when the line has fewer fields.
std::string ListedName(const char* line)
{
    const char* p = line;
    for (int field = 0; field < 8; field++) {
        while (*p == ' ' || *p == '\t')
            p++;
        while (*p && *p != ' ' && *p != '\t')
            p++;
    }
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p)
        return p;
    const char* blank = strrchr(line, ' ');
    return blank ? blank + 1 : line;
}

// The page of a directory listing read from `data`.
int read_directory(SOCKET data, const std::string& path)
{
    HText* text = HText_new();
    if (!text)
        return -1;
    Append(text, "<H1>FTP Directory ", HTMLEscaped(path).c_str(), "</H1>\n");
    Append(text, "<DL>\n");
    if (path != "/") {
        std::string parent = path;
        if (parent.size() > 1 && parent.back() == '/')
            parent.pop_back();
        size_t slash = parent.rfind('/');
        parent = slash == std::string::npos || slash == 0 ? std::string("/") : parent.substr(0, slash);
        Append(text, "<DT>", "</DT>", "<DD>");
        Append(text, "<A HREF=\"", HTAttributeEscaped(parent).c_str(), "\"><IMG SRC=\"");
        Append(text, "internal-NAV-folder", "\"> Parent Directory</a>");
    }
    HTInputBuffer in = {};
    HTInputBuffer_init(&in, data, kDataBuffer);
    bool more = true;
    while (more) {
        char line[kListingLineMax + 1];
        int length = 0;
        int c;
        while ((c = HTInputBuffer_get(&in)) != HT_EOF && c != '\n')
            if (length < kListingLineMax)
                line[length++] = (char)c;
        line[length] = 0;
        more = c != HT_EOF;
        if (!length)
            continue;
        char kind = 0;
        char last[kListingLineMax + 1];
        if (sscanf(line, "%c%*9s%*d %*s %*s %512s", &kind, last) < 2)
            continue;
        std::string name = ListedName(line);
        if (name.empty())
            continue;
        const char* icon = "internal-NAV-unknown";
        if (kind == '-') {
            icon = "internal-NAV-text";
        } else if (kind == 'd') {
            icon = "internal-NAV-folder";
        } else if (kind == 'l') {
            size_t arrow = name.find(" -> ");
            if (arrow != std::string::npos)
                name = name.substr(arrow + 4);
            int compressed = 0;
            HTFileFormat(name.c_str(), nullptr, nullptr, &compressed);
            icon = compressed ? "internal-NAV-text" : "internal-NAV-folder";
        }
        // The server chose the name: it is escaped wherever it goes into the page.
        std::string href;
        if (name[0] != '/') {
            href = path;
            if (href.empty() || href.back() != '/')
                href += '/';
        }
        std::string literal;  // a "%" of the name is the name's own
        for (char c : name)
            literal += c == '%' ? std::string("%25") : std::string(1, c);
        href = HTAttributeEscaped(href + literal);
        Append(text, "<DT>", "</DT>", "<DD>");
        Append(text, "<A HREF=\"", href.c_str(), "\"> ");
        Append(text, "<IMG SRC=\"", icon, "\"> ");
        Append(text, HTMLEscaped(name).c_str(), "</A>\n");
    }
    HTInputBuffer_free(&in);
    Append(text, "</DL>\n");
    HText_endAppend(text);
    int reply = response(nullptr);
    if (reply == 2)
        return HT_LOADED;
    return reply == HT_INTERRUPTED ? HT_INTERRUPTED : -1;
}

void CloseAll(SOCKET* data)
{
    HTCloseSocket(data);
    HTCloseSocket(&master);
    CloseControl();
}

}  // namespace

int HTFTPLoad(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink)
{
    char* parsed = HTParse(address, "", PARSE_PATH | PARSE_PUNCTUATION);
    if (!parsed)
        return -1;
    std::string path = *parsed ? parsed : "/";
    free(parsed);
    if (!SafeInCommand(path))
        return HT_NOT_LOADED;

    int status = 0;
    for (int attempt = 1; attempt <= 2; attempt++) {
        NAVTRACE(NAVTRACE_NET, "HTFTPLoad: Trying to establish a connection (%d)\n", attempt);
        status = get_connection(address);
        if (status == 0)
            status = get_listen_socket();
        if (status == 2)
            break;
        if (status == HT_INTERRUPTED) {
            HTStatus(0, "Connection interrupted.");
            CloseAll(&master);
            return HT_INTERRUPTED;
        }
        if (status > 0) {
            CloseAll(&master);
            return HT_NOT_LOADED;
        }
        CloseAll(&master);
        if (attempt == 2)
            return status;
    }
    if (control == INVALID_SOCKET)
        return -99;

    int compressed = 0;
    HTFormat format = HTFileFormat(path.c_str(), nullptr, HTNodeCreate("text/plain"), &compressed);
    SOCKET data = INVALID_SOCKET;
    int reply = response("TYPE I\r\n");
    if (reply != 2) {
        CloseAll(&data);
        return reply == HT_INTERRUPTED ? HT_INTERRUPTED : -1;
    }
    bool directory = false;
    reply = Command("RETR %s\r\n", path.c_str());
    if (reply != 1) {
        reply = Command("CWD %s\r\n", path.c_str());
        if (reply == 2) {
            directory = true;
            reply = response("LIST\r\n");
        }
        if (reply != 1) {
            CloseAll(&data);
            return reply == HT_INTERRUPTED ? HT_INTERRUPTED : HT_NOT_LOADED;
        }
    }
    data = AcceptData();
    if (data == INVALID_SOCKET) {
        CloseAll(&data);
        return HT_NOT_LOADED;
    }
    if (directory) {
        status = read_directory(data, path);
        CloseAll(&data);
        return status;
    }
    HTStream* stream = HTStreamStack(format, output, compressed, sink, anchor);
    if (!stream) {
        HTStatusf("Sorry, can't convert from %s to %s.", HTAtom_name(format), HTAtom_name(output));
        CloseAll(&data);
        return HT_NOT_LOADED;
    }
    status = HTCopy(data, stream, 0);
    if (status == HT_INTERRUPTED)
        stream->isa->handle_interrupt(stream);
    stream->isa->end_document(stream);
    stream->isa->free(stream);
    // The server's final reply says whether the file came whole (a 426 abort
    // also ends the data connection).
    HTCloseSocket(&data);
    if (status == 0) {
        reply = response(nullptr);
        NAVTRACE(NAVTRACE_NET, "HTFTPLoad: Final reply %s\n", replyText);
        if (reply != 2)
            status = reply == HT_INTERRUPTED ? HT_INTERRUPTED : HT_NOT_LOADED;
    }
    CloseAll(&data);
    if (status == HT_INTERRUPTED)
        return HT_INTERRUPTED;
    return status == 0 ? HT_LOADED : HT_NOT_LOADED;
}
