// The URL cache and the image cache.
#include "cache.h"

#include "icons.h"
#include "navlog.h"
#include "page.h"

#include "../wwwlib/www.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

int32_t image_cache_size = 2048;

namespace {

const uint16_t kPoolId = 46048;
const uint16_t kBlockType = 13155;
const uint32_t kPoolMax = 0x1000000;
const int kBuckets = 200;

#pragma pack(push, 1)
struct ImageHolder;
// A URL entry: a block of the pool, linked into its bucket's circular queue.
struct URLEntry {
    VBlock prev, next;     // queue links (the bucket head is a bare link pair)
    uint32_t reserved;
    VBlock url;            // the canonical URL, NUL-terminated
    ImageHolder* image;
    uint32_t in_progress;
    int32_t stub;          // -1 unknown, 0 retrieved page, 1 stub
    TIMEDATE replica;
    UNIVERSALNOTEID unid;
};
struct QueueHead {
    VBlock prev, next;
};
#pragma pack(pop)
static_assert(sizeof(URLEntry) == 52, "URLEntry is 52 bytes");

struct Bucket {
    uint32_t count;
    VBlock head;
};

struct ImageHolder {
    ImageRecord* record;
    uint32_t stamp;
    char* url;  // the entry's URL, to spare icons from removal
};

VPoolHandle pool;
VPOOLLOCK poolLock;
Bucket* buckets;
// Indexes beside the buckets: the bucket formula reads ten bytes of a URL, so
// the URLs of one site crowd into a few buckets; these keep every lookup, by
// URL or by note, independent of how many URLs the cache holds. Entries never
// move (the pool stays locked), so they are held by address, and the URL
// index compares the entries' own URL texts.
struct NoteKey {
    TIMEDATE replica;
    UNIVERSALNOTEID unid;
    bool operator==(const NoteKey& other) const { return memcmp(this, &other, sizeof other) == 0; }
};

// An open-addressing table of entries (linear probing, a power-of-two size
// at most half full) with each slot's hash beside it: a lookup reads one or
// two slots and compares a key only on a full hash match, and an insertion
// allocates nothing until the table doubles.
class EntryIndex {
public:
    ~EntryIndex() { free(slots_); }

    template <typename Same>
    URLEntry* Find(uint32_t hash, Same same) const
    {
        if (!slots_)
            return nullptr;
        for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.entry)
                return nullptr;
            if (slot.hash == hash && same(slot.entry))
                return slot.entry;
        }
    }

    // False when out of memory.
    bool Insert(uint32_t hash, URLEntry* entry)
    {
        if ((count_ + 1) * 2 > capacity_ && !Grow())
            return false;
        Place(hash, entry);
        count_++;
        return true;
    }

    // Inserts `entry` unless an entry the same as it is there: one probe
    // sequence for both. False when out of memory.
    template <typename Same>
    bool InsertUnless(uint32_t hash, URLEntry* entry, Same same)
    {
        if ((count_ + 1) * 2 > capacity_ && !Grow())
            return false;
        uint32_t i = hash & mask_;
        for (; slots_[i].entry; i = (i + 1) & mask_)
            if (slots_[i].hash == hash && same(slots_[i].entry))
                return true;
        slots_[i].hash = hash;
        slots_[i].entry = entry;
        count_++;
        return true;
    }

    // Takes out the slot holding `entry` under `hash` (if any); the slots
    // after it move back so that every probe sequence stays unbroken.
    void Remove(uint32_t hash, const URLEntry* entry)
    {
        if (!slots_)
            return;
        uint32_t i = hash & mask_;
        for (;; i = (i + 1) & mask_) {
            if (!slots_[i].entry)
                return;
            if (slots_[i].entry == entry)
                break;
        }
        for (uint32_t j = (i + 1) & mask_; slots_[j].entry; j = (j + 1) & mask_) {
            uint32_t home = slots_[j].hash & mask_;
            // Slot j may fill the hole at i when its home is not in (i, j].
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i].entry = nullptr;
        count_--;
    }

