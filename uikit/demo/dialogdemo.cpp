// dialogdemo: a script dialog built through the control interface, the way a
// script engine uses it: connect, make a panel with a control of every kind the
// interface makes, fill and read them, click the button, save a picture of the
// dialog (uikit-pictures\dialog.png), disconnect.
#include <stdio.h>

#include <initializer_list>

#include "facet.h"
#include "keld.h"
#include "pcicombobox.h"
#include "pcicontrol.h"
#include "pciedit.h"
#include "pcigroup.h"
#include "pcilist.h"
#include "pcilistbox.h"
#include "pcioutline.h"
#include "pcioutlinelist.h"
#include "pcitabs.h"
#include "pciwrappers.h"
#include "picture.h"

#include <string>

namespace {

// The dialog's own handlers: what the toolkit reports is printed.
class Mouse : public iPCIMouseEvent {
public:
    _eventgroup GetEventGroup() override { return KEG_MOUSE; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_MOUSE; }
    // Says "not handled" after printing: the handler listens without claiming the event.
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
    // The cast is unchecked and relies on this event group reporting tab strips alone. The index
    // printed counts from 0, so the second tab reads as 1.
    _eventstatus SelChange(iPCIWindow* w) override {
        printf("  the dialog hears: tab %u chosen on control %ld\n", static_cast<iPCITabs*>(w)->GetCurrent(), w->id);
        return PCI_EVT_HANDLED;
    }
};

class Lists : public iPCIListEvent {
public:
    _eventgroup GetEventGroup() override { return KEG_LIST; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_LIST; }
    _eventstatus Change(iPCIWindow* w) override { return Say("focus moved in", w); }
    _eventstatus SelChange(iPCIWindow* w) override { return Say("choice made in", w); }
    _eventstatus DoubleClick(iPCIWindow* w) override { return Say("double click in", w); }
    // The shared end of the three list notices, which differ in their wording alone. It is no part
    // of the event interface; returning the status here lets each notice answer in one line.
    _eventstatus Say(const char* what, iPCIWindow* w) {
        printf("  the dialog hears: %s list %ld\n", what, w->id);
        return PCI_EVT_NOTHANDLED;
    }
};

class Outline : public iPCIOutlineEvent {
public:
    _eventgroup GetEventGroup() override { return KEG_OUTLINE; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_OUTLINE; }
    // The number printed is the entry the toolkit passes, not the control's id, which comes from
    // the window. Expanding is reported; collapsing is answered as handled without a line.
    _eventstatus Expand(iPCIWindow* w, unsigned long item) override {
        printf("  the dialog hears: entry %lu of outline %ld expanded\n", item, w->id);
        return PCI_EVT_HANDLED;
    }
    _eventstatus Collapse(iPCIWindow*, unsigned long) override { return PCI_EVT_HANDLED; }
};

// A failure is printed and the run goes on, so one kind of control that cannot be made does not
// hide the results of the others. The result is then whatever CreateChild left in out, which
// starts as null. The caption travels as an untyped pointer to narrow characters.
iPCIWindow* Make(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long w, long h,
                 const char* caption = nullptr, unsigned long flags = 0) {
    iPCIWindow* out = nullptr;
    _keldstatus s = parent->CreateChild(&out, type, KI_CONTROL, id, x, y, w, h, flags, (void*)caption);
    if (s != KELD_OK) printf("  control %d of type %d: status %d\n", id, type, s);
    return out;
}

// The list is made by the connection and is not destroyed here: each caller hands it straight on
// to a control through SetItems or SetValue. The flags settle the order, so PCIL_ASCENDING must be
// given when the list is created, before the texts go in.
iPCIList* Fill(iKELDConnection* c, std::initializer_list<const char*> texts, unsigned short flags = 0) {
    iPCIList* list = c->CreateList(flags);
    for (const char* t : texts) list->AddItem(t, 0, PCIA_CONVERT);
    return list;
}

// Dispatches what is waiting and returns when the queue is empty. It runs once, near the end,
// before the picture is taken.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

int main() {
    // The program carries the library's resources and stands in for its module.
    fc = &_fc;
    fc->Init(GetModuleHandleA(nullptr));
    // The string manager is tested as the sign that Init succeeded. Nothing below can work without
    // it, so the program stops before connecting.
    if (!fc->StrMgr()) {
        puts("the panel object did not start (is rvsupport.dll beside the program?)");
        return 1;
    }
    Mouse mouse;
    Tabs tabs;
    // The handlers are passed by address, so they must live as long as the connection. They are
    // locals of main, and Disconnect runs before they go out of scope. The first handler comes
    // with the connection, the others are added to it.
    iKELDConnection* c = KELDConnect(1, &mouse, 0);
    if (!c) return 1;
    c->AddEventHandler(&tabs);
    puts("Connected to the toolkit (texts in the platform character set).");

    Lists lists;
    Outline outlineEvents;
    c->AddEventHandler(&lists);
    c->AddEventHandler(&outlineEvents);
    iPCIContainer* panel = nullptr;
    // The call inside the argument list does the work: it fills panel, on which every control
    // below is made. Removing the line as mere output would remove the dialog.
    printf("Panel container: status %d\n", c->CreateContainer(&panel, KW_PANEL, nullptr, 1, 20, 20, 520, 380, 0));
    iPCIWindow* caption = Make(panel, KW_STATICTEXT, 10, 10, 10, 200, 16, "Your name:");
    iPCIWindow* field = Make(panel, KW_EDIT, 11, 10, 30, 200, 20, "Ada");
    iPCIWindow* strip = Make(panel, KW_TABS, 12, 10, 60, 280, 24);
    iPCIWindow* ok = Make(panel, KW_PUSHBUTTON, 13, 430, 340, 80, 24, "OK");
    (void)caption;
    // A group with its own controls, at the place the dialog gives in its own coordinates.
    iPCIGroup* group = static_cast<iPCIGroup*>(Make(panel, KW_GROUP, 20, 10, 95, 200, 90));
    // The place is given from the panel's corner, not the group's: with the group at (10, 95), the
    // point (20, 105) lies 10 to the right of and 10 below the group's corner.
    Make(group, KW_RADIOBUTTON, 22, 20, 105, 150, 20, "Morning");
    Make(group, KW_RADIOBUTTON, 23, 20, 130, 150, 20, "Evening");
    Make(group, KW_CHECKBOX, 24, 20, 155, 150, 20, "Remind me");
    Make(panel, KW_BITMAPBUTTON, 25, 220, 30, 24, 24);
    iPCIListBox* box = static_cast<iPCIListBox*>(Make(panel, KW_LISTBOX, 30, 300, 10, 100, 90));
    // The ascending flag turns the order given into apple, fig, pear, plum. Indexes count from 0
    // in that sorted order, so SetCurrent(1) means "fig" and not "apple", the second text passed
    // in.
    box->SetItems(Fill(c, {"pear", "apple", "fig", "plum"}, PCIL_ASCENDING));
    box->SetCurrent(1);
    iPCIComboBox* combo =
        static_cast<iPCIComboBox*>(Make(panel, KW_COMBOBOX, 31, 410, 10, 100, 120, nullptr, PCIC_POPLIST));
    combo->SetItems(Fill(c, {"red", "green", "blue"}));
    // This list has no sorting flag, so index 2 is the third text as given, "blue".
    combo->SetCurrent(2);
    Make(panel, KW_POPBUTTON, 32, 410, 40, 100, 20, "More...");
    iPCIComboBox* typed =
        static_cast<iPCIComboBox*>(Make(panel, KW_COMBOBOX, 39, 10, 340, 160, 120, nullptr, PCIC_EDITPOPLIST));
    typed->SetItems(Fill(c, {"Rome", "Oslo", "Lima"}));
    typed->SetValue(PCIDT_TEXT, (void*)"Quito");
    // For PCIDT_LONG the pointer argument carries the number itself, not the address of one. For
    // PCIDT_TEXT it points to characters and for PCIDT_LIST to a list, so the type and the
    // argument must always be changed together.
    static_cast<iPCIControl*>(Make(panel, KW_COLORPICKER, 37, 410, 70, 60, 20))->SetValue(PCIDT_LONG, (void*)12);
    iPCIControl* sizes = static_cast<iPCIControl*>(Make(panel, KW_POPPER, 38, 430, 100, 80, 20));
    sizes->SetValue(PCIDT_LIST, Fill(c, {"Small", "Medium", "Large"}));
    // The list is set before the text, so that "Medium" has an entry to match.
    sizes->SetValue(PCIDT_TEXT, (void*)"Medium");
    // A rectangle as a rule between the two halves.
    Make(panel, KW_RECTANGLE, 21, 10, 192, 500, 2)->SetBackColor(0x808080);
    iPCIWindow* grid = Make(panel, KW_GRID, 33, 230, 105, 40, 80);
    static_cast<iPCIControl*>(grid)->SetValue(PCIDT_LIST, Fill(c, {"S", "M", "L", "XL"}));
    Make(panel, KW_PALETTE, 34, 300, 110, 120, 20);
    Make(panel, KW_CUSTOM, 35, 280, 210, 230, 110);
    iPCISample* sample = static_cast<iPCISample*>(Make(panel, KW_SAMPLE, 36, 300, 150, 180, 20));
    sample->SetItems(Fill(c, {"Sample text", "Other"}));
    iPCIOutline* tree = static_cast<iPCIOutline*>(Make(panel, KW_OUTLINE, 40, 10, 200, 240, 120));
    iPCIOutlineList* entries = c->CreateOutlineList(0);
    for (const char* t : {"Documents", "Pictures", "Music"}) entries->AddItem(t, 0, PCIA_CONVERT);
    // Each goes in as the first entry's first child.
    entries->AddItem(0, "Reports", 11, PCIA_CONVERT | PCIA_CHILD);
    // Going in as the first child puts "Letters" ahead of "Reports", added just before it. The
    // children therefore stand in the reverse of the order in which they were added.
    entries->AddItem(0, "Letters", 10, PCIA_CONVERT | PCIA_CHILD);
    tree->SetItems(entries);
    panel->Realize();
    puts("Expanding the outline's first entry:");
    tree->ExpandOutline(0);
    tree->SetCurrentOutline(1);
    char chosen[32];
    // The size works both ways: it goes in as the buffer's capacity and comes back as the size of
    // the text. It is therefore set afresh before each GetText; otherwise the next call would see
    // the last text's size as its capacity.
    int chosenSize = sizeof chosen;
    tree->GetText(chosen, &chosenSize);
    printf("The outline's chosen entry: \"%s\"\n", chosen);
    chosenSize = sizeof chosen;
    box->GetText(chosen, &chosenSize);
    printf("The sorted list box shows its second entry chosen: \"%s\"\n", chosen);
    chosenSize = sizeof chosen;
    combo->GetText(chosen, &chosenSize);
    printf("The combo box's face: \"%s\"\n", chosen);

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
    // The heading is printed first because the handler prints its own line as soon as the notice
    // reaches it.
    t->SetCurrent(1);

    iPCIList* list = c->CreateList(PCIL_ASCENDING);
    for (const char* name : {"pear", "apple", "fig"}) list->AddItem(name, 0, PCIA_CONVERT);
    printf("A sorted list filled with pear, apple, fig reads:");
    list->First();
    // Reads before it advances, so the list must hold at least one entry and First must have been
    // called. Next answers something other than KELD_OK after the last one, which ends the loop.
    // The order read is apple, fig, pear.
    for (;;) {
        // Set again on each pass because GetItemText takes the capacity through it. It is an
        // unsigned short here, whereas GetText takes an int.
        unsigned short n = sizeof text;
        long value = 0;
        list->GetItemText(text, &n);
        list->GetItemValue(&value);
        printf(" %s(%ld)", text, value);
        if (list->Next() != KELD_OK) break;
    }
    puts("");
    // This list was never handed to a control, so it is destroyed by hand, unlike those made by
    // Fill.
    FCDestroyItemList(list);

    HWND window = nullptr;
    panel->GetWindowHandle(&window);
    _FCRect f;
    // The frame is given from the corner of the view around the button. It serves as a place in
    // the window because OK was made on the panel itself, not inside a group.
    ok->GetView()->GetFrame(&f);
    LPARAM at = MAKELPARAM(f.x + 5, f.y + 5);
    puts("Clicking the OK button:");
    // The release is posted before the press is sent. SendMessage returns only when the press has
    // been handled, so a handler that waits for the release must find it already in the queue. In
    // the other order such a handler would wait for a message that main had not yet posted.
    PostMessageA(window, WM_LBUTTONUP, 0, at);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    puts("Moving down the list box with the keys and choosing:");
    // The keys below go to the panel's window, not to the list box, so the focus decides which
    // control receives them.
    box->SetFocus();
    SendMessageA(window, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(window, WM_KEYDOWN, VK_RETURN, 0);

    Pump();
    // The result is ignored: the folder may be there from an earlier run.
    CreateDirectoryA("uikit-pictures", nullptr);
    char full[MAX_PATH];
    GetFullPathNameA("uikit-pictures\\dialog.png", sizeof full, full, nullptr);
    if (testkit::SaveWindowPng(window, "uikit-pictures\\dialog.png")) printf("Picture of the dialog: %s\n", full);
    else puts("(no picture of the dialog)");

    c->Disconnect();
    puts("Disconnected: the panel and its controls are gone.");
    return 0;
}
