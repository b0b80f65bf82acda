// The TCP layer shared by the network clients: resolving, connecting with a
// bounded wait, reading with select, the local host name.
#include "www.h"

#include "../src/navlog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Opens connections and reads from them with a limit on each wait. HTDoConnect takes the host out
// of an address, has HTParseInet resolve it and hands back a connected socket; HTDoRead then waits
// in short selects before its recv. HTBeginTransfer starts a budget of time and bytes that
// HTDoRead draws on until HTEndTransfer. The budget and the last resolved host are file-wide, so
// the figures of one retrieval are kept at a time.
static char cachedHost[256];
static struct in_addr cachedAddress;
static char localHostName[64];
static bool localHostRead;
static char inetText[16];

// The budget of the retrieval in progress.
static bool transferOn;
// Stays set after HTEndTransfer, until the next HTBeginTransfer, so HTTransferSpent can still be
// asked once the retrieval is over.
static bool transferSpent;
static DWORD transferStart;
static uint32_t transferBytes;

static const int kConnectTries = 50;        // 0.1 s each: about five seconds to come up
static const long kWaitMicroseconds = 100000;

// Resets the caller's handle, so a second call does nothing.
void HTCloseSocket(SOCKET* s)
{
    if (*s != INVALID_SOCKET) {
        closesocket(*s);
        *s = INVALID_SOCKET;
    }
}

// Sets the port only if str gives one, so the caller fills in the default first: "h:8080" sets
// 8080, while "h" and "h:" leave the port alone. Returns 0, or -1 for a port outside 1 to 65535 or
// a host that does not resolve.
int HTParseInet(struct sockaddr_in* sin, const char* str)
{
    char host[256];
    snprintf(host, sizeof host, "%s", str ? str : "");
    char* colon = strchr(host, ':');
    if (colon && isdigit((unsigned char)colon[1])) {
        long port = strtol(colon + 1, nullptr, 10);
        if (port <= 0 || port > 65535)
            return -1;
        sin->sin_port = htons((u_short)port);
    }
    if (colon)
        *colon = 0;
    bool numeric = *host != 0;
    for (const char* p = host; *p; p++)
        if (!isdigit((unsigned char)*p) && *p != '.')
            numeric = false;
    if (numeric) {
        unsigned long address = inet_addr(host);
        if (address == INADDR_NONE && strcmp(host, "255.255.255.255") != 0)
            return -1;
        sin->sin_addr.s_addr = address;
    } else if (*cachedHost && strcmp(host, cachedHost) == 0) {
        // The same host as last time is spared a lookup that can block.
        sin->sin_addr = cachedAddress;
    } else {
        struct hostent* entry = *host ? gethostbyname(host) : nullptr;
        if (!entry || entry->h_length != 4 || !entry->h_addr_list[0]) {
            NAVLogMessage(13239, 0, host);
            return -1;
        }
        memcpy(&sin->sin_addr, entry->h_addr_list[0], 4);
        // Only a successful lookup is remembered, so a name that failed is asked for again.
        snprintf(cachedHost, sizeof cachedHost, "%s", host);
        cachedAddress = sin->sin_addr;
    }
    const unsigned char* b = (const unsigned char*)&sin->sin_addr;
    NAVLOG_IF(NAVTRACE_URL, 13372, 0, (int)ntohs(sin->sin_port), b[0], b[1], b[2], b[3]);
    return 0;
}

// Returns 0 with a connected socket in *s for the caller to close, or -1 with *s left at
// INVALID_SOCKET.
int HTDoConnect(const char* url, const char* protocol, int default_port, SOCKET* s)
{
    *s = INVALID_SOCKET;
    struct sockaddr_in sin;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_port = htons((u_short)default_port);
    char* host = HTParse(url, "", PARSE_HOST);
    if (!host)
        return -1;
    // Credentials before the host ("user:password@host") are the FTP login's.
    const char* at = strrchr(host, '@');
    // Points into host, which therefore has to live until the last use of name.
    const char* name = at ? at + 1 : host;
    if (NAVTRACE_ON(NAVTRACE_URL))
        HTStatus(13241, name);
    if (HTParseInet(&sin, name) != 0) {
        if (NAVTRACE_ON(NAVTRACE_URL))
            HTStatus(13239, name);
        free(host);
        return -1;
    }
    HTStatusf("Making %s connection to %s.", protocol, name);
    free(host);

    SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock == INVALID_SOCKET)
        return -1;
    // Makes connect return at once, so that the select loop below can bound the wait.
    u_long on = 1;
    if (ioctlsocket(sock, FIONBIO, &on) != 0)
        HTStatus(13242, "Could not make connection non-blocking");
    bool connected = connect(sock, (struct sockaddr*)&sin, sizeof sin) == 0;
    int error = connected ? 0 : WSAGetLastError();
    if (!connected && (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS)) {
        NAVLOG_IF(NAVTRACE_NET, 13219, 0, "HTDoConnect", HTWithoutPassword(url).c_str(), error);
        for (int tries = 1; tries <= kConnectTries; tries++) {
            // select overwrites its sets, so they are built anew for each try.
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_SET(sock, &writable);
            FD_ZERO(&failed);
            FD_SET(sock, &failed);
            struct timeval wait = {0, kWaitMicroseconds};
            int ready = select(0, nullptr, &writable, &failed, &wait);
            // A refused connect shows in the exception set: stop waiting at once.
            if (ready > 0 || (ready < 0 && WSAGetLastError() != WSAEINPROGRESS))
                break;
            NAVLOG_IF(NAVTRACE_URL, MSG_TRACE_NUMBER, 0, "HTDoConnect", "Retrying select(), number", tries);
        }
        // The socket's own error says how the connect ended: a second connect's
        // WSAEINVAL can mean one still pending or one that failed.
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(sock, &writable);
        struct timeval now = {0, 0};
        int soError = 0, size = sizeof soError;
        connected = select(0, nullptr, &writable, nullptr, &now) > 0 &&
                    getsockopt(sock, SOL_SOCKET, SO_ERROR, (char*)&soError, &size) == 0 && soError == 0;
        // A socket that reports no error of its own is taken to have timed out.
        error = connected ? 0 : soError ? soError : WSAETIMEDOUT;
    }
    if (!connected) {
        NAVLOG_IF(NAVTRACE_NET, MSG_TRACE_NUMBER, 0, "HTDoConnect", "Connection failed or was interrupted.", error);
        closesocket(sock);
        return -1;
    }
    u_long off = 0;
    if (ioctlsocket(sock, FIONBIO, &off) != 0)
        HTStatus(13243, "Could not restore socket to blocking");
    *s = sock;
    return 0;
}

