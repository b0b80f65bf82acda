// A tab strip of a script dialog: tabs added up to its capacity, retitled,
// removed, and chosen, which reports the choice to the dialog's handler.
#include <gtest/gtest.h>

#include "pcitabs.h"
#include "tabs.h"

namespace {

// Counts the selection reports and keeps the window of the last one. It is handed to KELDConnect,
// not added to the tab window, so it hears what the connection passes on.
class TabsLog : public iPCITabsEvent {
public:
    _eventgroup GetEventGroup() override { return KEG_TABS; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_TABS; }
    _eventstatus SelChange(iPCIWindow* w) override {
        changes++;
        last = w;
        return PCI_EVT_HANDLED;
    }
    int changes = 0;
    iPCIWindow* last = nullptr;
};

class DialogTabs : public ::testing::Test {
protected:
    // The capacity travels by value in CreateChild's data pointer, so 0 arrives as a null pointer.
    // A failed ASSERT leaves only this helper, and the calling test still runs on.
    void Make(int capacity) {
        connection = KELDConnect(2, &log, 0);
        ASSERT_NE(connection, nullptr);
        ASSERT_EQ(connection->CreateContainer(&panel, KW_PANEL, nullptr, 1, 0, 0, 300, 100, 0), KELD_OK);
        iPCIWindow* w = nullptr;
        ASSERT_EQ(panel->CreateChild(&w, KW_TABS, KI_TABS, 4, 0, 0, 280, 24, 0, (void*)(INT_PTR)capacity), KELD_OK);
        tabs = static_cast<iPCITabs*>(w);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so log outlives the connection that
        // reports to it.
        if (connection) connection->Disconnect();
    }
    TabsLog log;
    iKELDConnection* connection = nullptr;
    iPCIContainer* panel = nullptr;
    iPCITabs* tabs = nullptr;
};

TEST_F(DialogTabs, DataZeroHoldsTwentyTabs) {
    Make(0);
    EXPECT_EQ(tabs->GetInterfaceType(), KI_TABS);
    for (int i = 0; i < 20; i++) EXPECT_EQ(tabs->AddItem("t"), KELD_OK) << i;
    EXPECT_EQ(tabs->AddItem("one too many"), KELD_NOELEMENT);
    EXPECT_EQ(tabs->GetCount(), 20);
    EXPECT_EQ(tabs->AddItem(nullptr), KELD_NOTEXT);
}

TEST_F(DialogTabs, ChoosingATabIsReportedAndChecked) {
    Make(3);
    tabs->AddItem("General");
    tabs->AddItem("Advanced");
    // The bound is the number of tabs added, not the capacity: with 3 places and 2 tabs, index 2
    // is refused and nothing is reported.
    EXPECT_EQ(tabs->SetCurrent(2), KELD_NOELEMENT);
    EXPECT_EQ(log.changes, 0);
    EXPECT_EQ(tabs->SetCurrent(1), KELD_OK);
    EXPECT_EQ(tabs->GetCurrent(), 1);
    EXPECT_EQ(log.changes, 1);
    EXPECT_EQ(log.last, tabs);
}

TEST_F(DialogTabs, RetitleAndRemove) {
    Make(3);
    tabs->AddItem("a");
    tabs->AddItem("b");
    EXPECT_EQ(tabs->SetTextWithIndex("B", 1), KELD_OK);
    FCTabs* strip = static_cast<FCTabs*>(tabs->GetView());
    // Looks in the view itself: the 8-bit title must have arrived there as wide text, still at
    // position 1.
    EXPECT_EQ(strip->FindTab(L"B", 0), 1);
    EXPECT_EQ(tabs->SetTextWithIndex("x", 2), KELD_NOELEMENT);
    EXPECT_EQ(tabs->SetTextWithIndex(nullptr, 0), KELD_NOTEXT);
    EXPECT_EQ(tabs->RemoveItem(2), KELD_NOELEMENT);
    EXPECT_EQ(tabs->RemoveItem(0), KELD_OK);
    EXPECT_EQ(tabs->GetCount(), 1);
}

}  // namespace
