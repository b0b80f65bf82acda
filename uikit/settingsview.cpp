// The settings view: its page table and tabs from page lists, the shown page,
// the focus chain through selection pane, tab strip and page, and page keys.
#include "settingsview.h"

#include "panelwindows.h"

#include "caption.h"

#include <cstring>
#include <new>

#include "facet.h"
#include "panelprotocol.h"
#include "propertyclient.h"
#include "win/platform.h"
#include "win/window.h"

namespace {
enum { SELPANE_UNITS = 22 };

long TabsTop() { return (long)(fc->VUnit() * (float)SELPANE_UNITS); }
}  // namespace

// The tab strip is missing when memory fails, which is why later methods test tabs before using
// it. No page is read here; Realize asks for them.
SettingsView::SettingsView(const _FCRect* frame) : FCView(frame) {
    _FCRect r = {0, TabsTop(), frame->width, 0};
    tabs = new (std::nothrow) FCTabs(&r, FC_MAX_PAGES);
    if (tabs) {
        tabs->SetId(FC_TABS_ID);
        tabs->SetClient(this);
        AddSubview(tabs);
    }
    // -1 stands for no remembered request, so the host's first answer counts as a change.
    for (int i = 0; i < FC_MAX_PAGES; i++) {
        requestIds[i] = -1;
        requestModules[i] = reinterpret_cast<HINSTANCE>(-1);
    }
    table.Clear();
}

SettingsView::~SettingsView() { DeletePages(); }

void SettingsView::DeletePages() {
    selected = -1;
    shownModule = reinterpret_cast<HINSTANCE>(-1);
    table.Clear();
    for (PageView*& p : pages) {
        if (!p) continue;
        p->RemoveFromSuperview();
        delete p;
        p = nullptr;
    }
    for (int i = 0; i < FC_MAX_PAGES; i++) {
        requestIds[i] = -1;
        requestModules[i] = reinterpret_cast<HINSTANCE>(-1);
    }
}

// Tab i stands for page i + 1, as page 0 is the selection pane. Tabs are appended, so the strip
// must have been emptied first.
void SettingsView::AddTabs() {
    if (!tabs) return;
    for (int i = 0; i < table.tabCount; i++) {
        const FCTabSpec& t = table.tabs[i];
        if (t.label)
            tabs->AddTab(t.label);
        else
            tabs->AddTab(t.bitmapId, t.bitmapModule);
    }
}

void SettingsView::HideShownPage() {
    if (PageView* p = ShownPage()) p->SetVisible(0);
}

// Compares the host's chain with the requests remembered from the last rebuild but does not store
// it; SelChanged does that when it rebuilds. The page to show is the one from the last request
// read, even when that is 0.
bool SettingsView::ReadRequests(const appGetResInfoMsgData_tag* first, int* pageToShow) {
    bool changed = false;
    int n = 0;
    for (const appGetResInfoMsgData_tag* r = first; r && n < FC_MAX_PAGES; r = r->next, n++) {
        *pageToShow = r->pageToSelect;
        if (r->resourceId != requestIds[n] || r->pageModule != requestModules[n]) changed = true;
        if (r->pageToSelect ? r->pageToSelect != selected : selected == -1) changed = true;
    }
    // A chain that became shorter has changed too.
    if (n < FC_MAX_PAGES && requestIds[n] != -1) changed = true;
    return changed;
}

