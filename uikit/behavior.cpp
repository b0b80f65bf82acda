// Behaviour chains: trigger matching and the run of a chain.
#include "behavior.h"

#include "unistr.h"

// Runs a control's chain of behaviours in order when a trigger is raised, until one answers
// something other than FCB_CONTINUE. The client owns the chain, and each behaviour owns its
// trigger and action.
FCTrigger::~FCTrigger() { delete[] text; }

void FCTrigger::SetText(const WCHAR* t) {
    delete[] text;
    text = nullptr;
    if (!t) return;
    long n = UNIstrlen(t);
    text = new WCHAR[n + 1];
    if (text) UNIstrcpy(text, t);
}

FCBehavior::~FCBehavior() {
    delete trigger;
    delete action;
}

int FCBehavior::ExecBehavior(tagFCTRIGGER type, int subId, const WCHAR* text) {
    if (!trigger || !trigger->IsTriggerValid(type) || (flags & RUNNING)) return FCB_CONTINUE;
    // An action can raise triggers on the same control; the mark keeps this behaviour from
    // entering itself again.
    flags |= RUNNING;
    int answer = FCB_CONTINUE;
    const WCHAR* want = trigger->GetText();
    // A trigger with a text ignores the sub-id.
    bool match = want ? (text && UNIstrcmp(want, text) == 0)
                      : (trigger->GetSubId() == -1 || trigger->GetSubId() == subId);
    if (match && action) answer = action->Perform();
    flags &= ~RUNNING;
    return answer;
}

// With a chain A, C and b heading B, D, calling this on A gives A, B, D, C.
void FCBehavior::SetNextBehavior(FCBehavior* b) {
    FCBehavior* rest = next;
    next = b;
    if (!b) return;
    FCBehavior* end = b;
    while (end->next) end = end->next;
    end->next = rest;
}

FCBehaviorClient::~FCBehaviorClient() {
    while (FCBehavior* b = first) {
        first = b->GetNextBehavior();
        delete b;
    }
}

void FCBehaviorClient::AddBehavior(FCBehavior* b) {
    if (!first) {
        first = b;
        return;
    }
    FCBehavior* end = first;
    while (end->GetNextBehavior()) end = end->GetNextBehavior();
    end->SetNextBehavior(b);
}

void FCBehaviorClient::ExecBehaviors(tagFCTRIGGER type, int subId, const WCHAR* text) {
    for (FCBehavior* b = first; b; b = b->GetNextBehavior())
        if (b->ExecBehavior(type, subId, text) != FCB_CONTINUE) return;
}
