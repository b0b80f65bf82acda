// The database object.
#include "database.h"

#include "acl.h"
#include "agent.h"
#include "collection.h"
#include "datetime.h"
#include "document.h"
#include "errors.h"
#include "pool.h"
#include "session.h"
#include "values.h"
#include "view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace objext {

namespace {

// Represents one database to scripts: it locates, opens and closes the file, answers properties,
// and creates documents, views, agents and collections that it keeps in lists of its own. Calls
// enter through the property and method dispatchers, which refuse an object marked invalid and
// pass on to one handler per task. The location strings, the handle with its ownership flag, and
// an optional copy of a directory entry are the shared state; some properties are answered from
// that entry without opening the file. Many handlers first set an empty result and check for an
// open handle, so a failure leaves a defined value. Children are released before the handle on
// closing and on destruction.
enum : uint32_t {
    DB_ISFTINDEXED = 1000,
    DB_MANAGERS = 1008,
    DB_GRANTACCESS = 1039,
    DB_QUERYACCESS = 1040,
    DB_REVOKEACCESS = 1041,
    DB_CURRENTACCESSLEVEL = 1502,
    DB_LASTMODIFIED = 1007,
    DB_VIEWS = 1010,
    DB_LASTINDEXED = 1014,
    DB_FTSEARCH = 1027,
    DB_SEARCH = 1028,
    DB_UNPROCESSEDFTSEARCH = 1029,
    DB_UNPROCESSEDSEARCH = 1030,
    DB_UPDATEFTINDEX = 1035,
    DB_UNPROCESSEDDOCUMENTS = 1048,
    DB_TITLE = 1001,
    DB_CATEGORIES = 1002,
    DB_TEMPLATENAME = 1003,
    DB_DESIGNTEMPLATENAME = 1004,
    DB_FILENAME = 1005,
    DB_FILEPATH = 1006,
    DB_ISOPEN = 1009,
    DB_PARENT = 1013,
    DB_ISPUBLICADDRESSBOOK = 1015,
    DB_ISPRIVATEADDRESSBOOK = 1016,
    DB_REPLICAID = 1012,
    DB_ACL = 1017,
    DB_CREATED = 1018,
    DB_OPEN = 1026,
    DB_CREATE = 1034,
    DB_REMOVE = 1036,
    DB_GETDOCUMENTBYID = 1037,
    DB_GETDOCUMENTBYUNID = 1038,
    DB_NEW = 1042,
    DB_GETVIEW = 1046,
    DB_ALLDOCUMENTS = 1047,
    DB_CLOSE = 1045,
    DB_SERVER = 1501,
    DB_SIZE = 1503,
    DB_AGENTS = 1011,
    DB_OPENIFMODIFIED = 1032,
    DB_OPENMAIL = 1033,
    DB_CREATECOPY = 1031,
    DB_CREATEFROMTEMPLATE = 1043,
    DB_CREATEREPLICA = 1044,
    DB_REPLICATE = 1049,
    DB_COMPACT = 1500
};

// Many of these are fallbacks: the core status is offered to AORaiseOmbraErr first, and the number
// here is raised when that returns nonzero. MSG_NAMES_LIST_FAILED is different, as OpenPath stores
// it in openStatus for the caller to report.
enum : uint16_t {
    MSG_DB_CREATE_FAILED = 4041,
    MSG_DB_NOT_DELETED = 4042,
    MSG_DB_OPEN_FAILED = 4043,
    MSG_USER_CANNOT_OPEN = 4060,
    MSG_NAMES_LIST_FAILED = 4061,
    MSG_DB_NOT_OPEN = 4063,
    MSG_NOT_THIS_MACHINE = 4164,
    MSG_INVALID_UNID = 4091,
    MSG_NO_FT_INDEX = 4040,
    MSG_NAME_REQUIRED = 4092,
    MSG_READ_ACL_FAILED = 4093,
    MSG_ADD_ACL_FAILED = 4094,
    MSG_INVALID_LEVEL = 4095,
    MSG_LOOKUP_ACL_FAILED = 4096,
    MSG_INVALID_FORMULA = 4044,
    MSG_FT_INDEX_NOT_LOCAL = 4080,
    MSG_FT_INDEX_FAILED = 4081,
    MSG_NO_VIEW_INFO = 4193,
    MSG_NOT_AGENT_DATABASE = 4203,
    MSG_SERVER_NO_CREATE = 4186,
    MSG_NO_SUMMARY = 4248,
    MSG_NOTE_COPY_FAILED = 4046,
    MSG_ACL_COPY_FAILED = 4150,
    MSG_NO_AGENT_INFO = 4237,
    MSG_REPLICATE_NOT_LOCAL = 4218,
    MSG_REPLICATION_FAILED = 4219,
    MSG_COMPACT_NOT_LOCAL = 4220,
    MSG_COMPACT_FAILED = 4221,
    MSG_COMPACT_NOT_OWNED = 4243
};

// Which note records a new database gets from this one.
const uint16_t kReplicaClasses = 0x7FFF;
// Differs from kReplicaClasses only in the lowest bit: 0x7FFF - 0x7FFE = 1, the bit for documents.
const uint16_t kDesignClasses = 0x7FFE;  // everything but documents
const uint16_t kTemplateDefaultLevel = 3;
const uint32_t kReplicateOptions = 0x8000B;

const uint16_t kDatabaseClass = 0xFF01;

}  // namespace

// Opens the file at once unless it is an address book, which stays closed until Open is called. A
// program on a server naming another server gets an object marked invalid, and RefuseInvalid then
// stops each property and method call. The object joins the session's list in either case, because
// the destructor takes it out again.
AODatabase::AODatabase(AOSession* owner, const char* serverName, const char* file, bool book)
    : AOmbra(file, owner->instance, CLASS_DATABASE), session(owner), addressBook(book ? 1 : 0)
{
    server = RVBEStrDup(instance, serverName);
    if (file && *file) {
        char full[256];
        if (OSPathNetConstruct(nullptr, server, file, full) == 0)
            path = RVBEStrDup(instance, full);
    }
    session->AOSAddDbToList(this);
    if (session->onServer && server && !session->IsOwnServer(server)) {
        invalid = 1;
        AORaiseError(MSG_FOREIGN_SERVER);
    } else if (file && *file && !addressBook) {
        OpenPath();
    }
}

// Made from one hit of a directory search. The file is not opened; the copied entry serves title,
// size, dates and replica id until CloseChildren frees it.
AODatabase::AODatabase(AOSession* owner, const char* serverName, const void* entry, size_t entrySize,
                       uint16_t searchKind)
    : AOmbra(nullptr, owner->instance, CLASS_DATABASE), session(owner), kind(searchKind)
{
    // The entry is a DIRSEARCH_MATCH followed by the summary values, which is why lookups start
    // sizeof(DIRSEARCH_MATCH) bytes into the copy. If the allocation fails, the file name stays
    // empty.
    dirEntry = static_cast<uint8_t*>(RVBEAlloc(instance, entrySize));
    if (dirEntry)
        std::memcpy(dirEntry, entry, entrySize);
    char file[100] = "";
    if (dirEntry)
        QSFGetSummaryValue(dirEntry + sizeof(DIRSEARCH_MATCH), "$Path", file, sizeof file);
    SetLocation(serverName, file);
    session->AOSAddDbToList(this);
}

