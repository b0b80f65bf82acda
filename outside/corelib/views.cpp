// View collections: snapshots of a view's documents in the view's order,
// walked by positions and navigators.
#include "corelib.h"
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Collection {
    DatabaseHandle db = 0;
    NoteId view = 0;
    std::string selectForm;  // empty: every document
    std::string sortItem;    // empty: note-id order
    std::vector<NoteId> entries;
    TIMEDATE snapshot{};  // the data modification time the entries reflect
    MemHandle unread = 0;  // note-id table kept filled with the unread entries
};

struct CollectionTable {
    std::mutex lock;
    std::map<CollectionHandle, Collection> collections;
    CollectionHandle next = 1;
};

CollectionTable& Collections()
{
    static CollectionTable table;
    return table;
}

std::string ItemText(NoteHandle note, const char* name)
{
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    if (QSFItemInfo(note, name, (uint16_t)std::strlen(name), nullptr, &type, &value, &length))
        return std::string();
    char text[1024];
    uint16_t written = QSFItemConvertValueToText(type, value, length, text, sizeof text, ';');
    return std::string(text, written);
}

std::string Lower(std::string text)
{
    if (!text.empty())
        CharLowerBuffA(&text[0], (DWORD)text.size());
    return text;
}

struct DesignSearch {
    DatabaseHandle db;
    std::string name;  // lower case
    NoteId found = 0;
};

CoreStatus CORE_API MatchDesignNote(void* param, NoteId id, uint16_t)
{
    DesignSearch* search = (DesignSearch*)param;
    NoteHandle note;
    if (QSFNoteOpen(search->db, id, 0, &note))
        return 0;
    bool match = Lower(ItemText(note, "$TITLE")) == search->name;
    QSFNoteClose(note);
    if (!match)
        return 0;
    search->found = id;
    return 1;  // stops the scan
}

CoreStatus CORE_API CollectDocument(void* param, NoteId id, uint16_t)
{
    ((std::vector<NoteId>*)param)->push_back(id);
    return 0;
}

// Rebuilds the entries from the database (no table lock held: it opens notes).
CoreStatus Build(Collection& collection)
{
    TIMEDATE modified;
    if (CoreStatus status = QSFDbModifiedTime(collection.db, &modified, nullptr))
        return status;
    std::vector<NoteId> ids;
    if (CoreStatus status = QSFDbScanNotes(collection.db, NOTE_CLASS_DOCUMENT, nullptr, CollectDocument, &ids))
        return status;
    std::vector<std::pair<std::string, NoteId>> keyed;
    for (NoteId id : ids) {
        NoteHandle note;
        if (QSFNoteOpen(collection.db, id, 0, &note))
            continue;  // deleted since the scan
        bool selected = collection.selectForm.empty() ||
                        Lower(ItemText(note, "Form")) == Lower(collection.selectForm);
        std::string key = collection.sortItem.empty() ? std::string() : Lower(ItemText(note, collection.sortItem.c_str()));
        QSFNoteClose(note);
        if (selected)
            keyed.emplace_back(key, id);
    }
    std::stable_sort(keyed.begin(), keyed.end());
    collection.entries.clear();
    for (const auto& entry : keyed)
        collection.entries.push_back(entry.second);
    collection.snapshot = modified;
    return 0;
}

// Fills the collection's unread table with its entries the user has not read.
void FillUnread(const Collection& collection)
{
    if (!collection.unread)
        return;
    std::set<NoteId> read;
    core::ReadMarksLoad(collection.db, read);
    std::vector<NoteId> old;
    NoteId id = 0;
    for (BOOL more = IDScan(collection.unread, TRUE, &id); more; more = IDScan(collection.unread, FALSE, &id))
        old.push_back(id);
    for (NoteId stale : old)
        IDDelete(collection.unread, stale, nullptr);
    for (NoteId entry : collection.entries)
        if (!read.count(entry))
            IDInsert(collection.unread, entry, nullptr);
}

// Moves a 1-based index; false when the move leaves the entries.
bool Move(size_t& index, uint16_t navigator, uint32_t count, size_t size)
{
    uint16_t base = navigator & ~NAVIGATE_CONTINUE;
    if (count == 0 || base == NAVIGATE_CURRENT)
        return index >= 1 && index <= size;
    int direction = base == NAVIGATE_NEXT || base == NAVIGATE_NEXT_PEER   ? 1
                    : base == NAVIGATE_PREV || base == NAVIGATE_PREV_PEER ? -1
                                                                          : 0;
    if (direction == 0 || size == 0)
        return false;  // a flat view has no parents or children
    int64_t target = (int64_t)index + (int64_t)direction * count;
    if (navigator & NAVIGATE_CONTINUE)
        target = std::min<int64_t>(std::max<int64_t>(target, 1), (int64_t)size);
    if (target < 1 || target > (int64_t)size)
        return false;
    index = (size_t)target;
    return true;
}

