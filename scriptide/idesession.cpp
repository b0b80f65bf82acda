// The IDE session: opening the IDE engine with its resume loop, the engine's
// callbacks (object information, names, script streams, messages), loading
// objects into the engine, the error report and the IDE execution context.
#include "internal.h"

#include <cstdio>
#include <cstring>

namespace {

enum { MAX_IDE_RESUMES = 11, NAME_BUFFER_SIZE = 80 };

// Set while no name buffer is lent to the engine (callbacks 7 and 8).
int noNameFlag;
// Guards HideEditor against re-entry from the editor's own deactivation.
int hidingEditor;

uint32_t RVE_CALL RVECallbackProc(RVEsInstance *instance, uint32_t, uint16_t command, void *data, void *result)
{
    RVESession *session = static_cast<RVESession *>(RVERefConGet(instance));
    return session ? session->ProcessRVECallback(command, data, result) : 0;
}

CProgrammableObject *GlobalOfCurrent(RVESession *session)
{
    return session->currentDocument ? session->currentDocument->globalObject : nullptr;
}

// Callback 11: a stream over the object's source (kind 1) or for its object code (kind 0, write only).
VStream *OpenScriptStream(const RVEStreamOpen *open)
{
    CProgrammableObject *object = static_cast<CProgrammableObject *>(open->object);
    uint8_t write = open->write ? 1 : 0;
    if (open->kind > 1 || !object || (open->kind == 0 && !write))
        return nullptr;
    VStream *stream = new VStream(write, (uint8_t)open->kind);
    if (!stream)
        return nullptr;
    stream->SetRefcon((uint32_t)(uintptr_t)object);
    if (write) {
        if (stream->InitStream(0) == 0)
            return stream;
        delete stream;
        return nullptr;
    }
    uint32_t length = 0;
    if (object->GetCommonProperty(CLIENT_PROP_SOURCE_LENGTH, &length, sizeof length) ||
        stream->InitStream(length)) {
        delete stream;
        return nullptr;
    }
    if (stream->GetBufferHandle()) {
        void *text = OSLockObject(stream->GetBufferHandle());
        // The property read takes a 16-bit size: longer sources are refused above it.
        uint16_t status = length > 0xFFFF ? (uint16_t)CORE_ERR_TOOBIG
                                          : object->GetCommonProperty(CLIENT_PROP_SOURCE, text, (uint16_t)length);
        OSUnlockObject(stream->GetBufferHandle());
        if (status) {
            delete stream;
            return nullptr;
        }
    }
    return stream;
}

// Callback 15: a write stream's bytes become the object's source or object code.
uint32_t CloseScriptStream(VStream *stream)
{
    uint32_t status = 0;
    if (stream->write && stream->GetBufferHandle()) {
        CProgrammableObject *object = reinterpret_cast<CProgrammableObject *>((uintptr_t)stream->GetRefcon());
        void *bytes = OSLockObject(stream->GetBufferHandle());
        status = object->SetCommonProperty(stream->kind ? CLIENT_PROP_SOURCE : CLIENT_PROP_OBJCODE, bytes,
                                           stream->GetSize());
        OSUnlockObject(stream->GetBufferHandle());
    }
    delete stream;
    return status;
}

} // namespace

RVESession::RVESession()
    : ideInstance(nullptr), objectQueue(nullptr), globalObject(nullptr), currentDocument(nullptr),
      nameBuffer(nullptr), documentMode(0), editorSubprogram(nullptr), editorCloseCallback(nullptr)
{
}

RVESession::~RVESession()
{
    if (ideInstance)
        RVEClose(ideInstance);
    if (nameBuffer)
        OSLocalFree(nameBuffer);
}