// Fills the page table from the caller's list or from the host's answer to FCA_GETPAGES, then goes
// through a common end: selection pane, page, focus. That order matters, since SetPage places a
// new page by the selection pane's height and links both into the focus chain.
void SettingsView::SelChanged(const fcPageListMsgData_tag* list) {
    AppFacet* app = fc->CurrentApp();
    int pageToShow = 0;
    if (list) {
        if (tabs) tabs->RemoveTabs();
        DeletePages();
        int n = list->count < FC_MAX_PAGES ? (int)list->count : FC_MAX_PAGES;
        for (int i = 0; i < n && list->entries; i++) {
            const fcPageEntry_tag& e = list->entries[i];
            FCPageEntry& t = table.entries[i];
            t = {e.pageModule, e.bitmapModule, e.pageId, {0, 0}, e.objectCallback, e.objectId};
            // An entry with neither text nor bitmap gets no tab. SetPage picks tab n - 1 for page
            // n, so the numbers agree when entry 0 has no tab and each later entry has one.
            if (e.tabText && app) {
                WCHAR* text = app->strings.GetIntFromCli(e.tabText, SM_TEMP);
                if (tabs && text) tabs->AddTab(text);
                app->strings.ReleaseIntBuf(text);
            } else if (e.tabBitmapId && tabs) {
                tabs->AddTab((int)e.tabBitmapId, e.bitmapModule);
            }
        }
        table.count = n;
        pageToShow = (int)list->pageToShow;
    } else {
        appGetResInfoMsgData_tag request = {};
        // When the host gives no pages, the shown page is hidden but kept, and the first
        // remembered id is dropped so that the next answer leads to a rebuild.
        if (!FCSendToApp(FCA_GETPAGES, &request)) {
            requestIds[0] = -1;
            HideShownPage();
            selected = -1;
            if (tabs) tabs->RemoveTabs();
            return;
        }
        if (!ReadRequests(&request, &pageToShow)) {
            if (PageView* p = ShownPage()) p->SelChanged();
            if (!pageToShow) pageToShow = selected;
            if (pages[0]) pages[0]->SelChanged();
            return;
        }
        // Find the shown tab again after the rebuild by its title and bitmap.
        WCHAR remembered[FC_REMEMBERED_TITLE + 1] = {};
        int rememberedBitmap = 0;
        // This must be read before the table and the strip are cleared. Page 3 has its title at
        // tab 2; a bitmap id is remembered for a tab without a label.
        if (tabs && selected > 0 && selected - 1 < tabs->TabCount()) {
            if (const WCHAR* t = tabs->TabTitle(selected - 1)) PCstrncpy(remembered, t, lstrlenW(t), FC_REMEMBERED_TITLE);
            if (selected - 1 < table.tabCount && !table.tabs[selected - 1].label)
                rememberedBitmap = table.tabs[selected - 1].bitmapId;
        }
        table.Clear();
        if (tabs) tabs->RemoveTabs();
        table.largest = {app ? app->pageWidth : 0, app ? app->pageHeight : 0};
        int n = 0;
        for (const appGetResInfoMsgData_tag* r = &request; r && n < FC_MAX_PAGES; r = r->next, n++) {
            requestIds[n] = r->resourceId;
            requestModules[n] = r->pageModule;
            long size = 0;
            HGLOBAL handle = nullptr;
            const void* data = PCGetDescription(r->pageModule, (int)r->resourceId, &size, &handle);
            if (!data) {
                // The pages read so far stay; nothing is selected anew.
                AddTabs();
                return;
            }
            ReadPagesPCODE(data, size, &table, r);
            PS_ReleaseResource(handle);
        }
        // -1 ends the remembered requests. With ids 7 and 9 remembered and a new chain of just 7,
        // ReadRequests finds 9 in slot 1 and reports a change.
        for (; n < FC_MAX_PAGES; n++) requestIds[n] = -1;
        if (app) {
            app->pageWidth = table.largest.width;
            app->pageHeight = table.largest.height;
        }
        if (tabs && table.fontChanged) tabs->RecalcLayout();
        AddTabs();
        // The page is chosen by rank: the host's request, the page table's own choice, the tab
        // shown before, then the first page. A tab found at index 2 means page 3.
        if (!pageToShow) pageToShow = table.pageToShow;
        if (!pageToShow && tabs) {
            int found = tabs->FindTab(remembered, rememberedBitmap);
            pageToShow = found >= 0 ? found + 1 : 1;
        }
    }
    if (table.count == 0) {
        HideShownPage();
    } else {
        if (tabs) tabs->EvenTabs();
        ShowSelectionPane();
        if (!pageToShow) pageToShow = 1;
        // A page number the table does not hold falls back to the first page.
        if (pageToShow >= table.count) pageToShow = table.count > 1 ? 1 : 0;
        // Zero is left when the table holds the selection pane alone. shownModule is set after
        // SetPage, which still needs the former module to tell whether a kept page is stale.
        if (pageToShow) {
            SetPage(pageToShow);
            shownModule = table.entries[pageToShow].pageModule;
        }
    }
    if (pages[0]) pages[0]->SelChanged();
    if (FCControl* c = GetFirstActiveControl()) {
        if (IsRealized()) Update();
        c->MakeFirstResponder();
    }
}

