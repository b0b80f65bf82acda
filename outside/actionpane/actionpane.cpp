// The action pane's event list.
#define ACTIONPANE_BUILD
#include "actionpane.h"

#include <string>
#include <vector>

namespace {
using Events = std::vector<std::pair<std::string, uint32_t>>;
// The class holds the list as an untyped pointer, so every access goes through this cast.
Events &EventsOf(void *p) { return *static_cast<Events *>(p); }
// Exact, case-sensitive match; a null name gives -1, which callers rely on instead of testing it
// themselves.
int Find(Events &events, const char *name)
{
    for (size_t i = 0; name && i < events.size(); i++)
        if (events[i].first == name)
            return (int)i;
    return -1;
}
} // namespace

CActionPaneSubprogram::CActionPaneSubprogram() : selectedObject(nullptr), events_(new Events), selected_(-1) {}
CActionPaneSubprogram::~CActionPaneSubprogram() { delete static_cast<Events *>(events_); }

// A name already listed keeps its first flags.
void CActionPaneSubprogram::AddScriptEvent(const char *name, uint32_t flags)
{
    if (name && Find(EventsOf(events_), name) < 0)
        EventsOf(events_).push_back({name, flags});
}

// Keeps the selection on the same event. With index 2 selected, removing index 0 makes it 1;
// removing index 2 itself clears it to -1.
void CActionPaneSubprogram::RemoveEvent(const char *name)
{
    int at = Find(EventsOf(events_), name);
    if (at < 0)
        return;
    EventsOf(events_).erase(EventsOf(events_).begin() + at);
    if (selected_ == at)
        selected_ = -1;
    else if (selected_ > at)
        selected_--;
}

int CActionPaneSubprogram::EventExist(const char *name) { return Find(EventsOf(events_), name) >= 0; }

// An unknown name answers 0 and leaves the earlier selection standing.
int CActionPaneSubprogram::SelectEvent(const char *name)
{
    int at = Find(EventsOf(events_), name);
    if (at >= 0)
        selected_ = at;
    return at >= 0;
}

CProgrammableObject *CActionPaneSubprogram::GetSelectedObject() { return selectedObject; }
uint32_t CActionPaneSubprogram::EventCount() { return (uint32_t)EventsOf(events_).size(); }
// The pointer belongs to the list, so copy the text before adding or removing events.
const char *CActionPaneSubprogram::EventName(uint32_t index)
{
    return index < EventsOf(events_).size() ? EventsOf(events_)[index].first.c_str() : "";
}
const char *CActionPaneSubprogram::SelectedEvent() { return selected_ >= 0 ? EventName((uint32_t)selected_) : ""; }