private:
    struct Slot {
        uint32_t hash;
        URLEntry* entry;
    };

    void Place(uint32_t hash, URLEntry* entry)
    {
        uint32_t i = hash & mask_;
        while (slots_[i].entry)
            i = (i + 1) & mask_;
        slots_[i].hash = hash;
        slots_[i].entry = entry;
    }

    bool Grow()
    {
        uint32_t capacity = capacity_ ? capacity_ * 2 : 1024;
        Slot* grown = (Slot*)calloc(capacity, sizeof(Slot));
        if (!grown)
            return false;
        Slot* old = slots_;
        uint32_t oldCapacity = capacity_;
        slots_ = grown;
        capacity_ = capacity;
        mask_ = capacity - 1;
        for (uint32_t i = 0; i < oldCapacity; i++)
            if (old[i].entry)
                Place(old[i].hash, old[i].entry);
        free(old);
        return true;
    }

    Slot* slots_ = nullptr;
    uint32_t capacity_ = 0, mask_ = 0, count_ = 0;
};

// FNV-1a, then mixed so that the low bits (the slot) depend on every byte.
uint32_t Mix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h;
}

uint32_t HashText(const char* text, size_t* length = nullptr)
{
    uint32_t h = 2166136261u;
    const unsigned char* p = (const unsigned char*)text;
    for (; *p; p++)
        h = (h ^ *p) * 16777619u;
    if (length)
        *length = (size_t)(p - (const unsigned char*)text);
    return Mix(h);
}

uint32_t HashNote(const NoteKey& key)
{
    uint32_t words[sizeof key / 4];
    memcpy(words, &key, sizeof key);
    uint32_t h = 2166136261u;
    for (uint32_t w : words)
        h = (h ^ w) * 16777619u;
    return Mix(h);
}

EntryIndex* byUrl;
EntryIndex* byNote;

// The image list.
ImageHolder** slots;
int slotCount, filled;
uint32_t totalKB, accessCounter, watermark;

template <typename T>
T* At(VBlock block)
{
    return (T*)OSVBlockAddr(&poolLock, block);
}

const char* UrlOf(const URLEntry* e)
{
    return At<char>(e->url);
}

// The entry of a canonical URL (its hash given), null when absent.
URLEntry* Find(const char* canonical, uint32_t hash)
{
    if (!byUrl || !*canonical)
        return nullptr;
    return byUrl->Find(hash, [canonical](const URLEntry* e) { return strcmp(UrlOf(e), canonical) == 0; });
}

URLEntry* Find(const char* canonical)
{
    return Find(canonical, HashText(canonical));
}

auto SameNote(const NoteKey& key)
{
    return [&key](const URLEntry* e) {
        return memcmp(&e->replica, &key.replica, sizeof key.replica) == 0 &&
               memcmp(&e->unid, &key.unid, sizeof key.unid) == 0;
    };
}

URLEntry* FindNote(const NoteKey& key)
{
    return byNote->Find(HashNote(key), SameNote(key));
}

NoteKey KeyOf(const TIMEDATE& replica, const UNIVERSALNOTEID& unid)
{
    NoteKey key;
    memset(&key, 0, sizeof key);
    key.replica = replica;
    key.unid = unid;
    return key;
}

// Runs `change` on the entry's ids and keeps the note index in step: the
// first entry to name a note is the one found by it.
template <typename Change>
void ChangeIds(URLEntry* e, Change change)
{
    NoteKey before = KeyOf(e->replica, e->unid);
    change();
    NoteKey after = KeyOf(e->replica, e->unid);
    if (before == after)
        return;
    if (!IsZeroId(&before.unid, sizeof before.unid))
        byNote->Remove(HashNote(before), e);
    // The first entry to name a note stays the one found by it.
    if (!IsZeroId(&e->unid, sizeof e->unid))
        byNote->InsertUnless(HashNote(after), e, SameNote(after));
}

// The bucket formula over a URL of `n` bytes (n > 0).
int BucketOf(const char* url, int32_t n)
{
    // The ten remainders by one length are taken with its inverse, not ten
    // divisions (this runs for every new link); the products are far below
    // 2^52, so the quotient is off by at most one and put right.
    double inverse = 1.0 / n;
    int32_t h = 0;
    for (int32_t i = 0; i < 10; i++) {
        // Bytes of 0x80 and above are negative: reduce into range the same way every time.
        int32_t x = h * i + 7;
        int32_t index = x - (int32_t)(x * inverse) * n;
        while (index < 0)
            index += n;
        while (index >= n)
            index -= n;
        h += (int8_t)url[index];
    }
    return (h % kBuckets + kBuckets) % kBuckets;
}