// Wraps a handle that somebody else opened. With owned at 0, CloseHandle forgets the handle
// without closing it. Name, path and server are read back from the handle, and the server stays
// unset for a local path.
AODatabase::AODatabase(AOSession* owner, DatabaseHandle open)
    : AOmbra(nullptr, owner->instance, CLASS_DATABASE), session(owner), handle(open), owned(0)
{
    char file[256] = "", full[256] = "";
    if (QSFDbPathGet(open, file, full) == 0) {
        name = RVBEStrDup(instance, file);
        path = RVBEStrDup(instance, full);
        char serverName[256] = "", fileName[256] = "";
        if (OSPathNetParse(full, nullptr, serverName, fileName) == 0 && serverName[0])
            server = RVBEStrDup(instance, serverName);
    }
    session->AOSAddDbToList(this);
}

// False when there is no directory entry or it lacks the item; callers then fall back to asking
// the open database.
bool AODatabase::EntryValue(const char* item, char* buffer, uint16_t size)
{
    return dirEntry && QSFGetSummaryValue(dirEntry + sizeof(DIRSEARCH_MATCH), item, buffer, size);
}

// The old strings are freed before the new ones are copied, so neither argument may point into
// this object's own server, name or path. If no full path can be built, path stays null and
// OpenPath will fail.
void AODatabase::SetLocation(const char* serverName, const char* file)
{
    RVBEFree(server);
    RVBEFree(path);
    RVBEFree(name);
    server = serverName && *serverName ? RVBEStrDup(instance, serverName) : nullptr;
    name = RVBEStrDup(instance, file);
    path = nullptr;
    char full[256];
    if (OSPathNetConstruct(nullptr, server, file, full) == 0)
        path = RVBEStrDup(instance, full);
}

CoreStatus CORE_API AddDesignNote(void* param, DatabaseHandle, NoteId id, uint16_t);

// A database without a server name is local. Otherwise its server must be the name this program
// runs under; both are put in upper case first, so "Hub" and "HUB" match. If that name cannot be
// read, the answer is false, which makes the callers refuse.
bool AODatabase::AODIsLocalMachine()
{
    if (!server)
        return true;
    char user[256], serverUpper[256], userUpper[256];
    if (SECKFMGetUserName(user))
        return false;
    OSTranslate(OS_TRANSLATE_UPPER, server, 0xFFFF, serverUpper, sizeof serverUpper);
    OSTranslate(OS_TRANSLATE_UPPER, user, 0xFFFF, userUpper, sizeof userUpper);
    return std::strcmp(serverUpper, userUpper) == 0;
}

// Builds a block with a single name and lets UAFGetAccessGroups extend it with the groups. The
// caller frees the returned handle; 0 means no user, no memory or a failed group lookup.
MemHandle AODatabase::AODCreateUserGroupList(const char* user)
{
    if (!user)
        return 0;
    size_t length = std::strlen(user);
    MemHandle names = 0;
    if (OSMemAlloc(0, (uint32_t)(NAMES_LIST_HEADER + length + 1), &names))
        return 0;
    uint8_t* p = static_cast<uint8_t*>(OSLockObject(names));
    // The header is cleared so that the fields not set below are zero. The entry count 1 goes to
    // offset 0, a 32-bit 1 to offset 10, and the name with its terminating zero directly behind
    // the header.
    std::memset(p, 0, NAMES_LIST_HEADER);
    const uint16_t one = 1;
    const uint32_t flag = 1;
    std::memcpy(p, &one, 2);
    std::memcpy(p + 10, &flag, 4);
    std::memcpy(p + NAMES_LIST_HEADER, user, length + 1);
    OSUnlockObject(names);
    if (UAFGetAccessGroups(names)) {
        OSMemFree(names);
        return 0;
    }
    return names;
}

// Closes any handle held before it tries the new open, so a failure always leaves the database
// closed. The reason stays in openStatus, which AODOpenMail returns; only some failures raise a
// message here.
bool AODatabase::OpenPath(const TIMEDATE* since)
{
    CloseHandle();
    // Preset so that the early returns below leave an error behind and not the status of a
    // previous open.
    openStatus = CORE_ERR_NO_FILE;
    if (!path)
        return false;
    if (session->onServer && !AODIsLocalMachine()) {
        AORaiseError(MSG_NOT_THIS_MACHINE, path);
        return false;
    }
    // On a server the database opens only for the user the program runs for (and the user's groups).
    MemHandle names = 0;
    // A missing names list stops the open. Going on without it would take the plain QSFDbOpen
    // branch and skip the check of the user's rights.
    if (session->onServer && !(names = AODCreateUserGroupList(session->UserName()))) {
        openStatus = MSG_NAMES_LIST_FAILED;
        return false;
    }
    DatabaseHandle opened = 0;
    // The plain open is used only when there is neither a date nor a names list; either one needs
    // the extended call.
    CoreStatus status = since || names ? QSFDbOpenExtended(path, 0, names, since, &opened, nullptr, nullptr)
                                       : QSFDbOpen(path, &opened);
    if (names)
        OSMemFree(names);
    if (CORE_ERR(status) == CORE_ERR_NO_ACCESS)
        AORaiseError(MSG_USER_CANNOT_OPEN, path, session->UserName() ? session->UserName() : "");
    openStatus = status;
    if (status)
        return false;
    handle = opened;
    owned = 1;
    return true;
}

// Only an owned handle is really closed; a borrowed one is just dropped. Setting owned back to 1
// means that a handle opened later by this object will be closed by it.
void AODatabase::CloseHandle()
{
    if (handle && owned)
        QSFDbClose(handle);
    handle = 0;
    owned = 1;
}

void AODatabase::AODAddNote(AOmbra* document)
{
    AOLinkAtHead(documents, document);
}

void AODatabase::AODRemoveNote(AOmbra* document)
{
    AOUnlink(documents, document);
}

// Lets callers reuse the object of a note instead of making a second one for it. A linear walk,
// and the object linked last is met first.
AOmbra* AODatabase::AODSearchNoteByID(NoteId id)
{
    for (ListNode* node = documents; node; node = node->next)
        if (static_cast<AONote*>(node)->noteId == id)
            return static_cast<AOmbra*>(node);
    return nullptr;
}

// Frees the directory entry and everything handed out by this database, so script references to
// those children end here. Each list head is reset after its deletion because the object itself
// may live on: after Close it can be opened again and start new lists. The handle is not touched;
// both callers close it afterwards.
void AODatabase::CloseChildren()
{
    RVBEFree(dirEntry);
    dirEntry = nullptr;
    kind = 4;
    delete acl;
    acl = nullptr;
    AODeleteList(documents);
    documents = nullptr;
    AODeleteList(views);
    views = nullptr;
    AODeleteList(collections);
    collections = nullptr;
    AODeleteList(agents);
    agents = nullptr;
}

void AODatabase::AODAddMacro(AOmbra* agent)
{
    AOLinkAtHead(agents, agent);
}

void AODatabase::AODRemoveMacro(AOmbra* agent)
{
    AOUnlink(agents, agent);
}

// The new agent is not loaded yet; Agents calls AOMInit on it. Null is possible if it cannot be
// allocated.
AOmbra* AODatabase::AODFindOrCreateMacro(NoteId id)
{
    for (ListNode* node = agents; node; node = node->next)
        if (static_cast<AOMacro*>(node)->noteId == id)
            return static_cast<AOmbra*>(node);
    return new (instance) AOMacro(this, id);
}

