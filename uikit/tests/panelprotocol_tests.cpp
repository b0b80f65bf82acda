// The panel protocol as a host drives it: registration with and without a
// callback, the saved position in the host's ini file, the callback route through
// the current record and its object, and the control-information query in this
// process and through the shared section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facet.h"
#include "panelprotocol.h"
#include "panelwindows.h"
#include "settingsview.h"
#include "testkit.h"
#include "buttons.h"
#include "win/platform.h"

// Sends the panel protocol's messages through ApptoFC as an application would and checks the
// answers, the AppFacet record and the callbacks made. Host logs each callback as context and
// message in a static list, which SetUp clears along with choosing a fresh ini path. Tests call
// Register, take the record from fc->Apps() and work on it; registering doesn't make it current,
// so a test that needs a current record sets it first. PagesHost supplies pages where the panel is
// really shown. TearDown destroys the records left over.
extern "C" long WINAPI ApptoFC(long message, long data);

namespace {

// A host: keeps every callback and names its ini file when asked.
struct Host {
    // Static because the callback is a plain function: the context number it gets is part of what
    // is tested and can't carry an object.
    static std::vector<std::pair<long, int>> calls;
    static std::string ini;
    static bool fillWhole;
    static int WINAPI Callback(long context, int message, void* data) {
        calls.push_back({context, message});
        if (message == FCA_INIFILE) {
            // The whole-buffer case writes 128 bytes without a terminator; lstrcpynA copies at
            // most 127 and always ends the string.
            if (fillWhole)
                memset(data, 'A', 128);
            else
                lstrcpynA(static_cast<char*>(data), ini.c_str(), 128);
        }
        return 1;
    }
};
std::vector<std::pair<long, int>> Host::calls;
std::string Host::ini;
bool Host::fillWhole = false;

// Adds 1000000 to the context so that the shared log tells this callback from Host's, and returns
// 7 where Host returns 1.
int WINAPI ObjectCallback(long context, int message, void*) {
    Host::calls.push_back({context + 1000000, message});
    return 7;
}

class PanelProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        Host::calls.clear();
        // Statics outlive a test, so the flag is reset here.
        Host::fillWhole = false;
        dir = testkit::MakeTempDir("uikitpanel");
        Host::ini = dir + "\\host.ini";
    }
    void TearDown() override {
        while (fc->Apps()) AppFacetDestroy(fc->Apps());
    }
    // The window handle 0x1234 is made up; a test that shows the panel must clear the record's
    // parent first. The answer is ApptoFC's own.
    long Register(FCtoAppProc callback, long context, long charSet = 0, long message = FCM_REGISTER) {
        fcRegisterMsgData_tag m = {reinterpret_cast<HWND>(0x1234), callback, context, 0, charSet};
        return ApptoFC(message, reinterpret_cast<long>(&m));
    }
    std::string dir;
};

TEST_F(PanelProtocol, RegistrationWithoutCallbackOpensAtDefaultPlace) {
    // The answer is 0 although a record is made, so success is read from the list.
    EXPECT_EQ(Register(nullptr, 5), 0);
    AppFacet* a = fc->Apps();
    ASSERT_NE(a, nullptr);
    // A null callback is replaced by a built-in one, so the field still holds a function.
    EXPECT_EQ(a->callback, ourFCtoApp);
    EXPECT_EQ(a->position.x, 2);
    EXPECT_EQ(a->position.y, 110);
    EXPECT_EQ(a->iniFile[0], 0) << "no callback: nothing asked";
    EXPECT_EQ(a->task, PS_GetCurrentTask());
    EXPECT_EQ(fc->CurrentApp(), nullptr) << "a new record is not made current";
    EXPECT_EQ(ApptoFC(FCM_UNREGISTER, 0), 1);
    EXPECT_EQ(fc->Apps(), nullptr);
    EXPECT_EQ(fc->CurrentApp(), nullptr);
}

