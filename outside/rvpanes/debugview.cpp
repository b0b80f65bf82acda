// What the IDE engine shows at a pause, through the interface objects of the
// session's interface manager, and how it answers their events: sections of
// the paused object, the call stack's selection, breakpoint actions and
// variables changed by the user.
#define RVPANES_BUILD
#include "instance.h"
#include "rvstudio.h"

#include <cstdio>
#include <cstring>

namespace {

// Blank lines are kept and a trailing "\r" is dropped, so index i is always script line i + 1.
// "a\r\n\nb\n" gives "a", "" and "b": the newline at the very end adds no fourth line. Breakpoint
// states use the same zero-based index.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline runs to the end of the text; pos then lands one past the
        // size and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// Null means the document has no paused run. Otherwise the pointer leads into the instance's map
// and holds until EndRun erases the entry, so don't keep it across a resume.
PausedRun *PausedOf(RVEsInstance *in, uint32_t document)
{
    if (!in)
        return nullptr;
    auto it = in->paused.find(document);
    return it != in->paused.end() ? &it->second : nullptr;
}

// The text is looked up by the document together with the paused object, as one document can have
// several loaded objects. The pointer is into the map and ends when the object is dropped.
const std::string *SourceOf(RVEsInstance *in, uint32_t document, const PausedRun &paused)
{
    auto it = in->sources.find(std::make_pair(document, paused.object));
    return it == in->sources.end() ? nullptr : &it->second;
}

RVEIcClScriptDebugger *ScriptDebuggerOf(RVEIcClDocumentManager *manager)
{
    RVEIcClDebuggerPanel *panel = manager ? manager->DebuggerPanel() : nullptr;
    return panel ? panel->ScriptDebugger() : nullptr;
}

// AsBreakpointText returns a plain void pointer made from a RVEIcClBreakpointText, so the cast
// must name exactly that class.
RVEIcClBreakpointText *BreakpointsOf(RVEIcClDocumentManager *manager)
{
    RVEIcClScriptDebugger *script = ScriptDebuggerOf(manager);
    return script ? static_cast<RVEIcClBreakpointText *>(script->AsBreakpointText()) : nullptr;
}

// Asks for a range of one line. The zero set beforehand stands when the text gives no state; 2 is
// a disabled breakpoint and 4 a set one.
uint32_t StateOf(RVEIcClBreakpointText *text, uint16_t index)
{
    uint32_t state = 0;
    text->EvBreakpointState(index, index, &state);
    return state;
}

// The procedure a script line belongs to: the last "Sub" header at or above it.
std::string ProcedureAt(const std::vector<std::string> &lines, size_t index)
{
    // Counts down with an unsigned index: the test compares before it decrements, so index 2
    // visits 2, 1 and 0 and then stops without wrapping.
    for (size_t i = index + 1; i-- > 0;) {
        const std::string &line = lines[i];
        size_t b = line.find_first_not_of(" \t");
        // The header must start the line after blanks, in either case, with something behind "Sub
        // ". For "  sub Main", b is 2 and the size 10 exceeds 6, so "Main" is returned. "End Sub"
        // does not match, so lines after it still report the procedure above them.
        if (b != std::string::npos && line.size() > b + 4 && _strnicmp(line.c_str() + b, "Sub ", 4) == 0)
            return line.substr(line.find_first_not_of(" \t", b + 4));
    }
    return "";
}

// The breakpoints list: one item per line with a breakpoint, its data the line's index.
void FillBreakpoints(RVEsInstance *in, uint32_t document, PausedRun &paused)
{
    RVEIcClBreakpointsPanel *panel = paused.manager ? paused.manager->BreakpointsPanel() : nullptr;
    RVEIcClBreakpointsList *list = panel ? panel->BreakpointsList() : nullptr;
    RVEIcClBreakpointText *text = BreakpointsOf(paused.manager);
    const std::string *source = SourceOf(in, document, paused);
    if (!list || !text || !source)
        return;
    // The list is cleared only once the list, the text and the source are known to exist, and is
    // then rebuilt whole from the states in the breakpoint text. The list holds no breakpoint
    // state of its own.
    list->Clear();
    std::vector<std::string> lines = Lines(*source);
    for (size_t i = 0; i < lines.size(); i++) {
        uint32_t state = StateOf(text, (uint16_t)i);
        if (state != 2 && state != 4)
            continue;
        char item[96];
        snprintf(item, sizeof item, "%s: line %u%s", ProcedureAt(lines, i).c_str(), (unsigned)i + 1,
                 state == 2 ? " (disabled)" : "");
        int at = list->AppendItem(item);
        // SetItemData takes the data first and the item second. A negative answer from AppendItem
        // means there is no item to attach it to.
        if (at >= 0)
            list->SetItemData((uint32_t)i, at);
    }
}

// Needs a manager that is not null; ShowPause checks it before calling. Frame 0 is the top of the
// stack, so the items run from the innermost procedure outwards.
void FillStack(PausedRun &paused)
{
    RVEIcClDebuggerPanel *panel = paused.manager->DebuggerPanel();
    RVEIcClStackList *stack = panel ? panel->StackList() : nullptr;
    if (!stack)
        return;
    stack->Clear();
    uint16_t depth = RVIRunDepth(paused.run);
    for (uint16_t i = 0; i < depth; i++) {
        char procedure[64] = "";
        uint16_t line = 0;
        RVIRunFrame(paused.run, i, procedure, sizeof procedure, &line);
        char item[96];
        snprintf(item, sizeof item, "%s (line %u)", procedure, line);
        int at = stack->AppendItem(item);
        if (at >= 0)
            stack->SetItemData(line ? line - 1u : 0u, at);
    }
    stack->SetCurrentItem(0);
}

// The tab is also what OnPanelEvent looks for to get the name back out of an item, so both places
// must agree on it.
std::string VariableText(const char *name, const char *value) { return std::string(name) + "\t" + value; }

void FillVariables(PausedRun &paused)
{
    RVEIcClVariablesPanel *panel = paused.manager->VariablesPanel();
    RVEIcClVariablesOutline *outline = panel ? panel->VariablesOutline() : nullptr;
    if (!outline)
        return;
    // AddModelItem only appends, so without this the variables of the last pause would stay above
    // the new ones.
    outline->ClearModel();
    // An item shows "name<tab>value"; the value is what the user edits.
    outline->ClearTabStops();
    outline->AddTabStop(12);
    char name[64], value[64];
    // The run has no count of variables here: the loop asks by index until the call answers zero.
    // The items go under parent 0, which makes them the top level of the outline.
    for (uint16_t i = 0; RVIRunVariable(paused.run, i, name, sizeof name, value, sizeof value); i++)
        outline->AddModelItem(0, 0, VariableText(name, value).c_str(), value, 2 /* editable */);
    outline->Invalidate(1);
}

std::string TopProcedure(PausedRun &paused, uint16_t *line)
{
    char procedure[64] = "";
    *line = 0;
    RVIRunFrame(paused.run, 0, procedure, sizeof procedure, line);
    return procedure;
}

RVEsInstance *InstanceOf(RVEIcClInterfaceObject *object) { return object ? object->RVEInst() : nullptr; }

// The one hook for the events of the interface objects, whatever instance they belong to: the
// sender's session leads to the instance and its document ID to the paused run. Events with no
// branch here are answered with 0.
uint32_t __stdcall OnPanelEvent(RVEIcClInterfaceObject *from, const char *event, uint32_t a, uint32_t b, void *out)
{
    RVEsInstance *in = InstanceOf(from);
    RVEIcClDocumentObject *object = static_cast<RVEIcClDocumentObject *>(from->AsDocumentObject());
    PausedRun *paused = in && object ? PausedOf(in, object->DocumentID()) : nullptr;
    // Until ShowPause has stored a manager there are no panels to answer for, so events before the
    // first shown pause are ignored.
    if (!paused || !paused->manager)
        return 0;
    uint32_t document = object->DocumentID();
    if (strcmp(event, "EvSectionItemsEnumerate") == 0) {
        auto module = in->modules.find(std::make_pair(document, paused->object));
        char name[64];
        // Procedures are numbered from 1 and end at the first number without a name. An object
        // without a module lists nothing, and the two binding procedures are left out.
        for (uint16_t p = 1;
             module != in->modules.end() && RVIModuleProcName(in->runtime, module->second, p, name, sizeof name); p++)
            if (strcmp(name, "BINDEVENTS__") && strcmp(name, "BindEvents"))
                paused->manager->EnumerateSectionItem(0, name, nullptr);
    } else if (strcmp(event, "EvSectionQueryDefault") == 0) {
        uint16_t line;
        if (out)
            *static_cast<uint32_t *>(out) = RVIStringCreate(in->runtime, TopProcedure(*paused, &line).c_str(), 0xFFFF, 2);
    } else if (strcmp(event, "EvCurrentItemChanged") == 0 && from->AsStackList()) {
        // Other indexed lists raise this event too, which is why the branch asks for a stack list
        // first.
        RVEIcClIndexedItemList *stack = static_cast<RVEIcClIndexedItemList *>(from->AsIndexedItemList());
        RVEIcClScriptDebugger *script = ScriptDebuggerOf(paused->manager);
        // Item 0 is the top frame, which has its own top-of-stack mark, so the position mark is
        // removed. A deeper frame gets the mark on its line, and a negative index, with nothing
        // selected, changes nothing.
        int at = stack->CurrentItem();
        if (script && at == 0)
            script->ClearStackPositionLine();
        else if (script && at > 0)
            script->SetStackPositionLine((uint16_t)stack->ItemData(at));
    } else if (strcmp(event, "EvBreakpointSetAction") == 0) {
        // Two senders raise this event with different arguments. The list sends an item index and
        // an action; the script text sends the first and last line after it has changed their
        // states.
        if (from->AsBreakpointsList()) {
            // An action on a listed breakpoint acts on its line in the script.
            RVEIcClIndexedItemList *list = static_cast<RVEIcClIndexedItemList *>(from->AsIndexedItemList());
            RVEIcClBreakpointText *text = BreakpointsOf(paused->manager);
            if (text && (int)a >= 0 && (int)a < list->Size()) {
                // The line is copied out before the action, because the action on the text raises
                // this same event again, lands in the other branch and rebuilds the list.
                uint16_t line = (uint16_t)list->ItemData((int)a);
                text->EvBreakpointSetAction(line, line, b);
            }
        } else {
            FillBreakpoints(in, document, *paused);
        }
    } else if (strcmp(event, "EvBreakpointSetAll") == 0) {
        RVEIcClBreakpointText *text = BreakpointsOf(paused->manager);
        const std::string *source = SourceOf(in, document, *paused);
        size_t count = source ? Lines(*source).size() : 0;
        for (size_t i = 0; text && i < count; i++)
            if (StateOf(text, (uint16_t)i))
                text->EvBreakpointSetAction((uint16_t)i, (uint16_t)i, a);
    } else if (strcmp(event, "EvVariableValueTextSet") == 0 && out) {
        // For this event out carries the edited item in, with its new value already stored. The
        // name is cut at the tab and the shown text rebuilt: "x<tab>5" with value "7" becomes
        // "x<tab>7". The run's own answer goes back to the outline.
        RVEIcClOutline::ModelItem *item = static_cast<RVEIcClOutline::ModelItem *>(out);
        std::string name(item->text, strcspn(item->text, "\t"));
        snprintf(item->text, sizeof item->text, "%s", VariableText(name.c_str(), item->value).c_str());
        return RVIRunSetVariable(paused->run, name.c_str(), item->value);
    }
    return 0;
}

} // namespace

