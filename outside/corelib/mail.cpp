// Mail: a note mailed is deposited as a new note in the mail database of
// each recipient, found by full name in the first address book.
#include "corelib.h"
#include "internal.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace core {

// Splits the block into its NUL-terminated names. Both the stored count and the size of the block
// bound the walk, so a count that is too high ends at the last byte, and a last name without a
// terminator is cut there. A missing or too short block gives no entries.
std::vector<std::string> NamesListEntries(MemHandle names)
{
    std::vector<std::string> entries;
    uint32_t size = 0;
    if (!names || OSMemGetSize(names, &size) || size < NAMES_LIST_HEADER)
        return entries;
    const char* p = static_cast<const char*>(OSLockObject(names));
    uint16_t count = 0;
    std::memcpy(&count, p, 2);
    uint32_t at = NAMES_LIST_HEADER;
    for (uint16_t n = 0; n < count && at < size; n++) {
        size_t length = strnlen(p + at, size - at);
        entries.emplace_back(p + at, length);
        at += (uint32_t)length + 1;
    }
    OSUnlockObject(names);
    return entries;
}
CoreStatus DuplicateNote(NoteHandle note, NoteHandle* copy);  // notes.cpp
// sealing.cpp: seals a note for recipients {name, public key in hex}; gives a copy the same seal.
CoreStatus SealForRecipients(NoteHandle note, const std::vector<std::pair<std::string, std::string>>& keys);
CoreStatus CopySeal(NoteHandle from, NoteHandle to);
}  // namespace core

