// Submitting mail the way a mail client does: names gathered into a router
// record, resolved through the address book (groups expanded), and the note
// deposited in the router's "mail.box" with the routing list in "Recipients".
#include "corelib.h"
#include "internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns a reference into the record, so callers use it both to read and to assign the handle at
// that byte offset. There is no null or range check here; each exported function tests its record
// pointer first.
MemHandle& Word32(void* record, size_t offset)
{
    return *(MemHandle*)((uint8_t*)record + offset);
}

uint16_t& Word16(void* record, size_t offset)
{
    return *(uint16_t*)((uint8_t*)record + offset);
}

// A prefixed text list of the given entries.
CoreStatus MakeList(const std::vector<std::string>& entries, MemHandle* list, uint16_t* size)
{
    // Starts from an empty prefixed list, and the same size variable is then handed to every
    // ListAddEntry call.
    if (CoreStatus status = ListAllocate(0, 0, TRUE, list, nullptr, size))
        return status;
    for (size_t i = 0; i < entries.size(); i++)
        if (CoreStatus status = ListAddEntry(*list, TRUE, size, (uint16_t)i, entries[i].data(),
                                             (uint16_t)entries[i].size())) {
            // A list that could not be completed is freed and its handle zeroed, so a caller has
            // nothing to release after a failed add.
            OSMemFree(*list);
            *list = 0;
            return status;
        }
    return 0;
}

std::vector<std::string> Entries(const void* list, BOOL prefixed)
{
    std::vector<std::string> entries;
    // A null list simply gives no entries, which lets MailLookupNames pass in the result of a
    // failed lock.
    uint16_t count = list ? ListGetNumEntries(list, prefixed) : 0;
    for (uint16_t i = 0; i < count; i++) {
        const char* text;
        uint16_t length;
        // The text is copied into a string of its own, so the result stays valid once the caller
        // unlocks the list. An entry that cannot be read is skipped.
        if (ListGetText(list, prefixed, i, &text, &length) == 0)
            entries.emplace_back(text, length);
    }
    return entries;
}

CoreStatus Append(MemHandle list, const std::string& text)
{
    const void* locked = OSLockObject(list);
    if (!locked)
        return CORE_ERR_BADHANDLE;
    // Size and count are taken while the block is locked, and the pointer is not used after the
    // unlock. The count doubles as the insert position: with three entries, numbered 0 to 2, the
    // new one goes in at 3, the end.
    uint16_t size = ListGetSize(locked, TRUE), count = ListGetNumEntries(locked, TRUE);
    OSUnlockObject(list);
    return ListAddEntry(list, TRUE, &size, count, text.data(), (uint16_t)text.size());
}

// A person's first full name, or a group's members, found in the first
// address book by full name or group name.
struct Entry {
    const std::string* name;
    DatabaseHandle book;
    std::string fullName;
    std::vector<std::string> members;
    bool found = false;
};

// Scan callback that reports its result through the Entry. It returns 1 once a match is recorded
// and 0 for a note that does not match or cannot be opened.
CoreStatus CORE_API MatchEntry(void* param, NoteId id, uint16_t)
{
    Entry* entry = (Entry*)param;
    NoteHandle note = 0;
    if (QSFNoteOpen(entry->book, id, 0, &note))
        return 0;
    // The wanted name and each full name go through the same abbreviation before the comparison,
    // so two forms of one name match. Case is ignored. Group names are compared as stored.
    std::string wanted = core::MailAbbreviated(*entry->name);
    std::vector<std::string> names = core::TextItemEntries(note, "FullName");
    std::vector<std::string> groups = core::TextItemEntries(note, "ListName");
    for (const std::string& name : names)
        if (!_stricmp(core::MailAbbreviated(name).c_str(), wanted.c_str())) {
            // Whichever full name matched, the first one is taken: if a person has names A and B
            // and the search was for B, the result is A.
            entry->fullName = names[0];
            entry->found = true;
        }
    for (const std::string& group : groups)
        if (!_stricmp(group.c_str(), wanted.c_str())) {
            entry->members = core::TextItemEntries(note, "Members");
            entry->found = true;
        }
    QSFNoteClose(note);
    return entry->found ? 1 : 0;
}

