// Compound text: rich text built as CD records in memory and written into a
// note item when closed.
#include "corelib.h"
#include "internal.h"
#include "rtfconv.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Given as a style it means "stay in the current paragraph". As the state of a text it means that
// the open paragraph's style is not known, so that the next styled text begins its own. Defined
// styles end at 0xFFFF and cannot collide with it.
const uint32_t kNoParagraph = 0xFFFFFFFFu;
// A record's 16-bit length counts its header too, so the header's size comes off the largest body.
const size_t kMaxBody = 0xFFFF - sizeof(CDHEADER);

// One text under construction. The functions below append whole records to its bytes, and
// CompoundTextClose moves them into the named item of the note. Until then the note is not
// changed.
struct Compound {
    NoteHandle note = 0;
    std::string item;
    // The item's value as it grows: its type word, then the records; the
    // note takes it over when the text is closed.
    std::vector<uint8_t> bytes = {(uint8_t)OMBRA_TYPE_COMPOSITE, (uint8_t)(OMBRA_TYPE_COMPOSITE >> 8)};
    // Counts up from 0. It is wider than the 16-bit id in a record so that it can reach 0x10000,
    // which means that the ids are used up.
    uint32_t nextStyle = 0;
    uint32_t paragraphStyle = kNoParagraph;  // style of the open paragraph
    std::map<std::string, uint32_t> styles;  // name and definition -> id
};

// The map owns each text through a pointer, so a Compound stays at its address while others are
// added or removed. Handles count from 1, which leaves 0 for the "no text" that CompoundTextCreate
// stores before it succeeds.
struct CompoundTable {
    std::mutex lock;
    std::map<HCOMPOUND, std::unique_ptr<Compound>> open;
    HCOMPOUND next = 1;
};

CompoundTable& Table()
{
    // Built on the first call, which C++ makes happen once even when several threads arrive
    // together.
    static CompoundTable table;
    return table;
}

// Callers use one compound text from one thread at a time.
Compound* Find(HCOMPOUND handle)
{
    CompoundTable& table = Table();
    // The lock covers the lookup alone. The pointer is used after it is released and stays good
    // until CompoundTextDiscard erases the entry.
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.open.find(handle);
    return it == table.open.end() ? nullptr : it->second.get();
}

// The capacity after `capacity`: fourfold, and past 64 KB (a long text,
// likely a page of megabytes) room for 16 MB at once, so that such a text is
// seldom copied into new memory; capacity not written takes no pages, and
// CompoundTextClose gives back what a shorter text left unused.
const size_t kLongText = 0x10000, kLongTextRoom = 16u << 20;

size_t Grown(size_t capacity)
{
    size_t grown = capacity * 4;
    // 16 KB grows to 64 KB, which is not past the limit. 20 KB would grow to 80 KB and so gets 16
    // MB at once. From 16 MB on, growth is plainly fourfold.
    return grown > kLongText && capacity < kLongTextRoom ? std::max(grown, kLongTextRoom) : grown;
}

// Appends one record: the header, then the bytes of a, then those of b, so that callers need not
// join the two first. A body that is too large is refused before anything is written.
CoreStatus Record(Compound* c, uint16_t signature, const void* a, size_t aLength, const void* b = nullptr,
                  size_t bLength = 0)
{
    if (aLength + bLength > kMaxBody)
        return CORE_ERR_TOOBIG;
    CDHEADER header = {signature, (uint16_t)(sizeof header + aLength + bLength)};
    size_t at = c->bytes.size();
    // Room is reserved here so that Grown, and not the vector's own policy, sets the step. The
    // larger value is taken because one record can exceed four times a small capacity: from 2
    // bytes, Grown gives only 8.
    if (at + header.length > c->bytes.capacity())
        c->bytes.reserve(std::max(at + header.length, Grown(c->bytes.capacity())));
    c->bytes.resize(at + header.length);
    // The pointer is taken after the resize, which may have moved the bytes.
    uint8_t* out = c->bytes.data() + at;
    memcpy(out, &header, sizeof header);
    // CDSIG_LINKEND passes a null pointer with length 0, and memcpy must not be given null even
    // for no bytes.
    if (aLength)
        memcpy(out + sizeof header, a, aLength);
    if (bLength)
        memcpy(out + sizeof header + aLength, b, bLength);
    return 0;
}

