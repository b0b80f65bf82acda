// Tagged heap areas: segments carved first-fit into areas whose header carries
// the owner, kind, size, source and the signature that doubles as the handle
// check of the whole interface.
#include "qtinternal.h"

#include <string.h>

namespace {

const LONG kMinArea = 20;
const LONG kHeader = sizeof(QTAreaHeader);

// Handles and free-list links hold data pointers, so the header is found by stepping back its 56
// bytes.
QTAreaHeader* HeaderOf(void* data) { return reinterpret_cast<QTAreaHeader*>(data) - 1; }
char* DataOf(QTAreaHeader* h) { return reinterpret_cast<char*>(h + 1); }

// Recomputes the largest free area of a segment by walking its free list.
void UpdateLargest(QTHeapHeader* seg)
{
    LONG largest = 0;
    for (void* p = seg->firstFree; p; p = HeaderOf(p)->nextFree)
        if (HeaderOf(p)->size > largest)
            largest = HeaderOf(p)->size;
    // An empty free list leaves 0 here, and allocation then skips the segment, since the smallest
    // need is 76 bytes (20 of data plus the 56-byte header).
    seg->largestFree = largest;
}

// Free areas are stamped as well as those handed out; nextFree, inUse and usable are left to the
// caller.
void Stamp(QTAreaHeader* h, QTHeapHeader* seg, LONG size, LONG kind, const char* file, LONG line)
{
    h->owner = seg;
    h->size = size;
    h->signature = QT_AREA_SIGNATURE;
    h->kind = kind;
    h->file = file;
    h->line = line;
}

}  // namespace

// The client is asked for the memory first, and GlobalAlloc serves when there is no callback or it
// answers QTCB_NOT_HANDLED. The new segment starts as a single free area.
QTHeapHeader* QTHeapCreate(QTClientCallback cb, void* data, LONG size, LONG kind,
                           const char* file, LONG line)
{
    LONG total = size + sizeof(QTHeapHeader);
    QTHeapHeader* seg = nullptr;
    HGLOBAL memory = nullptr;
    if (cb) {
        void* supplied = nullptr;
        if (cb(data, nullptr, QTCB_GET_SEGMENT, total, &supplied) != QTCB_NOT_HANDLED) {
            // A client that handled the message but gave no memory has refused: there is no
            // fallback to GlobalAlloc.
            if (!supplied)
                return nullptr;
            seg = static_cast<QTHeapHeader*>(supplied);
            memset(seg, 0, total);
        }
    }
    if (!seg) {
        memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
        if (!memory)
            return nullptr;
        seg = static_cast<QTHeapHeader*>(GlobalLock(memory));
        if (!seg) {
            GlobalFree(memory);
            return nullptr;
        }
    }
    seg->next = nullptr;
    seg->callback = cb;
    seg->callbackData = data;
    seg->size = total;
    // The area header comes out of `size`: a segment made with 1000 bytes can serve a request of
    // at most 944.
    seg->largestFree = size;
    seg->kind = kind;
    seg->file = file;
    seg->line = line;
    seg->memory = memory;
    QTAreaHeader* free = reinterpret_cast<QTAreaHeader*>(seg + 1);
    Stamp(free, seg, size, kind, file, line);
    free->nextFree = nullptr;
    free->inUse = 0;
    seg->firstFree = DataOf(free);
    return seg;
}

// Releases the whole chain from `seg` on, and answers null so that a caller can clear its pointer
// in the same statement.
QTHeapHeader* QTHeapFree(QTHeapHeader* seg)
{
    while (seg) {
        // The link and the handle are read first because they lie inside the memory about to be
        // released.
        QTHeapHeader* next = seg->next;
        HGLOBAL memory = seg->memory;
        QTSTATUS answer = QTCB_NOT_HANDLED;
        if (seg->callback)
            answer = seg->callback(seg->callbackData, nullptr, QTCB_FREE_SEGMENT,
                                   reinterpret_cast<DWORD>(memory), seg);
        if (answer == QTCB_NOT_HANDLED && memory) {
            GlobalUnlock(memory);
            GlobalFree(memory);
        }
        seg = next;
    }
    return nullptr;
}

