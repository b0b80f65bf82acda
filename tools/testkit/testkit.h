// Test support shared by every module's tests: running a program of ours as a
// child process, and driving the modal boxes it (or this process) shows.
// Headless Wine blocks forever on a box nobody answers, so every test that can
// reach one goes through here.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testkit {

// What a driven box showed.
struct Box {
    std::string caption;
    std::string text;                  // the static texts of the box, joined by "\n"
    std::vector<std::string> buttons;  // button labels, in child-window order
    HWND window = nullptr;             // the box, for answers that fill in its fields first
};

// Chooses the button to press (its control id, e.g. IDOK) for a box; 0 leaves it open.
using BoxAnswer = std::function<int(const Box&)>;

// Presses IDOK on every box.
int AnswerOk(const Box&);

// Finds the visible dialog boxes (class "#32770") of one process, reads each and
// presses the button that `answer` chooses. A box is read once, however long it stays
// open.
class BoxScanner {
public:
    BoxScanner(DWORD pid, BoxAnswer answer) : pid_(pid), answer_(std::move(answer)) {}
    // Drives the boxes that appeared since the last call and returns them.
    std::vector<Box> Scan();

private:
    DWORD pid_;
    BoxAnswer answer_;
    std::vector<HWND> answered_;
};

// Watches a process (this one by default) on a thread of its own and drives its
// boxes until stopped; for code under test that shows a box on the test's thread.
class BoxWatcher {
public:
    explicit BoxWatcher(BoxAnswer answer = AnswerOk, DWORD pid = GetCurrentProcessId());
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    // Stops watching and returns every box driven so far.
    std::vector<Box> Stop();

private:
    static DWORD WINAPI Run(void* self);
    BoxScanner scanner_;
    HANDLE stop_;
    HANDLE thread_;
    CRITICAL_SECTION lock_;
    std::vector<Box> seen_;
};

struct ChildOptions {
    std::string workingDir;                         // empty: the test's own
    std::vector<std::string> environment;           // extra "NAME=value" entries
    DWORD timeoutMs = 60000;                        // killed past this
    int showWindow = -1;                            // SW_* for the child; -1: default
    BoxAnswer answer = AnswerOk;                    // for boxes the child shows
};

struct ChildResult {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
    std::vector<Box> boxes;                         // boxes the child showed
};

// Runs `commandLine` (program path first, quoted if it holds blanks), driving its
// boxes, and waits for it to end. A child that outlives the timeout is killed.
ChildResult RunChild(const std::string& commandLine, const ChildOptions& options = {});

// Directory of the running test program, without a trailing separator.
std::string ProgramDir();

// Fresh, empty directory under the system's temporary folder, unique per call.
std::string MakeTempDir(const std::string& stem);

// Copies `file` from `fromDir` into `toDir` (same name); true on success.
bool CopyInto(const std::string& fromDir, const std::string& file, const std::string& toDir);

// Whole file as a string; empty when it cannot be read.
std::string ReadFileText(const std::string& path);

}  // namespace testkit
