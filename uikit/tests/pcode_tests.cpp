// Compiled page descriptions: page lists into a page table, page contents into a
// recording sink, against the descriptions tools/mkpages puts into this program
// as resources of type 300, and against cut and corrupted copies of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facet.h"
#include "pcode.h"
#include "win/platform.h"

namespace {

// The tests feed compiled descriptions to ReadPagesPCODE and ReadControlPCODE and compare what
// comes out with expected records. A Description finds the bytes in the running program and holds
// the resource for its own lifetime. Page lists go into the FCPageTable of the PageList fixture,
// page contents into a Recorder, which copies strings during the callbacks so that tests can
// compare them after the read. Pixel results depend on the panel font behind the global fc, so
// expected sizes are computed from its metrics, and PageList saves and restores that font around
// each test.
struct Description {
    const void* data = nullptr;
    long size = 0;
    HGLOBAL handle = nullptr;
    explicit Description(int id) { data = PCGetDescription(GetModuleHandleA(nullptr), id, &size, &handle); }
    ~Description() { PS_ReleaseResource(handle); }
    // The copy outlives the resource, which lets a test call this on a temporary Description and
    // then cut or alter the bytes.
    std::vector<BYTE> Bytes() const {
        const BYTE* p = static_cast<const BYTE*>(data);
        return std::vector<BYTE>(p, p + size);
    }
};

// A null pointer becomes the visible text (null), so a comparison can tell a label that is absent
// from one that is empty.
std::wstring W(const WCHAR* s) { return s ? std::wstring(reinterpret_cast<const wchar_t*>(s)) : L"(null)"; }

// Keeps what the reader hands over, strings copied (the reader releases its own).
class Recorder : public PCPageSink {
public:
    // The record is copied member by member, so string pointers inside r must not be followed
    // after the callback. Use text and the two label vectors instead.
    struct Entry {
        PCItemRecord r;
        std::wstring text;
        std::vector<std::wstring> radioLabels, listLabels;
        bool dialog;
    };
    struct Action {
        PCActionRecord a;
        std::wstring trigger, text;
    };
    std::vector<PCDialogRecord> dialogs;
    std::vector<std::wstring> titles;
    std::vector<Entry> items;
    std::vector<PCBehaviorRecord> behaviors;
    std::vector<Action> actions;
    // Dialog returns this to the reader. Zero makes it stop before the first item, so it has to be
    // set before the read starts.
    int answer = 1;