// An agent that does not load (another user's private agent) is left out.
void AODatabase::Agents(RVsValue* value)
{
    if (AODCheckForOpenDb())
        return;
    std::vector<NoteId> ids;
    CoreStatus status = DesignNotes(NOTE_CLASS_FILTER, ids);
    std::vector<AOmbra*> kept;
    for (NoteId id : ids) {
        AOMacro* agent = static_cast<AOMacro*>(AODFindOrCreateMacro(id));
        if (!agent)
            continue;
        // An agent loaded earlier has its assistant and skips AOMInit. A nonzero result means that
        // it did not load; the object is deleted and does not reach the array.
        if (!agent->assistant && agent->AOMInit()) {
            delete agent;
            continue;
        }
        kept.push_back(agent);
    }
    // An array holds at most 65535 objects here. With no agents at all, nothing is raised and the
    // value is left as it came.
    if (status || kept.size() > 0xFFFF || (!kept.empty() && !AOObjectArray(CLASS_AGENT, kept.data(), kept.size(), value)))
        AORaiseError(MSG_NO_AGENT_INFO, name);
}

void AODatabase::AODAddDocColl(AOmbra* collection)
{
    AOLinkAtHead(collections, collection);
}

void AODatabase::AODRemoveDocColl(AOmbra* collection)
{
    AOUnlink(collections, collection);
}

// A scan that fails has already raised its message and left the collection empty; that empty
// collection is still returned, not null.
void AODatabase::AllDocuments(RVsValue* result)
{
    SetObject(result, nullptr, CLASS_DOCCOLLECTION);
    if (AODCheckForOpenDb())
        return;
    AODocColl* collection = new (instance) AODocColl(this);
    if (collection)
        collection->AODCGetAllDocs();
    SetObject(result, collection, CLASS_DOCCOLLECTION);
}

// The caller owns the returned list and must free it, or hand it to StoreAcl. A return of 0 means
// that the error has been raised already.
MemHandle AODatabase::ReadAcl()
{
    if (AODCheckForOpenDb())
        return 0;
    MemHandle list = 0;
    if (CoreStatus status = QSFDbReadACL(handle, &list)) {
        if (AORaiseOmbraErr(status, name))
            AORaiseError(MSG_READ_ACL_FAILED, name);
        return 0;
    }
    return list;
}

// Takes over `list` and frees it in every case. `status` is the outcome of the caller's edit: if
// that failed, nothing is stored and the failure is reported here, so callers need no error path
// of their own.
void AODatabase::StoreAcl(MemHandle list, CoreStatus status, const char* entry)
{
    if (!status)
        status = QSFDbStoreACL(handle, list, 0, 0);
    OSMemFree(list);
    if (status) {
        if (AORaiseOmbraErr(status, entry))
            AORaiseError(MSG_ADD_ACL_FAILED, entry);
        return;
    }
    // A kept access-list object reads the stored list again, so that its next
    // Save does not write the old one back over this change.
    if (acl) {
        // The old list is freed and its handle zeroed before AOAOpen, so the object does not keep
        // a handle to freed memory whatever the reading gives.
        if (acl->list)
            OSMemFree(acl->list);
        acl->list = 0;
        acl->AOAOpen();
    }
}

void AODatabase::GrantAccess(const RVsValue* nameArg, const RVsValue* levelArg)
{
    ArgumentText user(instance, nameArg);
    if (user.empty()) {
        AORaiseError(MSG_NAME_REQUIRED);
        return;
    }
    // Negative levels are refused with those above manager: the core would store them as they come.
    int16_t level = IntegerArgument(levelArg);
    // The test is on the signed value: -1 is refused here, whereas the cast further down would
    // turn it into 65535.
    if (level < ACL_LEVEL_NOACCESS || level > ACL_LEVEL_MANAGER) {
        AORaiseError(MSG_INVALID_LEVEL);
        return;
    }
    MemHandle list = ReadAcl();
    if (!list)
        return;
    // Changes the level of an existing entry first. Any failure of that leads to an attempt to add
    // a new entry, and the status of the attempt replaces the first one, so only a failure of both
    // is reported.
    CoreStatus status = ACLUpdateEntry(list, user.get(), ACL_UPDATE_LEVEL, nullptr, (uint16_t)level, nullptr, 0);
    if (status)
        status = ACLAddEntry(list, user.get(), (uint16_t)level, nullptr, 0);
    StoreAcl(list, status, user.get());
}

void AODatabase::RevokeAccess(const RVsValue* nameArg)
{
    ArgumentText user(instance, nameArg);
    if (user.empty()) {
        AORaiseError(MSG_NAME_REQUIRED);
        return;
    }
    MemHandle list = ReadAcl();
    if (list)
        StoreAcl(list, ACLDeleteEntry(list, user.get()), user.get());
}

// The result starts as "no access" and stays so after an error, so a script that ignores the error
// sees the lowest level.
void AODatabase::QueryAccess(RVsValue* result, const RVsValue* nameArg)
{
    SetInteger(result, ACL_LEVEL_NOACCESS);
    ArgumentText user(instance, nameArg);
    if (user.empty()) {
        AORaiseError(MSG_NAME_REQUIRED);
        return;
    }
    MemHandle list = ReadAcl();
    if (!list)
        return;
    // The level of the name's names list: its own entry, else its groups' of the address book.
    uint16_t level = 0;
    MemHandle names = AODCreateUserGroupList(user.get());
    // If no names list could be built, the name is looked up alone, without its groups. Both
    // handles are released before the status is examined.
    CoreStatus status = names ? ACLLookupNamesAccess(list, names, &level) : ACLLookupAccess(list, user.get(), &level);
    if (names)
        OSMemFree(names);
    OSMemFree(list);
    if (status) {
        if (AORaiseOmbraErr(status, user.get()))
            AORaiseError(MSG_LOOKUP_ACL_FAILED, user.get());
        return;
    }
    SetInteger(result, (int16_t)level);
}

// Callback of ACLEnumEntries; `param` points to the handle of the text list that Managers built.
// Entries below or above manager level are skipped with 0 so that the enumeration goes on.
CoreStatus CORE_API AddManager(void* param, const char* entry, uint16_t level, const ACL_PRIVILEGES*, uint16_t)
{
    if (level != ACL_LEVEL_MANAGER)
        return 0;
    MemHandle names = *static_cast<MemHandle*>(param);
    // Size and entry count are read again on each call because the list grows between calls. Each
    // read takes its own lock, hence two unlocks, both made before ListAddEntry receives the
    // handle. Using the count as the position appends the entry at the end.
    uint16_t size = ListGetSize(OSLockObject(names), FALSE);
    uint16_t count = ListGetNumEntries(OSLockObject(names), FALSE);
    OSUnlockObject(names);
    OSUnlockObject(names);
    return ListAddEntry(names, FALSE, &size, count, entry, (uint16_t)std::strlen(entry));
}

// A closed database leaves the value untouched and raises nothing, as the handle is tested here
// before ReadAcl would complain.
void AODatabase::Managers(RVsValue* value)
{
    if (!handle)
        return;
    MemHandle list = ReadAcl();
    if (!list)
        return;
    MemHandle names = 0;
    uint16_t size = 0;
    CoreStatus status = ListAllocate(0, 0, FALSE, &names, nullptr, &size);
    if (!status)
        status = ACLEnumEntries(list, AddManager, &names);
    OSMemFree(list);
    // The access list is no longer needed and has been freed; `names` can still be 0 if
    // ListAllocate was the call that failed.
    if (status) {
        if (names)
            OSMemFree(names);
        if (AORaiseOmbraErr(status, name))
            AORaiseError(MSG_READ_ACL_FAILED, name);
        return;
    }
    AOTextListToArray(OSLockObject(names), value);
    OSUnlockObject(names);
    OSMemFree(names);
}