CoreStatus Paragraph(Compound* c, uint32_t style)
{
    // The record holds the low 16 bits, while paragraphStyle keeps the full value for later
    // comparison with a caller's style.
    uint16_t id = (uint16_t)style;
    c->paragraphStyle = style;
    return Record(c, CDSIG_PARAGRAPH, &id, sizeof id);
}

// Text runs of at most one record each.
CoreStatus Runs(Compound* c, uint32_t font, const char* text, size_t length)
{
    // An empty text writes no record. The font is repeated in every record, so its four bytes come
    // off the room for text; a text one byte over that room becomes two records, the second with a
    // single byte.
    while (length) {
        size_t part = length < kMaxBody - sizeof font ? length : kMaxBody - sizeof font;
        if (CoreStatus status = Record(c, CDSIG_TEXT, &font, sizeof font, text, part))
            return status;
        text += part;
        length -= part;
    }
    return 0;
}

// Where the delimiter `what` first stands in `text`: an inline loop, the
// texts being mostly a few words long.
size_t FindDelimiter(std::string_view text, std::string_view what)
{
    // This test must come before the subtraction below, which would wrap around for a text shorter
    // than the delimiter.
    if (what.size() > text.size())
        return std::string_view::npos;
    // The bound is inclusive, so a delimiter at the very end is found. The delimiter must not be
    // empty, since its first byte is read; Text checks that before it calls.
    for (size_t i = 0, last = text.size() - what.size(); i <= last; i++)
        if (text[i] == what[0] && memcmp(text.data() + i, what.data(), what.size()) == 0)
            return i;
    return std::string_view::npos;
}

// Cuts the text at the paragraph ends and writes the pieces as runs with a paragraph record
// between them. With neither flag set, or no delimiter, nothing is cut and the delimiters stay in
// the text.
CoreStatus Text(Compound* c, uint32_t style, uint32_t font, const char* text, size_t length, const char* delim,
                uint32_t flags)
{
    if (!text && length)
        return CORE_ERR_BADARG;
    // A paragraph ends at each delimiter, or only at a blank line (this runs
    // for every piece of text: nothing is allocated for a short delimiter).
    std::string_view end;
    // Both buffers are declared outside the branches because end only points into them and is used
    // until the function returns.
    char doubled[16];
    std::string longDoubled;
    if (delim && *delim && (flags & COMP_PARA_LINE)) {
        // When both flags are set, the single delimiter wins.
        end = delim;
    } else if (delim && *delim && (flags & COMP_PARA_BLANK_LINE)) {
        size_t n = strlen(delim);
        // A blank line is two delimiters in a row: "\r\n" becomes four bytes and fits, while a
        // delimiter of nine bytes needs 18 and takes the string instead.
        if (2 * n <= sizeof doubled) {
            memcpy(doubled, delim, n);
            memcpy(doubled + n, delim, n);
            end = std::string_view(doubled, 2 * n);
        } else {
            longDoubled = std::string(delim) + delim;
            end = longDoubled;
        }
    }
    std::string_view rest(text ? text : "", length);
    // Another style begins a paragraph, unless the text begins with a
    // paragraph break of its own (which then takes the style); the style id
    // kNoParagraph keeps writing into the current paragraph.
    if (style != kNoParagraph && c->paragraphStyle != style) {
        // Only the style is noted here. The loop below meets the break at position 0, writes no
        // run before it and then writes the paragraph record; writing one here as well would leave
        // an empty paragraph in front.
        if (!end.empty() && rest.compare(0, end.size(), end) == 0)
            c->paragraphStyle = style;
        else if (CoreStatus status = Paragraph(c, style))
            return status;
    }
    // With "\n" as the end, "a\nb\n" gives run a, paragraph, run b, paragraph. The empty rest
    // writes nothing, so the last paragraph stays open for the text that follows.
    for (size_t at; !end.empty() && (at = FindDelimiter(rest, end)) != std::string_view::npos; rest.remove_prefix(at + end.size())) {
        if (CoreStatus status = Runs(c, font, rest.data(), at))
            return status;
        if (CoreStatus status = Paragraph(c, style))
            return status;
    }
    return Runs(c, font, rest.data(), rest.size());
}

