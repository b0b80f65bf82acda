// Access-control lists: the list block callers read, edited here and kept in
// the database as its one note of class ACL.
#include "corelib.h"
#include "internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps an access-control list as one flat block with 16-bit offsets and answers who may do what
// from it. Callers hold a memory handle; each operation parses the block into a List, and Change
// writes an edited List back as a whole through Store. The database functions carry the same block
// to and from the $ACL item of a single note, and check it with Parse in both directions. The
// lookups go from a user's own entry to the groups, where given, and then to the default entry. A
// list without entries means manager access for everybody.
const uint16_t kSignature = 0x4143;
const uint16_t kVersion = 2;
const uint16_t kEntryTag = 0x4145;
// The tables follow the header in this order: role bitmap, role names, bucket table of one 16-bit
// offset per bucket, then the entries. Each offset builds on the one before, and Parse accepts
// only these positions.
const uint16_t kHeaderSize = 24;
const uint16_t kBitmapOffset = kHeaderSize;
const uint16_t kRoleTableOffset = kBitmapOffset + ACL_PRIVILEGES_SIZE;
const uint16_t kBucketTableOffset = kRoleTableOffset + ACL_ROLE_SLOTS * ACL_ROLE_NAME_SIZE;
const uint16_t kEntriesOffset = kBucketTableOffset + ACL_BUCKETS * 2;
// An entry's fixed part: next offset at 0, tag at 2, level at 4, role bits at 6, flags at 16 and
// name length at 18. The name follows without a terminator. The role bits must fit in the 10 bytes
// before the flags.
const uint16_t kEntryHead = 20;
const char kItemName[] = "$ACL";

struct Entry {
    std::string name;
    uint16_t level;
    ACL_PRIVILEGES roles;
    uint16_t flags;
};

// A full copy of the block's content, so it stays usable after the block is unlocked, resized or
// freed.
struct List {
    ACL_PRIVILEGES roles = {};
    char roleNames[ACL_ROLE_SLOTS][ACL_ROLE_NAME_SIZE] = {};
    std::vector<Entry> entries;  // in bucket order, then order of addition
};

uint16_t Get16(const uint8_t* at)
{
    // Low byte first and one byte at a time, because names of odd length put later entries at odd
    // addresses.
    return (uint16_t)(at[0] | at[1] << 8);
}

void Put16(uint8_t* at, uint32_t value)
{
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

bool SameName(const std::string& a, const char* b)
{
    // Ignores case. The lengths are compared first, so one count serves both strings.
    return a.size() == std::strlen(b) && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), (int)a.size(),
                                                        b, (int)a.size()) == CSTR_EQUAL;
}

// Reads a block of this library's layout, every offset checked against its size.
CoreStatus Parse(MemHandle handle, List* list)
{
    uint32_t size = 0;
    if (OSMemGetSize(handle, &size))
        return CORE_ERR_BADHANDLE;
    const uint8_t* block = static_cast<const uint8_t*>(OSLockObject(handle));
    if (!block)
        return CORE_ERR_BADHANDLE;
    // Stays the answer unless the header test passes. A list can be partly filled when a later
    // entry fails, so callers use it only on status 0.
    CoreStatus status = CORE_ERR_ACL_INVALID;
    // A block too small for the fixed tables counts as total 0, which fails the next test before
    // any header field past the size is read. A block larger than its recorded total is accepted.
    uint32_t total = size >= kEntriesOffset ? (uint32_t)(block[4] | block[5] << 8 | block[6] << 16 | block[7] << 24) : 0;
    if (total >= kEntriesOffset && total <= size && Get16(block) == kSignature && Get16(block + 2) == kVersion &&
        Get16(block + 12) == ACL_ROLE_SLOTS && Get16(block + 14) == kRoleTableOffset && block[16] == ACL_BUCKETS &&
        Get16(block + 18) == kBucketTableOffset && Get16(block + 20) + 6u == kBitmapOffset) {
        status = 0;
        std::memcpy(list->roles.bits, block + kBitmapOffset, ACL_PRIVILEGES_SIZE);
        std::memcpy(list->roleNames, block + kRoleTableOffset, sizeof list->roleNames);
        // Forces a terminator, so that a full slot cannot be read past its end.
        for (auto& name : list->roleNames)
            name[ACL_ROLE_NAME_SIZE - 1] = 0;
        for (uint16_t bucket = 0; bucket < ACL_BUCKETS && !status; bucket++) {
            uint32_t at = Get16(block + kBucketTableOffset + 2 * bucket);
            // Offset 0 ends a chain. The step limit catches chains that loop: each entry takes at
            // least 20 bytes, so a block of 1000 can hold no more than 50. The order of the tests
            // matters, as the tag and name length are read only once the fixed part is known to
            // lie inside the block.
            for (uint32_t steps = 0; at && !status; steps++) {
                if (at < kEntriesOffset || at + kEntryHead > total || steps > total / kEntryHead ||
                    Get16(block + at + 2) != kEntryTag || at + kEntryHead + Get16(block + at + 18) > total) {
                    status = CORE_ERR_ACL_INVALID;
                    break;
                }
                Entry entry;
                entry.level = Get16(block + at + 4);
                std::memcpy(entry.roles.bits, block + at + 6, ACL_PRIVILEGES_SIZE);
                entry.flags = Get16(block + at + 16);
                entry.name.assign(reinterpret_cast<const char*>(block + at + kEntryHead), Get16(block + at + 18));
                list->entries.push_back(entry);
                at = Get16(block + at);
            }
        }
    }
    OSUnlockObject(handle);
    return status;
}

