// Every control kind a script dialog creates through the control interface:
// the view it gets, where it is placed, its values, lists, groups and deletion.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "buttons.h"
#include "colorview.h"
#include "editpoplist.h"
#include "edit.h"
#include "facet.h"
#include "grid.h"
#include "listbox.h"
#include "palette.h"
#include "pcigroup.h"
#include "pcilist.h"
#include "pcilistbox.h"
#include "pciwrappers.h"
#include "popbutton.h"
#include "poplist.h"
#include "popper.h"
#include "popupview.h"
#include "sample.h"
#include "outline.h"
#include "tabs.h"

namespace {

// Gives each test one panel on an 8-bit connection without an event handler. Tests that want
// events hang a handler on the window itself.
class Wrappers : public ::testing::Test {
protected:
    void SetUp() override {
        connection = KELDConnect(3, nullptr, 0);
        ASSERT_NE(connection, nullptr);
        ASSERT_EQ(connection->CreateContainer(&panel, KW_PANEL, nullptr, 1, 0, 0, 400, 300, 0), KELD_OK);
    }
    void TearDown() override { connection->Disconnect(); }
    // The parent may be the panel or a group. KI_CONTROL is asked for whatever the type, because
    // the type alone decides which wrapper is made. A failed creation is recorded but null is
    // still returned, so callers that go on using the window check it first.
    iPCIWindow* Add(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long w, long h,
                    unsigned long flags = 0, const void* data = nullptr) {
        iPCIWindow* out = nullptr;
        EXPECT_EQ(parent->CreateChild(&out, type, KI_CONTROL, id, x, y, w, h, flags, const_cast<void*>(data)),
                  KELD_OK)
            << type;
        return out;
    }
    // Each entry gets value 0, and PCIA_CONVERT because the texts are 8-bit. The list belongs to
    // no control until one takes it through SetItems or SetValue.
    iPCIList* List(std::initializer_list<const char*> texts, unsigned short flags = 0) {
        iPCIList* l = connection->CreateList(flags);
        for (const char* t : texts) l->AddItem(t, 0, PCIA_CONVERT);
        return l;
    }
    std::string Text(iPCIWindow* w) {
        char buf[64];
        int size = sizeof buf;
        EXPECT_EQ(w->GetText(buf, &size), KELD_OK);
        return buf;
    }