    int Dialog(const PCDialogRecord& r) override {
        dialogs.push_back(r);
        titles.push_back(W(r.title));
        return answer;
    }
    void Item(const PCItemRecord& r, bool dialog) override {
        // The braces fill Entry in the order of its members; the label vectors start empty and are
        // filled below.
        Entry i{r, W(r.text), {}, {}, dialog};
        for (int k = 0; k < r.radioCount; k++) i.radioLabels.push_back(W(r.radios[k].label));
        // The count can be -1 for an item without a list. The signed comparison then skips the
        // loop, which an unsigned index would not.
        for (int k = 0; k < r.listCount; k++) i.listLabels.push_back(W(r.list[k].label));
        items.push_back(i);
    }
    void Behavior(const PCBehaviorRecord& r) override { behaviors.push_back(r); }
    void Action(const PCBehaviorRecord& t, const PCActionRecord& a) override {
        // The method name hides the struct of the same name, and the braced list builds the
        // element without naming it. The trigger's text is copied with each action, which shows
        // that it is still readable at every call.
        actions.push_back({a, W(t.text), W(a.text)});
    }
};

long H(long units) { return PCUnitsToPixelsH(units); }
long V(long units) { return PCUnitsToPixelsV(units); }

appGetResInfoMsgData_tag Request(long resourceId, long setId) {
    // Zeroing leaves the second module, the bitmap module and the object id unset; a test fills in
    // those it is about.
    appGetResInfoMsgData_tag r = {};
    r.pageModule = GetModuleHandleA(nullptr);
    r.resourceId = resourceId;
    r.pageSetId = setId;
    return r;
}

// Page tables start empty; a test that changes the panel font puts it back.
class PageList : public ::testing::Test {
protected:
    void SetUp() override {
        table.Clear();
        table.largest = {0, 0};
        // The buffer has room for the 31 characters a face name is cut to, and lstrcpynA
        // terminates the copy within the given size.
        lstrcpynA(face, fc->FaceName(), sizeof face);
        points = fc->FontPoints();
    }
    void TearDown() override {
        table.Clear();
        // The font is shared by the whole program. Without this step, a list that changes it would
        // alter the pixel sizes seen by later tests.
        if (strcmp(face, fc->FaceName()) != 0 || points != fc->FontPoints()) fc->SetSysFont(face, points);
    }
    int Read(int id, const appGetResInfoMsgData_tag& request) {
        Description d(id);
        // An ASSERT macro returns without a value and would not compile in a method that returns
        // int, so a missing resource is reported here and reading goes on.
        EXPECT_NE(d.data, nullptr) << "description " << id;
        return ReadPagesPCODE(d.data, d.size, &table, &request);
    }
    FCPageTable table;
    char face[40];
    int points;
};

TEST_F(PageList, ScriptEditorPanelGivesSelectionPaneAndOneTab) {
    auto request = Request(66, 111);
    EXPECT_EQ(Read(66, request), 1);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.entries[0].pageId, 500);
    EXPECT_EQ(table.entries[1].pageId, 1100);
    EXPECT_EQ(table.entries[1].pageModule, request.pageModule);
    EXPECT_EQ(table.entries[1].bitmapModule, request.pageModule) << "no bitmap module: the page module";
    ASSERT_EQ(table.tabCount, 1) << "the selection pane has no tab";
    EXPECT_EQ(W(table.tabs[0].label), L"Basics");
    EXPECT_EQ(table.pageToShow, 0);
    EXPECT_EQ(table.largest.width, H(720));
    EXPECT_EQ(table.largest.height, V(300));
    EXPECT_FALSE(table.fontChanged) << "empty face and size 0 keep the panel font";
}

TEST_F(PageList, SkipsOtherSetsAndTakesModulesFontAndInitialPage) {
    auto request = Request(70, 111);
    // These handle values are made up and serve as markers: the test follows which one ends up in
    // which entry.
    HINSTANCE second = reinterpret_cast<HINSTANCE>(0x5000000), bitmaps = reinterpret_cast<HINSTANCE>(0x6000000);
    request.secondModule = second;
    request.bitmapModule = bitmaps;
    request.objectId = 77;
    EXPECT_EQ(Read(70, request), 1);
    ASSERT_EQ(table.count, 3) << "the set with id 112 is skipped by its length";
    EXPECT_EQ(table.entries[0].pageModule, request.pageModule);
    EXPECT_EQ(table.entries[1].pageModule, second) << "page flag 0x8: the second module";
    EXPECT_EQ(table.entries[2].bitmapModule, bitmaps);
    EXPECT_EQ(table.entries[2].objectId, 77);
    ASSERT_EQ(table.tabCount, 3);
    EXPECT_EQ(W(table.tabs[0].label), L"General");
    EXPECT_EQ(table.tabs[1].bitmapId, 75);
    EXPECT_EQ(table.tabs[1].bitmapModule, bitmaps) << "bitmap of a 0x8 page: the request's bitmap module";
    EXPECT_EQ(W(table.tabs[2].label), L"Both") << "a label wins over a bitmap";
    EXPECT_EQ(table.pageToShow, 2);
    EXPECT_EQ(table.largest.width, H(480));
    EXPECT_TRUE(table.fontChanged);
    // The list itself set this font during the read; TearDown puts the earlier one back.
    EXPECT_STREQ(fc->FaceName(), "Arial");
    EXPECT_EQ(fc->FontPoints(), 9);
}