// A new entry for a canonical URL known to have none (its hash and length given).
URLEntry* AddNew(const char* canonical, uint32_t hash, size_t length)
{
    if (length == 0 || length > URL_MAX_LENGTH)
        return nullptr;
    int bucket = BucketOf(canonical, (int32_t)(uint16_t)length);
    VBlock block = 0, text = 0;
    if (OSAllocVBlock(&poolLock, sizeof(URLEntry), &block) != 0)
        return nullptr;
    if (OSAllocVBlock(&poolLock, (uint32_t)length + 1, &text) != 0) {
        OSFreeVBlock(&poolLock, block);
        return nullptr;
    }
    memcpy(At<char>(text), canonical, length + 1);
    URLEntry* e = At<URLEntry>(block);
    e->url = text;
    e->image = nullptr;
    e->in_progress = 0;
    e->stub = -1;
    TimeConstant(TIMECONST_MINIMUM, &e->replica);
    memset(&e->unid, 0, sizeof e->unid);
    if (!byUrl->Insert(hash, e)) {
        OSFreeVBlock(&poolLock, text);
        OSFreeVBlock(&poolLock, block);
        return nullptr;
    }
    // Append before the head: the queue stays in insertion order.
    VBlock head = buckets[bucket].head;
    QueueHead* h = At<QueueHead>(head);
    e->next = head;
    e->prev = h->prev;
    if (h->prev == head)
        h->next = block;
    else
        At<URLEntry>(h->prev)->next = block;
    h->prev = block;
    buckets[bucket].count++;
    return e;
}

URLEntry* Add(const char* canonical)
{
    if (!*canonical || (!buckets && InitURLCache() != 0))
        return nullptr;
    size_t length;
    uint32_t hash = HashText(canonical, &length);
    if (URLEntry* found = Find(canonical, hash))
        return found;
    return AddNew(canonical, hash, length);
}

// Gives the entry the ids that are set (a conflict with others it had is
// reported); the note index follows.
void SetIds(URLEntry* e, const char* key, const TIMEDATE* replica, const UNIVERSALNOTEID* unid)
{
    ChangeIds(e, [&] {
        if (replica && !IsZeroId(replica, sizeof *replica)) {
            if (!IsZeroId(&e->replica, sizeof e->replica) && memcmp(&e->replica, replica, sizeof *replica) != 0)
                xprintf("\n\nAUTIC: Conflicting DBReplicaIDs for URL %s\n\n", key);
            e->replica = *replica;
        }
        if (unid && !IsZeroId(unid, sizeof *unid)) {
            if (!IsZeroId(&e->unid, sizeof e->unid) && memcmp(&e->unid, unid, sizeof *unid) != 0)
                xprintf("\n\nAUTIC: Conflicting NoteUNIDs for URL %s\n\n", key);
            e->unid = *unid;
        }
    });
}

// Runs `match` over every entry of every bucket, in bucket order; the first
// entry it accepts is returned.
template <typename Match>
URLEntry* Scan(Match match)
{
    if (!buckets)
        return nullptr;
    for (int i = 0; i < kBuckets; i++) {
        VBlock head = buckets[i].head;
        for (VBlock b = At<QueueHead>(head)->next; b != head; b = At<URLEntry>(b)->next)
            if (match(At<URLEntry>(b)))
                return At<URLEntry>(b);
    }
    return nullptr;
}

URLEntry* FindUNID(const TIMEDATE* replica, const UNIVERSALNOTEID* unid, bool known)
{
    auto match = [&](URLEntry* e) {
        return memcmp(&e->unid, unid, sizeof *unid) == 0 && TimeDateCollate(&e->replica, replica) == 0 &&
               (!known || e->stub != -1);
    };
    if (byNote && !IsZeroId(unid, sizeof *unid)) {
        URLEntry* found = FindNote(KeyOf(*replica, *unid));
        if (!found)
            return nullptr;
        if (match(found))
            return found;
    }
    // Rare: an all-zero id, or a second entry naming the same note.
    return Scan(match);
}

