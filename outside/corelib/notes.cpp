// Notes and items: open notes as process-local copies whose items and values
// live in numbered blocks, written back to the database by QSFNoteUpdate.
#include "dbstore.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

using core::DbFile;
using core::DbLock;

namespace {

// Holds either an item's ITEMDESC with the name behind it, or a value: a type word with the data
// behind it. Blocks are owned through pointers, so a Block stays put when the note's block list
// grows, but the address of its bytes changes when they are resized or moved.
struct Block {
    std::vector<uint8_t> bytes;
    // A large value after an update: its bytes, given to the database image
    // rather than copied (`bytes` is then empty), until the note reaches the
    // block again and takes them back (a copy while the image shares them).
    std::shared_ptr<std::vector<uint8_t>> lent;
    bool exposed = false;  // its address was handed out: written there, it is never lent
};

// One open note. Block n of the note is blocks[n - 1] (null once freed);
// `items` lists the descriptor blocks in item order.
struct OpenNote {
    DatabaseHandle db = 0;
    // The id stays 0 until the first update stores the note. `modified` is the stamp that the next
    // update compares with the database, and the item list in here is kept empty because Record()
    // appends the items to a copy of it.
    core::StoredNote record;  // everything but the items
    TIMEDATE accessed{};      // when the note was opened (or created)
    // A freed slot is given to the next new block, so a BLOCKID must not be used once its block is
    // freed: the number may then name another block.
    std::vector<std::unique_ptr<Block>> blocks;
    // Blocks from QSFNoteMemAlloc are not listed here, so on their own they are not part of what
    // an update stores.
    std::vector<uint16_t> items;
};

// One lock guards the table and all open notes in it. It is not recursive: code that holds it must
// not call the exported item and note functions that take it themselves.
struct NoteTable {
    std::mutex lock;
    std::map<NoteHandle, std::unique_ptr<OpenNote>> notes;
    // Starts at 1, which leaves 0 as the value for "no note".
    NoteHandle next = 1;
};

NoteTable& Notes()
{
    static NoteTable table;
    return table;
}

// The caller holds Notes().lock.
OpenNote* FindNote(NoteHandle handle)
{
    // The pointer holds only as long as the lock does, since another thread may close the note as
    // soon as the lock is free.
    auto it = Notes().notes.find(handle);
    return it == Notes().notes.end() ? nullptr : it->second.get();
}

// The block as it stands, its bytes possibly lent.
Block* LentBlock(OpenNote* note, uint16_t block)
{
    // Block numbers start at 1, so block 3 is blocks[2] and 0 means none. A null note and a freed
    // block both give null, which lets callers chain lookups and test just the last result.
    if (!note || block == 0 || block > note->blocks.size())
        return nullptr;
    return note->blocks[block - 1].get();
}

// The block with its bytes its own.
Block* FindBlock(OpenNote* note, uint16_t block)
{
    Block* found = LentBlock(note, block);
    if (found && found->lent) {
        // With a count of 1 the image has let go of the bytes and they can be moved back.
        // Otherwise the image still reads them, and a change made in place here would alter the
        // stored note.
        if (found->lent.use_count() == 1)
            found->bytes = std::move(*found->lent);
        else
            found->bytes = *found->lent;
        found->lent.reset();
    }
    return found;
}

Block* FindBlock(BLOCKID id)
{
    return FindBlock(FindNote(id.pool), id.block);
}

// A new block of `size` zeroed bytes; 0 when the note has no free block number.
uint16_t NewBlock(OpenNote* note, uint32_t size)
{
    std::unique_ptr<Block> block(new Block);
    block->bytes.assign(size, 0);
    block->bytes.reserve(1);  // a block of no bytes still has an address
    // The lowest free number is used first: with blocks 1 to 3 and block 2 freed, the next block
    // is 2 again.
    for (size_t i = 0; i < note->blocks.size(); i++)
        if (!note->blocks[i]) {
            note->blocks[i] = std::move(block);
            return (uint16_t)(i + 1);
        }
    // Block numbers are 16 bits wide and 0 stands for failure, so a note holds at most 65535
    // blocks.
    if (note->blocks.size() >= 0xFFFF)
        return 0;
    note->blocks.push_back(std::move(block));
    return (uint16_t)note->blocks.size();
}

// Null for a missing block or one too short for an ITEMDESC. The result points into the block's
// bytes, so it ends with their next resize or with the block.
ITEMDESC* Descriptor(Block* block)
{
    return block && block->bytes.size() >= sizeof(ITEMDESC) ? (ITEMDESC*)block->bytes.data() : nullptr;
}

// The name follows the ITEMDESC without a closing zero, so it must be read together with
// nameLength. The block must already have passed Descriptor().
const char* DescriptorName(Block* block)
{
    return (const char*)block->bytes.data() + sizeof(ITEMDESC);
}

// Names match without regard to case, "Form" and "FORM" alike. The invariant locale keeps the
// result the same for every user's language settings.
bool SameName(const char* a, uint16_t aLength, const char* b, uint16_t bLength)
{
    return aLength == bLength &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, aLength, b, bLength) == CSTR_EQUAL;
}

