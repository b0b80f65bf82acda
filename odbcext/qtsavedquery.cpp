// Saved-query documents: profile-style text (sections, "key = value" entries,
// comments, raw SQL sections) read from a file or from text, looked up,
// changed and written back; and a query object's connection and SQL saved
// into one and set up from one.
#include "qtinternal.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// Set in the document's flags when QTSQOpen found its source to be an existing file;
// QTSQIsFileName reports it.
const DWORD kFromFile = 0x2;

// Choices for SetEntry, which tests them in a fixed order: SQ_DELETESECTION (unless SQ_REPLACE or
// SQ_RAW is also set), SQ_RAW, then SQ_REPLACE, SQ_DELETE, SQ_ANOTHER and SQ_ADD. SQ_ANOTHER needs
// an entry that exists and SQ_ADD one that doesn't, so giving both adds in either case.
enum {
    SQ_CURRENT = 0x1, SQ_REPLACE = 0x2, SQ_ADD = 0x4, SQ_DELETE = 0x8, SQ_ANOTHER = 0x10,
    SQ_RAW = 0x20, SQ_CREATE = 0x40, SQ_DELETESECTION = 0x80, SQ_KEEPPOINTER = 0x8000
};

}  // namespace

#pragma pack(push, 1)

// A text piece: a pointer into the source text or into an area of its own.
struct QTSQText {
    // A parsed piece is not terminated at its end, since the source text simply goes on; read it
    // together with `length`.
    const char* text;
    LONG length;
};

// One "key = value // comment" line of a section.
struct QTSQEntry {
    QTSQEntry* next;
    LONG modified;
    // Start of the source line for a parsed entry; SetEntry does not set it for an entry it adds.
    const char* line;
    QTSQText key;
    QTSQText value;
    QTSQText comment;
};

// A section: its entries in text order; `raw` is its body as it stands (the
// text of a raw section, and what a section without entries writes).
struct QTSQSection {
    QTSQSection* next;
    LONG modified;
    const char* line;
    QTSQText name;
    // For a parsed section this runs from the line after the header up to the next header or the
    // end of the text, line ends, blank lines and comments included.
    QTSQText raw;
    // Position of the entry walk: a "next" lookup resumes after it, and null means start at the
    // first entry.
    QTSQEntry* current;
    QTSQEntry* entries;
};

// The document: the first area of a heap segment of its own.
struct QTSQDocument {
    DWORD flags;
    char fileName[MAX_PATH];
    char* source;
    // The size last worked out by QTSQGetSizeSavedQuery.
    LONG size;
    QTErrorRecord error;
    // QTSQOpen allocates this area before it hands the document out, because Answer stores its
    // error texts there.
    char* errorText;
    // The section last looked up or changed, null after a section is deleted. SQ_CURRENT and
    // QTSQGetEntryName work on it.
    QTSQSection* current;
    QTSQSection* sections;
};

#pragma pack(pop)

