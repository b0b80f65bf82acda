// Text lists (QTLIST): items stored one after another in one buffer and reached
// through an offset array, so a list is three areas whatever its length.
#include "qtinternal.h"

#include <string.h>

namespace {

// Keeps a list of texts as a record with two growing areas: the item bytes and an array of offsets
// into them. Adding a text first copies it behind the used bytes and then places its offset, so
// the order lives in the offsets alone; replacing and deleting change offsets and leave the old
// bytes in the buffer. Reading an item by index moves the record's cursor, and the next-item calls
// go on from there. Pointers handed out lead into the item buffer, which moves when it grows
// elsewhere.
const LONG kGrowth = 2000;

// A length of 0 means the text is measured up to its NUL, so a caller cannot use 0 to ask for an
// empty piece of a longer text.
LONG TextLength(const char* text, LONG length) { return length ? length : (LONG)strlen(text); }

// A list record: kind 7 with kind-7 buffers behind it.
bool IsListRecord(const void* p)
{
    if (QTAreaKind(p) != QTK_LIST)
        return false;
    const QTLIST* l = static_cast<const QTLIST*>(p);
    return QTAreaKind(l->offsets) == QTK_LIST && QTAreaKind(l->items) == QTK_LIST;
}

// Offsets take 4 bytes, so an area with 2000 usable bytes has 500 slots.
LONG Slots(const QTLIST* l) { return _lpQTAreaHeader(l->offsets)->usable / 4; }

char* ItemAt(const QTLIST* l, LONG index) { return l->items + l->offsets[index]; }

// Copies the text and its NUL behind the used bytes; answers its offset or -1.
LONG StoreText(QTLIST* l, const char* text, LONG length)
{
    QTAreaHeader* h = _lpQTAreaHeader(l->items);
    // The 1 is for the NUL. With usable 2000, used 1990 and length 20, 2011 bytes are needed and
    // the area grows to 4000; a longer text adds more steps of 2000.
    if (h->used + length + 1 > h->usable) {
        LONG size = h->usable + kGrowth;
        while (size < h->used + length + 1)
            size += kGrowth;
        char* grown = static_cast<char*>(_QTMemReAlloc(nullptr, l->items, size));
        if (!grown)
            return -1;
        // The grown area may lie elsewhere, so the list's pointer and the header are both taken
        // anew before the copy.
        l->items = grown;
        h = _lpQTAreaHeader(grown);
    }
    LONG offset = h->used;
    memcpy(l->items + offset, text, length);
    l->items[offset + length] = 0;
    h->used += length + 1;
    return offset;
}

// Puts an offset at a position; 1 or one at/beyond the slots means the end.
bool PlaceOffset(QTLIST* l, LONG position, LONG offset)
{
    if (l->count >= Slots(l)) {
        DWORD* grown = static_cast<DWORD*>(
            _QTMemReAlloc(nullptr, l->offsets, Slots(l) * 4 + kGrowth));
        if (!grown)
            return false;
        l->offsets = grown;
    }
    // Position 0 inserts in front; 2 or more inserts before the item now at that index.
    if (position == 1 || position >= Slots(l) || position >= l->count || position < 0) {
        l->offsets[l->count] = offset;
    } else {
        memmove(l->offsets + position + 1, l->offsets + position,
                (l->count - position) * sizeof(DWORD));
        l->offsets[position] = offset;
    }
    l->count++;
    _lpQTAreaHeader(l->offsets)->used = l->count * 4;
    return true;
}

}  // namespace

BOOL CHECKQTLIST(const void* p) { return IsListRecord(p); }

extern "C" QTEXPORT QTLIST* QTAPI QTListCreate(void* area, LONG size)
{
    QTLIST* l = static_cast<QTLIST*>(QTALLOC(area, sizeof(QTLIST), QTK_LIST));
    if (!l)
        return nullptr;
    l->items = static_cast<char*>(QTALLOC(area, size ? size : kGrowth, QTK_LIST));
    l->offsets = static_cast<DWORD*>(QTALLOC(area, kGrowth, QTK_LIST));
    if (!l->items || !l->offsets) {
        _QTMemFree(l->items);
        _QTMemFree(l->offsets);
        _QTMemFree(l);
        return nullptr;
    }
    // -1 stands before the first item, so cursor + 1 is index 0. The count is not set here: an
    // empty list depends on QTALLOC handing out zeroed memory.
    l->cursor = -1;
    l->current = l->items;
    return l;
}

extern "C" QTEXPORT QTLIST* QTAPI QTListExtAppend(void* area, QTLIST* list, const char* text,
                                                LONG length)
{
    if (!list)
        list = QTListCreate(area, kGrowth);
    if (!list || !text)
        return list;
    QTListAppendItem(list, text, length);
    return list;
}