void SettingsView::ShowSelectionPane() {
    const FCPageEntry& e = table.entries[0];
    if (pages[0] && pages[0]->GetPageId() == e.pageId) {
        if (!pages[0]->IsVisible()) pages[0]->SetVisible(1);
        return;
    }
    if (pages[0]) {
        pages[0]->RemoveFromSuperview();
        delete pages[0];
    }
    AppFacet* app = fc->CurrentApp();
    _FCRect r = {0, 0, app ? app->selWidth : 0, app ? app->selHeight : 0};
    // The selection pane is the panel's caption bar.
    pages[0] = new (std::nothrow) FCCaptionView(&r, e.pageId, e.pageModule, e.bitmapModule);
    if (!pages[0]) return;
    if (app) {
        _FCRect f;
        // The view's size can differ from the one it was given, and SetPage positions pages by
        // selHeight, so the record takes the actual size.
        pages[0]->GetFrame(&f);
        app->selWidth = f.width;
        app->selHeight = f.height;
    }
    AddSubview(pages[0]);
    pages[0]->Invalidate(nullptr);
}

// Joins the parts into one ring: selection pane, tab strip, page, and back to the pane. It must
// run again when another page is shown, since the strip and the pane would otherwise still lead
// into the page before.
void SettingsView::CloseFocusChain(PageView* page) {
    if (!tabs) return;
    FCControl* p = page->GetFirstControl();
    FCControl* l = page->GetLastControl();
    FCControl* s = pages[0] ? pages[0]->GetFirstControl() : nullptr;
    FCControl* t = pages[0] ? pages[0]->GetLastControl() : nullptr;
    FCControl* b = tabs;
    if (!s) {
        // Without a selection pane the strip closes the ring with the page alone.
        if (!p) return;
        b->SetNextControl(p);
        p->SetPrevControl(b);
        l->SetNextControl(b);
        b->SetPrevControl(l);
        return;
    }
    if (p) {
        s->SetPrevControl(l);
        t->SetNextControl(b);
        b->SetPrevControl(t);
        b->SetNextControl(p);
        p->SetPrevControl(b);
        l->SetNextControl(s);
    } else {
        // A page without controls drops out, and the ring runs through the pane and the strip.
        s->SetPrevControl(b);
        t->SetNextControl(b);
        b->SetPrevControl(t);
        b->SetNextControl(s);
    }
}

