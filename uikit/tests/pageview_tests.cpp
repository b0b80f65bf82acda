// Pages built from the compiled descriptions in this program: their controls,
// focus chain, sizes and titles, and a host asked for values and told of changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "controltest.h"
#include "edit.h"
#include "facet.h"
#include "listbox.h"
#include "sample.h"
#include "pageview.h"
#include "panelprotocol.h"
#include "propertyclient.h"
#include "propertydata.h"

// Called directly here, since the library's code is linked into this program.
extern "C" long WINAPI ApptoFC(long message, long data);

namespace {

// Filled by Host in the order the messages arrive. For FCA_SETPROPERTY the second number also
// carries the value.
std::vector<std::pair<int, long>> heard;  // message, property id

// Plays the application: it answers every property request with 1 and notes each one.
int WINAPI Host(long, int message, void* data) {
    if (message == FCA_GETPROPERTY) {
        PropertyData* d = static_cast<PropertyData*>(data);
        heard.push_back({message, d->GetPropertyId()});
        d->SetValueLong(1);
        d->ReturnOk();
    } else if (message == FCA_SETPROPERTY) {
        PropertyData* d = static_cast<PropertyData*>(data);
        // Packs id and value into one number, so property 131 set to 0 is noted as 1310. It reads
        // back clearly only for values from 0 to 9.
        heard.push_back({message, d->GetPropertyId() * 10 + d->GetValueLong()});
    }
    return 1;
}

// Gives each test one registered application, made current, and a root view that holds the pages.
class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        heard.clear();
        fcRegisterMsgData_tag m = {nullptr, Host, 1, 0, 0};
        // Registration has to come first, because the next line takes the current application from
        // the list it adds to.
        ApptoFC(FCM_REGISTER, reinterpret_cast<long>(&m));
        fc->SetAppFCcontext(fc->Apps());
        // Controls change visibility only inside a superview.
        _FCRect r = {0, 0, 800, 600};
        root = new FCView(&r);
    }
    void TearDown() override {
        // The views go before the applications, so no page outlives the application it was built
        // for.
        delete root;
        while (fc->Apps()) AppFacetDestroy(fc->Apps());
    }
    // This program is passed as the module for the descriptions. The 10 by 10 frame is only a
    // start, since a page with a description takes its size from that or from the panel.
    PageView* Make(long id, int kind = FCCC_PROPERTY) {
        _FCRect r = {0, 0, 10, 10};
        HINSTANCE self = GetModuleHandleA(nullptr);
        PageView* p = new PageView(&r, id, self, self, kind);
        root->AddSubview(p);
        return p;
    }
    FCView* root = nullptr;
};

TEST_F(Pages, TabStopPageAsksTheHostAndTellsItOfChanges) {
    PageView* page = Make(1100);
    EXPECT_EQ(page->LoadStatus(), PC_OK);
    _FCRect f;
    page->GetFrame(&f);
    EXPECT_EQ(f.width, fc->CurrentApp()->pageWidth) << "a panel page takes the panel's page width";
    EXPECT_EQ(f.height, PCUnitsToPixelsV(300));
    FCControl* check = page->GetControl(131);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->ControlType(), 1);
    EXPECT_EQ(check->GetPropertyId(), 131);
    // A std::wstring compares by content; the cast works because both are 16-bit characters on
    // Windows.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(static_cast<FCButton*>(check)->GetText())),
              L"Smart &indenting");
    // Labels, then the check button, in record order; the chain is not closed.
    FCControl* first = page->GetFirstControl();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPrevControl(), nullptr);
    EXPECT_EQ(page->GetLastControl(), check);
    EXPECT_EQ(check->GetNextControl(), nullptr);

    FCControl* edit = page->GetControl(130);
    ASSERT_NE(edit, nullptr) << "the edit field with its spinner";
    EXPECT_EQ(edit->GetPrevControl(), first);
    EXPECT_NE(dynamic_cast<FCEditText*>(edit), nullptr) << "a styled edit field is an edit text";

    // Makes the page ask the host for its controls' values, so the check button gets the 1 that
    // Host answers.
    page->SelChanged();
    EXPECT_EQ(check->GetValue(), 1) << "the host's answer";
    bool asked = false;
    for (auto& h : heard) asked = asked || (h.first == FCA_GETPROPERTY && h.second == 131);
    EXPECT_TRUE(asked);
    for (auto& h : heard) EXPECT_NE(h.second, 0) << "labels with property id 0 ask nothing";

    // Drops the requests heard so far, so that exactly one message can be expected from the
    // change.
    heard.clear();
    // The 1 as second argument passes the change on to the host.
    check->SetValue(0, 1);  // the user unchecks it
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair((int)FCA_SETPROPERTY, 1310L));
}

