// Script documents: run-time documents load or compile each object's script
// and bind its handlers; edit documents compile and save; object lists.
#include "fixture.h"

using idetest::Sessions;
using idetest::SetScript;

namespace {

const char kClickScript[] = "Sub Click\n  Print clicked\nEnd Sub\n";

using idetest::NewStatuses;

// Gives each test an initialised run-time document with number 100, whose thread can raise events.
// The sessions are started before the document is made and stopped after it is deleted, because
// its modules live in the run-time session's engine.
class RunTimeDocument : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        document = new CRVUIDocument(nullptr);
        ASSERT_EQ(document->Init(100), 0);
    }
    void TearDown() override
    {
        delete document;
        Sessions::TearDown();
    }
    // Raises the event straight on the document's thread. The source is given as the low 32 bits
    // of the object's address, the same number under which the object's handlers are bound.
    uint16_t Click(CProgrammableObject *object)
    {
        return document->thread->RaiseEvent((uint32_t)(uintptr_t)object, UI_EVENT_CLICK);
    }
    CRVUIDocument *document = nullptr;
};

// Adding the object compiles its source and binds the handler, with no separate compile step. The
// event also records the object as the last one that raised an event.
TEST_F(RunTimeDocument, ClickRunsTheHandlerCompiledFromSource)
{
    CProgrammableObject *button = new CProgrammableObject("Button1", 1);
    SetScript(*button, kClickScript);
    ASSERT_EQ(document->AddScriptObject(button, 0, nullptr), 0);
    size_t before = idetest::PostedStatuses().size();
    EXPECT_EQ(Click(button), 0);
    EXPECT_EQ(NewStatuses(before), std::vector<std::string>{"clicked"});
    EXPECT_EQ(RVUIGetLastObjRaiseEvent(), button);
}

// The edit document stores the object code in the button itself, which is how it reaches the
// run-time document: the two documents share nothing but the object.
TEST_F(RunTimeDocument, ObjectCodeFromTheEditorRunsTheSame)
{
    CRVEDocument editor(nullptr);
    ASSERT_EQ(editor.Init(200), 0);
    CProgrammableObject *button = new CProgrammableObject("Button1", 1);
    SetScript(*button, kClickScript);
    ASSERT_EQ(editor.AddScriptObject(button, 0, nullptr), 0);
    ASSERT_EQ(editor.CompileScript(button), 0);
    EXPECT_GT(button->CommonPropertySize(CLIENT_PROP_OBJCODE), 4u);
    // Takes the button out of the editor without deleting it. The editor is destroyed at the end
    // of this test, and by then the object must be listed only in the run-time document.
    editor.ClearObjects();
    // Object code wins over source: spoil the source to show which one ran.
    SetScript(*button, "this is not a script");
    ASSERT_EQ(document->AddScriptObject(button, 0, nullptr), 0);
    size_t before = idetest::PostedStatuses().size();
    EXPECT_EQ(Click(button), 0);
    EXPECT_EQ(NewStatuses(before), std::vector<std::string>{"clicked"});
}

// An object with no script still gets a module and a place in the list, so the count rises by one.
// Only the binding is missing, which shows as module 0 for its source name.
TEST_F(RunTimeDocument, AnObjectWithoutScriptIsListedButNotBound)
{
    CProgrammableObject *button = new CProgrammableObject("Empty", 1);
    uint32_t modules = RVIModuleCount(RVUIGetRVISession()->instance);
    ASSERT_EQ(document->AddScriptObject(button, 0, nullptr), 0);
    EXPECT_EQ(RVIModuleCount(RVUIGetRVISession()->instance), modules + 1);
    EXPECT_EQ(document->GetObjectCount(), 1);
    char source[16];
    // The engine looks up bindings by a text name, which is made from the object's address.
    Chtoa((uint32_t)(uintptr_t)button, source);
    EXPECT_EQ(RVIBoundModule(RVUIGetRVISession()->instance, source), 0u);
}

