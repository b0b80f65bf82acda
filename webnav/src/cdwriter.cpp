// The rich-text writer and the web database layout.
#include "cdwriter.h"

#include "cache.h"
#include "linklist.h"
#include "navlog.h"
#include "page.h"

#include "../wwwlib/www.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char* raw_html_text;

namespace {

const char kItemBody[] = "CD_TEXT";
const char kViewName[] = "The Web";
const int kStyleLevels = 32;
const uint16_t kOpenStub = 10;
const uint16_t kUpdateNew = 256;
const uint32_t kTextSummaryLimit = 16000;
const size_t kTextPieceMax = 0xFFFF - 2;  // a text item's bytes behind its type word
const uint32_t kBulletFont = 0x0A000100, kImageTextFont = 0x0A040100, kRuleFont = 0x0A000900;
const uint32_t kLinkHotspot = 0x1008, kImageHotspot = 0x1000, kIsmapHotspot = 0x3000;

CoreStatus SetText(NoteHandle note, const char* item, const char* text)
{
    CoreStatus status = QSFItemSetText(note, item, text, (uint16_t)strnlen(text, 0xFFFF));
    if (status)
        NAVLogMessage(13136, status, item);
    return status;
}

// One "$URL" text list and its "$Links" doc-link list, entry for entry,
// gathered while the page is written and made into the items' blocks at the
// end (a list grown an entry at a time is copied whole at every entry). A
// value holds at most 65,535 bytes, so a page with more links than fit
// writes several such pairs, in document order.
struct LinkLists {
    std::vector<uint16_t> lengths;
    std::string texts;
    std::vector<NOTELINK> links;
    uint32_t urlsSize = 4;  // type word and count

    uint16_t Count() const { return (uint16_t)lengths.size(); }
};

// The "$URL" and "$Links" blocks of one pair; the caller owns both.
CoreStatus MakeListBlocks(const LinkLists& l, MemHandle* urls, uint16_t* urlsSize, MemHandle* links,
                          uint32_t* linksSize)
{
    uint16_t count = l.Count();
    *urls = *links = 0;
    if (CoreStatus status = ListAllocate(count, (uint16_t)l.texts.size(), TRUE, urls, nullptr, urlsSize))
        return status;
    uint8_t* list = (uint8_t*)OSLockObject(*urls);
    uint16_t type = OMBRA_TYPE_TEXT_LIST;
    memcpy(list, &type, sizeof type);
    memcpy(list + 4, l.lengths.data(), 2u * count);
    memcpy(list + 4 + 2u * count, l.texts.data(), l.texts.size());
    OSUnlockObject(*urls);
    *urlsSize = (uint16_t)(*urlsSize + l.texts.size());
    void* pointer = nullptr;
    if (CoreStatus status = LinkListAllocate(count, TRUE, links, &pointer, linksSize)) {
        OSMemFree(*urls);
        *urls = 0;
        return status;
    }
    memcpy((uint8_t*)pointer + 4, l.links.data(), sizeof(NOTELINK) * count);
    OSUnlockObject(*links);
    return 0;
}

// Everything one conversion holds open; Close releases what is held.
struct Conversion {
    DatabaseHandle db = 0;
    NoteHandle note = 0;
    HCOMPOUND compound = 0;
    std::vector<LinkLists> lists;
    uint32_t styles[kStyleLevels] = {};
    uint32_t centered = 0;
    TIMEDATE replica{};
    UNIVERSALNOTEID view{}, self{};
    uint32_t linkCount = 0;
    std::string url;  // the page's canonical URL: the note written

    // Whatever ends the conversion (an exception too) releases what it holds.
    ~Conversion() { Close(); }

    void Close()
    {
        if (compound)
            CompoundTextDiscard(compound);
        if (note)
            QSFNoteClose(note);
        if (db)
            QSFDbClose(db);
        lists.clear();
        compound = 0, note = 0, db = 0;
    }

