// Edit controls over the platform edit window: numbers and separators, typing,
// commit and revert, the field's buttons, lines and the spinner's steps.
#include <string>

#include "controltest.h"
#include "edit.h"
#include "listbox.h"
#include "propertydata.h"
#include "spin.h"
#include "unistr.h"

namespace {

// Drives edit controls in a shown window and compares the places a text can be: the platform edit
// window, the control's stored value, and what the client or the application callback was told.
// Typing is posted to the platform window as characters, so it passes the control's filters and
// its commit and revert keys, while the setters act at once. The callback logs to appMessages and
// can answer a limit request from limitAnswer; the fixture resets both globals before each test.
// The spinner tests replace the field by an owner that records its steps.
std::vector<std::pair<int, long>> appMessages;
long limitAnswer = -1;

// What data means depends on the message: a pointer to a long for focus, a PropertyData array for
// the limit, and an id carried in the pointer itself for the spins. Other messages are logged with
// 0. A negative limitAnswer leaves the offered limit untouched.
int WINAPI RecordApp(long, int message, void* data) {
    long v = 0;
    if (message == FCA_EDITFOCUS) v = *(long*)data;
    if (message == FCA_EDITLIMIT) {
        PropertyData* pd = (PropertyData*)data;
        v = pd[0].propertyId;
        if (limitAnswer >= 0) pd[0].value = limitAnswer;
    }
    if (message == FCA_SPINUP || message == FCA_SPINDOWN) v = (long)data;
    appMessages.push_back({message, v});
    return 1;
}

// Both overloads give a std::wstring, so stored text and plain literals can be compared directly.
// A null text becomes an empty one, so a test that cares about null has to look at the pointer
// itself.
std::wstring W(const WCHAR* s) { return s ? std::wstring(s, s + UNIstrlen(s)) : L""; }
std::wstring W(const char* s) { return std::wstring(s, s + strlen(s)); }


class Edits : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app.callback = RecordApp;
        previous = fc->CurrentApp();
        fc->SetCurrentApp(&app);
        appMessages.clear();
        limitAnswer = -1;
    }
    void TearDown() override {
        // The window goes first, while the test's application record is still current, so whatever
        // the edits report as they are destroyed still finds it.
        WindowFixture::TearDown();
        fc->SetCurrentApp(previous);
    }
    template <class T = FCEdit>
    T* Add(unsigned long id, long valueType = FCVT_STRING, unsigned long options = 0, long h = 24) {
        _FCRect r = {10, 10, 160, h};
        T* e = new T(&r, id);
        // Type and options are set before AddSubview, because joining the realized content view
        // creates the platform window.
        e->SetValueType(valueType);
        e->SetOption(options, 1);
        e->SetClient(&client);
        content->AddSubview(e);
        PumpMessages();
        return e;
    }
    std::string Shown(FCEdit* e) {
        char buf[256] = {};
        // Asks the platform window, so the result can differ from GetStringValue while typed text
        // is uncommitted.
        GetWindowTextA(e->EditHandle(), buf, sizeof buf);
        return buf;
    }
    void Type(FCEdit* e, const char* s) {
        // The cast to BYTE keeps characters above 127 from being sign-extended in the message
        // parameter.
        for (; *s; s++) PostMessageA(e->EditHandle(), WM_CHAR, (BYTE)*s, 1);
        PumpMessages();
    }
    RecordingClient client;
    AppFacet app{0};
    AppFacet* previous = nullptr;
};

}  // namespace

TEST_F(Edits, TheApplicationSetsTheLengthLimit) {
    // Has to be set before Add, because the control asks while it is being added: the request is
    // the first message logged and carries the id 77.
    limitAnswer = 12;
    auto* e = Add(77);
    ASSERT_FALSE(appMessages.empty());
    EXPECT_EQ(appMessages[0].first, FCA_EDITLIMIT);
    EXPECT_EQ(appMessages[0].second, 77);
    EXPECT_EQ(e->GetLengthLimit(), 12);
    EXPECT_EQ(SendMessageA(e->EditHandle(), EM_GETLIMITTEXT, 0, 0), 12);
    limitAnswer = -1;
    EXPECT_EQ(Add(78)->GetLengthLimit(), 255);
}

