// Mail: a note mailed is deposited as a new note in the mail database of
// each recipient, found by full name in the first address book.
#include "corelib.h"
#include "internal.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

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
    for (const std::string& fullName : core::TextItemEntries(note, "FullName")) {
        if (SameName(fullName, *lookup->name)) {
            lookup->found = true;
            std::vector<std::string> file = core::TextItemEntries(note, "MailFile");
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
        for (const std::string& name : core::TextItemEntries(note, field))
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

CoreStatus MailDeposit(NoteHandle note, const std::string& path)
{
    return Deposit(note, path);
}

std::string MailAbbreviated(const std::string& name)
{
    return Abbreviated(name);
}

}  // namespace core
