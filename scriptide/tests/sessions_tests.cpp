// Sessions: start and stop, opening the IDE engine with its resumes, the
// engine error mapping, the IDE engine's callbacks and the user-interface
// callbacks of the run-time session.
#include "fixture.h"

using idetest::Sessions;

namespace {

TEST(ErrorMapping, EngineResultsBecomeStringIds)
{
    // Results 1, 9, 58 and 1013 share one id, so the id alone cannot tell them apart. 18 maps to 0
    // just as success does, so code that looks only at the id goes on after either.
    struct {
        uint32_t result;
        uint16_t id;
    } cases[] = {{0, 0}, {18, 0}, {9, 12090}, {10, 12042}, {57, 12089}, {58, 12090}, {1, 12090}, {1013, 12090}};
    for (auto &c : cases)
        EXPECT_EQ(RVMapRVEError(c.result), c.id) << c.result;
}

// The fixture has already started both sessions, so this call to RVUIRavelInit is a second one. It
// must return 0 and keep the same two objects, because pointers handed out earlier are still in
// use. The cursor depth of 0 shows that the wait cursor is balanced on this early path too.
TEST_F(Sessions, StartTwiceCreatesNothingNew)
{
    RVIUISession *runtime = RVUIGetRVISession();
    RVESession *ide = RVUIGetRVESession();
    ASSERT_NE(runtime, nullptr);
    ASSERT_NE(ide, nullptr);
    EXPECT_EQ(RVUIRavelInit(), 0);
    EXPECT_EQ(RVUIGetRVISession(), runtime);
    EXPECT_EQ(RVUIGetRVESession(), ide);
    EXPECT_EQ(QEMWaitCursorDepth(), 0);
}

TEST_F(Sessions, BothSessionsKnowTheBackEndLibrary)
{
    // The two sessions have different classes, so both are cast to their common base to form one
    // list. The id starts at 0 for each, so 801 can only come from the lookup.
    for (RVISession *session : {static_cast<RVISession *>(RVUIGetRVISession()),
                                static_cast<RVISession *>(RVUIGetRVESession())}) {
        uint16_t id = 0;
        EXPECT_TRUE(RVIClassLibraryFind(session->instance, "*RVXBE", &id));
        EXPECT_EQ(id, 801);
    }
}

TEST_F(Sessions, IdeEngineOpensWithProductNameAndManagerSession)
{
    RVESession *ide = RVUIGetRVESession();
    ASSERT_NE(ide->GetIDEInstance(), nullptr);
    EXPECT_STREQ(RVEProductName(ide->GetIDEInstance()), "Ombra");
    OmbraIM *manager = RVUIQueryInterfaceManager();
    ASSERT_NE(manager, nullptr);
    // The engine instance leads back in two ways: to the session held by the interface manager,
    // and through its reference value to the RVESession object itself.
    EXPECT_EQ(RVESessionOf(ide->GetIDEInstance()), manager->Session());
    EXPECT_EQ(RVERefConGet(ide->GetIDEInstance()), ide);
    EXPECT_EQ(manager->GetRegNameType(), 2u);
}

// This does not use the Sessions fixture, since each case has to write its own library file before
// the start that reads it.
TEST(SessionStart, IdeEngineOpenAndResumeResults)
{
    // The open line gives the result of opening and the resume line the results of successive
    // resumes. Result 1 means try again, up to eleven resumes: ten 1s and then 0 succeed, while
    // eleven 1s fail with 12090 before the 0 is reached. Any other non-zero resume result, such as
    // 2, fails at once.
    struct {
        const char *library;
        CoreStatus status;
    } cases[] = {
        {"open=1\nresume=1,1,0\n", 0},
        {"open=1\nresume=1,1,1,1,1,1,1,1,1,1,0\n", 0},    // the eleventh resume comes up
        {"open=1\nresume=1,1,1,1,1,1,1,1,1,1,1,0\n", 12090}, // still 1 after eleven
        {"open=2\n", 12090},
        {"open=1\nresume=2\n", 12090},
        {"open=23\n", 12055},
    };
    for (auto &c : cases) {
        idetest::WriteIdeLibrary(c.library);
        EXPECT_EQ(RVUIRavelInit(), c.status) << c.library;
        EXPECT_EQ(RVUIGetRVESession() != nullptr, c.status == 0) << c.library;
        EXPECT_EQ(RVUIGetRVISession() != nullptr, c.status == 0) << "a failed start leaves nothing behind";
        EXPECT_EQ(RVUIQueryInterfaceManager() != nullptr, c.status == 0);
        EXPECT_EQ(QEMWaitCursorDepth(), 0);
        // Term runs after failed starts as well, so the next case begins with no session left
        // over; otherwise Init would keep the existing ones and ignore the new library file.
        RVUIRavelTerm();
    }
    idetest::RemoveIdeLibrary();
    EXPECT_EQ(RVUIRavelInit(), 12059) << "no IDE library file: open error";
    RVUIRavelTerm();
}

TEST(SessionStart, TermClearsEverySlot)
{
    idetest::WriteIdeLibrary("");
    ASSERT_EQ(RVUIRavelInit(), 0);
    EXPECT_EQ(RVUIRavelTerm(), 0);
    EXPECT_EQ(RVUIGetRVISession(), nullptr);
    EXPECT_EQ(RVUIGetRVESession(), nullptr);
    EXPECT_EQ(RVUIQueryInterfaceManager(), nullptr);
}

TEST(ProcessState, AccessorsKeepWhatTheyAreGiven)
{
    RVUISetScriptDebugMode(7);
    EXPECT_EQ(RVUIGetScriptDebugMode(), 7u);
    // Both values outlive the test, so they are put back. The second is a plain pointer to a local
    // object and would dangle once the test returns.
    RVUISetScriptDebugMode(0);
    CProgrammableObject object("Button1", 0);
    RVUISetLastObjRaiseEvent(&object);
    EXPECT_EQ(RVUIGetLastObjRaiseEvent(), &object);
    RVUISetLastObjRaiseEvent(nullptr);
}

// Calls the IDE session's callback directly, as the engine would. What data and result point to
// depends on the command: 11 opens a stream and stores it in result, 12 gives its size, 13 reads,
// 14 writes and 15 closes it.
class IdeCallbacks : public Sessions {
protected:
    uint32_t Call(uint16_t command, void *data, void *result)
    {
        return RVUIGetRVESession()->ProcessRVECallback(command, data, result);
    }
};

TEST_F(IdeCallbacks, StreamsCarrySourceInAndObjectCodeOut)
{
    CProgrammableObject object("Button1", 0);
    idetest::SetScript(object, "Sub Click\nEnd Sub\n");
    // The first field selects source text (1) or object code (0), the second reading (0) or
    // writing (1).
    RVEStreamOpen open = {1, 0, &object};
    VStream *stream = nullptr;
    Call(11, &open, &stream);
    ASSERT_NE(stream, nullptr);
    uint32_t size = 0;
    Call(12, stream, &size);
    // "Sub Click" and "End Sub" with their line ends take 10 + 8 = 18 bytes; no terminating zero
    // is counted.
    EXPECT_EQ(size, 18u);
    char text[32] = {};
    // Asks for 32 bytes when only 18 exist. The short read still returns 0, so the caller must
    // look at got to learn how much arrived.
    RVEStreamIO io = {sizeof text, 0, text};
    EXPECT_EQ(Call(13, stream, &io), 0u);
    EXPECT_EQ(std::string(text, io.got), "Sub Click\nEnd Sub\n");
    EXPECT_EQ(Call(15, stream, nullptr), 0u);

    RVEStreamOpen code = {0, 1, &object};
    Call(11, &code, &stream);
    ASSERT_NE(stream, nullptr);
    RVEStreamIO out = {0, 4, (void *)"RVOC"};
    EXPECT_EQ(Call(14, stream, &out), 0u);
    EXPECT_EQ(Call(15, stream, nullptr), 0u);
    // The length is checked after the close, so the test holds whether the code is stored with
    // each write or only at the end.
    uint32_t length = 0;
    object.GetCommonProperty(CLIENT_PROP_OBJCODE_LENGTH, &length, sizeof length);
    EXPECT_EQ(length, 4u);

    RVEStreamOpen readCode = {0, 0, &object};
    // The non-null start value proves that the callback itself writes null for a refused open, so
    // a caller never keeps an older stream pointer.
    stream = reinterpret_cast<VStream *>(1);
    Call(11, &readCode, &stream);
    EXPECT_EQ(stream, nullptr) << "object code is never read through a stream";
}

TEST_F(IdeCallbacks, StreamEdgesWithoutStreamOrBuffer)
{
    CProgrammableObject object("Empty", 0);
    RVEStreamOpen open = {1, 0, &object};
    VStream *stream = nullptr;
    Call(11, &open, &stream);
    ASSERT_NE(stream, nullptr);
    char byte;
    // got starts at 77 so that the 0 expected below must have been written by the callback.
    RVEStreamIO io = {1, 77, &byte};
    EXPECT_EQ(Call(13, stream, &io), 0u);
    EXPECT_EQ(io.got, 0u) << "an empty buffer reads 0 bytes";
    Call(15, stream, nullptr);

    RVEStreamIO none = {1, 77, &byte};
    EXPECT_EQ(Call(13, nullptr, &none), 0u);
    EXPECT_EQ(none.got, 0u);
    // Without a stream a read succeeds with 0 bytes, but a write returns 18, the result that
    // RVMapRVEError turns into id 0.
    RVEStreamIO write = {0, 1, &byte};
    EXPECT_EQ(Call(14, nullptr, &write), 18u);
    uint32_t size = 5;
    Call(12, nullptr, &size);
    EXPECT_EQ(size, 0u);
}

// A name query takes three calls: 7 prepares nameBuffer, the first 8 lends it out and the second 8
// frees it. Without a global object the buffer is still made, so the closing call is needed here
// as well.
TEST_F(IdeCallbacks, NameQueryWithoutGlobalObjectLeavesResultAlone)
{
    CProgrammableObject object("Button1", 0);
    RVESession *ide = RVUIGetRVESession();
    Call(7, &object, nullptr);
    ASSERT_NE(ide->nameBuffer, nullptr);
    // A marker address that is only compared and never followed; it shows that result was not
    // touched.
    char *result = reinterpret_cast<char *>(0x1234);
    Call(8, nullptr, &result);
    EXPECT_EQ(result, reinterpret_cast<char *>(0x1234));
    Call(8, nullptr, &result);
    EXPECT_EQ(ide->nameBuffer, nullptr) << "the second call frees the lent buffer";
}

TEST_F(IdeCallbacks, GlobalObjectFoundByTheStartOfAText)
{
    CRVEDocument document(nullptr);
    ASSERT_EQ(document.Init(5), 0);
    CProgrammableObject *global = new CProgrammableObject("Globals", 1);
    ASSERT_EQ(document.AddScriptObject(global, 1, nullptr), 0);
    // The text must begin with the whole object name. "Globals.Initialize" does, while "Glob" is
    // merely the start of the name and finds nothing.
    struct {
        const char *text;
        bool found;
    } cases[] = {{"Globals", true}, {"Globals.Initialize", true}, {"Glob", false}, {"Other", false}};
    for (auto &c : cases) {
        CProgrammableObject *found = nullptr;
        Call(10, (void *)c.text, &found);
        EXPECT_EQ(found == global, c.found) << c.text;
    }
    char *name = nullptr;
    Call(7, nullptr, nullptr);
    Call(8, nullptr, &name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Globals");
    // The name is borrowed, so it is compared before this call, which releases the buffer.
    Call(8, nullptr, &name);
}

// A missing name would count as the start of any text in a plain prefix comparison, so the lookup
// has to exclude it.
TEST_F(IdeCallbacks, AnUnnamedGlobalObjectMatchesNoText)
{
    CRVEDocument document(nullptr);
    ASSERT_EQ(document.Init(6), 0);
    CProgrammableObject *global = new CProgrammableObject("", 1);
    ASSERT_EQ(document.AddScriptObject(global, 1, nullptr), 0);
    for (const char *text : {"", "Anything"}) {
        CProgrammableObject *found = nullptr;
        Call(10, (void *)text, &found);
        EXPECT_EQ(found, nullptr) << "'" << text << "'";
    }
}

TEST_F(IdeCallbacks, MessagesAndFixedAnswers)
{
    uint32_t result = 9;
    RVUIGetRVESession()->documentMode = 1;
    EXPECT_EQ(Call(16, (void *)"Syntax error", &result), 0u);
    EXPECT_EQ(result, 1u) << "outside the debugger the engine shows its own message";
    Call(25, nullptr, &result);
    EXPECT_EQ(result, 1u);
    // Set back to 9 because command 9 returns 0 without writing a result.
    result = 9;
    EXPECT_EQ(Call(9, nullptr, &result), 0u);
    EXPECT_EQ(result, 9u);
    // ProcessCallback is a separate entry point with its own numbering: 10 here has nothing to do
    // with command 10 of ProcessRVECallback, which looks up the global object.
    EXPECT_EQ(RVUIGetRVESession()->ProcessCallback(10, nullptr, nullptr), 3u);
}

TEST_F(Sessions, ErrorWithNothingRunningIsShownInABox)
{
    testkit::BoxWatcher watcher;
    RVUIGetRVESession()->ProcessErrorMsg(0, 0, 0, 3, "boom", nullptr);
    RVUIGetRVESession()->ProcessErrorMsg(0, 0, 0, 0, std::string(300, 'x').c_str(), nullptr);
    auto boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Error in script line 3: boom");
    EXPECT_EQ(boxes[1].text, "Script Error: " + std::string(127 - 14, 'x')) << "cut to 127 characters";
}

TEST_F(Sessions, MessageBoxStylesPassOnlyKnownButtonsAndIcons)
{
    // The low four bits choose the buttons: 0x24 and 0x1F4 both end in 4, Yes and No. The 7 in
    // 0x07 is no known button set and falls back to a single OK.
    struct {
        uint16_t style;
        std::vector<std::string> buttons;
    } cases[] = {{0x24, {"&Yes", "&No"}}, {0x07, {"OK"}}, {0x1F4, {"&Yes", "&No"}}, {0x01, {"OK", "Cancel"}}};
    for (auto &c : cases) {
        // Each reply has to be a button that the box really has: a Yes/No box offers no Cancel, so
        // it is answered with No.
        testkit::BoxWatcher watcher([](const testkit::Box &box) {
            return box.buttons.size() == 1 ? IDOK : box.buttons[0] == "&Yes" ? IDNO : IDCANCEL;
        });
        RVIMsgBoxRec box = {"Proceed?", "Question", c.style, 0};
        RVUIGetRVISession()->SubProcessCallback(21, &box, nullptr);
        auto boxes = watcher.Stop();
        ASSERT_EQ(boxes.size(), 1u);
        std::vector<std::string> labels;
        for (auto &b : boxes[0].buttons)
            labels.push_back(b);
        EXPECT_EQ(labels, c.buttons) << std::hex << c.style;
        EXPECT_NE(box.answer, 0);
    }
}

TEST_F(Sessions, TextEntryReturnsTheDefaultAsAnEngineString)
{
    testkit::BoxWatcher watcher;
    // Slots 0 to 2 hold the prompt, the caption and the default text; slot 4 receives the entered
    // text.
    void *record[5] = {(void *)"Your name:", (void *)"Ask", (void *)"Anne", nullptr, nullptr};
    RVIUISession *runtime = RVUIGetRVISession();
    EXPECT_EQ(runtime->SubProcessCallback(20, record, nullptr), 0u);
    auto boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Ask");
    // The slot holds a 32-bit engine string, not a char pointer, so it can be read only through
    // RVIStringText with the instance of the same session.
    uint32_t text = (uint32_t)(uintptr_t)record[4];
    EXPECT_STREQ(RVIStringText(runtime->instance, text), "Anne");
}

TEST_F(Sessions, StatusTextsAndBeepsReachTheClient)
{
    // Both counts are compared with their values before the calls, since earlier activity may
    // already have added to them.
    size_t before = idetest::PostedStatuses().size();
    uint32_t beeps = QEMBeepCount();
    RVUIGetRVESession()->ProcessCallback(26, (void *)"Saving...", nullptr);
    RVUIGetRVISession()->SubProcessCallback(2, nullptr, nullptr);
    auto statuses = idetest::PostedStatuses();
    ASSERT_EQ(statuses.size(), before + 1);
    EXPECT_EQ(statuses.back(), "Saving...");
    EXPECT_EQ(QEMBeepCount(), beeps + 1);
}

} // namespace