// Opens a link: what is appended next belongs to it, until the caller writes CDSIG_LINKEND. The
// comment follows the ids and flags without a terminator, its length being implied by that of the
// record.
CoreStatus LinkBegin(Compound* c, const TIMEDATE* replica, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* note,
                     const char* comment, uint32_t hotspotFlags)
{
    if (!replica || !view || !note)
        return CORE_ERR_BADARG;
    uint8_t body[sizeof(NOTELINK) + sizeof hotspotFlags];
    NOTELINK link = {*replica, *view, *note};
    memcpy(body, &link, sizeof link);
    memcpy(body + sizeof link, &hotspotFlags, sizeof hotspotFlags);
    size_t commentLength = comment ? strlen(comment) : 0;
    // An overlong comment is cut to fit, where Record would refuse the whole link.
    if (commentLength > kMaxBody - sizeof body)
        commentLength = kMaxBody - sizeof body;
    return Record(c, CDSIG_LINKBEGIN, body, sizeof body, comment, commentLength);
}

// The file's bytes when they are a run of whole CD records.
CoreStatus ReadRecords(const char* path, std::vector<uint8_t>& bytes)
{
    if (!path)
        return CORE_ERR_BADARG;
    FILE* f = fopen(path, "rb");
    if (!f)
        return CORE_ERR_NO_FILE;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    // Hops from header to header, and the last record must end exactly at the end of the file. An
    // empty file passes and yields no records.
    for (size_t at = 0; at < bytes.size();) {
        CDHEADER header;
        if (bytes.size() - at < sizeof header)
            return CORE_ERR_BADARG;
        memcpy(&header, bytes.data() + at, sizeof header);
        // A length below the header's own size is refused because a 0 would keep this loop in
        // place for ever.
        if (header.length < sizeof header || header.length > bytes.size() - at)
            return CORE_ERR_BADARG;
        at += header.length;
    }
    return 0;
}

// An RTF file begins "{\\rtf".
bool IsRtfFile(const char* path)
{
    char head[5] = {};
    // A null path or a file that cannot be opened answers false, so CompoundTextAssimilateFile
    // goes on to ReadRecords, which reports the error.
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    // The count is compared first, so a file of fewer than five bytes is never taken for RTF.
    return n == sizeof head && memcmp(head, "{\\rtf", sizeof head) == 0;
}

// The records of an RTF file, converted by the RTF import filter (rtfimport.dll).
CoreStatus ReadRtfRecords(const char* path, std::vector<uint8_t>& records)
{
    RTF2CDPARAMS params = {};
    // The path is not null here, since IsRtfFile has already opened it. One of equal length is
    // refused too, as the terminator needs a byte.
    if (strlen(path) >= sizeof params.input)
        return CORE_ERR_TOOBIG;
    HMODULE filter = nullptr;
    FARPROC entry = nullptr;
    if (CoreStatus status = OSLoadLibrary("rtfimport.dll", 0, &filter, &entry))
        return status;
    char converted[MAX_PATH] = "";
    // The limit passed is the size of params.output and not of the local buffer, because the name
    // is copied there next.
    CoreStatus status = OSCreateTempFile("CD", converted, sizeof params.output);
    if (!status) {
        strcpy(params.input, path);
        strcpy(params.output, converted);
        params.version = 1;
        params.flags = 3;
        // The filter reads the input file and writes CD records to the temporary one, which
        // ReadRecords then checks like a file from a caller.
        uint16_t result = reinterpret_cast<uint16_t(__stdcall*)(RTF2CDPARAMS*)>(reinterpret_cast<void*>(entry))(&params);
        status = result == 0                   ? ReadRecords(converted, records)
                 : result == RTFCONV_NO_INPUT  ? (CoreStatus)CORE_ERR_FILE_OPEN
                 : result == RTFCONV_NO_OUTPUT ? (CoreStatus)CORE_ERR_FILE_WRITE
                                               : (CoreStatus)CORE_ERR_BADARG;
        // The temporary file goes whether or not the conversion worked; its records are in memory
        // by now.
        DeleteFileA(converted);
    }
    // Must come after the call through entry, which points into this library.
    FreeLibrary(filter);
    return status;
}

}  // namespace

