// The conversion table, the stream stack, the socket copy loop and the
// buffered character reader.
#include "www.h"

#include "../src/htext.h"
#include "../src/navlog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Finds a converter for a pair of formats and pumps socket data through the stream it returns.
// HTParseSocket shows the full path: HTStreamStack walks this table in order, HTCopy feeds the
// chosen stream, and the stream is then ended and freed. Order in the table is priority, so
// conversions go to the front and viewers to the back. Callers that parse text themselves use the
// character reader instead: HTInitInput first, then HTGetCharacter until HT_EOF. That reader and
// the globals here are shared by the whole process, so transfers must not overlap.
HTList* HTFormats;
// Used for progress messages; a value of 0 or less means the size is unknown. HTCopy puts it back
// to -1 on every return, so one transfer's length does not show up in the next.
int HTExpectedLength = -1;
// Tells an interruption from a normal end after HTGetCharacter returns HT_EOF. It stays set until
// the next HTInitInput.
int HTInputInterrupted;

static const int kCopyBuffer = 65536;

// Puts the entry at the front, so a later conversion takes precedence over an earlier one that
// fits the same formats.
void HTSetConversion(const char* input, const char* output, HTConverter* converter)
{
    if (!HTFormats && !(HTFormats = HTList_new()))
        return;
    HTPresentation* entry = (HTPresentation*)calloc(1, sizeof(HTPresentation));
    if (!entry) {
        NAVLogOutOfMemory("wwwlib\\format", "HTSetConversion");
        return;
    }
    entry->rep = HTNodeCreate(input);
    entry->rep_out = HTNodeCreate(output);
    entry->converter = converter;
    HTList_addObject(HTFormats, entry);
}

void HTSetFormat(const char* input, const char* command)
{
    if (!input || strcmp(input, "*") == 0)
        return;
    if (!HTFormats && !(HTFormats = HTList_new()))
        return;
    HTPresentation* entry = (HTPresentation*)calloc(1, sizeof(HTPresentation));
    if (!entry || !HTSACopy(&entry->command, command)) {
        free(entry);
        NAVLogOutOfMemory("wwwlib\\format", "HTSetFormat");
        return;
    }
    entry->rep = HTNodeCreate(input);
    entry->rep_out = HTNodeCreate("www/present");
    entry->converter = HTSaveAndExecute;
    HTList_addObjectAtEnd(HTFormats, entry);
}

void HTFormatInit()
{
    HTSetConversion("www/mime", "*", HTMIMEConvert);
    HTSetConversion("text/html", "www/present", HTHTMLPresent);
    HTSetConversion("text/x-html", "www/present", HTHTMLPresent);
    HTSetConversion("application/html", "www/present", HTHTMLPresent);
    HTSetConversion("application/x-html", "www/present", HTHTMLPresent);
    HTSetConversion("text/plain", "www/present", HTPlainPresent);
    HTSetFormat("image/gif", "wingif %s");
    HTSetFormat("image/jpeg", "winjpeg %s");
    // Fits every input, so it has to follow the specific viewers: placed earlier, it would catch
    // image/gif before the entry for it.
    HTSetFormat("*/*", "internal-dump");
}

// Both tables are emptied before they are filled, since the init functions only add entries.
// Entries from HTSetConversion have a null command, which free accepts.
void HTReInit()
{
    if (HTFormats) {
        while (HTPresentation* entry = (HTPresentation*)HTList_removeLastObject(HTFormats)) {
            free(entry->command);
            free(entry);
        }
    }
    HTFormatInit();
    HTFileClear();
    HTFileInit();
}

