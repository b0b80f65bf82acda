// Agents: what an agent note says about itself, and running it over the
// documents its selection formula picks.
#define CORELIB_BUILD
#include "assistant.h"

#include "formula.h"
#include "internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Holds everything an agent note says about itself and runs its action over documents. Load copies
// the note's items into a fresh record and swaps it in only once every check has passed; the
// getters then answer from that copy without reopening the note. Run checks the owner's rights,
// opens the database, applies selection and action to one document after another and finally
// records the outcome in the agent note. Writes to the agent's own records go through a separate
// handle that is opened and closed around each use. Until Load has succeeded the note id is zero,
// and calls that need an agent return CORE_ERR_AGENT_NOT_LOADED.
struct CAssistant::Data {
    // Borrowed from Load's caller and not closed here; it must stay open as long as the agent is
    // used, since later calls scan it or take its path.
    DatabaseHandle db = 0;
    // Zero means no agent is loaded; the methods test this field rather than any other.
    NoteId id = 0;
    std::string name, owner, comment, server, query, script, savedData;
    uint32_t flags = 0;
    bool enabled = true;
    TIMEDATE lastRun{};
    int32_t exitCode = 0;
    // Compiled formulas without their leading type word. An empty selection picks every document;
    // an empty action changes nothing.
    std::vector<uint8_t> selection, action;
    // Created on the first GetQuery call and owned here. Data has no destructor for it, so whoever
    // replaces or deletes the Data must delete this first.
    CRawQuery* rawQuery = nullptr;
};

// The fields sit behind the data_ pointer, so adding to Data does not enlarge the object that
// callers reserve room for.
static_assert(sizeof(CAssistant) <= CASSISTANT_SIZE, "callers place the agent object in a block of this size");

namespace {

std::string Text(NoteHandle note, const char* item)
{
    return core::NoteItemValue(note, item).AsText(", ");
}

// Gives the first number of the item, or `absent` when the item holds no number, so each caller
// picks its own default: a note without $Enabled counts as enabled.
double Number(NoteHandle note, const char* item, double absent)
{
    core::FormulaValue value = core::NoteItemValue(note, item);
    return value.kind == OMBRA_TYPE_NUMBER && !value.numbers.empty() ? value.numbers[0] : absent;
}

// A compiled formula item as its bytes (empty when the note has none).
std::vector<uint8_t> Formula(NoteHandle note, const char* item)
{
    BLOCKID value;
    uint32_t length = 0;
    uint16_t type = 0;
    std::vector<uint8_t> bytes;
    if (QSFItemInfo(note, item, core::NameLength(item), nullptr, &type, &value, &length) || type != OMBRA_TYPE_FORMULA)
        return bytes;
    const uint8_t* p = static_cast<const uint8_t*>(OSLockBlock(value, nullptr));
    // The value starts with a two-byte type word, which the formula evaluator is not given; a
    // value of two bytes or fewer holds no formula and yields an empty result.
    if (p && length > 2)
        bytes.assign(p + 2, p + length);
    OSUnlockBlock(value);
    return bytes;
}

// `size` counts the terminating zero. Longer text is cut without an error: ten characters into a
// buffer of 8 leave the first 7 and a zero.
CoreStatus Copy(const std::string& text, char* buffer, uint16_t size)
{
    if (!buffer || !size)
        return CORE_ERR_BADARG;
    size_t n = text.size() < (size_t)size - 1 ? text.size() : (size_t)size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return 0;
}

// A name's components as written without their labels ("O=Sales" -> "Sales").
std::string Unlabelled(const std::string& name)
{
    std::string out;
    size_t at = 0;
    // The bound includes name.size() so that an empty last component is still handled; the loop
    // ends because `at` then moves past the end.
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(at, end - at);
        size_t equals = part.find('=');
        // Only letters may stand before the equals sign for it to count as a label, so "OU=West"
        // becomes "West" while "A1=West" stays whole.
        if (equals != std::string::npos && part.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") == equals)
            part = part.substr(equals + 1);
        out += (out.empty() && at == 0 ? "" : "/") + part;
        at = end + 1;
    }
    return out;
}

// Whether an entry of a server document's list takes in the user (names[0])
// or one of the user's groups: the name itself; "*" everyone; "*/Org" (or
// "*/Unit/Org") every hierarchical name below that part, at any depth.
bool ListTakesIn(const std::vector<std::string>& list, const std::vector<std::string>& names)
{
    for (const std::string& entry : list) {
        if (entry == "*")
            return true;
        if (entry.compare(0, 2, "*/") == 0 && entry.size() > 2 && !names.empty()) {
            std::string below = "/" + Unlabelled(entry.substr(2));
            std::string user = Unlabelled(names[0]);
            if (user.size() > below.size() &&
                _stricmp(user.c_str() + user.size() - below.size(), below.c_str()) == 0)
                return true;
            continue;
        }
        for (const std::string& name : names)
            if (core::SameUserName(entry, name))
                return true;
    }
    return false;
}

// Writes the bytes in memory order, two lowercase digits each; UnidOf reads them back in the same
// order, so the pair must change together.
std::string HexOf(const UNIVERSALNOTEID& unid)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&unid);
    char text[2 * sizeof unid + 1];
    // Each call writes two digits and a zero, and the next call overwrites that zero; the extra
    // byte in `text` is for the last one.
    for (size_t i = 0; i < sizeof unid; i++)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