    iKELDConnection* connection = nullptr;
    iPCIContainer* panel = nullptr;
};

TEST_F(Wrappers, EachKindMakesItsViewInTheContainer) {
    // typeid demands exactly that class, so a view of a derived class would fail there, while
    // dynamic_cast lets derived ones pass.
    struct Case {
        _eWindowType type;
        _eInterface kind;
        bool (*isView)(FCView*);
    } cases[] = {
        {KW_LISTBOX, KI_LISTBOX, [](FCView* v) { return typeid(*v) == typeid(FCListBox); }},
        {KW_RECTANGLE, KI_RECTANGLE, [](FCView* v) { return dynamic_cast<FCStatic*>(v) != nullptr; }},
        {KW_GROUP, KI_GROUP, [](FCView* v) { return dynamic_cast<FCGroup*>(v) != nullptr; }},
        {KW_POPBUTTON, KI_POPBUTTON, [](FCView* v) { return dynamic_cast<FCPopButton*>(v) != nullptr; }},
        {KW_GRID, KI_GRID, [](FCView* v) { return typeid(*v) == typeid(FCGrid); }},
        {KW_PALETTE, KI_PALETTE, [](FCView* v) { return dynamic_cast<FCPalette*>(v) != nullptr; }},
        {KW_CUSTOM, KI_CUSTOM, [](FCView* v) { return dynamic_cast<FCCustomCtrl*>(v) != nullptr; }},
        {KW_SAMPLE, KI_SAMPLE, [](FCView* v) { return dynamic_cast<FCSample*>(v) != nullptr; }},
        {KW_COLORPICKER, KI_COLORPICKER, [](FCView* v) { return dynamic_cast<FCColorPicker*>(v) != nullptr; }},
    };
    int id = 1;
    for (const Case& k : cases) {
        iPCIWindow* w = Add(panel, k.type, id, 10, 10, 60, 40);
        ASSERT_NE(w, nullptr) << k.type;
        ASSERT_NE(w->GetView(), nullptr);
        EXPECT_TRUE(k.isView(w->GetView())) << k.type;
        // The link must hold in both directions: wrapper to view and view back to wrapper.
        EXPECT_EQ(w->GetView()->PCI(), w);
        EXPECT_EQ(w->GetWindowType(), k.type);
        EXPECT_EQ(w->GetInterfaceType(), k.kind);
        // A wrapper answers to its own kind and to the three general ones above it. It denies
        // being a button, and that includes the pop button.
        for (_eInterface i : {k.kind, KI_CONTROL, KI_WINDOW, KI_ROOT}) EXPECT_TRUE(w->IsInterfaceType(i)) << k.type;
        EXPECT_FALSE(w->IsInterfaceType(KI_BUTTON));
        // In the container's root view (a list by its scroll frame) and its ring.
        EXPECT_EQ(PCIPlacedView(w)->Superview(), panel->GetView()) << k.type;
        long left = -1;
        // Read through the wrapper, so for the list box this is the place of the scroll frame
        // around it, not that of the view inside.
        w->GetLeft(&left);
        EXPECT_EQ(left, 10);
        EXPECT_EQ(w->GetParent(), panel);
        id++;
    }
    // Every control joins the container's ring.
    FCControl* first = static_cast<FCControl*>(panel->firstWindow->GetView());
    // Nine kinds were added, so the walk must count nine before it is back at the first. The bound
    // of 20 ends it if the ring is broken.
    int inRing = 0;
    FCControl* c = first;
    do {
        inRing++;
        c = c->GetNextControl();
    } while (c != first && inRing < 20);
    EXPECT_EQ(inRing, 9);
}

TEST_F(Wrappers, ListBoxShowsTheCallersListAndReadsItBack) {
    iPCIListBox* lb = static_cast<iPCIListBox*>(Add(panel, KW_LISTBOX, 7, 20, 30, 120, 100));
    // The height asked for is rounded down to whole rows: 4 of the 100 are border, the other 96
    // are divided by the row height. With rows of 13 that is 7 rows, 91 and 4, so 95.
    long height = 0;
    lb->GetHeight(&height);
    long row = fc->CharHeight();
    EXPECT_EQ(height, (96 / row) * row + 4) << "whole rows plus the border";
    EXPECT_EQ(lb->SetItems(nullptr), KELD_NOTEXT);
    iPCIList* list = List({"red", "green", "blue"});
    ASSERT_EQ(lb->SetItems(list), KELD_OK);
    EXPECT_EQ(lb->GetItems(), list);
    // GetValue writes the caller's own list pointer, not a copy of the list.
    PCIList* got = nullptr;
    lb->GetValue(PCIDT_LIST, &got);
    EXPECT_EQ(got, list);
    FCListBox* view = static_cast<FCListBox*>(lb->GetView());
    EXPECT_TRUE(view->GridFlags() & FCGF_SHOWSELECT);
    EXPECT_FALSE(view->GridFlags() & FCGF_CHECKITEMS);
    // The view's own frame is the content that scrolls. It grows with the entries, three rows
    // here, while the height of the control stays that of the scroll frame.
    _FCRect own;
    view->GetFrame(&own);
    EXPECT_EQ(static_cast<FCTextItem*>(list->first)->GetItemWidth(), own.width) << "entries take the list's width";
    EXPECT_EQ(own.height, 3 * static_cast<FCTextItem*>(list->first)->GetItemHeight()) << "a row per entry";

    // Value, text and current entry are three ways to read one choice, so after SetCurrent(1) they
    // must all speak of "green".
    EXPECT_EQ(lb->SetCurrent(1), KELD_OK);
    long value = -1;
    lb->GetValue(PCIDT_LONG, &value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Text(lb), "green");
    unsigned short at = 99;
    lb->GetCurrent(&at);
    EXPECT_EQ(at, 1);
    // Three entries have indexes 0 to 2.
    EXPECT_EQ(lb->SetCurrent(4), KELD_NOELEMENT);
    // A text chooses the first-named way round: it is looked up among the entries, and "blue"
    // turns into index 2.
    EXPECT_EQ(lb->SetValue(PCIDT_TEXT, (void*)"blue"), KELD_OK);
    lb->GetValue(PCIDT_LONG, &value);
    EXPECT_EQ(value, 2);
    // For PCIDT_TEXT the value is a pointer to the wide text the toolkit holds, even on this 8-bit
    // connection. GetText is the call that converts into a caller's buffer.
    WCHAR* internal = nullptr;
    lb->GetValue(PCIDT_TEXT, &internal);
    EXPECT_EQ(std::wstring(internal), L"blue");
    // A text no entry has clears the choice instead of keeping the old one: the value becomes -1.
    // An unsigned short index cannot express that, so GetCurrent leaves its variable as it was.
    lb->SetValue(PCIDT_TEXT, (void*)"none");
    lb->GetValue(PCIDT_LONG, &value);
    EXPECT_EQ(value, -1);
    at = 99;
    lb->GetCurrent(&at);
    EXPECT_EQ(at, 99) << "no entry has the value: left unwritten";
    EXPECT_EQ(lb->SetValue((_PCIDT)5, nullptr), KELD_BADTYPE);

    // A list that a control owns goes to no second one.
    iPCIListBox* other = static_cast<iPCIListBox*>(Add(panel, KW_LISTBOX, 8, 200, 30, 120, 100));
    // Two owners would both answer for the same list. The refusal must leave the second list box
    // without any list.
    EXPECT_EQ(other->SetItems(list), KELD_BADTYPE);
    EXPECT_EQ(other->GetItems(), nullptr);
    EXPECT_EQ(lb->SetItems(list), KELD_OK) << "its own owner may give it again";

    // A multi-select list makes the list box a check list.
    lb->SetItems(List({"a", "b"}, PCIL_MULTI));
    // The two flags exclude each other: check marks take the place of the selected row, on the
    // same view that showed a selection before.
    EXPECT_TRUE(view->GridFlags() & FCGF_CHECKITEMS);
    EXPECT_FALSE(view->GridFlags() & FCGF_SHOWSELECT);
}

TEST_F(Wrappers, ListBoxGeometryIsItsScrollFrames) {
    iPCIWindow* lb = Add(panel, KW_LISTBOX, 1, 20, 30, 120, 100, KELD_HIDDEN);
    // The view that is placed in the container is the scroll frame, so visibility and position are
    // checked there and not on GetView().
    FCView* frame = PCIPlacedView(lb);
    char visible = 9;
    lb->GetVisible(&visible);
    EXPECT_EQ(visible, 0);
    EXPECT_FALSE(frame->IsVisible());
    // Unlike a push button, which keeps its visibility when its geometry is set, a hidden list box
    // comes back into view here. Callers that want it hidden must hide it after placing it.
    lb->SetLeft(50);  // a setter shows the frame again
    EXPECT_TRUE(frame->IsVisible());
    _FCRect r;
    frame->GetFrame(&r);
    EXPECT_EQ(r.x, 50);
    // The width reads back as the 150 given. No height is checked, since list boxes may round
    // theirs to whole rows.
    lb->Move(5, 6, 150, 80);
    frame->GetFrame(&r);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 6);
    EXPECT_EQ(r.width, 150);
    long w = 0;
    lb->GetWidth(&w);
    EXPECT_EQ(w, 150);
}

