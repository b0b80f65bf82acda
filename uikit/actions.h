// The actions of behaviours: what a page does by itself when one of its controls
// raises a trigger (check, show, enable, refresh or set another control, move the
// focus, send a command to the host, end the panel).
#pragma once

#include "behavior.h"
#include "control.h"
#include "pcode.h"
#include "propertydata.h"

// Callback message 9's record.
#pragma pack(push, 1)
struct _KELDExecCommandData {
    unsigned long command;
    BYTE count;
    PropertyData* params;
    long target;     // the current target of a target step, else 0; the host may replace it
    long status;     // 2 on entry; the host's answer
    long controlId;  // with a status other than 2: the control to focus
};
#pragma pack(pop)
static_assert(sizeof(_KELDExecCommandData) == 21, "execute record layout");

#pragma pack(push, 1)
struct tagEXECPARAMS {
    long value;
    BYTE kind;  // 1: literal number, else a control id
};
#pragma pack(pop)

// The control `id` of the page the actions work on: the current object's page
// when that object has a panel of its own; null when none is found.
FCControl* FCActionControl(unsigned long id);

class FCActionOf : public FCAction {
public:
    explicit FCActionOf(unsigned long id) : FCAction(id) {}
    FCControl* GetControl(unsigned long id) const { return FCActionControl(id); }
    FCControl* GetControl() const { return FCActionControl(controlId); }
};

class FCAExit : public FCActionOf {
public:
    using FCActionOf::FCActionOf;
    int Perform() override;
};
class FCAResume : public FCActionOf {
public:
    using FCActionOf::FCActionOf;
    int Perform() override;
};
class FCAGoto : public FCActionOf {
public:
    using FCActionOf::FCActionOf;
    int Perform() override;
};
class FCAUpdate : public FCActionOf {
public:
    using FCActionOf::FCActionOf;
    int Perform() override;
};
class FCARefresh : public FCActionOf {
public:
    using FCActionOf::FCActionOf;
    int Perform() override;
};

// Check, Visible and Enable carry a flag.
class FCAFlagged : public FCActionOf {
public:
    FCAFlagged(unsigned long id, int flag) : FCActionOf(id), flag(flag) {}

protected:
    int flag;
};
class FCACheck : public FCAFlagged {
public:
    using FCAFlagged::FCAFlagged;
    int Perform() override;
};
class FCAVisible : public FCAFlagged {
public:
    using FCAFlagged::FCAFlagged;
    int Perform() override;
};
class FCAEnable : public FCAFlagged {
public:
    using FCAFlagged::FCAFlagged;
    int Perform() override;
};

class FCASetPropertyId : public FCActionOf {
public:
    FCASetPropertyId(unsigned long id, long propertyId) : FCActionOf(id), propertyId(propertyId) {}
    int Perform() override;

private:
    long propertyId;
};

// Value types 0 and 1 a number, 2 a text (copied), 3 the id of a control to copy from.
class FCASetValue : public FCActionOf {
public:
    FCASetValue(unsigned long id, long value, BYTE type);
    ~FCASetValue() override;
    int Perform() override;

private:
    long value;
    WCHAR* text = nullptr;
    BYTE type;
};

class FCASetTarget;

// Sends a command to the host (callback 9) with its parameters as property requests.
class FCAExecute : public FCActionOf {
public:
    // Copies the parameters; takes over `target` (may be null).
    FCAExecute(unsigned long id, unsigned long command, int count, const tagEXECPARAMS* params, FCASetTarget* target);
    ~FCAExecute() override;
    // The host's status: 2 lets the chain go on.
    int Perform() override;
    // Runs the command with `target` as current target; the record keeps the answer.
    void Run(_KELDExecCommandData* record, long target);

private:
    void SetParams();
    void FreeParams();
    unsigned long command;
    int count;
    tagEXECPARAMS* params = nullptr;
    PropertyData* requests = nullptr;
    double* doubles = nullptr;
    void** texts = nullptr;
    FCASetTarget* target;
};

struct tagTARGETINFO {
    long kind;  // -1, -2, -3: that value; 1 a nested command; 2 a property of the target
    long propertyId;
    FCAExecute* exec;
};

class FCASetTarget : public FCActionOf {
public:
    // Takes over the steps and their commands.
    FCASetTarget(unsigned long id, int count, tagTARGETINFO* steps);
    ~FCASetTarget() override;
    int Perform() override;
    long GetTarget();

private:
    int count;
    tagTARGETINFO* steps;
};

// The behaviour of a description's event and action for a control: null when the
// event makes no trigger or the action code no action.
FCBehavior* FCMakeBehavior(const PCBehaviorRecord& trigger, const PCActionRecord& action, unsigned long ownerId);
