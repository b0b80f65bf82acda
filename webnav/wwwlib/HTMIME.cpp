// The MIME parser: reads the header of an HTTP/1.0 reply, then passes the body
// to the stream stack chosen by its Content-Type.
#include "www.h"

#include "../src/navlog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Gathers a reply's header a byte at a time, then hands the body on unchanged. PutCharacter
// collects a field in the parser, TakeField sorts it out when the next one begins, and at the
// blank line EndHeader builds the target stream that gets the later bytes. The length and the
// redirect target also go to the globals HTExpectedLength and HTRedirectTarget. Free closes the
// target, or writes an error page if the header never ended.
const size_t kValueMax = 254;

struct MIMEParser {
    HTStream base;
    HTParentAnchor* anchor;
    HTStream* sink;          // where the converted body goes in the end
    HTFormat output;
    HTStream* target;        // the stack built at the end of the header
    bool headerDone;
    bool lineStart;
    int expected;            // Content-Length, -1 when not given
    int64_t body;            // bytes passed on after the header
    std::string field;       // the header field being read, folded lines joined
    std::string contentType, encoding, transferEncoding;
};

// The cast works because base is the first member of MIMEParser; keep it there.
MIMEParser* Me(HTStream* s)
{
    return (MIMEParser*)s;
}

// The value of a field: leading blanks skipped, then the bytes above the blank,
// at most kValueMax of them.
std::string Value(const std::string& text, size_t from)
{
    std::string value;
    for (size_t i = from; i < text.size() && value.size() < kValueMax; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c > ' ')
            value += (char)c;
    }
    return value;
}

// Case does not matter. The name includes its colon, so *valueAt comes out as the index just
// behind it.
bool Named(const std::string& field, const char* name, size_t* valueAt)
{
    size_t n = strlen(name);
    if (field.size() < n || strncasecomp(field.c_str(), name, (int)n) != 0)
        return false;
    *valueAt = n;
    return true;
}

// Runs once for each complete field, and once on the empty field at the very start, which matches
// nothing.
void TakeField(MIMEParser* me)
{
    const std::string& f = me->field;
    size_t at = 0;
    if (Named(f, "content-type:", &at)) {
        std::string value = Value(f, at);
        for (char& c : value)
            c = (char)tolower((unsigned char)c);
        // Parameters ("; charset=...") do not choose the conversion.
        size_t semi = value.find(';');
        // Value has already dropped the blanks: "Text/HTML; charset=x" is "text/html;charset=x"
        // here and is cut at index 9 to "text/html".
        if (semi != std::string::npos)
            value.resize(semi);
        me->contentType = value;
    } else if (Named(f, "content-encoding:", &at)) {
        me->encoding = Value(f, at);
    } else if (Named(f, "content-length:", &at)) {
        HTExpectedLength = me->expected = atoi(Value(f, at).c_str());
    } else if (Named(f, "location:", &at)) {
        HTSACopy(&HTRedirectTarget, Value(f, at).c_str());
    } else if (Named(f, "content-transfer-encoding:", &at)) {
        me->transferEncoding = Value(f, at);
    } else if (!f.empty()) {
        NAVTRACE(NAVTRACE_HEADERS, "MIME_PC: Skipping header line %s\n", f.c_str());
    }
    me->field.clear();
}

void EndHeader(MIMEParser* me)
{
    me->headerDone = true;
    int compressed = 0;
    if (strcasecomp(me->encoding.c_str(), "x-compress") == 0)
        compressed = 1;
    else if (strcasecomp(me->encoding.c_str(), "x-gzip") == 0)
        compressed = 2;
    NAVTRACE(NAVTRACE_HEADERS, "MIME: Content-Type %s, expected length %d\n", me->contentType.c_str(),
             HTExpectedLength);
    // Built only now, because it depends on fields that may come in any order.
    me->target = HTStreamStack(HTNodeCreate(me->contentType.c_str()), me->output, compressed, me->sink, me->anchor);
    // No stack for this type: fall back on treating the body as HTML.
    if (!me->target)
        me->target = HTStreamStack(HTNodeCreate("text/html"), me->output, compressed, me->sink, me->anchor);
}