TEST_F(PageList, RefusesOtherPageSetIdAndOverfullSets) {
    EXPECT_EQ(Read(71, Request(71, 111)), 0) << "list id 7 is not the resource id asked for";
    EXPECT_EQ(table.count, 0);
    // The return value tells whether the list was accepted, not whether it added pages: here it is
    // 1 with an empty table, while a wrong list id gives 0.
    EXPECT_EQ(Read(72, Request(72, 111)), 1);
    EXPECT_EQ(table.count, 0) << "21 pages exceed a panel: none is added";
    EXPECT_EQ(table.tabCount, 0);
}

TEST_F(PageList, SetLengthPastTheEndStopsReading) {
    EXPECT_EQ(Read(73, Request(73, 111)), 1);
    EXPECT_EQ(table.count, 0) << "the record after a length past the end is not reached";
}

TEST_F(PageList, LongFaceNameIsCutTo31Characters) {
    EXPECT_EQ(Read(603, Request(603, 111)), 1);
    // With its terminator the cut name takes 32 characters, the size of the face name field in a
    // LOGFONT.
    EXPECT_EQ(std::string(fc->FaceName()), std::string(31, 'F'));
}

TEST_F(PageList, LargestSizeGrowsOnlyInWidthOnceThereArePages) {
    auto request = Request(66, 111);
    // A count of 1 makes the table look as if it already held a page, without filling entries[0].
    // That is enough to have the new size compared with the stored one.
    table.count = 1;
    // The stored width is one pixel more than the list needs. Width alone decides, so the height
    // stays 5 although V(300) is larger.
    table.largest = {H(720) + 1, 5};
    Read(66, request);
    EXPECT_EQ(table.largest.height, 5) << "a narrower set keeps the largest size";
    table.Clear();
    table.count = 1;
    // Now the stored width is smaller, and both values are replaced together: the height drops
    // from 5000 to V(300).
    table.largest = {10, 5000};
    Read(66, request);
    EXPECT_EQ(table.largest.height, V(300)) << "a wider set replaces width and height";
    table.Clear();
    // The count is left at zero this time, so there is no comparison and even a larger stored size
    // gives way.
    table.largest = {5000, 5000};
    Read(66, request);
    EXPECT_EQ(table.largest.width, H(720)) << "the first set's size stands whatever was there";
}

// The sink lives as long as the test, so a second Read in the same test adds to the records of the
// first.
class PageContent : public ::testing::Test {
protected:
    PCStatus Read(int id) {
        Description d(id);
        EXPECT_NE(d.data, nullptr) << "description " << id;
        return ReadControlPCODE(d.data, d.size, &sink);
    }
    Recorder sink;
};

TEST_F(PageContent, SelectionPaneOfTheScriptEditor) {
    EXPECT_EQ(Read(500), PC_OK);
    ASSERT_EQ(sink.dialogs.size(), 1u);
    EXPECT_EQ(sink.dialogs[0].code, PC_PAGE);
    EXPECT_EQ(sink.dialogs[0].size.width, H(720));
    EXPECT_EQ(sink.dialogs[0].size.height, V(38));
    ASSERT_EQ(sink.items.size(), 2u);
    const PCItemRecord& label = sink.items[0].r;
    EXPECT_EQ(label.kind, 45);
    EXPECT_EQ(sink.items[0].text, L"Properties for:");
    EXPECT_EQ(label.style, 0x1002u);
    EXPECT_EQ(label.rect.x, H(50));
    EXPECT_EQ(label.rect.height, V(26));
    const PCItemRecord& list = sink.items[1].r;
    EXPECT_EQ(list.kind, 47);
    EXPECT_EQ(list.controlId, 512);
    // On this plain page the property id equals the control id, whereas the first item of the
    // dialog page 600 keeps 0.
    EXPECT_EQ(list.propertyId, 512);
    EXPECT_EQ(list.listCount, -1);
}

