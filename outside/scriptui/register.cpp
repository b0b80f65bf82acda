// Registration of the user interface's script classes.
#define SCRIPTUI_BUILD
#include "scriptui.h"

#include <cstring>

// Registers one class, UIWorkspace, with the given session. It fills a zeroed descriptor, pairs it
// with two class ids and returns the session's own status; a null session is refused before
// anything else.
SCRIPTUI_API uint16_t WINAPI RVXUIRegisterClasses(RVISession *session)
{
    if (!session)
        return RVIERR_BAD_API_ARG;
    static const GUID none = {0, 0, 0, {0}};
    static const GUID workspace = RV_CLASS_GUID(0x18, 1);
    static const GUID *const ids[] = {&none, &workspace};
    tag_RVIClassRegDesc desc;
    memset(&desc, 0, sizeof desc);
    desc.version = 2;
    desc.className = "UIWorkspace";
    desc.classNo = 1;
    desc.hundred = 100;
    return session->RegisterOneClass(RVREGNAME_WITH_ORDINAL, "%RVUI", "UIWORKSPACECONTROL", 1001, &desc, ids);
}
