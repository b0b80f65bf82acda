// Replication with a server's replica (the database of the server's directory
// that shares the replica id) and compaction of a database file.
#include "dbstore.h"
#include "internal.h"

#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

// Notes are the same note in two replicas when their universal ids' note parts match.
std::string NoteKey(const UNIVERSALNOTEID& unid)
{
    return std::string(reinterpret_cast<const char*>(&unid.note), sizeof unid.note);
}

// The file of `server` whose replica id is `replica` (a path "server!!file"); false when none.
bool FindServerReplica(const char* server, const TIMEDATE& replica, std::string& found)
{
    std::string dir;
    char probe[256];
    if (OSPathNetConstruct(nullptr, server, "*.qsf", probe) || core::ResolveDbPath(probe, dir))
        return false;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(dir.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool matched = false;
    do {
        char path[256];
        DatabaseHandle db;
        if (OSPathNetConstruct(nullptr, server, entry.cFileName, path) || QSFDbOpen(path, &db))
            continue;
        DBREPLICAINFO info{};
        matched = QSFDbReplicaInfoGet(db, &info) == 0 && std::memcmp(&info.ID, &replica, sizeof replica) == 0;
        QSFDbClose(db);
        if (matched)
            found = path;
    } while (!matched && FindNextFileA(search, &entry));
    FindClose(search);
    return matched;
}

// Brings `to` up to `from`: each note of `from` that `to` lacks or holds in
// an older state (and that `take` takes, given the id `to` holds it under,
// 0 for none) is copied over. Answers the notes copied.
uint32_t Pull(const core::DbImage& from, core::DbImage& to,
              const std::function<bool(const core::StoredNote&, NoteId)>& take)
{
    std::map<std::string, NoteId> held;
    for (const auto& entry : to.notes)
        held[NoteKey(entry.second.unid)] = entry.first;
    uint32_t copied = 0;
    for (const auto& entry : from.notes) {
        const core::StoredNote& note = entry.second;
        auto it = held.find(NoteKey(note.unid));
        if (it != held.end() && TimeDateCollate(&to.notes[it->second].modified, &note.modified) >= 0)
            continue;
        if (!take(note, it != held.end() ? it->second : 0))
            continue;
        core::StoredNote copy = note;
        copy.id = it != held.end() ? it->second : to.nextId++;
        copy.unid.file = to.replica.ID;
        to.PutNote(copy);
        copied++;
    }
    if (copied)
        to.dataModified = to.nonDataModified = core::UniqueTimeDate();
    return copied;
}

}  // namespace

extern "C" {

CoreStatus CORE_API ReplicateWithServer(uint16_t, const char* server, uint32_t, uint16_t, const char* path,
                                        void*, REPLSERVSTATS* stats)
{
    if (!server || !*server || !path)
        return CORE_ERR_BADARG;
    DatabaseHandle local;
    if (CoreStatus status = QSFDbOpen(path, &local))
        return status;
    DBREPLICAINFO info{};
    CoreStatus status = QSFDbReplicaInfoGet(local, &info);
    std::string remotePath;
    if (!status && !FindServerReplica(server, info.ID, remotePath))
        status = CORE_ERR_NO_REPLICA;
    // The server's replica is reached as the ID's user (and the user's
    // groups): its access list decides what comes and what goes.
    DatabaseHandle remote = 0;
    char user[256] = "";
    MemHandle names = 0;
    if (!status && !SECKFMGetUserName(user) && user[0] && !(status = core::NamesListOf(user, &names))) {
        status = QSFDbOpenExtended(remotePath.c_str(), 0, names, nullptr, &remote, nullptr, nullptr);
        OSMemFree(names);
    } else if (!status) {
        status = QSFDbOpen(remotePath.c_str(), &remote);
    }
    if (!status) {
        // One file's lock at a time: read the server's, merge into ours, then ours into the server's.
        core::DbImage theirs, ours;
        core::NoteReaders readers = core::HandleReaders(remote, NOTE_CLASS_DOCUMENT);
        {
            core::DbLock lock(remote);
            if (!(status = lock.status()))
                theirs = lock.image();
        }
        // Only what the user may read there comes here; only what the user
        // may write there goes (other changes stay in this replica).
        auto readable = [&](const core::StoredNote& note, NoteId) { return core::MayRead(readers, note); };
        auto writable = [&](const core::StoredNote& note, NoteId held) {
            return core::MayRead(readers, note) &&
                   core::CheckNoteWrite(remote, held, note.noteClass, core::StoredFolder(note)) == 0;
        };
        if (!status) {
            core::DbLock lock(local);
            if (!(status = lock.status())) {
                uint32_t received = Pull(theirs, lock.image(), readable);
                ours = lock.image();
                if (received && (status = lock.Commit()) == 0 && stats)
                    stats->received = received;
            }
        }
        if (!status) {
            core::DbLock lock(remote);
            if (!(status = lock.status())) {
                uint32_t sent = Pull(ours, lock.image(), writable);
                if (sent && (status = lock.Commit()) == 0 && stats)
                    stats->sent = sent;
            }
        }
        QSFDbClose(remote);
    }
    QSFDbClose(local);
    if (status && stats)
        stats->errors++;
    return status;
}

CoreStatus CORE_API QSFDbCompact(const char* path, uint16_t, COMPACTSTATS* stats)
{
    DatabaseHandle db;
    if (CoreStatus status = QSFDbOpen(path, &db))
        return status;
    uint32_t before = 0, after = 0;
    CoreStatus status = QSFDbFileSize(db, &before);
    if (!status) {
        // The file is written again from its notes alone.
        core::DbLock lock(db);
        if (!(status = lock.status()))
            status = lock.Rewrite();
    }
    if (!status)
        status = QSFDbFileSize(db, &after);
    QSFDbClose(db);
    if (!status && stats) {
        stats->sizeBefore = before;
        stats->sizeAfter = after;
    }
    return status;
}

}  // extern "C"