    uint32_t Style(int indent) const { return styles[indent < 0 ? 0 : indent >= kStyleLevels ? kStyleLevels - 1 : indent]; }
};

CoreStatus DefineStyles(Conversion& c, const ElementInfo* elements)
{
    COMPOUNDSTYLE style;
    CompoundTextInitStyle(&style);
    style.justifyMode = 3;
    style.rightMargin = 0x2D00;
    if (CoreStatus status = CompoundTextDefineStyle(c.compound, "Centered", &style, &c.centered))
        return status;
    int deepest = 0;
    for (const ElementInfo* e = elements; e; e = e->next)
        deepest = e->indent > deepest ? e->indent : deepest;
    if (deepest >= kStyleLevels)
        deepest = kStyleLevels - 1;  // deeper elements take the deepest style
    for (int level = 0; level <= deepest; level++) {
        CompoundTextInitStyle(&style);
        style.leftMargin = style.firstLineLeftMargin = (uint16_t)(1440 + 360 * level);
        char name[16];
        snprintf(name, sizeof name, "Indent %d", level);
        if (CoreStatus status = CompoundTextDefineStyle(c.compound, name, &style, &c.styles[level]))
            return status;
    }
    return 0;
}

CoreStatus FindView(Conversion& c)
{
    NoteId id;
    CoreStatus status = QIFFindDesignNote(c.db, kViewName, NOTE_CLASS_VIEW, &id);
    if (status) {
        NAVLogMessage(13139, status, kViewName);
        return status;
    }
    NoteHandle view;
    if ((status = QSFNoteOpen(c.db, id, 0, &view))) {
        NAVLogMessage(13140, status, "View");
        return status;
    }
    QSFNoteGetInfo(view, NOTE_INFO_OID, &c.view);
    if ((status = QSFNoteClose(view))) {
        NAVLogMessage(13142, status, "View");
        return status;
    }
    DBREPLICAINFO info;
    if ((status = QSFDbReplicaInfoGet(c.db, &info))) {
        NAVLogMessage(13143, status, szDbName);
        return status;
    }
    c.replica = info.ID;
    return QSFNoteGetInfo(c.note, NOTE_INFO_OID, &c.self);
}

// Records a written doc link in "$URL" and "$Links" at the same index; a
// full pair of lists is followed by a new one.
CoreStatus RecordLink(Conversion& c, const char* url, const UNIVERSALNOTEID& target)
{
    NOTELINK link = {c.replica, c.view, target};
    uint16_t length = (uint16_t)strnlen(url, 0xFFFF);
    if (4u + 2u + length > 0xFFFF)
        return CORE_ERR_TOOBIG;
    if (c.lists.empty() || c.lists.back().Count() == 0xFFFF || c.lists.back().urlsSize + 2u + length > 0xFFFF)
        c.lists.emplace_back();
    LinkLists& l = c.lists.back();
    l.lengths.push_back(length);
    l.texts.append(url, length);
    l.links.push_back(link);
    l.urlsSize += 2u + length;
    c.linkCount++;
    return 0;
}

// The form of a link that is stored: without a password (a link without
// "@" has none and is taken as it is).
const char* StoredLink(const char* link, std::string& bare)
{
    if (!strchr(link, '@'))
        return link;
    bare = HTWithoutPassword(link);
    return bare.c_str();
}

// The note a link leads to; false (logged) when the link cannot be made, and
// the element is then written without it.
bool LinkTarget(Conversion& c, const char* url, UNIVERSALNOTEID* target)
{
    TIMEDATE replica;
    if (GetLinkTarget(c.db, url, &c.replica, &replica, target) == 0)
        return true;
    NAVLOG_IF(NAVTRACE_CONVERT, 13150, 0, url);
    return false;
}

CoreStatus WriteDocLink(Conversion& c, const ElementInfo* e, uint32_t style, uint32_t font, const char* text,
                        size_t length)
{
    UNIVERSALNOTEID target;
    if (!LinkTarget(c, e->link, &target))
        return CompoundTextAddText(c.compound, style, font, text, (uint32_t)length, "\r\n", COMP_PARA_LINE, nullptr);
    std::string bare;
    const char* stored = StoredLink(e->link, bare);  // a password is never stored
    if (CoreStatus status = CompoundTextAddHotDocLink(c.compound, &c.replica, &c.view, &target, stored,
                                                      kLinkHotspot, 0, style, font, text, (uint32_t)length, "\r\n",
                                                      COMP_PARA_LINE, nullptr))
        return status;
    return RecordLink(c, stored, target);
}

CoreStatus WriteElement(Conversion& c, const ElementInfo* e, bool paragraph)
{
    uint32_t style = c.Style(e->indent);
    auto add = [&](uint32_t font, const char* text, size_t length, uint32_t flags) -> CoreStatus {
        if (paragraph)
            return CompoundTextAddParagraph(c.compound, style, font, text, (uint32_t)length, nullptr);
        return CompoundTextAddText(c.compound, style, font, text, (uint32_t)length, "\r\n", flags, nullptr);
    };
    auto emptyParagraph = [&]() -> CoreStatus {
        return paragraph ? CompoundTextAddParagraph(c.compound, style, e->font, "", 0, nullptr) : 0;
    };
    size_t textLength = e->text ? (size_t)e->length - 1 : 0;
    switch (e->type) {
    case E_TEXT:
        if (!e->link)
            return add(e->font, e->text, textLength, COMP_PARA_LINE);
        if (CoreStatus status = emptyParagraph())
            return status;
        return WriteDocLink(c, e, style, e->font, e->text, textLength);
    case E_BULLET:
        return add(kBulletFont, "\xF8 ", 2, COMP_PARA_LINE);
    case E_LINEFEED:
        if (paragraph)
            return CompoundTextAddParagraph(c.compound, style, e->font, "", 0, nullptr);
        return CompoundTextAddText(c.compound, style, e->font, "\r\n", 2, "\r\n", COMP_PARA_LINE, nullptr);
    case E_HRULE:
        return add(kRuleFont, std::string(50, ' ').c_str(), 50, COMP_PARA_BLANK_LINE);
    case E_IMAGE: {
        const ImageRecord* image = e->image;
        // A picture whose file has gone shows its text instead.
        if (image && image->file && GetFileAttributesA(image->file) != INVALID_FILE_ATTRIBUTES) {
            if (CoreStatus status = emptyParagraph())
                return status;
            UNIVERSALNOTEID target;
            if (!e->link || !LinkTarget(c, e->link, &target))
                return CompoundTextAssimilateFile(c.compound, image->file, nullptr);
            std::string stored = HTWithoutPassword(e->link);
            if (CoreStatus status = CompoundTextAddFileHotDocLink(c.compound, &c.replica, &c.view, &target,
                                                                  stored.c_str(),
                                                                  image->ismap ? kIsmapHotspot : kImageHotspot,
                                                                  image->file))
                return status;
            return RecordLink(c, stored.c_str(), target);
        }
        const char* alt = image && image->alt && *image->alt ? image->alt : "Image here";
        if (!e->link)
            return CompoundTextAddText(c.compound, style, kImageTextFont, alt, (uint32_t)strlen(alt), "\r\n",
                                       COMP_PARA_LINE, nullptr);
        return WriteDocLink(c, e, style, kImageTextFont, alt, strlen(alt));
    }
    default:
        return 0;
    }
}

void TraceElements(const ElementInfo* elements)
{
    const uint16_t all = NAVTRACE_CONVERT | NAVTRACE_LOAD | 0x20;
    if ((DebugFlag & all) != all)
        return;
    xprintf("ConvertToCD: Final element list:\n");
    xprintf("  Elem. Type   Font  Al In (aName/aHRef) len\n");
    int n = 0;
    for (const ElementInfo* e = elements; e; e = e->next)
        xprintf("  %3d.  %2d  %8x %d  %d  (%s/%s)   %d\n", n++, e->type, e->font, e->alignment, e->indent,
                e->anchor_name ? e->anchor_name : "NULL", e->link ? e->link : "NULL", e->length);
    xprintf("ConvertToCD: Element list done\n");
}

// The walk over the elements; the first failing call ends it.
CoreStatus WriteElements(Conversion& c, const ElementInfo* elements)
{
    bool pending = false;
    for (const ElementInfo* e = elements; e; e = e->next) {
        const ElementInfo* ahead = e->next;
        while (ahead && ahead->type == E_IMAGE && ahead->indent == e->indent)
            ahead = ahead->next;
        bool paragraph = ahead && ahead->alignment != e->alignment;
        if (pending) {
            paragraph = true;
            pending = false;
        } else if (e->next && e->next->type == E_LINEFEED && e->type == E_HRULE) {
            paragraph = false;
            pending = true;
        }
        CoreStatus status = WriteElement(c, e, paragraph);
        // A failure is always logged: it leaves the page unwritten.
        if (status || NAVTRACE_ON(NAVTRACE_LOAD))
            NAVLogMessage(13317, status, e->type, status);
        if (status)
            return status;
        if (e->next && e->next->indent != e->indent)
            pending = true;
    }
    return 0;
}

// Items of the finished page; the note is then saved and closed.
CoreStatus FinishNote(Conversion& c, HTMLPage* page)
{
    if (c.linkCount) {
        QSFItemDeleteByName(c.note, "$URL");
        QSFItemDeleteByName(c.note, "$Links");
        for (const LinkLists& l : c.lists) {
            if (!l.Count())
                continue;
            MemHandle urls, links;
            uint16_t urlsSize;
            uint32_t linksSize;
            if (CoreStatus status = MakeListBlocks(l, &urls, &urlsSize, &links, &linksSize))
                return status;
            // The note takes the blocks over.
            if (CoreStatus status = QSFItemAppendByHANDLE(c.note, 0, "$URL", 4, urls, urlsSize)) {
                OSMemFree(links);
                return status;
            }
            if (CoreStatus status = QSFItemAppendByHANDLE(c.note, 0, "$Links", 6, links, linksSize))
                return status;
        }
    }
    char* made = page->title && *page->title ? nullptr : MakeTitle(c.url.c_str());
    CoreStatus status = SetText(c.note, "Title", made ? made : page->title ? page->title : "");
    free(made);
    if (status || (status = SetText(c.note, "URL", c.url.c_str())) ||
        (status = SetText(c.note, "Stub", page->status == 2 ? "0" : "1")))
        return status;
    const char* raw = raw_html_text ? raw_html_text : "";
    size_t rawLength = strlen(raw);
    NAVLOG_IF(NAVTRACE_LOAD, MSG_TRACE_NUMBER, 0, "ConvertToCD", "Raw HTML size is", (int)rawLength);
    // A text value is at most 65,535 bytes: a longer page is kept whole in
    // several "HTML_TEXT" items, one after another.
    size_t first = rawLength < kTextPieceMax ? rawLength : kTextPieceMax;
    status = rawLength < kTextSummaryLimit ? QSFItemSetText(c.note, "HTML_TEXT", raw, (uint16_t)first)
                                           : QSFItemSetTextSummary(c.note, "HTML_TEXT", raw, (uint16_t)first, FALSE);
    for (size_t at = first; !status && at < rawLength; at += kTextPieceMax) {
        size_t piece = rawLength - at < kTextPieceMax ? rawLength - at : kTextPieceMax;
        status = QSFItemAppend(c.note, 0, "HTML_TEXT", 9, OMBRA_TYPE_TEXT, raw + at, (uint32_t)piece);
    }
    if (rawLength > first)
        NAVLOG_IF(NAVTRACE_LOAD, MSG_TRACE_NUMBER, 0, "ConvertToCD", "Raw HTML items written:",
                  (int)((rawLength + kTextPieceMax - 1) / kTextPieceMax));
    if (status) {
        NAVLogMessage(13136, status, "HTML_TEXT");
        return status;
    }
    status = QSFNoteUpdate(c.note, 0);
    if (status) {
        NAVLogMessage(13141, status, "newly created");
        if (CORE_ERR(status) != 561)
            return status;
    }
    status = QSFNoteClose(c.note);
    c.note = 0;
    if (status) {
        NAVLogMessage(13142, status, "newly created");
        return status;
    }
    NAVLOG_IF(NAVTRACE_LOAD, 13318, 0);
    return 0;
}

// A new note id for a link target: never all zero (a second try, then the
// link is dropped rather than the host process stopped).
CoreStatus NewLinkTargetId(void* db, UNIVERSALNOTEID* oid)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        if (CoreStatus status = QSFDbGenerateOID((DatabaseHandle)(uintptr_t)db, oid))
            return status;
        if (!IsZeroId(oid, sizeof *oid))
            return 0;
    }
    xprintf("Unable to get a non-NULL UNID for a URL.\n");
    return 13150;
}

}  // namespace

