// Outline lists and the outline control as a script dialog uses them: filled at
// every depth, walked visibly and fully, expanded, read and emptied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facet.h"
#include "outline.h"
#include "pcioutline.h"
#include "pcioutlinelist.h"

namespace {

// a (0) holding a1 (10) and a2 (11), then b (1) and c (2); a collapsed.
class OutlineLists : public ::testing::Test {
protected:
    // Builds the tree top level first, then the children of "a". Because positions in AddItem
    // count visible entries, the steps depend on which entries are expanded at that moment.
    void SetUp() override {
        connection = KELDConnect(4, nullptr, 0);
        ASSERT_NE(connection, nullptr);
        list = connection->CreateOutlineList(0);
        ASSERT_NE(list, nullptr);
        for (const char* t : {"a", "b", "c"}) ASSERT_EQ(list->AddItem(t, 0, PCIA_CONVERT), KELD_OK);
        ASSERT_EQ(list->AddItem(0, "a1", 10, PCIA_CONVERT | PCIA_CHILD), KELD_OK);
        // Expanded, the visible order is a, a1, b, c, so position 1 below means a1 and a2 lands
        // beside it. With "a" collapsed, position 1 would be "b".
        list->ExpandItem(0);
        ASSERT_EQ(list->AddItem(1, "a2", 11, PCIA_CONVERT), KELD_OK);  // after a1
        list->CollapseItem(0);
    }
    void TearDown() override {
        FCDestroyItemList(list);
        connection->Disconnect();
    }
    // At gives null past the end of the chosen walk, which ends the loop. The cursor is not moved,
    // so the current entry can still be checked afterwards.
    std::vector<std::string> Walk(bool all) {
        std::vector<std::string> out;
        for (unsigned long i = 0; OutlineItem* e = list->At(i, all); i++) out.push_back(Narrow(e->GetText()));
        return out;
    }
    // Keeps the low byte of each character, enough for the plain letters used here; a null text
    // gives an empty string.
    static std::string Narrow(const WCHAR* w) {
        std::string s;
        while (w && *w) s += (char)*w++;
        return s;
    }
    std::string CurrentText() {
        char buf[16];
        unsigned short size = sizeof buf;
        EXPECT_EQ(list->GetOutlineText(buf, &size), KELD_OK);
        return buf;
    }

