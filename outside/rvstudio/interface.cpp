// The IDE interface bases: the interface object and the interface manager.
#define RVSTUDIO_BUILD
#include "rvstudio.h"
#include "rvrun.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
// What a session's interface objects need from outside: the run-time instance for strings and the
// IDE instance for the engine's events.
struct Instances {
    RVsApiInstance *runtime;
    RVEsInstance *ide;
};
// Objects store only their session and look up the rest here, so a change made by SetInstances
// reaches existing objects at once.
std::map<RVEsIntMgrSess *, Instances> instances;
// The log of events in the order they came, shared by all sessions. It grows until RVEIcEventClear
// is called.
std::vector<std::string> events;
RVEIcEngineHook engineHook;

// Gives the hook's answer, or 0 while no engine is listening, so the interface objects work
// without one.
uint32_t ToEngine(RVEIcClInterfaceObject *from, const char *event, uint32_t a, uint32_t b, void *out)
{
    return engineHook ? engineHook(from, event, a, b, out) : 0;
}
} // namespace

extern "C" {
__declspec(dllexport) uint32_t __stdcall RVEIcEventCount(void) { return (uint32_t)events.size(); }
__declspec(dllexport) BOOL __stdcall RVEIcEventText(uint32_t index, char *buffer, uint32_t size)
{
    // Valid indexes run from 0 to the count less one. Text longer than the buffer is cut and still
    // counts as success.
    if (index >= events.size() || !buffer || !size)
        return FALSE;
    snprintf(buffer, size, "%s", events[index].c_str());
    return TRUE;
}
__declspec(dllexport) void __stdcall RVEIcEventClear(void) { events.clear(); }
// There is one hook: a new one replaces the last, and null turns the passing on of events off.
__declspec(dllexport) void __stdcall RVEIcSetEngineHook(RVEIcEngineHook hook) { engineHook = hook; }
// Must be __cdecl, as only the caller knows how many arguments it pushed. An entry is cut at 255
// characters.
__declspec(dllexport) void __cdecl RVEIcEventRecord(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    events.push_back(text);
}
}

// Leaves the session null, so an object built this way finds no instances through session_. The
// interface manager is built this way and gives out its own session instead.
RVEIcClInterfaceObject::RVEIcClInterfaceObject() : session_(nullptr), adt_(nullptr), userData_(nullptr) {}
RVEIcClInterfaceObject::RVEIcClInterfaceObject(RVEsIntMgrSess *session)
    : session_(session), adt_(nullptr), userData_(nullptr)
{
}
RVEIcClInterfaceObject::~RVEIcClInterfaceObject() {}
uint32_t RVEIcClInterfaceObject::RaiseEventInternal(uint32_t, void *) { return 0; }
void RVEIcClInterfaceObject::SetAdtInternal(void *adt) { adt_ = adt; }
RVsApiInstance *RVEIcClInterfaceObject::RVIInst()
{
    // An unknown session gives null and not an error, so callers have to allow for an object whose
    // session is not registered.
    auto it = instances.find(Session());
    return it == instances.end() ? nullptr : it->second.runtime;
}
RVEsInstance *RVEIcClInterfaceObject::RVEInst()
{
    auto it = instances.find(Session());
    return it == instances.end() ? nullptr : it->second.ide;
}
RVEsIntMgrSess *RVEIcClInterfaceObject::Session() { return session_; }
void *RVEIcClInterfaceObject::GetAdt() { return adt_; }
uint32_t RVEIcClInterfaceObject::RaiseError(uint32_t error) { return error; }
void *RVEIcClInterfaceObject::UserData() { return userData_; }
void RVEIcClInterfaceObject::SetUserData(void *data) { userData_ = data; }
RVEIcClInterfaceObject *RVEIcClInterfaceObject::AsInterfaceObject() { return this; }
// The base answers null to the queries below, and a class overrides the one for its own kind. A
// void pointer from them must be cast back to the very class that returned it: with virtual bases,
// the parts of one object lie at different addresses.
RVEIcClInterfaceManager *RVEIcClInterfaceObject::AsInterfaceManager() { return nullptr; }
void *RVEIcClInterfaceObject::AsDocumentObject() { return nullptr; }
RVEIcClDocumentManager *RVEIcClInterfaceObject::AsDocumentManager() { return nullptr; }
void *RVEIcClInterfaceObject::AsPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsIndexedItemList() { return nullptr; }
void *RVEIcClInterfaceObject::AsMultiLineText() { return nullptr; }
void *RVEIcClInterfaceObject::AsBreakpointText() { return nullptr; }
void *RVEIcClInterfaceObject::AsOutline() { return nullptr; }
void *RVEIcClInterfaceObject::AsTextInputStream() { return nullptr; }
void *RVEIcClInterfaceObject::AsEditorPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsScriptEditor() { return nullptr; }
void *RVEIcClInterfaceObject::AsErrorList() { return nullptr; }
void *RVEIcClInterfaceObject::AsDebuggerPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsScriptDebugger() { return nullptr; }
void *RVEIcClInterfaceObject::AsStackList() { return nullptr; }
void *RVEIcClInterfaceObject::AsVariablesPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsVariablesOutline() { return nullptr; }
void *RVEIcClInterfaceObject::AsBreakpointsPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsBreakpointsList() { return nullptr; }
void *RVEIcClInterfaceObject::AsScratchPadPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsScratchPad() { return nullptr; }
void *RVEIcClInterfaceObject::AsBrowserPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsBrowserOutline() { return nullptr; }
void *RVEIcClInterfaceObject::AsBrowserList() { return nullptr; }

