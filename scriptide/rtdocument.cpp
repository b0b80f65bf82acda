// The run-time script document: one module per programmable object, loaded
// from object code or compiled from source, with its event handlers bound.
#include "internal.h"

#include <cstring>

namespace {

// An object name takes at most 31 characters of a module name, which leaves 17 bytes for the text
// Chtoa appends and the terminator.
enum { MODULE_NAME_SIZE = 48, OBJECT_NAME_SIZE = 32 };

// The cast works only while links is the first member of ScriptEntry.
ScriptEntry *EntryOf(LOCAL_queue *link) { return reinterpret_cast<ScriptEntry *>(link); }

// Reads the object's script (object code or source) into a new memory handle.
uint16_t ReadScript(CProgrammableObject *object, bool objectCode, uint32_t length, MemHandle *handle)
{
    // The property read takes a 16-bit size; a longer script would come back cut.
    if (length > 0xFFFF)
        return CORE_ERR_TOOBIG;
    uint16_t status = OSMemAlloc(0x4000, length, handle);
    if (status)
        return status;
    void *text = OSLockObject(*handle);
    status = object->GetCommonProperty(objectCode ? CLIENT_PROP_OBJCODE : CLIENT_PROP_SOURCE, text,
                                       (uint16_t)length);
    OSUnlockObject(*handle);
    // A failed read frees the memory here, so the caller has a handle to free only when the status
    // is 0.
    if (status)
        OSMemFree(*handle);
    return status;
}

// The IDE session and the event bookkeeping must not keep an object its document let go.
void ForgetObject(CProgrammableObject *object, bool deleted)
{
    RVESession *ide = RVUIGetRVESession();
    if (ide && ide->globalObject == object)
        ide->SetGlobalObject(nullptr);
    // An object that is merely removed still exists, so it may stay recorded as the last one to
    // raise an event. One about to be deleted may not.
    if (deleted && RVUIGetLastObjRaiseEvent() == object)
        RVUISetLastObjRaiseEvent(nullptr);
}

} // namespace

// The list is made valid and the pointers null, so the destructor also works on a document whose
// Init failed or was not called.
CRVUIDocument::CRVUIDocument(CSubprogram *owner)
    : session(nullptr), documentId(0), thread(nullptr), globalObject(nullptr), globalModule(nullptr),
      subprogram(owner)
{
    QueueInit(&objects);
}

// Modules go before the thread and the module set. Listed objects are deleted only if the document
// owns them, while the global object is deleted in any case.
CRVUIDocument::~CRVUIDocument()
{
    while (!QueueEmpty(&objects)) {
        ScriptEntry *entry = EntryOf(objects.next);
        if (entry->object && entry->object->IsOwnedByDocument())
            delete entry->object;
        if (entry->module && session)
            session->DestroyModule(entry->module);
        // FreeEntry unlinks the head entry, which is what moves this loop forward.
        FreeEntry(entry);
    }
    if (globalObject)
        delete globalObject;
    if (session) {
        if (globalModule)
            session->DestroyModule(globalModule);
        // Only what this document made: an edit document shares the IDE session
        // with debug documents and owns neither a context nor a module set.
        if (thread) {
            session->DestroyThread(thread);
            session->DestroyModuleSet(documentId);
        }
    }
    session = nullptr;
}

RVIModule *CRVUIDocument::GetGlobalModule() { return globalModule; }

// Builds the session, the thread and the module set in that order; the session can be fetched only
// after RVUIRavelInit has started it.
uint16_t CRVUIDocument::Init(uint32_t id)
{
    documentId = id;
    uint16_t status = RVUIRavelInit();
    if (status)
        return status;
    session = RVUIGetRVISession();
    status = session->CreateThread(&thread);
    if (status)
        return status;
    thread->context = id;
    thread->MakeCurrent();
    status = session->CreateModuleSet(id);
    if (status) {
        session->DestroyThread(thread);
        // The destructor takes a non-null thread as the sign that the module set exists too, so
        // the pointer must be cleared here.
        thread = nullptr;
    }
    return status;
}

// Nothing to do for a run-time document; the edit and debug documents override this.
void CRVUIDocument::MakeCurrent() {}

// The list is circular, so the search ends when it is back at the head.
ScriptEntry *CRVUIDocument::FindEntry(CProgrammableObject *object)
{
    for (LOCAL_queue *link = objects.next; link != &objects; link = link->next)
        if (EntryOf(link)->object == object)
            return EntryOf(link);
    return nullptr;
}

