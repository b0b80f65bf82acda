// The session object.
#include "session.h"

#include <windows.h>

#include <cstring>

#include "agent.h"
#include "assistant.h"
#include "database.h"
#include "document.h"
#include "errors.h"
#include "include/objext.h"
#include "pool.h"
#include "services.h"
#include "sessionlist.h"
#include "values.h"

namespace objext {

namespace {

// Implements the script-visible session of an engine instance: property reads, method calls,
// environment variables, address books and the state of a running agent. SessionOf finds or makes
// the session, and AOGetProp and AODispatchMethod then route member ids to the private helpers.
// AOSetSessionContext fills in the current database, agent, saved document and permissions, which
// the property reads and AOSCheckRestricted use afterwards. Databases and other child objects hang
// on two lists that AOSClose empties, whether a script or the destructor calls it. The names bound
// to member ids live on until the destructor runs.
enum : uint32_t {
    SESSION_USERNAME = 1190,
    SESSION_PLATFORM = 1191,
    SESSION_CURRENTDATABASE = 1192,
    SESSION_CURRENTAGENT = 1193,
    SESSION_LASTRUN = 1194,
    SESSION_EFFECTIVEUSERNAME = 1195,
    SESSION_ISONSERVER = 1196,
    SESSION_LASTEXITSTATUS = 1197,
    SESSION_ADDRESSBOOKS = 1198,
    SESSION_SAVEDDATA = 1199,
    SESSION_OMBRAVERSION = 1200,
    SESSION_NEWSESSION = 1201,
    SESSION_CLOSE = 1202,
    SESSION_SETENVIRONMENTVAR = 1203,
    SESSION_GETENVIRONMENTVALUE = 1204,
    SESSION_GETENVIRONMENTSTRING = 1205,
    SESSION_UPDATEPROCESSEDDOC = 1206
};

const char kPlatform[] = "Windows/32";
const uint16_t kEnvironmentTextSize = 256;
const uint16_t kVersionSize = 100;
const uint16_t kTranslatedSize = 100;
// The one status for which AddressBooks does not retry through the passthru server.
const CoreStatus kNoServerBooks = 413;
const uint32_t kBoundNameBase = 0xABCD0000u;  // far above every declared member id

// Server and file names compare after the core's translation (mode 3).
bool SameTranslated(const char* a, const char* b)
{
    char ta[kTranslatedSize], tb[kTranslatedSize];
    uint16_t la = OSTranslate(OS_TRANSLATE_UPPER, a ? a : "", 0xFFFF, ta, sizeof ta);
    uint16_t lb = OSTranslate(OS_TRANSLATE_UPPER, b ? b : "", 0xFFFF, tb, sizeof tb);
    return la == lb && std::memcmp(ta, tb, la) == 0;
}

// NUL-separated paths of a memory handle, one after the other.
class PathList {
public:
    PathList(MemHandle handle, uint16_t count) : handle_(handle), count_(count)
    {
        text_ = handle ? static_cast<const char*>(OSLockObject(handle)) : nullptr;
    }
    ~PathList()
    {
        if (handle_) {
            OSUnlockObject(handle_);
            OSMemFree(handle_);
        }
    }
    // A copy would unlock and free the same handle a second time.
    PathList(const PathList&) = delete;
    PathList& operator=(const PathList&) = delete;
    // Answers 0 when there is no locked text, matching Next, which then gives no path; an array
    // sized by count() is therefore never overrun by the Next loop.
    uint16_t count() const { return text_ ? count_ : 0; }
    // The next path, or null after the last.
    const char* Next()
    {
        if (!text_ || taken_ >= count_)
            return nullptr;
        const char* path = text_ + offset_;
        // Steps over the path and its NUL: after "a.nsf" (5 characters) the next path starts at
        // offset 6.
        offset_ += std::strlen(path) + 1;
        taken_++;
        return path;
    }

private:
    MemHandle handle_;
    uint16_t count_;
    const char* text_;
    size_t offset_ = 0;
    uint16_t taken_ = 0;
};

}  // namespace

// The constructor adds the new session to the list that AOFindSession searches, so a later call
// for the same instance gets the same object. A null instance answers null.
AOSession* SessionOf(RVsApiInstance* instance)
{
    AOSession* session = instance ? AOFindSession(instance) : nullptr;
    if (!session && instance)
        session = new (instance) AOSession(instance);
    return session;
}

AOSession::AOSession(RVsApiInstance* owner) : AOmbra(nullptr, owner, CLASS_SESSION)
{
    AOAddSession(this);
    char user[256];
    // On failure idUser stays null; UserName() then has only the effective user to offer, and
    // IsOwnServer answers false.
    if (SECKFMGetUserName(user) == 0)
        idUser = RVBEStrDup(instance, user);
    onServer = OSStaticGlobalIsInitialized(0, STATIC_GLOBAL_SERVER);
}

AOSession::~AOSession()
{
    // Children go first, while the session's names and its place in the session list still exist.
    AOSClose();
    for (uint16_t i = 0; i < boundCount; i++)
        RVBEFree(boundNames[i]);
    RVBEFree(boundNames);
    RVBEFree(effectiveUser);
    RVBEFree(idUser);
    AORemoveSession(this);
}

// Resets each list, object pointer and table after releasing it, because the session can live on
// after a script's Close and the destructor runs this again. User names, permissions and bound
// names are kept.
void AOSession::AOSClose()
{
    // Must come before the lists are deleted and the tables destroyed, since it uses the agent
    // object and both tables.
    if (currentAgent && unprocessedTable)
        static_cast<AOMacro*>(currentAgent)->AOMUpdateLTDTable(unprocessedTable, processedTable);
    AODeleteList(databases);
    databases = nullptr;
    AODeleteList(objects);
    objects = nullptr;
    currentDatabase = nullptr;
    savedData = nullptr;
    currentAgent = nullptr;
    if (unprocessedTable)
        IDDestroyTable(unprocessedTable);
    if (processedTable)
        IDDestroyTable(processedTable);
    unprocessedTable = processedTable = 0;
}

// Restrictions apply only on a server; elsewhere the answer is 0 whatever the permissions. On a
// server a restricted agent has permissions 0, so asking for AGENT_PERMIT_DISK gives 2 & 0 = 0 and
// raises MSG_RESTRICTED_DISK. Callers must stop on a nonzero answer, as the error has already been
// raised.
uint16_t AOSession::AOSCheckRestricted(uint32_t permission)
{
    if (!onServer || (permission & permissions))
        return 0;
    uint16_t id;
    switch (permission) {
    case AGENT_PERMIT_DISK:
        id = MSG_RESTRICTED_DISK;
        break;
    case AGENT_PERMIT_SIGN:
        id = MSG_RESTRICTED_SIGN;
        break;
    case AGENT_PERMIT_ENCRYPT:
        id = MSG_RESTRICTED_ENCRYPT;
        break;
    case AGENT_PERMIT_ENVIRONMENT:
        id = MSG_RESTRICTED_ENVIRONMENT;
        break;
    default:
        id = MSG_RESTRICTED;
        break;
    }
    AORaiseError(id);
    return id;
}

// The old string is freed before the new one is copied, so `user` must not be the pointer that
// UserName() returns from effectiveUser.
void AOSession::AOSSetEffectiveUser(const char* user)
{
    RVBEFree(effectiveUser);
    effectiveUser = RVBEStrDup(instance, user);
}

void AOSession::AOSGetMailServer(char* buffer)
{
    if (LocGetInfo(LOC_MAILSERVER, buffer))
        buffer[0] = 0;
}

void AOSession::AOSAddDbToList(AOmbra* database)
{
    AOLinkAtHead(databases, database);
}

void AOSession::AOSRemoveDbFromList(AOmbra* database)
{
    AOUnlink(databases, database);
}

void AOSession::AOSAddObjToList(AOmbra* object)
{
    AOLinkAtHead(objects, object);
}

void AOSession::AOSRemoveObjFromList(AOmbra* object)
{
    AOUnlink(objects, object);
}

// An id is the base plus the name's index, so the third name bound gets 0xABCD0002. Entries are
// neither moved nor removed before the destructor, which keeps ids already handed out valid.
uint32_t AOSession::AOSBindName(const char* itemName)
{
    for (uint16_t i = 0; i < boundCount; i++)
        if (lstrcmpiA(boundNames[i], itemName) == 0)
            return kBoundNameBase + i;
    // One more name would wrap the 16-bit count to 0 and make ids repeat.
    if (boundCount == 0xFFFF)
        return 0;
    // The larger array is complete before the old one is freed, so a failed allocation leaves the
    // existing bindings untouched.
    auto** grown = static_cast<char**>(RVBEAlloc(instance, (boundCount + 1u) * sizeof(char*)));
    char* copy = RVBEStrDup(instance, itemName);
    if (!grown || !copy) {
        RVBEFree(grown);
        RVBEFree(copy);
        return 0;
    }
    if (boundCount)
        std::memcpy(grown, boundNames, boundCount * sizeof(char*));
    RVBEFree(boundNames);
    boundNames = grown;
    boundNames[boundCount] = copy;
    return kBoundNameBase + boundCount++;
}

const char* AOSession::AOSBoundName(uint32_t id) const
{
    // The lower bound is tested first because the subtraction is unsigned. With three names bound,
    // 0xABCD0003 is already out of range and answers null.
    return id >= kBoundNameBase && id - kBoundNameBase < boundCount ? boundNames[id - kBoundNameBase] : nullptr;
}

bool AOSession::IsOwnServer(const char* server) const
{
    return idUser && SameTranslated(server, idUser);
}

AODatabase* AOSession::AOSNewDatabase(const char* server, const char* file, bool addressBook)
{
    return new (instance) AODatabase(this, server, file, addressBook);
}

// An empty server stands for this machine: it matches only local database
// objects, never one of some server that happens to hold a file of that name.
AODatabase* AOSession::AOSFindOrCreateDB(const tag_AdtMsgCreate* create)
{
    ArgumentText server(instance, create && create->args ? &create->args[0] : nullptr);
    ArgumentText file(instance, create && create->args ? &create->args[1] : nullptr);
    if (!server.empty() || !file.empty()) {
        for (AOmbra* node = databases; node; node = static_cast<AOmbra*>(node->next)) {
            auto* db = static_cast<AODatabase*>(node);
            bool serverMatches = server.empty() ? !db->server : SameTranslated(server.get(), db->server);
            bool fileMatches = file.empty() || SameTranslated(file.get(), db->name);
            if (serverMatches && fileMatches)
                return db;
        }
    }
    return AOSNewDatabase(server.get(), file.get(), false);
}

void AOSession::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* value = prop->value;
    switch (prop->memberId) {
    case SESSION_USERNAME:
    case SESSION_EFFECTIVEUSERNAME:
        if (UserName())
            SetString(instance, value, UserName());
        else
            SetNullString(value);
        break;
    case SESSION_PLATFORM:
        SetString(instance, value, kPlatform);
        break;
    case SESSION_CURRENTDATABASE:
        SetObject(value, currentDatabase, CLASS_DATABASE);
        break;
    case SESSION_CURRENTAGENT:
        SetObject(value, currentAgent, CLASS_AGENT);
        break;
    case SESSION_LASTRUN: {
        double date = 0;
        AOConvertOmbraDate(&lastRun, 1, &date);
        SetDate(value, date);
        break;
    }
    case SESSION_ISONSERVER:
        SetBoolean(value, onServer != 0);
        break;
    case SESSION_LASTEXITSTATUS:
        SetLong(value, lastExitCode);
        break;
    case SESSION_ADDRESSBOOKS:
        AddressBooks(value);
        break;
    case SESSION_SAVEDDATA:
        SetObject(value, savedData, CLASS_DOCUMENT);
        break;
    case SESSION_OMBRAVERSION: {
        char version[kVersionSize];
        if (OSLoadString(nullptr, 1, version, kVersionSize))
            SetString(instance, value, version);
        else
            SetEmpty(value);
        break;
    }
    default:
        AOmbra::AOGetProp(nullptr, prop);
        break;
    }
}