// A null IDE instance takes the session out of the table; anything else adds it or replaces its
// entry.
void RVEIcClInterfaceObject::SetInstances(RVEsIntMgrSess *session, RVsApiInstance *runtime, RVEsInstance *ide)
{
    if (ide)
        instances[session] = {runtime, ide};
    else
        instances.erase(session);
}

// The session is a member that points back to this manager. That link is how ShowPause gets from
// the engine's session to the manager it asks for a document manager.
RVEIcClInterfaceManager::RVEIcClInterfaceManager()
    : own_{0x52474D49u /* 'IMGR' */, this}, events_{0, 0, 0, 0}, defaultObject_(nullptr)
{
}
// The address is inside the manager, so the session is valid only as long as the manager is.
RVEsIntMgrSess *RVEIcClInterfaceManager::Session() { return &own_; }
// Unregisters the session, or the table would keep a key to memory that is gone and might find it
// again under a new manager.
RVEIcClInterfaceManager::~RVEIcClInterfaceManager() { SetInstances(&own_, nullptr, nullptr); }
RVEIcClInterfaceManager *RVEIcClInterfaceManager::AsInterfaceManager() { return this; }
uint32_t RVEIcClInterfaceManager::Initialize() { return 0; }
uint32_t RVEIcClInterfaceManager::GetRegNameType() { return 0; }
// The base makes no document manager. A derived manager has to supply one, or ShowPause returns
// without showing anything.
RVEIcClDocumentManager *RVEIcClInterfaceManager::CreateDocumentManager(uint32_t, uint32_t, uint32_t) { return nullptr; }
void RVEIcClInterfaceManager::DocumentEndDebugging(RVEIcClDocumentManager *) {}
uint32_t RVEIcClInterfaceManager::Capabilities() { return 0; }
// Recorded in the log and counted in slot 0; the comma expression counts first and then returns 0.
// The next three events use slots 1 to 3 the same way.
uint32_t RVEIcClInterfaceManager::EvDocumentCreateEditor(uint32_t id)
{
    RVEIcEventRecord("EvDocumentCreateEditor %u", id);
    return ++events_[0], 0;
}
uint32_t RVEIcClInterfaceManager::EvDocumentManagerDestroy(uint32_t id)
{
    RVEIcEventRecord("EvDocumentManagerDestroy %u", id);
    return ++events_[1], 0;
}
uint32_t RVEIcClInterfaceManager::EvDocumentDeleted(uint32_t id)
{
    RVEIcEventRecord("EvDocumentDeleted %u", id);
    return ++events_[2], 0;
}
uint32_t RVEIcClInterfaceManager::EvObjectQueryDefault(uint32_t id, void **object)
{
    RVEIcEventRecord("EvObjectQueryDefault %u", id);
    // The event is counted even when the caller passes no place for the answer; the default object
    // may itself be null.
    ++events_[3];
    if (object)
        *object = defaultObject_;
    return 0;
}
// A kind outside 0 to 3 gives 0 and does not read past the four counters.
uint32_t RVEIcClInterfaceManager::EventCount(int kind) const { return kind >= 0 && kind < 4 ? events_[kind] : 0; }