TEST_F(Wrappers, GroupHoldsItsChildrenWhereTheCallerPutsThem) {
    iPCIGroup* group = static_cast<iPCIGroup*>(Add(panel, KW_GROUP, 50, 100, 80, 200, 150));
    // The place is given in the container's coordinates even though the parent is the group.
    iPCIWindow* inside = Add(group, KW_CHECKBOX, 51, 110, 95, 80, 20, 0, "inside");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->GetParent(), group);
    EXPECT_EQ(inside->GetView()->Superview(), group->GetView());
    // Carries the child's corner back to the panel. Had 110, 95 been taken relative to the group
    // at 100, 80, it would come out near 210, 175.
    _FCPoint p = {0, 0};
    inside->GetView()->ConvertToView(&p, panel->GetView());
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 95);
    EXPECT_EQ(group->firstWindow, inside) << "the group's own ring";
    // GetParent names the group, but GetContainer climbs past it to the panel.
    iPCIContainer* box = nullptr;
    EXPECT_EQ(inside->GetContainer(&box), KELD_OK);
    EXPECT_EQ(box, panel);

    iPCIWindow* found = nullptr;
    EXPECT_EQ(group->GetControlInterface(51, &found), KELD_OK);
    EXPECT_EQ(found, inside);
    // A failed lookup also sets the result to null, so the window found before cannot be mistaken
    // for an answer.
    EXPECT_EQ(group->GetControlInterface(99, &found), KELD_NOELEMENT);
    EXPECT_EQ(found, nullptr);

    // A control of the container moved in stays where it is on screen.
    iPCIWindow* outside = Add(panel, KW_PUSHBUTTON, 52, 150, 120, 60, 20, 0, "moved");
    // Moves the view from the panel's root view into the group and converts its frame on the way,
    // so the corner is still at 150, 120 as seen from the panel.
    EXPECT_EQ(group->AddControl(outside), KELD_OK);
    EXPECT_EQ(outside->GetView()->Superview(), group->GetView());
    p = {0, 0};
    outside->GetView()->ConvertToView(&p, panel->GetView());
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 120);
    // Removing only takes the control out: its wrapper comes back alive, with a view that hangs in
    // no other view. The second call finds nothing under that id.
    EXPECT_EQ(group->RemoveControl(52, &found), KELD_OK);
    EXPECT_EQ(found, outside);
    EXPECT_EQ(outside->GetView()->Superview(), nullptr);
    EXPECT_EQ(group->RemoveControl(52, &found), KELD_NOELEMENT);
    // Neither the group nor what holds it can go inside it.
    EXPECT_EQ(group->AddControl(group), KELD_BADTYPE);
    // The panel already holds the group, so taking it in would close the view tree into a loop.
    EXPECT_EQ(group->AddControl(panel), KELD_BADTYPE);
    // The refusals come before anything is moved: the group still hangs where it was.
    EXPECT_EQ(group->GetView()->Superview(), panel->GetView());
}

