// The user interface's script classes (scriptui.dll), registered by the script
// IDE into each of its sessions.
#pragma once

#include "rviscript.h"

#ifdef SCRIPTUI_BUILD
#define SCRIPTUI_API extern "C" __declspec(dllexport)
#else
#define SCRIPTUI_API extern "C" __declspec(dllimport)
#endif

// Registers the class "UIWorkspace" (library "%RVUI", no events) in the session;
// the engine's result (0 = success).
SCRIPTUI_API uint16_t WINAPI RVXUIRegisterClasses(RVISession *session);