RVEIcClDocumentObject::RVEIcClDocumentObject(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), documentId_(document)
{
}
RVEIcClDocumentObject::~RVEIcClDocumentObject() {}
void *RVEIcClDocumentObject::AsDocumentObject() { return this; }
uint32_t RVEIcClDocumentObject::DocumentID() { return documentId_; }
// Events raised after this are logged and passed on under the new document, since they ask for the
// ID each time.
void RVEIcClDocumentObject::SetDocumentIDInternal(uint32_t document) { documentId_ = document; }

// RVEIcClInterfaceObject is a virtual base, so the most derived class has to construct it. If a
// class left it out of its list, the default constructor would run and the session would be null.
// The constructors below repeat it for this reason.
RVEIcClDocumentManager::RVEIcClDocumentManager(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document)
{
}
RVEIcClDocumentManager::~RVEIcClDocumentManager() {}
RVEIcClDocumentManager *RVEIcClDocumentManager::AsDocumentManager() { return this; }

// The engine's document-manager events: recorded with the manager's document.
#define EVENT0(Name)                                                                \
    uint32_t RVEIcClDocumentManager::Name()                                         \
    {                                                                               \
        RVEIcEventRecord(#Name " %u", DocumentID());                              \
        return 0;                                                                   \
    }
// The event's name becomes the start of the log text: EvSectionAdd with value 3 in document 7
// records "EvSectionAdd 7 3".
#define EVENT1(Name)                                                                \
    uint32_t RVEIcClDocumentManager::Name(uint32_t value)                           \
    {                                                                               \
        RVEIcEventRecord(#Name " %u %u", DocumentID(), value);                    \
        return 0;                                                                   \
    }
// These events are only logged and answered with 0. The ones written out below are also passed to
// the engine.
EVENT0(EvSectionNextScript)
EVENT0(EvSectionPrevScript)
EVENT0(EvSectionSaveCurrent)
EVENT1(EvSectionHasScript)
EVENT1(EvSectionRemove)
EVENT1(EvSectionAdd)
EVENT0(EvObjectSaveCurrent)
EVENT0(EvTextFind)
EVENT0(EvTextUndo)
EVENT0(EvTextRedo)
EVENT0(EvTextRedoAll)
EVENT0(EvTextUndoState)
EVENT0(EvFileImport)
EVENT0(EvFileExport)
EVENT0(EvBreakpointStateAll)
EVENT0(EvDebugContext)
EVENT0(EvPreferencesChanged)
#undef EVENT0
#undef EVENT1

uint32_t RVEIcClDocumentManager::EvSectionSetCurrent(uint32_t name)
{
    // The name is an engine string of the run-time instance.
    RVEIcEventRecord("EvSectionSetCurrent %u %u", DocumentID(), name);
    // The string travels as a number in the first argument, so a hook needs the run-time instance
    // to read it.
    return ToEngine(this, "EvSectionSetCurrent", name, 0, nullptr);
}
uint32_t RVEIcClDocumentManager::EvSectionQueryDefault(uint32_t *name)
{
    RVEIcEventRecord("EvSectionQueryDefault %u", DocumentID());
    // Cleared first, so 0 comes back when no engine answers. While the document is paused, the
    // engine stores a new string with the top procedure's name here.
    if (name)
        *name = 0;
    return ToEngine(this, "EvSectionQueryDefault", 0, 0, name);
}
uint32_t RVEIcClDocumentManager::EvSectionItemsEnumerate(uint32_t kind, uint32_t zero)
{
    RVEIcEventRecord("EvSectionItemsEnumerate %u %u %u", DocumentID(), kind, zero);
    // The engine does not return the items: it calls EnumerateSectionItem on its document manager
    // once per procedure before this call returns.
    return ToEngine(this, "EvSectionItemsEnumerate", kind, zero, nullptr);
}
uint32_t RVEIcClDocumentManager::EvObjectSetCurrent(void *object)
{
    RVEIcEventRecord("EvObjectSetCurrent %u %p", DocumentID(), object);
    // Here the last argument carries the object in, where EvSectionQueryDefault uses it to bring
    // an answer out.
    return ToEngine(this, "EvObjectSetCurrent", 0, 0, object);
}
uint32_t RVEIcClDocumentManager::EvBreakpointSetAll(uint32_t action)
{
    RVEIcEventRecord("EvBreakpointSetAll %u %u", DocumentID(), action);
    // The states are not touched here. The engine goes through the script's lines and applies the
    // action to those that have a breakpoint.
    return ToEngine(this, "EvBreakpointSetAll", action, 0, nullptr);
}

RVEIcClPanel::RVEIcClPanel(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document)
{
}
RVEIcClPanel::~RVEIcClPanel() {}
void *RVEIcClPanel::AsPanel() { return this; }
// Panel events are logged with their document and do not reach the engine.
uint32_t RVEIcClPanel::EvDeactivate()
{
    RVEIcEventRecord("EvDeactivate %u", DocumentID());
    return 0;
}
uint32_t RVEIcClPanel::EvActivated()
{
    RVEIcEventRecord("EvActivated %u", DocumentID());
    return 0;
}
uint32_t RVEIcClPanel::EvGetHelpContext() { return 0; }

// Makes the constructor, the destructor and the one query that tells this kind of panel from the
// others. Name must derive from RVEIcClPanel, and Query must be one of the base's queries.
#define PANEL(Name, Query)                                                          \
    Name::Name(RVEsIntMgrSess *session, uint32_t document)                          \
        : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), \
          RVEIcClPanel(session, document)                                           \
    {                                                                               \
    }                                                                               \
    Name::~Name() {}                                                                \
    void *Name::Query() { return this; }
// A base panel has no child, so the accessor gives null until a derived panel returns one. The
// engine tests each accessor's result for that reason.
#define ACCESSOR(Panel, Child, Name)                                                \
    Child *Panel::Name() { return nullptr; }
PANEL(RVEIcClEditorPanel, AsEditorPanel)
ACCESSOR(RVEIcClEditorPanel, RVEIcClScriptEditor, ScriptEditor)
ACCESSOR(RVEIcClEditorPanel, RVEIcClErrorList, ErrorList)
PANEL(RVEIcClBrowserPanel, AsBrowserPanel)
ACCESSOR(RVEIcClBrowserPanel, RVEIcClBrowserOutline, BrowserOutline)
ACCESSOR(RVEIcClBrowserPanel, RVEIcClBrowserList, BrowserList)
PANEL(RVEIcClDebuggerPanel, AsDebuggerPanel)
ACCESSOR(RVEIcClDebuggerPanel, RVEIcClScriptDebugger, ScriptDebugger)
ACCESSOR(RVEIcClDebuggerPanel, RVEIcClStackList, StackList)
PANEL(RVEIcClBreakpointsPanel, AsBreakpointsPanel)
ACCESSOR(RVEIcClBreakpointsPanel, RVEIcClBreakpointsList, BreakpointsList)
PANEL(RVEIcClScratchPadPanel, AsScratchPadPanel)
ACCESSOR(RVEIcClScratchPadPanel, RVEIcClScratchPad, ScratchPad)
PANEL(RVEIcClVariablesPanel, AsVariablesPanel)
ACCESSOR(RVEIcClVariablesPanel, RVEIcClVariablesOutline, VariablesOutline)
#undef ACCESSOR
#undef PANEL

// ---- Lists and texts ----

namespace {
// The text of an engine string of the object's run-time instance, for the log.
const char *StringText(RVEIcClInterfaceObject *object, uint32_t string)
{
    // Null is turned into an empty text because the callers pass the result to a "%s" format,
    // where null is not allowed.
    const char *text = RVIStringText(object->RVIInst(), string);
    return text ? text : "";
}
} // namespace

// Base is the class that does the work; the two virtual bases above it are named as well because
// Name may be the most derived class.
#define DOCUMENT_OBJECT_CTOR(Name, Base)                                            \
    Name::Name(RVEsIntMgrSess *session, uint32_t document)                          \
        : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), \
          Base(session, document)                                                   \
    {                                                                               \
    }                                                                               \
    Name::~Name() {}

