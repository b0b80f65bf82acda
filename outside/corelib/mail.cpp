// Mail: a note mailed is deposited as a new note in the mail database of
// each recipient, found by full name in the first address book.
#include "corelib.h"
#include "internal.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

uint16_t NameLength(const char* name)
{
    return (uint16_t)strnlen(name, 0xFFFF);
}

std::vector<std::string> TextEntries(NoteHandle note, const char* name)
{
    std::vector<std::string> entries;
    uint16_t type = 0;
    BLOCKID item, value;
    uint32_t length = 0;
    for (CoreStatus more = QSFItemInfo(note, name, NameLength(name), &item, &type, &value, &length); !more;
         more = QSFItemInfoNext(note, item, name, NameLength(name), &item, &type, &value, &length)) {
        const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
        if (!bytes || length < 2)
            continue;
        if (type == OMBRA_TYPE_TEXT) {
            entries.emplace_back((const char*)bytes + 2, length - 2);
        } else if (type == OMBRA_TYPE_TEXT_LIST) {
            uint16_t count = ListGetNumEntries(bytes + 2, FALSE);
            for (uint16_t i = 0; i < count; i++) {
                const char* text;
                uint16_t textLength;
                if (ListGetText(bytes + 2, FALSE, i, &text, &textLength) == 0)
                    entries.emplace_back(text, textLength);
            }
        }
        OSUnlockBlock(value);
    }
    return entries;
}

// "CN=Ann Lee/O=Acme" and "Ann Lee/Acme" name the same person.
std::string Abbreviated(const std::string& name)
{
    char out[256];
    uint16_t length = 0;
    if (name.find('=') == std::string::npos || DNAbbreviate(0, nullptr, name.c_str(), out, sizeof out, &length))
        return name;
    return std::string(out, length);
}

bool SameName(const std::string& a, const std::string& b)
{
    std::string x = Abbreviated(a), y = Abbreviated(b);
    return x.size() == y.size() && _strnicmp(x.c_str(), y.c_str(), x.size()) == 0;
}

struct Lookup {
    DatabaseHandle book;
    const std::string* name;
    std::string mailFile;
    bool found;
};

CoreStatus CORE_API MatchPerson(void* param, NoteId id, uint16_t)
{
    Lookup* lookup = static_cast<Lookup*>(param);
    NoteHandle note = 0;
    if (QSFNoteOpen(lookup->book, id, 0, &note))
        return 0;
    for (const std::string& fullName : TextEntries(note, "FullName")) {
        if (SameName(fullName, *lookup->name)) {
            lookup->found = true;
            std::vector<std::string> file = TextEntries(note, "MailFile");
            lookup->mailFile = file.empty() ? std::string() : file[0];
            break;
        }
    }
    QSFNoteClose(note);
    return lookup->found ? 1 : 0;
}

// The mail database path of a recipient; CORE_ERR_NO_RECIPIENT / CORE_ERR_NO_MAIL_FILE.
CoreStatus MailFileOf(const std::string& recipient, std::string& path)
{
    uint16_t count = 0;
    MemHandle books = 0;
    CoreStatus status = NAMEGetAddressBooks(nullptr, 0, &count, &books);
    if (status)
        return status;
    std::string first = count ? (const char*)OSLockObject(books) : "";
    if (books) {
        OSUnlockObject(books);
        OSMemFree(books);
    }
    if (first.empty())
        return CORE_ERR_NO_RECIPIENT;
    Lookup lookup = {0, &recipient, std::string(), false};
    if ((status = QSFDbOpen(first.c_str(), &lookup.book)))
        return status;
    QSFDbScanNotes(lookup.book, NOTE_CLASS_DOCUMENT, nullptr, MatchPerson, &lookup);
    QSFDbClose(lookup.book);
    if (!lookup.found)
        return CORE_ERR_NO_RECIPIENT;
    if (lookup.mailFile.empty())
        return CORE_ERR_NO_MAIL_FILE;
    path = lookup.mailFile;
    return 0;
}

CoreStatus Deposit(NoteHandle note, const std::string& path)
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
        for (CoreStatus more = QSFItemInfo(note, nullptr, 0, &item, nullptr, nullptr, nullptr); !more && !status;
             more = QSFItemInfoNext(note, item, nullptr, 0, &item, nullptr, nullptr, nullptr)) {
            QSFItemQuery(item, name, sizeof name, &length, &flags, nullptr, nullptr, nullptr);
            status = QSFItemAppendByBLOCKID(copy, flags, item, name, (uint16_t)strlen(name));
        }
        TIMEDATE now;
        OSCurrentTIMEDATE(&now);
        if (!status)
            status = QSFItemSetTime(copy, "PostedDate", &now);
        if (!status && QSFItemInfo(copy, "From", 4, nullptr, nullptr, nullptr, nullptr)) {
            char sender[256];
            if (SECKFMGetUserName(sender) == 0)
                status = QSFItemSetText(copy, "From", sender, (uint16_t)strlen(sender));
        }
        if (!status)
            status = QSFNoteUpdate(copy, UPDATE_FORCE);
        QSFNoteClose(copy);
    }
    QSFDbClose(db);
    return status;
}

}  // namespace

extern "C" {

CoreStatus CORE_API MailNote(NoteHandle note, uint16_t flags)
{
    if (flags & (MAIL_SIGN | MAIL_ENCRYPT))
        return CORE_ERR_BADARG;  // this core mails neither signed nor sealed
    std::vector<std::string> recipients;
    for (const char* field : {"SendTo", "CopyTo", "BlindCopyTo"})
        for (const std::string& name : TextEntries(note, field))
            if (!name.empty())
                recipients.push_back(name);
    if (recipients.empty())
        return CORE_ERR_NO_SEND_TO;
    // Every recipient is found before anything is delivered.
    std::vector<std::string> files;
    for (const std::string& recipient : recipients) {
        std::string path;
        if (CoreStatus status = MailFileOf(recipient, path))
            return status;
        files.push_back(path);
    }
    for (const std::string& path : files)
        if (CoreStatus status = Deposit(note, path))
            return status;
    return 0;
}

}  // extern "C"

namespace core {

std::vector<std::string> MailTextEntries(NoteHandle note, const char* name)
{
    return TextEntries(note, name);
}

CoreStatus MailDeposit(NoteHandle note, const std::string& path)
{
    return Deposit(note, path);
}

std::string MailAbbreviated(const std::string& name)
{
    return Abbreviated(name);
}

}  // namespace core