// For the methods that answer a value, values[0] is the result and the arguments start at
// values[1]; for the others the arguments start at values[0].
uint16_t AOSession::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case SESSION_NEWSESSION:
        return 0;
    case SESSION_CLOSE:
        AOSClose();
        return 0;
    case SESSION_SETENVIRONMENTVAR:
        SetEnvironmentVar(&values[0], &values[1]);
        return 0;
    case SESSION_GETENVIRONMENTVALUE:
        GetEnvironmentValue(&values[0], &values[1]);
        return 0;
    case SESSION_GETENVIRONMENTSTRING:
        GetEnvironmentString(&values[0], &values[1]);
        return 0;
    case SESSION_UPDATEPROCESSEDDOC:
        UpdateProcessedDoc(&values[0]);
        return 0;
    default:
        return RVSTATUS_NO_MEMBER;
    }
}

void AOSession::SetEnvironmentVar(const RVsValue* nameArg, const RVsValue* valueArg)
{
    if (AOSCheckRestricted(AGENT_PERMIT_ENVIRONMENT))
        return;
    ArgumentText variable(instance, nameArg);
    if (variable.empty())
        return;
    const RVsValue* value = Deref(valueArg);
    // An omitted argument is handled as EMPTY and so stores an empty text. The mask leaves only
    // the base type for the cases below.
    switch (value && !Omitted(value) ? value->type & RVTYPE_BASE_MASK : RVTYPE_EMPTY) {
    case RVTYPE_EMPTY:
    case RVTYPE_NULL:
        OSSetEnvironmentVariable(variable.get(), "");
        break;
    case RVTYPE_INTEGER:
        OSSetEnvironmentInt(variable.get(), value->v.i);
        break;
    // Dates are stored as text, which GetEnvironmentValue tries to read back with TextToDate.
    case RVTYPE_DATE: {
        char text[100];
        if (Call(instance, &RVsApiServicesOps::DateToText, value->v.d, 0u, (uint32_t)sizeof text, text))
            AORaiseError(MSG_CANNOT_CONVERT_DATE);
        else
            OSSetEnvironmentVariable(variable.get(), text);
        break;
    }
    case RVTYPE_STRING: {
        ArgumentText text(instance, valueArg);
        OSSetEnvironmentVariable(variable.get(), text.get() ? text.get() : "");
        break;
    }
    default:
        AORaiseError(MSG_ENV_TYPES);
        break;
    }
}

