// Folders: view notes whose documents are the ones put in them, kept as the
// folder note's list of note ids rather than chosen by a formula.
#include "internal.h"

#include <cstring>
#include <set>
#include <vector>

namespace core {
// The databases and view note of a collection (views.cpp).
CoreStatus CollectionView(CollectionHandle handle, DatabaseHandle* viewDb, NoteId* view);
}  // namespace core

namespace {

const char kFlagsItem[] = "$Flags";
const char kEntriesItem[] = "$FolderEntries";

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
    CoreStatus status = QSFItemDeleteByName(folder, kEntriesItem);
    if (status && status != CORE_ERR_NO_ITEM)
        return status;
    return QSFItemAppend(folder, 0, kEntriesItem, sizeof kEntriesItem - 1, OMBRA_TYPE_NUMBER_RANGE, value.data(),
                         (uint32_t)value.size());
}

}  // namespace

namespace core {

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
        std::memcpy(&head, bytes + 2, sizeof head);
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

CoreStatus CORE_API FolderCreate(DatabaseHandle dataDb, DatabaseHandle folderDb, NoteId formatNote,
                                 DatabaseHandle formatDb, const char* name, uint16_t nameLength, uint32_t,
                                 uint32_t, NoteId* folder)
{
    if (folder)
        *folder = 0;
    DatabaseHandle db = folderDb ? folderDb : dataDb;
    if (!name || !folder)
        return CORE_ERR_BADARG;
    uint16_t length = nameLength == 0xFFFF ? (uint16_t)strnlen(name, 0xFFFE) : (uint16_t)strnlen(name, nameLength);
    if (!length)
        return CORE_ERR_BADARG;
    NoteId existing = 0;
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
    return status ? status : QIFUpdateCollection(collection);
}

}  // extern "C"