// An index exists only if the time of the last indexing can be read and is not zero in both words.
// A closed database counts as not indexed.
bool AODatabase::AODIsIndexed()
{
    TIMEDATE indexed{};
    return handle && FTGetLastIndexTime(handle, &indexed) == 0 && (indexed.word[0] || indexed.word[1]);
}

// Serves Search and UnprocessedSearch; the second passes the session's table of unprocessed notes
// as the restriction. A search that fails after the formula check still returns its collection,
// empty.
void AODatabase::Search(RVsValue* result, const RVsValue* formulaArg, const RVsValue* sinceArg,
                        const RVsValue* maximumArg, bool unprocessed)
{
    SetObject(result, nullptr, CLASS_DOCCOLLECTION);
    if (AODCheckForOpenDb())
        return;
    ArgumentText formula(instance, formulaArg);
    if (!formula.empty()) {
        // Refused before any collection is made.
        MemHandle compiled = 0;
        uint16_t length = 0, error = 0;
        CoreStatus status = QSFFormulaCompile(nullptr, 0, formula.get(), 0xFFFF, &compiled, &length, &error, nullptr,
                                              nullptr, nullptr, nullptr);
        // This compilation is only a test, so its result is dropped; AODCExecuteSearch compiles
        // the text again for the search itself.
        if (compiled)
            OSMemFree(compiled);
        if (status) {
            AORaiseError(MSG_INVALID_FORMULA, formula.get());
            return;
        }
    }
    TIMEDATE since;
    TimeConstant(TIMECONST_WILDCARD, &since);
    AOmbra* time = ObjectArgument(sinceArg);
    // The date counts only if the argument is a date object that has been set; anything else
    // leaves the wildcard time in `since`.
    if (time && time->classNo == CLASS_DATETIME && static_cast<AOTime*>(time)->set)
        since = static_cast<AOTime*>(time)->value;
    AODocColl* collection = new (instance) AODocColl(this);
    if (!collection)
        return;
    collection->AODCExecuteSearch(formula.get(), &since, unprocessed ? session->unprocessedTable : 0);
    // A maximum above 0 keeps that many documents, the first in note-id order.
    int32_t maximum = LongArgument(maximumArg);
    if (maximum > 0 && collection->idTable && collection->count > (uint32_t)maximum) {
        // Surplus ids are collected during the scan and deleted after it, so the table does not
        // change while it is being walked. With a maximum of 2 and ids 10, 20 and 30, only 30
        // reaches `kept` 3 and is dropped.
        std::vector<NoteId> beyond;
        uint32_t kept = 0;
        NoteId id = 0;
        for (BOOL more = IDScan(collection->idTable, TRUE, &id); more; more = IDScan(collection->idTable, FALSE, &id))
            if (++kept > (uint32_t)maximum)
                beyond.push_back(id);
        for (NoteId drop : beyond)
            IDDelete(collection->idTable, drop, nullptr);
        // Navigation bounds its walk by count, so it must be brought back in line with the
        // shortened table.
        collection->count = IDEntries(collection->idTable);
    }
    SetObject(result, collection, CLASS_DOCCOLLECTION);
}

// Requires an existing index and raises 4040 without one. A missing query text is passed as an
// empty string, and the collection is returned even if the search failed.
void AODatabase::FTSearch(RVsValue* result, const RVsValue* queryArg, const RVsValue* maximumArg, bool unprocessed)
{
    SetObject(result, nullptr, CLASS_DOCCOLLECTION);
    if (AODCheckForOpenDb())
        return;
    if (!AODIsIndexed()) {
        AORaiseError(MSG_NO_FT_INDEX, name);
        return;
    }
    ArgumentText query(instance, queryArg);
    AODocColl* collection = new (instance) AODocColl(this);
    if (!collection)
        return;
    collection->AODCExecuteFTSearch(query.get() ? query.get() : "", (uint16_t)IntegerArgument(maximumArg),
                                    unprocessed ? session->unprocessedTable : 0);
    SetObject(result, collection, CLASS_DOCCOLLECTION);
}

// A zero argument means "update only": a database without an index is then left alone, quietly.
// With a nonzero argument the index is made if it does not exist.
void AODatabase::UpdateFTIndex(const RVsValue* createArg)
{
    if (AODCheckForOpenDb())
        return;
    if (!AODIsLocalMachine()) {
        AORaiseError(MSG_FT_INDEX_NOT_LOCAL, name);
        return;
    }
    if (IntegerArgument(createArg) == 0 && !AODIsIndexed())
        return;
    if (CoreStatus status = FTIndex(handle, FT_INDEX_CREATE, nullptr, nullptr))
        if (AORaiseOmbraErr(status, name))
            AORaiseError(MSG_FT_INDEX_FAILED, name);
}

// Callback of DesignEnum2 in DesignNotes; `param` points to the table handle, and a failed insert
// is returned to the enumeration.
CoreStatus CORE_API AddDesignNote(void* param, DatabaseHandle, NoteId id, uint16_t)
{
    return IDInsert(*static_cast<MemHandle*>(param), id, nullptr);
}

// Collects the ids in a table first and copies them out afterwards, so they arrive in the table's
// scan order. After an error `ids` is left as it was, and the table is destroyed on both paths.
CoreStatus AODatabase::DesignNotes(uint16_t noteClass, std::vector<NoteId>& ids)
{
    MemHandle table = 0;
    CoreStatus status = IDCreateTable(4, &table);
    if (!status)
        status = DesignEnum2(handle, 0, noteClass, 1, AddDesignNote, &table);
    NoteId id = 0;
    for (BOOL more = status ? FALSE : IDScan(table, TRUE, &id); more; more = IDScan(table, FALSE, &id))
        ids.push_back(id);
    if (table)
        IDDestroyTable(table);
    return status;
}

// Views are looked up by id alone, so objects already made for a view are used again. An empty
// list leaves the value as it came and raises nothing; more than 65535 views count as a failure.
void AODatabase::Views(RVsValue* value)
{
    if (AODCheckForOpenDb())
        return;
    std::vector<NoteId> ids;
    CoreStatus status = DesignNotes(NOTE_CLASS_VIEW, ids);
    std::vector<AOmbra*> views;
    for (NoteId id : ids)
        if (AOmbra* view = AODFindOrCreateView(nullptr, id))
            views.push_back(view);
    if (status || views.size() > 0xFFFF ||
        (!views.empty() && !AOObjectArray(CLASS_VIEW, views.data(), views.size(), value)))
        AORaiseError(MSG_NO_VIEW_INFO, name);
}

void AODatabase::AODAddView(AOmbra* view)
{
    AOLinkAtHead(views, view);
}

// Documents remember the view they came from; those pointers are cleared here, as they would
// otherwise refer to a view that has left the list.
void AODatabase::AODRemoveView(AOmbra* view)
{
    AOUnlink(views, view);
    for (ListNode* node = documents; node; node = node->next) {
        AONote* document = static_cast<AONote*>(node);
        if (document->parentView == view)
            document->parentView = nullptr;
    }
}

