// The drag loop's own exits: a quit message, lost capture, and a window that
// needs painting while the repeat timer runs.
#include <gtest/gtest.h>

#include <thread>

#include "controltest.h"
#include "drag.h"

namespace {

// Runs the drag's nested message loop in a shown window and checks when GetPoint returns and what
// it lets through meanwhile. GetPoint blocks the test's thread, so tests that could wait forever
// start a second thread that posts a button-up. They join it and pump before they end, so a late
// button-up does not reach the next test.
class Drags : public WindowFixture {
protected:
    // Posts a button-up after `ms`, so a loop that would wait forever ends.
    std::thread Watchdog(int ms) {
        // Copied to a local, so the thread does not touch the fixture.
        HWND h = hwnd;
        return std::thread([h, ms] {
            Sleep(ms);
            PostMessageA(h, WM_LBUTTONUP, 0, 0);
        });
    }
    _FCRect limits = {0, 0, 300, 200};
};

TEST_F(Drags, AQuitEndsTheDragAndStaysForTheCallersLoop) {
    FCDrag drag(content, &limits, 0);
    PostQuitMessage(5);
    _FCPoint p = {10, 10};
    EXPECT_EQ(drag.GetPoint(&p, nullptr), 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is posted again";
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(Drags, LosingTheCaptureEndsTheDrag) {
    std::thread guard = Watchdog(1500);
    DWORD start = GetTickCount();
    {
        FCDrag drag(content, &limits, 0);
        HWND other = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // Windows tells the window that loses the capture with WM_CAPTURECHANGED.
        SetCapture(other);
        _FCPoint p = {10, 10};
        EXPECT_EQ(drag.GetPoint(&p, nullptr), 0);
        DestroyWindow(other);
    }
    EXPECT_LT(GetTickCount() - start, 1000u) << "ended by the capture, not by the watchdog";
    guard.join();
    PumpMessages();
}

TEST_F(Drags, TheTimerTicksWhileTheWindowNeedsPainting) {
    std::thread guard = Watchdog(1500);
    int reported = 0;
    {
        FCDrag drag(content, &limits, 1);
        // WM_PAINT keeps coming back until the region is validated, so a loop that ignored this
        // could starve the timer.
        InvalidateRect(hwnd, nullptr, TRUE);
        _FCPoint p = {10, 10};
        reported = drag.GetPoint(&p, nullptr);
    }
    EXPECT_EQ(reported, 1) << "the second tick reports the resting pointer";
    guard.join();
    PumpMessages();
}

int otherTicks = 0;
void CALLBACK OtherTimer(HWND, UINT, UINT_PTR, DWORD) { otherTicks++; }

TEST_F(Drags, AnotherTimerOfTheWindowStillRunsDuringADrag) {
    otherTicks = 0;
    std::thread guard = Watchdog(300);
    SetTimer(hwnd, 77, 10, OtherTimer);
    {
        FCDrag drag(content, &limits, 0);
        _FCPoint p = {10, 10};
        // Runs until the watchdog's button-up at 300 ms, which leaves the 10 ms timer ample time
        // to tick.
        while (drag.GetPoint(&p, nullptr)) {
        }
    }
    KillTimer(hwnd, 77);
    guard.join();
    EXPECT_GT(otherTicks, 0) << "not dropped by the drag's loop";
    PumpMessages();
}

}  // namespace
