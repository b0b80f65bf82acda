// The edit document: keeps the object list for the IDE engine in the IDE
// session, compiles single objects and saves their scripts.
#include "internal.h"

namespace {
ScriptEntry *EntryOf(LOCAL_queue *link) { return reinterpret_cast<ScriptEntry *>(link); }
} // namespace

CRVEDocument::CRVEDocument(CSubprogram *owner) : CRVUIDocument(owner) {}

CRVEDocument::~CRVEDocument()
{
    // The editing managers of this document go with it, or they would keep its stale windows.
    if (OmbraIM *manager = RVUIQueryInterfaceManager()) {
        OmbraDocManager *found = nullptr;
        while (manager->FindDocManager(documentId, &found) && found->mode != IDE_MODE_DEBUG)
            manager->RemoveDocManager(found);
    }
    LeaveIdeSession();
}

uint16_t CRVEDocument::Init(uint32_t id)
{
    documentId = id;
    uint16_t status = RVUIRavelInit();
    if (status)
        return status;
    session = RVUIGetRVESession();
    RVUIGetRVESession()->documentMode = 1;
    BecomeIdeCurrent();
    return 0;
}

uint16_t CRVEDocument::AddScriptObject(CProgrammableObject *object, int global, void *context)
{
    RVESession *ide = static_cast<RVESession *>(session);
    if (!ide || !object)
        return CORE_ERR_BADARG;
    ide->currentDocument = this;
    if (global) {
        ReplaceGlobalObject(object);
        ide->SetGlobalObject(object);
        return 0;
    }
    return ObjectInQueue(object, nullptr) ? 0 : AppendEntry(object, nullptr);
}

void CRVEDocument::MakeCurrent() { BecomeIdeCurrent(); }

uint16_t CRVEDocument::CompileScript(CProgrammableObject *object)
{
    RVESession *ide = static_cast<RVESession *>(session);
    if (!ide || !object)
        return CORE_ERR_BADARG;
    ide->currentDocument = this;
    uint32_t result = RVEObjectLoad(ide->GetIDEInstance(), documentId, object, RVE_LOAD_COMPILE);
    // "Nothing to do" maps to 0 but is no compile: the object-code check below decides.
    if (RVMapRVEError(result))
        return RVMapRVEError(result);
    uint32_t length = 0;
    uint16_t status = object->GetCommonProperty(CLIENT_PROP_OBJCODE_LENGTH, &length, sizeof length);
    if (status)
        return status;
    return length ? 0 : IDE_ERR_NO_OBJECT_CODE;
}

uint16_t CRVEDocument::SaveScript()
{
    if (globalObject) {
        uint16_t status = globalObject->SaveScript();
        if (status)
            return status;
    }
    for (LOCAL_queue *link = objects.next; link != &objects; link = link->next) {
        uint16_t status = EntryOf(link)->object->SaveScript();
        if (status)
            return status;
    }
    return 0;
}

void CRVEDocument::ClearObjects()
{
    while (!QueueEmpty(&objects))
        FreeEntry(EntryOf(objects.next));
}