TEST_F(PanelProtocol, PositionComesFromAndGoesToTheHostsIniFile) {
    // Each coordinate is judged by itself: with 5000 and 40, x falls back to 2 while y stays 40.
    struct Case {
        const char *x, *y;
        long wantX, wantY;
    } cases[] = {
        {"5", "-7", 5, -7},          // negative positions are used as they are
        {"5000", "40", 2, 40},       // beyond the screen: the default
        {"30", "5000", 30, 110},
    };
    for (auto c : cases) {
        // Written before registering, because the position is read while the record is being made.
        WritePrivateProfileStringA("Facet", "X Location", c.x, Host::ini.c_str());
        WritePrivateProfileStringA("Facet", "Y Location", c.y, Host::ini.c_str());
        Register(Host::Callback, 9);
        AppFacet* a = fc->Apps();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->position.x, c.wantX) << c.x;
        EXPECT_EQ(a->position.y, c.wantY) << c.y;
        ASSERT_EQ(Host::calls.size(), 1u);
        EXPECT_EQ(Host::calls[0], std::make_pair(9L, (int)FCA_INIFILE));
        ASSERT_NE(a->frame, nullptr);
        // Unregistering saves where the frame is now, not what was loaded: 17 and 23 replace the
        // values written above. The default 0 in the reads below would expose a missing key.
        _FCRect moved = {17, 23, 10, 10};
        a->frame->SetFrame(&moved);
        EXPECT_EQ(ApptoFC(FCM_UNREGISTER, 0), 1);
        EXPECT_EQ(GetPrivateProfileIntA("Facet", "X Location", 0, Host::ini.c_str()), 17);
        EXPECT_EQ(GetPrivateProfileIntA("Facet", "Y Location", 0, Host::ini.c_str()), 23);
        // The next round again expects exactly one callback.
        Host::calls.clear();
    }
}

TEST_F(PanelProtocol, IniNameFillingTheWholeBufferIsCut) {
    Host::fillWhole = true;
    Register(Host::Callback, 1);
    ASSERT_NE(fc->Apps(), nullptr);
    // The last of the 128 bytes is overwritten with the terminator, which leaves 127 characters.
    EXPECT_EQ(strlen(fc->Apps()->iniFile), 127u);
}

TEST_F(PanelProtocol, SecondRegistrationChangesOnlyTheContext) {
    Register(Host::Callback, 1, 2, FCM_REGISTER_CHARSET);
    AppFacet* a = fc->Apps();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->strings.ClientSet(), 2);
    Host::calls.clear();
    // Differs from the first call in callback, context and character set; the context alone may
    // change.
    Register(nullptr, 2, 3, FCM_REGISTER_CHARSET);
    EXPECT_EQ(fc->Apps(), a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->context, 2);
    EXPECT_EQ(a->callback, Host::Callback);
    EXPECT_EQ(a->strings.ClientSet(), 2);
    EXPECT_TRUE(Host::calls.empty()) << "not shown: no notice";

    // The flag is set by hand so that the record counts as shown without a window.
    a->flags |= AF_SHOWN;
    fc->SetAppFCcontext(a);
    Register(nullptr, 3);
    ASSERT_EQ(Host::calls.size(), 1u);
    // The notice goes out before the context is replaced: 2 is reported, then 3 is stored.
    EXPECT_EQ(Host::calls[0], std::make_pair(2L, (int)FCA_REREGISTERED)) << "the old context, message 0";
    EXPECT_EQ(a->context, 3);

    // Another record current (a connection's, say): the notice still carries this host's context.
    AppFacet other(0);
    other.context = 99;
    fc->SetAppFCcontext(&other);
    Host::calls.clear();
    Register(nullptr, 4);
    ASSERT_EQ(Host::calls.size(), 1u);
    EXPECT_EQ(Host::calls[0].first, 3L);
    fc->SetAppFCcontext(nullptr);
    Register(nullptr, 5);
    ASSERT_EQ(Host::calls.size(), 2u);
    EXPECT_EQ(Host::calls[1].first, 4L) << "also with no current record";
    // No window stands behind the flag, so it is taken off before TearDown destroys the record.
    a->flags &= ~AF_SHOWN;
}

// Answers 1 like a willing host but leaves the name buffer alone, so the return value can't be
// taken as proof of a name.
int WINAPI NamelessHost(long, int, void*) { return 1; }

TEST_F(PanelProtocol, AHostWithoutAnIniFileKeepsNoPosition) {
    // A null key deletes the whole section, so leftovers of an earlier run can't upset the check
    // for -1.
    WriteProfileStringA("Facet", nullptr, nullptr);
    Register(NamelessHost, 1);
    ASSERT_NE(fc->Apps(), nullptr);
    EXPECT_EQ(fc->Apps()->position.x, 2);
    EXPECT_EQ(ApptoFC(FCM_UNREGISTER, 0), 1);
    EXPECT_EQ(GetProfileIntA("Facet", "X Location", -1), -1) << "nothing written to the system's profile";
}