// The module may be null for a listed object as well, so only the return value tells whether the
// object is in the list.
int CRVUIDocument::ObjectInQueue(CProgrammableObject *object, RVIModule **module)
{
    ScriptEntry *entry = FindEntry(object);
    if (module)
        *module = entry ? entry->module : nullptr;
    return entry != nullptr;
}

// On failure nothing is linked and the module remains the caller's to destroy.
uint16_t CRVUIDocument::AppendEntry(CProgrammableObject *object, RVIModule *module)
{
    ScriptEntry *entry = nullptr;
    uint16_t status = OSLocalAlloc(sizeof(ScriptEntry), reinterpret_cast<void **>(&entry));
    if (status)
        return status;
    entry->object = object;
    entry->module = module;
    QueueAppend(&objects, &entry->links);
    return 0;
}

// Frees the list entry only. The caller must deal with the object and the module beforehand, while
// the entry can still be read.
void CRVUIDocument::FreeEntry(ScriptEntry *entry)
{
    QueueUnlink(&entry->links);
    OSLocalFree(entry);
}

void CRVUIDocument::ReplaceGlobalObject(CProgrammableObject *object)
{
    if (globalObject) {
        AssertFailed("m_pGlobalObj == 0", IDE_MODULE_DOCUMENT);
        // Adding the same object again is reported too, but it must not be deleted because it
        // stays in use.
        if (globalObject != object) {
            ForgetObject(globalObject, true);
            delete globalObject;
        }
    }
    globalObject = object;
}

// The cast holds only for documents whose session is the IDE session, not for one set up by this
// class's own Init. The session keeps the address of this document's list, so LeaveIdeSession must
// run before the document goes.
void CRVUIDocument::BecomeIdeCurrent()
{
    RVESession *ide = static_cast<RVESession *>(session);
    if (!ide)
        return;
    ide->currentDocument = this;
    ide->SetObjectQ(&objects);
}

void CRVUIDocument::LeaveIdeSession()
{
    RVESession *ide = static_cast<RVESession *>(session);
    // If another document has become current since, its entries in the session must stay as they
    // are.
    if (!ide || ide->currentDocument != this)
        return;
    ide->currentDocument = nullptr;
    ide->SetObjectQ(nullptr);
    if (ide->globalObject == globalObject)
        ide->SetGlobalObject(nullptr);
}

