// What other script components hand the library through its private
// messages: an agent's context, databases and documents they keep open, and
// formulas to compile and evaluate.
#include "objext_fixture.h"

#include "assistant.h"
#include "corelib.h"
#include "objext.h"
#include "qsfgen.h"

#include <cstring>
#include <deque>
#include <new>
#include <vector>

namespace objext_test {
namespace {

// Plays the part of the components that talk to the library through private messages, and checks
// what scripts then see. The fixture opens a database, a note and an agent of its own, and Send
// passes records pointing at them to the loaded library. An agent context has to be sent before
// the session's properties can show it, and raw object pointers that come back are wrapped by
// Object so that script calls work on them. The handles belong to the test throughout, so teardown
// lets the library finish first and then closes them. The last part compiles and evaluates
// formulas from a table and in a long loop.
const char kAgentDb[] = R"(
document
  Subject = "saved state"
  Count = 7
document
  Subject = "work"
agent Nightly
  $Owner = "Carl Clerk/Sales"
  $LastExitCode = 12
agent Weekly
  $Owner = "Dora"
)";

// The base of the class ids: Object adds a class number to the first field, so class 4 becomes
// 0x29131404.
const GUID kClass = {0x29131400, 0x2EED, 0x1069, {0xBF, 0x5D, 0x00, 0xDD, 0x01, 0x11, 0x86, 0xB7}};

// The agent runner's side: the saved-data note is the first document.
class Context : public AOAgentContext {
public:
    UNIVERSALNOTEID saved{};
    // Tests clear this to act as a runner that has no saved-data note to offer.
    bool hasSaved = true;
    CoreStatus GetData(uint16_t what, uint32_t, MemHandle* data, uint32_t* length) override
    {
        // Any other request, or one made without saved data, gets a nonzero status and leaves the
        // outputs untouched.
        if (what != AOAGENT_SAVED_DATA || !hasSaved)
            return 1;
        // A fresh block is made for the request and handed over by its handle; this side keeps no
        // reference to it.
        OSMemAlloc(0, sizeof saved, data);
        std::memcpy(OSLockObject(*data), &saved, sizeof saved);
        OSUnlockObject(*data);
        *length = sizeof saved;
        return 0;
    }
};

// A compiled formula's room, as the calling component gives it.
class Allocator : public AOEvalAllocator {
public:
    // The blocks stay owned here. When the outer vector grows, the inner ones are moved and keep
    // their buffers, so pointers already given out remain valid.
    std::vector<std::vector<uint8_t>> blocks;
    void* Allocate(uint32_t, uint32_t size, uint32_t) override
    {
        blocks.emplace_back(size);
        return blocks.back().data();
    }
};

// Holds the caller's side of the messages: a database, its first note, a loaded agent and the
// context that ties them together.
class Messages : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        // The test opens databases itself: it starts the core library for
        // them, as any caller does, so they outlive the library's own start.
        ASSERT_EQ(OSInit(0), 0);
        std::string error;
        ASSERT_TRUE(qsfgen::Make("agents.qsf", kAgentDb, &error)) << error;
        ASSERT_EQ(QSFDbOpen("agents.qsf", &db_), 0);
        ASSERT_EQ(QSFNoteOpen(db_, 1, 0, &note_), 0);
        QSFNoteGetInfo(note_, NOTE_INFO_OID, &context_.saved);
        ASSERT_EQ(DesignLookupNameBE(db_, NOTE_CLASS_FILTER, 0, "Nightly", 7, 4, &agentId_, nullptr), 0);
        // The object is built in a raw block of the size the header gives, so nothing frees it and
        // its destructor has to be called by hand.
        assistant_ = new (assistantBlock_) CAssistant;
        ASSERT_EQ(assistant_->Load(db_, agentId_), 0);
        context_.database = db_;
        context_.assistant = assistant_;
    }
    void TearDown() override
    {
        // The base teardown goes first, while the database and note are still open for the
        // library's objects. Closing them afterwards must still succeed, which would fail if the
        // library had closed them itself.
        ObjextTest::TearDown();
        // The caller's handles outlive the library's objects over them.
        EXPECT_EQ(QSFNoteClose(note_), 0);
        EXPECT_EQ(QSFDbClose(db_), 0);
        assistant_->~CAssistant();
        // This pairs with the start in SetUp and comes last, after the handles are closed.
        OSTerm();
    }
    // The result is the library's own answer to the message; anything it creates is written
    // through the answer pointer.
    int32_t Send(uint32_t message, const void* record, void* answer = nullptr)
    {
        return RVELibraryMessage(engine_, "objext.dll", message, (uintptr_t)record, (uintptr_t)answer, nullptr);
    }
    // Wraps a raw object pointer as a script value. The value points at its class id, so the id
    // must outlive it; a deque keeps its elements in place when more are added at the end, where a
    // vector could move them.
    RVsValue Object(void* handle, uint16_t classNo)
    {
        guids_.push_back(kClass);
        guids_.back().Data1 += classNo;
        RVsValue value = RVEEmpty();
        value.type = RVTYPE_OBJECT;
        value.v.obj.handle = handle;
        value.v.obj.classId = &guids_.back();
        return value;
    }
    // Looked up on each call rather than stored, because one test replaces the engine.
    RVsApiInstance* Instance() { return RVEInstanceOf(engine_); }

    DatabaseHandle db_ = 0;
    NoteHandle note_ = 0;
    NoteId agentId_ = 0;
    alignas(8) unsigned char assistantBlock_[CASSISTANT_SIZE];
    CAssistant* assistant_ = nullptr;
    Context context_;
    std::deque<GUID> guids_;
};