TEST_F(PanelProtocol, UnregisteredProcessAndUnknownMessagesGetZero) {
    // Sent before any record exists; the numbers in the second list are sent with one registered.
    for (long m : {1L, 2L, 3L, 4L, 6L, 7L, 17L, 20L}) EXPECT_EQ(ApptoFC(m, 0), 0) << m;
    Register(Host::Callback, 1);
    for (long m : {5L, 13L, 14L, 25L, -1L, 1000L}) EXPECT_EQ(ApptoFC(m, 0), 0) << m;
    EXPECT_EQ(ApptoFC(FCM_HIDE, 0), 0) << "hiding a panel that is not shown";
    EXPECT_EQ(ApptoFC(FCM_SELCHANGED, 0), 0) << "selection change while hidden";
}

TEST_F(PanelProtocol, CallbacksGoThroughTheCurrentRecordAndObject) {
    EXPECT_EQ(FCSendToApp(FCA_HELP, nullptr), 0) << "no current record";
    Register(Host::Callback, 44);
    AppFacet* a = fc->Apps();
    fc->SetAppFCcontext(a);
    Host::calls.clear();
    EXPECT_EQ(FCSendToApp(FCA_HELP, nullptr), 1);
    // Traces how context and callback are chosen separately. Id 8 without a callback gives Host
    // with 8; with one, ObjectCallback with 8, logged as 1000008; id 0 with a callback gives
    // ObjectCallback with the record's 44, logged as 1000044.
    KELDObject object;
    object.id = 8;
    a->currentObject = &object;
    FCSendToApp(FCA_HELP, nullptr);
    object.callback = ObjectCallback;
    EXPECT_EQ(FCSendToApp(FCA_HELP, nullptr), 7);
    object.id = 0;
    FCSendToApp(FCA_HELP, nullptr);
    // The object is a local, so the record must let go of it before it dies.
    a->currentObject = nullptr;
    std::vector<std::pair<long, int>> want = {{44, FCA_HELP}, {8, FCA_HELP}, {1000008, FCA_HELP}, {1000044, FCA_HELP}};
    EXPECT_EQ(Host::calls, want);
}

// Unpacks a query sent as a window message: the protocol message is in wParam and its data in
// lParam, and ApptoFC's answer becomes the message's result.
LRESULT CALLBACK PanelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == FCM_CONTROL_INFO) return ApptoFC((long)wp, (long)lp);
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(PanelProtocol, ControlInformationWithoutAShownPage) {
    fcControlInfoMsgData_tag q = {};
    q.question = 0;
    // Asking with -1 requests the number of entries, which comes back in the same field.
    q.which = -1;
    EXPECT_EQ(ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q)), 0) << "no current record";
    Register(Host::Callback, 1);
    fc->SetAppFCcontext(fc->Apps());
    EXPECT_EQ(ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q)), 1);
    EXPECT_EQ(q.which, 0) << "no page shown: no entries";

    // The same question through the shared section and a window message, as
    // another process asks it.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PanelProtocolTest";
    RegisterClassA(&wc);
    HWND panel = CreateWindowA("PanelProtocolTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(panel, nullptr);
    fcControlInfoMsgData_tag r = {};
    r.panel = panel;
    r.which = -1;
    // A marker: with no page shown nothing fills the entry, so 77 coming back shows that the
    // struct was copied both ways.
    r.info.id = 77;
    EXPECT_EQ(FCGetAppsControlInfo(&r), 1);
    EXPECT_EQ(r.which, 0);
    EXPECT_EQ(r.info.id, 77) << "the entry travels there and back";
    EXPECT_EQ(controlInfo->info.id, 77);
    // The window goes first, since a class can't be unregistered while a window of it exists.
    DestroyWindow(panel);
    UnregisterClassA("PanelProtocolTest", wc.hInstance);
}

}  // namespace

namespace {

// LOGPALETTE has room for one entry; the array behind it holds the second. The caller owns the
// palette returned.
HPALETTE SmallPalette() {
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[1];
    } p = {};
    p.head.palVersion = 0x300;
    p.head.palNumEntries = 2;
    return CreatePalette(&p.head);
}

