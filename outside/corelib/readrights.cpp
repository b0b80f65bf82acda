// Reads through a handle opened with a names list: a document whose Readers
// items name anyone is read only by those they name, by its authors and by
// the roles the access list gives the handle's names.
#include "dbstore.h"
#include "formula.h"
#include "internal.h"

#include <string>
#include <vector>

namespace core {

NoteReaders HandleReaders(DatabaseHandle db, uint16_t classMask)
{
    NoteReaders readers;
    if (!(classMask & NOTE_CLASS_DOCUMENT))
        return readers;
    readers.names = DbHandleNames(db);
    if (readers.names.empty())
        return readers;
    readers.everyone = false;
    // A list that cannot be read gives no roles: only the names then count.
    uint16_t level = 0, flags = 0;
    NamesAccess(db, readers.names, &level, &flags, &readers.roles);
    return readers;
}

std::vector<std::string> NamedInItems(const StoredNote& note, uint16_t itemFlag)
{
    std::vector<std::string> names;
    for (const StoredItem& item : note.items) {
        if (!(item.flags & itemFlag))
            continue;
        FormulaValue value = DecodeItemValue(item.value.data(), (uint32_t)item.value.size());
        for (const std::string& entry : value.texts)
            if (!entry.empty())
                names.push_back(entry);
    }
    return names;
}

bool MayRead(const NoteReaders& readers, const StoredNote& note)
{
    if (readers.everyone || !(note.noteClass & NOTE_CLASS_DOCUMENT))
        return true;
    std::vector<std::string> named = NamedInItems(note, ITEM_READERS);
    if (named.empty())
        return true;
    std::vector<std::string> authors = NamedInItems(note, ITEM_READWRITERS);
    named.insert(named.end(), authors.begin(), authors.end());
    for (const std::string& entry : named) {
        for (const std::string& name : readers.names)
            if (SameUserName(entry, name))
                return true;
        for (const std::string& role : readers.roles)
            if (_stricmp(entry.c_str(), role.c_str()) == 0)
                return true;
    }
    return false;
}

}  // namespace core