// Looks for a view with the same id, or one that has no id yet but the same name in any letter
// case. The second kind takes over `id`, so the next lookup by id finds it. A null name switches
// the name match off.
AOmbra* AODatabase::AODFindOrCreateView(const char* viewName, NoteId id)
{
    for (ListNode* node = views; node; node = node->next) {
        AOView* view = static_cast<AOView*>(node);
        if (id && view->viewId == id)
            return view;
        if (!view->viewId && viewName && view->name &&
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, view->name, -1, viewName, -1) == CSTR_EQUAL) {
            view->viewId = id;
            return view;
        }
    }
    return new (instance) AOView(this, viewName, id);
}

// An empty name or a view that does not exist gives a null object without a message; a closed
// database does raise one.
void AODatabase::GetView(RVsValue* result, const RVsValue* nameArg)
{
    SetObject(result, nullptr, CLASS_VIEW);
    ArgumentText viewName(instance, nameArg);
    if (viewName.empty() || AODCheckForOpenDb())
        return;
    NoteId id = 0;
    if (DesignLookupNameBE(handle, NOTE_CLASS_VIEW, 0, viewName.get(), 0xFFFF, 4, &id, nullptr) == 0)
        SetObject(result, AODFindOrCreateView(viewName.get(), id), CLASS_VIEW);
}

void AODatabase::GetDocumentByID(RVsValue* result, const RVsValue* idArg)
{
    ArgumentText text(instance, idArg);
    SetObject(result, nullptr, CLASS_DOCUMENT);
    if (text.empty()) {
        AORaiseError(MSG_INVALID_UNID, "");
        return;
    }
    // Exactly one to eight hexadecimal digits: a partly read text would open another note.
    size_t length = std::strlen(text.get());
    if (length > 8 || std::strspn(text.get(), "0123456789abcdefABCDEF") != length) {
        AORaiseError(MSG_INVALID_UNID, text.get());
        return;
    }
    if (AODCheckForOpenDb())
        return;
    // The text is read as hexadecimal without a prefix: "8FA" gives 0x8FA, which is 2298. The text
    // "0" passes the digit check, but id 0 never leads to a new object, so the result is null.
    NoteId id = (NoteId)std::strtoul(text.get(), nullptr, 16);
    AOmbra* found = AODSearchNoteByID(id);
    if (!found && id) {
        AONote* document = new (instance) AONote(this, id);
        // Nothing has confirmed that this id exists, so the note is opened at once; a nonzero
        // result deletes the new object and gives the script a null document.
        if (document && document->AONOpenNote(false)) {
            delete document;
            document = nullptr;
        }
        found = document;
    }
    SetObject(result, found, CLASS_DOCUMENT);
}

// The text is checked before the database, so a malformed id raises 4091 even when the database is
// closed.
void AODatabase::GetDocumentByUNID(RVsValue* result, const RVsValue* unidArg)
{
    ArgumentText text(instance, unidArg);
    SetObject(result, nullptr, CLASS_DOCUMENT);
    const char* digits = text.get() ? text.get() : "";
    if (std::strlen(digits) != 32 || std::strspn(digits, "0123456789abcdefABCDEF") != 32) {
        AORaiseError(MSG_INVALID_UNID, digits);
        return;
    }
    // Four groups of eight hexadecimal digits: the four words in memory order.
    uint32_t words[4];
    // Group i starts at character 8 * i, so the third group covers characters 16 to 23. Each is
    // copied out and terminated because strtoul would otherwise read on into the following digits.
    for (int i = 0; i < 4; i++) {
        char group[9];
        std::memcpy(group, digits + 8 * i, 8);
        group[8] = 0;
        char* end;
        words[i] = (uint32_t)std::strtoul(group, &end, 16);
        if (*end) {
            AORaiseError(MSG_INVALID_UNID, digits);
            return;
        }
    }
    if (AODCheckForOpenDb())
        return;
    UNIVERSALNOTEID unid;
    // Copies the words byte for byte, so the structure may not be larger than the 16 bytes that
    // the four words hold.
    std::memcpy(&unid, words, sizeof unid);
    NoteId id = 0;
    if (CoreStatus status = QSFDbGetNoteInfoByUNID(handle, &unid, &id, nullptr, nullptr)) {
        if (AORaiseOmbraErr(status, digits))
            AORaiseError(MSG_INVALID_UNID, digits);
        return;
    }
    AOmbra* found = AODSearchNoteByID(id);
    // Unlike GetDocumentByID, the note is not opened here: the core has just found it by its
    // universal id.
    SetObject(result, found ? found : new (instance) AONote(this, id), CLASS_DOCUMENT);
}

// Returns nonzero after raising the message itself, so callers only have to return.
uint16_t AODatabase::AODCheckForOpenDb()
{
    if (handle)
        return 0;
    AORaiseError(MSG_DB_NOT_OPEN, name);
    return MSG_DB_NOT_OPEN;
}

// The directory entry is asked first, which lets a database found by a directory search show its
// title without being opened. Otherwise the information block is read from the open file.
void AODatabase::GetInfoField(RVsValue* value, uint16_t field)
{
    char info[DBINFO_SIZE];
    if (EntryValue("$Info", info, sizeof info)) {
        char text[DBINFO_SIZE];
        QSFDbInfoParse(info, field, text, sizeof text);
        SetString(instance, value, text);
        return;
    }
    if (AODCheckForOpenDb())
        return;
    if (CoreStatus status = QSFDbInfoGet(handle, info)) {
        AORaiseOmbraErr(status, name);
        return;
    }
    char text[DBINFO_SIZE];
    QSFDbInfoParse(info, field, text, sizeof text);
    SetString(instance, value, text);
}

// The whole information block is read, one field is changed and the block is written back, so the
// other fields keep their values. A failed read skips the write. A missing text clears the field.
void AODatabase::SetInfoField(const RVsValue* value, uint16_t field)
{
    if (AODCheckForOpenDb())
        return;
    ArgumentText text(instance, value);
    char info[DBINFO_SIZE];
    CoreStatus status = QSFDbInfoGet(handle, info);
    if (!status) {
        QSFDbInfoModify(info, field, text.get() ? text.get() : "");
        status = QSFDbInfoSet(handle, info);
    }
    if (status)
        AORaiseOmbraErr(status, name);
}

// Without a file name the current location is opened again; with one, the object moves to the new
// location first. The old handle is closed before the location changes, so handle and path do not
// refer to different files.
void AODatabase::Open(RVsValue* result, const RVsValue* serverArg, const RVsValue* fileArg)
{
    ArgumentText serverText(instance, serverArg);
    ArgumentText fileText(instance, fileArg);
    if (!fileText.empty()) {
        CloseHandle();
        SetLocation(serverText.get(), fileText.get());
    }
    OpenPath();
    SetBoolean(result, handle != 0);
}

