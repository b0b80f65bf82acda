// Step-wise runs as the IDE engine's debugger drives them: calls, the call
// stack, variables, breakpoints and the difference between the step kinds.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rvrun.h"

namespace {

// Runs a two-procedure script through the engine's run interface and checks where the different
// step kinds pause. The fixture opens an instance, compiles the script and begins a run at Click,
// which the tests then advance through Step. A pause comes back as its script line and the end of
// the run as 0. Text the script prints arrives at the Host callback and gathers in one global
// list, which set-up clears because the tests share it. The expected numbers are lines of this
// script, so inserting a line shifts them.
const char kScript[] =
    "Sub Click\n"          // 1
    "  Dim greeting = hi\n" // 2
    "  Call Helper\n"      // 3
    "  Print greeting\n"   // 4
    "End Sub\n"            // 5
    "Sub Helper\n"         // 6
    "  Print in helper\n"  // 7
    "  Print helper done\n" // 8
    "End Sub\n";           // 9

std::vector<std::string> printed;

// The instance is opened with a null context, so the callback has nowhere but a global to put the
// text. Other codes are answered with 0.
uint32_t RVI_API Host(void *, uint16_t code, void *data)
{
    if (code == RVICB_STATUS)
        printed.push_back(static_cast<const char *>(data));
    return 0;
}

class Runs : public ::testing::Test {
protected:
    void SetUp() override
    {
        printed.clear();
        instance_ = RVIOpen(Host, nullptr);
        ASSERT_EQ(RVIModuleCreate(instance_, "m", &module_), 0);
        // sizeof counts the terminating zero, so one is taken off to pass the script text alone.
        ASSERT_EQ(RVIModuleCompile(instance_, module_, kScript, sizeof kScript - 1), 0);
        ASSERT_EQ(RVIRunBegin(instance_, module_, 0, "Click", &run_), 0);
        ASSERT_NE(run_, nullptr);
    }
    void TearDown() override
    {
        RVIRunEnd(run_);
        RVIClose(instance_);
    }
    // Steps `how` and answers the line it paused at (0 when the run ended).
    uint16_t Step(uint16_t how)
    {
        uint16_t line = 0;
        uint16_t result = RVIRunContinue(run_, how, &line);
        // 1 means paused and 0 means ended; a higher result fails the test and is then answered as
        // 0.
        EXPECT_LE(result, 1);
        return result == 1 ? line : 0;
    }
    // Depth 0 is the procedure now running, and higher depths go outward to its callers.
    std::string Frame(uint16_t depth, uint16_t *line)
    {
        char name[32] = "";
        EXPECT_TRUE(RVIRunFrame(run_, depth, name, sizeof name, line));
        return name;
    }
    RVsApiInstance *instance_ = nullptr;
    uint32_t module_ = 0;
    RVIRunState *run_ = nullptr;
};

TEST_F(Runs, StepIntoEntersTheCalledProcedureAndStepOverRunsItWhole)
{
    struct {
        uint16_t how;
        std::vector<uint16_t> lines;
    } cases[] = {{RVIRUN_INTO, {3, 7, 8, 4, 0}}, {RVIRUN_ONE, {3, 4, 0}}};
    for (auto &c : cases) {
        // Ends the run of set-up or of the previous case, so both step kinds start from the top of
        // Click.
        RVIRunEnd(run_);
        ASSERT_EQ(RVIRunBegin(instance_, module_, 0, "Click", &run_), 0);
        std::vector<uint16_t> lines;
        // Starting at 1 lets the loop begin. The closing 0 is recorded too, and the limit of 8
        // stops a run that would not end.
        for (uint16_t line = 1; line && lines.size() < 8;)
            lines.push_back(line = Step(c.how));
        EXPECT_EQ(lines, c.lines) << "step kind " << c.how;
    }
}

TEST_F(Runs, ThePausedCallStackNamesEachProcedureWithItsLine)
{
    Step(RVIRUN_INTO);
    Step(RVIRUN_INTO);
    ASSERT_EQ(RVIRunDepth(run_), 2);
    uint16_t line = 0;
    EXPECT_EQ(Frame(0, &line), "Helper");
    EXPECT_EQ(line, 7);
    EXPECT_EQ(Frame(1, &line), "Click");
    EXPECT_EQ(line, 3) << "the caller is at its Call";
    EXPECT_FALSE(RVIRunFrame(run_, 2, nullptr, 0, nullptr));
    EXPECT_EQ(Step(RVIRUN_EXIT), 4) << "step exit returns to the caller";
}

TEST_F(Runs, ABreakpointInACalledProcedureStopsContinue)
{
    const uint16_t lines[] = {8};
    ASSERT_EQ(RVIRunSetBreakpoints(run_, lines, 1), 0);
    EXPECT_EQ(Step(RVIRUN_TO_STOP), 8);
    EXPECT_EQ(RVIRunDepth(run_), 2);
    // With the list emptied, nothing holds the run again and it goes on to its end.
    ASSERT_EQ(RVIRunSetBreakpoints(run_, nullptr, 0), 0);
    EXPECT_EQ(Step(RVIRUN_TO_STOP), 0);
}

TEST_F(Runs, AVariableChangedWhilePausedIsWhatTheScriptSees)
{
    // The Dim has to run first, as this is what gives greeting its value.
    Step(RVIRUN_ONE);
    char name[16], value[16];
    ASSERT_TRUE(RVIRunVariable(run_, 0, name, sizeof name, value, sizeof value));
    EXPECT_STREQ(name, "greeting");
    EXPECT_STREQ(value, "hi");
    EXPECT_FALSE(RVIRunVariable(run_, 1, name, sizeof name, value, sizeof value));
    // The name is spelt with a capital here, so the lookup has to ignore case.
    EXPECT_EQ(RVIRunSetVariable(run_, "Greeting", "changed"), 0);
    EXPECT_NE(RVIRunSetVariable(run_, "absent", "x"), 0);
    EXPECT_EQ(Step(RVIRUN_TO_END), 0);
    EXPECT_EQ(printed, (std::vector<std::string>{"in helper", "helper done", "changed"}));
}

TEST_F(Runs, CallsOfMissingProceduresAndBadDimsAreRefused)
{
    // The first two sources fail to compile, so their `ran` is not checked. A call to an unknown
    // name compiles and fails when run, and endless recursion ends in RVIERR_MEMORY.
    struct {
        const char *source;
        uint16_t compiled, ran;
    } cases[] = {{"Sub A\nCall\nEnd Sub\n", RVIERR_SYNTAX, 0},
                 {"Sub A\nDim = 1\nEnd Sub\n", RVIERR_SYNTAX, 0},
                 {"Sub A\nCall Nowhere\nEnd Sub\n", 0, RVIERR_NOT_DEFINED},
                 {"Sub A\nCall A\nEnd Sub\n", 0, RVIERR_MEMORY}};
    for (auto &c : cases) {
        uint32_t m = 0;
        ASSERT_EQ(RVIModuleCreate(instance_, "", &m), 0);
        EXPECT_EQ(RVIModuleCompile(instance_, m, c.source, (uint32_t)strlen(c.source)), c.compiled) << c.source;
        uint16_t procedure = 0;
        if (!c.compiled && RVIModuleProcFind(instance_, m, "A", &procedure, 2) == 0)
            EXPECT_EQ(RVIRun(instance_, m, procedure, 0, nullptr, 1), c.ran) << c.source;
        RVIModuleDestroy(instance_, m);
    }
}

TEST_F(Runs, CompiledCallsAndDimsLoadBackFromObjectCode)
{
    uint32_t length = 0;
    // The first call has no buffer and just reports the length; the second fills a buffer of that
    // size.
    ASSERT_EQ(RVICompile(kScript, sizeof kScript - 1, nullptr, 0, &length, nullptr), 0);
    std::vector<uint8_t> code(length);
    ASSERT_EQ(RVICompile(kScript, sizeof kScript - 1, code.data(), length, &length, nullptr), 0);
    uint32_t m = 0;
    ASSERT_EQ(RVIModuleCreate(instance_, "", &m), 0);
    ASSERT_EQ(RVIModuleLoadCode(instance_, m, code.data(), length), 0);
    char name[16];
    // Number 2 names the second Sub of the source.
    EXPECT_TRUE(RVIModuleProcName(instance_, m, 2, name, sizeof name));
    EXPECT_STREQ(name, "Helper");
    uint16_t procedure = 0;
    ASSERT_EQ(RVIModuleProcFind(instance_, m, "Click", &procedure, 2), 0);
    EXPECT_EQ(RVIRun(instance_, m, procedure, 0, nullptr, 1), 0);
    EXPECT_EQ(printed, (std::vector<std::string>{"in helper", "helper done", "hi"}));
}

} // namespace
