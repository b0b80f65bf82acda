// The interface manager: creating, finding and removing document managers.
#include "internal.h"

namespace {

// EntryOf casts a link straight to its entry, so links must stay the first member.
struct ManagerEntry {
    LOCAL_queue links;
    OmbraDocManager *manager;
};

ManagerEntry *EntryOf(LOCAL_queue *link) { return reinterpret_cast<ManagerEntry *>(link); }

} // namespace

OmbraIM::OmbraIM() : current(nullptr) { QueueInit(&managers); }

// Deletes the managers without CleanupDoc, so no events go out and no engine objects are dropped
// here. The list head is read afresh each round because the entry is unlinked before it is freed.
OmbraIM::~OmbraIM()
{
    while (!QueueEmpty(&managers)) {
        ManagerEntry *entry = EntryOf(managers.next);
        delete entry->manager;
        QueueUnlink(&entry->links);
        OSLocalFree(entry);
    }
}

uint32_t OmbraIM::GetRegNameType() { return 2; }
uint32_t OmbraIM::Capabilities() { return 0; }

RVEIcClDocumentManager *OmbraIM::CreateDocumentManager(uint32_t document, uint32_t, uint32_t mode)
{
    OmbraDocManager *found = nullptr;
    // Only debug mode reuses a manager, whatever mode that one was made with. Other modes add a
    // new one, so a document can be listed more than once.
    if (mode == IDE_MODE_DEBUG && FindDocManager(document, &found)) {
        current = found;
        return current;
    }
    current = new OmbraDocManager(Session(), document, mode);
    if (!current)
        return nullptr;
    // Only listed managers are handed out: an unlisted one could never be removed.
    ManagerEntry *entry = nullptr;
    CoreStatus status = OSLocalAlloc(sizeof(ManagerEntry), reinterpret_cast<void **>(&entry));
    if (status) {
        QEMDisplayError(status);
        delete current;
        current = nullptr;
        return nullptr;
    }
    entry->manager = current;
    QueueAppend(&managers, &entry->links);
    return current;
}

int OmbraIM::FindDocManager(uint32_t document, OmbraDocManager **out)
{
    if (out)
        *out = nullptr;
    // The list is circular: reaching the head again ends it, and an empty list ends at once.
    for (LOCAL_queue *link = managers.next; link != &managers; link = link->next) {
        OmbraDocManager *manager = EntryOf(link)->manager;
        if (manager && manager->DocumentID() == document) {
            if (out)
                *out = manager;
            return 1;
        }
    }
    return 0;
}

void OmbraIM::RemoveDocManager(OmbraDocManager *manager)
{
    if (!manager)
        return;
    ManagerEntry *entry = nullptr;
    for (LOCAL_queue *link = managers.next; link != &managers && !entry; link = link->next)
        if (EntryOf(link)->manager == manager)
            entry = EntryOf(link);
    if (!entry)
        return;
    // Read before the delete below, since CleanupDoc still needs both values afterwards.
    RVEsInstance *instance = manager->RVEInst();
    uint32_t document = manager->DocumentID();
    void *object = nullptr;
    EvObjectQueryDefault(document, &object);
    // The debug document's global object is running in the engine: delete without unloading.
    CRVDDocument *debug = RVUIGetCurrentDebugDoc();
    int unload = !(object && debug && object == debug->globalObject);
    // Cleared so that current does not point to a deleted manager.
    if (current == manager)
        current = nullptr;
    delete manager;
    CleanupDoc(instance, document, unload);
    QueueUnlink(&entry->links);
    OSLocalFree(entry);
}

// The order matters: the manager's end is announced first, then objects are unloaded and deleted,
// and the document is reported deleted last.
void OmbraIM::CleanupDoc(RVEsInstance *instance, uint32_t document, int unload)
{
    EvDocumentManagerDestroy(document);
    if (unload)
        RVEObjectUnloadAll(instance, document);
    RVEObjectDeleteAll(instance, document);
    EvDocumentDeleted(document);
}

void OmbraIM::DocumentEndDebugging(RVEIcClDocumentManager *manager)
{
    if (!manager)
        return;
    OmbraDocManager *found = nullptr;
    // Looked up by document, so the first listed manager of that document is removed, and an
    // unlisted document is ignored.
    if (FindDocManager(manager->DocumentID(), &found))
        RemoveDocManager(found);
}