// The text is tried as a date first, and as a number only when that fails. The result starts out
// EMPTY and stays so when the number read is 0.
void AOSession::GetEnvironmentValue(RVsValue* result, const RVsValue* nameArg)
{
    SetEmpty(result);
    ArgumentText variable(instance, nameArg);
    if (variable.empty())
        return;
    char text[kEnvironmentTextSize];
    if (OSGetEnvironmentString(variable.get(), text, sizeof text)) {
        double date = 0;
        if (Call(instance, &RVsApiServicesOps::TextToDate, static_cast<const char*>(text), 0u, 1u, &date, 2u) == 0) {
            SetDate(result, date);
            return;
        }
    }
    if (int32_t number = OSGetEnvironmentLong(variable.get()))
        SetLong(result, number);
}

void AOSession::GetEnvironmentString(RVsValue* result, const RVsValue* nameArg)
{
    SetEmpty(result);
    ArgumentText variable(instance, nameArg);
    char text[kEnvironmentTextSize];
    if (!variable.empty() && OSGetEnvironmentString(variable.get(), text, sizeof text))
        SetString(instance, result, text);
}

// Anything other than a document is ignored without an error, as is a document whose note id is 0.
void AOSession::UpdateProcessedDoc(const RVsValue* documentArg)
{
    AOmbra* document = ObjectArgument(documentArg);
    if (!document || document->classNo != CLASS_DOCUMENT)
        return;
    // The table is made on first use. Resetting it to 0 on failure lets the next call try again.
    if (!processedTable && IDCreateTable(4, &processedTable)) {
        processedTable = 0;
        return;
    }
    if (NoteId id = static_cast<AONote*>(document)->noteId)
        IDInsert(processedTable, id, nullptr);
}

