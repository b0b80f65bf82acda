// Selection formulas and searches over a database's changed notes, and each
// user's read marks, which the unread tables of collections reflect.
#include "corelib.h"
#include "internal.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// SELECT condition { & | "|" } condition, a condition being
// Item = value or Item != value, value NULL, "text" or a decimal number.
// Conditions combine from left to right; NULL equals a missing or empty item.
struct Condition {
    std::string item;
    bool notEqual = false;
    bool null = false;
    std::string value;
    char join = '&';  // how it combines with what stands before it
};

struct Parser {
    const char* p;
    const char* end;
    void Blanks()
    {
        while (p < end && isspace((unsigned char)*p))
            ++p;
    }
    bool Word(std::string& out)
    {
        Blanks();
        const char* start = p;
        while (p < end && (isalnum((unsigned char)*p) || *p == '$' || *p == '_' || *p == '.'))
            ++p;
        out.assign(start, p);
        return !out.empty();
    }
    bool Take(const char* token)
    {
        Blanks();
        size_t n = strlen(token);
        if ((size_t)(end - p) < n || strncmp(p, token, n))
            return false;
        p += n;
        return true;
    }
};

bool Parse(const char* text, size_t length, std::vector<Condition>& out)
{
    Parser parser{text, text + length};
    std::string word;
    if (!parser.Word(word) || _stricmp(word.c_str(), "SELECT"))
        return false;
    char join = '&';
    for (;;) {
        Condition condition;
        condition.join = join;
        if (!parser.Word(condition.item))
            return false;
        if (parser.Take("!="))
            condition.notEqual = true;
        else if (!parser.Take("="))
            return false;
        parser.Blanks();
        if (parser.Take("\"")) {
            const char* start = parser.p;
            while (parser.p < parser.end && *parser.p != '"')
                ++parser.p;
            if (parser.p == parser.end)
                return false;
            condition.value.assign(start, parser.p++);
        } else if (!parser.Word(condition.value)) {
            return false;
        } else if (!_stricmp(condition.value.c_str(), "NULL")) {
            condition.null = true;
            condition.value.clear();
        }
        out.push_back(condition);
        parser.Blanks();
        if (parser.p == parser.end)
            return true;
        if (parser.Take("&"))
            join = '&';
        else if (parser.Take("|"))
            join = '|';
        else
            return false;
    }
}

bool Matches(NoteHandle note, const std::vector<Condition>& conditions)
{
    bool result = true;
    for (const Condition& condition : conditions) {
        char text[1024];
        uint16_t length = QSFItemGetText(note, condition.item.c_str(), text, sizeof text);
        bool equal = condition.null ? length == 0 : _stricmp(text, condition.value.c_str()) == 0;
        bool value = condition.notEqual ? !equal : equal;
        result = condition.join == '&' ? result && value : result || value;
    }
    return result;
}

struct Search {
    DatabaseHandle db;
    const std::vector<Condition>* conditions;
    SEARCHPROC routine;
    void* context;
};

CoreStatus CORE_API SearchNote(void* param, NoteId id, uint16_t noteClass)
{
    Search* search = (Search*)param;
    NoteHandle note = 0;
    if (QSFNoteOpen(search->db, id, 0, &note))
        return 0;  // deleted since the scan
    SEARCH_MATCH match = {};
    QSFNoteGetInfo(note, NOTE_INFO_OID, &match.unid);
    match.id = id;
    match.noteClass = noteClass;
    QSFNoteGetInfo(note, NOTE_INFO_MODIFIED, &match.modified);
    if (Matches(note, *search->conditions))
        match.matchFlags |= SEARCH_MATCH_FORMULA;
    QSFNoteClose(note);
    return search->routine(search->context, &match, nullptr);
}

