// The launcher run as a child process against the stand-in client library,
// which writes down what it was handed from inside the launcher's process.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "lframe.h"
#include "testkit.h"

namespace {

// The tests copy launcher.exe, with or without its two libraries, into a temporary directory, run
// it there as a child process and check the outcome from both sides. Install lays out the files;
// Start hands the child a record path through the environment, runs it and returns a Launch. The
// child half of that holds the exit code and message boxes seen from outside, the record half what
// the client library wrote from inside. Tests in which the client library cannot load rely on
// boxes and exit code, the others mainly on the record.
const char kLauncher[] = "launcher.exe";
const char kClientlib[] = "CLIENTLIB.DLL";
const char kStringres[] = "stringres.dll";

// What the stand-in client library recorded: key=value lines, a key may repeat.
struct Record {
    // A multimap keeps repeats, so a test can count how often a key was written; the logo test
    // needs exactly one "logo.message".
    std::multimap<std::string, std::string> values;

    // An absent key gives "<missing>" and not an empty string, because empty is a valid recorded
    // value, as for arg7 without arguments or for frame.title.
    std::string Get(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? "<missing>" : it->second;
    }
    bool Has(const std::string& key) const { return values.count(key) != 0; }
};

// Splits at the first '=' only, so a value may itself hold one: "arg7=a=b" gives key "arg7" and
// value "a=b". Lines without '=' are dropped, and empty text gives an empty record.
Record ParseRecord(const std::string& text) {
    Record r;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) r.values.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return r;
}

