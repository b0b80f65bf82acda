// Colours chosen as a user would: the picker of a page description pops a
// colour view and a click on a cell chooses; the transparent custom colour,
// grid-location values, a Ctrl pick sent to the host, and the custom-only view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colorview.h"
#include "controltest.h"
#include "pageview.h"
#include "panelprotocol.h"
#include "propertyclient.h"
#include "propertydata.h"

namespace {

// Clicks cells of real colour grids and checks the value that results, either in the picker that
// popped the view or in a view built directly. A pick made through the page travels from the grid
// to the colour view, on to the picker and then to Host, which appends it to this list.
// Application flags and colour tables are set before the page or view is created. Tests that lend
// the application a local table take it back before they end.
std::vector<std::pair<int, long>> heard;  // message, value (6: the property's value)

int WINAPI Host(long, int message, void* data) {
    if (message == FCA_SETPROPERTY) heard.push_back({message, static_cast<PropertyData*>(data)->GetValueLong()});
    // Answers property requests with PD_IGNORE and without a value, so what a control holds comes
    // from the test and not from the host.
    if (message == FCA_GETPROPERTY) static_cast<PropertyData*>(data)->SetReturnStatus(PD_IGNORE);
    // For this message data is the number itself, not a pointer to a record.
    if (message == 15) heard.push_back({message, reinterpret_cast<long>(data)});
    return 1;
}

std::wstring Text(FCText* t) {
    // A missing label and a label without text both give an empty string, so a test that expects
    // an empty text has to check separately that the label exists.
    const WCHAR* s = t ? t->GetText() : nullptr;
    return s ? reinterpret_cast<const wchar_t*>(s) : L"";
}

class Colours : public AppWindowFixture {
protected:
    void SetUp() override {
        AppWindowFixture::SetUp();
        heard.clear();
        app.callback = Host;
        app.pageWidth = 300;
    }
    void TearDown() override {
        // The popped button is a static pointer and the mouse state is global, so either would
        // carry over into the next test. The pop-up is closed while its window still exists,
        // before the base class tears it down.
        if (FCPopButton::thePoppedButton) FCPopButton::thePoppedButton->Unpop(1);
        PS_ResetMouseState();
        AppWindowFixture::TearDown();
    }
    PageView* Page() {
        HINSTANCE self = GetModuleHandleA(nullptr);
        _FCRect r = {0, 0, 300, 200};
        PageView* page = new PageView(&r, 605, self, self, FCCC_PROPERTY);
        content->AddSubview(page);
        page->SelChanged();
        PumpMessages();
        return page;
    }
    void Click(FCView* v, long x, long y) { ClickViewAt(v, x, y); }
    void ClickCell(FCGrid* g, long row, long column) {
        _FCRect cell;
        g->RCToRect(&cell, row, column);
        Click(g, cell.x + cell.width / 2, cell.y + cell.height / 2);
    }
    // Pops the page's picker and clicks a cell of one of its view's grids.
    FCColorPicker* PickFromPicker(int grid, long row, long column) {
        auto* picker = dynamic_cast<FCColorPicker*>(Page()->GetControl(74));
        EXPECT_NE(picker, nullptr);
        if (!picker) return nullptr;
        Click(picker, 5, 5);
        EXPECT_TRUE(picker->IsPopped());
        EXPECT_NE(picker->View(), nullptr);
        if (!picker->View()) return picker;
        ClickCell(picker->View()->Grid(grid), row, column);
        return picker;
    }
};

TEST_F(Colours, TheFirstCustomColourIsTransparentWhenTheRecordMarksIt) {
    app.flags |= AF_MARKCUSTOM;
    ASSERT_EQ(fc->CustomColors()[0], 0) << "the default first custom colour is palette index 0";
    FCColorPicker* picker = PickFromPicker(FCCV_CUSTOM, 0, 0);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetValue(), FC_TRANSPARENT);
    EXPECT_FALSE(picker->IsPopped()) << "a choice closes the pop-up";
    ASSERT_FALSE(heard.empty());
    // The host hears -2 as the property's value for this pick, not the palette index 0 that the
    // cell's colour has.
    EXPECT_EQ(heard.back(), std::make_pair((int)FCA_SETPROPERTY, -2L));
    picker->View()->ColorLabel()->Refresh();
    EXPECT_EQ(Text(picker->View()->ColorLabel()), L" Color: transparent");
    EXPECT_EQ(picker->View()->ColorFromValue(FC_TRANSPARENT), 0) << "the face draws palette colour 0";
}

TEST_F(Colours, WithoutTheMarkTheSamePickIsColourZero) {
    FCColorPicker* picker = PickFromPicker(FCCV_CUSTOM, 0, 0);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetValue(), 0);
}

TEST_F(Colours, APaletteCellIsItsIndexAndNamesTheColour) {
    FCColorPicker* picker = PickFromPicker(FCCV_PALETTE, 2, 3);
    ASSERT_NE(picker, nullptr);
    // A row holds 16 colours, so row 2, column 3 is index 35.
    EXPECT_EQ(picker->GetValue(), 2 * 16 + 3);
    picker->View()->ColorLabel()->Refresh();
    EXPECT_EQ(Text(picker->View()->ColorLabel()).substr(0, 8), L" Color: ");
}

