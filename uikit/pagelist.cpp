// Page lists: the pages, tabs and sizes of one panel, read from a compiled page
// description into a page table.
#include <cstring>

#include "facet.h"
#include "pcode.h"

namespace {
// Adds the pages of one page set to a page table. ReadPagesPCODE checks the list id, applies the
// list's font and tries the sets in turn until PCMakeFacet finds the one the request names. The
// table can gather the results of several calls, so new pages go after those already there; it
// owns the tab labels until Clear releases them.
enum { FACE_LIMIT = 31, TAB_LABEL_LIMIT = 256 };
enum { PAGE_LABEL = 0x1, PAGE_BITMAP = 0x2, PAGE_SECOND_MODULE = 0x8 };
enum { SET_POSITION = 0x1, SET_SIZE = 0x2 };

void ReleaseInt(WCHAR* s) {
    if (s) fc->StrMgr()->ReleaseIntBuf(s);
}

// Recreates the panel font when the list names another face or size.
bool ApplyFont(WCHAR* face, int points) {
    GLOBSTRMGR* sm = fc->StrMgr();
    char* plat = face ? sm->GetPlatFromInt(face, SM_TEMP) : nullptr;
    bool named = plat && plat[0];
    // The comparison is case-sensitive, so a face that differs only in case also recreates the
    // font.
    bool otherFace = named && strcmp(plat, fc->FaceName()) != 0;
    bool otherSize = points != 0 && points != fc->FontPoints();
    bool change = otherFace || otherSize;
    if (change) {
        // The face must be copied before SetSysFont overwrites the current one.
        char kept[FACE_LIMIT + 1];
        lstrcpynA(kept, named ? plat : fc->FaceName(), sizeof kept);
        fc->SetSysFont(kept, points ? points : fc->FontPoints());
    }
    if (plat) sm->ReleasePlatBuf(plat);
    return change;
}
}  // namespace

void FCPageTable::Clear() {
    // The labels go first, because the memset below wipes the table's pointers to them.
    for (int i = 0; i < tabCount; i++) ReleaseInt(tabs[i].label);
    memset(entries, 0, sizeof entries);
    memset(tabs, 0, sizeof tabs);
    count = tabCount = pageToShow = 0;
    fontChanged = false;
}

// Returns 0 for a set with another id or too short to tell, so the caller tries the next; after a
// match it returns 1 even when the body is cut short.
short PCMakeFacet(PCCursor* body, FCPageTable* table, const appGetResInfoMsgData_tag* request) {
    WORD flags = body->U16();
    WORD setId = body->U16();
    if (body->truncated || setId != (WORD)request->pageSetId) return 0;
    body->SkipString();
    int pages = body->U8();
    int before = table->count;
    // Unless all pages of the set fit, none is added; they are still read, because the initial
    // page and the size come after them.
    bool room = before + pages <= FC_MAX_PAGES;
    for (int i = 0; i < pages && !body->truncated; i++) {
        WORD pageFlags = body->U16();
        DWORD pageId = body->U32();
        WCHAR* label = (pageFlags & PAGE_LABEL) ? body->String(TAB_LABEL_LIMIT) : nullptr;
        int bitmapId = (pageFlags & PAGE_BITMAP) ? body->U16() : 0;
        if (!room || body->truncated) {
            ReleaseInt(label);
            continue;
        }
        bool second = (pageFlags & PAGE_SECOND_MODULE) != 0;
        // A page with neither label nor bitmap gets an entry but no tab, so a tab's index need not
        // be its page's.
        if (label || bitmapId) {
            FCTabSpec& tab = table->tabs[table->tabCount++];
            tab.label = label;
            tab.bitmapId = label ? 0 : bitmapId;
            tab.bitmapModule = second ? request->bitmapModule : fc->Module();
        }
        FCPageEntry& e = table->entries[table->count++];
        e.pageModule = (second && request->secondModule) ? request->secondModule : request->pageModule;
        // A request without a bitmap module takes its pages' bitmaps from the page module.
        e.bitmapModule = request->bitmapModule ? request->bitmapModule : request->pageModule;
        e.pageId = (WORD)pageId;
        e.spare[0] = e.spare[1] = 0;
        e.objectCallback = request->objectCallback;
        e.objectId = request->objectId;
    }
    int initial = body->U8();
    if (initial && !table->pageToShow && !body->truncated) table->pageToShow = initial;
    if (flags & SET_POSITION) body->Skip(4);
    if (flags & SET_SIZE) {
        long w = PCUnitsToPixelsH(body->U16());
        long h = PCUnitsToPixelsV(body->U16());
        // Width alone decides, and the height comes with it: 320 by 150 replaces 300 by 200.
        if (!body->truncated && (before == 0 || w > table->largest.width)) table->largest = {w, h};
    }
    return 1;
}

// 0 means only that the list has another id; a description that is cut short or is no page list
// gives 1, like a successful read.
int ReadPagesPCODE(const void* data, long size, FCPageTable* table, const appGetResInfoMsgData_tag* request) {
    PCCursor c = PCReadHeader(data, size);
    if (c.U8() != PC_PAGELIST) return 1;
    c.U16();  // the record runs to the end of the description
    WORD listId = c.U16();
    if (c.truncated) return 1;
    if (listId != (WORD)request->resourceId) return 0;
    WCHAR* face = c.String(FACE_LIMIT);
    int points = c.U8();
    if (!c.truncated && ApplyFont(face, points)) table->fontChanged = true;
    ReleaseInt(face);
    int sets = c.U16();
    bool matched = false;
    for (; sets > 0 && !matched && !c.truncated && c.Peek() == PC_PAGESET; sets--) {
        c.U8();
        PCCursor body = c.Body(c.U16());
        matched = PCMakeFacet(&body, table, request) != 0;
    }
    return 1;
}
