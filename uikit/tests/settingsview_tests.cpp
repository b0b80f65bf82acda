// The settings view: pages from the host's page-list request or a page-list
// message, the tabs, the shown page and the focus chain, unchanged requests, and
// the page keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facet.h"
#include "panelprotocol.h"
#include "settingsview.h"

// Drives a SettingsView through SelChanged in both its forms: with null the view asks the
// registered Host callback for its pages, with a page-list structure it takes the entries from
// there and Host is not asked. Host counts the requests in pageRequests and answers from
// answerPages and pageToSelect, so a test steers the next SelChanged by changing these globals
// first. The fixture resets them, registers the host and puts the view under a root view. The
// cases then read back the page index, tabs, controls and focus links.
extern "C" long WINAPI ApptoFC(long message, long data);

namespace {

int pageRequests = 0;
long answerPages = 1;
long pageToSelect = 0;

// Fills in the same page set on each request, so only answerPages and pageToSelect can make two
// answers differ. Messages other than the page request are simply answered with 1.
int WINAPI Host(long, int message, void* data) {
    if (message == FCA_GETPAGES) {
        pageRequests++;
        auto* r = static_cast<appGetResInfoMsgData_tag*>(data);
        r->pageModule = GetModuleHandleA(nullptr);
        r->resourceId = 66;
        r->pageSetId = 111;
        r->pageToSelect = pageToSelect;
        return answerPages;
    }
    return 1;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        pageRequests = 0;
        answerPages = 1;
        pageToSelect = 0;
        fcRegisterMsgData_tag m = {nullptr, Host, 1, 0, 0};
        ApptoFC(FCM_REGISTER, reinterpret_cast<long>(&m));
        // The app must be registered first: Apps() is the list that the registration fills, and
        // the view needs a current app to send its request to.
        fc->SetAppFCcontext(fc->Apps());
        _FCRect r = {0, 0, 400, 300};
        root = new FCView(&r);
        view = new SettingsView(&r);
        root->AddSubview(view);
    }
    void TearDown() override {
        // The root takes its subviews with it, so view is not deleted separately. The views go
        // before the apps they were built for.
        delete root;
        while (fc->Apps()) AppFacetDestroy(fc->Apps());
    }
    FCView* root = nullptr;
    SettingsView* view = nullptr;
};

TEST_F(Settings, AsksTheHostAndShowsItsFirstPage) {
    view->SelChanged(nullptr);
    EXPECT_EQ(pageRequests, 1);
    EXPECT_EQ(view->PageCount(), 2);
    // Two pages give one tab because page 0 is the selection pane (id 500), which has none. That
    // is also why the selected page is 1 although the host asked for 0.
    ASSERT_EQ(view->Tabs()->TabCount(), 1);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(view->Tabs()->TabTitle(0))), L"Basics");
    EXPECT_EQ(view->SelectedPage(), 1);
    ASSERT_NE(view->GetSelPage(), nullptr);
    EXPECT_EQ(view->GetSelPage()->GetPageId(), 500);
    ASSERT_NE(view->ShownPage(), nullptr);
    EXPECT_EQ(view->ShownPage()->GetPageId(), 1100);
    EXPECT_NE(view->GetControl(131), nullptr);
    EXPECT_EQ(fc->CurrentApp()->pageWidth, PCUnitsToPixelsH(720)) << "the page set's size is the largest page";

    // The focus chain runs selection pane -> tabs -> page -> selection pane.
    FCControl* s = view->GetSelPage()->GetFirstControl();
    // The links are checked in both directions, and the last two checks close the ring: the page's
    // last control leads to the pane's first one and back.
    FCControl* p = view->ShownPage()->GetFirstControl();
    FCControl* l = view->ShownPage()->GetLastControl();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(view->GetSelPage()->GetLastControl()->GetNextControl(), view->Tabs());
    EXPECT_EQ(view->Tabs()->GetNextControl(), p);
    EXPECT_EQ(p->GetPrevControl(), view->Tabs());
    EXPECT_EQ(l->GetNextControl(), s);
    EXPECT_EQ(s->GetPrevControl(), l);
}