// Writes the list into the handle's block (resized to fit).
CoreStatus Store(const List& list, MemHandle handle)
{
    // Points into the caller's list, which must not change while the block is written.
    std::vector<std::vector<const Entry*>> buckets(ACL_BUCKETS);
    uint32_t total = kEntriesOffset;
    for (const Entry& entry : list.entries) {
        // The bucket is worked out again on each write, so a renamed entry moves to the chain of
        // its new name.
        buckets[ACLHashName(entry.name.c_str())].push_back(&entry);
        total += kEntryHead + (uint32_t)entry.name.size();
    }
    // Offsets have 16 bits. The test comes before the resize, so a list that is too big leaves the
    // old block as it was.
    if (total > 0xFFFF)
        return CORE_ERR_TOOBIG;
    if (CoreStatus status = OSMemRealloc(handle, total))
        return status;
    uint8_t* block = static_cast<uint8_t*>(OSLockObject(handle));
    if (!block)
        return CORE_ERR_BADHANDLE;
    // The zeros matter: they mark empty buckets and the end of each chain, and fill the upper half
    // of the 32-bit total.
    std::memset(block, 0, total);
    Put16(block, kSignature);
    Put16(block + 2, kVersion);
    Put16(block + 4, total);
    Put16(block + 12, ACL_ROLE_SLOTS);
    Put16(block + 14, kRoleTableOffset);
    block[16] = ACL_BUCKETS;
    Put16(block + 18, kBucketTableOffset);
    // Stored 6 less than the real offset, 18 for 24; Parse adds the 6 back.
    Put16(block + 20, kBitmapOffset - 6);
    std::memcpy(block + kBitmapOffset, list.roles.bits, ACL_PRIVILEGES_SIZE);
    std::memcpy(block + kRoleTableOffset, list.roleNames, sizeof list.roleNames);
    uint32_t at = kEntriesOffset;
    for (uint16_t bucket = 0; bucket < ACL_BUCKETS; bucket++) {
        // Points at the field that takes the next entry's offset: first the bucket's slot, then
        // the previous record's start. Two entries in one bucket with names of 5 and 7 bytes, the
        // first at E, give E in the slot and E + 25 in the first record; the second record keeps
        // 0.
        uint8_t* link = block + kBucketTableOffset + 2 * bucket;
        for (const Entry* entry : buckets[bucket]) {
            Put16(link, at);
            uint8_t* record = block + at;
            Put16(record + 2, kEntryTag);
            Put16(record + 4, entry->level);
            std::memcpy(record + 6, entry->roles.bits, ACL_PRIVILEGES_SIZE);
            Put16(record + 16, entry->flags);
            Put16(record + 18, entry->name.size());
            std::memcpy(record + kEntryHead, entry->name.data(), entry->name.size());
            link = record;
            at += kEntryHead + (uint32_t)entry->name.size();
        }
    }
    OSUnlockObject(handle);
    return 0;
}