// Without a file argument the file is created at the object's own path. Creating on a server is
// refused before the arguments are looked at.
void AODatabase::Create(const RVsValue* serverArg, const RVsValue* fileArg, const RVsValue* openArg)
{
    if (session->onServer) {
        AORaiseError(MSG_SERVER_NO_CREATE);
        return;
    }
    ArgumentText serverText(instance, serverArg);
    ArgumentText fileText(instance, fileArg);
    char target[256];
    if (fileText.empty()) {
        if (!path) {
            AORaiseError(MSG_DB_CREATE_FAILED, "");
            return;
        }
        // strncpy adds no terminator when the path fills the 255 bytes it may use, so the last
        // byte is set by hand.
        std::strncpy(target, path, sizeof target - 1);
        target[sizeof target - 1] = 0;
    } else if (OSPathNetConstruct(nullptr, serverText.empty() ? nullptr : serverText.get(), fileText.get(),
                                  target)) {
        AORaiseError(MSG_DB_CREATE_FAILED, fileText.get());
        return;
    }
    if (CoreStatus status = QSFDbCreate(target, kDatabaseClass, FALSE)) {
        if (AORaiseOmbraErr(status, target))
            AORaiseError(MSG_DB_CREATE_FAILED, target);
        return;
    }
    const RVsValue* open = Deref(openArg);
    if (!open || Omitted(open) || open->v.i == 0)
        return;
    // Besides closing the old file, this puts owned at 1, so the handle stored at the end will be
    // closed by this object.
    CloseHandle();
    DatabaseHandle opened = 0;
    if (CoreStatus status = QSFDbOpen(target, &opened)) {
        if (AORaiseOmbraErr(status, target))
            AORaiseError(MSG_DB_OPEN_FAILED, target);
        return;
    }
    handle = opened;
}

// Works like Open, but hands the date to the core, which decides whether the file is opened.
// Without a set date object `since` is null and this is an ordinary open.
void AODatabase::OpenIfModified(RVsValue* result, const RVsValue* serverArg, const RVsValue* fileArg,
                                const RVsValue* sinceArg)
{
    ArgumentText serverText(instance, serverArg);
    ArgumentText fileText(instance, fileArg);
    if (!fileText.empty()) {
        CloseHandle();
        SetLocation(serverText.get(), fileText.get());
    }
    AOmbra* time = ObjectArgument(sinceArg);
    const TIMEDATE* since = time && time->classNo == CLASS_DATETIME && static_cast<AOTime*>(time)->set
                                ? &static_cast<AOTime*>(time)->value
                                : nullptr;
    OpenPath(since);
    // The answer is an integer, with -1 as the Basic value for true.
    SetInteger(result, handle ? -1 : 0);
}

void AODatabase::OpenMail()
{
    if (CoreStatus status = AODOpenMail())
        AORaiseCore(status, MSG_DB_OPEN_FAILED, name, name ? name : "");
}

// Finds the user's mail file, moves this object to it and opens it. Nothing is raised for a failed
// lookup; the status goes back to the caller. On a server `server` stays empty, so the location
// counts as local.
CoreStatus AODatabase::AODOpenMail()
{
    char server[256] = "", file[256] = "";
    CoreStatus status = 0;
    if (session->onServer) {
        // A server opens the user's mail file of the address book, on this machine.
        MemHandle value = 0;
        status = NAMELookup(nullptr, 0, "$Users", session->UserName() ? session->UserName() : "", "MailFile", &value);
        if (!status) {
            const uint8_t* bytes = static_cast<const uint8_t*>(OSLockObject(value));
            uint32_t length = 0;
            OSMemGetSize(value, &length);
            uint16_t type = 0;
            // The value starts with a two-byte type. A 16-byte text value thus holds 14
            // characters; of a text list, the first entry is used. A value too short for a type
            // keeps type 0 and gives no text.
            if (length >= 2)
                std::memcpy(&type, bytes, 2);
            const char* text = nullptr;
            uint16_t textLength = 0;
            if (type == OMBRA_TYPE_TEXT) {
                text = reinterpret_cast<const char*>(bytes + 2);
                textLength = (uint16_t)(length - 2);
            } else if (type == OMBRA_TYPE_TEXT_LIST) {
                ListGetText(bytes + 2, FALSE, 0, &text, &textLength);
            }
            // The text has no terminator, so one is added, which needs a free byte in the buffer.
            // A name of 256 characters or more is ignored, leaves `file` empty and ends as
            // CORE_ERR_NO_FILE.
            if (text && textLength < sizeof file) {
                std::memcpy(file, text, textLength);
                file[textLength] = 0;
            }
            OSUnlockObject(value);
            OSMemFree(value);
        }
    } else {
        char location[256] = "";
        status = LocGetInfo(LOC_MAILFILE, location);
        if (!status)
            status = OSPathNetParse(location, nullptr, server, file);
    }
    if (!status && !file[0])
        status = CORE_ERR_NO_FILE;
    if (status)
        return status;
    // Reached only with a usable file name, so a failed lookup leaves the database that is
    // currently open as it is.
    CloseHandle();
    SetLocation(server, file);
    return OpenPath() ? 0 : openStatus;
}

// The path a new database of `serverText`/`fileText` gets; false (raised) when none.
bool AODatabase::TargetPath(const ArgumentText& serverText, const ArgumentText& fileText, char* target)
{
    if (session->onServer) {
        AORaiseError(MSG_SERVER_NO_CREATE);
        return false;
    }
    if (fileText.empty() ||
        OSPathNetConstruct(nullptr, serverText.empty() ? nullptr : serverText.get(), fileText.get(), target)) {
        AORaiseError(MSG_DB_CREATE_FAILED, fileText.get() ? fileText.get() : "");
        return false;
    }
    // The file is really created here, not just named. Once this function has returned true, the
    // new database exists on disk whatever the later steps do.
    if (CoreStatus status = QSFDbCreate(target, kDatabaseClass, FALSE)) {
        if (AORaiseOmbraErr(status, target))
            AORaiseError(MSG_DB_CREATE_FAILED, target);
        return false;
    }
    return true;
}

// Makes a copy, a replica or a database from a template in fixed steps: create the file, open it,
// share the replica information if wanted, then copy notes, access list and database information.
// A step that fails is reported, and the later ones are skipped except where noted; the new
// database is returned as far as it got.
void AODatabase::CreateFrom(RVsValue* result, const RVsValue* serverArg, const RVsValue* fileArg, CreateKind how,
                            const RVsValue* inheritArg)
{
    SetObject(result, nullptr, CLASS_DATABASE);
    if (AODCheckForOpenDb())
        return;
    ArgumentText serverText(instance, serverArg);
    ArgumentText fileText(instance, fileArg);
    char target[256];
    if (!TargetPath(serverText, fileText, target))
        return;
    AODatabase* made = session->AOSNewDatabase(serverText.empty() ? nullptr : serverText.get(), fileText.get(), false);
    if (!made)
        return;
    // Without a handle none of the copying can be done, so the object is deleted and the result
    // stays null.
    if (!made->handle) {
        AORaiseError(MSG_DB_OPEN_FAILED, target);
        delete made;
        return;
    }
    CoreStatus status = 0;
    // Only a replica takes over the replica information, which makes the two files replicas of
    // each other; this happens before the notes are copied.
    if (how == CREATE_REPLICA) {
        DBREPLICAINFO replica{};
        status = QSFDbReplicaInfoGet(handle, &replica);
        if (!status)
            status = QSFDbReplicaInfoSet(made->handle, &replica);
    }
    TIMEDATE since;
    TimeConstant(TIMECONST_WILDCARD, &since);
    // The class mask decides what is copied: a replica receives the documents too, the other two
    // kinds only the rest.
    if (!status)
        status = QSFDbCopy(handle, made->handle, &since, how == CREATE_REPLICA ? kReplicaClasses : kDesignClasses);
    if (status) {
        if (AORaiseOmbraErr(status, target))
            AORaiseError(MSG_NOTE_COPY_FAILED, path, target);
        SetObject(result, made, CLASS_DATABASE);
        return;
    }
    // A replica shares the access list and information too (the core keeps them outside the notes).
    status = how != CREATE_FROM_TEMPLATE
                 ? QSFDbCopyACL(handle, made->handle)
                 : QSFDbCopyTemplateACL(handle, made->handle, session->UserName(), kTemplateDefaultLevel);
    // The access list was copied as it is for a copy or a replica; for a template, the template
    // variant also received the user name and a default level of 3.
    if (status) {
        if (AORaiseOmbraErr(status, target))
            AORaiseError(MSG_ACL_COPY_FAILED, target);
        SetObject(result, made, CLASS_DATABASE);
        return;
    }
    char info[DBINFO_SIZE], madeInfo[DBINFO_SIZE], text[DBINFO_SIZE] = "";
    status = QSFDbInfoGet(handle, info);
    // A replica skips this block and writes the source's information unchanged. For the other
    // kinds only the title is carried over into the new file's own information.
    if (!status && how != CREATE_REPLICA && !(status = QSFDbInfoGet(made->handle, madeInfo))) {
        QSFDbInfoParse(info, INFOPARSE_TITLE, text, sizeof text);
        QSFDbInfoModify(madeInfo, INFOPARSE_TITLE, text);
        // `text` still holds the title; without this reset it would be written as the design
        // class. It is filled again only for a template whose inherit argument is nonzero, so
        // otherwise the new design class is blank.
        text[0] = 0;
        if (how == CREATE_FROM_TEMPLATE && IntegerArgument(inheritArg))
            QSFDbInfoParse(info, INFOPARSE_CLASS, text, sizeof text);
        QSFDbInfoModify(madeInfo, INFOPARSE_DESIGN_CLASS, text);
        // Both kinds of information are now in `info`, so the single write below serves replicas
        // and the others alike.
        std::memcpy(info, madeInfo, sizeof info);
    }
    if (!status)
        status = QSFDbInfoSet(made->handle, info);
    if (status)
        AORaiseOmbraErr(status, target);
    SetObject(result, made, CLASS_DATABASE);
}