// Text of the wrong length, including the empty text of an agent without saved data, is refused
// before anything is written to `unid`.
bool UnidOf(const std::string& text, UNIVERSALNOTEID* unid)
{
    if (text.size() != 2 * sizeof *unid)
        return false;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(unid);
    for (size_t i = 0; i < sizeof *unid; i++) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + 2 * i, "%2x", &value) != 1)
            return false;
        bytes[i] = (uint8_t)value;
    }
    return true;
}

// The agent's records (its last run and exit code, its saved data) are its
// own, not a write of whoever runs it: they go through a handle of the
// database without a names list, which the access list does not hold back.
CoreStatus OpenRecords(DatabaseHandle db, DatabaseHandle* records)
{
    char path[256];
    *records = 0;
    if (CoreStatus status = QSFDbPathGet(db, path, nullptr))
        return status;
    return QSFDbOpen(path, records);
}

// Scan callback: `param` must be the vector of ids that the caller passed to QSFDbScanNotes.
// Returning 0 lets the scan go on.
CoreStatus CORE_API CollectDocument(void* param, NoteId id, uint16_t)
{
    static_cast<std::vector<NoteId>*>(param)->push_back(id);
    return 0;
}

// Starts from true, so an agent without a selection formula takes in every document; otherwise the
// evaluator sets the answer.
CoreStatus Selects(NoteHandle note, const std::vector<uint8_t>& selection, bool* selected)
{
    *selected = true;
    core::FormulaValue value;
    return selection.empty() ? 0 : core::EvaluateFormula(selection.data(), selection.size(), note, value, selected, nullptr);
}

// Runs the action on one document when the selection picks it; true in *ran when it did.
CoreStatus RunOn(DatabaseHandle db, NoteId id, const std::vector<uint8_t>& selection,
                 const std::vector<uint8_t>& action, bool* ran)
{
    *ran = false;
    NoteHandle note;
    if (CoreStatus status = QSFNoteOpen(db, id, 0, &note))
        return status;
    bool selected = true;
    core::FormulaValue value;
    CoreStatus status = Selects(note, selection, &selected);
    // `ran` is set before the action is evaluated, so a document whose action fails still counts
    // as processed.
    if (!status && selected) {
        *ran = true;
        bool modified = false;
        if (!action.empty())
            status = core::EvaluateFormula(action.data(), action.size(), note, value, nullptr, &modified);
        // The note is saved only when the action succeeded and changed something; otherwise
        // closing it drops whatever was changed in memory.
        if (!status && modified)
            status = QSFNoteUpdate(note, 0);
    }
    QSFNoteClose(note);
    return status;
}

}  // namespace

// Reads the query from the owning agent at the time of the call. The text is copied with its
// terminating zero into a new memory block, which belongs to the caller; an empty query gives a
// block of one zero byte.
CoreStatus CRawQuery::GetFTQuery(MemHandle* text) const
{
    if (!text)
        return CORE_ERR_BADARG;
    const std::string& query = owner_->data_->query;
    if (CoreStatus status = OSMemAlloc(0, (uint32_t)query.size() + 1, text))
        return status;
    char* p = static_cast<char*>(OSLockObject(*text));
    std::memcpy(p, query.c_str(), query.size() + 1);
    OSUnlockObject(*text);
    return 0;
}