// Appends an item whose value block takes `value` over (type word included).
CoreStatus AddItem(NoteHandle handle, OpenNote* note, uint16_t flags, const char* name, uint16_t nameLength,
                   std::vector<uint8_t>&& value)
{
    // An item takes two block numbers, one for the descriptor with its name and one for the value.
    uint16_t descriptor = NewBlock(note, sizeof(ITEMDESC) + nameLength);
    if (!descriptor)
        return CORE_ERR_NOMEMORY;
    uint16_t valueBlock = NewBlock(note, 0);
    if (!valueBlock) {
        // Gives the first number back, so that a failed append leaves the note as it was.
        note->blocks[descriptor - 1].reset();
        return CORE_ERR_NOMEMORY;
    }
    note->blocks[valueBlock - 1]->bytes = std::move(value);
    Block* block = note->blocks[descriptor - 1].get();
    ITEMDESC* desc = Descriptor(block);
    desc->nameLength = nameLength;
    desc->flags = flags;
    // The value is addressed by note handle and block number; ValueBlock follows it only when the
    // handle is the note's own. The handle must therefore be fixed before items are added.
    desc->value.pool = handle;
    desc->value.block = valueBlock;
    std::memcpy(block->bytes.data() + sizeof(ITEMDESC), name, nameLength);
    // Done last, so the item joins the order when its descriptor and value are complete.
    note->items.push_back(descriptor);
    return 0;
}

// The item's value block when it is a block of the same note.
Block* ValueBlock(OpenNote* note, NoteHandle handle, const ITEMDESC* desc)
{
    // FindBlock takes lent bytes back, so merely asking about a large value after an update ends
    // the sharing with the image.
    return desc->value.pool == handle ? FindBlock(note, desc->value.block) : nullptr;
}

// Each output may be null. `descriptor` must name a valid item, since its ITEMDESC is used
// unchecked. The length counts the type word: text "abc" reports 5. A value too short for a type
// word reports type 0.
void ReportItem(OpenNote* note, NoteHandle handle, uint16_t descriptor, BLOCKID* item, uint16_t* type,
                BLOCKID* value, uint32_t* valueLength)
{
    ITEMDESC* desc = Descriptor(FindBlock(note, descriptor));
    Block* valueBlock = ValueBlock(note, handle, desc);
    uint32_t length = valueBlock ? (uint32_t)valueBlock->bytes.size() : 0;
    if (item)
        *item = BLOCKID{handle, descriptor};
    if (type) {
        *type = 0;
        if (length >= 2)
            std::memcpy(type, valueBlock->bytes.data(), 2);
    }
    if (value)
        *value = desc->value;
    if (valueLength)
        *valueLength = length;
}

// Index in note->items of the first item of the name at or after `from`; -1 when none.
int FindItem(OpenNote* note, size_t from, const char* name, uint16_t nameLength)
{
    // A null name matches every item, which is how callers walk a whole note.
    for (size_t i = from; i < note->items.size(); i++) {
        Block* block = FindBlock(note, note->items[i]);
        ITEMDESC* desc = Descriptor(block);
        if (desc && (!name || SameName(DescriptorName(block), desc->nameLength, name, nameLength)))
            return (int)i;
    }
    return -1;
}

// Takes the lock itself, so the caller must not hold it. It serves notes that start without items;
// a note with items needs its handle earlier, for the descriptors.
NoteHandle AddOpenNote(std::unique_ptr<OpenNote> note)
{
    NoteTable& table = Notes();
    std::lock_guard<std::mutex> guard(table.lock);
    NoteHandle handle = table.next++;
    table.notes[handle] = std::move(note);
    return handle;
}

void AppendNumber(std::string& text, const uint8_t* p)
{
    double number;
    // Copied out rather than cast, as data behind a two-byte type word need not be aligned for a
    // double.
    std::memcpy(&number, p, 8);
    char buffer[40];
    // Fifteen significant digits hide the binary rounding of a double: 0.1 prints as "0.1", 2.50
    // as "2.5" and 1e20 as "1e+20".
    std::snprintf(buffer, sizeof buffer, "%.15g", number);
    text += buffer;
}

void AppendTime(std::string& text, const uint8_t* p)
{
    TIMEDATE time;
    std::memcpy(&time, p, 8);
    char buffer[80];
    uint16_t length = 0;
    ConvertTIMEDATEToText(nullptr, nullptr, &time, buffer, sizeof buffer, &length);
    text.append(buffer, length);
}