TEST_F(Colours, ACtrlPickGoesToTheHostAndKeepsTheValue) {
    auto* picker = dynamic_cast<FCColorPicker*>(Page()->GetControl(74));
    ASSERT_NE(picker, nullptr);
    picker->SetValue(7, 0);
    Click(picker, 5, 5);
    ASSERT_NE(picker->View(), nullptr);
    // Ctrl held, as the toolkit's key-state word reports it.
    PS_SetMouseState(PS_KEY_CTRL);
    // Cleared after the pop-up is open, so the single entry expected below shows that the pick
    // sent message 15 and no property change. Its value 17 is row 1, column 1: 1 * 16 + 1.
    heard.clear();
    ClickCell(picker->View()->Grid(FCCV_PALETTE), 1, 1);
    PS_ResetMouseState();
    EXPECT_EQ(picker->GetValue(), 7);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(15, 17L));
}

TEST_F(Colours, GridLocationValuesNameTheGridAndCell) {
    long styledColours[48];
    for (int i = 0; i < 48; i++) styledColours[i] = 100 + i;
    app.styledColors = styledColours;
    app.flags |= AF_COLORVIEWOPTION | AF_STYLEDCOLORS;
    _FCRect r = {0, 0, 0, 0};
    auto* view = new FCColorView(&r, 9, 0);
    RecordingClient recorder;
    view->SetClient(&recorder);
    content->AddSubview(view);
    ASSERT_NE(view->Grid(FCCV_STYLEDGRID), nullptr);
    ClickCell(view->Grid(FCCV_STYLEDGRID), 0, 5);
    // The high word names the grid and the low word the cell. Cell 5 of the styled grid gives
    // 0x30005, which leads back to styledColours[5], that is 105. An index past the end of its
    // table, such as 200 among 48 colours, gives 0.
    EXPECT_EQ(view->GetValue(), (3 << 16) | 5);
    EXPECT_EQ(view->ColorFromValue((3 << 16) | 5), 105);
    EXPECT_EQ(view->ColorFromValue((2 << 16) | 100), 0) << "no custom colour 100 is read";
    EXPECT_EQ(view->ColorFromValue((3 << 16) | 200), 0) << "nor styled colour 200";
    // The view refers to the local recorder and the application to the local colour array, so both
    // links are undone before the function returns.
    view->RemoveFromSuperview();
    delete view;
    app.styledColors = nullptr;
}

TEST_F(Colours, TheSetLabelNamesThePaletteOrTheUsersColoursPastIt) {
    app.flags |= AF_PALETTE256 | AF_STYLEDCOLORS;
    app.labels[AF_LABEL_PALETTE] = IntText("Palette");
    app.labels[AF_LABEL_USER] = IntText("Yours");
    app.labels[AF_LABEL_CUSTOM] = IntText("Custom");
    long custom[16];
    // The custom colours are 100 to 115, numbers that are also palette indexes. Value 101 is
    // nevertheless labelled Custom, so the custom colours take precedence, while 7 is not among
    // them and counts as palette.
    for (int i = 0; i < 16; i++) custom[i] = 100 + i;
    app.customColors = custom;
    _FCRect r = {0, 0, 0, 0};
    auto* view = new FCColorView(&r, 9, 0);
    RecordingClient recorder;
    view->SetClient(&recorder);
    content->AddSubview(view);
    ASSERT_NE(view->SetLabel(), nullptr);
    struct Case {
        long value;
        // 239 and 240 lie on either side of the boundary: the toolkit's palette ends at 239, and
        // 240 to 255 belong to the user.
        const wchar_t* label;
    } cases[] = {{239, L"Palette"}, {240, L"Yours"}, {255, L"Yours"}, {7, L"Palette"}, {101, L"Custom"}};
    for (const Case& c : cases) {
        view->SetValue(c.value, 1);
        EXPECT_EQ(Text(view->SetLabel()), c.label) << c.value;
    }
    // The toolkit's own names stop at its 240 colours.
    view->SetValue(250, 1);
    EXPECT_EQ(Text(view->ColorLabel()), L"") << "no name past the toolkit's colours";
    view->SetValue(239, 1);
    EXPECT_NE(Text(view->ColorLabel()), L"");
    view->RemoveFromSuperview();
    delete view;
    for (WCHAR*& l : app.labels) l = nullptr;
    app.customColors = nullptr;
}

TEST_F(Colours, ACustomOnlyViewHasNoPaletteAndFocusesTheCustomColours) {
    _FCRect r = {0, 0, 0, 0};
    // The last argument, 1 here and 0 in the other tests, leaves out the palette and styled grids.
    // The focus then has to go to the custom grid.
    auto* view = new FCColorView(&r, 9, 1);
    content->AddSubview(view);
    EXPECT_EQ(view->Grid(FCCV_PALETTE), nullptr);
    EXPECT_EQ(view->Grid(FCCV_STYLEDGRID), nullptr);
    ASSERT_NE(view->Grid(FCCV_CUSTOM), nullptr);
    view->MakeFirstResponder();
    EXPECT_EQ(frame->Window()->FirstResponder(), view->Grid(FCCV_CUSTOM));
    view->RemoveFromSuperview();
    delete view;
}

}  // namespace