// Reads the expected message text from the library itself, so the tests do not depend on its
// wording. Loading as a data file runs none of the library's code. The result is empty when the
// library cannot be loaded or has no such string.
std::string LoadStringFrom(const std::string& dll, UINT id) {
    HMODULE m = LoadLibraryExA(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    char text[256] = "";
    if (m) {
        LoadStringA(m, id, text, sizeof text);
        FreeLibrary(m);
    }
    return text;
}

struct Launch {
    testkit::ChildResult child;
    Record record;
};

class LauncherRun : public ::testing::Test {
protected:
    // An installation: the launcher and, unless left out, both libraries.
    std::string Install(const std::string& dir, bool withClientlib = true, bool withStringres = true,
                        const std::string& exeName = kLauncher) {
        // The files under test are taken from the directory of the test program, so they must have
        // been built into it.
        const std::string bin = testkit::ProgramDir();
        // EXPECT and not ASSERT, since ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(CopyFileA((bin + "\\" + kLauncher).c_str(), (dir + "\\" + exeName).c_str(), FALSE));
        if (withClientlib) {
            EXPECT_TRUE(testkit::CopyInto(bin, kClientlib, dir));
        }
        if (withStringres) {
            EXPECT_TRUE(testkit::CopyInto(bin, kStringres, dir));
        }
        return dir + "\\" + exeName;
    }

    // Remembers the directory in dir_ for tests that compare paths or add files later. A test that
    // calls Install directly must set dir_ itself or keep its own copy.
    std::string NewInstall(bool withClientlib = true, bool withStringres = true) {
        dir_ = testkit::MakeTempDir("launcher");
        return Install(dir_, withClientlib, withStringres);
    }

    Launch Start(const std::string& exe, const std::string& args, std::vector<std::string> env = {},
              int show = -1) {
        // A new directory for each call keeps a second launch in the same test from reading the
        // first one's record.
        std::string recordPath = testkit::MakeTempDir("record") + "\\record.txt";
        env.push_back("CLIENTLIB_RECORD=" + recordPath);
        testkit::ChildOptions options;
        options.environment = env;
        options.showWindow = show;
        options.timeoutMs = 30000;
        Launch run;
        // The program path is quoted because a temporary path may contain blanks. With empty
        // `args` no blank is added, so the launcher sees a command line that ends at the closing
        // quote.
        run.child = testkit::RunChild("\"" + exe + "\"" + (args.empty() ? "" : " " + args), options);
        run.record = ParseRecord(testkit::ReadFileText(recordPath));
        EXPECT_TRUE(run.child.started);
        EXPECT_FALSE(run.child.timedOut);
        return run;
    }

    std::string dir_;
};

// The word is dropped only as "open" in lower case with one blank after it: "opener" differs at
// the fifth character, "open" alone has no blank, and of two blanks the second stays in the
// argument.
TEST_F(LauncherRun, DropsALeadingOpenAndPassesEverythingElseUnchanged) {
    const struct {
        const char* args;
        const char* expected;
    } cases[] = {
        {"open names.qsf", "names.qsf"},
        {"open  two blanks", " two blanks"},
        {"opener names.qsf", "opener names.qsf"},
        {"Open names.qsf", "Open names.qsf"},
        {"open", "open"},
        {"", ""},
        {"-s open x", "-s open x"},
    };
    std::string exe = NewInstall();
    for (const auto& c : cases) {
        Launch run = Start(exe, c.args);
        EXPECT_EQ(c.expected, run.record.Get("arg7")) << "command line \"" << c.args << '"';
        EXPECT_EQ(0u, run.child.exitCode);
    }
}

TEST_F(LauncherRun, HandsTheClientItsNineArguments) {
    std::string exe = NewInstall();
    // A show mode other than the usual one proves that arg8 comes from the start-up information
    // and is not a constant.
    Launch run = Start(exe, "names.qsf", {}, SW_SHOWMINNOACTIVE);
    const Record& r = run.record;
    char dirOem[MAX_PATH];
    // arg6 is expected in the OEM character set, so the ANSI directory name is converted before
    // comparing; the two differ only for characters outside ASCII.
    CharToOemA(dir_.c_str(), dirOem);

    EXPECT_EQ("1", r.Get("entry1.called"));
    EXPECT_EQ("1", r.Get("arg1.is_launcher_module"));
    EXPECT_EQ("1", r.Get("arg2.is_clientlib"));
    EXPECT_EQ("0", r.Get("arg3"));
    EXPECT_EQ("0", r.Get("arg4"));
    EXPECT_EQ("1", r.Get("arg5.is_window"));
    EXPECT_EQ(dirOem, r.Get("arg6"));
    EXPECT_EQ("names.qsf", r.Get("arg7"));
    EXPECT_EQ(std::to_string(SW_SHOWMINNOACTIVE), r.Get("arg8"));
    EXPECT_EQ("0", r.Get("arg9"));
    EXPECT_EQ("1", r.Get("detached"));
    EXPECT_EQ(0u, run.child.exitCode);
}

TEST_F(LauncherRun, OpensAHiddenCentredFrameOfItsOwnClass) {
    Launch run = Start(NewInstall(), "");
    const Record& r = run.record;
    EXPECT_EQ("OMBRA", r.Get("frame.class"));
    EXPECT_EQ("", r.Get("frame.title"));
    EXPECT_EQ("0", r.Get("frame.visible"));
    EXPECT_EQ("0", r.Get("frame.parent"));
    EXPECT_EQ("0", r.Get("frame.menu"));
    DWORD style = strtoul(r.Get("frame.style").c_str(), nullptr, 16);
    // The system adds WS_CLIPSIBLINGS to such a window by itself, so that bit is masked out.
    // Equality on the rest also proves that WS_VISIBLE is not set.
    EXPECT_EQ(DWORD(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), style & ~WS_CLIPSIBLINGS);
    DWORD exstyle = strtoul(r.Get("frame.exstyle").c_str(), nullptr, 16);
    EXPECT_EQ(0u, exstyle & ~WS_EX_WINDOWEDGE);  // the system adds the edge to overlapped windows
    EXPECT_EQ("1", r.Get("cursor_is_wait"));

    // Placement follows the system font measured here, on the same screen.
    TEXTMETRICA tm;
    HDC screen = GetDC(nullptr);
    // The previous font is selected back before the screen context is released; a stock font needs
    // no deletion.
    HGDIOBJ old = SelectObject(screen, GetStockObject(SYSTEM_FONT));
    GetTextMetricsA(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // The expected rectangle comes from PlaceFrame itself, so this checks that the launcher feeds
    // it the right measurements and uses the result. The arithmetic has its own test with fixed
    // numbers.
    FramePlacement p = PlaceFrame(tm.tmHeight, tm.tmExternalLeading, tm.tmAveCharWidth,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    std::ostringstream rect;
    rect << p.left << ',' << p.top << ',' << p.width << ',' << p.height;
    EXPECT_EQ(rect.str(), r.Get("frame.rect"));
}

TEST_F(LauncherRun, RegistersBothClassesAlikeButForTheGlobalStyle) {
    Launch run = Start(NewInstall(), "");
    const Record& r = run.record;
    // The two styles differ by 0x4000, which is CS_GLOBALCLASS; the remaining bits, 0x3008, are
    // the same.
    EXPECT_EQ("0x3008", r.Get("class.OMBRA.style"));
    EXPECT_EQ("0x7008", r.Get("class.OMBRAframe.style"));
    for (const char* cls : {"OMBRA", "OMBRAframe"}) {
        std::string k = std::string("class.") + cls + ".";
        EXPECT_EQ("1", r.Get(k + "default_proc")) << cls;
        EXPECT_EQ("0,8", r.Get(k + "extra")) << cls;
        EXPECT_EQ("1", r.Get(k + "instance_is_launcher")) << cls;
        EXPECT_EQ("0", r.Get(k + "icon")) << cls;
        EXPECT_EQ("1", r.Get(k + "cursor_is_wait")) << cls;
        // A class background given as a system colour must be the colour index plus one, so that
        // index 0 is not mistaken for no brush.
        EXPECT_EQ(std::to_string(COLOR_APPWORKSPACE + 1), r.Get(k + "background")) << cls;
        EXPECT_EQ("0", r.Get(k + "menu")) << cls;
        // The plain registration on an NT version: no small icon.
        EXPECT_EQ("0", r.Get(k + "small_icon")) << cls;
    }
}

TEST_F(LauncherRun, UsesTheExtendedRegistrationWithIcon3OnTheWindows95Family) {
    // Wine reports an NT version unless a program is told otherwise by name.
    const char kName[] = "lombra95.exe";
    HKEY key;
    // The setting is keyed by program name, which is why this test installs the launcher under a
    // name of its own: the runs as launcher.exe keep the default version.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (std::string("Software\\Wine\\AppDefaults\\") + kName).c_str(), 0,
                                             nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    // The size counts the terminator: five characters of "win98" plus one.
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(key);

    dir_ = testkit::MakeTempDir("launcher95");
    Launch run = Start(Install(dir_, true, true, kName), "");
    EXPECT_EQ("1", run.record.Get("class.OMBRA.small_icon"));
    EXPECT_EQ("1", run.record.Get("class.OMBRAframe.small_icon"));
    EXPECT_EQ("0x7008", run.record.Get("class.OMBRAframe.style"));
}

TEST_F(LauncherRun, ItsModuleHandleReadsTheClientsStringTable) {
    Launch run = Start(NewInstall(), "");
    // The string comes from the launcher's own resources; 12115 is a gap in that table and shows
    // that a missing id is told apart.
    EXPECT_EQ("Ombra", run.record.Get("string.12116"));
    EXPECT_EQ("<absent>", run.record.Get("string.12115"));
}

TEST_F(LauncherRun, CallsTheSecondEntryOnlyAfterANonzeroResult) {
    std::string exe = NewInstall();
    Launch asked = Start(exe, "", {"CLIENTLIB_RESULT=5"});
    EXPECT_EQ("1", asked.record.Get("entry2.called"));
    EXPECT_EQ("1", asked.record.Get("entry2.arg_in_launcher"));
    // The client's result 5 decides about the second entry but does not become the exit code.
    EXPECT_EQ(0u, asked.child.exitCode);

    Launch notAsked = Start(exe, "", {"CLIENTLIB_RESULT=0"});
    EXPECT_FALSE(notAsked.record.Has("entry2.called"));
    // The detach entry shows that the library was still unloaded normally, so the absent key above
    // means no call and not a run cut short.
    EXPECT_EQ("1", notAsked.record.Get("detached"));
}

TEST_F(LauncherRun, TellsTheLogoWindowThatTheClientEnded) {
    Launch run = Start(NewInstall(), "", {"CLIENTLIB_LOGO=1"});
    EXPECT_EQ("1", run.record.Get("logo.created"));
    EXPECT_EQ("1337 0 0", run.record.Get("logo.message"));
    // Get would also succeed with repeats, so the count makes sure the message arrived just once.
    EXPECT_EQ(1u, run.record.values.count("logo.message"));
}

TEST_F(LauncherRun, WithoutAStringLibraryTheClientStillRuns) {
    Launch run = Start(NewInstall(true, false), "x");
    EXPECT_EQ("x", run.record.Get("arg7"));
    EXPECT_EQ(0u, run.child.exitCode);
    EXPECT_TRUE(run.child.boxes.empty());
}

TEST_F(LauncherRun, AMissingClientLibraryIsReportedInABoxAndEndsWithMinusOne) {
    Launch run = Start(NewInstall(false, true), "");
    // ASSERT stops here when there is no box, since the next lines index boxes[0].
    ASSERT_EQ(1u, run.child.boxes.size());
    std::string strings = dir_ + "\\" + kStringres;
    EXPECT_EQ(LoadStringFrom(strings, 6), run.child.boxes[0].caption);
    // The text is string 11, a colon and blank, the library name without extension, and the system
    // error number; 126 means that the module was not found.
    EXPECT_EQ(LoadStringFrom(strings, 11) + ": CLIENTLIB126", run.child.boxes[0].text);
    // Exit codes are unsigned, so -1 arrives as 0xFFFFFFFF.
    EXPECT_EQ(DWORD(-1), run.child.exitCode);
    EXPECT_FALSE(run.record.Has("entry1.called"));
}

TEST_F(LauncherRun, WithNeitherLibraryTheBoxHasOnlyTheNameAndNumber) {
    Launch run = Start(NewInstall(false, false), "");
    ASSERT_EQ(1u, run.child.boxes.size());
    // Without the string library both texts are empty, yet the box must still appear with the part
    // that needs no resource.
    EXPECT_EQ("", run.child.boxes[0].caption);
    EXPECT_EQ(": CLIENTLIB126", run.child.boxes[0].text);
    EXPECT_EQ(DWORD(-1), run.child.exitCode);
}

TEST_F(LauncherRun, ALibraryWithoutTheMainEntryCountsAsAFailedLoad) {
    std::string exe = NewInstall(false, true);
    // A resource-only library under the client library's name.
    ASSERT_TRUE(CopyFileA((dir_ + "\\" + kStringres).c_str(), (dir_ + "\\" + kClientlib).c_str(), FALSE));
    // The library now loads but lacks the entry, so the number becomes 127, procedure not found,
    // where a missing file gives 126.
    Launch run = Start(exe, "");
    ASSERT_EQ(1u, run.child.boxes.size());
    EXPECT_EQ(LoadStringFrom(dir_ + "\\" + kStringres, 11) + ": CLIENTLIB127", run.child.boxes[0].text);
    EXPECT_EQ(DWORD(-1), run.child.exitCode);
}

TEST_F(LauncherRun, LoadsFromADirectoryLongerThanAHundredCharacters) {
    std::string dir = testkit::MakeTempDir("launcher") + "\\" + std::string(90, 'd');
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    // Install is called directly because the directory already exists; dir_ stays empty, so arg6
    // is compared with the local `dir`.
    Launch run = Start(Install(dir), "x");
    char dirOem[MAX_PATH];
    CharToOemA(dir.c_str(), dirOem);
    EXPECT_EQ(dirOem, run.record.Get("arg6"));
    EXPECT_EQ("1", run.record.Get("entry1.called"));
    EXPECT_EQ(0u, run.child.exitCode);
}

TEST_F(LauncherRun, ALibraryPathBeyondTheSystemLimitFailsCleanly) {
    // The program path fits; the library paths beside it do not.
    std::string base = testkit::MakeTempDir("launcher");
    // Pads the directory to exactly 250 characters: with a base of 40, one separator and 209
    // letters are added. The program path is then 250 + 1 + 5 = 256, below MAX_PATH (260), while
    // either library path is 250 + 1 + 13 = 264.
    std::string dir = base + "\\" + std::string(250 - base.size() - 1, 'L');
    ASSERT_EQ(250u, dir.size());
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    Launch run = Start(Install(dir, true, true, "l.exe"), "");
    ASSERT_EQ(1u, run.child.boxes.size());
    EXPECT_EQ("", run.child.boxes[0].caption);  // the string library was not reachable either
    // 206 is the system's error for a file name that is too long, so the failure differs from a
    // file that is not there.
    EXPECT_EQ(": CLIENTLIB206", run.child.boxes[0].text);
    EXPECT_EQ(DWORD(-1), run.child.exitCode);
    EXPECT_FALSE(run.record.Has("entry1.called"));
}

}  // namespace