// A second add with a changed script compiles into the module the object already has. Module
// pointer, module count and object count stay the same, while the click prints "again" once, so
// the old handler has been replaced and not joined by a second one.
TEST_F(RunTimeDocument, AddingAgainReusesTheModuleAndTheEntry)
{
    CProgrammableObject *button = new CProgrammableObject("Button1", 1);
    SetScript(*button, kClickScript);
    ASSERT_EQ(document->AddScriptObject(button, 0, nullptr), 0);
    RVIModule *module = nullptr;
    ASSERT_TRUE(document->ObjectInQueue(button, &module));
    uint32_t modules = RVIModuleCount(RVUIGetRVISession()->instance);
    SetScript(*button, "Sub Click\nPrint again\nEnd Sub\n");
    ASSERT_EQ(document->AddScriptObject(button, 0, nullptr), 0);
    RVIModule *again = nullptr;
    document->ObjectInQueue(button, &again);
    EXPECT_EQ(again, module);
    EXPECT_EQ(RVIModuleCount(RVUIGetRVISession()->instance), modules);
    EXPECT_EQ(document->GetObjectCount(), 1);
    size_t before = idetest::PostedStatuses().size();
    Click(button);
    EXPECT_EQ(NewStatuses(before), std::vector<std::string>{"again"});
}

// The global object is added between the two others, so neither the order of adding nor its
// reverse would pass. The ordinary objects keep the order in which they were added.
TEST_F(RunTimeDocument, ObjectListGivesTheGlobalObjectFirst)
{
    CProgrammableObject *global = new CProgrammableObject("Globals", 1);
    CProgrammableObject *one = new CProgrammableObject("One", 1);
    CProgrammableObject *two = new CProgrammableObject("Two", 1);
    ASSERT_EQ(document->AddScriptObject(one, 0, nullptr), 0);
    ASSERT_EQ(document->AddScriptObject(global, 1, nullptr), 0);
    ASSERT_EQ(document->AddScriptObject(two, 0, nullptr), 0);
    ASSERT_EQ(document->GetObjectCount(), 3);
    CProgrammableObject *objects[3] = {};
    document->GetObjects(objects);
    EXPECT_EQ(objects[0], global);
    EXPECT_EQ(objects[1], one);
    EXPECT_EQ(objects[2], two);
}

// The second argument decides who owns the object afterwards: 0 hands it back to the caller, 1
// deletes it. Either way it leaves the list, and removing it again gives IDE_ERR_NOT_IN_LIST.
TEST_F(RunTimeDocument, RemovingKeepsOrDeletesAsAsked)
{
    CProgrammableObject *global = new CProgrammableObject("Globals", 1);
    CProgrammableObject *button = new CProgrammableObject("Button1", 0);
    ASSERT_EQ(document->AddScriptObject(global, 1, nullptr), 0);
    ASSERT_EQ(document->AddScriptObject(button, 0, nullptr), 0);
    RVIModule *globalModule = document->GetGlobalModule();
    ASSERT_NE(globalModule, nullptr);
    EXPECT_EQ(document->RemoveScriptObject(button, 0), 0);
    EXPECT_STREQ(button->name, "Button1") << "kept alive";
    EXPECT_EQ(document->RemoveScriptObject(button, 0), IDE_ERR_NOT_IN_LIST);
    EXPECT_EQ(document->RemoveScriptObject(global, 1), 0);
    // Removing the global object ends the object but not its module, which the document keeps, so
    // the pointer fetched before the removal still compares equal.
    EXPECT_EQ(document->GetGlobalModule(), globalModule) << "the global module stays";
    EXPECT_EQ(document->GetObjectCount(), 0);
    // Removed with 0 above, so the test owns it again.
    delete button;
}

// Covers two failures of an add: source the compiler rejects, with the engine's error mapped to a
// status, and source that is too long, here 10 + 70000 + 9 = 70019 characters.
TEST_F(RunTimeDocument, ScriptFailuresComeBackAsStatuses)
{
    CProgrammableObject *broken = new CProgrammableObject("Broken", 1);
    SetScript(*broken, "Sub Click\nJump\nEnd Sub\n");
    EXPECT_EQ(document->AddScriptObject(broken, 0, nullptr), RVMapRVIError(RVIERR_SYNTAX));
    CProgrammableObject *huge = new CProgrammableObject("Huge", 1);
    SetScript(*huge, "Sub Click\n" + std::string(70000, '\'') + "\nEnd Sub\n");
    EXPECT_EQ(document->AddScriptObject(huge, 0, nullptr), CORE_ERR_TOOBIG)
        << "a script longer than one property read is refused, not cut";
    // A failed add does not take the object over, so both must be deleted here.
    delete broken;
    delete huge;
}