// Text of a value block's bytes behind the type word.
std::string ValueText(uint16_t type, const uint8_t* p, uint32_t length, char separator)
{
    std::string text;
    // `p` and `length` already exclude the type word. A type without a case here, or a value too
    // short for its type, gives empty text.
    switch (type) {
    case OMBRA_TYPE_TEXT:
        text.assign((const char*)p, length);
        break;
    case OMBRA_TYPE_TEXT_LIST: {
        if (length < 2)
            break;
        uint16_t count = ListGetNumEntries(p, FALSE);
        for (uint16_t i = 0; i < count; i++) {
            const char* entry;
            uint16_t entryLength;
            if (ListGetText(p, FALSE, i, &entry, &entryLength))
                break;
            // The separator goes in front of each entry but the first, so an empty entry still
            // keeps its place: "a", "", "b" gives "a;;b".
            if (i)
                text += separator;
            text.append(entry, entryLength);
        }
        break;
    }
    case OMBRA_TYPE_NUMBER:
    case OMBRA_TYPE_TIME:
        if (length >= 8)
            (type == OMBRA_TYPE_NUMBER ? AppendNumber : AppendTime)(text, p);
        break;
    case OMBRA_TYPE_NUMBER_RANGE:
    case OMBRA_TYPE_TIME_RANGE: {
        if (length < sizeof(RANGE))
            break;
        RANGE range;
        std::memcpy(&range, p, sizeof range);
        auto append = type == OMBRA_TYPE_NUMBER_RANGE ? AppendNumber : AppendTime;
        // Behind the RANGE header come the single entries of 8 bytes each, then the pairs of 16.
        // `at` runs on from the first loop into the second, and both stop where the value ends,
        // whatever the header counts. Entries 1 and 2 with the pair 3, 4 give "1;2;3 - 4" when the
        // separator is ';'.
        uint32_t at = sizeof range;
        for (uint32_t i = 0; i < range.listEntries && at + 8 <= length; i++, at += 8) {
            if (i)
                text += separator;
            append(text, p + at);
        }
        for (uint32_t i = 0; i < range.rangeEntries && at + 16 <= length; i++, at += 16) {
            // Tests the text and not `i`, because single entries may already stand before the
            // first pair.
            if (!text.empty())
                text += separator;
            append(text, p + at);
            text += " - ";
            append(text, p + at + 8);
        }
        break;
    }
    default:
        break;
    }
    return text;
}

// A document's "$UpdatedBy" names its editors in order: the user writing
// (the handle's, else the ID's) joins the end unless the last editor
// already is that user.
void NoteEditor(DatabaseHandle db, core::StoredNote& record)
{
    char user[256];
    if (!(record.noteClass & NOTE_CLASS_DOCUMENT))
        return;
    // The names of the database handle go before the user of the ID. When neither gives a name,
    // the item is left alone.
    std::vector<std::string> names = core::DbHandleNames(db);
    if (!names.empty())
        lstrcpynA(user, names[0].c_str(), sizeof user);
    else if (SECKFMGetUserName(user))
        return;
    if (!user[0])
        return;
    std::vector<std::string> editors;
    // Stays at the end when the note has no such item, which later decides between adding one and
    // replacing its value.
    auto found = record.items.end();
    for (auto it = record.items.begin(); it != record.items.end(); ++it)
        if (SameName(it->name.data(), (uint16_t)it->name.size(), "$UpdatedBy", 10)) {
            found = it;
            break;
        }
    if (found != record.items.end() && found->value.size() >= 2) {
        uint16_t type;
        std::memcpy(&type, found->value.data(), 2);
        const uint8_t* list = found->value.data() + 2;
        size_t size = found->value.size() - 2;
        if (type == OMBRA_TYPE_TEXT) {
            editors.emplace_back((const char*)list, size);
        } else if (type == OMBRA_TYPE_TEXT_LIST && size >= 2) {
            uint16_t count;
            std::memcpy(&count, list, 2);
            // A list is a count, then that many two-byte lengths, then the texts back to back. For
            // "Al" and "Bob" the texts start at 2 + 4 = 6, so "Bob" is at 8.
            size_t at = 2 + 2u * count;
            // The table of lengths must fit into the value before any length is read from it.
            for (uint16_t i = 0; i < count && 2 + 2u * count <= size; i++) {
                uint16_t length;
                std::memcpy(&length, list + 2 + 2 * i, 2);
                if (at + length > size)
                    break;
                editors.emplace_back((const char*)list + at, length);
                at += length;
            }
        }
    }
    // Compares with the last editor alone, case included: after A and B, a further save by A makes
    // the list A, B, A.
    if (!editors.empty() && editors.back() == user)
        return;
    editors.push_back(user);
    // The value is rebuilt as a list even if it was a single text. "Al" and "Bob" take 2 bytes of
    // type, 2 of count, 4 of lengths and 5 of text, 13 in all.
    uint16_t type = OMBRA_TYPE_TEXT_LIST, count = (uint16_t)editors.size();
    std::vector<uint8_t> value((const uint8_t*)&type, (const uint8_t*)&type + 2);
    value.insert(value.end(), (const uint8_t*)&count, (const uint8_t*)&count + 2);
    for (const std::string& editor : editors) {
        uint16_t length = (uint16_t)editor.size();
        value.insert(value.end(), (const uint8_t*)&length, (const uint8_t*)&length + 2);
    }
    for (const std::string& editor : editors)
        value.insert(value.end(), editor.begin(), editor.end());
    // A new item gets its flags here, while an existing one keeps its own. Either way the change
    // is made in the record to be stored, not in the items of the open note.
    if (found == record.items.end()) {
        core::StoredItem item;
        item.name = "$UpdatedBy";
        item.flags = ITEM_SUMMARY | ITEM_NAMES;
        item.value = std::move(value);
        record.items.push_back(std::move(item));
    } else {
        found->value = std::move(value);
    }
}

