// Outlines of the IDE: the engine's item trees kept entry by entry beside the
// client's outline control, expanded and collapsed on demand.
#include "internal.h"
#include "ideobjects.h"

#include <cstring>
#include <vector>

namespace {
OutlineEntry *EntryOf(LOCAL_queue *link) { return reinterpret_cast<OutlineEntry *>(link); }

// A help topic's words are joined by underscores.
std::string Replace(std::string text)
{
    for (char &c : text)
        if (c == ' ')
            c = '_';
    return text;
}
} // namespace

OmbraOutline::OmbraOutline(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), RVEIcClOutline(session, document),
      control(nullptr), flags(0), count(0), tabCount(0), tabs{}, inserted(0)
{
    QueueInit(&entries);
}

OmbraOutline::~OmbraOutline()
{
    while (!QueueEmpty(&entries))
        RemoveEntry(EntryOf(entries.next));
}

short OmbraOutline::ClearTabStops()
{
    tabCount = 0;
    return (short)(flags & 1);
}

void OmbraOutline::AddTabStop(unsigned value)
{
    if (tabCount < OUTLINE_MAX_TABS)
        tabs[tabCount++] = value;
}

void OmbraOutline::SetContext(COmbraOutlineList *list)
{
    Cleanup();
    control = list;
}

void OmbraOutline::RemoveEntry(OutlineEntry *entry)
{
    QueueUnlink(&entry->links);
    OSLocalFree(entry);
    if (count)
        count--;
}

void OmbraOutline::Cleanup()
{
    while (!QueueEmpty(&entries)) {
        OutlineEntry *entry = EntryOf(entries.next);
        if (entry->handle)
            EvContainerItemRemove(entry->handle);
        RemoveEntry(entry);
    }
    if (control)
        control->DeleteAll();
    count = 0;
}

void OmbraOutline::Invalidate(short refill)
{
    if (!control)
        return;
    if (refill) {
        Cleanup();
        EvContainerItemsEnumerate(0, 0);
        return;
    }
    uint16_t first = control->GetFirstVisible();
    for (uint16_t i = 0; i < control->GetVisibleCount(); i++)
        control->InvalidateItemID((uint16_t)(first + i));
}

OutlineEntry *OmbraOutline::EntryAt(uint16_t index)
{
    if (index == 0 || index == 0xFFFF)
        return nullptr;
    uint16_t n = 0;
    for (LOCAL_queue *link = entries.next; link != &entries; link = link->next)
        if (++n == index)
            return EntryOf(link);
    return nullptr;
}

void OmbraOutline::EnumerateContainerItem(uint32_t handle, uint32_t itemFlags, unsigned level, uint32_t)
{
    if (!control)
        return;
    if (control->GetCount() != count)
        AssertFailed("wCount == m_wListSize", "ombraim");
    OutlineEntry *entry = nullptr;
    if (OSLocalAlloc(sizeof(OutlineEntry), reinterpret_cast<void **>(&entry)))
        return;
    entry->handle = handle;
    entry->level = (uint16_t)level;
    entry->itemFlags = itemFlags;
    entry->state = 0;
    uint16_t selected = control->GetSelection();
    if (selected == 0xFFFF) {
        QueueAppend(&entries, &entry->links);
        control->AddItem(0xFFFF, handle);
        control->SelectItem(0xFFFF, 0);
        inserted = 0;
    } else {
        uint16_t after = (uint16_t)(selected + inserted);
        OutlineEntry *previous = EntryAt(after);
        LOCAL_queue *next = previous ? previous->links.next : entries.next;
        // Insert before `next`.
        entry->links.next = next;
        entry->links.prev = next->prev;
        next->prev->next = &entry->links;
        next->prev = &entry->links;
        control->AddItem((uint16_t)(after + 1), handle);
        control->SelectItem(selected, 0);
        inserted++;
    }
    count++;
}

void OmbraOutline::GetCurrentItem(uint32_t *, unsigned *) {}

void OmbraOutline::OnExpandCollapse(uint16_t index)
{
    OutlineEntry *entry = EntryAt(index);
    if (!entry || !entry->handle)
        return;
    if (entry->state & OUTLINE_EXPANDED) {
        while (entry->links.next != &entries && EntryOf(entry->links.next)->level > entry->level) {
            RemoveEntry(EntryOf(entry->links.next));
            if (control)
                control->DeleteItem((uint16_t)(index + 1));
        }
        entry->state &= ~OUTLINE_EXPANDED;
    } else {
        inserted = 0;
        EvContainerItemsEnumerate(entry->handle, entry->level + 1u);
        entry->state |= OUTLINE_EXPANDED;
    }
    if (control)
        control->InvalidateItemID(index);
}

uint32_t OmbraOutline::FindParent(OutlineEntry *entry, unsigned *position)
{
    unsigned siblings = 1;
    for (LOCAL_queue *link = entry->links.prev; link != &entries; link = link->prev) {
        OutlineEntry *before = EntryOf(link);
        if (before->level == entry->level) {
            siblings++;
        } else if (before->level < entry->level) {
            if (before->handle == 0)
                AssertFailed("pCurrLink->ItemHandle != 0", "ombraim");
            if (position)
                *position = siblings;
            return before->handle;
        }
    }
    if (position)
        *position = siblings;
    return 0;
}

