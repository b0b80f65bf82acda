// The engine driving a class library: registration copies, objects by class
// name, members by name, argument conversion, late binding and errors.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "rvengine.h"
#include "rvrun.h"

namespace {

// Drives a small class library through the engine's RVE calls, first directly and then from script
// text. Each test starts with its own engine and loads the library into it, and much of the work
// goes through a Counter object whose Value is set, added to and read back. The script tests run
// short procedures with RVERunScript and judge them by its status and by the RVEScriptEnd it fills
// in. Many wrap a body that signals success by leaving Value at 1, and lines appended after the
// body turn that into a status.
class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine_ = RVECreateEngine();
        // Zero means loaded. A failed ASSERT here makes googletest skip the test body but still
        // run TearDown, so the engine is destroyed either way.
        ASSERT_EQ(RVELoadLibrary(engine_, "rvengine_testlib.dll"), 0);
    }
    void TearDown() override { RVEDestroyEngine(engine_); }
    // The string is created through engine_, so SetUp must have run first.
    RVsValue Str(const char* text)
    {
        RVsValue v;
        RVEStringValue(engine_, text, &v);
        return v;
    }
    RVsValue Counter(const char* label)
    {
        RVsValue arg = Str(label), object = RVEEmpty();
        // EXPECT, because the ASSERT macros return without a value and so do not compile in a
        // function that returns one. If RVENew fails, the test is marked as failed but carries on
        // with whatever object then holds.
        EXPECT_EQ(RVENew(engine_, "Counter", &arg, 1, &object), 0);
        return object;
    }
    RVEngine* engine_ = nullptr;
};

TEST_F(Library, KeepsCopiesOfWhatWasRegistered)
{
    // ASSERT, since the class at index 0 is read next and an empty list would not have one.
    ASSERT_EQ(RVEClassCount(engine_), 1u);
    RVEClassInfo info;
    ASSERT_TRUE(RVEGetClass(engine_, 0, &info));
    EXPECT_STREQ(info.name, "Counter");
    EXPECT_EQ(info.version, 3u);
    EXPECT_EQ(info.nameType, (uint32_t)RVREGNAME_EXPORT);
    EXPECT_STREQ(info.procName, "CounterControl");
    EXPECT_EQ(info.eventCount, 1u);
    RVEMemberInfo event;
    // The two zeros are positions, the first class and its first event; the event's id, 5, is a
    // separate number.
    ASSERT_TRUE(RVEGetMember(engine_, 0, RVE_EVENT, 0, &event));
    EXPECT_STREQ(event.name, "Changed");
    EXPECT_EQ(event.id, 5u);
    // 100000 does not fit in 16 bits: cut down to them it would read 34464, so the check shows
    // that the whole value was kept.
    int32_t big = 0;
    EXPECT_TRUE(RVEFindConstant(engine_, "big", &big));
    EXPECT_EQ(big, 100000) << "32-bit constants of libraries that name exports";
    EXPECT_EQ(RVELoadLibrary(engine_, "missing_library.dll"), RVE_ERR_LOAD);
}