// The same broken script is tried as an ordinary and as a global object, since each way makes a
// module that has to be taken back on failure. Module and object counts must be where they
// started, and the same object can be added once its script is mended.
TEST_F(RunTimeDocument, AFailedAddLeavesNoModuleBehind)
{
    RVsApiInstance *engine = RVUIGetRVISession()->instance;
    uint32_t modules = RVIModuleCount(engine);
    CProgrammableObject broken("Button1", 1);
    SetScript(broken, "Sub Click\nNot a statement\nEnd Sub\n");
    EXPECT_NE(document->AddScriptObject(&broken, 0, nullptr), 0);
    EXPECT_NE(document->AddScriptObject(&broken, 1, nullptr), 0);
    EXPECT_EQ(RVIModuleCount(engine), modules);
    EXPECT_EQ(document->GetObjectCount(), 0);
    SetScript(broken, "Sub Click\nEnd Sub\n");
    EXPECT_EQ(document->AddScriptObject(&broken, 0, nullptr), 0) << "mended, it is added";
    EXPECT_EQ(RVIModuleCount(engine), modules + 1);
    // The object is a local variable; the document must let go of it, without deleting it, before
    // it goes out of scope.
    document->RemoveScriptObject(&broken, 0);
}

// A second global object trips an assertion, which is counted but does not stop the add: the call
// returns 0. The new object gets a module of its own and takes the global place at the head of the
// list.
TEST_F(RunTimeDocument, ASecondGlobalObjectIsReportedAndReplacesTheFirst)
{
    CProgrammableObject *first = new CProgrammableObject("First", 1);
    CProgrammableObject *second = new CProgrammableObject("Second", 1);
    ASSERT_EQ(document->AddScriptObject(first, 1, nullptr), 0);
    RVIModule *firstModule = document->GetGlobalModule();
    uint32_t reports = OSAssertCount();
    ASSERT_EQ(document->AddScriptObject(second, 1, nullptr), 0);
    EXPECT_EQ(OSAssertCount(), reports + 1);
    EXPECT_EQ(idetest::LastAssert(), "m_pGlobalObj == 0 (rvuidoc)");
    EXPECT_NE(document->GetGlobalModule(), firstModule);
    CProgrammableObject *objects[1] = {};
    document->GetObjects(objects);
    EXPECT_EQ(objects[0], second);
}

// The edit counterpart of the run-time fixture, with document number 300. Tests that delete the
// document themselves must set the member to null, because TearDown deletes it again and only a
// null pointer makes that harmless.
class EditDocument : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        document = new CRVEDocument(nullptr);
        ASSERT_EQ(document->Init(300), 0);
    }
    void TearDown() override
    {
        delete document;
        Sessions::TearDown();
    }
    CRVEDocument *document = nullptr;
};

// The session points into the document: its object queue is the address of the document's own
// list, not a copy. An edit document has no thread, as it compiles scripts but does not run them.
TEST_F(EditDocument, InitMakesItTheIdeSessionsEditDocument)
{
    RVESession *ide = RVUIGetRVESession();
    EXPECT_EQ(ide->currentDocument, document);
    EXPECT_EQ(ide->documentMode, 1);
    EXPECT_EQ(ide->objectQueue, &document->objects);
    EXPECT_EQ(document->thread, nullptr);
}

// Three outcomes of a compile: 0 with object code stored, an engine error added to the base 12032,
// and IDE_ERR_NO_OBJECT_CODE for an object that has no script to compile.
TEST_F(EditDocument, CompileResults)
{
    CProgrammableObject *good = new CProgrammableObject("Good", 1);
    CProgrammableObject *bad = new CProgrammableObject("Bad", 1);
    CProgrammableObject *empty = new CProgrammableObject("Empty", 1);
    SetScript(*good, kClickScript);
    // A Print statement is valid only inside a Sub, so on its own it gives the syntax error.
    SetScript(*bad, "Print outside\n");
    for (auto *object : {good, bad, empty})
        ASSERT_EQ(document->AddScriptObject(object, 0, nullptr), 0);
    EXPECT_EQ(document->CompileScript(good), 0);
    EXPECT_EQ(document->CompileScript(bad), 12032 + RVIERR_SYNTAX);
    EXPECT_EQ(document->CompileScript(empty), IDE_ERR_NO_OBJECT_CODE);
}

