// The open-note hook and the note lookup by URL: the retriever's work, on
// the caller's thread.
#include "hook.h"

#include "cache.h"
#include "guard.h"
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

namespace {

// Marks a URL in progress for one retrieval; the mark goes however the
// retrieval ends.
class InProgress {
public:
    explicit InProgress(const std::string& url) : url_(url), marked_(MarkURLInProgress(url.c_str()) != 0) {}
    ~InProgress()
    {
        if (marked_)
            ClearURLInProgress(url_.c_str());
    }
    bool marked() const { return marked_; }
    bool Clear()
    {
        marked_ = false;
        return ClearURLInProgress(url_.c_str()) != 0;
    }

private:
    std::string url_;
    bool marked_;
};

// Points startup_document at `url` for one retrieval and puts the previous
// value back: a retrieval that opens a stub itself re-enters the hook.
class StartupDocument {
public:
    explicit StartupDocument(std::string& url) : saved_(startup_document) { startup_document = &url[0]; }
    ~StartupDocument() { startup_document = saved_; }

private:
    char* saved_;
};

CoreStatus ServeOpen(EMRECORD* record)
{
    DatabaseHandle db = (DatabaseHandle)(uintptr_t)record->args[0];
    const UNIVERSALNOTEID* unid = (const UNIVERSALNOTEID*)record->args[1];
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
    // The URL whole, however long: a cut URL would fill the stub with another page.
    std::string url(URL_MAX_LENGTH + 1, '\0');
    if (!GetURLFromUNID(&url[0], (uint32_t)url.size(), &info.ID, unid))
        return CORE_STS_EM_CONTINUE;
    url.resize(strlen(url.c_str()));
    if (IsURLInProgress(url.c_str()))
        return CORE_STS_EM_CONTINUE;
    InProgress mark(url);
    StartupDocument current(url);
    open_initial_document();
    return CORE_STS_EM_CONTINUE;
}

}  // namespace

extern "C" CoreStatus __stdcall EventCallback(EMRECORD* record)
{
    if (record->eventId != EM_NOTEOPENBYUNID && record->eventId != kEventOpenAlso)
        return CORE_STS_EM_CONTINUE;
    if (record->notificationType == EM_AFTER)
        return record->status;
    // Out of memory the note is opened as it is.
    return NoThrow("EventCallback", CORE_STS_EM_CONTINUE, [record] { return ServeOpen(record); });
}

extern "C" CoreStatus __stdcall GetNoteInfoByURL(const char* url, void*, void*, UNIVERSALNOTEID* unid)
{
    if (!url || !unid)
        return CORE_ERR_BADARG;
    memset(unid, 0, sizeof *unid);
    return NoThrow("GetNoteInfoByURL", CORE_ERR_NOMEMORY, [url, unid]() -> CoreStatus {
        CoreStatus result = 0;
        if (!(IsURLCached(url) && IsURLReady(url)) && !IsURLInProgress(url)) {
            if (!IsURLCached(url))
                AddURLToCache(url);
            InProgress mark(url);
            if (!mark.marked())
                return 0xFFEA;
            int status = load_document_text(url, "");
            if (!mark.Clear())
                return 0xFFEA;
            result = status == HT_UNAUTHORIZED ? 13154 : 0;
        }
        TIMEDATE replica;
        int stub = -1;
        GetURLInfoFromCache(url, &replica, unid, &stub);
        // No note holds the URL (refused, never written, or still only a link
        // target): the caller gets no id to open.
        if (!result && stub == -1)
            result = kNoNote;
        return result;
    });
}
