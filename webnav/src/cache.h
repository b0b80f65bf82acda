// The URL cache (every URL the retriever knows, with the note that holds or
// will hold its page) and the image cache (converted pictures hung on URL
// entries, bounded in KB). URLs are canonicalised before every operation.
#pragma once

#include "corelib.h"

#include <stdint.h>

#pragma pack(push, 1)
// A converted image, 44 bytes.
typedef struct ImageRecord {
    int32_t ismap;          // the image tag had "ismap"
    int32_t element_owned;  // a private placeholder copy that its element frees
    int32_t reserved1;
    int32_t in_use;         // taken by an element while it has a file
    int32_t width, height;  // pixels
    int32_t reserved2;
    char* file;             // rich-text file of the converted image
    int32_t temporary;      // the file goes with the record
    int32_t reserved3;
    char* alt;              // "name" or "alt" of the image tag
} ImageRecord;
#pragma pack(pop)
static_assert(sizeof(ImageRecord) == 44, "ImageRecord is 44 bytes");

// The longest canonical URL the cache takes: longer ones are refused (a link
// to one is written as text), so a page cannot blow up the index.
enum { URL_MAX_LENGTH = 2048 };

// Image cache limit in KB.
extern int32_t image_cache_size;

// Makes the pool and the 200 empty buckets once per process; the core's status.
CoreStatus InitURLCache();
// Makes the cache once per process and loads every page note of the
// database at `path` and the link targets it names (null or empty: nothing).
// The core's status, or 13278, 13279, 13150 for a note that cannot be read.
CoreStatus InitGlobalCache(const char* path);
// Whether an id (a replica id, a universal note id) is all zero.
int IsZeroId(const void* id, size_t size);
// Bucket of a canonical URL (-1 for an empty one).
int URLBucket(const char* url);

int IsURLCached(const char* url);
int IsURLReallyCached(const char* url);
int IsURLReady(const char* url);
int IsUNIDCached(const TIMEDATE* replica, const UNIVERSALNOTEID* unid);
int IsUNIDReallyCached(const TIMEDATE* replica, const UNIVERSALNOTEID* unid);
int IsUNIDAStub(const TIMEDATE* replica, const UNIVERSALNOTEID* unid);
void AddURLToCache(const char* url);
int AddURLInfoToCache(const char* url, const TIMEDATE* replica, const UNIVERSALNOTEID* unid, int stub);
int GetURLInfoFromCache(const char* url, TIMEDATE* replica, UNIVERSALNOTEID* unid, int* stub);
// The form under which the cache knows a URL (canonical, without a password):
// a new text, null when out of memory.
char* URLCacheKey(const char* url);
// Whether `url` is already that form (an "http://" URL that canonicalising
// leaves as it is): a caller may then take it as its own key.
int IsURLCacheKey(const char* url);
// The note a link to `key` (a URL in the cache's form) leads to: the ids of
// its entry, or, when it has no note id yet, the id `make` gives, which the
// entry (made when absent) then keeps with `replica`. One lookup either way.
// 0, or make's failure, or CORE_ERR_NOMEMORY when the entry cannot be made.
typedef CoreStatus (*URLTargetMaker)(void* context, UNIVERSALNOTEID* unid);
CoreStatus GetOrMakeURLTarget(const char* key, const TIMEDATE* replica, TIMEDATE* targetReplica,
                              UNIVERSALNOTEID* target, URLTargetMaker make, void* context);
// Copies the URL (at most size - 1 bytes) of the entry with both ids.
int GetURLFromUNID(char* buffer, uint32_t size, const TIMEDATE* replica, const UNIVERSALNOTEID* unid);
int MarkURLInProgress(const char* url);
int ClearURLInProgress(const char* url);
int IsURLInProgress(const char* url);

ImageRecord* CachedImageData(const char* url);
void CacheImageData(const char* url, ImageRecord* record);
void SetImageCacheFlushWatermark();
void FlushImageCache();
void put_icons_in_cache();
// The KB the image list holds now.
uint32_t ImageCacheTotal();
// Frees an image record: its file when temporary, its texts.
void free_image_data(ImageRecord* record);
