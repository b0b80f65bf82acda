// dialogdemo: a script dialog built through the control interface, the way a
// script engine uses it: connect, make a panel with a caption, an edit field, a
// tab strip and a button, fill and read them, click the button, disconnect.
#include <stdio.h>

#include <initializer_list>

#include "facet.h"
#include "keld.h"
#include "pcicontrol.h"
#include "pciedit.h"
#include "pcilist.h"
#include "pcitabs.h"

namespace {

// The dialog's own handlers: what the toolkit reports is printed.
class Mouse : public iPCIMouseEvent {
public:
    _eventgroup GetEventGroup() override { return KEG_MOUSE; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_MOUSE; }
    _eventstatus ButtonDown(iPCIWindow* w, _pcimousebutton, long x, long y) override {
        printf("  the dialog hears: mouse pressed on control %ld at (%ld, %ld)\n", w->id, x, y);
        return PCI_EVT_NOTHANDLED;
    }
    _eventstatus MouseMove(iPCIWindow*, long, long) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus ButtonUp(iPCIWindow* w, _pcimousebutton, long, long) override {
        printf("  the dialog hears: mouse released on control %ld\n", w->id);
        return PCI_EVT_NOTHANDLED;
    }
};

class Tabs : public iPCITabsEvent {
public:
    _eventgroup GetEventGroup() override { return KEG_TABS; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_TABS; }
    _eventstatus SelChange(iPCIWindow* w) override {
        printf("  the dialog hears: tab %u chosen on control %ld\n", static_cast<iPCITabs*>(w)->GetCurrent(), w->id);
        return PCI_EVT_HANDLED;
    }
};

}  // namespace

int main() {
    // The program carries the library's resources and stands in for its module.
    fc = &_fc;
    fc->Init(GetModuleHandleA(nullptr));
    if (!fc->StrMgr()) {
        puts("the panel object did not start (is rvsupport.dll beside the program?)");
        return 1;
    }
    Mouse mouse;
    Tabs tabs;
    iKELDConnection* c = KELDConnect(1, &mouse, 0);
    if (!c) return 1;
    c->AddEventHandler(&tabs);
    puts("Connected to the toolkit (texts in the platform character set).");

    iPCIContainer* panel = nullptr;
    printf("Panel container: status %d\n", c->CreateContainer(&panel, KW_PANEL, nullptr, 1, 20, 20, 320, 200, 0));
    iPCIWindow *caption = nullptr, *field = nullptr, *strip = nullptr, *ok = nullptr;
    panel->CreateChild(&caption, KW_STATICTEXT, KI_BUTTON, 10, 10, 10, 200, 16, 0, (void*)"Your name:");
    panel->CreateChild(&field, KW_EDIT, KI_EDIT, 11, 10, 30, 200, 20, 0, (void*)"Ada");
    panel->CreateChild(&strip, KW_TABS, KI_TABS, 12, 10, 60, 280, 24, 0, nullptr);
    panel->CreateChild(&ok, KW_PUSHBUTTON, KI_BUTTON, 13, 10, 100, 80, 24, 0, (void*)"OK");
    iPCIWindow* refused = nullptr;
    printf("A grid, which this interface does not make: status %d\n",
           panel->CreateChild(&refused, KW_GRID, KI_GRID, 14, 0, 0, 10, 10, 0, nullptr));
    panel->Realize();

    iPCIEdit* edit = static_cast<iPCIEdit*>(field);
    char text[64];
    int size = sizeof text;
    edit->GetText(text, &size);
    printf("The edit field starts with \"%s\"\n", text);
    edit->SetText("Ada Lovelace");
    size = sizeof text;
    edit->GetText(text, &size);
    printf("After SetText it reads \"%s\" (%d bytes)\n", text, size);

    iPCITabs* t = static_cast<iPCITabs*>(strip);
    t->AddItem("General");
    t->AddItem("Advanced");
    puts("Choosing the second tab:");
    t->SetCurrent(1);

    iPCIList* list = c->CreateList(PCIL_ASCENDING);
    for (const char* name : {"pear", "apple", "fig"}) list->AddItem(name, 0, PCIA_CONVERT);
    printf("A sorted list filled with pear, apple, fig reads:");
    list->First();
    for (;;) {
        unsigned short n = sizeof text;
        long value = 0;
        list->GetItemText(text, &n);
        list->GetItemValue(&value);
        printf(" %s(%ld)", text, value);
        if (list->Next() != KELD_OK) break;
    }
    puts("");
    FCDestroyItemList(list);

    HWND window = nullptr;
    panel->GetWindowHandle(&window);
    _FCRect f;
    ok->GetView()->GetFrame(&f);
    LPARAM at = MAKELPARAM(f.x + 5, f.y + 5);
    puts("Clicking the OK button:");
    PostMessageA(window, WM_LBUTTONUP, 0, at);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);

    c->Disconnect();
    puts("Disconnected: the panel and its controls are gone.");
    return 0;
}