// Canonical form of an argument; empty (never cached) when it has none.
// Passwords are no part of it: the cache names pages as they are stored.
struct Canonical {
    explicit Canonical(const char* url) : text(URLCacheKey(url)) {}
    ~Canonical() { free(text); }
    const char* get() const { return text ? text : ""; }
    char* text;
};

uint32_t SizeKB(const ImageRecord* r)
{
    uint32_t bytes = r ? (uint32_t)r->width * (uint32_t)r->height : 0;
    return bytes < 1024 ? 1 : bytes / 1024;
}

bool IsIcon(const char* url)
{
    return strncmp(url, "internal-NAV-", 13) == 0;
}

int OldestFirst(const void* a, const void* b)
{
    const ImageHolder* x = *(ImageHolder* const*)a;
    const ImageHolder* y = *(ImageHolder* const*)b;
    if (!x || !y)
        return x ? -1 : y ? 1 : 0;
    return x->stamp < y->stamp ? -1 : x->stamp > y->stamp ? 1 : 0;
}

void RemoveSlot(int i)
{
    ImageHolder* h = slots[i];
    totalKB -= SizeKB(h->record);
    free_image_data(h->record);
    h->record = nullptr;
    slots[i] = nullptr;
    filled--;
}

bool Grow()
{
    ImageHolder** grown = (ImageHolder**)realloc(slots, sizeof(ImageHolder*) * (size_t)(slotCount + 10));
    if (!grown) {
        NAVLogOutOfMemory("src\\cache", slots ? "GrowCDArrayCache" : "InitCDArrayCache");
        return false;
    }
    memset(grown + slotCount, 0, sizeof(ImageHolder*) * 10);
    slots = grown;
    slotCount += 10;
    return true;
}

void Enter(ImageHolder* holder)
{
    uint32_t size = SizeKB(holder->record);
    if (!slots && !Grow())
        return;
    for (int i = 0; i < slotCount; i++)
        if (slots[i] == holder)
            return;
    if (totalKB + size > (uint32_t)image_cache_size) {
        qsort(slots, (size_t)slotCount, sizeof *slots, OldestFirst);
        NAVTRACE(NAVTRACE_HOOK, "Image cache sorted for %u KB\n", size);
        for (int i = 0; i < slotCount && totalKB + size > (uint32_t)image_cache_size; i++)
            if (slots[i] && slots[i]->stamp < watermark && !IsIcon(slots[i]->url))
                RemoveSlot(i);
    }
    int free_slot = -1;
    for (int i = 0; i < slotCount && free_slot < 0; i++)
        if (!slots[i])
            free_slot = i;
    if (free_slot < 0) {
        free_slot = slotCount;
        if (!Grow())
            return;
    }
    slots[free_slot] = holder;
    filled++;
    totalKB += size;
}

void Leave(ImageHolder* holder)
{
    for (int i = 0; i < slotCount; i++)
        if (slots[i] == holder) {
            totalKB -= SizeKB(holder->record);
            slots[i] = nullptr;
            filled--;
        }
}

}  // namespace

int IsZeroId(const void* p, size_t n)
{
    // Ids are whole words: read a word at a time (asked several times per link).
    const unsigned char* b = (const unsigned char*)p;
    uint32_t any = 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t word;
        memcpy(&word, b + i, 4);
        any |= word;
    }
    for (; i < n; i++)
        any |= b[i];
    return any == 0 ? 1 : 0;
}

CoreStatus InitURLCache()
{
    if (buckets)
        return 0;
    CoreStatus status = OSCreateVPool(kPoolId, kBlockType, kPoolMax, 0, 0, &pool);
    if (status == 0)
        status = OSLockVPool(pool, &poolLock);
    if (status != 0)
        return CORE_ERR(status);
    Bucket* made = (Bucket*)calloc(kBuckets, sizeof(Bucket));
    byUrl = new (std::nothrow) EntryIndex();
    byNote = new (std::nothrow) EntryIndex();
    if (!made || !byUrl || !byNote) {
        free(made);
        delete byUrl;
        delete byNote;
        byUrl = nullptr;
        byNote = nullptr;
        return CORE_ERR_NOMEMORY;
    }
    for (int i = 0; i < kBuckets; i++) {
        if ((status = OSAllocVBlock(&poolLock, sizeof(QueueHead), &made[i].head)) != 0) {
            free(made);
            return CORE_ERR(status);
        }
        QueueHead* h = At<QueueHead>(made[i].head);
        h->prev = h->next = made[i].head;
    }
    buckets = made;
    return 0;
}