// Works on the path, not on the handle, so it does not ask for an open database. An empty server
// name is passed as null. The result is true only if the call succeeded and its statistics count
// no errors.
void AODatabase::Replicate(RVsValue* result, const RVsValue* serverArg)
{
    SetBoolean(result, false);
    if (!AODIsLocalMachine()) {
        AORaiseError(MSG_REPLICATE_NOT_LOCAL, path);
        return;
    }
    ArgumentText serverText(instance, serverArg);
    REPLSERVSTATS stats;
    std::memset(&stats, 0, sizeof stats);
    if (CoreStatus status = ReplicateWithServer(0, serverText.empty() ? nullptr : serverText.get(), kReplicateOptions, 1,
                                                path, nullptr, &stats)) {
        if (AORaiseOmbraErr(status, path))
            AORaiseError(MSG_REPLICATION_FAILED, path);
        return;
    }
    SetBoolean(result, stats.errors == 0);
}

// The file must be closed while it is compacted, so an open database is closed and opened again
// afterwards; one that was closed stays closed.
void AODatabase::Compact(RVsValue* result)
{
    SetLong(result, 0);
    if (!AODIsLocalMachine()) {
        AORaiseError(MSG_COMPACT_NOT_LOCAL, path);
        return;
    }
    // CloseHandle would only forget a borrowed handle, and the file would still be open during the
    // compaction.
    if (!owned && handle) {
        AORaiseError(MSG_COMPACT_NOT_OWNED);
        return;
    }
    bool wasOpen = handle != 0;
    CloseHandle();
    COMPACTSTATS stats = {};
    CoreStatus status = path ? QSFDbCompact(path, 0, &stats) : (CoreStatus)CORE_ERR_NO_FILE;
    // The file is opened again before the status is examined, so a failed compaction also tries to
    // give the caller back an open database.
    if (wasOpen)
        OpenPath();
    if (status) {
        if (AORaiseOmbraErr(status, path))
            AORaiseError(MSG_COMPACT_FAILED, path ? path : "");
        return;
    }
    // The space gained: 1000000 bytes before and 800000 after give 200000.
    SetLong(result, (int32_t)(stats.sizeBefore - stats.sizeAfter));
}

// Except on a server, where the call is refused, this object is gone on return; the dispatcher
// therefore returns at once without touching it. The handle is closed first so that this object
// does not hold the file while it is being deleted.
void AODatabase::Remove()
{
    if (session->onServer) {
        AORaiseError(MSG_SERVER_NO_CREATE);
        return;
    }
    CloseHandle();
    if (path) {
        if (CoreStatus status = QSFDbDelete(path))
            if (AORaiseOmbraErr(status, path))
                AORaiseError(MSG_DB_NOT_DELETED, name);
    }
    delete this;  // in every case, deleted file or not
}

// Raises the error anew on each refused call and returns true, so the three dispatchers can leave
// without doing anything.
bool AODatabase::RefuseInvalid()
{
    if (invalid)
        AORaiseError(MSG_INVALID_DATABASE, name);
    return invalid != 0;
}

// The children go first, while this object's lists, session and handle are still there: a
// collection, for one, unlinks itself from its database in its destructor.
AODatabase::~AODatabase()
{
    CloseChildren();
    session->AOSRemoveDbFromList(this);
    CloseHandle();
    RVBEFree(server);
    RVBEFree(path);
}