namespace {

// "CN=Ann Lee/O=Acme" and "Ann Lee/Acme" name the same person.
std::string Abbreviated(const std::string& name)
{
    char out[256];
    uint16_t length = 0;
    // A name without "=" is already flat or abbreviated. One that cannot be abbreviated is also
    // used as it stands, so the comparison still has something to work with.
    if (name.find('=') == std::string::npos || DNAbbreviate(0, nullptr, name.c_str(), out, sizeof out, &length))
        return name;
    return std::string(out, length);
}

// Both sides are abbreviated first and then compared without regard to case. The sizes must agree
// as well, or "Ann Lee" would match the start of "Ann Lee/Acme".
bool SameName(const std::string& a, const std::string& b)
{
    std::string x = Abbreviated(a), y = Abbreviated(b);
    return x.size() == y.size() && _strnicmp(x.c_str(), y.c_str(), x.size()) == 0;
}

// What FindPerson hands to the scan and gets back from it. `name` points at the caller's string,
// which must outlive the lookup; `person` stays 0 until a document matches.
struct Lookup {
    DatabaseHandle book;
    const std::string* name;
    NoteId person;
    std::string mailFile;
    std::string publicKey;
};

// Called for each document of the book. The mail file and public key are copied out here while the
// note is open, so callers need not open it again for them. An item that is absent leaves its
// string empty, and the caller decides whether that is an error.
CoreStatus CORE_API MatchPerson(void* param, NoteId id, uint16_t)
{
    Lookup* lookup = static_cast<Lookup*>(param);
    NoteHandle note = 0;
    // A document that does not open is passed over, so it does not end the search for the others.
    if (QSFNoteOpen(lookup->book, id, 0, &note))
        return 0;
    for (const std::string& fullName : core::TextItemEntries(note, "FullName")) {
        if (SameName(fullName, *lookup->name)) {
            lookup->person = id;
            std::vector<std::string> file = core::TextItemEntries(note, "MailFile");
            lookup->mailFile = file.empty() ? std::string() : file[0];
            std::vector<std::string> key = core::TextItemEntries(note, "PublicKey");
            lookup->publicKey = key.empty() ? std::string() : key[0];
            break;
        }
    }
    QSFNoteClose(note);
    // Once a person is set the answer is nonzero, so that the scan can end at the first match.
    return lookup->person ? 1 : 0;
}

// The person document of a name in the first address book of `server` (null:
// this machine), left open in `lookup.book` (closed by the caller);
// CORE_ERR_NO_RECIPIENT.
CoreStatus FindPerson(const std::string& name, Lookup& lookup, const char* server = nullptr)
{
    lookup = Lookup{0, &name, 0, std::string(), std::string()};
    uint16_t count = 0;
    MemHandle books = 0;
    CoreStatus status = NAMEGetAddressBooks(server, 0, &count, &books);
    if (status)
        return status;
    // The path is copied out of the block, which is freed before the book is opened.
    std::string first = count ? (const char*)OSLockObject(books) : "";
    if (books) {
        OSUnlockObject(books);
        OSMemFree(books);
    }
    if (first.empty())
        return CORE_ERR_NO_RECIPIENT;
    if ((status = QSFDbOpen(first.c_str(), &lookup.book)))
        return status;
    // The scan's own status is not looked at, because a match also makes the callback answer
    // nonzero; `person` alone tells whether the search succeeded.
    QSFDbScanNotes(lookup.book, NOTE_CLASS_DOCUMENT, nullptr, MatchPerson, &lookup);
    if (!lookup.person) {
        // On failure the book is closed here, so callers close it only after a success.
        QSFDbClose(lookup.book);
        lookup.book = 0;
        return CORE_ERR_NO_RECIPIENT;
    }
    return 0;
}

// The mail database path of a recipient; CORE_ERR_NO_RECIPIENT / CORE_ERR_NO_MAIL_FILE.
CoreStatus MailFileOf(const std::string& recipient, std::string& path, std::string* publicKey = nullptr)
{
    Lookup lookup;
    if (CoreStatus status = FindPerson(recipient, lookup))
        return status;
    // The strings wanted were copied during the scan, so the book can be closed before they are
    // checked.
    QSFDbClose(lookup.book);
    if (lookup.mailFile.empty())
        return CORE_ERR_NO_MAIL_FILE;
    path = lookup.mailFile;
    if (publicKey)
        *publicKey = lookup.publicKey;
    return 0;
}

// Posts the note now, from the current user unless it names a sender.
CoreStatus Stamp(NoteHandle note)
{
    TIMEDATE now;
    OSCurrentTIMEDATE(&now);
    CoreStatus status = QSFItemSetTime(note, "PostedDate", &now);
    // A nonzero status here means that the note has no "From" item. A sender already named is left
    // alone.
    if (!status && QSFItemInfo(note, "From", 4, nullptr, nullptr, nullptr, nullptr)) {
        char sender[256];
        if (SECKFMGetUserName(sender) == 0)
            status = QSFItemSetText(note, "From", sender, (uint16_t)strlen(sender));
    }
    return status;
}

// Stores a copy of the note in the database at `path`, posted now unless
// `prepared` (a message already posted, signed or sealed as it is stored).
CoreStatus Deposit(NoteHandle note, const std::string& path, bool prepared = false)
{
    DatabaseHandle db = 0;
    CoreStatus status = QSFDbOpen(path.c_str(), &db);
    if (status)
        return status;
    NoteHandle copy = 0;
    if (!(status = QSFNoteCreate(db, &copy))) {
        BLOCKID item;
        char name[256];
        uint16_t flags = 0, length = 0;
        // Items are copied one by one with their flags, so that summary, signed and sealed items
        // keep those marks in the copy. The walk takes each next item from the one before it and
        // stops at the first copy that fails.
        for (CoreStatus more = QSFItemInfo(note, nullptr, 0, &item, nullptr, nullptr, nullptr); !more && !status;
             more = QSFItemInfoNext(note, item, nullptr, 0, &item, nullptr, nullptr, nullptr)) {
            QSFItemQuery(item, name, sizeof name, &length, &flags, nullptr, nullptr, nullptr);
            status = QSFItemAppendByBLOCKID(copy, flags, item, name, (uint16_t)strlen(name));
        }
        // A prepared note must not be stamped again, since a new PostedDate would alter what was
        // signed; it only takes over the seal.
        if (!status)
            status = prepared ? core::CopySeal(note, copy) : Stamp(copy);
        // The new note reaches the database only here, so a failure in any step above leaves
        // nothing stored.
        if (!status)
            status = QSFNoteUpdate(copy, UPDATE_FORCE);
        QSFNoteClose(copy);
    }
    QSFDbClose(db);
    return status;
}

}  // namespace