TEST_F(Wrappers, AViewGoneWithItsGroupIsNotFreedAgain) {
    // Created before the group on purpose, so that the group is the newer child and its deletion
    // reaches this control's view while the wrapper still exists.
    iPCIWindow* moved = Add(panel, KW_PUSHBUTTON, 1, 150, 120, 60, 20, 0, "moved");
    iPCIGroup* group = static_cast<iPCIGroup*>(Add(panel, KW_GROUP, 2, 100, 80, 200, 150));
    ASSERT_EQ(group->AddControl(moved), KELD_OK);
    // The group goes first (it is the newer child): its view takes the moved one.
    iPCIWindow::DeleteWindow(group);
    // The wrapper has to learn that its view is gone. With the old pointer it would free the view
    // again when the panel is taken down.
    EXPECT_EQ(moved->GetView(), nullptr);
    char on = 9;
    // A wrapper without a view still answers with KELD_OK and reports itself as not visible, so a
    // script holding it can go on asking.
    EXPECT_EQ(moved->GetVisible(&on), KELD_OK);
    EXPECT_EQ(on, 0);
}

TEST_F(Wrappers, GridsPalettesAndSamplesTakeValues) {
    iPCIWindow* grid = Add(panel, KW_GRID, 1, 10, 10, 100, 40);
    // Here the list goes in through SetValue. A grid has no SetItems of its own in this use, so
    // PCIDT_LIST is the way to give it its cells.
    iPCIList* list = List({"one", "two", "three"});
    EXPECT_EQ(static_cast<iPCIControl*>(grid)->SetValue(PCIDT_LIST, list), KELD_OK);
    PCIList* got = nullptr;
    static_cast<iPCIControl*>(grid)->GetValue(PCIDT_LIST, &got);
    EXPECT_EQ(got, list);
    // With PCIDT_LONG the number itself is passed in the pointer, not the address of one. GetValue
    // does take an address.
    static_cast<iPCIControl*>(grid)->SetValue(PCIDT_LONG, (void*)2);
    long v = 0;
    static_cast<iPCIControl*>(grid)->GetValue(PCIDT_LONG, &v);
    EXPECT_EQ(v, 2);
    // Unlike a list box, a grid does not look its cells up by text.
    EXPECT_EQ(static_cast<iPCIControl*>(grid)->SetValue(PCIDT_TEXT, (void*)"x"), KELD_BADTYPE);

    iPCIWindow* palette = Add(panel, KW_PALETTE, 2, 10, 60, 100, 40);
    // A number is accepted without a list having been given.
    static_cast<iPCIControl*>(palette)->SetValue(PCIDT_LONG, (void*)3);
    static_cast<iPCIControl*>(palette)->GetValue(PCIDT_LONG, &v);
    EXPECT_EQ(v, 3);

    iPCISample* sample = static_cast<iPCISample*>(Add(panel, KW_SAMPLE, 3, 10, 110, 100, 20));
    // Null is refused with the same status as in a list box, before any list is shown.
    EXPECT_EQ(sample->SetItems(nullptr), KELD_NOTEXT);
    iPCIList* shown = List({"Aa", "Bb"});
    EXPECT_EQ(sample->SetItems(shown), KELD_OK);
    EXPECT_EQ(static_cast<FCSample*>(sample->GetView())->Items(), shown);
    // The choice must reach the view's own value, which is read directly here and not through the
    // wrapper.
    sample->SetValue(PCIDT_LONG, (void*)1);
    EXPECT_EQ(static_cast<FCControl*>(sample->GetView())->GetValue(), 1);
}

