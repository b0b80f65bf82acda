// Script sessions, modules, execution contexts and the document base over the
// run-time engine (rviscript.h).
#define CORELIB_BUILD
#include "rviscript.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The refcon is the session that SessionInit handed to RVIOpen. Error reports are unpacked into
// ProcessErrorMsg, and every other code goes to ProcessCallback; the result of either goes back to
// the engine as the callback's answer.
uint32_t RVI_API SessionCallback(void *refcon, uint16_t code, void *data)
{
    RVISession *session = static_cast<RVISession *>(refcon);
    if (!session)
        return 0;
    if (code == RVICB_ERROR) {
        const RVIErrorRec *error = static_cast<const RVIErrorRec *>(data);
        return session->ProcessErrorMsg(error->module, 0, 0, error->line, error->text, nullptr);
    }
    return session->ProcessCallback(code, data, nullptr);
}

} // namespace

extern "C" CoreStatus CORE_API RVMapRVIError(uint16_t result)
{
    if (result == 0)
        return 0;
    // Only the low byte of the engine's code is kept, so 0x0102 and 0x0002 both give
    // CORE_ERR_SCRIPT + 2. Zero is tested on the full value first, which keeps 0x0100 from passing
    // as success.
    return (CoreStatus)(CORE_ERR_SCRIPT + (result & 0xFF));
}

RVIModule::RVIModule(RVISession *owner, uint32_t set, uint32_t engineModule)
    : session(owner), setId(set), handle(engineModule), nextInSession(nullptr)
{
}

CoreStatus RVIModule::LoadObject(const uint8_t *code, uint32_t length, int listed)
{
    return RVMapRVIError(RVIModuleLoadCode(session->instance, handle, code, length));
}

CoreStatus RVIModule::CompileScript(const char *text, uint32_t length, uint16_t flags)
{
    return RVMapRVIError(RVIModuleCompile(session->instance, handle, text, length));
}

RVISession::RVISession() : instance(nullptr), threads(nullptr), current(nullptr), modules(nullptr)
{
    memset(setIds, 0, sizeof setIds);
    name[0] = 0;
}

// The engine instance has to be closed last, because DestroyModule still passes it to
// RVIModuleDestroy. Both loops end because each call unlinks the list head it is given.
RVISession::~RVISession()
{
    while (threads)
        DestroyThread(threads);
    while (modules)
        DestroyModule(modules);
    if (instance)
        RVIClose(instance);
}

uint32_t RVISession::ProcessCallback(uint16_t code, void *data, void *context)
{
    return SubProcessCallback(code, data, context);
}

uint32_t RVISession::ProcessErrorMsg(uint32_t module, uint16_t a, uint16_t b, uint16_t line, const char *text,
                                     void *extra)
{
    return RVIRaiseError(instance, 0, 0, text, 2);
}

uint32_t RVISession::SubProcessCallback(uint16_t code, void *data, void *context)
{
    return 0;
}

CoreStatus RVISession::CreateThread(RVIThread **thread)
{
    if (!thread)
        return CORE_ERR_BADARG;
    *thread = nullptr;
    RVIThread *t = new (std::nothrow) RVIThread(this);
    if (!t)
        return CORE_ERR_NOMEMORY;
    // ThreadInit links the thread into the session only when it succeeds, so after a failure a
    // plain delete is enough and no list entry is left dangling.
    uint16_t result = t->ThreadInit();
    if (result) {
        delete t;
        return RVMapRVIError(result);
    }
    *thread = t;
    return 0;
}

CoreStatus RVISession::SessionInit(const char *sessionName, const char *secondName)
{
    // A session can be opened once. After a failed RVIOpen the instance is still null, so the call
    // may be repeated.
    if (instance)
        return CORE_ERR_BADARG;
    instance = RVIOpen(SessionCallback, this);
    if (!instance)
        return CORE_ERR_NOMEMORY;
    snprintf(name, sizeof name, "%s", sessionName ? sessionName : "");
    return 0;
}

CoreStatus RVISession::RegisterClassLibrary(const char *library, uint16_t id)
{
    return RVMapRVIError(RVIClassLibraryRegister(instance, library, id));
}

uint16_t RVISession::RegisterOneClass(uint16_t nameType, const char *library, const char *control, uint16_t ordinal,
                                      const tag_RVIClassRegDesc *desc, const GUID *const *classIds)
{
    return RVIClassRegister(instance, nameType, library, control, ordinal, desc, classIds);
}

bool RVISession::HasModuleSet(uint32_t id) const
{
    // Zero marks a free slot in setIds, so it must never count as an existing set, even though
    // free slots compare equal to it.
    for (uint32_t s : setIds)
        if (s == id && id != 0)
            return true;
    return false;
}

CoreStatus RVISession::CreateModuleSet(uint32_t id)
{
    if (id == 0 || HasModuleSet(id))
        return CORE_ERR_BADARG;
    // Takes the first free slot. The table has a fixed size, and a full one is reported as
    // CORE_ERR_NOMEMORY.
    for (uint32_t &s : setIds)
        if (s == 0) {
            s = id;
            return 0;
        }
    return CORE_ERR_NOMEMORY;
}

