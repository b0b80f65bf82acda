// The box driver against real message boxes, in this process and in a child.
#include <gtest/gtest.h>

#include <cstring>

#include "testkit.h"

namespace {

std::string Self() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

TEST(BoxWatcher, ReadsAndAnswersABoxOfThisProcess) {
    testkit::BoxWatcher watcher([](const testkit::Box& box) { return box.caption == "Question" ? IDNO : 0; });
    int pressed = MessageBoxA(nullptr, "Go on?", "Question", MB_YESNO | MB_ICONQUESTION);
    std::vector<testkit::Box> boxes = watcher.Stop();
    EXPECT_EQ(IDNO, pressed);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Question", boxes[0].caption);
    EXPECT_EQ("Go on?", boxes[0].text);
    EXPECT_EQ(2u, boxes[0].buttons.size());
}

TEST(RunChild, DrivesTheChildsBoxAndReportsItsExitCode) {
    testkit::ChildResult r = testkit::RunChild("\"" + Self() + "\" --child-box");
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(100u + IDOK, r.exitCode);
    ASSERT_EQ(1u, r.boxes.size());
    EXPECT_EQ("Child", r.boxes[0].caption);
    EXPECT_EQ("from the child", r.boxes[0].text);
}

TEST(RunChild, PassesExtraEnvironmentAndKillsPastTheTimeout) {
    testkit::ChildOptions options;
    options.environment = {"TESTKIT_PROBE=42"};
    EXPECT_EQ(42u, testkit::RunChild("\"" + Self() + "\" --child-env", options).exitCode);

    // Long enough for the child to show its box under a loaded machine.
    options.timeoutMs = 5000;
    options.answer = nullptr;  // leave the box open: the child never ends by itself
    testkit::ChildResult r = testkit::RunChild("\"" + Self() + "\" --child-box", options);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(1u, r.boxes.size());  // read once, however long it stays open
}

TEST(RunChild, ReportsAProgramThatCannotStart) {
    EXPECT_FALSE(testkit::RunChild("no-such-program-here.exe").started);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--child-box") == 0)
        return 100 + MessageBoxA(nullptr, "from the child", "Child", MB_OK);
    if (argc > 1 && strcmp(argv[1], "--child-env") == 0) {
        char value[16] = "";
        GetEnvironmentVariableA("TESTKIT_PROBE", value, sizeof value);
        return atoi(value);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