void AOSession::AOSetSessionContext(AOAgentContext* context, DatabaseHandle database)
{
    AODatabase* current = new (instance) AODatabase(this, database);
    if (!current)
        return;
    // Set even without a context; in that case the permissions and the agent state stay as they
    // were.
    currentDatabase = current;
    if (!context)
        return;
    agentContext = context;
    permissions = (context->flags & AOAGENT_RESTRICTED) ? 0u : (uint32_t)AGENT_PERMIT_ALL;
    CAssistant* assistant = context->assistant;
    if (assistant) {
        assistant->GetLastRunTime(&lastRun);
        assistant->GetLastRunExitCode(&lastExitCode);
        char owner[256];
        if (assistant->GetOwnerUserName(owner, sizeof owner) == 0)
            AOSSetEffectiveUser(owner);
    }
    MemHandle data = 0;
    uint32_t length = 0;
    if (context->GetData(AOAGENT_SAVED_DATA, 0, &data, &length))
        return;
    UNIVERSALNOTEID unid{};
    if (data) {
        // Saved data shorter than a universal id is not read; the block is freed either way.
        if (length >= sizeof unid) {
            std::memcpy(&unid, OSLockObject(data), sizeof unid);
            OSUnlockObject(data);
        }
        OSMemFree(data);
    }
    NoteId savedId = 0;
    if (length >= sizeof unid && QSFDbGetNoteInfoByUNID(context->database, &unid, &savedId, nullptr, nullptr) == 0)
        savedData = new (instance) AONote(current, savedId);
    if (assistant) {
        // The agent becomes current only after AOMInit succeeds; otherwise the object is deleted
        // here, and deleting null is harmless.
        AOMacro* agent = new (instance) AOMacro(current, assistant->GetNoteID());
        if (agent && agent->AOMInit() == 0)
            currentAgent = agent;
        else
            delete agent;
    }
    // Note ids gathered earlier do not carry over into this agent's run.
    if (unprocessedTable)
        IDDestroyTable(unprocessedTable);
    if (processedTable)
        IDDestroyTable(processedTable);
    unprocessedTable = processedTable = 0;
}

