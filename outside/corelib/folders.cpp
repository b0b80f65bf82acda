// Folders: view notes whose documents are the ones put in them, kept as the
// folder note's list of note ids rather than chosen by a formula.
#include "internal.h"

#include <cctype>
#include <cstring>
#include <string>
#include <set>
#include <vector>

namespace core {
// Stores each folder as a view note whose flags mark it as a folder and whose entries item lists
// the member note ids as numbers. Most operations go through WithFolder, which opens and checks
// the note, hands its members to a lambda and closes it; SetMembers then rewrites the list and
// saves the note. Nesting exists just in the titles, as a path with backslashes, so moving a
// folder means renaming the ones below it. Two helpers at the end, for flag strings and summary
// tables, stand apart from the folders.
bool FolderMembers(NoteHandle note, std::set<NoteId>& members);
// The databases and view note of a collection (views.cpp).
CoreStatus CollectionView(CollectionHandle handle, DatabaseHandle* viewDb, NoteId* view);
}  // namespace core

namespace {

const char kFlagsItem[] = "$Flags";
const char kEntriesItem[] = "$FolderEntries";

// Replaces the member list in the open note without saving it; the caller must update the note
// afterwards. The value is a RANGE head with the count, then one 8-byte number per id: three
// members take sizeof(RANGE) + 24 bytes. The set makes the ids ascending and free of duplicates.
CoreStatus WriteEntries(NoteHandle folder, const std::set<NoteId>& members)
{
    std::vector<uint8_t> value(sizeof(RANGE) + 8 * members.size());
    RANGE head = {(uint16_t)members.size(), 0};
    std::memcpy(value.data(), &head, sizeof head);
    size_t at = sizeof head;
    for (NoteId id : members) {
        double number = id;
        std::memcpy(&value[at], &number, 8);
        at += 8;
    }
    // The old item goes first, as the append would otherwise leave two lists under one name. A new
    // folder has none yet, so CORE_ERR_NO_ITEM is no failure.
    CoreStatus status = QSFItemDeleteByName(folder, kEntriesItem);
    if (status && status != CORE_ERR_NO_ITEM)
        return status;
    return QSFItemAppend(folder, 0, kEntriesItem, sizeof kEntriesItem - 1, OMBRA_TYPE_NUMBER_RANGE, value.data(),
                         (uint32_t)value.size());
}


std::string Text(NoteHandle note, const char* name)
{
    std::vector<char> buffer(0xFFFF);
    uint16_t n = QSFItemGetText(note, name, buffer.data(), (uint16_t)buffer.size());
    return std::string(buffer.data(), n);
}

// Opens a folder note with its members; CORE_ERR_NOT_FOLDER for another note.
CoreStatus OpenFolder(DatabaseHandle db, NoteId id, NoteHandle* note, std::set<NoteId>* members)
{
    if (CoreStatus status = QSFNoteOpen(db, id, 0, note))
        return status;
    std::set<NoteId> ids;
    // On failure the note is closed and the handle zeroed here, so a caller closes the note after
    // success and must not do so after an error.
    if (!core::FolderMembers(*note, ids)) {
        QSFNoteClose(*note);
        *note = 0;
        return CORE_ERR_NOT_FOLDER;
    }
    if (members)
        *members = ids;
    return 0;
}

// Runs f(note, members) on an open folder and closes the note whatever f returns. Nothing is saved
// unless f does it, usually through SetMembers, and f must not keep the handle.
template <typename F>
CoreStatus WithFolder(DatabaseHandle db, NoteId id, F f)
{
    NoteHandle note;
    std::set<NoteId> members;
    if (CoreStatus status = OpenFolder(db, id, &note, &members))
        return status;
    CoreStatus status = f(note, members);
    QSFNoteClose(note);
    return status;
}

CoreStatus SetMembers(NoteHandle note, const std::set<NoteId>& members)
{
    if (CoreStatus status = WriteEntries(note, members))
        return status;
    return QSFNoteUpdate(note, UPDATE_FORCE);
}

// Gathers ids for FolderMove, which starts opening and renaming notes after the scan has ended and
// not in the middle of it.
CoreStatus CORE_API CollectViewNote(void* param, NoteId id, uint16_t)
{
    ((std::vector<NoteId>*)param)->push_back(id);
    return 0;
}

// Last part of a folder path: "A\B\C" gives "C", and a title without a backslash is returned
// whole.
std::string Leaf(const std::string& title)
{
    size_t slash = title.rfind('\\');
    return slash == std::string::npos ? title : title.substr(slash + 1);
}

CoreStatus SetTitle(NoteHandle note, const std::string& title)
{
    // A move can lengthen a path; the limit keeps the uint16_t cast below from losing the upper
    // bits of the length.
    if (title.size() > 0xFFFE)
        return CORE_ERR_TOOBIG;
    return QSFItemSetText(note, "$TITLE", title.data(), (uint16_t)title.size());
}

}  // namespace