RVEIcClIndexedItemList::RVEIcClIndexedItemList(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document)
{
}
RVEIcClIndexedItemList::~RVEIcClIndexedItemList() {}
void *RVEIcClIndexedItemList::AsIndexedItemList() { return this; }
// The event carries no index. Whoever handles it asks the list for its current item, so the
// selection must already have changed when this is called.
uint32_t RVEIcClIndexedItemList::EvCurrentItemChanged()
{
    RVEIcEventRecord("EvCurrentItemChanged %u", DocumentID());
    return ToEngine(this, "EvCurrentItemChanged", 0, 0, nullptr);
}
uint32_t RVEIcClIndexedItemList::EvCurrentItemSelected()
{
    RVEIcEventRecord("EvCurrentItemSelected %u", DocumentID());
    return 0;
}

// A list kind differs from the plain indexed list only by its query, which is how the engine tells
// the stack from the breakpoints.
#define LIST(Name, Query)                                                           \
    DOCUMENT_OBJECT_CTOR(Name, RVEIcClIndexedItemList)                              \
    void *Name::Query() { return this; }
LIST(RVEIcClErrorList, AsErrorList)
LIST(RVEIcClBrowserList, AsBrowserList)
LIST(RVEIcClStackList, AsStackList)
LIST(RVEIcClBreakpointsList, AsBreakpointsList)
#undef LIST
uint32_t RVEIcClBreakpointsList::EvBreakpointSetAction(int index, uint32_t action)
{
    // The list changes no state itself. The engine turns the index into a script line and acts on
    // the breakpoint text. A negative index survives the cast to unsigned and back, and is refused
    // there.
    RVEIcEventRecord("EvBreakpointSetAction %d %u", index, action);
    return ToEngine(this, "EvBreakpointSetAction", (uint32_t)index, action, nullptr);
}
uint32_t RVEIcClBreakpointsList::EvBreakpointState(int index, uint32_t *state)
{
    RVEIcEventRecord("EvBreakpointState %d", index);
    if (state)
        *state = 0;
    return 0;
}

