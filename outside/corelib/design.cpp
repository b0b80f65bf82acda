// Design notes: finding them by name, tables and enumerations of a class,
// and the database's default view.
#include "corelib.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Design queries run as callbacks given to QSFDbScanNotes: each gets a pointer to state on the
// caller's stack, writes its answer there and returns nonzero to end the scan. That return value
// comes back as the scan's status, so callers tell a deliberate stop from a failure by looking at
// the state or at the value 1. Enumeration works in two passes, first gathering ids into an ID
// table and then walking it, so the caller's procedure runs after the scan has ended.
std::string Lower(std::string text)
{
    if (!text.empty())
        CharLowerBuffA(&text[0], (DWORD)text.size());
    return text;
}

struct DesignSearch {
    DatabaseHandle db;
    std::string name;  // lower case
    NoteId found = 0;
};

CoreStatus CORE_API MatchDesignNote(void* param, NoteId id, uint16_t)
{
    DesignSearch* search = (DesignSearch*)param;
    NoteHandle note;
    if (QSFNoteOpen(search->db, id, 0, &note))
        return 0;
    char title[256];
    QSFItemGetText(note, "$TITLE", title, sizeof title);
    QSFNoteClose(note);
    if (Lower(title) != search->name)
        return 0;
    search->found = id;
    return 1;  // stops the scan
}

// A failed insert ends the scan with its status, which makes DesignGetNoteTable drop the partial
// table.
CoreStatus CORE_API CollectId(void* param, NoteId id, uint16_t)
{
    return IDInsert(*(MemHandle*)param, id, nullptr);
}

struct FirstView {
    DatabaseHandle db;
    NoteId first = 0;
    NoteId marked = 0;
};

// The first view is recorded before it is opened, so it can serve as the fallback even if opening
// fails. With views 5, 9 and 12 and only 9 marked, first is 5, marked is 9 and 12 is not visited.
CoreStatus CORE_API FindDefaultView(void* param, NoteId id, uint16_t)
{
    FirstView* views = (FirstView*)param;
    if (!views->first)
        views->first = id;
    NoteHandle note;
    if (QSFNoteOpen(views->db, id, 0, &note))
        return 0;
    // Only the item's presence counts, not its value; 12 is the length of its name.
    bool marked = !QSFItemInfo(note, "$DefaultView", 12, nullptr, nullptr, nullptr, nullptr);
    QSFNoteClose(note);
    if (!marked)
        return 0;
    views->marked = id;
    return 1;
}

}  // namespace

extern "C" {

CoreStatus CORE_API DesignLookupNameBE(DatabaseHandle db, uint16_t classMask, uint32_t, const char* name,
                                       uint16_t length, uint32_t, NoteId* id, void*)
{
    if (!name || !id)
        return CORE_ERR_BADARG;
    *id = 0;
    DesignSearch search;
    search.db = db;
    // A length of 0xFFFF means the name is null-terminated; otherwise it ends at the length or at
    // an earlier null.
    search.name = Lower(std::string(name, length == 0xFFFF ? std::strlen(name) : strnlen(name, length)));
    CoreStatus status = QSFDbScanNotes(db, classMask, nullptr, MatchDesignNote, &search);
    // Tested before the status, which is the callback's 1 after a match.
    if (search.found) {
        *id = search.found;
        return 0;
    }
    return status ? status : (CoreStatus)CORE_ERR_NO_DESIGN_NOTE;
}

CoreStatus CORE_API DesignGetNoteTable(DatabaseHandle db, uint16_t noteClass, MemHandle* table)
{
    if (!table)
        return CORE_ERR_BADARG;
    *table = 0;
    if (CoreStatus status = IDCreateTable(4, table))
        return status;
    if (CoreStatus status = QSFDbScanNotes(db, noteClass, nullptr, CollectId, table)) {
        IDDestroyTable(*table);
        *table = 0;
        return status;
    }
    return 0;
}

CoreStatus CORE_API DesignEnum2(DatabaseHandle db, MemHandle table, uint16_t noteClass, uint16_t,
                                DESIGNENUMPROC found, void* param)
{
    if (!found)
        return CORE_ERR_BADARG;
    // Stays 0 when the caller brought a table, so only a table built here is destroyed below.
    MemHandle own = 0;
    if (!table) {
        if (CoreStatus status = DesignGetNoteTable(db, noteClass, &own))
            return status;
        table = own;
    }
    CoreStatus status = 0;
    NoteId id = 0;
    for (BOOL more = IDScan(table, TRUE, &id); more && !status; more = IDScan(table, FALSE, &id))
        status = found(param, db, id, noteClass);
    if (own)
        IDDestroyTable(own);
    return status;
}

CoreStatus CORE_API QSFDbGetSpecialNoteID(DatabaseHandle db, uint16_t which, NoteId* id)
{
    if (!id)
        return CORE_ERR_BADARG;
    *id = 0;
    if (which != SPECIAL_ID_DEFAULT_VIEW)
        return CORE_ERR_BADARG;
    FirstView views;
    views.db = db;
    // Status 1 is FindDefaultView's own stop at a marked view, not an error.
    if (CoreStatus status = QSFDbScanNotes(db, NOTE_CLASS_VIEW, nullptr, FindDefaultView, &views))
        if (status != 1)
            return status;
    *id = views.marked ? views.marked : views.first;
    return *id ? 0 : (CoreStatus)CORE_ERR_NOTE_MISSING;
}

}  // extern "C"
