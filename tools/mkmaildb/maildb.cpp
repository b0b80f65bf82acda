// Building mail databases from their description (see maildb.h).
#include "maildb.h"

#include <corelib.h>

#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <vector>

#include "qsfgen.h"

namespace {

// The carriage return is in the set because the description is read in binary, so the lines of a
// CRLF file still end with it after getline.
std::string Trim(const std::string &text)
{
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// A separator at the very end adds no empty part: "a; b;" gives two parts, while "a;;b" gives
// three with an empty one in the middle. Empty text gives none.
std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(Trim(part));
    return parts;
}

std::string Status(const char *what, CoreStatus status)
{
    char text[256] = "";
    OSLoadString(nullptr, CORE_ERR(status), text, sizeof text);
    // When no message text was loaded, the bare error number is shown.
    return std::string(what) + ": " + (*text ? text : std::to_string(CORE_ERR(status)));
}

// Takes the description one line at a time. While note_ is zero a line is a directive; once
// "document" has created a note, lines belong to it until "end" saves and closes it. Ids of read
// documents pile up in read_ and are turned into read marks when the database ends, which happens
// at the next "database" line or in the last Finish.
class Builder {
public:
    explicit Builder(std::string *error) : error_(error) {}
    ~Builder() { Finish(); }

    bool Line(const std::string &raw, int number)
    {
        line_ = number;
        std::string line = Trim(raw);
        // Tested before note_, so blank and '#' lines are dropped inside a document too.
        if (line.empty() || line[0] == '#')
            return true;
        // Must come before the directives: inside a document, "view: x" is an item named view.
        if (note_)
            return DocumentLine(line);
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "database") {
            std::string path;
            std::getline(words, path);
            // Finish comes first, so the previous database gets its read marks and is closed
            // before db_ takes the new handle.
            return Finish() && Database(Trim(path));
        }
        if (!db_)
            return Fail("\"database\" must come first");
        if (word == "view")
            return View(Trim(line.substr(4)), false);
        if (word == "folder")
            return View(Trim(line.substr(6)), true);
        // A nonzero note_ is what switches Line over to reading document lines.
        if (word == "document")
            return Check("QSFNoteCreate", QSFNoteCreate(db_, &note_));
        return Fail("unknown directive \"" + word + "\"");
    }

    // Ends the database being written: its read marks, then the handle.
    bool Finish()
    {
        if (note_)
            return Fail("document without \"end\"");
        // Needs the database still open, so it runs before the close below. The list is then
        // cleared even after a failure, so a second Finish does not try again.
        bool ok = read_.empty() || MarkRead();
        read_.clear();
        if (db_)
            QSFDbClose(db_);
        db_ = 0;
        return ok;
    }

private:
    bool Fail(const std::string &message)
    {
        // Keeps the first message; a later failure, such as one from the Finish in the destructor,
        // does not replace it.
        if (error_ && error_->empty())
            *error_ = "line " + std::to_string(line_) + ": " + message;
        return false;
    }
    // A zero status is success. Since a failure is recorded and gives false, calls joined with &&
    // stop at the first one that fails.
    bool Check(const char *what, CoreStatus status) { return status ? Fail(Status(what, status)) : true; }

    bool Database(const std::string &path)
    {
        if (path.empty())
            return Fail("database without a path");
        // The result is ignored, since there may be no old file to delete.
        QSFDbDelete(path.c_str());
        return Check("QSFDbCreate", QSFDbCreate(path.c_str(), 0, FALSE)) &&
               Check("QSFDbOpen", QSFDbOpen(path.c_str(), &db_));
    }