CoreStatus RVESession::SessionInit(const char *sessionName, const char *secondName)
{
    CoreStatus status = RVISession::SessionInit(sessionName, secondName);
    if (status)
        return status;
    char product[64];
    OSLoadString(0, 12116, product, sizeof product);
    char path[256];
    OSGetExecutableDirectory(path);
    if (strlen(path) + sizeof "rvidelib.rvl" > sizeof path)
        return IDE_ERR_UNKNOWN;
    Cstrcat(path, "rvidelib.rvl");
    OmbraIM *manager = RVUIGetInterfaceManager();
    RVEsIntMgrSess *engineSession = manager ? manager->Session() : nullptr;
    RVEsInstance *opened = nullptr;
    uint32_t result = RVEOpen(path, 0, engineSession, instance, RVECallbackProc, 0, 0, product, &opened);
    if (result != 0 && result != 1 && result != 2)
        return RVMapRVEError(result);
    ideInstance = opened;
    result = ResumeIDE(result);
    if (result) {
        // An engine that opened but did not come up is closed, not left behind.
        RVEClose(opened);
        ideInstance = nullptr;
        return RVMapRVEError(result);
    }
    RVERefConSet(ideInstance, this);
    if (manager)
        RVEIcClInterfaceObject::SetInstances(engineSession, instance, ideInstance);
    return 0;
}

uint32_t RVESession::ResumeIDE(uint32_t result)
{
    for (int resumes = 0; result == 1 && resumes < MAX_IDE_RESUMES; resumes++)
        result = RVEResume(ideInstance);
    return result;
}

uint32_t RVESession::GetDocID()
{
    return currentDocument ? currentDocument->GetDocumentId() : 0;
}

uint32_t RVESession::ProcessCallback(uint16_t code, void *data, void *context)
{
    switch (code) {
    case 9:
    case 10:
    case 11:
        return 3;
    case 21:
    case 26:
    case 27:
    case 29:
        return SubProcessCallback(code, data, context);
    default:
        return RVISession::ProcessCallback(code, data, context);
    }
}

uint32_t RVESession::ProcessErrorMsg(uint32_t module, uint16_t a, uint16_t b, uint16_t line, const char *text,
                                     void *extra)
{
    char message[128];
    if (line)
        snprintf(message, sizeof message, "Error in script line %d: %s", line, text ? text : "");
    else
        snprintf(message, sizeof message, "Script Error: %s", text ? text : "");
    if (RVIRaiseError(instance, 0, 0, message, 2))
        return SubProcessCallback(29, message, nullptr);
    return 0;
}

CoreStatus RVESession::CreateThread(RVIThread **thread)
{
    if (!thread)
        return CORE_ERR_BADARG;
    *thread = nullptr;
    RVEThread *context = new RVEThread(this, currentDocument, GetDocID());
    if (!context)
        return OSLocalGetLastError();
    uint16_t result = context->ThreadInit();
    if (result) {
        delete context;
        return RVMapRVIError(result);
    }
    *thread = context;
    return 0;
}

void RVESession::HideEditor(int close)
{
    if (hidingEditor)
        return;
    hidingEditor = 1;
    CSubprogram *editor = reinterpret_cast<CSubprogram *>(editorSubprogram);
    if (editor) {
        editor->DeactivateSubWindow(0);
        if (close && editor->window)
            SendMessageA(editor->window, WM_CLOSE, 0, 0);
    }
    hidingEditor = 0;
}

uint32_t RVESession::LoadObject(uint32_t object, int debug)
{
    RVUISetLastObjRaiseEvent(reinterpret_cast<CProgrammableObject *>((uintptr_t)object));
    uint32_t result = RVEObjectLoad(ideInstance, GetDocID(), reinterpret_cast<void *>((uintptr_t)object),
                                    debug ? RVE_LOAD_DEBUG : RVE_LOAD_RUN);
    if (result == RVE_PAUSED || result == RVE_PAUSED_AT_ENTRY) {
        RunDebuggerLoop(IDE_MODULE_SESSION);
        return 0;
    }
    return result == RVE_NOTHING_TO_DO ? 0 : result;
}