// Read marks: a private note per user whose title is "$ReadMarks/<user>" and
// whose "$ReadIDs" item lists the read note ids in decimal, comma-separated.
std::string MarksTitle()
{
    char user[256] = "";
    SECKFMGetUserName(user);
    return std::string("$ReadMarks/") + user;
}

}  // namespace

namespace core {

void ReadMarksLoad(DatabaseHandle db, std::set<NoteId>& read)
{
    read.clear();
    NoteId id = 0;
    if (QIFFindDesignNote(db, MarksTitle().c_str(), NOTE_CLASS_PRIVATE, &id))
        return;
    NoteHandle note = 0;
    if (QSFNoteOpen(db, id, 0, &note))
        return;
    std::vector<char> text(0x10000);
    uint16_t length = QSFItemGetText(note, "$ReadIDs", text.data(), (uint16_t)(text.size() - 1));
    QSFNoteClose(note);
    text[length] = 0;
    for (const char* p = text.data(); *p;) {
        NoteId value = (NoteId)strtoul(p, (char**)&p, 10);
        if (value)
            read.insert(value);
        while (*p == ',' || *p == ' ')
            ++p;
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
    if (!status)
        status = QSFItemSetText(note, "$ReadIDs", list.data(), (uint16_t)list.size());
    if (!status)
        status = QSFNoteUpdate(note, 0);
    if (note)
        QSFNoteClose(note);
    return status;
}

}  // namespace core

extern "C" {

CoreStatus CORE_API QSFFormulaCompile(const char*, uint16_t, const char* text, uint16_t length, MemHandle* formula,
                                      uint16_t* formulaLength, uint16_t* compileError, uint16_t* errorLine,
                                      uint16_t* errorColumn, uint16_t* errorOffset, uint16_t* errorLength)
{
    uint16_t* outputs[] = {compileError, errorLine, errorColumn, errorOffset, errorLength};
    for (uint16_t* out : outputs)
        if (out)
            *out = 0;
    if (!text || !formula)
        return CORE_ERR_BADARG;
    *formula = 0;
    size_t size = length == 0xFFFF ? strlen(text) : strnlen(text, length);
    std::vector<Condition> conditions;
    if (!Parse(text, size, conditions)) {
        if (compileError)
            *compileError = CORE_ERR_FORMULA;
        if (errorLength)
            *errorLength = (uint16_t)size;
        return CORE_ERR_FORMULA;
    }
    if (CoreStatus status = OSMemAlloc(0, (uint32_t)size + 1, formula))
        return status;
    char* block = (char*)OSLockObject(*formula);
    memcpy(block, text, size);
    block[size] = 0;
    OSUnlockObject(*formula);
    if (formulaLength)
        *formulaLength = (uint16_t)(size + 1);
    return 0;
}

CoreStatus CORE_API QSFSearch(DatabaseHandle db, MemHandle formula, const char*, uint16_t, uint16_t classMask,
                              const TIMEDATE* since, SEARCHPROC routine, void* context, TIMEDATE* until)
{
    if (!formula || !routine)
        return CORE_ERR_BADARG;
    std::vector<Condition> conditions;
    const char* text = (const char*)OSLockObject(formula);
    bool parsed = text && Parse(text, strlen(text), conditions);
    OSUnlockObject(formula);
    if (!parsed)
        return CORE_ERR_FORMULA;
    TIMEDATE end;
    OSCurrentTIMEDATE(&end);
    const TIMEDATE* from = since && (since->word[0] || since->word[1]) ? since : nullptr;
    Search search = {db, &conditions, routine, context};
    CoreStatus status = QSFDbScanNotes(db, classMask ? classMask : (uint16_t)NOTE_CLASS_DOCUMENT, from, SearchNote, &search);
    // Everything changed up to the database's last change has been seen.
    if (!status && until && QSFDbModifiedTime(db, until, nullptr))
        *until = end;
    return status;
}

CoreStatus CORE_API QSFDbAssociateUnreadList(DatabaseHandle, MemHandle)
{
    return 0;
}

}  // extern "C"