namespace {

bool IsDocument(const QTSQDocument* doc) { return QTAreaKind(doc) == QTK_SAVEDQUERY; }

// Records `code` in the document and answers 500, or 501 with the code kept.
QTSTATUS Answer(QTSQDocument* doc, LONG code)
{
    const char* message = nullptr;
    const char* explanation = nullptr;
    // Clearing first keeps an earlier failure from showing through. QTGetSavedQueryDoc relies on
    // this: after a write to a file it tells success from failure by this code alone.
    memset(&doc->error, 0, sizeof(doc->error));
    doc->error.code = code;
    if (code == QT_SUCCESS)
        return QT_SUCCESS;
    QTErrorTexts(code, &message, &explanation);
    QTStoreErrorTexts(&doc->error, doc->errorText, message, explanation);
    return QT_FAIL;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Compares without regard to case and over the full length: "connect" matches "Connect", but
// "Conn" does not. A null `s` matches nothing.
bool Same(const QTSQText& t, const char* s)
{
    return s && (LONG)strlen(s) == t.length && _strnicmp(t.text, s, t.length) == 0;
}

// Shortens the length and leaves the characters alone, as they may belong to the source text. The
// '\r' is dropped too because Parse splits lines at '\n' only.
void TrimRight(QTSQText& t)
{
    while (t.length > 0 && (Blank(t.text[t.length - 1]) || t.text[t.length - 1] == '\r'))
        t.length--;
}

template <typename T>
T* New(QTSQDocument* doc, LONG kind)
{
    return static_cast<T*>(QTALLOC(doc, sizeof(T), kind));
}

// A copy of `length` characters in an area of its own (kind 11), terminated.
const char* Copy(QTSQDocument* doc, const char* text, LONG length)
{
    char* copy = static_cast<char*>(QTALLOC(doc, length + 1, QTK_SQTEXT));
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

// True for exactly "SQL" or a name starting with "SQL*", in either case; "SQLText" is an ordinary
// section. Parse and Written both ask here, so a body that was not split into entries is also
// written back as it stands.
bool IsRawName(const QTSQText& name)
{
    return (name.length == 3 && _strnicmp(name.text, "SQL", 3) == 0) ||
           (name.length >= 4 && _strnicmp(name.text, "SQL*", 4) == 0);
}

// The section name of a header line, or false when the line is none.
bool HeaderName(const char* p, const char* end, QTSQText* name)
{
    while (p < end && Blank(*p))
        p++;
    if (p >= end || *p != '[')
        return false;
    p++;
    while (p < end && Blank(*p))
        p++;
    const char* start = p;
    // A "//" ahead of the closing bracket makes the line no header. Text after the bracket is not
    // looked at.
    for (; p < end && *p != ']'; p++)
        if (p[0] == '/' && p + 1 < end && p[1] == '/')
            return false;
    if (p >= end)
        return false;
    // For "  [ Connect ]" the piece is "Connect " with 8 characters, trimmed to 7. A line "[ ]"
    // trims to nothing and is no header, so it counts as a line of the section before it.
    name->text = start;
    name->length = (LONG)(p - start);
    TrimRight(*name);
    return name->length > 0;
}

// Walking the links rather than the nodes makes an empty list and a tail the same case. The new
// node's `next` must be null, or the list would not end with it.
void Append(QTSQSection** list, QTSQSection* s)
{
    while (*list)
        list = &(*list)->next;
    *list = s;
}

void Append(QTSQEntry** list, QTSQEntry* e)
{
    while (*list)
        list = &(*list)->next;
    *list = e;
}

LONG ParseEntry(QTSQDocument* doc, QTSQSection* s, const char* line, const char* end)
{
    const char* p = line;
    while (p < end && Blank(*p))
        p++;
    // Such a line makes no entry; it remains only in the section's raw text.
    if (p >= end || *p == '\r' || (p + 1 < end && p[0] == '/' && p[1] == '/'))
        return QT_SUCCESS;  // blank line or comment
    QTSQEntry* e = New<QTSQEntry>(doc, QTK_SQENTRY);
    if (!e)
        return QT_MEMF;
    e->line = line;
    // The search is bounded by `end` because the line is not terminated; an unbounded one could
    // take the "=" of a later line.
    const char* equals = static_cast<const char*>(memchr(p, '=', end - p));
    e->key.text = p;
    e->key.length = (LONG)((equals ? equals : end) - p);
    TrimRight(e->key);
    if (equals) {
        const char* v = equals + 1;
        while (v < end && Blank(*v))
            v++;
        const char* stop = v;
        // The value ends at a '\r' or at the first "//". For "Table = Orders // main" the key is
        // "Table" (5), the value "Orders " is trimmed from 7 to 6, and the comment is " main" (5),
        // its leading blank kept.
        while (stop < end && *stop != '\r' && !(stop[0] == '/' && stop + 1 < end && stop[1] == '/'))
            stop++;
        e->value.text = v;
        e->value.length = (LONG)(stop - v);
        TrimRight(e->value);
        // One slash is enough to test, since the scan above stops on a slash only when a second
        // one follows.
        if (stop + 1 < end && stop[0] == '/') {
            e->comment.text = stop + 2;
            e->comment.length = (LONG)(end - stop - 2);
            TrimRight(e->comment);
        }
    } else {
        // Without "=" the whole line is the key and the value is empty. Its pointer is still set,
        // because Written and Deliver pass it on without a null check.
        e->value.text = end;
    }
    Append(&s->entries, e);
    return QT_SUCCESS;
}

// Sections and entries point into doc->source, so that text must stay in place and unchanged as
// long as the document is used. Lines ahead of the first header belong to no section and are
// passed over.
LONG Parse(QTSQDocument* doc)
{
    const char* p = doc->source;
    if (!p)
        return QT_SUCCESS;
    QTSQSection* section = nullptr;
    while (*p) {
        // The last line may lack a '\n'; then both `end` and `next` fall on the terminator and the
        // loop stops after it.
        const char* end = strchr(p, '\n');
        const char* next = end ? end + 1 : p + strlen(p);
        if (!end)
            end = next;
        QTSQText name;
        if (HeaderName(p, end, &name)) {
            section = New<QTSQSection>(doc, QTK_SQSECTION);
            if (!section)
                return QT_MEMF;
            section->line = p;
            section->name = name;
            section->raw.text = next;
            Append(&doc->sections, section);
        } else if (section) {
            // The length grows line by line and takes in the line end: "[SQL]\r\nSELECT 1\r\n"
            // gives a raw text of 10 characters, 8 for the statement and 2 for its line end.
            section->raw.length = (LONG)(next - section->raw.text);
            // A raw body is not split, so an "=" or "//" inside SQL has no meaning here.
            if (!IsRawName(section->name)) {
                LONG status = ParseEntry(doc, section, p, end);
                if (status != QT_SUCCESS)
                    return status;
            }
        }
        p = next;
    }
    return QT_SUCCESS;
}

// With duplicate names the first section in the list is the one found.
QTSQSection* FindSection(QTSQDocument* doc, const char* name)
{
    for (QTSQSection* s = doc->sections; s; s = s->next)
        if (Same(s->name, name))
            return s;
    return nullptr;
}

// The entry after `from` (the first for null) with `key` (any for null).
QTSQEntry* FindEntry(QTSQSection* s, QTSQEntry* from, const char* key)
{
    // `from` must be an entry of this same section, as the search simply follows its links to the
    // end.
    for (QTSQEntry* e = from ? from->next : s->entries; e; e = e->next)
        if (!key || Same(e->key, key))
            return e;
    return nullptr;
}

// Copies `t` to the caller: at most size - 1 characters and a NUL into the
// buffer, or (size 0) a new area through the out pointer.
LONG Deliver(QTSQDocument* doc, const QTSQText& t, void* out, LONG size)
{
    // The size also decides what `out` is: a buffer of that many bytes, or for 0 the place of one
    // pointer. The check covers whichever applies.
    if (size < 0 || !QTWritable(out, size > 0 ? (size_t)size : sizeof(char*)))
        return QT_BADP;
    if (size == 0) {
        char* copy = static_cast<char*>(QTALLOC(doc, t.length + 1, QTK_SQSOURCE));
        if (!copy)
            return QT_MEMF;
        memcpy(copy, t.text, t.length);
        copy[t.length] = 0;
        *static_cast<char**>(out) = copy;
    } else {
        // One byte is kept for the terminator: "Northwind" with size 5 delivers "Nort".
        LONG n = t.length < size - 1 ? t.length : size - 1;
        memcpy(out, t.text, n);
        static_cast<char*>(out)[n] = 0;
    }
    // An empty value is copied out as an empty string but still answers QT_FAIL, so through
    // GetEntry an empty value and a missing one give the same code.
    return t.length > 0 ? QT_SUCCESS : QT_FAIL;
}

// Finds the section and the entry a lookup means and makes them current.
LONG Locate(QTSQDocument* doc, const char* section, const char* key, bool next, QTSQText* value)
{
    QTSQSection* s = section ? FindSection(doc, section) : nullptr;
    if (!s)
        return QT_FAIL;
    // The section becomes current even when the key is then not found.
    doc->current = s;
    if (!key && !next) {
        // The section as a whole: a walk with QTSQGetNextEntry starts at its first entry.
        s->current = nullptr;
        *value = s->raw;
        return QT_SUCCESS;
    }
    // A plain lookup starts at the first entry, a "next" one after the current entry. With two
    // DataSource entries, a plain lookup finds the first, the next one the second, and a further
    // one fails with the position left on the second, so repeating it fails again.
    QTSQEntry* e = FindEntry(s, next ? s->current : nullptr, key);
    if (!e)
        return QT_FAIL;
    s->current = e;
    *value = e->value;
    return QT_SUCCESS;
}

QTSTATUS GetEntry(QTSQDocument* doc, const char* section, const char* key, void* out, LONG size,
                  bool next)
{
    if (!IsDocument(doc))
        return QT_BADP;
    QTSQText value{};
    LONG status = Locate(doc, section, key, next, &value);
    if (status == QT_SUCCESS)
        status = Deliver(doc, value, out, size);
    // A bad output argument is returned at once and does not touch the error recorded in the
    // document.
    if (status == QT_BADP)
        return QT_BADP;
    // Failures left at this point, lack of memory for a new area among them, are recorded as
    // QT_FAIL.
    return Answer(doc, status == QT_SUCCESS ? QT_SUCCESS : QT_FAIL);
}

QTSTATUS GetInfo(QTSQDocument* doc, const char* section, const char* key, QTSQEntryInfo* out,
                 bool next)
{
    if (!IsDocument(doc) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
    QTSQText value{};
    LONG status = Locate(doc, section, key, next, &value);
    // Cleared after the lookup and before it is filled, so a failed call leaves zeros and no old
    // pointers.
    memset(out, 0, sizeof(*out));
    if (status == QT_SUCCESS) {
        // The caller gets a pointer into the document, not a copy. It must be read with `length`,
        // and it ends with the document. Unlike GetEntry, an empty value counts as success.
        out->value = value.text;
        out->length = value.length;
        out->section = doc->current;
        // Null when the section as a whole was asked for, because then there is no single entry.
        out->entry = key || next ? doc->current->current : nullptr;
    }
    return Answer(doc, status);
}

QTSTATUS GetList(QTSQDocument* doc, const char* section, const char* key, QTLIST** out, bool next)
{
    if (!IsDocument(doc) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
    *out = nullptr;
    QTSQText value{};
    LONG status = Locate(doc, section, key, next, &value);
    if (status != QT_SUCCESS)
        return Answer(doc, status);
    QTLIST* list = QTListCreate(doc, 0);
    if (!list)
        return Answer(doc, QT_MEMF);
    const char* p = value.text;
    const char* end = value.text + value.length;
    // Items are taken between semicolons as they stand, blanks included. "a;;b" gives three items
    // with an empty middle one, "a;b;" gives two, and an empty value gives an empty list with
    // success.
    while (p < end) {
        const char* semi = static_cast<const char*>(memchr(p, ';', end - p));
        const char* stop = semi ? semi : end;
        QTListAppendItem(list, p, (LONG)(stop - p));
        p = semi ? semi + 1 : end;
    }
    *out = list;
    return Answer(doc, QT_SUCCESS);
}

// Sets `t` to `value`: a copy of its own unless the caller keeps it alive.
bool SetText(QTSQDocument* doc, QTSQText& t, const char* value, DWORD flags)
{
    LONG n = value ? (LONG)strlen(value) : 0;
    // With SQ_KEEPPOINTER the caller's own pointer is stored, so that text must outlive its use in
    // the document, and a null value fails. Without it, null is stored as an empty text.
    const char* text = (flags & SQ_KEEPPOINTER) ? value : Copy(doc, value ? value : "", n);
    if (!text)
        return false;
    // Assigned only once the text is there, so a failed copy leaves the old piece as it was.
    t.text = text;
    t.length = n;
    return true;
}

LONG SetEntry(QTSQDocument* doc, const char* section, const char* key, const char* value,
              DWORD flags)
{
    // SQ_CURRENT takes the section of the last lookup or change and does not compare `section`.
    QTSQSection* s = (flags & SQ_CURRENT) ? doc->current : FindSection(doc, section);
    if (!s && (flags & SQ_CREATE) && section) {
        s = New<QTSQSection>(doc, QTK_SQSECTION);
        // The name is copied whatever the flags say: SQ_KEEPPOINTER speaks for the value alone.
        // The section is linked afterwards, so a failure leaves the list unchanged.
        if (!s || !SetText(doc, s->name, section, 0))
            return QT_MEMF;
        Append(&doc->sections, s);
    }
    if (!s)
        return QT_FAIL;
    doc->current = s;
    bool replacing = (flags & (SQ_REPLACE | SQ_RAW)) != 0;
    // A replace or raw request wins over the deletion when both are set.
    if ((flags & SQ_DELETESECTION) && !replacing) {
        QTSQSection** link = &doc->sections;
        while (*link != s)
            link = &(*link)->next;
        *link = s->next;
        // The section is out of the list now; keeping it current would let a later SQ_CURRENT call
        // change something that is never written.
        doc->current = nullptr;
        return QT_SUCCESS;
    }
    // With a null key and SQ_ADD, or with SQ_RAW, `value` becomes the whole body.
    // QTUpdateSavedQuery stores its SQL this way.
    if ((flags & SQ_RAW) || (!key && (flags & SQ_ADD))) {
        if (!SetText(doc, s->raw, value, flags))
            return QT_MEMF;
        s->modified = 1;
        return QT_SUCCESS;
    }
    if (!key)
        return QT_FAIL;
    // A key is required even with SQ_CURRENT, where the current entry is taken without comparing
    // it.
    QTSQEntry* e = (flags & SQ_CURRENT) ? s->current : FindEntry(s, nullptr, key);
    if (e && (flags & SQ_REPLACE)) {
        // The old characters go first: a pointer a caller kept shows no stale value.
        if (QTAreaKind(e->value.text) == QTK_SQTEXT)
            memset(const_cast<char*>(e->value.text), ' ', e->value.length);
        if (!SetText(doc, e->value, value, flags))
            return QT_MEMF;
    } else if (e && (flags & SQ_DELETE)) {
        QTSQEntry** link = &s->entries;
        while (*link != e)
            link = &(*link)->next;
        *link = e->next;
        // The removed entry must not stay the walk's position; the next walk starts at the first
        // entry.
        s->current = nullptr;
        s->modified = 1;
        return QT_SUCCESS;
    } else if ((e && (flags & SQ_ANOTHER)) || (!e && (flags & SQ_ADD))) {
        QTSQEntry* added = New<QTSQEntry>(doc, QTK_SQENTRY);
        // Both texts are made before the entry is linked, so running out of memory leaves the
        // section without a half-filled entry.
        if (!added || !SetText(doc, added->key, key, 0) || !SetText(doc, added->value, value, flags))
            return QT_MEMF;
        // A repeated key goes behind the last entry with that key: adding DataSource B to
        // "DataSource = A, Table = T" gives A, B, T. If there is none, the new entry goes to the
        // end.
        QTSQEntry* after = nullptr;
        for (QTSQEntry* x = s->entries; x; x = x->next)
            if (e && Same(x->key, key))
                after = x;
        if (after) {
            added->next = after->next;
            after->next = added;
        } else {
            Append(&s->entries, added);
        }
        e = added;
    } else {
        return QT_FAIL;
    }
    e->modified = s->modified = 1;
    s->current = e;
    return QT_SUCCESS;
}

std::string Written(const QTSQDocument* doc)
{
    std::string out;
    auto endsWithLine = [&out] { return out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0; };
    for (const QTSQSection* s = doc->sections; s; s = s->next) {
        // A raw body may lack its final line end; without this the next header would not stand on
        // a line of its own.
        if (out.size() >= 3 && !endsWithLine())
            out += "\r\n";
        out += "\r\n[ ";
        out.append(s->name.text, s->name.length);
        out += " ]\r\n";
        // A section with entries is rebuilt from their keys and values. The others write the body
        // kept in `raw`.
        if (IsRawName(s->name) || !s->entries) {
            out.append(s->raw.text ? s->raw.text : "", s->raw.length);
            continue;
        }
        for (const QTSQEntry* e = s->entries; e; e = e->next) {
            out.append(e->key.text, e->key.length);
            out += " = ";
            out.append(e->value.text, e->value.length);
            out += "\r\n";
        }
    }
    // An empty document therefore comes out as a single line end.
    if (!endsWithLine())
        out += "\r\n";
    return out;
}

// Reads a whole file into a new terminated area; null when it cannot.
char* ReadFile(QTSQDocument* doc, const char* name)
{
    // Binary mode matters: text mode would turn "\r\n" into "\n", and fread would then count fewer
    // characters than ftell gave, which the test below takes as a failed read.
    FILE* f = fopen(name, "rb");
    if (!f)
        return nullptr;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* text = size >= 0 ? static_cast<char*>(QTALLOC(doc, size + 1, QTK_SQSOURCE)) : nullptr;
    if (text && (long)fread(text, 1, size, f) == size)
        text[size] = 0;
    else
        text = static_cast<char*>(_QTMemFree(text));
    fclose(f);
    return text;
}

bool IsFile(const char* name)
{
    DWORD a = GetFileAttributesA(name);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Taken as a document's text: a first line without ":" and "\".
bool LooksLikeText(const char* text)
{
    // Only the first line is judged, so later lines may hold colons. "C:\work\a.txt" that names no
    // file is refused here, and QTSQOpen then makes an empty document instead of parsing the path.
    for (const char* p = text; *p && *p != '\n'; p++)
        if (*p == ':' || *p == '\\')
            return false;
    return true;
}

}  // namespace

// A null source is allowed and gives an empty document. Otherwise the source is tried as a file
// name first and as text second, so a string that names an existing file is read as that file.
extern "C" QTEXPORT QTSTATUS QTAPI QTSQOpen(const char* source, QTClientCallback callback,
                                          void* data, QTSQDocument** out)
{
    if (!QTWritable(out, sizeof(*out)) || (source && IsBadStringPtrA(source, (UINT_PTR)-1)))
        return QT_BADP;
    *out = nullptr;
    // Each document has its own heap, so freeing that heap is enough to drop a half-built document
    // on failure.
    QTHeapHeader* seg = QTHeapCreate(callback, data, QT_HEAP_SIZE, QTK_SAVEDQUERY, __FILE__, __LINE__);
    QTSQDocument* doc = seg ? static_cast<QTSQDocument*>(QTHeapMemAlloc(
                                  seg, sizeof(QTSQDocument), QTK_SAVEDQUERY, __FILE__, __LINE__))
                            : nullptr;
    if (doc)
        doc->errorText = static_cast<char*>(QTALLOC(doc, QT_ERRTEXT_SIZE, QTK_SQSOURCE));
    if (!doc || !doc->errorText) {
        QTHeapFree(seg);
        return QT_MEMF;
    }
    LONG status = QT_SUCCESS;
    if (source && IsFile(source)) {
        doc->flags |= kFromFile;
        QTCopyText(doc->fileName, sizeof(doc->fileName), source);
        doc->source = ReadFile(doc, source);
        if (!doc->source)
            status = QT_MEMF;
    } else if (source && LooksLikeText(source)) {
        // The parsed pieces point into this copy, which leaves the caller free to change or
        // release the string after the call.
        doc->source = const_cast<char*>(Copy(doc, source, (LONG)strlen(source)));
        if (!doc->source)
            status = QT_MEMF;
    }
    if (status == QT_SUCCESS)
        status = Parse(doc);
    // A file that could not be read arrives here as QT_MEMF too.
    if (status != QT_SUCCESS) {
        QTHeapFree(seg);
        return QT_MEMF;
    }
    *out = doc;
    return QT_SUCCESS;
}

extern "C" QTEXPORT LONG QTAPI QTSQFree(QTSQDocument* doc)
{
    // The whole heap goes, so pointers obtained with QTSQGetEntryInfo or QTSQGetEntryInfo's "next"
    // form are no longer valid afterwards.
    if (IsDocument(doc))
        QTHeapFree(_lpQTAreaHeader(doc)->owner);
    return 0;
}

extern "C" QTEXPORT LONG QTAPI QTSQIsFileName(QTSQDocument* doc)
{
    return IsDocument(doc) && (doc->flags & kFromFile) ? 1 : 0;
}

extern "C" QTEXPORT QTLIST* QTAPI QTSQListSections(QTSQDocument* doc)
{
    // Null stands both for an invalid document and for one without sections.
    if (!IsDocument(doc) || !doc->sections)
        return nullptr;
    QTLIST* list = QTListCreate(doc, 0);
    for (const QTSQSection* s = doc->sections; s && list; s = s->next)
        QTListAppendItem(list, s->name.text, s->name.length);
    return list;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQGetSizeSavedQuery(QTSQDocument* doc, LONG* out)
{
    if (!IsDocument(doc) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
    // The count starts with 2 for a last line end and the terminator, adds 8 per header and 5 per
    // entry. A Connect section with "DataSource = A" gives 2 + 15 + 16 = 33, while the text needs
    // 31 and its terminator.
    LONG size = 2;
    for (const QTSQSection* s = doc->sections; s; s = s->next) {
        size += s->name.length + 8;
        if (IsRawName(s->name) || !s->entries)
            size += s->raw.length;
        for (const QTSQEntry* e = s->entries; e && !IsRawName(s->name); e = e->next)
            size += e->key.length + e->value.length + 5;
    }
    // The count falls short where the writer adds a line end (after a raw text
    // that lacks one): a buffer of the size must hold what the writer writes.
    LONG written = (LONG)Written(doc).size() + 1;
    // For "[SQL]\nSELECT 1" the count is 2 + 11 + 8 = 21, but the writer adds a line end: 21
    // characters and a terminator, so 22 is answered.
    if (written > size)
        size = written;
    doc->size = size;
    *out = size;
    return Answer(doc, QT_SUCCESS);
}

// The size selects the target: -1 writes to the file named by `output`, a positive size fills that
// buffer, and other values return a new area. Null means failure except with -1, where the
// document's error code tells the result.
extern "C" QTEXPORT char* QTAPI QTSQGetSavedQuery(QTSQDocument* doc, char* output, LONG size)
{
    if (!IsDocument(doc))
        return nullptr;
    std::string text = Written(doc);
    LONG n = (LONG)text.size();
    if (size == -1) {
        FILE* f = output ? fopen(output, "wb") : nullptr;
        bool ok = f && fwrite(text.data(), 1, n, f) == (size_t)n;
        // Buffered data may reach the disk only on closing, so the result of fclose counts too. It
        // stands first in the expression so that the file is closed even after a failed write.
        if (f)
            ok = fclose(f) == 0 && ok;
        Answer(doc, ok ? QT_SUCCESS : QT_CANF);
        return nullptr;
    }
    if (size > 0) {
        // The terminator must fit as well; a buffer that is too small is refused and nothing is
        // cut.
        if (n + 1 > size || !QTWritable(output, size)) {
            Answer(doc, QT_INTR);
            return nullptr;
        }
        memcpy(output, text.c_str(), n + 1);
        Answer(doc, QT_SUCCESS);
        return output;
    }
    char* area = static_cast<char*>(QTALLOC(doc, n + 1, QTK_SQSOURCE));
    if (area)
        memcpy(area, text.c_str(), n + 1);
    Answer(doc, area ? QT_SUCCESS : QT_MEMF);
    return area;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQGetEntry(QTSQDocument* doc, const char* section,
                                              const char* key, void* out, LONG size)
{
    return GetEntry(doc, section, key, out, size, false);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQGetNextEntry(QTSQDocument* doc, const char* section,
                                                  const char* key, void* out, LONG size)
{
    return GetEntry(doc, section, key, out, size, true);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQGetEntryInfo(QTSQDocument* doc, const char* section,
                                                  const char* key, QTSQEntryInfo* out)
{
    return GetInfo(doc, section, key, out, false);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQGetNextEntryInfo(QTSQDocument* doc, const char* section,
                                                      const char* key, QTSQEntryInfo* out)
{
    return GetInfo(doc, section, key, out, true);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQGetEntryList(QTSQDocument* doc, const char* section,
                                                  const char* key, QTLIST** out)
{
    return GetList(doc, section, key, out, false);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQGetNextEntryList(QTSQDocument* doc, const char* section,
                                                      const char* key, QTLIST** out)
{
    return GetList(doc, section, key, out, true);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQGetEntryName(QTSQDocument* doc, char* buffer, LONG size)
{
    // Size 0 is refused here because Deliver would take it as a request for a new area.
    if (!IsDocument(doc) || size <= 0 || !QTWritable(buffer, size))
        return QT_BADP;
    // Names the entry the last lookup found, which is how a walk with a null key learns each key.
    if (!doc->current || !doc->current->current)
        return Answer(doc, QT_FAIL);
    return Answer(doc, Deliver(doc, doc->current->current->key, buffer, size));
}

extern "C" QTEXPORT LONG QTAPI QTSQTestMultipleEntries(QTSQDocument* doc, const char* section,
                                                     const char* key)
{
    QTSQSection* s = IsDocument(doc) && section ? FindSection(doc, section) : nullptr;
    LONG count = 0;
    // Counts with a pointer of its own and leaves the current section and entry alone, so it can
    // be called during a walk. A null key counts 0.
    for (QTSQEntry* e = s ? FindEntry(s, nullptr, key) : nullptr; e && key; e = FindEntry(s, e, key))
        count++;
    return count;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQSetEntry(QTSQDocument* doc, const char* section,
                                              const char* key, const char* value, DWORD flags)
{
    if (!IsDocument(doc))
        return QT_BADP;
    return Answer(doc, SetEntry(doc, section, key, value, flags));
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSQSetEntryList(QTSQDocument* doc, const char* section,
                                                  const char* key, QTLIST* list, DWORD flags)
{
    if (!IsDocument(doc))
        return QT_BADP;
    std::string joined;
    // Joins the items with semicolons, the form QTSQGetEntryList splits again: "a" and "b" become
    // "a;b".
    for (LONG i = 0; i < QTListCountItems(list); i++)
        joined += (i ? ";" : "") + std::string(QTListGetItemPtr(list, i));
    // `joined` ends with this call, so SQ_KEEPPOINTER is taken out and the document makes its own
    // copy.
    return Answer(doc, SetEntry(doc, section, key, joined.c_str(), flags & ~SQ_KEEPPOINTER));
}

// ---- Query objects and documents ---------------------------------------------

namespace {

// SQL as a raw section can hold it: a line starting with "[" (a bracketed name
// such as [Order Details]) would read back as the next section's header, so it
// is joined to the line before it, which is the same SQL; after a "--"
// comment, that would comment it out, so an empty comment goes in front instead.
std::string RawSafeSQL(const char* sql)
{
    std::string out;
    const char* line = sql;
    while (*line) {
        const char* end = strchr(line, '\n');
        size_t length = end ? (size_t)(end - line + 1) : strlen(line);
        std::string text(line, length);
        // Skips the same leading blanks as HeaderName, so an indented bracket is noticed as well.
        size_t first = text.find_first_not_of(" \t");
        if (first != std::string::npos && text[first] == '[' && !out.empty()) {
            // `out` ends with the '\n' of the line before; starting two from the end skips it and
            // finds where that line begins.
            size_t lineStart = out.find_last_of('\n', out.size() - 2);
            std::string previous = out.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
            if (previous.find("--") == std::string::npos) {
                while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
                    out.pop_back();
                // "FROM\r\n[Order Details]" becomes "FROM [Order Details]".
                out += ' ';
            } else {
                text.insert(first, "/**/");
            }
        } else if (first != std::string::npos && text[first] == '[') {
            // The first line has none before it to join, so it gets the empty comment.
            text.insert(first, "/**/");
        }
        out += text;
        line += length;
    }
    return out;
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTUpdateSavedQuery(QTObject* qt, QTSQDocument* doc)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!IsDocument(doc))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    // The section is dropped and built anew, so connections that are gone leave no entries. Below,
    // SQ_CREATE makes the section for the first connection, SQ_ADD its first DataSource and
    // SQ_ANOTHER the further ones: two connections give two DataSource lines.
    SetEntry(doc, "Connect", nullptr, nullptr, SQ_DELETESECTION);
    // Only this client's connections: another client's sources are not its to save.
    for (QTConnection* c = QTFirstConnection(); c; c = c->next)
        if (c->client == qt->client)
            SetEntry(doc, "Connect", "DataSource", c->dataSource, SQ_CREATE | SQ_ANOTHER | SQ_ADD);
    // Without SQL in the object, an SQL section already in the document stays.
    if (qt->sql) {
        SetEntry(doc, "SQL", nullptr, nullptr, SQ_DELETESECTION);
        // The temporary string lasts until the call returns, and without SQ_KEEPPOINTER the
        // document copies it.
        SetEntry(doc, "SQL", nullptr, RawSafeSQL(qt->sql).c_str(), SQ_CREATE | SQ_ADD);
    }
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetSavedQueryPtr(QTObject* qt, QTSQDocument** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTSQDocument* doc = static_cast<QTSQDocument*>(qt->savedQuery);
    // The object keeps its document between calls and hands out the same one again; a new one is
    // opened when it has none.
    if (!IsDocument(doc)) {
        QTHeapHeader* own = _lpQTAreaHeader(qt)->owner;
        QTSTATUS status = QTSQOpen(nullptr, own->callback, own->callbackData, &doc);
        if (status != QT_SUCCESS)
            return _QTSetInternalErrorCode(qt, status);
        qt->savedQuery = doc;
    }
    // Refreshed on each call, so the document shows the object's present connections and SQL.
    QTUpdateSavedQuery(qt, doc);
    qt->flags &= ~QTF_CHANGED;
    *out = doc;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetSavedQueryDoc(QTObject* qt, char* buffer, LONG size,
                                                    char** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTSQDocument* doc = nullptr;
    QTSTATUS status = QTGetSavedQueryPtr(qt, &doc);
    if (status != QT_SUCCESS)
        return status;
    *out = QTSQGetSavedQuery(doc, buffer, size);
    // Null is the normal answer after writing to a file, so there the document's error code
    // decides. Other null answers, a short buffer included, are reported as QT_MEMF.
    if (!*out && !(size == -1 && doc->error.code == QT_SUCCESS))
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSubmitQuery(QTObject* qt, QTSQDocument* doc)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!IsDocument(doc))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    // The object takes the document over and frees the one it held. Submitting the same document
    // again must not free it, as it is read just below.
    if (qt->savedQuery != doc)
        QTSQFree(static_cast<QTSQDocument*>(qt->savedQuery));
    qt->savedQuery = doc;
    QTConnectInfo ci;
    // Keys missing from the Connect section leave their fields as empty strings. Of several
    // DataSource entries the first is used.
    memset(&ci, 0, sizeof(ci));
    struct {
        const char* key;
        char* field;
        LONG size;
    } fields[] = {{"DataSource", ci.dataSource, sizeof(ci.dataSource)},
                  {"Table", ci.table, sizeof(ci.table)},
                  {"Field", ci.field, sizeof(ci.field)},
                  {"Server", ci.server, sizeof(ci.server)}};
    for (auto& f : fields)
        QTSQGetEntry(doc, "Connect", f.key, f.field, f.size);
    QTSTATUS status = QTConnectTo(qt, &ci);
    QTSQSection* sql = FindSection(doc, "SQL");
    if (sql) {
        // The raw text may run straight on into the next header, so it is cut to its length in a
        // string before it is passed as terminated text.
        std::string text(sql->raw.text ? sql->raw.text : "", sql->raw.length);
        status = QTSetSQL(qt, text.c_str(), 0);
    }
    qt->flags &= ~QTF_CHANGED;
    return status;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTSubmitDoc(QTObject* qt, const char* source)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    QTSQDocument* doc = nullptr;
    QTSTATUS status = QTSQOpen(source, qt->callback, qt->callbackData, &doc);
    if (status != QT_SUCCESS)
        return _QTSetInternalErrorCode(qt, status);
    // The new document passes to the object here, so it is not freed in this function.
    return QTSubmitQuery(qt, doc);
}
