// Database files. A file is a base and a journal, little-endian. The base:
//   "OMBRADB1", u32 generation, u32 next note id, u16 class, TIMEDATE dbid,
//   DBREPLICAINFO, TIMEDATE data modified, TIMEDATE other modified,
//   u16 info length + bytes, u32 note count, then per note:
//   u32 id, UNIVERSALNOTEID, u16 class, TIMEDATE created, TIMEDATE modified,
//   u16 item count, then per item: u16 name length, u16 flags,
//   u32 value length, name bytes, value bytes (type word first); then u32
//   count of deleted notes, per deletion: u32 id, UNIVERSALNOTEID, u16 class,
//   TIMEDATE deleted (files of before end without them).
// The journal follows: one record per commit, "JRN2", u32 payload length,
// u32 checksum of the payload (records of older files: "JRNL" and an FNV-1a
// checksum, still read); the payload holds the header fields from the
// next note id on (as in the base), u32 count + the notes put, u32 count +
// the deletions (as in the base). A commit appends its record, so its cost does not grow
// with the database; a record cut short by a writer that died (or whose
// checksum fails) ends the journal and is written over by the next commit.
// Once the journal outgrows the base, a commit writes the whole file anew
// (a new generation) beside the old one and moves it over, so a reader never
// sees half a base. The file's named mutex serialises every use among
// threads and processes; each use compares the file's dbid, generation and
// length with the cached image and reads what was appended, or the whole
// file when another generation stands there.
#include "dbstore.h"
#include "internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace core {

