// Directory searches: a directory opened like a database, queues of result
// blocks, and the search that lists the databases of a directory (with its
// subdirectories) into such a queue.
#include "dbstore.h"
#include "internal.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Directory handles carry a fixed upper half, which tells them from other database handles, and a
// 16-bit table id below it. QSFSearchStart does the whole search in one call: it walks the tree,
// opens each file found to read its details, packs the matches into memory blocks and queues them
// only once all are built. A caller therefore needs an open directory and a queue first, then
// drains the queue with QueueGet and can read single summary items with QSFGetSummaryValue.
const DatabaseHandle kDirectoryBit = 0xD0000000u;

// Built on the first call, so the table does not depend on the initialization order of other
// statics.
core::HandleTable<uint16_t, std::string>& Directories()
{
    static core::HandleTable<uint16_t, std::string> table;
    return table;
}

core::HandleTable<QueueHandle, std::deque<MemHandle>>& Queues()
{
    static core::HandleTable<QueueHandle, std::deque<MemHandle>> table;
    return table;
}

#pragma pack(push, 1)
// Stands at the start of each block NewBlock makes: count at offset 12, endMark at 14, and the
// entries from offset 18.
struct BlockHead {
    uint8_t reserved[12];
    uint16_t count;
    uint16_t endMark;
    uint16_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(BlockHead) == 18, "BlockHead");

// Appends name length, value length, name, type and value, with no padding or terminators. The
// value length includes the two type bytes: "$Path" with a 10-byte text stores 5 and 12 and takes
// 2 + 2 + 5 + 12 = 21 bytes. QSFGetSummaryValue steps by the same sum, so both must change
// together.
void AddSummaryItem(std::vector<uint8_t>& summary, const char* name, uint16_t type, const void* value, uint16_t length)
{
    uint16_t nameLength = (uint16_t)std::strlen(name), valueLength = (uint16_t)(length + 2);
    const uint8_t* n = (const uint8_t*)&nameLength;
    const uint8_t* v = (const uint8_t*)&valueLength;
    summary.insert(summary.end(), n, n + 2);
    summary.insert(summary.end(), v, v + 2);
    summary.insert(summary.end(), name, name + nameLength);
    summary.insert(summary.end(), (const uint8_t*)&type, (const uint8_t*)&type + 2);
    summary.insert(summary.end(), (const uint8_t*)value, (const uint8_t*)value + length);
}

struct Found {
    std::string relative;  // the path below the directory
    std::string full;
};

// Recurses with the depth raised by one, starting at 0, so files up to eight directories down are
// found. A directory that cannot be listed adds nothing and does not fail the search.
void ListDatabases(const std::string& dir, const std::string& prefix, std::vector<Found>& out, int depth)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = data.cFileName;
        // Following these two entries would walk the same directories again.
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The servers' tree is no part of a directory's own databases.
            if (depth < 8 && !(depth == 0 && _stricmp(name.c_str(), "servers") == 0))
                ListDatabases(dir + "\\" + name, prefix + name + "\\", out, depth + 1);
            continue;
        }
        // More than four characters are required, so a file named just ".qsf" is not taken; the
        // case of the extension does not matter.
        if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".qsf") == 0)
            out.push_back(Found{prefix + name, dir + "\\" + name});
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// On success the caller owns the block and must queue it or free it.
CoreStatus NewBlock(const std::vector<uint8_t>& entries, uint16_t count, uint16_t endMark, MemHandle* block)
{
    BlockHead head = {};
    head.count = count;
    head.endMark = endMark;
    if (CoreStatus status = OSMemAlloc(0, (uint32_t)(sizeof head + entries.size()), block))
        return status;
    uint8_t* p = (uint8_t*)OSLockObject(*block);
    std::memcpy(p, &head, sizeof head);
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (!entries.empty())
        std::memcpy(p + sizeof head, entries.data(), entries.size());
    OSUnlockObject(*block);
    return 0;
}

}  // namespace

