// Behaviour actions and the making of behaviours from description records.
#include "actions.h"

#include <cstring>
#include <new>

#include "buttons.h"
#include "facet.h"
#include "pageview.h"
#include "panelwindows.h"
#include "popbutton.h"
#include "popupview.h"
#include "settingsview.h"
#include "panelprotocol.h"
#include "win/platform.h"
#include "win/window.h"

namespace {
// Turns description records into behaviours and carries out their actions when a trigger fires.
// FCMakeBehavior pairs a trigger with an action made from the record's code, and Perform later
// does the work. An action keeps a control's id, not a pointer, and looks the control up afresh
// through FCActionControl at each run, so a control that has gone is simply skipped. The lookups
// start from the current application that fc reports, so the result depends on which one is
// current at that moment. Commands and property steps pass the host a record and read its answer
// back from the same record.
enum { WHOLE_PAGE = 0xFFFF, OBJECT_OWN_PANEL = 0x1 };
enum { CALLBACK_CLOSING = 1, CALLBACK_EXECUTE = 9, CALLBACK_RESUME = 10 };

// The object page the actions work on: the current object's, when it has a
// panel of its own.
PageView* ObjectPage() {
    AppFacet* app = fc->CurrentApp();
    KELDObject* o = app ? app->currentObject : nullptr;
    // The object needs both the flag and a page. Without either, the callers go on to the pop-up
    // or the panel.
    if (o && (o->state & OBJECT_OWN_PANEL) && o->page) return static_cast<PageView*>(o->page);
    return nullptr;
}

// Null without a current application or before it has a frame, so callers test the result.
SettingsView* PanelSettings() {
    AppFacet* app = fc->CurrentApp();
    return (app && app->frame) ? app->frame->Settings() : nullptr;
}

// The page of the open pop-up, when one is open.
PageView* PopupPage() {
    FCPopButton* b = FCPopButton::thePoppedButton;
    FCPopupView* v = b ? b->GetPopup() : nullptr;
    return v ? static_cast<PageView*>(v->ContentView()) : nullptr;
}

// The page that a whole-page action works on: the object page, the open
// pop-up's page, else the floating panel's shown page.
PageView* ActionPage() {
    if (PageView* p = ObjectPage()) return p;
    if (PageView* p = PopupPage()) return p;
    SettingsView* s = PanelSettings();
    return s ? s->ShownPage() : nullptr;
}

// A control that is not yet realized is only invalidated; Update is kept for a realized one, which
// then shows its new state at once.
void Redraw(FCControl* c) {
    c->Invalidate(nullptr);
    if (c->IsRealized()) c->Update();
}
}  // namespace

// An object page ends the search even when it lacks the id: the answer is then null, and the panel
// is not tried. Otherwise a control of the settings view itself wins over one with the same id on
// the selected page. The open pop-up is not searched here, unlike in ActionPage.
FCControl* FCActionControl(unsigned long id) {
    if (PageView* page = ObjectPage()) return page->GetControl(id);
    SettingsView* s = PanelSettings();
    if (!s) return nullptr;
    if (FCControl* c = s->GetControl(id)) return c;
    PageView* pane = s->GetSelPage();
    return pane ? pane->GetControl(id) : nullptr;
}

int FCAExit::Perform() {
    // An open pop-up closes now; the click that opened it must not reopen it.
    FCPopButton::wasPoppedButton = FCPopButton::thePoppedButton;
    if (FCPopButton* b = FCPopButton::thePoppedButton) b->Unpop(1);
    // Only the window is wanted from the holder. An object page comes first, and with neither page
    // nor panel no closing is announced.
    FCView* holder = ObjectPage();
    if (!holder) holder = PanelSettings();
    FCWindow* w = holder ? holder->Window() : nullptr;
    // The host hears of the closing after the current message.
    if (w) PS_DeferAppMsg(w->WindowHandle(), CALLBACK_CLOSING, (LPARAM)controlId);
    return FCB_CONTINUE;
}