TEST_F(Edits, NumbersLoseTheirSeparatorsAndUnreadableTextGivesZero) {
    // In the first row the comma goes and the text keeps its decimals, but the whole number is cut
    // to 1234. A string edit keeps the comma, as it is plain text there.
    struct {
        long type;
        const char* in;
        const char* kept;
        long value;
        double dbl;
    } cases[] = {
        {FCVT_LONG, "1,234.5", "1234.5", 1234, 0},
        {FCVT_LONG, "abc", "abc", 0, 0},
        {FCVT_DOUBLE, "1,234.5", "1234.5", 0, 1234.5},
        {FCVT_STRING, "1,234.5", "1,234.5", 0, 0},
    };
    for (auto& c : cases) {
        auto* e = Add(1, c.type);
        e->SetStringValue(IntText(c.in), 0);
        EXPECT_EQ(W(e->GetStringValue()), W(c.kept)) << c.in;
        EXPECT_EQ(Shown(e), c.kept) << c.in;
        if (c.type == FCVT_LONG) {
            EXPECT_EQ(e->GetValue(), c.value) << c.in;
        }
        if (c.type == FCVT_DOUBLE) {
            EXPECT_DOUBLE_EQ(e->GetDoubleValue(), c.dbl) << c.in;
        }
        delete e;
    }
}

TEST_F(Edits, SeparatorsComeFromTheUsersProfile) {
    WriteProfileStringA("intl", "sDecimal", ",");
    WriteProfileStringA("intl", "sThousand", ".");
    auto* e = Add(1, FCVT_DOUBLE);
    // A null value deletes the entry. Everything below still uses the comma, so the edit must have
    // taken its separators when it was made.
    WriteProfileStringA("intl", "sDecimal", nullptr);
    WriteProfileStringA("intl", "sThousand", nullptr);
    EXPECT_EQ(e->DecimalSeparator(), ',');
    e->SetStringValue(IntText("1.234,5"), 0);
    EXPECT_EQ(W(e->GetStringValue()), L"1234.5");
    EXPECT_DOUBLE_EQ(e->GetDoubleValue(), 1234.5);
    // Rounded to four decimals, in the stored value as well as in the text, which shows the user's
    // decimal sign but no thousands separator.
    e->SetDoubleValue(1234.56789123, 0);
    EXPECT_DOUBLE_EQ(e->GetDoubleValue(), 1234.5679);
    EXPECT_EQ(Shown(e), "1234,5679");
}

TEST_F(Edits, WholeNumbersAndDoublesAreShownAsText) {
    auto* e = Add(1, FCVT_LONG);
    e->SetValue(-42, 0);
    EXPECT_EQ(Shown(e), "-42");
    EXPECT_TRUE(client.changed.empty());
    e->SetValue(7, 1);
    EXPECT_EQ(client.changed.size(), 1u);
    struct Case {
        double in;
        long value;
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, while 2.4 gives 2. The last
        // row shows a large number in plain digits, without an exponent.
        const char* shown;
    } cases[] = {{2.5, 3, "3"}, {-2.5, -3, "-3"}, {2.4, 2, "2"}, {123456789.0, 123456789, "123456789"}};
    for (const Case& c : cases) {
        e->SetDoubleValue(c.in, 0);
        EXPECT_EQ(e->GetValue(), c.value) << c.in;
        EXPECT_EQ(Shown(e), c.shown) << c.in;
    }
}