// True when the table's input `rep` fits the format: equal, "major/*" with the
// same major type, or a "*" major type.
static bool Fits(HTFormat rep, HTFormat input)
{
    // Atoms are compared by address, so both formats must come from HTNodeCreate.
    if (rep == input)
        return true;
    const char* pattern = rep->name;
    const char* slash = strchr(pattern, '/');
    if (!slash || strcmp(slash, "/*") != 0)
        return false;
    size_t major = (size_t)(slash - pattern);
    if (major == 1 && pattern[0] == '*')
        return true;
    const char* name = input->name;
    return strncmp(name, pattern, major) == 0 && name[major] == '/';
}

// Returns the stream to write to, or null when nothing fits. The first entry that fits both input
// and output decides, even if a more exact one follows it.
HTStream* HTStreamStack(HTFormat input, HTFormat output, int compressed, HTStream* sink, HTParentAnchor* anchor)
{
    if (!input || !output)
        return nullptr;
    NAVTRACE(NAVTRACE_URL, "HTStreamStack: Constructing stream stack for %s to %s\n", input->name, output->name);
    // No conversion is needed here, so the caller's own sink comes back, and it may be null.
    if (output == HTNodeCreate("www/source") || output == input)
        return sink;
    if (HTList_count(HTFormats) == 0)
        HTFormatInit();
    if (DumpToFile && input != HTNodeCreate("www/mime")) {
        // This entry lives on the stack, so a converter must copy what it needs before it returns.
        // HTSaveAndExecute keeps only strings of its own.
        HTPresentation dump = {input, output, HTSaveAndExecute, nullptr};
        return HTSaveAndExecute(&dump, anchor, sink, input, compressed);
    }
    HTFormat any = HTNodeCreate("*");
    for (int i = 0; HTPresentation* entry = (HTPresentation*)HTList_objectAt(HTFormats, i); i++) {
        if (!Fits(entry->rep, input))
            continue;
        if (entry->rep_out == output)
            return entry->converter(entry, anchor, sink, input, compressed);
        if (entry->rep_out == any) {
            // The converter has to see the real output format. A copy carries it, so the shared
            // entry keeps its "*" for later requests.
            HTPresentation wanted = *entry;
            wanted.rep_out = output;
            return entry->converter(&wanted, anchor, sink, input, compressed);
        }
    }
    NAVTRACE(NAVTRACE_URL, "HTStreamStack: Unable to find an output match!\n");
    return nullptr;
}

// Leaves the socket open and the stream neither ended nor freed; that is up to the caller. The
// argument already only offsets the progress total. Returns 0 at the end of the data.
int HTCopy(SOCKET s, HTStream* sink, int already)
{
    char* buffer = (char*)malloc(kCopyBuffer);
    if (!buffer) {
        NAVLogOutOfMemory("wwwlib\\format", "HTCopy");
        HTExpectedLength = -1;
        return HT_NOT_LOADED;
    }
    int total = already;
    int result = 0;
    // Progress goes to the log and to the client: the first piece, then at most
    // a few times a second (every line costs a log write and a notification).
    const DWORD kProgressMilliseconds = 250;
    DWORD lastReport = 0;
    bool reported = false;
    for (;;) {
        int count = HTDoRead(s, buffer, kCopyBuffer);
        // Tested before the general error case, because only an interruption calls the stream's
        // handler.
        if (count == HT_INTERRUPTED) {
            HTStatus(0, "Data transfer interrupted.\n");
            sink->isa->handle_interrupt(sink);
            result = HT_INTERRUPTED;
            break;
        }
        if (count < 0) {
            // A transfer cut short is not a page: every read error fails the copy.
            NAVTRACE(NAVTRACE_NET, "HTCopy: read error %d\n", WSAGetLastError());
            result = HT_NOT_LOADED;
            break;
        }
        if (count == 0)
            break;
        sink->isa->put_block(sink, buffer, count);
        total += count;
        DWORD now = GetTickCount();
        // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it
        // gives 32 milliseconds. The data has already been passed on; only the report is skipped.
        if (reported && now - lastReport < kProgressMilliseconds)
            continue;
        reported = true;
        lastReport = now;
        const char* image = loading_inlined_images ? "image " : "";
        if (HTExpectedLength > 0) {
            HTStatusf("Read %d of %d bytes of %sdata.\n", total, HTExpectedLength, image);
            NAVLOG_IF(NAVTRACE_NET, loading_inlined_images ? 13129 : 13128, 0, total, HTExpectedLength);
        } else {
            HTStatusf("Read %d bytes of %sdata.\n", total, image);
            NAVLOG_IF(NAVTRACE_NET, loading_inlined_images ? 13127 : 13126, 0, total);
        }
    }
    free(buffer);
    HTExpectedLength = -1;
    return result;
}