bool Resolve(DatabaseHandle book, const std::string& name, Entry* out)
{
    // Only the address of the name is kept, so the caller's string must outlive the Entry's use in
    // the scan.
    out->name = &name;
    out->book = book;
    // Without a book nothing is scanned and the name counts as unresolved. The scan's own status
    // is not used; the found flag decides.
    if (book)
        QSFDbScanNotes(book, NOTE_CLASS_DOCUMENT, nullptr, MatchEntry, out);
    return out->found;
}

}  // namespace

extern "C" {

// Gives back an empty prefixed list, the form Append works on; the four numeric arguments have no
// effect. When a pointer is asked for, the block comes back locked and the caller has to unlock
// it.
CoreStatus CORE_API OSDArrayAlloc(uint16_t, uint16_t, uint16_t, uint16_t, MemHandle* array, void** pointer)
{
    if (!array)
        return CORE_ERR_BADARG;
    uint16_t size = 0;
    if (CoreStatus status = MakeList({}, array, &size))
        return status;
    if (pointer)
        *pointer = OSLockObject(*array);
    return 0;
}

CoreStatus CORE_API ListDuplicate(MemHandle list, BOOL prefixed, MemHandle* copy)
{
    if (!copy)
        return CORE_ERR_BADARG;
    *copy = 0;
    const void* locked = OSLockObject(list);
    if (!locked)
        return CORE_ERR_BADHANDLE;
    uint16_t size = ListGetSize(locked, prefixed);
    // The source stays locked until the copy is done, and it is unlocked whether or not the
    // allocation succeeds.
    CoreStatus status = OSMemAlloc(0, size, copy);
    if (!status) {
        memcpy(OSLockObject(*copy), locked, size);
        OSUnlockObject(*copy);
    }
    OSUnlockObject(list);
    return status;
}

CoreStatus CORE_API AddRecipients(void* lookup, void* router, const void* list, uint16_t size, uint16_t type)
{
    if (!lookup || !router || (!list && size) || (type != OMBRA_TYPE_TEXT_LIST && type != OMBRA_TYPE_TEXT))
        return CORE_ERR_BADARG;
    std::vector<std::string> names;
    // Plain text is a single name made of all the bytes given. A text list arrives without its
    // prefix and needs at least two bytes; anything shorter adds no names.
    if (type == OMBRA_TYPE_TEXT)
        names.emplace_back((const char*)list, size);
    else if (size >= 2)
        names = Entries(list, FALSE);
    MemHandle routing = Word32(router, MAIL_ROUTER_ARRAYS);
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        // The flag is set for a non-empty name even when the router has no routing list to append
        // to. MailLookupNames clears it.
        Word16(lookup, MAIL_LOOKUP_UNRESOLVED) = 1;
        if (routing)
            if (CoreStatus status = Append(routing, name))
                return status;
    }
    return 0;
}

CoreStatus CORE_API AddAddress(void* router, const char* text, uint16_t length, uint32_t, uint32_t)
{
    if (!router || !text)
        return CORE_ERR_BADARG;
    MemHandle routing = Word32(router, MAIL_ROUTER_ARRAYS);
    // Unlike AddRecipients, this treats a router without a routing list as an error, and it leaves
    // the unresolved flag alone.
    return routing ? Append(routing, std::string(text, length)) : (CoreStatus)CORE_ERR_BADARG;
}