extern "C" {

// Mails in two passes: the first finds a mail file for each recipient, the second deposits a copy
// in each. Without signing or sealing, each copy is stamped by Deposit; otherwise one prepared
// note is stamped, signed and sealed, and then copied to all. Names are not merged, so a person
// listed in both SendTo and CopyTo receives two copies. A failing deposit ends the delivery, and
// copies already stored stay.
CoreStatus CORE_API MailNote(NoteHandle note, uint16_t flags)
{
    std::vector<std::string> recipients;
    for (const char* field : {"SendTo", "CopyTo", "BlindCopyTo"})
        for (const std::string& name : core::TextItemEntries(note, field))
            if (!name.empty())
                recipients.push_back(name);
    if (recipients.empty())
        return CORE_ERR_NO_SEND_TO;
    // Every recipient (and, for sealed mail, every public key) is found before anything is delivered.
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> keys;
    for (const std::string& recipient : recipients) {
        std::string path, key;
        if (CoreStatus status = MailFileOf(recipient, path, &key))
            return status;
        // Only sealing needs a key; for other mail an empty one is collected and not used.
        if ((flags & MAIL_ENCRYPT) && key.empty())
            return CORE_ERR_NO_PUBLIC_KEY;
        files.push_back(path);
        keys.emplace_back(recipient, key);
    }
    if (!(flags & (MAIL_SIGN | MAIL_ENCRYPT))) {
        for (const std::string& path : files)
            if (CoreStatus status = Deposit(note, path))
                return status;
        return 0;
    }
    // A signed or sealed message is posted once, then signed and sealed as it will be stored.
    NoteHandle prepared = 0;
    // The work is done on a duplicate, so the caller's note is not itself stamped, signed or
    // sealed.
    CoreStatus status = core::DuplicateNote(note, &prepared);
    if (!status)
        status = Stamp(prepared);
    if (!status && (flags & MAIL_SIGN))
        status = QSFNoteSign(prepared);
    // Sealed once for the keys of all recipients, so every mail file gets the same sealed message.
    if (!status && (flags & MAIL_ENCRYPT))
        status = core::SealForRecipients(prepared, keys);
    for (size_t i = 0; i < files.size() && !status; i++)
        status = Deposit(prepared, files[i], true);
    if (prepared)
        QSFNoteClose(prepared);
    return status;
}

// Takes a names list whose first name is the user and appends the groups that name that user. The
// handle stays the same while its block grows. A list with no names is refused; a user in no group
// leaves the list untouched.
CoreStatus CORE_API UAFGetAccessGroups(MemHandle names)
{
    std::vector<std::string> entries = core::NamesListEntries(names);
    if (entries.empty())
        return CORE_ERR_BADARG;
    std::vector<std::string> groups = core::AccessGroups(entries[0]);
    if (groups.empty())
        return 0;
    uint32_t size = 0;
    OSMemGetSize(names, &size);
    uint32_t grown = size;
    for (const std::string& group : groups)
        grown += (uint32_t)group.size() + 1;
    if (CoreStatus status = OSMemRealloc(names, grown))
        return status;
    uint8_t* p = static_cast<uint8_t*>(OSLockObject(names));
    // Groups are written from the old end of the block, so the block must end right after its last
    // name, as NamesListOf allocates it. With spare bytes in between, NamesListEntries would read
    // those as empty names.
    uint32_t at = size;
    for (const std::string& group : groups) {
        std::memcpy(p + at, group.c_str(), group.size() + 1);
        at += (uint32_t)group.size() + 1;
    }
    // The count is raised only after the names are in place, and covers the names already there as
    // well as the groups.
    uint16_t total = (uint16_t)(entries.size() + groups.size());
    std::memcpy(p, &total, 2);
    OSUnlockObject(names);
    return 0;
}

// Looks up one item of a person document; "$Users" is the only view accepted. On success `value`
// is a new block holding the item's value with its type word, which the caller frees.
CoreStatus CORE_API NAMELookup(const char* server, uint16_t, const char* view, const char* name, const char* item,
                              MemHandle* value)
{
    if (!view || _stricmp(view, "$Users") != 0 || !name || !item || !value)
        return CORE_ERR_BADARG;
    std::string person = name;
    Lookup lookup;
    CoreStatus status = FindPerson(person, lookup, server);
    if (status)
        return status;
    // FindPerson gives only the id of the document, so the note is opened again here to read an
    // item the lookup does not collect.
    NoteHandle note = 0;
    status = QSFNoteOpen(lookup.book, lookup.person, 0, &note);
    if (!status) {
        BLOCKID block;
        uint32_t length = 0;
        status = QSFItemInfo(note, item, core::NameLength(item), nullptr, nullptr, &block, &length);
        if (!status)
            status = OSMemAlloc(0, length, value);
        if (!status) {
            const void* bytes = OSLockBlock(block, nullptr);
            std::memcpy(OSLockObject(*value), bytes, length);
            OSUnlockObject(*value);
            OSUnlockBlock(block);
        }
        QSFNoteClose(note);
    }
    QSFDbClose(lookup.book);
    return status;
}

}  // extern "C"