TEST_F(Wrappers, PoppersShowTheirCellsAndHoldTheChoice) {
    // A popper's face is a button, yet its interface answers only as a popper and a control.
    iPCIWindow* w = Add(panel, KW_POPPER, 1, 10, 10, 80, 20);
    ASSERT_NE(dynamic_cast<FCPopper*>(w->GetView()), nullptr) << "a popper gets the toolkit's popper";
    EXPECT_EQ(panel->firstWindow, w) << "and its place in the focus ring";
    EXPECT_EQ(w->GetInterfaceType(), KI_POPPER);
    EXPECT_FALSE(w->IsInterfaceType(KI_BUTTON));
    iPCIControl* popper = static_cast<iPCIControl*>(w);
    iPCIList* cells = List({"small", "large"});
    // Set as a value, like a grid's cells, but a popper also takes a text: "large" is the second
    // cell, so the number read back is 1.
    EXPECT_EQ(popper->SetValue(PCIDT_LIST, cells), KELD_OK);
    PCIList* got = nullptr;
    popper->GetValue(PCIDT_LIST, &got);
    EXPECT_EQ(got, cells);
    popper->SetValue(PCIDT_TEXT, (void*)"large");
    long v = -1;
    popper->GetValue(PCIDT_LONG, &v);
    EXPECT_EQ(v, 1);
    WCHAR* text = nullptr;
    popper->GetValue(PCIDT_TEXT, &text);
    EXPECT_EQ(std::wstring(text), L"large");
}

TEST_F(Wrappers, ColourPickersHoldTheChosenColour) {
    iPCIWindow* w = Add(panel, KW_COLORPICKER, 1, 10, 10, 60, 20);
    iPCIControl* picker = static_cast<iPCIControl*>(w);
    EXPECT_FALSE(w->IsInterfaceType(KI_BUTTON)) << "answers as a control, not as its base";
    // The number is kept as it was given and is the same whether read through the wrapper or from
    // the view. A colour's name is not understood.
    EXPECT_EQ(picker->SetValue(PCIDT_LONG, (void*)12), KELD_OK);
    long v = 0;
    picker->GetValue(PCIDT_LONG, &v);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(static_cast<FCControl*>(w->GetView())->GetValue(), 12);
    EXPECT_EQ(picker->SetValue(PCIDT_TEXT, (void*)"red"), KELD_BADTYPE);
}

TEST_F(Wrappers, PopButtonsShowTheirCaptionAndCustomControlsTheirWindow) {
    iPCIWindow* pop = Add(panel, KW_POPBUTTON, 1, 10, 10, 80, 20, 0, "More");
    // The 8-bit creation data must have been converted by the time the view holds it.
    EXPECT_EQ(std::wstring(static_cast<FCButton*>(pop->GetView())->GetText()), L"More");
    iPCIWindow* custom = Add(panel, KW_CUSTOM, 2, 10, 40, 80, 60);
    // The custom control's native window is made with the panel's. Its handle is also the
    // control's value, which is how a caller gets at the window to fill.
    ASSERT_EQ(panel->Realize(), KELD_OK);
    HWND own = nullptr;
    custom->GetWindowHandle(&own);
    EXPECT_TRUE(IsWindow(own));
    EXPECT_EQ(static_cast<FCControl*>(custom->GetView())->GetValue(), (long)(INT_PTR)own);
}

}  // namespace

