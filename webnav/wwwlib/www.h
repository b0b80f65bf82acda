// The web access library: addresses, anchors, protocols, streams and the
// HTTP/1.0, FTP, Gopher and "file" clients over WinSock 1.1. Plain functions
// over records; texts returned as "new" are malloc'ed and freed by the caller.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <string>

// ---- Load statuses (HTAccess.cpp) ----
enum {
    HT_LOADED = 1,        // document loaded
    HT_NO_DATA = 2,       // accessed, nothing to show
    HT_REDIRECT = 3,      // the load loop follows the redirect target
    HT_PARTIAL = 5,       // an HTTP0 reply or an unknown 2xx code
    HT_ERROR = -1,
    HT_INTERRUPTED = -10,
    HT_BAD_REQUEST = -13, HT_UNAUTHORIZED = -14, HT_PAYMENT = -15, HT_FORBIDDEN = -16,
    HT_NOT_FOUND = -17, HT_SERVER_ERROR = -18, HT_INTERNAL_ERROR = -19, HT_NOT_IMPLEMENTED = -20,
    HT_NO_ACCESS_METHOD = -21,  // no protocol handles the scheme
    HT_NOT_LOADED = -22,        // network error, refused step or no conversion
    HT_TOO_MANY_REDIRECTS = -23 // the load loop gave up following redirects
};

// ---- Lists (HTList.cpp) ----
// Singly linked list with a head node; adding puts the object first.
typedef struct HTList {
    void* object;
    struct HTList* next;
} HTList;

HTList* HTList_new();
void HTList_delete(HTList* me);
void HTList_addObject(HTList* me, void* object);
void HTList_addObjectAtEnd(HTList* me, void* object);
int HTList_removeObject(HTList* me, void* object);  // 1 when found and removed
void* HTList_removeLastObject(HTList* me);          // the first node's object (the last added)
void* HTList_removeFirstObject(HTList* me);         // the end node's object (the first added)
int HTList_count(HTList* me);
int HTList_indexOf(HTList* me, void* object);        // -1 when absent
void* HTList_objectAt(HTList* me, int position);

// ---- Strings (HTString.cpp) ----
int strcasecomp(const char* a, const char* b);
int strncasecomp(const char* a, const char* b, int n);
// Frees *dest and stores a new copy of src (null for null).
char* HTSACopy(char** dest, const char* src);
// Appends src to *dest, growing it (a copy when *dest is null).
char* HTSACat(char** dest, const char* src);
// The next blank-separated or double-quoted field of *cursor (cut in place,
// cursor moved past it); null when none is left.
char* HTNextField(char** cursor);
// Server-supplied text made safe for the pages the clients build: `&`, `<`,
// `>` and `"` as entities for display texts; for an attribute value (an
// address), blanks, control bytes, bytes above 0x7E and `"<>&'` as "%XX".
std::string HTMLEscaped(const std::string& text);
std::string HTAttributeEscaped(const std::string& address);

// ---- URL parsing (HTParse.cpp) ----
enum {
    PARSE_ACCESS = 16, PARSE_HOST = 8, PARSE_PATH = 4, PARSE_ANCHOR = 2, PARSE_PUNCTUATION = 1,
    PARSE_ALL = 31, PARSE_CANONICAL = 29
};
enum { URL_XALPHAS = 1, URL_XPALPHAS = 2, URL_PATH = 4 };
// The selected parts of name, missing parts taken from related; a new text
// (null, logged, when out of memory).
char* HTParse(const char* name, const char* related, int wanted);
// Removes each step that a following ".." cancels, in place.
char* HTSimplify(char* path);
// The address without the password of its "user:password@host" part: the
// form that is stored, shown and logged.
std::string HTWithoutPassword(const char* address);
// Shortest relative form of name against base; a new text.
char* HTRelative(const char* name, const char* base);
// Every byte not acceptable for mask becomes "%XX"; a new text.
char* HTEscape(const char* text, unsigned char mask);
// Decodes "%XX" in place.
char* HTUnEscape(char* text);
// Removes white space at both ends, in place.
char* HTStrip(char* text);

