// An agent's script as a programmable object.
#define AGENTLIB_BUILD
#include "agentlib.h"

#include <cstdio>

CGenericScript::CGenericScript(CSubprogram *owner, DESKVIEWDESC *view)
    : CProgrammableObject("Agent", 1), subprogram(owner), deskView(view)
{
}

CGenericScript::~CGenericScript() {}

// Takes the window title as the name, cut to fit. Without a subprogram, or with a failed or empty
// title, the name stays as it was.
uint16_t CGenericScript::Init()
{
    char title[64] = "";
    if (subprogram && subprogram->GetWindowTitle(title, sizeof title) == 0 && title[0])
        snprintf(name, sizeof name, "%s", title);
    return 0;
}