namespace {

const char kMagic[8] = {'O', 'M', 'B', 'R', 'A', 'D', 'B', '1'};
const size_t kStampSize = sizeof kMagic + 4 + 4 + 2 + 8;  // up to and with the dbid
const char kJournalMagic[4] = {'J', 'R', 'N', '2'};
const char kOldJournalMagic[4] = {'J', 'R', 'N', 'L'};
const size_t kJournalHead = sizeof kJournalMagic + 4 + 4;
// The journal may grow to the base's size (and at least this) before the file is written anew.
const size_t kJournalFloor = 256 * 1024;

class Writer {
public:
    void Reserve(size_t bytes) { out.reserve(out.size() + bytes); }
    void Bytes(const void* data, size_t length)
    {
        const uint8_t* p = (const uint8_t*)data;
        out.insert(out.end(), p, p + length);
    }
    void U16(uint16_t v) { Bytes(&v, 2); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void Value(const ItemValue& value) { Bytes(value.data(), value.size()); }
    std::vector<uint8_t> out;
};

// Writes like Writer, but large values are referred to where they lie, not
// copied: a commit writes a note of megabytes without a copy of it.
class GatherWriter {
public:
    void Bytes(const void* data, size_t length)
    {
        const uint8_t* p = (const uint8_t*)data;
        fields_.insert(fields_.end(), p, p + length);
    }
    void U16(uint16_t v) { Bytes(&v, 2); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void Value(const ItemValue& value)
    {
        if (value.size() < kReferred)
            Bytes(value.data(), value.size());
        else
            refs_.push_back(Ref{fields_.size(), value.data(), value.size()});
    }
    size_t Size() const
    {
        size_t size = fields_.size();
        for (const Ref& ref : refs_)
            size += ref.length;
        return size;
    }
    // Calls piece(data, length) over the bytes written, in order.
    template <typename Piece>
    bool Each(Piece piece) const
    {
        size_t at = 0;
        for (const Ref& ref : refs_) {
            if (!piece(fields_.data() + at, ref.fieldsAt - at) || !piece(ref.data, ref.length))
                return false;
            at = ref.fieldsAt;
        }
        return piece(fields_.data() + at, fields_.size() - at);
    }

private:
    static const size_t kReferred = 4096;
    struct Ref {
        size_t fieldsAt;  // the value follows this many bytes of fields_
        const uint8_t* data;
        size_t length;
    };
    std::vector<uint8_t> fields_;
    std::vector<Ref> refs_;
};

class Reader {
public:
    Reader(const std::vector<uint8_t>& data) : data_(data) {}
    bool Bytes(void* out, size_t length)
    {
        if (length > data_.size() - at_)
            return ok_ = false;
        std::memcpy(out, data_.data() + at_, length);
        at_ += length;
        return true;
    }
    uint16_t U16()
    {
        uint16_t v = 0;
        Bytes(&v, 2);
        return v;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        Bytes(&v, 4);
        return v;
    }
    bool Text(std::string& text, size_t length)
    {
        if (length > data_.size() - at_)
            return ok_ = false;
        text.assign((const char*)data_.data() + at_, length);
        at_ += length;
        return true;
    }
    bool Block(std::vector<uint8_t>& block, size_t length)
    {
        if (length > data_.size() - at_)
            return ok_ = false;
        block.assign(data_.begin() + at_, data_.begin() + at_ + length);
        at_ += length;
        return true;
    }
    bool ok() const { return ok_; }
    bool AtEnd() const { return at_ == data_.size(); }
    size_t Offset() const { return at_; }
    bool StartsWith(const void* bytes, size_t length) const
    {
        return data_.size() - at_ >= length && std::memcmp(data_.data() + at_, bytes, length) == 0;
    }

private:
    const std::vector<uint8_t>& data_;
    size_t at_ = 0;
    bool ok_ = true;
};

template <typename Out>
void WriteHeaderFields(Out& w, const DbImage& image)
{
    w.U32(image.nextId);
    w.U16(image.dbClass);
    w.Bytes(&image.dbid, 8);
    w.Bytes(&image.replica, sizeof image.replica);
    w.Bytes(&image.dataModified, 8);
    w.Bytes(&image.nonDataModified, 8);
    w.U16((uint16_t)image.info.size());
    w.Bytes(image.info.data(), image.info.size());
}

void ReadHeaderFields(Reader& r, DbImage& image)
{
    image.nextId = r.U32();
    image.dbClass = r.U16();
    r.Bytes(&image.dbid, 8);
    r.Bytes(&image.replica, sizeof image.replica);
    r.Bytes(&image.dataModified, 8);
    r.Bytes(&image.nonDataModified, 8);
    r.Text(image.info, r.U16());
}

template <typename Out>
void WriteNote(Out& w, const StoredNote& note)
{
    w.U32(note.id);
    w.Bytes(&note.unid, sizeof note.unid);
    w.U16(note.noteClass);
    w.Bytes(&note.created, 8);
    w.Bytes(&note.modified, 8);
    w.U16((uint16_t)note.items.size());
    for (const StoredItem& item : note.items) {
        w.U16((uint16_t)item.name.size());
        w.U16(item.flags);
        w.U32((uint32_t)item.value.size());
        w.Bytes(item.name.data(), item.name.size());
        w.Value(item.value);
    }
}

bool ReadNote(Reader& r, StoredNote& note)
{
    note.id = r.U32();
    r.Bytes(&note.unid, sizeof note.unid);
    note.noteClass = r.U16();
    r.Bytes(&note.created, 8);
    r.Bytes(&note.modified, 8);
    uint16_t items = r.U16();
    for (uint16_t i = 0; i < items && r.ok(); i++) {
        StoredItem item;
        uint16_t nameLength = r.U16();
        item.flags = r.U16();
        uint32_t valueLength = r.U32();
        r.Text(item.name, nameLength);
        std::vector<uint8_t> value;
        r.Block(value, valueLength);
        item.value = std::move(value);
        note.items.push_back(std::move(item));
    }
    return r.ok();
}

template <typename Out>
void WriteDeletion(Out& w, NoteId id, const DeletedNote& gone)
{
    w.U32(id);
    w.Bytes(&gone.unid, sizeof gone.unid);
    w.U16(gone.noteClass);
    w.Bytes(&gone.deleted, 8);
}

void ReadDeletion(Reader& r, DbImage& image)
{
    NoteId id = r.U32();
    DeletedNote& gone = image.deleted[id];
    r.Bytes(&gone.unid, sizeof gone.unid);
    gone.noteClass = r.U16();
    r.Bytes(&gone.deleted, 8);
}

std::vector<uint8_t> Serialise(const DbImage& image)
{
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.U32(image.generation);
    WriteHeaderFields(w, image);
    w.U32((uint32_t)image.notes.size());
    for (const auto& entry : image.notes)
        WriteNote(w, entry.second);
    w.U32((uint32_t)image.deleted.size());
    for (const auto& entry : image.deleted)
        WriteDeletion(w, entry.first, entry.second);
    return std::move(w.out);
}

// A record's checksum tells one written whole from one cut short or
// overwritten. Four lanes of 32-bit words, each multiplied and rotated
// (xxHash32's scheme), keep up with the disk: a page of megabytes is summed
// in a few milliseconds, where a byte at a time took tens.
class RecordChecksum {
public:
    void Add(const uint8_t* data, size_t length)
    {
        total_ += length;
        if (buffered_) {
            size_t take = length < sizeof buffer_ - buffered_ ? length : sizeof buffer_ - buffered_;
            std::memcpy(buffer_ + buffered_, data, take);
            buffered_ += take;
            data += take;
            length -= take;
            if (buffered_ < sizeof buffer_)
                return;
            Stripe(buffer_);
            buffered_ = 0;
        }
        for (; length >= sizeof buffer_; data += sizeof buffer_, length -= sizeof buffer_)
            Stripe(data);
        std::memcpy(buffer_, data, length);
        buffered_ = length;
    }

