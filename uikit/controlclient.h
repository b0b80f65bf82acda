// FCControlClient: what a control tells about its value. The panel's clients
// (property, caption, pop-up, dialog and colour clients) derive from it; in the
// base every notice does nothing.
#pragma once

class FCControl;

class FCControlClient {
public:
    virtual ~FCControlClient() {}
    // Asks the client to fill in the control's value.
    virtual void RefreshRequest(FCControl*) {}
    virtual void ValueChanged(FCControl*) {}
    virtual void ValueChanging(FCControl*) {}
    virtual void DoubleClicked(FCControl*) {}
};
