// The document-collection object: filling its note-id table and walking it.
#include "collection.h"

#include "database.h"
#include "document.h"
#include "errors.h"
#include "pool.h"
#include "values.h"

#include <cstring>

namespace objext {

namespace {

// Fills a set of documents from one of four sources (a scan of the database, a given id table, a
// formula search or a full-text search) and hands out document objects by position or by
// neighbour. The fill methods leave at most one of two stores behind: an id table walked in scan
// order, or a full-text result block in relevance order. Navigation picks its path by which store
// is present, and both paths end in a lookup that reuses the database's document objects. The
// count belongs to whichever store is held and must change together with it.
enum : uint32_t {
    COLL_COUNT = 1330,
    COLL_ISSORTED = 1331,
    COLL_QUERY = 1332,
    COLL_PARENT = 1333,
    COLL_GETFIRSTDOCUMENT = 1334,
    COLL_GETLASTDOCUMENT = 1335,
    COLL_GETNEXTDOCUMENT = 1336,
    COLL_GETPREVDOCUMENT = 1337,
    COLL_GETNTHDOCUMENT = 1338
};

// Most of these are fallbacks, raised when AORaiseOmbraErr returns nonzero for a core status. For
// full-text searches, 4055 belongs to opening the search and 4056 to running it.
enum : uint16_t {
    MSG_INVALID_FORMULA = 4044,
    MSG_FT_FAILED = 4055,
    MSG_FT_QUERY_FAILED = 4056,
    MSG_SEARCH_FAILED = 4057,
    MSG_ALL_DOCUMENTS_FAILED = 4198,
    MSG_NEED_ADT = 4207
};

// Tested as a bit, not compared as a value: 0x800008FA & 0x80000000 is nonzero, so that entry is
// passed over, while 0x000008FA is a document.
const NoteId kNotADocument = 0x80000000u;
const uint16_t kIdAlignment = 4;

// Callback of the scan in AODCGetAllDocs; `param` points to the handle of the table being filled.
// A skipped id returns 0 so that the scan goes on, and a failed insert goes back to the scan as
// its status.
CoreStatus CORE_API AddDocumentId(void* param, NoteId id, uint16_t)
{
    if (id & kNotADocument)
        return 0;
    return IDInsert(*static_cast<MemHandle*>(param), id, nullptr);
}

// State that AODCExecuteSearch shares with AddMatch. The table is being built and passes to the
// collection on success; `restrict` stays the caller's, and 0 there means no restriction.
struct SearchContext {
    MemHandle table;
    MemHandle restrict;
    CoreStatus status;
};

// Called for the notes QSFSearch reports. An id is inserted only if it passes three tests in turn:
// not deleted, selected by the formula, and present in `restrict` when there is one.
CoreStatus CORE_API AddMatch(void* param, const SEARCH_MATCH* match, const void*)
{
    SearchContext* context = static_cast<SearchContext*>(param);
    if ((match->seFlags & SE_DELETED) || !(match->matchFlags & SEARCH_MATCH_FORMULA))
        return 0;  // deletion stubs and notes the formula does not select
    if (context->restrict && !IDIsPresent(context->restrict, match->id))
        return 0;
    context->status = IDInsert(context->table, match->id, nullptr);
    return context->status;
}

}  // namespace

AODocColl::AODocColl(AODatabase* owner)
    : AOmbra(nullptr, owner->instance, CLASS_DOCCOLLECTION), database(owner)
{
    database->AODAddDocColl(this);
}

// Unlinking needs the database, so a collection must be destroyed before its database is gone;
// AODatabase::CloseChildren sees to that for collections still on its list.
AODocColl::~AODocColl()
{
    database->AODRemoveDocColl(this);
    Clear();
}

// Each handle is zeroed after it is freed, so a second call finds nothing to free. The fill
// methods rely on this to drop the old store, count and query together before they set new ones.
void AODocColl::Clear()
{
    if (idTable)
        IDDestroyTable(idTable);
    idTable = 0;
    if (ftResults)
        OSMemFree(ftResults);
    ftResults = 0;
    count = 0;
    RVBEFree(query);
    query = nullptr;
}

void AODocColl::AODCGetAllDocs()
{
    Clear();
    if (database->AODCheckForOpenDb())
        return;
    // The table is built in a local and becomes `idTable` only after the whole scan succeeded, so
    // a failure part way leaves the collection empty and not half filled.
    MemHandle table = 0;
    if (IDCreateTable(kIdAlignment, &table)) {
        AORaiseError(MSG_OUT_OF_MEMORY);
        return;
    }
    if (CoreStatus status = QSFDbScanNotes(database->handle, NOTE_CLASS_DOCUMENT, nullptr, AddDocumentId, &table)) {
        IDDestroyTable(table);
        if (AORaiseOmbraErr(status, database->name))
            AORaiseError(MSG_ALL_DOCUMENTS_FAILED, database->name);
        return;
    }
    idTable = table;
    count = IDEntries(idTable);
}

// The old contents go first, so `table` must not be this collection's own idTable: it would be
// destroyed before it could be copied.
void AODocColl::AODCSetIDTable(MemHandle table)
{
    Clear();
    if (!table)
        return;
    MemHandle copy = 0;
    CoreStatus status = IDCreateTable(kIdAlignment, &copy);
    NoteId id = 0;
    // If the table could not be created, `more` starts as FALSE and no scan is made. A failed
    // insert ends the loop through `!status`, and the partial copy is destroyed below.
    for (BOOL more = status ? FALSE : IDScan(table, TRUE, &id); more && !status; more = IDScan(table, FALSE, &id))
        status = IDInsert(copy, id, nullptr);
    if (status) {
        if (copy)
            IDDestroyTable(copy);
        if (AORaiseOmbraErr(status, database->name))
            AORaiseError(MSG_SEARCH_FAILED);
        return;
    }
    idTable = copy;
    count = IDEntries(idTable);
}

// Needs an open database, which it does not check itself; AODatabase::Search does so first. The
// formula is compiled before Clear, so an invalid one raises its message and leaves the old
// contents in place, while a failure after that point leaves the collection empty.
void AODocColl::AODCExecuteSearch(const char* formula, const TIMEDATE* since, MemHandle restrict)
{
    MemHandle compiled = 0;
    if (formula && *formula) {
        uint16_t length = 0, error = 0;
        if (QSFFormulaCompile(nullptr, 0, formula, 0xFFFF, &compiled, &length, &error, nullptr, nullptr, nullptr,
                              nullptr)) {
            if (compiled)
                OSMemFree(compiled);
            AORaiseError(MSG_INVALID_FORMULA, formula);
            return;
        }
    }
    Clear();
    SearchContext context = {0, restrict, 0};
    if (IDCreateTable(kIdAlignment, &context.table)) {
        if (compiled)
            OSMemFree(compiled);
        AORaiseError(MSG_OUT_OF_MEMORY);
        return;
    }
    // `compiled` is still 0 here when there is no formula. It has to outlive the search and is
    // freed right after it, before the status is looked at, so both outcomes release it.
    CoreStatus status =
        QSFSearch(database->handle, compiled, nullptr, 81, NOTE_CLASS_DOCUMENT, since, AddMatch, &context, nullptr);
    if (compiled)
        OSMemFree(compiled);
    if (status) {
        IDDestroyTable(context.table);
        if (AORaiseOmbraErr(status, database->name))
            AORaiseError(MSG_SEARCH_FAILED);
        return;
    }
    idTable = context.table;
    count = IDEntries(idTable);
    if (formula && *formula)
        query = RVBEStrDup(instance, formula);
}

// A failure to open or run the search leaves the earlier contents untouched, whereas a search
// without hits replaces them with an empty set that still remembers its query text.
void AODocColl::AODCExecuteFTSearch(const char* text, uint16_t maximum, MemHandle restrict)
{
    FTSearchHandle search = 0;
    if (CoreStatus status = FTOpenSearch(&search)) {
        if (AORaiseOmbraErr(status, text))
            AORaiseError(MSG_FT_FAILED);
        return;
    }
    uint32_t found = 0;
    MemHandle results = 0;
    CoreStatus status = FTSearch(database->handle, &search, 0, text, FT_SEARCH_SCORES | FT_SEARCH_SORT_RELEVANCE,
                                 maximum, restrict, &found, nullptr, &results);
    FTCloseSearch(search);
    // Having no hits arrives as an error code, so it must be sorted out before the general status
    // test, which would raise a message for it.
    if (CORE_ERR(status) == CORE_ERR_FT_NO_HITS) {
        Clear();
        query = text && *text ? RVBEStrDup(instance, text) : nullptr;
        return;
    }
    if (status) {
        if (AORaiseOmbraErr(status, text))
            AORaiseError(MSG_FT_QUERY_FAILED, text);
        return;
    }
    Clear();
    // The result block now belongs to the collection, and Clear frees it. `count` must be the
    // number of hits in that block, because ResultAt derives the position of the scores from it.
    ftResults = results;
    count = found;
    if (text && *text)
        query = RVBEStrDup(instance, text);
}

// The scores start behind all the ids. With count 3 and index 1 the id is read at byte 8 + 4 = 12
// and the score at 8 + 12 + 1 = 21. The caller must make sure that `index` is below count and that
// ftResults is set.
NoteId AODocColl::ResultAt(uint32_t index, uint8_t* score)
{
    const uint8_t* block = static_cast<const uint8_t*>(OSLockObject(ftResults));
    NoteId id;
    std::memcpy(&id, block + 8 + 4 * index, 4);
    *score = block[8 + 4 * count + index];
    OSUnlockObject(ftResults);
    return id;
}

int32_t AODocColl::ResultIndex(NoteId id)
{
    uint8_t score;
    for (uint32_t i = 0; i < count; i++)
        if (ResultAt(i, &score) == id)
            return (int32_t)i;
    return -1;
}

// With documents at positions 0 and 2 and a non-document at 1, index 1 gives position 2 forward
// and position 0 backward. `found` is written only when an id is returned.
NoteId AODocColl::IdAt(uint32_t index, bool backward, uint32_t* found)
{
    // A backward search wants the last valid id at or before `index`; a
    // forward one the first valid id at or after it.
    NoteId id = 0, best = 0;
    uint32_t at = 0;
    for (BOOL more = IDScan(idTable, TRUE, &id); more && at < count; more = IDScan(idTable, FALSE, &id), at++) {
        bool valid = !(id & kNotADocument);
        if (backward) {
            if (at > index)
                break;
            if (valid) {
                best = id;
                *found = at;
            }
        } else if (at >= index && valid) {
            *found = at;
            return id;
        }
    }
    return best;
}

// Relies on the scan giving ids in ascending order. For ids 10, 20 and 30, next of 20 is 30 at
// position 2 and previous is 10 at position 0; for 25, which is absent, they are 30 and 20.
// Non-documents are skipped, but still count as positions because `at` advances in the loop
// header.
NoteId AODocColl::Neighbour(NoteId of, bool next, uint32_t* found)
{
    NoteId id = 0, best = 0;
    uint32_t at = 0;
    for (BOOL more = IDScan(idTable, TRUE, &id); more && at < count; more = IDScan(idTable, FALSE, &id), at++) {
        if (id & kNotADocument)
            continue;
        if (next && id > of) {
            *found = at;
            return id;
        }
        if (!next) {
            if (id >= of)
                break;
            best = id;
            *found = at;
        }
    }
    return best;
}

// A document already known to the database is reused, so its recorded index and score are
// overwritten by the latest collection that handed it out. Null comes back only if a new object
// could not be made.
AONote* AODocColl::DocumentFor(NoteId id, uint32_t index, uint8_t score)
{
    AONote* document = static_cast<AONote*>(database->AODSearchNoteByID(id));
    if (!document)
        document = new (instance) AONote(database, id);
    if (document) {
        document->collectionIndex = index;
        document->collectionScore = score;
    }
    return document;
}

// The result starts as a null document, so each early return means "no document". Next and
// previous need a document argument and raise 4207 without one, even on an empty collection.
void AODocColl::Navigate(uint32_t memberId, const RVsValue* argument, RVsValue* result)
{
    SetObject(result, nullptr, CLASS_DOCUMENT);
    NoteId from = 0;
    if (memberId == COLL_GETNEXTDOCUMENT || memberId == COLL_GETPREVDOCUMENT) {
        AOmbra* object = ObjectArgument(argument);
        if (!object || object->classNo != CLASS_DOCUMENT) {
            AORaiseError(MSG_NEED_ADT);
            return;
        }
        from = static_cast<AONote*>(object)->noteId;
    }
    if (ftResults && count) {
        NavigateResults(memberId, from, argument, result);
        return;
    }
    // Also protects the last-document case below: with count 0, the unsigned `count - 1` would
    // wrap round to a huge index.
    if (!idTable || !count)
        return;
    uint32_t found = 0;
    NoteId id = 0;
    switch (memberId) {
    case COLL_GETFIRSTDOCUMENT:
        id = IdAt(0, false, &found);
        break;
    case COLL_GETLASTDOCUMENT:
        id = IdAt(count - 1, true, &found);
        break;
    case COLL_GETNTHDOCUMENT: {
        int32_t n = LongArgument(argument);
        // The argument is 1-based. The sign is tested before the cast, since -1 as an unsigned
        // number would be 4294967295. If the n-th entry is not a document, the next valid one is
        // given.
        if (n < 1 || (uint32_t)n > count)
            return;
        id = IdAt((uint32_t)n - 1, false, &found);
        break;
    }
    // Both neighbours are found from the document's id, not from the index
    // it carries: that index may come from another collection.
    case COLL_GETNEXTDOCUMENT:
    case COLL_GETPREVDOCUMENT:
        id = Neighbour(from, memberId == COLL_GETNEXTDOCUMENT, &found);
        break;
    default:
        return;
    }
    if (id)
        SetObject(result, DocumentFor(id, found, 0), CLASS_DOCUMENT);
}

void AODocColl::NavigateResults(uint32_t memberId, NoteId from, const RVsValue* argument, RVsValue* result)
{
    // A 64-bit signed index lets the range test below catch both ends: item 0 becomes -1, previous
    // of the first hit becomes -1, and next of the last hit becomes count.
    int64_t index = -1;
    switch (memberId) {
    case COLL_GETFIRSTDOCUMENT:
        index = 0;
        break;
    case COLL_GETLASTDOCUMENT:
        index = (int64_t)count - 1;
        break;
    case COLL_GETNTHDOCUMENT:
        index = (int64_t)LongArgument(argument) - 1;
        break;
    case COLL_GETNEXTDOCUMENT:
    case COLL_GETPREVDOCUMENT: {
        int32_t at = ResultIndex(from);
        if (at < 0)
            return;  // not among these results
        index = memberId == COLL_GETNEXTDOCUMENT ? at + 1 : at - 1;
        break;
    }
    default:
        return;
    }
    if (index < 0 || index >= (int64_t)count)
        return;
    uint8_t score = 0;
    NoteId id = ResultAt((uint32_t)index, &score);
    SetObject(result, DocumentFor(id, (uint32_t)index, score), CLASS_DOCUMENT);
}

// Goes through the same path as the script method by building its argument and result values. An
// `n` above 2147483647 turns negative in the cast and is refused by the range tests, giving null.
AONote* AODocColl::AODCNthDocument(uint32_t n)
{
    RVsValue argument, result;
    SetLong(&argument, (int32_t)n);
    SetEmpty(&result);
    Navigate(COLL_GETNTHDOCUMENT, &argument, &result);
    return static_cast<AONote*>(result.v.obj.handle);
}

void AODocColl::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    switch (prop->memberId) {
    case COLL_COUNT:
        SetLong(target, (int32_t)count);
        break;
    case COLL_ISSORTED:
        SetBoolean(target, ftResults != 0);  // only full-text results are ordered
        break;
    case COLL_QUERY:
        SetString(instance, target, query ? query : "");
        break;
    case COLL_PARENT:
        SetObject(target, database, CLASS_DATABASE);
        break;
    default:
        AOmbra::AOGetProp(nullptr, prop);
        break;
    }
}

// values[0] receives the result and values[1] holds the argument. First and last take none, so
// Navigate gets a null pointer there, which it does not read for those two members.
uint16_t AODocColl::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case COLL_GETFIRSTDOCUMENT:
    case COLL_GETLASTDOCUMENT:
        Navigate(method->memberId, nullptr, &values[0]);
        return 0;
    case COLL_GETNEXTDOCUMENT:
    case COLL_GETPREVDOCUMENT:
    case COLL_GETNTHDOCUMENT:
        Navigate(method->memberId, &values[1], &values[0]);
        return 0;
    default:
        return 0x23;
    }
}

}  // namespace objext
