// The database-directory object: the core's directory search walked one
// result block at a time.
#include "dbdirectory.h"

#include "database.h"
#include "errors.h"
#include "pool.h"
#include "session.h"
#include "values.h"

#include <cstring>

namespace objext {

namespace {

enum : uint32_t { SRV_NAME = 1240, SRV_NEWSRV = 1242, SRV_GETNEXTDATABASE = 1243, SRV_GETFIRSTDATABASE = 1244 };

enum : uint16_t {
    MSG_NO_DIRECTORY = 4072,
    MSG_SEARCH_FAILED = 4195,
    MSG_UNKNOWN_FILE_TYPE = 4196,
    MSG_FIRST_BEFORE_NEXT = 4197
};

// The directory's constants and the search kinds they stand for.
struct KindOf {
    // The script constant, as passed to GetFirstDatabase.
    int16_t constant;
    uint16_t kind;
};
const KindOf kKinds[] = {{1245, DIRSEARCH_REPLICA_CANDIDATE},
                         {1246, DIRSEARCH_TEMPLATE_CANDIDATE},
                         {1247, DIRSEARCH_DATABASE},
                         {1248, DIRSEARCH_TEMPLATE}};

// Size of the head before a block's first entry. Within it, the word at offset 12 counts the
// entries and the word at 14 holds the search status.
const size_t kBlockHead = 18;

uint16_t Word(const uint8_t* p)
{
    // Copied bytewise, so the address needs no alignment.
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

}  // namespace

AOServer::AOServer(AOSession* owner, const char* server)
    : AOmbra(server, owner->instance, CLASS_DBDIRECTORY), session(owner)
{
    session->AOSAddObjToList(this);
}

AOServer::~AOServer()
{
    AOSVClose();
    session->AOSRemoveObjFromList(this);
}

// Also the cleanup for a search that failed halfway, hence the test of each handle. The search is
// stopped first because it fills the queue, and the directory it reads is closed last. Kind 0
// makes GetNextDatabase ask for a new first call.
void AOServer::AOSVClose()
{
    if (search)
        QSFSearchStop(search);
    search = 0;
    FreeBlock();
    if (queue) {
        MemHandle left;
        // Blocks still waiting belong to the reader and would leak if only the queue were deleted.
        while (QueueGet(queue, &left) == 0)
            OSMemFree(left);
        QueueDelete(queue);
    }
    queue = 0;
    if (directory)
        QSFDbClose(directory);
    directory = 0;
    kind = 0;
    counter = 0;
}

bool AOServer::AOSVInitSearch(uint16_t searchKind)
{
    AOSVClose();
    char path[256];
    // A server gives a network path with an empty file name; without one the local data directory
    // is searched.
    if (name) {
        OSPathNetConstruct(nullptr, name, "", path);
    } else {
        uint16_t length = OSGetDataDirectory(path, sizeof path);
        // Ends the path at the returned length, or at the last byte, index 255, if that length
        // does not fit.
        path[length < sizeof path ? length : sizeof path - 1] = 0;
    }
    if (QSFDbOpen(path, &directory)) {
        // Cleared so that a later AOSVClose does not close a handle that was never opened.
        directory = 0;
        AORaiseError(MSG_NO_DIRECTORY, path);
        return false;
    }
    TIMEDATE since;
    // The wildcard date sets no time limit, so old databases are listed too.
    TimeConstant(TIMECONST_WILDCARD, &since);
    CoreStatus status = QueueCreate(&queue);
    if (!status)
        status = QSFSearchStart(directory, 0, queue, 0x10006, (uint16_t)(searchKind | DIRSEARCH_FILETYPE_FLAG), 8192,
                                &since, &search);
    if (status) {
        AOSVClose();
        if (AORaiseOmbraErr(status, name))
            AORaiseError(MSG_SEARCH_FAILED, name ? name : "");
        return false;
    }
    // Set only once the search runs, since GetNextDatabase takes a nonzero kind as proof of that.
    kind = searchKind;
    return true;
}

void AOServer::FreeBlock()
{
    if (block) {
        // `blockAddress` and `entry` point into the locked block, so they are cleared together
        // with it.
        OSUnlockObject(block);
        OSMemFree(block);
    }
    block = 0;
    blockAddress = nullptr;
    entry = nullptr;
    counter = 0;
}

bool AOServer::NextBlock()
{
    FreeBlock();
    if (CoreStatus status = QueueGet(queue, &block)) {
        block = 0;
        if (AORaiseOmbraErr(status, name))
            AORaiseError(MSG_SEARCH_FAILED, name ? name : "");
        return false;
    }
    blockAddress = static_cast<uint8_t*>(OSLockObject(block));
    return true;
}

void AOServer::DatabaseForEntry(RVsValue* result)
{
    // An entry is a match record with its summary directly behind it; the database object is
    // handed both as one piece.
    size_t size = sizeof(DIRSEARCH_MATCH) + reinterpret_cast<const DIRSEARCH_MATCH*>(entry)->summaryLength;
    AODatabase* db = new (instance) AODatabase(session, name, entry, size, kind);
    SetObject(result, db, CLASS_DATABASE);
}

void AOServer::GetFirstDatabase(RVsValue* result, const RVsValue* kindArg)
{
    // Nothing is the answer unless an entry is found, so the early returns need not set it.
    SetObject(result, nullptr, CLASS_DATABASE);
    int16_t constant = IntegerArgument(kindArg);
    uint16_t searchKind = 0;
    for (const KindOf& k : kKinds)
        if (k.constant == constant)
            searchKind = k.kind;
    if (!searchKind) {
        AORaiseError(MSG_UNKNOWN_FILE_TYPE);
        return;
    }
    if (!AOSVInitSearch(searchKind) || !NextBlock())
        return;
    if (Word(blockAddress + 12) == 0)
        return;  // an empty directory: the first block is the end
    counter = 1;
    entry = blockAddress + kBlockHead;
    DatabaseForEntry(result);
}

void AOServer::GetNextDatabase(RVsValue* result)
{
    SetObject(result, nullptr, CLASS_DATABASE);
    if (!kind) {
        AORaiseError(MSG_FIRST_BEFORE_NEXT);
        return;
    }
    // Entries first, the end mark after them (a block may carry both).
    if (entry && counter < Word(blockAddress + 12)) {
        // The next entry starts where this one's summary ends. In a block of three, `counter` goes
        // 1, 2, 3; at 3 the test fails and the loop below takes over.
        entry += sizeof(DIRSEARCH_MATCH) + reinterpret_cast<const DIRSEARCH_MATCH*>(entry)->summaryLength;
        counter++;
        DatabaseForEntry(result);
        return;
    }
    // Blocks without entries are skipped until one carries the end mark. That block is kept, so
    // further calls answer Nothing without touching the queue again.
    while (blockAddress && Word(blockAddress + 14) != CORE_STS_SEARCH_DONE) {
        if (!NextBlock())
            return;
        if (Word(blockAddress + 12)) {
            counter = 1;
            entry = blockAddress + kBlockHead;
            DatabaseForEntry(result);
            return;
        }
    }
}

void AOServer::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    if (prop->memberId != SRV_NAME)
        return;
    if (name)
        SetString(instance, prop->value, name);
    else
        SetNullString(prop->value);
}

uint16_t AOServer::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case SRV_GETFIRSTDATABASE:
        GetFirstDatabase(&values[0], &values[1]);
        return 0;
    case SRV_GETNEXTDATABASE:
        GetNextDatabase(&values[0]);
        return 0;
    default:
        return 0;
    }
}

}  // namespace objext
