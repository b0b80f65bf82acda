// Databases: create, open, close, delete, their information text, ids and
// times, copying notes between databases and scanning their notes.
#include "dbstore.h"
#include "internal.h"

#include <cstring>
#include <string>

using core::DbFile;
using core::DbLock;

namespace {

// Needs a size of at least 1, as the terminating zero always takes one byte. Text of 5 characters
// with size 4 gives 3 characters and the zero.
void CopyCut(char* out, const std::string& text, size_t size)
{
    size_t length = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), length);
    out[length] = 0;
}

// Runs `use` on the image of the handle's database under its lock.
template <class Use>
CoreStatus WithImage(DatabaseHandle handle, Use use)
{
    // The lock lasts until this function returns, so `use` sees an image brought up to date and
    // must not keep references into it.
    DbLock lock(handle);
    if (lock.status())
        return lock.status();
    return use(lock);
}

std::vector<std::string> SplitInfo(const char* info)
{
    // Starts with one field, so empty text still gives one empty field, and "a\n\nb" gives "a", ""
    // and "b".
    std::vector<std::string> fields(1);
    for (const char* p = info; *p; p++) {
        if (*p == '\n')
            fields.emplace_back();
        else
            fields.back() += *p;
    }
    return fields;
}

}  // namespace

extern "C" {

CoreStatus CORE_API QSFDbCreate(const char* path, uint16_t dbClass, BOOL)
{
    std::string full;
    if (CoreStatus status = core::ResolveDbPath(path, full))
        return status;
    return core::CreateDbFile(full, dbClass);
}

CoreStatus CORE_API QSFDbOpen(const char* path, DatabaseHandle* handle)
{
    if (handle && core::OpenDirectory(path, handle))
        return 0;  // a directory, for its directory search
    return core::OpenDbHandle(path, handle);
}

// Opens the database, then closes it again if it is not newer than `since` or if the names have no
// access. The caller's handle is set only when all checks pass.
CoreStatus CORE_API QSFDbOpenExtended(const char* path, uint16_t, MemHandle names, const TIMEDATE* since,
                                      DatabaseHandle* handle, TIMEDATE* dataModified, TIMEDATE* nonDataModified)
{
    DatabaseHandle opened;
    if (CoreStatus status = core::OpenDbHandle(path, &opened))
        return status;
    TIMEDATE data, other;
    QSFDbModifiedTime(opened, &data, &other);
    // Handed out before the check against `since`, so the caller gets the times even with the
    // answer CORE_ERR_NOT_MODIFIED.
    if (dataModified)
        *dataModified = data;
    if (nonDataModified)
        *nonDataModified = other;
    // A data time equal to `since` counts as not modified.
    if (since && TimeDateCollate(&data, since) <= 0) {
        core::CloseDbHandle(opened);
        return CORE_ERR_NOT_MODIFIED;
    }
    if (names) {
        uint16_t level = ACL_LEVEL_NOACCESS;
        MemHandle acl = 0;
        CoreStatus status = QSFDbReadACL(opened, &acl);
        if (!status)
            status = ACLLookupNamesAccess(acl, names, &level);
        // Freed here, before the result is judged, so that the refusal below and the success path
        // both leave no ACL behind.
        if (acl)
            OSMemFree(acl);
        if (status || level == ACL_LEVEL_NOACCESS) {
            core::CloseDbHandle(opened);
            // A failed ACL read or lookup answers its own status; CORE_ERR_NO_ACCESS is for a
            // lookup that worked and found no access.
            return status ? status : (CoreStatus)CORE_ERR_NO_ACCESS;
        }
        // The names stay with the handle, where later calls find them: QSFDbCopy checks its writes
        // when the target handle has names.
        core::SetDbHandleNames(opened, core::NamesListEntries(names));
    }
    *handle = opened;
    return 0;
}

CoreStatus CORE_API QSFDbClose(DatabaseHandle handle)
{
    // QSFDbOpen hands out directory handles too, so the handle is tried as a directory first.
    if (core::CloseDirectory(handle))
        return 0;
    return core::CloseDbHandle(handle);
}

CoreStatus CORE_API QSFDbDelete(const char* path)
{
    std::string full;
    if (CoreStatus status = core::ResolveDbPath(path, full))
        return status;
    return core::DeleteDbFile(full);
}

CoreStatus CORE_API QSFDbPathGet(DatabaseHandle handle, char* canonical, char* expanded)
{
    std::string openPath, fullPath;
    if (!core::DbHandleFile(handle, &openPath, &fullPath))
        return CORE_ERR_BAD_DBHANDLE;
    // The path as the caller gave it at opening; `expanded` gets the resolved full path. Each
    // buffer needs 256 bytes, and either may be null.
    if (canonical)
        CopyCut(canonical, openPath, 256);
    if (expanded)
        CopyCut(expanded, fullPath, 256);
    return 0;
}

CoreStatus CORE_API QSFDbInfoGet(DatabaseHandle handle, char* info)
{
    if (!info)
        return CORE_ERR_BADARG;
    return WithImage(handle, [&](DbLock& lock) {
        CopyCut(info, lock.image().info, DBINFO_SIZE);
        return CoreStatus(0);
    });
}

CoreStatus CORE_API QSFDbInfoSet(DatabaseHandle handle, const char* info)
{
    if (!info)
        return CORE_ERR_BADARG;
    // Asked before the image is touched, so a refusal leaves nothing to undo.
    if (CoreStatus refused = core::CheckDesignWrite(handle))
        return refused;
    return WithImage(handle, [&](DbLock& lock) {
        // Reads at most DBINFO_SIZE - 1 characters, so longer text is cut.
        std::string text(info, strnlen(info, DBINFO_SIZE - 1));
        lock.image().info = text;
        OSCurrentTIMEDATE(&lock.image().nonDataModified);
        // Each journal record carries the header fields, so the new text and time reach the file
        // though no note changed.
        return lock.Commit();
    });
}

void CORE_API QSFDbInfoParse(const char* info, uint16_t field, char* buffer, uint16_t size)
{
    if (!buffer || !size)
        return;
    std::vector<std::string> fields = SplitInfo(info ? info : "");
    // A field past the last one gives an empty string, not an error.
    CopyCut(buffer, field < fields.size() ? fields[field] : std::string(), size);
}

void CORE_API QSFDbInfoModify(char* info, uint16_t field, const char* text)
{
    if (!info || field > 15)
        return;
    std::vector<std::string> fields = SplitInfo(info);
    // Fills the gap with empty fields: setting field 2 of "Title" to "x" gives "Title\n\nx".
    if (fields.size() <= field)
        fields.resize(field + 1);
    fields[field] = text ? text : "";
    for (char& c : fields[field])
        if (c == '\n')
            c = ' ';  // a line end would split the field
    std::string joined;
    for (size_t i = 0; i < fields.size(); i++)
        joined += (i ? "\n" : "") + fields[i];
    // The caller's buffer must hold DBINFO_SIZE bytes. Text that has grown too long is cut at its
    // end, so the last fields suffer first.
    CopyCut(info, joined, DBINFO_SIZE);
}

CoreStatus CORE_API QSFDbIDGet(DatabaseHandle handle, TIMEDATE* id)
{
    if (!id)
        return CORE_ERR_BADARG;
    return WithImage(handle, [&](DbLock& lock) {
        *id = lock.image().dbid;
        return CoreStatus(0);
    });
}

CoreStatus CORE_API QSFDbReplicaInfoGet(DatabaseHandle handle, DBREPLICAINFO* info)
{
    if (!info)
        return CORE_ERR_BADARG;
    return WithImage(handle, [&](DbLock& lock) {
        *info = lock.image().replica;
        return CoreStatus(0);
    });
}

CoreStatus CORE_API QSFDbReplicaInfoSet(DatabaseHandle handle, const DBREPLICAINFO* info)
{
    if (!info)
        return CORE_ERR_BADARG;
    return WithImage(handle, [&](DbLock& lock) {
        // Replaces the whole structure, including the replica ID that QSFDbCopy stamps into copied
        // notes.
        lock.image().replica = *info;
        return lock.Commit();
    });
}

CoreStatus CORE_API QSFDbModifiedTime(DatabaseHandle handle, TIMEDATE* dataModified, TIMEDATE* nonDataModified)
{
    // Both times are read under one lock, so they belong to the same state of the database.
    return WithImage(handle, [&](DbLock& lock) {
        if (dataModified)
            *dataModified = lock.image().dataModified;
        if (nonDataModified)
            *nonDataModified = lock.image().nonDataModified;
        return CoreStatus(0);
    });
}

CoreStatus CORE_API QSFDbFileSize(DatabaseHandle handle, uint32_t* size)
{
    std::string full;
    if (!size)
        return CORE_ERR_BADARG;
    if (!core::DbHandleFile(handle, nullptr, &full))
        return CORE_ERR_BAD_DBHANDLE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Asks the file system, so the size includes the journal as well as the base, and the database
    // lock is not taken.
    if (!GetFileAttributesExA(full.c_str(), GetFileExInfoStandard, &data))
        return CORE_ERR_NO_FILE;
    *size = data.nFileSizeLow;
    return 0;
}

// Collects the wanted notes from the source, checks the writes if the target handle has names,
// then puts them all into the target with one commit.
CoreStatus CORE_API QSFDbCopy(DatabaseHandle source, DatabaseHandle target, const TIMEDATE* since, uint16_t classMask)
{
    // Holds copies of the notes, so the source's lock is released before the target's is taken.
    std::vector<core::StoredNote> copied;
    core::NoteReaders readers = core::HandleReaders(source, classMask);
    CoreStatus status = WithImage(source, [&](DbLock& lock) {
        for (const auto& entry : lock.image().notes) {
            const core::StoredNote& note = entry.second;
            // A note passes if it shares a class bit with the mask, was modified strictly after
            // `since` (null takes any time) and may be read.
            if ((note.noteClass & classMask) && (!since || TimeDateCollate(&note.modified, since) > 0) &&
                core::MayRead(readers, note))
                copied.push_back(note);
        }
        return CoreStatus(0);
    });
    if (status)
        return status;
    // Each note is a write into the target: a new note, or one replaced.
    auto existing = [](const core::DbImage& image, const core::StoredNote& note) {
        // 0 stands for no match. Only the note part of the UNID is compared, because the file part
        // is replaced on copying.
        NoteId id = 0;
        for (const auto& entry : image.notes)
            if (std::memcmp(&entry.second.unid.note, &note.unid.note, sizeof(TIMEDATE)) == 0)
                id = entry.first;
        return id;
    };
    // A handle without names skips these checks.
    if (!core::DbHandleNames(target).empty()) {
        std::vector<NoteId> replaced;
        if (CoreStatus status = WithImage(target, [&](DbLock& lock) {
                for (const core::StoredNote& note : copied)
                    replaced.push_back(existing(lock.image(), note));
                return CoreStatus(0);
            }))
            return status;
        // All notes are checked before the first is written, so one refusal leaves the target
        // unchanged.
        for (size_t i = 0; i < copied.size(); i++)
            if (CoreStatus refused = core::CheckNoteWrite(target, replaced[i], copied[i].noteClass,
                                                          core::StoredFolder(copied[i])))
                return refused;
    }
    return WithImage(target, [&](DbLock& lock) {
        core::DbImage& image = lock.image();
        for (core::StoredNote& note : copied) {
            NoteId id = existing(image, note);
            // A match keeps the target's id and is replaced; otherwise the note takes the next
            // free one: with nextId 40 it becomes 40 and nextId 41.
            note.id = id ? id : image.nextId++;
            note.unid.file = image.replica.ID;
            // Also marks the id as changed, which is how Commit knows to write the note.
            image.PutNote(note);
        }
        if (!copied.empty())
            image.dataModified = image.nonDataModified = core::UniqueTimeDate();
        // With nothing to copy, neither the times nor the file change.
        return copied.empty() ? CoreStatus(0) : lock.Commit();
    });
}

CoreStatus CORE_API QSFDbScanNotes(DatabaseHandle handle, uint16_t classMask, const TIMEDATE* since,
                                   NOTESCANPROC found, void* param)
{
    if (!found)
        return CORE_ERR_BADARG;
    // Only ids and classes are kept. As the lock is gone when they are reported, a note may have
    // been changed or deleted by then.
    std::vector<std::pair<NoteId, uint16_t>> notes;
    core::NoteReaders readers = core::HandleReaders(handle, classMask);
    CoreStatus status = WithImage(handle, [&](DbLock& lock) {
        for (const auto& entry : lock.image().notes) {
            const core::StoredNote& note = entry.second;
            if ((note.noteClass & classMask) && (!since || TimeDateCollate(&note.modified, since) > 0) &&
                core::MayRead(readers, note))
                notes.emplace_back(note.id, note.noteClass);
        }
        return CoreStatus(0);
    });
    if (status)
        return status;
    // Called without the lock: a callback may open the notes it is given.
    for (const auto& note : notes)
        if (CoreStatus answer = found(param, note.first, note.second))
            return answer;
    // Reached when every callback answered 0; another answer ends the scan and is passed on to the
    // caller.
    return 0;
}

}  // extern "C"