// An allocation failure leaves data_ null instead of throwing. Load reports it as
// CORE_ERR_NOMEMORY, and the other methods test the pointer before using it.
CAssistant::CAssistant() : data_(new (std::nothrow) Data) {}

CAssistant::~CAssistant()
{
    if (data_)
        delete data_->rawQuery;
    delete data_;
}

// Fills a local Data first, so a failed load leaves a previously loaded agent as it was.
CoreStatus CAssistant::Load(DatabaseHandle db, NoteId id)
{
    if (!data_)
        return CORE_ERR_NOMEMORY;
    NoteHandle note;
    if (CoreStatus status = QSFNoteOpen(db, id, 0, &note))
        return status;
    uint16_t noteClass = 0;
    QSFNoteGetInfo(note, NOTE_INFO_CLASS, &noteClass);
    if (!(noteClass & NOTE_CLASS_FILTER)) {
        QSFNoteClose(note);
        return CORE_ERR_NOT_AGENT;
    }
    Data loaded;
    loaded.db = db;
    loaded.id = id;
    loaded.name = Text(note, "$TITLE");
    loaded.owner = Text(note, "$Owner");
    loaded.comment = Text(note, "$Comment");
    loaded.server = Text(note, "$Server");
    loaded.query = Text(note, "$Query");
    loaded.script = Text(note, "$Script");
    loaded.savedData = Text(note, "$SavedData");
    loaded.flags = (uint32_t)Number(note, "$Flags", 0);
    loaded.enabled = Number(note, "$Enabled", 1) != 0;
    loaded.exitCode = (int32_t)Number(note, "$LastExitCode", 0);
    core::FormulaValue run = core::NoteItemValue(note, "$LastRun");
    if (run.kind == OMBRA_TYPE_TIME && !run.times.empty())
        loaded.lastRun = run.times[0];
    loaded.selection = Formula(note, "$Selection");
    loaded.action = Formula(note, "$Action");
    QSFNoteClose(note);
    // A private agent loads only for its owner; the names are compared without regard to case.
    if (loaded.flags & ASSIST_INFO_PRIVATE) {
        char user[256] = "";
        SECKFMGetUserName(user);
        if (lstrcmpiA(user, loaded.owner.c_str()) != 0)
            return CORE_ERR_PRIVATE_AGENT;
    }
    // The assignment below overwrites rawQuery with null, so the old query object must go first.
    // Pointers handed out by GetQuery before this load are invalid from here on.
    delete data_->rawQuery;
    *data_ = std::move(loaded);
    return 0;
}

CoreStatus CAssistant::GetName(char* buffer, uint16_t size) const
{
    return data_ && data_->id ? Copy(data_->name, buffer, size) : (CoreStatus)CORE_ERR_AGENT_NOT_LOADED;
}

CoreStatus CAssistant::GetOwnerUserName(char* buffer, uint16_t size) const
{
    return data_ && data_->id ? Copy(data_->owner, buffer, size) : (CoreStatus)CORE_ERR_AGENT_NOT_LOADED;
}

CoreStatus CAssistant::GetLastRunTime(TIMEDATE* time) const
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    *time = data_->lastRun;
    return 0;
}

CoreStatus CAssistant::GetLastRunExitCode(int32_t* code) const
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    *code = data_->exitCode;
    return 0;
}

CoreStatus CAssistant::GetEnabledFlag(BOOL* enabled) const
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    *enabled = data_->enabled ? TRUE : FALSE;
    return 0;
}

CoreStatus CAssistant::GetSchedule(ASSISTSCHEDULESTRUCT* schedule) const
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    // Clears the structure first, so members not set here read as zero.
    std::memset(schedule, 0, sizeof *schedule);
    return Copy(data_->server, schedule->serverName, sizeof schedule->serverName);
}

CoreStatus CAssistant::GetInfo(ASSISTINFOSTRUCT* info) const
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    std::memset(info, 0, sizeof *info);
    info->flags = data_->flags;
    return Copy(data_->comment, info->comment, sizeof info->comment);
}

// Repeated calls return the same object. The agent owns it: the caller must not delete it, nor use
// it after the next successful Load or the agent's destruction.
CoreStatus CAssistant::GetQuery(CRawQuery** query)
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    if (!data_->rawQuery)
        data_->rawQuery = new (std::nothrow) CRawQuery(this);
    if (!data_->rawQuery)
        return CORE_ERR_NOMEMORY;
    *query = data_->rawQuery;
    return 0;
}

