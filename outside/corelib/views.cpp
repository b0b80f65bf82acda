// View collections: snapshots of a view's documents in the view's order,
// under their categories, with the column values of each entry; walked by
// positions and navigators, narrowed to full-text hits by FTSearch.
#include "formula.h"
#include "dbstore.h"
#include "internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace core {
void SetCollectionHits(CollectionHandle collection, const std::vector<std::pair<NoteId, uint8_t>>* hits);
CoreStatus CollectionView(CollectionHandle handle, DatabaseHandle* viewDb, NoteId* view);
bool FolderMembers(NoteHandle note, std::set<NoteId>& members);  // folders.cpp
}

namespace {

// Category rows have no note behind them. This bit marks their made-up ids, and code that wants
// documents only tests for it.
const NoteId kCategoryBit = 0x80000000u;
// Opened in place of a view, this id lists the design notes: Build then scans the note classes
// other than documents, and no view note is read.
const NoteId kDesignCollection = 0xFFFF0020u;

struct Column {
    // A column takes its value from `formula` when it has one, otherwise from the item named here;
    // see ColumnValue.
    std::string item;
    std::vector<uint8_t> formula;  // compiled; empty for an item column
    uint16_t flags = 0;
};

struct Entry {
    NoteId id = 0;  // the category bit set for a category row
    uint16_t noteClass = NOTE_CLASS_DOCUMENT;
    std::vector<uint8_t> itemTable;  // design entries: their "$TITLE" and "$Flags" by name
    uint16_t level = 0;
    // The place at each level from the top, counted from 1: {2, 3} is the third entry under the
    // second top-level entry. The last number is the entry's own place, the ones before it are its
    // parent's tumblers.
    std::vector<uint32_t> tumblers;  // level + 1 of them
    // Index into Collection::entries, or -1 at the top level.
    int parent = -1;
    std::vector<uint8_t> summary;  // u16 total, u16 n, n lengths, n values
};

struct Collection {
    // The documents are read from here, while viewDb holds the view or folder note. The two can be
    // the same.
    DatabaseHandle db = 0;
    DatabaseHandle viewDb = 0;
    NoteId view = 0;
    bool folder = false;  // its documents are the folder's members, read again on each build
    std::string selectForm;  // a view without a format or formula: this form only
    std::string sortItem;
    std::vector<uint8_t> selection;  // compiled selection formula, may be empty
    std::vector<Column> columns;
    // Kept in display order: a category row comes directly before the rows under it, so each
    // subtree is one unbroken run. AddEntry, EntryAt and Step all rely on this.
    std::vector<Entry> entries;
    // Holds no category rows, so its size is the number of documents.
    std::map<NoteId, size_t> firstEntry;  // a document's first entry
    std::vector<std::pair<NoteId, uint8_t>> hits;  // relevance order, while searched
    TIMEDATE snapshot{};
    MemHandle unread = 0;  // note-id table kept filled with the unread documents
    std::set<NoteId> read;   // the user's read marks when the snapshot was made
};

core::HandleTable<CollectionHandle, Collection>& Collections()
{
    static core::HandleTable<CollectionHandle, Collection> table;
    return table;
}

// An absent item gives an empty text, the same as an empty one. Several values are joined with
// ';', and the text is bounded by the 1024-byte buffer.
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
    // Follows Windows' ANSI rules, letters beyond ASCII included, so both sides of a comparison
    // must pass through here.
    if (!text.empty())
        CharLowerBuffA(&text[0], (DWORD)text.size());
    return text;
}

// The bytes of an item's value (type word first); false when absent.
bool ItemBytes(NoteHandle note, const char* name, std::vector<uint8_t>& bytes)
{
    BLOCKID value;
    uint32_t length;
    if (QSFItemInfo(note, name, (uint16_t)std::strlen(name), nullptr, nullptr, &value, &length))
        return false;
    const uint8_t* p = (const uint8_t*)OSLockBlock(value, nullptr);
    if (p)
        bytes.assign(p, p + length);
    OSUnlockBlock(value);
    return p != nullptr;
}

