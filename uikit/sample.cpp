// The sample control and the reading of options-block entries.
#include "sample.h"

#include <cstring>

#include "facet.h"

// Walks one entry: its text, then five longs. An entry without text takes 1 + 20 = 21 bytes. No
// size is passed in, so the caller must know that the entry lies inside the block; FCBoundOptions
// establishes that.
FCTextItem* FCReadOptionItem(const BYTE** cursor, long index, int multi, int ownBitmaps) {
    const BYTE* p = *cursor;
    FCTextItem* item = new FCTextItem(index, multi);
    WCHAR* text = nullptr;
    AppFacet* app = fc->CurrentApp();
    if (*p == 0) {
        p++;
    } else if (app) {
        text = app->strings.GetIntFromCli(p, SM_TEMP);
        p += app->strings.CliByteCount(p) + app->strings.CliNullTermSize();
    } else {
        text = fc->StrMgr()->GetIntFromPlat(reinterpret_cast<const char*>(p), SM_TEMP);
        p += strlen(reinterpret_cast<const char*>(p)) + 1;
    }
    // The text before them can have any length, so the fields may lie unaligned and are copied out
    // rather than read in place.
    long fields[5];
    memcpy(fields, p, sizeof fields);
    p += sizeof fields;
    *cursor = p;
    // The cursor has already moved past the entry, so a caller that goes on after a null result
    // reads the next entry from its start.
    if (!item) {
        if (text) fc->StrMgr()->ReleaseIntBuf(text);
        return nullptr;
    }
    if (text) {
        item->SetText(text, 1);
        fc->StrMgr()->ReleaseIntBuf(text);
    }
    item->SetValue(fields[0]);
    item->SetBitmapID(fields[1]);
    if (fields[2]) item->SetBitmap(reinterpret_cast<HBITMAP>(fields[2]), ownBitmaps);
    item->SetBitmapOwner(reinterpret_cast<HINSTANCE>(fields[3]));
    item->SetBitmapLoc(fields[4]);
    return item;
}

FCSample::FCSample(const _FCRect* r) : FCControl(r) { SetAcceptsFocus(0); }

FCSample::~FCSample() { SetItems(nullptr, 0); }

void FCSample::SetItems(PCIList* list, int) {
    if (items != list) FCDestroyItemList(items);
    items = list;
}

namespace {
// Bytes of the entry text at p (terminator included) within avail, or -1.
long TextBytesWithin(const BYTE* p, long avail, STRMGR* sm) {
    if (avail < 1) return -1;
    if (p[0] == 0) return 1;  // no text: a single zero byte
    if (sm && sm->ClientSet() == RVS_CS_UNICODE) {
        // Steps by whole two-byte characters: the bytes 41 00 00 00 give 4, while with 3 of them
        // available the result is -1.
        for (long i = 0; i + 1 < avail; i += 2)
            if (!p[i] && !p[i + 1]) return i + 2;
        return -1;
    }
    long term = sm ? sm->CliNullTermSize() : 1;
    for (long i = 0; i < avail; i++)
        if (!p[i]) return i + term <= avail ? i + term : -1;
    return -1;
}
}  // namespace

bool FCBoundOptions(BYTE* block, long size, STRMGR* sm) {
    if (!block || size < (long)sizeof(FCOptionsHeader)) return false;
    FCOptionsHeader* head = reinterpret_cast<FCOptionsHeader*>(block);
    const long fields = 5 * sizeof(long);
    long at = sizeof(FCOptionsHeader), whole = 0;
    // An entry counts when its text and 20 bytes of fields fit. With size 67, a count of 2 and
    // texts of one zero byte, the first entry ends at 36 + 21 = 57; the second has 9 bytes left
    // after its text, so the count becomes 1.
    while (whole < head->count) {
        long text = TextBytesWithin(block + at, size - at, sm);
        if (text < 0 || size - at - text < fields) break;
        at += text + fields;
        whole++;
    }
    // The count is never raised. A negative one stays, and SetOptions takes it as an empty list.
    if (head->count > whole) head->count = whole;
    return true;
}

void FCSample::SetOptions(void* options) {
    const FCOptionsHeader* head = static_cast<const FCOptionsHeader*>(options);
    if (head->count <= 0) {
        SetItems(nullptr, 0);
        return;
    }
    PCIList* list = new PCIList;
    if (!list) return;
    const BYTE* cursor = static_cast<const BYTE*>(options) + sizeof(FCOptionsHeader);
    for (long i = 0; i < head->count; i++) {
        FCTextItem* item = FCReadOptionItem(&cursor, i, head->flags & 0x1, (head->flags & FCOF_OWNBITMAPS) != 0);
        if (item) list->Append(item);
    }
    // The new list is complete before it replaces the old one; the value follows because it is a
    // position in the new list.
    SetItems(list, 0);
    value = head->value;
}

void FCSample::Draw(const _FCRect*) {
    if (!items || value < 0) return;
    if (FCItem* item = static_cast<FCItem*>(items->GetNthItem((unsigned long)value))) item->Draw(this, &bounds);
}

void FCSample::Refresh() {
    if (!client) return;
    FCControl::Refresh();
    if (NeedsOptions()) Invalidate(nullptr);
}
