// The agent object.
#include "agent.h"

#include <cstring>
#include <new>

#include "assistant.h"
#include "database.h"
#include "errors.h"
#include "objext.h"
#include "rviscript.h"
#include "rvengine.h"
#include "pool.h"
#include "session.h"
#include "values.h"

namespace objext {

namespace {

enum : uint32_t {
    AGENT_NAME = 1110,
    AGENT_OWNER = 1111,
    AGENT_LASTRUN = 1112,
    AGENT_ISENABLED = 1113,
    AGENT_SERVERNAME = 1114,
    AGENT_QUERY = 1115,
    AGENT_COMMENT = 1116,
    AGENT_PARENT = 1117,
    AGENT_ISPUBLIC = 1118,
    AGENT_RUN = 1119,
    AGENT_REMOVE = 1120
};

enum : uint16_t { MSG_NOTE_DELETE_FAILED = 4048 };
const CoreStatus kNoNoteId = 532;

// The context a script agent runs in: its database and agent, restricted or
// not by its owner's rights, and its saved-data note.
class ScriptRunContext : public AOAgentContext {
public:
    CoreStatus GetData(uint16_t what, uint32_t, MemHandle* data, uint32_t* length) override
    {
        *data = 0;
        *length = 0;
        if (what != AOAGENT_SAVED_DATA)
            return 0;
        UNIVERSALNOTEID unid;
        if (CoreStatus status = assistant->GetSavedData(&unid))
            return status;
        if (CoreStatus status = OSMemAlloc(0, sizeof unid, data))
            return status;
        std::memcpy(OSLockObject(*data), &unid, sizeof unid);
        OSUnlockObject(*data);
        *length = sizeof unid;
        return 0;
    }
};

// The exit code of a script run: a core status with a text of its own for
// each way a run can end. Engine error numbers, the statuses of failed host
// calls and the libraries' own statuses overlap, so each is told apart here
// rather than cut to a common range.
CoreStatus ScriptExitCode(uint16_t result, const RVEScriptEnd& end)
{
    static const struct {
        uint16_t call;
        CoreStatus exit;
    } kCalls[] = {
        {RVE_ERR_LOAD, 4501},     {RVE_ERR_ENTRY, 4502},    {RVE_ERR_NOCLASS, 4503},  {RVE_ERR_NOMEMBER, 4504},
        {RVE_ERR_NOTOBJECT, 4505}, {RVE_ERR_ARGS, 4506},    {RVE_ERR_READONLY, 4507}, {RVE_ERR_NOTARRAY, 4508},
        {RVE_ERR_NOMEMORY, CORE_ERR_SCRIPT + RVIERR_MEMORY},
    };
    const CoreStatus kLibraryRefused = 4509;
    if (!result)
        return 0;
    if (end.call) {
        for (const auto& known : kCalls)
            if (known.call == end.call)
                return known.exit;
        return kLibraryRefused;
    }
    return RVMapRVIError(result);
}

// The file of this library, which the script's engine instance loads.
bool OwnLibrary(char* path, DWORD size)
{
    HMODULE self = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCSTR>(&OwnLibrary), &self) &&
           GetModuleFileNameA(self, path, size) > 0;
}

}  // namespace

AOMacro::AOMacro(AODatabase* owner, NoteId id)
    : AOmbra(nullptr, owner->instance, CLASS_AGENT), noteId(id), database(owner)
{
    database->AODAddMacro(this);
}

AOMacro::~AOMacro()
{
    DeleteAssistant();
    database->AODRemoveMacro(this);
}

void AOMacro::DeleteAssistant()
{
    if (!assistant)
        return;
    assistant->~CAssistant();
    OSLocalFree(assistant);
    assistant = nullptr;
}

CoreStatus AOMacro::AOMInit()
{
    if (!noteId)
        return kNoNoteId;
    DeleteAssistant();
    void* block = OSLocalAllocNoStatus(CASSISTANT_SIZE);
    if (!block)
        return CORE_ERR_NOMEMORY;
    assistant = new (block) CAssistant;
    if (CoreStatus status = assistant->Load(database->handle, noteId)) {
        DeleteAssistant();
        return status;
    }
    char agentName[ASSIST_NAME_SIZE];
    if (assistant->GetName(agentName, sizeof agentName) == 0) {
        RVBEFree(name);
        name = RVBEStrDup(instance, agentName);
    }
    return 0;
}

void AOMacro::AOMUpdateLTDTable(MemHandle, MemHandle) {}

