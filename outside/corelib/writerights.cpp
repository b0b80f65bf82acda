// Writes through a handle opened with a names list: what the database's
// access list lets those names write, asked again at every write (a list
// changed meanwhile counts at once).
#include "dbstore.h"
#include "formula.h"
#include "internal.h"

#include <string>
#include <vector>

namespace core {

namespace {

// The names an Authors item of the stored note gives (none for a new note).
std::vector<std::string> AuthorsOf(DatabaseHandle db, NoteId id)
{
    if (!id)
        return {};
    DbLock lock(db);
    if (lock.status())
        return {};
    auto note = lock.image().notes.find(id);
    if (note == lock.image().notes.end())
        return {};
    return NamedInItems(note->second, ITEM_READWRITERS);
}

// Whether one of the names (the user's or a group's) is an author of the note.
bool NamedAuthor(DatabaseHandle db, NoteId id, const std::vector<std::string>& names)
{
    for (const std::string& author : AuthorsOf(db, id))
        for (const std::string& name : names)
            if (SameUserName(author, name))
                return true;
    return false;
}

enum Write { CREATE, EDIT, REMOVE };

CoreStatus Check(DatabaseHandle db, NoteId id, uint16_t noteClass, bool folder, Write write)
{
    std::vector<std::string> names = DbHandleNames(db);
    if (names.empty())
        return 0;
    uint16_t level = ACL_LEVEL_NOACCESS, flags = 0;
    if (CoreStatus status = NamesAccess(db, names, &level, &flags))
        return status;
    if (level == ACL_LEVEL_NOACCESS)
        return CORE_ERR_NO_ACCESS;
    if (noteClass & NOTE_CLASS_ACL)
        return level >= ACL_LEVEL_MANAGER ? 0 : (CoreStatus)CORE_ERR_NOT_AUTHORIZED_DESIGN;
    if (noteClass & NOTE_CLASS_PRIVATE)
        return level >= ACL_LEVEL_READER ? 0 : (CoreStatus)CORE_ERR_NOT_AUTHORIZED_CREATE;
    // A shared folder is made (and deleted) by designers and by editors who
    // may create folders; documents are put in it by editors.
    if (folder && (level >= ACL_LEVEL_DESIGNER || (level == ACL_LEVEL_EDITOR &&
                                                   (write == EDIT || !(flags & ACL_FLAG_NOCREATE_FOLDER)))))
        return 0;
    if (!(noteClass & NOTE_CLASS_DOCUMENT))
        return level >= ACL_LEVEL_DESIGNER ? 0 : (CoreStatus)CORE_ERR_NOT_AUTHORIZED_DESIGN;
    switch (write) {
    case CREATE:
        if (level == ACL_LEVEL_DEPOSITOR || level >= ACL_LEVEL_EDITOR ||
            (level == ACL_LEVEL_AUTHOR && !(flags & ACL_FLAG_AUTHOR_NOCREATE)))
            return 0;
        return CORE_ERR_NOT_AUTHORIZED_CREATE;
    case EDIT:
        if (level >= ACL_LEVEL_EDITOR || (level == ACL_LEVEL_AUTHOR && NamedAuthor(db, id, names)))
            return 0;
        return CORE_ERR_NOT_AUTHORIZED_EDIT;
    case REMOVE:
        if (!(flags & ACL_FLAG_NODELETE) &&
            (level >= ACL_LEVEL_EDITOR || (level == ACL_LEVEL_AUTHOR && NamedAuthor(db, id, names))))
            return 0;
        return CORE_ERR_NOT_AUTHORIZED_DELETE;
    }
    return 0;
}

}  // namespace

bool StoredFolder(const StoredNote& note)
{
    if (!(note.noteClass & NOTE_CLASS_VIEW))
        return false;
    for (const StoredItem& item : note.items)
        if (_stricmp(item.name.c_str(), "$Flags") == 0)
            return DecodeItemValue(item.value.data(), (uint32_t)item.value.size()).AsText().find(DESIGN_FLAG_FOLDER) !=
                   std::string::npos;
    return false;
}

CoreStatus CheckNoteWrite(DatabaseHandle db, NoteId id, uint16_t noteClass, bool folder)
{
    return Check(db, id, noteClass, folder, id ? EDIT : CREATE);
}

CoreStatus CheckNoteDelete(DatabaseHandle db, NoteId id)
{
    uint16_t noteClass = 0;
    StoredNote stored;
    {
        DbLock lock(db);
        if (lock.status())
            return lock.status();
        auto note = lock.image().notes.find(id);
        if (note == lock.image().notes.end())
            return 0;  // the delete itself reports the missing note
        stored = note->second;
        noteClass = stored.noteClass;
    }
    // A document its Readers keep from the names is not theirs to delete either.
    if (!MayRead(HandleReaders(db, noteClass), stored))
        return CORE_ERR_NOT_AUTHORIZED_DELETE;
    return Check(db, id, noteClass, StoredFolder(stored), REMOVE);
}

CoreStatus CheckDesignWrite(DatabaseHandle db)
{
    return Check(db, 0, NOTE_CLASS_DESIGN, false, EDIT);
}

}  // namespace core