CoreStatus CORE_API CompoundTextCreate(NoteHandle note, const char* itemName, HCOMPOUND* compound)
{
    if (!itemName || !*itemName || !compound)
        return CORE_ERR_BADARG;
    *compound = 0;
    NoteId id;
    // Asked only to learn whether the note handle is good; the id itself is not used.
    if (QSFNoteGetInfo(note, NOTE_INFO_ID, &id))
        return CORE_ERR_BAD_NOTEHANDLE;
    std::unique_ptr<Compound> c(new Compound);
    c->note = note;
    c->item = itemName;
    CompoundTable& table = Table();
    // Taking the number and storing the text happen under one lock, so two threads cannot get the
    // same handle.
    std::lock_guard<std::mutex> guard(table.lock);
    *compound = table.next++;
    table.open[*compound] = std::move(c);
    return 0;
}

void CORE_API CompoundTextInitStyle(COMPOUNDSTYLE* style)
{
    if (!style)
        return;
    // Clears any padding as well, which matters because CompoundTextDefineStyle compares styles
    // byte by byte.
    memset(style, 0, sizeof *style);
    style->lineSpacing = 1;
    style->leftMargin = 1440;
    style->rightMargin = 1440;
    style->firstLineLeftMargin = 1440;
}

CoreStatus CORE_API CompoundTextDefineStyle(HCOMPOUND compound, const char* name, const COMPOUNDSTYLE* style,
                                            uint32_t* styleId)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    if (!style || !styleId)
        return CORE_ERR_BADARG;
    // A style defined again as it stands keeps its id.
    std::string key(name ? name : "", name ? strnlen(name, 256) : 0);
    // The key is the name followed by the raw bytes of the style, so the same definition under
    // another name gets an id of its own.
    key.append((const char*)style, sizeof *style);
    auto known = c->styles.find(key);
    if (known != c->styles.end()) {
        *styleId = known->second;
        return 0;
    }
    // Ids must fit the 16 bits of a record, so 0xFFFF is the last one given out.
    if (c->nextStyle > 0xFFFF)
        return CORE_ERR_TOOBIG;
    uint16_t id = (uint16_t)c->nextStyle;
    std::vector<uint8_t> body(sizeof id + sizeof *style);
    memcpy(body.data(), &id, sizeof id);
    memcpy(body.data() + sizeof id, style, sizeof *style);
    size_t nameLength = name ? strnlen(name, 256) : 0;
    // The id is used up and remembered only once its record is written; after a failure the next
    // definition gets the same number.
    if (CoreStatus status = Record(c, CDSIG_STYLE, body.data(), body.size(), name, nameLength))
        return status;
    c->styles[key] = c->nextStyle;
    *styleId = c->nextStyle++;
    return 0;
}

CoreStatus CORE_API CompoundTextAddParagraph(HCOMPOUND compound, uint32_t styleId, uint32_t font, const char* text,
                                             uint32_t length, const char* lineDelim)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    // Begins a paragraph even when the style is already open, unlike CompoundTextAddText. Text
    // then finds the style in place and adds no second one.
    if (CoreStatus status = Paragraph(c, styleId))
        return status;
    return Text(c, styleId, font, text, length, lineDelim, 0);
}

CoreStatus CORE_API CompoundTextAddText(HCOMPOUND compound, uint32_t styleId, uint32_t font, const char* text,
                                        uint32_t length, const char* lineDelim, uint32_t flags, void*)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    // Goes on in the open paragraph when the style is the same, so successive calls can build one
    // line in several fonts.
    return Text(c, styleId, font, text, length, lineDelim, flags);
}