    // A view note (a folder note with `folder`), written through qsfgen. Mail
    // views and folders carry the five columns a mail client lists: status
    // icon, sender, date, attachment icon and subject.
    bool View(const std::string &rest, bool folder)
    {
        std::string title = rest, form, sort;
        // A folder gets the mail columns with or without the "mail" suffix.
        bool mail = folder;
        size_t at;
        // The options are cut from the back, so they must come in the order form, sort, mail.
        // "Inbox form Memo sort Date mail" first loses " mail", then gives sort "Date", then form
        // "Memo", and leaves "Inbox". Were form cut before sort, it would become "Memo sort Date".
        if (title.size() > 5 && title.compare(title.size() - 5, 5, " mail") == 0) {
            mail = true;
            title.resize(title.size() - 5);
        }
        if ((at = title.find(" sort ")) != std::string::npos) {
            sort = Trim(title.substr(at + 6));
            title = title.substr(0, at);
        }
        if ((at = title.find(" form ")) != std::string::npos) {
            form = Trim(title.substr(at + 6));
            title = title.substr(0, at);
        }
        title = Trim(title);
        if (title.empty())
            return Fail(folder ? "folder without a title" : "view without a title");
        // The text is in the line format of qsfgen. The "view" line comes first because it opens
        // the note that the items and columns after it go into. A folder is made as a view too and
        // differs by its $Flags value.
        std::string design = "view " + title + "\n$Flags = \"" + (folder ? "F" : "V") + "\"\n";
        if (!form.empty())
            design += "$SelectForm = \"" + form + "\"\n";
        if (!sort.empty())
            design += "$SortItem = \"" + sort + "\"\n";
        // Each column is one line of title, '|' and source. A source starting with '=' is a
        // formula, otherwise it is an item name.
        if (mail)
            design += "column Status | =@If(@IsAvailable(DeliveredDate); @If(DeliveryPriority = \"H\"; 124; 122); "
                      "@If(DeliveryPriority = \"H\"; 89; 58))\n"
                      "column Who | From\n"
                      "column Date | =@If(@IsAvailable(DeliveredDate); DeliveredDate; PostedDate)\n"
                      "column Files | =@If(@IsAvailable($FILE); 5; 0)\n"
                      "column Subject | Subject\n";
        std::string error;
        if (!qsfgen::Apply(db_, design, &error))
            return Fail(error);
        return true;
    }

    // Puts the document into the folder titled `title`.
    bool Join(NoteId id, const std::string &title)
    {
        NoteId folder = 0;
        MemHandle ids = 0;
        // The folder is looked up by title at this point, so its line must stand before the "end"
        // of the document. If the lookup fails, no id table is made and ids stays zero, hence the
        // test before it is destroyed.
        bool ok = Check("QIFFindDesignNote", QIFFindDesignNote(db_, title.c_str(), NOTE_CLASS_VIEW, &folder)) &&
                  Check("IDCreateTable", IDCreateTable(4, &ids)) && Check("IDInsert", IDInsert(ids, id, nullptr)) &&
                  Check("FolderDocAdd", FolderDocAdd(db_, 0, folder, ids, 0));
        if (ids)
            IDDestroyTable(ids);
        return ok;
    }

    bool Text(NoteHandle note, const std::string &name, const std::string &text)
    {
        // The length is passed in 16 bits; without this test a text of 65536 bytes would be stored
        // with length 0.
        if (text.size() > 0xFFFF)
            return Fail("text of " + name + " too long");
        return Check("QSFItemSetText", QSFItemSetText(note, name.c_str(), text.data(), (uint16_t)text.size()));
    }