TEST_F(PanelProtocol, ColoursAreCopiedFromTheHostAndPalettesDeletedUnlessBorrowed) {
    Register(Host::Callback, 1);
    AppFacet* a = fc->Apps();
    // Sized in advance, so the strings don't move after their addresses are taken.
    std::vector<std::string> names(256);
    std::vector<void*> pointers(256);
    for (int i = 0; i < 256; i++) {
        names[i] = "colour " + std::to_string(i);
        pointers[i] = &names[i][0];
    }
    long custom[16];
    for (int i = 0; i < 16; i++) custom[i] = 100 + i;
    HPALETTE borrowed = SmallPalette(), owned = SmallPalette();

    fcColorsMsgData_tag m = {borrowed, pointers.data(), custom, 0x1 | 0x4};
    EXPECT_EQ(ApptoFC(FCM_COLORS, reinterpret_cast<long>(&m)), 1);
    EXPECT_EQ(a->flags & (AF_MARKCUSTOM | AF_BORROWEDPALETTE | AF_PALETTE256),
              (unsigned long)(AF_MARKCUSTOM | AF_BORROWEDPALETTE));
    // Changing the host's array after the call must not reach the record, which still reads 100 +
    // 3 = 103.
    custom[3] = 0;
    ASSERT_NE(a->customColors, nullptr);
    EXPECT_EQ(a->customColors[3], 103) << "copied, not kept";
    ASSERT_NE(a->colorNames, nullptr);
    // The host's one-byte names are stored as wide text.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(a->colorNames[239])), L"colour 239");

    fcColorsMsgData_tag second = {owned, pointers.data(), nullptr, 0x2};
    ApptoFC(FCM_COLORS, reinterpret_cast<long>(&second));
    // GetObjectType answers 0 for a deleted handle, which is how this test tells deleted palettes
    // from living ones.
    EXPECT_NE(GetObjectType(borrowed), 0u) << "a borrowed palette stays the host's";
    EXPECT_EQ(a->customColors, nullptr) << "null: the panel's defaults";
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(a->colorNames[255])), L"colour 255") << "256 names";
    // The old palette must be compared with the new one before it is deleted, or the record would
    // be left with a dead handle.
    ApptoFC(FCM_COLORS, reinterpret_cast<long>(&second));
    EXPECT_NE(GetObjectType(owned), 0u) << "the same palette sent again is kept, not deleted";
    EXPECT_EQ(a->palette, owned);

    fcColorsMsgData_tag third = {nullptr, nullptr, nullptr, 0};
    ApptoFC(FCM_COLORS, reinterpret_cast<long>(&third));
    EXPECT_EQ(GetObjectType(owned), 0u) << "the panel's own palette is deleted";
    EXPECT_EQ(a->colorNames, nullptr);
    // The panel leaves a borrowed palette alone, so the test deletes it; owned is already gone.
    DeleteObject(borrowed);
}

TEST_F(PanelProtocol, StyledColoursLabelsAndTable) {
    Register(Host::Callback, 1);
    AppFacet* a = fc->Apps();
    // Since the address is what is kept, a host must leave the table in place for as long as the
    // record uses it.
    COLORREF table[256] = {};
    long styled[48];
    for (int i = 0; i < 48; i++) styled[i] = i * 2;
    char palette[] = "Palette", customText[] = "Custom", user[] = "User";
    fcTarnsetColorsMsgData_tag m = {table, styled, palette, customText, user, nullptr, 0x1};
    EXPECT_EQ(ApptoFC(FCM_TARNSETCOLORS, reinterpret_cast<long>(&m)), 1);
    EXPECT_EQ(a->colorTable, table) << "kept, not copied";
    ASSERT_NE(a->styledColors, nullptr);
    // The last of the 48 entries, 47 * 2 = 94, shows that the whole array was taken.
    EXPECT_EQ(a->styledColors[47], 94);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(a->labels[AF_LABEL_PALETTE])), L"Palette");
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(a->labels[AF_LABEL_CUSTOM])), L"Custom");
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(a->labels[AF_LABEL_USER])), L"User");
    EXPECT_TRUE(a->flags & AF_STYLEDCOLORS);
    EXPECT_EQ(a->styledNames, nullptr);
}

}  // namespace

namespace {

// Names this executable's resource 66 and page set 111 when asked for pages. Other messages get 1
// with their data untouched, so no ini name is given.
int WINAPI PagesHost(long, int message, void* data) {
    if (message == FCA_GETPAGES) {
        auto* r = static_cast<appGetResInfoMsgData_tag*>(data);
        r->pageModule = GetModuleHandleA(nullptr);
        r->resourceId = 66;
        r->pageSetId = 111;
        return 1;
    }
    return 1;
}

TEST_F(PanelProtocol, ShowSelectHideThePanel) {
    Register(PagesHost, 5);
    AppFacet* a = fc->Apps();
    a->parent = nullptr;  // the fixture's parent handle names no window
    EXPECT_EQ(ApptoFC(FCM_SELCHANGED, 0), 0) << "not shown";
    HWND owner = nullptr;
    HWND w = reinterpret_cast<HWND>(ApptoFC(FCM_SHOW, reinterpret_cast<long>(&owner)));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(a->flags & AF_SHOWN);
    SettingsView* s = a->frame->Settings();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->ShownPage(), nullptr) << "realizing asked the host for pages";
    EXPECT_EQ(s->ShownPage()->GetPageId(), 1100);
    EXPECT_EQ(a->panelWidth, PCUnitsToPixelsH(720));

