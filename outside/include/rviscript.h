// corelib's script sessions: the C++ classes through which the client's script
// components drive the run-time engine (rvrun.h). Exported from corelib.dll as
// classes; the system's libraries derive from them (same compiler on both sides).
//
// A session owns one run-time engine instance whose caller data is the session;
// the engine's callbacks arrive at ProcessCallback (user-interface requests) and
// ProcessErrorMsg (script errors). Module sets group modules by a 32-bit id.
#pragma once

#include "corelib.h"
#include "rvrun.h"

#ifdef CORELIB_BUILD
#define CORE_CLASS __declspec(dllexport)
#else
#define CORE_CLASS __declspec(dllimport)
#endif

// Doubly linked queue head or link; an empty head points at itself.
struct LOCAL_queue {
    LOCAL_queue *next;
    LOCAL_queue *prev;
};

inline void QueueInit(LOCAL_queue *head) { head->next = head->prev = head; }
inline bool QueueEmpty(const LOCAL_queue *head) { return head->next == head; }
inline void QueueAppend(LOCAL_queue *head, LOCAL_queue *link)
{
    link->prev = head->prev;
    link->next = head;
    head->prev->next = link;
    head->prev = link;
}
inline void QueueUnlink(LOCAL_queue *link)
{
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->next = link->prev = link;
}

class RVISession;
class RVIThread;

// A script module of a session: one engine module.
class CORE_CLASS RVIModule {
public:
    RVIModule(RVISession *session, uint32_t setId, uint32_t handle);
    // Loads object code (listed: the module already held code before).
    CoreStatus LoadObject(const uint8_t *code, uint32_t length, int listed);
    CoreStatus CompileScript(const char *text, uint32_t length, uint16_t flags);

    RVISession *session;
    uint32_t setId;
    uint32_t handle; // the engine's module handle
    RVIModule *nextInSession;
};

class CORE_CLASS RVISession {
public:
    RVISession();
    virtual ~RVISession();
    // Engine callbacks: user-interface requests go to SubProcessCallback; script
    // errors to ProcessErrorMsg.
    virtual uint32_t ProcessCallback(uint16_t code, void *data, void *context);
    virtual uint32_t ProcessErrorMsg(uint32_t module, uint16_t a, uint16_t b, uint16_t line, const char *text,
                                     void *extra);
    // The base answers 0 (nothing done) to every code.
    virtual uint32_t SubProcessCallback(uint16_t code, void *data, void *context);
    // A new execution context, appended to the session's list.
    virtual CoreStatus CreateThread(RVIThread **thread);

    // Opens the engine instance; fails when it is open already.
    CoreStatus SessionInit(const char *name, const char *secondName);
    CoreStatus RegisterClassLibrary(const char *name, uint16_t id);
    uint16_t RegisterOneClass(uint16_t nameType, const char *library, const char *control, uint16_t ordinal,
                              const tag_RVIClassRegDesc *desc, const GUID *const *classIds);
    CoreStatus CreateModuleSet(uint32_t id);
    CoreStatus DestroyModuleSet(uint32_t id);
    CoreStatus CreateModule(uint32_t setId, RVIModule **module, const char *name);
    void DestroyModule(RVIModule *module);
    void DestroyThread(RVIThread *thread);
    // Whether a module set is open (for callers' checks).
    bool HasModuleSet(uint32_t id) const;

    RVsApiInstance *instance; // the run-time engine instance, null before SessionInit
    RVIThread *threads;       // execution contexts, linked by RVIThread::nextInSession
    RVIThread *current;       // the context made current last
    RVIModule *modules;
    uint32_t setIds[32];      // open module sets, 0 = free slot
    char name[32];
};

// An execution context of a session (not an operating-system thread).
class CORE_CLASS RVIThread {
public:
    explicit RVIThread(RVISession *session);
    virtual ~RVIThread();
    // Runs the selected procedure of the selected module.
    virtual uint16_t Run(uint16_t flags);
    // Runs the handler that the object's module bound for the event.
    virtual uint16_t RaiseEvent(uint32_t object, uint32_t eventId);

    uint16_t ThreadInit();
    void MakeCurrent();
    void SetModule(RVIModule *module);
    // Selects a procedure of the selected module by name; null selects none (0).
    CoreStatus SetProc(const char *name);
    CoreStatus RunToCompletion(uint16_t flags);

    RVISession *session;
    RVIModule *module; // selected by SetModule
    uint16_t proc;     // selected procedure, 0 = the module's own code
    uint32_t context;  // the caller's context value
    uint8_t started;
    uint8_t runByte;   // cleared before every run
    RVIThread *nextInSession;
};

// Base of the client's script documents: the run context of the document's scripts.
class CORE_CLASS CRVIDocument {
public:
    CRVIDocument();
    virtual ~CRVIDocument();
    // Runs a script text; the base has no script runner (CORE_ERR_BADARG).
    virtual uint16_t RunScript(void *textHandle, char *name, int16_t a, uint16_t b);
    CoreStatus SetRunContext(void *context, uint32_t flags);

    void *runContext;
};

extern "C" {
// Core status of a run-time engine result: 0 stays 0, error n becomes CORE_ERR_SCRIPT + n.
CoreStatus CORE_API RVMapRVIError(uint16_t result);
}
enum { CORE_ERR_SCRIPT = 4500 };