    uint32_t Finish() const
    {
        uint32_t h = total_ >= sizeof buffer_ ? Rotl(lane_[0], 1) + Rotl(lane_[1], 7) + Rotl(lane_[2], 12) +
                                                   Rotl(lane_[3], 18)
                                             : kPrime5;
        h += (uint32_t)total_;
        size_t i = 0;
        for (; i + 4 <= buffered_; i += 4)
            h = Rotl(h + Word(buffer_ + i) * kPrime3, 17) * kPrime4;
        for (; i < buffered_; i++)
            h = Rotl(h + buffer_[i] * kPrime5, 11) * kPrime1;
        h ^= h >> 15;
        h *= kPrime2;
        h ^= h >> 13;
        h *= kPrime3;
        return h ^ (h >> 16);
    }

private:
    static const uint32_t kPrime1 = 2654435761u, kPrime2 = 2246822519u, kPrime3 = 3266489917u,
                          kPrime4 = 668265263u, kPrime5 = 374761393u;
    static uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
    static uint32_t Word(const uint8_t* p)
    {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
    void Stripe(const uint8_t* p)
    {
        for (int i = 0; i < 4; i++)
            lane_[i] = Rotl(lane_[i] + Word(p + 4 * i) * kPrime2, 13) * kPrime1;
    }

    uint32_t lane_[4] = {kPrime1 + kPrime2, kPrime2, 0, 0u - kPrime1};
    uint8_t buffer_[16];
    size_t buffered_ = 0;
    uint64_t total_ = 0;
};

uint32_t Checksum(const uint8_t* data, size_t length)
{
    RecordChecksum sum;
    sum.Add(data, length);
    return sum.Finish();
}

// The checksum of "JRNL" records (files written before "JRN2"): FNV-1a.
uint32_t OldChecksum(const uint8_t* data, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

bool IsJournalRecord(const uint8_t* at)
{
    return std::memcmp(at, kJournalMagic, sizeof kJournalMagic) == 0 ||
           std::memcmp(at, kOldJournalMagic, sizeof kOldJournalMagic) == 0;
}

// The payload of the journal record of what changed in the image since the
// last commit.
void JournalPayload(GatherWriter& payload, const DbImage& image)
{
    WriteHeaderFields(payload, image);
    payload.U32((uint32_t)image.changed.size());
    for (NoteId id : image.changed)
        WriteNote(payload, image.notes.at(id));
    payload.U32((uint32_t)image.erased.size());
    for (NoteId id : image.erased)
        WriteDeletion(payload, id, image.deleted.at(id));
}

// Applies the journal records of data[from, end) that are whole; answers
// the offset after the last one.
size_t ApplyJournal(const std::vector<uint8_t>& data, size_t from, DbImage& image)
{
    size_t at = from;
    while (data.size() - at >= kJournalHead) {
        uint32_t length, checksum;
        std::memcpy(&length, data.data() + at + 4, 4);
        std::memcpy(&checksum, data.data() + at + 8, 4);
        const uint8_t* record = data.data() + at;
        if (!IsJournalRecord(record) || length > data.size() - at - kJournalHead)
            break;
        bool old = std::memcmp(record, kOldJournalMagic, sizeof kOldJournalMagic) == 0;
        if ((old ? OldChecksum : Checksum)(record + kJournalHead, length) != checksum)
            break;
        std::vector<uint8_t> payload(data.begin() + at + kJournalHead, data.begin() + at + kJournalHead + length);
        Reader r(payload);
        DbImage header;
        ReadHeaderFields(r, header);
        std::vector<StoredNote> puts(r.U32());
        for (StoredNote& note : puts)
            if (!ReadNote(r, note))
                break;
        DbImage gone;
        uint32_t erased = r.ok() ? r.U32() : 0;
        for (uint32_t n = 0; n < erased && r.ok(); n++)
            ReadDeletion(r, gone);
        if (!r.ok() || !r.AtEnd())
            break;
        image.nextId = header.nextId;
        image.dbClass = header.dbClass;
        image.dbid = header.dbid;
        image.replica = header.replica;
        image.dataModified = header.dataModified;
        image.nonDataModified = header.nonDataModified;
        image.info = std::move(header.info);
        for (StoredNote& note : puts)
            image.notes[note.id] = std::move(note);
        for (auto& entry : gone.deleted) {
            image.notes.erase(entry.first);
            image.deleted[entry.first] = entry.second;
        }
        at += kJournalHead + length;
    }
    return at;
}

// The base of a file; *end gets the offset after it.
bool ParseBase(const std::vector<uint8_t>& data, DbImage& image, size_t* end)
{
    Reader r(data);
    char magic[sizeof kMagic];
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
        return false;
    image = DbImage();
    image.generation = r.U32();
    ReadHeaderFields(r, image);
    uint32_t count = r.U32();
    for (uint32_t n = 0; n < count && r.ok(); n++) {
        StoredNote note;
        if (ReadNote(r, note))
            image.notes[note.id] = std::move(note);
    }
    // The deletions; files written before they were kept end here or go on with their journal.
    if (r.ok() && !r.AtEnd() && !r.StartsWith(kJournalMagic, sizeof kJournalMagic) &&
        !r.StartsWith(kOldJournalMagic, sizeof kOldJournalMagic)) {
        uint32_t deletions = r.U32();
        for (uint32_t n = 0; n < deletions && r.ok(); n++)
            ReadDeletion(r, image);
    }
    *end = r.Offset();
    return r.ok();
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& data, size_t limit = SIZE_MAX, size_t from = 0)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    data.clear();
    if (from && std::fseek(file, (long)from, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    uint8_t chunk[65536];
    size_t got;
    while (data.size() < limit && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    std::fclose(file);
    if (data.size() > limit)
        data.resize(limit);
    return true;
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& data)
{
    std::string temp = path + ".new";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    ok = std::fclose(file) == 0 && ok;
    if (ok && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileA(temp.c_str());
    return false;
}

std::string LowerCase(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = (char)std::tolower((unsigned char)c);
    return lower;
}

// Named mutex of one file, shared by every process that names the file alike.
HANDLE FileMutex(const std::string& full)
{
    unsigned long hash = 5381;
    for (char c : LowerCase(full))
        hash = hash * 33 + (unsigned char)c;
    std::string name = "Local\\ombra-db-" + std::to_string(hash);
    return CreateMutexA(nullptr, FALSE, name.c_str());
}

class FileMutexLock {
public:
    explicit FileMutexLock(const std::string& full) : mutex_(FileMutex(full))
    {
        if (mutex_)
            WaitForSingleObject(mutex_, INFINITE);
    }
    ~FileMutexLock()
    {
        if (mutex_) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }
    FileMutexLock(const FileMutexLock&) = delete;
    FileMutexLock& operator=(const FileMutexLock&) = delete;

private:
    HANDLE mutex_;
};

bool IsAbsolute(const std::string& file)
{
    return (file.size() >= 2 && file[1] == ':') || (!file.empty() && (file[0] == '\\' || file[0] == '/'));
}

}  // namespace

class DbFile {
public:
    explicit DbFile(const std::string& full) : path(full), mutex(FileMutex(full)) {}
    ~DbFile()
    {
        if (mutex)
            CloseHandle(mutex);
    }

    // Under the mutex: read what was appended to the file since the cached
    // image, or the whole file when it is another generation.
    CoreStatus Refresh()
    {
        std::vector<uint8_t> stamp;
        if (!ReadWhole(path, stamp, kStampSize))
            return CORE_ERR_NO_FILE;
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes))
            return CORE_ERR_NO_FILE;
        size_t size = (size_t)attributes.nFileSizeLow;
        if (loaded && stamp.size() == kStampSize && std::memcmp(stamp.data(), kMagic, sizeof kMagic) == 0) {
            uint32_t generation;
            TIMEDATE dbid;
            std::memcpy(&generation, stamp.data() + sizeof kMagic, 4);
            std::memcpy(&dbid, stamp.data() + sizeof kMagic + 10, 8);
            if (generation == image.generation && std::memcmp(&dbid, &image.dbid, 8) == 0 && size >= end) {
                if (size == end)
                    return 0;
                std::vector<uint8_t> tail;
                if (!ReadWhole(path, tail, SIZE_MAX, end))
                    return CORE_ERR_NO_FILE;
                size_t applied = ApplyJournal(tail, 0, image);
                end += applied;
                journal += applied;
                return 0;
            }
        }
        std::vector<uint8_t> data;
        if (!ReadWhole(path, data))
            return CORE_ERR_NO_FILE;
        size_t baseEnd = 0;
        loaded = ParseBase(data, image, &baseEnd);
        if (!loaded)
            return CORE_ERR_NOT_DATABASE;
        end = ApplyJournal(data, baseEnd, image);
        base = baseEnd;
        journal = end - baseEnd;
        return 0;
    }

    // Appends the changes to the journal, or writes the whole file anew once
    // the journal has outgrown the base.
    CoreStatus Write()
    {
        if (journal > (base > kJournalFloor ? base : kJournalFloor))
            return WriteAll();
        GatherWriter payload;
        JournalPayload(payload, image);
        uint32_t length = (uint32_t)payload.Size();
        RecordChecksum sum;
        payload.Each([&sum](const uint8_t* data, size_t n) {
            sum.Add(data, n);
            return true;
        });
        uint32_t checksum = sum.Finish();
        uint8_t head[kJournalHead];
        std::memcpy(head, kJournalMagic, sizeof kJournalMagic);
        std::memcpy(head + 4, &length, 4);
        std::memcpy(head + 8, &checksum, 4);
        size_t recordSize = kJournalHead + length;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        bool ok = file != INVALID_HANDLE_VALUE;
        // A record cut short by a writer that died is written over.
        LONG high = 0;
        ok = ok && SetFilePointer(file, (LONG)end, &high, FILE_BEGIN) != INVALID_SET_FILE_POINTER && SetEndOfFile(file);
        auto write = [file](const void* data, size_t n) {
            DWORD written = 0;
            return n == 0 || (WriteFile(file, data, (DWORD)n, &written, nullptr) && written == n);
        };
        ok = ok && write(head, sizeof head) && payload.Each(write);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        image.changed.clear();
        image.erased.clear();
        if (!ok) {
            loaded = false;  // the file holds what it held; read it again
            return CORE_ERR_DB_WRITE;
        }
        end += recordSize;
        journal += recordSize;
        return 0;
    }

    // The whole image as a new generation without a journal.
    CoreStatus WriteAll()
    {
        image.generation++;
        image.changed.clear();
        image.erased.clear();
        std::vector<uint8_t> data = Serialise(image);
        if (!WriteWhole(path, data)) {
            loaded = false;  // the file still holds the previous generation
            return CORE_ERR_DB_WRITE;
        }
        base = end = data.size();
        journal = 0;
        return 0;
    }

    // Changes made to the image and not committed: read the file again next time.
    // Takes the file for the calling thread: the mutex and an image brought up
    // to date, unless the thread holds it already (a lock inside a lock).
    CoreStatus Acquire(bool* nested)
    {
        DWORD self = GetCurrentThreadId();
        if (depth > 0 && owner == self) {
            depth++;
            *nested = true;
            return held;
        }
        if (mutex)
            WaitForSingleObject(mutex, INFINITE);
        owner = self;
        depth = 1;
        *nested = false;
        held = Refresh();
        return held;
    }
    void Release(bool nested)
    {
        if (--depth > 0 && nested)
            return;
        depth = 0;
        owner = 0;
        Drop();
        if (mutex)
            ReleaseMutex(mutex);
    }

    void Drop()
    {
        if (!image.changed.empty() || !image.erased.empty()) {
            image.changed.clear();
            image.erased.clear();
            loaded = false;
        }
    }

    std::string path;
    HANDLE mutex;
    DWORD owner = 0;  // the thread holding the mutex, `depth` times
    int depth = 0;
    CoreStatus held = 0;  // what the holder's Refresh answered
    DbImage image;
    bool loaded = false;
    int handles = 0;
    size_t base = 0;     // bytes of the base
    size_t end = 0;      // bytes of the base and the whole journal records read
    size_t journal = 0;  // bytes of journal records
};

DbLock::DbLock(DbFile* file) : file_(file)
{
    status_ = file_->Acquire(&nested_);
}

DbLock::DbLock(DatabaseHandle db) : file_(DbHandleFile(db)), status_(CORE_ERR_BAD_DBHANDLE)
{
    if (file_)
        status_ = file_->Acquire(&nested_);
}

DbLock::~DbLock()
{
    if (file_)
        file_->Release(nested_);
}

DbImage& DbLock::image()
{
    return file_->image;
}

CoreStatus DbLock::Commit()
{
    return file_->Write();
}

CoreStatus DbLock::Rewrite()
{
    return file_->WriteAll();
}

void DbImage::PutNote(const StoredNote& note)
{
    notes[note.id] = note;
    changed.insert(note.id);
    erased.erase(note.id);
}

void DbImage::PutNote(StoredNote&& note)
{
    NoteId id = note.id;
    notes[id] = std::move(note);
    changed.insert(id);
    erased.erase(id);
}

void DbImage::EraseNote(NoteId id, const TIMEDATE& when)
{
    auto it = notes.find(id);
    if (it != notes.end()) {
        DeletedNote& gone = deleted[id];
        gone.unid = it->second.unid;
        gone.noteClass = it->second.noteClass;
        gone.deleted = when;
        notes.erase(it);
    }
    changed.erase(id);
    erased.insert(id);
}

CoreStatus ResolveDbPath(const char* path, std::string& full)
{
    if (!path || !*path)
        return CORE_ERR_BADARG;
    char server[256], file[256];
    OSPathNetParse(path, nullptr, server, file);
    if (!*file)
        return CORE_ERR_BADARG;
    char data[MAX_PATH];
    std::string dir(data, OSGetDataDirectory(data, sizeof data));
    if (*server) {
        dir += "\\servers\\" + std::string(server);
        DWORD attributes = GetFileAttributesA(dir.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return CORE_ERR_SERVER_DOWN;
    }
    full = IsAbsolute(file) && !*server ? std::string(file) : dir + "\\" + file;
    return 0;
}

CoreStatus CreateDbFile(const std::string& full, uint16_t dbClass)
{
    FileMutexLock lock(full);
    if (GetFileAttributesA(full.c_str()) != INVALID_FILE_ATTRIBUTES)
        return CORE_ERR_FILE_EXISTS;
    DbImage image;
    image.generation = 1;
    image.dbClass = dbClass;
    image.dbid = UniqueTimeDate();
    image.replica.ID = UniqueTimeDate();
    image.dataModified = image.nonDataModified = image.dbid;
    return WriteWhole(full, Serialise(image)) ? 0 : CORE_ERR_DB_WRITE;
}

CoreStatus DeleteDbFile(const std::string& full)
{
    FileMutexLock lock(full);
    if (GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES)
        return CORE_ERR_NO_FILE;
    return DeleteFileA(full.c_str()) ? 0 : CORE_ERR_DB_WRITE;
}

namespace {

struct DbHandleEntry {
    DbFile* file;
    std::string openPath;
    bool started;  // opened while a caller had started the library: it ends with it
    std::vector<std::string> names;  // see DbHandleNames
};

// The open databases of the process: handles, and one DbFile per file path.
struct DbHandles {
    std::mutex lock;
    std::map<DatabaseHandle, DbHandleEntry> handles;
    std::map<std::string, std::unique_ptr<DbFile>> files;  // by lower-case full path
    DatabaseHandle next = 1;
};

DbHandles& Handles()
{
    static DbHandles handles;
    return handles;
}

}  // namespace

CoreStatus OpenDbHandle(const char* path, DatabaseHandle* handle)
{
    if (!handle)
        return CORE_ERR_BADARG;
    *handle = 0;
    std::string full;
    if (CoreStatus status = ResolveDbPath(path, full))
        return status;
    DbHandles& all = Handles();
    DbFile* file;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        std::unique_ptr<DbFile>& slot = all.files[LowerCase(full)];
        if (!slot)
            slot.reset(new DbFile(full));
        file = slot.get();
        file->handles++;  // keeps the file while it is checked below
    }
    CoreStatus status;
    {
        DbLock lock(file);
        status = lock.status();
    }
    std::lock_guard<std::mutex> guard(all.lock);
    if (status) {
        if (--file->handles == 0)
            all.files.erase(LowerCase(full));
        return status;
    }
    *handle = all.next++;
    all.handles[*handle] = DbHandleEntry{file, path, Started(), {}};
    return 0;
}

void CloseStartedDbHandles()
{
    DbHandles& all = Handles();
    std::lock_guard<std::mutex> guard(all.lock);
    for (auto it = all.handles.begin(); it != all.handles.end();) {
        if (!it->second.started) {
            ++it;
            continue;
        }
        DbFile* file = it->second.file;
        it = all.handles.erase(it);
        if (--file->handles == 0)
            all.files.erase(LowerCase(file->path));
    }
}

CoreStatus CloseDbHandle(DatabaseHandle handle)
{
    DbHandles& all = Handles();
    std::lock_guard<std::mutex> guard(all.lock);
    auto it = all.handles.find(handle);
    if (it == all.handles.end())
        return CORE_ERR_BAD_DBHANDLE;
    DbFile* file = it->second.file;
    all.handles.erase(it);
    if (--file->handles == 0)
        all.files.erase(LowerCase(file->path));
    return 0;
}

CoreStatus DbReplicaId(DatabaseHandle db, TIMEDATE* id)
{
    DbFile* file = DbHandleFile(db);
    if (!file)
        return CORE_ERR_BAD_DBHANDLE;
    if (!file->loaded) {
        DbLock lock(file);
        if (lock.status())
            return lock.status();
    }
    *id = file->image.replica.ID;
    return 0;
}

void SetDbHandleNames(DatabaseHandle handle, std::vector<std::string> names)
{
    DbHandles& all = Handles();
    std::lock_guard<std::mutex> guard(all.lock);
    auto it = all.handles.find(handle);
    if (it != all.handles.end())
        it->second.names = std::move(names);
}

std::vector<std::string> DbHandleNames(DatabaseHandle handle)
{
    DbHandles& all = Handles();
    std::lock_guard<std::mutex> guard(all.lock);
    auto it = all.handles.find(handle);
    return it == all.handles.end() ? std::vector<std::string>() : it->second.names;
}

DbFile* DbHandleFile(DatabaseHandle handle, std::string* openPath, std::string* fullPath)
{
    DbHandles& all = Handles();
    std::lock_guard<std::mutex> guard(all.lock);
    auto it = all.handles.find(handle);
    if (it == all.handles.end())
        return nullptr;
    if (openPath)
        *openPath = it->second.openPath;
    if (fullPath)
        *fullPath = it->second.file->path;
    return it->second.file;
}

}  // namespace core
