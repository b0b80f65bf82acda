// Database files. A file is a header and the note records, little-endian:
//   "OMBRADB1", u32 generation, u32 next note id, u16 class, TIMEDATE dbid,
//   DBREPLICAINFO, TIMEDATE data modified, TIMEDATE other modified,
//   u16 info length + bytes, u32 note count, then per note:
//   u32 id, UNIVERSALNOTEID, u16 class, TIMEDATE created, TIMEDATE modified,
//   u16 item count, then per item: u16 name length, u16 flags,
//   u32 value length, name bytes, value bytes (type word first).
// A write makes a new file beside the old one and moves it over, so a reader
// never sees half a file. The file's named mutex serialises every use among
// threads and processes; each use compares the file's dbid and generation
// with the cached image and rereads the file when they differ.
#include "dbstore.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace core {

namespace {

const char kMagic[8] = {'O', 'M', 'B', 'R', 'A', 'D', 'B', '1'};
const size_t kStampSize = sizeof kMagic + 4 + 4 + 2 + 8;  // up to and with the dbid

class Writer {
public:
    void Bytes(const void* data, size_t length)
    {
        const uint8_t* p = (const uint8_t*)data;
        out.insert(out.end(), p, p + length);
    }
    void U16(uint16_t v) { Bytes(&v, 2); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    std::vector<uint8_t> out;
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

private:
    const std::vector<uint8_t>& data_;
    size_t at_ = 0;
    bool ok_ = true;
};

std::vector<uint8_t> Serialise(const DbImage& image)
{
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.U32(image.generation);
    w.U32(image.nextId);
    w.U16(image.dbClass);
    w.Bytes(&image.dbid, 8);
    w.Bytes(&image.replica, sizeof image.replica);
    w.Bytes(&image.dataModified, 8);
    w.Bytes(&image.nonDataModified, 8);
    w.U16((uint16_t)image.info.size());
    w.Bytes(image.info.data(), image.info.size());
    w.U32((uint32_t)image.notes.size());
    for (const auto& entry : image.notes) {
        const StoredNote& note = entry.second;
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
            w.Bytes(item.value.data(), item.value.size());
        }
    }
    // Deletions follow the notes, in files that have any.
    if (!image.deleted.empty()) {
        w.U32((uint32_t)image.deleted.size());
        for (const auto& entry : image.deleted) {
            w.U32(entry.first);
            w.Bytes(&entry.second.unid, sizeof entry.second.unid);
            w.U16(entry.second.noteClass);
            w.Bytes(&entry.second.deleted, 8);
        }
    }
    return std::move(w.out);
}

bool Parse(const std::vector<uint8_t>& data, DbImage& image)
{
    Reader r(data);
    char magic[sizeof kMagic];
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
        return false;
    image = DbImage();
    image.generation = r.U32();
    image.nextId = r.U32();
    image.dbClass = r.U16();
    r.Bytes(&image.dbid, 8);
    r.Bytes(&image.replica, sizeof image.replica);
    r.Bytes(&image.dataModified, 8);
    r.Bytes(&image.nonDataModified, 8);
    r.Text(image.info, r.U16());
    uint32_t count = r.U32();
    for (uint32_t n = 0; n < count && r.ok(); n++) {
        StoredNote note;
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
            r.Block(item.value, valueLength);
            note.items.push_back(std::move(item));
        }
        image.notes[note.id] = std::move(note);
    }
    if (r.ok() && !r.AtEnd()) {
        uint32_t deletions = r.U32();
        for (uint32_t n = 0; n < deletions && r.ok(); n++) {
            NoteId id = r.U32();
            DeletedNote& gone = image.deleted[id];
            r.Bytes(&gone.unid, sizeof gone.unid);
            gone.noteClass = r.U16();
            r.Bytes(&gone.deleted, 8);
        }
    }
    return r.ok() && r.AtEnd();
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& data, size_t limit = SIZE_MAX)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    data.clear();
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

    // Under the mutex: reread the file when it is not the cached image.
    CoreStatus Refresh()
    {
        std::vector<uint8_t> stamp;
        if (!ReadWhole(path, stamp, kStampSize))
            return CORE_ERR_NO_FILE;
        if (loaded && stamp.size() == kStampSize && std::memcmp(stamp.data(), kMagic, sizeof kMagic) == 0) {
            uint32_t generation;
            TIMEDATE dbid;
            std::memcpy(&generation, stamp.data() + sizeof kMagic, 4);
            std::memcpy(&dbid, stamp.data() + sizeof kMagic + 10, 8);
            if (generation == image.generation && std::memcmp(&dbid, &image.dbid, 8) == 0)
                return 0;
        }
        std::vector<uint8_t> data;
        if (!ReadWhole(path, data))
            return CORE_ERR_NO_FILE;
        loaded = Parse(data, image);
        return loaded ? 0 : CORE_ERR_NOT_DATABASE;
    }

    CoreStatus Write()
    {
        image.generation++;
        if (WriteWhole(path, Serialise(image)))
            return 0;
        loaded = false;  // the file still holds the previous generation
        return CORE_ERR_DB_WRITE;
    }

    std::string path;
    HANDLE mutex;
    DbImage image;
    bool loaded = false;
    int handles = 0;
};

DbLock::DbLock(DbFile* file) : file_(file)
{
    if (file_->mutex)
        WaitForSingleObject(file_->mutex, INFINITE);
    status_ = file_->Refresh();
}

DbLock::DbLock(DatabaseHandle db) : file_(DbHandleFile(db)), status_(CORE_ERR_BAD_DBHANDLE)
{
    if (!file_)
        return;
    if (file_->mutex)
        WaitForSingleObject(file_->mutex, INFINITE);
    status_ = file_->Refresh();
}

DbLock::~DbLock()
{
    if (file_ && file_->mutex)
        ReleaseMutex(file_->mutex);
}

DbImage& DbLock::image()
{
    return file_->image;
}

CoreStatus DbLock::Commit()
{
    return file_->Write();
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
    all.handles[*handle] = DbHandleEntry{file, path};
    return 0;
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