    // Starts at -1 so that an answer which was not written can't pass for the page's top.
    long top = -1;
    EXPECT_EQ(ApptoFC(FCM_PAGETOP, reinterpret_cast<long>(&top)), 1);
    _FCRect pf;
    s->ShownPage()->GetFrame(&pf);
    EXPECT_EQ(top, pf.y);

    fcControlInfoMsgData_tag q = {};
    q.which = -1;
    EXPECT_EQ(ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q)), 1);
    EXPECT_EQ(q.which, 1) << "one entry: the page's first control";
    EXPECT_EQ(q.info.type, 11);
    EXPECT_STREQ(q.info.text, "&Tab stop every");
    // Asks for one control by its id, 131, where the query before it asked for the count.
    q.which = 0;
    q.info.id = 131;
    ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q));
    EXPECT_EQ(q.info.type, 1);

    EXPECT_EQ(ApptoFC(FCM_SELCHANGED, 0), 1);
    EXPECT_EQ(reinterpret_cast<HWND>(ApptoFC(FCM_SHOW, 0)), w) << "shown again: brought to the front";
    EXPECT_EQ(ApptoFC(FCM_HIDE, 0), 1);
    EXPECT_FALSE(IsWindow(w) && IsWindowVisible(w));
    // The settings view outlives the hidden window, so the old pointer can still be asked.
    EXPECT_EQ(s->PageCount(), 0) << "pages dropped";
    EXPECT_EQ(ApptoFC(FCM_HIDE, 0), 0);
    EXPECT_EQ(ApptoFC(FCM_PAGETOP, reinterpret_cast<long>(&top)), 0) << "no page shown";
}

TEST_F(PanelProtocol, ControlTextsAreCutByWholeCharactersOfTheHostsSet) {
    // In the first case 19 bytes and one zero take 20. In UTF-8 five euros give 1 + 15 = 16 bytes
    // and two zeros follow; a sixth would give 19, and 21 with the zeros, so the cut falls after
    // the fifth and not inside a character.
    struct Case {
        long charSet;
        std::string expected;  // the text field's bytes up to its terminator
        int terminator;        // zero bytes after them
    } cases[] = {
        {0, "a" + std::string(18, '\x80'), 1},  // 19 bytes of the ANSI set (the euro is 0x80)
        {2, [] {                                // "a" and five whole three-byte characters of UTF-8
             std::string t = "a";
             for (int i = 0; i < 5; i++) t += "\xE2\x82\xAC";
             return t;
         }(),
         2},
    };
    for (const Case& c : cases) {
        // Each case needs a new record, because registering again would keep the first character
        // set. The loop's end therefore destroys it.
        Register(PagesHost, 5, c.charSet, FCM_REGISTER_CHARSET);
        AppFacet* a = fc->Apps();
        a->parent = nullptr;
        HWND owner = nullptr;
        ASSERT_NE(ApptoFC(FCM_SHOW, reinterpret_cast<long>(&owner)), 0);
        SettingsView* s = a->frame->Settings();
        auto* label = dynamic_cast<FCButton*>(s->ShownPage()->GetFirstControl());
        ASSERT_NE(label, nullptr);
        // One letter, 24 euro signs and a zero: too long for the field in either set.
        WCHAR text[26];
        text[0] = 'a';
        for (int i = 1; i < 25; i++) text[i] = 0x20AC;  // the euro sign
        text[25] = 0;
        label->SetText(text, 1);
        fcControlInfoMsgData_tag q = {};
        q.which = -1;
        ASSERT_EQ(ApptoFC(FCM_CONTROLINFO, reinterpret_cast<long>(&q)), 1);
        // Built with a fixed length so that it doesn't depend on the terminator, which is checked
        // by itself below.
        std::string got(q.info.text, c.expected.size());
        EXPECT_EQ(got, c.expected) << c.charSet;
        for (int i = 0; i < c.terminator; i++) EXPECT_EQ(q.info.text[c.expected.size() + i], 0) << c.charSet;
        ApptoFC(FCM_HIDE, 0);
        while (fc->Apps()) AppFacetDestroy(fc->Apps());
    }
}

}  // namespace