// Replaces each of the given lists with its resolved form, then rebuilds the router's routing list
// from all of them. If a list holds Ann and Team, and Team has members Bob and Cy, the new list
// holds Ann's full name, Bob and Cy, while Team is recorded as expanded.
CoreStatus CORE_API MailLookupNames(void* lookup, void* router, const char* server, const char*, uint16_t count,
                                    const char* const*, MemHandle* lists, uint16_t* sizes, uint32_t,
                                    uint16_t* cancel, uint32_t, uint32_t, uint32_t, uint32_t)
{
    if (!lookup || !router || !lists || !sizes)
        return CORE_ERR_BADARG;
    if (cancel)
        *cancel = 0;
    DatabaseHandle book = core::OpenFirstBook(server && *server ? server : nullptr);
    std::vector<std::string> expanded, routing;
    for (uint16_t n = 0; n < count; n++) {
        const void* locked = OSLockObject(lists[n]);
        std::vector<std::string> names = Entries(locked, TRUE), resolved;
        OSUnlockObject(lists[n]);
        for (const std::string& name : names) {
            Entry entry;
            if (!Resolve(book, name, &entry)) {
                resolved.push_back(name);  // left for the router to refuse
            } else if (!entry.fullName.empty()) {
                // The full name is tested first, so an entry that matched both as a person and as
                // a group is treated as a person.
                resolved.push_back(entry.fullName);
            } else {
                expanded.push_back(name);
                // Members are added as stored and not looked up again, so a group named inside a
                // group stays as a name.
                resolved.insert(resolved.end(), entry.members.begin(), entry.members.end());
            }
        }
        routing.insert(routing.end(), resolved.begin(), resolved.end());
        MemHandle list = 0;
        uint16_t size = 0;
        if (CoreStatus status = MakeList(resolved, &list, &size)) {
            if (book)
                QSFDbClose(book);
            return status;
        }
        // The old list is released only after its replacement exists, so a failed build leaves
        // this handle and size as they were.
        OSMemFree(lists[n]);
        lists[n] = list;
        sizes[n] = size;
    }
    if (book)
        QSFDbClose(book);
    // The routing list holds the names as resolved.
    MemHandle array = Word32(router, MAIL_ROUTER_ARRAYS);
    // The list is replaced whole, not appended to; otherwise the names AddRecipients put there
    // would stand beside their resolved forms.
    if (array) {
        MemHandle list = 0;
        uint16_t size = 0;
        if (CoreStatus status = MakeList(routing, &list, &size))
            return status;
        OSMemFree(array);
        Word32(router, MAIL_ROUTER_ARRAYS) = list;
    }
    // The expanded fields are written only if a group was expanded; otherwise the record keeps
    // what it held. The record holds the new list's handle from here on.
    if (!expanded.empty()) {
        MemHandle list = 0;
        uint16_t size = 0;
        if (CoreStatus status = MakeList(expanded, &list, &size))
            return status;
        Word32(router, MAIL_ROUTER_EXPANDED) = list;
        Word16(router, MAIL_ROUTER_EXPANDED_SIZE) = size;
    }
    // Reached only when every list was rebuilt; an earlier error return leaves the flag unchanged.
    Word16(lookup, MAIL_LOOKUP_UNRESOLVED) = 0;
    return 0;
}

CoreStatus CORE_API MailSubmitMessage(NoteHandle note, BOOL sign, BOOL seal, uint32_t, MemHandle routing,
                                      const char* server, uint32_t, uint32_t, uint32_t, uint32_t)
{
    if (sign || seal)
        return CORE_ERR_BADARG;  // this core mails neither signed nor sealed
    const void* locked = OSLockObject(routing);
    if (!locked)
        return CORE_ERR_BADHANDLE;
    // The names are copied out so that the routing list can be unlocked before any mail work
    // begins.
    std::vector<std::string> recipients = Entries(locked, TRUE);
    OSUnlockObject(routing);
    if (recipients.empty())
        return CORE_ERR_NO_SEND_TO;
    char box[256];
    OSPathNetConstruct(nullptr, server && *server ? server : nullptr, "mail.box", box);
    // The box's copy carries the routing list; the note itself is left as it was.
    if (QSFItemInfo(note, "Recipients", 10, nullptr, nullptr, nullptr, nullptr) == 0)
        return core::MailDeposit(note, box);
    // The item is added to the open note just for the deposit. A note that already has one was
    // deposited above with its own.
    MemHandle list = 0;
    uint16_t size = 0;
    CoreStatus status = MakeList(recipients, &list, &size);
    if (status)
        return status;
    status = QSFItemAppendByHANDLE(note, 0, "Recipients", 10, list, size);
    if (!status)
        status = core::MailDeposit(note, box);
    // Runs after a failed append or deposit too, so the temporary item does not stay on the
    // caller's note; the earlier status is still the one returned.
    QSFItemDeleteByName(note, "Recipients");
    return status;
}

}  // extern "C"
