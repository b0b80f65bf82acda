// OmbraSession: the root object of one engine instance.
#pragma once

#include "aombra.h"

class AOAgentContext;

namespace objext {

class AODatabase;

// AGENT_PERMISSIONS bits that a restricted operation asks for.
enum : uint32_t {
    AGENT_PERMIT_ANY = 1,
    AGENT_PERMIT_DISK = 2,
    AGENT_PERMIT_SIGN = 4,
    AGENT_PERMIT_ENCRYPT = 8,
    AGENT_PERMIT_ENVIRONMENT = 16,
    AGENT_PERMIT_ALL = 31
};

class AOSession : public AOmbra {
public:
    // Joins the session list, reads the ID's user name and the on-server switch.
    explicit AOSession(RVsApiInstance* instance);
    ~AOSession() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // Deletes every child (databases, then the other objects) and frees the note-id tables.
    void AOSClose();
    // 0 when the operation is allowed; otherwise raises and answers the message id.
    uint16_t AOSCheckRestricted(uint32_t permission);
    void AOSSetEffectiveUser(const char* user);
    // The current location's mail server into `buffer` (256 bytes); "" when none.
    void AOSGetMailServer(char* buffer);
    // The database object for New OmbraDatabase (server, file): an object of
    // this session for the same server and file, else a new one.
    AODatabase* AOSFindOrCreateDB(const tag_AdtMsgCreate* create);
    // The user's mail database (location settings), open: the session's
    // object for it, else a new one kept by the session. Null (raised, fallback
    // 4173) when it cannot be opened.
    AODatabase* AOSOpenMailDatabase();
    // A new database object of this session (not opened).
    AODatabase* AOSNewDatabase(const char* server, const char* file, bool addressBook);

    // Message 257: the database an agent runs in (kept by the caller) becomes
    // the current database; with a context, its agent, owner, saved data and
    // restrictions become the session's.
    void AOSetSessionContext(AOAgentContext* context, DatabaseHandle database);

    void AOSAddDbToList(AOmbra* database);
    void AOSRemoveDbFromList(AOmbra* database);
    void AOSAddObjToList(AOmbra* object);
    void AOSRemoveObjFromList(AOmbra* object);

    // The member id of a late-bound document item name: one id per name
    // (case-insensitive) for the session's life; 0 when it cannot be kept.
    uint32_t AOSBindName(const char* name);
    // The name bound to `id`; null for an id that is no bound name.
    const char* AOSBoundName(uint32_t id) const;

    // True when `server` names this server process itself (its ID's name).
    bool IsOwnServer(const char* server) const;

    // The user scripts see: the effective user when set, else the ID's.
    const char* UserName() const { return effectiveUser ? effectiveUser : idUser; }

    AOmbra* databases = nullptr;  // AODatabase objects, newest first
    AOmbra* objects = nullptr;    // AOTime, AOReport, ALog, AOServer objects, newest first
    char* effectiveUser = nullptr;
    char* idUser = nullptr;
    MemHandle unprocessedTable = 0;
    MemHandle processedTable = 0;
    AOmbra* currentDatabase = nullptr;
    AOmbra* currentAgent = nullptr;
    AOmbra* savedData = nullptr;
    TIMEDATE lastRun = {};
    uint16_t onServer = 0;
    int32_t lastExitCode = 0;
    uint32_t permissions = AGENT_PERMIT_ALL;
    AOAgentContext* agentContext = nullptr;
    char** boundNames = nullptr;  // late-bound item names, by id - kBoundNameBase
    uint16_t boundCount = 0;

private:
    void SetEnvironmentVar(const RVsValue* name, const RVsValue* value);
    void GetEnvironmentValue(RVsValue* result, const RVsValue* name);
    void GetEnvironmentString(RVsValue* result, const RVsValue* name);
    void AddressBooks(RVsValue* target);
    void UpdateProcessedDoc(const RVsValue* document);
};

// The instance's session, made when it has none (null when that fails).
AOSession* SessionOf(RVsApiInstance* instance);

}  // namespace objext