    bool DocumentLine(const std::string &line)
    {
        if (line == "end") {
            // The note is saved first, because the read list and the folders refer to it by its
            // id.
            bool ok = Check("QSFNoteUpdate", QSFNoteUpdate(note_, 0));
            NoteId id = 0;
            QSFNoteGetInfo(note_, NOTE_INFO_ID, &id);
            if (ok && read_pending_)
                read_.push_back(id);
            for (const std::string &folder : folders_)
                ok = ok && Join(id, folder);
            // Everything kept for the document is reset even when a step failed, so note_ is zero
            // again and Finish can go on to close the database.
            folders_.clear();
            read_pending_ = false;
            QSFNoteClose(note_);
            note_ = 0;
            return ok;
        }
        if (line == "read") {
            read_pending_ = true;
            return true;
        }
        // Tested before the colon is looked for, so a folder title may contain a colon.
        if (line.compare(0, 3, "in ") == 0) {
            folders_.push_back(Trim(line.substr(3)));
            return true;
        }
        // The first colon ends the name, so a value may hold more of them, as the time in "Date@:
        // 2001-02-03 10:30" does.
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return Fail("expected <Item>: <value>");
        // The line is trimmed and the colon is not its first character, so the name has at least
        // one character and back() below is valid.
        std::string name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        if (name == "$FILE")
            return Attach(value);
        char kind = 0;
        // The suffix chooses the item type and is cut off: "To[]" becomes a list named "To". A
        // name with no known suffix keeps kind 0 and becomes plain text.
        if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0) {
            kind = 'l';
            name.resize(name.size() - 2);
        } else if (strchr("@#~", name.back())) {
            kind = name.back();
            name.pop_back();
        }
        switch (kind) {
        case 'l':
            return List(name, Split(value, ';'));
        case '@': {
            TIMEDATE time;
            return Check("ConvertTextToTIMEDATE",
                         ConvertTextToTIMEDATE(nullptr, nullptr, value.c_str(), (uint16_t)value.size(), &time)) &&
                   Check("QSFItemSetTime", QSFItemSetTime(note_, name.c_str(), &time));
        }
        case '#': {
            double number = strtod(value.c_str(), nullptr);
            return Check("QSFItemSetNumber", QSFItemSetNumber(note_, name.c_str(), &number));
        }
        case '~':
            return RichText(name, value);
        default:
            return Text(note_, name, value);
        }
    }

    bool List(const std::string &name, const std::vector<std::string> &entries)
    {
        MemHandle list = 0;
        uint16_t size = 0;
        if (!Check("ListAllocate", ListAllocate(0, 0, TRUE, &list, nullptr, &size)))
            return false;
        for (size_t i = 0; i < entries.size(); ++i) {
            // Each call updates size, and the final value is what the append below needs.
            CoreStatus status = ListAddEntry(list, TRUE, &size, (uint16_t)i, entries[i].data(),
                                             (uint16_t)entries[i].size());
            if (status) {
                // The list has not been handed to the note yet, so it is freed here.
                OSMemFree(list);
                return Check("ListAddEntry", status);
            }
        }
        return Check("QSFItemAppendByHANDLE", QSFItemAppendByHANDLE(note_, ITEM_SUMMARY, name.c_str(),
                                                                     (uint16_t)name.size(), list, size));
    }

    bool RichText(const std::string &name, const std::string &value)
    {
        std::string text = value;
        // Turns each backslash followed by 'n' into a real line end, which CompoundTextAddText is
        // given below as its line delimiter. The replacement holds no backslash, so the search
        // runs out.
        for (size_t at; (at = text.find("\\n")) != std::string::npos;)
            text.replace(at, 2, "\r\n");
        HCOMPOUND compound = 0;
        COMPOUNDSTYLE style;
        uint32_t styleId = 0;
        CompoundTextInitStyle(&style);
        if (!Check("CompoundTextCreate", CompoundTextCreate(note_, name.c_str(), &compound)))
            return false;
        CoreStatus status = CompoundTextDefineStyle(compound, "NoteText", &style, &styleId);
        if (!status)
            status = CompoundTextAddText(compound, styleId, 0x0A000001, text.data(), (uint32_t)text.size(), "\r\n",
                                         COMP_PARA_LINE, nullptr);
        // A failed text is discarded, so it is not closed into the note; the normal path ends the
        // context with CompoundTextClose.
        if (status) {
            CompoundTextDiscard(compound);
            return Check("CompoundText", status);
        }
        return Check("CompoundTextClose", CompoundTextClose(compound));
    }

    bool Attach(const std::string &value)
    {
        // The first '=' ends the name, so "a.txt = x=1" attaches "x=1" as a.txt.
        size_t equals = value.find('=');
        if (equals == std::string::npos)
            return Fail("expected $FILE: <name> = <content>");
        std::string name = Trim(value.substr(0, equals)), content = Trim(value.substr(equals + 1));
        // QSFNoteAttachFile reads from a path, so the content goes through a temporary file, while
        // the name from the description is passed separately.
        char path[MAX_PATH] = "";
        if (!Check("OSCreateTempFile", OSCreateTempFile("mkm", path, sizeof path)))
            return false;
        FileHandle file = 0;
        bool ok = Check("OSFileCreate", OSFileCreate(path, 1, &file)) &&
                  Check("OSFileWrite", OSFileWrite(file, content.data(), (uint32_t)content.size()));
        // Closed before attaching, and also when the write failed. The temporary file is deleted
        // on both outcomes as well.
        if (file)
            OSFileClose(file);
        ok = ok && Check("QSFNoteAttachFile", QSFNoteAttachFile(note_, "$FILE", 5, path, name.c_str(), 1));
        OSFileDelete(path);
        return ok;
    }

    // Read marks go through a collection of every document: a view note made
    // for the purpose and deleted again.
    bool MarkRead()
    {
        NoteHandle note = 0;
        NoteId view = 0;
        uint16_t noteClass = NOTE_CLASS_VIEW;
        bool ok = Check("QSFNoteCreate", QSFNoteCreate(db_, &note)) &&
                  Check("QSFNoteSetInfo", QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass)) &&
                  Text(note, "$TITLE", "$mkmaildb read marks") && Check("QSFNoteUpdate", QSFNoteUpdate(note, 0));
        if (note) {
            // The id is fetched while the note is open; it is needed later to open the collection
            // and to delete the view.
            QSFNoteGetInfo(note, NOTE_INFO_ID, &view);
            QSFNoteClose(note);
        }
        MemHandle unread = 0;
        CollectionHandle collection = 0;
        ok = ok && Check("IDCreateTable", IDCreateTable(4, &unread)) &&
             Check("QIFOpenCollection", QIFOpenCollection(db_, db_, view, OPEN_KEEP_UNREAD, unread, &collection,
                                                          nullptr, nullptr, nullptr, nullptr));
        if (ok) {
            // The table was given to the collection when it was opened. Taking the read documents
            // out of it must come before QIFUpdateFilters, which passes the change on.
            for (NoteId id : read_)
                IDDelete(unread, id, nullptr);
            ok = Check("QIFUpdateFilters", QIFUpdateFilters(collection, 1));
        }
        // The collection goes first, since it was opened on the view and the table that are
        // removed after it.
        if (collection)
            QIFCloseCollection(collection);
        if (unread)
            IDDestroyTable(unread);
        if (view)
            QSFNoteDelete(db_, view, 0);
        return ok;
    }

    // Belongs to the caller and may be null; it must outlive the builder, whose destructor can
    // still write to it.
    std::string *error_;
    int line_ = 0;
    DatabaseHandle db_ = 0;
    NoteHandle note_ = 0;
    // Set by "read" and used at "end", because the document has no id to record before it is
    // saved.
    bool read_pending_ = false;
    std::vector<NoteId> read_;
    std::vector<std::string> folders_;  // of the document being written
};

}  // namespace

bool MakeMailDatabases(const std::string &description, std::string *error)
{
    // Fail writes into an empty string, so old text would hide the new message.
    if (error)
        error->clear();
    Builder builder(error);
    std::istringstream in(description);
    std::string line;
    int number = 0;
    // Blank and comment lines are counted too, so the number in a message matches the description.
    while (std::getline(in, line))
        if (!builder.Line(line, ++number))
            return false;
    // Called here for its result, which the destructor would drop. The destructor then finds
    // nothing left to do.
    return builder.Finish();
}
