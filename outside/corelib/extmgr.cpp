// The extension manager: callbacks of extensions around core operations.
#include "corelib.h"

#include <mutex>
#include <vector>

namespace {

// Keeps one list of extension callbacks and runs them before and after a note is opened by its
// universal id. EMRegister and EMDeregister change the list under a mutex, and Notify works from a
// copy of the matching entries. A before-callback can take over the open by answering with a
// status of its own, while an after-callback just sees the outcome. The recursion id, marked on
// the calling thread while a callback runs, lets that callback make the same core call without
// being entered again.
struct Registration {
    HEMREGISTRATION handle;
    uint16_t eventId;
    uint32_t flags;
    EMHANDLER handler;
    uint16_t recursionId;
};

struct Registry {
    std::mutex lock;
    std::vector<Registration> entries;
    HEMREGISTRATION next = 1;
    uint16_t nextRecursionId = 1;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

const size_t kMaxRegistrations = 256;

// Recursion ids whose callback runs on this thread now.
thread_local std::vector<uint16_t> running;

bool Running(uint16_t id)
{
    for (uint16_t r : running)
        if (r == id)
            return true;
    return false;
}

// Calls the callbacks of `eventId` registered for `flag`; the first answer
// other than CORE_STS_EM_CONTINUE of a before-notification is returned.
CoreStatus Notify(uint16_t eventId, uint32_t flag, uint16_t type, CoreStatus status, void** args)
{
    // The entries are copied and the lock released before a handler runs, because a handler may
    // register, deregister or open a note itself, and std::mutex must not be locked twice by one
    // thread.
    std::vector<Registration> targets;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        for (const Registration& r : registry.entries)
            if (r.eventId == eventId && (r.flags & flag))
                targets.push_back(r);
    }
    for (const Registration& r : targets) {
        // Registrations that share a recursion id silence one another here: while one of them
        // runs, a nested notification on the same thread skips them both.
        if (Running(r.recursionId))
            continue;
        running.push_back(r.recursionId);
        EMRECORD record = {eventId, type, status, args};
        CoreStatus answer = r.handler(&record);
        running.pop_back();
        if (type == EM_BEFORE && answer != CORE_STS_EM_CONTINUE)
            return answer;
    }
    return CORE_STS_EM_CONTINUE;
}

}  // namespace

CoreStatus CORE_API EMCreateRecursionID(uint16_t* id)
{
    if (!id)
        return CORE_ERR_BADARG;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    *id = registry.nextRecursionId++;
    return 0;
}

CoreStatus CORE_API EMRegister(uint16_t eventId, uint32_t flags, EMHANDLER handler, uint16_t recursionId,
                               HEMREGISTRATION* registration)
{
    if (!handler || !registration || !(flags & (EM_REG_BEFORE | EM_REG_AFTER)))
        return CORE_ERR_BADARG;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (registry.entries.size() >= kMaxRegistrations)
        return CORE_ERR_EM_FULL;
    *registration = registry.next++;
    registry.entries.push_back({*registration, eventId, flags, handler, recursionId});
    return 0;
}

CoreStatus CORE_API EMDeregister(HEMREGISTRATION registration)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto it = registry.entries.begin(); it != registry.entries.end(); ++it)
        if (it->handle == registration) {
            registry.entries.erase(it);
            return 0;
        }
    return CORE_ERR_BADARG;
}

CoreStatus CORE_API QSFNoteOpenByUNID(DatabaseHandle db, const UNIVERSALNOTEID* unid, uint16_t flags,
                                      NoteHandle* note)
{
    if (!unid || !note)
        return CORE_ERR_BADARG;
    *note = 0;
    // The slots point at the caller's own arguments, so a before-callback that takes over can
    // store a note handle through the last one.
    void* args[] = {(void*)(uintptr_t)db, (void*)unid, (void*)(uintptr_t)flags, note};
    CoreStatus status = Notify(EM_NOTEOPENBYUNID, EM_REG_BEFORE, EM_BEFORE, 0, args);
    if (status != CORE_STS_EM_CONTINUE)
        return status;
    NoteId id;
    status = QSFDbGetNoteInfoByUNID(db, unid, &id, nullptr, nullptr);
    if (status == 0)
        status = QSFNoteOpen(db, id, flags, note);
    // Reached for a failed open too, with the failure in the record; the answers are ignored, so
    // the caller gets the status of the open itself.
    Notify(EM_NOTEOPENBYUNID, EM_REG_AFTER, EM_AFTER, status, args);
    return status;
}