bool ValidName(const char* name)
{
    // Reads no more than one byte past the limit, so a long name is refused without finding its
    // end. Null and empty names are refused too.
    size_t length = name ? strnlen(name, ACL_NAME_MAX + 1) : 0;
    return length && length <= ACL_NAME_MAX;
}

Entry* Find(List& list, const char* name)
{
    // Searches the entries in order and not by bucket. The pointer is good only until entries are
    // added or removed.
    for (Entry& entry : list.entries)
        if (SameName(entry.name, name))
            return &entry;
    return nullptr;
}

// Runs `edit` on the parsed list and writes it back when it answers 0.
template <typename Edit>
CoreStatus Change(MemHandle handle, Edit edit)
{
    List list;
    if (CoreStatus status = Parse(handle, &list))
        return status;
    // A refused edit returns before Store, so the caller's block keeps its former content.
    if (CoreStatus status = edit(list))
        return status;
    return Store(list, handle);
}

// The note of class ACL of the database; 0 when it has none.
CoreStatus CORE_API FoundAcl(void* id, NoteId found, uint16_t)
{
    *static_cast<NoteId*>(id) = found;
    return CORE_ERR_END_OF_LIST;  // the first one is the list
}

NoteId AclNoteId(DatabaseHandle db)
{
    // Keeps 0 unless FoundAcl is called with a note.
    NoteId id = 0;
    QSFDbScanNotes(db, NOTE_CLASS_ACL, nullptr, FoundAcl, &id);
    return id;
}

// The level and access flags of a names list (the user's name first): the
// user's own entry decides; the groups only when it has none (the best of
// them); else the default entry; else no access. A list without entries
// leaves every user manager (as a new database has it).
void NamesEntry(List& list, const std::vector<std::string>& names, uint16_t* level, uint16_t* flags,
                const Entry** found = nullptr)
{
    *level = ACL_LEVEL_MANAGER;
    *flags = 0;
    // Stays null for a list without entries, so the manager level given there comes with no entry
    // and no roles.
    if (found)
        *found = nullptr;
    if (list.entries.empty())
        return;
    // Needs at least one name; both callers turn away an empty names list.
    const Entry* entry = Find(list, names[0].c_str());
    if (!entry) {
        for (size_t n = 1; n < names.size(); n++) {
            const Entry* group = Find(list, names[n].c_str());
            // Only a strictly higher level replaces the choice, so the first group wins a tie. Of
            // groups with levels 3 and 5 the second decides, and the flags come from that same
            // entry, not from a mix of both.
            if (group && (!entry || group->level > entry->level))
                entry = group;
        }
    }
    if (!entry)
        entry = Find(list, ACL_DEFAULT_NAME);
    *level = entry ? entry->level : (uint16_t)ACL_LEVEL_NOACCESS;
    *flags = entry ? entry->flags : 0;
    if (found)
        *found = entry;
}

}  // namespace

uint16_t CORE_API ACLHashName(const char* name)
{
    uint8_t sum = 0;
    // Adds up the first 8 bytes in upper case, so names differing only in case share a bucket:
    // "ab" and "AB" both sum to 65 + 66 = 131 before the remainder. CharUpperA converts a single
    // character when it is passed in place of the pointer. A null name gives 0.
    for (int i = 0; i < 8 && name && name[i]; i++)
        sum = (uint8_t)(sum + (uint8_t)(uintptr_t)CharUpperA((LPSTR)(uintptr_t)(uint8_t)name[i]));
    return sum % ACL_BUCKETS;
}

CoreStatus CORE_API ACLCreate(MemHandle* acl)
{
    if (!acl)
        return CORE_ERR_BADARG;
    *acl = 0;
    if (CoreStatus status = OSMemAlloc(0, kEntriesOffset, acl))
        return status;
    // Writes the header and empty tables, since a zeroed block alone would not pass Parse. On
    // success the caller owns the handle and frees it with OSMemFree.
    if (CoreStatus status = Store(List(), *acl)) {
        OSMemFree(*acl);
        *acl = 0;
        return status;
    }
    return 0;
}