TEST_F(Pages, DialogPageTakesTitlePositionHelpAndRadioGroup) {
    PageView* page = Make(600, FCCC_DIALOG);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(page->GetText())), L"A dialog title");
    EXPECT_EQ(page->GetPosition().x, PCUnitsToPixelsH(30));
    EXPECT_EQ(page->GetHelpId(), 0x12345);
    _FCRect f;
    page->GetFrame(&f);
    EXPECT_EQ(f.width, PCUnitsToPixelsH(400)) << "a dialog page keeps its own width";

    FCControl* group = page->GetControl(20);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ControlType(), 14);
    EXPECT_TRUE(group->PresetOnly());
    _FCRect g;
    group->GetFrame(&g);
    long cw = fc->CharWidth(), ch = fc->CharHeight();
    // The description places controls in twelfths of a character's width and 24ths of its height,
    // so 12 across and 24 down come to one character each.
    EXPECT_EQ(g.x, 12 * cw / 12);
    EXPECT_EQ(g.y, 24 * ch / 24);
    // The height is the bottom edge minus the top edge, each converted to pixels first. With ch at
    // 16 that is (48 + 16) - 16 = 48.
    EXPECT_EQ(g.height, (72 * ch / 24 + 24 * ch / 24) - 24 * ch / 24);
    std::vector<long> ids, ys;
    for (FCView* v = group->GetSubViews(); v; v = v->GetNextView()) {
        ids.push_back((long)static_cast<FCControl*>(v)->GetId());
        _FCRect b;
        v->GetFrame(&b);
        ys.push_back(b.y);
    }
    // The third button has no id of its own, yet it still takes its place in the group.
    EXPECT_EQ(ids, (std::vector<long>{21, 22, 0}));
    // The group itself starts one character down the page, so an uncounted offset would show here
    // as ch instead of 0.
    EXPECT_EQ(ys[0], 0) << "buttons sit relative to their group";
}

TEST_F(Pages, ListBoxesAndPalettesFromTheDescription) {
    PageView* page = Make(600, FCCC_DIALOG);
    // A list of check items answers its current item's value as id: found by type.
    FCListBox* lb = nullptr;
    // Stops at the first control of type 8; the cast then confirms that it really is a list box.
    for (FCControl* c = page->GetFirstControl(); c && !lb; c = c->GetNextControl())
        if (c->ControlType() == 8) lb = dynamic_cast<FCListBox*>(c);
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->ControlType(), 8);
    EXPECT_EQ(lb->GetValueType(), 2);
    EXPECT_EQ(lb->ScrollList()->Superview(), page) << "the page holds the list's scroll list";
    PCIList* items = lb->GetListValue();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->count, 3u);
    std::vector<std::wstring> texts;
    for (PCIListItem* p = items->first; p; p = p->next)
        texts.push_back(reinterpret_cast<const wchar_t*>(static_cast<FCTextItem*>(p)->GetText()));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"", L"Alpha", L"Beta"})) << "sorted, the unlabelled item as empty";
    EXPECT_TRUE(lb->GridFlags() & FCGF_CHECKITEMS) << "style 0x8000: check items";
    _FCRect s;
    lb->ScrollList()->GetFrame(&s);
    long rowHeight = static_cast<FCTextItem*>(items->first)->GetItemHeight();
    // The 4 is the border, 2 pixels at top and bottom; what is left must divide evenly into rows,
    // so no row is cut off.
    EXPECT_EQ((s.height - 4) % rowHeight, 0) << "whole rows plus 4";
    EXPECT_LE(s.height, PCUnitsToPixelsV(100) + 4);

    FCControl* palette = page->GetControl(40);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->ControlType(), 10);
    long rows = 0, columns = 0;
    static_cast<FCGrid*>(palette)->GetRowsColumns(&rows, &columns);
    EXPECT_EQ(rows, 1) << "0 rows count as 1";
    EXPECT_EQ(columns, 4);
}

TEST_F(Pages, SamplesAndCustomControlsFromTheDescription) {
    PageView* page = Make(605);
    // A dynamic_cast of null is null, so the next check covers both a missing control and one of
    // another class.
    auto* sample = dynamic_cast<FCSample*>(page->GetControl(70));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->ControlType(), 12);
    ASSERT_NE(sample->Items(), nullptr);
    EXPECT_EQ(sample->Items()->count, 2u);
    auto* custom = dynamic_cast<FCCustomCtrl*>(page->GetControl(71));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->GetPropertyId(), 71);
}

TEST_F(Pages, MissingOrBrokenDescriptionsMakeEmptyPages) {
    // The status tells an empty description from a truncated one, but the page ends up the same:
    // no controls, not even some read before the break.
    struct Case {
        long id;
        PCStatus status;
    } cases[] = {{4321, PC_EMPTY}, {602, PC_EMPTY}, {601, PC_TRUNCATED}};
    for (auto c : cases) {
        PageView* page = Make(c.id);
        EXPECT_EQ(page->LoadStatus(), c.status) << c.id;
        EXPECT_EQ(page->GetFirstControl(), nullptr) << c.id;
        EXPECT_EQ(page->GetControl(0), nullptr) << c.id;
    }
}

}  // namespace