void SettingsView::SetPage(int n) {
    // n comes from the host: a page outside the table is not shown.
    if (n <= 0 || n >= FC_MAX_PAGES || n >= table.count) return;
    AppFacet* app = fc->CurrentApp();
    const FCPageEntry& e = table.entries[n];
    if (tabs) tabs->SetValue(n - 1, 0);
    // The page is already the current one: it is made visible again in case it was hidden, and the
    // focus chain and panel size stay as they are.
    if (n == selected && e.pageModule == shownModule && pages[n] && pages[n]->GetPageId() == e.pageId) {
        pages[n]->SetVisible(1);
        pages[n]->SelChanged();
        return;
    }
    // A page object kept in this slot is used again if its id matches and the entry's module is
    // the last one recorded in shownModule; otherwise it is made anew from the entry.
    if (pages[n] && (pages[n]->GetPageId() != e.pageId || e.pageModule != shownModule)) {
        pages[n]->RemoveFromSuperview();
        delete pages[n];
        pages[n] = nullptr;
    }
    if (!pages[n]) {
        _FCRect tr = {};
        if (tabs) tabs->GetFrame(&tr);
        _FCRect r = {0, tr.height + (app ? app->selHeight : 0), 0, 0};
        pages[n] = new (std::nothrow) PageView(&r, e.pageId, e.pageModule, e.bitmapModule, FCCC_PROPERTY);
        if (!pages[n]) return;
        // The host's object for the page answers its callbacks.
        if (e.objectId || e.objectCallback) pages[n]->CreateKELDObject(e.objectId, e.objectCallback);
        AddSubview(pages[n]);
    }
    // The old page is hidden only after the new one exists, so a failed allocation leaves it in
    // view.
    if (selected > 0 && selected != n && pages[selected]) pages[selected]->SetVisible(0);
    CloseFocusChain(pages[n]);
    selected = n;
    // Set before the page's SelChanged, so that requests made there find the page's own object
    // current.
    if (app) app->currentObject = pages[n]->AppObject();
    pages[n]->SelChanged();
    pages[n]->SetVisible(1);
    if (app) {
        app->helpId = pages[n]->GetHelpId();
        // The panel is as high as the page it shows.
        AppFacetCalcInfoSize(app);
    }
    if (IsRealized()) Update();
}

void SettingsView::ValueChanged(FCControl* c) {
    if (!tabs || c != tabs) return;
    // The strip counts from 0 and pages from 1: value 2 is page 3. Choosing the tab of the page
    // already shown clears rolledUp and recalculates the panel's size without a page change.
    int n = (int)tabs->GetValue() + 1;
    rolledUp = false;
    if (n != selected) SetPage(n);
    else if (AppFacet* app = fc->CurrentApp()) AppFacetCalcInfoSize(app);
}

// The four keys count as handled even when they move nothing. With 4 table entries, End goes to
// page 3 and Page Down stays there; with an empty table End gives -1, which the test on choice
// rejects.
int SettingsView::ExtKeyDown(FCKeyCode key, short) {
    int choice;
    switch (key) {
    case FCK_HOME: choice = 1; break;
    case FCK_END: choice = table.count - 1; break;
    case FCK_PAGEUP: choice = selected > 1 ? selected - 1 : selected; break;
    case FCK_PAGEDOWN: choice = selected < table.count - 1 ? selected + 1 : selected; break;
    default: return 0;
    }
    if (choice != selected && choice > 0 && tabs) {
        // The focused control gives up the focus while its page is still shown. SetPage is not
        // called here: the page changes in ValueChanged when the strip tells its client, and the
        // focus then goes to the new page.
        if (FCWindow* w = Window()) w->MakeFirstResponder(nullptr);
        tabs->SetValue(choice - 1, 1);
        if (FCControl* c = GetFirstActiveControl()) c->MakeFirstResponder();
    }
    return 1;
}

FCControl* SettingsView::GetControl(unsigned long id) {
    PageView* p = ShownPage();
    return p ? p->GetControl(id) : nullptr;
}

// Starts at the shown page, or at the selection pane when the page has no controls, and follows
// the ring built by CloseFocusChain. After a full turn without a taker it returns the start; a
// chain that ends gives null.
FCControl* SettingsView::GetFirstActiveControl() {
    PageView* p = ShownPage();
    if (!p) return nullptr;
    FCControl* start = p->GetFirstControl();
    if (!start && pages[0]) start = pages[0]->GetFirstControl();
    for (FCControl* c = start; c; c = c->GetNextControl()) {
        if (c->AcceptsFirstResponder()) return c;
        if (c->GetNextControl() == start) return start;
    }
    return nullptr;
}

// Pages are asked for here unless a selection already exists, for instance from a page list. The
// base class goes first, so SelChanged runs after the view's own realisation.
int SettingsView::Realize(FCWindowState state) {
    int r = FCView::Realize(state);
    if (selected == -1) SelChanged(nullptr);
    return r;
}