int FCAResume::Perform() {
    // The id itself travels in the pointer argument; it is a number and must not be dereferenced.
    FCSendToApp(CALLBACK_RESUME, reinterpret_cast<void*>(controlId));
    return FCB_CONTINUE;
}

int FCAGoto::Perform() {
    if (FCControl* c = GetControl()) c->MakeFirstResponder();
    return FCB_CONTINUE;
}

int FCAUpdate::Perform() {
    // Only the low word is tested, so 0x1FFFF means the whole page as well as 0xFFFF does. A whole
    // page has no single value to report.
    if ((controlId & 0xFFFF) == WHOLE_PAGE) return FCB_CONTINUE;
    FCControl* c = GetControl();
    if (!c || !c->GetClient()) return FCB_CONTINUE;
    // The value goes to the host now; the control keeps reporting as before.
    int preset = c->PresetOnly();
    c->SetPresetOnly(0);
    c->GetClient()->ValueChanged(c);
    c->SetPresetOnly(preset);
    return FCB_CONTINUE;
}

// The whole-page form goes through ActionPage and so can reach the open pop-up; the single-control
// form uses FCActionControl.
int FCARefresh::Perform() {
    if ((controlId & 0xFFFF) == WHOLE_PAGE) {
        if (PageView* page = ActionPage()) page->SelChanged();
    } else if (FCControl* c = GetControl()) {
        c->Refresh();
    }
    return FCB_CONTINUE;
}

// Sets and redraws only on a real change. Any nonzero value counts as checked: with flag 1 a
// control at 2 stays at 2, while with flag 0 it goes to 0.
int FCACheck::Perform() {
    FCControl* c = GetControl();
    if (!c) return FCB_CONTINUE;
    if (flag && c->GetValue() == 0) {
        c->SetValue(1, 0);
        Redraw(c);
    } else if (!flag && c->GetValue() != 0) {
        c->SetValue(0, 0);
        Redraw(c);
    }
    return FCB_CONTINUE;
}

// Visibility and enabling move together, so showing a control also enables it, even if an earlier
// action had disabled it.
int FCAVisible::Perform() {
    if (FCControl* c = GetControl()) {
        c->SetVisible(flag != 0);
        c->SetEnabled(flag != 0);
    }
    return FCB_CONTINUE;
}

int FCAEnable::Perform() {
    if (FCControl* c = GetControl()) {
        // Read before SetEnabled overwrites it; the comparison below saves a redraw when nothing
        // changed.
        bool was = c->IsEnabled() != 0;
        c->SetEnabled(flag != 0);
        if (was != (flag != 0)) Redraw(c);
    }
    return FCB_CONTINUE;
}

int FCASetPropertyId::Perform() {
    if (FCControl* c = GetControl()) c->SetPropertyId(propertyId);
    return FCB_CONTINUE;
}

// For a text, v carries the address of a string, which is copied so that the action does not
// depend on the record's lifetime. The copy takes n + 1 units, so GetIntBuf must leave room for
// the terminator beyond the count it is given. If no buffer is had, text stays null.
FCASetValue::FCASetValue(unsigned long id, long v, BYTE t) : FCActionOf(id), value(v), type(t) {
    if (type == FCVT_STRING && v) {
        const WCHAR* s = reinterpret_cast<const WCHAR*>(v);
        GLOBSTRMGR* sm = fc->StrMgr();
        long n = sm->IntCharCount(s);
        text = sm->GetIntBuf(n, SM_OWN);
        if (text) memcpy(text, s, (n + 1) * sizeof(WCHAR));
    }
}

FCASetValue::~FCASetValue() {
    if (text) fc->StrMgr()->ReleaseIntBuf(text);
}