CoreStatus CORE_API ACLAddEntry(MemHandle acl, const char* name, uint16_t level, const ACL_PRIVILEGES* roles,
                                uint16_t flags)
{
    if (!ValidName(name) || level > ACL_LEVEL_MANAGER)
        return CORE_ERR_BADARG;
    return Change(acl, [&](List& list) -> CoreStatus {
        // Names are unique without regard to case, which lets Find stop at its first match.
        if (Find(list, name))
            return CORE_ERR_ACL_EXISTS;
        Entry entry{name, level, {}, flags};
        // Without roles given, the entry starts with none set.
        if (roles)
            entry.roles = *roles;
        list.entries.push_back(entry);
        return 0;
    });
}

CoreStatus CORE_API ACLUpdateEntry(MemHandle acl, const char* name, uint16_t what, const char* newName,
                                   uint16_t level, const ACL_PRIVILEGES* roles, uint16_t flags)
{
    // An argument is checked only if its bit in `what` is set; the others are ignored and may be
    // null.
    if (!name || ((what & ACL_UPDATE_NAME) && !ValidName(newName)) ||
        ((what & ACL_UPDATE_LEVEL) && level > ACL_LEVEL_MANAGER) || ((what & ACL_UPDATE_ROLES) && !roles))
        return CORE_ERR_BADARG;
    return Change(acl, [&](List& list) -> CoreStatus {
        Entry* entry = Find(list, name);
        if (!entry)
            return CORE_ERR_ACL_NO_ENTRY;
        // An entry may change the case of its own name; only a name held by another entry is
        // refused. This is settled before any field is altered.
        if ((what & ACL_UPDATE_NAME) && !SameName(entry->name, newName)) {
            if (Find(list, newName))
                return CORE_ERR_ACL_EXISTS;
        }
        if (what & ACL_UPDATE_NAME)
            entry->name = newName;
        if (what & ACL_UPDATE_LEVEL)
            entry->level = level;
        if (what & ACL_UPDATE_ROLES)
            entry->roles = *roles;
        if (what & ACL_UPDATE_FLAGS)
            entry->flags = flags;
        return 0;
    });
}

CoreStatus CORE_API ACLDeleteEntry(MemHandle acl, const char* name)
{
    if (!name)
        return CORE_ERR_BADARG;
    return Change(acl, [&](List& list) -> CoreStatus {
        for (auto at = list.entries.begin(); at != list.entries.end(); ++at)
            if (SameName(at->name, name)) {
                // Returns at once because erasing invalidates the iterator. Removing the last
                // entry leaves an empty list, which the lookups treat as manager access for
                // everybody.
                list.entries.erase(at);
                return 0;
            }
        return CORE_ERR_ACL_NO_ENTRY;
    });
}

CoreStatus CORE_API ACLGetPrivName(MemHandle acl, uint16_t slot, char* name)
{
    if (!name || slot >= ACL_ROLE_SLOTS)
        return CORE_ERR_BADARG;
    // Leaves an empty string in the buffer if the list cannot be parsed. The buffer must hold
    // ACL_ROLE_NAME_SIZE bytes, as the whole slot is copied.
    name[0] = 0;
    List list;
    if (CoreStatus status = Parse(acl, &list))
        return status;
    std::memcpy(name, list.roleNames[slot], ACL_ROLE_NAME_SIZE);
    return 0;
}

CoreStatus CORE_API ACLSetPrivName(MemHandle acl, uint16_t slot, const char* name)
{
    // The name must leave room for its terminator. An empty name is allowed and clears the slot,
    // after which NamesAccess no longer reports that role.
    if (!name || slot >= ACL_ROLE_SLOTS || strnlen(name, ACL_ROLE_NAME_SIZE) >= ACL_ROLE_NAME_SIZE)
        return CORE_ERR_BADARG;
    return Change(acl, [&](List& list) -> CoreStatus {
        // Clears the whole slot, so nothing of a longer old name remains behind a shorter one.
        std::memset(list.roleNames[slot], 0, ACL_ROLE_NAME_SIZE);
        std::memcpy(list.roleNames[slot], name, std::strlen(name));
        return 0;
    });
}

