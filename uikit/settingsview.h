// SettingsView: the content of the floating panel. From top to bottom it shows
// the selection pane (page 0 of its page table), the tab strip and the shown page
// (pages 1-19, page n shown by tab n - 1). Its pages come from the page lists the
// host names when asked (callback 7) or from a page-list message.
#pragma once

#include "pageview.h"
#include "tabs.h"

// Panel message 2's page list.
#pragma pack(push, 1)
struct fcPageEntry_tag {
    HINSTANCE pageModule;
    HINSTANCE bitmapModule;
    long pageId;
    void* tabText;  // host string, or null
    long tabBitmapId;
    FCtoAppProc objectCallback;
    long objectId;
    long spare;
};
struct fcPageListMsgData_tag {
    long count;
    long pageToShow;  // from 1; 0 picks one
    fcPageEntry_tag* entries;
};
#pragma pack(pop)
static_assert(sizeof(fcPageEntry_tag) == 32, "page entry layout");

enum { FC_TABS_ID = 60000, FC_REMEMBERED_TITLE = 15 };

class SettingsView : public FCView, public FCControlClient {
public:
    explicit SettingsView(const _FCRect* frame);
    ~SettingsView() override;

    // A page list handed over, or null to ask the host for one.
    void SelChanged(const fcPageListMsgData_tag* list);
    // Shows page n (1-19; 0 is the selection pane).
    void SetPage(int n);
    // The tab strip's choice shows its page.
    void ValueChanged(FCControl* c) override;
    int ExtKeyDown(FCKeyCode key, short keys) override;
    // The shown page's control `id`; null when no page is shown.
    FCControl* GetControl(unsigned long id);
    FCControl* GetFirstActiveControl();
    PageView* GetSelPage() const { return pages[0]; }
    PageView* ShownPage() const { return selected > 0 ? pages[selected] : nullptr; }
    void DeletePages();
    int Realize(FCWindowState state) override;

    FCTabs* Tabs() const { return tabs; }
    int SelectedPage() const { return selected; }
    int PageCount() const { return table.count; }
    const FCPageTable& Table() const { return table; }
    bool RolledUp() const { return rolledUp; }
    void SetRolledUp(bool on) { rolledUp = on; }

private:
    // Reads the host's request chain into the table; false when nothing changed.
    bool ReadRequests(const appGetResInfoMsgData_tag* first, int* pageToShow);
    void AddTabs();
    void ShowSelectionPane();
    void HideShownPage();
    void CloseFocusChain(PageView* page);

    FCTabs* tabs = nullptr;
    int selected = -1;
    long requestIds[FC_MAX_PAGES];
    HINSTANCE requestModules[FC_MAX_PAGES];
    HINSTANCE shownModule = reinterpret_cast<HINSTANCE>(-1);
    FCPageTable table = {};
    PageView* pages[FC_MAX_PAGES] = {};
    bool rolledUp = false;
};