// Reads the view note's selection and columns.
CoreStatus ReadDesign(NoteHandle note, Collection& c)
{
    c.selectForm = ItemText(note, "$SelectForm");
    c.sortItem = ItemText(note, "$SortItem");
    std::vector<uint8_t> bytes;
    // A formula stored compiled is copied without its type word. One stored as text is compiled
    // here, and a text that does not compile makes the opening of the collection fail.
    if (ItemBytes(note, "$FORMULA", bytes) && bytes.size() > 2) {
        uint16_t type;
        std::memcpy(&type, bytes.data(), 2);
        if (type == OMBRA_TYPE_FORMULA) {
            c.selection.assign(bytes.begin() + 2, bytes.end());
        } else if (type == OMBRA_TYPE_TEXT) {
            uint16_t offset;
            if (CoreStatus status = core::CompileFormula((const char*)bytes.data() + 2, bytes.size() - 2, c.selection, &offset))
                return status;
        }
    }
    bytes.clear();
    // A view without a format item is valid: it has no columns, and its rows are ordered by the
    // item that $SortItem names, or else by note id.
    if (!ItemBytes(note, VIEW_FORMAT_ITEM, bytes))
        return 0;
    const uint8_t* data = bytes.data() + 2;
    size_t size = bytes.size() - 2;
    VIEW_TABLE_FORMAT header;
    if (size < sizeof header)
        return CORE_ERR_VIEW_FORMAT;
    std::memcpy(&header, data, sizeof header);
    if (header.version != VIEW_FORMAT_VERSION)
        return 0;  // an unknown format: the caller of the columns tells
    // The data is a header, one fixed-size record per column, then the variable parts of the
    // columns in the same order. `at` walks through the variable parts, while the records are
    // found by index.
    size_t at = sizeof header + (size_t)header.columns * sizeof(VIEW_COLUMN_FORMAT);
    if (at > size)
        return CORE_ERR_VIEW_FORMAT;
    for (uint16_t i = 0; i < header.columns; i++) {
        VIEW_COLUMN_FORMAT format;
        std::memcpy(&format, data + sizeof header + i * sizeof format, sizeof format);
        // A variable part is item name, title, formula and constant, without gaps; title and
        // constant are skipped. Since `at` never passes `size`, the subtraction cannot wrap, and
        // this one check covers all four pieces.
        size_t need = (size_t)format.itemNameSize + format.titleSize + format.formulaSize + format.constantSize;
        if (need > size - at)
            return CORE_ERR_VIEW_FORMAT;
        Column column;
        column.flags = format.flags;
        column.item.assign((const char*)data + at, format.itemNameSize);
        at += format.itemNameSize + format.titleSize;
        column.formula.assign(data + at, data + at + format.formulaSize);
        at += format.formulaSize + format.constantSize;
        // A formula whose own size disagrees with the size given in the format is refused here,
        // before it can be evaluated for any note.
        if (!column.formula.empty() && core::CompiledFormulaSize(column.formula.data()) != column.formula.size())
            return CORE_ERR_VIEW_FORMAT;
        c.columns.push_back(column);
    }
    return 0;
}

core::FormulaValue ColumnValue(const Column& column, NoteHandle note)
{
    // A formula that fails for a note gives an empty text, so one such document does not stop the
    // build.
    if (!column.formula.empty()) {
        core::FormulaValue value;
        if (core::EvaluateFormula(column.formula.data(), column.formula.size(), note, value, nullptr, nullptr) == 0)
            return value;
        return core::FormulaValue::Text(std::string());
    }
    return core::NoteItemValue(note, column.item.c_str());
}

std::vector<uint8_t> Summary(const std::vector<std::vector<uint8_t>>& values)
{
    // The layout is two counters, one length per value, then the values: two values of 6 and 10
    // bytes take 4 + 4 + 16 = 24 bytes. SummaryValue reads this back, so the two must change
    // together.
    std::vector<uint8_t> out(4 + 2 * values.size());
    uint16_t n = (uint16_t)values.size();
    std::memcpy(&out[2], &n, 2);
    for (size_t i = 0; i < values.size(); i++) {
        uint16_t length = (uint16_t)values[i].size();
        std::memcpy(&out[4 + 2 * i], &length, 2);
        out.insert(out.end(), values[i].begin(), values[i].end());
    }
    uint16_t total = (uint16_t)std::min<size_t>(out.size(), 0xFFFF);
    std::memcpy(&out[0], &total, 2);
    return out;
}

// The named summary of a design note: u16 total length, u16 count n, n pairs
// {u16 name length, u16 value length}, then each name and its value (type
// word first).
std::vector<uint8_t> ItemTable(NoteHandle note)
{
    static const char* const names[] = {"$TITLE", "$Flags"};
    std::vector<std::pair<std::string, std::vector<uint8_t>>> items;
    for (const char* name : names) {
        std::vector<uint8_t> bytes;
        // An item the note lacks is left out, so a reader has to go by the names in the table and
        // not by their place.
        if (ItemBytes(note, name, bytes))
            items.emplace_back(name, std::move(bytes));
    }
    std::vector<uint8_t> out(4 + 4 * items.size());
    uint16_t n = (uint16_t)items.size();
    std::memcpy(&out[2], &n, 2);
    for (size_t i = 0; i < items.size(); i++) {
        uint16_t nameLength = (uint16_t)items[i].first.size(), valueLength = (uint16_t)items[i].second.size();
        std::memcpy(&out[4 + 4 * i], &nameLength, 2);
        std::memcpy(&out[6 + 4 * i], &valueLength, 2);
    }
    for (const auto& item : items) {
        out.insert(out.end(), item.first.begin(), item.first.end());
        out.insert(out.end(), item.second.begin(), item.second.end());
    }
    uint16_t total = (uint16_t)std::min<size_t>(out.size(), 0xFFFF);
    std::memcpy(&out[0], &total, 2);
    return out;
}

// One sort key of a column value: numbers and times order as such, texts without case.
struct Key {
    uint16_t kind = OMBRA_TYPE_TEXT;
    double number = 0;
    TIMEDATE time{};
    std::string text;
    bool operator<(const Key& o) const
    {
        // Values of different kinds are ordered by their type word, so a column that mixes kinds
        // falls into groups and the sort still gets a consistent order.
        if (kind != o.kind)
            return kind < o.kind;
        if (kind == OMBRA_TYPE_NUMBER)
            return number < o.number;
        if (kind == OMBRA_TYPE_TIME)
            return TimeDateCollate(&time, &o.time) < 0;
        return text < o.text;
    }
    bool operator==(const Key& o) const { return !(*this < o) && !(o < *this); }
};

Key KeyOf(const core::FormulaValue& v)
{
    Key k;
    // An empty value is keyed as text, because numbers[0] and times[0] need at least one element.
    // Of several numbers or times only the first counts.
    k.kind = v.size() ? v.kind : (uint16_t)OMBRA_TYPE_TEXT;
    if (k.kind == OMBRA_TYPE_NUMBER)
        k.number = v.numbers[0];
    else if (k.kind == OMBRA_TYPE_TIME)
        k.time = v.times[0];
    else
        k.text = Lower(v.AsText());
    return k;
}