NoteId CAssistant::GetNoteID() const
{
    return data_ ? data_->id : 0;
}

// `only`, when given, is an id table that narrows the run to documents in it; `processed` may be
// null. The first error ends the run, but documents already saved stay changed. If the second of
// three documents fails in its action, `processed` is 2, the third is not opened and the error is
// recorded as the exit code.
CoreStatus CAssistant::Run(MemHandle only, uint32_t* processed)
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    if (processed)
        *processed = 0;
    // A formula has no restricted operations: the owner's rights decide
    // whether it runs here, and the access list what it may change.
    BOOL restricted = FALSE;
    DatabaseHandle db = 0;
    CoreStatus exit = GetRunRights(&restricted);
    if (!exit)
        exit = OpenForRun(&db);
    // The ids are gathered before any document is touched, so the action's updates do not happen
    // in the middle of the scan.
    std::vector<NoteId> documents;
    if (!exit)
        exit = QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CollectDocument, &documents);
    for (NoteId id : documents) {
        if (exit)
            break;
        if (only && !IDIsPresent(only, id))
            continue;
        bool ran = false;
        exit = RunOn(db, id, data_->selection, data_->action, &ran);
        if (ran && processed)
            ++*processed;
    }
    if (db)
        QSFDbClose(db);
    // The run is recorded whatever it came to.
    CoreStatus recorded = RecordRun(exit);
    // An error of the run takes precedence over a failure to record it.
    return exit ? exit : recorded;
}

// Off a server the database is opened without a names list. On a server it is opened under the
// agent owner's names, so access is judged for the owner and not for the server process. The
// caller closes the handle.
CoreStatus CAssistant::OpenForRun(DatabaseHandle* db) const
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    if (!db)
        return CORE_ERR_BADARG;
    if (!OSStaticGlobalIsInitialized(0, STATIC_GLOBAL_SERVER))
        return OpenRecords(data_->db, db);
    *db = 0;
    char path[256];
    if (CoreStatus status = QSFDbPathGet(data_->db, path, nullptr))
        return status;
    MemHandle names = 0;
    if (CoreStatus status = core::NamesListOf(data_->owner, &names))
        return status;
    CoreStatus status = QSFDbOpenExtended(path, 0, names, nullptr, db, nullptr, nullptr);
    // The names list is freed whether or not the open succeeded.
    OSMemFree(names);
    return status;
}

// Stores the time and exit code in the agent note, then in the loaded copy.
CoreStatus CAssistant::RecordRun(CoreStatus exit)
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    TIMEDATE now;
    OSCurrentTIMEDATE(&now);
    DatabaseHandle records = 0;
    NoteHandle note;
    CoreStatus recorded = OpenRecords(data_->db, &records);
    if (!recorded)
        recorded = QSFNoteOpen(records, data_->id, 0, &note);
    if (!recorded) {
        // Number items are set from a double, so the status is converted first.
        double code = exit;
        recorded = QSFItemSetTime(note, "$LastRun", &now);
        if (!recorded)
            recorded = QSFItemSetNumber(note, "$LastExitCode", &code);
        if (!recorded)
            recorded = QSFNoteUpdate(note, 0);
        QSFNoteClose(note);
    }
    if (records)
        QSFDbClose(records);
    // The loaded copy follows only after the note was saved, so GetLastRunTime and
    // GetLastRunExitCode do not report a run that the note lacks.
    if (!recorded) {
        data_->lastRun = now;
        data_->exitCode = exit;
    }
    return recorded;
}

// Returns a zero-terminated copy in a new memory block, which the caller must free.
CoreStatus CAssistant::GetScript(MemHandle* text) const
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    if (!text)
        return CORE_ERR_BADARG;
    const std::string& script = data_->script;
    if (CoreStatus status = OSMemAlloc(0, (uint32_t)script.size() + 1, text))
        return status;
    std::memcpy(OSLockObject(*text), script.c_str(), script.size() + 1);
    OSUnlockObject(*text);
    return 0;
}