TEST_F(Library, ObjectsWorkByMemberName)
{
    RVsValue counter = Counter("first");
    RVsValue label = RVEEmpty();
    // The name is in lower case here and capitalised in the assignment further down; both reach
    // the same member, so names match without regard to case.
    ASSERT_EQ(RVEGetProperty(engine_, &counter, "label", &label), 0);
    char text[32];
    // The result is the length without the terminating zero, 5 for "first".
    EXPECT_EQ(RVEValueText(engine_, &label, text, sizeof text), 5);
    EXPECT_STREQ(text, "first");
    RVsValue five = RVELong(5);
    EXPECT_EQ(RVESetProperty(engine_, &counter, "Value", &five), 0);
    EXPECT_EQ(RVESetProperty(engine_, &counter, "Label", &five), RVE_ERR_READONLY);
    // Add works on the Value set above: 5 + 2 = 7. The refused assignment to Label in between has
    // no effect on it.
    RVsValue two = RVEDouble(2), sum = RVEEmpty();
    EXPECT_EQ(RVECallMethod(engine_, &counter, "Add", &two, 1, &sum), 0);
    EXPECT_EQ(sum.type, RVTYPE_LONG);
    EXPECT_EQ(sum.v.l, 7) << "a Double argument arrives as the declared Integer";
    // Add takes exactly one argument, so two and none both give RVE_ERR_ARGS. That differs from
    // Subtract, where the name itself is unknown and the answer is RVE_ERR_NOMEMBER.
    RVsValue tooMany[2] = {two, two};
    EXPECT_EQ(RVECallMethod(engine_, &counter, "Add", tooMany, 2, &sum), RVE_ERR_ARGS);
    EXPECT_EQ(RVECallMethod(engine_, &counter, "Add", nullptr, 0, &sum), RVE_ERR_ARGS);
    EXPECT_EQ(RVECallMethod(engine_, &counter, "Subtract", &two, 1, &sum), RVE_ERR_NOMEMBER);
    RVsValue unlabelled = RVEEmpty();
    EXPECT_EQ(RVENew(engine_, "Counter", nullptr, 0, &unlabelled), 0) << "an optional argument may be left out";
    EXPECT_EQ(RVENew(engine_, "Abacus", nullptr, 0, &unlabelled), RVE_ERR_NOCLASS);
}

TEST_F(Library, VariantsGoByReferenceOrByValue)
{
    RVsValue counter = Counter("echo");
    // The caller's value is kept so that its string handle can be compared with the one Echo hands
    // back: equal handles mean the same string, where equal text could also come from a copy.
    RVsValue word = Str("word"), back = RVEEmpty();
    ASSERT_EQ(RVECallMethod(engine_, &counter, "Echo", &word, 1, &back), 0);
    EXPECT_EQ(back.type, RVTYPE_STRING);
    EXPECT_EQ(back.v.str, word.v.str) << "the caller's own value, reached through the reference";
    // Passing by reference is the starting setting, as the call above shows. The switch acts on
    // this test's engine alone, so it does not carry over to other tests, which create their own.
    RVESetVariantByReference(engine_, FALSE);
    ASSERT_EQ(RVECallMethod(engine_, &counter, "Echo", &word, 1, &back), 0);
    // The result is now read through v.p as plain characters, no longer as a string handle in
    // v.str.
    EXPECT_STREQ(static_cast<const char*>(back.v.p), "word") << "a String by value arrives as its text";
}

TEST_F(Library, UndeclaredNamesAreBoundByTheObject)
{
    RVsValue counter = Counter("late");
    RVsValue value = RVEEmpty();
    // Subject is not declared by the class; the object supplies an id for the name. A name it does
    // not bind, such as Subtract in ObjectsWorkByMemberName, still ends in RVE_ERR_NOMEMBER.
    ASSERT_EQ(RVEGetProperty(engine_, &counter, "Subject", &value), 0);
    EXPECT_EQ(value.v.l, 7) << "the id the object bound for the name";
}

TEST_F(Library, ErrorsEventsAndDeletion)
{
    RVsValue counter = Counter("gone");
    // The call returns 0 although the method raises an error: the return value tells whether the
    // member could be called, and the raised error has to be fetched with RVELastError.
    EXPECT_EQ(RVECallMethod(engine_, &counter, "Fail", nullptr, 0, nullptr), 0);
    uint16_t number = 0;
    char text[64];
    // The error must be read before the next member call, since the call of Fire below clears it.
    ASSERT_TRUE(RVELastError(engine_, &number, text, sizeof text));
    EXPECT_EQ(number, 77);
    EXPECT_STREQ(text, "failed on purpose");
    EXPECT_EQ(RVECallMethod(engine_, &counter, "Fire", nullptr, 0, nullptr), 0);
    EXPECT_FALSE(RVELastError(engine_, &number, text, sizeof text)) << "each call starts without an error";
    // The variable is still used after the release, but only to ask whether its object lives. No
    // other reference was taken, so this release deletes the object and the count goes to 1.
    EXPECT_EQ(RVERelease(engine_, &counter), 0);
    EXPECT_FALSE(RVEIsAlive(engine_, &counter));
    EXPECT_EQ(RVEDeletedCount(engine_), 1u);
    RVsValue value = RVEEmpty();
    // The same variable is passed as the object and as the result. It is Empty, and a value that
    // is no object has its own status, distinct from that of an unknown member.
    EXPECT_EQ(RVEGetProperty(engine_, &value, "Value", &value), RVE_ERR_NOTOBJECT);
}

}  // namespace