// ---- Format atoms (HTAtom.cpp) ----
typedef struct HTAtom {
    struct HTAtom* next;
    char* name;
} HTAtom;
static_assert(sizeof(HTAtom) == 8, "HTAtom is 8 bytes");
typedef HTAtom* HTFormat;
// Finds or makes the atom (empty or null name: "Foobar"); null when out of memory.
HTAtom* HTNodeCreate(const char* name);
HTAtom* HTNodeExists(const char* name);
#define HTAtom_name(a) ((a) ? (a)->name : "")

// ---- Anchors (HTAnchor.cpp) ----
struct HTProtocol;
typedef struct HTParentAnchor HTParentAnchor;
typedef struct HTAnchor {
    HTParentAnchor* parent;
} HTAnchor;
// One per address without fragment; lives for the process.
struct HTParentAnchor {
    HTParentAnchor* parent;  // itself
    HTList* children;        // child anchors (fragments)
    char* address;
    int status;              // reply class of the last HTTP load (4 while unknown)
    struct HTProtocol* protocol;
    char* physical;          // the address that is actually loaded
};
typedef struct HTChildAnchor {
    HTParentAnchor* parent;
    char* tag;               // fragment name
} HTChildAnchor;

// The anchor of an address: a child when it has a fragment. Null when out of memory.
HTAnchor* HTAnchor_findAddress(const char* address);
HTChildAnchor* HTAnchor_findChild(HTParentAnchor* parent, const char* name);
HTParentAnchor* HTAnchor_parent(HTAnchor* anchor);
// A new text: the address, or "address#fragment" for a child.
char* HTAnchor_address(HTAnchor* anchor);
int HTAnchor_status(HTParentAnchor* anchor);
void HTAnchor_setStatus(HTParentAnchor* anchor, int status);
struct HTProtocol* HTAnchor_protocol(HTParentAnchor* anchor);
void HTAnchor_setProtocol(HTParentAnchor* anchor, struct HTProtocol* protocol);
const char* HTAnchor_physical(HTParentAnchor* anchor);
void HTAnchor_setPhysical(HTParentAnchor* anchor, const char* physical);

// ---- Streams (HTFormat.cpp) ----
typedef struct HTStream HTStream;
// A stream class: seven slots in this order.
typedef struct HTStreamClass {
    const char* name;
    void (*put_character)(HTStream* me, char c);
    void (*put_string)(HTStream* me, const char* s);
    void (*put_block)(HTStream* me, const char* b, int length);
    void (*end_document)(HTStream* me);
    void (*free)(HTStream* me);
    void (*handle_interrupt)(HTStream* me);
} HTStreamClass;
// Every stream record begins with its class.
struct HTStream {
    const HTStreamClass* isa;
};

typedef struct HTPresentation HTPresentation;
typedef HTStream* HTConverter(HTPresentation* entry, HTParentAnchor* anchor, HTStream* sink, HTFormat input,
                              int compressed);
// A conversion-table entry, 16 bytes.
struct HTPresentation {
    HTFormat rep;            // input format
    HTFormat rep_out;        // output format
    HTConverter* converter;
    char* command;           // viewer command of a presentation
};
static_assert(sizeof(HTPresentation) == 16, "HTPresentation is 16 bytes");

extern HTList* HTFormats;       // the conversion table
extern int HTExpectedLength;    // of the transfer in progress, -1 when unknown

void HTSetConversion(const char* input, const char* output, HTConverter* converter);
void HTSetFormat(const char* input, const char* command);
void HTFormatInit();
// Empties the conversion and suffix tables and builds them again.
void HTReInit();
HTStream* HTStreamStack(HTFormat input, HTFormat output, int compressed, HTStream* sink, HTParentAnchor* anchor);
int HTParseSocket(HTFormat input, HTFormat output, HTParentAnchor* anchor, SOCKET s, HTStream* sink);
int HTCopy(SOCKET s, HTStream* sink, int already);
// A buffered character reader over one socket (carriage returns skipped).
enum { HT_EOF = -1 };
typedef struct HTInputBuffer {
    SOCKET s;
    char* data;
    int size, length, position;
    int interrupted;   // the read that ended the data was interrupted
} HTInputBuffer;
// Starts reading `s` through `size` bytes of buffer (kept between uses).
void HTInputBuffer_init(HTInputBuffer* in, SOCKET s, int size);
// The next byte (0-255), or HT_EOF at the end of the data or on an error.
int HTInputBuffer_get(HTInputBuffer* in);
void HTInputBuffer_free(HTInputBuffer* in);
// The process's reader (64 KB) that the FTP control connection and Gopher use.
void HTInitInput(SOCKET s);
int HTGetCharacter();
extern int HTInputInterrupted;
struct HText;
void HTFileCopyToText(FILE* file, struct HText* text);