void AOMacro::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* value = prop->value;
    if (prop->memberId == AGENT_PARENT) {
        SetObject(value, database, CLASS_DATABASE);
        return;
    }
    if (!assistant)
        return;  // never loaded: nothing to tell
    switch (prop->memberId) {
    case AGENT_NAME:
        SetString(instance, value, name ? name : "");
        break;
    case AGENT_OWNER: {
        char owner[256];
        if (assistant->GetOwnerUserName(owner, sizeof owner) == 0)
            SetString(instance, value, owner);
        break;
    }
    case AGENT_LASTRUN: {
        TIMEDATE run;
        if (assistant->GetLastRunTime(&run) == 0) {
            double date = 0;
            AOConvertOmbraDate(&run, 1, &date);
            SetDate(value, date);
        }
        break;
    }
    case AGENT_ISENABLED: {
        BOOL enabled;
        if (assistant->GetEnabledFlag(&enabled) == 0)
            SetBoolean(value, enabled != FALSE);
        break;
    }
    case AGENT_SERVERNAME: {
        ASSISTSCHEDULESTRUCT schedule;
        if (assistant->GetSchedule(&schedule) == 0)
            SetString(instance, value, schedule.serverName);
        break;
    }
    case AGENT_QUERY: {
        CRawQuery* query;
        MemHandle text;
        if (assistant->GetQuery(&query) == 0 && query->GetFTQuery(&text) == 0) {
            SetString(instance, value, static_cast<const char*>(OSLockObject(text)));
            OSUnlockObject(text);
            OSMemFree(text);
        }
        break;
    }
    case AGENT_COMMENT:
    case AGENT_ISPUBLIC: {
        ASSISTINFOSTRUCT info;
        if (assistant->GetInfo(&info))
            break;
        if (prop->memberId == AGENT_COMMENT)
            SetString(instance, value, info.comment);
        else
            SetBoolean(value, !(info.flags & ASSIST_INFO_PRIVATE));
        break;
    }
    default:
        AOmbra::AOGetProp(nullptr, prop);
        break;
    }
}

uint16_t AOMacro::AODispatchMethod(tag_AdtMsgMethod* method)
{
    switch (method->memberId) {
    case AGENT_RUN:
        Run();
        return 0;
    case AGENT_REMOVE:
        Remove();
        return 0;
    default:
        return RVSTATUS_NO_MEMBER;
    }
}

// Runs the agent's action or script over the documents it selects; a failure
// is raised and stays recorded as the agent's last exit code.
void AOMacro::Run()
{
    if (!assistant || database->AODCheckForOpenDb())
        return;
    MemHandle script = 0;
    ScriptError raised;
    CoreStatus status = assistant->GetScript(&script);
    if (!status) {
        const char* text = static_cast<const char*>(OSLockObject(script));
        bool isScript = text && *text;
        if (isScript)
            status = RunScript(text, &raised);
        OSUnlockObject(script);
        OSMemFree(script);
        if (!isScript)
            status = assistant->Run(0, nullptr);
    }
    // The caller hears the error that stopped the script, as it was raised.
    if (status && raised.number)
        RaiseText(instance, raised.number, raised.text, name);
    else if (status)
        AORaiseOmbraErr(status, name);
}

// The script's "Initialize" runs in an engine instance of its own, whose
// session has this agent's database, agent and selected documents as its
// current database, current agent and unprocessed documents, restricted as
// its owner's rights say. The database is a handle of the run's own, which
// on a server writes as the owner: the access list is asked at each write,
// and a refusal reaches the script as the core's error. How the run ended
// becomes the exit code; an owner who may not run it here is recorded the
// same way.
CoreStatus AOMacro::RunScript(const char* script, ScriptError* raised)
{
    BOOL restricted = FALSE;
    MemHandle selected = 0;
    DatabaseHandle runDb = 0;
    CoreStatus refused = assistant->GetRunRights(&restricted);
    if (!refused)
        refused = assistant->OpenForRun(&runDb);
    if (refused) {
        assistant->RecordRun(refused);
        return refused;
    }
    if (CoreStatus status = assistant->Select(&selected)) {
        QSFDbClose(runDb);
        return status;
    }
    char library[MAX_PATH];
    RVEngine* engine = OwnLibrary(library, sizeof library) ? RVECreateEngine() : nullptr;
    RVEScriptEnd end = {};
    uint16_t result = engine ? 0 : (uint16_t)RVIERR_OPEN;
    if (engine && (end.call = (uint16_t)RVELoadLibrary(engine, library)) != 0)
        result = RVIERR_OPEN;
    if (!result) {
        ScriptRunContext context{};
        context.flags = restricted ? AOAGENT_RESTRICTED : 0;
        context.database = runDb;
        context.assistant = assistant;
        ObjextSessionContextMsg message = {&context, runDb, RVEInstanceOf(engine)};
        RVELibraryMessage(engine, library, RVXMSG_SETSESSIONCONTEXT, reinterpret_cast<uintptr_t>(&message), 0, nullptr);
        AOSession* session = SessionOf(RVEInstanceOf(engine));
        if (session && session->currentDatabase) {
            session->unprocessedTable = selected;  // the session frees it
            selected = 0;
        } else {
            result = RVIERR_MEMORY;
        }
    }
    if (!result)
        result = RVERunScript(engine, script, "Initialize", &end);
    if (end.raised && !end.call)
        RVELastError(engine, &raised->number, raised->text, sizeof raised->text);
    if (engine)
        RVEDestroyEngine(engine);
    QSFDbClose(runDb);  // after the engine: its objects used it
    if (selected)
        IDDestroyTable(selected);
    CoreStatus exit = ScriptExitCode(result, end);
    CoreStatus recorded = assistant->RecordRun(exit);
    return exit ? exit : recorded;
}

// The core agent object goes only once the note is gone: a refused delete
// keeps a usable object.
void AOMacro::Remove()
{
    if (database->AODCheckForOpenDb())
        return;
    if (CoreStatus status = QSFNoteDelete(database->handle, noteId, 1)) {
        if (AORaiseOmbraErr(status, name))
            AORaiseError(MSG_NOTE_DELETE_FAILED);
        return;
    }
    delete this;
}

}  // namespace objext