// Scripts run against the library's classes: a loop that ends once a method
// has counted down, conditions, member chains, and the failures with their
// statuses and lines.
TEST_F(Library, AScriptLoopsUntilAMethodHasCountedDown)
{
    // Value and left start at 3. Each pass stores what Add(-1) answers, 2, then 1, then 0, and 0
    // counts as false, so the loop ends after three passes. Set takes plain numbers here as well
    // as objects, and Add is called both with brackets, for its result, and without them, as a
    // statement.
    const char script[] = "Sub Initialize\n"
                          "  Set c = New Counter\n"
                          "  c.Value = 3\n"
                          "  Set left = c.Value\n"
                          "  Do While left\n"
                          "    Set left = c.Add(-1)\n"
                          "  Loop\n"
                          "  c.Add 1\n"
                          "End Sub\n";
    // The fields start at 99 so that the zeros checked below must have been written by the run.
    // The procedure is asked for in lower case, so its name matches regardless of case too.
    RVEScriptEnd end = {99, 99, 99};
    EXPECT_EQ(RVERunScript(engine_, script, "initialize", &end), 0) << "line " << end.line;
    EXPECT_EQ(end.line, 0);
    EXPECT_EQ(end.call, 0);
    EXPECT_EQ(end.raised, 0);
}

// Each script takes one path; a wrong path, or a right one that left the
// counter's Value other than 1, ends it with an error.
TEST_F(Library, ConditionsAndMemberChainsChooseThePath)
{
    // A new Counter has Value 0, which counts as false, and an empty Label. Echo(c) answers the
    // object itself, so c.Echo(c).Add(1) works on the same counter and gives 0 + 1 = 1. The loop
    // that adds 7 while Value is below 1000 stops at 143 * 7 = 1001. The variable never has no
    // value, so the Else branch is taken. Objects compare by identity: d, echoed from c, equals
    // it, while the new Counter e does not.
    const std::string bodies[] = {
        "c.Value = 5\n If c.Value = 5 Then\n c.Value = 1\n Else\n Error wrong\n End If",
        "c.Value = 4\n If c.Value = 5 Then\n Error wrong\n Else\n c.Value = 1\n End If",
        "If Not c.Value Then\n c.Value = 1\n End If",
        "c.Value = 3\n If c.Value >= 3 Then\n If c.Value < 3 Then\n Error wrong\n Else\n c.Value = 1\n End If\n End If",
        "If c.Label <> \"\" Then\n Error wrong\n End If\n If c.Label = \"\" Then\n c.Value = 1\n End If",
        "c.Echo(c).Value = 1",
        "c.Value = c.Echo(c).Add(1)",
        "Set d = c.Echo(c)\n If d = c Then\n c.Value = 1\n End If\n Set e = New Counter\n If e = c Then\n Error wrong\n End If",
        "Set n = c.Echo(41)\n If n = 41 Then\n c.Echo(c).Echo(c).Add 1\n End If",
        "Do While c.Value < 1000\n c.Add 7\n Loop\n If c.Value = 1001 Then\n c.Value = 1\n End If",
        "If never Then\n Error wrong\n Else\n c.Value = 1\n End If",
        "c.Value = 2\n If c.Value > 1 Then\n c.Add -1\n End If",
        // Texts compare whole, however long.
        "Set a = c.Echo(\"" + std::string(300, 'x') + "a\")\n If a <> \"" + std::string(300, 'x') +
            "b\" Then\n c.Value = 1\n End If",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        std::string script = std::string("Sub Initialize\n Set c = New Counter\n") + body +
                             "\n Do While c.Value <> 1\n Error not reached\n Loop\nEnd Sub\n";
        RVEScriptEnd end = {};
        EXPECT_EQ(RVERunScript(engine_, script.c_str(), "Initialize", &end), 0) << "line " << end.line;
    }
}