RVEIcClMultiLineText::RVEIcClMultiLineText(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document)
{
}
RVEIcClMultiLineText::~RVEIcClMultiLineText() {}
void *RVEIcClMultiLineText::AsMultiLineText() { return this; }
uint32_t RVEIcClMultiLineText::EvEmpty()
{
    RVEIcEventRecord("EvEmpty %u", DocumentID());
    return 0;
}

// Ends without a body, so that a class can add members to the initializer list before its braces,
// as RVEIcClBreakpointText does with states_.
#define TEXT_CTOR(Name)                                                             \
    Name::Name(RVEsIntMgrSess *session, uint32_t document)                          \
        : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), \
          RVEIcClMultiLineText(session, document)
TEXT_CTOR(RVEIcClScratchPad) {}
RVEIcClScratchPad::~RVEIcClScratchPad() {}
void *RVEIcClScratchPad::AsScratchPad() { return this; }
uint32_t RVEIcClScratchPad::EvExecute() { return 0; }

// The map from line to state is owned through a void pointer. Each use has to cast it to this same
// map type, the delete included, as deleting a void pointer would not run the map's destructor.
TEXT_CTOR(RVEIcClBreakpointText), states_(new std::map<uint16_t, uint32_t>) {}
RVEIcClBreakpointText::~RVEIcClBreakpointText() { delete static_cast<std::map<uint16_t, uint32_t> *>(states_); }
void *RVEIcClBreakpointText::AsBreakpointText() { return this; }
// Changes the states of the lines first to last, both included, and then tells the engine. With
// first above last no state changes, but the event is still sent.
uint32_t RVEIcClBreakpointText::EvBreakpointSetAction(uint16_t first, uint16_t last, uint32_t action)
{
    RVEIcEventRecord("EvBreakpointSetAction %u %u %u", first, last, action);
    auto &states = *static_cast<std::map<uint16_t, uint32_t> *>(states_);
    // Actions 4 and 2 become the state of the same number; any other action removes the breakpoint
    // by storing 0.
    uint32_t state = action == 4 ? 4 : action == 2 ? 2 : 0;
    // The counter is wider than the line numbers on purpose: with 16 bits and last at 65535 it
    // would wrap to 0 and never end.
    for (uint32_t line = first; line <= last; line++) {
        // A removed breakpoint keeps an entry of 0, which reads the same as a line that has no
        // entry.
        states[(uint16_t)line] = state;
        SetBreakpoint((uint16_t)line, state);
    }
    // Sent after the loop, since the engine reads the states again to rebuild its breakpoints
    // list. The arguments are the lines and not the action.
    return ToEngine(this, "EvBreakpointSetAction", first, last, nullptr);
}
uint32_t RVEIcClBreakpointText::EvBreakpointEnable() { return 0; }
// Answers for the first line only and ignores the end of the range. It writes no log entry, though
// the engine calls it for each script line at a pause.
uint32_t RVEIcClBreakpointText::EvBreakpointState(uint16_t first, uint16_t, uint32_t *state)
{
    auto &states = *static_cast<std::map<uint16_t, uint32_t> *>(states_);
    // Searches without indexing, so asking about a line adds no entry to the map.
    auto it = states.find(first);
    if (state)
        *state = it == states.end() ? 0 : it->second;
    return 0;
}
uint32_t RVEIcClBreakpointText::EvSyntaxInfoFetch() { return 0; }