void HTBeginTransfer()
{
    transferOn = true;
    transferSpent = false;
    transferStart = GetTickCount();
    transferBytes = 0;
}

void HTEndTransfer()
{
    transferOn = false;
}

bool HTTransferSpent()
{
    return transferSpent;
}

uint32_t HTTransferMillisecondsLeft()
{
    // With no budget running, the largest value stands for no limit.
    if (!transferOn)
        return 0xFFFFFFFFu;
    // The product is formed in 64 bits, since it could overflow 32.
    uint64_t allowed = (uint64_t)transfer_seconds * 1000;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms.
    uint32_t used = GetTickCount() - transferStart;
    return used >= allowed ? 0 : (uint32_t)(allowed - used);
}

// Ends the retrieval: the budget is spent.
static int Spent(int error, const char* why)
{
    // Later reads of the same retrieval end up here again, but the user is told once.
    if (!transferSpent)
        HTAlertf("Retrieval stopped: %s.", why);
    transferSpent = true;
    WSASetLastError(error);
    return -1;
}

// Returns the bytes read, 0 when the peer has closed, HT_INTERRUPTED when select was interrupted,
// or -1 on failure.
int HTDoRead(SOCKET s, char* buffer, int length)
{
    // Bounded: a peer that stops sending in mid-transfer does not hold the
    // caller's thread (and the note being opened) forever, and one that keeps
    // sending slowly or without end is stopped by the retrieval's budget.
    for (int waited = 0;; waited++) {
        // Tested before each wait of 0.1 s, so a budget that runs out in mid-wait is noticed soon
        // after.
        if (transferSpent || HTTransferMillisecondsLeft() == 0)
            return Spent(WSAETIMEDOUT, "it took too long");
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        struct timeval wait = {0, kWaitMicroseconds};
        int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready < 0) {
            int error = WSAGetLastError();
            NAVLOG_IF(NAVTRACE_NET, MSG_TRACE_NUMBER, 0, "HTDoRead", "select() failed with an error of", error);
            return error == WSAEINTR ? HT_INTERRUPTED : -1;
        }
        if (ready > 0)
            break;
        // Ten empty waits make one second. waited starts at 0 in each call, so this limits a
        // silence, while the budget limits the whole retrieval.
        if (waited >= HT_READ_IDLE_SECONDS * 10) {
            NAVLOG_IF(NAVTRACE_NET, MSG_TRACE_NUMBER, 0, "HTDoRead", "No data within seconds:", HT_READ_IDLE_SECONDS);
            WSASetLastError(WSAETIMEDOUT);
            return -1;
        }
    }
    int count = recv(s, buffer, length, 0);
    if (count < 0)
        return -1;
    // The total may reach the limit but not pass it: with a limit of 1000 and 900 bytes so far,
    // 100 more are accepted and 101 are not. The caller then gets -1, not the count of what was
    // just read.
    if (transferOn && (transferBytes += (uint32_t)count) > retrieval_limit)
        return Spent(WSAENOBUFS, "the reply is larger than the limit");
    return count;
}

const char* HTHostName()
{
    if (!localHostRead) {
        // Set before the attempt, so a failure is not tried again and the name stays empty.
        localHostRead = true;
        if (gethostname(localHostName, sizeof localHostName) != 0) {
            NAVLOG_IF(NAVTRACE_NET, 13312, 0, WSAGetLastError(), localHostName);
            localHostName[0] = 0;
        }
        localHostName[sizeof localHostName - 1] = 0;
        NAVLOG_IF(NAVTRACE_URL, 13373, 0, localHostName);
    }
    return localHostName;
}

// The result lies in a static buffer that the next call overwrites. The address is in network
// order, so b[0] is the first number on any machine; the longest text, 15 characters, and its zero
// just fill the 16 bytes.
const char* HTInetString(const struct sockaddr_in* sin)
{
    const unsigned char* b = (const unsigned char*)&sin->sin_addr;
    snprintf(inetText, sizeof inetText, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return inetText;
}
