// Behaviours: a control's chain of {trigger, action} pairs, run whenever the
// control raises a trigger. The concrete actions (check, show, enable, set a
// value, execute a command, ...) derive from FCAction.
#pragma once

#include <windows.h>

// What happened to the control; the sub-id and text that come with each are
// the raiser's.
enum tagFCTRIGGER {
    FCT_VALUESET = 0,
    FCT_FOCUSLOST = 1,
    FCT_FOCUSGAINED = 2,
    FCT_PRESSED = 3,
    FCT_CHOSEN = 4,
    FCT_CHOOSING = 5,
    FCT_CHECKED = 6,
    FCT_UNCHECKED = 7,
    FCT_TRACKING = 8,
};

// The answer of an action that lets the next behaviour of the chain run.
enum { FCB_CONTINUE = 2 };

class FCTrigger {
public:
    explicit FCTrigger(tagFCTRIGGER type) : type(type) {}
    virtual ~FCTrigger();
    int IsTriggerValid(tagFCTRIGGER t) const { return t == type; }
    // Keeps a copy of text (null clears it).
    void SetText(const WCHAR* text);
    const WCHAR* GetText() const { return text; }
    void SetSubId(short id) { subId = id; }
    short GetSubId() const { return subId; }

private:
    tagFCTRIGGER type;
    short subId = -1;  // -1 matches any sub-id
    WCHAR* text = nullptr;
};

class FCAction {
public:
    explicit FCAction(unsigned long controlId) : controlId(controlId) {}
    virtual ~FCAction() {}
    // FCB_CONTINUE lets the chain go on; any other answer ends it.
    virtual int Perform() { return FCB_CONTINUE; }
    unsigned long ControlId() const { return controlId; }

protected:
    unsigned long controlId;
};

// One behaviour; owns its trigger and action.
class FCBehavior {
public:
    FCBehavior(FCTrigger* trigger, FCAction* action) : trigger(trigger), action(action) {}
    ~FCBehavior();
    // FCB_CONTINUE unless the trigger matches and the behaviour is not already
    // running; then the action's answer.
    int ExecBehavior(tagFCTRIGGER type, int subId, const WCHAR* text);
    FCBehavior* GetNextBehavior() const { return next; }
    // Puts b after this behaviour and the rest of the chain after b's own chain.
    void SetNextBehavior(FCBehavior* b);

private:
    enum { RUNNING = 0x1 };
    FCBehavior* next = nullptr;
    FCTrigger* trigger;
    FCAction* action;
    unsigned long flags = 0;
};

// The head of a control's chain; destroying it destroys the whole chain.
class FCBehaviorClient {
public:
    FCBehaviorClient() {}
    virtual ~FCBehaviorClient();
    FCBehaviorClient(const FCBehaviorClient&) = delete;
    FCBehaviorClient& operator=(const FCBehaviorClient&) = delete;
    void AddBehavior(FCBehavior* b);
    // Runs the chain in order while each behaviour answers FCB_CONTINUE.
    void ExecBehaviors(tagFCTRIGGER type, int subId, const WCHAR* text);
    FCBehavior* First() const { return first; }

private:
    FCBehavior* first = nullptr;
};
