// Shared pieces of the control tests: a message pump, a realized frame window
// whose content view holds the controls, a recording control client and an
// action that records the triggers it sees.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "behavior.h"
#include "control.h"
#include "facet.h"
#include "sample.h"
#include "unistr.h"
#include "win/platform.h"
#include "win/window.h"

// An internal copy of an ASCII text; eight live at a time.
inline WCHAR* IntText(const char* s) {
    static WCHAR buf[8][128];
    static int next;
    WCHAR* b = buf[next++ % 8];
    UNIstrncpyASC(b, s, 127);
    b[127] = 0;
    return b;
}

// An options block in the platform's set (no connection record is current).
inline std::vector<BYTE> Options(unsigned long flags, long value,
                                 std::initializer_list<std::pair<const char*, long>> entries) {
    FCOptionsHeader head = {};
    head.flags = flags;
    head.value = value;
    head.count = (long)entries.size();
    std::vector<BYTE> b((BYTE*)&head, (BYTE*)&head + sizeof head);
    for (auto& e : entries) {
        b.insert(b.end(), e.first, e.first + strlen(e.first) + 1);
        long fields[5] = {e.second, 0, 0, 0, 1};
        b.insert(b.end(), (BYTE*)fields, (BYTE*)fields + sizeof fields);
    }
    return b;
}

inline void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps a few rounds; the toolkit's deferred actions (which only the panel's
// windows run) run here as they would there.
inline void PumpRunningDeferredActions() {
    MSG msg;
    for (int round = 0; round < 3; round++) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_USER + 1 && msg.lParam) {
                reinterpret_cast<FCControl*>(msg.lParam)->ExecuteDeferredAction((unsigned)msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// A click at (x, y) of a view, posted to the native window it draws in, then
// the pump above.
inline void ClickViewAt(FCView* v, long x, long y) {
    _FCPoint p = {x, y};
    v->ConvertToWindow(&p);
    HWND h = v->Window()->WindowHandle();
    PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    PumpRunningDeferredActions();
}

struct RecordingClient : FCControlClient {
    void RefreshRequest(FCControl* c) override {
        refreshes++;
        if (refreshValue != -1) c->SetValue(refreshValue, 0);
    }
    void ValueChanged(FCControl* c) override { changed.push_back(c->GetValue()); }
    void DoubleClicked(FCControl*) override { doubles++; }
    long refreshValue = -1;
    int refreshes = 0, doubles = 0;
    std::vector<long> changed;
};

struct Fired {
    int type;
    int subId;
};

// Matches every sub-id of one trigger type and records what reached it.
class RecordAction : public FCAction {
public:
    RecordAction(std::vector<Fired>* log, int type) : FCAction(0), log(log), type(type) {}
    int Perform() override {
        log->push_back({type, 0});
        return FCB_CONTINUE;
    }
    std::vector<Fired>* log;
    int type;
};

// Behaviours for the given trigger types, each logging its type.
inline FCBehaviorClient* RecordingBehaviors(std::vector<Fired>* log, std::initializer_list<int> types) {
    auto* client = new FCBehaviorClient;
    for (int t : types) client->AddBehavior(new FCBehavior(new FCTrigger((tagFCTRIGGER)t), new RecordAction(log, t)));
    return client;
}

// A shown frame window 300 x 200 at (100, 100) with an empty content view.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        _FCRect f = {100, 100, 300, 200};
        frame = new FCFrameView(&f, nullptr);
        _FCRect c = {0, 0, 300, 200};
        content = new FCView(&c);
        frame->SetContentView(content);
        ASSERT_EQ(frame->Realize(FCWS_NORMAL), 1);
        hwnd = frame->Window()->WindowHandle();
        SetForegroundWindow(hwnd);
        PumpMessages();
    }
    void TearDown() override {
        delete frame;
        PumpMessages();
    }
    COLORREF Pixel(int x, int y) {
        HDC dc = GetDC(hwnd);
        COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
        ReleaseDC(hwnd, dc);
        return c;
    }
    void Post(UINT m, WPARAM w, int x, int y) { PostMessageA(hwnd, m, w, MAKELPARAM(x, y)); }
    FCFrameView* frame = nullptr;
    FCView* content = nullptr;
    HWND hwnd = nullptr;
};

// The window fixture with an application record of its own made current.
class AppWindowFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        previous = fc->CurrentApp();
        fc->SetCurrentApp(&app);
    }
    void TearDown() override {
        fc->SetCurrentApp(previous);
        WindowFixture::TearDown();
    }
    AppFacet app{0};
    AppFacet* previous = nullptr;
};