CoreStatus GetLinkTarget(DatabaseHandle db, const char* url, const TIMEDATE* replica, TIMEDATE* targetReplica,
                         UNIVERSALNOTEID* target)
{
    // A link is mostly in the cache's form already: it is then its own key.
    bool canonical = IsURLCacheKey(url) != 0;
    char* owned = canonical ? nullptr : URLCacheKey(url);
    if (!canonical && !owned)
        return CORE_ERR_NOMEMORY;
    CoreStatus status = GetOrMakeURLTarget(owned ? owned : url, replica, targetReplica, target, NewLinkTargetId,
                                           (void*)(uintptr_t)db);
    if (status == CORE_ERR_NOMEMORY) {
        NAVLogMessage(13150, 0, url);
        status = 13150;
    }
    free(owned);
    return status;
}

CoreStatus HTMLDbPrep(const char* path, const char* url, DatabaseHandle* dbOut, NoteHandle* noteOut,
                      HCOMPOUND* compoundOut, uint32_t* styleOut)
{
    DatabaseHandle db = 0;
    NoteHandle note = 0;
    CoreStatus status = QSFDbOpen(path, &db);
    if (status) {
        NAVLOG_IF(NAVTRACE_CONVERT, 13134, status, path);
        return CORE_ERR(status);
    }
    auto fail = [&](uint16_t message, CoreStatus s, const char* arg) -> CoreStatus {
        if (message)
            NAVLogMessage(message, s, arg);
        if (note)
            QSFNoteClose(note);
        QSFDbClose(db);
        return s ? CORE_ERR(s) : message;
    };
    TIMEDATE replica;
    UNIVERSALNOTEID unid;
    int stub;
    NoteId existing;
    if (IsURLReallyCached(url)) {
        if (!GetURLInfoFromCache(url, &replica, &unid, &stub))
            return fail(13150, 0, url);
        if ((status = QSFNoteOpenByUNID(db, &unid, kOpenStub, &note)))
            return fail(13151, status, nullptr);
    } else if (GetURLInfoFromCache(url, &replica, &unid, &stub) && !IsZeroId(&unid, sizeof unid) &&
               QSFDbGetNoteInfoByUNID(db, &unid, &existing, nullptr, nullptr) == 0) {
        // A note already made under the URL's id (a retrieval that failed after
        // the note's first save) is taken again: no second note gets that id.
        if ((status = QSFNoteOpen(db, existing, 0, &note)))
            return fail(13151, status, nullptr);
    } else {
        if ((status = QSFNoteCreate(db, &note)))
            return fail(13135, status, nullptr);
        if (!IsURLCached(url) || IsZeroId(&unid, sizeof unid)) {
            if ((status = QSFItemSetText(note, "Form", "HTMLForm", 8)) || (status = QSFNoteUpdate(note, kUpdateNew)))
                return fail(13135, status, nullptr);
            QSFNoteGetInfo(note, NOTE_INFO_OID, &unid);
            DBREPLICAINFO info;
            if ((status = QSFDbReplicaInfoGet(db, &info)))
                return fail(13143, status, path);
            // A stub until the page is written: a failed conversion is retried.
            if (!AddURLInfoToCache(url, &info.ID, &unid, 1))
                return fail(13150, 0, url);
        }
        if (!GetURLInfoFromCache(url, &replica, &unid, &stub))
            return fail(13150, 0, url);
        // A doc link that named this URL before it was retrieved opens this note.
        if ((status = QSFNoteSetInfo(note, NOTE_INFO_OID, &unid)))
            return fail(13135, status, nullptr);
    }
    BLOCKID item;
    while ((status = QSFItemInfo(note, kItemBody, sizeof kItemBody - 1, &item, nullptr, nullptr, nullptr)) == 0)
        if ((status = QSFItemDelete(item)))
            break;
    if (CORE_ERR(status) != CORE_ERR_NO_ITEM)
        return fail(13152, status, kItemBody);
    if ((status = QSFItemSetText(note, "Form", "HTMLForm", 8)))
        return fail(13136, status, "Form");
    TIMEDATE now;
    OSCurrentTIMEDATE(&now);
    if ((status = QSFItemSetTime(note, "TIME_DATE", &now)))
        return fail(13136, status, "TIME_DATE");
    HCOMPOUND compound;
    if ((status = CompoundTextCreate(note, kItemBody, &compound)))
        return fail(13137, status, kItemBody);
    COMPOUNDSTYLE style;
    CompoundTextInitStyle(&style);
    if ((status = CompoundTextDefineStyle(compound, "", &style, styleOut))) {
        CompoundTextDiscard(compound);
        return fail(13138, status, nullptr);
    }
    *dbOut = db;
    *noteOut = note;
    *compoundOut = compound;
    return 0;
}

