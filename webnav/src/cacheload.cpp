// The URL cache loaded from the web database: every page note and the link
// targets it names.
#include "cache.h"
#include "linklist.h"
#include "navlog.h"

#include <cstring>

namespace {

// The web database's replica id, given to every entry the scan adds.
TIMEDATE dbReplica;

struct ScanContext {
    DatabaseHandle db;
};

CoreStatus ScanLinks(NoteHandle note, const UNIVERSALNOTEID&)
{
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    if (QSFItemInfo(note, "$Links", 6, nullptr, &type, &value, &length))
        return 0;
    const uint8_t* links = (const uint8_t*)OSLockBlock(value, nullptr);
    // The value block begins with the type word, then the list.
    if (type != OMBRA_TYPE_NOTELINK_LIST || !links || length < 4 ||
        LinkListGetSize(links, TRUE) > length) {
        NAVLogMessage(13278, 0, "$Links", note);
        return 13278;
    }
    uint16_t urlType;
    BLOCKID urlValue;
    uint32_t urlLength;
    if (QSFItemInfo(note, "$URL", 4, nullptr, &urlType, &urlValue, &urlLength)) {
        NAVLogMessage(13279, 0, "$URL");
        return 13279;
    }
    const uint8_t* urls = (const uint8_t*)OSLockBlock(urlValue, nullptr);
    uint16_t count = LinkListGetNumEntries(links, TRUE);
    if (urlType != OMBRA_TYPE_TEXT_LIST || !urls || urlLength < 4 || ListGetNumEntries(urls, TRUE) != count) {
        NAVLogMessage(13278, 0, "$URL", note);
        return 13278;
    }
    for (uint16_t i = 0; i < count; i++) {
        const char* text;
        uint16_t textLength;
        NOTELINK link;
        if (ListGetText(urls, TRUE, i, &text, &textLength) || textLength >= 499 ||
            LinkListGetEntry(links, TRUE, i, &link)) {
            NAVLogMessage(13278, 0, "$URL", note);
            return 13278;
        }
        char url[499];
        memcpy(url, text, textLength);
        url[textLength] = 0;
        if (!AddURLInfoToCache(url, &dbReplica, &link.note, -1)) {
            NAVLogMessage(13150, 0, url);
            return 13150;
        }
    }
    return 0;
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
    if (QSFItemInfo(note, "URL", 3, nullptr, nullptr, nullptr, nullptr)) {
        NAVLogMessage(13279, 0, "URL");
        return 13279;
    }
    char url[500];
    QSFItemGetText(note, "URL", url, sizeof url);
    UNIVERSALNOTEID unid;
    QSFNoteGetInfo(note, NOTE_INFO_OID, &unid);
    if (!AddURLInfoToCache(url, &dbReplica, &unid, stub[0] == '0' ? 0 : 1)) {
        NAVLogMessage(13150, 0, url);
        return 13150;
    }
    return ScanLinks(note, unid);
}

CoreStatus CORE_API ScanFields(void* param, NoteId id, uint16_t)
{
    NoteHandle note;
    CoreStatus status = QSFNoteOpen(((ScanContext*)param)->db, id, 0, &note);
    if (CORE_ERR(status) == CORE_ERR_NOTE_MISSING)
        return 0;
    if (status)
        return status;
    status = ScanNote(note);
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