CoreStatus CORE_API QSFDbReadACL(DatabaseHandle db, MemHandle* acl)
{
    if (!acl)
        return CORE_ERR_BADARG;
    *acl = 0;
    NoteId id = AclNoteId(db);
    // A database without the note gets a new empty list, not an error.
    if (!id)
        return ACLCreate(acl);
    NoteHandle note = 0;
    if (CoreStatus status = QSFNoteOpen(db, id, 0, &note))
        return status;
    BLOCKID value;
    uint16_t type = 0;
    uint32_t length = 0;
    CoreStatus status = QSFItemInfo(note, kItemName, sizeof kItemName - 1, nullptr, &type, &value, &length);
    // The item's length includes a 2-byte type word before the value, so anything shorter is
    // invalid and the block takes length - 2 bytes.
    if (!status && (type != OMBRA_TYPE_ACL || length < 2))
        status = CORE_ERR_ACL_INVALID;
    if (!status)
        status = OSMemAlloc(0, length - 2, acl);
    if (!status) {
        uint32_t blockSize = 0;
        const uint8_t* bytes = static_cast<const uint8_t*>(OSLockBlock(value, &blockSize));
        std::memcpy(OSLockObject(*acl), bytes + 2, length - 2);
        OSUnlockObject(*acl);
        List check;
        // Checks the stored bytes before handing them out; if they fail, the copy is freed and the
        // caller gets handle 0.
        status = Parse(*acl, &check);
        if (status) {
            OSMemFree(*acl);
            *acl = 0;
        }
    }
    QSFNoteClose(note);
    return status;
}

CoreStatus CORE_API QSFDbStoreACL(DatabaseHandle db, MemHandle acl, uint32_t reserved, uint16_t method)
{
    (void)reserved;
    (void)method;
    List check;
    // A damaged list is turned away before the database is touched.
    if (CoreStatus status = Parse(acl, &check))
        return status;
    NoteHandle note = 0;
    NoteId id = AclNoteId(db);
    // Reuses the existing note, so that the database keeps one list. Only a newly created note
    // needs its class set.
    CoreStatus status = id ? QSFNoteOpen(db, id, 0, &note) : QSFNoteCreate(db, &note);
    if (status)
        return status;
    uint16_t noteClass = NOTE_CLASS_ACL;
    if (!id)
        status = QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
    // Appending does not replace, so the old item is removed first.
    if (id)
        QSFItemDeleteByName(note, kItemName);
    uint32_t size = 0;
    OSMemGetSize(acl, &size);
    if (!status) {
        status = QSFItemAppend(note, 0, kItemName, sizeof kItemName - 1, OMBRA_TYPE_ACL, OSLockObject(acl), size);
        OSUnlockObject(acl);
    }
    // The note is written back only if every step before succeeded; closing it without that drops
    // the changes.
    if (!status)
        status = QSFNoteUpdate(note, 0);
    QSFNoteClose(note);
    return status;
}

