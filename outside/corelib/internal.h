// Shared inside the core library stand-in: start-up of its process-wide locks.
#pragma once

#include "corelib.h"

#include <cstring>
#include <set>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace core {

// Length of an item name for the calls that take one (names are NUL-terminated).
inline uint16_t NameLength(const char* name)
{
    return (uint16_t)strnlen(name, 0xFFFF);
}

// Called from DllMain: create and destroy the process-wide locks of each area.
void StaticMemStartup();
void StaticMemShutdown();
void MemoryStartup();
void MemoryShutdown();
void PoolStartup();
void PoolShutdown();

// This module's handle (its own string table).
HMODULE Self();

// Whether a caller started the library (OSInit) and has not ended it.
bool Started();

// Directory of the running executable, without a trailing separator.
std::string ExecutableDirectory();

// Text of an environment variable of the library's environment file; false when absent.
bool EnvironmentGet(const char* name, std::string& value);

// The current user's read marks of a database: the ids of the notes read.
void ReadMarksLoad(DatabaseHandle db, std::set<NoteId>& read);
CoreStatus ReadMarksStore(DatabaseHandle db, const std::set<NoteId>& read);
// A directory opened as a database (the data directory, a server's, or one
// below them): a handle of its own kind; false for a path that is none.
bool OpenDirectory(const char* path, DatabaseHandle* handle);
// Closes a directory handle; false for a handle of another kind.
bool CloseDirectory(DatabaseHandle handle);

// Objects of the process named by small handles (never 0), each use under the table's lock.
template <typename Handle, typename T>
class HandleTable {
public:
    // Keeps `value` under a new handle; CORE_ERR_NOMEMORY when every handle is taken.
    CoreStatus Add(T value, Handle* handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (items_.size() >= (size_t)(Handle)-2)
            return CORE_ERR_NOMEMORY;
        while (next_ == 0 || items_.count(next_))
            next_++;
        *handle = next_++;
        items_[*handle] = std::move(value);
        return 0;
    }
    bool Remove(Handle handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return items_.erase(handle) != 0;
    }
    // Runs f(T&) under the lock; CORE_ERR_BADARG for an unknown handle.
    template <typename F>
    CoreStatus With(Handle handle, F f)
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = items_.find(handle);
        if (it == items_.end())
            return CORE_ERR_BADARG;
        return f(it->second);
    }

private:
    std::mutex lock_;
    std::map<Handle, T> items_;
    Handle next_ = 1;
};

// A whole file into `bytes` / `length` bytes into a new file (removed again when the write fails).
CoreStatus ReadFileBytes(const char* path, std::vector<uint8_t>& bytes);
CoreStatus WriteFileBytes(const char* path, const void* data, uint32_t length);

// Appends an object item `itemName` holding a file: the attached-file record
// (host, encoding), the stored name and the bytes.
CoreStatus FileObjectAppend(NoteHandle note, uint16_t flags, const char* itemName, uint16_t itemNameLength,
                            const char* storedName, uint16_t host, uint16_t encoding, const uint8_t* data,
                            size_t size);
// The record, stored name and file bytes of an object item's value (after
// its type word); false when the value is no file object or its lengths
// pass its end.
bool FileObjectParse(const uint8_t* value, uint32_t length, FILEOBJECT* record, const uint8_t** name,
                     const uint8_t** data);

// The entries of every text and text-list item `name` of an open note (none
// when it has no such item).
std::vector<std::string> TextItemEntries(NoteHandle note, const char* name);
// The names of a names list (UAFGetAccessGroups), the user's first.
std::vector<std::string> NamesListEntries(MemHandle names);
// The access level and the access flags (ACL_FLAG_) the database's list
// gives a names list, the user's name first (as ACLLookupNamesAccess), and
// when asked the roles of that entry ("[Role]").
CoreStatus NamesAccess(DatabaseHandle db, const std::vector<std::string>& names, uint16_t* level,
                       uint16_t* flags, std::vector<std::string>* roles = nullptr);
// The first address book of `server` (null: this machine), opened; 0 when
// there is none or it does not open.
DatabaseHandle OpenFirstBook(const char* server);
// The groups of the first address book ("ListName" documents) whose "Members" name the user.
std::vector<std::string> AccessGroups(const std::string& user);
// The entries of text item `item` of the server document ("ServerName") of
// `server` in the first address book; *found tells whether there is one.
std::vector<std::string> ServerDocumentEntries(const std::string& server, const char* item, bool* found);
// A names list (UAFGetAccessGroups) of `user` and the user's groups, which
// the caller frees.
CoreStatus NamesListOf(const std::string& user, MemHandle* names);
// Two user names name the same person (hierarchical and abbreviated forms alike).
bool SameUserName(const std::string& a, const std::string& b);
// Stores a copy of the note, posted now, as a new note of the database at `path`.
CoreStatus MailDeposit(NoteHandle note, const std::string& path);
// Makes the ID's keys usable: an ID with a password is taken (its password
// asked of the signal-9 handler) unless it is already; CORE_ERR_BAD_PASSWORD.
CoreStatus UnlockID();
// Byte strings with a u16 length in front (signatures, seals): appended,
// and read from `at` (moved past it) when it fits before `end`.
void PutSized(std::vector<uint8_t>& out, const void* data, size_t length);
bool GetSized(const uint8_t*& at, const uint8_t* end, const uint8_t** data, uint16_t* length);
// A hierarchical name in its abbreviated form; a flat name as it is.
std::string MailAbbreviated(const std::string& name);
// Appends an item whose value (type word first) the note takes over, with no copy of it.
CoreStatus AppendItemValue(NoteHandle note, uint16_t flags, const char* name, uint16_t nameLength,
                           std::vector<uint8_t>&& value);

}  // namespace core