CoreStatus CORE_API CompoundTextAddHotDocLink(HCOMPOUND compound, const TIMEDATE* replicaId,
                                              const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* note,
                                              const char* comment, uint32_t hotspotFlags, uint32_t, uint32_t styleId,
                                              uint32_t font, const char* text, uint32_t length,
                                              const char* lineDelim, uint32_t flags, void*)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    // The paragraph is begun ahead of the link's first record, so that Text does not have to begin
    // it inside the link.
    if (styleId != kNoParagraph && c->paragraphStyle != styleId)
        if (CoreStatus status = Paragraph(c, styleId))
            return status;
    if (CoreStatus status = LinkBegin(c, replicaId, view, note, comment, hotspotFlags))
        return status;
    if (CoreStatus status = Text(c, styleId, font, text, length, lineDelim, flags))
        return status;
    return Record(c, CDSIG_LINKEND, nullptr, 0);
}

CoreStatus CORE_API CompoundTextAddFileHotDocLink(HCOMPOUND compound, const TIMEDATE* replicaId,
                                                  const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* note,
                                                  const char* comment, uint32_t hotspotFlags, const char* file)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    std::vector<uint8_t> records;
    // The file is read and checked before the link is opened, so a bad file leaves the compound
    // text as it was.
    if (CoreStatus status = ReadRecords(file, records))
        return status;
    if (CoreStatus status = LinkBegin(c, replicaId, view, note, comment, hotspotFlags))
        return status;
    // These records bring their own headers, so they are appended as they are and not through
    // Record.
    c->bytes.insert(c->bytes.end(), records.begin(), records.end());
    return Record(c, CDSIG_LINKEND, nullptr, 0);
}

CoreStatus CORE_API CompoundTextAssimilateFile(HCOMPOUND compound, const char* file, void*)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    std::vector<uint8_t> records;
    // Both ways end in ReadRecords, so what is appended below is made of whole records.
    if (CoreStatus status = IsRtfFile(file) ? ReadRtfRecords(file, records) : ReadRecords(file, records))
        return status;
    c->bytes.insert(c->bytes.end(), records.begin(), records.end());
    return 0;
}

CoreStatus CORE_API CompoundTextClose(HCOMPOUND compound)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    // The note keeps the value: not with more room than twice its bytes.
    if (c->bytes.capacity() > 2 * c->bytes.size())
        c->bytes.shrink_to_fit();
    // The bytes are moved, not copied, so the compound text has no usable value after this call.
    CoreStatus status =
        core::AppendItemValue(c->note, 0, c->item.c_str(), (uint16_t)c->item.size(), std::move(c->bytes));
    // The handle ends here even when the item could not be written, so a caller cannot close it
    // again to retry. The pointer c is dead from here on.
    CompoundTextDiscard(compound);
    return status;
}

void CORE_API CompoundTextDiscard(HCOMPOUND compound)
{
    CompoundTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Frees the text without touching the note. An unknown handle has no effect.
    table.open.erase(compound);
}

CoreStatus CORE_API CompoundTextAddCDRecords(HCOMPOUND compound, const void* records, uint32_t length)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    const uint8_t* p = (const uint8_t*)records;
    for (uint32_t at = 0; at < length;) {  // whole records only: each header's length must fit
        CDHEADER h;
        // The room for a header is tested before one is copied out, and the whole run is checked
        // before anything is appended, so a bad record leaves the text unchanged.
        if (length - at < sizeof h || (memcpy(&h, p + at, sizeof h), h.length < sizeof h || h.length > length - at))
            return CORE_ERR_BADARG;
        at += h.length;
    }
    c->bytes.insert(c->bytes.end(), p, p + length);
    return 0;
}

CoreStatus CORE_API CompoundTextCopy(HCOMPOUND destination, HCOMPOUND source, NoteHandle* note, DatabaseHandle)
{
    Compound *to = Find(destination), *from = Find(source);
    if (!to || !from)
        return CORE_ERR_BAD_COMPOUND;
    NoteId id;
    // The note is checked before the destination changes, so a bad handle leaves it intact.
    if (note && QSFNoteGetInfo(*note, NOTE_INFO_ID, &id))
        return CORE_ERR_BAD_NOTEHANDLE;
    // The same handle may be given twice, to point a text at another note. The destination keeps
    // its own item name; styles and their ids come along with the bytes, because the copied
    // records refer to them.
    if (to != from) {
        to->bytes = from->bytes;
        to->nextStyle = from->nextStyle;
        to->paragraphStyle = from->paragraphStyle;
        to->styles = from->styles;
    }
    if (note)
        to->note = *note;
    return 0;
}