// ---- Stream classes (HTMIME.cpp, HTWriter.cpp, HTFWriter.cpp) ----
HTStream* HTMIMEConvert(HTPresentation* entry, HTParentAnchor* anchor, HTStream* sink, HTFormat input,
                        int compressed);
// True for a MIME parser whose header never ended or whose body fell short
// of its Content-Length: the reply was cut.
bool HTMIMEIncomplete(HTStream* stream);
HTStream* HTHTMLPresent(HTPresentation* entry, HTParentAnchor* anchor, HTStream* sink, HTFormat input,
                        int compressed);
HTStream* HTPlainPresent(HTPresentation* entry, HTParentAnchor* anchor, HTStream* sink, HTFormat input,
                         int compressed);
HTStream* HTSaveAndExecute(HTPresentation* entry, HTParentAnchor* anchor, HTStream* sink, HTFormat input,
                           int compressed);

// ---- Access and the load loop (HTAccess.cpp) ----
typedef struct HTProtocol {
    const char* name;
    int (*load)(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink);
} HTProtocol;

// The last redirect target of the current load (null when none); the MIME
// parser's Location value.
extern char* AlternateURL;
extern char* HTRedirectTarget;
// Successive redirects one load follows before giving up.
enum { HT_MAX_REDIRECTS = 10 };

int RegisterProtocol(HTProtocol* protocol);
int HTLoadAbsolute(const char* address);
int HTLoadToStream(const char* address, int filter, HTStream* sink);
int HTLoadRelative(const char* relative, HTParentAnchor* base);

// ---- User interaction: log lines and client notifications (HTAlert.cpp) ----
void HTAlert(uint16_t id, const char* text);
void HTStatus(uint16_t id, const char* text);
int HTConfirm(const char* text);
char* HTPrompt(const char* text, const char* deflt);  // a new copy of the default
char* HTPromptPassword(const char* text);             // always null
// printf-style forms of HTStatus and HTAlert (texts cut at 256 bytes).
void HTStatusf(const char* format, ...);
void HTAlertf(const char* format, ...);

// ---- Protocol clients ----
int HTLoadHTTP(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink);
int HTFTPLoad(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink);
int HTGopherLoad(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink);
int HTLoadFile(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink);
extern const char* HTAppName;
extern const char* HTAppVersion;
const char* HTGetIconName(const char* name);

// ---- File access and the suffix map (HTFile.cpp) ----
void HTSetSuffix(const char* suffix, const char* format, const char* encoding);
HTFormat HTFileFormat(const char* filename, HTAtom** encoding, HTFormat deflt, int* compressed);
const char* HTFileSuffix(HTFormat format);
const char* HTFileMimeType(const char* filename, const char* deflt);
int HTLoadExtensionsConfigFile(const char* filename);
void HTFileInit();
void HTFileClear();
char* HTLocalName(const char* address);
int HTEditable(const char* path);

// ---- TCP layer (HTTCP.cpp) ----
// Seconds a read waits for data before the transfer is given up.
enum { HT_READ_IDLE_SECONDS = 60 };
int HTDoConnect(const char* url, const char* protocol, int default_port, SOCKET* s);
int HTDoRead(SOCKET s, char* buffer, int length);
// The budget of one retrieval (HTLoad starts it): once it has read more than
// retrieval_limit bytes or run transfer_seconds, every read fails (-1) and
// HTTransferSpent answers true. Without a started budget reads are unbounded.
void HTBeginTransfer();
void HTEndTransfer();
bool HTTransferSpent();
// Milliseconds the budget has left (a large number without one).
uint32_t HTTransferMillisecondsLeft();
int HTParseInet(struct sockaddr_in* sin, const char* host);
const char* HTHostName();
const char* HTInetString(const struct sockaddr_in* sin);
// Closes a socket and sets it to INVALID_SOCKET.
void HTCloseSocket(SOCKET* s);