int URLBucket(const char* url)
{
    int32_t n = url ? (int32_t)(uint16_t)strlen(url) : 0;
    return n == 0 ? -1 : BucketOf(url, n);
}

int IsURLCached(const char* url)
{
    return Find(Canonical(url).get()) ? 1 : 0;
}

int IsURLReallyCached(const char* url)
{
    URLEntry* e = Find(Canonical(url).get());
    return e && e->stub != -1 ? 1 : 0;
}

int IsURLReady(const char* url)
{
    URLEntry* e = Find(Canonical(url).get());
    return e && e->stub == 0 ? 1 : 0;
}

int IsUNIDCached(const TIMEDATE* replica, const UNIVERSALNOTEID* unid)
{
    return FindUNID(replica, unid, false) ? 1 : 0;
}

int IsUNIDReallyCached(const TIMEDATE* replica, const UNIVERSALNOTEID* unid)
{
    return FindUNID(replica, unid, true) ? 1 : 0;
}

int IsUNIDAStub(const TIMEDATE* replica, const UNIVERSALNOTEID* unid)
{
    URLEntry* e = FindUNID(replica, unid, false);
    return e ? e->stub : 0;
}

void AddURLToCache(const char* url)
{
    Add(Canonical(url).get());
}

char* URLCacheKey(const char* url)
{
    char* text = url ? url_canonicalize(url, "") : nullptr;
    if (text && strchr(text, '@')) {
        std::string bare = HTWithoutPassword(text);
        memcpy(text, bare.c_str(), bare.size() + 1);
    }
    return text;
}

int IsURLCacheKey(const char* url)
{
    // Canonical form keeps an http URL's scheme, host and path as they stand
    // unless the host ends in the default port, the path steps back ("/../"),
    // or it has a fragment or a password: those take the long way. One pass
    // over the URL (it is asked of every link of a page).
    if (!url || strncmp(url, "http://", 7) != 0)
        return 0;
    const char* host = url + 7;
    const char* slash = nullptr;
    const char* p = host;
    for (; *p; p++) {
        if (*p == '#' || *p == '@')
            return 0;
        if (*p == '/') {
            if (p[1] == '.' && p[2] == '.' && p[3] == '/')
                return 0;
            if (!slash)
                slash = p;
        }
    }
    size_t hostLength = (size_t)((slash ? slash : p) - host);
    return hostLength > 0 && !(hostLength >= 3 && strncmp(host + hostLength - 3, ":80", 3) == 0) ? 1 : 0;
}

int AddURLInfoToCache(const char* url, const TIMEDATE* replica, const UNIVERSALNOTEID* unid, int stub)
{
    Canonical canonical(url);
    const char* key = canonical.get();
    URLEntry* e = Add(key);
    if (!e)
        return 0;
    SetIds(e, key, replica, unid);
    if (stub != -1) {
        if (e->stub != -1 && e->stub != stub)
            xprintf("\n\nAUTIC: Conflicting Stub values for URL %s %d/%d\n\n", key, e->stub, stub);
        e->stub = stub;
    }
    return 1;
}

CoreStatus GetOrMakeURLTarget(const char* key, const TIMEDATE* replica, TIMEDATE* targetReplica,
                              UNIVERSALNOTEID* target, URLTargetMaker make, void* context)
{
    if (!*key || (!buckets && InitURLCache() != 0))
        return CORE_ERR_NOMEMORY;
    size_t length;
    uint32_t hash = HashText(key, &length);
    URLEntry* e = Find(key, hash);
    if (e && !IsZeroId(&e->unid, sizeof e->unid)) {
        *targetReplica = e->replica;
        *target = e->unid;
        return 0;
    }
    UNIVERSALNOTEID made;
    if (CoreStatus status = make(context, &made))
        return status;
    if (!e && !(e = AddNew(key, hash, length)))
        return CORE_ERR_NOMEMORY;
    SetIds(e, key, replica, &made);
    *targetReplica = *replica;
    *target = made;
    return 0;
}

