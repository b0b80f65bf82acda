// Each user's read marks of a database, which the unread tables of
// collections reflect.
#include "corelib.h"
#include "internal.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Read marks: a private note per user whose title is "$ReadMarks/<user>" and
// whose "$ReadIDs" item lists the read note ids in decimal, comma-separated.
std::string MarksTitle()
{
    // Starts empty, so the title is well formed even if no name is filled in.
    char user[256] = "";
    SECKFMGetUserName(user);
    return std::string("$ReadMarks/") + user;
}

}  // namespace

namespace core {

void ReadMarksLoad(DatabaseHandle db, std::set<NoteId>& read)
{
    // Cleared first, so a user without a marks note, or one that cannot be opened, ends up with
    // nothing read.
    read.clear();
    NoteId id = 0;
    if (QIFFindDesignNote(db, MarksTitle().c_str(), NOTE_CLASS_PRIVATE, &id))
        return;
    NoteHandle note = 0;
    if (QSFNoteOpen(db, id, 0, &note))
        return;
    // The text may fill 65535 bytes, the most a 16-bit length can express; the last byte is kept
    // for the terminator.
    std::vector<char> text(0x10000);
    uint16_t length = QSFItemGetText(note, "$ReadIDs", text.data(), (uint16_t)(text.size() - 1));
    QSFNoteClose(note);
    text[length] = 0;
    for (const char* p = text.data(); *p;) {
        // strtoul moves p past the digits, so "12,7, 30" yields 12, 7 and 30. A zero is not
        // stored.
        NoteId value = (NoteId)strtoul(p, (char**)&p, 10);
        if (value)
            read.insert(value);
        while (*p == ',' || *p == ' ')
            ++p;
        // strtoul would not advance over other text, and the loop would never end.
        if (*p && !isdigit((unsigned char)*p))
            break;
    }
}

CoreStatus ReadMarksStore(DatabaseHandle db, const std::set<NoteId>& read)
{
    std::string list;
    for (NoteId id : read) {
        if (!list.empty())
            list += ',';
        list += std::to_string(id);
    }
    // The item length is 16 bits. Checking before the note is touched leaves the stored marks as
    // they were.
    if (list.size() > 0xFFFF)
        return CORE_ERR_TOOBIG;
    std::string title = MarksTitle();
    NoteId id = 0;
    NoteHandle note = 0;
    CoreStatus status;
    if (QIFFindDesignNote(db, title.c_str(), NOTE_CLASS_PRIVATE, &id) == 0) {
        status = QSFNoteOpen(db, id, 0, &note);
    } else {
        uint16_t noteClass = NOTE_CLASS_PRIVATE;
        status = QSFNoteCreate(db, &note);
        if (!status)
            status = QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
        if (!status)
            status = QSFItemSetText(note, "$TITLE", title.c_str(), (uint16_t)title.size());
    }
    // Each step runs only if the one before succeeded, and the update comes last to save the item.
    if (!status)
        status = QSFItemSetText(note, "$ReadIDs", list.data(), (uint16_t)list.size());
    if (!status)
        status = QSFNoteUpdate(note, 0);
    // Closes the note on failure as well, provided it was opened or created.
    if (note)
        QSFNoteClose(note);
    return status;
}

}  // namespace core

extern "C" {

// Accepts any arguments and reports success without doing anything.
CoreStatus CORE_API QSFDbAssociateUnreadList(DatabaseHandle, MemHandle)
{
    return 0;
}

}  // extern "C"