uint32_t RVESession::ProcessRVECallback(uint16_t command, void *data, void *result)
{
    switch (command) {
    case 5: {
        CProgrammableObject *object = static_cast<CProgrammableObject *>(data);
        if (object)
            object->FillObjectInfo(result);
        return 0;
    }
    case 7:
        if (data == globalObject) {
            noNameFlag = 1;
        } else {
            noNameFlag = 0;
            if (!nameBuffer && OSLocalAlloc(NAME_BUFFER_SIZE, reinterpret_cast<void **>(&nameBuffer)))
                noNameFlag = 1;
        }
        return 0;
    case 8:
        if (!noNameFlag) {
            CProgrammableObject *global = GlobalOfCurrent(this);
            if (global && nameBuffer) {
                *static_cast<char **>(result) = nameBuffer;
                global->GetName(nameBuffer, NAME_BUFFER_SIZE);
            }
            noNameFlag = 1;
        } else if (nameBuffer) {
            OSLocalFree(nameBuffer);
            nameBuffer = nullptr;
        }
        return 0;
    case 10: {
        CProgrammableObject *global = GlobalOfCurrent(this);
        const char *text = static_cast<const char *>(data);
        if (!global || !text)
            return 0;
        char name[NAME_BUFFER_SIZE];
        if (global->GetName(name, sizeof name))
            return 0;
        size_t length = strlen(name);
        // Only a text at least as long as the name can begin with it; an unnamed object names nothing.
        if (length && strnlen(text, length) == length && Cmemeql(text, name, (uint32_t)length))
            *static_cast<CProgrammableObject **>(result) = global;
        return 0;
    }
    case 11:
        *static_cast<VStream **>(result) = OpenScriptStream(static_cast<const RVEStreamOpen *>(data));
        return 0;
    case 12:
        *static_cast<uint32_t *>(result) = data ? static_cast<VStream *>(data)->GetSize() : 0;
        return 0;
    case 13: {
        RVEStreamIO *io = static_cast<RVEStreamIO *>(result);
        if (!data) {
            io->got = 0;
            return 0;
        }
        return static_cast<VStream *>(data)->Read(static_cast<uint8_t *>(io->buffer), io->wanted, &io->got);
    }
    case 14: {
        RVEStreamIO *io = static_cast<RVEStreamIO *>(result);
        if (!data)
            return RVE_NOTHING_TO_DO;
        return static_cast<VStream *>(data)->Write(static_cast<const uint8_t *>(io->buffer), io->got);
    }
    case 15:
        return data ? CloseScriptStream(static_cast<VStream *>(data)) : 0;
    case 16:
    case 17:
        if (documentMode == 2) {
            *static_cast<uint32_t *>(result) = 0;
            return SubProcessCallback(29, data, nullptr);
        }
        *static_cast<uint32_t *>(result) = 1;
        return 0;
    case 25:
        *static_cast<uint32_t *>(result) = 1;
        return 0;
    default:
        return 0;
    }
}

RVEThread::RVEThread(RVESession *session, CRVUIDocument *runFor, uint32_t id)
    : RVIThread(session), owner(session), document(runFor), documentId(id), firstEvent(1)
{
}

RVEThread::~RVEThread() {}

uint16_t RVEThread::Run(uint16_t flags)
{
    runByte = 0;
    MakeCurrent();
    uint16_t result;
    if (started) {
        result = RVIResume(owner->instance);
    } else {
        result = RVIRun(owner->instance, module ? module->handle : 0, proc, 0, nullptr, 0);
        started = 1;
    }
    return RVMapRVIError(result);
}

uint16_t RVEThread::RaiseEvent(uint32_t object, uint32_t eventId)
{
    runByte = 0;
    if (document)
        document->MakeCurrent();
    MakeCurrent();
    RVUISetLastObjRaiseEvent(reinterpret_cast<CProgrammableObject *>((uintptr_t)object));
    void *target = reinterpret_cast<void *>((uintptr_t)object);
    uint32_t result = RVEObjectRaiseEvent(owner->GetIDEInstance(), documentId, target, target, eventId, 0, 0,
                                          firstEvent ? RVE_LOAD_DEBUG : RVE_LOAD_RUN);
    if (result == RVE_PAUSED || result == RVE_PAUSED_AT_ENTRY) {
        if (result == RVE_PAUSED_AT_ENTRY)
            firstEvent = 0;
        RunDebuggerLoop(IDE_MODULE_THREAD);
        result = 0;
    }
    if (result == RVE_NO_HANDLER)
        result = 0;
    return RVMapRVEError(result);
}
