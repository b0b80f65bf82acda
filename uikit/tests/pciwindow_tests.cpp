// Window operations of the control interface as a script dialog calls them:
// fonts changed and measured, the tab order walked and changed, tags, and texts
// converted with the window's own connection whatever record is current.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buttons.h"
#include "control.h"
#include "facet.h"
#include "pcicontrol.h"

namespace {

// Gives each test an 8-bit connection with one panel that is not yet realized. Tests that need
// native windows call Realize themselves.
class Windows : public ::testing::Test {
protected:
    void SetUp() override { Open(0); }
    void TearDown() override {
        if (connection) connection->Disconnect();
    }
    // Closes the connection before opening the next, so a test can call it again for another
    // character set. The panel pointer is then overwritten, and windows added earlier must no
    // longer be used.
    void Open(int set) {
        if (connection) connection->Disconnect();
        connection = KELDConnect(1, nullptr, set);
        ASSERT_NE(connection, nullptr);
        ASSERT_EQ(connection->CreateContainer(&panel, KW_PANEL, nullptr, 1, 0, 0, 300, 200, 0), KELD_OK);
    }
    // The id also sets the place: id 1 starts at y 32 and ends at 52, id 2 starts at 54, so
    // windows 20 high do not overlap. For a Unicode connection data must be wide text.
    iPCIWindow* Add(_eWindowType type, int id, const void* data = nullptr) {
        iPCIWindow* w = nullptr;
        EXPECT_EQ(panel->CreateChild(&w, type, KI_CONTROL, id, 10, 10 + 22 * id, 80, 20, 0, const_cast<void*>(data)),
                  KELD_OK);
        return w;
    }
    // Ids of the ring from the container's first window on.
    std::vector<long> Ring() {
        std::vector<long> ids;
        // Starts at firstWindow, so the result shows both the order of the ring and which window
        // the container counts as first. It stops on coming back to the start. The bound of 20
        // ends the walk if a broken ring never returns there.
        FCControl* first = static_cast<FCControl*>(panel->firstWindow->GetView());
        FCControl* c = first;
        do {
            ids.push_back(c->PCI()->id);
            // Checks the backward link of each step too, since a move that mends only the forward
            // links would still give the right ids.
            EXPECT_EQ(c->GetNextControl()->GetPrevControl(), c);
            c = c->GetNextControl();
        } while (c != first && ids.size() < 20);
        return ids;
    }