int HTParseSocket(HTFormat input, HTFormat output, HTParentAnchor* anchor, SOCKET s, HTStream* sink)
{
    HTStream* stream = HTStreamStack(input, output, 0, sink, anchor);
    if (!stream) {
        char text[256];
        snprintf(text, sizeof text, "Sorry, can't convert from %s to %s.", HTAtom_name(input), HTAtom_name(output));
        HTStatus(0, text);
        HTAlert(0, text);
        return HT_NOT_LOADED;
    }
    int status = HTCopy(s, stream, 0);
    // Ending comes before freeing: the file writer flushes here, and its free then keeps or
    // removes the file by the outcome. This also runs after an interruption, whose handler does
    // not free the stream.
    stream->isa->end_document(stream);
    closesocket(s);
    stream->isa->free(stream);
    return status == HT_INTERRUPTED ? HT_INTERRUPTED : HT_LOADED;
}

// On first use data must be null or a malloc block, because it is tested and may be freed. A
// buffer of the same size is reused.
void HTInputBuffer_init(HTInputBuffer* in, SOCKET s, int size)
{
    in->s = s;
    in->length = in->position = 0;
    in->interrupted = 0;
    if (in->data && in->size != size) {
        free(in->data);
        in->data = nullptr;
    }
    in->size = size;
    if (!in->data && !(in->data = (char*)malloc((size_t)size)))
        NAVLogOutOfMemory("wwwlib\\format", "HTInitInput");
}

// Refills from the socket when the buffer is used up and drops every carriage return, so CRLF
// reads as a single newline. End, read error and a failed allocation all give HT_EOF.
int HTInputBuffer_get(HTInputBuffer* in)
{
    for (;;) {
        if (in->position >= in->length) {
            if (!in->data)
                return HT_EOF;
            int count = HTDoRead(in->s, in->data, in->size);
            if (count <= 0) {
                if (count == HT_INTERRUPTED)
                    in->interrupted = 1;
                in->length = in->position = 0;
                return HT_EOF;
            }
            in->length = count;
            in->position = 0;
        }
        // Unsigned, so that byte 0xFF is returned as 255 and not as a negative number.
        unsigned char c = (unsigned char)in->data[in->position++];
        if (c != '\r')
            return c;
    }
}

void HTInputBuffer_free(HTInputBuffer* in)
{
    free(in->data);
    in->data = nullptr;
    // With position equal to length and data null, a later get returns HT_EOF without touching the
    // socket.
    in->size = in->length = in->position = 0;
}

// The process's reader.
static HTInputBuffer processInput;

void HTInitInput(SOCKET s)
{
    HTInputBuffer_init(&processInput, s, kCopyBuffer);
    HTInputInterrupted = 0;
}

int HTGetCharacter()
{
    int c = HTInputBuffer_get(&processInput);
    if (c == HT_EOF && processInput.interrupted)
        HTInputInterrupted = 1;
    return c;
}

void HTFileCopyToText(FILE* file, HText* text)
{
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, file)) > 0)
        HText_appendBlock(text, buffer, (int)count);
    // fread returns 0 both at the end and on an error, so only ferror tells them apart.
    if (ferror(file))
        NAVLOG_IF(NAVTRACE_NET, 13275, 0, errno);
}