namespace core {

// No book, an empty path and a failed open all answer 0. A nonzero handle belongs to the caller,
// who closes it.
DatabaseHandle OpenFirstBook(const char* server)
{
    uint16_t count = 0;
    MemHandle books = 0;
    if (NAMEGetAddressBooks(server, 0, &count, &books))
        return 0;
    std::string first = count ? (const char*)OSLockObject(books) : "";
    if (books) {
        OSUnlockObject(books);
        OSMemFree(books);
    }
    DatabaseHandle book = 0;
    if (first.empty() || QSFDbOpen(first.c_str(), &book))
        return 0;
    return book;
}

namespace {


// Calls `visit` with each document of the first local address book, open.
template <typename Visit>
void EachBookDocument(Visit visit)
{
    DatabaseHandle book = OpenFirstBook(nullptr);
    if (!book)
        return;
    // The scan takes a plain function, so the lambda can capture nothing; the book and the visitor
    // reach it through this struct.
    struct Scan {
        DatabaseHandle book;
        Visit* visit;
    } scan = {book, &visit};
    QSFDbScanNotes(book, NOTE_CLASS_DOCUMENT, nullptr, [](void* param, NoteId id, uint16_t) CORE_API -> CoreStatus {
        auto* s = static_cast<Scan*>(param);
        NoteHandle note = 0;
        if (QSFNoteOpen(s->book, id, 0, &note))
            return 0;
        (*s->visit)(note);
        QSFNoteClose(note);
        // The answer is 0 for every document, so a visitor cannot end the scan. One that needs
        // only the first match must ignore the rest itself.
        return 0;
    }, &scan);
    QSFDbClose(book);
}

}  // namespace

// Finds direct membership only: a group listed as a member of another group is not followed. Each
// document adds its group once, however many forms of the user's name it lists.
std::vector<std::string> AccessGroups(const std::string& user)
{
    std::vector<std::string> groups;
    EachBookDocument([&](NoteHandle note) {
        std::vector<std::string> group = core::TextItemEntries(note, "ListName");
        if (!group.empty())
            for (const std::string& member : core::TextItemEntries(note, "Members"))
                if (SameName(member, user)) {
                    groups.push_back(group[0]);
                    break;
                }
    });
    return groups;
}

std::vector<std::string> ServerDocumentEntries(const std::string& server, const char* item, bool* found)
{
    std::vector<std::string> entries;
    *found = false;
    EachBookDocument([&](NoteHandle note) {
        // The first matching document wins; without this check a later one would replace its
        // entries.
        if (*found)
            return;
        for (const std::string& name : core::TextItemEntries(note, "ServerName"))
            if (SameName(name, server)) {
                *found = true;
                entries = core::TextItemEntries(note, item);
                return;
            }
    });
    return entries;
}

bool SameUserName(const std::string& a, const std::string& b)
{
    return SameName(a, b);
}

// A names list (UAFGetAccessGroups) of `user` and the user's groups.
CoreStatus NamesListOf(const std::string& user, MemHandle* names)
{
    uint32_t size = NAMES_LIST_HEADER + (uint32_t)user.size() + 1;
    if (CoreStatus status = OSMemAlloc(0, size, names))
        return status;
    // The header is cleared before its fields are set, so the bytes not written below are zero.
    // The block is sized to end exactly at the name's terminator, where UAFGetAccessGroups starts
    // to append.
    uint8_t* p = static_cast<uint8_t*>(OSLockObject(*names));
    std::memset(p, 0, NAMES_LIST_HEADER);
    uint16_t count = 1;
    uint32_t one = 1;
    std::memcpy(p, &count, 2);
    std::memcpy(p + 10, &one, 4);
    std::memcpy(p + NAMES_LIST_HEADER, user.c_str(), user.size() + 1);
    OSUnlockObject(*names);
    CoreStatus status = UAFGetAccessGroups(*names);
    // When the groups cannot be added, the list is freed here, so the caller owns it only on
    // success.
    if (status)
        OSMemFree(*names);
    return status;
}

// The note goes in unprepared, so the stored copy gets a new PostedDate, and the current user as
// sender if it names none.
CoreStatus MailDeposit(NoteHandle note, const std::string& path)
{
    return Deposit(note, path);
}

// Changes one text item of a person's document in the first local address book and saves it. The
// note and the book are closed whether or not the change succeeded.
CoreStatus PersonSetText(const std::string& name, const char* item, const std::string& text)
{
    Lookup lookup;
    if (CoreStatus status = FindPerson(name, lookup))
        return status;
    NoteHandle person = 0;
    CoreStatus status = QSFNoteOpen(lookup.book, lookup.person, 0, &person);
    if (!status)
        status = QSFItemSetText(person, item, text.data(), (uint16_t)text.size());
    if (!status)
        status = QSFNoteUpdate(person, UPDATE_FORCE);
    if (person)
        QSFNoteClose(person);
    QSFDbClose(lookup.book);
    return status;
}

std::string MailAbbreviated(const std::string& name)
{
    return Abbreviated(name);
}

}  // namespace core