struct Row {
    std::vector<Key> keys;  // category keys, then sorted keys
    NoteId id;
    uint16_t noteClass = NOTE_CLASS_DOCUMENT;
    std::vector<uint8_t> itemTable;
    std::vector<std::vector<uint8_t>> values;  // encoded column values
    // Keys are compared one after another, the outermost category first. Equal keys fall back to
    // the note id, so rebuilding unchanged data gives the same order.
    bool operator<(const Row& o) const { return keys != o.keys ? keys < o.keys : id < o.id; }
};

CoreStatus CORE_API CollectNote(void* param, NoteId id, uint16_t)
{
    ((std::vector<NoteId>*)param)->push_back(id);
    return 0;
}

// Entries must be added in display order, a parent before its children: the tumblers start as a
// copy of the parent's, and the place is found by looking back over what was added before.
void AddEntry(Collection& c, NoteId id, uint16_t level, int parent, std::vector<uint8_t> summary)
{
    Entry e;
    e.id = id;
    e.level = level;
    e.parent = parent;
    if (parent >= 0)
        e.tumblers = c.entries[parent].tumblers;
    // The place among the siblings: one after the last sibling, else 1.
    uint32_t place = 1;
    // Deeper rows met on the way back belong to siblings and are passed over. Reaching the parent
    // means there is no sibling yet, and the place stays 1. If the last sibling has {2, 2}, the
    // new entry gets {2, 3}.
    for (size_t i = c.entries.size(); i-- > 0;) {
        const Entry& other = c.entries[i];
        if (other.parent == parent && other.level == level) {
            place = other.tumblers[level] + 1;
            break;
        }
        if ((int)i == parent)
            break;
    }
    e.tumblers.push_back(place);
    e.summary = std::move(summary);
    // Only the first entry of a document is recorded, so a lookup by id leads to its topmost
    // place.
    if (!(id & kCategoryBit) && !c.firstEntry.count(id))
        c.firstEntry[id] = c.entries.size();
    c.entries.push_back(std::move(e));
}

// When the collection's documents last changed: a folder changes with its
// own (design) note as well.
CoreStatus Stamp(DatabaseHandle db, bool folder, TIMEDATE* modified)
{
    TIMEDATE design;
    if (CoreStatus status = QSFDbModifiedTime(db, modified, &design))
        return status;
    if (folder && TimeDateCollate(&design, modified) > 0)
        *modified = design;
    return 0;
}

// Rebuilds the entries from the database (no table lock held: it opens notes).
CoreStatus Build(Collection& c)
{
    // The time is taken before the notes are read. A change made during the scan then leaves the
    // database with a later time than the snapshot, and QIFReadEntries can report it.
    TIMEDATE modified;
    if (CoreStatus status = Stamp(c.db, c.folder, &modified))
        return status;
    bool design = c.view == kDesignCollection;
    // One hold of the database for the whole scan: each note opened below
    // then needs no wait for the file or check of it.
    core::DbLock hold(c.db);
    if (CoreStatus status = hold.status())
        return status;
    std::set<NoteId> members;
    if (c.folder) {
        NoteHandle folder;
        if (CoreStatus status = QSFNoteOpen(c.viewDb, c.view, 0, &folder))
            return status;
        // The member ids are copied out, so the folder note need not stay open during the scan.
        core::FolderMembers(folder, members);
        QSFNoteClose(folder);
    }
    // Loaded together with the snapshot, so the unread flags that QIFReadEntries returns stay the
    // same until the next build.
    c.read.clear();
    core::ReadMarksLoad(c.db, c.read);
    std::vector<NoteId> ids;
    if (CoreStatus status = QSFDbScanNotes(c.db, design ? (uint16_t)(NOTE_CLASS_ALL & ~NOTE_CLASS_DOCUMENT) : (uint16_t)NOTE_CLASS_DOCUMENT,
                                           nullptr, CollectNote, &ids))
        return status;
    std::vector<Row> rows;
    size_t categories = 0;
    // Only the unbroken run of category columns at the left makes category rows. One further to
    // the right gets no rows of its own and is sorted by only if it is flagged as sorted.
    while (categories < c.columns.size() && (c.columns[categories].flags & VIEW_COL_CATEGORY))
        categories++;
    for (NoteId id : ids) {
        NoteHandle note;
        if (QSFNoteOpen(c.db, id, 0, &note))
            continue;  // deleted since the scan
        // At most one test applies: folder membership first, then the selection formula, then the
        // form name. A note to which none applies, such as a design note, is taken.
        bool selected = true;
        if (c.folder) {
            selected = members.count(id) != 0;
        } else if (!design && !c.selection.empty()) {
            core::FormulaValue value;
            // A note for which the formula fails is left out of the view.
            if (core::EvaluateFormula(c.selection.data(), c.selection.size(), note, value, &selected, nullptr))
                selected = false;
        } else if (!design && !c.selectForm.empty()) {
            selected = Lower(ItemText(note, "Form")) == Lower(c.selectForm);
        }
        if (selected) {
            Row row;
            row.id = id;
            if (design) {
                QSFNoteGetInfo(note, NOTE_INFO_CLASS, &row.noteClass);
                row.itemTable = ItemTable(note);
            }
            for (size_t i = 0; i < c.columns.size(); i++) {
                core::FormulaValue value = ColumnValue(c.columns[i], note);
                row.values.push_back(value.Encode());
                // The category columns are the leftmost ones, so their keys take the first places
                // in the row. The grouping further down relies on keys[level] belonging to
                // category column `level`.
                if (i < categories || (c.columns[i].flags & VIEW_COL_SORTED))
                    row.keys.push_back(KeyOf(value));
            }
            if (c.columns.empty() && !c.sortItem.empty())
                row.keys.push_back(KeyOf(core::FormulaValue::Text(ItemText(note, c.sortItem.c_str()))));
            rows.push_back(std::move(row));
        }
        QSFNoteClose(note);
    }
    // Sorting brings equal category values together, which is what lets one category row serve all
    // documents that share it.
    std::stable_sort(rows.begin(), rows.end());
    c.entries.clear();
    c.firstEntry.clear();
    // Category rows open wherever a category value changes; each document
    // sits under the innermost one.
    std::vector<int> open(categories, -1);
    const Row* previous = nullptr;
    NoteId categoryId = kCategoryBit;
    for (const Row& row : rows) {
        // Counts the leading categories shared with the previous row; the levels from there down
        // get new rows, even where an inner value is unchanged. After (Asia, Open), the row
        // (Europe, Open) opens a Europe row and another Open row. Text keys ignore case, so "open"
        // and "Open" share one category, shown as its first document spells it.
        size_t changedFrom = 0;
        if (previous)
            while (changedFrom < categories && row.keys[changedFrom] == previous->keys[changedFrom])
                changedFrom++;
        for (size_t level = changedFrom; level < categories; level++) {
            // A category row has a value in its own column only. The other columns are present but
            // empty, so column numbers mean the same as in document rows.
            std::vector<std::vector<uint8_t>> values(c.columns.size());
            values[level] = row.values[level];
            // The numbering starts again on each build, so the id of a category may change with a
            // refresh.
            AddEntry(c, ++categoryId, (uint16_t)level, level ? open[level - 1] : -1, Summary(values));
            open[level] = (int)c.entries.size() - 1;
        }
        AddEntry(c, row.id, (uint16_t)categories, categories ? open[categories - 1] : -1, Summary(row.values));
        c.entries.back().noteClass = row.noteClass;
        c.entries.back().itemTable = row.itemTable;
        previous = &row;
    }
    c.snapshot = modified;
    return 0;
}