TEST_F(PageContent, TabStopPageWithSpinnerAndCheckButton) {
    EXPECT_EQ(Read(1100), PC_OK) << "the trailing bytes 24 after items are skipped";
    ASSERT_EQ(sink.items.size(), 4u);
    const PCItemRecord& edit = sink.items[1].r;
    EXPECT_EQ(edit.kind, 40);
    EXPECT_EQ(edit.controlId, 130);
    EXPECT_EQ(edit.style, 0x508044u);
    EXPECT_EQ(edit.spinMin, 1);
    EXPECT_EQ(edit.spinMax, 9);
    EXPECT_EQ(edit.spinStep, 1);
    EXPECT_EQ(sink.items[2].text, L"characters");
    EXPECT_EQ(sink.items[3].r.kind, 44);
    EXPECT_EQ(sink.items[3].r.controlId, 131);
    EXPECT_EQ(sink.items[3].text, L"Smart &indenting");
}

TEST_F(PageContent, DialogPageWithEveryOptionalField) {
    ASSERT_EQ(Read(600), PC_OK);
    ASSERT_EQ(sink.dialogs.size(), 1u);
    EXPECT_EQ(sink.dialogs[0].code, PC_DIALOG);
    EXPECT_EQ(sink.titles[0], L"A dialog title");
    EXPECT_EQ(sink.dialogs[0].position.x, H(30));
    EXPECT_EQ(sink.dialogs[0].position.y, V(40));
    EXPECT_EQ(sink.dialogs[0].helpId, 0x12345);
    ASSERT_EQ(sink.items.size(), 6u);
    for (auto& i : sink.items) EXPECT_TRUE(i.dialog);

    EXPECT_EQ(sink.items[0].r.propertyId, 0) << "a dialog page keeps property id 0";
    const PCItemRecord& radio = sink.items[1].r;
    EXPECT_EQ(radio.controlId, 20) << "preset only: the control id stays";
    EXPECT_EQ(radio.propertyId, 0x10077);
    ASSERT_EQ(radio.radioCount, 3);
    EXPECT_EQ(sink.items[1].radioLabels, (std::vector<std::wstring>{L"First", L"Second", L"No id"}));
    EXPECT_EQ(radio.radios[0].buttonId, 21);
    EXPECT_EQ(radio.radios[2].buttonId, 0) << "no presence word: id 0";
    // The expected value multiplies first, then divides and drops the fraction, without the half
    // that H and V add. At a character width of 8, 13 units would give 104 / 12 = 8 this way, but
    // 9 through H.
    EXPECT_EQ(radio.radios[1].rect.y, 48 * fc->CharHeight() / 24) << "radios convert in integers";
    EXPECT_EQ(radio.radios[1].rect.width, 120 * fc->CharWidth() / 12);

    const PCItemRecord& list = sink.items[2].r;
    EXPECT_EQ(list.controlId, 0x31) << "a property id gives the control id its low 16 bits";
    EXPECT_EQ(list.valueType, 2);
    ASSERT_EQ(list.listCount, 3);
    // The third entry has a bitmap and no text, so its label pointer is null and W turns it into
    // (null).
    EXPECT_EQ(sink.items[2].listLabels, (std::vector<std::wstring>{L"Alpha", L"Beta", L"(null)"}));
    EXPECT_EQ(list.list[0].value, 1);
    EXPECT_EQ(list.list[2].bitmapId, 75);

    ASSERT_EQ(sink.behaviors.size(), 2u);
    EXPECT_EQ(sink.behaviors[0].event, 66);
    EXPECT_EQ(sink.behaviors[0].actionCount, 3);
    // Actions of all behaviors land in one flat vector: indexes 0 to 2 belong to the first
    // behavior, with its count of 3, and 3 and 4 to the second.
    ASSERT_EQ(sink.actions.size(), 5u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(sink.actions[i].trigger, L"Beta") << "each action sees the text";
    const PCExecuteRecord& exec = sink.actions[0].a.execute;
    EXPECT_EQ(exec.command, 7);
    ASSERT_EQ(exec.paramCount, 2);
    EXPECT_EQ(exec.values[1], 20);
    EXPECT_EQ(exec.kinds[0], 1);
    // The flag is asserted before target is read, just as paramCount is checked before values and
    // kinds.
    ASSERT_TRUE(exec.hasTarget);
    EXPECT_EQ(exec.target.controlId, 30);
    ASSERT_EQ(exec.target.stepCount, 2);
    EXPECT_EQ(exec.target.steps[0].code, -3);
    EXPECT_EQ(exec.target.steps[1].propertyId, 9);
    EXPECT_EQ(sink.actions[1].a.code, 72);
    EXPECT_EQ(sink.actions[1].a.controlId, 20);
    EXPECT_EQ(sink.actions[2].a.code, 83);
    EXPECT_EQ(sink.actions[2].text, L"copied text");
    EXPECT_EQ(sink.behaviors[1].subId, -1);
    EXPECT_EQ(sink.actions[3].a.code, 76) << "an action code without action is still skipped by its length";
    // The id is expected as the unsigned 65535, not as -1, unlike the subId of this behavior.
    EXPECT_EQ(sink.actions[4].a.controlId, 0xFFFF);

    const PCItemRecord& palette = sink.items[3].r;
    EXPECT_EQ(palette.bitmapId, 75);
    EXPECT_EQ(palette.rows, 0);
    EXPECT_EQ(palette.columns, 4);
    const PCItemRecord& popper = sink.items[4].r;
    EXPECT_EQ(popper.popRows, 3);
    EXPECT_EQ(popper.popColumns, 4);
    // Nothing is added before truncation, and 1/24.5 in single precision lies slightly below the
    // exact value. At a character height of 16, 49 units thus give 31 rather than 32, so the float
    // division has to stay in the formula.
    EXPECT_EQ(popper.faceHeight, (long)((long double)fc->CharHeight() * 49 * (long double)(1.0f / 24.5f)));
    EXPECT_EQ(sink.items[5].r.kind, 0) << "text without a kind";
    EXPECT_EQ(sink.items[5].text, L"No kind");
}

TEST_F(PageContent, ZeroDialogAnswerEndsReading) {
    sink.answer = 0;
    // A sink that declines the dialog is no error, so the status is still PC_OK.
    EXPECT_EQ(Read(500), PC_OK);
    EXPECT_TRUE(sink.items.empty());
}

TEST_F(PageContent, BrokenDescriptions) {
    EXPECT_EQ(Read(601), PC_TRUNCATED) << "a text longer than the resource";
    // The dialog was handed over before the bad text was met; calls already made are not taken
    // back when reading fails.
    EXPECT_EQ(sink.dialogs.size(), 1u);
    EXPECT_TRUE(sink.items.empty());
    // The sink still holds the dialog of 601, so this case is judged by its status alone.
    EXPECT_EQ(Read(602), PC_EMPTY) << "first record neither dialog nor page";
    EXPECT_EQ(ReadControlPCODE(nullptr, 0, &sink), PC_EMPTY);
}

// Every prefix of a real description reads without crossing its end, and never
// hands over more than the whole one does.
TEST_F(PageContent, EveryCutOfADescriptionStaysInside) {
    for (int id : {500, 1100, 600}) {
        std::vector<BYTE> full = Description(id).Bytes();
        Recorder whole;
        ASSERT_EQ(ReadControlPCODE(full.data(), (long)full.size(), &whole), PC_OK);
        // The loop starts with no bytes at all and stops one byte short of the whole description.
        for (size_t n = 0; n < full.size(); n++) {
            // A copy of exactly n bytes on the heap: reading past it is caught by
            // the bounds, not by luck.
            std::vector<BYTE> cut(full.begin(), full.begin() + n);
            Recorder part;
            // The bytes kept in a cut are unchanged, so the size passed here is what tells the
            // reader where the data ends.
            PCStatus s = ReadControlPCODE(cut.data(), (long)n, &part);
            EXPECT_LE(part.items.size(), whole.items.size()) << id << " cut at " << n;
            EXPECT_LE(part.actions.size(), whole.actions.size()) << id << " cut at " << n;
            // A header with no record after it counts as empty too, hence the comparison includes
            // n equal to PC_HEADER_SIZE.
            if (n <= PC_HEADER_SIZE) {
                EXPECT_EQ(s, PC_EMPTY) << id << " cut at " << n;
            }
        }
    }
    std::vector<BYTE> page = Description(500).Bytes();
    Recorder part;
    // Five bytes less end inside the second of the two items, so the first one has already reached
    // the sink.
    EXPECT_EQ(ReadControlPCODE(page.data(), (long)page.size() - 5, &part), PC_TRUNCATED);
    EXPECT_EQ(part.items.size(), 1u) << "the item cut in its body is not handed over";
}

TEST_F(PageContent, HeaderLengthShortensButNeverLengthens) {
    std::vector<BYTE> full = Description(500).Bytes();
    std::vector<BYTE> data = full;
    // The length is 16 bits with the low byte first: 30, 0 below means 30. The smaller of this
    // length and the passed size is the limit.
    data[5] = 0xFF, data[6] = 0xFF;  // claims 65535 bytes
    EXPECT_EQ(ReadControlPCODE(data.data(), (long)data.size(), &sink), PC_OK);
    EXPECT_EQ(sink.items.size(), 2u);
    data = full;
    data[5] = 30, data[6] = 0;  // claims less than the first item needs
    // A new recorder is needed because sink already holds the two items of the first read.
    Recorder shortened;
    EXPECT_EQ(ReadControlPCODE(data.data(), (long)data.size(), &shortened), PC_TRUNCATED);
    EXPECT_TRUE(shortened.items.empty());
}

TEST(PageUnits, ConvertWithThePanelFontMetrics) {
    struct Case {
        long units;
    } cases[] = {{0}, {1}, {12}, {13}, {720}, {-24}};
    for (auto c : cases) {
        // Half a pixel is added and the cast then truncates toward zero. At width 8, 13 units give
        // 8.67 + 0.5, so 9, while -24 units give -16 + 0.5, so -15: negative values do not round
        // symmetrically.
        long double w = (long double)c.units * fc->CharWidth() * (long double)(1.0f / 12.0f) + 0.5L;
        long double h = (long double)fc->CharHeight() * c.units * (long double)(1.0f / 24.0f) + 0.5L;
        EXPECT_EQ(PCUnitsToPixelsH(c.units), (long)w) << c.units;
        EXPECT_EQ(PCUnitsToPixelsV(c.units), (long)h) << c.units;
    }
    // Twelve units make one character width and 24 one character height, whatever the font.
    EXPECT_EQ(PCUnitsToPixelsH(12), fc->CharWidth());
    EXPECT_EQ(PCUnitsToPixelsV(24), fc->CharHeight());
}

TEST(PageStrings, CopyIsBoundedAndTerminated) {
    // The source has no terminator, so the copy must stop by count and write its own.
    const WCHAR src[] = {'a', 'b', 'c', 'd', 'e'};
    WCHAR dst[8];
    EXPECT_EQ(PCstrncpy(dst, src, 5, 3), 3);
    EXPECT_EQ(W(dst), L"abc");
    // The limit of 31 exceeds dst, so the function must not pad up to it as strncpy does. Two
    // characters and a terminator are written, and the terminator replaces the c left by the first
    // call.
    EXPECT_EQ(PCstrncpy(dst, src, 2, 31), 2);
    EXPECT_EQ(W(dst), L"ab");
}

}  // namespace