TEXT_CTOR(RVEIcClScriptEditor) {}
RVEIcClScriptEditor::~RVEIcClScriptEditor() {}
void *RVEIcClScriptEditor::AsScriptEditor() { return this; }
uint32_t RVEIcClScriptEditor::EvSplitLine(uint16_t line, uint32_t before, uint32_t after)
{
    // The two halves arrive as engine strings and are logged as text in brackets, so an empty half
    // shows as "[]". Nothing is changed here.
    RVEIcEventRecord("EvSplitLine %u [%s] [%s]", line, StringText(this, before), StringText(this, after));
    return 0;
}
uint32_t RVEIcClScriptEditor::EvJoinLines(uint16_t line, uint32_t first, uint32_t second)
{
    RVEIcEventRecord("EvJoinLines %u [%s] [%s]", line, StringText(this, first), StringText(this, second));
    return 0;
}
uint32_t RVEIcClScriptEditor::EvModifyLine(uint16_t line, uint32_t text)
{
    RVEIcEventRecord("EvModifyLine %u [%s]", line, StringText(this, text));
    return 0;
}
uint32_t RVEIcClScriptEditor::EvReplaceLines(uint16_t first, uint16_t last, uint32_t firstText, uint32_t lastText)
{
    // Only the texts of the first and last line come with the event; the lines between them are
    // not logged.
    RVEIcEventRecord("EvReplaceLines %u %u [%s] [%s]", first, last, StringText(this, firstText), StringText(this, lastText));
    return 0;
}
uint32_t RVEIcClScriptEditor::EvReplaceLinesFromStream() { return 0; }
uint32_t RVEIcClScriptEditor::EvDeleteLines(uint16_t first, uint16_t last)
{
    RVEIcEventRecord("EvDeleteLines %u %u", first, last);
    return 0;
}
uint32_t RVEIcClScriptEditor::EvInsertLine() { return 0; }

TEXT_CTOR(RVEIcClScriptDebugger) {}
RVEIcClScriptDebugger::~RVEIcClScriptDebugger() {}
void *RVEIcClScriptDebugger::AsScriptDebugger() { return this; }
#undef TEXT_CTOR
#undef DOCUMENT_OBJECT_CTOR

// ---- Outlines ----

namespace {
using Model = std::vector<RVEIcClOutline::ModelItem>;
// The outline holds its items through a void pointer, and this is the one cast for reading and
// changing them. It must match the type made in the constructor.
Model &ModelOf(void *p) { return *static_cast<Model *>(p); }
} // namespace

RVEIcClOutline::RVEIcClOutline(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), model_(new Model)
{
}
// Deleted through its real type so that the vector frees its items.
RVEIcClOutline::~RVEIcClOutline() { delete static_cast<Model *>(model_); }
void *RVEIcClOutline::AsOutline() { return this; }

void RVEIcClOutline::AddModelItem(uint32_t parent, uint32_t handle, const char *text, const char *value,
                                  uint32_t flags)
{
    // Items lie in one flat list, and the tree comes from the parent field naming another item's
    // handle. Text and value are copied, cut to the size of their arrays, and a null is stored as
    // empty.
    ModelItem item = {parent, handle, flags, {0}, {0}};
    snprintf(item.text, sizeof item.text, "%s", text ? text : "");
    snprintf(item.value, sizeof item.value, "%s", value ? value : "");
    // Adding may move the items in memory, so a pointer from FindModelItem is valid only until the
    // next add or clear.
    ModelOf(model_).push_back(item);
}