int FCASetValue::Perform() {
    FCControl* c = GetControl();
    if (!c) return FCB_CONTINUE;
    switch (type) {
    case FCVT_NONE:
    case FCVT_LONG:
        c->SetValue(value, 0);
        break;
    case FCVT_STRING:
        c->SetStringValue(text, 0);
        break;
    case FCVT_DOUBLE: {
        // In this type the value is the id of a source control, not a number. It is read when the
        // action runs, so the target gets the source's value of that moment. Differing value types
        // leave the target alone: a text is not turned into a number.
        FCControl* from = GetControl((unsigned long)value);
        if (!from || from->GetValueType() != c->GetValueType()) break;
        if (from->GetValueType() == FCVT_STRING) c->SetStringValue(from->GetStringValue(), 0);
        else if (from->GetValueType() == FCVT_LONG) c->SetValue(from->GetValue(), 0);
        else if (from->GetValueType() == FCVT_DOUBLE) c->SetDoubleValue(from->GetDoubleValue(), 0);
        break;
    }
    default:
        break;
    }
    return FCB_CONTINUE;
}

// The four arrays run in parallel, one slot per parameter, and are reused by every run of the
// command.
FCAExecute::FCAExecute(unsigned long id, unsigned long cmd, int n, const tagEXECPARAMS* p, FCASetTarget* t)
    : FCActionOf(id), command(cmd), count(n), target(t) {
    if (n <= 0) return;
    params = new (std::nothrow) tagEXECPARAMS[n];
    requests = new (std::nothrow) PropertyData[n];
    doubles = new (std::nothrow) double[n];
    texts = new (std::nothrow) void*[n];
    if (!params || !requests || !doubles || !texts) {
        // With a count of 0 the loops over the slots do nothing, and the command is still sent,
        // without parameters. The destructor frees whichever arrays were obtained.
        count = 0;
        return;
    }
    memcpy(params, p, n * sizeof *params);
    // Null marks a slot that holds no string; FreeParams releases every other one.
    for (int i = 0; i < n; i++) texts[i] = nullptr;
}

FCAExecute::~FCAExecute() {
    FreeParams();
    delete[] params;
    delete[] requests;
    delete[] doubles;
    delete[] texts;
    delete target;
}

// Fills one request per parameter with the values of this moment. With parameters {5, kind 1} and
// {12, kind 0}, and control 12 holding the number 7, the requests carry 5 and 7. A control that is
// not found leaves its request at 0.
void FCAExecute::SetParams() {
    AppFacet* app = fc->CurrentApp();
    for (int i = 0; i < count; i++) {
        PropertyData& r = requests[i];
        // The previous run's strings are gone: nothing of it may reach the host.
        r.value = 0;
        r.textSize = 0;
        if (params[i].kind == 1) {
            r.value = params[i].value;
            continue;
        }
        FCControl* c = GetControl((unsigned long)params[i].value);
        if (!c) continue;
        if (c->GetValueType() == FCVT_STRING) {
            WCHAR* s = c->GetStringValue();
            if (!s || !app) continue;
            // The converted string is remembered in texts because it has to outlive this method:
            // the host reads it during the callback, and FreeParams releases it afterwards.
            texts[i] = app->strings.GetCliFromInt(s, SM_OWN);
            r.value = reinterpret_cast<long>(texts[i]);
            // The host's byte count, without terminator, whatever its character set.
            r.textSize = texts[i] ? app->strings.CliByteCount(texts[i]) : 0;
        } else if (c->GetValueType() == FCVT_DOUBLE) {
            doubles[i] = c->GetDoubleValue();
            // The request carries an address, so each double needs a slot of its own that lasts
            // through the callback; a local variable would be gone by then.
            r.value = reinterpret_cast<long>(&doubles[i]);
            r.textSize = sizeof(double);
        } else {
            r.value = c->GetValue();
        }
    }
}

// Slots are cleared as they are released, so the destructor's call after a finished run releases
// nothing twice. The test of texts covers a command made without parameters.
void FCAExecute::FreeParams() {
    AppFacet* app = fc->CurrentApp();
    for (int i = 0; i < count && texts; i++) {
        if (texts[i] && app) app->strings.ReleaseCliBuf(texts[i]);
        texts[i] = nullptr;
    }
}