// Rebuilds a collection from the database (no table lock held while the
// notes are read); with `writeBack` its unread table is first written back
// as the user's read marks: a document of the collection missing from it is
// read, one in it unread.
CoreStatus Refresh(CollectionHandle handle, bool writeBack)
{
    CollectionTable& table = Collections();
    Collection copy;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.collections.find(handle);
        if (it == table.collections.end())
            return CORE_ERR_BADARG;
        copy = it->second;
    }
    if (writeBack && copy.unread) {
        std::set<NoteId> read;
        core::ReadMarksLoad(copy.db, read);
        std::set<NoteId> marked = read;
        for (NoteId id : copy.entries) {
            if (IDIsPresent(copy.unread, id))
                marked.erase(id);
            else
                marked.insert(id);
        }
        if (marked != read)
            if (CoreStatus status = core::ReadMarksStore(copy.db, marked))
                return status;
    }
    if (CoreStatus status = Build(copy))
        return status;
    FillUnread(copy);
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.collections.find(handle);
    if (it == table.collections.end())
        return CORE_ERR_BADARG;
    it->second = std::move(copy);
    return 0;
}

}  // namespace

extern "C" {

CoreStatus CORE_API DesignLookupNameBE(DatabaseHandle db, uint16_t classMask, uint32_t, const char* name,
                                       uint16_t length, uint32_t, NoteId* id, void*)
{
    if (!name || !id)
        return CORE_ERR_BADARG;
    *id = 0;
    DesignSearch search;
    search.db = db;
    search.name = Lower(std::string(name, length == 0xFFFF ? std::strlen(name) : strnlen(name, length)));
    CoreStatus status = QSFDbScanNotes(db, classMask, nullptr, MatchDesignNote, &search);
    if (search.found) {
        *id = search.found;
        return 0;
    }
    return status ? status : (CoreStatus)CORE_ERR_NO_DESIGN_NOTE;
}

CoreStatus CORE_API QIFOpenCollection(DatabaseHandle viewDb, DatabaseHandle dataDb, NoteId view, uint16_t flags,
                                      MemHandle unread,
                                      CollectionHandle* handle, NoteHandle* viewNote, UNIVERSALNOTEID* viewUnid,
                                      MemHandle*, MemHandle*)
{
    if (!handle)
        return CORE_ERR_BADARG;
    *handle = 0;
    NoteHandle note;
    if (CoreStatus status = QSFNoteOpen(viewDb, view, 0, &note))
        return status;
    Collection collection;
    collection.db = dataDb ? dataDb : viewDb;
    collection.view = view;
    collection.selectForm = ItemText(note, "$SelectForm");
    collection.sortItem = ItemText(note, "$SortItem");
    if (viewUnid)
        QSFNoteGetInfo(note, NOTE_INFO_OID, viewUnid);
    if (viewNote)
        *viewNote = note;
    else
        QSFNoteClose(note);
    if (CoreStatus status = Build(collection))
        return status;
    if (flags & OPEN_KEEP_UNREAD)
        collection.unread = unread;
    FillUnread(collection);
    CollectionTable& table = Collections();
    std::lock_guard<std::mutex> guard(table.lock);
    if (table.collections.size() >= 0xFFFE)
        return CORE_ERR_NOMEMORY;
    while (table.next == 0 || table.collections.count(table.next))
        table.next++;
    *handle = table.next++;
    table.collections[*handle] = std::move(collection);
    return 0;
}

CoreStatus CORE_API QIFCloseCollection(CollectionHandle handle)
{
    CollectionTable& table = Collections();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.collections.erase(handle) ? 0 : CORE_ERR_BADARG;
}

CoreStatus CORE_API QIFUpdateCollection(CollectionHandle handle)
{
    return Refresh(handle, false);
}

CoreStatus CORE_API QIFReadEntries(CollectionHandle handle, COLLECTIONPOSITION* position, uint16_t skipNavigator,
                                   uint32_t skipCount, uint16_t returnNavigator, uint32_t returnCount, uint32_t mask,
                                   MemHandle* buffer, uint16_t* bufferLength, uint32_t* skipped, uint32_t* returned,
                                   uint16_t* signal)
{
    if (!position)
        return CORE_ERR_BADARG;
    if (buffer)
        *buffer = 0;
    if (bufferLength)
        *bufferLength = 0;
    if (skipped)
        *skipped = 0;
    if (returned)
        *returned = 0;
    if (signal)
        *signal = 0;
    std::vector<NoteId> entries;
    TIMEDATE snapshot;
    DatabaseHandle db;
    {
        CollectionTable& table = Collections();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.collections.find(handle);
        if (it == table.collections.end())
            return CORE_ERR_BADARG;
        entries = it->second.entries;
        snapshot = it->second.snapshot;
        db = it->second.db;
    }
    TIMEDATE modified;
    if (signal && QSFDbModifiedTime(db, &modified, nullptr) == 0 && TimeDateCollate(&modified, &snapshot) != 0)
        *signal |= SIGNAL_COLLECTION_CHANGED;

    size_t index = position->tumbler[0];
    if (!Move(index, skipNavigator, skipCount, entries.size()))
        return 0;
    if (skipped)
        *skipped = skipCount;
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    while (count < returnCount) {
        NoteId id = entries[index - 1];
        const uint8_t* p = (const uint8_t*)&id;
        bytes.insert(bytes.end(), p, p + 4);
        if (mask & READ_MASK_SUMMARY) {
            const uint8_t summary[4] = {4, 0, 0, 0};  // total length 4, no values
            bytes.insert(bytes.end(), summary, summary + 4);
        }
        if (mask & READ_MASK_SCORE)
            bytes.insert(bytes.end(), 2, 0);
        count++;
        position->level = 0;
        position->tumbler[0] = (uint32_t)index;
        if (count < returnCount && !Move(index, returnNavigator, 1, entries.size()))
            break;
    }
    if (buffer) {
        if (CoreStatus status = OSMemAlloc(0, (uint32_t)bytes.size(), buffer))
            return status;
        std::memcpy(OSLockObject(*buffer), bytes.data(), bytes.size());
        OSUnlockObject(*buffer);
    }
    if (bufferLength)
        *bufferLength = (uint16_t)std::min<size_t>(bytes.size(), 0xFFFF);
    if (returned)
        *returned = count;
    return 0;
}

CoreStatus CORE_API QIFLocateNote(CollectionHandle handle, COLLECTIONPOSITION* position, NoteId id)
{
    if (!position)
        return CORE_ERR_BADARG;
    CollectionTable& table = Collections();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.collections.find(handle);
    if (it == table.collections.end())
        return CORE_ERR_BADARG;
    const std::vector<NoteId>& entries = it->second.entries;
    auto found = std::find(entries.begin(), entries.end(), id);
    if (found == entries.end())
        return CORE_ERR_NOTE_MISSING;
    std::memset(position, 0, sizeof *position);
    position->tumbler[0] = (uint32_t)(found - entries.begin() + 1);
    return 0;
}

CoreStatus CORE_API QIFUpdateFilters(CollectionHandle handle, uint16_t)
{
    return Refresh(handle, true);
}

CoreStatus CORE_API QIFFindByName(CollectionHandle handle, const char* name, uint16_t, COLLECTIONPOSITION* position,
                                  uint32_t* count)
{
    if (!name || !position)
        return CORE_ERR_BADARG;
    Collection copy;
    {
        CollectionTable& table = Collections();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.collections.find(handle);
        if (it == table.collections.end())
            return CORE_ERR_BADARG;
        copy = it->second;
    }
    if (copy.sortItem.empty())
        return CORE_ERR_NOT_IN_VIEW;
    std::string wanted = Lower(name);
    uint32_t first = 0, matches = 0;
    for (size_t i = 0; i < copy.entries.size(); i++) {
        NoteHandle note;
        if (QSFNoteOpen(copy.db, copy.entries[i], 0, &note))
            continue;
        // Each entry of the sort item is a key of the document.
        std::string keys = Lower(ItemText(note, copy.sortItem.c_str()));
        QSFNoteClose(note);
        bool match = false;
        for (size_t at = 0; !match && at <= keys.size();) {
            size_t next = keys.find(';', at);
            match = keys.substr(at, next == std::string::npos ? std::string::npos : next - at) == wanted;
            at = next == std::string::npos ? keys.size() + 1 : next + 1;
        }
        if (match && !matches++)
            first = (uint32_t)i + 1;
    }
    if (!matches)
        return CORE_ERR_NOT_IN_VIEW;
    std::memset(position, 0, sizeof *position);
    position->tumbler[0] = first;
    if (count)
        *count = matches;
    return 0;
}

}  // extern "C"