TEST_F(Edits, ADroppedItemBecomesTheTextUnlessAListStillHoldsIt) {
    auto* e = Add(1);
    e->SetStringValue(IntText("before"), 0);
    PCIList holder;
    FCTextItem* held = new FCTextItem(1, 0);
    held->SetText(IntText("held"), 1);
    holder.Append(held);
    FCTextItem* spare = new FCTextItem(2, 0);  // a second entry keeps held linked
    spare->SetText(IntText("spare"), 1);
    holder.Append(spare);
    // A refused move: the source list still holds the item.
    FCDragInfo refused = {0, 1, held, FCDI_HELD};
    FCDragRecord drop = {&refused, nullptr, 0};
    e->HandleDrop(&drop, nullptr);
    EXPECT_EQ(W(e->GetStringValue()), L"before");
    EXPECT_EQ(holder.count, 2u);
    EXPECT_EQ(W(held->GetText()), L"held") << "still the list's, not freed";
    // A copy no list holds is taken and freed.
    FCTextItem* copy = new FCTextItem(3, 0);
    copy->SetText(IntText("dropped"), 1);
    FCDragInfo taken = {0, 1, copy, FCDI_COPY};
    drop = {&taken, nullptr, 0};
    e->HandleDrop(&drop, nullptr);
    EXPECT_EQ(W(e->GetStringValue()), L"dropped");
    // The drag record's pointer is cleared, so nothing can reach the freed item through it.
    EXPECT_EQ(taken.item, nullptr);
    int drops = 0;
    // Counts only the drops, since the log also holds other messages, such as the limit request
    // made when the edit was added.
    for (auto& m : appMessages) drops += m.first == FCA_DROP;
    EXPECT_EQ(drops, 2) << "the application hears of both";
    holder.DestroyList();
}

TEST_F(Edits, ValuesSetBeforeRealizationAreShownAtIt) {
    _FCRect r = {10, 10, 160, 24};
    auto* e = new FCEdit(&r, 5);
    e->SetStringValue(IntText("early"), 0);
    // Starts at -1, so the 0 below proves that the call wrote it. The length is read from the
    // platform window, although "early" is already stored.
    long n = -1;
    e->GetTextLength(&n);
    EXPECT_EQ(n, 0);  // no platform window yet
    content->AddSubview(e);
    EXPECT_EQ(Shown(e), "early");
}

TEST_F(Edits, NumericEditRefusesLettersAndTypingMarksTheTextChanged) {
    auto* e = Add(1, FCVT_LONG);
    // A refused character leaves the edit unchanged, so there is nothing to commit afterwards.
    Type(e, "x");
    EXPECT_EQ(Shown(e), "");
    EXPECT_FALSE(e->ContentsChanged());
    Type(e, "1");
    EXPECT_EQ(Shown(e), "1");
    EXPECT_TRUE(e->ContentsChanged());
    auto* t = Add(2, FCVT_STRING, FCEO_NUMBERSONLY);
    // The letter is dropped and the minus sign kept, so a number can be negative.
    Type(t, "a-1");
    EXPECT_EQ(Shown(t), "-1");
}

TEST_F(Edits, EnterCommitsChangedTextAndEscRevertsIt) {
    auto* e = Add(1);
    e->SetStringValue(IntText("old"), 0);
    // Selects everything, so the typing replaces "old" instead of being inserted into it.
    SendMessageA(e->EditHandle(), EM_SETSEL, 0, -1);
    Type(e, "new");
    EXPECT_EQ(W(e->GetStringValue()), L"old");
    Type(e, "\r");
    EXPECT_EQ(W(e->GetStringValue()), L"new");
    ASSERT_EQ(client.changed.size(), 1u);
    EXPECT_FALSE(e->ContentsChanged());
    Type(e, "\r");  // unchanged: nothing to commit
    EXPECT_EQ(client.changed.size(), 1u);
    // Esc returns to the last committed text, "new", and not to the "old" set at the start.
    Type(e, "zz\x1b");
    EXPECT_EQ(Shown(e), "new");
    EXPECT_FALSE(e->ContentsChanged());
}