// Size in bytes, type word included, from which Record() lends a value: 4096 bytes are lent, 4095
// are copied.
const size_t kLentValue = 4096;

// The note's header and items as they would be stored. The caller holds Notes().lock.
core::StoredNote Record(NoteHandle handle, OpenNote* note)
{
    // The copied header brings no items of its own; if it did, each item would be listed twice.
    core::StoredNote record = note->record;
    for (uint16_t descriptor : note->items) {
        Block* block = FindBlock(note, descriptor);
        ITEMDESC* desc = Descriptor(block);
        if (!desc)
            continue;
        core::StoredItem item;
        item.name.assign(DescriptorName(block), desc->nameLength);
        item.flags = desc->flags;
        // LentBlock, unlike FindBlock, leaves bytes lent by an earlier update shared, so saving
        // again does not copy them.
        Block* value = desc->value.pool == handle ? LentBlock(note, desc->value.block) : nullptr;
        // A large value is shared with the record, not copied (a page of
        // megabytes is saved without a second copy of it in memory).
        if (value && !value->lent && !value->exposed && value->bytes.size() >= kLentValue) {
            // An exposed block is excluded above because its holder may still write through the
            // address, which would change the stored copy as well. The move leaves the block's own
            // vector unspecified, so it is cleared afterwards.
            value->lent = std::make_shared<std::vector<uint8_t>>(std::move(value->bytes));
            value->bytes.clear();
        }
        if (value && value->lent)
            item.value = core::ItemValue(value->lent);
        else if (value)
            item.value = std::vector<uint8_t>(value->bytes);
        record.items.push_back(std::move(item));
    }
    return record;
}

}  // namespace

namespace core {

// Makes a second open copy with a handle of its own. The header goes along, so both copies carry
// the same note id and modification stamp, and unsaved changes of the first are in the second too.
CoreStatus DuplicateNote(NoteHandle handle, NoteHandle* copy)
{
    *copy = 0;
    NoteTable& table = Notes();
    std::lock_guard<std::mutex> guard(table.lock);
    OpenNote* note = FindNote(handle);
    if (!note)
        return CORE_ERR_BAD_NOTEHANDLE;
    core::StoredNote record = Record(handle, note);
    std::unique_ptr<OpenNote> twin(new OpenNote);
    twin->db = note->db;
    twin->accessed = note->accessed;
    // The number is drawn before the items are added, because each descriptor stores it as the
    // pool of its value.
    NoteHandle opened = table.next++;
    for (core::StoredItem& item : record.items)
        if (CoreStatus status = AddItem(opened, twin.get(), item.flags, item.name.data(), (uint16_t)item.name.size(),
                                        item.value.Take()))
            return status;
    // The items now live in the twin's blocks, so the record's list must be empty before it
    // becomes the twin's header.
    record.items.clear();
    twin->record = std::move(record);
    // The twin enters the table when it is complete; after a failed item it is simply dropped and
    // its number stays unused.
    table.notes[opened] = std::move(twin);
    *copy = opened;
    return 0;
}

// Appends without copying the value: `value` must already begin with its type word, and its bytes
// become the block's.
CoreStatus AppendItemValue(NoteHandle handle, uint16_t flags, const char* name, uint16_t nameLength,
                           std::vector<uint8_t>&& value)
{
    if (!name)
        return CORE_ERR_BADARG;
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(handle);
    if (!note)
        return CORE_ERR_BAD_NOTEHANDLE;
    return AddItem(handle, note, flags, name, nameLength, std::move(value));
}

}  // namespace core

namespace {

// The time of a change to `image`: later than every change it has seen, so
// that "changed after" holds across processes, whose stamps of one
// hundredth of a second can coincide.
TIMEDATE ChangeStamp(const core::DbImage& image)
{
    TIMEDATE now = core::UniqueTimeDate();
    // Draws new unique times until one passes both stamps of the image, for at most 1000 further
    // draws, so the loop ends even when the image's stamps lie ahead of the clock.
    for (int i = 0; i < 1000 && (TimeDateCollate(&now, &image.dataModified) <= 0 ||
                                 TimeDateCollate(&now, &image.nonDataModified) <= 0);
         i++)
        now = core::UniqueTimeDate();
    return now;
}

}  // namespace