extern "C" {

CoreStatus CORE_API ACLEnumEntries(MemHandle acl, ACLENTRYPROC found, void* param)
{
    if (!found)
        return CORE_ERR_BADARG;
    List list;
    if (CoreStatus status = Parse(acl, &list))
        return status;
    // Walks the parsed copy, so the callback may edit the same list without disturbing the walk.
    // Its first nonzero answer stops it and is returned. The name and roles pointers last only
    // until this function returns.
    for (const Entry& entry : list.entries)
        if (CoreStatus answer = found(param, entry.name.c_str(), entry.level, &entry.roles, entry.flags))
            return answer;
    return 0;
}

CoreStatus CORE_API ACLLookupAccess(MemHandle acl, const char* name, uint16_t* level)
{
    if (!name || !level)
        return CORE_ERR_BADARG;
    List list;
    if (CoreStatus status = Parse(acl, &list))
        return status;
    // A list without entries leaves every user manager (as a new database has it).
    if (list.entries.empty()) {
        *level = ACL_LEVEL_MANAGER;
        return 0;
    }
    // Looks at this one name and then the default entry; groups count only in
    // ACLLookupNamesAccess.
    const Entry* entry = Find(list, name);
    if (!entry)
        entry = Find(list, ACL_DEFAULT_NAME);
    *level = entry ? entry->level : (uint16_t)ACL_LEVEL_NOACCESS;
    return 0;
}

CoreStatus CORE_API ACLLookupNamesAccess(MemHandle acl, MemHandle names, uint16_t* level)
{
    if (!level)
        return CORE_ERR_BADARG;
    // The first name must be the user's own, as NamesEntry treats the rest as groups.
    std::vector<std::string> entries = core::NamesListEntries(names);
    if (entries.empty())
        return CORE_ERR_BADARG;
    List list;
    if (CoreStatus status = Parse(acl, &list))
        return status;
    uint16_t flags;
    NamesEntry(list, entries, level, &flags);
    return 0;
}

CoreStatus CORE_API QSFDbAccessGet(DatabaseHandle db, uint16_t* level)
{
    if (!level)
        return CORE_ERR_BADARG;
    char user[256] = "";
    SECKFMGetUserName(user);
    MemHandle acl = 0;
    if (CoreStatus status = QSFDbReadACL(db, &acl))
        return status;
    // Uses the user's name alone, without groups. The list read above belongs to this function and
    // is freed whether or not the lookup succeeds.
    CoreStatus status = ACLLookupAccess(acl, user, level);
    OSMemFree(acl);
    return status;
}

CoreStatus CORE_API QSFDbCopyACL(DatabaseHandle source, DatabaseHandle target)
{
    MemHandle acl = 0;
    if (CoreStatus status = QSFDbReadACL(source, &acl))
        return status;
    // Replaces the target's list as a whole; a source without a list gives the target an empty
    // one.
    CoreStatus status = QSFDbStoreACL(target, acl, 0, 0);
    OSMemFree(acl);
    return status;
}

CoreStatus CORE_API QSFDbCopyTemplateACL(DatabaseHandle source, DatabaseHandle target, const char* manager,
                                         uint16_t defaultLevel)
{
    MemHandle acl = 0;
    if (CoreStatus status = QSFDbReadACL(source, &acl))
        return status;
    // The template's entries, its user as manager, and a default entry.
    CoreStatus status = 0;
    // Tries to raise an existing entry first, which keeps its roles and flags, and adds a new one
    // if that fails. A null or empty manager is passed over.
    if (manager && *manager && ACLUpdateEntry(acl, manager, ACL_UPDATE_LEVEL, nullptr, ACL_LEVEL_MANAGER, nullptr, 0))
        status = ACLAddEntry(acl, manager, ACL_LEVEL_MANAGER, nullptr, 0);
    if (!status && ACLUpdateEntry(acl, ACL_DEFAULT_NAME, ACL_UPDATE_LEVEL, nullptr, defaultLevel, nullptr, 0))
        status = ACLAddEntry(acl, ACL_DEFAULT_NAME, defaultLevel, nullptr, 0);
    // All edits are made on the copy in memory, so a failure above leaves the target's list
    // unchanged.
    if (!status)
        status = QSFDbStoreACL(target, acl, 0, 0);
    OSMemFree(acl);
    return status;
}

}  // extern "C"

namespace core {

CoreStatus NamesAccess(DatabaseHandle db, const std::vector<std::string>& names, uint16_t* level, uint16_t* flags,
                       std::vector<std::string>* roles)
{
    if (names.empty())
        return CORE_ERR_BADARG;
    MemHandle acl = 0;
    if (CoreStatus status = QSFDbReadACL(db, &acl))
        return status;
    List list;
    CoreStatus status = Parse(acl, &list);
    // The block can go at once, since the parsed list holds copies of everything.
    OSMemFree(acl);
    if (status)
        return status;
    const Entry* entry = nullptr;
    NamesEntry(list, names, level, flags, &entry);
    // Reports the roles of the one deciding entry, added to whatever the vector already holds.
    // Slot 10 is bit 2 of byte 1. A set bit whose slot has no name is skipped, and a role named
    // Editor comes out as [Editor].
    if (roles && entry)
        for (uint16_t slot = 0; slot < ACL_ROLE_SLOTS; slot++)
            if (((entry->roles.bits[slot / 8] >> (slot % 8)) & 1) && list.roleNames[slot][0])
                roles->push_back(std::string("[") + list.roleNames[slot] + "]");
    return 0;
}

}  // namespace core