// The entry at a position; -1 when there is none.
int EntryAt(const Collection& c, const COLLECTIONPOSITION& p)
{
    if (p.level >= 32)
        return -1;
    // Goes down one level per turn: it finds the entry with the wanted tumbler under the parent
    // found before, then searches on from the row after it. Rows below a parent follow it
    // directly, so a row nearer the top ends the search. Places start at 1, so a tumbler of 0
    // finds nothing.
    int parent = -1;
    size_t from = 0;
    for (uint16_t level = 0; level <= p.level; level++) {
        int found = -1;
        for (size_t i = from; i < c.entries.size(); i++) {
            const Entry& e = c.entries[i];
            if (e.level < level)
                break;
            if (e.level == level && e.parent == parent && e.tumblers[level] == p.tumbler[level]) {
                found = (int)i;
                break;
            }
        }
        if (found < 0)
            return -1;
        parent = found;
        from = (size_t)found + 1;
    }
    return parent;
}

void PositionOf(const Entry& e, COLLECTIONPOSITION& p)
{
    // The last tumbler slot is not part of the place, so it is saved here before the structure is
    // cleared.
    uint32_t last = p.tumbler[31];
    std::memset(&p, 0, sizeof p);
    p.level = e.level;
    for (size_t i = 0; i < e.tumblers.size() && i < 31; i++)
        p.tumbler[i] = e.tumblers[i];
    p.tumbler[31] = last == 0xFEFEFEFEu ? 0 : last;
}

// One step of a view navigator from entry `at`; -1 when it leaves the view.
int Step(const Collection& c, int at, uint16_t navigator)
{
    int n = (int)c.entries.size();
    switch (navigator) {
    case NAVIGATE_NEXT:
        // From the origin, where `at` is -1, this gives entry 0, or -1 when the collection is
        // empty.
        return at + 1 < n ? at + 1 : -1;
    case NAVIGATE_PREV:
        // From entry 0 this gives -1, which Move takes as having left the view.
        return at - 1;
    case NAVIGATE_PARENT:
        return c.entries[at].parent;
    case NAVIGATE_CHILD:
        // A first child is the very next row, because a parent is stored directly before the rows
        // under it.
        return at + 1 < n && c.entries[at + 1].level > c.entries[at].level ? at + 1 : -1;
    case NAVIGATE_FIRST_PEER:
    case NAVIGATE_LAST_PEER: {
        // From the origin: the first or last entry of the top level.
        int parent = at < 0 ? -1 : c.entries[at].parent;
        uint16_t level = at < 0 ? 0 : c.entries[at].level;
        int found = -1;
        // The last peer is known only after the whole pass, since rows of other levels lie between
        // the peers.
        for (int i = 0; i < n; i++)
            if (c.entries[i].parent == parent && c.entries[i].level == level) {
                found = i;
                if (navigator == NAVIGATE_FIRST_PEER)
                    break;
            }
        return found;
    }
    case NAVIGATE_NEXT_PEER:
    case NAVIGATE_PREV_PEER: {
        int direction = navigator == NAVIGATE_NEXT_PEER ? 1 : -1;
        for (int i = at + direction; i >= 0 && i < n; i += direction) {
            // A row nearer the top means that the parent's run has ended. Deeper rows on the way
            // lie below peers and are passed over.
            if (c.entries[i].level < c.entries[at].level)
                return -1;
            if (c.entries[i].parent == c.entries[at].parent && c.entries[i].level == c.entries[at].level)
                return i;
        }
        return -1;
    }
    default:
        return -1;
    }
}