extern "C" {

// Nothing is written to the database here: the note lives in this process until QSFNoteUpdate
// stores it, and its id is 0 until then.
CoreStatus CORE_API QSFNoteCreate(DatabaseHandle db, NoteHandle* handle)
{
    if (!handle)
        return CORE_ERR_BADARG;
    *handle = 0;
    if (!core::DbHandleFile(db))
        return CORE_ERR_BAD_DBHANDLE;
    std::unique_ptr<OpenNote> note(new OpenNote);
    note->db = db;
    note->accessed = core::UniqueTimeDate();
    *handle = AddOpenNote(std::move(note));
    return 0;
}

CoreStatus CORE_API QSFNoteOpen(DatabaseHandle db, NoteId id, uint16_t, NoteHandle* handle)
{
    if (!handle)
        return CORE_ERR_BADARG;
    *handle = 0;
    DbFile* file = core::DbHandleFile(db);
    if (!file)
        return CORE_ERR_BAD_DBHANDLE;
    core::StoredNote stored;
    {
        // The database lock covers just the copying of the stored note and is released before the
        // Notes lock is taken.
        DbLock lock(file);
        if (lock.status())
            return lock.status();
        auto it = lock.image().notes.find(id);
        if (it == lock.image().notes.end())
            return CORE_ERR_NOTE_MISSING;
        stored = it->second;
    }
    // Checked on the copy before a handle exists, so a refused reader gets no access to the items.
    if (!core::MayRead(core::HandleReaders(db, stored.noteClass), stored))
        return CORE_ERR_NOT_AUTHORIZED_READ;
    std::unique_ptr<OpenNote> note(new OpenNote);
    OpenNote* open = note.get();
    open->db = db;
    open->accessed = core::UniqueTimeDate();
    // The items are split off because they become blocks; what remains is the header of the open
    // note.
    std::vector<core::StoredItem> items = std::move(stored.items);
    open->record = std::move(stored);
    NoteTable& table = Notes();
    std::lock_guard<std::mutex> guard(table.lock);
    NoteHandle opened = table.next++;
    for (core::StoredItem& item : items)
        if (CoreStatus status = AddItem(opened, open, item.flags, item.name.data(), (uint16_t)item.name.size(),
                                        item.value.Take()))
            return status;
    // Entered last, so an item that cannot be added leaves no half-filled note in the table.
    table.notes[opened] = std::move(note);
    *handle = opened;
    return 0;
}

// Works in four steps: a snapshot under the Notes lock, checks and additions to it under no lock,
// storing it under the database lock, and last the new header for the open note. Changes made to
// the open note after the snapshot are not part of this save.
CoreStatus CORE_API QSFNoteUpdate(NoteHandle handle, uint16_t flags)
{
    core::StoredNote record;
    DatabaseHandle db;
    {
        NoteTable& table = Notes();
        std::lock_guard<std::mutex> guard(table.lock);
        OpenNote* note = FindNote(handle);
        if (!note)
            return CORE_ERR_BAD_NOTEHANDLE;
        db = note->db;
        record = Record(handle, note);
    }
    char designFlags[64] = "";
    // A view's "$Flags" tells whether it is a folder, which the write check needs to know.
    // QSFItemGetText takes the Notes lock, so the snapshot's guard must have ended by now.
    if (record.noteClass & NOTE_CLASS_VIEW)
        QSFItemGetText(handle, "$Flags", designFlags, sizeof designFlags);
    if (CoreStatus refused = core::CheckNoteWrite(db, record.id, record.noteClass,
                                                  std::strchr(designFlags, DESIGN_FLAG_FOLDER) != nullptr))
        return refused;
    // Comes before the sealing, so that the editor item is among the items handed to it.
    NoteEditor(db, record);
    if (CoreStatus status = core::SealStoredItems(handle, record.items))
        return status;
    DbLock lock(db);
    if (lock.status())
        return lock.status();
    core::DbImage& image = lock.image();
    TIMEDATE now = ChangeStamp(image);
    // An id of 0 marks a note not stored yet. It takes the next free number and its creation time
    // here, and skips the conflict check.
    if (record.id == 0) {
        record.id = image.nextId++;
        // A universal id given before the first update is kept.
        static const UNIVERSALNOTEID none = {};
        // An all-zero universal id counts as not given.
        if (std::memcmp(&record.unid, &none, sizeof none) == 0) {
            record.unid.file = image.replica.ID;
            record.unid.note = now;
        }
        record.created = now;
    } else if (!image.notes.count(record.id)) {
        // The id is no longer in the database, as when the note was deleted after this copy was
        // opened. UPDATE_FORCE skips the conflict check below but not this one.
        return CORE_ERR_NOTE_MISSING;
    } else if (!(flags & UPDATE_FORCE) &&
               std::memcmp(&image.notes[record.id].modified, &record.modified, sizeof record.modified) != 0) {
        return CORE_ERR_CONFLICT;  // written by someone else since this copy was read
    }
    // The note and the image get the same stamp, and the next update of this note compares against
    // it.
    record.modified = now;
    (record.noteClass & NOTE_CLASS_DOCUMENT ? image.dataModified : image.nonDataModified) = now;
    // The image takes the items over; the open note keeps the rest.
    std::vector<core::StoredItem> items;
    // With the items set aside, the header can be copied without their values; they are swapped
    // back before the record moves into the image.
    items.swap(record.items);
    core::StoredNote header = record;
    record.items.swap(items);
    image.PutNote(std::move(record));
    // On failure the open note keeps its old header, so a new note still has the id 0 there.
    if (CoreStatus status = lock.Commit())
        return status;
    // The database lock is still held here, so the order is database lock first, Notes lock
    // second. Code that waited for a database lock while holding the Notes lock could deadlock
    // with this.
    std::lock_guard<std::mutex> guard(Notes().lock);
    // The note may have been closed in the meantime. Otherwise it learns its id and new stamp,
    // without which a second update through this handle would add another note or report a
    // conflict.
    if (OpenNote* note = FindNote(handle))
        note->record = std::move(header);
    return 0;
}

// Drops the open copy with all its blocks, and changes not yet updated are lost. Values lent to
// the image live on there through their shared ownership.
CoreStatus CORE_API QSFNoteClose(NoteHandle handle)
{
    core::ForgetSeal(handle);
    NoteTable& table = Notes();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.notes.erase(handle) ? 0 : CORE_ERR_BAD_NOTEHANDLE;
}

CoreStatus CORE_API QSFNoteDelete(DatabaseHandle db, NoteId id, uint16_t)
{
    if (CoreStatus refused = core::CheckNoteDelete(db, id))
        return refused;
    DbLock lock(db);
    if (lock.status())
        return lock.status();
    core::DbImage& image = lock.image();
    // Looked up under the lock, as the note may have gone since the permission check.
    auto it = image.notes.find(id);
    if (it == image.notes.end())
        return CORE_ERR_NOTE_MISSING;
    // One stamp serves both the image's modification time and the deletion. The class must be read
    // before the erase, which ends the iterator.
    TIMEDATE now = ChangeStamp(image);
    (it->second.noteClass & NOTE_CLASS_DOCUMENT ? image.dataModified : image.nonDataModified) = now;
    image.EraseNote(id, now);
    return lock.Commit();
}

// `value` must have room for the field asked for, such as a NoteId for NOTE_INFO_ID or a TIMEDATE
// for the times, since no size is passed. The answers describe the open copy, not what others have
// stored since.
CoreStatus CORE_API QSFNoteGetInfo(NoteHandle handle, uint16_t what, void* value)
{
    if (!value)
        return CORE_ERR_BADARG;
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(handle);
    if (!note)
        return CORE_ERR_BAD_NOTEHANDLE;
    const core::StoredNote& r = note->record;
    switch (what) {
    case NOTE_INFO_ID: std::memcpy(value, &r.id, sizeof r.id); break;
    case NOTE_INFO_OID: std::memcpy(value, &r.unid, sizeof r.unid); break;
    case NOTE_INFO_CLASS: std::memcpy(value, &r.noteClass, sizeof r.noteClass); break;
    case NOTE_INFO_MODIFIED: std::memcpy(value, &r.modified, sizeof r.modified); break;
    case NOTE_INFO_DB: std::memcpy(value, &note->db, sizeof note->db); break;
    case NOTE_INFO_CREATED: std::memcpy(value, &r.created, sizeof r.created); break;
    case NOTE_INFO_ACCESSED: std::memcpy(value, &note->accessed, sizeof note->accessed); break;
    default: return CORE_ERR_BADARG;
    }
    return 0;
}

// Changes the open copy alone; the next update carries it to the database. Setting the id to 0
// makes that update add a new note, which keeps its universal id unless that is zeroed too.
CoreStatus CORE_API QSFNoteSetInfo(NoteHandle handle, uint16_t what, const void* value)
{
    if (!value || (what != NOTE_INFO_CLASS && what != NOTE_INFO_OID && what != NOTE_INFO_ID))
        return CORE_ERR_BADARG;
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(handle);
    if (!note)
        return CORE_ERR_BAD_NOTEHANDLE;
    if (what == NOTE_INFO_ID)
        std::memcpy(&note->record.id, value, sizeof note->record.id);
    else if (what == NOTE_INFO_OID)
        std::memcpy(&note->record.unid, value, sizeof note->record.unid);
    else
        std::memcpy(&note->record.noteClass, value, sizeof note->record.noteClass);
    return 0;
}

CoreStatus CORE_API QSFDbGetNoteInfoByUNID(DatabaseHandle db, const UNIVERSALNOTEID* unid, NoteId* id,
                                           TIMEDATE* modified, uint16_t* noteClass)
{
    if (!unid || !id)
        return CORE_ERR_BADARG;
    // Walks the notes one by one until one matches, so the cost grows with the database. The
    // outputs are written on a match and otherwise left untouched.
    DbLock lock(db);
    if (lock.status())
        return lock.status();
    // Replicas share universal ids; the note part alone names the note.
    for (const auto& entry : lock.image().notes) {
        const core::StoredNote& note = entry.second;
        if (std::memcmp(&note.unid.note, &unid->note, sizeof(TIMEDATE)) == 0) {
            *id = note.id;
            if (modified)
                *modified = note.modified;
            if (noteClass)
                *noteClass = note.noteClass;
            return 0;
        }
    }
    return CORE_ERR_NOTE_MISSING;
}

// The block belongs to the note and goes with it at close, if not freed before. It starts zeroed,
// and a size of 0 is allowed.
CoreStatus CORE_API QSFNoteMemAlloc(NoteHandle handle, uint16_t, uint32_t size, BLOCKID* block)
{
    if (!block)
        return CORE_ERR_BADARG;
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(handle);
    if (!note)
        return CORE_ERR_BAD_NOTEHANDLE;
    uint16_t number = NewBlock(note, size);
    if (!number)
        return CORE_ERR_NOMEMORY;
    *block = BLOCKID{handle, number};
    return 0;
}

CoreStatus CORE_API QSFNoteMemFree(BLOCKID block)
{
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(block.pool);
    // FindBlock gives null for an unknown note as well, so `note` is valid once this test has
    // passed.
    if (!FindBlock(note, block.block))
        return CORE_ERR_BADHANDLE;
    note->blocks[block.block - 1].reset();
    return 0;
}

// The address is good until the block is resized or freed or the note is closed; the mutex is
// released on return and does not guard the bytes. An unknown block gives null and a size of 0.
void* CORE_API OSLockBlock(BLOCKID id, uint32_t* size)
{
    std::lock_guard<std::mutex> guard(Notes().lock);
    // Takes lent bytes back first, so the caller gets the block's own memory and not the image's.
    Block* block = FindBlock(id);
    if (size)
        *size = block ? (uint32_t)block->bytes.size() : 0;
    if (block)
        block->exposed = true;
    return block ? block->bytes.data() : nullptr;
}

// The exposed mark stays set, because a caller may have kept the address or locked the block more
// than once.
void CORE_API OSUnlockBlock(BLOCKID) {}

CoreStatus CORE_API QSFItemAppend(NoteHandle handle, uint16_t flags, const char* name, uint16_t nameLength,
                                  uint16_t type, const void* value, uint32_t valueLength)
{
    if (!name || (!value && valueLength))
        return CORE_ERR_BADARG;
    // The stored value is the type word with the data behind it, so text "abc" takes 5 bytes.
    std::vector<uint8_t> bytes(2 + valueLength);
    std::memcpy(bytes.data(), &type, 2);
    if (valueLength)
        std::memcpy(bytes.data() + 2, value, valueLength);
    return core::AppendItemValue(handle, flags, name, nameLength, std::move(bytes));
}

// Copies the value of an item, type word included, under a name and flags chosen by the caller.
// Source and target may be the same note.
CoreStatus CORE_API QSFItemAppendByBLOCKID(NoteHandle handle, uint16_t flags, BLOCKID source, const char* name,
                                           uint16_t nameLength)
{
    if (!name)
        return CORE_ERR_BADARG;
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(handle);
    OpenNote* from = FindNote(source.pool);
    if (!note || !from)
        return CORE_ERR_BAD_NOTEHANDLE;
    ITEMDESC* desc = Descriptor(FindBlock(from, source.block));
    if (!desc)
        return CORE_ERR_NO_ITEM;
    Block* value = ValueBlock(from, source.pool, desc);
    // A full copy, so the two items can be changed or deleted independently. An item without a
    // value block gives an item with an empty value.
    std::vector<uint8_t> bytes = value ? value->bytes : std::vector<uint8_t>();
    return AddItem(handle, note, flags, name, nameLength, std::move(bytes));
}

CoreStatus CORE_API QSFItemInfo(NoteHandle handle, const char* name, uint16_t nameLength, BLOCKID* item,
                                uint16_t* type, BLOCKID* value, uint32_t* valueLength)
{
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(handle);
    if (!note)
        return CORE_ERR_BAD_NOTEHANDLE;
    int index = FindItem(note, 0, name, nameLength);
    if (index < 0)
        return CORE_ERR_NO_ITEM;
    ReportItem(note, handle, note->items[index], item, type, value, valueLength);
    return 0;
}

// Continues behind `previous`, whose own name need not match. It is passed by value, so a caller
// can use one variable for it and for `item`.
CoreStatus CORE_API QSFItemInfoNext(NoteHandle handle, BLOCKID previous, const char* name, uint16_t nameLength,
                                    BLOCKID* item, uint16_t* type, BLOCKID* value, uint32_t* valueLength)
{
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(handle);
    if (!note || previous.pool != handle)
        return CORE_ERR_BAD_NOTEHANDLE;
    size_t at = 0;
    while (at < note->items.size() && note->items[at] != previous.block)
        at++;
    // The previous item has been deleted, so its place in the order is lost and the walk cannot go
    // on from it.
    if (at == note->items.size())
        return CORE_ERR_NO_ITEM;
    int index = FindItem(note, at + 1, name, nameLength);
    if (index < 0)
        return CORE_ERR_NO_ITEM;
    ReportItem(note, handle, note->items[index], item, type, value, valueLength);
    return 0;
}

CoreStatus CORE_API QSFItemQuery(BLOCKID item, char* name, uint16_t nameSize, uint16_t* nameLength, uint16_t* flags,
                                 uint16_t* type, BLOCKID* value, uint32_t* valueLength)
{
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(item.pool);
    Block* block = FindBlock(note, item.block);
    ITEMDESC* desc = Descriptor(block);
    if (!desc)
        return CORE_ERR_NO_ITEM;
    if (name && nameSize) {
        // A long name is cut to leave room for the closing zero, while `nameLength` reports it in
        // full: "Subject" with a size of 4 gives "Sub" and 7.
        uint16_t length = desc->nameLength < nameSize ? desc->nameLength : nameSize - 1;
        std::memcpy(name, DescriptorName(block), length);
        name[length] = 0;
    }
    if (nameLength)
        *nameLength = desc->nameLength;
    if (flags)
        *flags = desc->flags;
    ReportItem(note, item.pool, item.block, nullptr, type, value, valueLength);
    return 0;
}

// `length` is the size of the whole value with its type word. Growing adds zero bytes and
// shrinking cuts the end.
CoreStatus CORE_API QSFItemRealloc(BLOCKID item, BLOCKID* value, uint32_t length)
{
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(item.pool);
    ITEMDESC* desc = Descriptor(FindBlock(note, item.block));
    if (!desc)
        return CORE_ERR_NO_ITEM;
    Block* block = ValueBlock(note, item.pool, desc);
    // The item's value block was freed or lies in another note, so it gets a new empty one here.
    if (!block) {
        uint16_t number = NewBlock(note, 0);
        if (!number)
            return CORE_ERR_NOMEMORY;
        desc = Descriptor(FindBlock(note, item.block));
        desc->value = BLOCKID{item.pool, number};
        block = FindBlock(note, number);
    }
    // The bytes may move, so an address from an earlier OSLockBlock is stale and the block has to
    // be locked again.
    block->bytes.resize(length, 0);
    if (value)
        *value = desc->value;
    return 0;
}

CoreStatus CORE_API QSFItemDelete(BLOCKID item)
{
    std::lock_guard<std::mutex> guard(Notes().lock);
    OpenNote* note = FindNote(item.pool);
    ITEMDESC* desc = Descriptor(FindBlock(note, item.block));
    if (!desc)
        return CORE_ERR_NO_ITEM;
    // The value goes first, because its number is read from the descriptor that is freed next. A
    // value in another note is left alone.
    if (ValueBlock(note, item.pool, desc))
        note->blocks[desc->value.block - 1].reset();
    note->blocks[item.block - 1].reset();
    for (size_t i = 0; i < note->items.size(); i++)
        if (note->items[i] == item.block) {
            // Erasing keeps the order of the remaining items, on which QSFItemInfoNext relies.
            note->items.erase(note->items.begin() + i);
            break;
        }
    return 0;
}

uint16_t CORE_API QSFItemConvertValueToText(uint16_t type, BLOCKID value, uint32_t valueLength, char* buffer,
                                            uint16_t size, char separator)
{
    if (!buffer || !size)
        return 0;
    std::string text;
    {
        std::lock_guard<std::mutex> guard(Notes().lock);
        Block* block = FindBlock(value);
        // `valueLength` counts the type word. A length below 2 or beyond the block gives empty
        // text instead of a read past its end.
        if (block && valueLength >= 2 && valueLength <= block->bytes.size())
            text = ValueText(type, block->bytes.data() + 2, valueLength - 2, separator);
    }
    // Text of 10 characters in a buffer of 8 is cut to 7 plus the closing zero, and the result is
    // then 7, the length written.
    uint16_t length = text.size() < size ? (uint16_t)text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return length;
}

}  // extern "C"