std::string OmbraOutline::FetchText(OutlineEntry *entry)
{
    unsigned position = 0;
    uint32_t parent = FindParent(entry, &position);
    uint32_t string = 0;
    EvItemTextFetch(parent, position, &string);
    const char *text = string ? RVIStringText(RVIInst(), string) : nullptr;
    std::string result = text ? text : "";
    if (string)
        RVIStringDeref(RVIInst(), string);
    return result;
}

void OmbraOutline::GetHelpTopic(OmbraDocManager *, char *buffer, uint16_t size, uint16_t *length)
{
    if (length)
        *length = 0;
    if (!control || !buffer || !size)
        return;
    buffer[0] = 0;
    OutlineEntry *entry = EntryAt(control->GetSelection());
    if (!entry)
        return;
    // The chain from the selected entry up to the root, then its texts from the root down.
    std::vector<OutlineEntry *> chain;
    for (OutlineEntry *at = entry; at;) {
        chain.push_back(at);
        OutlineEntry *parent = nullptr;
        for (LOCAL_queue *link = at->links.prev; link != &entries && !parent; link = link->prev)
            if (EntryOf(link)->level < at->level)
                parent = EntryOf(link);
        at = parent;
    }
    std::string topic;
    for (size_t i = chain.size(); i-- > 0;) {
        std::string text = Replace(FetchText(chain[i]));
        std::string piece = text + (i > 0 ? " " : "");
        if (topic.size() + piece.size() > (size_t)(size - 1))
            break;
        topic += piece;
    }
    memcpy(buffer, topic.c_str(), topic.size() + 1);
    if (length)
        *length = (uint16_t)topic.size();
}

int OmbraOutline::EntryPastable(uint16_t index)
{
    OutlineEntry *entry = EntryAt(index);
    return entry && (entry->itemFlags & OUTLINE_PASTABLE) ? 1 : 0;
}

int OmbraOutline::EntryEditable(uint16_t index)
{
    OutlineEntry *entry = EntryAt(index);
    return entry && (entry->itemFlags & OUTLINE_EDITABLE) ? 1 : 0;
}

OmbraBrowserOutline::OmbraBrowserOutline(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), RVEIcClOutline(session, document),
      OmbraOutline(session, document), RVEIcClBrowserOutline(session, document)
{
}
OmbraBrowserOutline::~OmbraBrowserOutline() {}

void OmbraBrowserOutline::OnPasteText(OmbraDocManager *manager, uint16_t index)
{
    OutlineEntry *entry = EntryAt(index);
    if (!entry)
        return;
    unsigned position = 0;
    uint32_t parent = FindParent(entry, &position);
    uint32_t string = 0;
    EvPasteTextFetch(parent, position, &string);
    const char *text = string ? RVIStringText(RVIInst(), string) : nullptr;
    uint32_t length = text ? (uint32_t)strlen(text) : 0;
    MemHandle handle = 0;
    CoreStatus status = OSMemAlloc(0, length + 1, &handle);
    if (!status) {
        char *bytes = static_cast<char *>(OSLockObject(handle));
        memcpy(bytes, text ? text : "", length);
        bytes[length] = 0;
        OSUnlockObject(handle);
        if (!QEMCopyTextToClipboard(handle, length, 0, 0))
            status = CORE_ERR_NOMEMORY;
        OSMemFree(handle);
    }
    if (string)
        RVIStringDeref(RVIInst(), string);
    if (status) {
        QEMDisplayError(status);
        return;
    }
    if (manager && manager->editorPanel && manager->editorPanel->scriptEditor)
        manager->editorPanel->scriptEditor->PasteText(1);
}

OmbraVariablesOutline::OmbraVariablesOutline(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), RVEIcClOutline(session, document),
      OmbraOutline(session, document), RVEIcClVariablesOutline(session, document), valueWindow(nullptr)
{
}
OmbraVariablesOutline::~OmbraVariablesOutline() {}

void OmbraVariablesOutline::SetupContext(COmbraOutlineList *list, HWND value)
{
    SetContext(list);
    valueWindow = value;
}

void OmbraVariablesOutline::OnItemSelected(OmbraDocManager *, uint16_t index)
{
    OutlineEntry *entry = EntryAt(index);
    if (!entry)
        return;
    OnExpandCollapse(index);
    unsigned position = 0;
    uint32_t parent = FindParent(entry, &position);
    uint32_t string = 0;
    EvVariableValueTextFetch(parent, position, 0, &string);
    const char *text = string ? RVIStringText(RVIInst(), string) : nullptr;
    if (valueWindow) {
        QEMSetWindowText(valueWindow, text ? text : "");
        InvalidateRect(valueWindow, nullptr, TRUE);
    }
    if (string)
        RVIStringDeref(RVIInst(), string);
}

void OmbraVariablesOutline::OnItemModify(OmbraDocManager *, uint16_t index)
{
    OutlineEntry *entry = EntryAt(index);
    if (!entry || !valueWindow)
        return;
    char value[256] = "";
    QEMGetWindowText(valueWindow, value, sizeof value);
    size_t n = strlen(value);
    if (n && value[n - 1] == '\r')
        value[n - 1] = 0;
    unsigned position = 0;
    uint32_t parent = FindParent(entry, &position);
    uint32_t string = RVIStringCreate(RVIInst(), value, 0xFFFF, 2);
    EvVariableValueTextSet(parent, position, string);
    RVIStringDeref(RVIInst(), string);
    Invalidate(1);
}
