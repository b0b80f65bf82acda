// corelib's agents: the C++ class through which the system reads an agent
// (a design note of class NOTE_CLASS_FILTER) and runs it. Exported from
// corelib.dll as classes (same compiler on both sides).
//
// An agent note carries "$TITLE" (its name), "$Owner", "$Comment", "$Server"
// (the server that runs it), "$Query" (a full-text query), "$Flags" (number:
// ASSIST_INFO_PRIVATE), "$Enabled" (number; absent: enabled), "$Selection"
// and "$Action" (compiled formulas: which documents, and what is done to
// each) or "$Script" (script text, run by the script engine's host instead
// of an action), and after a run "$LastRun" and "$LastExitCode". A script
// agent's saved data is a note of class NOTE_CLASS_PRIVATE (no selection,
// view or search sees it) whose universal id the agent note keeps in
// "$SavedData" (text, 32 hex digits).
//
// On a server an agent runs with its owner's rights: the server document of
// the server (environment "ServerName") in the first address book names the
// owner, or a group of the owner, in "UnrestrictedList" (unrestricted) or in
// "RestrictedList" (restricted operations refused); an owner in neither may
// not run agents there, nor an owner without access to the agent's database.
// A list entry "*" takes in everyone, "*/Org" (or "*/Unit/Org") every name
// below that part. What the run writes, it writes as the owner: each write
// is checked against the database's access list for the owner's names.
#pragma once

#include "corelib.h"

#ifdef CORELIB_BUILD
#define CORE_AGENT_CLASS __declspec(dllexport)
#else
#define CORE_AGENT_CLASS __declspec(dllimport)
#endif

enum {
    CORE_ERR_NOT_AGENT = 4420,     /* "The note is not an agent" */
    CORE_ERR_PRIVATE_AGENT = 4421, /* "The agent is private to another user" */
    CORE_ERR_AGENT_NOT_LOADED = 4422, /* "The agent has not been loaded" */
    CORE_ERR_AGENT_NOT_PERMITTED = 4423 /* "The agent's owner may not run agents on this server" */
};
enum { ASSIST_INFO_PRIVATE = 0x10 };
/* The room callers give a CAssistant (they place it in a block of their own). */
enum { CASSISTANT_SIZE = 1046, ASSIST_NAME_SIZE = 200 };

#pragma pack(push, 1)
typedef struct ASSISTSCHEDULESTRUCT {
    char serverName[256]; /* the server that runs the agent; empty: any */
} ASSISTSCHEDULESTRUCT;

typedef struct ASSISTINFOSTRUCT {
    uint32_t flags;    /* ASSIST_INFO_PRIVATE */
    char comment[256];
} ASSISTINFOSTRUCT;
#pragma pack(pop)

class CAssistant;

// The query of a loaded agent (owned by its CAssistant).
class CORE_AGENT_CLASS CRawQuery {
public:
    // The full-text query as NUL-terminated text in a new memory handle the
    // caller frees (an empty text when the agent has none).
    CoreStatus GetFTQuery(MemHandle *text) const;

private:
    friend class CAssistant;
    explicit CRawQuery(const CAssistant *owner) : owner_(owner) {}
    const CAssistant *owner_;
};

class CORE_AGENT_CLASS CAssistant {
public:
    CAssistant();
    ~CAssistant();
    CAssistant(const CAssistant &) = delete;
    CAssistant &operator=(const CAssistant &) = delete;

    // Reads the agent note `id` of `db` (kept open by the caller).
    // CORE_ERR_NOT_AGENT for a note of another class; CORE_ERR_PRIVATE_AGENT
    // for a private agent whose owner is not the ID's user.
    CoreStatus Load(DatabaseHandle db, NoteId id);
    // The getters answer CORE_ERR_AGENT_NOT_LOADED before a Load succeeded.
    CoreStatus GetName(char *buffer, uint16_t size) const;
    CoreStatus GetOwnerUserName(char *buffer, uint16_t size) const;
    CoreStatus GetLastRunTime(TIMEDATE *time) const; /* zero when never run */
    CoreStatus GetLastRunExitCode(int32_t *code) const;
    CoreStatus GetEnabledFlag(BOOL *enabled) const;
    CoreStatus GetSchedule(ASSISTSCHEDULESTRUCT *schedule) const;
    CoreStatus GetInfo(ASSISTINFOSTRUCT *info) const;
    CoreStatus GetQuery(CRawQuery **query);
    NoteId GetNoteID() const;
    // Runs the action over the documents the selection picks (all documents
    // without one), restricted to the ids of `only` when given; a document
    // the action changes is saved. On a server the owner's rights decide
    // (GetRunRights) and the documents are saved as the owner (OpenForRun).
    // Records the run's time and exit code (the
    // first failure's status, 0 when none) in the agent note; *processed
    // (may be null) counts the documents the action ran on.
    CoreStatus Run(MemHandle only, uint32_t *processed);
    // The script as NUL-terminated text in a new memory handle the caller
    // frees; an empty text for an agent whose action is a formula.
    CoreStatus GetScript(MemHandle *text) const;
    // A new id table (the caller destroys it) of the documents the selection
    // picks, all documents without one.
    CoreStatus Select(MemHandle *table) const;
    // Records a run made elsewhere (a script's): now, and `exitCode`.
    CoreStatus RecordRun(CoreStatus exitCode);
    // How the agent may run in this process: off a server unrestricted; on a
    // server by its owner's rights (above). CORE_ERR_AGENT_NOT_PERMITTED for
    // an owner the server document does not name (or a server without one),
    // CORE_ERR_NO_ACCESS for an owner the database's access list keeps out.
    CoreStatus GetRunRights(BOOL *restricted) const;
    // The agent's database opened anew for a run to write in (the caller
    // closes it): on a server with the owner's names list on the handle, so
    // that each write of the run is checked against the access list for the
    // owner (CORE_ERR_NO_ACCESS, CORE_ERR_NOT_AUTHORIZED_ statuses).
    CoreStatus OpenForRun(DatabaseHandle *db) const;
    // The universal id of the agent's saved-data note, made (and named in
    // the agent note) on first use.
    CoreStatus GetSavedData(UNIVERSALNOTEID *unid);

private:
    friend class CRawQuery;
    struct Data;
    Data *data_;
};