// Operators with their precedence, typed variables, ElseIf and one-line Ifs:
// each script ends with the counter's Value at 1 when it took the right path.
TEST_F(Library, ExpressionsAndTypedVariablesComputeAsBasicDoes)
{
    const char* const bodies[] = {
        "c.Value = 2 + 3 * 4 ^ 2 - 10 \\ 3 Mod 2 - 48",  // 2 + 48 - ((10 \ 3) Mod 2) - 48
        "c.Value = -2 ^ 2 + 5",                          // -(2 ^ 2)
        "c.Value = 9 Mod 5 \\ 2",                        // 9 Mod (5 \ 2)
        "c.Value = 7 \\ 2 * 2",                          // 7 \ (2 * 2)
        "c.Value = (2 + 3) * 4 - 19",
        "If 7 / 2 = 3.5 And 7 \\ 2 = 3 And -7 \\ 2 = -3 And -7 Mod 2 = -1 Then c.Value = 1",
        "If 1 + 1 = 2 And 3 > 2 Or False Then c.Value = 1",
        "If Not 1 = 2 And Not (2 > 3) Then c.Value = 1",
        "If \"n\" & 1 + 2 = \"n3\" And \"a\" + \"b\" = \"ab\" Then c.Value = 1",
        "If 1.5e1 = 15 And .5 * 4 = 2 Then c.Value = 1",
        "If \"a\"\"b\" = c.Echo(\"a\"\"b\") And c.Echo(3) * 2 = 6 Then c.Value = 1",
        // Declared types convert what is assigned (halves to even).
        "Dim i As Integer, s As String, n As Long\n i = 7 / 2\n s = i * 10\n n = \"-3\"\n"
        " If i = 4 And s = \"40\" And n < 0 Then c.Value = 1",
        "Dim i As Integer\n i = 2.5\n Dim d As Double\n d = 1 / 4\n If i = 2 And d = 0.25 Then c.Value = 1",
        "Dim b As Boolean, t As String\n b = 5\n t = b\n If b And t = \"True\" Then c.Value = 1",
        "Dim i As Integer\n Do While i < 10\n i = i + 1\n Loop\n c.Value = i - 9",
        "Dim k As Counter\n If Not k Then\n Set k = c\n End If\n If k = c Then k.Value = 1",
        "Dim d As New Counter(\"mine\")\n If d.Label = \"mine\" And Not d = c Then c.Value = d.Value + 1",
        "n = n + 1\n Let m = n * 2\n c.Value = m - n",  // undeclared: Variants, Empty reads as 0
        // ElseIf takes the first branch that holds.
        "x = 3\n If x = 1 Then\n Error 5\n ElseIf x = 3 Then\n c.Value = 1\n ElseIf x > 2 Then\n Error 5\n"
        " Else\n Error 5\n End If",
        "x = 9\n If x = 1 Then\n Error 5\n ElseIf x = 3 Then\n Error 5\n Else\n c.Value = 1\n End If",
        "If c.Value > 1 Then Error 5 Else c.Value = 1",
        "If c.Value = 0 Then c.Add 1 ' a comment after the statement",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // The appended line raises 77 when Value is not 1, which makes RVERunScript return
        // something other than 0. A body that stops at its own Error 5 fails the same check, and
        // end.line shows which of the two it was.
        std::string script = std::string("Sub Initialize\n Set c = New Counter\n") + body +
                             "\n If c.Value <> 1 Then Error 77, \"wrong path\"\nEnd Sub\n";
        RVEScriptEnd end = {};
        EXPECT_EQ(RVERunScript(engine_, script.c_str(), "Initialize", &end), 0) << "line " << end.line;
    }
}

