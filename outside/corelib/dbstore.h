// Shared inside the core library stand-in: the database files and their
// in-process images (dbstore.cpp), used by the database and note calls.
#pragma once

#include "corelib.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace core {

// An item's value (type word and bytes) in a database image: bytes of its
// own, or bytes an open note shares with the image (given over at the note's
// update instead of copied). Shared bytes are never changed: whoever changes
// a value gives it new bytes.
class ItemValue {
public:
    ItemValue() = default;
    ItemValue(std::vector<uint8_t>&& bytes) : own_(std::move(bytes)) {}
    explicit ItemValue(std::shared_ptr<std::vector<uint8_t>> shared) : shared_(std::move(shared)) {}
    ItemValue& operator=(std::vector<uint8_t>&& bytes)
    {
        own_ = std::move(bytes);
        shared_.reset();
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return shared_ ? *shared_ : own_; }
    const uint8_t* data() const { return bytes().data(); }
    size_t size() const { return bytes().size(); }
    std::vector<uint8_t>::const_iterator begin() const { return bytes().begin(); }
    std::vector<uint8_t>::const_iterator end() const { return bytes().end(); }
    // The bytes for a keeper of its own: moved out unless someone shares them.
    std::vector<uint8_t> Take()
    {
        std::vector<uint8_t> out = !shared_ ? std::move(own_) : shared_.use_count() == 1 ? std::move(*shared_) : *shared_;
        own_.clear();
        shared_.reset();
        return out;
    }

private:
    std::vector<uint8_t> own_;
    std::shared_ptr<std::vector<uint8_t>> shared_;
};

struct StoredItem {
    std::string name;
    uint16_t flags = 0;
    ItemValue value;
};

struct StoredNote {
    NoteId id = 0;
    UNIVERSALNOTEID unid{};
    uint16_t noteClass = NOTE_CLASS_DOCUMENT;
    TIMEDATE created{};
    TIMEDATE modified{};
    std::vector<StoredItem> items;
};

// Sealing (sealing.cpp): a note sealed or decrypted while open, or still
// sealed with encryptable items changed, has those items sealed in the
// record written for it (CORE_ERR_NO_KEY when the user cannot open its key);
// the key is forgotten when the note closes.
CoreStatus SealStoredItems(NoteHandle note, std::vector<StoredItem>& items);
void ForgetSeal(NoteHandle note);

// What is kept of a deleted note, so that searches since a time can report
// the deletion.
struct DeletedNote {
    UNIVERSALNOTEID unid{};
    uint16_t noteClass = NOTE_CLASS_DOCUMENT;
    TIMEDATE deleted{};
};

// What a database file holds. `dbid` names the file's incarnation and
// `generation` counts its writes: together they tell a cached image apart
// from the file on disk.
struct DbImage {
    uint32_t generation = 0;
    NoteId nextId = 1;
    uint16_t dbClass = 0;
    TIMEDATE dbid{};
    DBREPLICAINFO replica{};
    TIMEDATE dataModified{};
    TIMEDATE nonDataModified{};
    std::string info;
    std::map<NoteId, StoredNote> notes;
    std::map<NoteId, DeletedNote> deleted;

    // Every change of `notes` goes through these, so a commit writes only
    // the notes changed since the last one.
    void PutNote(const StoredNote& note);
    void PutNote(StoredNote&& note);  // takes the note's items over
    // Erases the note, keeping what searches need of it (deleted at `when`).
    void EraseNote(NoteId id, const TIMEDATE& when);
    std::set<NoteId> changed;  // put since the last commit
    std::set<NoteId> erased;   // erased since the last commit
};

// One database file of the process. Every use goes through a DbLock, which
// holds the file's named mutex (so other threads and processes wait) and
// brings the image up to date with the file.
class DbFile;

class DbLock {
public:
    explicit DbLock(DbFile* file);
    // The file of an open database handle; CORE_ERR_BAD_DBHANDLE for an unknown one.
    explicit DbLock(DatabaseHandle db);
    ~DbLock();
    DbLock(const DbLock&) = delete;
    DbLock& operator=(const DbLock&) = delete;