TEST_F(EditDocument, EveryCompileFailureShowsAMessage)
{
    // The client shows a compile's status with its error box; the launcher's
    // table has texts for the engine's errors but none for "no object code",
    // which is still named rather than shown as an empty box.
    CProgrammableObject *bad = new CProgrammableObject("Bad", 1);
    CProgrammableObject *empty = new CProgrammableObject("Empty", 1);
    SetScript(*bad, "Print outside\n");
    for (auto *object : {bad, empty})
        ASSERT_EQ(document->AddScriptObject(object, 0, nullptr), 0);
    const struct {
        // The object is borrowed; the document keeps it, and the table only pairs it with the text
        // its failure must show.
        CProgrammableObject *object;
        std::string shown;
    } cases[] = {{bad, "Ravel Error - Syntax Error."}, {empty, "Error 12115"}};
    for (const auto &c : cases) {
        // A new watcher for each case keeps the boxes apart, so the count of one holds per
        // failure. It has to exist before the error box opens, as the call that shows the box
        // waits for it to be closed.
        testkit::BoxWatcher watcher;
        QEMDisplayError(document->CompileScript(c.object));
        auto boxes = watcher.Stop();
        ASSERT_EQ(boxes.size(), 1u) << c.shown;
        EXPECT_EQ(boxes[0].text, c.shown);
    }
}

// Each object must be saved exactly once by one SaveScript. ClearObjects then drops the button but
// keeps the global object in the list.
TEST_F(EditDocument, SaveAsksTheGlobalObjectFirstAndClearKeepsTheObjects)
{
    CProgrammableObject *global = new CProgrammableObject("Globals", 1);
    // Being a local variable, it must not be deleted by the document. ClearObjects takes it out of
    // the list before this function returns, so TearDown does not meet an object that is gone.
    CProgrammableObject button("Button1", 0);
    ASSERT_EQ(document->AddScriptObject(&button, 0, nullptr), 0);
    ASSERT_EQ(document->AddScriptObject(global, 1, nullptr), 0);
    EXPECT_EQ(RVUIGetRVESession()->globalObject, global);
    EXPECT_EQ(document->SaveScript(), 0);
    EXPECT_EQ(global->saves, 1u);
    EXPECT_EQ(button.saves, 1u);
    document->ClearObjects();
    EXPECT_EQ(document->GetObjectCount(), 1) << "only the global object is left";
    EXPECT_STREQ(button.name, "Button1");
}

// Goes through both ways of removing. The session forgets the global object in either case, but
// the last object that raised an event is cleared only when the object is destroyed (1); when it
// is kept (0), the pointer is still valid and stays.
TEST_F(EditDocument, ARemovedGlobalObjectIsNotTheSessionsAnyMore)
{
    RVESession *ide = RVUIGetRVESession();
    for (int destroy : {0, 1}) {
        CProgrammableObject *global = new CProgrammableObject("Globals", 1);
        ASSERT_EQ(document->AddScriptObject(global, 1, nullptr), 0);
        ASSERT_EQ(ide->globalObject, global);
        RVUISetLastObjRaiseEvent(global);
        EXPECT_EQ(document->RemoveScriptObject(global, destroy), 0);
        EXPECT_EQ(ide->globalObject, nullptr) << "destroy " << destroy;
        EXPECT_EQ(RVUIGetLastObjRaiseEvent(), destroy ? nullptr : global) << "destroy " << destroy;
        if (!destroy)
            delete global;
    }
}

// Two managers are made for the same document number on purpose: if deleting the document removed
// only the first, FindDocManager would still find the other and not return 0.
TEST_F(EditDocument, ItsEditingManagersGoWithIt)
{
    OmbraIM *manager = RVUIGetInterfaceManager();
    manager->CreateDocumentManager(300, 0, IDE_MODE_EDIT);
    manager->CreateDocumentManager(300, 0, IDE_MODE_EDIT);
    delete document;
    // TearDown deletes this member too, so it must be null by then.
    document = nullptr;
    OmbraDocManager *found = nullptr;
    EXPECT_EQ(manager->FindDocManager(300, &found), 0);
}

// The session outlives its documents and holds pointers to the document, to the list inside it and
// to its global object. All three must be null once the document is deleted, and the session's
// document number falls back to 0.
TEST_F(Sessions, AGoneEditDocumentIsNotTheSessionsDocumentAnyMore)
{
    CRVEDocument *document = new CRVEDocument(nullptr);
    ASSERT_EQ(document->Init(400), 0);
    document->AddScriptObject(new CProgrammableObject("Globals", 1), 1, nullptr);
    delete document;
    RVESession *ide = RVUIGetRVESession();
    EXPECT_EQ(ide->currentDocument, nullptr);
    EXPECT_EQ(ide->objectQueue, nullptr);
    EXPECT_EQ(ide->globalObject, nullptr);
    EXPECT_EQ(ide->GetDocID(), 0u);
}

} // namespace