TEST_F(Settings, TheSameRequestOnlyRefreshes) {
    view->SelChanged(nullptr);
    PageView* shown = view->ShownPage();
    // The host is asked again, but it gives the same answer, so the view keeps the page it has
    // built. Comparing pointers proves that it was not replaced by an equal one.
    view->SelChanged(nullptr);
    EXPECT_EQ(pageRequests, 2);
    EXPECT_EQ(view->ShownPage(), shown) << "the page view is kept";
    EXPECT_EQ(view->Tabs()->TabCount(), 1) << "the tabs are not rebuilt";
}

TEST_F(Settings, NoPagesFromTheHostDropsTheTabs) {
    view->SelChanged(nullptr);
    // Host still fills in the structure; its return value of 0 alone means that there are no
    // pages.
    answerPages = 0;
    view->SelChanged(nullptr);
    EXPECT_EQ(view->SelectedPage(), -1);
    EXPECT_EQ(view->Tabs()->TabCount(), 0);
    EXPECT_EQ(view->GetControl(131), nullptr);
    EXPECT_EQ(view->GetFirstActiveControl(), nullptr);
}

TEST_F(Settings, PageListMessageTakesItsEntries) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    char general[] = "General";
    fcPageEntry_tag entries[4] = {
        {self, self, 500, nullptr, 0, nullptr, 0, 0},
        {self, self, 1100, general, 0, nullptr, 0, 0},
        {self, self, 604, nullptr, 75, nullptr, 0, 0},  // a bitmap tab
        {self, self, 600, nullptr, 0, nullptr, 0, 0},   // no text, no bitmap: no tab
    };
    // Four entries, with entry 2 to be selected. The index counts the selection pane as 0, so 2 is
    // page 604. Only entries 1 (text) and 2 (bitmap) get a tab.
    fcPageListMsgData_tag list = {4, 2, entries};
    view->SelChanged(&list);
    EXPECT_EQ(pageRequests, 0);
    EXPECT_EQ(view->PageCount(), 4);
    EXPECT_EQ(view->Tabs()->TabCount(), 2);
    EXPECT_EQ(view->SelectedPage(), 2);
    EXPECT_NE(view->GetControl(7), nullptr) << "page 604's push button";
}

TEST_F(Settings, PageKeysStayWithinThePages) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    char a[] = "A", b[] = "B";
    fcPageEntry_tag entries[3] = {
        {self, self, 500, nullptr, 0, nullptr, 0, 0},
        {self, self, 1100, a, 0, nullptr, 0, 0},
        {self, self, 604, b, 0, nullptr, 0, 0},
    };
    fcPageListMsgData_tag list = {3, 1, entries};
    view->SelChanged(&list);
    // The cases run in order on one view, so each key starts from the page that the one before it
    // left.
    struct Case {
        FCKeyCode key;
        int page;
    } cases[] = {
        {FCK_PAGEUP, 1},    // on page 1: stays
        {FCK_PAGEDOWN, 2},
        {FCK_PAGEDOWN, 2},  // on the last page: stays
        {FCK_HOME, 1},
        {FCK_END, 2},
    };
    for (auto c : cases) {
        // A page key counts as handled even when the page stays the same.
        EXPECT_EQ(view->ExtKeyDown(c.key, 0), 1);
        EXPECT_EQ(view->SelectedPage(), c.page) << c.key;
    }
    EXPECT_EQ(view->ExtKeyDown(FCK_TAB, 0), 0) << "other keys go on up";
    view->SetRolledUp(true);
    // FCK_END left the view on page 2, so tab 0, which stands for page 1, is a real change.
    view->Tabs()->SetValue(0, 1);
    EXPECT_EQ(view->SelectedPage(), 1);
    EXPECT_FALSE(view->RolledUp()) << "a tab choice unrolls";
}

}  // namespace
