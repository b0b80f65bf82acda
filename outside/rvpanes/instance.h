// The IDE engine's instance, shared by its files: the objects it loaded per
// document, their sources, and the paused run of each document with the
// document manager that shows it.
#pragma once

#include "rvpanes.h"
#include "rvrun.h"

#include <map>
#include <string>
#include <vector>

class RVEIcClDocumentManager;

// A document's paused run: the object whose script it is and the manager whose
// panels showed the last pause (null until the first).
struct PausedRun {
    RVIRunState *run = nullptr;
    void *object = nullptr;
    RVEIcClDocumentManager *manager = nullptr;
};

struct RVEsInstance {
    RVsApiInstance *runtime;
    RVEsIntMgrSess *session;
    RVECallback callback;
    void *refcon = nullptr;
    std::string product;
    std::vector<uint32_t> resumes;
    size_t nextResume = 0;
    std::map<std::pair<uint32_t, void *>, uint32_t> modules;    // (document, object) -> run-time module
    std::map<std::pair<uint32_t, void *>, std::string> sources; // (document, object) -> its script text
    std::map<uint32_t, PausedRun> paused;                       // document -> paused run
    std::map<uint32_t, uint32_t> unloads;                       // document -> RVEObjectUnloadAll calls
};

// Fills the document's debugger panels for its paused run: script lines with
// their breakpoint marks and the top of the stack, the call stack, the
// breakpoints and the variables; then shows the debugger.
void ShowPause(RVEsInstance *in, uint32_t document);
// The lines (1-based) whose breakpoint is set in the panels of the last pause.
std::vector<uint16_t> SetBreakpoints(RVEsInstance *in, uint32_t document);
// Passes the interface objects' events to this engine (installed while an instance is open).
void ListenToPanels(bool on);
