// Database fixtures from a description (see qsfgen.h).
#include "qsfgen.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace qsfgen {
namespace {

std::string Trim(const std::string& text)
{
    size_t b = text.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    // In " ab " the first kept index is 1 and the last 2, so the length is 2 - 1 + 1 = 2.
    return text.substr(b, text.find_last_not_of(" \t\r") - b + 1);
}

// A trailing separator adds no part: "Title|" gives one, which is too few for a column line, while
// "Title||hidden" gives three with an empty middle.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(Trim(part));
    return parts;
}

// A formula compiled into bytes; false on a syntax error.
bool Compile(const std::string& text, std::vector<uint8_t>& compiled)
{
    MemHandle formula = 0;
    uint16_t length = 0, error = 0;
    if (QSFFormulaCompile(nullptr, 0, text.c_str(), (uint16_t)text.size(), &formula, &length, &error, nullptr,
                          nullptr, nullptr, nullptr))
        return false;
    const uint8_t* p = (const uint8_t*)OSLockObject(formula);
    // The bytes are copied out, so the handle can be unlocked and freed here and the caller has
    // nothing to release.
    compiled.assign(p, p + length);
    OSUnlockObject(formula);
    OSMemFree(formula);
    return true;
}

// The value of a formula of constants (type word first).
bool Evaluate(const std::string& text, std::vector<uint8_t>& value)
{
    std::vector<uint8_t> compiled;
    if (!Compile(text, compiled))
        return false;
    HCOMPUTE compute;
    if (QSFComputeStart(0, compiled.data(), &compute))
        return false;
    MemHandle result = 0;
    uint16_t length = 0;
    CoreStatus status = QSFComputeEvaluate(compute, 0, &result, &length, nullptr, nullptr);
    // Stopped before the status is tested, so a failed evaluation releases it too.
    QSFComputeStop(compute);
    if (status)
        return false;
    const uint8_t* p = (const uint8_t*)OSLockObject(result);
    value.assign(p, p + length);
    OSUnlockObject(result);
    OSMemFree(result);
    return true;
}

// A column takes its value from an item or from a formula; the one not used stays empty and is
// written with size 0.
struct ColumnSpec {
    std::string title, item;
    std::vector<uint8_t> formula;
    uint16_t flags = 0;
};

// Builds the view format as one block: a type word, the table header, one fixed record per column,
// then the strings of all columns. The records carry the sizes by which the strings can be told
// apart.
std::vector<uint8_t> ViewFormat(const std::vector<ColumnSpec>& columns)
{
    // Sized for the whole fixed part at once, so the copies below stay inside it. With two
    // columns, the second record starts one VIEW_COLUMN_FORMAT after the first.
    std::vector<uint8_t> out(2 + sizeof(VIEW_TABLE_FORMAT) + columns.size() * sizeof(VIEW_COLUMN_FORMAT));
    uint16_t type = OMBRA_TYPE_VIEW_FORMAT;
    std::memcpy(out.data(), &type, 2);
    VIEW_TABLE_FORMAT table = {};
    table.version = VIEW_FORMAT_VERSION;
    table.style = VIEW_STYLE_TABLE;
    table.columns = (uint16_t)columns.size();
    std::memcpy(out.data() + 2, &table, sizeof table);
    for (size_t i = 0; i < columns.size(); i++) {
        VIEW_COLUMN_FORMAT f = {};
        f.width = 10;
        f.flags = columns[i].flags;
        f.itemNameSize = (uint16_t)columns[i].item.size();
        f.titleSize = (uint16_t)columns[i].title.size();
        f.formulaSize = (uint16_t)columns[i].formula.size();
        // Copied with memcpy because the leading type word may leave this offset unaligned for the
        // struct.
        std::memcpy(out.data() + 2 + sizeof table + i * sizeof f, &f, sizeof f);
    }
    // Item name, title, formula, column after column. This order carries meaning, as the block
    // holds sizes but no offsets.
    for (const ColumnSpec& c : columns) {
        out.insert(out.end(), c.item.begin(), c.item.end());
        out.insert(out.end(), c.title.begin(), c.title.end());
        out.insert(out.end(), c.formula.begin(), c.formula.end());
    }
    return out;
}

// A "document", "form", "view" or "agent" line opens a note, and the item lines after it are
// appended to that note at once. Columns and script lines are collected instead and written when
// the note ends. A note is saved when the next one starts or in Finish, so without Finish the last
// one would be lost.
class Builder {
public:
    explicit Builder(DatabaseHandle db) : db_(db) {}