CoreStatus RVISession::DestroyModuleSet(uint32_t id)
{
    if (!HasModuleSet(id))
        return CORE_ERR_BADARG;
    for (RVIModule *m = modules; m;) {
        // The successor is read before DestroyModule deletes m, as the link lives inside the
        // deleted object.
        RVIModule *next = m->nextInSession;
        if (m->setId == id)
            DestroyModule(m);
        m = next;
    }
    // The slot is released only after the set's modules are gone; from then on CreateModule
    // refuses the id and CreateModuleSet may use it again.
    for (uint32_t &s : setIds)
        if (s == id)
            s = 0;
    return 0;
}

CoreStatus RVISession::CreateModule(uint32_t setId, RVIModule **module, const char *moduleName)
{
    if (!module)
        return CORE_ERR_BADARG;
    *module = nullptr;
    if (!HasModuleSet(setId))
        return CORE_ERR_BADARG;
    uint32_t handle = 0;
    uint16_t result = RVIModuleCreate(instance, moduleName, &handle);
    if (result)
        return RVMapRVIError(result);
    // The engine's module exists before its wrapper does, so a failed allocation must destroy the
    // handle here; nobody else knows it.
    RVIModule *m = new (std::nothrow) RVIModule(this, setId, handle);
    if (!m) {
        RVIModuleDestroy(instance, handle);
        return CORE_ERR_NOMEMORY;
    }
    m->nextInSession = modules;
    modules = m;
    *module = m;
    return 0;
}

void RVISession::DestroyModule(RVIModule *module)
{
    // Walks the links themselves rather than the modules, so removing the head needs no special
    // case. A pointer that is not in this session's list is left alone and not deleted.
    for (RVIModule **p = &modules; *p; p = &(*p)->nextInSession)
        if (*p == module) {
            *p = module->nextInSession;
            // Threads only borrow their module. Clearing the pointer makes a later Run or SetProc
            // fail with an error instead of using a deleted module.
            for (RVIThread *t = threads; t; t = t->nextInSession)
                if (t->module == module)
                    t->module = nullptr;
            RVIModuleDestroy(instance, module->handle);
            delete module;
            return;
        }
}

void RVISession::DestroyThread(RVIThread *thread)
{
    for (RVIThread **p = &threads; *p; p = &(*p)->nextInSession)
        if (*p == thread) {
            *p = thread->nextInSession;
            // The current thread is a borrowed pointer too and must not outlive the object. No
            // other thread is made current in its place.
            if (current == thread)
                current = nullptr;
            delete thread;
            return;
        }
}

RVIThread::RVIThread(RVISession *owner)
    : session(owner), module(nullptr), proc(0), context(0), started(0), runByte(0), nextInSession(nullptr)
{
}

RVIThread::~RVIThread() {}

uint16_t RVIThread::ThreadInit()
{
    if (!session || !session->instance)
        return RVIERR_BAD_API_ARG;
    // Calling this again on a linked thread is harmless. Linking it twice would make the list
    // point back into itself, and walks over it would not end.
    for (RVIThread *t = session->threads; t; t = t->nextInSession)
        if (t == this)
            return 0;
    nextInSession = session->threads;
    session->threads = this;
    return 0;
}

void RVIThread::MakeCurrent()
{
    if (session)
        session->current = this;
}

void RVIThread::SetModule(RVIModule *selected)
{
    module = selected;
    // A procedure number belongs to the module it was found in, so changing the module drops it.
    // Select the module first, then call SetProc.
    proc = 0;
}

CoreStatus RVIThread::SetProc(const char *procName)
{
    // The old choice is dropped before anything can fail. A null name is a valid request that
    // leaves proc at 0, and it works even with no module selected.
    proc = 0;
    if (!procName)
        return 0;
    if (!module)
        return CORE_ERR_BADARG;
    return RVMapRVIError(RVIModuleProcFind(session->instance, module->handle, procName, &proc, 2));
}

uint16_t RVIThread::Run(uint16_t flags)
{
    runByte = 0;
    // The thread becomes current even if the run is then refused for lack of a module; started is
    // set only once the engine is really about to be called.
    MakeCurrent();
    if (!module)
        return RVMapRVIError(RVIERR_BAD_API_ARG);
    started = 1;
    return RVMapRVIError(RVIRun(session->instance, module->handle, proc, 0, nullptr, 0));
}

CoreStatus RVIThread::RunToCompletion(uint16_t flags)
{
    return Run(flags);
}

uint16_t RVIThread::RaiseEvent(uint32_t object, uint32_t eventId)
{
    runByte = 0;
    MakeCurrent();
    char source[16];
    // The engine takes the event source as text, so the object number is converted into a local
    // buffer that needs to last only for this call.
    Chtoa(object, source);
    return RVMapRVIError(RVIRaiseEvent(session->instance, source, eventId));
}

CRVIDocument::CRVIDocument() : runContext(nullptr) {}

CRVIDocument::~CRVIDocument() {}

uint16_t CRVIDocument::RunScript(void *textHandle, char *scriptName, int16_t a, uint16_t b)
{
    return CORE_ERR_BADARG;
}

CoreStatus CRVIDocument::SetRunContext(void *context, uint32_t flags)
{
    runContext = context;
    return 0;
}