namespace {

// These views are made directly, with no container and no CreateChild, as on a page that draws its
// own controls. Their wrappers come into being only when CreatePCI is called.
TEST(ViewWrappers, ControlsOfAPageMakeTheirWrapperOnRequest) {
    iKELDConnection* host = KELDConnect(9, nullptr, 0);
    // Must come before the first text is set. Without a container the wrappers have no connection
    // of their own to convert with.
    host->SetContext();  // a page's wrapper converts with the current record
    _FCRect r = {0, 0, 80, 20};
    _FCSize cell = {76, 12};
    // The wrapper's kind must follow from the class of the view alone, and several button classes
    // share KI_BUTTON and differ only in their window type.
    struct Case {
        FCView* view;
        _eInterface kind;
        _eWindowType type;
    } cases[] = {
        {new FCPushButton(&r), KI_BUTTON, KW_PUSHBUTTON},
        {new FCCheckButton(&r), KI_BUTTON, KW_CHECKBOX},
        {new FCText(&r), KI_BUTTON, KW_STATICTEXT},
        {new FCEditText(&r, 3), KI_EDIT, KW_EDIT},
        {new FCTabs(&r, 4), KI_TABS, KW_TABS},
        {new FCListBox(1, 1, &r, &cell, nullptr, 0), KI_LISTBOX, KW_LISTBOX},
        {new FCOutline(&r, &cell, nullptr), KI_OUTLINE, KW_OUTLINE},
        {new FCPopList(&r, 16, 5), KI_COMBOBOX, KW_COMBOBOX},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(k.view->CreatePCI(), 1) << k.kind;
        iPCIWindow* w = k.view->PCI();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetInterfaceType(), k.kind);
        EXPECT_EQ(w->GetWindowType(), k.type);
        EXPECT_EQ(w->GetView(), k.view);
        // Marks the wrapper as the view's property. In a container it is the other way round, and
        // the view goes with its wrapper.
        EXPECT_TRUE(k.view->Flag(FCVF_OWNSPCI));
        // Asking again succeeds too, but must hand out the wrapper already made, or pointers held
        // by a script would go stale.
        EXPECT_EQ(k.view->CreatePCI(), 1);
        EXPECT_EQ(k.view->PCI(), w) << "made once";
        // Starts as a pointer that is not null, so that the null written along with
        // KELD_NOCONTAINER can be seen.
        iPCIContainer* box = reinterpret_cast<iPCIContainer*>(1);
        EXPECT_EQ(w->GetContainer(&box), KELD_NOCONTAINER);
        EXPECT_EQ(box, nullptr);
    }
    iPCIButton* button = static_cast<iPCIButton*>(cases[0].view->PCI());
    EXPECT_EQ(button->SetText("Page"), KELD_OK);
    char buf[8];
    int size = sizeof buf;
    button->GetText(buf, &size);
    EXPECT_STREQ(buf, "Page");
    // The other views keep the base answer.
    FCStatic plain(&r);
    // A view class without a wrapper of its own answers 0 and stays without one, so callers must
    // be ready for a null PCI().
    EXPECT_EQ(plain.CreatePCI(), 0);
    EXPECT_EQ(plain.PCI(), nullptr);
    for (const Case& k : cases) {
        // A list box sits inside its scroll list and is freed through it. The other views are
        // freed directly. All of them go before the connection is closed.
        if (FCListBox* lb = dynamic_cast<FCListBox*>(k.view)) delete lb->ScrollList();
        else delete k.view;  // the wrapper goes with its view
    }
    host->Disconnect();
}

}  // namespace

#include "pcicombobox.h"
#include "poplist.h"