TEST_F(Edits, InterfaceEditLeavesEscToThePlatformWindow) {
    auto* e = Add(1, FCVT_STRING, FCEO_INTERFACE);
    e->SetStringValue(IntText("kept"), 0);
    // The same keys revert an ordinary edit; with this option the text stays changed.
    Type(e, "x\x1b");
    EXPECT_TRUE(e->ContentsChanged());
    EXPECT_NE(Shown(e), "kept");
}

TEST_F(Edits, PresetOnlyEditDoesNotCommit) {
    auto* e = Add(1);
    e->SetPresetOnly(1);
    Type(e, "abc\r");
    EXPECT_TRUE(client.changed.empty());
    // Compares the pointer, as W would turn null into an empty text.
    EXPECT_EQ(e->GetStringValue(), nullptr);
}

TEST_F(Edits, FocusSelectsAllOfASingleLineEditAndIsReportedToTheApplication) {
    auto* e = Add(1);
    e->SetStringValue(IntText("hello"), 0);
    auto* m = Add(2, FCVT_STRING, FCEO_MULTILINE, 60);
    m->SetStringValue(IntText("two\r\nlines"), 0);
    // Puts a caret inside the text, so the later check can tell that the focus did not select all
    // of a multi-line edit.
    m->SetSelection(1, 0, 0);
    ASSERT_EQ(e->MakeFirstResponder(), 1);
    PumpMessages();
    long s = 0, t = 0;
    e->GetSelection(&s, &t);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(t, 5);
    EXPECT_EQ(GetFocus(), e->EditHandle());
    // Drops the messages of the first focus change, so the loss and gain found below belong to the
    // move from e to m.
    appMessages.clear();
    ASSERT_EQ(m->MakeFirstResponder(), 1);
    PumpMessages();
    m->GetSelection(&s, &t);
    EXPECT_EQ(t - s, 0);
    bool lost = false, got = false;
    for (auto& msg : appMessages)
        if (msg.first == FCA_EDITFOCUS) (msg.second ? got : lost) = true;
    EXPECT_TRUE(lost);
    EXPECT_TRUE(got);
}

TEST_F(Edits, LeavingTheEditCommitsAndARejectedValueKeepsTheFocus) {
    auto* e = Add(1);
    auto* other = Add(2);
    e->SetNextControl(other);
    ASSERT_EQ(e->MakeFirstResponder(), 1);
    Type(e, "typed");
    // Giving the focus to other makes e resign it, and resigning commits the typed text without
    // Enter.
    ASSERT_EQ(other->MakeFirstResponder(), 1);
    EXPECT_EQ(W(e->GetStringValue()), L"typed");
    e->SetRejected(1);
    EXPECT_EQ(e->ResignFirstResponder(), 0);
}