// Searches from `seg` to the end of its chain, so segments before `seg` are not considered; a new
// one is appended when none has room.
void* QTHeapMemAlloc(QTHeapHeader* seg, LONG size, LONG kind, const char* file, LONG line)
{
    // The limit keeps 112 bytes back, which covers the rounding (up to 3), the area header (56)
    // and the segment header (40) added to the size further on.
    if (!seg || size < 0 || size > 0x7FFFFFFF - 2 * kHeader)
        return nullptr;
    LONG rounded = (size + 3) & ~3;
    if (rounded < kMinArea)
        rounded = kMinArea;
    LONG need = rounded + kHeader;

    QTHeapHeader* last = seg;
    for (; seg; last = seg, seg = seg->next)
        if (seg->largestFree >= need)
            break;
    if (!seg) {
        // The new segment repeats the data size of the last one unless the request is larger:
        // after 1000 bytes, a need of 3056 gets a segment of exactly 3056.
        LONG dataSize = need > last->size - (LONG)sizeof(QTHeapHeader)
                            ? need : last->size - (LONG)sizeof(QTHeapHeader);
        seg = QTHeapCreate(last->callback, last->callbackData, dataSize, kind, __FILE__,
                           __LINE__);
        if (!seg)
            return nullptr;
        last->next = seg;
    }

    void* prev = nullptr;
    void* p = seg->firstFree;
    while (p && HeaderOf(p)->size < need) {
        prev = p;
        p = HeaderOf(p)->nextFree;
    }
    if (!p)
        return nullptr;  // largestFree said otherwise; cannot happen
    QTAreaHeader* freeArea = HeaderOf(p);
    LONG oldSize = freeArea->size;
    QTAreaHeader* h;
    // A remainder too small for a header and a minimum area is not split off. A request of 10
    // bytes needs 76, so a free area below 152 is handed out whole and keeps its full size for the
    // later free.
    if (freeArea->size < need + kHeader + kMinArea) {
        if (prev)
            HeaderOf(prev)->nextFree = freeArea->nextFree;
        else
            seg->firstFree = freeArea->nextFree;
        h = freeArea;
        Stamp(h, seg, h->size, kind, file, line);
    } else {
        // The new area is cut from the end, so the free area keeps its address and its links stay
        // valid: 1000 bytes less 76 leaves 924, and the new header starts at offset 924.
        freeArea->size -= need;
        h = reinterpret_cast<QTAreaHeader*>(reinterpret_cast<char*>(freeArea) + freeArea->size);
        memset(h, 0, kHeader);
        Stamp(h, seg, need, kind, file, line);
    }
    h->inUse = 1;
    h->nextFree = nullptr;
    h->usable = rounded;
    // The largest can have shrunk only if the area just used had that size; otherwise the walk is
    // saved.
    if (oldSize == seg->largestFree)
        UpdateLargest(seg);
    return DataOf(h);
}

// Expects a live area and checks nothing itself; _QTMemFree does the check for outside pointers.
void* QTHeapMemFree(void* data)
{
    QTAreaHeader* h = HeaderOf(data);
    QTHeapHeader* seg = h->owner;
    char* start = reinterpret_cast<char*>(h);

    // The walk finds the free neighbours by address, which keeps the list ordered and lets
    // adjoining areas be recognised.
    void* before = nullptr;
    void* after = seg->firstFree;
    while (after && reinterpret_cast<char*>(HeaderOf(after)) < start) {
        before = after;
        after = HeaderOf(after)->nextFree;
    }
    LONG size = h->size;
    // Clears up to the end of the area, beyond `usable` too, because later allocations rely on
    // free space being zero.
    memset(data, 0, size - kHeader);
    h->inUse = 0;
    h->nextFree = after;

    // Merge with the following free area when it starts where this one ends.
    if (after && reinterpret_cast<char*>(HeaderOf(after)) == start + size) {
        QTAreaHeader* a = HeaderOf(after);
        h->size += a->size;
        h->nextFree = a->nextFree;
        // Wiping an absorbed header also removes its signature, so an old pointer to that area no
        // longer passes as a handle.
        memset(a, 0, kHeader);
    }
    // Merge into the preceding one when it ends where this one starts.
    LONG merged;
    if (before && reinterpret_cast<char*>(HeaderOf(before)) + HeaderOf(before)->size == start) {
        QTAreaHeader* b = HeaderOf(before);
        // The following area was merged first, so its size and link come along: free areas of 100
        // and 300 bytes around a freed 200 end as one of 600.
        b->size += h->size;
        b->nextFree = h->nextFree;
        memset(h, 0, kHeader);
        merged = b->size;
    } else {
        Stamp(h, seg, h->size, h->kind, h->file, h->line);
        if (before)
            HeaderOf(before)->nextFree = DataOf(h);
        else
            seg->firstFree = DataOf(h);
        merged = h->size;
    }
    // Freeing only ever grows free areas, so the largest is the larger of the
    // old largest and the area just made.
    if (merged > seg->largestFree)
        seg->largestFree = merged;
    return nullptr;
}

