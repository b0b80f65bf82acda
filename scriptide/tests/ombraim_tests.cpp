// The interface manager and its document managers: creation by mode, lookup,
// removal with the engine's cleanup, panels and their activation.
#include "fixture.h"

#include <algorithm>

using idetest::Sessions;

namespace {

using idetest::Events;

// Runs the interface manager against a recorded list of engine events. Tests create document
// managers by document number and mode, act on them, and compare the recorded events as well as
// the managers' state. The event list is shared and only grows, so it is emptied in SetUp and
// again just before a step whose events are compared exactly.
class InterfaceManager : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        manager = RVUIGetInterfaceManager();
        RVEIcEventClear();
    }
    OmbraDocManager *Create(uint32_t document, uint32_t mode)
    {
        // The document number comes first and the mode last; the cast gives tests the concrete
        // class, whose panels and fields they read.
        return static_cast<OmbraDocManager *>(manager->CreateDocumentManager(document, 0, mode));
    }
    OmbraIM *manager = nullptr;
};

TEST_F(InterfaceManager, DebuggingReusesAManagerEditingAlwaysMakesOne)
{
    // Two debug requests for document 7 give one manager, while the edit request adds a second one
    // under the same number. Lookup by number therefore has two candidates and returns the older,
    // although the newer one is current.
    OmbraDocManager *first = Create(7, IDE_MODE_DEBUG);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Create(7, IDE_MODE_DEBUG), first);
    OmbraDocManager *edit = Create(7, IDE_MODE_EDIT);
    EXPECT_NE(edit, first);
    EXPECT_EQ(manager->current, edit);
    // The value 1 is a pointer no manager can have, so the next check proves that a hit overwrites
    // it. The lookup of document 8 then proves that a miss writes null instead of leaving the
    // earlier result.
    OmbraDocManager *found = reinterpret_cast<OmbraDocManager *>(1);
    EXPECT_EQ(manager->FindDocManager(7, &found), 1);
    EXPECT_EQ(found, first) << "the first listed manager of the document";
    EXPECT_EQ(manager->FindDocManager(8, &found), 0);
    EXPECT_EQ(found, nullptr);
}

TEST_F(InterfaceManager, PanelsFollowTheMode)
{
    OmbraDocManager *edit = Create(1, IDE_MODE_EDIT);
    EXPECT_NE(edit->EditorPanel(), nullptr);
    EXPECT_NE(edit->BrowserPanel(), nullptr);
    EXPECT_EQ(edit->DebuggerPanel(), nullptr);
    OmbraDocManager *debug = Create(2, IDE_MODE_DEBUG);
    EXPECT_EQ(debug->EditorPanel(), nullptr);
    // The casts give the list elements one common type, which the loop needs to deduce its range
    // from panels of different classes.
    for (RVEIcClPanel *panel : {static_cast<RVEIcClPanel *>(debug->DebuggerPanel()),
                                static_cast<RVEIcClPanel *>(debug->BreakpointsPanel()),
                                static_cast<RVEIcClPanel *>(debug->ScratchPadPanel()),
                                static_cast<RVEIcClPanel *>(debug->VariablesPanel())}) {
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->IsActive(), 0u);
        EXPECT_EQ(panel->DocumentManager(), debug);
        EXPECT_EQ(panel->DocumentID(), 2u);
    }
    EXPECT_NE(debug->DebuggerPanel()->AsDebuggerPanel(), nullptr);
    EXPECT_EQ(debug->DebuggerPanel()->AsEditorPanel(), nullptr);
}

TEST_F(InterfaceManager, EnableActivatesTheDebuggingPanelsOnce)
{
    OmbraDocManager *debug = Create(3, IDE_MODE_DEBUG);
    debug->Enable();
    debug->Enable();
    // One activation for each of the four debugging panels; if the second Enable activated them
    // again, there would be eight.
    EXPECT_EQ(Events(), std::vector<std::string>(4, "EvActivated 3"));
    EXPECT_EQ(debug->DebuggerPanel()->IsActive(), 1u);
}

TEST_F(InterfaceManager, RemovingCleansUpTheEnginesDocument)
{
    OmbraDocManager *debug = Create(4, IDE_MODE_DEBUG);
    debug->Enable();
    // Drops the four activation events, so the list below holds only what the removal causes.
    RVEIcEventClear();
    manager->RemoveDocManager(debug);
    // The order is part of the check: the default object is queried first, the four panels that
    // Enable activated are deactivated next, and the document is reported deleted after its
    // manager is destroyed.
    EXPECT_EQ(Events(), (std::vector<std::string>{"EvObjectQueryDefault 4", "EvDeactivate 4", "EvDeactivate 4",
                                                  "EvDeactivate 4", "EvDeactivate 4", "EvDocumentManagerDestroy 4",
                                                  "EvDocumentDeleted 4"}));
    OmbraDocManager *found = nullptr;
    EXPECT_EQ(manager->FindDocManager(4, &found), 0);
    RVEIcEventClear();
    manager->RemoveDocManager(debug);
    manager->RemoveDocManager(nullptr);
    EXPECT_TRUE(Events().empty()) << "an unlisted manager is left alone";
}

TEST_F(InterfaceManager, EndDebuggingRemovesTheManagerOfThatDocument)
{
    OmbraDocManager *debug = Create(5, IDE_MODE_DEBUG);
    manager->DocumentEndDebugging(debug);
    OmbraDocManager *found = nullptr;
    EXPECT_EQ(manager->FindDocManager(5, &found), 0);
}