bool IsHitNavigator(uint16_t base)
{
    return base == NAVIGATE_NEXT_HIT || base == NAVIGATE_PREV_HIT || base == NAVIGATE_CURRENT_HIT;
}

// Moves `count` times (as far as possible with NAVIGATE_CONTINUE). While
// walking hits the place is the 0-based hit rank; otherwise an entry index.
bool Move(const Collection& c, int& place, uint16_t navigator, uint32_t count)
{
    uint16_t base = navigator & ~NAVIGATE_CONTINUE;
    bool hits = IsHitNavigator(base);
    int size = hits ? (int)c.hits.size() : (int)c.entries.size();
    // Nothing is to be moved, so the result only tells whether the place exists; for the origin it
    // is false.
    if (count == 0 || base == NAVIGATE_CURRENT || base == NAVIGATE_CURRENT_HIT)
        return place >= 0 && place < size;
    // Place -1 is the origin, before the first entry: only a forward move leaves it.
    bool fromOrigin = base == NAVIGATE_NEXT || base == NAVIGATE_NEXT_HIT || base == NAVIGATE_FIRST_PEER ||
                      base == NAVIGATE_LAST_PEER;
    // QIFReadEntries passes -2 for a position that matches no entry. It is refused here, unlike
    // the origin at -1, which a forward move may leave.
    if (place < -1 || place >= size || (place == -1 && !fromOrigin))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        int next = hits ? place + (base == NAVIGATE_NEXT_HIT ? 1 : -1) : Step(c, place, base);
        // `place` keeps the last good step. With NAVIGATE_CONTINUE, a move of 10 that runs out
        // after 4 steps returns true and leaves `place` 4 steps on. Without the flag, or when not
        // even one step was possible, the result is false.
        if (next < 0 || next >= size)
            return (navigator & NAVIGATE_CONTINUE) != 0 && i > 0;
        place = next;
    }
    return true;
}

// Column `column` of an entry's summary values.
core::FormulaValue SummaryValue(const Entry& entry, size_t column)
{
    const uint8_t* s = entry.summary.data();
    uint16_t count;
    std::memcpy(&count, s + 2, 2);
    if (column >= count)
        return core::FormulaValue::Text(std::string());
    // Offsets are not stored, so the start is found by adding up the lengths before the value.
    // With lengths 6, 10 and 4 the third value starts at 4 + 6 + 16 = 26.
    size_t offset = 4 + 2u * count;
    for (size_t j = 0; j < column; j++) {
        uint16_t length;
        std::memcpy(&length, s + 4 + 2 * j, 2);
        offset += length;
    }
    uint16_t length;
    std::memcpy(&length, s + 4 + 2 * column, 2);
    return core::DecodeItemValue(s + offset, length);
}

int HitRank(const Collection& c, NoteId id)
{
    for (size_t i = 0; i < c.hits.size(); i++)
        if (c.hits[i].first == id)
            return (int)i;
    return -1;
}

template <typename F>
CoreStatus WithCollection(CollectionHandle handle, F f)
{
    // Work that opens notes stays outside `f`: Refresh and QIFFindByName first copy the collection
    // out and then use the copy.
    return Collections().With(handle, f);
}

// Fills the collection's unread table with its documents the user has not read.
void FillUnread(const Collection& c)
{
    if (!c.unread)
        return;
    std::set<NoteId> read;
    core::ReadMarksLoad(c.db, read);
    std::vector<NoteId> old;
    NoteId id = 0;
    // The old ids are gathered first and deleted afterwards, so that the table does not change
    // while it is being scanned. It is emptied and refilled in place, so the handle the caller
    // holds remains the right one.
    for (BOOL more = IDScan(c.unread, TRUE, &id); more; more = IDScan(c.unread, FALSE, &id))
        old.push_back(id);
    for (NoteId stale : old)
        IDDelete(c.unread, stale, nullptr);
    for (const auto& entry : c.firstEntry)
        if (!read.count(entry.first))
            IDInsert(c.unread, entry.first, nullptr);
}

// Rebuilds a collection from the database (no table lock held while the
// notes are read), keeping the hits still in it; with `writeBack` its unread
// table is first written back as the user's read marks: a document of the
// collection missing from it is read, one in it unread.
CoreStatus Refresh(CollectionHandle handle, bool writeBack)
{
    // The rebuild works on a copy, so a failure on the way leaves the stored collection as it was.
    // The view's columns and selection are copied as well; they are not read again from the view
    // note.
    Collection copy;
    if (CoreStatus status = WithCollection(handle, [&](Collection& c) {
            copy = c;
            return CoreStatus(0);
        }))
        return status;
    if (writeBack && copy.unread) {
        std::set<NoteId> read;
        core::ReadMarksLoad(copy.db, read);
        // Starts from all of the user's marks, so those of documents outside this collection are
        // kept. This has to happen before Build loads the marks again and before FillUnread
        // overwrites the table that the changes come from.
        std::set<NoteId> marked = read;
        for (const auto& entry : copy.firstEntry) {
            if (IDIsPresent(copy.unread, entry.first))
                marked.erase(entry.first);
            else
                marked.insert(entry.first);
        }
        if (marked != read)
            if (CoreStatus status = core::ReadMarksStore(copy.db, marked))
                return status;
    }
    if (CoreStatus status = Build(copy))
        return status;
    FillUnread(copy);
    return WithCollection(handle, [&](Collection& c) {
        // The hits are taken from the stored collection and not from the copy, so a search made
        // while the copy was being built is kept. The filter needs copy.firstEntry and must
        // therefore run before the move.
        std::vector<std::pair<NoteId, uint8_t>> hits;
        for (const auto& hit : c.hits)
            if (copy.firstEntry.count(hit.first))
                hits.push_back(hit);
        c = std::move(copy);
        c.hits = hits;
        return CoreStatus(0);
    });
}

}  // namespace