namespace {

TEST_F(Pages, ControlInformationCutsTextsToTheirField) {
    PageView* page = Make(1100);
    FCControl* check = page->GetControl(131);
    ASSERT_NE(check, nullptr);
    check->SetValue(1, 0);
    fcInfo_tag e = {};
    // The last argument picks the form of the text: 1 for 16-bit characters, 0 for the host's
    // bytes. Nine 16-bit characters and their end take 20 bytes, while all 16 characters and their
    // end take only 17 in host form.
    FCGetSingleControlInfo(check, &e, 1);
    EXPECT_EQ(e.id, 131);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.value, 1);
    _FCRect f, p;
    check->GetFrame(&f);
    page->GetFrame(&p);
    // A control's frame is relative to its page, so the page's own position is added to give the
    // reported place.
    EXPECT_EQ(e.x, f.x + p.x);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(e.text)), L"Smart &in") << "9 characters in 16-bit form";
    FCGetSingleControlInfo(check, &e, 0);
    EXPECT_STREQ(e.text, "Smart &indenting") << "fits 19 bytes of host text";

    PageView* dialog = Make(600, FCCC_DIALOG);
    fcInfo_tag g = {};
    FCGetSingleControlInfo(dialog->GetControl(20), &g, 0);
    EXPECT_EQ(g.type, 14);
    // Checked with ASSERT because the lines below read sub[1].
    ASSERT_EQ(g.subCount, 3);
    EXPECT_EQ(g.sub[1].id, 22);
    EXPECT_EQ(g.sub[1].type, 7);
    EXPECT_STREQ(g.sub[1].text, "Second");
}

}  // namespace

namespace {

TEST_F(Pages, ControlInformationDescribesGridsOfListsAndPopLists) {
    // Has to be set before the page is made, since a panel page takes its width from the
    // application.
    fc->CurrentApp()->pageWidth = 300;
    PageView* page = Make(605);
    page->SelChanged();
    FCControl* pop = page->GetControl(72);
    ASSERT_NE(pop, nullptr);
    fcInfo_tag e = {};
    FCGetSingleControlInfo(pop, &e, 0);
    EXPECT_EQ(e.type, 2);
    EXPECT_EQ(e.rows, 3) << "its pop-up list of three items";
    EXPECT_EQ(e.columns, 1);
    EXPECT_GT(e.cellHeight, 0);
    EXPECT_EQ(e.isDocument, 1) << "the list scrolls in its scroll view";

    PageView* dialog = Make(600, FCCC_DIALOG);
    FCListBox* lb = nullptr;
    for (FCControl* c = dialog->GetFirstControl(); c && !lb; c = c->GetNextControl())
        if (c->ControlType() == 8) lb = dynamic_cast<FCListBox*>(c);
    ASSERT_NE(lb, nullptr);
    fcInfo_tag l = {};
    FCGetSingleControlInfo(lb, &l, 0);
    _FCRect s, d;
    lb->ScrollList()->GetFrame(&s);
    dialog->GetFrame(&d);
    // The list box lies inside its scroll list's border, so the outer frame is reported, moved by
    // the page's position.
    EXPECT_EQ(l.x, s.x + d.x) << "the scroll list's place";
    EXPECT_EQ(l.height, s.height);
    EXPECT_EQ(l.rows, 3);
}

using PageDrawing = WindowFixture;

TEST_F(PageDrawing, APageShadesItsRightAndBottomEdgesAndLightsItsLeft) {
    // The page covers 20 to 119 across and 20 to 79 down, so its last column is 20 + 99 and its
    // last row 20 + 59.
    _FCRect r = {20, 20, 100, 60};
    HINSTANCE self = GetModuleHandleA(nullptr);
    auto* page = new PageView(&r, 0, self, self, FCCC_PROPERTY);
    content->AddSubview(page);
    // Draws the page before its pixels are read back.
    page->Display();
    // The corners show which edge wins: top right and bottom left are dark, and only the top left
    // is light.
    struct {
        int x, y;
        COLORREF expected;
    } probes[] = {
        {20 + 99, 20 + 30, 0x808080},  // right edge
        {20 + 99, 20, 0x808080},       // its top end
        {20 + 50, 20 + 59, 0x808080},  // bottom edge
        {20, 20 + 59, 0x808080},       // its left end: the light edge stops above it
        {20, 20 + 30, 0xFFFFFF},       // left edge
        {20, 20, 0xFFFFFF},
    };
    for (auto& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
    // The page's own fill serves as the reference, so the check for a missing top edge does not
    // depend on a particular background colour.
    COLORREF inside = Pixel(20 + 50, 20 + 30);
    EXPECT_EQ(Pixel(20 + 50, 20), inside) << "no top edge";
}

}  // namespace
