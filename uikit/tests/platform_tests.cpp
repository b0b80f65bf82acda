// Platform services: the assertion box in a child process, fonts, key states.
#include <gtest/gtest.h>

#include <string>

#include "facet.h"
#include "testkit.h"
#include "win/platform.h"

namespace {

// Runs the child from `dir` (the test's own by default), pressing OK on its boxes.
testkit::ChildResult RunToolkitChild(const std::string& what, const std::string& dir = testkit::ProgramDir()) {
    testkit::ChildOptions options;
    // A child that hangs is ended by the timeout and shows up as timedOut, which the tests check
    // apart from the exit code.
    options.timeoutMs = 30000;
    options.workingDir = dir;  // the library search looks here too
    // Every box gets OK, whatever its caption, since a modal box without an answer would block the
    // child.
    options.answer = [](const testkit::Box&) { return IDOK; };
    return testkit::RunChild("\"" + dir + "\\uikit_child.exe\" " + what, options);
}

// The pointer refers into r.boxes, so r must outlive it. The first box with the caption is
// returned, or null if there is none.
const testkit::Box* FindBox(const testkit::ChildResult& r, const std::string& caption) {
    for (const auto& b : r.boxes)
        if (b.caption == caption) return &b;
    return nullptr;
}

}  // namespace

TEST(Assertions, BoxShowsExpressionFileAndLineThenTheProcessEnds) {
    // Each text is searched for as a part of the box text. The last two stop after the word File,
    // leaving the path and line number open.
    struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"assert", "Expression x > 0, File child.cpp, Line 42"},
        {"decrement-focus", "Expression focusCount > 0, File "},
        {"no-superview", "Expression superview, File "},
    };
    for (auto& c : cases) {
        testkit::ChildResult r = RunToolkitChild(c.what);
        ASSERT_TRUE(r.started) << c.what;
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_NE(r.exitCode, 0u) << c.what << ": the process does not go on";
        const testkit::Box* box = FindBox(r, "ASSERTION FAILED");
        ASSERT_NE(box, nullptr) << c.what;
        EXPECT_NE(box->text.find(c.text), std::string::npos) << box->text;
    }
}

TEST(Assertions, TheLibraryStartsWithItsFirstCallNotUnderTheLoaderLock) {
    testkit::ChildResult r = RunToolkitChild("lazy-start");
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    // No box is examined here; the child reports the outcome through its exit code alone.
    EXPECT_EQ(r.exitCode, 0u) << "3: attach loaded the support library, 4: the first call did not";
}

TEST(Assertions, MissingSupportLibraryStopsTheStart) {
    std::string dir = testkit::MakeTempDir("uikit_nosupport");
    // Only the program is copied, so the support library is not beside it. The new directory is
    // also the working directory, which keeps the search from finding the library in the test's
    // own one.
    ASSERT_TRUE(testkit::CopyInto(testkit::ProgramDir(), "uikit_child.exe", dir));
    testkit::ChildResult r = RunToolkitChild("none", dir);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.exitCode, 0u);
    const testkit::Box* box = FindBox(r, "ASSERTION FAILED");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->text.find("Expression hSysSrv != NULL"), std::string::npos) << box->text;
}

TEST(Assertions, NinthWindowClassFailsTheClassAssertion) {
    testkit::ChildResult r = RunToolkitChild("class-limit");
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.exitCode, 0u);
}

TEST(Fonts, CreateFontTakesTheScreenResolutionAndMapsCharacterSetOne) {
    // The two flag bits together ask for weight 700 and italic, as the checks below show;
    // underline stays off.
    HFONT f = PS_CreateFont(10, 0x1 | 0x2, 1, "Helv");
    ASSERT_NE(f, nullptr);
    LOGFONTA lf;
    GetObjectA(f, sizeof lf, &lf);
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // A negative height asks GDI for character height rather than cell height. At 96 dots per
    // inch, 10 points give 13.33, rounded by MulDiv to 13, so -13.
    EXPECT_EQ(lf.lfHeight, -MulDiv(10, dpi, 72));
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_FALSE(lf.lfUnderline);
    EXPECT_EQ(lf.lfCharSet, 0) << "character set 1 becomes the Western set";
    // GetObject returns the name that was asked for, even if GDI draws with a substitute font.
    EXPECT_STREQ(lf.lfFaceName, "Helv");
    long w = 0, h = 0;
    PS_GetFontWidthHeight(f, &w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    PS_DestroyFont(f);
}

TEST(KeyStates, MouseOverrideWinsOverTheKeyboard) {
    BYTE keys[256] = {};
    // Clearing the thread's key table first keeps keys that are really held down from affecting
    // the result.
    SetKeyboardState(keys);
    EXPECT_EQ(PS_GetKeyState() & (PS_KEY_SHIFT | PS_KEY_CTRL | PS_KEY_ALT), 0);
    // In this table 0x80 marks a key that is down and 0x01 one that is toggled on, which is the
    // bit that counts for Caps Lock.
    keys[VK_SHIFT] = 0x80;
    keys[VK_CONTROL] = 0x80;
    keys[VK_CAPITAL] = 0x01;
    SetKeyboardState(keys);
    EXPECT_EQ(PS_GetKeyState(), PS_KEY_SHIFT | PS_KEY_CTRL | PS_KEY_CAPSLOCK);
    // The mouse button bit is dropped and only the modifier is carried over.
    EXPECT_EQ(PS_MapButtonKeyState(MK_SHIFT | MK_LBUTTON), PS_KEY_SHIFT);
    EXPECT_EQ(PS_MapButtonKeyState(MK_CONTROL | MK_RBUTTON), PS_KEY_CTRL);
    PS_SetMouseState(PS_KEY_SHIFT);
    memset(keys, 0, sizeof keys);
    SetKeyboardState(keys);
    EXPECT_EQ(PS_GetKeyState(), PS_KEY_SHIFT) << "the mouse message's word, though Shift is up now";
    EXPECT_EQ(PS_GetAsyncKeyState(), PS_KEY_SHIFT);
    // The override stays in force until this call, so leaving it out would falsify key states in
    // later tests.
    PS_ResetMouseState();
    EXPECT_EQ(PS_GetKeyState(), 0);
}

TEST(Resources, MissingResourcesAnswerNull) {
    // The handle starts with a value other than null, so the check below proves that the failed
    // call cleared it.
    HGLOBAL handle = (HGLOBAL)1;
    EXPECT_EQ(PS_GetResource(fc->Module(), 4242, 300, &handle), nullptr);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(PS_LoadBitmap(fc->Module(), 4242), nullptr);
    // The size starts at 5 for the same reason: a null bitmap must set it to zero, not leave it
    // alone.
    _FCSize size = {5, 5};
    EXPECT_EQ(PS_GetBitmapSize(&size, nullptr), 0);
    EXPECT_EQ(size.width, 0);
    HBITMAP check = PS_LoadBitmap(fc->Module(), 59);
    ASSERT_NE(check, nullptr);
    PS_GetBitmapSize(&size, check);
    EXPECT_EQ(size.width, 14);
    PS_UnloadBitmap(check);
    char text[32];
    PS_LoadString(fc->Module(), 178, text, sizeof text);
    EXPECT_STREQ(text, "Close    Alt+F4");
    // GetCurrentProcess returns a constant pseudo handle, so the two values can be compared
    // directly and nothing has to be closed.
    EXPECT_EQ(PS_GetCurrentTask(), GetCurrentProcess());
}