namespace core {

// Reports the note and database the collection was opened with; both pointers must be valid, as
// they are written without a check.
CoreStatus CollectionView(CollectionHandle handle, DatabaseHandle* viewDb, NoteId* view)
{
    return WithCollection(handle, [&](Collection& c) {
        *viewDb = c.viewDb;
        *view = c.view;
        return CoreStatus(0);
    });
}

void SetCollectionHits(CollectionHandle handle, const std::vector<std::pair<NoteId, uint8_t>>* hits)
{
    WithCollection(handle, [&](Collection& c) {
        // The order of the caller's list is kept and becomes the rank that the hit navigators
        // walk. A null list just ends the search.
        c.hits.clear();
        if (hits)
            for (const auto& hit : *hits)
                if (c.firstEntry.count(hit.first))
                    c.hits.push_back(hit);  // hits outside the view are not walked
        return CoreStatus(0);
    });
}

}  // namespace core

extern "C" {

CoreStatus CORE_API QIFOpenCollection(DatabaseHandle viewDb, DatabaseHandle dataDb, NoteId view, uint16_t flags,
                                      MemHandle unread,
                                      CollectionHandle* handle, NoteHandle* viewNote, UNIVERSALNOTEID* viewUnid,
                                      MemHandle*, MemHandle*)
{
    if (!handle)
        return CORE_ERR_BADARG;
    *handle = 0;
    if (viewNote)
        *viewNote = 0;
    Collection collection;
    // Without a data database, the documents come from the database of the view.
    collection.db = dataDb ? dataDb : viewDb;
    collection.viewDb = viewDb ? viewDb : dataDb;
    collection.view = view;
    if (view != kDesignCollection) {
        NoteHandle note;
        if (CoreStatus status = QSFNoteOpen(viewDb, view, 0, &note))
            return status;
        uint16_t noteClass = 0;
        QSFNoteGetInfo(note, NOTE_INFO_CLASS, &noteClass);
        // Only a note of the view class can be opened this way. For another class the status is
        // kept until the note has been closed below.
        CoreStatus status = noteClass & NOTE_CLASS_VIEW ? ReadDesign(note, collection) : (CoreStatus)CORE_ERR_BADARG;
        std::set<NoteId> members;
        // Only the return value is used, to tell a folder from a view. Build reads the members
        // again for itself.
        collection.folder = core::FolderMembers(note, members);
        if (!status && viewUnid)
            QSFNoteGetInfo(note, NOTE_INFO_OID, viewUnid);
        // A caller who asked for the note gets it open and takes over closing it; otherwise it is
        // closed here.
        if (!status && viewNote)
            *viewNote = note;
        else
            QSFNoteClose(note);
        if (status)
            return status;
    }
    if (CoreStatus status = Build(collection))
        return status;
    // Without the flag the table is not remembered, and FillUnread then has nothing to fill.
    if (flags & OPEN_KEEP_UNREAD)
        collection.unread = unread;
    FillUnread(collection);
    return Collections().Add(std::move(collection), handle);
}

CoreStatus CORE_API QIFCloseCollection(CollectionHandle handle)
{
    return Collections().Remove(handle) ? 0 : CORE_ERR_BADARG;
}

CoreStatus CORE_API QIFUpdateCollection(CollectionHandle handle)
{
    // Leaves the user's read marks alone; QIFUpdateFilters is the variant that first stores them
    // from the unread table.
    return Refresh(handle, false);
}

CoreStatus CORE_API QIFUpdateFilters(CollectionHandle handle, uint16_t)
{
    return Refresh(handle, true);
}

// Moves by the skip navigator, then copies entries until `returnCount` is reached or the return
// navigator finds no further one. Running out is no error: the status is 0 and `returned` tells
// how many entries came. `position` ends on the last entry read, so a call that carries on from
// there has to skip it first.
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
    DatabaseHandle db = 0;
    bool folder = false;
    TIMEDATE snapshot{};
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    CoreStatus status = WithCollection(handle, [&](Collection& c) {
        db = c.db;
        folder = c.folder;
        snapshot = c.snapshot;
        bool hits = IsHitNavigator(skipNavigator & ~NAVIGATE_CONTINUE);
        bool origin = position->level == 0 && position->tumbler[0] == 0;
        // With a hit navigator the position holds a rank counted from 1, and the place is one
        // less, so rank 3 is index 2. The origin becomes -1 either way, because EntryAt finds no
        // entry with tumbler 0.
        int place = hits ? (position->level == 0 ? (int)position->tumbler[0] - 1 : -2) : EntryAt(c, *position);
        if (place < 0 && !origin)
            place = -2;  // a position of no entry moves nowhere
        // A skip that leads nowhere ends the call with status 0 and no entries.
        if (!Move(c, place, skipNavigator, skipCount))
            return CoreStatus(0);
        if (skipped)
            *skipped = skipCount;
        while (count < returnCount) {
            const Entry& e = c.entries[hits ? c.firstEntry[c.hits[place].first] : (size_t)place];
            // A record is packed without padding: the four-byte id, then the parts the mask asks
            // for in the order of the tests below. A reader must take them in that same order.
            const uint8_t* p = (const uint8_t*)&e.id;
            bytes.insert(bytes.end(), p, p + 4);
            if (mask & READ_MASK_NOTECLASS)
                bytes.insert(bytes.end(), (const uint8_t*)&e.noteClass, (const uint8_t*)&e.noteClass + 2);
            if (mask & READ_MASK_UNREAD) {
                // Goes by the read marks of the snapshot, and a category row never counts as
                // unread.
                uint16_t unread = !(e.id & kCategoryBit) && !c.read.count(e.id);
                bytes.insert(bytes.end(), (uint8_t*)&unread, (uint8_t*)&unread + 2);
            }
            if (mask & READ_MASK_ITEM_TABLE) {
                // An entry without a table still fills its place in the record: the four bytes are
                // a total length of 4 and a count of 0.
                std::vector<uint8_t> table = e.itemTable.empty() ? std::vector<uint8_t>{4, 0, 0, 0} : e.itemTable;
                bytes.insert(bytes.end(), table.begin(), table.end());
            }
            if (mask & READ_MASK_SUMMARY)
                bytes.insert(bytes.end(), e.summary.begin(), e.summary.end());
            if (mask & READ_MASK_SCORE) {
                int rank = hits ? place : HitRank(c, e.id);
                uint16_t score = rank >= 0 ? c.hits[rank].second : 0;
                bytes.insert(bytes.end(), (uint8_t*)&score, (uint8_t*)&score + 2);
            }
            count++;
            if (hits) {
                // Clears everything up to the last tumbler slot, which stays as the caller set it.
                std::memset(position, 0, offsetof(COLLECTIONPOSITION, tumbler) + 31 * 4);
                position->tumbler[0] = (uint32_t)place + 1;
            } else {
                PositionOf(e, *position);
            }
            if (count >= returnCount)
                break;
            // The place means a hit rank or an entry index as the navigator walks.
            bool nextHits = IsHitNavigator(returnNavigator & ~NAVIGATE_CONTINUE);
            // The skip and return navigators can differ in kind. The place is then translated
            // through the entry's id, from an entry index to a hit rank or the other way round.
            if (nextHits != hits)
                place = nextHits ? HitRank(c, e.id) : (int)c.firstEntry[e.id];
            hits = nextHits;
            if (!Move(c, place, returnNavigator, 1))
                break;
        }
        return CoreStatus(0);
    });
    if (status)
        return status;
    TIMEDATE modified;
    // Compares the present time of the database with that of the snapshot. The entries returned
    // are still the old ones; the caller has to update the collection to see the change.
    if (signal && Stamp(db, folder, &modified) == 0 && TimeDateCollate(&modified, &snapshot) != 0)
        *signal |= SIGNAL_COLLECTION_CHANGED;
    if (buffer && !bytes.empty()) {
        if (CoreStatus s = OSMemAlloc(0, (uint32_t)bytes.size(), buffer))
            return s;
        std::memcpy(OSLockObject(*buffer), bytes.data(), bytes.size());
        OSUnlockObject(*buffer);
    }
    if (bufferLength)
        *bufferLength = (uint16_t)std::min<size_t>(bytes.size(), 0xFFFF);
    if (returned)
        *returned = count;
    return 0;
}