QTAreaHeader* _lpQTAreaHeader(const void* p)
{
    if (!p)
        return nullptr;
    QTAreaHeader* h = HeaderOf(const_cast<void*>(p));
    // The probe has to precede the signature test, which reads the memory in front of a pointer
    // that may be arbitrary.
    if (IsBadWritePtr(h, sizeof(*h)))  // writable memory is readable too
        return nullptr;
    // A free area keeps its signature: only one in use is a valid handle, so
    // a second free cannot link an area into the free list twice.
    if (h->signature != QT_AREA_SIGNATURE || !h->inUse)
        return nullptr;
    return h;
}

BOOL VERIFY_DATAACCESS(const void* p) { return _lpQTAreaHeader(p) != nullptr; }

LONG QTAreaKind(const void* p)
{
    QTAreaHeader* h = _lpQTAreaHeader(p);
    return h ? h->kind : 0;
}

// `area` merely names the heap: the search starts at the segment holding that live area.
extern "C" QTEXPORT void* QTAPI _QTMemAlloc(void* area, LONG size, LONG kind, const char* file,
                                          LONG line)
{
    QTAreaHeader* h = _lpQTAreaHeader(area);
    if (!h)
        return nullptr;
    return QTHeapMemAlloc(h->owner, size, kind, file, line);
}

extern "C" QTEXPORT void* QTAPI _QTMemFree(void* p)
{
    if (_lpQTAreaHeader(p))
        QTHeapMemFree(p);
    return nullptr;
}

// Allocates a new area even when shrinking, and frees the old one last, so on failure the old area
// is still valid and unchanged. A null `heapArea` means the old area's own heap.
void* _QTMemReAlloc(void* heapArea, void* area, LONG size)
{
    QTAreaHeader* old = _lpQTAreaHeader(area);
    if (!old)
        return nullptr;
    QTAreaHeader* from = heapArea ? _lpQTAreaHeader(heapArea) : old;
    if (!from)
        return nullptr;
    void* fresh = QTHeapMemAlloc(from->owner, size, old->kind, old->file, old->line);
    if (!fresh)
        return nullptr;
    QTAreaHeader* h = HeaderOf(fresh);
    // Copies the smaller of the two sizes: growing from 20 usable bytes to 100 copies 20, and the
    // rest is zero as free space was.
    memcpy(fresh, area, old->usable < size ? old->usable : size);
    h->reserved1 = old->reserved1;
    h->reserved2 = old->reserved2;
    h->used = old->used;
    QTHeapMemFree(area);
    return fresh;
}

extern "C" QTEXPORT QTSTATUS QTAPI QTFree(void* p)
{
    LONG kind = QTAreaKind(p);
    // Null, a stale pointer and an area of kind 0 look alike here, and query objects and rows get
    // the same refusal.
    if (kind == 0 || kind == QTK_OBJECT || kind == QTK_ROW)
        return QT_BADP;
    if (kind == QTK_LIST)
        QTListFree(static_cast<QTLIST*>(p));
    else
        _QTMemFree(p);
    return QT_SUCCESS;
}
