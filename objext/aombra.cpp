// The object base and the intrusive list.
#include "aombra.h"

#include "errors.h"
#include "pool.h"
#include "services.h"

namespace objext {

namespace {

// The class number is or'ed into the low bits of the first field as a binary value, so class 10
// ends in 0A and class 16 in 10.
#define OBJEXT_GUID(n) {0x29131400u | (n), 0x2EED, 0x1069, {0xBF, 0x5D, 0x00, 0xDD, 0x01, 0x11, 0x86, 0xB7}}
const GUID kGuids[CLASS_COUNT + 1] = {
    {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    OBJEXT_GUID(1), OBJEXT_GUID(2), OBJEXT_GUID(3), OBJEXT_GUID(4), OBJEXT_GUID(5), OBJEXT_GUID(6),
    OBJEXT_GUID(7), OBJEXT_GUID(8), OBJEXT_GUID(9), OBJEXT_GUID(10), OBJEXT_GUID(11), OBJEXT_GUID(12),
    OBJEXT_GUID(13), OBJEXT_GUID(14), OBJEXT_GUID(15), OBJEXT_GUID(16)};

}  // namespace

// Indexed directly by class number, so its order must follow the CLASS_ constants; array creation
// also receives the whole table.
const GUID* const kClassIds[CLASS_COUNT + 1] = {
    &kGuids[0], &kGuids[1], &kGuids[2], &kGuids[3], &kGuids[4], &kGuids[5], &kGuids[6], &kGuids[7], &kGuids[8],
    &kGuids[9], &kGuids[10], &kGuids[11], &kGuids[12], &kGuids[13], &kGuids[14], &kGuids[15], &kGuids[16]};

ListNode::~ListNode()
{
    // Runs after the derived destructors, so the node is still linked while they work. No list
    // head is adjusted here; AOUnlink does that.
    RemoveNode();
}

// The node's own links are overwritten, so it must be out of any list first, or its old neighbours
// would keep pointing at it.
void ListNode::AddBefore(ListNode* node)
{
    node->prev = prev;
    node->next = this;
    if (prev)
        prev->next = node;
    prev = node;
}

void ListNode::AddAfter(ListNode* node)
{
    node->next = next;
    node->prev = this;
    if (next)
        next->prev = node;
    next = node;
}

// Only the outer ends are rewritten; `last` must already be reachable from `first` through the
// next links.
void ListNode::AddListAfter(ListNode* first, ListNode* last)
{
    last->next = next;
    first->prev = this;
    if (next)
        next->prev = last;
    next = first;
}

void ListNode::RemoveNode()
{
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    // Clearing both links makes a repeated call harmless, as happens when DestroyNode unlinks and
    // the destructor then unlinks again.
    next = prev = nullptr;
}

void ListNode::DestroyNode()
{
    RemoveNode();
    delete this;
}

uint32_t ListNode::LLCountNodes() const
{
    uint32_t count = 0;
    for (const ListNode* node = this; node; node = node->next)
        count++;
    return count;
}

void AODeleteList(ListNode* first)
{
    while (first) {
        // Read before the delete, which clears the links and frees the node.
        ListNode* next = first->next;
        delete first;
        first = next;
    }
}

AOmbra::AOmbra(const char* text, RVsApiInstance* owner, uint16_t number) : instance(owner), classNo(number)
{
    name = RVBEStrDup(owner, text);
}

AOmbra::~AOmbra()
{
    tag_AdtInstDesc desc = {};
    desc.object = this;
    desc.instance = instance;
    // A class number above CLASS_COUNT falls back to the null GUID instead of reading past the
    // table.
    desc.classId = *kClassIds[classNo <= CLASS_COUNT ? classNo : 0];
    Call(instance, &RVsApiServicesOps::ObjectDeleted, static_cast<const tag_AdtInstDesc*>(&desc));
    RVBEFree(name);
    name = nullptr;
}

void AOLinkAtHead(AOmbra*& head, AOmbra* node)
{
    if (head)
        head->AddBefore(node);
    head = node;
}

void AOUnlink(AOmbra*& head, AOmbra* node)
{
    // The head has to move on before RemoveNode clears node->next; otherwise the rest of the list
    // would be lost.
    if (head == node)
        head = static_cast<AOmbra*>(node->next);
    node->RemoveNode();
}

void AOmbra::AORemoveObj() {}

uint16_t AOmbra::AOClassControl(uint32_t, tag_AdtInstDesc*, tag_AdtMsgParam)
{
    return 0;
}

void AOmbra::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    if (prop && prop->value)
        prop->value->v.l = 0;
}

void AOmbra::AOSetProp(tag_AdtInstDesc*, tag_AdtMsgProp*) {}

uint16_t AOmbra::AOQueryBindMember(tag_AdtMsgBindMember*)
{
    return 18;
}

// Being noexcept, a null answer makes the new expression skip the constructor and yield null.
void* AOmbra::operator new(size_t size, RVsApiInstance* instance) noexcept
{
    return RVBEAlloc(instance, size);
}

void AOmbra::operator delete(void* block) noexcept
{
    RVBEFree(block);
}

void AOmbra::operator delete(void* block, RVsApiInstance*) noexcept
{
    RVBEFree(block);
}

void AOmbra::AORaiseError(uint16_t id, const char* insert1, const char* insert2, const char* insert3,
                          const char* insert4)
{
    const char* inserts[] = {insert1, insert2, insert3, insert4};
    // The last non-null insert sets the count, so a gap is passed on as null: inserts 1 and 3
    // alone give a count of 3.
    uint16_t count = insert4 ? 4 : insert3 ? 3 : insert2 ? 2 : insert1 ? 1 : 0;
    ErrMgriRaise(instance, SOLOERR_SEVERITY_ERROR, id, count, inserts);
}

uint16_t AOmbra::AORaiseOmbraErr(CoreStatus status, const char* text)
{
    return RaiseCoreStatus(instance, status, text);
}

void AOmbra::AORaiseCore(CoreStatus status, uint16_t fallback, const char* coreName, const char* insert)
{
    if (AORaiseOmbraErr(status, coreName))
        AORaiseError(fallback, insert);
}

}  // namespace objext