TEST_F(Edits, LinesInsertDeleteAndRead) {
    auto* e = Add(1, FCVT_STRING, FCEO_MULTILINE, 80);
    long last = -1;
    e->GetLastLine(&last);
    EXPECT_EQ(last, 0);
    e->SetText(IntText("a\r\nb"));
    // Lines count from 0, so 2 is just past "a" and "b".
    e->InsertLine(2, IntText("c"));  // at the end: a line of its own
    EXPECT_EQ(Shown(e), "a\r\nb\r\nc");
    e->InsertLine(5, IntText("d"));  // past the end likewise
    EXPECT_EQ(Shown(e), "a\r\nb\r\nc\r\nd");
    e->InsertLine(0, IntText("z"));
    EXPECT_EQ(Shown(e), "z\r\na\r\nb\r\nc\r\nd");
    e->ReplaceLine(1, IntText("A"));
    EXPECT_EQ(Shown(e), "z\r\nA\r\nb\r\nc\r\nd");
    WCHAR line[8] = {};
    long count = 0;
    e->GetTextLine(3, line, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(W(line), L"c");
    long start = 0, end = 0;
    e->GetLinePos(1, &start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 4);
    long lines = 0;
    e->GetLineCount(&lines);
    // The last line is included, hence lines - 1 to empty the edit.
    e->DeleteLines(0, lines - 1);
    EXPECT_EQ(Shown(e), "");
}

TEST_F(Edits, FieldShowsItsButtonsWhileTheTextIsChanged) {
    auto* f = Add<FCEditText>(1, FCVT_LONG);
    f->SetHasSpinner(1);
    f->SetHasXButton(1);
    f->SetHasChkButton(1);
    f->SetSpinLoc(4);
    f->SetXLoc(4);
    f->SetChkLoc(4);
    f->LayoutControls();
    EXPECT_TRUE(f->Spinner()->IsVisible());
    EXPECT_FALSE(f->CancelButton()->IsVisible());
    // Typing swaps the parts: cancel and commit appear and the spinner hides until the text is
    // committed or reverted.
    Type(f, "1");
    EXPECT_TRUE(f->CancelButton()->IsVisible());
    EXPECT_TRUE(f->CommitButton()->IsVisible());
    EXPECT_FALSE(f->Spinner()->IsVisible());
    _FCRect c, k;
    f->CancelButton()->GetFrame(&c);
    f->CommitButton()->GetFrame(&k);
    // Each button takes 18 at the right end of the 160 wide field, with commit outermost at 142
    // and cancel beside it at 124.
    EXPECT_EQ(k.x, 160 - 18);
    EXPECT_EQ(c.x, 160 - 36);
    // Stands for a click on the button, which the field takes as a notice from that control.
    f->ValueChanged(f->CommitButton());
    EXPECT_EQ(f->GetValue(), 1);
    EXPECT_FALSE(f->CancelButton()->IsVisible());
    Type(f, "2");
    f->ValueChanged(f->CancelButton());
    EXPECT_EQ(Shown(f), "1");
    EXPECT_FALSE(f->CommitButton()->IsVisible());
}

TEST_F(Edits, FieldsEditFrameMakesRoomForItsParts) {
    // Location 1 puts a button on the left and 4 on the right, and each takes 18. Two on the left
    // move the text to 36, one on each side moves it to 18. In a multi-line field the two share
    // one column, so only 18 is lost.
    struct {
        int multi;
        long cancelLoc, commitLoc;
        long x, width;
    } cases[] = {
        {0, 1, 1, 36, 160 - 36},
        {0, 4, 4, 0, 160 - 36},
        {0, 1, 4, 18, 160 - 36},
        {1, 1, 1, 18, 160 - 18},
    };
    for (auto& c : cases) {
        auto* f = Add<FCEditText>(1, FCVT_STRING, c.multi ? (unsigned long)FCEO_MULTILINE : 0ul);
        f->SetXLoc(c.cancelLoc);
        f->SetChkLoc(c.commitLoc);
        f->SetHasXButton(1);
        f->SetHasChkButton(1);
        _FCRect r;
        f->GetEditFrame(&r);
        EXPECT_EQ(r.x, c.x) << c.cancelLoc << c.commitLoc << c.multi;
        EXPECT_EQ(r.width, c.width) << c.cancelLoc << c.commitLoc << c.multi;
        delete f;
    }
}

TEST_F(Edits, SpinnerStepsTheFieldOrAsksTheApplication) {
    auto* f = Add<FCEditText>(9, FCVT_LONG);
    f->SetHasSpinner(1);
    f->SetSpinnerRange(0, 100, 5);
    f->SetValue(10, 0);
    // The client leaves the value alone, because its refreshValue is -1, so the field still holds
    // 10.
    f->Refresh();
    f->Spinner()->SetPosition(10);
    f->Spinner()->SetSpinState(FCSS_UP);
    f->Spinner()->PositionChange();
    EXPECT_EQ(f->GetValue(), 15);
    EXPECT_EQ(Shown(f), "15");
    // With this flag a downward step is left to the application: it gets FCA_SPINDOWN with the
    // field's id 9, and the value stays 15 instead of going back to 10.
    f->SetSpinFlags(FCEditText::APP_SPINS_DOWN);
    f->Spinner()->SetSpinState(FCSS_DOWN);
    f->Spinner()->PositionChange();
    ASSERT_FALSE(appMessages.empty());
    EXPECT_EQ(appMessages.back().first, FCA_SPINDOWN);
    EXPECT_EQ(appMessages.back().second, 9);
    EXPECT_EQ(f->GetValue(), 15);
}

namespace {
// Logs up steps as they are and down steps as -s - 1000, so even a zero step shows its direction:
// 0 for up, -1000 for down.
class StepOwner : public FCControl {
public:
    StepOwner() : FCControl(nullptr) {}
    void IncrementValue(int s) override { steps.push_back(+s); }
    void DecrementValue(int s) override { steps.push_back(-s - 1000); }
    std::vector<int> steps;
};
}  // namespace

TEST(Spinner, StepsStopAtTheLimitsAndAZeroStepIsNeverRefused) {
    // A limit itself may be reached: up from 9 to 10 is taken with an upper limit of 10, up from
    // 10 to 11 is not. A zero step reaches the owner even at or outside the limits. With no half
    // pressed, as in the last row, nothing happens.
    struct {
        long half;
        long position, lower, upper, step;
        bool taken;
        long after;
    } cases[] = {
        {FCSS_UP, 10, 0, 10, 1, false, 10},     {FCSS_UP, 9, 0, 10, 1, true, 10},
        {FCSS_DOWN, 10, 10, 20, -1, false, 10}, {FCSS_DOWN, 10, 0, 20, 1, true, 9},
        {FCSS_UP, 10, 0, 5, -1, true, 9},       {FCSS_UP, 10, 10, 10, 0, true, 10},
        {FCSS_DOWN, 10, 50, 60, 0, true, 10},   {0, 10, 0, 20, 1, false, 10},
    };
    for (auto& c : cases) {
        _FCRect r = {0, 0, 18, 18};
        FCSpin spin(&r);
        StepOwner owner;
        spin.SetSpinOwner(&owner);
        spin.SetLimits(c.lower, c.upper, c.step);
        spin.SetPosition(c.position);
        spin.SetSpinState((unsigned long)c.half);
        spin.PositionChange();
        // Judged by the owner's log, because a zero step that was taken leaves the position as it
        // was.
        EXPECT_EQ(!owner.steps.empty(), c.taken) << c.position << " " << c.step;
        EXPECT_EQ(spin.Position(), c.after) << c.position << " " << c.step;
    }
}

TEST_F(Edits, PressingTheSpinnersUpperHalfStepsOnceAtOnce) {
    _FCRect r = {200, 10, 18, 18};
    auto* spin = new FCSpin(&r);
    auto* owner = new StepOwner;
    content->AddSubview(spin);
    content->AddSubview(owner);
    spin->SetSpinOwner(owner);
    spin->SetLimits(0, 100, 1);
    // In the spinner's own coordinates this is (3, 2), in the upper-left half. Press and release
    // are both queued before the pump, so the single step comes from the press itself and not from
    // repeating.
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 203, 12);
    Post(WM_LBUTTONUP, 0, 203, 12);
    PumpMessages();
    ASSERT_EQ(owner->steps.size(), 1u);
    EXPECT_EQ(owner->steps[0], 1);
    EXPECT_EQ(spin->SpinState(), 0u);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 216, 26);  // lower-right triangle
    Post(WM_LBUTTONUP, 0, 216, 26);
    PumpMessages();
    ASSERT_EQ(owner->steps.size(), 2u);
    // DecrementValue(1) is logged as -1 - 1000, which tells it from an upward step.
    EXPECT_EQ(owner->steps[1], -1001);
}