void RVEIcClOutline::ClearModel() { ModelOf(model_).clear(); }

// Positions count from 1 among the items of one parent, in the order they were added. With parents
// 0, 5 and 0, parent 0 at position 2 is the third item. Position 0 finds nothing.
RVEIcClOutline::ModelItem *RVEIcClOutline::FindModelItem(uint32_t parent, unsigned position)
{
    unsigned n = 0;
    for (ModelItem &item : ModelOf(model_))
        if (item.parent == parent && ++n == position)
            return &item;
    return nullptr;
}

uint32_t RVEIcClOutline::EvContainerItemsEnumerate(uint32_t handle, unsigned level)
{
    RVEIcEventRecord("EvContainerItemsEnumerate %u %u", handle, level);
    // The children are copied first, so the loop below stays valid even if an
    // EnumerateContainerItem call changes the model.
    Model children;
    for (const ModelItem &item : ModelOf(model_))
        if (item.parent == handle)
            children.push_back(item);
    for (const ModelItem &child : children)
        EnumerateContainerItem(child.handle, child.flags, level, 0);
    return 0;
}

// Returns 0 for a found item and 1 for a missing one, whose string is set to 0. The string may be
// null when the caller only wants to know whether the item exists.
uint32_t RVEIcClOutline::EvItemTextFetch(uint32_t parent, unsigned position, uint32_t *string)
{
    ModelItem *item = FindModelItem(parent, position);
    if (string)
        *string = item ? RVIStringCreate(RVIInst(), item->text, 0xFFFF, 2) : 0;
    return item ? 0 : 1;
}

uint32_t RVEIcClOutline::EvContainerItemRemove(uint32_t handle)
{
    RVEIcEventRecord("EvContainerItemRemove %u", handle);
    return 0;
}

RVEIcClBrowserOutline::RVEIcClBrowserOutline(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), RVEIcClOutline(session, document)
{
}
RVEIcClBrowserOutline::~RVEIcClBrowserOutline() {}
void *RVEIcClBrowserOutline::AsBrowserOutline() { return this; }
// Pastes the item's value where EvItemTextFetch gives its shown text, so the two can differ.
uint32_t RVEIcClBrowserOutline::EvPasteTextFetch(uint32_t parent, unsigned position, uint32_t *string)
{
    ModelItem *item = FindModelItem(parent, position);
    if (string)
        *string = item ? RVIStringCreate(RVIInst(), item->value, 0xFFFF, 2) : 0;
    return item ? 0 : 1;
}

RVEIcClVariablesOutline::RVEIcClVariablesOutline(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), RVEIcClOutline(session, document)
{
}
RVEIcClVariablesOutline::~RVEIcClVariablesOutline() {}
void *RVEIcClVariablesOutline::AsVariablesOutline() { return this; }
// Gives the value alone for editing: an item shown as "x<tab>5" yields "5".
uint32_t RVEIcClVariablesOutline::EvVariableValueTextFetch(uint32_t parent, unsigned position, uint32_t,
                                                           uint32_t *string)
{
    ModelItem *item = FindModelItem(parent, position);
    if (string)
        *string = item ? RVIStringCreate(RVIInst(), item->value, 0xFFFF, 2) : 0;
    return item ? 0 : 1;
}
// Runs from the user's edit to the paused run: the value is stored in the item, then the engine
// rebuilds the shown text and sets the variable. The edit is logged first, so one for a missing
// item appears in the log too.
uint32_t RVEIcClVariablesOutline::EvVariableValueTextSet(uint32_t parent, unsigned position, uint32_t string)
{
    ModelItem *item = FindModelItem(parent, position);
    const char *text = RVIStringText(RVIInst(), string);
    RVEIcEventRecord("EvVariableValueTextSet %u %u [%s]", parent, position, text ? text : "");
    if (!item)
        return 1;
    // A string that can't be read leaves the old value, which is then sent to the engine again.
    if (text)
        snprintf(item->value, sizeof item->value, "%s", text);
    // The item itself is handed over, so the engine can change its text in place. It must hold the
    // new value by now, because the engine takes it from there. The answer is the run's result, or
    // 0 when the document is not paused.
    return ToEngine(this, "EvVariableValueTextSet", parent, position, item);
}