TEST_F(Messages, AnAgentsContextBecomesTheSessions)
{
    ObjextSessionContextMsg record = {&context_, db_, Instance()};
    EXPECT_EQ(Send(RVXMSG_SETSESSIONCONTEXT, &record), 0);
    RVsValue session = New("OmbraSession");
    EXPECT_EQ(Text(Get(Get(session, "CurrentDatabase"), "FileName")), "agents.qsf");
    EXPECT_EQ(Text(Get(Get(session, "CurrentAgent"), "Name")), "Nightly");
    EXPECT_EQ(Text(Get(session, "UserName")), "Carl Clerk/Sales") << "the agent's owner";
    EXPECT_EQ(Text(Get(session, "EffectiveUserName")), "Carl Clerk/Sales");
    // The number comes from the agent's own $LastExitCode item.
    EXPECT_EQ(Get(session, "LastExitStatus").v.l, 12);
    RVsValue saved = Get(session, "SavedData");
    EXPECT_EQ(Text(Get(Call(saved, "GetFirstItem", {Str("Subject")}), "Text")), "saved state");
    EXPECT_FALSE(LastError().raised) << LastError().text;

    RVsValue current = Get(session, "CurrentDatabase");
    Call(session, "UpdateProcessedDoc", {saved});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Get(Get(current, "UnprocessedDocuments"), "Count").v.l, 0);
    RVsValue other = New("OmbraDatabase", {Str(""), Str("agents.qsf")});
    Get(New("OmbraDatabase", {Str(""), Str("other.qsf")}), "UnprocessedDocuments");
    EXPECT_EQ(LastError().number, 4203);
    (void)other;
}

TEST_F(Messages, ARestrictedAgentOnAServerIsRefusedRestrictedOperations)
{
    // The unrestricted pass comes first and shows that the operation works on a server, so the
    // refusal in the second can only come from the flag.
    for (uint8_t flags : {uint8_t(0), uint8_t(AOAGENT_RESTRICTED)}) {
        RVEDestroyEngine(engine_);
        // The variable is set while the engine is created, the library loaded and the context
        // sent, and cleared before any script call, so the server setting has to be picked up
        // during those steps.
        SetEnvironmentVariableA("OMBRA_ON_SERVER", "1");
        engine_ = RVECreateEngine();
        RVELoadLibrary(engine_, "objext.dll");
        context_.flags = flags;
        ObjextSessionContextMsg record = {&context_, db_, Instance()};
        Send(RVXMSG_SETSESSIONCONTEXT, &record);
        SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);
        RVsValue session = New("OmbraSession");
        Call(session, "SetEnvironmentVar", {Str("AgentMark"), Str("set")});
        EXPECT_EQ(LastError().number, flags ? 4182 : 0) << (int)flags;
        EXPECT_EQ(Text(Call(session, "GetEnvironmentString", {Str("AgentMark")})), flags ? "" : "set");
        // Without this the mark set by the first pass would still be there in the second, which
        // expects an empty string.
        SetEnvironment("AgentMark", "");
    }
}

TEST_F(Messages, WithoutSavedDataTheContextStopsAfterTheUser)
{
    context_.hasSaved = false;
    ObjextSessionContextMsg record = {&context_, db_, Instance()};
    Send(RVXMSG_SETSESSIONCONTEXT, &record);
    RVsValue session = New("OmbraSession");
    // The user is still taken from the agent's owner, although the saved data and the current
    // agent below stay Nothing.
    EXPECT_EQ(Text(Get(session, "UserName")), "Carl Clerk/Sales");
    EXPECT_EQ(Get(session, "SavedData").v.obj.handle, nullptr);
    EXPECT_EQ(Get(session, "CurrentAgent").v.obj.handle, nullptr);
}