namespace core {

// Returns false just when the note lacks the folder flag. A folder whose entries item is missing,
// too short or of another type counts as an empty folder and gives true, so callers must not take
// an empty set for an error.
bool FolderMembers(NoteHandle note, std::set<NoteId>& members)
{
    members.clear();
    char flags[64] = "";
    QSFItemGetText(note, kFlagsItem, flags, sizeof flags);
    if (!std::strchr(flags, DESIGN_FLAG_FOLDER))
        return false;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (QSFItemInfo(note, kEntriesItem, sizeof kEntriesItem - 1, nullptr, &type, &value, &length) ||
        type != OMBRA_TYPE_NUMBER_RANGE || length < 2 + sizeof(RANGE))
        return true;
    const uint8_t* bytes = static_cast<const uint8_t*>(OSLockBlock(value, nullptr));
    if (bytes) {
        RANGE head;
        // The stored value begins with two bytes that WriteEntries does not supply, so the head
        // sits at offset 2. It is copied out because the position may not be aligned.
        std::memcpy(&head, bytes + 2, sizeof head);
        // Both the count in the head and the real length limit the loop: a head that claims 5
        // entries in a value holding 3 yields 3.
        for (uint16_t i = 0; i < head.listEntries && 2 + sizeof head + 8u * (i + 1) <= length; i++) {
            double number;
            std::memcpy(&number, bytes + 2 + sizeof head + 8u * i, 8);
            members.insert((NoteId)number);
        }
        OSUnlockBlock(value);
    }
    return true;
}

}  // namespace core

