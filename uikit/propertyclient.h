// Control clients of the panel's pages: they turn a control's notices into
// property requests to the host (callback 5 asks for a value, presentation and
// options; callback 6 hands over a changed value), through the current record.
#pragma once

#include "control.h"

// Control-client kinds of a page.
enum tagCONTROL_CLIENT {
    FCCC_PROPERTY = 1,
    FCCC_POPUP = 2,
    FCCC_DIALOG = 3,
    FCCC_COLOR = 4,
    FCCC_CAPTION = 5,
};

// Caption-bar controls.
enum { FCCAPTION_SYSMENU = 1, FCCAPTION_HELP = 2 };

class FCPropertyClient : public FCControlClient {
public:
    // Asks the host for the control's options (when it needs them), value and
    // presentation. A host answering Ignore leaves the control as it was.
    void RefreshRequest(FCControl* c) override;
    // Tells the host the control's value; marks the control when the host
    // answers BadValue. Preset-only controls and property id 0 tell nothing.
    void ValueChanged(FCControl* c) override;
};

// The caption bar's system-menu control and help button act in the panel;
// everything else goes to the host.
class FCCaptionClient : public FCPropertyClient {
public:
    void RefreshRequest(FCControl* c) override;
    void ValueChanged(FCControl* c) override;
};

// Object pages: a preset-only control's changes stay in the page.
class FCDialogClient : public FCPropertyClient {
public:
    void ValueChanged(FCControl* c) override;
};

// Asks the host for the options of `propertyId` for the control (a grid of
// check items asks for its own property, then each item for its item's).
void FCFetchOptions(FCControl* c, long propertyId);

// A new client of `kind` (any unknown kind: the silent base client); null when
// memory fails. The caller owns it.
FCControlClient* FCCreateControlClient(int kind);
