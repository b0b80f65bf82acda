// Finding, reading and answering modal boxes of a process.
#include "testkit.h"

#include <algorithm>

namespace testkit {

namespace {

// Polls a process's top-level windows for visible dialogs, turns each new one into a Box, and
// posts the command that the answer callback picks. BoxScanner::Scan makes one such pass and keeps
// the handles it has handled in answered_, so an open dialog is reported once. BoxWatcher repeats
// the pass on its own thread and gathers the results in seen_ under lock_; Stop ends that thread
// before copying them out.
std::string WindowText(HWND hwnd) {
    char buf[2048];
    int n = GetWindowTextA(hwnd, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

std::string ClassOf(HWND hwnd) {
    char buf[64];
    int n = GetClassNameA(hwnd, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

struct Scan {
    DWORD pid;
    std::vector<HWND> dialogs;
};

BOOL CALLBACK CollectDialog(HWND hwnd, LPARAM param) {
    Scan* scan = reinterpret_cast<Scan*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == scan->pid && IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770")
        scan->dialogs.push_back(hwnd);
    // TRUE keeps the enumeration going, so several dialogs open at once are collected in one pass.
    return TRUE;
}

struct Reading {
    Box* box;
};

BOOL CALLBACK ReadChild(HWND child, LPARAM param) {
    Box* box = reinterpret_cast<Reading*>(param)->box;
    std::string cls = ClassOf(child);
    std::string text = WindowText(child);
    if (_stricmp(cls.c_str(), "Static") == 0) {
        if (!text.empty()) {
            if (!box->text.empty()) box->text += "\n";
            box->text += text;
        }
    } else if (_stricmp(cls.c_str(), "Button") == 0) {
        box->buttons.push_back(text);
    }
    return TRUE;
}

}  // namespace

int AnswerOk(const Box&) { return IDOK; }

std::vector<Box> BoxScanner::Scan() {
    std::vector<HWND> gone;
    // Windows can reuse the handle value of a destroyed window, so a stale entry could hide a new
    // dialog.
    for (HWND h : answered_)
        if (!IsWindow(h)) gone.push_back(h);
    for (HWND h : gone)
        answered_.erase(std::find(answered_.begin(), answered_.end(), h));

    // The qualifier is needed: inside this method, plain Scan names the method itself.
    testkit::Scan scan{pid_, {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&scan));
    std::vector<Box> found;
    for (HWND dlg : scan.dialogs) {
        if (std::find(answered_.begin(), answered_.end(), dlg) != answered_.end()) continue;
        Box box;
        box.caption = WindowText(dlg);
        box.window = dlg;
        Reading reading{&box};
        EnumChildWindows(dlg, ReadChild, reinterpret_cast<LPARAM>(&reading));
        // Recorded whatever the answer is, so a box left open with 0 is not offered again.
        answered_.push_back(dlg);
        int id = answer_ ? answer_(box) : 0;
        if (id != 0) {
            // A posted command works across threads and processes alike, and is
            // what the box's own button would send.
            HWND button = GetDlgItem(dlg, id);
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        }
        found.push_back(box);
    }
    return found;
}

BoxWatcher::BoxWatcher(BoxAnswer answer, DWORD pid)
    : scanner_(pid, std::move(answer)), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    InitializeCriticalSection(&lock_);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

BoxWatcher::~BoxWatcher() {
    Stop();
    CloseHandle(stop_);
    DeleteCriticalSection(&lock_);
}

DWORD WINAPI BoxWatcher::Run(void* param) {
    BoxWatcher* self = static_cast<BoxWatcher*>(param);
    // The wait is both the polling interval and the stop check: a signalled event ends the loop.
    while (WaitForSingleObject(self->stop_, 50) == WAIT_TIMEOUT) {
        std::vector<Box> boxes = self->scanner_.Scan();
        if (boxes.empty()) continue;
        // Scanning, which runs the answer callback, stays outside the lock; only the append is
        // guarded.
        EnterCriticalSection(&self->lock_);
        self->seen_.insert(self->seen_.end(), boxes.begin(), boxes.end());
        LeaveCriticalSection(&self->lock_);
    }
    return 0;
}

std::vector<Box> BoxWatcher::Stop() {
    if (thread_) {
        SetEvent(stop_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        // Clearing the handle lets the destructor call Stop again after an explicit call.
        thread_ = nullptr;
    }
    EnterCriticalSection(&lock_);
    std::vector<Box> seen = seen_;
    LeaveCriticalSection(&lock_);
    return seen;
}

}  // namespace testkit