// Counted and conditioned loops, Exit, Is / Nothing and fixed arrays: each
// script ends with the counter's Value at 1 when it took the right path, and
// then raises 1000 (so an Exit that went on out of the procedure shows).
TEST_F(Library, LoopsExitsAndArraysRunAsBasicDoes)
{
    // Sums and digits give away a wrong order or number of passes. For i = 10 To 1 Step -3 runs
    // with 10, 7, 4 and 1, so n grows through 10, 1007 and 100704 to 10070401, and i ends at -2.
    // Step 0.25 is exact in binary, so five passes leave x at exactly 1.25. c.Numbers(3) yields 3
    // first, so the ForAll exits after one Add. In the first array case i * 2.5 gives 0, 2.5, 5
    // and 7.5, stored as 0, 2, 5 and 8.
    const char* const bodies[] = {
        // For: the limit and step are read once, the counter ends past the limit.
        "n = 0\n For i = 1 To 4\n n = n + i\n Next\n If n = 10 And i = 5 Then c.Value = 1",
        "n = 0\n For i = 10 To 1 Step -3\n n = n * 100 + i\n Next i\n If n = 10070401 And i = -2 Then c.Value = 1",
        "For i = 3 To 2\n Error 5\n Next\n If i = 3 Then c.Value = 1",
        "m = 3\n k = 0\n For i = 1 To m\n m = 10\n k = k + 1\n Next\n If k = 3 Then c.Value = 1",
        "n = 0\n For x = 0 To 1 Step 0.25\n n = n + 1\n Next\n If n = 5 And x = 1.25 Then c.Value = 1",
        "Dim i As Integer\n For i = 1 To 2.6\n Next\n If i = 4 Then c.Value = 1",  // the limit as an Integer: 3
        "For i = 1 To 3\n For j = 1 To 3\n c.Add 1\n Next j\n Next i\n c.Value = c.Value - 8",
        // Do in its four forms; Loop While runs the body at least once.
        "Do Until c.Value = 5\n c.Add 1\n Loop\n c.Value = c.Value - 4",
        "Do\n c.Add 2\n Loop While c.Value < 7\n c.Value = c.Value - 7",
        "Do\n c.Add 1\n Loop Until c.Value >= 1",
        "Do While False\n Error 5\n Loop\n Do\n c.Add 1\n Loop Until True",
        // Exit leaves its own block; an outer block's goes on out.
        "For i = 1 To 100\n If i = 3 Then Exit For\n Next\n c.Value = i - 2",
        "Do\n c.Add 1\n If c.Value = 4 Then\n Exit Do\n End If\n Loop\n c.Value = c.Value - 3",
        "For i = 1 To 3\n Do\n Exit Do\n Loop\n c.Add 1\n Next\n c.Value = c.Value - 2",
        "Do While True\n For i = 1 To 5\n Exit Do\n Next\n Loop\n If i = 1 Then c.Value = 1",
        "ForAll v In c.Numbers(3)\n c.Add 1\n If v = 3 Then Exit ForAll\n End ForAll",
        // Is compares objects; Nothing is no object, and what a Dim of a class starts with.
        "Dim k As Counter\n If k Is Nothing Then Set k = c\n If k Is c And Not c Is Nothing Then k.Value = 1",
        "Set d = New Counter\n If Not d Is c And c.Echo(c) Is c Then c.Value = 1",
        "Set k = c\n Set k = Nothing\n If k Is Nothing Then c.Value = 1",
        // Fixed arrays: elements 0 to n, the type's initial value, converted as assigned.
        "Dim a(3) As Integer\n For i = 0 To 3\n a(i) = i * 2.5\n Next\n"
        " If a(0) = 0 And a(1) = 2 And a(2) = 5 And a(3) = 8 Then c.Value = 1",
        "Dim s(2) As String\n If s(2) = \"\" Then s(1) = 7\n If s(1) = \"7\" Then c.Value = 1",
        "n = 1\n Dim a(n + 1)\n a(2) = \"x\"\n t = \"\"\n ForAll e In a\n t = t & \"[\" & e & \"]\"\n End ForAll\n"
        " If t = \"[][][x]\" Then c.Value = 1",
        "Dim o(1) As Counter\n Set o(1) = c\n If o(0) Is Nothing Then o(1).Value = 1",
        "Dim a(1)\n a(0) = c\n a(0).Value = 1",
        "v = c.Numbers(4)\n If v(0) = 4 And v(3) = 1 Then c.Value = 1",  // an array a library answered
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // The check is turned round here: a right path ends with Error 1000 and so with
        // RVIERR_ABORT, while a wrong Value runs on to End Sub and returns 0. An Exit that left
        // the whole procedure would also return 0, and so be noticed even if Value was already 1.
        std::string script = std::string("Sub Initialize\n Set c = New Counter\n") + body +
                             "\n If c.Value = 1 Then Error 1000, \"right path\"\nEnd Sub\n";
        RVEScriptEnd end = {};
        EXPECT_EQ(RVERunScript(engine_, script.c_str(), "Initialize", &end), RVIERR_ABORT);
        // Checked as well as the status, because a body's own Error 5 or a failed library call
        // also gives RVIERR_ABORT.
        EXPECT_EQ(end.raised, 1000) << "line " << end.line << " call " << end.call;
    }
}