void ConvertToCD(HTMLPage* page)
{
    Conversion c;
    // The page writes its own note only: a BASE tag or a redirect changes how
    // its links resolve (cached_url), never which note it overwrites.
    char* self = url_canonicalize(page->address ? page->address : "", "");
    if (!self || !*self) {
        free(self);
        NAVLogMessage(13149, CORE_ERR_BADARG);
        return;
    }
    c.url = HTWithoutPassword(self);  // a password is never stored
    free(self);
    uint32_t defaultStyle;
    CoreStatus status = HTMLDbPrep(szDbName, c.url.c_str(), &c.db, &c.note, &c.compound, &defaultStyle);
    if (status) {
        NAVLogMessage(13149, status);
        c.Close();
        return;
    }
    if ((status = DefineStyles(c, page->elements))) {
        NAVLogMessage(13149, status);
        c.Close();
        return;
    }
    if (FindView(c)) {
        c.Close();
        return;
    }
    TraceElements(page->elements);
    if (WriteElements(c, page->elements)) {
        c.Close();
        return;
    }
    status = CompoundTextClose(c.compound);
    c.compound = 0;
    if (status) {
        NAVLOG_IF(NAVTRACE_CONVERT, 13144, status);
        c.Close();
        return;
    }
    if (FinishNote(c, page)) {
        c.Close();
        return;
    }
    if (!AddURLInfoToCache(c.url.c_str(), &c.replica, &c.self, page->status == 2 ? 0 : 1))
        NAVLogMessage(13150, 0, c.url.c_str());
    if ((status = QSFDbClose(c.db)))
        NAVLogMessage(13145, status);
    c.db = 0;
    c.Close();
}