CoreStatus CORE_API QIFFolderCount(CollectionHandle handle, uint32_t* count)
{
    if (!count)
        return CORE_ERR_BADARG;
    *count = 0;
    // Counts documents and not rows, since firstEntry holds no categories.
    return WithCollection(handle, [&](Collection& c) {
        *count = (uint32_t)c.firstEntry.size();
        return CoreStatus(0);
    });
}

CoreStatus CORE_API QIFLocateNote(CollectionHandle handle, COLLECTIONPOSITION* position, NoteId id)
{
    if (!position)
        return CORE_ERR_BADARG;
    return WithCollection(handle, [&](Collection& c) {
        std::memset(position, 0, sizeof *position);
        // While hits are set, positions are ranks, so a document that is in the view but not among
        // the hits is reported as missing.
        if (!c.hits.empty()) {
            int rank = HitRank(c, id);
            if (rank < 0)
                return CoreStatus(CORE_ERR_NOTE_MISSING);
            position->tumbler[0] = (uint32_t)rank + 1;
            return CoreStatus(0);
        }
        auto found = c.firstEntry.find(id);
        if (found == c.firstEntry.end())
            return CoreStatus(CORE_ERR_NOTE_MISSING);
        PositionOf(c.entries[found->second], *position);
        return CoreStatus(0);
    });
}