// Lists the documents the selection would pick, without running the action or recording a run. On
// success the caller owns the id table; on any error the partial table is destroyed and `table`
// stays 0.
CoreStatus CAssistant::Select(MemHandle* table) const
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    if (!table)
        return CORE_ERR_BADARG;
    *table = 0;
    std::vector<NoteId> documents;
    CoreStatus status = QSFDbScanNotes(data_->db, NOTE_CLASS_DOCUMENT, nullptr, CollectDocument, &documents);
    MemHandle picked = 0;
    if (!status)
        status = IDCreateTable(sizeof(NoteId), &picked);
    for (size_t i = 0; !status && i < documents.size(); i++) {
        NoteHandle note;
        if ((status = QSFNoteOpen(data_->db, documents[i], 0, &note)) != 0)
            break;
        bool selected = false;
        status = Selects(note, data_->selection, &selected);
        QSFNoteClose(note);
        if (!status && selected)
            status = IDInsert(picked, documents[i], nullptr);
    }
    if (status) {
        if (picked)
            IDDestroyTable(picked);
        return status;
    }
    *table = picked;
    return 0;
}

// Off a server everyone may run the agent unrestricted. On a server the owner needs some access to
// the database and must also be taken in by one of the two lists in the server document.
CoreStatus CAssistant::GetRunRights(BOOL* restricted) const
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    if (!restricted)
        return CORE_ERR_BADARG;
    *restricted = FALSE;
    if (!OSStaticGlobalIsInitialized(0, STATIC_GLOBAL_SERVER))
        return 0;
    MemHandle names = 0;
    if (CoreStatus status = core::NamesListOf(data_->owner, &names))
        return status;
    std::vector<std::string> owner = core::NamesListEntries(names);
    MemHandle acl = 0;
    uint16_t level = ACL_LEVEL_NOACCESS;
    CoreStatus status = QSFDbReadACL(data_->db, &acl);
    // The access list is freed only when it was read; the names list is freed on either path,
    // before the status is looked at.
    if (!status) {
        status = ACLLookupNamesAccess(acl, names, &level);
        OSMemFree(acl);
    }
    OSMemFree(names);
    if (status)
        return status;
    if (level == ACL_LEVEL_NOACCESS)
        return CORE_ERR_NO_ACCESS;
    std::string server;
    bool found = false;
    core::EnvironmentGet("ServerName", server);
    // The unrestricted list is asked first, so an owner on both lists runs unrestricted. Without a
    // server name `found` stays false, the second list is skipped and the run is refused.
    if (!server.empty() && ListTakesIn(core::ServerDocumentEntries(server, "UnrestrictedList", &found), owner))
        return 0;
    if (found && ListTakesIn(core::ServerDocumentEntries(server, "RestrictedList", &found), owner)) {
        *restricted = TRUE;
        return 0;
    }
    return CORE_ERR_AGENT_NOT_PERMITTED;
}

// Returns the id of the note where the agent keeps data between runs, creating that note when
// needed.
CoreStatus CAssistant::GetSavedData(UNIVERSALNOTEID* unid)
{
    if (!data_ || !data_->id)
        return CORE_ERR_AGENT_NOT_LOADED;
    if (!unid)
        return CORE_ERR_BADARG;
    NoteId existing = 0;
    // The stored id alone is not enough: the note must still be in the database, or a replacement
    // is made below.
    if (UnidOf(data_->savedData, unid) && QSFDbGetNoteInfoByUNID(data_->db, unid, &existing, nullptr, nullptr) == 0)
        return 0;
    // First use, or the note is gone: a new one, named in the agent note.
    DatabaseHandle records = 0;
    if (CoreStatus status = OpenRecords(data_->db, &records))
        return status;
    NoteHandle saved = 0;
    CoreStatus status = QSFNoteCreate(records, &saved);
    if (status) {
        QSFDbClose(records);
        return status;
    }
    uint16_t noteClass = NOTE_CLASS_PRIVATE;
    status = QSFNoteSetInfo(saved, NOTE_INFO_CLASS, &noteClass);
    if (!status)
        status = QSFNoteUpdate(saved, 0);
    if (!status)
        status = QSFNoteGetInfo(saved, NOTE_INFO_OID, unid);
    QSFNoteClose(saved);
    std::string text = HexOf(*unid);
    NoteHandle agent = 0;
    if (!status)
        status = QSFNoteOpen(records, data_->id, 0, &agent);
    if (!status) {
        status = QSFItemSetText(agent, "$SavedData", text.c_str(), (uint16_t)text.size());
        if (!status)
            status = QSFNoteUpdate(agent, 0);
        QSFNoteClose(agent);
    }
    QSFDbClose(records);
    // Remembered only once the agent note names the new note; after a failure the next call starts
    // over.
    if (!status)
        data_->savedData = text;
    return status;
}
