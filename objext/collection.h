// OmbraDocumentCollection: a set of documents of one database, held as a
// note-id table and turned into document objects on demand.
#pragma once

#include "aombra.h"

namespace objext {

class AODatabase;
class AONote;

class AODocColl : public AOmbra {
public:
    // An empty collection of the database; joins its collection list.
    explicit AODocColl(AODatabase* database);
    // Leaves the database's list; destroys the table and the query.
    ~AODocColl() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // Fills the collection with every document of the database. Nothing
    // found gives count 0 quietly; a failed read raises the core failure
    // (fallback 4198) and leaves an empty collection that is safe to walk.
    void AODCGetAllDocs();
    // Replaces the contents with a copy of `table` (none: empty); the caller
    // keeps `table`. A failed copy raises the core failure (fallback 4057).
    void AODCSetIDTable(MemHandle table);
    // Fills the collection with the documents a formula selects (an empty
    // formula: all) changed after `since`, only those of `restrict` when
    // given. A bad formula raises 4044; a failed search the core failure
    // (fallback 4057).
    void AODCExecuteSearch(const char* formula, const TIMEDATE* since, MemHandle restrict);
    // Fills the collection with the full-text hits of a query in relevance
    // order (at most `maximum`, 0: all). No hits is an empty collection.
    void AODCExecuteFTSearch(const char* query, uint16_t maximum, MemHandle restrict);
    // The n-th document (1-based) as GetNthDocument hands it out; null when none.
    AONote* AODCNthDocument(uint32_t n);

    AODatabase* database;
    MemHandle idTable = 0;  // NoteIds with the high bit set are not documents
    MemHandle ftResults = 0;  // 8 header bytes, count NoteIds by relevance, count scores
    uint32_t count = 0;
    char* query = nullptr;  // the formula or query that made the collection

private:
    // Drops the table and the query.
    void Clear();
    // The valid id at 0-based `index` of the first `count` scanned entries,
    // searched backward (toward the start) or forward when that one is not
    // a document; 0 when none.
    NoteId IdAt(uint32_t index, bool backward, uint32_t* found);
    // The first valid id after `of` (next) or the last one before it, with
    // its 0-based position; 0 when none. `of` need not be in the table.
    NoteId Neighbour(NoteId of, bool next, uint32_t* found);
    // The document object for `id` (reused or new), its index recorded.
    AONote* DocumentFor(NoteId id, uint32_t index, uint8_t score);
    // The 0-based place of a document among the full-text results, found
    // by its note id (the index a document carries may be another
    // collection's); -1 when it is not there.
    int32_t ResultIndex(NoteId id);
    // Entry `index` of the full-text results and its score.
    NoteId ResultAt(uint32_t index, uint8_t* score);
    void Navigate(uint32_t memberId, const RVsValue* argument, RVsValue* result);
    void NavigateResults(uint32_t memberId, NoteId from, const RVsValue* argument, RVsValue* result);
};

}  // namespace objext