int GetURLInfoFromCache(const char* url, TIMEDATE* replica, UNIVERSALNOTEID* unid, int* stub)
{
    URLEntry* e = Find(Canonical(url).get());
    if (!e)
        return 0;
    if (replica)
        *replica = e->replica;
    if (unid)
        *unid = e->unid;
    if (stub)
        *stub = e->stub;
    return 1;
}

int GetURLFromUNID(char* buffer, uint32_t size, const TIMEDATE* replica, const UNIVERSALNOTEID* unid)
{
    URLEntry* e = FindUNID(replica, unid, false);
    if (!e || !buffer || size == 0)
        return 0;
    strncpy(buffer, UrlOf(e), size - 1);
    buffer[size - 1] = 0;
    return 1;
}

int MarkURLInProgress(const char* url)
{
    URLEntry* e = Find(Canonical(url).get());
    if (!e)
        return 0;
    e->in_progress = 1;
    return 1;
}

int ClearURLInProgress(const char* url)
{
    URLEntry* e = Find(Canonical(url).get());
    if (!e)
        return 0;
    e->in_progress = 0;
    return 1;
}

int IsURLInProgress(const char* url)
{
    URLEntry* e = Find(Canonical(url).get());
    return e ? (int)e->in_progress : 0;
}

ImageRecord* CachedImageData(const char* url)
{
    URLEntry* e = Find(Canonical(url).get());
    if (!e || !e->image || !e->image->record)
        return nullptr;
    e->image->stamp = ++accessCounter;
    return e->image->record;
}

void CacheImageData(const char* url, ImageRecord* record)
{
    URLEntry* e = Add(Canonical(url).get());
    if (!e)
        return;
    if (!e->image) {
        ImageHolder* holder = (ImageHolder*)calloc(1, sizeof(ImageHolder));
        if (!holder) {
            NAVLogOutOfMemory("src\\cache", "CacheImageData");
            return;
        }
        holder->url = (char*)UrlOf(e);
        e->image = holder;
    }
    if (image_cache_size <= 0)
        image_cache_size = 1;
    // A record replaced leaves the list with its size and goes (with its file
    // when temporary); the new one is entered and counted anew.
    ImageRecord* old = e->image->record;
    if (old != record) {
        Leave(e->image);
        e->image->record = nullptr;
        free_image_data(old);
    }
    if (!record)
        return;
    e->image->record = record;
    e->image->stamp = ++accessCounter;
    Enter(e->image);
}

void SetImageCacheFlushWatermark()
{
    watermark = accessCounter;
}

void FlushImageCache()
{
    for (int i = 0; i < slotCount; i++)
        if (slots[i] && !IsIcon(slots[i]->url))
            RemoveSlot(i);
}

uint32_t ImageCacheTotal()
{
    return totalKB;
}

void free_image_data(ImageRecord* record)
{
    if (!record)
        return;
    if (record->temporary && record->file)
        DeleteFileA(record->file);
    free(record->file);
    free(record->alt);
    free(record);
}

void put_icons_in_cache()
{
    static const char* const kIcons[] = {"binary", "error",   "folder",   "graphic",   "noerror", "mpeg", "sound",
                                         "text",   "unknown", "www-link", "index", "directory", "image"};
    for (const char* name : kIcons) {
        ImageRecord* r = (ImageRecord*)calloc(1, sizeof(ImageRecord));
        if (!r) {
            NAVLogOutOfMemory("src\\cache", "cache_icons");
            return;
        }
        r->width = r->height = 16;
        // The library draws its icons into files of its own, removed when the
        // process ends; an icon without a file shows as text.
        char path[99];
        if (OSCreateTempFile("~ico", path, sizeof path) == 0) {
            if (WriteIconFile(name, path) && (r->file = strdup(path)) != nullptr)
                OSRegisterTempFile(path);
            else
                DeleteFileA(path);
        }
        std::string url = std::string("internal-NAV-") + name;
        CacheImageData(url.c_str(), r);
    }
}