AODatabase* AOSession::AOSOpenMailDatabase()
{
    char server[256] = "", file[256] = "";
    AOSGetMailServer(server);
    CoreStatus status = LocGetInfo(LOC_MAILFILE, file);
    if (!status) {
        // A server named in the file setting replaces the location's mail server: "Hub!!mail.nsf"
        // gives server "Hub" and file "mail.nsf". The server part must be copied first, because
        // the second move overwrites it; that move overlaps, hence memmove.
        if (char* split = strstr(file, "!!")) {  // "server!!file"
            *split = 0;
            memmove(server, file, strlen(file) + 1);
            memmove(file, split + 2, strlen(split + 2) + 1);
        }
        // The session keeps the object: documents made in it outlive whatever made them.
        for (ListNode* node = databases; node; node = node->next) {
            AODatabase* db = static_cast<AODatabase*>(node);
            // Only an object that is already open is reused. A null server equals "", the local
            // machine.
            if (db->handle && db->name && lstrcmpiA(db->name, file) == 0 &&
                lstrcmpiA(db->server ? db->server : "", server) == 0)
                return db;
        }
        AODatabase* db = AOSNewDatabase(server[0] ? server : nullptr, file, false);
        if (db && db->OpenPath())
            return db;
        status = CORE_ERR_NO_FILE;
    }
    AORaiseCore(status, MSG_NO_MAIL_DATABASE);
    return nullptr;
}

// Lists the local books first, then, when not on a server, those of the mail server. Any failure
// in getting the paths or creating the array raises an error and leaves the target unassigned.
void AOSession::AddressBooks(RVsValue* target)
{
    uint16_t localCount = 0, serverCount = 0;
    MemHandle localPaths = 0, serverPaths = 0;
    if (NAMEGetAddressBooks(nullptr, 0, &localCount, &localPaths)) {
        AORaiseError(MSG_NO_DB_ARRAY);
        return;
    }
    PathList local(localPaths, localCount);
    char server[256] = "";
    if (!onServer) {
        AOSGetMailServer(server);
        if (server[0]) {
            CoreStatus status = NAMEGetAddressBooks(server, 0, &serverCount, &serverPaths);
            // The retry overwrites `server` with the passthru server's name, so the database
            // objects made below carry that name.
            if (status && CORE_ERR(status) != kNoServerBooks && LocGetInfo(LOC_PASSTHRU_SERVER, server) == 0)
                status = NAMEGetAddressBooks(server, 0, &serverCount, &serverPaths);
            if (status) {
                AORaiseError(MSG_NO_DB_ARRAY);
                return;
            }
        }
    }
    PathList remote(serverPaths, serverCount);
    uint16_t total = (uint16_t)(local.count() + remote.count());
    // Must be ruled out before the array is described: the upper bound is total - 1, which for 0
    // would become 65535. Two local books and one remote give bounds 0 to 2.
    if (total == 0) {
        AORaiseError(MSG_NO_ADDRESS_BOOKS);
        return;
    }
    RVsArrayDesc desc = {RVDECL_OBJECT_OF(CLASS_DATABASE), 1, 0, (uint16_t)(total - 1)};
    RVsArray array = nullptr;
    if (Call(instance, &RVsApiServicesOps::ArrayCreate, static_cast<const RVsArrayDesc*>(&desc),
             static_cast<const GUID* const*>(kClassIds), &array)) {
        AORaiseError(MSG_NO_DB_ARRAY);
        return;
    }
    auto* refs = static_cast<RVsObjRef*>(array->elements);
    uint16_t at = 0;
    // The index advances even when an object could not be made, so each path keeps its own slot
    // and the remote books continue where the local ones end.
    for (const char* path; (path = local.Next()) != nullptr; at++) {
        AODatabase* db = AOSNewDatabase(nullptr, path, true);
        if (db)
            Call(instance, &RVsApiServicesOps::ObjectReference, static_cast<void*>(db), kClassIds[CLASS_DATABASE],
                 &refs[at]);
    }
    for (const char* path; (path = remote.Next()) != nullptr; at++) {
        AODatabase* db = AOSNewDatabase(server, path, true);
        if (db)
            Call(instance, &RVsApiServicesOps::ObjectReference, static_cast<void*>(db), kClassIds[CLASS_DATABASE],
                 &refs[at]);
    }
    if (Call(instance, &RVsApiServicesOps::ArrayAssign, &array, target, 0u))
        AORaiseError(MSG_NO_DB_ARRAY);
}

}  // namespace objext