    // 0, or the status of reading the file; the image is usable only after 0.
    CoreStatus status() const { return status_; }
    DbImage& image();
    // Writes what changed in the image since the last commit: appended to
    // the file's journal (the whole file is written again now and then).
    // CORE_ERR_DB_WRITE.
    CoreStatus Commit();
    // Writes the whole file again from the image, without a journal.
    CoreStatus Rewrite();

private:
    DbFile* file_;
    CoreStatus status_;
    // The calling thread holds the file already: nothing to wait for or read.
    bool nested_ = false;
};

// Full file path of a database path ("server!!file" or a file).
CoreStatus ResolveDbPath(const char* path, std::string& full);
// Writes a new database file; CORE_ERR_FILE_EXISTS when there is one.
CoreStatus CreateDbFile(const std::string& full, uint16_t dbClass);
// Deletes a database file under its lock. CORE_ERR_NO_FILE.
CoreStatus DeleteDbFile(const std::string& full);

// Database handles of the process (0 is none).
CoreStatus OpenDbHandle(const char* path, DatabaseHandle* handle);
CoreStatus CloseDbHandle(DatabaseHandle handle);
// The library ends (the last OSTerm): the handles opened while it was
// started are closed; later calls with them fail with CORE_ERR_BAD_DBHANDLE.
void CloseStartedDbHandles();
// The handle's file (null for an unknown handle) and the path it was opened with.
DbFile* DbHandleFile(DatabaseHandle handle, std::string* openPath = nullptr, std::string* fullPath = nullptr);

// The names list a handle was opened with (QSFDbOpenExtended), the user's
// name first: every write through it is checked against the access list
// for those names (writerights.cpp). Empty for a handle of the ID's own,
// which writes unchecked.
void SetDbHandleNames(DatabaseHandle handle, std::vector<std::string> names);
std::vector<std::string> DbHandleNames(DatabaseHandle handle);
// What the access list lets the names of the handle write (0 when it may),
// for a note to be stored (id 0: a new one) of `noteClass` (a folder or
// not), or deleted; CORE_ERR_NO_ACCESS and the CORE_ERR_NOT_AUTHORIZED_
// statuses.
CoreStatus CheckNoteWrite(DatabaseHandle db, NoteId id, uint16_t noteClass, bool folder);
CoreStatus CheckNoteDelete(DatabaseHandle db, NoteId id);
// Whether a note as stored is a folder (a view whose "$Flags" say so).
bool StoredFolder(const StoredNote& note);
// The same for the database's own information (its title).
CoreStatus CheckDesignWrite(DatabaseHandle db);

// Who may read the documents with Readers items (readrights.cpp): the
// handle's names and the roles ("[Role]") the access list gives them;
// `everyone` for a handle of the ID's own, which reads every note, and for
// notes of classes (`classMask`) other than documents: the access list is
// read through them.
struct NoteReaders {
    bool everyone = true;
    std::vector<std::string> names, roles;
};
NoteReaders HandleReaders(DatabaseHandle db, uint16_t classMask);
// Whether those names read the stored note: a note other than a document,
// or without Readers entries, is read by all; else by those its Readers or
// Authors items name.
bool MayRead(const NoteReaders& readers, const StoredNote& note);
// The non-empty entries of the note's items that carry `itemFlag`
// (ITEM_READERS, ITEM_READWRITERS), in item order.
std::vector<std::string> NamedInItems(const StoredNote& note, uint16_t itemFlag);

// The replica id of an open database. It never changes for a database file,
// so the image already read serves without the file's lock; the first call
// reads it under the lock. CORE_ERR_BAD_DBHANDLE.
CoreStatus DbReplicaId(DatabaseHandle db, TIMEDATE* id);

// A new unique TIMEDATE of this process (the current time, never repeated;
// timedate.cpp, where OSCurrentTIMEDATE never reads a time before it).
TIMEDATE UniqueTimeDate();

}  // namespace core