namespace {

// Records list and key events of the windows it hangs on.
class ListLog : public iPCIListEvent {
public:
    _eventgroup GetEventGroup() override { return KEG_LIST; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_LIST; }
    _eventstatus Change(iPCIWindow* w) override { return Note("change", w); }
    _eventstatus SelChange(iPCIWindow* w) override { return Note("select", w); }
    _eventstatus DoubleClick(iPCIWindow* w) override { return Note("double", w); }
    // Notes the event's name with the window's id, as in "change 4". The number is the id, never
    // an entry's index. Answering not handled leaves the toolkit to carry on with the event.
    _eventstatus Note(const char* what, iPCIWindow* w) {
        seen.push_back(std::string(what) + " " + std::to_string(w->id));
        return PCI_EVT_NOTHANDLED;
    }
    std::vector<std::string> seen;
};

TEST_F(Wrappers, ComboBoxesNeedTheirKindOfPopList) {
    iPCIWindow* w = reinterpret_cast<iPCIWindow*>(1);
    w = reinterpret_cast<iPCIWindow*>(1);
    // The flags are 0 and so name no kind of pop list. The creation is refused, and the out
    // pointer, set to 1 beforehand, is cleared.
    EXPECT_EQ(panel->CreateChild(&w, KW_COMBOBOX, KI_COMBOBOX, 1, 10, 10, 100, 20, 0, nullptr), KELD_BADTYPE);
    EXPECT_EQ(w, nullptr) << "no view, no place in the focus ring";
    iPCIComboBox* combo = static_cast<iPCIComboBox*>(Add(panel, KW_COMBOBOX, 2, 10, 10, 100, 80, PCIC_POPLIST));
    ASSERT_NE(combo, nullptr);
    EXPECT_NE(dynamic_cast<FCPopList*>(combo->GetView()), nullptr);
    EXPECT_EQ(combo->GetInterfaceType(), KI_COMBOBOX);
    EXPECT_TRUE(combo->IsInterfaceType(KI_CONTROL));
    EXPECT_FALSE(combo->IsInterfaceType(KI_BUTTON)) << "answers as a control, not as its base";
    // The 80 asked for does not come back as the height: the control in the panel is only the
    // closed face, one line of text and 4 for its border.
    long h = 0;
    combo->GetHeight(&h);
    EXPECT_EQ(h, fc->CharHeight() + 4) << "the face";

    EXPECT_EQ(combo->SetItems(nullptr), KELD_NOTEXT);
    iPCIList* list = List({"red", "green", "blue"});
    ASSERT_EQ(combo->SetItems(list), KELD_OK);
    EXPECT_EQ(combo->GetItems(), list);
    EXPECT_EQ(combo->SetCurrent(1), KELD_OK);
    long v = -1;
    combo->GetValue(PCIDT_LONG, &v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(Text(combo), "green") << "the face shows the chosen entry";
    unsigned short at = 99;
    combo->GetCurrent(&at);
    EXPECT_EQ(at, 1);
    // With three entries, index 3 is just past the end.
    EXPECT_EQ(combo->SetCurrent(3), KELD_NOELEMENT);
    combo->SetValue(PCIDT_TEXT, (void*)"blue");
    combo->GetValue(PCIDT_LONG, &v);
    EXPECT_EQ(v, 2);
    // As with a list box, this is a pointer to the wide text held by the toolkit.
    WCHAR* internal = nullptr;
    combo->GetValue(PCIDT_TEXT, &internal);
    EXPECT_EQ(std::wstring(internal), L"blue");
    // Grids and poppers take their list this way, but a combo box takes it only through SetItems.
    EXPECT_EQ(combo->SetValue(PCIDT_LIST, list), KELD_BADTYPE);
    // Moves in its content list are reported as the combo box's.
    ListLog log;
    combo->AddEventHandler(&log);
    // The key goes to the list inside the pop list, which has no wrapper the caller knows. The
    // event must therefore name the combo box: the 2 in "change 2" is its id.
    static_cast<FCPopList*>(combo->GetView())->GetPopList()->ExtKeyDown(FCK_UP, 0);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"change 2"}));
    // The log is a local and ends with this test, while the combo box lives on until TearDown.
    combo->RemoveEventHandler(&log);
    combo->SetReadOnly(1);
    // Setting the combo box read-only must reach the inner list as well, since that is where keys
    // change the choice.
    EXPECT_TRUE(static_cast<FCPopList*>(combo->GetView())->GetPopList()->IsReadOnly());
}

TEST_F(Wrappers, AnEditableComboBoxTakesTextsNoEntryHas) {
    iPCIComboBox* combo =
        static_cast<iPCIComboBox*>(Add(panel, KW_COMBOBOX, 3, 10, 10, 120, 80, PCIC_EDITPOPLIST));
    ASSERT_NE(combo, nullptr);
    // PCIC_EDITPOPLIST must bring the pop list with a text field, not the plain one.
    FCEditPopList* view = dynamic_cast<FCEditPopList*>(combo->GetView());
    ASSERT_NE(view, nullptr);
    long h = 0;
    combo->GetHeight(&h);
    // One more than the plain combo box's face.
    EXPECT_EQ(h, fc->CharHeight() + 5);
    combo->SetItems(List({"red", "green"}));
    EXPECT_EQ(combo->SetCurrent(1), KELD_OK);
    long v = -1;
    combo->GetValue(PCIDT_LONG, &v);
    EXPECT_EQ(v, 1);
    WCHAR* text = nullptr;
    combo->SetValue(PCIDT_TEXT, (void*)"mauve");  // a text no entry has
    // A plain list box would lose its choice here. The editable kind keeps the text itself, and
    // GetValue gives it back.
    combo->GetValue(PCIDT_TEXT, &text);
    EXPECT_EQ(std::wstring(text ? text : L""), L"mauve");
}

