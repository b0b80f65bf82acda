// The client's action pane (actionpane.dll): the list of a design element's
// events (sections) with scripts, as the script IDE's document managers use it.
#pragma once

#include "clientfw.h"

#ifdef ACTIONPANE_BUILD
#define ACTIONPANE_CLASS __declspec(dllexport)
#else
#define ACTIONPANE_CLASS __declspec(dllimport)
#endif

class ACTIONPANE_CLASS CActionPaneSubprogram : public CSubprogram {
public:
    CActionPaneSubprogram();
    ~CActionPaneSubprogram() override;
    // Adds an event (flags bit 1: it has a script); a name listed already is not added twice.
    void AddScriptEvent(const char *name, uint32_t flags);
    void RemoveEvent(const char *name);
    // Non-zero when the event is listed.
    int EventExist(const char *name);
    // Selects the event; 0 when it is not listed.
    int SelectEvent(const char *name);
    CProgrammableObject *GetSelectedObject();

    // What the pane shows, for its owner: the events in order and the selected one ("" when none).
    uint32_t EventCount();
    const char *EventName(uint32_t index);
    const char *SelectedEvent();
    CProgrammableObject *selectedObject;

private:
    void *events_; // owned by the library
    int selected_;
};