TEST_F(InterfaceManager, FixedEditorPreferences)
{
    OmbraDocManager *edit = Create(6, IDE_MODE_EDIT);
    EXPECT_EQ(edit->UndoEnabledPref(), 0u);
    EXPECT_EQ(edit->UndoLevelsPref(), 0u);
    EXPECT_EQ(edit->TabWidthPref(), 5u);
    EXPECT_EQ(edit->PrettyPrintingEnabledPref(), 1u);
    EXPECT_EQ(edit->OptionDeclarePref(), 0u);
    EXPECT_EQ(edit->IsSectionOkToAdd("Click"), 1u) << "without an action pane every section may be added";
    EXPECT_EQ(edit->SetCurrentSection("Click"), 0u);
    EXPECT_EQ(edit->GetFirstSection(), nullptr);
}

TEST_F(InterfaceManager, ADebugDocumentsManagerGoesWithTheDocument)
{
    CRVDDocument *document = new CRVDDocument(nullptr);
    // The document takes number 9 before the manager is created, so that creation can find it and
    // link the two in both directions.
    ASSERT_EQ(document->Init(9), 0);
    OmbraDocManager *debug = Create(9, IDE_MODE_DEBUG);
    EXPECT_EQ(debug->debugDocument, document);
    EXPECT_EQ(document->docManager, debug);
    RVEIcEventClear();
    delete document;
    OmbraDocManager *found = nullptr;
    EXPECT_EQ(manager->FindDocManager(9, &found), 0);
    auto events = Events();
    // Only the presence of this event is checked, since deleting the document may raise others
    // around it.
    EXPECT_NE(std::find(events.begin(), events.end(), "EvDocumentDeleted 9"), events.end());
}

TEST_F(InterfaceManager, TheDebuggedGlobalObjectIsDeletedWithoutUnloading)
{
    CRVDDocument *document = new CRVDDocument(nullptr);
    ASSERT_EQ(document->Init(10), 0);
    CProgrammableObject *global = new CProgrammableObject("Globals", 1);
    // The source is in place before the object joins the document, after which the engine counts
    // one loaded object for document 10.
    idetest::SetScript(*global, "Sub Click\nEnd Sub\n");
    document->AddScriptObject(global, 1, nullptr);
    RVEsInstance *engine = RVUIGetRVESession()->GetIDEInstance();
    EXPECT_EQ(RVELoadedCount(engine, 10), 1u);
    OmbraDocManager *debug = Create(10, IDE_MODE_DEBUG);
    manager->SetDefaultObject(global);
    // The count is read just before the removal and serves as the baseline for both cases:
    // unchanged after the first, one higher after the second.
    uint32_t unloads = RVEUnloadCount(engine, 10);
    manager->RemoveDocManager(debug);
    EXPECT_EQ(RVELoadedCount(engine, 10), 0u) << "deleted all the same";
    EXPECT_EQ(RVEUnloadCount(engine, 10), unloads) << "not unloaded first";
    // Any other default object: unloaded, then deleted.
    manager->SetDefaultObject(nullptr);
    manager->RemoveDocManager(Create(10, IDE_MODE_DEBUG));
    EXPECT_EQ(RVEUnloadCount(engine, 10), unloads + 1);
    delete document;
}

} // namespace

#include "actionpane.h"

namespace {

TEST_F(InterfaceManager, AnObjectsSectionsBecomeItsScriptEvents)
{
    OmbraDocManager *edit = Create(12, IDE_MODE_EDIT);
    CProgrammableObject button("Button1", 1);
    // Of the flags only bit 2 gets through: 3 & 2 gives 2 for Click, and 1 & 2 gives 0 for
    // Exiting. Click is passed twice but listed once, so two events remain from three calls.
    edit->EnumerateSectionItem(3, "Click", &button);
    edit->EnumerateSectionItem(1, "Exiting", &button);
    edit->EnumerateSectionItem(3, "Click", &button);
    ASSERT_EQ(button.ScriptEventCount(), 2u);
    char name[16];
    uint32_t flags = 0;
    EXPECT_TRUE(button.ScriptEventName(0, name, sizeof name, &flags));
    EXPECT_STREQ(name, "Click");
    EXPECT_EQ(flags, 2u) << "only the has-a-script flag passes";
    EXPECT_TRUE(button.ScriptEventName(1, name, sizeof name, &flags));
    EXPECT_EQ(flags, 0u);
}

TEST_F(InterfaceManager, EditingSectionsGoToTheActionPane)
{
    OmbraDocManager *edit = Create(11, IDE_MODE_EDIT);
    CActionPaneSubprogram pane;
    edit->actionPane = &pane;
    edit->AddSectionItem(3, "Click");
    edit->AddSectionItem(0, "Exiting");
    EXPECT_EQ(edit->IsSectionOkToAdd("Click"), 0u) << "the pane has it already";
    EXPECT_EQ(edit->IsSectionOkToAdd("Entering"), 1u);
    // With a pane attached the call returns 1 and moves the pane's selection; without one it
    // returns 0.
    EXPECT_EQ(edit->SetCurrentSection("Exiting"), 1u);
    EXPECT_STREQ(pane.SelectedEvent(), "Exiting");
    edit->RemoveSectionItem("Click");
    EXPECT_EQ(pane.EventCount(), 1u);
    // Events close up after a removal: Exiting moves from index 1 to index 0.
    EXPECT_STREQ(pane.EventName(0), "Exiting");
    // The pane is a local object and is destroyed when the test body ends, while the manager lives
    // on into TearDown, so the pointer is taken back first.
    edit->actionPane = nullptr;
}

} // namespace
