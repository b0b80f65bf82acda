// The HTTP/1.0 client, with one retry in the bare HTTP0 form when the server
// drops the connection.
#include "www.h"

#include "../src/navlog.h"

#include "corelib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Fetches one address over a socket and feeds the reply into a converter stream. HTLoadHTTP runs
// LoadOnce, which connects, sends the text from BuildRequest, reads until the first line can be
// judged, then chooses an input format and copies the rest through the stream. The load result
// travels in *status, while the return value only tells whether a second attempt is wanted. That
// attempt starts over with a new socket and stream but the same anchor and sink.
const char* HTAppName = "Arcweb Browser";
const char* HTAppVersion = "0.43";

namespace {

// These errors mean the connection was lost after it was made; LoadOnce answers them with the
// HTTP0 form, while other errors end the load.
bool Dropped(int error)
{
    return error == WSAENOTCONN || error == WSAECONNRESET || error == WSAECONNABORTED;
}

// The request path: control characters and blanks are escaped, so a URL cannot
// add header lines or a second request.
std::string RequestPath(const char* address)
{
    char* path = HTParse(address, "", PARSE_PATH | PARSE_PUNCTUATION);
    std::string result;
    // Read as unsigned, so bytes from 0x80 up compare above the blank and pass unchanged; as
    // negative chars they would be taken for control characters.
    for (const unsigned char* p = (const unsigned char*)(path ? path : ""); *p; p++) {
        if (*p <= ' ' || *p == 0x7F) {
            // Room for "%", two hex digits and the terminator: a blank becomes "%20", a line feed
            // "%0A".
            char escaped[4];
            snprintf(escaped, sizeof escaped, "%%%02X", *p);
            result += escaped;
        } else {
            result += (char)*p;
        }
    }
    free(path);
    return result.empty() ? "/" : result;
}

// The HTTP0 form is just "GET /path" and an empty line. The full form adds the version, one Accept
// line for each presentable format and the User-Agent.
std::string BuildRequest(const char* address, bool http0)
{
    std::string request = "GET " + RequestPath(address);
    if (!http0)
        request += " HTTP/1.0";
    request += "\r\n";
    if (!http0) {
        // Atoms are unique per name, so the loop can compare rep_out with this pointer instead of
        // comparing texts.
        HTFormat present = HTNodeCreate("www/present");
        if (HTList_count(HTFormats) == 0)
            HTFormatInit();
        char line[512];
        for (int i = 0; HTPresentation* entry = (HTPresentation*)HTList_objectAt(HTFormats, i); i++)
            if (entry->rep_out == present) {
                snprintf(line, sizeof line, "Accept: %s%c%c", entry->rep->name, '\r', '\n');
                request += line;
            }
        snprintf(line, sizeof line, "User-Agent:  %s/%s%c%c", HTAppName ? HTAppName : "Unknown",
                 HTAppVersion ? HTAppVersion : "0.0", '\r', '\n');
        request += line;
    }
    request += "\r\n";
    return request;
}

// The load status and message of a status code.
int MapStatus(int code)
{
    // Codes with a result and message of their own: 404 gives HT_NOT_FOUND and logs 13236, while
    // an unlisted 418 falls through to HT_SERVER_ERROR.
    static const struct {
        int code, result;
        uint16_t message;
    } kErrors[] = {
        {400, HT_BAD_REQUEST, 13231}, {401, HT_UNAUTHORIZED, 13233}, {402, HT_PAYMENT, 13234},
        {403, HT_FORBIDDEN, 13235},   {404, HT_NOT_FOUND, 13236},    {500, HT_INTERNAL_ERROR, 13237},
        {501, HT_NOT_IMPLEMENTED, 13238},
    };
    switch (code / 100) {
    case 2:
        if (code == 200 || code == 201 || code == 203)
            return HT_LOADED;
        if (code == 202 || code == 204)
            return HT_NO_DATA;
        HTStatusf("Unknown server success code: %d\n", code);
        return HT_PARTIAL;
    case 3:
        // Only the class is reported here; following the target is left to the load loop.
        return HT_REDIRECT;
    case 4:
    case 5:
        for (const auto& e : kErrors)
            if (e.code == code) {
                AddInLogError(e.message, 0, "HTLoadHTTP");
                return e.result;
            }
        HTAlertf("Unknown server error code: %d\n", code);
        return HT_SERVER_ERROR;
    default:
        HTAlertf("Unknown server response code: %d\n", code);
        return HT_SERVER_ERROR;
    }
}

enum Attempt { kDone, kRetryHttp0 };

// One attempt; the result goes to *status. kRetryHttp0 asks for the HTTP0 form.
Attempt LoadOnce(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink, bool http0,
                 int* status)
{
    // 4 stands for unknown, so an attempt that fails early does not leave the class of a previous
    // reply on the anchor.
    HTAnchor_setStatus(anchor, 4);
    SOCKET s = INVALID_SOCKET;
    int connected = HTDoConnect(address, "HTTP", 80, &s);
    if (connected == HT_INTERRUPTED) {
        HTStatus(0, "Connection interrupted.\n");
        *status = HT_INTERRUPTED;
        return kDone;
    }
    if (connected < 0) {
        HTStatusf("Error %d connecting to remote host.\n", connected);
        *status = HT_NOT_LOADED;
        return kDone;
    }

    std::string request = BuildRequest(address, http0);
    NAVTRACE(NAVTRACE_HEADERS, "HTLoadHTTP: Request buffer is\n%s\n", request.c_str());
    HTStatus(0, "Sending HTTP request.\n");
    if (send(s, request.data(), (int)request.size(), 0) != (int)request.size()) {
        // Fetched before closesocket, which may replace the thread's last error.
        int error = WSAGetLastError();
        closesocket(s);
        if (Dropped(error) && !http0) {
            HTStatus(0, "Retrying as HTTP0 request.\n");
            return kRetryHttp0;
        }
        HTStatusf("Network error %d sending to remote host.\n", error);
        *status = HT_NOT_LOADED;
        return kDone;
    }

    HTStatus(0, "HTTP request sent; waiting for response.\n");
    std::string reply;
    size_t capacity = 1024;
    reply.reserve(capacity);
    bool closed = false;
    // Stops at the first line end, or at 100 bytes for a reply without one, since an HTTP0 body
    // need not contain a line feed. What is read beyond the first line stays in reply and is
    // passed on below.
    while (reply.find('\n') == std::string::npos && reply.size() < 100) {
        if (capacity - reply.size() < 256)
            reply.reserve(capacity *= 2);
        char chunk[1024];
        int count = HTDoRead(s, chunk, (int)(capacity - reply.size() < sizeof chunk ? capacity - reply.size()
                                                                                    : sizeof chunk));
        if (count == 0) {
            closed = true;
            break;
        }
        if (count < 0) {
            int error = WSAGetLastError();
            closesocket(s);
            // HT_INTERRUPTED is negative too, so it is told apart before the socket error is
            // considered; an interrupted load is not retried.
            if (count == HT_INTERRUPTED) {
                *status = HT_INTERRUPTED;
                return kDone;
            }
            if (Dropped(error) && !http0) {
                HTStatus(0, "Retrying as HTTP0 request.\n");
                return kRetryHttp0;
            }
            HTStatusf("Error %d reading response from remote host.\n", error);
            *status = HT_NOT_LOADED;
            return kDone;
        }
        reply.append(chunk, (size_t)count);
        HTStatusf("Read %d bytes of data.\n", (int)reply.size());
    }
    // A server that closes without a byte has dropped the request.
    if (closed && reply.empty()) {
        closesocket(s);
        if (http0) {
            HTStatus(0, "Error reading response from remote host.\n");
            *status = HT_NOT_LOADED;
            return kDone;
        }
        HTStatus(0, "Retrying as HTTP0 request.\n");
        return kRetryHttp0;
    }
    size_t firstLine = reply.find('\n');
    for (size_t i = 0; i < reply.size() && i < firstLine; i++)
        if (reply[i] == '\r')
            reply[i] = ' ';

    HTFormat input;
    size_t dataStart = 0;
    int result;
    int code = 0;
    char version[21] = "";
    // The size test guards reply[6], and %20s leaves room for the terminator in version. "HTTP/1.0
    // 404 Not Found" yields code 404 and class 4, and the data starts after the line feed, at the
    // headers.
    if (reply.compare(0, 5, "HTTP/") == 0 && reply.size() > 6 && reply[6] == '.' &&
        sscanf(reply.c_str(), "%20s %d", version, &code) == 2) {
        HTAnchor_setStatus(anchor, code / 100);
        input = HTNodeCreate("www/mime");
        dataStart = firstLine == std::string::npos ? reply.size() : firstLine + 1;
        result = MapStatus(code);
    } else {
        // Without a status line the whole reply is the document: dataStart stays 0 and the path's
        // suffix selects the format, with HTML as the default.
        char* path = HTParse(address, "", PARSE_PATH);
        input = HTFileFormat(path ? path : "", nullptr, HTNodeCreate("text/html"), nullptr);
        free(path);
        result = HT_PARTIAL;
        HTAnchor_setStatus(anchor, 4);
    }

    // Nothing to show: the page gets only the marker that it was left alone,
    // written past the MIME parser (which would take it for a header).
    if (result == HT_NO_DATA)
        input = HTNodeCreate("text/html");
    HTStream* stream = HTStreamStack(input, output, 0, sink, anchor);
    if (!stream) {
        HTStatusf("Sorry, no known way of converting %s to %s.\n", HTAtom_name(input), HTAtom_name(output));
        closesocket(s);
        *status = HT_NOT_LOADED;
        return kDone;
    }
    if (result == HT_NO_DATA) {
        stream->isa->put_string(stream, "<access-override>");
        HTStatus(0, "HTLoadHTTP: Server returned nothing to display/process\n");
    } else {
        if (dataStart < reply.size())
            stream->isa->put_block(stream, reply.data() + dataStart, (int)(reply.size() - dataStart));
        // The third argument counts the bytes the stream already got. If the first read brought
        // 1024 bytes with a 17-byte status line, it is 1007. After a close there is nothing left
        // to copy.
        int copied = closed ? 0 : HTCopy(s, stream, (int)(reply.size() - dataStart));
        // A retrieval over its budget is not retried.
        if (copied == HT_INTERRUPTED || (copied == HT_NOT_LOADED && !http0 && !HTTransferSpent())) {
            // The partly filled stream is told of the interrupt and freed, because a retry builds
            // another one on the same sink.
            stream->isa->handle_interrupt(stream);
            HTAnchor_setStatus(anchor, 4);
            stream->isa->free(stream);
            closesocket(s);
            if (copied == HT_INTERRUPTED) {
                *status = HT_INTERRUPTED;
                return kDone;
            }
            HTStatus(0, "Retrying as HTTP0 request.\n");
            return kRetryHttp0;
        }
        // Reached when no retry is left or the budget is spent: the stream is still ended
        // normally, but the load counts as failed.
        if (copied == HT_NOT_LOADED)
            result = HT_NOT_LOADED;
    }
    stream->isa->end_document(stream);
    // Asked after end_document and before free, since it inspects the stream itself. A cut reply
    // overrides even a 200.
    if (HTMIMEIncomplete(stream)) {
        HTStatus(0, "The reply ended before its end: the page is not kept.\n");
        result = HT_NOT_LOADED;
    }
    closesocket(s);
    stream->isa->free(stream);
    *status = result;
    return kDone;
}

}  // namespace

// At most two attempts are made. With http0 set, LoadOnce has no path that asks for a retry, so
// its second return value can be ignored and status is set.
int HTLoadHTTP(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink)
{
    if (!address || !*address) {
        HTStatus(0, "Bad request.");
        return HT_NOT_LOADED;
    }
    int status = HT_NOT_LOADED;
    if (LoadOnce(address, anchor, output, sink, false, &status) == kRetryHttp0)
        LoadOnce(address, anchor, output, sink, true, &status);
    return status;
}