    iKELDConnection* connection = nullptr;
    iPCIContainer* panel = nullptr;
};

TEST_F(Windows, FontsAreChangedAndMeasured) {
    iPCIWindow* b = Add(KW_PUSHBUTTON, 1, "Go");
    int small = 0, big = 0, width = 0;
    // A small size is measured first so that the height at 24 points has something to be compared
    // with. A height kept from the earlier font would fail the comparison.
    ASSERT_EQ(b->SetFontSize(8), KELD_OK);
    b->GetFontHeight(&small);
    EXPECT_EQ(b->SetFontSize(24), KELD_OK);
    int points = 0;
    b->GetFontSize(&points);
    EXPECT_EQ(points, 24);
    b->GetFontHeight(&big);
    b->GetFontWidth(&width);
    EXPECT_GT(big, small);
    EXPECT_GT(width, 0);
    // The measures are those of the font the control now draws with.
    TEXTMETRICA tm;
    // Any device context will do for measuring, so the screen's is borrowed. The old font goes
    // back in before the release, because a shared context must not keep a font the control may
    // delete.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, static_cast<FCControl*>(b->GetView())->GetFont());
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(big, tm.tmHeight);

    // Pairs each setter and getter with the bit it must switch in the view's font attributes, so a
    // setter wired to the wrong style shows up.
    struct Style {
        _keldstatus (iPCIWindow::*set)(char);
        _keldstatus (iPCIWindow::*get)(char*);
        WORD bit;
    } styles[] = {
        {&iPCIWindow::SetFontBold, &iPCIWindow::GetFontBold, FCFA_BOLD},
        {&iPCIWindow::SetFontItalic, &iPCIWindow::GetFontItalic, FCFA_ITALIC},
        {&iPCIWindow::SetFontUnderline, &iPCIWindow::GetFontUnderline, FCFA_UNDERLINE},
        {&iPCIWindow::SetFontStrikethru, &iPCIWindow::GetFontStrikethru, FCFA_STRIKETHRU},
    };
    for (const Style& s : styles) {
        // 9 is neither answer, so a getter that writes nothing is noticed.
        char on = 9;
        (b->*s.set)(1);
        (b->*s.get)(&on);
        EXPECT_EQ(on, 1) << s.bit;
        EXPECT_TRUE(static_cast<FCControl*>(b->GetView())->FontAttributes() & s.bit);
        (b->*s.set)(0);
        (b->*s.get)(&on);
        EXPECT_EQ(on, 0) << s.bit;
    }
    // Reads the style back from the GDI font itself: an attribute bit alone would not prove that
    // the font was made anew. 700 is the Windows weight for bold.
    LOGFONTA lf;
    b->SetFontBold(1);
    GetObjectA(static_cast<FCControl*>(b->GetView())->GetFont(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, 700);
}

TEST_F(Windows, FontFaceGoesBothWaysAndIsBoundedByTheFaceField) {
    iPCIWindow* b = Add(KW_STATICTEXT, 1, "x");
    ASSERT_EQ(b->SetFontName("Courier New"), KELD_OK);
    char face[64];
    // With the buffer full of x, the comparison holds only if GetFontName writes the ending zero
    // itself.
    memset(face, 'x', sizeof face);
    b->GetFontName(face);
    EXPECT_STREQ(face, "Courier New");
    LOGFONTA lf;
    GetObjectA(static_cast<FCControl*>(b->GetView())->GetFont(), sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    // 60 letters are longer than the face field. The name is cut to KELD_FACE_MAX - 1 letters and
    // a zero, which fill indexes 0 to KELD_FACE_MAX - 1, so the x at KELD_FACE_MAX must survive.
    std::string longFace(60, 'F');
    b->SetFontName(longFace.c_str());
    memset(face, 'x', sizeof face);
    b->GetFontName(face);
    EXPECT_EQ(std::string(face), std::string(KELD_FACE_MAX - 1, 'F'));
    EXPECT_EQ(face[KELD_FACE_MAX], 'x') << "nothing written past the face field";
}

TEST_F(Windows, ContainersHaveNoFont) {
    // Values no font would give. The calls answer KELD_OK on a container yet write nothing, so a
    // caller cannot tell from the status that there was no font and should set its variables
    // beforehand.
    int points = -1;
    char bold = 7;
    EXPECT_EQ(panel->SetFontSize(30), KELD_OK);
    EXPECT_EQ(panel->GetFontSize(&points), KELD_OK);
    EXPECT_EQ(points, -1);
    EXPECT_EQ(panel->GetFontBold(&bold), KELD_OK);
    EXPECT_EQ(bold, 7);
}

TEST_F(Windows, TabIndexMovesAWindowInTheRing) {
    iPCIWindow* only = Add(KW_PUSHBUTTON, 1, "a");
    // With no other window to stand before or behind there is no place to move to, and the call
    // reports that instead of succeeding quietly.
    EXPECT_EQ(only->SetTabIndex(0), KELD_NOELEMENT);  // a ring of one
    iPCIWindow* b = Add(KW_PUSHBUTTON, 2, "b");
    iPCIWindow* c = Add(KW_PUSHBUTTON, 3, "c");
    Add(KW_PUSHBUTTON, 4, "d");
    EXPECT_EQ(Ring(), (std::vector<long>{1, 2, 3, 4}));
    // The cases build on each other: each starts from the ring the one before left, so their order
    // matters. The index counts places after the window is taken out. In the last case 3 1 4 2
    // without 3 is 1 4 2, and place 2 there gives 1 4 3 2.
    struct Case {
        iPCIWindow* w;
        int index;
        std::vector<long> ring;
    } cases[] = {
        {c, 0, {3, 1, 2, 4}},     // 0: the container's first window
        {b, 99, {3, 1, 4, 2}},    // past the end: last
        {only, 1, {3, 1, 4, 2}},  // after the first window
        {c, 2, {1, 4, 3, 2}},     // the first window moved on
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.w->SetTabIndex(k.index), KELD_OK);
        // Moving the first window away must also hand firstWindow to its successor. Ring starts
        // there, so a stale first window would give 3 2 1 4 in the last case.
        EXPECT_EQ(Ring(), k.ring) << k.w->id << " to " << k.index;
    }
}

TEST_F(Windows, TagsAreKeptAndHandedOutBounded) {
    iPCIWindow* b = Add(KW_CHECKBOX, 1, "x");
    // The 16 bytes past KELD_TAG_MAX are there to show a write beyond the tag's limit.
    char buf[KELD_TAG_MAX + 16];
    memset(buf, 'x', sizeof buf);
    b->GetTag(buf);
    // A window without a tag gives two zero bytes, which read as an empty text in 8-bit and in
    // wide characters alike.
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0);
    b->SetTag("ok-button");
    b->GetTag(buf);
    EXPECT_STREQ(buf, "ok-button");
    std::string longTag(400, 't');
    // 400 letters are cut to KELD_TAG_MAX - 1 and a zero. The x just behind that must stay, so a
    // caller's buffer of KELD_TAG_MAX bytes is enough here.
    b->SetTag(longTag.c_str());
    memset(buf, 'x', sizeof buf);
    b->GetTag(buf);
    EXPECT_EQ(std::string(buf), std::string(KELD_TAG_MAX - 1, 't'));
    EXPECT_EQ(buf[KELD_TAG_MAX], 'x');
    // A null tag is accepted and clears the old one.
    b->SetTag(nullptr);
    b->GetTag(buf);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(Windows, TextsUseTheWindowsOwnConnection) {
    // Replaces the 8-bit connection from SetUp, so that texts go in and out as wide characters.
    Open(RVS_CS_UNICODE);
    iPCIButton* b = static_cast<iPCIButton*>(Add(KW_PUSHBUTTON, 1, L"Wide"));
    iKELDConnection* host = KELDConnect(2, nullptr, 0);
    // If the button converted with the current record instead of its own connection, the wide
    // buffer below would be filled with 8-bit text.
    host->SetContext();  // an 8-bit caller's record is current meanwhile
    WCHAR buf[16];
    int size = sizeof buf;
    EXPECT_EQ(b->GetText(buf, &size), KELD_OK);
    EXPECT_EQ(std::wstring(buf), L"Wide");
    // Sizes are bytes, not characters: the call takes the buffer's 32 bytes and gives back 4
    // characters of 2 bytes each, without the ending zero.
    EXPECT_EQ(size, 8);
    host->Disconnect();  // and now none is
    EXPECT_EQ(b->SetText(L"Again"), KELD_OK);
    // The last call left the text's length, 8, in size. Unless it is set again, the next call
    // would be told that the buffer has only 8 bytes.
    size = sizeof buf;
    EXPECT_EQ(b->GetText(buf, &size), KELD_OK);
    EXPECT_EQ(std::wstring(buf), L"Again");
    b->SetTag(L"tag");
    b->GetTag(buf);
    EXPECT_EQ(std::wstring(buf), L"tag");
}

// Deletes its container (or its whole connection) when the window is closed,
// answering "not handled" so that the toolkit goes on closing.
class Closer : public iPCIWindowEvent {
public:
    // What to do inside Close, set by the test once it knows its connection and container.
    std::function<void()> act;
    HWND window = nullptr;
    bool aliveAfterAct = false;
    _eventgroup GetEventGroup() override { return KEG_WINDOW; }
    char IsEventGroup(_eventgroup g) override { return g == KEG_WINDOW; }
    _eventstatus Close(iPCIWindow*) override {
        // The window is looked at right after the deletion, while the close message is still being
        // handled. It must still exist, since the toolkit goes on using it after this handler
        // returns.
        act();
        aliveAfterAct = IsWindow(window) != 0;
        return PCI_EVT_NOTHANDLED;
    }
    // The other events are pure interface duty: each is answered as not handled, so the handler
    // does not stand in for the toolkit anywhere.
    _eventstatus Created(iPCIWindow*) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus Paint(iPCIWindow*) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus GotFocus(iPCIWindow*) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus LostFocus(iPCIWindow*) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus Cut(iPCIWindow*) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus Copy(iPCIWindow*) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus Paste(iPCIWindow*) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus HScroll(iPCIWindow*) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus VScroll(iPCIWindow*) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus Activate(iPCIWindow*, _pciactivestate) override { return PCI_EVT_NOTHANDLED; }
    _eventstatus Size(iPCIWindow*, _pciwindowstate, long, long) override { return PCI_EVT_NOTHANDLED; }
};

TEST_F(Windows, ACloseHandlerThatDeletesItsDialogLetsTheCloseFinishFirst) {
    // Pass 0 deletes the container, pass 1 the whole connection. Both take away the window whose
    // message is running.
    for (int disconnect = 0; disconnect < 2; disconnect++) {
        // Pass 0 uses what SetUp opened and drops it at its end, so pass 1 has to open its own.
        if (!connection) {
            connection = KELDConnect(1, nullptr, 0);
            ASSERT_EQ(connection->CreateContainer(&panel, KW_PANEL, nullptr, 1, 0, 0, 300, 200, 0), KELD_OK);
        }
        Add(KW_PUSHBUTTON, 1, "OK");
        ASSERT_EQ(panel->Realize(), KELD_OK);
        // Lives on the stack. That is enough because SendMessage comes back only after the close
        // has been handled, and the container is gone before the pass ends.
        Closer closer;
        panel->GetWindowHandle(&closer.window);
        ASSERT_TRUE(IsWindow(closer.window));
        // Plain copies for the lambdas to hold by value, independent of the fixture's members,
        // which are reset at the end of the pass.
        iKELDConnection* c = connection;
        iPCIContainer* p = panel;
        if (disconnect) closer.act = [c]() { c->Disconnect(); };
        else closer.act = [c, p]() { c->DeleteContainer(p); };
        panel->AddEventHandler(&closer);
        SendMessageA(closer.window, WM_CLOSE, 0, 0);
        // The two checks belong together: the window was alive inside the handler and is gone once
        // the message has returned, so the deletion was put off but not forgotten.
        EXPECT_TRUE(closer.aliveAfterAct) << "the toolkit was still closing it";
        EXPECT_FALSE(IsWindow(closer.window)) << disconnect;
        if (disconnect) {
            // Cleared so that TearDown does not disconnect a second time.
            connection = nullptr;  // gone with the message
        } else {
            // The deleted container must also have left its connection's list, or Disconnect would
            // come upon it again.
            EXPECT_EQ(connection->containers, nullptr);
            connection->Disconnect();
            connection = nullptr;
        }
    }
}

TEST_F(Windows, StatesColoursAndHandles) {
    iPCIWindow* b = Add(KW_PUSHBUTTON, 1, "b");
    // Each flag is read back twice, through the interface's getter and from the view, so a getter
    // that only repeats a stored value would be caught.
    struct Flag {
        _keldstatus (iPCIWindow::*set)(char);
        _keldstatus (iPCIWindow::*get)(char*);
        int (FCView::*view)();
    } flags[] = {
        {&iPCIWindow::SetEnabled, &iPCIWindow::GetEnabled, &FCView::IsEnabled},
        {&iPCIWindow::SetReadOnly, &iPCIWindow::GetReadOnly, &FCView::IsReadOnly},
        {&iPCIWindow::SetVisible, &iPCIWindow::GetVisible, &FCView::IsVisible},
    };
    for (const Flag& f : flags) {
        // Ends on 1, which leaves the button enabled and visible for the focus checks below, and
        // read-only as well.
        for (char on : {0, 1}) {
            char got = 9;
            (b->*f.set)(on);
            (b->*f.get)(&got);
            EXPECT_EQ(got, on);
            EXPECT_EQ((b->GetView()->*f.view)() != 0, on != 0);
        }
    }
    b->SetBackColor(0x123456);
    unsigned long colour = 0;
    b->GetBackColor(&colour);
    EXPECT_EQ(colour, 0x123456u);
    // The status is KELD_OK although no pointer shape is delivered, so the caller's variable keeps
    // its 77.
    int pointer = 77;
    EXPECT_EQ(b->GetMousePointer(&pointer), KELD_OK);
    EXPECT_EQ(pointer, 77) << "left untouched";

    iPCIButton* button = static_cast<iPCIButton*>(b);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
    // The two ways to give a picture replace each other: by number the view keeps id 42, by handle
    // it keeps the bitmap and its id turns to -1.
    button->SetBitmap(42ul, GetModuleHandleA(nullptr));
    EXPECT_EQ(static_cast<FCButton*>(b->GetView())->BitmapId(), 42);
    button->SetBitmap(bitmap, 1);
    EXPECT_EQ(static_cast<FCButton*>(b->GetView())->BitmapId(), -1);
    EXPECT_EQ(static_cast<FCButton*>(b->GetView())->GetBitmap(), bitmap);

    // Handles, focus and the show states need native windows, which exist only from here on.
    ASSERT_EQ(panel->Realize(), KELD_OK);
    HWND own = nullptr, parentOfButton = nullptr;
    panel->GetWindowHandle(&own);
    b->GetParentWindowHandle(&parentOfButton);
    EXPECT_TRUE(IsWindow(own));
    // The button's parent handle is the panel's own window.
    EXPECT_EQ(parentOfButton, own);
    EXPECT_TRUE(IsWindowVisible(own));
    EXPECT_EQ(b->SetFocus(), KELD_OK);
    char mine = 0;
    // Focus is asked from both sides: the button says whether it has it, and the panel names the
    // window that does.
    b->HaveFocus(&mine);
    EXPECT_EQ(mine, 1);
    iPCIWindow* focused = nullptr;
    panel->GetFocus(&focused);
    EXPECT_EQ(focused, b);
    panel->Minimize();
    EXPECT_TRUE(IsIconic(own));
    // Called on the minimized window, so this also covers going straight from an icon to full
    // size.
    panel->Maximize();
    EXPECT_TRUE(IsZoomed(own));
}

TEST_F(Windows, AHiddenContainerIsRealisedHidden) {
    iPCIContainer* hidden = nullptr;
    // The hidden flag must last until Realize: the native window is made, but not shown.
    ASSERT_EQ(connection->CreateContainer(&hidden, KW_PANEL, nullptr, 2, 0, 0, 100, 80, KELD_HIDDEN), KELD_OK);
    ASSERT_EQ(hidden->Realize(), KELD_OK);
    HWND w = nullptr;
    hidden->GetWindowHandle(&w);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(Windows, KeyStateWordHasShiftAltAndControl) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The thread's real key table is kept and put back before the check, so a failure does not
    // leave Shift and Control held down for later tests.
    BYTE saved[256];
    memcpy(saved, keys, sizeof keys);
    // The high bit, 0x80, marks a key as down in the table that SetKeyboardState takes.
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0x80;
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    short state = panel->GetKeyState();
    SetKeyboardState(saved);
    // Only the low three bits count here. Shift and Control down with Alt up must give 5, bits 0
    // and 2, so Alt's place is bit 1.
    EXPECT_EQ(state & 0x7, 0x5);
}

TEST_F(Windows, AProxyContainersTextIsItsWindowsText) {
    // A plain system window, made without the toolkit, stands for one a caller already has. The
    // proxy keeps no text of its own: reads come from this window and SetText changes its title.
    HWND w = CreateWindowA("STATIC", "caller", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(w));
    iPCIContainer* proxy = nullptr;
    ASSERT_EQ(connection->CreateContainerProxy(&proxy, KW_PROXY, w, 3), KELD_OK);
    char buf[16];
    int size = sizeof buf;
    EXPECT_EQ(proxy->GetText(buf, &size), KELD_OK);
    EXPECT_STREQ(buf, "caller");
    // Counts the characters of "caller" without the ending zero, the same as GetTextLen.
    EXPECT_EQ(size, 6);
    int n = 0;
    proxy->GetTextLen(&n);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(proxy->SetText("renamed"), KELD_OK);
    GetWindowTextA(w, buf, sizeof buf);
    EXPECT_STREQ(buf, "renamed");
    iPCIWindow* child = reinterpret_cast<iPCIWindow*>(1);
    EXPECT_EQ(proxy->CreateChild(&child, KW_PUSHBUTTON, KI_BUTTON, 1, 0, 0, 10, 10, 0, nullptr), KELD_UNSUPPORTED)
        << "a caller's window has no view tree for controls";
    // The caller made the window and destroys it. The proxy still exists then, and goes with the
    // connection in TearDown.
    DestroyWindow(w);
}

TEST_F(Windows, GeometrySettersKeepTheVisibility) {
    iPCIWindow* shown = Add(KW_PUSHBUTTON, 1, "a");
    iPCIWindow* hidden = Add(KW_PUSHBUTTON, 2, "b");
    hidden->SetVisible(0);
    // The values are chosen for their edges: a negative top must keep its sign, and the height has
    // bits above 16. 0x10019 cut to a short is 0x19, so 25 comes back.
    struct Field {
        _keldstatus (iPCIWindow::*set)(long);
        _keldstatus (iPCIWindow::*get)(long*);
        long value;
    } fields[] = {
        {&iPCIWindow::SetLeft, &iPCIWindow::GetLeft, 33},
        {&iPCIWindow::SetTop, &iPCIWindow::GetTop, -4},
        {&iPCIWindow::SetWidth, &iPCIWindow::GetWidth, 70},
        {&iPCIWindow::SetHeight, &iPCIWindow::GetHeight, 0x10019},  // the low 16 bits count
    };
    for (const Field& f : fields) {
        // Both windows get every change, because a setter that shows the window as a side effect
        // is noticed only on the hidden one.
        for (iPCIWindow* w : {shown, hidden}) {
            (w->*f.set)(f.value);
            long got = 0;
            (w->*f.get)(&got);
            EXPECT_EQ(got, (short)f.value);
        }
        EXPECT_TRUE(shown->GetView()->IsVisible());
        EXPECT_FALSE(hidden->GetView()->IsVisible());
    }
    // Move sets all four values in one call and must leave the visibility alone just as the single
    // setters do.
    shown->Move(5, 6, 40, 30);
    _FCRect r;
    shown->GetView()->GetFrame(&r);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.height, 30);
    EXPECT_TRUE(shown->GetView()->IsVisible());
}

}  // namespace