CoreStatus CORE_API QIFFindByKey(CollectionHandle handle, const void* keys, uint16_t, COLLECTIONPOSITION* position,
                                 uint32_t* matches)
{
    if (matches)
        *matches = 0;
    if (!keys || !position)
        return CORE_ERR_BADARG;
    // The keys come as a total length, a count, a pair of lengths per key, then the values. Only
    // the second length of each pair is used, and the values are taken to follow one another
    // directly.
    const uint8_t* k = (const uint8_t*)keys;
    uint16_t total, n;
    std::memcpy(&total, k, 2);
    std::memcpy(&n, k + 2, 2);
    // The counters and length pairs alone must fit the stated total: two keys need at least 4 + 8
    // = 12 bytes.
    if (total < 4 + 4u * n)
        return CORE_ERR_BADARG;
    std::vector<std::string> wanted;
    size_t at = 4 + 4u * n;
    for (uint16_t i = 0; i < n; i++) {
        uint16_t length;
        std::memcpy(&length, k + 4 + 4 * i + 2, 2);
        if (at + length > total)
            return CORE_ERR_BADARG;
        // The first two bytes of a value are its type word and are dropped; the rest is compared
        // as text, whatever the type.
        wanted.push_back(length >= 2 ? Lower(std::string((const char*)k + at + 2, length - 2)) : std::string());
        at += length;
    }
    return WithCollection(handle, [&](Collection& c) {
        // The key columns: the sorted (and categorised) ones, in order.
        std::vector<size_t> keyColumns;
        for (size_t i = 0; i < c.columns.size(); i++)
            if (c.columns[i].flags & (VIEW_COL_SORTED | VIEW_COL_CATEGORY))
                keyColumns.push_back(i);
        // Keys are matched against the key columns from the left. Fewer keys than columns test
        // only the leading ones, and no keys at all match each document; more keys than columns
        // cannot match.
        if (wanted.size() > keyColumns.size())
            return CoreStatus(CORE_ERR_NOT_IN_VIEW);
        int first = -1;
        uint32_t found = 0;
        for (size_t e = 0; e < c.entries.size(); e++) {
            const Entry& entry = c.entries[e];
            if (entry.id & kCategoryBit)
                continue;
            bool all = true;
            for (size_t i = 0; i < wanted.size() && all; i++) {
                core::FormulaValue value = SummaryValue(entry, keyColumns[i]);
                all = KeyOf(value).text == wanted[i] || Lower(value.AsText()) == wanted[i];
            }
            if (all) {
                if (first < 0)
                    first = (int)e;
                found++;
            }
        }
        if (first < 0)
            return CoreStatus(CORE_ERR_NOT_IN_VIEW);
        // The position is that of the first match in view order, while `matches` counts all
        // matching documents.
        PositionOf(c.entries[first], *position);
        if (matches)
            *matches = found;
        return CoreStatus(0);
    });
}

CoreStatus CORE_API QIFSetSearchResults(CollectionHandle handle, MemHandle)
{
    return WithCollection(handle, [&](Collection& c) {
        c.hits.clear();
        return CoreStatus(0);
    });
}

CoreStatus CORE_API QIFDeleteNote(CollectionHandle handle, NoteId id, uint16_t flags)
{
    // The database handle is fetched first, so the deletion runs outside the access to the table.
    // The rebuild afterwards drops the note from the entries; if the deletion fails, the
    // collection is left alone.
    DatabaseHandle db = 0;
    if (CoreStatus status = WithCollection(handle, [&](Collection& c) {
            db = c.db;
            return CoreStatus(0);
        }))
        return status;
    if (CoreStatus status = QSFNoteDelete(db, id, flags))
        return status;
    return QIFUpdateCollection(handle);
}

CoreStatus CORE_API QIFUpdateNote(CollectionHandle handle, NoteHandle note, uint16_t flags)
{
    // Tests the handle before anything is saved; otherwise a call with a bad handle would write
    // the note and still fail.
    if (CoreStatus status = WithCollection(handle, [](Collection&) { return CoreStatus(0); }))
        return status;
    if (CoreStatus status = QSFNoteUpdate(note, flags))
        return status;
    return QIFUpdateCollection(handle);
}

CoreStatus CORE_API QIFFindByName(CollectionHandle handle, const char* name, uint16_t, COLLECTIONPOSITION* position,
                                  uint32_t* count)
{
    if (!name || !position)
        return CORE_ERR_BADARG;
    // A copy is used because the loop may open the note of each document.
    Collection copy;
    if (CoreStatus status = WithCollection(handle, [&](Collection& c) {
            copy = c;
            return CoreStatus(0);
        }))
        return status;
    // The key: the sort item of a view without columns, else the first sorted column.
    int column = -1;
    for (size_t i = 0; i < copy.columns.size() && column < 0; i++)
        if (copy.columns[i].flags & (VIEW_COL_SORTED | VIEW_COL_CATEGORY))
            column = (int)i;
    // A key column, if there is one, is used even when the view names a sort item as well. With
    // neither there is nothing to search by.
    if (copy.sortItem.empty() && column < 0)
        return CORE_ERR_NOT_IN_VIEW;
    std::string wanted = Lower(name);
    int first = -1;
    uint32_t matches = 0;
    for (size_t i = 0; i < copy.entries.size(); i++) {
        const Entry& e = copy.entries[i];
        if (e.id & kCategoryBit)
            continue;
        // Each entry of the key is a key of the document.
        std::vector<std::string> keys;
        if (column < 0) {
            NoteHandle note;
            if (QSFNoteOpen(copy.db, e.id, 0, &note))
                continue;
            keys = core::NoteItemValue(note, copy.sortItem.c_str()).texts;
            QSFNoteClose(note);
        } else {
            keys = SummaryValue(e, (size_t)column).texts;
        }
        bool match = false;
        // One matching text among several is enough, and the document still counts once.
        for (const std::string& key : keys)
            match = match || Lower(key) == wanted;
        // The count goes up only for a match, and `first` is set while the count was still 0, so
        // it keeps the topmost one.
        if (match && !matches++)
            first = (int)i;
    }
    if (!matches)
        return CORE_ERR_NOT_IN_VIEW;
    PositionOf(copy.entries[first], *position);
    if (count)
        *count = matches;
    return 0;
}

}  // extern "C"