TEST_F(Library, AScriptThatFailsNamesItsStatusAndLine)
{
    struct Case {
        const char* script;
        // status is what RVERunScript returns. call holds an RVE_ERR_ status, such as
        // RVE_ERR_NOMEMBER for an unknown member, and raised the number of an error raised by the
        // script, a library method or the language; no case has both. Both are 0 for syntax
        // errors, for an Error statement with plain words and for a loop stopped because it does
        // not end. line is 0 when the procedure is not found or the run succeeds.
        uint16_t status, line, call, raised;
    } cases[] = {
        {"Sub Initialize\n  Set = New Counter\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  Do While x\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Loop\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  Set c = New Counter\n", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  If x Then\n  Loop\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  If x\n  End If\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  Else\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  ForAll x In\n  End ForAll\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  ForAll x In y\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Set c = New Counter\n  c.Value. = 1\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Set c = New Counter\n  c.Add(1) = 2\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Set c = New Counter\n  c.Fail\nEnd Sub", RVIERR_ABORT, 3, 0, 77},
        {"Sub Initialize\n  Set c = New Counter\n  Set v = c.Echo(c).Fail\nEnd Sub", RVIERR_ABORT, 3, 0, 77},
        {"Sub Initialize\n  Set c = New Counter\n  c.Subtract 1\nEnd Sub", RVIERR_ABORT, 3, RVE_ERR_NOMEMBER, 0},
        {"Sub Initialize\n  Set c = New Counter\n  If c.Subtract(1) Then\n  End If\nEnd Sub", RVIERR_ABORT, 3,
         RVE_ERR_NOMEMBER, 0},
        {"Sub Initialize\n  c.Value = 1\nEnd Sub", RVIERR_ABORT, 2, RVE_ERR_NOTOBJECT, 0},
        {"Sub Initialize\n  Set c = New Counter\n  c.Value.Add 1\nEnd Sub", RVIERR_ABORT, 3, RVE_ERR_NOTOBJECT, 0},
        {"Sub Initialize\n  Set c = New Counter\n  Label = \nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Set c = New Counter\n  c.Label = \"x\"\nEnd Sub", RVIERR_ABORT, 3, RVE_ERR_READONLY, 0},
        {"Sub Initialize\n  Set c = New Counter\n  ForAll v In c.Value\n  End ForAll\nEnd Sub", RVIERR_ABORT, 3,
         RVE_ERR_NOTARRAY, 0},
        {"Sub Initialize\n  Set c = New Counter\n  If c < c Then\n  End If\nEnd Sub", RVIERR_ABORT, 3,
         RVE_ERR_ARGS, 0},
        {"Sub Initialize\n  Set c = New Counter\n  Do While c\n  Loop\nEnd Sub", RVIERR_ABORT, 3, 0, 0},
        {"Sub Initialize\n  Error Stopped here\nEnd Sub", RVIERR_ABORT, 2, 0, 0},
        {"Sub Initialize\n  Error Stopped: no \"quotes\" closed!\nEnd Sub", RVIERR_ABORT, 2, 0, 0},
        {"Sub Other\nEnd Sub", RVIERR_NOT_DEFINED, 0, 0, 0},
        // The language's own errors are raised with their numbers.
        {"Sub Initialize\n  x = 1\n  y = x / 0\nEnd Sub", RVIERR_ABORT, 3, 0, 11},
        {"Sub Initialize\n  y = 5 Mod (2 - 2)\nEnd Sub", RVIERR_ABORT, 2, 0, 11},
        {"Sub Initialize\n  Dim i As Integer\n  i = 40000\nEnd Sub", RVIERR_ABORT, 3, 0, 6},
        {"Sub Initialize\n  y = 2147483647 + 1\nEnd Sub", RVIERR_ABORT, 2, 0, 6},
        {"Sub Initialize\n  Dim i As Integer\n  i = \"abc\"\nEnd Sub", RVIERR_ABORT, 3, 0, 13},
        {"Sub Initialize\n  y = \"a\" - 1\nEnd Sub", RVIERR_ABORT, 2, 0, 13},
        {"Sub Initialize\n  Dim k As Counter\n  k = 5\nEnd Sub", RVIERR_ABORT, 3, 0, 13},
        {"Sub Initialize\n  Set c = New Counter\n  Dim s As String\n  s = c\nEnd Sub", RVIERR_ABORT, 4, 0, 13},
        {"Sub Initialize\n  Error 1001, \"Too few\"\nEnd Sub", RVIERR_ABORT, 2, 0, 1001},
        {"Sub Initialize\n  If 1 < 2 Then Error 500 + 1\nEnd Sub", RVIERR_ABORT, 2, 0, 501},
        {"Sub Initialize\n  Dim x As Nonesuch\nEnd Sub", RVIERR_ABORT, 2, RVE_ERR_NOCLASS, 0},
        {"Sub Initialize\n  Dim x As Integer\n  Dim x\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Dim x As New Integer\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  x = (1 + 2\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  x = 1 +\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  x = \"open\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  ElseIf x Then\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  If x Then\n  Else\n  ElseIf x Then\n  End If\nEnd Sub", RVIERR_SYNTAX, 4, 0, 0},
        {"Sub Initialize\n  If x Then Else y = 1\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  If x Then Do While x\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        // Loops and Exits that do not close or have no block to leave.
        {"Sub Initialize\n  For i = 1 To 2\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  For i = 1 To 2\n  Next j\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  For i = 1\n  Next\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  For i = 1 To 2 Step\n  Next\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  Next\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  Do While x\n  Loop Until x\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Do Whilst x\n  Loop\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  Do\n  Loop Until\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Exit For\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  For i = 1 To 2\n  If i Then Exit Do\n  Next\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Do\n  Exit Loop\n  Loop\nEnd Sub", RVIERR_SYNTAX, 3, 0, 0},
        {"Sub Initialize\n  Dim a(2) As New Counter\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  Dim a(\nEnd Sub", RVIERR_SYNTAX, 2, 0, 0},
        {"Sub Initialize\n  For i = 1 To 3\n  If i = 2 Then Exit Sub\n  Next\n  Error 5\nEnd Sub", 0, 0, 0, 0},
        // Loops that never end stop; a For over what is no number is a mismatch.
        {"Sub Initialize\n  Do\n  Loop\nEnd Sub", RVIERR_ABORT, 2, 0, 0},
        {"Sub Initialize\n  For i = 1 To 2 Step 0\n  Next\nEnd Sub", RVIERR_ABORT, 2, 0, 0},
        {"Sub Initialize\n  For i = 1 To \"z\"\n  Next\nEnd Sub", RVIERR_ABORT, 2, 0, 13},
        {"Sub Initialize\n  Set c = New Counter\n  Do Until c.Subtract(1)\n  Loop\nEnd Sub", RVIERR_ABORT, 3,
         RVE_ERR_NOMEMBER, 0},
        // Is takes objects only; indexes stay within the array.
        {"Sub Initialize\n  If 1 Is Nothing Then x = 1\nEnd Sub", RVIERR_ABORT, 2, 0, 13},
        {"Sub Initialize\n  Dim a(2)\n  a(3) = 1\nEnd Sub", RVIERR_ABORT, 3, 0, 9},
        {"Sub Initialize\n  Dim a(2)\n  x = a(-1)\nEnd Sub", RVIERR_ABORT, 3, 0, 9},
        {"Sub Initialize\n  Dim a(2)\n  x = a(1, 1)\nEnd Sub", RVIERR_ABORT, 3, 0, 9},
        {"Sub Initialize\n  Dim a(2)\n  x = a(\"two\")\nEnd Sub", RVIERR_ABORT, 3, 0, 13},
        {"Sub Initialize\n  Dim a(-1)\nEnd Sub", RVIERR_ABORT, 2, 0, 9},
        {"Sub Initialize\n  Dim a(2)\n  a = 1\nEnd Sub", RVIERR_ABORT, 3, 0, 13},
        {"Sub Initialize\n  x = 1\n  y = x(0)\nEnd Sub", RVIERR_ABORT, 3, 0, 13},
        {"Sub Initialize\n  x(0) = 1\nEnd Sub", RVIERR_ABORT, 2, 0, 13},
        {"Sub Initialize\n  Set c = New Counter\n  v = c.Numbers(2)\n  y = v(2)\nEnd Sub", RVIERR_ABORT, 4, 0, 9},
    };
    // Among the raised numbers, 11 is division by zero, by Mod too; 6 is a number too large, such
    // as 40000 for a 16-bit Integer; 13 is a value of the wrong kind; and 9 is a bad index. Dim
    // a(2) has elements 0 to 2, so a(3), a(-1) and the two indexes of a(1, 1) all give 9. The
    // cases share one engine, so each run must also report correctly after the failures before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Starting at 99 shows that the fields are written in each case, even for the script that
        // leaves through Exit Sub and expects zeros throughout.
        RVEScriptEnd end = {99, 99, 99};
        EXPECT_EQ(RVERunScript(engine_, c.script, "Initialize", &end), c.status);
        EXPECT_EQ(end.line, c.line);
        EXPECT_EQ(end.call, c.call);
        EXPECT_EQ(end.raised, c.raised);
    }
    uint16_t number = 0;
    // Index 11 must stay the script in which c.Fail raises 77: a case inserted above it shifts the
    // index. The run also accepts null in place of an RVEScriptEnd.
    RVERunScript(engine_, cases[11].script, "Initialize", nullptr);
    // With a null buffer of size 0, only the number is fetched.
    EXPECT_TRUE(RVELastError(engine_, &number, nullptr, 0));
    EXPECT_EQ(number, 77) << "the library's own error stays readable";
    char text[64] = "";
    // A new run replaces the error left by the one before: 77 gives way to 1001, with the text
    // that follows the comma in the Error statement.
    RVERunScript(engine_, "Sub Initialize\n Error 1001, \"Too few\"\nEnd Sub", "Initialize", nullptr);
    EXPECT_TRUE(RVELastError(engine_, &number, text, sizeof text));
    EXPECT_EQ(number, 1001);
    EXPECT_STREQ(text, "Too few") << "the script's own error is readable as a library's";
    // This error comes from the language, not from an Error statement, yet it is read in the same
    // way and has a text of its own.
    RVERunScript(engine_, "Sub Initialize\n x = 1 \\ 0\nEnd Sub", "Initialize", nullptr);
    EXPECT_TRUE(RVELastError(engine_, &number, text, sizeof text));
    EXPECT_STREQ(text, "Division by zero");
}