// Loads or compiles the object's script into a module, runs its event binding, and only then
// records object and module. An object already listed gets its script loaded into its existing
// module and no second entry. On failure the object is not deleted and stays with the caller.
uint16_t CRVUIDocument::AddScriptObject(CProgrammableObject *object, int global, void *context)
{
    if (!object || !session || !thread)
        return CORE_ERR_BADARG;
    char name[MODULE_NAME_SIZE] = "";
    RVIModule *module = nullptr;
    int listed = 0;
    if (global) {
        char objectName[OBJECT_NAME_SIZE];
        if (object->GetName(objectName, sizeof objectName))
            objectName[0] = 0;
        memcpy(name, objectName, sizeof objectName);
        // The whole buffer was copied, so a terminator is forced here before strlen looks for the
        // end.
        name[OBJECT_NAME_SIZE - 1] = 0;
    } else {
        listed = ObjectInQueue(object, &module);
    }
    // The object's address makes the module name differ between objects of the same name. For an
    // object that is not global, it is the whole name.
    Chtoa((uint32_t)(uintptr_t)object, name + strlen(name));
    thread->MakeCurrent();
    uint16_t status;
    if (!listed) {
        status = session->CreateModule(documentId, &module, name);
        if (status)
            return status;
    }
    // A module made for this call goes again when the object cannot be loaded.
    auto Failed = [&](uint16_t failure) {
        // A module that was already listed is kept, because its list entry still points to it.
        if (!listed && module)
            session->DestroyModule(module);
        return failure;
    };
    // The thread's context and the last event object are set before any script code runs, so
    // callbacks during loading can refer to this object.
    thread->context = (uint32_t)(uintptr_t)object;
    RVUISetLastObjRaiseEvent(object);

    uint32_t length = 0;
    status = object->GetCommonProperty(CLIENT_PROP_OBJCODE_LENGTH, &length, sizeof length);
    if (status)
        return Failed(status);
    bool objectCode = length != 0;
    // Object code is preferred and source is the fallback. An object code length of 0 and a source
    // length of 120 compile 120 bytes; if both are 0 nothing is run, but the object is still added
    // with its empty module.
    if (!objectCode) {
        status = object->GetCommonProperty(CLIENT_PROP_SOURCE_LENGTH, &length, sizeof length);
        if (status)
            return Failed(status);
    }
    if (length) {
        MemHandle handle = 0;
        status = ReadScript(object, objectCode, length, &handle);
        if (status)
            return Failed(status);
        void *text = OSLockObject(handle);
        status = objectCode ? module->LoadObject(static_cast<const uint8_t *>(text), length, listed)
                            : module->CompileScript(static_cast<const char *>(text), length, 1);
        OSUnlockObject(handle);
        // The text is freed before the status is tested, so a failed load does not leak it.
        OSMemFree(handle);
        if (status)
            return Failed(status);
        if ((status = SetRunContext(context, 0)) != 0)
            return Failed(status);
        thread->SetModule(module);
        // BINDEVENTS__ must finish before the second run, which is started with no procedure set.
        // An error in either ends the load.
        if ((status = thread->SetProc("BINDEVENTS__")) != 0 || (status = thread->RunToCompletion(0)) != 0)
            return Failed(status);
        thread->SetProc(nullptr);
        if ((status = thread->RunToCompletion(0)) != 0)
            return Failed(status);
        if (!global) {
            uint16_t procedure = 0;
            // Only listed objects go through BindEvents, which receives the module name as its one
            // string argument. If the procedure is not found, the load fails.
            uint16_t result = RVIModuleProcFind(session->instance, module->handle, "BindEvents", &procedure, 2);
            if (!result) {
                RVsValue argument;
                memset(&argument, 0, sizeof argument);
                argument.type = RVTYPE_STRING;
                uint32_t text = RVIStringCreate(session->instance, name, 0xFFFF, 2);
                argument.v.p = reinterpret_cast<void *>((uintptr_t)text);
                result = RVIRun(session->instance, module->handle, procedure, 1, &argument, 1);
                // The argument's string must live until the run is over, and its reference is
                // dropped whether or not the run succeeded.
                RVIStringDeref(session->instance, text);
            }
            // These calls return interpreter results, which have to be mapped; the thread and
            // session calls above already give statuses.
            if (result)
                return Failed(RVMapRVIError(result));
        }
    }
    if (global) {
        // The old global object and module are replaced only now, so a failed load leaves them in
        // place.
        ReplaceGlobalObject(object);
        if (globalModule && globalModule != module)
            session->DestroyModule(globalModule);
        globalModule = module;
        return 0;
    }
    if (listed)
        return 0;
    status = AppendEntry(object, module);
    // If no entry can be made, nothing would refer to the new module, so it is destroyed again.
    return status ? Failed(status) : 0;
}

uint16_t CRVUIDocument::RemoveScriptObject(CProgrammableObject *object, int destroy)
{
    if (object && object == globalObject) {
        // The global module is not destroyed here; it stays until another global object is loaded
        // or the document ends.
        globalObject = nullptr;
        ForgetObject(object, destroy != 0);
    } else {
        // An object that is not found is not deleted either, even when destroy is set.
        ScriptEntry *entry = FindEntry(object);
        if (!entry)
            return IDE_ERR_NOT_IN_LIST;
        if (entry->module && session)
            session->DestroyModule(entry->module);
        FreeEntry(entry);
        if (destroy)
            ForgetObject(object, true);
    }
    // Deleting comes last, after the list, the IDE session and the event record have let go of the
    // pointer.
    if (destroy)
        delete object;
    return 0;
}

// Must count just what GetObjects writes: a global object and two entries give 3.
uint16_t CRVUIDocument::GetObjectCount()
{
    uint16_t count = globalObject ? 1 : 0;
    for (LOCAL_queue *link = objects.next; link != &objects; link = link->next)
        count++;
    return count;
}

// No size is passed, so the list must not grow between GetObjectCount and this call. Listed
// objects follow in the order they were added.
void CRVUIDocument::GetObjects(CProgrammableObject **out)
{
    if (!out)
        return;
    if (globalObject)
        *out++ = globalObject;
    for (LOCAL_queue *link = objects.next; link != &objects; link = link->next)
        *out++ = EntryOf(link)->object;
}

uint16_t CRVUIDocument::GetSelectableObject(CSelectableObject **object)
{
    // Without a subprogram the result is cleared, so the caller is not left with an old pointer
    // beside the error.
    if (!subprogram) {
        if (object)
            *object = nullptr;
        return CORE_ERR_BADARG;
    }
    return subprogram->GetSelectableObject(object);
}
