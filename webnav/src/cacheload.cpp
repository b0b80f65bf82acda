// The URL cache loaded from the web database: every page note and the link
// targets it names.
#include "cache.h"
#include "guard.h"
#include "linklist.h"
#include "navlog.h"

#include <cstring>
#include <string>

namespace {

// The web database's replica id, given to every entry the scan adds.
TIMEDATE dbReplica;

struct ScanContext {
    DatabaseHandle db;
};

// Every "$Links" item with the "$URL" item of the same rank: a page with many
// links keeps them in several pairs of lists.
CoreStatus ScanLinks(NoteHandle note)
{
    BLOCKID linksItem = {}, urlsItem = {};
    for (int pair = 0;; pair++) {
        uint16_t type, urlType;
        BLOCKID value, urlValue;
        uint32_t length, urlLength;
        CoreStatus found = pair ? QSFItemInfoNext(note, linksItem, "$Links", 6, &linksItem, &type, &value, &length)
                                : QSFItemInfo(note, "$Links", 6, &linksItem, &type, &value, &length);
        if (found)
            return 0;
        const uint8_t* links = (const uint8_t*)OSLockBlock(value, nullptr);
        // The value block begins with the type word, then the list.
        if (type != OMBRA_TYPE_NOTELINK_LIST || !links || length < 4 || LinkListGetSize(links, TRUE) > length) {
            NAVLogMessage(13278, 0, "$Links", note);
            return 13278;
        }
        found = pair ? QSFItemInfoNext(note, urlsItem, "$URL", 4, &urlsItem, &urlType, &urlValue, &urlLength)
                     : QSFItemInfo(note, "$URL", 4, &urlsItem, &urlType, &urlValue, &urlLength);
        if (found) {
            NAVLogMessage(13279, 0, "$URL");
            return 13279;
        }
        const uint8_t* urls = (const uint8_t*)OSLockBlock(urlValue, nullptr);
        uint16_t count = LinkListGetNumEntries(links, TRUE);
        // The count and the lengths inside the list must agree with its size.
        if (urlType != OMBRA_TYPE_TEXT_LIST || !urls || urlLength < 4 ||
            2u + 2u * ListGetNumEntries(urls, TRUE) > urlLength || ListGetSize(urls, TRUE) > urlLength ||
            ListGetNumEntries(urls, TRUE) != count) {
            NAVLogMessage(13278, 0, "$URL", note);
            return 13278;
        }
        for (uint16_t i = 0; i < count; i++) {
            const char* text;
            uint16_t textLength;
            NOTELINK link;
            if (ListGetText(urls, TRUE, i, &text, &textLength) || LinkListGetEntry(links, TRUE, i, &link)) {
                NAVLogMessage(13278, 0, "$URL", note);
                return 13278;
            }
            std::string url(text, textLength);
            // A link the cache does not take (too long) cannot be followed; it
            // does not stop the others.
            if (url.size() <= URL_MAX_LENGTH && !AddURLInfoToCache(url.c_str(), &dbReplica, &link.note, -1)) {
                NAVLogMessage(13150, 0, url.c_str());
                return 13150;
            }
        }
    }
}

// The whole text of a text item; false when absent.
bool ItemText(NoteHandle note, const char* name, std::string* text)
{
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    if (QSFItemInfo(note, name, (uint16_t)strlen(name), nullptr, &type, &value, &length) || length < 2 ||
        type != OMBRA_TYPE_TEXT)
        return false;
    const char* bytes = (const char*)OSLockBlock(value, nullptr);
    if (!bytes)
        return false;
    text->assign(bytes + 2, length - 2);
    return true;
}

CoreStatus ScanNote(NoteHandle note)
{
    if (QSFItemInfo(note, "Stub", 4, nullptr, nullptr, nullptr, nullptr))
        return 0;  // not a web page
    char stub[5];
    if (!QSFItemGetText(note, "Stub", stub, sizeof stub)) {
        NAVLogMessage(13278, 0, "Stub", note);
        return 13278;
    }
    std::string url;
    if (!ItemText(note, "URL", &url)) {
        NAVLogMessage(13279, 0, "URL");
        return 13279;
    }
    if (url.size() > URL_MAX_LENGTH)
        return 0;  // not a page the retriever writes
    UNIVERSALNOTEID unid;
    QSFNoteGetInfo(note, NOTE_INFO_OID, &unid);
    if (!AddURLInfoToCache(url.c_str(), &dbReplica, &unid, stub[0] == '0' ? 0 : 1)) {
        NAVLogMessage(13150, 0, url.c_str());
        return 13150;
    }
    return ScanLinks(note);
}

CoreStatus CORE_API ScanFields(void* param, NoteId id, uint16_t)
{
    NoteHandle note;
    CoreStatus status = QSFNoteOpen(((ScanContext*)param)->db, id, 0, &note);
    if (CORE_ERR(status) == CORE_ERR_NOTE_MISSING)
        return 0;
    if (status)
        return status;
    // Called by the core: nothing may be thrown through it.
    status = NoThrow("InitGlobalCache", CORE_ERR_NOMEMORY, [note] { return ScanNote(note); });
    QSFNoteClose(note);
    return status;
}

}  // namespace

CoreStatus InitGlobalCache(const char* path)
{
    if (!path || !*path)
        return 0;
    if (CoreStatus status = InitURLCache())
        return CORE_ERR(status);
    ScanContext context;
    CoreStatus status = QSFDbOpen(path, &context.db);
    if (status)
        return CORE_ERR(status);
    DBREPLICAINFO info;
    if ((status = QSFDbReplicaInfoGet(context.db, &info))) {
        NAVLogMessage(13143, status, path);
        QSFDbClose(context.db);
        return CORE_ERR(status);
    }
    dbReplica = info.ID;
    status = QSFDbScanNotes(context.db, NOTE_CLASS_DOCUMENT, nullptr, ScanFields, &context);
    QSFDbClose(context.db);
    return status;
}