// Parameter strings live only between SetParams and FreeParams, so the host must copy what it
// wants to keep. The status is preset to FCB_CONTINUE, so a host that leaves it untouched lets the
// chain go on.
void FCAExecute::Run(_KELDExecCommandData* record, long currentTarget) {
    SetParams();
    record->command = command;
    record->count = (BYTE)count;
    record->params = requests;
    record->target = currentTarget;
    record->status = FCB_CONTINUE;
    record->controlId = 0;
    FCSendToApp(CALLBACK_EXECUTE, record);
    FreeParams();
}

int FCAExecute::Perform() {
    _KELDExecCommandData record = {};
    Run(&record, 0);
    // With status 1 and control id 12, for example, control 12 gets the focus, and the returned 1
    // makes ExecBehaviors stop the chain.
    if (record.status != FCB_CONTINUE)
        if (FCControl* c = GetControl((unsigned long)record.controlId)) c->MakeFirstResponder();
    return (int)record.status;
}

FCASetTarget::FCASetTarget(unsigned long id, int n, tagTARGETINFO* s) : FCActionOf(id), count(n), steps(s) {}

FCASetTarget::~FCASetTarget() {
    // Steps without a nested command hold null here, which delete accepts.
    for (int i = 0; i < count; i++) delete steps[i].exec;
    delete[] steps;
}

// Works from the last step to the first, each result being the current target of the next step.
// For steps {property 5} and {-1}, the target becomes -1, then the host is asked for property 5 of
// target -1, and its answer is returned. Without steps the result is 0.
long FCASetTarget::GetTarget() {
    long target = 0;
    for (int i = count - 1; i >= 0; i--) {
        tagTARGETINFO& s = steps[i];
        if (s.kind == -1 || s.kind == -2 || s.kind == -3) {
            target = s.kind;
        } else if (s.kind == 1) {
            FC_ASSERT(s.exec != nullptr, "pExec != NULL");
            _KELDExecCommandData record = {};
            s.exec->Run(&record, target);
            target = record.target;
        } else if (s.kind == 2) {
            // The single request is followed by an entry with property id 0. The target field
            // serves both ways: it holds the current target going out and the new one coming back.
            PropertyData request[2];
            request[0].propertyId = s.propertyId;
            request[0].status = PD_OK;
            request[0].target = reinterpret_cast<void*>(target);
            request[1].propertyId = 0;
            FCSendToApp(FCA_GETPROPERTY, request);
            target = reinterpret_cast<long>(request[0].target);
        }
    }
    return target;
}

int FCASetTarget::Perform() {
    // The steps are evaluated only once the control is found, so a missing control causes no
    // messages to the host.
    if (FCControl* c = GetControl()) c->SetPropertyTarget(GetTarget());
    return FCB_CONTINUE;
}

// ---------------------------------------------------------------- from descriptions