    iKELDConnection* connection = nullptr;
    iPCIOutlineList* list = nullptr;
};

TEST_F(OutlineLists, EntriesAreCountedInBothWalks) {
    EXPECT_EQ(list->outlineCount, 5u);
    EXPECT_EQ(Walk(false), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Walk(true), (std::vector<std::string>{"a", "a1", "a2", "b", "c"}));
    long v = -1;
    // This is a2, although "a" is collapsed: the current entry may be one that is not visible.
    list->GetOutlineValue(&v);
    EXPECT_EQ(v, 11) << "the newest entry is current";
    // The limit is the count of the whole tree, 5, and not the 3 visible entries. So 6 is refused,
    // while 5 passes below.
    EXPECT_EQ(list->AddItem(6, "x", 0, PCIA_CONVERT), KELD_NOELEMENT);
    EXPECT_EQ(list->AddItem(nullptr, 0, 0), KELD_NOTEXT);
    EXPECT_EQ(list->AddItem(5, "d", 0, PCIA_CONVERT), KELD_OK);  // nothing there: the end of the top level
    list->GetOutlineValue(&v);
    EXPECT_EQ(v, 5) << "the outline count before it";
    EXPECT_EQ(Walk(false).back(), "d");
}

TEST_F(OutlineLists, CursorWalksTheFullTree) {
    unsigned short at = 99;
    // Positions go in by the visible walk but come out by the full one: "b" is 1 among a, b, c and
    // 3 among a, a1, a2, b, c. The result of GetCurrentOutline can therefore not be passed back
    // here while something is collapsed.
    EXPECT_EQ(list->SetCurrentOutline(1), KELD_OK);  // visible position 1: b
    EXPECT_EQ(CurrentText(), "b");
    EXPECT_EQ(list->GetCurrentOutline(&at), KELD_OK);
    EXPECT_EQ(at, 3) << "reported in the full walk";
    // Stepping goes through collapsed children too: the entry before "b" is a2, not "a".
    EXPECT_EQ(list->PrevOutline(), KELD_OK);
    EXPECT_EQ(CurrentText(), "a2");
    list->FirstOutline();
    EXPECT_EQ(list->NextOutline(), KELD_OK);
    EXPECT_EQ(CurrentText(), "a1");
    list->LastOutline();
    EXPECT_EQ(list->NextOutline(), KELD_NOCURRENT);
    EXPECT_EQ(CurrentText(), "c");
    EXPECT_EQ(list->SetCurrentOutline(6), KELD_NOELEMENT);
    // Positions 3 to 5 lie within the count but past the three visible entries. They are accepted
    // and clear the cursor, unlike 6 above.
    EXPECT_EQ(list->SetCurrentOutline(3), KELD_OK);  // past the visible walk: none
    EXPECT_EQ(list->GetCurrentOutline(&at), KELD_NOCURRENT);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(list->NextOutline(), KELD_NOCURRENT);
}

TEST_F(OutlineLists, RemovingTakesTheChildrenAlongAndChecksThePosition) {
    // RemoveItem refuses the count itself, where AddItem would append.
    EXPECT_EQ(list->RemoveItem(5), KELD_NOELEMENT);
    // Inside the count but past the visible walk (a is collapsed): no entry.
    EXPECT_EQ(list->RemoveItem(4), KELD_NOELEMENT);
    EXPECT_EQ(list->outlineCount, 5u);
    list->FirstOutline();
    list->NextOutline();  // a1, which goes with a
    // Three of the five entries go. The cursor stood on one of them and moves to "b", the first
    // entry left after the removed branch.
    EXPECT_EQ(list->RemoveItem(0), KELD_OK);
    EXPECT_EQ(list->outlineCount, 2u) << "a and both children";
    EXPECT_EQ(CurrentText(), "b");
    EXPECT_EQ(Walk(true), (std::vector<std::string>{"b", "c"}));
}

TEST_F(OutlineLists, TextsAreHandedOutByBytes) {
    // A second connection gives the list a two-byte set beside the fixture's 8-bit one.
    iKELDConnection* wide = KELDConnect(5, nullptr, RVS_CS_UNICODE);
    iPCIOutlineList* w = wide->CreateOutlineList(0);
    w->AddItem(L"hello", 0, 0);
    WCHAR buf[8];
    // Eight bytes, not characters: three letters and the terminator fit, and the size comes back
    // as the 10 bytes of the whole text.
    unsigned short size = 8;
    EXPECT_EQ(w->GetOutlineText(buf, &size), KELD_BUFFERSMALL);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(std::wstring(buf), L"hel");
    FCDestroyItemList(w);
    wide->Disconnect();
}

// Records the outline events it sees.
class OutlineLog : public iPCIOutlineEvent {
public:
    _eventgroup GetEventGroup() override { return KEG_OUTLINE; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_OUTLINE; }
    _eventstatus Expand(iPCIWindow*, unsigned long item) override {
        seen.push_back("expand " + std::to_string(item));
        // The number logged is the item position as the event passes it.
        return PCI_EVT_HANDLED;
    }
    _eventstatus Collapse(iPCIWindow*, unsigned long item) override {
        seen.push_back("collapse " + std::to_string(item));
        return PCI_EVT_HANDLED;
    }
    std::vector<std::string> seen;
};

TEST_F(OutlineLists, TheOutlineControlShowsExpandsAndChoosesEntries) {
    iPCIContainer* panel = nullptr;
    ASSERT_EQ(connection->CreateContainer(&panel, KW_PANEL, nullptr, 1, 0, 0, 300, 200, 0), KELD_OK);
    iPCIWindow* w = nullptr;
    ASSERT_EQ(panel->CreateChild(&w, KW_OUTLINE, KI_OUTLINE, 9, 10, 10, 150, 120, 0, nullptr), KELD_OK);
    iPCIOutline* outline = static_cast<iPCIOutline*>(w);
    EXPECT_EQ(w->GetInterfaceType(), KI_OUTLINE);
    EXPECT_TRUE(w->IsInterfaceType(KI_CONTROL));
    EXPECT_FALSE(w->IsInterfaceType(KI_LISTBOX)) << "answers as a control, not as its base";
    // Confirms the type that the static_cast further down relies on.
    ASSERT_NE(dynamic_cast<FCOutline*>(w->GetView()), nullptr);
    iPCIList* flat = connection->CreateList(0);
    flat->AddItem("flat", 0, PCIA_CONVERT);
    // A refused list stays with the caller, who destroys it here.
    EXPECT_EQ(outline->SetItems(flat), KELD_BADTYPE) << "its entries are no outline entries";
    FCDestroyItemList(flat);
    ASSERT_EQ(outline->SetItems(list), KELD_OK);
    // TearDown destroys whatever list points to, so list gets a fresh, empty one below, and shown
    // keeps the way to the entries now held by the control.
    iPCIOutlineList* shown = list;
    list = connection->CreateOutlineList(0);  // the control owns the first one now

    OutlineLog log;
    w->AddEventHandler(&log);
    FCOutline* view = static_cast<FCOutline*>(w->GetView());
    long rows = 0, columns = 0;
    view->GetRowsColumns(&rows, &columns);
    // Rows follow the visible walk: three while "a" is collapsed, five once its two children show.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(outline->ExpandOutline(0), KELD_OK);
    view->GetRowsColumns(&rows, &columns);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(outline->SetCurrentOutline(1), KELD_OK);  // a1 now shows at row 1
    long value = -1;
    outline->GetValue(PCIDT_LONG, &value);
    EXPECT_EQ(value, 10);
    char text[8];
    int size = sizeof text;
    outline->GetText(text, &size);
    EXPECT_STREQ(text, "a1");
    unsigned short at = 99;
    outline->GetCurrentOutline(&at);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(outline->CollapseOutline(0), KELD_OK);
    // Both calls went through the control, which raises one event for each.
    EXPECT_EQ(log.seen, (std::vector<std::string>{"expand 0", "collapse 0"}));
    // ExpandItem on the list changes the bit and raises nothing.
    shown->ExpandItem(0);
    EXPECT_EQ(log.seen.size(), 2u);
    int stops[] = {60, 100};
    EXPECT_EQ(outline->SetTabStops(2, stops), KELD_OK);
    // Stops count from 1 here, so number 2 is the second array element, 100.
    long x = 0;
    EXPECT_TRUE(view->GetTabStop(2, &x));
    EXPECT_EQ(x, 100);
    // The log is local to this test while the control still exists when it returns, so the handler
    // has to be taken off first.
    w->RemoveEventHandler(&log);
}

}  // namespace