void PutCharacter(HTStream* s, char c)
{
    MIMEParser* me = Me(s);
    if (me->headerDone) {
        me->body++;
        if (me->target)
            me->target->isa->put_character(me->target, c);
        return;
    }
    // With the CR dropped, lines may end in CR LF or in LF alone.
    if (c == '\r')
        return;
    if (me->lineStart) {
        // A line with nothing on it ends the header. The last field is still pending and must be
        // taken first, since EndHeader uses its value.
        if (c == '\n') {
            TakeField(me);
            EndHeader(me);
            return;
        }
        // A line that opens with a blank continues the field before, so that field stays open:
        // "Content-Type:" followed by " text/html" is read as one.
        if (c != ' ' && c != '\t')
            TakeField(me);
        me->lineStart = false;
    }
    if (c == '\n') {
        me->lineStart = true;
        return;
    }
    // The field name and a value never need more than this; the rest is dropped.
    if (me->field.size() < 1024)
        me->field += c;
}

void PutBlock(HTStream* s, const char* b, int length)
{
    MIMEParser* me = Me(s);
    int i = 0;
    // The header may end inside this block, so its bytes go singly. If it ends after 40 of 100
    // bytes, i stops at 40, body grows by 60 and those 60 go on in one call.
    while (i < length && !me->headerDone)
        PutCharacter(s, b[i++]);
    me->body += length - i;
    if (i < length && me->target)
        me->target->isa->put_block(me->target, b + i, length - i);
}

void PutString(HTStream* s, const char* str)
{
    PutBlock(s, str, (int)strlen(str));
}

void EndDocument(HTStream* s)
{
    MIMEParser* me = Me(s);
    if (me->headerDone && me->target)
        me->target->isa->end_document(me->target);
}

// Without a finished header there is no target, so the error page goes through a new stack to the
// same sink. The parser is deleted in both cases, and s must not be used afterwards.
void Free(HTStream* s)
{
    MIMEParser* me = Me(s);
    if (!me->headerDone) {
        HTStream* error = HTStreamStack(HTNodeCreate("text/html"), me->output, 0, me->sink, me->anchor);
        if (error) {
            error->isa->put_string(error,
                                   "<H1>Error in HTTP/1.0 response</H1> The remote server returned a HTTP/1.0 "
                                   "response that servers MIME parser could not understand.  Please contact the "
                                   "server maintainer.<P>");
            error->isa->end_document(error);
            error->isa->free(error);
        }
    } else if (me->target) {
        me->target->isa->free(me->target);
    }
    delete me;
}

void Interrupt(HTStream* s)
{
    MIMEParser* me = Me(s);
    if (me->headerDone && me->target)
        me->target->isa->handle_interrupt(me->target);
}

const HTStreamClass kMIMEParser = {"MIMEParser", PutCharacter, PutString, PutBlock, EndDocument, Free, Interrupt};

}  // namespace

// The isa test keeps other kinds of stream from being read as a MIMEParser. With 500 bytes
// expected and 300 passed on the reply is incomplete; with no Content-Length only the end of the
// header counts. Ask before the stream is freed.
bool HTMIMEIncomplete(HTStream* s)
{
    if (!s || s->isa != &kMIMEParser)
        return false;
    MIMEParser* me = Me(s);
    return !me->headerDone || (me->expected >= 0 && me->body < me->expected);
}

HTStream* HTMIMEConvert(HTPresentation* entry, HTParentAnchor* anchor, HTStream* sink, HTFormat input,
                        int compressed)
{
    MIMEParser* me = new (std::nothrow) MIMEParser();
    if (!me) {
        NAVLogOutOfMemory("wwwlib\\mime", "HTMIMEConvert");
        return nullptr;
    }
    me->base.isa = &kMIMEParser;
    me->anchor = anchor;
    me->sink = sink;
    me->output = entry->rep_out;
    // The first byte starts a line, so a reply that opens with LF has an empty header.
    me->lineStart = true;
    me->expected = -1;
    // Stands unless the header brings a Content-Type.
    me->contentType = "text/plain";
    // Clears the length that an earlier reply may have left.
    HTExpectedLength = -1;
    return &me->base;
}