void ListenToPanels(bool on) { RVEIcSetEngineHook(on ? OnPanelEvent : nullptr); }

// The instance must not be null and the document's run must already be in the paused map. Without
// a manager nothing is shown, but the run stays paused and can still be resumed.
void ShowPause(RVEsInstance *in, uint32_t document)
{
    PausedRun *paused = PausedOf(in, document);
    RVEIcClInterfaceManager *interfaceManager = in->session ? in->session->manager : nullptr;
    if (!paused || !interfaceManager)
        return;
    paused->manager = interfaceManager->CreateDocumentManager(document, 0, 2);
    RVEIcClDocumentManager *manager = paused->manager;
    if (!manager)
        return;
    manager->Enable();
    manager->SetCurrentObject(paused->object);
    uint16_t line = 0;
    std::string procedure = TopProcedure(*paused, &line);
    manager->SetCurrentSection(procedure.c_str());
    RVEIcClScriptDebugger *script = ScriptDebuggerOf(manager);
    RVEIcClBreakpointText *breakpoints = BreakpointsOf(manager);
    const std::string *source = SourceOf(in, document, *paused);
    if (script && breakpoints && source) {
        // Marks of the last pause are cleared before the text is replaced, as the new text may be
        // another object's script.
        script->ClearTopOfStackLine();
        script->ClearStackPositionLine();
        script->SetText(source->c_str());
        size_t count = Lines(*source).size();
        // The states live in the breakpoint text's own map and not in the script text, so the
        // marks are put back from there after SetText.
        for (size_t i = 0; i < count; i++)
            if (uint32_t state = StateOf(breakpoints, (uint16_t)i))
                breakpoints->SetBreakpoint((uint16_t)i, state);
        if (line)
            script->SetTopOfStackLine((uint16_t)(line - 1));
    }
    // FillStack and FillVariables use the manager unchecked, so they must stay behind the null
    // test above. The debugger is shown once its panels are filled.
    FillStack(*paused);
    FillBreakpoints(in, document, *paused);
    FillVariables(*paused);
    manager->Show(2, 0);
}

// Only reads: state 4 counts, and a disabled breakpoint (2) is left out so the run passes over it.
// A run not shown yet has no manager and yields an empty list.
std::vector<uint16_t> SetBreakpoints(RVEsInstance *in, uint32_t document)
{
    std::vector<uint16_t> lines;
    PausedRun *paused = PausedOf(in, document);
    RVEIcClBreakpointText *text = paused ? BreakpointsOf(paused->manager) : nullptr;
    const std::string *source = paused ? SourceOf(in, document, *paused) : nullptr;
    size_t count = source ? Lines(*source).size() : 0;
    for (size_t i = 0; text && i < count; i++)
        if (StateOf(text, (uint16_t)i) == 4)
            lines.push_back((uint16_t)(i + 1));
    return lines;
}