TEST_F(Messages, DatabaseWithoutContextAndTheCallersHandlesStayOpen)
{
    // With no context only the database is handed over, so the user cannot come from an agent.
    ObjextSessionContextMsg record = {nullptr, db_, Instance()};
    Send(RVXMSG_SETSESSIONCONTEXT, &record);
    RVsValue session = New("OmbraSession");
    RVsValue current = Get(session, "CurrentDatabase");
    EXPECT_EQ(Get(Get(current, "AllDocuments"), "Count").v.l, 2);
    EXPECT_EQ(Text(Get(session, "UserName")), "Anna Berg/Sales");
    Call(current, "Close");  // the handle stays the caller's
    NoteId id = 0;
    // A lookup through the test's own handle proves that the script's Close did not close it.
    EXPECT_EQ(QSFDbGetNoteInfoByUNID(db_, &context_.saved, &id, nullptr, nullptr), 0);

    void* made = nullptr;
    ObjextDbObjectMsg dbRecord = {Instance(), db_};
    EXPECT_EQ(Send(RVXMSG_CREATEDBOBJECT, &dbRecord, &made), 0);
    ASSERT_NE(made, nullptr);
    // The message answers with a bare pointer; class number 2 makes it a database value for the
    // calls below.
    RVsValue kept = Object(made, 2);
    EXPECT_EQ(Text(Get(kept, "FileName")), "agents.qsf");
    EXPECT_NE(Get(kept, "IsOpen").v.i, 0);
    // Compacting a database that the caller holds open is refused with an error, and the object
    // must stay open afterwards.
    EXPECT_EQ(Call(kept, "Compact").v.l, 0);
    EXPECT_EQ(LastError().number, 4243);
    EXPECT_NE(Get(kept, "IsOpen").v.i, 0);
}

TEST_F(Messages, DocumentOverTheCallersNote)
{
    New("OmbraSession");
    void* dbObject = nullptr;
    ObjextDbObjectMsg dbRecord = {Instance(), db_};
    Send(RVXMSG_CREATEDBOBJECT, &dbRecord, &dbObject);
    ObjextUICallback callback = {nullptr, 42};
    const GUID* classId = nullptr;
    void* made = nullptr;
    // The record carries the database object the document belongs to, the caller's note, and the
    // address where the library writes the class id.
    ObjextDocObjectMsg docRecord = {0, dbObject, note_, &callback, &classId};
    EXPECT_EQ(Send(RVXMSG_CREATEDOCOBJECT, &docRecord, &made), 0);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(classId, nullptr);
    EXPECT_EQ(classId->Data1, 0x29131404u);
    RVsValue document = Object(made, 4);
    EXPECT_EQ(Text(Get(Call(document, "GetFirstItem", {Str("Subject")}), "Text")), "saved state");
    // The message and the delete after it do away with the document object; reading the item
    // through the note handle then shows that the note itself was left open.
    EXPECT_EQ(Send(RVXMSG_DESTROYUIDOCUMENT, made), 0);
    RVEDelete(engine_, &document);
    char text[40] = "";
    QSFItemGetText(note_, "Subject", text, sizeof text);
    EXPECT_STREQ(text, "saved state") << "the note is still the caller's";
}

TEST_F(Messages, ALogKeepsTheUserItWasMadeFor)
{
    ObjextSessionContextMsg record = {&context_, db_, Instance()};
    Send(RVXMSG_SETSESSIONCONTEXT, &record);
    ASSERT_EQ(QSFDbCreate("log.qsf", 0xFF01, FALSE), 0);
    // The log is created while the first agent's owner is the user, and that is the name it has to
    // keep.
    RVsValue log = New("OmbraLog", {Str("Nightly")});
    Call(log, "OpenOmbraLog", {Str(""), Str("log.qsf")});

    // Another agent's context changes the session's user afterwards.
    NoteId weekly = 0;
    ASSERT_EQ(DesignLookupNameBE(db_, NOTE_CLASS_FILTER, 0, "Weekly", 6, 4, &weekly, nullptr), 0);
    // A second agent needs a block of its own, because the first one is still referred to by the
    // fixture's context.
    alignas(8) unsigned char block[CASSISTANT_SIZE];
    CAssistant* other = new (block) CAssistant;
    ASSERT_EQ(other->Load(db_, weekly), 0);
    Context second;
    second.database = db_;
    second.assistant = other;
    second.hasSaved = false;
    ObjextSessionContextMsg again = {&second, db_, Instance()};
    Send(RVXMSG_SETSESSIONCONTEXT, &again);
    // This confirms that the switch took effect; otherwise the check on the log below would prove
    // nothing.
    EXPECT_EQ(Text(Get(New("OmbraSession"), "UserName")), "Dora");

    Call(log, "LogAction", {Str("done")});
    Call(log, "Close");
    // The action was logged after the switch to Dora, yet the entry names the user from when the
    // log was made.
    EXPECT_EQ(ItemTexts("log.qsf", "A$USER"), (std::vector<std::string>{"Carl Clerk/Sales"}));
    other->~CAssistant();
}

