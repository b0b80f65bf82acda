// The agent runner's script object (agentlib.dll): an agent's script as a
// programmable object that the script IDE can run under the debugger.
#pragma once

#include "clientfw.h"

#ifdef AGENTLIB_BUILD
#define AGENTLIB_CLASS __declspec(dllexport)
#else
#define AGENTLIB_CLASS __declspec(dllimport)
#endif

struct DESKVIEWDESC;

class AGENTLIB_CLASS CGenericScript : public CProgrammableObject {
public:
    CGenericScript(CSubprogram *subprogram, DESKVIEWDESC *deskView);
    ~CGenericScript() override;
    // Names the script after its subprogram's title ("Agent" without one); 0.
    uint16_t Init();

    CSubprogram *subprogram;
    DESKVIEWDESC *deskView;
};