TEST_F(Wrappers, AComboBoxInADialogClosesAfterItsChoice) {
    iPCIComboBox* combo = static_cast<iPCIComboBox*>(Add(panel, KW_COMBOBOX, 2, 10, 10, 100, 80, PCIC_POPLIST));
    combo->SetItems(List({"red", "green"}));
    // The popup can open only from a panel that has its native window.
    ASSERT_EQ(panel->Realize(), KELD_OK);
    FCPopList* pop = static_cast<FCPopList*>(combo->GetView());
    pop->Pop();
    ASSERT_TRUE(pop->IsPopped());
    ASSERT_NE(pop->GetPopup(), nullptr);
    // The popup must still be there right after the call, because in real use the message that
    // made the choice is still running inside it.
    pop->Unpop(0);  // as after a choice: once the current message is handled
    EXPECT_TRUE(pop->GetPopup()->IsRealized());
    // Empties the thread's message queue. The close was posted and happens in this loop, with no
    // other help from the test.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_FALSE(pop->GetPopup()->IsRealized()) << "the dialog's window ran the deferred close";
}

TEST_F(Wrappers, KeysInAListBoxRaiseItsListEvents) {
    iPCIListBox* lb = static_cast<iPCIListBox*>(Add(panel, KW_LISTBOX, 4, 10, 10, 120, 100));
    lb->SetItems(List({"one", "two", "three"}));
    ListLog log;
    lb->AddEventHandler(&log);
    ASSERT_EQ(panel->Realize(), KELD_OK);
    HWND window = nullptr;
    panel->GetWindowHandle(&window);
    // The keys below go to the panel's window, and the focus decides which control gets them.
    // Without this call the list box would not see them.
    lb->SetFocus();
    SendMessageA(window, WM_KEYDOWN, VK_DOWN, 0);    // the focus cell moves
    SendMessageA(window, WM_KEYDOWN, VK_RETURN, 0);  // and is chosen
    // Moving and choosing are separate events. SendMessage returns after the key is handled, so
    // both are already noted. The 4 is the list box's id, and the chosen entry's index is 1.
    EXPECT_EQ(log.seen, (std::vector<std::string>{"change 4", "select 4"}));
    long v = -1;
    lb->GetValue(PCIDT_LONG, &v);
    EXPECT_EQ(v, 1);
    // A grid that is not a list reports no list events.
    iPCIWindow* grid = Add(panel, KW_GRID, 5, 10, 150, 100, 20);
    static_cast<iPCIControl*>(grid)->SetValue(PCIDT_LIST, List({"x", "y"}));
    grid->AddEventHandler(&log);
    // The grid carries the same log and gets a key that moves between cells, so only its not being
    // a list box keeps the count at 2.
    static_cast<FCControl*>(grid->GetView())->ExtKeyDown(FCK_RIGHT, 0);
    EXPECT_EQ(log.seen.size(), 2u);
    // Both windows outlive the local log, so it is taken off each of them.
    lb->RemoveEventHandler(&log);
    grid->RemoveEventHandler(&log);
}

TEST_F(Wrappers, DoubleClickingAListBoxRaisesItsDoubleClick) {
    iPCIListBox* lb = static_cast<iPCIListBox*>(Add(panel, KW_LISTBOX, 6, 10, 10, 120, 100));
    lb->SetItems(List({"one", "two"}));
    ListLog log;
    lb->AddEventHandler(&log);
    ASSERT_EQ(panel->Realize(), KELD_OK);
    FCView* view = lb->GetView();
    // A point inside the first row, in the view's coordinates. The message carries window
    // coordinates, so it is converted first, or the click would land 10 pixels off.
    _FCPoint p = {5, 5};
    view->ConvertToWindow(&p);
    SendMessageA(view->Window()->WindowHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    // The message is sent alone, without the button-down that comes before it in real use, so no
    // selection event is expected beside it.
    EXPECT_EQ(log.seen, (std::vector<std::string>{"double 6"}));
    lb->RemoveEventHandler(&log);
}

}  // namespace
