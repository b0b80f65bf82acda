// Whole notes: copies into another database, object items, and the check of
// a note against its form.
#include "corelib.h"
#include "internal.h"

#include <cstring>
#include <string>
#include <vector>

using core::NameLength;

namespace {

}  // namespace

extern "C" {

// Walks the items in order and stops at the first one of object type. Any failure of the item
// calls, a bad handle included, reads as FALSE, and `first` is written only together with TRUE.
BOOL CORE_API QSFNoteHasObjects(NoteHandle note, BLOCKID* first)
{
    BLOCKID item;
    uint16_t type = 0;
    if (QSFItemInfo(note, nullptr, 0, &item, &type, nullptr, nullptr))
        return FALSE;
    do {
        if (type == OMBRA_TYPE_OBJECT) {
            if (first)
                *first = item;
            return TRUE;
        }
    } while (QSFItemInfoNext(note, item, nullptr, 0, &item, &type, nullptr, nullptr) == 0);
    return FALSE;
}

// Builds a new note in the target from the class and items of the source. The id, universal id and
// creation time are not carried over, so the update gives the copy its own.
CoreStatus CORE_API QSFDbCopyNote(DatabaseHandle source, NoteId id, DatabaseHandle target, NoteId* newId,
                                  uint16_t* noteClass)
{
    if (newId)
        *newId = 0;
    NoteHandle from = 0, to = 0;
    CoreStatus status = QSFNoteOpen(source, id, 0, &from);
    if (status)
        return status;
    if (!(status = QSFNoteCreate(target, &to))) {
        uint16_t copiedClass = NOTE_CLASS_DOCUMENT;
        QSFNoteGetInfo(from, NOTE_INFO_CLASS, &copiedClass);
        QSFNoteSetInfo(to, NOTE_INFO_CLASS, &copiedClass);
        BLOCKID item;
        char name[256];
        uint16_t flags = 0, length = 0;
        // Ends when the source has no further item or when an append fails; `status` keeps the
        // append's error, while `more` merely marks the end of the walk.
        for (CoreStatus more = QSFItemInfo(from, nullptr, 0, &item, nullptr, nullptr, nullptr); !more && !status;
             more = QSFItemInfoNext(from, item, nullptr, 0, &item, nullptr, nullptr, nullptr)) {
            QSFItemQuery(item, name, sizeof name, &length, &flags, nullptr, nullptr, nullptr);
            status = QSFItemAppendByBLOCKID(to, flags, item, name, (uint16_t)strlen(name));
        }
        if (!status)
            status = QSFNoteUpdate(to, UPDATE_FORCE);
        // The new note's id reads 0 until the update has stored it, so it is fetched after that.
        if (!status && newId)
            QSFNoteGetInfo(to, NOTE_INFO_ID, newId);
        if (!status && noteClass)
            *noteClass = copiedClass;
        QSFNoteClose(to);
    }
    QSFNoteClose(from);
    return status;
}

// Checks the note against the "$Required" names of its form, looked up by title in the note's own
// database. Success also covers the cases with nothing to check against: no form name, no
// database, no such form.
CoreStatus CORE_API QSFNoteComputeWithForm(NoteHandle note, uint16_t, void*, void*)
{
    std::vector<std::string> form = core::TextItemEntries(note, "Form");
    DatabaseHandle db = 0;
    if (form.empty() || form[0].empty() || QSFNoteGetInfo(note, NOTE_INFO_DB, &db))
        return 0;
    NoteId formId = 0;
    if (QIFFindDesignNote(db, form[0].c_str(), NOTE_CLASS_FORM, &formId))
        return 0;  // a note whose form is gone is taken as it is
    NoteHandle formNote = 0;
    CoreStatus status = QSFNoteOpen(db, formId, 0, &formNote);
    if (status)
        return status;
    // The names are copied into strings, so the form note can be closed before the checks begin.
    std::vector<std::string> required = core::TextItemEntries(formNote, "$Required");
    QSFNoteClose(formNote);
    for (const std::string& field : required) {
        std::vector<std::string> value = core::TextItemEntries(note, field.c_str());
        uint16_t type = 0;
        bool present = QSFItemInfo(note, field.c_str(), NameLength(field.c_str()), nullptr, &type, nullptr,
                                   nullptr) == 0;
        // Text is judged by its content, other types by being there at all: a number item passes
        // whatever it holds, a text item with no characters does not.
        bool text = type == OMBRA_TYPE_TEXT || type == OMBRA_TYPE_TEXT_LIST;
        if (!present || (text && (value.empty() || value[0].empty())))
            return CORE_ERR_REQUIRED_FIELD;
    }
    return 0;
}

}  // extern "C"
