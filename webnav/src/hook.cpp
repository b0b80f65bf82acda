// The open-note hook and the note lookup by URL: the retriever's work, on
// the caller's thread.
#include "hook.h"

#include "cache.h"
#include "navlog.h"
#include "page.h"

#include "../wwwlib/www.h"

#include <cstdlib>
#include <cstring>
#include <string>

// An open-note event of the core that the hook serves like the open by universal id.
static const uint16_t kEventOpenAlso = 64;
// "URL %s cannot be accessed": the answer of a lookup that found no note.
static const CoreStatus kNoNote = 13131;

extern "C" CoreStatus __stdcall EventCallback(EMRECORD* record)
{
    if (record->eventId != EM_NOTEOPENBYUNID && record->eventId != kEventOpenAlso)
        return CORE_STS_EM_CONTINUE;
    DatabaseHandle db = (DatabaseHandle)(uintptr_t)record->args[0];
    const UNIVERSALNOTEID* unid = (const UNIVERSALNOTEID*)record->args[1];
    if (record->notificationType == EM_AFTER)
        return record->status;
    DBREPLICAINFO info;
    if (CoreStatus status = QSFDbReplicaInfoGet(db, &info)) {
        NAVLogMessage(13143, CORE_ERR(status), "Client DocLink");
        return CORE_STS_EM_CONTINUE;
    }
    NAVTRACE(NAVTRACE_HOOK, "E: dbReplicaID=%08X/%08X, hUNID=%08X/%08X/%08X/%08X\n", (unsigned)info.ID.word[0],
             (unsigned)info.ID.word[1], (unsigned)unid->file.word[0], (unsigned)unid->file.word[1],
             (unsigned)unid->note.word[0], (unsigned)unid->note.word[1]);
    if (!IsUNIDCached(&info.ID, unid) || !IsUNIDAStub(&info.ID, unid))
        return CORE_STS_EM_CONTINUE;
    // The buffer grows until the URL fits: a cut URL would fill the stub with another page.
    int found = 0;
    for (uint32_t size = 128; size <= 0x10000; size *= 2) {
        free(startup_document);
        startup_document = (char*)malloc(size);
        if (!startup_document) {
            NAVLogOutOfMemory("src\\main", "EventCallback: creating URL lookup buffer");
            return CORE_STS_EM_CONTINUE;
        }
        found = GetURLFromUNID(startup_document, size, &info.ID, unid);
        if (!found || strlen(startup_document) < size - 1)
            break;
        found = 0;
    }
    if (found && !IsURLInProgress(startup_document)) {
        std::string url = startup_document;
        MarkURLInProgress(url.c_str());
        open_initial_document();
        ClearURLInProgress(url.c_str());
    }
    free(startup_document);
    startup_document = nullptr;
    return CORE_STS_EM_CONTINUE;
}

extern "C" CoreStatus __stdcall GetNoteInfoByURL(const char* url, void*, void*, UNIVERSALNOTEID* unid)
{
    if (!url || !unid)
        return CORE_ERR_BADARG;
    CoreStatus result = 0;
    if (!(IsURLCached(url) && IsURLReady(url)) && !IsURLInProgress(url)) {
        if (!IsURLCached(url))
            AddURLToCache(url);
        if (!MarkURLInProgress(url))
            return 0xFFEA;
        int status = load_document_text(url, "");
        if (!ClearURLInProgress(url))
            return 0xFFEA;
        result = status == HT_UNAUTHORIZED ? 13154 : 0;
    }
    TIMEDATE replica;
    int stub = -1;
    memset(unid, 0, sizeof *unid);
    GetURLInfoFromCache(url, &replica, unid, &stub);
    // No note holds the URL (refused, never written, or still only a link
    // target): the caller gets no id to open.
    if (!result && stub == -1)
        result = kNoNote;
    return result;
}