// Handlers that find nothing to report may leave the value as it came. Properties kept in the
// directory entry are read from there first and from the open file only if the entry lacks them.
void AODatabase::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    if (RefuseInvalid())
        return;
    RVsValue* value = prop->value;
    switch (prop->memberId) {
    case DB_TITLE:
        GetInfoField(value, INFOPARSE_TITLE);
        break;
    case DB_CATEGORIES:
        GetInfoField(value, INFOPARSE_CATEGORIES);
        break;
    case DB_TEMPLATENAME:
        GetInfoField(value, INFOPARSE_CLASS);
        break;
    case DB_DESIGNTEMPLATENAME:
        GetInfoField(value, INFOPARSE_DESIGN_CLASS);
        break;
    // Always 16 hexadecimal digits: the words 0x1A and 0x2B give "0000001a0000002b". With neither
    // an entry nor a handle the result is all zeros, not an error.
    case DB_REPLICAID: {
        DBREPLICAINFO replica{};
        if (dirEntry)
            replica.ID = reinterpret_cast<const DIRSEARCH_MATCH*>(dirEntry)->replicaId;
        else if (handle)
            QSFDbReplicaInfoGet(handle, &replica);
        char text[20];
        std::snprintf(text, sizeof text, "%08lx%08lx", (unsigned long)replica.ID.word[0],
                      (unsigned long)replica.ID.word[1]);
        SetString(instance, value, text);
        break;
    }
    case DB_CREATED: {
        if (AODCheckForOpenDb())
            break;
        // The creation date is derived from the database id, which is itself a time value.
        TIMEDATE id;
        double date;
        if (CoreStatus status = QSFDbIDGet(handle, &id)) {
            AORaiseOmbraErr(status, name);
            break;
        }
        AOConvertOmbraDate(&id, 1, &date);
        SetDate(value, date);
        break;
    }
    case DB_ISFTINDEXED:
        if (handle)
            SetBoolean(value, AODIsIndexed());
        break;
    case DB_LASTINDEXED: {
        if (!handle)
            break;
        TIMEDATE indexed{};
        FTGetLastIndexTime(handle, &indexed);
        // A database that was never indexed reports date 0; the conversion is made only for a time
        // that is not zero.
        double date = 0;
        if (indexed.word[0] || indexed.word[1])
            AOConvertOmbraDate(&indexed, 1, &date);
        SetDate(value, date);
        break;
    }
    case DB_LASTMODIFIED: {
        TIMEDATE modified{};
        char text[80];
        // The entry holds the time as text. If it is missing or cannot be converted, the open file
        // is asked; if that fails too, the value is left alone without a message.
        bool fromEntry = EntryValue("$Modified", text, sizeof text) &&
                         ConvertTextToTIMEDATE(nullptr, nullptr, text, 0xFFFF, &modified) == 0;
        if (fromEntry || (handle && QSFDbModifiedTime(handle, &modified, nullptr) == 0)) {
            double date;
            AOConvertOmbraDate(&modified, 1, &date);
            SetDate(value, date);
        }
        break;
    }
    case DB_VIEWS:
        Views(value);
        break;
    case DB_AGENTS:
        Agents(value);
        break;
    case DB_MANAGERS:
        Managers(value);
        break;
    case DB_CURRENTACCESSLEVEL: {
        uint16_t level = 0;
        if (AODCheckForOpenDb())
            break;
        if (CoreStatus status = QSFDbAccessGet(handle, &level)) {
            AORaiseOmbraErr(status, name);
            break;
        }
        SetInteger(value, (int16_t)level);
        break;
    }
    case DB_UNPROCESSEDDOCUMENTS: {
        SetObject(value, nullptr, CLASS_DOCCOLLECTION);
        // The session's table holds note ids, which mean something only within the database the
        // agent runs on, so any other database is refused.
        if (session->currentDatabase != this) {
            AORaiseError(MSG_NOT_AGENT_DATABASE, name);
            break;
        }
        AODocColl* collection = new (instance) AODocColl(this);
        // The collection gets its own copy of the table, so nothing done to the collection changes
        // the session's list.
        if (collection)
            collection->AODCSetIDTable(session->unprocessedTable);
        SetObject(value, collection, CLASS_DOCCOLLECTION);
        break;
    }
    case DB_SIZE: {
        char length[40];
        // The entry gives the length as text. Both sources are returned as a double, which also
        // holds sizes above the range of a 32-bit signed integer.
        if (EntryValue("$Length", length, sizeof length)) {
            SetDouble(value, std::strtod(length, nullptr));
            break;
        }
        uint32_t size = 0;
        CoreStatus status = handle ? QSFDbFileSize(handle, &size) : (CoreStatus)CORE_ERR_BAD_DBHANDLE;
        if (status) {
            if (AORaiseOmbraErr(status, name))
                AORaiseError(MSG_NO_SUMMARY);
            break;
        }
        SetDouble(value, size);
        break;
    }
    case DB_FILENAME:
        SetString(instance, value, name);
        break;
    case DB_FILEPATH:
        SetString(instance, value, path);
        break;
    case DB_SERVER:
        SetString(instance, value, server);
        break;
    case DB_ISOPEN:
        SetBoolean(value, handle != 0);
        break;
    case DB_PARENT:
        SetObject(value, session, CLASS_SESSION);
        break;
    case DB_ALLDOCUMENTS:
        AllDocuments(value);
        break;
    case DB_ACL:
        // The list is read once and kept until the database closes.
        if (!acl) {
            acl = new (instance) AOAcl(this);
            // An access list that cannot be opened is not kept, so the next request tries again;
            // the script gets a null object.
            if (acl && !acl->AOAOpen()) {
                delete acl;
                acl = nullptr;
            }
        }
        SetObject(value, acl, CLASS_ACL);
        break;
    case DB_ISPUBLICADDRESSBOOK:
    case DB_ISPRIVATEADDRESSBOOK:
        // An address book is public if it has a server name or the program runs on a server, and
        // private otherwise, so the two properties are opposites. For other databases neither sets
        // the value.
        if (addressBook) {
            bool isPublic = session->onServer || server;
            SetBoolean(value, prop->memberId == DB_ISPUBLICADDRESSBOOK ? isPublic : !isPublic);
        }
        break;
    default:
        AOmbra::AOGetProp(nullptr, prop);
        break;
    }
}

void AODatabase::AOSetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    if (RefuseInvalid())
        return;
    switch (prop->memberId) {
    case DB_TITLE:
        SetInfoField(prop->value, INFOPARSE_TITLE);
        break;
    case DB_CATEGORIES:
        SetInfoField(prop->value, INFOPARSE_CATEGORIES);
        break;
    default:
        break;  // the other properties cannot be set
    }
}

// For methods with a result, values[0] receives it and the arguments start at values[1]. Create,
// UpdateFTIndex, GrantAccess and RevokeAccess give none, so their arguments start at values[0]. An
// invalid database returns 0, the error having been raised already.
uint16_t AODatabase::AODispatchMethod(tag_AdtMsgMethod* method)
{
    if (RefuseInvalid())
        return 0;
    RVsValue* values = method->values;
    switch (method->memberId) {
    case DB_NEW:
        return 0;
    case DB_OPEN:
        Open(&values[0], &values[1], &values[2]);
        return 0;
    case DB_CLOSE:
        // Documents, views, agents and collections are deleted before the handle is closed. The
        // object itself remains and can be opened again.
        CloseChildren();
        CloseHandle();
        return 0;
    case DB_GETVIEW:
        GetView(&values[0], &values[1]);
        return 0;
    case DB_GETDOCUMENTBYID:
        GetDocumentByID(&values[0], &values[1]);
        return 0;
    case DB_GETDOCUMENTBYUNID:
        GetDocumentByUNID(&values[0], &values[1]);
        return 0;
    case DB_CREATE:
        Create(&values[0], &values[1], &values[2]);
        return 0;
    case DB_REMOVE:
        // The object may have been deleted when this returns, so no member may be used after it.
        Remove();
        return 0;
    case DB_SEARCH:
    case DB_UNPROCESSEDSEARCH:
        Search(&values[0], &values[1], &values[2], &values[3], method->memberId == DB_UNPROCESSEDSEARCH);
        return 0;
    case DB_FTSEARCH:
    case DB_UNPROCESSEDFTSEARCH:
        FTSearch(&values[0], &values[1], &values[2], method->memberId == DB_UNPROCESSEDFTSEARCH);
        return 0;
    case DB_UPDATEFTINDEX:
        UpdateFTIndex(&values[0]);
        return 0;
    case DB_GRANTACCESS:
        GrantAccess(&values[0], &values[1]);
        return 0;
    case DB_REVOKEACCESS:
        RevokeAccess(&values[0]);
        return 0;
    case DB_QUERYACCESS:
        QueryAccess(&values[0], &values[1]);
        return 0;
    case DB_OPENIFMODIFIED:
        OpenIfModified(&values[0], &values[1], &values[2], &values[3]);
        return 0;
    case DB_OPENMAIL:
        OpenMail();
        return 0;
    case DB_CREATECOPY:
        CreateFrom(&values[0], &values[1], &values[2], CREATE_COPY, nullptr);
        return 0;
    case DB_CREATEFROMTEMPLATE:
        CreateFrom(&values[0], &values[1], &values[2], CREATE_FROM_TEMPLATE, &values[3]);
        return 0;
    case DB_CREATEREPLICA:
        CreateFrom(&values[0], &values[1], &values[2], CREATE_REPLICA, nullptr);
        return 0;
    case DB_REPLICATE:
        Replicate(&values[0], &values[1]);
        return 0;
    case DB_COMPACT:
        Compact(&values[0]);
        return 0;
    default:
        return RVSTATUS_NO_MEMBER;
    }
}

}  // namespace objext