extern "C" {

// Creates an empty folder in folderDb, or in dataDb when that is 0. The steps after the note
// exists each run just if the earlier ones succeeded, and all of them lead to the one QSFNoteClose
// at the end. The new id is stored after a successful save, so a failure leaves *folder at 0.
CoreStatus CORE_API FolderCreate(DatabaseHandle dataDb, DatabaseHandle folderDb, NoteId formatNote,
                                 DatabaseHandle formatDb, const char* name, uint16_t nameLength, uint32_t,
                                 uint32_t, NoteId* folder)
{
    if (folder)
        *folder = 0;
    DatabaseHandle db = folderDb ? folderDb : dataDb;
    if (!name || !folder)
        return CORE_ERR_BADARG;
    // A length of 0xFFFF means the name is zero-terminated. With an explicit length the name still
    // ends at a zero byte: length 7 over "abc", a zero and "def" gives 3.
    uint16_t length = nameLength == 0xFFFF ? (uint16_t)strnlen(name, 0xFFFE) : (uint16_t)strnlen(name, nameLength);
    if (!length)
        return CORE_ERR_BADARG;
    NoteId existing = 0;
    // Here the lookup has to fail, and with exactly CORE_ERR_NO_DESIGN_NOTE. Success means the
    // name is taken, and another error says nothing about the name, so it is passed on.
    CoreStatus lookup = DesignLookupNameBE(db, NOTE_CLASS_VIEW, 0, name, length, 0, &existing, nullptr);
    if (!lookup)
        return CORE_ERR_DESIGN_EXISTS;
    if (lookup != CORE_ERR_NO_DESIGN_NOTE)
        return lookup;
    NoteHandle note = 0;
    if (CoreStatus status = QSFNoteCreate(db, &note))
        return status;
    uint16_t noteClass = NOTE_CLASS_VIEW;
    QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
    const char flags[] = {DESIGN_FLAG_FOLDER, 0};
    CoreStatus status = QSFItemSetText(note, "$TITLE", name, length);
    if (!status)
        status = QSFItemSetText(note, kFlagsItem, flags, 1);
    if (!status)
        status = WriteEntries(note, {});
    // The columns of the format note, when one is named.
    NoteHandle format = 0;
    // The format is optional: a format note that cannot be opened is passed over and the folder is
    // still created.
    if (!status && formatNote && QSFNoteOpen(formatDb ? formatDb : db, formatNote, 0, &format) == 0) {
        for (const char* design : {VIEW_FORMAT_ITEM, "$SortItem"}) {
            BLOCKID item{};
            if (QSFItemInfo(format, design, (uint16_t)std::strlen(design), &item, nullptr, nullptr, nullptr) == 0)
                QSFItemAppendByBLOCKID(note, ITEM_SUMMARY, item, design, (uint16_t)std::strlen(design));
        }
        QSFNoteClose(format);
    }
    if (!status)
        status = QSFNoteUpdate(note, 0);
    if (!status)
        QSFNoteGetInfo(note, NOTE_INFO_ID, folder);
    QSFNoteClose(note);
    return status;
}

// Applies a table of changes to the folder behind a collection. An id with FOLDER_REMOVE_BIT takes
// the document out, and one without it puts the document in: members {4, 8} with entries 12 and
// 8|FOLDER_REMOVE_BIT become {4, 12}.
CoreStatus CORE_API QIFUpdateUNIDTable(CollectionHandle collection, MemHandle table)
{
    if (!table)
        return CORE_ERR_BADARG;
    DatabaseHandle db = 0;
    NoteId view = 0;
    if (CoreStatus status = core::CollectionView(collection, &db, &view))
        return status;
    NoteHandle folder = 0;
    if (CoreStatus status = QSFNoteOpen(db, view, 0, &folder))
        return status;
    std::set<NoteId> members;
    CoreStatus status = core::FolderMembers(folder, members) ? 0 : (CoreStatus)CORE_ERR_NOT_FOLDER;
    NoteId entry = 0;
    // IDScan takes TRUE to start at the first id and FALSE to go on from the last one. A note that
    // is not a folder has already set status, which keeps the loop from running.
    for (BOOL more = IDScan(table, TRUE, &entry); more && !status; more = IDScan(table, FALSE, &entry)) {
        if (entry & FOLDER_REMOVE_BIT)
            members.erase(entry & ~FOLDER_REMOVE_BIT);
        else
            members.insert(entry);
    }
    if (!status)
        status = WriteEntries(folder, members);
    if (!status)
        status = QSFNoteUpdate(folder, UPDATE_FORCE);
    QSFNoteClose(folder);
    // The collection is refreshed last, once the new list is saved and the note closed.
    return status ? status : QIFUpdateCollection(collection);
}

// Puts a folder under another one, or at the top level when parent is 0. Only titles change; note
// ids and member lists stay as they are.
CoreStatus CORE_API FolderMove(DatabaseHandle db, DatabaseHandle, NoteId id, DatabaseHandle, NoteId parent, uint32_t)
{
    std::string parentTitle;
    if (parent)
        if (CoreStatus status = WithFolder(db, parent, [&](NoteHandle p, const std::set<NoteId>&) {
                parentTitle = Text(p, "$TITLE");
                return CoreStatus(0);
            }))
            return status;
    // The folder and every folder under it take the new path.
    std::string old;
    if (CoreStatus status = WithFolder(db, id, [&](NoteHandle note, const std::set<NoteId>& current) {
            old = Text(note, "$TITLE");
            return CoreStatus(0);
        }))
        return status;
    // Moving "A\B" under "X" gives "X\B"; with no parent it gives "B".
    std::string moved = (parentTitle.empty() ? "" : parentTitle + "\\") + Leaf(old);
    // Refuses the folder itself and its descendants as the new parent. The added backslash
    // matters: "A\B\C" lies under "A\B", but "A\Bx" does not.
    if (parent == id || parentTitle.compare(0, old.size() + 1, old + "\\") == 0)
        return CORE_ERR_BADARG;  // under itself
    std::vector<NoteId> design;
    QSFDbScanNotes(db, NOTE_CLASS_VIEW, nullptr, CollectViewNote, &design);
    for (NoteId other : design) {
        NoteHandle note;
        // The scan returns ordinary views as well; OpenFolder turns them down and they are left
        // alone.
        if (OpenFolder(db, other, &note, nullptr))
            continue;
        std::string title = Text(note, "$TITLE");
        CoreStatus status = 0;
        if (other == id)
            status = SetTitle(note, moved);
        else if (title.compare(0, old.size() + 1, old + "\\") == 0)
            status = SetTitle(note, moved + title.substr(old.size()));
        else {
            QSFNoteClose(note);
            continue;
        }
        if (!status)
            status = QSFNoteUpdate(note, 0);
        QSFNoteClose(note);
        if (status)
            return status;
    }
    return 0;
}

// Copies the member list into a new folder, without subfolders or columns, as no format note is
// passed on. Lacking a name, the copy takes the last part of the path, so "A\B" is copied to "B";
// copying a top-level folder without a new name therefore ends in CORE_ERR_DESIGN_EXISTS.
CoreStatus CORE_API FolderCopy(DatabaseHandle db, DatabaseHandle, NoteId id, const char* name, uint16_t length,
                               uint32_t, NoteId* copy)
{
    if (!copy)
        return CORE_ERR_BADARG;
    *copy = 0;
    std::set<NoteId> members;
    std::string title;
    if (CoreStatus status = WithFolder(db, id, [&](NoteHandle note, const std::set<NoteId>& current) {
            members = current;
            title = Leaf(Text(note, "$TITLE"));
            return CoreStatus(0);
        }))
        return status;
    if (name && length)
        title.assign(name, length);
    if (CoreStatus status = FolderCreate(db, 0, 0, 0, title.c_str(), (uint16_t)title.size(), 0, 0, copy))
        return status;
    return WithFolder(db, *copy, [&](NoteHandle note, const std::set<NoteId>&) { return SetMembers(note, members); });
}

CoreStatus CORE_API FolderDeleteIndividual(DatabaseHandle db, DatabaseHandle, NoteId id, uint32_t)
{
    // An empty action, run for its check alone: it stops the delete below from reaching a note
    // that is not a folder.
    if (CoreStatus status = WithFolder(db, id, [](NoteHandle, const std::set<NoteId>&) { return CoreStatus(0); }))
        return status;
    return QSFNoteDelete(db, id, 0);
}

// Adding a document that is already a member changes nothing, because the ids go into a set. The
// list is written once, after the whole table has been read.
CoreStatus CORE_API FolderDocAdd(DatabaseHandle db, DatabaseHandle, NoteId id, MemHandle table, uint32_t)
{
    return WithFolder(db, id, [&](NoteHandle note, const std::set<NoteId>& current) {
        std::set<NoteId> ids = current;
        NoteId doc = 0;
        for (BOOL more = IDScan(table, TRUE, &doc); more; more = IDScan(table, FALSE, &doc))
            ids.insert(doc);
        return SetMembers(note, ids);
    });
}

// Ids that are not members are ignored, and the documents themselves are not deleted.
CoreStatus CORE_API FolderDocRemove(DatabaseHandle db, DatabaseHandle, NoteId id, MemHandle table, uint32_t)
{
    return WithFolder(db, id, [&](NoteHandle note, const std::set<NoteId>& current) {
        std::set<NoteId> ids = current;
        NoteId doc = 0;
        for (BOOL more = IDScan(table, TRUE, &doc); more; more = IDScan(table, FALSE, &doc))
            ids.erase(doc);
        return SetMembers(note, ids);
    });
}

CoreStatus CORE_API FolderDocRemoveAll(DatabaseHandle db, DatabaseHandle, NoteId id, uint32_t)
{
    return WithFolder(db, id, [&](NoteHandle note, const std::set<NoteId>& current) { return SetMembers(note, {}); });
}

// Counts the members that can still be opened, not the stored ids: with three ids of which one
// note is gone, the result is 2. The stale id stays in the list.
CoreStatus CORE_API FolderDocCount(DatabaseHandle db, DatabaseHandle, NoteId id, uint32_t, uint32_t* count)
{
    if (!count)
        return CORE_ERR_BADARG;
    *count = 0;
    return WithFolder(db, id, [&](NoteHandle note, const std::set<NoteId>& current) {
        for (NoteId doc : current) {
            NoteHandle member;
            if (QSFNoteOpen(db, doc, 0, &member) == 0) {
                ++*count;
                QSFNoteClose(member);
            }
        }
        return CoreStatus(0);
    });
}

// Tests whether flags contains a letter or digit of the pattern, case-sensitively; a leading '-'
// reverses the answer. For flags "FY", "+F" is TRUE, "-FG" is FALSE because F is present, and "-G"
// is TRUE. A pattern without letters or digits gives FALSE, or TRUE if it starts with '-'.
BOOL CORE_API CmemflagTestMultiple(const char* flags, uint16_t length, const char* pattern)
{
    if (!flags || !pattern)
        return FALSE;
    const bool none = pattern[0] == '-';
    for (const char* p = pattern; *p; p++) {
        if (!std::isalnum((unsigned char)*p))
            continue;
        for (uint16_t i = 0; i < length && flags[i]; i++)
            if (flags[i] == *p)
                return !none;
    }
    return none;
}

// Finds a named value in a packed table: total size, entry count, a pair of lengths per entry,
// then each name directly followed by its value. The result points into the table and is valid no
// longer than the table is.
BOOL CORE_API QSFLocateSummaryValue(const void* table, const char* name, const void** value, uint16_t* length,
                                    uint16_t* type)
{
    if (!table || !name)
        return FALSE;
    const uint8_t* t = (const uint8_t*)table;
    uint16_t total, count;
    std::memcpy(&total, t, 2);
    std::memcpy(&count, t + 2, 2);
    // Data starts after the pairs: with 2 entries at 12. If the first has a 4-byte name and a
    // 10-byte value, the second starts at 26. As this offset lies past the pairs, the loop's test
    // against total also covers reading them.
    size_t at = 4 + 4u * count;
    size_t want = std::strlen(name);
    for (uint16_t i = 0; i < count && at <= total; i++) {
        uint16_t nameLength, valueLength;
        std::memcpy(&nameLength, t + 4 + 4 * i, 2);
        std::memcpy(&valueLength, t + 6 + 4 * i, 2);
        if (at + nameLength + valueLength > total)
            return FALSE;
        // A value opens with its two-byte type, which is reported separately and left out of the
        // returned length; a shorter value cannot match.
        if (nameLength == want && _strnicmp((const char*)t + at, name, want) == 0 && valueLength >= 2) {
            if (type)
                std::memcpy(type, t + at + nameLength, 2);
            if (value)
                *value = t + at + nameLength + 2;
            if (length)
                *length = (uint16_t)(valueLength - 2);
            return TRUE;
        }
        at += nameLength + valueLength;
    }
    return FALSE;
}

}  // extern "C"