    bool Line(const std::string& raw, std::string* error)
    {
        // Cuts a comment unless a quote stands before the first '#': "x = 1 # note" becomes "x =
        // 1", but a line such as x = "a#b" stays whole. With no quote, find gives npos, the
        // largest value, and the cut is made.
        std::string line = Trim(raw.substr(0, raw.find('#') == std::string::npos || raw.find('"') < raw.find('#')
                                                    ? raw.size()
                                                    : raw.find('#')));
        if (line.empty())
            return true;
        size_t space = line.find_first_of(" \t");
        std::string word = line.substr(0, space);
        // A word standing alone has no rest; calling substr with npos would throw.
        std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
        // Fail returns false, so the right side stores the message and also gives the result.
        if (word == "title")
            return SetInfo(INFOPARSE_TITLE, rest) || Fail(error, raw);
        if (word == "template")
            return SetInfo(INFOPARSE_CLASS, rest) || Fail(error, raw);
        if (word == "document" || word == "form" || word == "view" || word == "agent")
            return Start(word, rest) || Fail(error, raw);
        if (word == "acl") {
            std::vector<std::string> parts = Split(rest, '|');
            return (parts.size() == 2 && AddAcl(parts[0], (uint16_t)std::atoi(parts[1].c_str()))) || Fail(error, raw);
        }
        // The words above work on the database or open a note; everything below needs an open one.
        if (!note_)
            return Fail(error, raw);
        if (word == "select" || word == "action") {
            std::vector<uint8_t> compiled;
            if (!Compile(rest, compiled))
                return Fail(error, raw);
            // A selection goes into a different item in an agent than in the other notes.
            const char* name = word == "action" ? "$Action" : noteClass_ == NOTE_CLASS_FILTER ? "$Selection" : "$FORMULA";
            return Append(name, OMBRA_TYPE_FORMULA, compiled) || Fail(error, raw);
        }
        // Outside an agent the word is not special and the line is read as an item.
        if (word == "script" && noteClass_ == NOTE_CLASS_FILTER) {
            script_ += rest + "\n";
            return true;
        }
        if (word == "default") {
            double one = 1;
            return Append("$DefaultView", OMBRA_TYPE_NUMBER, std::vector<uint8_t>((uint8_t*)&one, (uint8_t*)&one + 8)) ||
                   Fail(error, raw);
        }
        if (word == "column") {
            std::vector<std::string> parts = Split(rest, '|');
            if (parts.size() < 2)
                return Fail(error, raw);
            ColumnSpec c;
            c.title = parts[0];
            // After '=' comes a formula to compile; anything else is the name of an item.
            if (!parts[1].empty() && parts[1][0] == '=') {
                if (!Compile(parts[1].substr(1), c.formula))
                    return Fail(error, raw);
            } else {
                c.item = parts[1];
            }
            // Blanks on both sides let whole words be matched, so "unsorted" does not count as
            // "sorted".
            std::string flags = parts.size() > 2 ? " " + parts[2] + " " : "";
            if (flags.find(" sorted ") != std::string::npos)
                c.flags |= VIEW_COL_SORTED;
            // A category column is sorted even if the line does not say so.
            if (flags.find(" category ") != std::string::npos)
                c.flags |= VIEW_COL_CATEGORY | VIEW_COL_SORTED;
            if (flags.find(" hidden ") != std::string::npos)
                c.flags |= VIEW_COL_HIDDEN;
            if (flags.find(" response ") != std::string::npos)
                c.flags |= VIEW_COL_RESPONSE;
            columns_.push_back(c);
            return true;
        }
        uint16_t flags = ITEM_SUMMARY;
        if (word == "readers" || word == "authors") {
            flags |= ITEM_NAMES | (word == "readers" ? ITEM_READERS : ITEM_READWRITERS);
            // Drops the leading word, so the rest is parsed like an ordinary item line and differs
            // just in its flags.
            line = rest;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            return Fail(error, raw);
        std::string name = Trim(line.substr(0, equals));
        std::vector<uint8_t> value;
        if (!Evaluate(line.substr(equals + 1), value))
            return Fail(error, raw);
        uint16_t type;
        // The first two bytes of the result are its type. They go to Append as a separate
        // argument, and the bytes after them are the value.
        std::memcpy(&type, value.data(), 2);
        return Append(name.c_str(), type, std::vector<uint8_t>(value.begin() + 2, value.end()), flags) ||
               Fail(error, raw);
    }

    bool Finish(std::string* error) { return End() || Fail(error, "(end of a note)"); }

private:
    static bool Fail(std::string* error, const std::string& line)
    {
        if (error)
            *error = "cannot build: " + line;
        return false;
    }

    bool SetInfo(uint16_t field, const std::string& text)
    {
        char info[DBINFO_SIZE];
        // The whole buffer is read, one field changed and all of it written back, so setting the
        // template keeps a title set earlier.
        if (QSFDbInfoGet(db_, info))
            return false;
        QSFDbInfoModify(info, field, text.c_str());
        return QSFDbInfoSet(db_, info) == 0;
    }

    bool AddAcl(const std::string& name, uint16_t level)
    {
        MemHandle acl;
        if (QSFDbReadACL(db_, &acl))
            return false;
        // Each "acl" line reads the stored list, adds its entry and stores it again, so several
        // lines add up. The copy is freed whether or not that worked.
        bool ok = ACLAddEntry(acl, name.c_str(), level, nullptr, 0) == 0 && QSFDbStoreACL(db_, acl, 0, 0) == 0;
        OSMemFree(acl);
        return ok;
    }

    bool Start(const std::string& kind, const std::string& name)
    {
        // Saves the previous note before note_ takes the new handle.
        if (!End())
            return false;
        if (QSFNoteCreate(db_, &note_))
            return false;
        // Line has already checked the word, so what remains for the last case is "agent".
        noteClass_ = kind == "document" ? NOTE_CLASS_DOCUMENT
                     : kind == "form"   ? NOTE_CLASS_FORM
                     : kind == "view"   ? NOTE_CLASS_VIEW
                                        : NOTE_CLASS_FILTER;
        QSFNoteSetInfo(note_, NOTE_INFO_CLASS, &noteClass_);
        // A document gets no title; text after the word "document" is ignored.
        if (noteClass_ != NOTE_CLASS_DOCUMENT)
            return Append("$TITLE", OMBRA_TYPE_TEXT, std::vector<uint8_t>(name.begin(), name.end()));
        return true;
    }

    bool Append(const char* name, uint16_t type, const std::vector<uint8_t>& value, uint16_t flags = ITEM_SUMMARY)
    {
        return QSFItemAppend(note_, flags, name, (uint16_t)std::strlen(name), type, value.data(),
                             (uint32_t)value.size()) == 0;
    }

    bool End()
    {
        // Having no open note counts as success, which lets the first Start and an empty
        // description through.
        if (!note_)
            return true;
        bool ok = true;
        if (!columns_.empty()) {
            std::vector<uint8_t> format = ViewFormat(columns_);
            // The type word is skipped because Append takes the type on its own.
            ok = Append(VIEW_FORMAT_ITEM, OMBRA_TYPE_VIEW_FORMAT, std::vector<uint8_t>(format.begin() + 2, format.end()));
        }
        if (!script_.empty())
            ok = ok && Append("$Script", OMBRA_TYPE_TEXT, std::vector<uint8_t>(script_.begin(), script_.end()));
        ok = ok && QSFNoteUpdate(note_, 0) == 0;
        // Also done after a failure, so no columns or script lines reach the next note.
        QSFNoteClose(note_);
        note_ = 0;
        columns_.clear();
        script_.clear();
        return ok;
    }

    DatabaseHandle db_;
    NoteHandle note_ = 0;
    // Kept after Start because it decides what "select" and "script" lines mean.
    uint16_t noteClass_ = 0;
    std::vector<ColumnSpec> columns_;
    std::string script_;  // an agent's script, one line per "script" line
};

}  // namespace

// Stops at the first line that fails; notes saved before it stay in the database. The handle
// remains the caller's to close.
bool Apply(DatabaseHandle db, const std::string& description, std::string* error)
{
    Builder builder(db);
    std::stringstream in(description);
    std::string line;
    while (std::getline(in, line))
        if (!builder.Line(line, error))
            return false;
    return builder.Finish(error);
}

bool Make(const char* path, const std::string& description, std::string* error)
{
    if (CoreStatus status = QSFDbCreate(path, 0xFF01, FALSE)) {
        if (error)
            *error = "cannot create " + std::string(path) + " (status " + std::to_string(status) + ")";
        return false;
    }
    DatabaseHandle db;
    if (QSFDbOpen(path, &db)) {
        if (error)
            *error = "cannot open " + std::string(path);
        return false;
    }
    bool ok = Apply(db, description, error);
    // Closed whether or not the lines could be applied. After a failure the file stays with what
    // was written so far.
    QSFDbClose(db);
    return ok;
}

}  // namespace qsfgen