// Answers the byte offset of the text, not its index. When the offsets cannot grow, the copied
// bytes stay in the buffer with no item leading to them.
extern "C" QTEXPORT LONG QTAPI QTListAppendItem(QTLIST* list, const char* text, LONG length)
{
    if (!IsListRecord(list) || !text)
        return -1;
    LONG offset = StoreText(list, text, TextLength(text, length));
    if (offset < 0 || !PlaceOffset(list, 1, offset))
        return -1;
    return offset;
}

extern "C" QTEXPORT QTLIST* QTAPI QTListInsertItem(QTLIST* list, LONG position, const char* text,
                                                 LONG length)
{
    if (!IsListRecord(list) || !text)
        return nullptr;
    LONG offset = StoreText(list, text, TextLength(text, length));
    if (offset < 0 || !PlaceOffset(list, position, offset))
        return nullptr;
    return list;
}

extern "C" QTEXPORT QTLIST* QTAPI QTListInsertSortedItem(QTLIST* list, const char* text,
                                                       LONG length)
{
    if (!IsListRecord(list) || !text)
        return nullptr;
    list->flags |= 0x8000;
    return QTListAppendItem(list, text, length) < 0 ? nullptr : list;
}

QTLIST* QTListReplaceItem(QTLIST* list, LONG index, const char* text, LONG length)
{
    if (!IsListRecord(list) || !text || index < 0 || index >= list->count)
        return nullptr;
    LONG offset = StoreText(list, text, TextLength(text, length));
    if (offset < 0)
        return nullptr;
    list->offsets[index] = offset;
    return list;
}

extern "C" QTEXPORT QTLIST* QTAPI QTListDeleteItem(QTLIST* list, LONG index)
{
    if (!IsListRecord(list) || index < 0 || index > list->count)
        return nullptr;
    // An index equal to the count is accepted and changes nothing.
    if (index == list->count)
        return list;
    memmove(list->offsets + index, list->offsets + index + 1,
            (list->count - index - 1) * sizeof(DWORD));
    list->count--;
    _lpQTAreaHeader(list->offsets)->used = list->count * 4;
    return list;
}

extern "C" QTEXPORT LONG QTAPI QTListCountItems(QTLIST* list)
{
    return IsListRecord(list) ? list->count : 0;
}

extern "C" QTEXPORT LONG QTAPI QTListGetInitialize(QTLIST* list)
{
    if (!IsListRecord(list))
        return 0;
    list->cursor = -1;
    list->current = list->items;
    return list->count;
}

extern "C" QTEXPORT char* QTAPI QTListGetItemPtr(QTLIST* list, LONG index)
{
    if (!IsListRecord(list) || index < 0 || index >= list->count)
        return nullptr;
    list->cursor = index;
    list->current = ItemAt(list, index);
    return list->current;
}

// Moves the cursor through QTListGetItemPtr. A size of 5 and the item CUSTOMER give CUST and 4;
// the answer 0 can mean a failure or an empty item.
extern "C" QTEXPORT LONG QTAPI QTListGetItem(QTLIST* list, LONG index, char* buffer, LONG size)
{
    if (!buffer || size <= 0)
        return 0;
    memset(buffer, 0, size);
    const char* item = QTListGetItemPtr(list, index);
    if (!item)
        return 0;
    LONG n = (LONG)strlen(item);
    if (n > size - 1)
        n = size - 1;
    memcpy(buffer, item, n);
    return n;
}

extern "C" QTEXPORT LONG QTAPI QTListGetNextItem(QTLIST* list, char* buffer, LONG size)
{
    if (!IsListRecord(list))
        return 0;
    return QTListGetItem(list, list->cursor + 1, buffer, size);
}

extern "C" QTEXPORT char* QTAPI QTListGetNextItemPtr(QTLIST* list)
{
    if (!IsListRecord(list))
        return nullptr;
    if (list->cursor + 1 >= list->count) {
        // Parks the cursor behind the last item, so repeated calls keep answering null while the
        // list does not grow.
        list->cursor = list->count;
        return nullptr;
    }
    return QTListGetItemPtr(list, list->cursor + 1);
}

extern "C" QTEXPORT LONG QTAPI QTListLocateItem(QTLIST* list, const char* text, LONG length)
{
    if (!IsListRecord(list) || !text)
        return -1;
    LONG n = TextLength(text, length);
    for (LONG i = 0; i < list->count; i++) {
        const char* item = ItemAt(list, i);
        // The lengths are compared first because _strnicmp looks at n characters at most: without
        // this, ID would match IDENT.
        if ((LONG)strlen(item) == n && _strnicmp(item, text, n) == 0)
            return i;
    }
    return -1;
}

extern "C" QTEXPORT QTLIST* QTAPI QTListCopy(QTLIST*) { return nullptr; }

// Answers null so that a caller can free and clear its pointer in one statement, as QTSQLParse
// does.
extern "C" QTEXPORT QTLIST* QTAPI QTListFree(QTLIST* list)
{
    if (IsListRecord(list)) {
        _QTMemFree(list->offsets);
        _QTMemFree(list->items);
    }
    _QTMemFree(list);
    return nullptr;
}