namespace {

// The CD records of every rich-text item of the name in the note.
CoreStatus ItemRecords(NoteHandle note, const char* name, std::vector<uint8_t>& records)
{
    uint16_t nameLength = (uint16_t)strnlen(name, 0xFFFF);
    BLOCKID item;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    // A failure of this first lookup goes back to the caller, whereas a failure of the later ones
    // just ends the loop.
    CoreStatus status = QSFItemInfo(note, name, nameLength, &item, &type, &value, &length);
    if (status)
        return status;
    do {
        // In a do loop, continue goes to the condition, so the next item is still fetched.
        if (type != OMBRA_TYPE_COMPOSITE)
            continue;
        // The value begins with its two-byte type word, which the destination already has at its
        // own start, so only what follows is taken.
        const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
        if (bytes && length > 2)
            records.insert(records.end(), bytes + 2, bytes + length);
        OSUnlockBlock(value);
    } while (QSFItemInfoNext(note, item, name, nameLength, &item, &type, &value, &length) == 0);
    return 0;
}

}  // namespace

CoreStatus CORE_API CompoundTextAssimilateItem(HCOMPOUND compound, NoteHandle note, const char* itemName, void*)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    if (!itemName)
        return CORE_ERR_BADARG;
    // Collected apart first, so that a failed lookup adds nothing to the text.
    std::vector<uint8_t> records;
    if (CoreStatus status = ItemRecords(note, itemName, records))
        return status;
    c->bytes.insert(c->bytes.end(), records.begin(), records.end());
    // The added records may have begun paragraphs of their own, so the open style is no longer
    // known and the next styled text begins a new one.
    c->paragraphStyle = kNoParagraph;
    return 0;
}

CoreStatus CORE_API CompoundTextAddRenderedNote(HCOMPOUND compound, NoteHandle note, void*)
{
    Compound* c = Find(compound);
    if (!c)
        return CORE_ERR_BAD_COMPOUND;
    // One paragraph per item a reader sees ("Name: text"); rich text as it stands.
    BLOCKID item;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    CoreStatus more = QSFItemInfo(note, nullptr, 0, &item, &type, &value, &length);
    // A note without items is no error: the loop does not run and nothing is added.
    if (more && more != CORE_ERR_NO_ITEM)
        return more;
    for (; !more; more = QSFItemInfoNext(note, item, nullptr, 0, &item, &type, &value, &length)) {
        char name[256];
        uint16_t nameLength = 0;
        // Items whose names begin with "$" are left out, as are those that cannot be queried.
        if (QSFItemQuery(item, name, sizeof name, &nameLength, nullptr, nullptr, nullptr, nullptr) || name[0] == '$')
            continue;
        if (type == OMBRA_TYPE_COMPOSITE) {
            const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
            if (bytes && length > 2)
                c->bytes.insert(c->bytes.end(), bytes + 2, bytes + length);
            OSUnlockBlock(value);
            // As in CompoundTextAssimilateItem, the style open after foreign records is unknown.
            c->paragraphStyle = kNoParagraph;
            continue;
        }
        char text[1024];
        // Several values are joined with ";", so an item Colors holding red and blue becomes the
        // line "Colors: red;blue".
        uint16_t textLength = QSFItemConvertValueToText(type, value, length, text, sizeof text, ';');
        std::string line = std::string(name) + ": " + std::string(text, textLength);
        if (CoreStatus status = Paragraph(c, 0))
            return status;
        // Goes straight to Runs, so line breaks inside a value do not begin paragraphs.
        if (CoreStatus status = Runs(c, 0, line.data(), line.size()))
            return status;
    }
    return 0;
}