namespace {
struct EventMap {
    int event;
    tagFCTRIGGER type;
    bool argument;  // the record's sub-id or text applies
};
// An event without a row here, such as 68, yields no behaviour at all.
const EventMap events[] = {
    {60, FCT_PRESSED, false}, {61, FCT_CHECKED, true},  {62, FCT_UNCHECKED, true}, {63, FCT_FOCUSGAINED, false},
    {64, FCT_VALUESET, true}, {65, FCT_FOCUSLOST, false}, {66, FCT_CHOSEN, true},  {67, FCT_CHOOSING, true},
    {70, FCT_TRACKING, false},
};

// Steps of a description's target block. Nested commands are not kept by the
// reader; their steps are left out.
FCASetTarget* MakeTarget(unsigned long id, const PCTargetBlock& b) {
    // At least one element is requested even for an empty block. Steps left out below only make n
    // smaller than the room reserved.
    tagTARGETINFO* steps = new (std::nothrow) tagTARGETINFO[b.stepCount ? b.stepCount : 1];
    if (!steps) return nullptr;
    int n = 0;
    for (int i = 0; i < b.stepCount; i++) {
        const PCTargetStep& s = b.steps[i];
        if (s.code == -3 || s.code == -2 || s.code == -1) {
            // Codes -3, -2, -1 give the target values -1, -2, -3.
            steps[n++] = {-4 - s.code, 0, nullptr};
        } else if (s.code == 78) {
            steps[n++] = {2, s.propertyId, nullptr};
        }
    }
    FCASetTarget* t = new (std::nothrow) FCASetTarget(id, n, steps);
    // The steps pass to the target object only if it was made; otherwise they are still owned
    // here.
    if (!t) delete[] steps;
    return t;
}

// Codes 70, 71, 81 and 82 act under the owner's id, the others under the control id in the record.
// Null stands both for an unknown code and for a failed allocation.
FCAction* MakeAction(const PCActionRecord& a, unsigned long ownerId) {
    switch (a.code) {
    case 70: {
        const PCExecuteRecord& e = a.execute;
        tagEXECPARAMS* p = new (std::nothrow) tagEXECPARAMS[e.paramCount ? e.paramCount : 1];
        if (!p) return nullptr;
        for (int i = 0; i < e.paramCount; i++) p[i] = {e.values[i], e.kinds[i]};
        // The record's target is kept with the action, not used when it runs.
        FCASetTarget* t = e.hasTarget ? MakeTarget(ownerId, e.target) : nullptr;
        FCAction* x = new (std::nothrow) FCAExecute(ownerId, (unsigned long)e.command, e.paramCount, p, t);
        // The command has copied the parameters, so they go in either case. The target belongs to
        // the command once that exists and is freed here only if it does not.
        delete[] p;
        if (!x) delete t;
        return x;
    }
    case 71: return new (std::nothrow) FCAExit(ownerId);
    case 72: return new (std::nothrow) FCAGoto((unsigned long)a.controlId);
    case 73: return new (std::nothrow) FCACheck((unsigned long)a.controlId, a.flag);
    case 74: return new (std::nothrow) FCAEnable((unsigned long)a.controlId, a.flag);
    case 75: return new (std::nothrow) FCAVisible((unsigned long)a.controlId, a.flag);
    case 77: return new (std::nothrow) FCAUpdate((unsigned long)a.controlId);
    case 78: return new (std::nothrow) FCARefresh((unsigned long)a.controlId);
    case 81: return new (std::nothrow) FCAResume(ownerId);
    case 82: return MakeTarget((unsigned long)ownerId, a.target);
    case 83:
        return new (std::nothrow) FCASetValue((unsigned long)a.controlId,
                                              a.valueType == FCVT_STRING ? reinterpret_cast<long>(a.text) : a.value,
                                              a.valueType);
    case 84: return new (std::nothrow) FCASetPropertyId((unsigned long)a.controlId, a.value);
    default: return nullptr;
    }
}
}  // namespace

// Trigger and action belong to the behaviour once it is made; until then each failure frees what
// was built so far.
FCBehavior* FCMakeBehavior(const PCBehaviorRecord& r, const PCActionRecord& a, unsigned long ownerId) {
    const EventMap* m = nullptr;
    for (const EventMap& e : events)
        if (e.event == r.event) m = &e;
    if (!m) return nullptr;
    FCAction* action = MakeAction(a, ownerId);
    if (!action) return nullptr;
    FCTrigger* trigger = new (std::nothrow) FCTrigger(m->type);
    if (!trigger) {
        delete action;
        return nullptr;
    }
    // A text takes precedence over the sub-id. For events without an argument the record's sub-id
    // is ignored and the trigger keeps -1, which matches any.
    if (m->argument) {
        if (r.text) trigger->SetText(r.text);
        else trigger->SetSubId(r.subId);
    }
    FCBehavior* b = new (std::nothrow) FCBehavior(trigger, action);
    if (!b) {
        delete trigger;
        delete action;
    }
    return b;
}