// One row of the table: what to send, the status the message must answer with, and the result and
// script error that must follow. The document flag matters only for the kind that evaluates a
// formula compiled before.
struct Evaluation {
    uint16_t kind;
    const char* formula;
    bool onDocument;
    int32_t answer;
    const char* result;  // the first element's text; null: no result
    uint16_t raised;
    const char* raisedText;
};

class Evaluate : public Messages, public ::testing::WithParamInterface<Evaluation> {};

TEST_P(Evaluate, CompilesAndEvaluates)
{
    const Evaluation& c = GetParam();
    RVsValue session = New("OmbraSession");
    void* dbObject = nullptr;
    ObjextDbObjectMsg dbRecord = {Instance(), db_};
    Send(RVXMSG_CREATEDBOBJECT, &dbRecord, &dbObject);
    RVsValue db = Object(dbObject, 2);
    RVsValue document = Call(db, "GetDocumentByID", {Str("1")});
    // It is declared ahead of the record and lives to the end of the test, because the record
    // keeps using the room it hands out.
    Allocator allocator;
    RVsValue result = RVEEmpty();
    AOEvalRecord record = {};
    record.allocator = &allocator;
    record.result = &result;
    ObjextEvaluateMsg message = {Instance(), c.formula, &record, AOEVAL_COMPILE};
    // Evaluating alone needs a compiled formula, so the same record goes through a compile first,
    // and only then is the kind switched to the one under test.
    if (c.kind == AOEVAL_EVALUATE) {
        ASSERT_EQ(Send(RVXMSG_EVALUATE, &message), 0);
        EXPECT_EQ(record.state, 0xA00);
        EXPECT_EQ(record.compiled, 1);
        ASSERT_NE(record.formula, nullptr);
        // Passing the session instead of a document produces the case of an object of the wrong
        // class.
        record.document = c.onDocument ? document.v.obj.handle : session.v.obj.handle;
    }
    message.kind = c.kind;
    EXPECT_EQ(Send(RVXMSG_EVALUATE, &message), c.answer);
    if (c.result) {
        // Results come as an array even for a single value, so the text is taken from element 0.
        RVsValue first;
        ASSERT_TRUE(RVEArrayElement(engine_, &result, 0, &first)) << LastError().text;
        EXPECT_EQ(Text(first), c.result);
    } else {
        // Compiling alone and failed evaluations must both leave the result as it was.
        EXPECT_EQ(result.type, RVTYPE_EMPTY);
    }
    EXPECT_EQ(LastError().number, c.raised);
    if (c.raisedText) {
        EXPECT_EQ(LastError().text, c.raisedText);
    }
}

// An unfinished assignment already fails to compile, while the division by zero compiles and fails
// only when evaluated. Kind 5 answers 0 with neither a result nor an error.
INSTANTIATE_TEST_SUITE_P(Table, Evaluate,
    ::testing::Values(
        Evaluation{AOEVAL_COMPILE, "Subject", true, 0, nullptr, 0, nullptr},
        Evaluation{AOEVAL_COMPILE_EVALUATE, "@Uppercase(\"abc\")", true, 0, "ABC", 0, nullptr},
        Evaluation{AOEVAL_EVALUATE, "@Uppercase(Subject)", true, 0, "SAVED STATE", 0, nullptr},
        Evaluation{AOEVAL_EVALUATE, "Subject", false, 4233, nullptr, 4233,
                   "Object passed to EVALUATE is not a OmbraDocument"},
        Evaluation{AOEVAL_COMPILE, "Subject = ", true, 1200, nullptr, 4044, "Invalid formula (Subject = )"},
        Evaluation{AOEVAL_EVALUATE, "Count / 0", true, 1285, nullptr, 4077, "Could not evaluate formula: Count / 0"},
        Evaluation{5, "Subject", true, 0, nullptr, 0, nullptr}));

TEST_F(Messages, EvaluationsEndTheirComputations)
{
    New("OmbraSession");
    Allocator allocator;
    RVsValue result = RVEEmpty();
    AOEvalRecord record = {};
    record.allocator = &allocator;
    record.result = &result;
    // The formula is compiled once and needs no document, so the loop repeats nothing but the
    // evaluation.
    ObjextEvaluateMsg message = {Instance(), "1 + 2", &record, AOEVAL_COMPILE};
    ASSERT_EQ(Send(RVXMSG_EVALUATE, &message), 0);
    message.kind = AOEVAL_EVALUATE;
    // More evaluations than the core keeps computations at once.
    for (int i = 0; i < 66000; i++)
        ASSERT_EQ(Send(RVXMSG_EVALUATE, &message), 0) << "evaluation " << i;
}

}  // namespace
}  // namespace objext_test