namespace core {

// False covers a bad path, a path that is no directory and a failed table insert alike; the handle
// is written only on success.
bool OpenDirectory(const char* path, DatabaseHandle* handle)
{
    char server[256], file[256], data[MAX_PATH];
    if (!path || OSPathNetParse(path, nullptr, server, file))
        return false;
    std::string full(data, OSGetDataDirectory(data, sizeof data));
    // A server without a file means that server's directory under "servers"; other paths are
    // resolved as database paths are.
    if (*server && !*file)
        full += "\\servers\\" + std::string(server);
    else if (core::ResolveDbPath(path, full))
        return false;
    DWORD attributes = GetFileAttributesA(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The id must stay 16 bits wide to fit below the directory bits: id 3 becomes handle
    // 0xD0000003.
    uint16_t id = 0;
    if (Directories().Add(full, &id))
        return false;
    *handle = kDirectoryBit | id;
    return true;
}

bool CloseDirectory(DatabaseHandle handle)
{
    return (handle & 0xFFFF0000u) == kDirectoryBit && Directories().Remove((uint16_t)handle);
}

}  // namespace core

extern "C" {

CoreStatus CORE_API QueueCreate(QueueHandle* queue)
{
    if (!queue)
        return CORE_ERR_BADARG;
    return Queues().Add(std::deque<MemHandle>(), queue);
}

// A block leaves the queue as it is handed out, so from then on the caller has to free it. An
// empty queue gives CORE_ERR_QUEUE_EMPTY and a block of 0.
CoreStatus CORE_API QueueGet(QueueHandle queue, MemHandle* block)
{
    if (!block)
        return CORE_ERR_BADARG;
    *block = 0;
    return Queues().With(queue, [block](std::deque<MemHandle>& q) {
        if (q.empty())
            return CoreStatus(CORE_ERR_QUEUE_EMPTY);
        *block = q.front();
        q.pop_front();
        return CoreStatus(0);
    });
}

CoreStatus CORE_API QueueDelete(QueueHandle queue)
{
    // Blocks not yet fetched still belong to the queue, so they are moved out here and freed
    // before the handle goes.
    std::deque<MemHandle> left;
    if (CoreStatus status = Queues().With(queue, [&left](std::deque<MemHandle>& q) {
            left.swap(q);
            return CoreStatus(0);
        }))
        return status;
    for (MemHandle block : left)
        OSMemFree(block);
    Queues().Remove(queue);
    return 0;
}

CoreStatus CORE_API QSFSearchStart(DatabaseHandle directory, MemHandle, QueueHandle queue, uint32_t,
                                   uint16_t fileType, uint32_t bufferSize, const TIMEDATE* since,
                                   SearchHandle* search)
{
    if (search)
        *search = 0;
    std::string dir;
    // The path is copied out, so the long walk below runs outside the table call.
    if ((directory & 0xFFFF0000u) != kDirectoryBit ||
        Directories().With((uint16_t)directory, [&dir](std::string& path) {
            dir = path;
            return CoreStatus(0);
        }))
        return CORE_ERR_BAD_DBHANDLE;
    // Does nothing but check that the queue exists, before any file is opened.
    if (CoreStatus status = Queues().With(queue, [](std::deque<MemHandle>&) { return CoreStatus(0); }))
        return status;
    // Only the low byte selects the kind of search; the high byte is ignored.
    uint16_t kind = fileType & 0xFF;
    if (kind != DIRSEARCH_REPLICA_CANDIDATE && kind != DIRSEARCH_TEMPLATE_CANDIDATE && kind != DIRSEARCH_DATABASE &&
        kind != DIRSEARCH_TEMPLATE)
        return CORE_ERR_BADARG;
    // A null or all-zero time, or one whose first word is TIMEDATE_ANY, means no time filter.
    const TIMEDATE* after = since && (since->word[0] || since->word[1]) && since->word[0] != TIMEDATE_ANY ? since : nullptr;
    std::vector<Found> found;
    ListDatabases(dir, "", found, 0);
    std::vector<MemHandle> blocks;
    std::vector<uint8_t> entries;
    uint16_t count = 0;
    // The limit counts entry bytes only; the 18-byte head comes on top.
    size_t limit = bufferSize ? bufferSize : 8192;
    // Does nothing without entries, so an oversized first match does not produce an empty block
    // ahead of it.
    auto flush = [&]() -> CoreStatus {
        if (!count)
            return 0;
        MemHandle block;
        if (CoreStatus status = NewBlock(entries, count, 0, &block))
            return status;
        blocks.push_back(block);
        entries.clear();
        count = 0;
        return 0;
    };
    CoreStatus status = 0;
    for (const Found& f : found) {
        DatabaseHandle db;
        if (QSFDbOpen(f.full.c_str(), &db))
            continue;  // not a database after all
        char info[DBINFO_SIZE] = "";
        DBREPLICAINFO replica = {};
        TIMEDATE modified = {}, id = {};
        uint32_t size = 0;
        QSFDbInfoGet(db, info);
        QSFDbReplicaInfoGet(db, &replica);
        QSFDbModifiedTime(db, &modified, nullptr);
        QSFDbIDGet(db, &id);
        QSFDbFileSize(db, &size);
        QSFDbClose(db);
        char templateName[DBINFO_SIZE];
        QSFDbInfoParse(info, INFOPARSE_CLASS, templateName, sizeof templateName);
        bool isTemplate = templateName[0] != 0;
        // The two candidate kinds pass this test with templates and databases alike.
        if ((kind == DIRSEARCH_DATABASE && isTemplate) || (kind == DIRSEARCH_TEMPLATE && !isTemplate))
            continue;
        // A database modified exactly at the given time is left out; only later ones count.
        if (after && TimeDateCollate(&modified, after) <= 0)
            continue;
        std::vector<uint8_t> summary;
        AddSummaryItem(summary, "$Path", OMBRA_TYPE_TEXT, f.relative.data(), (uint16_t)f.relative.size());
        AddSummaryItem(summary, "$Info", OMBRA_TYPE_TEXT, info, (uint16_t)strnlen(info, sizeof info));
        // Number items hold an 8-byte double, so the integer size is converted first.
        double length = size;
        AddSummaryItem(summary, "$Length", OMBRA_TYPE_NUMBER, &length, 8);
        AddSummaryItem(summary, "$Modified", OMBRA_TYPE_TIME, &modified, 8);
        // Four zero bytes read as a zero name length and value length, where QSFGetSummaryValue
        // stops.
        summary.insert(summary.end(), 4, 0);  // the end of the items
        DIRSEARCH_MATCH match = {};
        match.dbid = id;
        match.replicaId = replica.ID;
        match.modified = modified;
        match.summaryLength = (uint16_t)summary.size();
        // The full block is closed before the new entry goes in: with a limit of 8192 and 8000
        // bytes gathered, a 250-byte entry starts the next block. An entry is never split, so one
        // larger than the limit gets a block above it. The count check keeps the 16-bit counter
        // from wrapping.
        if (entries.size() + sizeof match + summary.size() > limit || count == 0xFFFF)
            if ((status = flush()) != 0)
                break;
        const uint8_t* m = (const uint8_t*)&match;
        entries.insert(entries.end(), m, m + sizeof match);
        entries.insert(entries.end(), summary.begin(), summary.end());
        count++;
    }
    // The last block carries the end of the search with its entries (an
    // empty directory: a block of no entries); readers take a block's
    // entries before its mark.
    MemHandle end = 0;
    if (!status)
        status = NewBlock(entries, count, CORE_STS_SEARCH_DONE, &end);
    // Nothing has been queued yet, so the finished blocks are still owned here and a failed search
    // leaves the queue as it was.
    if (status) {
        for (MemHandle block : blocks)
            OSMemFree(block);
        return status;
    }
    blocks.push_back(end);
    // Added at the back in search order, behind blocks the queue may already hold.
    Queues().With(queue, [&blocks](std::deque<MemHandle>& q) {
        q.insert(q.end(), blocks.begin(), blocks.end());
        return CoreStatus(0);
    });
    // A fixed nonzero value: no search state stands behind it.
    if (search)
        *search = 1;
    return 0;
}

CoreStatus CORE_API QSFSearchStop(SearchHandle)
{
    return 0;  // the search has run to its end at the start
}

// Finds an item by name, ignoring case, and gives its value as null-terminated text. When the item
// is not found the buffer is left as an empty string.
BOOL CORE_API QSFGetSummaryValue(const void* summary, const char* name, char* buffer, uint16_t size)
{
    if (!summary || !name || !buffer || !size)
        return FALSE;
    buffer[0] = 0;
    const uint8_t* p = (const uint8_t*)summary;
    size_t at = 0;
    // Items until a zero-length name.
    for (int guard = 0; guard < 256; guard++) {
        // Copied bytewise because items are packed and their lengths may sit at odd addresses.
        uint16_t nameLength, valueLength;
        std::memcpy(&nameLength, p + at, 2);
        std::memcpy(&valueLength, p + at + 2, 2);
        // A value shorter than 2 bytes has no room for its type, so the walk ends there as well.
        if (!nameLength || valueLength < 2)
            return FALSE;
        const char* itemName = (const char*)p + at + 4;
        const uint8_t* value = p + at + 4 + nameLength;
        // The stored name has no terminator, so equal lengths are required before comparing;
        // otherwise "$Info" would match a longer name that begins with it.
        if (nameLength == std::strlen(name) && _strnicmp(itemName, name, nameLength) == 0) {
            uint16_t type;
            std::memcpy(&type, value, 2);
            std::string text;
            if (type == OMBRA_TYPE_TEXT) {
                text.assign((const char*)value + 2, valueLength - 2);
            } else if (type == OMBRA_TYPE_NUMBER && valueLength >= 10) {
                // Printed without decimals, so a "$Length" of 12288 gives "12288".
                double d;
                std::memcpy(&d, value + 2, 8);
                char number[40];
                std::snprintf(number, sizeof number, "%.0f", d);
                text = number;
            } else if (type == OMBRA_TYPE_TIME && valueLength >= 10) {
                TIMEDATE t;
                std::memcpy(&t, value + 2, 8);
                char time[80];
                uint16_t length = 0;
                ConvertTIMEDATEToText(nullptr, nullptr, &t, time, sizeof time, &length);
                text.assign(time, length);
            }
            // Longer text is cut to leave room for the null: "12288" in a buffer of 4 becomes
            // "122". A value of another type gives an empty string, still with TRUE.
            size_t n = text.size() < size ? text.size() : (size_t)size - 1;
            std::memcpy(buffer, text.data(), n);
            buffer[n] = 0;
            return TRUE;
        }
        // Skips the two lengths, the name and the value with its type: 4 + 5 + 12 = 21 for the
        // "$Path" item with a 10-byte text.
        at += 4 + nameLength + valueLength;
    }
    return FALSE;
}

}  // extern "C"
