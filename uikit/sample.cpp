// The sample control and the reading of options-block entries.
#include "sample.h"

#include <cstring>

#include "facet.h"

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
    long fields[5];
    memcpy(fields, p, sizeof fields);
    p += sizeof fields;
    *cursor = p;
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
